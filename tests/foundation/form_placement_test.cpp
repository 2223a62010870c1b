/*
 * Exercises saving a window's placement as text lines and applying such lines to a window again. A
 * fake form keeps its properties in plain fields and logs the calls that change it, so the tests
 * can check the order of steps as well as the result. Loading reads status, window state and
 * rectangle through a cursor owned by the caller. The text stores a rectangle as left, top, width
 * and height, whereas TRect holds its four edges.
 */
#include "foundation/form_placement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// The setters log a call even if the value stays the same, so an empty log means the form was not
// touched at all. Tests change the public fields directly to set up a case without leaving a trace
// in the log.
class TFakeForm final : public IPlacedForm {
public:
    bool visible = true;
    bool mainForm = false;
    bool enabled = true;
    bool placed = true;
    TWindowState state = TWindowState::Normal;
    TRect bounds{10, 10, 210, 110};
    std::vector<std::string> calls;

    bool Visible() const override { return visible; }
    void SetVisible(bool v) override {
        visible = v;
        calls.push_back(v ? "show" : "hide");
    }
    TWindowState State() const override { return state; }
    void SetState(TWindowState s) override {
        state = s;
        // The log holds the number of the state, so the expected texts depend on the order of the
        // enum: state0 is Normal and state2 is Maximized.
        calls.push_back("state" + std::to_string(static_cast<int>(s)));
    }
    TRect Bounds() const override { return bounds; }
    void SetBounds(const TRect& b) override {
        bounds = b;
        calls.push_back("bounds");
    }
    bool Placed() const override { return placed; }
    bool IsMainForm() const override { return mainForm; }
    bool Enabled() const override { return enabled; }
    void Focus() override { calls.push_back("focus"); }
};

constexpr TRect WorkArea{0, 0, 1920, 1040};
constexpr TScreenSize Screen{4000, 3000};

TEST(FormPlacement, SavesStatusStateAndRect) {
    TFakeForm form;
    form.visible = false;
    TLines lines;
    SaveFormPlacement(lines, &form, std::nullopt, std::nullopt);
    // Saving adds to the lines already there, and a form that does not exist leaves just a status
    // line.
    SaveFormPlacement(lines, nullptr, std::nullopt, std::nullopt);
    // The edges 10, 10, 210, 110 become width 210 - 10 = 200 and height 110 - 10 = 100. The loader
    // expects the spelling "hiden" as well, so it cannot be changed on one side alone.
    EXPECT_EQ(lines, (TLines{"Status=hiden", "WindowState=NORMAL", "Rect=[10|10|200|100]",
                             "Status=none"}));
    // A window never placed has no place to remember: the next start places it afresh.
    form.placed = false;
    lines.clear();
    SaveFormPlacement(lines, &form, std::nullopt, std::nullopt);
    EXPECT_EQ(lines, (TLines{"Status=hiden", "WindowState=NORMAL"}));
}

TEST(FormPlacement, MaximisedKeepsItsNormalBoundsAndRestoresThemFirst) {
    TFakeForm form;
    form.state = TWindowState::Maximized;
    form.bounds = {0, 0, 1920, 1040};
    TLines lines;
    // The normal bounds passed in are saved instead of the current ones, which merely cover the
    // work area: 500 - 100 = 400 wide and 400 - 100 = 300 high.
    SaveFormPlacement(lines, &form, TRect{100, 100, 500, 400}, std::nullopt);
    EXPECT_EQ(lines, (TLines{"Status=Visible", "WindowState=MAXIMAL", "Rect=[100|100|400|300]"}));

    TFakeForm restored;
    int cursor = 0;
    LoadFormPlacement(lines, cursor, &restored, false, WorkArea, Screen);
    EXPECT_EQ(restored.bounds, (TRect{100, 100, 500, 400}));
    EXPECT_EQ(restored.state, TWindowState::Maximized);
    // The bounds must be set before maximising, so that the window has its normal place to return
    // to later. Showing it comes last, when it is already in position.
    EXPECT_EQ(restored.calls, (std::vector<std::string>{"bounds", "state2", "show"}));
    // The cursor has moved past the three lines read, ready for whatever follows them.
    EXPECT_EQ(cursor, 3);
}

