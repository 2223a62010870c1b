/*
 * Drives an error-window presenter between a real error list and recording doubles of its view and
 * its surroundings. Messages enter through the list, the presenter reacts, and the doubles keep
 * what it asked for as short strings that the assertions compare. A counters update takes two
 * steps: a change of the list makes the view record "post", and the test then calls
 * HandleCountersUpdate itself, in place of the posted message. Double clicks take another path,
 * from an entry's text and the jump folders to a call of the recorded source editor.
 */
#include "projectui/error_win_presenter.h"

#include "foundation/program_messages.h"
#include "support/recording_source_editor.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Keeps the last caption as a value and logs the other calls as words in one list, in the order
// they arrive.
class TRecordingErrorView final : public IErrorWinView {
public:
    std::vector<std::string> calls;
    std::string caption;
    void SetCaption(std::string_view c) override { caption = c; }
    void ShowEntries() override { calls.emplace_back("entries"); }
    void PostCountersUpdate() override { calls.emplace_back("post"); }
    void FocusFirstGroup() override { calls.emplace_back("focus"); }
    void ExpandAllGroups() override { calls.emplace_back("expand"); }
    void ShowWindow() override { calls.emplace_back("show"); }
    void BringToFront() override { calls.emplace_back("front"); }
    // Counts one kind of call, so an assertion does not depend on what else the view was told or
    // in which order.
    [[nodiscard]] int Count(std::string_view what) const {
        return static_cast<int>(std::count(calls.begin(), calls.end(), what));
    }
};

// The answers are plain public fields, so a test can change an option between two calls of the
// same presenter. Requests with a path record it after the verb, as "select " or "inspect ".
class TRecordingSurroundings final : public IErrorWinSurroundings {
public:
    bool focusOnError = true;
    bool terminating = false;
    bool blocked = false;
    TErrorJumpDirs dirs;
    std::vector<std::string> calls;
    bool FocusErrorWindowOnError() const override { return focusOnError; }
    bool AppTerminating() const override { return terminating; }
    bool ActiveFormBlocksRaise() const override { return blocked; }
    void HideResourceMeter() override { calls.emplace_back("hide meter"); }
    void CloseBreakpoints() override { calls.emplace_back("close breakpoints"); }
    TErrorJumpDirs JumpDirs() const override { return dirs; }
    void SelectNode(std::string_view p) override { calls.push_back("select " + std::string(p)); }
    void ShowBeanInInspector(std::string_view p) override {
        calls.push_back("inspect " + std::string(p));
    }
};

class ErrorWinPresenter : public ::testing::Test {
protected:
    test::TTestDataRoots roots;
    test::TRecordingSourceEditor editor;
    TErrorList list;
    TRecordingErrorView view;
    TRecordingSurroundings around;
    // Holds on to the list, the view and the surroundings, so it is declared after them: it is
    // built last and destroyed first.
    TErrorWinPresenter presenter{list, view, around};
};

TEST_F(ErrorWinPresenter, OneCaptionUpdatePerBurst) {
    EXPECT_EQ(view.caption, "Errors");
    list.AddMessage(mfError, "Bean1", "first", nullptr);
    list.AddMessage(mfWarning, "Bean1", "second", nullptr);
    list.AddMessage(mfHint, "Bean2", "third", nullptr);
    // Three additions give one request, because the second and third find an update already
    // pending.
    EXPECT_EQ(view.Count("post"), 1);
    presenter.HandleCountersUpdate();
    EXPECT_EQ(view.caption, "Errors: 1, warnings: 1, hints: 1");
    EXPECT_EQ(view.Count("focus"), 1);
    EXPECT_EQ(view.Count("front"), 0); // additions do not raise the window
    // The handled update is no longer pending, so this addition posts again and the count goes
    // from 1 to 2.
    list.AddMessage(mfError, "Bean2", "fourth", nullptr);
    EXPECT_EQ(view.Count("post"), 2);
}

