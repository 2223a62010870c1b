// The CPU views' start-up through the program: their user colours are known before the host
// reads the user's settings, so the stored colours apply and a later save keeps them.

#include "cpuviews/ui/cpu_view_windows.h"

#include "cpuviews/mem_map_layout.h"
#include "cpuviews/register_box.h"
#include "cpuviews/registers_control.h"
#include "foundation/user_colors.h"
#include "platform/file_system.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"
#include "shell/settings_files.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"

#include <gtest/gtest.h>

#include <string>

namespace ds {
namespace {

constexpr const char* CpuViewColorsFile = "Data/dadarev-studio/Config/KS/KS_last.ini";

// The colours are stored before the program starts and the CPU views' windows are never made.
TEST(CpuViewWindowsStart, StoredViewColoursApplyAndSurviveTheNextSave) {
    test::TProgramTestSetUp setUp;
    setUp.folder.Write(CpuViewColorsFile, "[Options]\n"
                                          "ShowStartPanel=No\n"
                                          "UsrCol_Register___Changed_Value=65280\n"
                                          "UsrCol_Periph_Init__Usage___Register_Name__text_=255\n"
                                          "UsrCol_Memory_Map___Background=16711680\n"
                                          "[_end_]\n");
    TProgramHost host{{}, setUp.roots, MakeProgramErrorWindow, MakeProgramProjectPanel};
    RegisterCpuViewWindows(host);
    test::CreateProgramWindows(host);

    EXPECT_EQ(RegisterColors().changedValue, 65280);
    EXPECT_EQ(PrphInspColors().registerName, 255);
    EXPECT_EQ(MemoryMapColors().background, 16711680);

    ASSERT_TRUE(
        WriteEnvironmentFile(host.Services().Options(), host.Services().EnvironmentContext()));
    const std::string saved = ReadFileBytes(setUp.folder.File(CpuViewColorsFile));
    EXPECT_NE(saved.find("UsrCol_Register___Changed_Value=65280"), std::string::npos) << saved;
    EXPECT_NE(saved.find("UsrCol_Periph_Init__Usage___Register_Name__text_=255"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("UsrCol_Memory_Map___Background=16711680"), std::string::npos) << saved;
    test::ReleaseProgramWindows(host);
}

} // namespace
} // namespace ds
