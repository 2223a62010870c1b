/*
 * Exercises the error list by itself: how flagged messages become entries, how groups are found,
 * ordered, renamed and deleted, and who is told about it. The flags given to AddMessage carry the
 * kind, the origin, a script class and options such as dropping or appending; the text, the origin
 * and the owner's path from the tree decide which group receives the entry. Counters and a group's
 * status have to follow its entries through each deletion. Fakes play the owners, the tree and
 * both windows, and results are read from Groups(), the counters or the copied lines.
 */
#include "projectui/error_list.h"

#include "project/i_project_windows.h"
#include "project/program_options.h"
#include "project/project_std.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// An owner that remembers what the list writes to it.
class TFakeErrorOwner final : public IErrorOwner {
public:
    TFakeErrorOwner(std::string name, bool component = true)
        : m_name(std::move(name)), m_component(component) {}
    std::string ErrorOwnerName() const override { return m_name; }
    bool ErrorOwnerIsComponent() const override { return m_component; }
    bool ErrorOwnerEnabled() const override { return enabled; }
    void SetErrorStatusImage(int image) override { status = image; }

    // Public so that a test can switch the owner off before reporting for it.
    bool enabled = true;
    // Holds the last image written. The start value 0 is what a disabled owner is expected to
    // keep.
    int status = 0;

private:
    std::string m_name;
    bool m_component;
};

// Finds owners by address, so two owners of one name can have different paths.
class TFakeTree final : public IErrorOwnerTree {
public:
    // An owner not entered in the map has neither path nor image, as if it had no node in the
    // tree.
    std::optional<std::string> NodePath(const IErrorOwner& owner) const override {
        const auto it = paths.find(&owner);
        return it == paths.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<int> NodeImage(const IErrorOwner& owner) const override {
        // No test here reads the 5; it only has to be some image for a known owner.
        return paths.count(&owner) ? std::optional<int>(5) : std::nullopt;
    }
    std::map<const IErrorOwner*, std::string> paths;
};

class TRecordingView final : public IErrorListView {
public:
    void EntriesChanged() override { ++changes; }
    void CountersUpdateRequested(bool bringToFront) override { raises.push_back(bringToFront); }
    void ShowRequested() override { ++shows; }
    int changes = 0;
    int shows = 0;
    // Keeps the argument of each call in order, so back() is that of the latest one.
    std::vector<bool> raises;
};

// The Code Generation window's counters, installed while it lives; shown as a run shows it.
class TCountingGenWindow final : public IGenProgressWindow {
public:
    // Registers this object as the current progress window and switches the option on, both of
    // which are global. The destructor takes both back, so nothing leaks into the next test. Only
    // one instance may live at a time, since the first to go would unregister the other.
    TCountingGenWindow() {
        SetGenProgressWindow(this);
        ProgramOptions().ShowGenProgress = true;
    }
    ~TCountingGenWindow() override {
        ProgramOptions().ShowGenProgress = false;
        SetGenProgressWindow(nullptr);
    }
    // The registration holds this object's address, so a copy would not be the registered window
    // and its destructor would end the registration early.
    TCountingGenWindow(const TCountingGenWindow&) = delete;
    TCountingGenWindow& operator=(const TCountingGenWindow&) = delete;

    bool IsVisible() const override { return visible; }
    void Reset(std::string_view) override {}
    void Show() override {}
    void Hide() override {}
    void ShowFailedModal() override {}
    void CountMessage(int counter, int delta) override {
        // Uses at(), so a counter outside 0 to 3 throws instead of writing past the array.
        counts.at(static_cast<std::size_t>(counter)) += delta;
    }

