#include "debugger/breakpoints_section.h"

#include "debugger/breakpoints.h"
#include "debugger/i_breaks_window.h"
#include "debugger/interrupt_vectors.h"
#include "debugger/memory_dump.h"
#include "debugger/registers_presenter.h"
#include "debugger/symbol_browser.h"
#include "debugger/watches.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A run that is never started: loading finds no breakpoint to set.
class TIdleBreakTarget final : public IBreakpointTarget {
public:
    bool IsDebuggerInitialized() const override { return false; }
    std::uint32_t AddressOfLine(std::string_view, std::uint32_t) override { return 0; }
    int SetBreak(std::uint32_t) override { return 0; }
    int ClearBreak(std::uint32_t) override { return 0; }
    int ClearAllBreaks() override { return 0; }
    void ShowBreakError(std::string_view) override {}
    void BreakpointsChanged() override {}
};

// Keeps the bounds the section hands over.
class TBoundsKeepingBreaksWindow final : public IBreaksWindow {
public:
    void ShowBreaksWindow() override {}
    void RefreshBreaksWindow() override {}
    [[nodiscard]] bool IsBreaksWindowOpen() const override { return false; }
    [[nodiscard]] std::optional<TRect> BreaksWindowBounds() const override { return Bounds; }
    void SetBreaksWindowBounds(const TRect& bounds) override { Bounds = bounds; }
    std::optional<TRect> Bounds;
};

void LoadPlace(IDesktopSection& section, const TLines& lines) {
    int cursor = 0;
    section.LoadDesktop(lines, cursor, false);
}

// The place of every debugger window read from the same desktop lines.
std::vector<TRect> PlacesRead(const TLines& lines) {
    const auto noRect = [] { return std::optional<TRect>(); };
    TIdleBreakTarget target;
    TBreakpoints breakpoints(target);
    TBoundsKeepingBreaksWindow window;
    TBreakpointsSection breaks(breakpoints, window);
    TBrowseState browse;
    TBrowseDesktopSection browser(browse, noRect);
    TWatchState watch;
    TWatchesDesktopSection watches(
        watch, noRect, [] {}, [] {});
    TIntVectState vectors;
    TIntVectDesktopSection vectorTable(vectors, noRect);
    TRegistersState registers;
    TRegistersDesktopSection registerWindow(registers, noRect);
    TDumpState dump;
    TDumpDesktopSection dumpWindow(dump, noRect);
    for (IDesktopSection* section : std::vector<IDesktopSection*>{
             &breaks, &browser, &watches, &vectorTable, &registerWindow, &dumpWindow}) {
        LoadPlace(*section, lines);
    }
    return {window.Bounds.value_or(TRect{}),
            browse.Rect,
            watch.Rect,
            vectors.Rect,
            registers.Rect,
            dump.Rect};
}

// Every debugger window moves itself onto its screen when it opens, so each reads its kept
// place by one rule; a place beyond any real screen is brought back alike in all of them.
TEST(DebuggerDesktopPlaces, EveryWindowReadsItsPlaceAlike) {
    struct TRow {
        const char* name;
        std::string rect;
        TRect place;
    };
    const std::vector<TRow> rows = {
        {"plain", "[5|6|300|400]", {5, 6, 305, 406}},
        {"left_of_the_first_screen", "[-100|10|200|100]", {-100, 10, 100, 110}},
        {"above_the_screen", "[5|-20|300|400]", {5, 0, 305, 400}},
        {"beyond_any_screen", "[40000|10|200|100]", {32703, 10, 32903, 110}},
        {"wider_than_two_screens", "[0|0|100000|100]", {0, 0, 32767, 100}},
        {"blanks_in_parts", "[ 5 | 6 | 300 | 400 ]", {5, 6, 305, 406}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<TRect> places = PlacesRead({"Rect=" + row.rect});
        for (std::size_t i = 0; i < places.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(places[i], row.place);
        }
    }
}

} // namespace
} // namespace ds
