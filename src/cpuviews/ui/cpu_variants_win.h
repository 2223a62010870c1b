#pragma once
// The "CPU Types Overview" tool window: the presenter's tree of producers, families and CPU
// variants over the browsing CPU beans it keeps; the focused variant is previewed, and the local
// menu adds it to the project or expands and collapses the tree.

#include "cpuviews/browsing_cpus.h"
#include "cpuviews/cpu_variants_presenter.h"
#include "items/window_names.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace ds {

class TComp;
class TImageList;

class TCpuVariantsWin final : public QWidget {
    Q_OBJECT
public:
    // beans: the browsing CPU beans, kept by the window; canAdd tells whether the project may
    // take a CPU; icons: the main window's device images (nullptr: none).
    TCpuVariantsWin(std::unique_ptr<TBrowsingCpus> beans, ICpuPreview& preview,
                    std::function<void(const std::string& type, const std::string& variant)> addCpu,
                    std::function<bool()> canAdd, const TImageList* icons = nullptr);
    ~TCpuVariantsWin() override;

    [[nodiscard]] TCpuVariantsPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QTreeWidget& Tree() const { return *m_tree; }
    // The item of a node's text, searched in the whole tree; nullptr when none.
    [[nodiscard]] QTreeWidgetItem* FindItem(const QString& text) const;
    void PrepareMenu();
    QAction* addAction = nullptr;
    QAction* expandCollapseAction = nullptr;
    QAction* expandAllAction = nullptr;
    QAction* collapseAllAction = nullptr;
    QAction* helpAction = nullptr;

    std::function<void()> onClosed;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The presenter previews the item's variant (none above the variants); the caption follows.
    void FocusItem(QTreeWidgetItem* item);

    std::unique_ptr<TBrowsingCpus> m_beans;
    std::function<bool()> m_canAdd;
    TCpuVariantsPresenter m_presenter;
    QTreeWidget* m_tree = nullptr;
    QMenu* m_menu = nullptr;
    bool m_closed = false;
    // The current item changed since the last mouse press on the tree: that click showed it.
    bool m_focusedByPress = false;
    TListedWidget m_listed{*this, std::string(CpuTypesWindowName)};
};

} // namespace ds
