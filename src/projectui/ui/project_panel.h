#pragma once
// The project panel: one tab per open project above the project tree and the status line. The
// tabs, menus and status are TAppPanel's and TProjectForm's; this widget shows them and forwards
// the user's choices. Node menus are built from TProjectForm::BuildMenu each time they open.

#include "projectui/app_panel.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QMenu;
class QTabBar;

namespace ds {

class TProjectTreeWidget;

// Fills the menu with the items; choosing one calls run with its command and tag. Hidden items
// are left out, "-" captions are separators, submenus follow their items.
void FillPanelMenu(QMenu& menu, const std::vector<TPanelMenuItem>& items,
                   const std::function<void(TPanelCommand, int)>& run);

class TProjectPanel final : public QWidget, private IProjectFormView {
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
    // The node menu shown last (nullptr before the first); rebuilt on each opening.
    [[nodiscard]] QMenu* LastMenu() const { return m_menu; }
    // The tab texts and selection read again from the presenter.
    void UpdateTabs();
    // Builds and pops up the menu at the global point.
    void PopupMenu(TPanelMenu menu, const QPoint& globalPos);

private:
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
    bool m_updatingTabs = false;
};

} // namespace ds
