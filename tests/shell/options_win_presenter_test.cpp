/*
 * Drives the options window's presenter through a view that only records, so no real window is
 * needed. Most tests take the same path: option fields are prepared, Load fills the controls from
 * them, setters or browse calls edit by control name, Validate or Store ends the dialog, and the
 * fields or shown controls are then compared. The fixture owns the program options and the project
 * that the presenter reads and writes, and the project's modified flag tells which of the two a
 * change reached. Recorders for message boxes and folder choosers are created before the call that
 * asks, because they supply its answer.
 */
#include "shell/options_win_presenter.h"

#include "shell/settings_files.h"

#include "environment/env_config.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/undo_queue.h"
#include "platform/file_system.h"
#include "project/configuration.h"
#include "project/project_std.h"

#include "project/program_options.h"
#include "project/project_test_support.h"
#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// Keeps the last state shown for a control, since ShowControl overwrites the earlier entry. Tests
// can therefore read the map after each edit. They use at(), which throws for a control that was
// never shown, so a misspelt name fails instead of comparing against a default entry.
class TRecordingOptionsView final : public IOptionsWinView {
public:
    void ShowControl(std::string_view name, const TOptionControl& control) override {
        shown[std::string(name)] = control;
    }
    void FocusControl(std::string_view name) override { focused = name; }

    std::map<std::string, TOptionControl> shown;
    std::string focused;
};

class OptionsWin : public ::testing::Test {
protected:
    OptionsWin() {
        project.Status().ProjectName = "Demo";
        // The trailing slash matters: tests build paths by appending to this string directly, as
        // in prj + "Src".
        project.Status().ProjectDir = folder.Path() + "/";
        project.Status().TempDir = "%TEMP%";
    }
    // Hands out the addresses of fixture members, so a test can change an option or the status and
    // compare the same objects after Store. A test that needs another value of supported sets it
    // before calling this.
    TOptionsHomes Homes() { return {&options, &project, supported}; }

    test::TProjectEnv env;
    test::TTestProject project;
    test::TTestFolder folder;
    TProgramOptions options;
    bool supported = true;
    TRecordingOptionsView view;
};

TEST(OptionsWinText, DirectSubdirNamesAndPathPrefixes) {
    struct TRow {
        std::string name;
        std::string text;
        bool expected;
    };
    // One trailing backslash does not count as a second level, and empty text passes as no
    // subdirectory. A backslash at the front or in the middle, a drive colon or a forward slash is
    // refused.
    const TRow subdirs[] = {
        {"empty", "", true},
        {"plain", "BIN", true},
        {"trailing_backslash", "BIN\\", true},
        {"two_levels", "A\\B", false},
        {"leading_backslash", "\\BIN", false},
        {"drive", "C:BIN", false},
        {"forward_slash", "A/B", false},
    };
    for (const TRow& row : subdirs) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsDirectSubdirName(row.text), row.expected);
    }
    struct TPrefixRow {
        std::string name;
        std::string directory, path;
        bool expected;
    };
    // The comparison ignores case, and the path may lack the final separator: "c:\PRJ" is one
    // character shorter than "C:\Prj\" and still matches. A path that stops at a real parent, such
    // as "C:\Prj\" for "C:\Prj\Code\", does not.
    const TPrefixRow prefixes[] = {
        {"path_below", "C:\\Prj\\Code\\", "c:\\prj\\code\\Bin\\", true},
        {"path_is_directory_without_separator", "C:\\Prj\\", "c:\\PRJ", true},
        {"other_folder", "C:\\Prj\\", "C:\\Other\\", false},
        {"shorter_path", "C:\\Prj\\Code\\", "C:\\Prj\\", false},
    };
    for (const TPrefixRow& row : prefixes) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsPathPrefix(row.directory, row.path), row.expected);
    }
}

