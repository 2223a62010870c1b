/*
 * Saves a CPU model's state block, loads it back and measures it. The block holds a variant name,
 * two clocks and then the devices, either between a start and an end mark or in one of two older
 * unmarked forms. Apart from the measuring test, each test builds a TStateModel, runs a save or
 * load on it and reads names, hints or clocks back from its core, while the recorder shows which
 * variant was asked for. A load that fails part way can leave renames applied, and those names
 * must still be found.
 */
#include "cpu/model_state.h"

#include "cpu/cpu_model_core.h"
#include "cpu/i_model_variant_select.h"
#include "foundation/strings_storage.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Two groups: "PINS" with pins P1 and P2, "TIMERS" with T0.
const std::vector<std::string> StateNameLines = {
    "2", "2", "P1", "pin one", "P2", "", "1", "T0", "timer",
};

// Stands in for the CPU when a load picks its variant. A test sets list and accept before the load
// and reads selected and missing after it.
class TRecordingVariants final : public IModelVariantSelect {
public:
    // An empty optional means that there is no list at all, which a load treats differently from a
    // list that lacks the saved name.
    std::optional<std::vector<std::string>> GetVariantList() const override { return list; }
    bool SelectVariant(std::string_view name) override {
        // The view is copied into a string, so the record stays valid after the caller's text is
        // gone.
        selected.emplace_back(name);
        return accept;
    }
    void VariantMissing(std::string_view name) override { missing.emplace_back(name); }
    std::vector<std::string> missing;
    std::optional<std::vector<std::string>> list = std::vector<std::string>{"A", "B"};
    std::vector<std::string> selected;
    bool accept = true;
};

// The core is built from host, so host must stay declared before it: members are constructed in
// declaration order and destroyed in reverse.
struct TStateModel {
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TRecordingVariants variants;
    TStateModel() {
        int cursor = 0;
        // The ASSERT_ macros return from the function, which a constructor does not allow, so a
        // failure here is reported and construction goes on.
        EXPECT_TRUE(core.LoadNameTables(StateNameLines, cursor));
        // Groups and devices count from 1. The name lines carry no section names, and form A finds
        // its groups by these, as "[TIMERS]" finds group 2.
        core.Data().Group(1).SectionName = "PINS";
        core.Data().Group(2).SectionName = "TIMERS";
        core.Data().CurrentVariant = "B";
        core.Data().Xtal = 4;
    }
    // Reads the names by position, in the order P1, P2, T0 of the database, so a result shows
    // which device was renamed even when its new name sorts elsewhere.
    [[nodiscard]] std::vector<std::string> Names() const {
        return {core.CurrentName({1, 1}), core.CurrentName({1, 2}), core.CurrentName({2, 1})};
    }
    [[nodiscard]] bool Load(const std::vector<std::string>& lines, int& cursor) {
        return LoadModelState(core, variants, lines, cursor);
    }
};

TEST(ModelState, UnchangedModelWritesFiveLines) {
    TStateModel t;
    // A name set back to the database name, with its hint unchanged, is not written either.
    t.core.NameSet("T0", "Timer");
    // The next call addresses the device by its new name, so the index is rebuilt between the two
    // renames.
    t.core.NameBuild();
    t.core.NameSet("Timer", "T0");
    t.core.HintSet("P1", "pin one");
    std::vector<std::string> lines;
    SaveModelState(t.core, lines);
    // Variant, Xtal and LowClock are written even when nothing changed, and the two marks then
    // stand with nothing between them. A clock has a leading blank, 14 decimals and a four-digit
    // exponent.
    const std::vector<std::string> golden = {"B", " 4.00000000000000E+0000",
                                             " 0.00000000000000E+0000", "..@start", "..@end"};
    EXPECT_EQ(lines, golden);
}

