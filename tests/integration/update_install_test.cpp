// An update package installed after the program's one start-up, on its own services: the new
// bean reaches the catalogue, the bean index is written anew into the user data root, the bean
// selector is rebuilt and the current project re-checked.

#include "codegen/model_services.h"

#include "shell/update_installer.h"

#include "cpu/i_update_run_shell.h"
#include "environment/catalogue.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/file_pak.h"
#include "platform/file_system.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"

#include "support/counting_project.h"
#include "support/current_project.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ds {
namespace {

// The shifts match the packed DOS date: years since 1980 from bit 25, the month from bit 21, the
// day from bit 16. So 40, 1 and 1 give 1 January 2020, with the time bits left at zero.
constexpr std::int32_t Date2020 = (40 << 25) | (1 << 21) | (1 << 16);

class TScriptedHost final : public TModelUpdateHost {
public:
    TScriptedHost(const TCompilerDescriptions& compilers, IUpdateRunShell& runShell)
        : TModelUpdateHost(&compilers, &runShell) {}
    void BeginBusy(std::string_view) override {}
    void EndBusyAll() override {}
    std::string AskPassword(std::string_view, std::string_view) override { return {}; }
    // Answers at once, so no dialogue has to be operated while the package installs.
    TUpdateAnswer ShowDescription(const TLines&, bool) override { return TUpdateAnswer::Yes; }
};

class TCountingSelector final : public IBeanSelector {
public:
    void RebuildTree() override { ++rebuilds; }
    void RequestRefresh() override {}
    void IdleStep() override {}
    void LockUpdates(bool) override {}
    int rebuilds = 0;
};

using test::TCountingProject;

TEST(UpdateInstall, RunsTheRescansOnTheStartedModel) {
    const test::TTestFolder folder;
    const auto model = StartModel(
        {{test::TTestDataRoots::RepositoryData(), folder.File("Xdg"), folder.File("Home")}});
    // This check and the one on the index give the later ones their meaning: a bean or index
    // already present would let them pass without any installation.
    ASSERT_FALSE(IsBeanInstalled("GlowLamp"));
    const std::string index = JoinPath(UserDataRoot(), "DOCs/BEANindex.html");
    ASSERT_FALSE(FileExists(index));

    // A package of a new bean, made from the sample lamp's description.
    std::string bean = ReadFileBytes(JoinPath(InstallRoot(), "Beans/NoticeLamp/NoticeLamp.bean"));
    // The sample's header, up to and including the first ']', gives way to the new name. Without a
    // ']' find returns npos, npos + 1 wraps to 0, and the name is merely put in front.
    bean.replace(0, bean.find(']') + 1, "[GlowLamp]");
    const std::string package = folder.File("GlowLamp.KSupd");
    {
        // The block ends the pak's life before the installer opens the package.
        TFilePak pak(folder.File("glow.pak"), false);
        pak.AddStream("Beans\\GlowLamp\\GlowLamp.bean", bean, Date2020);
        // The bean index lists the beans that have a page.
        pak.AddStream("Beans\\GlowLamp\\GlowLamp.html", "<html></html>", Date2020);
        const TLines description = {"[Comment]", "The glowing lamp"};
        pak.SaveAsUpdate(package, 0, "", &description);
    }

    TCountingProject project;
    const test::TCurrentProject current(project);
    TCountingSelector selector;
    // The selector is a local registered by its address, so it is taken out again before it goes
    // out of scope.
    SetBeanSelector(&selector);
    test::TRecordingResponder responder(ModalYes);
    TNullUpdateRunShell runShell;
    TScriptedHost host(model->CompilerDescriptions(), runShell);
    TUpdateInstaller installer(DataFiles(), host);
    installer.InstallUpdatePackages(package);
    SetBeanSelector(nullptr);

    // The bean and its page make two; the rewritten index is not counted.
    EXPECT_EQ(installer.FilesUpdated(), 2);
    // Comparing the whole vector also proves that no second message was shown.
    EXPECT_EQ(responder.texts, std::vector<std::string>{
                                   "OK -- A total of 2 files were successfuly created or updated "
                                   "from the \"GlowLamp.KSupd\" package."});
    EXPECT_TRUE(IsBeanInstalled("GlowLamp"));
    ASSERT_TRUE(FileExists(index));
    EXPECT_NE(ReadFileBytes(index).find("GlowLamp"), std::string::npos);
    // The package brings two files but causes one rebuild and one re-check, not one per file.
    EXPECT_EQ(selector.rebuilds, 1);
    EXPECT_EQ(project.rechecks, 1);
}

} // namespace
} // namespace ds
