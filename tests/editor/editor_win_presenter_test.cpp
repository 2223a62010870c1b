/*
 * Drives the presenter of the editor window through its public calls and looks at what reaches the
 * view, the disk and the user. Files are opened into tabs, text is typed into the recording view,
 * and saving or closing then asks questions that a scripted responder answers. Most tests use a
 * fake disk; those on backups and on repeated writes use real files in a folder of their own. Tabs
 * are known by their index, and the companions of a module, its files of different kinds, may
 * share one tab, so many checks look at the tab's kind as well as its number.
 */
#include "editor/editor_win_presenter.h"

#include "editor/editor_disk.h"
#include "editor/editor_settings.h"
#include "editor/fake_editor_disk.h"
#include "editor/i_editor_window_shell.h"
#include "editor/i_external_text_editor.h"
#include "editor/recording_editor_view.h"
#include "editor/source_editor.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"
#include "support/disk_fault_scope.h"
#include "support/fake_clock.h"
#include "support/recording_shell.h"
#include "support/scripted_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

using test::TFakeEditorDisk;
using test::TRecordingEditorView;
using test::TScriptedResponder;

// Ends with a slash, so a file name can simply be put behind it.
constexpr std::string_view Dir = "/Prj Dir/Code/";

// An empty name gives the folder itself, which the search for an untitled file makes use of.
std::string EditorAt(std::string_view name) {
    return std::string(Dir) + std::string(name);
}

// The presenter stands last because it keeps references to the members above it and must be
// destroyed before them.
struct PresenterEditor {
    TRecordingEditorView view;
    TEditorSettings settings;
    test::TEditorTestContext context;
    TFakeEditorDisk disk;
    TNoExternalTextEditor external;
    TScriptedResponder responder{ModalYes};
    TEditorWinPresenter p{view, settings, context, disk, external};
};

// The same on the real disk, in a test folder of its own.
struct DiskPresenterEditor {
    // Comes first, so it is destroyed last, after the presenter and the disk that work in it.
    test::TTestFolder folder;
    TRecordingEditorView view;
    TEditorSettings settings;
    test::TEditorTestContext context;
    TEditorDisk disk;
    TNoExternalTextEditor external;
    TScriptedResponder responder;
    TEditorWinPresenter p{view, settings, context, disk, external};
};

// The same two files are opened with both values of the setting: together they share tab 0, apart
// they get tabs 0 and 1.
TEST(EditorWinPresenter, HeaderThenCodeShareATabOnlyWithModulesInOneWindow) {
    for (const bool oneWindow : {true, false}) {
        SCOPED_TRACE(oneWindow);
        PresenterEditor e;
        e.settings.ModulesInOneWindow = oneWindow;
        e.disk.Put(EditorAt("main.h"), "int f(void);\n");
        // The name has no extension, and just the header exists, so the tab opens on kind 1, the
        // header.
        EXPECT_EQ(e.p.OpenFile(EditorAt("main"), false, false, true), 0);
        EXPECT_EQ(e.p.Tab(0).Kind, 1);
        EXPECT_EQ(e.view.tabs, (std::vector<std::string>{"main.h"}));
        EXPECT_EQ(e.view.caption, "Editor - /Prj Dir/Code/main.h");
        EXPECT_EQ(e.view.status[1], " Saved");
        EXPECT_EQ(e.view.status[2], "Syntax highlighting for: Test C");

        // The code file appears after the tab was opened. The second OpenFile has to look at the
        // disk again to find that both belong together.
        e.disk.Put(EditorAt("main.c"), "int f(void) { return 1; }\n");
        const int tab = e.p.OpenFile(EditorAt("main.c"), false, false, true);
        if (oneWindow) {
            EXPECT_EQ(tab, 0);
            EXPECT_EQ(e.view.tabs, (std::vector<std::string>{"main.c"}));
            // The star marks the companion that is shown.
            EXPECT_EQ(e.view.companions, (std::vector<std::string>{"*main.c", "main.h"}));
            // One tab alone needs no tab bar; the two tabs of the other case bring it up.
            EXPECT_FALSE(e.view.tabBarVisible);
        } else {
            EXPECT_EQ(tab, 1);
            EXPECT_EQ(e.view.tabs, (std::vector<std::string>{"main.h", "main.c"}));
            EXPECT_TRUE(e.view.tabBarVisible);
        }
        EXPECT_EQ(e.view.Text(), "int f(void) { return 1; }\n");
    }
}