TEST(ModelState, RoundTripsRenamesAndHints) {
    TStateModel t;
    t.core.Data().LowClock = 32.768;
    t.core.NameSet("T0", "Tick");
    t.core.HintSet("P2", "led");
    // Saving appends to the lines already there, so the header must survive in front of the block.
    std::vector<std::string> lines = {"[Cpu_State]"};
    SaveModelState(t.core, lines);
    lines.emplace_back("after");
    // Each changed device takes three lines: database name, current name, hint. P2 changed its
    // hint alone and T0 its name alone, yet both write all three, because the reader steps by
    // fixed threes.
    const std::vector<std::string> golden = {"[Cpu_State]",
                                             "B",
                                             " 4.00000000000000E+0000",
                                             " 3.27680000000000E+0001",
                                             "..@start",
                                             "P2",
                                             "P2",
                                             "led",
                                             "T0",
                                             "Tick",
                                             "timer",
                                             "..@end",
                                             "after"};
    ASSERT_EQ(lines, golden);

    TStateModel back;
    // The constructor sets Xtal to 4, the same value as the saved one. Clearing it proves that the
    // 4 checked below was read from the block.
    back.core.Data().Xtal = 0;
    int cursor = 1;
    ASSERT_TRUE(back.Load(lines, cursor));
    // The block runs from index 1 to the end mark at 11, so the cursor must stop at 12, on
    // "after", where the next reader goes on.
    EXPECT_EQ(cursor, 12);
    EXPECT_EQ(back.variants.selected, std::vector<std::string>{"B"});
    EXPECT_DOUBLE_EQ(back.core.Data().Xtal, 4.0);
    EXPECT_DOUBLE_EQ(back.core.Data().LowClock, 32.768);
    EXPECT_EQ(back.Names(), (std::vector<std::string>{"P1", "P2", "Tick"}));
    // The test does not call NameBuild here: the load itself must leave the index matching the new
    // names.
    EXPECT_TRUE(back.core.FindDeviceName("Tick"));
    EXPECT_EQ(back.core.GetDeviceHint("P2"), "led");
    EXPECT_TRUE(back.core.IsHintChanged({1, 2}));
    // The same hint as stored is not the user's, so it is not written again.
    EXPECT_FALSE(back.core.IsHintChanged({2, 1}));
    // Saving the loaded model must give the same text again, so a cycle of load and save neither
    // loses nor adds entries.
    std::vector<std::string> again = {"[Cpu_State]"};
    SaveModelState(back.core, again);
    again.emplace_back("after");
    EXPECT_EQ(again, golden);
}

