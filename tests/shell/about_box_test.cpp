/*
 * Checks the texts of the about box, its button for installed packages and its tip of the day.
 * Each test creates TTestDataRoots first, because the code under test looks up folders or files
 * below those roots.
 */
#include "shell/about_box.h"

#include "shell/tips_of_day.h"

#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include "environment/env_config.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TEST(AboutBox, TextsNameVersionsDebuggerAndRoot) {
    const test::TTestDataRoots roots;
    // The environment is global, so it is reset before the test fills it and again at the end for
    // the tests that follow.
    ResetEnvironment();
    Environment().ProductVersion = "1.05";
    Environment().VersionInfo = " beta";
    const TAboutTexts texts = BuildAboutTexts("not initialized");
    EXPECT_EQ(texts.productVersion, "version 1.05");
    EXPECT_EQ(texts.ideVersion, "IDE Stand-alone version 3.57 beta");
    EXPECT_EQ(texts.debugLabel, "Debugger: not initialized");
    EXPECT_TRUE(texts.debugVisible);
    EXPECT_EQ(texts.ideVersionHint, "KS - root directory: " + InstallRoot());
    // With no debugger text the label is hidden.
    EXPECT_FALSE(BuildAboutTexts("").debugVisible);
    ResetEnvironment();
}

TEST(AboutBox, InstalledPackagesOfTheUserDataRoot) {
    const test::TTestDataRoots roots;
    test::TRecordingResponder responder;
    std::vector<std::string> opened;
    TAboutBox box(nullptr);
    // Replaces the real dialog and notes the folder it would have shown.
    box.openDialog = [&](const std::string&, const std::string& folder) {
        opened.push_back(folder);
    };
    const std::string folder = JoinPath(UserDataRoot(), "INSTALLED") + "/";
    box.ShowInstalledPackages(true);
    // The installation's own folder does not count: packages are installed per user.
    roots.WriteInstalled("INSTALLED/a.KSupd", "x");
    box.ShowInstalledPackages(true);
    MakeDirectories(folder);
    WriteFileAtomic(folder + "a.KSupd", "x");
    // The folder now exists, so the flag decides: false gives the "not initialized" message, true
    // opens the folder. Together with the two earlier calls this makes three messages and one
    // opening.
    box.ShowInstalledPackages(false);
    box.ShowInstalledPackages(true);
    const std::string none = "No installed updates found, directory does not exist: " + folder;
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{none, none, "Dadarev Studio is not initialized yet."}));
    EXPECT_EQ(opened, std::vector<std::string>{folder});
}

TEST(AboutBox, NextTipReplacesTheTip) {
    const test::TTestDataRoots roots;
    roots.WriteInstalled("Config/KS/tips.xml",
                         "<daytips><tip id=\"1\">One</tip><tip id=\"2\">Two</tip></daytips>");
    // A fixed rule takes the place of chance, so the order is repeatable: One first, then Two.
    TTipsOfDay tips([](int n) { return n - 1; });
    TAboutBox box(&tips);
    EXPECT_EQ(box.TipHtml(), "<html><b><u>Tip of the day:</u></b> <small>(General)</small> One");
    EXPECT_EQ(box.NextTipHtml(),
              "<html><b><u>Tip of the day:</u></b> <small>(General)</small> Two");
}

} // namespace
} // namespace ds