// Switch Module Extension steps through the companions on disk, also one made after the tab
// opened. Its button acts on a module tab with two companions or more shown in one tab; Save
// not on a string list; Close on any tab.
TEST(EditorWinPresenter, SwitchModuleExtensionAndTheToolButtons) {
    // The steps go from main.c to main.h, then to the listing made in the meantime, and from there
    // back to the start.
    PresenterEditor e;
    e.disk.Put(EditorAt("main.c"), "c");
    e.disk.Put(EditorAt("main.h"), "h");
    ASSERT_EQ(e.p.OpenFile(EditorAt("main.c"), false, false, true), 0);
    e.p.SwitchToNextCompanion();
    EXPECT_EQ(e.p.Tab(0).Kind, 1);
    EXPECT_EQ(e.view.Text(), "h");
    e.disk.Put(EditorAt("main.lst"), "l");
    e.p.SwitchToNextCompanion();
    // Kinds without a file on the disk are stepped over, so the way leads from 1 straight to 4.
    EXPECT_EQ(e.p.Tab(0).Kind, 4);
    EXPECT_EQ(e.view.companions, (std::vector<std::string>{"main.c", "main.h", "*main.lst"}));
    e.p.SwitchToNextCompanion();
    // After the last companion the first one comes again.
    EXPECT_EQ(e.p.Tab(0).Kind, 0);
    EXPECT_EQ(e.view.Text(), "c");

    e.disk.Put(EditorAt("only.h"), "h");
    e.disk.Put(EditorAt("notes.txt"), "n");
    // A module with a header alone gives the case where there is nothing to switch to.
    ASSERT_EQ(e.p.OpenFile(EditorAt("only.h"), false, false, true), 1);
    std::vector<std::string> list{"x"};
    const int listTab = e.p.ShowStringList("Init code", "", false, false, nullptr, list);
    struct TRow {
        const char* name;
        int tab;
        bool oneWindow;
        bool switchExtension, save, close;
    };
    // The first two rows use the same tab and differ in the setting alone, which takes the switch
    // button away although the companions exist. The string list can be closed but not saved, as
    // no file belongs to it.
    const TRow rows[] = {
        {"module", 0, true, true, true, true},
        {"module_in_tabs", 0, false, false, true, true},
        {"one_companion", 1, true, false, true, true},
        {"string_list", listTab, true, false, false, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        e.settings.ModulesInOneWindow = row.oneWindow;
        e.p.TabSelected(row.tab);
        // The setting was written straight into the struct, which tells the presenter nothing; the
        // refresh brings the buttons up to date with it.
        e.p.RefreshEditor(false);
        EXPECT_EQ(e.view.buttons.switchExtension, row.switchExtension);
        EXPECT_EQ(e.view.buttons.save, row.save);
        EXPECT_EQ(e.view.buttons.close, row.close);
    }
    // Nothing but a module switches.
    e.p.SwitchToNextCompanion();
    EXPECT_EQ(e.p.Tab(listTab).Kind, KindStringList);
    EXPECT_TRUE(e.p.CloseAllTabs(false, false));
    // With no tab left there is nothing to close, so that button goes off as well.
    EXPECT_FALSE(e.view.buttons.close);
}

TEST(EditorWinPresenter, OpenFileAndFindTab) {
    PresenterEditor e;
    e.disk.Put(EditorAt("main.c"), "c");
    e.disk.Put(EditorAt("main.h"), "h");
    e.disk.Put(EditorAt("notes.txt"), "n");
    e.disk.Put(EditorAt("only.h"), "h");
    ASSERT_EQ(e.p.OpenFile(EditorAt("main.c"), false, false, true), 0);
    ASSERT_EQ(e.p.OpenFile(EditorAt("notes.txt"), false, false, true), 1);
    std::vector<std::string> list{"x"};
    e.p.ShowStringList("Init code", "", false, false, nullptr, list);
    struct FindRow {
        const char* name;
        std::string file;
        int tab;
    };
    // A module's tab answers for its companions, also for one that is not shown, while an ordinary
    // file must match with its extension. Case is ignored in both. Folder parts such as "." and
    // ".." are resolved first: "/Prj Dir/./Other/../Code/main.c" is the file in tab 0. The caption
    // of a string list is not a file name and finds nothing.
    const FindRow finds[] = {
        {"companion_other_case", EditorAt("MAIN.H"), 0},
        {"shown_companion", EditorAt("main.c"), 0},
        {"other_file_ext_case", EditorAt("notes.TXT"), 1},
        {"other_file_other_ext", EditorAt("notes.doc"), -1},
        {"other_folder", "/Elsewhere/main.c", -1},
        {"dot_folders", "/Prj Dir/./Other/../Code/main.c", 0},
        {"untitled", EditorAt(""), -1},
        {"string_list_caption", EditorAt("Init code"), -1},
    };
    for (const FindRow& row : finds) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(e.p.FindTab(row.file, false), row.tab);
    }
    struct OpenRow {
        const char* name;
        std::string file;
        int tab;
        int kind;
    };
    // The rows run in order on one presenter, so their tab numbers build on each other: 0 and 1
    // are the files from above, 2 is the string list, 3 becomes the tab of only.h and 4 that of
    // readme.txt. A result of -1 means that no tab was opened. Asking for only.c gives kind 1, as
    // the header is the one companion there is.
    const OpenRow opens[] = {
        {"missing_other_file", EditorAt("missing.txt"), -1, -1},
        {"module_without_companions", EditorAt("none.c"), -1, -1},
        {"missing_companion_shows_one_that_exists", EditorAt("only.c"), 3, 1},
        {"no_extension_first_kind_present", EditorAt("only"), 3, 1},
        {"existing_tab_switches_companion", EditorAt("main.h"), 0, 1},
        // A second tab on the file would overwrite the first tab's saves.
        {"dot_folders_find_the_open_tab", "/Prj Dir/Code/../Code/./notes.txt", 1, KindOtherFile},
        // A bare name is taken from the default folder, "/Prj Dir/./Code/": one tab, found again
        // by its bare name and by its full name.
        {"bare_name_opens_a_tab", "readme.txt", 4, KindOtherFile},
        {"bare_name_again_finds_its_tab", "readme.txt", 4, KindOtherFile},
        {"full_name_finds_the_bare_names_tab", EditorAt("readme.txt"), 4, KindOtherFile},
    };
    // As on a real disk, either spelling of the folder names the file.
    e.disk.Put(EditorAt("readme.txt"), "r");
    e.disk.Put("/Prj Dir/./Code/readme.txt", "r");
    // The folder is given with a "." in it on purpose: a tab opened by its bare name must still be
    // found by the plain full path.
    e.p.SetDefaultDirectory("/Prj Dir/./Code/");
    for (const OpenRow& row : opens) {
        SCOPED_TRACE(row.name);
        const int tab = e.p.OpenFile(row.file, false, false, true);
        EXPECT_EQ(tab, row.tab);
        // There is no tab to look at for -1.
        if (tab >= 0) {
            EXPECT_EQ(e.p.Tab(tab).Kind, row.kind);
        }
    }
}