// The order of choice is the saved name if listed, then the current variant "B" if listed, then
// the first in the list. With saved "Z" and the list C, D, neither "Z" nor "B" is there, so "C" is
// selected and "Z" is reported missing.
TEST(ModelState, ChoosesAListedVariant) {
    struct TRow {
        const char* name;
        std::string saved;
        std::optional<std::vector<std::string>> list;
        std::string expected;
        std::vector<std::string> missing; // told to the CPU, which reports it
    };
    const TRow rows[] = {
        {"saved_listed", "A", std::vector<std::string>{"A", "B"}, "A", {}},
        {"empty_means_current", "", std::vector<std::string>{"A", "B"}, "B", {}},
        {"unlisted_takes_current", "Z", std::vector<std::string>{"A", "B"}, "B", {"Z"}},
        {"current_unlisted_takes_first", "Z", std::vector<std::string>{"C", "D"}, "C", {"Z"}},
        {"no_list_offers_saved", "Z", std::nullopt, "Z", {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TStateModel t;
        t.variants.list = row.list;
        // Plain numbers such as "4" are read as well as the exponent form that saving writes.
        const std::vector<std::string> lines = {row.saved, "4", "0", "..@start", "..@end"};
        int cursor = 0;
        EXPECT_TRUE(t.Load(lines, cursor));
        EXPECT_EQ(t.variants.selected, std::vector<std::string>{row.expected});
        EXPECT_EQ(t.variants.missing, row.missing);
    }
}

// Names are checked along with the answer, since a failure does not undo finished entries. In
// header_instead_of_end the three lines of T0 are complete and it becomes "Tick", while in
// lines_end_inside_block the hint line is lacking and T0 keeps its name.
TEST(ModelState, BrokenBlocksAnswerFalse) {
    struct TRow {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> names;
    };
    const TRow rows[] = {
        {"clock_not_a_number", {"A", "x", "0"}, {"P1", "P2", "T0"}},
        {"ends_after_variant", {"A"}, {"P1", "P2", "T0"}},
        // The end mark is missing: the next section must not be read as devices.
        {"header_instead_of_end",
         {"A", "4", "0", "..@start", "T0", "Tick", "", "[Beans]", "x", "y", "z"},
         {"P1", "P2", "Tick"}},
        {"lines_end_inside_block", {"A", "4", "0", "..@start", "T0", "Tick"}, {"P1", "P2", "T0"}},
        {"group_count_not_a_number", {"A", "4", "0", "two"}, {"P1", "P2", "T0"}},
        {"form_b_group_count_differs",
         {"A", "4", "0", "3", "2", "Q1", "", "Q2", ""},
         {"P1", "P2", "T0"}},
        {"form_a_device_count_differs",
         {"A", "4", "0", "1", "[TIMERS]", "2", "a", "", "b", ""},
         {"P1", "P2", "T0"}},
        // Renames applied before the failure move a name out of the index's order.
        {"renamed_then_ends", {"A", "4", "0", "..@start", "P2", "A", "", "T0"}, {"P1", "A", "T0"}},
        {"form_b_renamed_then_count_differs",
         {"A", "4", "0", "2", "2", "Q1", "", "A", "", "5"},
         {"Q1", "A", "T0"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh model for each row keeps the renames of one broken block out of the next.
        TStateModel t;
        int cursor = 0;
        EXPECT_FALSE(t.Load(row.lines, cursor));
        // Even when the lines run out, the cursor must not pass the end, so a caller can still use
        // it as an index.
        EXPECT_LE(cursor, static_cast<int>(row.lines.size()));
        EXPECT_EQ(t.Names(), row.names);
        // What stays applied is found under its name, renamed or not.
        for (const std::string& name : t.Names()) {
            // "A" sorts before "P1" although it belongs to the second pin, so a lookup that relies
            // on order would miss it unless the index is rebuilt on the failing path too.
            EXPECT_TRUE(t.core.FindDeviceName(name)) << name;
        }
    }
    // Here the block is well formed, and the refusal of the variant is enough to make the load
    // answer false.
    TStateModel refused;
    refused.variants.accept = false;
    int cursor = 0;
    EXPECT_FALSE(refused.Load({"A", "4", "0", "..@start", "..@end"}, cursor));
}

TEST(ModelState, ReadsTheOlderUnmarkedForms) {
    struct TRow {
        const char* name;
        std::vector<std::string> lines;
        std::vector<std::string> names;
        std::string hint;
    };
    const TRow rows[] = {
        // Form A: headers name the groups; an unknown later group is skipped with its lines.
        {"form_a",
         {"A", "4", "0", "2", "[TIMERS]", "1", "Tick", "old hint", "[GONE]", "1", "x", "y"},
         {"P1", "P2", "Tick"},
         "old hint"},
        // Form B: every group in order without headers.
        {"form_b",
         {"A", "4", "0", "2", "2", "Q1", "", "Q2", "", "1", "Tick", "timer"},
         {"Q1", "Q2", "Tick"},
         "timer"},
        // A saved device whose database name is gone is skipped with its two lines.
        {"marked_unknown_device",
         {"A", "4", "0", "..@start", "Gone", "a", "b", "T0", "Tick", "timer", "..@end"},
         {"P1", "P2", "Tick"},
         "timer"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TStateModel t;
        int cursor = 0;
        ASSERT_TRUE(t.Load(row.lines, cursor));
        // The whole block must be consumed, including the skipped group or device; otherwise its
        // leftover lines would be taken for the next section.
        EXPECT_EQ(cursor, static_cast<int>(row.lines.size()));
        EXPECT_EQ(t.Names(), row.names);
        EXPECT_EQ(t.core.GetDeviceHint("Tick"), row.hint);
        // This holds for form_a too, where "old hint" differs from the database's "timer": a hint
        // from that form is shown but does not count as changed.
        EXPECT_FALSE(t.core.IsHintChanged({2, 1}));
    }
}

TEST(ModelState, RoundTripsTheStructuredForm) {
    TStateModel t;
    t.core.Data().LowClock = 32.768;
    t.core.NameSet("T0", "Tick");
    t.core.HintSet("P2", "led");
    TStringsStorage out(0);
    SaveModelStateToStorage(t.core, out);
    TLines lines = out.GetLines();
    EXPECT_EQ(lines.front(), "CPUmodelState=B");
    // Variant, two clocks, start mark, two devices of three lines each and end mark: 1 + 2 + 1 + 6
    // + 1 = 11.
    EXPECT_EQ(lines.size(), 11u);

    TStateModel back;
    TStringsStorage in(0);
    in.AttachLines(lines);
    ASSERT_TRUE(LoadModelStateFromStorage(back.core, back.variants, in));
    EXPECT_DOUBLE_EQ(back.core.Data().LowClock, 32.768);
    EXPECT_EQ(back.Names(), (std::vector<std::string>{"P1", "P2", "Tick"}));
    EXPECT_EQ(back.core.GetDeviceHint("P2"), "led");

    // Without the start mark the block is of a format no longer read.
    TLines old = {"CPUmodelState=A", "CPUmodelState=4", "CPUmodelState=0", "CPUmodelState=2"};
    TStringsStorage oldForm(0);
    oldForm.AttachLines(old);
    // The exception is caught by hand because its text is checked as well as its type. An old
    // block throws, unlike a cut one, which answers false.
    try {
        (void)LoadModelStateFromStorage(back.core, back.variants, oldForm);
        FAIL() << "read an old block";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "old project file format no more supported");
    }
    // Entries that end before the end mark answer false.
    TLines cut(lines.begin(), lines.end() - 1);
    // Dropping the last entry removes just the end mark, so both devices are complete and the
    // missing mark alone causes the failure.
    TStringsStorage cutForm(0);
    cutForm.AttachLines(cut);
    EXPECT_FALSE(LoadModelStateFromStorage(back.core, back.variants, cutForm));

    // A block that renamed a device before it failed leaves every device findable.
    TStateModel renamed;
    TLines failing = {"CPUmodelState=A",        "CPUmodelState=4",  "CPUmodelState=0",
                      "CPUmodelState=..@start", "CPUmodelState=P2", "CPUmodelState=A",
                      "CPUmodelState="};
    TStringsStorage failingForm(0);
    failingForm.AttachLines(failing);
    EXPECT_FALSE(LoadModelStateFromStorage(renamed.core, renamed.variants, failingForm));
    EXPECT_EQ(renamed.Names(), (std::vector<std::string>{"P1", "A", "T0"}));
    EXPECT_TRUE(renamed.core.FindDeviceName("P1"));
    EXPECT_TRUE(renamed.core.FindDeviceName("A"));
}

// Before the model is loaded the CPU bean keeps the block by its form alone; each row is the
// project text from the block on.
TEST(ModelState, MeasuresTheBlockByItsForm) {
    struct TRow {
        const char* name;
        std::vector<std::string> lines;
        // Lines from the variant to the end of the block, end mark included. For "marked" that is
        // 4 + 3 + 1 = 8, without the empty line after it.
        std::size_t length;
    };
    const TRow rows[] = {
        {"marked", {"A", "4", "0", "..@start", "T0", "Tick", "timer", "..@end", "", "[Next]"}, 8},
        {"hint_looks_like_header",
         {"A", "4", "0", "..@start", "T0", "Tick", "[see manual]", "P1", "Led", "", "..@end",
          "[Next]"},
         11},
        {"name_looks_like_header", {"A", "4", "0", "..@start", "T0", "[T]", "", "..@end"}, 8},
        // A database name is never empty nor a header: the block lost its end mark there.
        {"end_mark_lost_before_empty_line",
         {"A", "4", "0", "..@start", "T0", "Tick", "", "", "[Next]"},
         7},
        {"end_mark_lost_before_header", {"A", "4", "0", "..@start", "T0", "Tick", "", "[Next]"}, 7},
        {"lines_end_inside", {"A", "4", "0", "..@start", "T0", "Tick"}, 6},
        {"no_groups_in_older_form", {"A", "4", "0", "0", "", "[Next]"}, 4},
        {"form_a",
         {"A", "4", "0", "2", "[TIMERS]", "1", "Tick", "[x]", "[GONE]", "1", "a", "b", "[Next]"},
         12},
        {"form_b", {"A", "4", "0", "2", "2", "Q1", "[x]", "Q2", "", "1", "Tick", "", "[Next]"}, 12},
        // More groups counted than saved: the project's next section is no group of the block.
        {"form_a_too_many_groups",
         {"A", "4", "0", "2", "[TIMERS]", "1", "Tick", "", "[Next]", "Key=1"},
         8},
        {"form_a_count_runs_past_the_lines", {"A", "4", "0", "1", "[TIMERS]", "9", "a", ""}, 4},
        {"group_count_not_a_number", {"A", "4", "0", "x", "y", "", "[Next]"}, 5},
        {"empty", {"", "[Next]"}, 0},
        {"clocks_cut_by_a_header", {"A", "[Next]", "0"}, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // One line precedes the block, so measuring starts at index 1, and a result counted from
        // the start of the vector would be one too long.
        std::vector<std::string> lines = {"xxxxxxxxxxxxxxxx="};
        lines.insert(lines.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(ModelStateBlockLength(lines, 1), row.length);
    }
}

} // namespace
} // namespace ds