TEST_F(ErrorWinPresenter, RaisingFollowsTheOption) {
    list.AddMessage(mfError, "Bean1", "first", nullptr);
    list.RequestCountersUpdate(true); // joins the pending update
    presenter.HandleCountersUpdate();
    EXPECT_EQ(view.Count("front"), 1);
    around.focusOnError = false;
    list.RequestCountersUpdate(true);
    presenter.HandleCountersUpdate();
    EXPECT_EQ(view.Count("front"), 1);
    // Two raises were requested, but each text appears once: with focusOnError off, the second
    // request neither came to the front nor touched the other windows.
    EXPECT_EQ(around.calls, (std::vector<std::string>{"hide meter", "close breakpoints"}));
    // Without errors every group is expanded.
    (void)list.DeleteMessages(mfError, "");
    presenter.HandleCountersUpdate();
    EXPECT_EQ(view.Count("expand"), 1);
}

TEST_F(ErrorWinPresenter, DoubleClickOnToolEntryOpensItsLine) {
    roots.Folder().Write("Prj/Events/main.c", "int main;\n");
    // The quoted name in the message carries no folder; it is looked up below this one.
    around.dirs.eventsDirAbs = roots.Folder().File("Prj/Events");
    list.AddMessage(mfError | mfTool, "\"main.c\"", "at line 17 column 2: syntax error", nullptr);
    list.AddMessage(mfError | mfTool, "\"main.c\"", "at line x: broken", nullptr);
    // Both messages name the same file, so they share group 0 as its entries 0 and 1.
    ASSERT_EQ(list.Groups().size(), 1u);
    presenter.DoubleClick(0, 0);
    presenter.DoubleClick(0, 1); // no number: nothing
    presenter.DoubleClick(0, -1);
    const std::string file = roots.Folder().File("Prj/Events/main.c");
    EXPECT_EQ(editor.calls,
              (std::vector<std::string>{"Open " + file + " 17 focus", "Open " + file + " -1"}));
}

TEST_F(ErrorWinPresenter, ToolFileFallsBackToTheCompiledFolder) {
    roots.Folder().Write("Prj/Bin/out.c", "");
    around.dirs.projectDir = roots.Folder().File("Prj");
    // The file exists in this folder alone and no events folder is set, so the jump has to reach
    // the last compiled folder.
    around.dirs.lastGenCompiledDir = roots.Folder().File("Prj/Bin");
    list.AddMessage(mfWarning | mfTool, "out.c", "Warning: at line 3", nullptr);
    presenter.DoubleClick(0, 0);
    list.AddMessage(mfWarning | mfTool, "gone.c", "Warning: at line 3", nullptr);
    // "gone.c" has a group of its own, index 1, but exists in neither folder; the expected list
    // therefore still holds the single call for "out.c".
    presenter.DoubleClick(1, 0);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{
                                "Open " + roots.Folder().File("Prj/Bin/out.c") + " 3 focus"}));
}

TEST_F(ErrorWinPresenter, LineNumbersAfterTheFourPrefixes) {
    struct TRow {
        const char* name;
        const char* text;
        std::optional<int> line;
    };
    const TRow rows[] = {
        {"error", "ERROR: at line 17 column 2: x", 17},
        {"warning_tabs", "Warning: at line\t 4", 4},
        {"hint", "Hint: at line 9", 9},
        {"no_number", "ERROR: at line x", std::nullopt},
        {"no_prefix", "at line 5", std::nullopt},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(EntryLineNumber(row.text), row.line);
    }
}

TEST_F(ErrorWinPresenter, CopyListsGroupsAndEntries) {
    EXPECT_EQ(presenter.CopyText(), "");
    list.AddMessage(mfError, "Bean1", "bad", nullptr);
    list.AddMessage(mfHint, "Bean1", "hm", nullptr);
    // Each entry is indented by two blanks below its group and carries its severity text; line
    // feeds separate the lines and none follows the last.
    EXPECT_EQ(presenter.CopyText(), "+Bean1\n  +ERROR: bad\n  +Hint: hm");
    // Neither message has the mfTool flag, so the group and its entries survive.
    presenter.DeleteToolMessages();
    EXPECT_EQ(list.Groups().size(), 1u);
}

} // namespace
} // namespace ds
