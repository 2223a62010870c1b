#pragma once
// What the source editor window's files share: the text control's markers and indicators and
// the message call to it.

#include "editor/ui/editor_win.h"

#include <Qsci/qsciscintilla.h>

#include <array>

namespace ds {

using Sci = QsciScintillaBase;

// Markers and indicators of the text controls.
constexpr int CompareInsertedMarker = 21;
constexpr int CompareChangedMarker = 22;
// The debug display: gutter images and line backgrounds (bookmarks take 0 to 19).
constexpr int CodeMarker = 20;
constexpr int BreakMarker = 23;
constexpr int DisBreakMarker = 24;
// The execution line's colour lies over a breakpoint's: Scintilla draws higher numbers last.
constexpr int BreakLineMarker = 25;
constexpr int DisBreakLineMarker = 26;
constexpr int ExecLineMarker = 27;
// Where a bean method dragged from the project tree would go; the gutter shows it.
constexpr int DropMarker = 28;
constexpr int DropMarkMilliseconds = 2500;
constexpr std::array<int, 5> DebugLineMarkers = {CodeMarker, BreakMarker, DisBreakMarker,
                                                 BreakLineMarker, DisBreakLineMarker};
// The text colours of the execution and breakpoint lines. Scintilla takes the text colour of
// the highest indicator: on a breakpoint line a matched bracket or a changed character keeps its
// colour, the execution line is drawn in its own colour only and wins over all of them.
constexpr int BreakLineIndicator = 8;
constexpr int DisBreakLineIndicator = 9;
constexpr int MatchIndicator = 11;
constexpr int ChangedCharIndicator = 12;
constexpr int ExecLineIndicator = 13;

long Send(const QsciScintilla& c, unsigned int msg, unsigned long w = 0, long l = 0);
// The maker of a debugger's disassembly view; empty until the debugger sets one.
[[nodiscard]] TDisasmWidgetMaker& DisasmMaker();

} // namespace ds
