// The update run of the allocation lists over the fixture CPU and beans: the golden list, the
// window steps around it, a refused run and a failing one.
#include "cpu/update_run.h"

#include "cpu/alloc_list_fixture.h"
#include "cpu/cpu_families.h"
#include "cpu/cpu_universal.h"
#include "cpu/i_update_run_shell.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "items/items_test_support.h"
#include "platform/file_system.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "support/list_catalogue.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include "foundation/ks_sts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// Writes the window steps down as text in the order they come, so a test can compare the whole
// sequence with one vector. Progress steps are only counted, and a change of the progress maximum
// leaves no trace.
class TRecordingUpdateShell final : public IUpdateRunShell {
public:
    bool OverviewOpen() const override { return overviewOpen; }
    void Beep() override { calls.emplace_back("beep"); }
    void BeginBusy(std::string_view caption) override {
        calls.push_back("busy " + std::string(caption));
    }
    void EndBusy() override { calls.emplace_back("end busy"); }
    void HideWindows() override { calls.emplace_back("hide"); }
    void ShowWindows() override { calls.emplace_back("show"); }
    void ShowProgress(std::string_view caption, std::string_view label, int maximum,
                      int stages) override {
        calls.push_back("progress " + std::string(caption) + "|" + std::string(label) + "|" +
                        std::to_string(maximum) + "|" + std::to_string(stages));
    }
    void SetProgressMax(int) override {}
    void ProgressStep(int) override { ++steps; }
    void SetProgressStage(int stage) override { calls.push_back("stage " + std::to_string(stage)); }
    void CloseProgress() override { calls.emplace_back("close progress"); }
    // Hands back the setting it replaces, as the run has to put it back later. ask starts true, so
    // a run that restores what it was given logs "ask off" first and "ask on" at the end.
    bool SetAskBeforeRenaming(bool on) override {
        calls.push_back(on ? "ask on" : "ask off");
        const bool old = ask;
        ask = on;
        return old;
    }
    void RebuildProjectTree() override { calls.emplace_back("tree"); }

    bool overviewOpen = false;
    bool ask = true;
    int steps = 0;
    std::vector<std::string> calls;
};

// The run with the fixture's CPUs, beans, trial beans, compiler and interface.
class TFixtureUpdateRun final : public TUpdateRun {
public:
    TFixtureUpdateRun(TKS_Sts& sts, IUpdateRunShell& shell, test::TFixtureCpu& cpu)
        : TUpdateRun(sts, shell), m_cpu(cpu) {}

    std::unique_ptr<ITrialBean> CreateTrialBean(std::string_view) override {
        return std::make_unique<test::TFixtureTrialBean>(questions);
    }
    // A compiler other than GCC has no CPU list at all, which nullopt tells apart from an empty
    // list. Unlisted is a name that the CPUs below do not contain.
    std::optional<std::vector<std::string>> CompilerCpus(std::string_view compiler) override {
        if (compiler != "GCC") {
            return std::nullopt;
        }
        return std::vector<std::string>{"Unlisted", "Fx"};
    }
    std::optional<TReadyInterfaceInfo> ResolveInterface(std::string_view,
                                                        std::string_view text) override {
        if (text != "Notice") {
            return std::nullopt;
        }
        return TReadyInterfaceInfo{"Notice", {"Tally"}};
    }

    // A test may replace these before Run. NoBean is listed but MakeAllocationCpu gives null for
    // it, so the default run covers both a CPU with a bean and one without.
    std::vector<std::string> cpus = {"Fx", "NoBean"};
    int questions = 0;
    // UpdatingBeanDatabases, ErrorsWindowQuiet, KsslFolderQuiet, TreeRefreshQuiet, Rebuilding
    // as the run saw them.
    mutable std::vector<bool> flagsDuringRun;

protected:
    // Serves as the probe into a running update: the flags are copied at the moment the run asks
    // for its beans. Another call overwrites them, and mutable is needed because the method is
    // const.
    std::vector<std::string> ListedBeans() const override {
        const TKS_Sts& sts = Status();
        flagsDuringRun = {sts.UpdatingBeanDatabases, sts.ErrorsWindowQuiet, sts.KsslFolderQuiet,
                          sts.TreeRefreshQuiet, sts.Rebuilding};
        return {"Lamp", "Notice", "Tally"};
    }
    std::vector<std::string> ListedCpus() const override { return cpus; }
    // The caller gets a borrowed pointer: the CPU belongs to the test and is shared by the runs
    // made over it. Null means that there is no bean for this type.
    IAllocationCpu* MakeAllocationCpu(std::string_view type) override {
        return type == "Fx" ? &m_cpu : nullptr;
    }

private:
    test::TFixtureCpu& m_cpu;
};

// Each line ends in CR LF, the last one too, because the tests compare the file byte for byte.
std::string Golden() {
    std::string golden;
    for (const std::string& line : test::GoldenFx) {
        golden += line + "\r\n";
    }
    return golden;
}

