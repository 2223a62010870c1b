// The bean databases' markers taken at the program's start, in the running program offscreen:
// wherever the update installer finds one (either data root, any letter case), the start
// removes it, so a later installation rebuilds the databases instead of asking for a restart.

#include "foundation/data_files.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace ds {
namespace {

// The shipped installation seen through links in a folder of the test's own, its Config folder
// a real one, so that a marker can be written there.
std::string LinkedInstallation(const test::TProgramTestSetUp& setUp) {
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(std::string(DS_FIXTURES_DIR) + "/../../data");
    const fs::path install = setUp.folder.File("Install");
    fs::create_directories(install / "Config");
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped)) {
        if (entry.path().filename() != "Config") {
            fs::create_symlink(fs::absolute(entry.path()), install / entry.path().filename());
        }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(shipped / "Config")) {
        fs::create_symlink(fs::absolute(entry.path()),
                           install / "Config" / entry.path().filename());
    }
    return install.string();
}

TEST(StartMarkers, TheStartTakesTheMarkersTheInstallerWouldFind) {
    test::TProgramTestSetUp setUp;
    TDataRootInputs roots = setUp.roots;
    roots.installRoot = LinkedInstallation(setUp);
    // A package from a system that ignores the letter case may name it in capitals.
    setUp.folder.Write("Data/dadarev-studio/Config/DOUPDATECDB.$$$", "");
    setUp.folder.Write("Install/Config/DoNotUpdateCDB.$$$", "");
    setUp.folder.Write("Install/Config/DoUpdateCDB.$$$", "");
    TProgramHost host({}, roots, MakeProgramErrorWindow, MakeProgramProjectPanel);
    test::StartProgramWindows(host);
    for (const char* marker : {"Config\\DoNotUpdateCDB.$$$", "Config\\DoUpdateCDB.$$$"}) {
        EXPECT_EQ(DataFiles().FindDataRootPlain(marker), std::nullopt) << marker;
    }
    test::EndProgram(host);
}

} // namespace
} // namespace ds
