// Desktop files: the file each desktop mode reads and writes, the written text, the reading of
// sections and workspace options (a bad value ends it), user layouts and the default
// arrangement.

#include "shell/desktop_file.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/sectioned_text.h"
#include "items/strng_list_editor_model.h"
#include "platform/file_system.h"

#include "project/program_options.h"
#include "support/scripted_cpu_views.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A window's section that writes one field and records what it read.
class TRecordingSection final : public IDesktopSection {
public:
    explicit TRecordingSection(std::string name) : m_name(std::move(name)) {}
    std::string_view SectionName() const override { return m_name; }
    // "Key" is written only for a full desktop, so its absence shows that a text was built as a
    // user layout.
    void SaveDesktop(TLines& lines, bool userLayout) const override {
        WriteStrField(lines, "Status", "Visible");
        if (!userLayout) {
            WriteStrField(lines, "Key", value);
        }
    }
    // Adds one entry per reading, so the length of the list also tells how often the section was
    // read. The suffix "/layout" records that the reading was that of a user layout.
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override {
        loads.push_back(ReadStrField(lines, cursor, "Status", "") + (userLayout ? "/layout" : ""));
    }
    std::string value = "1";
    std::vector<std::string> loads;

private:
    std::string m_name;
};

// Gives each test its own temporary folders and one registered window section. The member options
// is declared before desktop because desktop is constructed from it, and m_folder comes first
// because the constructor derives its paths from it.
class DesktopFile : public ::testing::Test {
protected:
    DesktopFile() {
        // The roots must be set up before UserDataRoot() is asked below. They, the data files and
        // the string list editor's size are shared by the whole process, so they are set afresh
        // for each test.
        InitDataRoots({m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")});
        SetDataFiles(nullptr);
        // The folder has to exist, because tests write Motor.dsk into it.
        MakeDirectories(Project());
        context.projectDir = Project();
        context.projectName = "Motor";
        context.installRoot = m_folder.File("Install");
        context.userDataRoot = UserDataRoot();
        context.project.undoDepth = 16;
        desktop.Register(&errors);
        // The options of the current project do not go into the program options; they arrive
        // through this callback, and the copy lets a test look at them later.
        desktop.onOptionsRead = [this](const TDesktopProjectOptions& read) { projectRead = read; };
        StrngListEditorSize() = {};
    }
    ~DesktopFile() override {
        SetDataFiles(nullptr);
        StrngListEditorSize() = {};
    }
    // The slash at the end belongs to the value: callers append file names directly.
    [[nodiscard]] std::string Project() const { return m_folder.File("P") + "/"; }

    test::TTestFolder m_folder;
    TDesktopContext context;
    TProgramOptions options;
    TDesktopFile desktop{options};
    // The current project's values of the last section "Options" read.
    TDesktopProjectOptions projectRead;
    TRecordingSection errors{"ErrorPanel"};
};

TEST_F(DesktopFile, TheProjectsDesktopTextByteForByte) {
    // Only the error panel is registered, so the other window sections are present but say
    // "Status=none". The undo depth 16 comes from the context, and 450 by 333 is the string list
    // editor's default size. The order of the sections and the empty line after each are part of
    // the comparison.
    const TLines expected = {
        "[Version]",
        "KS_DesktopFileVersion=855",
        "",
        "[Desktop]",
        "StartupPrj=" + Project() + "Motor.ks",
        "",
        "[CpuDadarev]",
        "Status=none",
        "",
        "[AppPanel]",
        "Status=none",
        "",
        "[CpuPanel]",
        "Status=none",
        "",
        "[ErrorPanel]",
        "Status=Visible",
        "Key=1",
        "",
        "[ResourceMeter]",
        "Status=none",
        "",
        "[ObjInspector]",
        "Status=none",
        "",
        "[CpuStructure]",
        "Rect=[0|0|0|0]",
        "",
        "[StrListEditor]",
        "WindowWidth=450",
        "WindowHeight=333",
        "",
        "[Options]",
        "AutosaveWithProject=Yes",
        "AutosaveBeforeTool=No",
        "KsPrjUndoDepht=16",
        "NumberOfBackupCopies=1",
        "AutoSaveDesktop=Yes",
        "AutoOpenPropEdit=No",
        "AutoConnectDevice=No",
        "SelectTemplate=No",
        "ShowGenProgress=Yes",
        "AutoShowGeneratedSrc=No",
        "AutoShowEventModules=No",
        "ShowMethodCode=Yes",
        "DragNDropMethodWithParams=No",
        "GenerateUndo=No",
        "CpuBitmapFileName=Config\\KS\\CPUbckgr.bmp",
        "CpuBitmapTilled=No",
        "ShowProducerLogo=No",
        "AutoStartApplicationCode=No",
        "ShowSourceLinAfterDbgInit=No",
        "RestoreFilesAfterDebug=No",
        "",
        "[_end_]",
    };
    EXPECT_EQ(desktop.Build(context, false), expected);

    // A user layout: no start project, no options, the windows' places only.
    const TLines layout = desktop.Build(context, true);
    // The first four lines show that [UserLayout] takes the place of [Desktop] and its start
    // project.
    const TLines head(layout.begin(), layout.begin() + 4);
    EXPECT_EQ(head, (TLines{"[Version]", "KS_DesktopFileVersion=855", "", "[UserLayout]"}));
    EXPECT_EQ(std::find(layout.begin(), layout.end(), "[Options]"), layout.end());
    EXPECT_EQ(std::find(layout.begin(), layout.end(), "Key=1"), layout.end());
    EXPECT_EQ(layout.back(), "[_end_]");

    // A project below the installation is written relative to it.
    context.projectDir = m_folder.File("Install/Projects/Motor") + "/";
    EXPECT_EQ(desktop.Build(context, false)[4], "StartupPrj=Projects/Motor/Motor.ks");
    context.projectName = "Untitled";
    // An untitled project is written without a folder, although the context still names one.
    EXPECT_EQ(desktop.Build(context, false)[4], "StartupPrj=Untitled.ks");
}

TEST_F(DesktopFile, EachModeReadsAndWritesItsFile) {
    struct TRow {
        const char* name;
        TDesktopMode mode;
        std::vector<const char*> files; // present before the choice
        const char* read;               // the file chosen, "" for none
        const char* written;
    };
    const std::string user = UserDataRoot();
    // For a project, reading tries its own file, then the common name in the project folder, the
    // user data root and the installation, while writing goes to the project's own file in each
    // case. The directory and global modes read and write one and the same file, and the mode none
    // has neither.
    const TRow rows[] = {
        {"project_own",
         TDesktopMode::ForProject,
         {"P/Motor.dsk", "P/CpuKelvn.dsk"},
         "P/Motor.dsk",
         "P/Motor.dsk"},
        {"project_folder",
         TDesktopMode::ForProject,
         {"P/CpuKelvn.dsk"},
         "P/CpuKelvn.dsk",
         "P/Motor.dsk"},
        {"project_user",
         TDesktopMode::ForProject,
         {"Xdg/dadarev-studio/CpuKelvn.dsk"},
         "Xdg/dadarev-studio/CpuKelvn.dsk",
         "P/Motor.dsk"},
        {"project_install",
         TDesktopMode::ForProject,
         {"Install/CpuKelvn.dsk"},
         "Install/CpuKelvn.dsk",
         "P/Motor.dsk"},
        {"project_none", TDesktopMode::ForProject, {}, "", "P/Motor.dsk"},
        {"directory",
         TDesktopMode::ForDirectory,
         {"P/Motor.dsk", "P/CpuKelvn.dsk"},
         "P/CpuKelvn.dsk",
         "P/CpuKelvn.dsk"},
        {"global",
         TDesktopMode::OneGlobal,
         {"P/CpuKelvn.dsk", "Xdg/dadarev-studio/CpuKelvn.dsk"},
         "Xdg/dadarev-studio/CpuKelvn.dsk",
         "Xdg/dadarev-studio/CpuKelvn.dsk"},
        {"none", TDesktopMode::None, {"P/Motor.dsk"}, "", ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes the files of all rows first, so that a leftover from the previous row cannot be
        // chosen.
        for (const char* file : {"P/Motor.dsk", "P/CpuKelvn.dsk", "Install/CpuKelvn.dsk",
                                 "Xdg/dadarev-studio/CpuKelvn.dsk"}) {
            (void)RemoveFile(m_folder.File(file));
        }
        for (const char* file : row.files) {
            m_folder.Write(file, "[Version]\n");
        }
        // The files on disk have just changed, so the shared data files are reset before the
        // choice is made.
        SetDataFiles(nullptr);
        const std::string chosen = TDesktopFile::ChooseFile(row.mode, context);
        // The empty name needs its own case, because joining it to the temporary folder would give
        // a path instead of "no file".
        EXPECT_EQ(chosen, *row.read == '\0' ? std::string() : m_folder.File(row.read));
        const std::string written = TDesktopFile::FileToWrite(row.mode, context);
        EXPECT_EQ(written, *row.written == '\0' ? std::string() : m_folder.File(row.written));
    }
    // Mode none neither reads nor writes; without any file the windows are arranged.
    int arranged = 0;
    desktop.onArrange = [&] { ++arranged; };
    EXPECT_EQ(desktop.ChooseAndRead(TDesktopMode::None, context), "");
    EXPECT_FALSE(desktop.Write(TDesktopMode::None, context, false));
    EXPECT_EQ(arranged, 0);
    (void)RemoveFile(m_folder.File("P/Motor.dsk"));
    // The last row left Motor.dsk alone, so after its removal no desktop is found. The answer is
    // then the bare default project, and the windows are arranged once.
    EXPECT_EQ(desktop.ChooseAndRead(TDesktopMode::ForProject, context), "Untitled.ks");
    EXPECT_EQ(arranged, 1);

    // Without a project folder and a user data root no mode has a folder to write into: a bare
    // name would land in the process's current folder, here an empty one of the test's own.
    m_folder.Write("Current/placeholder", "");
    // The current folder belongs to the process and is put back at the end of the test. The checks
    // in between do not stop the test, so a failed one still reaches that line.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(m_folder.File("Current"));
    TDesktopContext nowhere;
    nowhere.projectName = "Motor";
    for (const TDesktopMode mode :
         {TDesktopMode::ForProject, TDesktopMode::ForDirectory, TDesktopMode::OneGlobal}) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_EQ(TDesktopFile::FileToWrite(mode, nowhere), "");
        EXPECT_FALSE(desktop.Write(mode, nowhere, false));
    }
    EXPECT_FALSE(desktop.Write(TDesktopMode::ForProject, nowhere, true)) << "the user layout";
    // These relative names resolve against the empty current folder and would reveal a file
    // written by its bare name.
    EXPECT_FALSE(FileExists("CpuKelvn.dsk"));
    EXPECT_FALSE(FileExists("Config/KS/UserLayout.dsk"));
    std::filesystem::current_path(previous);
}

TEST_F(DesktopFile, WrittenDesktopIsReadBack) {
    desktop.Options().AutoSaveDesktop = true;
    ASSERT_TRUE(desktop.Write(TDesktopMode::ForProject, context, false));
    desktop.Options() = TProgramOptions();
    // After each section the start panel's tip is brought back to the front.
    int sectionsRead = 0;
    desktop.onSectionRead = [&sectionsRead] { ++sectionsRead; };
    EXPECT_EQ(desktop.ChooseAndRead(TDesktopMode::ForProject, context), Project() + "Motor.ks");
    const TLines written = SplitLines(ReadFileBytes(Project() + "Motor.dsk"));
    // The callback must have come once per section header in the file, with the closing [_end_]
    // not counted. Testing for an empty line first is needed, since front() on an empty string is
    // undefined.
    EXPECT_EQ(sectionsRead, std::count_if(written.begin(), written.end(), [](const std::string& l) {
                  return !l.empty() && l.front() == '[' && l != "[_end_]";
              }));
    // The callback holds a reference to a local counter, so it is taken off before the further
    // readings.
    desktop.onSectionRead = nullptr;
    EXPECT_EQ(errors.loads, std::vector<std::string>{"Visible"});
    EXPECT_TRUE(desktop.Options().AutoSaveDesktop);
    // This value came from the file through the fixture's callback.
    EXPECT_EQ(projectRead.undoDepth, 16U);
    // The project was read from the folder it names, so there is no former folder.
    EXPECT_EQ(desktop.FormerProjectDir(), "");

    // The same project read from another folder: the old folder is remembered.
    const std::string moved = m_folder.File("New") + "/";
    MakeDirectories(moved);
    context.projectDir = moved;
    std::vector<std::string> told;
    desktop.onFormerProjectDir = [&told](const std::string& dir) { told.push_back(dir); };
    // The start project is returned as the file states it, still in the old folder; the move is
    // reported separately.
    EXPECT_EQ(desktop.Read(Project() + "Motor.dsk", context), Project() + "Motor.ks");
    EXPECT_EQ(desktop.FormerProjectDir(), Project());
    // Another project's desktop in that folder names no former folder.
    context.projectName = "Pump";
    (void)desktop.Read(Project() + "Motor.dsk", context);
    // The callback comes with each reading, also with an empty folder, which lets a listener drop
    // the one it was told before.
    EXPECT_EQ(told, (std::vector<std::string>{Project(), ""}));
}

// The string list editor reopens at the size the desktop kept; a section without the fields
// gives the reading defaults, and a size beyond 32 bits ends the reading with the size kept.
TEST_F(DesktopFile, TheStringListEditorsSizeIsKept) {
    StrngListEditorSize() = {600, 400};
    // Built as a user layout, so this also shows that the editor's size is part of a layout.
    const TLines written = desktop.Build(context, true);
    const auto at = std::find(written.begin(), written.end(), "[StrListEditor]");
    ASSERT_NE(at, written.end());
    EXPECT_EQ(TLines(at + 1, at + 3), (TLines{"WindowWidth=600", "WindowHeight=400"}));

    struct TRow {
        const char* name;
        TLines fields;
        int width;
        int height;
    };
    // Missing fields read as 320 by 200, which is not the 450 by 333 written for an untouched
    // editor. 4294967296 is 2 to the power 32 and does not fit, so the reading stops at the width:
    // the valid height 500 is not taken and 600 by 400 stays.
    const TRow rows[] = {
        {"both", {"WindowWidth=700", "WindowHeight=500"}, 700, 500},
        {"none", {}, 320, 200},
        {"beyond_32_bits", {"WindowWidth=4294967296", "WindowHeight=500"}, 600, 400},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Set again for each row, so that a kept size can be told from a default and from the
        // previous row's result.
        StrngListEditorSize() = {600, 400};
        TLines lines = {"[StrListEditor]"};
        lines.insert(lines.end(), row.fields.begin(), row.fields.end());
        lines.push_back("[_end_]");
        (void)desktop.Apply(lines, context);
        EXPECT_EQ(StrngListEditorSize().width, row.width);
        EXPECT_EQ(StrngListEditorSize().height, row.height);
    }
}

// The CPU structure window's remembered rectangle comes back as it was written.
TEST_F(DesktopFile, TheCpuStructureRectangleIsReadBack) {
    desktop.cpuStructureRect = {2, 124, 198, 798};
    const TLines written = desktop.Build(context, true);
    // Cleared in between, so the equality below can only come from the reading.
    desktop.cpuStructureRect = {};
    (void)desktop.Apply(written, context);
    EXPECT_EQ(desktop.cpuStructureRect, (TRect{2, 124, 198, 798}));
}

// An empty start project reads as the default, relative to the installation root.
TEST_F(DesktopFile, AnEmptyStartProjectReadsAsTheDefault) {
    // The empty name is completed with the installation root, unlike the bare "Untitled.ks"
    // returned when no desktop file exists.
    EXPECT_EQ(desktop.Apply(TLines{"[Desktop]", "StartupPrj=", "[_end_]"}, context),
              context.installRoot + "/Untitled.ks");
}

TEST_F(DesktopFile, RememberedFilesAreFoundBelowTheMovedProject) {
    const std::string former = m_folder.File("Old") + "/";
    const std::string now = m_folder.File("New") + "/";
    // This is the only file created here. A path is moved to the new folder just when the same
    // relative path exists there.
    m_folder.Write("New/CODE/main.c", "");
    struct TRow {
        const char* name;
        std::string file;
        std::string former;
        std::string expected;
    };
    // A file below the former folder has that prefix replaced: "Old/CODE/main.c" becomes
    // "New/CODE/main.c", and the prefix may differ in case. The original path is returned if the
    // target is missing, if the file lies elsewhere or if no former folder is known.
    const TRow rows[] = {
        {"below_former", former + "CODE/main.c", former, now + "CODE/main.c"},
        {"case_of_former_ignored", m_folder.File("OLD") + "/CODE/main.c", former,
         now + "CODE/main.c"},
        {"missing_below_project", former + "CODE/gone.c", former, former + "CODE/gone.c"},
        {"elsewhere", m_folder.File("Other/main.c"), former, m_folder.File("Other/main.c")},
        {"no_former", former + "CODE/main.c", "", former + "CODE/main.c"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RebasedOnProjectDir(row.file, row.former, now), row.expected);
    }
}

TEST_F(DesktopFile, AValueOutOfRangeEndsTheReadingAtItsKey) {
    test::TScriptedCpuViews views;
    TRecordingSection editor("Editor");
    // The section is a local registered by pointer, so it is unregistered at the end, before it is
    // destroyed.
    desktop.Register(&editor);
    // Both start as false while the text says Yes, so a value read after the bad one would show.
    desktop.Options().AutoSaveDesktop = false;
    desktop.Options().ShowGenProgress = false;
    // The backup count 300 is out of range and ends the reading at that line. The three options
    // before it are already applied and stay so; there is no rollback.
    const TLines lines = {"[Version]",
                          "KS_DesktopFileVersion=855",
                          "[Options]",
                          "AutosaveWithProject=No",
                          "AutosaveBeforeTool=Yes",
                          "KsPrjUndoDepht=3",
                          "NumberOfBackupCopies=300",
                          "AutoSaveDesktop=Yes",
                          "ShowGenProgress=Yes",
                          "[Editor]",
                          "Status=Visible",
                          "[_end_]"};
    (void)desktop.Apply(lines, context);
    EXPECT_FALSE(desktop.Options().AutosaveWithProject);
    EXPECT_TRUE(desktop.Options().AutosaveBeforeTool);
    // The project's options are handed over even though the section broke off after them.
    EXPECT_EQ(projectRead.undoDepth, 3U);
    EXPECT_FALSE(desktop.Options().AutoSaveDesktop) << "the options after it keep their values";
    EXPECT_FALSE(desktop.Options().ShowGenProgress);
    EXPECT_TRUE(editor.loads.empty()) << "the sections after it are not read";
    EXPECT_TRUE(views.calls.empty()) << "the reading ended before the picture";
    desktop.Unregister(&editor);
}

// The options name the target CPU window's picture: once read, the window shows it.
TEST_F(DesktopFile, TheOptionsGiveTheCpuWindowItsPicture) {
    // Records the calls made to the CPU views, so it has to be alive while the text is applied.
    test::TScriptedCpuViews views;
    const TLines lines = {"[Options]", "CpuBitmapFileName=Config\\KS\\Board.bmp",
                          "CpuBitmapTilled=No", "[_end_]"};
    (void)desktop.Apply(lines, context);
    // The path keeps its backslashes; reading does not convert it to the platform's separators.
    EXPECT_EQ(desktop.Options().CpuBitmapFileName, "Config\\KS\\Board.bmp");
    EXPECT_FALSE(desktop.Options().CpuBitmapTilled);
    EXPECT_EQ(views.calls, std::vector<std::string>{"ApplyBackground"});
}

// A window's section named twice is read twice, in the order of the file: the later values are
// the ones that stand, and each reading reports its own damage.
TEST_F(DesktopFile, ASectionNamedTwiceIsReadTwiceInOrder) {
    const TLines lines = {"[ErrorPanel]", "Status=First", "[ErrorPanel]", "Status=Second",
                          "[_end_]"};
    (void)desktop.Apply(lines, context);
    EXPECT_EQ(errors.loads, (std::vector<std::string>{"First", "Second"}));
}

// A value of megabytes in a desktop is no window's setting: it is left out, the window reads an
// empty value, and the damage is said once, naming the file and the first such line.
TEST_F(DesktopFile, AValueOfMegabytesIsLeftOutAndSaidOnce) {
    // One character more than the limit of 32768, the shortest value that is left out.
    const std::string huge(MaxSettingsValueLength + 1, 'x');
    m_folder.Write("P/Motor.dsk", "[Version]\nKS_DesktopFileVersion=855\n[ErrorPanel]\nStatus=" +
                                      huge + "\nKey=" + huge + "\n[_end_]\n");
    std::vector<std::string> damage;
    desktop.onDamaged = [&](const std::string& file, int line, const std::string& message) {
        damage.push_back(file + ":" + std::to_string(line) + ": " + message);
    };
    (void)desktop.Read(Project() + "Motor.dsk", context);
    // The section is still read once, with an empty status, so one damaged value does not cost the
    // window its turn.
    EXPECT_EQ(errors.loads, (std::vector<std::string>{""}));
    EXPECT_EQ(damage, (std::vector<std::string>{Project() + "Motor.dsk:4: Values longer than 32768 "
                                                            "characters are left out"}));
}

TEST_F(DesktopFile, AUserLayoutRestoresPlacesOnly) {
    desktop.Options().AutoSaveDesktop = true;
    ASSERT_TRUE(desktop.Write(TDesktopMode::ForProject, context, true));
    // A layout belongs to the user, not the project: it is written below the user data root
    // although the mode is the one for a project.
    const std::string layout = JoinPath(UserDataRoot(), "Config/KS/UserLayout.dsk");
    ASSERT_TRUE(FileExists(layout));
    desktop.Options().AutoSaveDesktop = false;
    // The header [UserLayout] alone marks the text as a layout, and the window section is told so.
    // The options section is included on purpose, to show that it is passed over.
    const TLines withOptions = {"[UserLayout]", "[ErrorPanel]",        "Status=hiden",
                                "[Options]",    "AutoSaveDesktop=Yes", "[_end_]"};
    (void)desktop.Apply(withOptions, context);
    EXPECT_EQ(errors.loads, std::vector<std::string>{"hiden/layout"});
    EXPECT_FALSE(desktop.Options().AutoSaveDesktop) << "a layout leaves the options alone";
}

// A window that stays where it is put.
class TStillForm final : public IPlacedForm {
public:
    // Visibility and window state are fixed and their setters do nothing, so a placement section
    // can change only the bounds.
    bool Visible() const override { return true; }
    void SetVisible(bool) override {}
    TWindowState State() const override { return TWindowState::Normal; }
    void SetState(TWindowState) override {}
    TRect Bounds() const override { return bounds; }
    void SetBounds(const TRect& b) override { bounds = b; }
    [[nodiscard]] bool Placed() const override { return true; }
    bool IsMainForm() const override { return false; }
    bool Enabled() const override { return true; }
    void Focus() override {}

    TRect bounds{0, 100, 256, 700};
};

TEST_F(DesktopFile, ThePanelsTreeStateFollowsItsPlaceButNotInAUserLayout) {
    TStillForm form;
    TPlacementSection panel("AppPanel", form, {0, 0, 1024, 768}, {1024, 768});
    std::vector<std::string> read;
    // Extra fields written after the window's place. They are read back by the callback below,
    // which uses the same cursor as the placement and so must ask in the written order.
    panel.saveState = [](TLines& lines) {
        WriteStrField(lines, "AllFocusedNode", "Cpu:Davez");
        WriteBoolField(lines, "ViewEnabledItemsOnly", true);
    };
    panel.loadState = [&read](TLinesView lines, int& cursor) {
        read.push_back(ReadStrField(lines, cursor, "AllFocusedNode", ""));
        read.push_back(ReadStrField(lines, cursor, "ViewEnabledItemsOnly", ""));
    };
    desktop.Register(&panel);
    const TLines written = desktop.Build(context, false);
    const auto at = std::find(written.begin(), written.end(), "[AppPanel]");
    ASSERT_NE(at, written.end());
    // The rectangle is written as left, top, width and height: the bounds run from 100 to 700, so
    // the last number is 600. The fields of saveState follow the place.
    EXPECT_EQ(TLines(at, at + 6),
              (TLines{"[AppPanel]", "Status=Visible", "WindowState=NORMAL", "Rect=[0|100|256|600]",
                      "AllFocusedNode=Cpu:Davez", "ViewEnabledItemsOnly=Yes"}));
    // Emptied first, so that the expected bounds prove the way back: top 100 plus height 600 gives
    // the bottom 700.
    form.bounds = {};
    (void)desktop.Apply(written, context);
    EXPECT_EQ(read, (std::vector<std::string>{"Cpu:Davez", "Yes"}));
    EXPECT_EQ(form.bounds, (TRect{0, 100, 256, 700}));

    const TLines layout = desktop.Build(context, true);
    EXPECT_EQ(std::find(layout.begin(), layout.end(), "AllFocusedNode=Cpu:Davez"), layout.end());
    read.clear();
    (void)desktop.Apply(
        {"[UserLayout]", "[AppPanel]", "Status=Visible", "AllFocusedNode=Lamp:", "[_end_]"},
        context);
    EXPECT_TRUE(read.empty()) << "a layout keeps the tree as it is";
    // Both the panel and its form are locals, so the pointer has to leave the desktop before they
    // go out of scope.
    desktop.Unregister(&panel);
}

TEST(PlaceBeanSelector, StaysInsideTheWorkArea) {
    const TRect work{0, 0, 1280, 800};
    struct Row {
        const char* name;
        int current;
        // When given, this is the width to use, in preference to the current one.
        std::optional<int> panel;
        TRect inspector;
        TRect expected;
    };
    // The selector keeps the inspector's right edge, top and height. A current width of 300 comes
    // out as 350, so the left edge is 900 less 350, or 550; a panel width of 420 gives 480. A
    // place beyond the work area is shifted, not cut: the bottom 1000 moves up by 200 to 800, and
    // a left edge of -150 moves to 0.
    const Row rows[] = {
        {"right_edge_on_inspector", 300, std::nullopt, {500, 100, 900, 600}, {550, 100, 900, 600}},
        {"panel_width", 300, 420, {500, 100, 900, 600}, {480, 100, 900, 600}},
        {"past_the_right_edge", 350, std::nullopt, {1000, 0, 1400, 500}, {930, 0, 1280, 500}},
        {"past_the_bottom", 350, std::nullopt, {500, 600, 900, 1000}, {550, 400, 900, 800}},
        {"left_of_zero", 350, std::nullopt, {-50, -20, 200, 300}, {0, 0, 350, 320}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PlaceBeanSelector(row.current, row.panel, row.inspector, work), row.expected);
    }
}

TEST(ArrangeWindows, DefaultArrangementOn1024By768) {
    TArrangeInput input;
    input.workArea = {0, 0, 1024, 768};
    input.mainWindow = {0, 0, 1024, 118};
    input.hasCpuWindow = true;
    input.hasInspector = true;
    input.inspectorWidth = 300;
    const TArrangement out = ArrangeWindows(input);
    // Ends the test if the place is missing, because the next line dereferences it.
    ASSERT_TRUE(out.panel);
    // A quarter of the screen width, 1024 / 4 = 256, from the bottom of the main window down to
    // the end of the work area.
    EXPECT_EQ(*out.panel, (TRect{0, 118, 256, 768}));
    ASSERT_TRUE(out.cpuWindow);
    EXPECT_EQ(out.cpuWindow->left, 256);
    EXPECT_EQ(out.cpuWindow->right - out.cpuWindow->left, 768);
    // The errors window takes the lowest sixth, 768 / 6 = 128 high, so it starts at 640, to the
    // right of the panel.
    EXPECT_EQ(out.errors, (TRect{256, 640, 1024, 768}));

    // Tiled: a fifth for the panel, the CPU window and the inspector share the rest.
    input.tileCpuAndInspector = true;
    const TArrangement tiled = ArrangeWindows(input);
    // 1024 / 5 is 204 in whole numbers. The remaining 820 are halved, giving the CPU window 410
    // and starting the inspector where it ends.
    EXPECT_EQ(tiled.panel->right, 204);
    EXPECT_EQ(tiled.cpuWindow->right - tiled.cpuWindow->left, 410);
    EXPECT_EQ(tiled.inspector->left, tiled.cpuWindow->right);
    // The source editor takes the CPU window's place before it is halved.
    EXPECT_EQ(*tiled.editor, (TRect{204, 118, 1024, 640}));

    // To be maximised later: out of sight now.
    input.maximize = true;
    const TArrangement hidden = ArrangeWindows(input);
    EXPECT_LT(hidden.mainWindow.left, -99);
    EXPECT_LT(hidden.mainWindow.top, -99);
    // This is 114, slightly above the 118 of the visible arrangement. The panel does not follow
    // the main window off the screen.
    EXPECT_EQ(hidden.panel->top, -4 + 118);
}

// Tool windows without remembered bounds open right of the panel, below the main window, left
// of the inspector and above the Errors window: sized down to that area, where they cover no other
// window while there is such a place, cascaded where there is none.
TEST(FirstToolWindowPlaces, FreePlaceElseCascadeInTheFreeArea) {
    TArrangeInput input;
    input.workArea = {0, 0, 1600, 1000};
    input.mainWindow = {0, 0, 1600, 130};
    input.inspectorWidth = 400;
    const TRect free = FreeToolArea(input);
    // The left edge is a quarter of 1600, the right edge 1600 less the inspector's 400, and the
    // top is the main window's bottom. The errors window takes 1000 / 6 = 166, which leaves 834 as
    // the bottom.
    EXPECT_EQ(free, (TRect{400, 130, 1200, 834}));
    struct TRow {
        const char* name;
        int width;
        int height;
        // The width may be reduced to fit, but not below this value; 0 sets no limit.
        int minWidth;
        std::vector<TRect> others;
        // The place of a window of the same kind. If present, the new window steps on from it
        // instead of looking for a free spot, even where one exists.
        std::optional<TRect> sameKind;
        TRect expected;
    };
    // Equal to the whole free area, so with this window among the others no free place is left and
    // the placing has to cascade.
    const TRect cpu{400, 130, 1200, 834};
    // Free spots are tried along the row first, then below: after two windows the right edge is
    // 1120, another 360 would pass 1200, so the third goes to 550. A cascade step is 24 each way,
    // from 400, 130 to 424, 154 and 448, 178. Cutting the last of these leaves 752 of width, too
    // little for a minimum of 790. A cascade of one kind starts over when the next step does not
    // fit: 820 + 24 + 360 is 1204, past 1200.
    const std::vector<TRow> rows = {
        {"first", 360, 420, 0, {}, {}, {400, 130, 760, 550}},
        {"beside_the_first", 360, 420, 0, {{400, 130, 760, 550}}, {}, {760, 130, 1120, 550}},
        {"below_when_the_row_is_full",
         360,
         240,
         0,
         {{400, 130, 760, 550}, {760, 130, 1120, 550}},
         {},
         {400, 550, 760, 790}},
        {"windows_outside_the_area_leave_it_free",
         360,
         420,
         0,
         {{0, 130, 400, 1000}},
         {},
         {400, 130, 760, 550}},
        {"sized_down_to_the_area", 1000, 900, 0, {}, {}, cpu},
        // Wider than the area: out to the left, over the panel, never over the inspector.
        {"never_below_its_least_size", 1000, 300, 900, {}, {}, {300, 130, 1200, 430}},
        {"wider_than_the_screen", 1700, 300, 1700, {}, {}, {0, 130, 1600, 430}},
        {"far_wider_than_the_area", 1800, 300, 0, {}, {}, {400, 130, 1200, 430}},
        {"wider_than_the_area_below_another",
         1000,
         300,
         900,
         {{300, 130, 1200, 430}},
         {},
         {300, 154, 1200, 454}},
        // No free place: the first cascade step at which no window starts.
        {"no_room_cascades", 360, 420, 0, {cpu, {424, 154, 784, 574}}, {}, {448, 178, 808, 598}},
        // A step that leaves the area is cut to it.
        {"cut_to_the_area_at_the_next_step",
         800,
         680,
         0,
         {cpu, {424, 154, 1200, 834}},
         {},
         {448, 178, 1200, 834}},
        // Every step taken down to the least size: stepped down whole from the corner.
        {"every_step_taken",
         800,
         680,
         790,
         {cpu, {424, 154, 1200, 834}},
         {},
         {400, 154, 1200, 834}},
        {"one_kind_cascades",
         360,
         420,
         0,
         {{400, 130, 760, 550}},
         TRect{400, 130, 760, 550},
         {424, 154, 784, 574}},
        {"one_kind_starts_over", 360, 420, 0, {}, TRect{820, 400, 1180, 820}, {400, 130, 760, 550}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TToolPlaceRequest request;
        request.freeArea = free;
        request.workArea = input.workArea;
        request.width = row.width;
        request.height = row.height;
        request.minWidth = row.minWidth;
        request.others = row.others;
        request.sameKind = row.sameKind;
        EXPECT_EQ(PlaceToolWindow(request), row.expected);
    }
    // A main window moved down leaves no room above the Errors window: the work area is used.
    input.mainWindow = {0, 840, 1600, 970};
    // The main window now ends at 970, below the 834 where the errors window starts, so the area
    // between them would have a negative height.
    EXPECT_EQ(FreeToolArea(input), input.workArea);
}

// The arranged Target CPU window of a 1366 by 768 screen (panel 0..341, inspector 1116..1366).
TEST(BesideNeededWindows, CutsThePlaceFromTheWindowsItCovers) {
    // Its right part lies under the inspector, which starts at 1116, while its left edge just
    // touches the panel at 341. Touching edges do not count as covering.
    const TRect cpu{341, 118, 1366, 640};
    const TRect panel{0, 118, 341, 768};
    const TRect inspector{1116, 118, 1366, 640};
    struct TRow {
        const char* name;
        TRect place;
        std::vector<TRect> needed;
        int minWidth;
        TRect expected;
    };
    // Cutting at the inspector leaves 1116 - 341 = 775 of width. That is enough for a minimum of
    // 200 but not for 800, and then the place is returned uncut rather than made too narrow. A
    // place starting at 650 is below the inspector's bottom of 640, so nothing is cut.
    const std::vector<TRow> rows = {
        {"inspector_on_the_right", cpu, {panel, inspector}, 200, {341, 118, 1116, 640}},
        {"panel_on_the_left",
         {200, 118, 1000, 640},
         {panel, inspector},
         200,
         {341, 118, 1000, 640}},
        {"covers_none", {400, 118, 1000, 640}, {panel, inspector}, 200, {400, 118, 1000, 640}},
        {"too_narrow_keeps_its_place", cpu, {panel, inspector}, 800, cpu},
        {"below_them", {341, 650, 1366, 700}, {inspector}, 200, {341, 650, 1366, 700}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(BesideNeededWindows(row.place, row.needed, row.minWidth), row.expected);
    }
}

TEST(MovedIntoWorkArea, KeepsTheWindowOnTheScreen) {
    // The top is 20 and not 0, so a mix-up of the work area with the full screen would show.
    const TRect work{0, 20, 1280, 800};
    // Moved left by 120 and up by 100; width and height stay the same.
    EXPECT_EQ(MovedIntoWorkArea({1100, 700, 1400, 900}, work), (TRect{980, 600, 1280, 800}));
    EXPECT_EQ(MovedIntoWorkArea({-50, 0, 250, 100}, work), (TRect{0, 20, 300, 120}));
    // At 1400 the window is wider than the work area. It is not made narrower: the left edge goes
    // to 0 and the right one stays outside.
    EXPECT_EQ(MovedIntoWorkArea({100, 100, 1500, 200}, work), (TRect{0, 100, 1400, 200}));
    EXPECT_EQ(MovedIntoWorkArea({10, 30, 20, 40}, work), (TRect{10, 30, 20, 40}));
}

} // namespace
} // namespace ds