TEST_F(OptionsWin, ControlsShowAndStoreTheirOptions) {
    struct TRow {
        std::string control;
        // A reference to the option field itself, so that the setup loop and the check after Store
        // touch what the presenter uses. It also allows assignment through a const row.
        bool& option;
    };
    const std::vector<TRow> rows = {
        {"AutoSaveDesktop", options.AutoSaveDesktop},
        {"WinPos4MultiPrj", options.DskFormsWithMultiProject},
        {"SelectTemplate", options.SelectTemplate},
        {"AutoConnectDevices", options.AutoConnectDevice},
        {"StartupPanel", options.ShowStartPanel},
        {"MethodCode", options.ShowMethodCode},
        {"FocusErrWinOnError", options.FocusErrorWindowOnError},
        {"BuildWithCodesign", options.BuildAlwaysCausesCodesign},
        {"GenProgress", options.ShowGenProgress},
        {"DelUnusedGenrtedFiles", options.DelUnusedPreviouslyGenFiles},
        {"DragNDropMethodWithParams", options.DragNDropMethodWithParams},
    };
    // All start as true, so a checked box after Load must come from its option and not from an
    // unset control.
    for (const TRow& row : rows) {
        row.option = true;
    }
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.control);
        EXPECT_TRUE(view.shown.at(row.control).checked);
        presenter.SetChecked(row.control, false);
    }
    // The three numbers cover different conversions: a clamped count, an index that becomes an
    // enumerator (2 gives OneGlobal) and an index that becomes a flag (1 gives true).
    presenter.SetNumber("BackupCopies", 40); // clamped to 16
    presenter.SetNumber("EncodeDesktop", 2);
    presenter.SetNumber("BitmapStrTill", 1);
    // Turned on again after the loop cleared every row, so exactly one option may be true after
    // Store. A control wired to a neighbour's option would show up here.
    presenter.SetChecked("GenProgress", true);
    EXPECT_EQ(presenter.Store(), OptionsResultOk);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.control);
        EXPECT_EQ(row.option, row.control == "GenProgress");
    }
    EXPECT_EQ(options.NumberOfBackupCopies, 16);
    EXPECT_EQ(options.EncodeDesktopFile, TDesktopMode::OneGlobal);
    EXPECT_TRUE(options.CpuBitmapTilled);
    EXPECT_FALSE(project.Modified()); // no project option changed
}

TEST_F(OptionsWin, UserModulesAndBeanModulesEnableTheirControls) {
    // The starting value 0 disables both dependent controls. Choosing 1 enables GenerateISRs
    // alone, and 3 enables UseExistingModules, so the two follow different conditions on the same
    // number.
    project.Status().OverwriteEvents = 0;
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    EXPECT_FALSE(view.shown.at("UseExistingModules").enabled);
    EXPECT_FALSE(view.shown.at("GenerateISRs").enabled);
    presenter.SetNumber("OverWriteEvent", 1);
    EXPECT_FALSE(view.shown.at("UseExistingModules").enabled);
    EXPECT_TRUE(view.shown.at("GenerateISRs").enabled);
    presenter.SetNumber("OverWriteEvent", 3);
    EXPECT_TRUE(view.shown.at("UseExistingModules").enabled);
    // Smart generation needs the separate modules, so it checks GenCHfile and locks it. Clearing
    // it only releases the lock; the check mark stays, as the earlier state is not brought back.
    presenter.SetChecked("SmartBeanGen", true);
    EXPECT_TRUE(view.shown.at("GenCHfile").checked);
    EXPECT_FALSE(view.shown.at("GenCHfile").enabled);
    presenter.SetChecked("SmartBeanGen", false);
    EXPECT_TRUE(view.shown.at("GenCHfile").checked);
    EXPECT_TRUE(view.shown.at("GenCHfile").enabled);
}

TEST_F(OptionsWin, AnUnsupportedCompilerLocksTheBeanModules) {
    // Must come before Homes(), which passes the flag on to the presenter.
    supported = false;
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    EXPECT_FALSE(view.shown.at("GenCHfile").enabled);
    EXPECT_FALSE(view.shown.at("SmartBeanGen").enabled);
    EXPECT_EQ(view.shown.at("GenBeanModulesGrp").hint,
              "Settings is not supported for the target CPU");
}