// A new file has an empty name, so tab and caption show nothing in its place, and the question on
// closing calls it "New file".
TEST(EditorWinPresenter, UntitledFile) {
    PresenterEditor e;
    e.p.NewFile();
    EXPECT_EQ(e.view.tabs, (std::vector<std::string>{""}));
    EXPECT_EQ(e.p.CurrentFileName(), "");
    EXPECT_EQ(e.view.caption, "Editor - ");
    e.view.Type("text");
    e.p.TextChanged();
    EXPECT_EQ(e.view.status[1], " Modified");
    e.responder.answers = {ModalNo};
    // No closes the tab without saving, so the close still succeeds and no dialog is needed.
    EXPECT_TRUE(e.p.CloseTab(0, true, true));
    EXPECT_EQ(e.responder.texts,
              (std::vector<std::string>{"New file was changed, do you want to save it?"}));
    EXPECT_EQ(e.p.TabCount(), 0);
    // Without a tab the caption loses its dash and the status says so too.
    EXPECT_EQ(e.view.caption, "Editor");
    EXPECT_EQ(e.view.status[1], " No File");
}

// An untitled file is saved through the Save As dialog, over its own tab, wherever a save is
// asked for; a cancelled dialog is "not saved": the close is refused, the generation cancelled.
TEST(EditorWinPresenter, AnUntitledFileIsSavedThroughSaveAs) {
    // The three ways by which a save of an untitled file can be asked for.
    enum class TAsk { Save, Close, Generation };
    struct TRow {
        const char* name;
        TAsk ask;
        std::string answer;
        int result; // Save: none; Close: 1 closed; Generation: SaveModified's
        std::vector<std::string> questions;
    };
    const std::string closing = "New file was changed, do you want to save it?";
    const std::string generating =
        "File was changed (New file).\r\nDo you want to save it before code generation?";
    // An empty answer stands for a cancelled dialog. A generation then gets 2, which stops it,
    // against 0 when the file was saved; a close gets 0, refused, against 1.
    const TRow rows[] = {
        {"save", TAsk::Save, EditorAt("new.c"), 0, {}},
        {"save_cancelled", TAsk::Save, "", 0, {}},
        {"close_yes", TAsk::Close, EditorAt("new.c"), 1, {closing}},
        {"close_yes_cancelled", TAsk::Close, "", 0, {closing}},
        {"generation_yes", TAsk::Generation, EditorAt("new.c"), 0, {generating}},
        {"generation_yes_cancelled", TAsk::Generation, "", 2, {generating}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        PresenterEditor e;
        test::TRecordingShell shell;
        // The shell takes the place of the real dialog: it gives this answer and records that it
        // was called.
        shell.dialogAnswer = row.answer;
        e.disk.Put(EditorAt("other.c"), "other");
        e.p.NewFile();
        e.view.Type("typed");
        // The other file's tab is the current one when the question comes.
        ASSERT_EQ(e.p.OpenFile(EditorAt("other.c"), false, false, true), 1);
        int result = 0;
        switch (row.ask) {
        case TAsk::Save:
            e.p.TabSelected(0);
            e.p.Save();
            break;
        case TAsk::Close:
            // Tab 0 is closed while tab 1 is current, so the presenter has to bring the untitled
            // text to the front before it can save it.
            result = e.p.CloseTab(0, true, true) ? 1 : 0;
            break;
        case TAsk::Generation:
            result = e.p.SaveModified("code generation", false, true);
            break;
        }
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(e.responder.texts, row.questions);
        // One dialog for each way, also when it was cancelled: it is not shown a second time.
        EXPECT_EQ(shell.calls, std::vector<std::string>{"ExecuteSaveDialog Editor@"});
        EXPECT_EQ(shell.requests.at(0).title, "Save file as");
        const bool saved = !row.answer.empty();
        EXPECT_EQ(e.disk.Exists(EditorAt("new.c")), saved);
        // The fake disk starts with other.c alone; a save adds new.c and nothing more.
        EXPECT_EQ(e.disk.files.size(), saved ? 2U : 1U) << "nothing else is written";
        // Here the untitled tab is gone and other.c has moved to index 0, so the checks below
        // would look at the wrong tab.
        if (row.ask == TAsk::Close && saved) {
            EXPECT_EQ(e.view.tabs, std::vector<std::string>{"other.c"});
            continue;
        }
        // The dialog was shown over the untitled tab, which keeps its text when not saved.
        ASSERT_EQ(e.p.CurrentTab(), 0);
        EXPECT_EQ(e.view.Text(), "typed");
        // A cancelled dialog must leave the tab marked as modified, or a later close would drop
        // the text without a question.
        EXPECT_EQ(e.p.Tab(0).Modified[0], !saved);
        EXPECT_EQ(e.view.tabs.at(0), saved ? "new.c" : "");
        if (saved) {
            EXPECT_EQ(e.disk.files.at(EditorAt("new.c")).bytes, "typed");
            EXPECT_EQ(e.view.status[1], " Saved");
        }
    }
}

// Before the files close for good, a named file is asked about with the reason and an
// untitled one as its tab's close asks, each once, from the last tab; No leaves both unsaved.
TEST(EditorWinPresenter, BeforeClosingAnUntitledFileIsAskedAsItsCloseAsks) {
    // other.c is in the last tab, so its question comes first and the one for the untitled file
    // second.
    PresenterEditor e;
    e.disk.Put(EditorAt("other.c"), "other");
    e.p.NewFile();
    e.view.Type("typed");
    ASSERT_EQ(e.p.OpenFile(EditorAt("other.c"), false, false, true), 1);
    e.view.Type("changed");
    e.responder.answers = {ModalNo, ModalNo};
    // 1 tells the caller to go on although nothing was saved; 2 would have stopped it.
    EXPECT_EQ(e.p.SaveModifiedBeforeClosing("closing project"), 1);
    EXPECT_EQ(e.responder.texts,
              (std::vector<std::string>{"File was changed (" + EditorAt("other.c") +
                                            ").\r\nDo you want to save it before closing project?",
                                        "New file was changed, do you want to save it?"}));
    EXPECT_EQ(e.disk.files.at(EditorAt("other.c")).bytes, "other");
    // The untitled text was not written under some other name either.
    EXPECT_EQ(e.disk.files.size(), 1U);
}

// Saves three times with two backups allowed and follows how the older texts move through them.
TEST(EditorWinPresenter, SavesWithBackupsAndKeepsBytes) {
    DiskPresenterEditor e;
    const test::TTestFolder& folder = e.folder;
    TRecordingEditorView& view = e.view;
    TEditorWinPresenter& p = e.p;
    // The newest backup is "~c0". After "two" it holds "one"; after "three" it holds "two" and
    // "~c1" has "one"; the third save pushes "one" out, and no "~c2" may appear.
    e.context.backups = 2;
    const std::string file = folder.File("a.c");
    folder.Write("a.c", "one");
    ASSERT_EQ(p.OpenFile(file, false, true, true), 0);
    // Bytes that are no UTF-8 and Windows line ends go back to the disk as they came.
    const std::string bytes = "x\r\n\x80\xe9\xff\r\n";
    // The list mixes literals with c_str(), which is possible because the bytes contain no zero
    // that would cut them short.
    for (const std::string text : {"two", "three", bytes.c_str()}) {
        view.Type(text);
        p.Save();
    }
    EXPECT_EQ(folder.Read("a.c"), bytes);
    EXPECT_EQ(folder.Read("a.~c0"), "three");
    EXPECT_EQ(folder.Read("a.~c1"), "two");
    EXPECT_FALSE(FileExists(folder.File("a.~c2")));
    // The tab takes over the time of the file it has just written. With the old time the next
    // check on the disk would take the editor's own save for a change from outside.
    EXPECT_EQ(p.Tab(0).FileAge[0], FileModTimeNs(file).value());
    EXPECT_FALSE(p.Tab(0).Modified[0]);
    // Three saves of the same file leave one entry.
    EXPECT_EQ(e.settings.FileHistory, (std::vector<std::string>{file}));
    EXPECT_TRUE(e.responder.texts.empty());
}

// A save must put the new text on the disk before it touches the backups, so that a failure costs
// nothing.
TEST(EditorWinPresenter, FailedWriteLeavesTheFileAndItsBackups) {
    PresenterEditor e;
    e.disk.Put(EditorAt("a.c"), "old");
    e.disk.Put(EditorAt("a.~c0"), "older");
    e.p.OpenFile(EditorAt("a.c"), false, false, true);
    e.view.Type("new");
    // Set after opening, so that just the save meets the fault.
    e.disk.failWrites = true;
    e.p.Save();
    EXPECT_EQ(e.disk.files.at(EditorAt("a.c")).bytes, "old");
    EXPECT_EQ(e.disk.files.at(EditorAt("a.~c0")).bytes, "older");
    // The log holds the failed write alone: no backup was moved or made before it.
    EXPECT_EQ(e.disk.log, std::vector<std::string>{"write failed /Prj Dir/Code/a.c"});
    // The tab stays modified, so the text is asked about again before it can be lost.
    EXPECT_TRUE(e.p.Tab(0).Modified[0]);
    EXPECT_EQ(e.view.status[1], " Modified");
    // The user was asked by the write itself; the editor adds no box of its own.
    EXPECT_TRUE(e.responder.texts.empty());
}

// A write that fails is retried silently, then the user is asked whether to repeat it: No keeps
// the file, its backups and the tab's text as they were; Yes once the disk works again saves.
TEST(EditorWinPresenter, AFailedWriteIsRetriedThenAsksToRepeat) {
    // The pauses between the tries are recorded by this clock and not waited for, which keeps the
    // test fast.
    test::TScopedFakeClock clock;
    DiskPresenterEditor e;
    const test::TTestFolder& folder = e.folder;
    TRecordingEditorView& view = e.view;
    TScriptedResponder& responder = e.responder;
    TEditorWinPresenter& p = e.p;
    const std::string file = folder.File("Src/a.c");
    folder.Write("Src/a.c", "old");
    folder.Write("Src/a.~c0", "older");
    ASSERT_EQ(p.OpenFile(file, false, false, true), 0);
    view.Type("new");
    // The system's words for the error stand in the parentheses.
    const auto asksToRepeat = [&file](const std::vector<std::string>& texts) {
        return texts.size() == 1 &&
               texts[0].starts_with("Error in writing into file \"" + file + "\" (") &&
               texts[0].ends_with("). Repeat?");
    };
    {
        // The fault ends with the block, so the checks after it read the folder undisturbed.
        const test::TDiskFaultScope full(test::FailingDisk(DiskCallBit(TDiskCall::Write)));
        responder.answers = {ModalNo};
        p.Save();
    }
    // Five growing pauses pass before the user hears of the failure, so a short disturbance goes
    // by without a question.
    EXPECT_EQ(clock.Clock().Sleeps(), (std::vector<std::int64_t>{100, 100, 200, 500, 1000}));
    EXPECT_TRUE(asksToRepeat(responder.texts)) << ::testing::PrintToString(responder.texts);
    EXPECT_EQ(folder.Read("Src/a.c"), "old");
    EXPECT_EQ(folder.Read("Src/a.~c0"), "older");
    // The two files are a.c and its backup. A third would be a leftover of the failed write.
    EXPECT_EQ(ListDirectory(folder.File("Src")).size(), 2U) << "nothing left beside the file";
    EXPECT_TRUE(p.Tab(0).Modified[0]);
    EXPECT_EQ(view.Text(), "new");

    responder.texts.clear();
    {
        const test::TDiskFaultScope full(test::FailingDisk(DiskCallBit(TDiskCall::Write)));
        // The fault is taken away at the moment the question is asked, as if the user had freed
        // the disk, so the repeat after Yes finds it working.
        responder.onAsk = [](const std::string&) { ArmDiskFaults(std::nullopt); };
        responder.answers = {ModalYes};
        p.Save();
    }
    // One question again: the repeated write succeeded and did not ask a second time.
    EXPECT_TRUE(asksToRepeat(responder.texts)) << ::testing::PrintToString(responder.texts);
    EXPECT_EQ(folder.Read("Src/a.c"), "new");
    // The backup is made with the save that succeeded, and it holds the text from before it.
    EXPECT_EQ(folder.Read("Src/a.~c0"), "old");
    EXPECT_FALSE(p.Tab(0).Modified[0]);
}

// Saving under a name that another tab has open would leave two tabs on one file, each overwriting
// the other's saves. It is refused before anything is written.
TEST(EditorWinPresenter, SaveAsOntoAnOpenFileIsAbandoned) {
    PresenterEditor e;
    e.disk.Put(EditorAt("a.txt"), "a");
    e.disk.Put(EditorAt("b.txt"), "b");
    e.p.OpenFile(EditorAt("b.txt"), false, false, true);
    e.p.OpenFile(EditorAt("a.txt"), false, false, true);
    e.view.Type("changed a");
    // The open tab is b.txt; the comparison ignores case, so the capitals do not get around the
    // refusal.
    EXPECT_FALSE(e.p.SaveAs(EditorAt("B.TXT")));
    EXPECT_EQ(e.responder.texts,
              (std::vector<std::string>{"File is already opened.\r/Prj Dir/Code/B.TXT"}));
    EXPECT_EQ(e.disk.files.at(EditorAt("b.txt")).bytes, "b");
    EXPECT_EQ(e.view.tabs, (std::vector<std::string>{"b.txt", "a.txt"}));

    // After the refusal the tab can still be saved under a free name, which it then takes over.
    EXPECT_TRUE(e.p.SaveAs(EditorAt("c.txt")));
    EXPECT_EQ(e.disk.files.at(EditorAt("c.txt")).bytes, "changed a");
    EXPECT_EQ(e.view.tabs, (std::vector<std::string>{"b.txt", "c.txt"}));
}

// Closing the editor window asks without Cancel; a file that then stays unsaved (its Save As
// cancelled) keeps its tab and the refusal beeps. The window is hidden either way.
TEST(EditorWinPresenter, ARefusedCloseOfTheWindowBeeps) {
    // Remembers just whether the window was hidden, which is what the close has to do in both
    // rows.
    struct TWindowShell final : IEditorWindowShell {
        void ShowEditorWindow(bool) override {}
        void HideEditorWindow() override { hidden = true; }
        bool EditorWindowShown() const override { return !hidden; }
        void PlaceEditorWindow(int, int, int, int) override {}
        void ShowTextModal(const std::string&, const std::string&) override {}
        bool hidden = false;
    };
    struct TRow {
        const char* name;
        int answer;
        int beeps;
        int tabs;
    };
    // Yes leads to the cancelled dialog: the file stays unsaved, so one tab remains and there is
    // one beep. No gives the text up, and the tab closes without a sound.
    const TRow rows[] = {{"yes_save_as_cancelled", ModalYes, 1, 1}, {"no", ModalNo, 0, 0}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        PresenterEditor e;
        test::TRecordingShell shell; // the Save As dialog is cancelled
        TWindowShell window;
        // The close goes through TSourceEditor, which works on the presenter and the window shell
        // together.
        TSourceEditor editor(e.p, window, e.disk);
        e.p.NewFile();
        e.view.Type("typed");
        e.responder.answers = {row.answer};
        editor.CloseEditorWindow(true);
        EXPECT_EQ(e.view.beeps, row.beeps);
        EXPECT_EQ(e.p.TabCount(), row.tabs);
        EXPECT_TRUE(window.hidden);
    }
}

// The result tells the caller how to go on: 0 when something was saved, 1 when there was nothing
// to save, 2 when the operation has to stop.
TEST(EditorWinPresenter, SaveModifiedAnswers) {
    struct Row {
        const char* name;
        bool modify, withoutAsking;
        std::vector<int> answers;
        int result;
        std::size_t questions;
        std::string aText, bText;
        // Has a default so that the rows with a working disk can leave it out.
        bool failWrites = false;
    };
    // The tabs are asked about from the last to the first. With Yes and No, b.txt is therefore
    // saved as "B2" and a.txt keeps "a"; with Cancel at b.txt, a.txt is not asked about at all.
    const Row rows[] = {
        {"nothing_modified", false, false, {}, 1, 0, "a", "b"},
        {"saved_without_asking", true, true, {}, 0, 0, "A2", "B2"},
        {"yes_and_no", true, false, {ModalYes, ModalNo}, 0, 2, "a", "B2"},
        {"cancel_stops_at_the_first", true, false, {ModalCancel}, 2, 1, "a", "b"},
        // A save that did not happen is no "saved": the caller's operation stops there.
        {"yes_but_not_written", true, false, {ModalYes}, 2, 1, "a", "b", true},
        {"not_written_without_asking", true, true, {}, 2, 0, "a", "b", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PresenterEditor e;
        e.disk.Put(EditorAt("a.txt"), "a");
        e.disk.Put(EditorAt("b.txt"), "b");
        e.p.OpenFile(EditorAt("a.txt"), false, false, true);
        if (row.modify) {
            e.view.Type("A2");
        }
        e.p.OpenFile(EditorAt("b.txt"), false, false, true);
        if (row.modify) {
            e.view.Type("B2");
        }
        e.responder.answers.assign(row.answers.begin(), row.answers.end());
        // Set after both files are open, so it affects the saves alone.
        e.disk.failWrites = row.failWrites;
        EXPECT_EQ(e.p.SaveModified("code generation", row.withoutAsking, true), row.result);
        EXPECT_EQ(e.responder.texts.size(), row.questions);
        EXPECT_EQ(e.disk.files.at(EditorAt("a.txt")).bytes, row.aText);
        EXPECT_EQ(e.disk.files.at(EditorAt("b.txt")).bytes, row.bText);
        // The first question names b.txt, which shows the order from the last tab.
        if (!e.responder.texts.empty()) {
            EXPECT_EQ(e.responder.texts[0], "File was changed (/Prj Dir/Code/b.txt).\r\nDo you "
                                            "want to save it before code generation?");
        }
    }
}

// Nine names go in and eight stay, so "/f1", the oldest, falls out and "/f2" is in front.
TEST(EditorWinPresenter, HistoryKeepsEightNewestLast) {
    TEditorSettings settings;
    for (int i = 1; i <= 9; ++i) {
        AddToFileHistory(settings, "/f" + std::to_string(i));
    }
    ASSERT_EQ(settings.FileHistory.size(), 8U);
    EXPECT_EQ(settings.FileHistory.front(), "/f2");
    // Differs from "/f2" in case alone and counts as the same file: the old entry is removed and
    // the new spelling goes to the end. The front moves on to "/f3".
    AddToFileHistory(settings, "/F2");
    EXPECT_EQ(settings.FileHistory.front(), "/f3");
    EXPECT_EQ(settings.FileHistory.back(), "/F2");
}

// A string list is owned by the caller; the tab edits its text and gives it back on a flush or
// tells the owner when it closes.
TEST(EditorWinPresenter, StringListTabs) {
    PresenterEditor e;
    std::vector<std::string> list{"a", "b"};
    int closed = 0;
    const int tab = e.p.ShowStringList(
        "Init", "note", true, false, [&](std::vector<std::string>&) { ++closed; }, list);
    // The strings are joined by line ends, with none after the last.
    EXPECT_EQ(e.view.Text(), "a\nb");
    EXPECT_EQ(e.p.CurrentFileName(), "string-list: Init");
    e.view.Type("a\nc\nd");
    // Splits the text at its lines and puts them into the owner's list, which grows from two
    // strings to three.
    e.p.FlushStringList(list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "c", "d"}));
    // No question: the owner holds the text already; nothing goes to the disk.
    EXPECT_EQ(e.p.SaveModified("closing", false, true), 0);
    EXPECT_TRUE(e.responder.texts.empty());
    // The same list shown again takes over its tab, with the new caption, and does not open a
    // second one.
    EXPECT_EQ(e.p.ShowStringList("Init 2", "", true, false, nullptr, list), tab);
    EXPECT_EQ(e.view.tabs, (std::vector<std::string>{"Init 2"}));
    EXPECT_TRUE(e.p.CloseTab(tab, true, true));
    // The callback given at the first showing has run exactly once by now, although the second
    // showing passed none.
    EXPECT_EQ(closed, 1);

    std::vector<std::string> other{"x"};
    e.p.ShowStringList(
        "Other", "", true, false, [&](std::vector<std::string>&) { ++closed; }, other);
    // Unlike CloseTab, this does not call the callback, so the counter below stays at 1.
    e.p.CloseStringList(other); // the owner goes away: it hears nothing
    EXPECT_EQ(e.p.TabCount(), 0);
    EXPECT_EQ(closed, 1);
}

