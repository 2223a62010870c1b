#pragma once
// The Browser window: the symbols of the debugged program in a tree ("Global Symbols", then a
// module per source file), each item its C declaration with a hint, a local menu ("&Edit
// watch", "&Add watch", "Evaluate/Modify", "&View source", "&Go to source", "&Help") and find
// as you type, shown in the caption. The tree is filled once, when the window is made.

#include "debugger/interrupt_vectors.h"
#include "debugger/symbol_browser.h"

#include "debugger/ui/debug_tool_win.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace ds {

class IDebugRunState;

class TBrowseWin final : public TDebugToolWin {
    Q_OBJECT

public:
    // The symbols are read once; the run stays the caller's.
    TBrowseWin(ISymbolSource& symbols, IDebugRunState& run, QWidget* parent);

    [[nodiscard]] QTreeWidget* Tree() const { return m_tree; }
    [[nodiscard]] QMenu* LocalMenu() const { return m_menu; }
    [[nodiscard]] const std::string& FindText() const { return m_find; }
    // The node an item shows; null for none.
    [[nodiscard]] const TBrowserNode* NodeOf(const QTreeWidgetItem* item) const;
    // The watch expression of an item; empty without a symbol.
    [[nodiscard]] std::string ExpressionOf(const QTreeWidgetItem* item) const;
    // Enables the local menu's commands for the current item and the run's state; the debugger
    // calls it at each refresh of its views, as the run starts and stops.
    void UpdateMenu();

    QAction* editWatchAction = nullptr;
    QAction* addWatchAction = nullptr;
    QAction* evaluateAction = nullptr;
    QAction* viewSourceAction = nullptr;
    QAction* gotoSourceAction = nullptr;
    QAction* helpAction = nullptr;

    // "&Add watch" and Evaluate/Modify on an item's expression.
    std::function<void(const std::string& expression)> onAddWatch;
    std::function<void(const std::string& expression)> onEvaluate;
    // The source line whose code starts at the address, when one of the run's modules has it.
    std::function<std::optional<TSourcePlace>(std::uint32_t address)> sourceOf;
    // Opens the place in the editor; focus: the editor keeps the focus.
    std::function<void(const TSourcePlace& place, bool focus)> onOpenSource;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(ISymbolSource& symbols);
    void AddItems(QTreeWidgetItem* parent, const TBrowserNode& node);
    void SetFindText(std::string text);
    void FindAsYouType();
    void OpenSource(bool focus);
    void Activated(QTreeWidgetItem* item);
    // Edit watch and Evaluate/Modify read the target: a variable's, while the target is halted.
    [[nodiscard]] bool CanEvaluate(const TBrowserNode* node) const;

    IDebugRunState& m_run;
    QTreeWidget* m_tree;
    QMenu* m_menu;
    std::vector<TBrowserNode> m_nodes;
    std::string m_find;
};

} // namespace ds
