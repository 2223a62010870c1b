#pragma once
// The project panel: one tab per open project above the project tree and the status line. The
// tabs, menus and status are TAppPanel's and TProjectForm's; this widget shows them and forwards
// the user's choices. Node menus are built from TProjectForm::BuildMenu each time they open.

#include "projectui/app_panel.h"
#include "shell/main_panel_presenter.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <vector>

class QKeyEvent;
class QLabel;
class QMenu;
class QTabBar;
class QToolBar;
class QToolButton;

namespace ds {

class TProjectTreeWidget;

// Fills the menu with the items; choosing one calls run with its command and tag. Hidden items
// are left out, "-" captions are separators, submenus follow their items.
void FillPanelMenu(QMenu& menu, const std::vector<TPanelMenuItem>& items,
                   const std::function<void(TPanelCommand, int)>& run);

// The item of the menu (or of its submenus) whose shortcut the key is, enabled or not; null
// when none. usable tells whether it and the submenus above it are enabled.
[[nodiscard]] const TPanelMenuItem* FindShortcutItem(const std::vector<TPanelMenuItem>& items,
                                                     const QKeyEvent& key, bool& usable);

class TProjectPanel final : public QWidget, private IProjectFormView, private IEditCommandTarget {
    Q_OBJECT

public:
    explicit TProjectPanel(TAppPanel& panel, QWidget* parent = nullptr);
    ~TProjectPanel() override;
    TProjectPanel(const TProjectPanel&) = delete;
    TProjectPanel& operator=(const TProjectPanel&) = delete;

    [[nodiscard]] TAppPanel& App() const { return m_panel; }
    [[nodiscard]] TProjectTreeWidget* TreeWidget() const { return m_tree; }
    [[nodiscard]] QTabBar* Tabs() const { return m_tabs; }
    [[nodiscard]] QLabel* StatusLine() const { return m_status; }
    // The tool bar's buttons "View", "Edit" and "Help", each opening its menu.
    [[nodiscard]] QToolBar* ToolBar() const { return m_toolBar; }
    [[nodiscard]] QToolButton* ToolButton(TPanelMenu menu) const;
    // The main window whose Edit menu the panel takes while it is active.
    void SetEditMenuOwner(TMainPanelPresenter* owner) { m_editMenuOwner = owner; }
    // The node menu shown last (nullptr before the first); rebuilt on each opening.
    [[nodiscard]] QMenu* LastMenu() const { return m_menu; }
    // The tab texts and selection read again from the presenter.
    void UpdateTabs();
    // Builds and pops up the menu at the global point.
    void PopupMenu(TPanelMenu menu, const QPoint& globalPos);

protected:
    // The tool bar menus' keys work wherever the focus is in the panel: keys the tool bar or
    // the tabs leave come here (the tree runs its own).
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // IEditCommandTarget
    [[nodiscard]] std::optional<TEditCommandState> EditCommandState() override;
    void RunEditCommand(TEditCommand command) override;
    // A key the tree left: the shortcut of the focused node's menu or of the Help menu, run
    // when asked and its item is enabled; false when neither menu holds the key. A disabled
    // item still keeps the key from the main window's command of another meaning.
    bool RunShortcut(const QKeyEvent& key, bool run);
    // The same for the keys of the tool bar's View, Edit and Help menus, which work wherever
    // the focus is in the panel.
    bool RunToolMenuShortcut(const QKeyEvent& key, bool run);
    // The first of the menus (kinds; a negative one is skipped) whose item the key is.
    bool RunMenuShortcut(const QKeyEvent& key, bool run, std::initializer_list<int> menus);
    void BuildToolBar();
    [[nodiscard]] bool FocusInTree() const;
    // The tracking size limits on the panel's screen.
    void ApplySizeLimits();

    // IProjectFormView
    void ShowStatus(std::string_view saved, std::string_view code,
                    std::string_view debugger) override;
    void SetTreeGrey(bool grey) override;
    void ShowMenuAt(TPanelMenu menu, int x, int y) override;

    TAppPanel& m_panel;
    QTabBar* m_tabs;
    TProjectTreeWidget* m_tree;
    QLabel* m_status;
    QMenu* m_menu = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::vector<QToolButton*> m_toolButtons;
    TListedWidget m_listed;
    TMainPanelPresenter* m_editMenuOwner = nullptr;
    bool m_updatingTabs = false;
};

} // namespace ds
