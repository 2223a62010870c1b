#pragma once
// The "Bean Selector" window: the tabs of the four display modes, the catalogue tree, the
// quick-help pane and the status bar with the CPU filter toggle over TBeanSelectorPresenter. One
// tool window lives for the run (it answers the model as the bean selector); the project panel's
// "Add Bean(s) ..." runs a second, modal one with the Add and Close buttons.

#include "projectui/bean_selector_presenter.h"
#include "shell/ui/listed_widget.h"

#include "project/i_project_windows.h"
#include "shell/desktop_file.h"

#include <QAbstractItemModel>
#include <QDialog>
#include <QIcon>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;
class QPushButton;
class QSplitter;
class QTabBar;
class QTextBrowser;
class QTreeView;

namespace ds {

// The picture of a row: its image of the main window's device image list (24 folder, 32 and 33
// a peripheral partly or wholly taken), greyed while its allocation cannot be met.
[[nodiscard]] QIcon SelectorNodeIcon(const TSelectorNode& node);

// The rows of the presenter's tree; the nodes themselves are the indexes' pointers.
class TSelectorTreeModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit TSelectorTreeModel(TBeanSelectorPresenter& presenter, QObject* parent = nullptr)
        : QAbstractItemModel(parent), m_presenter(presenter) {}
    [[nodiscard]] QModelIndex index(int row, int column,
                                    const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QModelIndex IndexOf(const TSelectorNode* node) const;
    [[nodiscard]] static TSelectorNode* NodeOf(const QModelIndex& index);
    void Reset() {
        beginResetModel();
        endResetModel();
    }

private:
    TBeanSelectorPresenter& m_presenter;
};

class TBeanSelectorWin final : public QDialog, public IBeanSelector, private IBeanSelectorView {
    Q_OBJECT

public:
    // modal: the project panel's dialog instance, with the button row.
    TBeanSelectorWin(IBeanSelectorHost& host, bool modal, QWidget* parent = nullptr);
    ~TBeanSelectorWin() override;
    TBeanSelectorWin(const TBeanSelectorWin&) = delete;
    TBeanSelectorWin& operator=(const TBeanSelectorWin&) = delete;

    [[nodiscard]] TBeanSelectorPresenter& Presenter() { return *m_presenter; }
    // The contents, made when the window first shows or one of them is asked for.
    [[nodiscard]] QTreeView* Tree() { return Built(m_tree); }
    [[nodiscard]] QTabBar* Tabs() { return Built(m_tabs); }
    [[nodiscard]] QPushButton* QuickHelpButton() { return Built(m_quickHelpBtn); }
    [[nodiscard]] QTextBrowser* QuickHelp() { return Built(m_quickHelp); }
    [[nodiscard]] QLabel* FilterPanel() { return Built(m_filterPanel); }
    [[nodiscard]] QPushButton* AddButton() { return Built(m_addBtn); }
    [[nodiscard]] bool ContentsBuilt() const { return m_tree != nullptr; }
    // The width the quick-help pane adds to the window.
    [[nodiscard]] int QuickHelpWidth() const { return m_quickHelpWidth; }
    void SelectNode(const TSelectorNode* node);
    // The desktop keys: the placement without the open quick-help pane, whose width a reading
    // window with the pane open keeps, and the CPU filter.
    void SaveDesktop(TLines& lines);
    void LoadDesktop(TLinesView lines, int& cursor);

    // IBeanSelector
    void RebuildTree() override { m_presenter->RebuildTree(); }
    void RequestRefresh() override { m_presenter->RequestRefresh(); }
    void UpdateFreezeState() override { m_presenter->UpdateFreezeState(); }
    void ShowWindow() override;
    // The modal instance, while it runs, gets its idle step through the tool window's.
    void IdleStep() override;
    void LockUpdates(bool lock) override { m_presenter->UpdateLock(!lock); }
    friend void RunBeanSelectorModal(IBeanSelectorHost& host, TBeanSelectorWin* toolWindow,
                                     QWidget* parent);

    void setVisible(bool visible) override;

    // Run each time the tool window becomes the active window (never for the modal instance):
    // the program applies the target CPU change the project deferred.
    std::function<void()> onActivated;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IBeanSelectorView
    void ShowTree() override;
    void ShowFocus(const TSelectorNode* node) override;
    void SetAddEnabled(bool enabled) override;
    void SetStatusText(std::string_view text) override;
    void SetTreeGrey(bool grey) override;
    void SetFilterPanels(bool shown, bool filterOn) override;
    void ScheduleRefresh() override;
    void ShowQuickHelp(std::string_view file) override;

    void BuildContents();
    // The part of the contents that member points at, once they are made.
    template <typename TWidget> TWidget* Built(TWidget* const& member) {
        BuildContents();
        return member;
    }
    void BuildLayout(bool modal);
    void ToggleQuickHelp(bool open);
    // What the open quick-help pane adds to the window (with the splitter); 0 while closed.
    [[nodiscard]] int QuickHelpExtra() const;
    void ShowContextMenu(const QPoint& at);
    void RestoreExpansion(const QModelIndex& parent);
    // A key of the focused node's menu or of the window's menu (F1, Ctrl+R, Del), run when asked;
    // false for any other key.
    bool TreeShortcut(const QKeyEvent& key, bool run);

    std::unique_ptr<TBeanSelectorPresenter> m_presenter;
    TSelectorTreeModel* m_model = nullptr;
    QTabBar* m_tabs = nullptr;
    QPushButton* m_quickHelpBtn = nullptr;
    QSplitter* m_splitter = nullptr;
    QTreeView* m_tree = nullptr;
    QTextBrowser* m_quickHelp = nullptr;
    // The widgets outside the tree whose F1 and Ctrl+R are the window menu's.
    std::vector<QObject*> m_windowKeys;
    QLabel* m_filterLabel = nullptr;
    QLabel* m_filterPanel = nullptr;
    QLabel* m_statusLabel = nullptr;
    TBeanSelectorWin* m_modalInstance = nullptr;
    QPushButton* m_addBtn = nullptr;
    QPushButton* m_addCloseBtn = nullptr;
    TListedWidget m_listed;
    int m_quickHelpWidth = 400;
    bool m_syncing = false;
    // A Ctrl+left press on the tree waits for its release to open the context menu.
    bool m_ctrlClick = false;
    // What the presenter told the window, kept for its contents until they are made.
    int m_tabCount = 4;
    bool m_addEnabled = true;
    std::string m_statusText;
    // Kept for the tree made later.
    bool m_treeGrey = false;
    std::optional<std::pair<bool, bool>> m_filterPanels;
};

// The section "BeanSelector" of the desktop file, the same for user layouts.
class TBeanSelectorDesktopSection final : public IDesktopSection {
public:
    explicit TBeanSelectorDesktopSection(TBeanSelectorWin& window) : m_window(window) {}
    [[nodiscard]] std::string_view SectionName() const override { return "BeanSelector"; }
    void SaveDesktop(TLines& lines, bool) const override { m_window.SaveDesktop(lines); }
    void LoadDesktop(TLinesView lines, int& cursor, bool) override {
        m_window.LoadDesktop(lines, cursor);
    }

private:
    TBeanSelectorWin& m_window;
};

// Runs the project panel's modal selector; it takes the tool window's size and CPU filter when
// there is one. Nothing while the generated code is frozen.
void RunBeanSelectorModal(IBeanSelectorHost& host, TBeanSelectorWin* toolWindow, QWidget* parent);

} // namespace ds
