/*
 * Checks how the editor's section of the desktop is turned into "Key=value" lines and read back. A
 * test sets up an editor through its settings and presenter, lets the section write lines or hands
 * it some together with a cursor, and then compares the lines, the open tabs and the settings. The
 * disk is a fake one, except where a project folder has moved. Paths are the subtle part: they may
 * be written relative to the home folder, or refer to a project folder that is no longer there.
 */
#include "editor/editor_desktop_section.h"

#include "editor/editor_settings.h"
#include "editor/editor_win_presenter.h"
#include "editor/fake_editor_disk.h"
#include "editor/i_external_text_editor.h"
#include "editor/recording_editor_view.h"
#include "support/scripted_responder.h"
#include "support/test_folder.h"

#include "editor/editor_disk.h"
#include "project/program_options.h"
#include "shell/desktop_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds {
namespace {

// The members are declared in the order they depend on each other: the presenter keeps references
// to those above it, and the section uses the presenter. The lambdas capture this, so an Editor
// must stay where it was built; a copy would still read the strings of the first one.
struct Editor {
    explicit Editor(IEditorDisk& d) : disk(d) {}
    test::TRecordingEditorView view;
    TEditorSettings settings;
    test::TEditorTestContext context;
    // A reference, so that two editors can work on one disk, the second reading what the first has
    // saved. The disk has to outlive both.
    IEditorDisk& disk;
    TNoExternalTextEditor external;
    test::TScriptedResponder responder{ModalNo};
    TEditorWinPresenter p{view, settings, context, disk, external};
    // Read through the lambdas when the section asks for them, so a test may set them after
    // construction, as long as it does so before saving or loading.
    std::string former, projectDir, home;
    TEditorDesktopSection section{p, settings,
                                  TEditorDesktopPlace{[] { return std::optional<TRect>(); },
                                                      {},
                                                      [] {
                                                          return TScreenSize{1280, 800};
                                                      },
                                                      [this] { return former; },
                                                      [this] { return projectDir; },
                                                      [this] { return home; },
                                                      {},
                                                      {}}};
};

TEST(EditorDesktopSection, WritesItsKeysInOrder) {
    test::TFakeEditorDisk disk;
    disk.Put("/P/a.c", "a");
    disk.Put("/P/b.lst", "b");
    Editor e(disk);
    // The settings hold edges while the desktop holds position and size: 410 - 10 gives the width
    // 400 and 320 - 20 the height 300 in the "Rect" line.
    e.settings.Rect = {10, 20, 410, 320};
    e.p.OpenFile("/P/a.c", false, true, true);
    e.p.OpenFile("/P/b.lst", true, true, true);
    std::vector<std::string> list{"x"};
    // The string list is opened last and is still left out: the count below stays 2 and "SelFile"
    // names b.lst, since a string list has no file to open again.
    e.p.ShowStringList("List", "", false, false, nullptr, list);
    TLines lines;
    e.section.SaveDesktop(lines, false);
    // The whole list is compared, so a new, missing or moved key fails here. "ReadOnly" belongs to
    // the file line before it, which is b.lst.
    const TLines expected = {
        "Rect=[10|20|400|300]",
        "FontName=Courier New",
        "FontSize=10",
        "FontBold=No",
        "FontItalic=No",
        "FontScript=1",
        "ToolBar=Yes",
        "ToolBarPosition=top",
        "SyntaxHighlighting=Yes",
        "NoHorizScrollBar=No",
        "ShowLineNumbers=No",
        "PreserveCurPosDuringPaste=No",
        "UseTabChar=No",
        "ModulesInOneWindow=Yes",
        "TabSize=8",
        "HintDelay=2",
        "FrameLine=No",
        "OpenFilesCount=2",
        "OpenFile1=/P/a.c",
        "OpenFile2=/P/b.lst",
        "ReadOnly=Yes",
        "SelFile=/P/b.lst",
        "SelLine=1",
        "FileHistory=2",
        "HistoryItem1=/P/a.c",
        "HistoryItem2=/P/b.lst",
    };
    EXPECT_EQ(lines, expected);
    TLines layout;
    // With true as the second argument just the window's place is written, without settings or
    // files.
    e.section.SaveDesktop(layout, true);
    EXPECT_EQ(layout, (TLines{"Rect=[10|20|400|300]"}));
}

TEST(EditorDesktopSection, ReadsBackWhatItKnows) {
    test::TFakeEditorDisk disk;
    disk.Put("/P/a.c", "a");
    disk.Put("/P/b.txt", "b\nline 2\nline 3");
    Editor e(disk);
    // The order matters: "ReadOnly" applies to the last file opened above it, so the first one
    // finds no tab and the second marks b.txt. The missing file is skipped without ending the
    // list.
    const TLines lines = {
        "[Editor]",
        "FontName=Arial",
        "ToolBarPosition=Top", // names are exact
        "ShowLineNumbers=Yes",
        "TabSize=300",
        "ReadOnly=Yes", // no file before it
        "OpenFilesCount=3",
        "OpenFile1=/P/a.c",
        "OpenFile2=/P/missing.c",
        "OpenFile3=/P/b.txt",
        "ReadOnly=Yes",
        "SelLine=3",
        "FileHistory=2",
        "HistoryItem1=/P/old.c",
        "HistoryItem2=/P/a.c",
    };
    // Reading starts at the cursor, here behind the "[Editor]" line.
    int cursor = 1;
    e.section.LoadDesktop(lines, cursor, false);
    EXPECT_EQ(e.settings.Font.name, "Arial");
    EXPECT_EQ(e.settings.ToolBarPosition, 1);
    // 300 is above the limit and is cut to 255 instead of being dropped.
    EXPECT_EQ(e.settings.TabSize, 255);
    EXPECT_TRUE(e.settings.ShowLineNumbers);
    ASSERT_EQ(e.p.TabCount(), 2);
    EXPECT_FALSE(e.p.Tab(0).ReadOnly);
    EXPECT_TRUE(e.p.Tab(1).ReadOnly);
    EXPECT_EQ(e.p.CurrentFileName(), "/P/b.txt"); // the last listed by default
    // "SelLine" counts from 1 and the caret line from 0, so 3 becomes 2.
    EXPECT_EQ(e.view.pos.caretLine, 2);
    // The history is exactly what the lines say; b.txt, opened during the load, is not added to
    // it.
    EXPECT_EQ(e.settings.FileHistory, (std::vector<std::string>{"/P/old.c", "/P/a.c"}));

    Editor empty(disk);
    const TLines none = {"[Editor]"};
    cursor = 1;
    const TEditorSettings before = empty.settings;
    // A section without keys leaves the settings as they were, rather than setting them to some
    // default.
    empty.section.LoadDesktop(none, cursor, false);
    EXPECT_EQ(empty.settings, before);
    EXPECT_EQ(empty.p.TabCount(), 0);
}

TEST(EditorDesktopSection, FilesComeFromTheMovedProjectFolder) {
    const test::TTestFolder folder;
    folder.Write("New Place/Code/main.c", "moved");
    TEditorDisk disk;
    Editor e(disk);
    // The saved path starts with the former folder; that part is exchanged for the present project
    // folder and the rest, "Code/main.c", is kept.
    e.former = "/Old Place/";
    e.projectDir = folder.File("New Place/");
    const TLines lines = {"OpenFilesCount=1", "OpenFile1=/Old Place/Code/main.c"};
    int cursor = 0;
    e.section.LoadDesktop(lines, cursor, false);
    EXPECT_EQ(e.p.CurrentFileName(), folder.File("New Place/Code/main.c"));
    EXPECT_EQ(e.view.Text(), "moved");
}

// Files inside the program's home folder are written relative to it and read back under it.
TEST(EditorDesktopSection, FilesInTheHomeFolderAreRelative) {
    test::TFakeEditorDisk disk;
    disk.Put("/Home/Dir/Src/a.c", "a");
    disk.Put("/Other/b.txt", "b");
    Editor e(disk);
    // Given without the closing slash here and with it for the second editor: both must lead to
    // the same paths.
    e.home = "/Home/Dir";
    ASSERT_GE(e.p.OpenFile("/Home/Dir/Src/a.c", false, true, true), 0);
    ASSERT_GE(e.p.OpenFile("/Other/b.txt", false, true, true), 0);
    TLines lines;
    e.section.SaveDesktop(lines, false);
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_TRUE(has("OpenFile1=Src/a.c"));
    EXPECT_TRUE(has("OpenFile2=/Other/b.txt"));
    EXPECT_TRUE(has("HistoryItem1=Src/a.c"));
    EXPECT_TRUE(has("HistoryItem2=/Other/b.txt"));

    Editor back(disk);
    back.home = "/Home/Dir/";
    // The section writes no header line of its own, so the saved lines are read from the first
    // one.
    int cursor = 0;
    back.section.LoadDesktop(lines, cursor, false);
    ASSERT_EQ(back.p.TabCount(), 2);
    EXPECT_EQ(back.p.FileNameOfTab(0, back.p.Tab(0).CurKind()), "/Home/Dir/Src/a.c");
    EXPECT_EQ(back.settings.FileHistory,
              (std::vector<std::string>{"/Home/Dir/Src/a.c", "/Other/b.txt"}));
}

// A damaged count is the file's word only: the files end at the first one missing, at once, and
// the desktop names the count's line once.
TEST(EditorDesktopSection, AHugeOpenFilesCountStopsAtTheLastFileWithOneMessage) {
    test::TFakeEditorDisk disk;
    disk.Put("/P/a.c", "a");
    Editor e(disk);
    TProgramOptions options;
    TDesktopFile desktop(options);
    desktop.Register(&e.section);
    std::vector<std::string> messages;
    desktop.onDamaged = [&](const std::string& file, int line, const std::string& message) {
        messages.push_back(file + "(" + std::to_string(line) + ") " + message);
    };
    // The second count is the largest signed 64-bit number. A loop or an allocation that relied on
    // such a count would not finish in reasonable time.
    for (const char* count : {"1000000000", "9223372036854775807"}) {
        SCOPED_TRACE(count);
        messages.clear();
        (void)desktop.Apply(TLines{"[Editor]", std::string("OpenFilesCount=") + count,
                                   "OpenFile1=/P/a.c", "SelLine=1", "[_end_]"},
                            {});
        // The same editor serves both rounds, so the second one also shows that a.c does not get a
        // second tab.
        EXPECT_EQ(e.p.TabCount(), 1);
        EXPECT_EQ(e.p.CurrentFileName(), "/P/a.c");
        EXPECT_EQ(messages,
                  std::vector<std::string>{"(2) \"OpenFilesCount\" is " + std::string(count) +
                                           ", but only 1 entries follow"});
    }
}

// The value counts tenths of a second: 9 is shown as 900 ms, and from 10 on the label changes to
// seconds with one decimal, so 35 reads 3.5 sec.
TEST(EditorDesktopSection, HintDelayLabels) {
    struct Row {
        int p;
        const char* label;
    };
    const Row rows[] = {{0, "Hint delay: off"},
                        {2, "Hint delay: 200 ms"},
                        {9, "Hint delay: 900 ms"},
                        {10, "Hint delay: 1.0 sec"},
                        {35, "Hint delay: 3.5 sec"}};
    for (const Row& row : rows) {
        EXPECT_EQ(HintDelayLabel(row.p), row.label) << row.p;
    }
}

} // namespace
} // namespace ds