struct UpdateRunTest : ::testing::Test {
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TRecordingResponder responder;
    TRecordingUpdateShell shell;
    test::TFixtureCpu cpu;

    // The drivers go into the folders of roots, so they can be written only once that member
    // exists, which the constructor body guarantees.
    UpdateRunTest() { test::WriteFixtureDrivers(roots); }
};

TEST_F(UpdateRunTest, WritesTheGoldenListBetweenTheWindowSteps) {
    TKS_Sts& sts = env.Status();
    {
        TFixtureUpdateRun run(sts, shell, cpu);
        // NoBean comes back ahead of Fx although it is listed after it, and a CPU without a bean
        // still counts as handled.
        EXPECT_EQ(run.Run("01.02.2027 10:20:30"), (std::vector<std::string>{"NoBean", "Fx"}));
    }
    EXPECT_EQ(ReadFileBytes(test::CdbPath("Fx")), Golden());
    EXPECT_TRUE(responder.texts.empty());
    // The order matters as much as the steps: asking is off before the windows hide and is
    // restored before they show again, and the tree is rebuilt while the busy state still holds.
    EXPECT_EQ(shell.calls,
              (std::vector<std::string>{"busy Updating KS Databases", "ask off", "hide",
                                        "progress Updating KS Databases|Gathering information|5|2",
                                        "stage 1", "stage 2", "close progress", "ask on", "show",
                                        "tree", "end busy"}));
    // Two CPUs and three beans are listed, which matches the maximum of 5 above; one more step is
    // taken, so the count is 6.
    EXPECT_EQ(shell.steps, 2 + 3 + 1);
    EXPECT_FALSE(sts.UpdatingBeanDatabases);
    EXPECT_EQ(sts.Cpu, nullptr);

    // Nothing changed: the file keeps its time stamp.
    TFixtureUpdateRun again(sts, shell, cpu);
    // The later time would change the result if the list were written again. The empty answer also
    // shows that NoBean is not reported a second time.
    EXPECT_TRUE(again.Run("02.02.2027 11:00:00").empty());
    EXPECT_EQ(ReadFileBytes(test::CdbPath("Fx")), Golden());
}

// A driver that declares an interface and a device: the run's entry stands in the Errors
// window's list for the driver's author to see.
TEST_F(UpdateRunTest, TheRunsEntriesReachTheErrorsWindow) {
    roots.WriteInstalled("Drivers/Fx/Notice.drv", "%- readyINTERFACE Notice\n"
                                                  "%- readyCPU Fx\n"
                                                  "%- readyDEVICE UART\n");
    TFixtureUpdateRun run(env.Status(), shell, cpu);
    (void)run.Run("01.02.2027 10:20:30");
    EXPECT_EQ(env.Reported(),
              std::vector<std::string>{
                  "Fx\\Notice.drv: ERROR: %- readyDEVICE combined with %-readyINTERFACE"});
}

class TShowCountingView final : public IErrorListView {
public:
    void EntriesChanged() override {}
    void CountersUpdateRequested(bool) override {}
    void ShowRequested() override { ++shows; }
    int shows = 0;
};

// The record marks a bulk update for the run and gets its flags back afterwards; the run's
// entries wait in the list without bringing the Errors window up.
TEST_F(UpdateRunTest, MarksABulkUpdateForTheRun) {
    TKS_Sts& sts = env.Status();
    // One flag is set beforehand, so that giving back the old value can be told from simply
    // clearing all five.
    sts.KsslFolderQuiet = true;
    roots.WriteInstalled("Drivers/Fx/Notice.drv", "%- readyINTERFACE Notice\n"
                                                  "%- readyCPU Fx\n"
                                                  "%- readyDEVICE UART\n");
    TShowCountingView view;
    sts.ErrorAdapter->SetErrorWindow(&view);
    TFixtureUpdateRun run(sts, shell, cpu);
    (void)run.Run("01.02.2027 10:20:30");
    // The view is a local object, so the adapter has to let go of it before the test ends.
    sts.ErrorAdapter->SetErrorWindow(nullptr);
    EXPECT_EQ(run.flagsDuringRun, std::vector<bool>(5, true));
    EXPECT_EQ(env.Reported().size(), 1u);
    EXPECT_EQ(view.shows, 0);
    EXPECT_FALSE(sts.UpdatingBeanDatabases);
    EXPECT_FALSE(sts.ErrorsWindowQuiet);
    EXPECT_TRUE(sts.KsslFolderQuiet);
    EXPECT_FALSE(sts.TreeRefreshQuiet);
    EXPECT_FALSE(sts.Rebuilding);
}

