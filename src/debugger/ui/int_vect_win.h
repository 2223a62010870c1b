#pragma once
// The Interrupt Vector Table window: the presenter's rows in a table "No.", "Name",
// "ISR Address", "ISR Name" with the local menu ("Update", "&View source", "&Go to source",
// "&Help") and hints per cell. It lists itself in the window list while shown and tells its
// owner its bounds when it closes.

#include "debugger/interrupt_vectors.h"

#include "debugger/ui/debug_tool_win.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTableWidget;

namespace ds {

class TIntVectWin final : public TDebugToolWin, public IVectorView {
    Q_OBJECT

public:
    // The presenter's parts stay the caller's.
    TIntVectWin(IDebugRunState& run, IVectorTarget& target, std::function<const TCpu*()> cpu,
                QWidget* parent);

    [[nodiscard]] TIntVectPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QTableWidget* Table() const { return m_table; }
    [[nodiscard]] QMenu* LocalMenu() const { return m_menu; }
    void Fill();
    void UpdateMenu();

    // IVectorView
    void SetCaption(std::string_view caption) override;
    void TableChanged() override;

    QAction* updateAction = nullptr;
    QAction* viewSourceAction = nullptr;
    QAction* gotoSourceAction = nullptr;
    QAction* helpAction = nullptr;

    // A routine's source opens in the editor at its line; focus: the editor takes the focus.
    std::function<void(const TSourcePlace& place, bool focus)> onOpenSource;

private:
    void OpenSource(bool focus);

    QTableWidget* m_table;
    QMenu* m_menu;
    TIntVectPresenter m_presenter;
};

} // namespace ds