TEST_F(OptionsWin, ValidationKeepsTheWindowOpenWithItsMessage) {
    struct TRow {
        std::string name;
        std::string control, text;
        std::string message; // empty: accepted
        std::string focus;
    };
    // The last row differs from the code directory "CODE\" only in case, so it holds only if the
    // directories are compared without regard to case.
    const TRow rows[] = {
        {"binary_two_levels", "DestBinary", "A\\B",
         "Directory for compiled files can be set only as subdirectory of the default "
         "destination directory",
         "DestBinary"},
        {"binary_one_level", "DestBinary", "BIN\\", "", ""},
        {"temporary_as_code_other_case", "DestTemporary", "code\\",
         "Temporary directory is same as any other directory for code", "DestTemporary"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A view for each row, so that the focus left by an earlier refusal cannot satisfy a later
        // one.
        TRecordingOptionsView fresh;
        TOptionsWinPresenter presenter(Homes(), fresh);
        presenter.Load();
        presenter.SetText("DestEvents", "CODE\\");
        presenter.SetText(row.control, row.text);
        test::TRecordingResponder responder(ModalYes);
        const bool accepted = presenter.Validate();
        EXPECT_EQ(accepted, row.message.empty());
        if (!row.message.empty()) {
            ASSERT_FALSE(responder.texts.empty());
            // Only the last text is compared, which leaves room for questions asked before the
            // refusal. For an accepted row the messages are not checked at all.
            EXPECT_EQ(responder.texts.back(), row.message);
            EXPECT_EQ(fresh.focused, row.focus);
        }
    }
}

TEST_F(OptionsWin, PreservingUserChangesAsksToGenerateNow) {
    for (const int answer : {ModalYes, ModalNo}) {
        SCOPED_TRACE(answer);
        // Reset in each pass, because the first pass stores 2 and the second would otherwise begin
        // with smart detection already on.
        project.Status().OverwriteBeanDrv = 0;
        TOptionsWinPresenter presenter(Homes(), view);
        presenter.Load();
        presenter.SetChecked("SmartBeanGen", true);
        test::TRecordingResponder responder(answer);
        // The answer decides only the result code. The setting is stored either way, which is why
        // the checks below expect 2 for both Yes and No.
        EXPECT_EQ(presenter.Store(), answer == ModalYes ? OptionsResultGenerate : OptionsResultOk);
        ASSERT_EQ(responder.texts.size(), 1U);
        EXPECT_EQ(responder.texts[0].substr(0, 33), "Smart detection of user changes i");
        EXPECT_EQ(project.Status().OverwriteBeanDrv, 2);
        EXPECT_TRUE(project.Modified());
    }
}

TEST_F(OptionsWin, TheUndoDepthIsAProjectChange) {
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    // The depth lives in the project's undo queue and not in the program options, so storing it
    // has to mark the project as modified.
    presenter.SetNumber("KSprjUndo", 3);
    (void)presenter.Store();
    EXPECT_EQ(project.Status().UndoQueue->GetDepth(), 3);
    EXPECT_TRUE(project.Modified());
}

TEST_F(OptionsWin, ShowsAndKeepsTheUsersUndoDepthOfOneAfterAnUndo) {
    project.Status().UndoQueue->SetDepth(1);
    project.ProcessPendingRequests(); // the snapshot before the change
    project.AddNode(std::make_unique<TConfiguration>(&project.Status()))->SetName("Before");
    project.Changed("Add configuration");
    project.ProcessPendingRequests();
    // Passing false undoes. The count check that follows makes sure the configuration really went
    // away; otherwise the depth would not be tested after an undo.
    project.UndoRedo(false);
    ASSERT_EQ(project.GetConfigurationCount(), 0);
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    EXPECT_EQ(view.shown.at("KSprjUndo").number, 1);
    (void)presenter.Store();
    EXPECT_EQ(project.Status().UndoQueue->GetDepth(), 1);
}

TEST_F(OptionsWin, OkKeepsTheDriversSubdirectoryTheUserNeverSaw) {
    project.Status().DriversDir = "DRV\\";
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    // The edit is disabled and shows nothing although the project has "DRV\". Store must not take
    // that empty text for the user's choice and wipe the directory.
    EXPECT_EQ(view.shown.at("DestDrivers").text, "");
    EXPECT_FALSE(view.shown.at("DestDrivers").enabled);
    test::TRecordingResponder responder(ModalYes);
    ASSERT_TRUE(presenter.Validate());
    (void)presenter.Store();
    EXPECT_EQ(project.Status().DriversDir, "DRV\\");
}

TEST_F(OptionsWin, TheTemporaryDirectoryLiesInTheProjectFolder) {
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    presenter.SetText("DestTemporary", "Tmp Work\\");
    test::TRecordingResponder responder(ModalYes);
    ASSERT_TRUE(presenter.Validate());
    // Validate itself creates the folder, below ProjectDir, while the edit keeps the relative text
    // and does not turn into the absolute path.
    EXPECT_TRUE(DirectoryExists(folder.File("Tmp Work")));
    EXPECT_EQ(presenter.Control("DestTemporary").text, "Tmp Work\\");
}

// The "Browse..." buttons: what the chooser answered, the question asked, what the edit shows.
TEST_F(OptionsWin, BrowseButtonsFillTheirEdits) {
    const std::string prj = project.Status().ProjectDir;
    // The default destination that binary and driver folders are measured from: choosing prj +
    // "Code\Bin" yields "Bin\", while prj + "Code\A\B" is two levels deep and refused.
    project.Status().EventsDirAbs = prj + "Code\\";
    using TBrowse = void (TOptionsWinPresenter::*)();
    struct TRow {
        std::string name;
        TBrowse browse;
        std::string control, answer;
        int reply;
        std::string expected; // the edit's text afterwards
        std::string message;  // the last message shown; empty: none
    };
    // Text placed in the edit before browsing. A row that expects it back says that the chooser
    // was cancelled or its answer refused.
    const std::string kept = "Keep\\";
    const TRow rows[] = {
        {"code_relative", &TOptionsWinPresenter::BrowseCodeDir, "DestEvents", prj + "Src", ModalYes,
         "Src\\", "Do you want to use relative path?"},
        {"code_absolute", &TOptionsWinPresenter::BrowseCodeDir, "DestEvents", prj + "Src", ModalNo,
         prj + "Src\\", "Do you want to use relative path?"},
        {"code_cancelled", &TOptionsWinPresenter::BrowseCodeDir, "DestEvents", "", ModalYes, kept,
         ""},
        {"binary_direct", &TOptionsWinPresenter::BrowseBinaryDir, "DestBinary", prj + "Code\\Bin",
         ModalYes, "Bin\\", ""},
        {"binary_two_levels", &TOptionsWinPresenter::BrowseBinaryDir, "DestBinary",
         prj + "Code\\A\\B", ModalYes, kept,
         "This directory can be set only as the direct subdirectory of the default destination "
         "path"},
        {"drivers_direct", &TOptionsWinPresenter::BrowseDriversDir, "DestDrivers",
         prj + "Code\\Drv\\", ModalYes, "Drv\\", ""},
        {"temporary_system", &TOptionsWinPresenter::BrowseTempDir, "DestTemporary",
         ProgramTempDir(), ModalYes, "%TEMP%",
         "Do you want to use system TEMP environment variable?"},
        {"bitmap", &TOptionsWinPresenter::BrowseBitmap, "BitmapCPU", "/pics/Board.BMP", ModalYes,
         "/pics/Board.BMP", ""},
        {"bitmap_other_kind", &TOptionsWinPresenter::BrowseBitmap, "BitmapCPU", "/pics/Board.png",
         ModalYes, kept, "Unknown picture extension"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TRecordingOptionsView fresh;
        TOptionsWinPresenter presenter(Homes(), fresh);
        presenter.Load();
        presenter.SetText(row.control, kept);
        test::TRecordingShell recordingShell;
        recordingShell.dialogAnswer = row.answer;
        test::TRecordingResponder responder(row.reply);
        (presenter.*row.browse)();
        // The drivers edit is disabled: its text stays empty, the chooser still answers.
        const std::string before = row.control == "DestDrivers" ? "" : kept;
        EXPECT_EQ(presenter.Control(row.control).text,
                  row.expected == kept ? before : row.expected);
        // The last message also proves silence: a cancelled chooser must not go on to ask about a
        // relative path.
        EXPECT_EQ(responder.texts.empty() ? "" : responder.texts.back(), row.message);
    }
    test::TRecordingShell recordingShell;
    recordingShell.dialogAnswer = "/pics/x.bmp";
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    presenter.BrowseBitmap();
    EXPECT_EQ(recordingShell.lastRequest.defaultExtension, "bmp");
    EXPECT_EQ(recordingShell.lastRequest.filter, "Bitmaps (*.bmp)|*.bmp");
    EXPECT_TRUE(recordingShell.lastRequest.mustExist);
}

TEST_F(OptionsWin, AnUntitledProjectMakesNoRelativeTemporaryDirectory) {
    project.Status().ProjectName = "Untitled";
    // Without a project folder a relative directory would land in the working directory of the
    // process. Validation still accepts the text but creates nothing, which the relative existence
    // checks below confirm.
    project.Status().ProjectDir.clear();
    TOptionsWinPresenter presenter(Homes(), view);
    presenter.Load();
    presenter.SetText("DestTemporary", "Stray Tmp Dir\\");
    presenter.SetText("DestEvents", "Stray Code Dir\\");
    test::TRecordingResponder responder(ModalYes);
    ASSERT_TRUE(presenter.Validate());
    EXPECT_FALSE(DirectoryExists("Stray Tmp Dir"));
    EXPECT_FALSE(DirectoryExists("Stray Code Dir"));
    // An absolute folder is still made.
    presenter.SetText("DestTemporary", folder.File("Abs Tmp") + "/");
    ASSERT_TRUE(presenter.Validate());
    EXPECT_TRUE(DirectoryExists(folder.File("Abs Tmp")));
}

} // namespace
} // namespace ds