    bool visible = true;
    std::array<int, 4> counts{};
};

// Gives the list as text: groups start with "+", and their entries follow, indented by two blanks.
std::vector<std::string> Listing(const TErrorList& list) {
    std::vector<std::string> lines;
    list.CopyLines(lines);
    return lines;
}

TEST(ErrorList, DecisiveKindFollowsFixedOrder) {
    struct Row {
        const char* name;
        TMessageFlags flags;
        int kind;
    };
    // The result is the bit number of the winning kind: 0x21 holds bits 0 and 5 and internal wins,
    // 0x05 holds bits 0 and 2 and the error wins. Bits for the origin, such as 0x400 and 0x800,
    // never decide, and without a kind bit the result is -1.
    const Row rows[] = {
        {"internal_wins", 0x21, 5}, {"error_before_warning", 0x05, 0},
        {"error2", 0x02, 1},        {"warning", 0x404, 2},
        {"hint", 0x408, 3},         {"plain", 0x10, 4},
        {"no_kind_bit", 0x800, -1}, {"meaningless_kinds", 0x103C0, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecisiveKind(row.flags), row.kind);
    }
}

// A flags word without a kind is the caller's slip: a test stops at it, and the program keeps
// the entry as an error instead of ending the run that reports it.
TEST(ErrorList, FlagsWithoutAKindAreAnErrorEntry) {
    TErrorList list;
#ifdef NDEBUG
    // With NDEBUG the assertion is compiled out, and the entry takes the error's prefix and
    // counter.
    list.AddMessage(mfGeneration, "G", "text", nullptr);
    EXPECT_EQ(list.ErrorCount(), 1);
    ASSERT_EQ(list.Groups().size(), 1u);
    EXPECT_EQ(list.Groups()[0]->entries[0].text, "ERROR: text");
#else
    // Here the assertion ends the process, so the call has to run inside a death test.
    EXPECT_DEATH(list.AddMessage(mfGeneration, "G", "text", nullptr), "flags name its kind");
#endif
}

// A text of megabytes (a bean's name read from a damaged project file) is kept to a few hundred
// bytes and marked as cut, and the long text still finds its group and entry again.
TEST(ErrorList, LongTextsAreCutAndStillFound) {
    // 16 << 20 makes 16,777,216 letters, far beyond the 512 bytes that are kept.
    const std::string longName = "Cpu" + std::string(16 << 20, 'A');
    const std::string longText = "Error in the name " + longName;
    // 512 bytes and the "…" (3 bytes), and a copied line's few bytes of marks in front.
    const auto shownShort = [](const std::string& text) {
        // 522 is 512 for the text, 3 for the ellipsis and 7 to spare for the marks in front.
        return text.size() <= 522 && text.ends_with("\xE2\x80\xA6");
    };
    TErrorList list;
    list.AddMessage(mfError, longName, longText, nullptr);
    list.AddMessage(mfError, longName, longText, nullptr); // the same entry, listed once
    ASSERT_EQ(list.Groups().size(), 1u);
    ASSERT_EQ(list.Groups()[0]->entries.size(), 1u);
    EXPECT_EQ(list.ErrorCount(), 1);
    std::vector<std::string> lines;
    ASSERT_TRUE(list.CopyLines(lines));
    for (const std::string& line : lines) {
        EXPECT_TRUE(shownShort(line)) << line.size();
    }
    EXPECT_EQ(lines[0].rfind("+CpuAAA", 0), 0u);
    // The uncut texts are passed on purpose: they must be shortened just as they were on adding,
    // or nothing would match. The entry is looked up by its displayed text, "ERROR: " included.
    EXPECT_EQ(list.DeleteOwnerMessages(longName, "ERROR: " + longText, false, false, nullptr),
              StatusNone);
    EXPECT_TRUE(list.Groups().empty());

    list.AddMessage(mfWarning, longName, "w", nullptr);
    // The added "B" lies far behind the cut, so the old and the new name shorten to the same text,
    // and the group has to survive that.
    list.RenameGroup(nullptr, longName, longName + "B");
    ASSERT_EQ(list.Groups().size(), 1u);
    EXPECT_TRUE(shownShort(list.Groups()[0]->text));
    // The mask selects groups of plain origin here, not error entries, so a group holding just a
    // warning goes too.
    EXPECT_EQ(list.DeleteMessages(mfError, ""), StatusNone);
    EXPECT_TRUE(list.Groups().empty());
}

TEST(ErrorList, CountsAndPrefixesWithoutView) {
    TErrorList list;
    list.AddMessage(mfError, "A", "e1", nullptr);
    list.AddMessage(mfError2, "A", "e2", nullptr);
    list.AddMessage(mfInternal, "A", "i", nullptr);
    list.AddMessage(mfWarning, "A", "w", nullptr);
    list.AddMessage(mfHint, "A", "h", nullptr);
    list.AddMessage(mfMessage, "A", "m", nullptr);
    // An empty group text is replaced by "Other errors:", and as a new error group it goes in
    // front of "A".
    list.AddMessage(mfError, "", "other", nullptr);
    // Four errors: "e1", "e2", the internal one and "other".
    EXPECT_EQ(list.ErrorCount(), 4);
    EXPECT_EQ(list.WarningCount(), 1);
    EXPECT_EQ(list.HintCount(), 1);
    EXPECT_EQ(list.MessageCount(), 1);
    // The internal error is placed before the earlier "e2", because second-rank errors come after
    // it. The warning, the hint and the plain message follow in the order they came.
    EXPECT_EQ(Listing(list),
              (std::vector<std::string>{"+Other errors:", "  +ERROR: other", "+A", "  +ERROR: e1",
                                        "  +INTERNAL ERROR: i", "  +ERROR: e2", "  +Warning: w",
                                        "  +Hint: h", "  +m"}));
}

TEST(ErrorList, DuplicateIsListedAndCountedOnce) {
    TErrorList list;
    TRecordingView view;
    TCountingGenWindow generation;
    list.SetView(&view);
    list.AddMessage(mfGeneration | mfError, "G", "same", nullptr);
    list.AddMessage(mfGeneration | mfError, "G", "same", nullptr);
    EXPECT_EQ(list.ErrorCount(), 1);
    EXPECT_EQ(list.Groups().front()->entries.size(), 1u);
    // A repeated message ends before the counters and the window are told, so each of them hears
    // of it once.
    EXPECT_EQ(generation.counts[0], 1);
    EXPECT_EQ(view.shows, 1);
}

// The Code Generation window counts what code generation reports, and internal errors, while
// it shows a run's progress; the Errors window need not exist.
TEST(ErrorList, TheCodeGenerationWindowCountsTheRunsMessages) {
    struct TCase {
        const char* name;
        TMessageFlags flags;
        std::array<int, 4> counts; // errors, unused, warnings, hints
    };
    const TCase cases[] = {
        {"generation error", mfGeneration | mfError, {1, 0, 0, 0}},
        {"second-rank error", mfGeneration | mfError2, {1, 0, 0, 0}},
        {"generation warning", mfGeneration | mfWarning, {0, 0, 1, 0}},
        {"generation hint", mfGeneration | mfHint, {0, 0, 0, 1}},
        {"internal error anywhere", mfTool | mfInternal, {1, 0, 0, 0}},
        {"plain message", mfGeneration | mfMessage, {0, 0, 0, 0}},
        {"warning of no generation", mfWarning, {0, 0, 0, 0}},
        {"dropped", mfGeneration | mfError | mfDrop, {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list and window for each case: the list would swallow a repeated text, and the
        // counters have to start at 0.
        TErrorList list;
        TCountingGenWindow generation;
        list.AddMessage(c.flags, "Code Generator", "text", nullptr);
        EXPECT_EQ(generation.counts, c.counts);
    }
    TErrorList list;
    TCountingGenWindow generation;
    // Both conditions are needed. First the window is hidden with the option on, then it is
    // visible with the option off; neither message is counted there, while the list keeps both
    // errors.
    generation.visible = false;
    list.AddMessage(mfGeneration | mfError, "G", "hidden window", nullptr);
    generation.visible = true;
    ProgramOptions().ShowGenProgress = false;
    list.AddMessage(mfGeneration | mfError, "G", "progress not shown", nullptr);
    EXPECT_EQ(generation.counts, (std::array<int, 4>{}));
    EXPECT_EQ(list.ErrorCount(), 2);
}

TEST(ErrorList, WarningGroupBecomesErrorGroupAndMovesForward) {
    TErrorList list;
    TFakeTree tree;
    TFakeErrorOwner first("First"), bean("Bean");
    tree.paths[&first] = "P/First";
    tree.paths[&bean] = "P/Bean";
    // Set before the first message, because the owner's path is part of what identifies a group.
    list.SetOwnerTree(&tree);
    list.AddMessage(mfError, "First", "f", &first);
    list.AddMessage(mfHint, "Plain", "p", nullptr);
    list.AddMessage(mfWarning, "Bean", "w", &bean);
    EXPECT_EQ(bean.status, StatusWarning);
    // A group with only a warning starts collapsed; the error added next expands it.
    EXPECT_FALSE(list.Groups().back()->expanded);
    list.AddMessage(mfError, "Bean", "e", &bean);
    EXPECT_EQ(bean.status, StatusError);
    // The groups stood as First, Plain, Bean. Bean turns into an error group and passes the hint
    // group, but stays behind First, and its error is listed before its older warning.
    EXPECT_EQ(Listing(list),
              (std::vector<std::string>{"+First", "  +ERROR: f", "+Bean", "  +ERROR: e",
                                        "  +Warning: w", "+Plain", "  +Hint: p"}));
    EXPECT_TRUE(list.Groups()[1]->expanded);
    EXPECT_EQ(list.Groups()[1]->ownerPath, std::optional<std::string>("P/Bean"));
}

TEST(ErrorList, AppendGroupFlagKeepsPlaces) {
    TErrorList list;
    list.AddMessage(mfHint, "H", "h", nullptr);
    // Without the append flag this new error group would go in front of "H".
    list.AddMessage(mfError | mfAppendGroup, "New", "e", nullptr);
    list.AddMessage(mfWarning, "W", "w", nullptr);
    // The flag also holds an existing group in place: "W" becomes an error group, so its status
    // changes but its position does not.
    list.AddMessage(mfError | mfAppendGroup, "W", "e", nullptr);
    ASSERT_EQ(list.Groups().size(), 3u);
    EXPECT_EQ(list.Groups()[0]->text, "H");
    EXPECT_EQ(list.Groups()[1]->text, "New");
    EXPECT_EQ(list.Groups()[2]->text, "W");
    EXPECT_EQ(list.Groups()[2]->status, StatusError);
}

TEST(ErrorList, GroupsDifferByKeyAndOwnerPath) {
    TErrorList list;
    TFakeTree tree;
    TFakeErrorOwner a("X"), b("X");
    tree.paths[&a] = "P1/X";
    tree.paths[&b] = "P2/X";
    list.SetOwnerTree(&tree);
    list.AddMessage(mfWarning, "X", "w", &a);
    list.AddMessage(mfWarning, "X", "w", &b);
    list.AddMessage(mfTool | mfWarning, "X", "w", nullptr);
    list.AddMessage(mfGeneration | mfWarning, "X", "w", nullptr);
    list.AddMessage(mfWarning, "X", "w", nullptr);
    // Two owner paths, the tool origin, the generation origin and no owner at all make five
    // groups. Had any two merged, the second "w" would have been a duplicate and the count below
    // 5.
    EXPECT_EQ(list.Groups().size(), 5u);
    EXPECT_EQ(list.WarningCount(), 5);
}

TEST(ErrorList, DropAndSuspensionDiscard) {
    TErrorList list;
    list.AddMessage(mfError | mfDrop, "G", "dropped", nullptr);
    // Suspension nests: two calls with false need two with true before messages are listed again.
    list.EnableDisplay(false);
    list.EnableDisplay(false);
    EXPECT_FALSE(list.DisplayEnabled());
    list.AddMessage(mfError, "G", "lost", nullptr);
    list.EnableDisplay(true);
    list.EnableDisplay(true);
    // One call more than needed. The level goes 0, -1, -2, -1, 0 and stays at 0, so a single false
    // afterwards suspends again.
    list.EnableDisplay(true);
    EXPECT_TRUE(list.DisplayEnabled());
    list.EnableDisplay(false);
    EXPECT_FALSE(list.DisplayEnabled()) << "level never rises above 0";
    list.EnableDisplay(true);
    // Display is enabled again at this point, so only the closing state can refuse the next
    // message.
    list.SetClosing(true);
    list.AddMessage(mfError, "G", "closing", nullptr);
    EXPECT_EQ(list.ErrorCount(), 0);
    EXPECT_TRUE(list.Groups().empty());
}

TEST(ErrorList, LimitRefusesCountedEntriesButNotPlainMessages) {
    TErrorList list;
    for (int i = 0; i <= ErrorEntryLimit + 5; ++i) {
        // The number makes each text different; equal ones would be dropped as duplicates and
        // never reach the limit.
        list.AddMessage(mfHint, "G", std::to_string(i), nullptr);
    }
    // An entry is taken while the count is not above the limit, so limit + 1 get in and the
    // remaining five are refused.
    EXPECT_EQ(list.HintCount(), ErrorEntryLimit + 1) << "checked before counting";
    list.AddMessage(mfMessage, "G", "plain", nullptr);
    EXPECT_EQ(list.MessageCount(), 1);
}

TEST(ErrorList, DeleteMessagesMasks) {
    // Covers each origin: two tool groups, one generation group, one plain group, and "Bean" with
    // a change script warning beside a test script hint, so that deleting one class leaves the
    // other.
    const auto fill = [](TErrorList& list) {
        list.AddMessage(mfTool | mfError, "tool.c", "t", nullptr);
        list.AddMessage(mfTool | mfWarning, "Other.c", "t", nullptr);
        list.AddMessage(mfGeneration | mfError, "Gen", "g", nullptr);
        list.AddMessage(mfWarning | mfChangeScript, "Bean", "c", nullptr);
        list.AddMessage(mfHint | mfTestScript, "Bean", "t", nullptr);
        list.AddMessage(mfError, "Plain", "p", nullptr);
    };
    struct Row {
        const char* name;
        TMessageFlags mask;
        const char* group;
        std::vector<std::string> groupsLeft;
        int result;
    };
    // The filled list stands as Plain, Gen, tool.c, Other.c, Bean (error groups in front).
    const std::vector<Row> rows = {
        {"tool_all", 0x400, "", {"Plain", "Gen", "Bean"}, 5},
        {"tool_by_text_ignoring_case", 0x400, "TOOL.C", {"Plain", "Gen", "Other.c", "Bean"}, 5},
        {"tool_and_plain", 0x401, "TOOL.C", {"Gen", "Other.c"}, 5},
        {"generation", 0x800, "", {"Plain", "tool.c", "Other.c", "Bean"}, 5},
        {"plain_only", 0x01, "", {"Gen", "tool.c", "Other.c"}, 5},
        {"everything", 0x2801, "", {}, 5},
        {"test_script_of_group", 0x4000, "Bean", {"Plain", "Gen", "tool.c", "Other.c", "Bean"}, 2},
        {"change_script_anywhere", 0x2000, "", {"Plain", "Gen", "tool.c", "Other.c", "Bean"}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TErrorList list;
        fill(list);
        EXPECT_EQ(list.DeleteMessages(row.mask, row.group), row.result);
        std::vector<std::string> left;
        for (const auto& g : list.Groups()) {
            left.push_back(g->text);
        }
        EXPECT_EQ(left, row.groupsLeft);
        int entries = 0;
        // Counted afresh from the entries left, so the list's counters are compared with its real
        // content after each kind of deletion.
        int e = 0, w = 0, h = 0;
        for (const auto& g : list.Groups()) {
            for (const auto& entry : g->entries) {
                ++entries;
                e += entry.image == StatusError;
                w += entry.image == StatusWarning;
                h += entry.image == StatusHint;
            }
        }
        EXPECT_EQ(list.ErrorCount(), e);
        EXPECT_EQ(list.WarningCount(), w);
        EXPECT_EQ(list.HintCount(), h);
    }
}

TEST(ErrorList, DeleteByScriptClassWritesWorstStatus) {
    TErrorList list;
    list.AddMessage(mfError | mfTestScript, "Bean", "t", nullptr);
    list.AddMessage(mfHint, "Bean", "h", nullptr);
    // The error belonged to the test script and goes; the status is worked out again from the hint
    // that stays, and is both returned and stored in the group.
    EXPECT_EQ(list.DeleteMessages(mfTestScript, "Bean"), StatusHint);
    ASSERT_EQ(list.Groups().size(), 1u);
    EXPECT_EQ(list.Groups()[0]->status, StatusHint);
    EXPECT_EQ(list.ErrorCount(), 0);
    EXPECT_EQ(list.HintCount(), 1);
}

// Entries of the deleted class between kept ones: the kept stay in their order and counts.
TEST(ErrorList, DroppedEntriesLeaveTheKeptInTheirOrder) {
    TErrorList list;
    // Dropped entries stand first, next to each other and between kept ones, so a removal that
    // skips or shifts an entry would show.
    const std::vector<std::pair<TMessageFlags, const char*>> added = {
        {mfError | mfTestScript, "t1"},
        {mfHint, "h1"},
        {mfError | mfTestScript, "t2"},
        {mfError | mfTestScript, "t3"},
        {mfWarning, "w1"},
        {mfHint | mfTestScript, "t4"},
        {mfHint, "h2"}};
    for (const auto& [flags, text] : added) {
        list.AddMessage(flags, "Bean", text, nullptr);
    }
    EXPECT_EQ(list.DeleteMessages(mfTestScript, "Bean"), StatusWarning);
    ASSERT_EQ(list.Groups().size(), 1u);
    std::vector<std::string> left;
    for (const TErrorEntry& entry : list.Groups()[0]->entries) {
        // Each text has two characters, so the last two strip the prefix: "Warning: w1" gives
        // "w1".
        left.push_back(entry.text.substr(entry.text.size() - 2));
    }
    // Warnings and hints are not ranked among themselves: "h1" came before "w1" and stays there.
    EXPECT_EQ(left, (std::vector<std::string>{"h1", "w1", "h2"}));
    EXPECT_EQ(list.ErrorCount(), 0);
    EXPECT_EQ(list.WarningCount(), 1);
    EXPECT_EQ(list.HintCount(), 2);
}

TEST(ErrorList, DeleteOwnerMessages) {
    TFakeTree tree;
    TFakeErrorOwner bean("Bean"), other("Bean");
    tree.paths[&bean] = "P/Bean";
    tree.paths[&other] = "Q/Bean";
    // Both groups are named "Bean" and differ only in the owner's path, so each deletion below
    // must leave the entry "o" of the other owner alone.
    const auto fill = [&](TErrorList& list) {
        list.SetOwnerTree(&tree);
        list.AddMessage(mfError | mfChangeScript, "Bean", "c", &bean);
        list.AddMessage(mfWarning | mfTestScript, "Bean", "t", &bean);
        list.AddMessage(mfHint, "Bean", "h", &bean);
        list.AddMessage(mfError, "Bean", "o", &other);
    };
    {
        TErrorList list;
        fill(list);
        // An empty text with both switches off removes the owner's whole group.
        EXPECT_EQ(list.DeleteOwnerMessages("Bean", "", false, false, &bean), StatusNone);
        EXPECT_EQ(list.Groups().size(), 1u) << "the other owner's group stays";
        EXPECT_EQ(list.ErrorCount(), 1);
    }
    {
        TErrorList list;
        fill(list);
        // With the third argument set the change script error stays, while the test script warning
        // and the plain hint go. The two errors left are "c" and the other owner's "o".
        EXPECT_EQ(list.DeleteOwnerMessages("Bean", "", true, false, &bean), StatusError);
        EXPECT_EQ(list.ErrorCount(), 2);
        EXPECT_EQ(list.WarningCount() + list.HintCount(), 0);
    }
    {
        TErrorList list;
        fill(list);
        // A given text removes just the entry displayed that way, prefix included. The error "c"
        // remains, hence the returned status.
        EXPECT_EQ(list.DeleteOwnerMessages("Bean", "Hint: h", false, true, &bean), StatusError);
        EXPECT_EQ(list.HintCount(), 0);
        EXPECT_EQ(list.WarningCount(), 1);
    }
    {
        TErrorList list;
        list.AddMessage(mfWarning, "Single", "only", nullptr);
        // Removing the last entry takes the group along, so no status is left to return.
        EXPECT_EQ(list.DeleteOwnerMessages("Single", "Warning: only", false, false, nullptr),
                  StatusNone);
        EXPECT_TRUE(list.Groups().empty());
    }
}

// Held, the list keeps its changes from the window; the last of nested releases tells it once,
// and only when something changed.
TEST(ErrorList, HeldEntriesReachTheWindowOnceAtTheLastRelease) {
    TErrorList list;
    TRecordingView view;
    list.SetView(&view);
    list.HoldEntries(true);
    list.HoldEntries(false);
    EXPECT_EQ(view.changes, 0);
    list.HoldEntries(true);
    list.HoldEntries(true);
    // Two messages make two groups under two holds. The first release leaves one hold in force,
    // and the second reports both changes in one call.
    list.AddMessage(mfError, "G", "one", nullptr);
    list.AddMessage(mfWarning, "H", "two", nullptr);
    list.HoldEntries(false);
    EXPECT_EQ(view.changes, 0);
    list.HoldEntries(false);
    EXPECT_EQ(view.changes, 1);
    // With no hold in force a change is told at once.
    list.AddMessage(mfError, "G", "three", nullptr);
    EXPECT_EQ(view.changes, 2);
}

TEST(ErrorList, RenameOrRemoveOwnerGroups) {
    TErrorList list;
    TRecordingView view;
    list.SetView(&view);
    list.AddMessage(mfError, "Old", "e", nullptr);
    list.AddMessage(mfWarning, "Keep", "w", nullptr);
    // A null owner addresses the group that was added without one.
    list.RenameGroup(nullptr, "Old", "New");
    EXPECT_EQ(list.Groups()[0]->text, "New");
    // An empty new name removes the group and takes its error off the counter; "Keep" is not
    // touched.
    list.RenameGroup(nullptr, "New", "");
    ASSERT_EQ(list.Groups().size(), 1u);
    EXPECT_EQ(list.ErrorCount(), 0);
    EXPECT_EQ(list.WarningCount(), 1);
}

// Groups are found by their text: several owners' groups of one text among others, deleted in
// their places whichever of them goes, renamed and found again by the new text alone.
TEST(ErrorList, GroupsOfOneTextGoAndStayInTheirPlaces) {
    TFakeTree tree;
    TFakeErrorOwner a("Bean"), b("Bean"), c("Bean");
    tree.paths[&a] = "P/A";
    tree.paths[&b] = "P/B";
    tree.paths[&c] = "P/C";
    TErrorList list;
    list.SetOwnerTree(&tree);
    // Shows each group as text@path:entries, so place, owner and size are compared together.
    const auto shown = [&list] {
        std::vector<std::string> rows;
        for (const auto& g : list.Groups()) {
            rows.push_back(g->text + "@" + g->ownerPath.value_or("") + ":" +
                           std::to_string(g->entries.size()));
        }
        return rows;
    };
    for (TFakeErrorOwner* owner : {&a, &b, &c}) {
        // Added in each round, but a duplicate after the first, so "Other" keeps a single entry.
        // The append flag keeps the groups in order of arrival.
        list.AddMessage(mfHint | mfAppendGroup, "Other", "x", nullptr);
        list.AddMessage(mfWarning | mfTestScript | mfAppendGroup, "Bean", "t", owner);
    }
    // Carries no script class, so it is the one entry of "Bean" that the deletion by class below
    // leaves.
    list.AddMessage(mfHint, "Bean", "kept", &c);
    ASSERT_EQ(shown(),
              (std::vector<std::string>{"Other@:1", "Bean@P/A:1", "Bean@P/B:1", "Bean@P/C:2"}));
    // Removes the middle one of three groups with the same text; its neighbours must still be
    // found afterwards.
    EXPECT_EQ(list.DeleteOwnerMessages("Bean", "", false, false, &b), StatusNone);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Other@:1", "Bean@P/A:1", "Bean@P/C:2"}));
    // A's group loses its one entry and goes; C's keeps its hint, which is its status now.
    EXPECT_EQ(list.DeleteMessages(mfTestScript, "Bean"), StatusHint);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Other@:1", "Bean@P/C:1"}));
    EXPECT_EQ(list.Groups()[1]->status, StatusHint);
    list.RenameGroup(&c, "Bean", "Renamed");
    // The old name finds nothing any more, so nothing is removed and the result is StatusNone.
    EXPECT_EQ(list.DeleteOwnerMessages("Bean", "", false, false, &c), StatusNone);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Other@:1", "Renamed@P/C:1"}));
    // Added under the new name, the entry joins the renamed group instead of opening another.
    list.AddMessage(mfHint, "Renamed", "second", &c);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Other@:1", "Renamed@P/C:2"}));
    EXPECT_EQ(list.DeleteOwnerMessages("Renamed", "", false, false, &c), StatusNone);
    // After the deletion the name must lead to a new group with one entry, not to the one that is
    // gone.
    list.AddMessage(mfHint, "Renamed", "again", &c);
    EXPECT_EQ(shown(), (std::vector<std::string>{"Other@:1", "Renamed@P/C:1"}));
    // The hints left are "x" in "Other" and "again".
    EXPECT_EQ(list.HintCount(), 2);
    EXPECT_EQ(list.WarningCount(), 0);
}

TEST(ErrorList, NoRaiseAndQuietShowing) {
    TErrorList list;
    TRecordingView view;
    list.SetView(&view);
    list.SetNoRaise(true);
    // The caller asks to bring the window to the front, but the no-raise setting turns that into
    // false.
    list.RequestCountersUpdate(true);
    EXPECT_FALSE(view.raises.back());
    // The last argument asks for quiet listing: the entry is added without a request to show the
    // window.
    list.AddMessage(mfError, "G", "quiet", nullptr, true);
    EXPECT_EQ(view.shows, 0);
    // An internal error asks for the window even when quiet listing is requested.
    list.AddMessage(mfInternal, "G", "internal", nullptr, true);
    EXPECT_EQ(view.shows, 1);
}

TEST(ErrorList, DisabledOwnerKeepsItsStatus) {
    TErrorList list;
    TFakeTree tree;
    TFakeErrorOwner bean("Bean");
    // The owner is known to the tree, so being disabled is the only reason its status is not
    // written; an enabled owner gets StatusError from the same message.
    bean.enabled = false;
    tree.paths[&bean] = "P/Bean";
    list.SetOwnerTree(&tree);
    list.AddMessage(mfError, "Bean", "e", &bean);
    EXPECT_EQ(bean.status, 0);
}

} // namespace
} // namespace ds