TEST(FormPlacement, StatusDecidesVisibility) {
    struct TRow {
        const char* name;
        const char* status;
        bool keepHidden;
        bool mainForm;
        bool touched;
        bool visibleAfter;
    };
    // The form starts hidden, so visibleAfter is true only where loading shows it. Statuses other
    // than the two known ones, such as "shown", leave the form alone. A main form still gets its
    // bounds and state, but is neither shown nor hidden.
    const TRow rows[] = {
        {"hiden_restored_hidden", "hiden", false, false, true, false},
        {"visible_kept_hidden", "Visible", true, false, true, false},
        {"upper_case_accepted", "VISIBLE", false, false, true, true},
        {"shown_untouched", "shown", false, false, false, false},
        {"none_untouched", "none", false, false, false, false},
        {"main_form_keeps_visibility", "hiden", false, true, true, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TFakeForm form;
        form.visible = false;
        form.mainForm = row.mainForm;
        const TLines lines{std::string("Status=") + row.status, "WindowState=NORMAL",
                           "Rect=[20|30|100|50]"};
        int cursor = 0;
        LoadFormPlacement(lines, cursor, &form, row.keepHidden, WorkArea, Screen);
        EXPECT_EQ(!form.calls.empty(), row.touched);
        EXPECT_EQ(form.visible, row.visibleAfter);
        if (row.mainForm) {
            EXPECT_EQ(form.calls, (std::vector<std::string>{"bounds", "state0"}));
        }
    }
}

TEST(FormPlacement, BoundsNeedNinePixelsOnTheWorkArea) {
    struct TRow {
        const char* name;
        TRect rect;
        bool applied;
    };
    // The overlap is counted from the edge of the work area: 1920 - 1915 = 5 is too little, 1920 -
    // 1911 = 9 is enough. The same holds vertically, where 1040 - 1035 = 5 fails and a bottom edge
    // at 9 passes.
    const TRow rows[] = {
        {"overlap_5_right", {1915, 100, 2115, 300}, false},
        {"overlap_9_right", {1911, 100, 2111, 300}, true},
        {"overlap_5_bottom", {100, 1035, 300, 1235}, false},
        {"overlap_9_top", {100, -191, 300, 9}, true},
        {"second_monitor_gone", {2500, 100, 2900, 300}, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TFakeForm form;
        SetFormBoundsOnScreen(&form, row.rect, WorkArea);
        // The default bounds of the form equal none of the rows, so equality means that the
        // rectangle was really applied.
        EXPECT_EQ(form.bounds == row.rect, row.applied);
    }
}

TEST(FormPlacement, SkipLeavesFormAndCursor) {
    TFakeForm form;
    const TLines lines{"Status=hiden", "WindowState=NORMAL", "Rect=[20|30|100|50]"};
    int cursor = 0;
    SetSkipFormPlacement(true);
    LoadFormPlacement(lines, cursor, &form, false, WorkArea, Screen);
    // The switch outlives the call, so it must be turned off again or later loads in the same
    // process would be skipped too.
    SetSkipFormPlacement(false);
    EXPECT_EQ(cursor, 0);
    EXPECT_TRUE(form.calls.empty());
}

TEST(FormPlacement, BringToFrontRestoresThenFocusesOrShows) {
    TFakeForm form;
    form.state = TWindowState::Minimized;
    BringFormToFront(&form);
    form.visible = false;
    BringFormToFront(&form);
    form.enabled = false;
    form.state = TWindowState::Minimized;
    BringFormToFront(&form);
    BringFormToFront(nullptr);
    // The first call restores and focuses. The second finds a hidden form in normal state and just
    // shows it. The third restores the form, now visible again, but gives no focus because it is
    // disabled. The null form adds nothing.
    EXPECT_EQ(form.calls, (std::vector<std::string>{"state0", "focus", "show", "state0"}));
}

} // namespace
} // namespace ds
