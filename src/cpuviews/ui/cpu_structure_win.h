#pragma once
// The "Cpu Structure" tool window: the presenter's tree of a CPU's clock paths, ports, external
// interrupts, DMA channels and comparators with a status line that shows the hint under the
// mouse (the description over a node's text, its owner over its icon).

#include "cpuviews/cpu_structure_presenter.h"
#include "items/window_names.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace ds {

class TImageList;

class TCpuStructureWin final : public QWidget {
    Q_OBJECT
public:
    // icons: the main window's device images (nullptr: none).
    explicit TCpuStructureWin(const TImageList* icons);
    ~TCpuStructureWin() override;

    [[nodiscard]] TCpuStructurePresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QTreeWidget& Tree() const { return *m_tree; }
    [[nodiscard]] QLabel& StatusLine() const { return *m_status; }
    [[nodiscard]] QMenu& LocalMenu() const { return *m_menu; }
    // Fills for the CPU bean and shows the tree.
    void ShowFor(TCpu* cpu);
    // Fills again for the shown CPU, keeping the expansion of the nodes.
    void Refresh();
    // The hint of a point of the tree's viewport.
    [[nodiscard]] std::string HintAt(QPoint point) const;
    // The local menu's state for the focused item.
    void PrepareMenu();
    QAction* expandCollapseAction = nullptr;
    QAction* expandAllAction = nullptr;
    QAction* collapseAllAction = nullptr;
    QAction* helpAction = nullptr;

    // Told when the window was closed, with its bounds.
    std::function<void()> onClosed;
    // Told after every move or resize of the shown window.
    std::function<void()> onBoundsChanged;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Rebuilds the Qt tree from the presenter's nodes; the item of current becomes current.
    void SyncTree(const TStructNode* current = nullptr);

    TCpuStructurePresenter m_presenter;
    const TImageList* m_icons;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_status = nullptr;
    QMenu* m_menu = nullptr;
    bool m_syncing = false;
    TListedWidget m_listed{*this, std::string(CpuStructureWindowName)};
};

} // namespace ds