TEST_F(UpdateRunTest, IsRefusedWhileTheOverviewIsOpen) {
    shell.overviewOpen = true;
    TFixtureUpdateRun run(env.Status(), shell, cpu);
    EXPECT_TRUE(run.Run("01.02.2027 10:20:30").empty());
    // The beep is the sole call: a refused run neither enters the busy state nor hides a window,
    // and it leaves no list file behind.
    EXPECT_EQ(shell.calls, std::vector<std::string>{"beep"});
    EXPECT_FALSE(FileExists(test::CdbPath("Fx")));
}

TEST_F(UpdateRunTest, AFailureIsShownOnceAndEverythingIsRestored) {
    TFixtureUpdateRun run(env.Status(), shell, cpu);
    // A CPU name that would leave the user root makes the writing fail.
    run.cpus = {"..", "Fx"};
    EXPECT_TRUE(run.Run("01.02.2027 10:20:30").empty());
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_NE(responder.texts[0].find("Update CDB failed (exc): Invalid file name"),
              std::string::npos)
        << responder.texts[0];
    EXPECT_EQ(responder.kinds[0], TMsgKind::InternalError);
    // The last five calls are the same closing steps as in a successful run, so a failure in the
    // middle may not skip any of them.
    const std::vector<std::string> tail(shell.calls.end() - 5, shell.calls.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"close progress", "ask on", "show", "tree", "end busy"}));
    EXPECT_FALSE(env.Status().UpdatingBeanDatabases);
}

// The sample chip through the run's own catalogue look-ups, CPU beans and trial beans: a bean
// ready for an invisible part (the A/D converter's mode block) is listed under its visible
// converter and, invisible, under the part.
TEST(UpdateRun, ListsABeanReadyForAnInvisiblePartOfTheSampleChip) {
    // This test uses TUpdateRun itself instead of the fixture's overrides, so the classes that its
    // beans are made of must be registered first.
    RegisterBeanItemClasses();
    RegisterCpuBeanClasses();
    test::TItemsEnv env;
    test::TRecordingResponder responder;
    test::TListCatalogue catalogue;
    catalogue.beans = {"Lamp"};
    catalogue.cpus = {"Davez"};
    const test::TTestDataRoots roots;
    for (const char* file :
         {"CPUs/_Davez.ini", "CPUs/_Davez.dat", "CPUs/Davez/Davez.bean", "Beans/KS_Common.tps"}) {
        roots.WriteInstalled(file,
                             ReadFileBytes(test::TTestDataRoots::RepositoryData() + "/" + file));
    }
    roots.WriteInstalled("Beans/Lamp/Lamp.bean",
                         "[Lamp]\nDescription=A lamp\n[Options]\n[Properties]\nPropertyCount=1\n"
                         "[Property]\nType=TCompNameItem\nName=Bean Name\nSymbol=DeviceName\n"
                         "DefaultValue=Lamp\n[EndOfProperty]\n[_end_]\n");
    roots.WriteInstalled("Drivers/Lamp.src", "%include Davez\\Lamp.drv\n");
    roots.WriteInstalled("Drivers/Davez/Lamp.drv", "%- readyCPU Davez\n%- readyDEVICE ADC_MODE\n");
    const int row = FindCpuModelIndex("Davez");
    // Catalogue and environment outlive a test, so they are cleared before they are filled and
    // again at the end; otherwise entries would leak between tests.
    ResetCatalogue();
    ResetEnvironment();
    Environment().CpuModelStates[static_cast<std::size_t>(row)] = CpuModelInstalled;
    Catalogue().InstalledCpus.emplace();
    Catalogue().InstalledCpus->push_back({"Davez", nullptr});
    // Unbuilt stands in the installed list without being set up anywhere else here, and the
    // expected result leaves it out.
    Catalogue().InstalledCpus->push_back({"Unbuilt", nullptr});
    Catalogue().InstalledBeans.emplace();
    Catalogue().InstalledBeans->push_back({"Lamp", nullptr});

    TRecordingUpdateShell shell;
    TUpdateRun run(env.Status(), shell);
    EXPECT_EQ(run.Run("01.02.2027 10:20:30"), std::vector<std::string>{"Davez"});
    EXPECT_TRUE(responder.texts.empty());
    const std::string list = ReadFileBytes(test::CdbPath("Davez"));
    // The driver names only ADC_MODE, yet the bean must appear under ADC too. The backquote in
    // front of the name marks the invisible entry.
    EXPECT_NE(list.find("Device=ADC\r\nBean=Lamp\r\nAllocate=\r\n"), std::string::npos);
    EXPECT_NE(list.find("Device=`ADC_MODE\r\nBean=Lamp\r\nAllocate=\r\n"), std::string::npos);
    EXPECT_NE(list.find(";- CPU DB version: "), std::string::npos);
    EXPECT_EQ(env.Status().Cpu, nullptr);
    ResetCatalogue();
    ResetEnvironment();
}

} // namespace
} // namespace ds