// Stands for an external editor that is set up: it records each call as "file:line" and returns
// what the test wants, so a failed start can be played as well.
class TRecordingExternalEditor final : public IExternalTextEditor {
public:
    bool Defined() const override { return true; }
    bool Run(std::string_view file, int line) override {
        runs.push_back(std::string(file) + ":" + std::to_string(line));
        return result;
    }
    bool result = false;
    std::vector<std::string> runs;
};

// With an external editor defined, files go to it and not into tabs, and the caller gets the
// answer of its run.
TEST(EditorWinPresenter, ExternalEditorAnswersWithItsRun) {
    TRecordingEditorView view;
    TEditorSettings settings;
    test::TEditorTestContext context;
    TFakeEditorDisk disk;
    TRecordingExternalEditor external;
    TEditorWinPresenter p(view, settings, context, disk, external);
    disk.Put(EditorAt("main.c"), "c");
    disk.Put(EditorAt("boot.asm"), "a");
    // Bare module names such as "main" are looked up in this folder.
    p.SetDefaultDirectory(Dir);
    // The run is recorded and fails, and that failure comes back to the caller; the presenter does
    // not open the file in a tab instead.
    EXPECT_FALSE(p.OpenInEditor("main", 12, false, true, false));
    external.result = true;
    // A line of -1 means that none is wanted and reaches the external editor as 0. The file need
    // not exist on the disk.
    EXPECT_TRUE(p.OpenInEditor(EditorAt("x.txt"), -1, false, true, false));
    // A module of assembler only: its file, found among the compiler's kinds.
    EXPECT_TRUE(p.OpenInEditor("boot", 3, false, true, false));
    EXPECT_EQ(external.runs,
              (std::vector<std::string>{"/Prj Dir/Code/main.c:12", "/Prj Dir/Code/x.txt:0",
                                        "/Prj Dir/Code/boot.asm:3"}));
    EXPECT_EQ(p.TabCount(), 0);
}

