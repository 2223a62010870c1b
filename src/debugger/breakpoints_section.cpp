/*
 * Writes the breakpoints window's state and place and the line breakpoints to the desktop text and
 * reads them back in the same order, leaving the breakpoints alone for a user layout; it also
 * holds the destructors of four debugger window interfaces.
 */
#include "debugger/breakpoints_section.h"

#include "debugger/breakpoints.h"
#include "debugger/i_breaks_window.h"
#include "debugger/i_dump_window.h"
#include "debugger/i_int_vect_window.h"
#include "debugger/i_watch_window.h"

#include "foundation/data_roots.h"
#include "foundation/sectioned_text.h"

namespace ds {

IBreaksWindow::~IBreaksWindow() = default;
IDumpWindow::~IDumpWindow() = default;
IIntVectWindow::~IIntVectWindow() = default;
IWatchWindow::~IWatchWindow() = default;

void TBreakpointsSection::SaveDesktop(TLines& lines, bool userLayout) const {
    WriteBoolField(lines, "WindowVisible", m_window.IsBreaksWindowOpen());
    if (const std::optional<TRect> bounds = m_window.BreaksWindowBounds()) {
        WriteRectField(lines, "Rect", *bounds);
    }
    if (!userLayout) {
        m_breakpoints.SaveBreakpoints(lines, InstallRoot());
    }
}

void TBreakpointsSection::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    const bool visible = ReadBoolField(lines, cursor, "WindowVisible", false);
    TRect bounds;
    if (ReadRectField(lines, cursor, "Rect", bounds, UnclampedScreen)) {
        m_window.SetBreaksWindowBounds(bounds);
    }
    if (userLayout) {
        return;
    }
    m_breakpoints.LoadBreakpoints(lines, cursor, InstallRoot());
    // Shown last although its flag is read first, so the window opens after its bounds are set and
    // the breakpoints are loaded.
    if (visible) {
        m_window.ShowBreaksWindow();
    }
}

} // namespace ds
