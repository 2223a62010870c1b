#pragma once
// The Breakpoints window: a table of the line breakpoints and the run's address breakpoints
// with its pop-up menu ("Goto source", "View source", "Delete breakpoint", "Delete all
// breakpoints", "Help"), over the model's presenter. It lists itself in the window list while
// shown and tells its owner its bounds when it closes.

#include "debugger/ui/debug_tool_win.h"

#include "foundation/rect.h"

#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QTableWidget;

namespace ds {

class TBreaksWinPresenter;

class TBreaksWin final : public TDebugToolWin {
    Q_OBJECT

public:
    // The presenter stays the caller's.
    TBreaksWin(TBreaksWinPresenter& presenter, QWidget* parent);

    // Shows the presenter's rows anew, keeping the selected row where it still exists.
    void Fill();
    [[nodiscard]] QTableWidget* BreakList() const { return m_list; }
    [[nodiscard]] QMenu* LocalMenu() const { return m_menu; }
    // The menu's items take the states of the selected row.
    void UpdateMenu();
    QAction* gotoSourceAction = nullptr;
    QAction* viewSourceAction = nullptr;
    QAction* deleteBreakAction = nullptr;
    QAction* deleteAllAction = nullptr;
    QAction* helpAction = nullptr;

private:
    [[nodiscard]] int SelectedRow() const;

    TBreaksWinPresenter& m_presenter;
    QTableWidget* m_list;
    QMenu* m_menu;
};

} // namespace ds