// The texts differ in their third line alone, "three" against "3".
TEST(EditorWinPresenter, CompareWithLinesAndStepThroughDifferences) {
    PresenterEditor e;
    e.disk.Put(EditorAt("a.c"), "one\ntwo\nthree\nfour\nfive\nsix\n");
    e.p.OpenFile(EditorAt("a.c"), false, false, true);
    e.p.CompareWithLines("one\ntwo\n3\nfour\nfive\nsix\n");
    ASSERT_NE(e.view.compare, nullptr);
    // The first step goes to that line, index 2 counted from 0.
    EXPECT_TRUE(e.p.NextDifference(false));
    EXPECT_EQ(e.view.pos.caretLine, 2);
    // There is no further difference: the step fails with a beep and leaves the caret where it
    // was.
    EXPECT_FALSE(e.p.NextDifference(false));
    EXPECT_EQ(e.view.beeps, 1);
    EXPECT_EQ(e.view.pos.caretLine, 2);
    e.p.TabSelected(0);
    e.p.NewFile(); // another tab: the compare ends
    EXPECT_EQ(e.view.compare, nullptr);
}

// A comparison with an empty file, on either side, fails with its message.
TEST(EditorWinPresenter, ComparingWithAnEmptyFileFails) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"int a;\nint b;\n", ""}, {"int a;", ""}, {"", ""}, {"", "int a;\n"}};
    for (const auto& [text, other] : rows) {
        SCOPED_TRACE(text + "|" + other);
        PresenterEditor e;
        e.disk.Put(EditorAt("a.c"), text);
        e.p.OpenFile(EditorAt("a.c"), false, false, true);
        e.p.CompareWithLines(other);
        // The view gets a compare object even after a failure, so its presence alone says nothing;
        // Succeeded has to be asked.
        ASSERT_NE(e.view.compare, nullptr);
        EXPECT_FALSE(e.view.compare->Succeeded());
        EXPECT_EQ(e.responder.texts,
                  std::vector<std::string>{"Files are too different. Compare-by-content failed."});
    }
}

} // namespace
} // namespace ds
