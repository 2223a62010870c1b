#include "project/project.h"

#include "project/bean.h"
#include "project/i_project_environment.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"
#include "template/status_macro_owner.h"

#include "foundation/ks_sts.h"
#include "items/hw_item_stand_ins.h"
#include "items/i_hw_resource_item.h"
#include "items/item_class_registry.h"
#include "items/strg_items.h"
#include "platform/file_system.h"

#include "items/items_test_support.h"
#include "project/project_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ds {
namespace {

// A bean description written into the user data root: a lamp with one yes/no setting and, when
// asked, a peripheral item.
std::string LampDescription(std::string_view type, bool withPeripheral) {
    std::string text = "[" + std::string(type) +
                       "]\nDescription=Lamp\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
                       "[Properties]\nPropertyCount=" +
                       (withPeripheral ? "3" : "2") +
                       "\n[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\n"
                       "DefaultValue=Lamp\n"
                       "[Property]\nType=TBoolItem\nName=Lit\nSymbol=Lit\nTypeSpec=typeYesNo\n"
                       "DefaultValue=no\n";
    if (withPeripheral) {
        text += "[Property]\nType=TCntrItem\nName=Timer\nSymbol=Timer\nDefaultValue=TMR0\n";
    }
    return text + "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";
}

// A lamp whose timing check fails while the CPU's timing configuration is below its threshold
// count, whose change script runs a hook, and whose automatic settings the test scripts.
class TLamp final : public TBean {
public:
    TLamp(std::string_view type, TKS_Sts* owner) : TBean(type, owner) {
        EXPECT_TRUE(LoadDescription());
    }
    bool CheckInheritedTiming(bool) override { return failsWhen == nullptr || !failsWhen(); }
    std::uint8_t RunChangeScriptFile(TInspItem*, std::string_view,
                                     std::optional<std::string_view>) override {
        if (onScript) {
            onScript();
        }
        return 0;
    }
    int ApplySettings(int, int, int, int) override {
        ++applications;
        FindItem("Lit")->setText("yes");
        return 1;
    }
    [[nodiscard]] int CountPeripheralItemsWithError() const override {
        return applications > 0 ? errorsAfterSettings : 0;
    }
    void PeripheralsChanged(const std::vector<std::string>& names) override {
        if (onChanged) {
            onChanged(names);
        }
    }
    void OnEnable() override {
        markedWhileEnabling.push_back(m_beingEvaluated);
        TBean::OnEnable();
    }
    std::function<bool()> failsWhen;
    std::function<void(const std::vector<std::string>&)> onChanged;
    std::function<void()> onScript;
    int applications = 0;
    int errorsAfterSettings = 0;
    std::vector<bool> markedWhileEnabling;
};

class ProjectTargetCpuTest : public ::testing::Test {
protected:
    ProjectTargetCpuTest() {
        RegisterHwItemStandIns();
        for (std::string_view type : {"Lamp_X", "Lamp_Y", "TimerLamp"}) {
            const std::string folder =
                JoinPath(DataFiles().UserRoot(), "Beans/" + std::string(type));
            MakeDirectories(folder);
            WriteFileAtomic(JoinPath(folder, std::string(type) + ".bean"),
                            LampDescription(type, type == "TimerLamp"));
            env.catalogue.beans.insert(std::string(type));
        }
        env.catalogue.familyVariants = {"Lamp_X", "Lamp_Y"};
    }

    test::TTestCpuBean& AddCpu() {
        auto* cpu = dynamic_cast<test::TTestCpuBean*>(
            project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
        EXPECT_NE(cpu, nullptr);
        return *cpu;
    }
    TLamp& AddLamp(std::string_view type) {
        return dynamic_cast<TLamp&>(
            *project.AddNode(std::make_unique<TLamp>(type, &project.Status())));
    }

    test::TProjectEnv env;
    test::TTestProject project;
};

TEST_F(ProjectTargetCpuTest, ChoosesTheTimingConfigurationWithTheFewestFailures) {
    struct TRow {
        std::string name;
        std::vector<int> failures;
        bool success;
        std::vector<int> selections;
    };
    const std::vector<TRow> rows = {
        {"second_passes", {2, 0, 1}, true, {0, 1, -1}},
        {"best_selected_again", {2, 1, 3}, false, {0, 1, 2, 1, -1}},
        {"last_is_best", {2, 3, 1}, false, {0, 1, 2, -1}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTestProject local;
        auto* cpu = dynamic_cast<test::TTestCpuBean*>(
            local.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &local.Status())));
        ASSERT_NE(cpu, nullptr);
        test::TFakeCpuModel& model = cpu->Model();
        model.timingConfigurations = 3;
        for (int i = 0; i < 3; ++i) {
            auto& lamp = dynamic_cast<TLamp&>(
                *local.AddNode(std::make_unique<TLamp>("Lamp_X", &local.Status())));
            // Lamp i fails while the configuration's count is above i.
            lamp.failsWhen = [&model, &row, i] {
                const int configuration = model.TimingConfiguration();
                return configuration >= 0 &&
                       row.failures[static_cast<std::size_t>(configuration)] > i;
            };
        }
        model.selectedTimingConfigurations.clear();
        EXPECT_EQ(local.ChooseTimingSpeedMode(), row.success);
        EXPECT_EQ(model.selectedTimingConfigurations, row.selections);
        EXPECT_EQ((cpu->ErrorFlags() & 0x80) != 0, !row.success);
    }
}

// A timing item that counts how often it was asked to show its adjusted values.
class TShownTimingItem final : public TStrgItem, public ITimingItem {
public:
    explicit TShownTimingItem(TInspList* owner) : TStrgItem(owner) {}
    void SetTiming() override {}
    bool CheckTiming(bool) override { return true; }
    void ClearTimingError() override {}
    bool ShowTimingError() override { return false; }
    void ShowAdjustedTiming() override { ++shown; }
    void DisableTiming() override {}
    int shown = 0;
};

// The CPU's own timing items show what the timing build achieved, as the beans' items do.
TEST_F(ProjectTargetCpuTest, RecheckAllShowsTheAdjustedTimingOfTheCpusItems) {
    RegisterItemClass("TShownTimingItem", MakeItemOfClass<TShownTimingItem>);
    std::string description(test::CpuDescription);
    description.replace(description.find("PropertyCount=1"), 15, "PropertyCount=2");
    description.insert(description.find("[EndOfProperty]"),
                       "[Property]\nType=TShownTimingItem\nName=Tick\nSymbol=Tick\n");
    WriteFileAtomic(JoinPath(DataFiles().UserRoot(), "CPUs/Davez/Davez.bean"), description);
    test::TTestCpuBean& cpu = AddCpu();
    auto* const tick = dynamic_cast<TShownTimingItem*>(cpu.FindItem("Tick"));
    ASSERT_NE(tick, nullptr);
    project.SetTargetCpu(&cpu);
    tick->shown = 0;
    (void)project.RecheckAll();
    EXPECT_GT(tick->shown, 0);
}

// A bean is marked as being evaluated while the re-check has it take its devices; no mark, not
// even one left from before, outlives the re-check.
TEST_F(ProjectTargetCpuTest, RecheckAllMarksABeanBeingEvaluatedOnlyForTheRecheck) {
    test::TTestCpuBean& cpu = AddCpu();
    TLamp& lamp = AddLamp("Lamp_X");
    TLamp& off = AddLamp("Lamp_X");
    off.SetEnabled(false);
    off.m_beingEvaluated = true;
    cpu.m_beingEvaluated = true;
    lamp.markedWhileEnabling.clear();
    (void)project.RecheckAll();
    ASSERT_FALSE(lamp.markedWhileEnabling.empty());
    EXPECT_EQ(lamp.markedWhileEnabling, std::vector<bool>(lamp.markedWhileEnabling.size(), true));
    EXPECT_FALSE(lamp.m_beingEvaluated);
    EXPECT_FALSE(off.m_beingEvaluated);
    EXPECT_FALSE(cpu.m_beingEvaluated);
}

TEST_F(ProjectTargetCpuTest, RecheckAllOfAnEmptyProjectIsTrueWithoutEntries) {
    EXPECT_TRUE(project.RecheckAll());
    EXPECT_TRUE(test::TProjectEnv::Reported(project.Status()).empty());
}

TEST_F(ProjectTargetCpuTest, RecheckAllWithoutTargetCpuReportsIt) {
    TLamp& lamp = AddLamp("Lamp_X");
    // A re-check started from a bean's change script answers true at once.
    std::vector<bool> nested;
    lamp.onScript = [&] { nested.push_back(project.RecheckAll()); };
    EXPECT_FALSE(project.RecheckAll());
    const std::vector<std::string> reported = test::TProjectEnv::Reported(project.Status());
    EXPECT_TRUE(std::any_of(reported.begin(), reported.end(), [](const std::string& entry) {
        return entry.find("Target CPU is not selected") != std::string::npos;
    })) << ::testing::PrintToString(reported);
    ASSERT_FALSE(nested.empty());
    EXPECT_TRUE(std::all_of(nested.begin(), nested.end(), [](bool b) { return b; }));
}

TEST_F(ProjectTargetCpuTest, BeanFollowsTheVariantOfTheTargetCpuAndBack) {
    test::TTestCpuBean& cpu = AddCpu();
    cpu.Model().cpuName = "X";
    AddLamp("Lamp_X");
    auto* lamp = dynamic_cast<TBean*>(project.GetBean(0));
    ASSERT_TRUE(lamp->SetDeviceName("Porch"));
    lamp->FindItem("Lit")->setText("yes");
    lamp->SetEnabled(false);

    cpu.Model().cpuName = "Y";
    project.SetTargetCpu(&cpu);
    auto* asY = dynamic_cast<TBean*>(project.GetBean(0));
    ASSERT_NE(asY, nullptr);
    EXPECT_EQ(asY->GetTypeName(), "Lamp_Y");
    EXPECT_EQ(asY->GetDeviceName(), "Porch");
    EXPECT_FALSE(asY->GetEnabled());
    EXPECT_EQ(asY->FindItem("Lit")->getText(), "no");

    cpu.Model().cpuName = "X";
    project.SetTargetCpu(&cpu);
    auto* back = dynamic_cast<TBean*>(project.GetBean(0));
    EXPECT_EQ(back->GetTypeName(), "Lamp_X");
    EXPECT_EQ(back->GetDeviceName(), "Porch");
    EXPECT_EQ(back->FindItem("Lit")->getText(), "yes");
    EXPECT_EQ(project.GetBeanCount(), 1);
}

// A bean pasted from a project of another CPU becomes the variant for the target CPU.
TEST_F(ProjectTargetCpuTest, PastedBeanFollowsTheVariantOfTheTargetCpu) {
    test::TTestCpuBean& cpu = AddCpu();
    cpu.Model().cpuName = "X";
    TLamp& made = AddLamp("Lamp_X");
    ASSERT_TRUE(made.SetDeviceName("Porch"));
    TLines lines;
    project.WriteSections(NodeListMask(4), lines);
    lines.emplace_back("");
    lines.emplace_back("[_end_]");
    ASSERT_TRUE(project.DeleteAndFree(&made));
    cpu.Model().cpuName = "Y";
    project.SetTargetCpu(&cpu);

    int cursor = 0;
    TTemplateInfo info;
    ASSERT_TRUE(project.LoadFromText(lines, cursor, TLoadFlags::Paste, info));
    ASSERT_EQ(project.GetBeanCount(), 1);
    EXPECT_EQ(project.GetBean(0)->GetTypeName(), "Lamp_Y");
    EXPECT_EQ(project.GetBean(0)->GetDeviceName(), "Porch");
}

TEST_F(ProjectTargetCpuTest, BeanOfANewVariantIsSetUpAsANewBean) {
    // A bell whose description leaves its event module empty and its high speed mode off: a new
    // bean gets the module "Events" and the high speed mode.
    for (std::string_view type : {"Bell_X", "Bell_Y"}) {
        const std::string folder = JoinPath(DataFiles().UserRoot(), "Beans/" + std::string(type));
        MakeDirectories(folder);
        WriteFileAtomic(
            JoinPath(folder, std::string(type) + ".bean"),
            "[" + std::string(type) +
                "]\nDescription=Bell\nVersion=01.00\n[Options]\n[Properties]\nPropertyCount=2\n"
                "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\n"
                "DefaultValue=Bell\n"
                "[Property]\nType=TSpeedItem\nName=High speed\nSymbol=HighSpeed\nDefaultValue=no\n"
                "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=1\n"
                "[Event]\nType=TStrgItem\nName=Event module\nSymbol=EventModule\n"
                "[EndOfEvent]\n[_end_]\n");
        env.catalogue.beans.insert(std::string(type));
    }
    env.catalogue.familyVariants = {"Bell_X", "Bell_Y"};
    test::TTestCpuBean& cpu = AddCpu();
    cpu.Model().cpuName = "X";
    auto made = TBean::Create("Bell_X", &project.Status());
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetEventModuleName(), "");
    ASSERT_FALSE(made->IsSpeedModeEnabled(0));
    project.AddNode(std::move(made));
    cpu.Model().cpuName = "Y";
    project.SetTargetCpu(&cpu);
    auto* asY = dynamic_cast<TBean*>(project.GetBean(0));
    ASSERT_NE(asY, nullptr);
    EXPECT_EQ(asY->GetTypeName(), "Bell_Y");
    EXPECT_EQ(asY->GetDeviceName(), "Bell");
    EXPECT_EQ(asY->GetEventModuleName(), "Events");
    EXPECT_TRUE(asY->IsSpeedModeEnabled(0));
}

TEST_F(ProjectTargetCpuTest, LoadingSelectsTheConfigurationsCpuAsTheUserWould) {
    // Records the selections; the second CPU bean's model cannot be loaded.
    class TSelectingProject final : public TProject {
    public:
        TSelectingProject() { SetBeanProject(this); }
        ~TSelectingProject() override { SetBeanProject(nullptr); }
        TSelectingProject(const TSelectingProject&) = delete;
        TSelectingProject& operator=(const TSelectingProject&) = delete;
        ICpuBean* CpuModelOf(TComp& cpu) const override {
            auto* test = dynamic_cast<test::TTestCpuBean*>(&cpu);
            return test != nullptr ? &test->Model() : TProject::CpuModelOf(cpu);
        }
        void SelectTargetCpu(TComp* cpu) override {
            selected.push_back(cpu != nullptr ? cpu->GetId() : 0);
            TProject::SelectTargetCpu(cpu);
        }
        std::vector<std::int32_t> selected;
    };
    TSelectingProject loaded;
    int cursor = 0;
    TTemplateInfo info;
    ASSERT_TRUE(loaded.LoadFromText(
        SplitLines("[Davez:Cpu]\nCompNumb=3\nCompEnabled=No\n[Davez:Cpu2]\nCompNumb=4\n"
                   "CompEnabled=No\n[Configuration]\nNodeName=A\nCnfgEnabled=Yes\nTargetCPU=4\n"),
        cursor, 0, info));
    EXPECT_EQ(loaded.selected, std::vector<std::int32_t>{4});
    ASSERT_NE(loaded.TargetCpuBean(), nullptr);
    EXPECT_EQ(loaded.TargetCpuBean()->GetId(), 4);
    EXPECT_FALSE(loaded.GetCpu(0)->GetEnabled());
    EXPECT_TRUE(loaded.GetCpu(1)->GetEnabled());
}

TEST_F(ProjectTargetCpuTest, AssignmentThatAddsPeripheralErrorsRestoresTheBean) {
    AddCpu();
    TLamp& lamp = AddLamp("TimerLamp");
    lamp.errorsAfterSettings = 1;
    EXPECT_EQ(project.AssignPeripheralsToBean(lamp, "TMR1", std::nullopt), 0);
    EXPECT_GT(lamp.applications, 0);
    EXPECT_EQ(lamp.FindItem("Lit")->getText(), "no");
    // Without the errors the change stays.
    lamp.errorsAfterSettings = 0;
    EXPECT_EQ(project.AssignPeripheralsToBean(lamp, "TMR1", std::nullopt), 1);
    EXPECT_EQ(lamp.FindItem("Lit")->getText(), "yes");
    TLamp& other = AddLamp("TimerLamp");
    project.SetTargetCpu(nullptr);
    EXPECT_EQ(project.AssignPeripheralsToBean(other, "TMR1", std::nullopt), 2);
}

TEST_F(ProjectTargetCpuTest, FailedMoveOfAPeripheralKeepsTheTargetCpu) {
    test::TTestCpuBean& cpu = AddCpu();
    TLamp& lamp = AddLamp("TimerLamp");
    ASSERT_NE(lamp.FindItem("Timer"), nullptr);
    ASSERT_EQ(lamp.FindItem("Timer")->getText(), "TMR0");
    cpu.Model().featuresFailure = "The model failed";
    EXPECT_THROW((void)project.AssignPeripheralsToBean(lamp, "TMR1", "TMR0"), std::runtime_error);
    EXPECT_EQ(project.TargetCpuBean(), &cpu);
    EXPECT_EQ(project.Status().TemplateRun.CpuComponent, &cpu);
    EXPECT_TRUE(cpu.Model().boundToStatus);
    EXPECT_FALSE(project.Status().ReallocGuard);
}

TEST_F(ProjectTargetCpuTest, ChangedResourcesPropagateAtMost128Passes) {
    AddCpu();
    TLamp& lamp = AddLamp("Lamp_X");
    int passes = 0;
    std::vector<std::string> seen;
    lamp.onChanged = [&](const std::vector<std::string>& names) {
        ++passes;
        seen = names;
        project.AddChangedResources({"TMR" + std::to_string(passes % 2)});
    };
    project.AddChangedResources({"PTA"});
    project.ProcessChangedItems();
    EXPECT_EQ(passes, 128);
    EXPECT_EQ(seen, std::vector<std::string>{"TMR1"});
    // What was left is dropped: nothing is pending for the next run.
    passes = 0;
    project.ProcessChangedItems();
    EXPECT_EQ(passes, 0);
}

TEST_F(ProjectTargetCpuTest, SelectingTargetCpuDisablesTheOthersAndReports) {
    test::TTestCpuBean& first = AddCpu();
    test::TTestCpuBean& second = AddCpu();
    EXPECT_FALSE(second.GetEnabled());
    project.SelectTargetCpu(&second);
    EXPECT_EQ(project.TargetCpuBean(), &second);
    EXPECT_FALSE(first.GetEnabled());
    EXPECT_TRUE(second.GetEnabled());
    project.SelectTargetCpu(nullptr);
    EXPECT_EQ(project.TargetCpuBean(), nullptr);
    EXPECT_FALSE(second.Model().boundToStatus);
}

// Leaving the target CPU re-checks the project at once: the entries about the CPU just left
// give way to the one saying that none is selected.
TEST_F(ProjectTargetCpuTest, LeavingTheTargetCpuReportsThatNoneIsSelected) {
    test::TTestCpuBean& cpu = AddCpu();
    AddLamp("Lamp_X");
    project.SetTargetCpu(&cpu);
    project.SetTargetCpu(nullptr);
    EXPECT_EQ(test::TProjectEnv::Reported(project.Status()),
              std::vector<std::string>{"Dadarev Studio: ERROR: Target CPU is not selected"});
}

// The record takes the target CPU's language, compiler and number formats; without a CPU it has
// none of them. With a language and a compiler the beans can be evaluated (test-run).
TEST_F(ProjectTargetCpuTest, StatusRecordFollowsTheTargetCpusLanguageCompilerAndNumberFormats) {
    TStandInProjectEnvironment environment;
    environment.languages = {{"C89", "Plain C"}, {"C99", "ANSIC"}};
    SetProjectEnvironment(&environment);
    TKS_Sts& sts = project.Status();
    TCompilerDesc compiler;
    compiler.MaxOutputLineLen = 120;
    test::TTestCpuBean& cpu = AddCpu();
    TLamp& lamp = AddLamp("Lamp_X");
    cpu.Model().compilerDescription = &compiler;
    cpu.Model().numberFormats = std::array<std::uint8_t, 4>{1, 1, 1, 0};
    project.SelectTargetCpu(&cpu);
    ASSERT_TRUE(sts.Language.has_value());
    EXPECT_EQ(sts.Language->Define, "C99");
    EXPECT_EQ(sts.Compiler, &compiler);
    EXPECT_EQ(sts.MacroOwner->MaxOutputLineLen(), 120);
    EXPECT_EQ(sts.NumberFormats, (std::array<std::uint8_t, 4>{1, 1, 1, 0}));
    EXPECT_TRUE(lamp.CanEvaluate());
    project.SelectTargetCpu(nullptr);
    EXPECT_FALSE(sts.Language.has_value());
    EXPECT_EQ(sts.Compiler, nullptr);
    EXPECT_EQ(sts.NumberFormats, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_FALSE(lamp.CanEvaluate());
    SetProjectEnvironment(nullptr);
}

TEST_F(ProjectTargetCpuTest, TemporaryCpuStandsInUntilThePendingOneIsApplied) {
    test::TTestCpuBean& first = AddCpu();
    test::TTestCpuBean& other = AddCpu();
    project.SelectTemporaryCpu(&other);
    EXPECT_EQ(project.TargetCpuBean(), &other);
    EXPECT_EQ(project.PendingCpu(), &first);
    EXPECT_TRUE(project.RecheckAll()); // nothing runs meanwhile
    project.ApplyPendingTargetCpu();
    EXPECT_EQ(project.TargetCpuBean(), &first);
    EXPECT_EQ(project.TemporaryCpu(), nullptr);
    EXPECT_EQ(project.PendingCpu(), nullptr);
}

// Browsing beans stand in for display only: the project's list and its re-check stay with its
// own CPU, which the end of the preview makes the target again.
TEST_F(ProjectTargetCpuTest, APreviewShowsAnotherCpuUntilItEnds) {
    test::TTestCpuBean& own = AddCpu();
    auto first = CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    auto second = CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    auto& browsed = dynamic_cast<test::TTestCpuBean&>(*first);

    project.PreviewCpu(first.get());
    EXPECT_TRUE(project.IsCpuPreview());
    EXPECT_EQ(project.TargetCpuBean(), first.get());
    EXPECT_EQ(project.Status().TemplateRun.CpuComponent, first.get());
    EXPECT_TRUE(browsed.Model().boundToStatus);
    EXPECT_FALSE(own.Model().boundToStatus);
    EXPECT_EQ(project.GetCpuCount(), 1);
    const int rechecks = own.Model().recalculations;
    EXPECT_TRUE(project.RecheckAll());
    EXPECT_EQ(own.Model().recalculations, rechecks);

    // Another variant, then no CPU: the own CPU is still the one remembered.
    project.PreviewCpu(second.get());
    project.PreviewCpu(nullptr);
    EXPECT_EQ(project.TargetCpuBean(), nullptr);
    EXPECT_TRUE(project.IsCpuPreview());

    project.EndCpuPreview();
    EXPECT_FALSE(project.IsCpuPreview());
    EXPECT_EQ(project.TargetCpuBean(), &own);
    EXPECT_TRUE(own.Model().boundToStatus);
    EXPECT_FALSE(browsed.Model().boundToStatus);
    project.EndCpuPreview();
    EXPECT_EQ(project.TargetCpuBean(), &own);
}

// A project without a CPU gets none back; a CPU bean added while previewing becomes its target
// when the preview ends, a second one comes in disabled as without a preview.
TEST_F(ProjectTargetCpuTest, ACpuAddedDuringAPreviewIsTheTargetAfterIt) {
    auto browsing = CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    project.PreviewCpu(browsing.get());
    project.EndCpuPreview();
    EXPECT_EQ(project.TargetCpuBean(), nullptr);

    project.PreviewCpu(browsing.get());
    test::TTestCpuBean& added = AddCpu();
    test::TTestCpuBean& further = AddCpu();
    EXPECT_EQ(project.TargetCpuBean(), browsing.get());
    EXPECT_FALSE(further.GetEnabled());
    project.EndCpuPreview();
    EXPECT_EQ(project.TargetCpuBean(), &added);
}

// A CPU bean that leaves the project while another stands in for the target is not made the
// target again when the stand-in goes.
TEST_F(ProjectTargetCpuTest, ACpuBeanThatLeftIsNotTheTargetAfterTheStandIn) {
    test::TTestCpuBean& pending = AddCpu();
    test::TTestCpuBean& temporary = AddCpu();
    project.SelectTemporaryCpu(&temporary);
    EXPECT_TRUE(project.DeleteAndFree(&pending));
    EXPECT_EQ(project.PendingCpu(), nullptr);
    project.ApplyPendingTargetCpu();
    EXPECT_EQ(project.TargetCpuBean(), nullptr);
    EXPECT_EQ(project.TemporaryCpu(), nullptr);

    test::TTestCpuBean& own = AddCpu();
    auto browsing = CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    project.PreviewCpu(browsing.get());
    EXPECT_TRUE(project.DeleteAndFree(&own));
    EXPECT_EQ(project.TargetCpuBean(), browsing.get());
    project.EndCpuPreview();
    EXPECT_FALSE(project.IsCpuPreview());
    EXPECT_EQ(project.TargetCpuBean(), nullptr);
}

// Clearing the project ends a temporary CPU and a preview: the browsed bean, which is not the
// project's, is let go unbound and nothing stands in afterwards.
TEST_F(ProjectTargetCpuTest, ClearingTheProjectDropsWhatStandsInForTheTarget) {
    AddCpu();
    project.SelectTemporaryCpu(&AddCpu());
    ASSERT_NE(project.PendingCpu(), nullptr);
    EXPECT_TRUE(project.Clear(false));
    EXPECT_EQ(project.TemporaryCpu(), nullptr);
    EXPECT_EQ(project.PendingCpu(), nullptr);
    EXPECT_EQ(project.TargetCpuBean(), nullptr);

    AddCpu();
    auto browsing = CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    auto& browsed = dynamic_cast<test::TTestCpuBean&>(*browsing);
    project.PreviewCpu(browsing.get());
    ASSERT_TRUE(browsed.Model().boundToStatus);
    EXPECT_TRUE(project.Clear(false));
    EXPECT_FALSE(project.IsCpuPreview());
    EXPECT_FALSE(browsed.Model().boundToStatus);
    EXPECT_EQ(project.TargetCpuBean(), nullptr);
    EXPECT_EQ(project.Status().TemplateRun.CpuComponent, nullptr);
    // A CPU bean added now is the target: no preview remembers an own CPU.
    test::TTestCpuBean& added = AddCpu();
    EXPECT_EQ(project.TargetCpuBean(), &added);
}

TEST_F(ProjectTargetCpuTest, GlobalSymbolsComeFromTheTargetCpuOrThePredefinedOnes) {
    TStandInProjectEnvironment environment;
    SetProjectEnvironment(&environment);
    TMacroProcessor& mp = *project.Status().MacroProcessor;
    const auto value = [&mp](std::string_view name) {
        return mp.SymbolValue(name).value_or("<none>");
    };
    mp.DefineGlobal("Foreign", "kept");

    // Without a target CPU the environment's predefined symbols; a partial reset replaces what
    // the project defined (a renamed project is no clash) and keeps the rest.
    project.Status().ProjectName = "First";
    project.UpdateGlobalSymbols(false);
    EXPECT_EQ(environment.predefinedSymbolRuns, 1);
    EXPECT_EQ(value("ProjectName"), "First");
    project.Status().ProjectName = "Second";
    project.UpdateGlobalSymbols(false);
    EXPECT_EQ(value("ProjectName"), "Second");
    EXPECT_EQ(value("Foreign"), "kept");
    EXPECT_TRUE(test::TProjectEnv::Reported(project.Status()).empty())
        << ::testing::PrintToString(test::TProjectEnv::Reported(project.Status()));

    // With a target CPU the CPU defines them (selecting it resets all); the predefined ones of
    // before are gone.
    test::TTestCpuBean& cpu = AddCpu();
    cpu.Model().cpuName = "X";
    project.SetTargetCpu(&cpu);
    mp.DefineGlobal("Foreign", "kept");
    const int runs = environment.predefinedSymbolRuns;
    cpu.Model().cpuName = "Y";
    project.UpdateGlobalSymbols(false);
    EXPECT_EQ(environment.predefinedSymbolRuns, runs);
    EXPECT_EQ(value("CPU"), "Y");
    EXPECT_EQ(value("ProjectName"), "<none>");
    EXPECT_EQ(value("Foreign"), "kept");

    // Resetting all drops the symbols defined by others too.
    project.UpdateGlobalSymbols(true);
    EXPECT_EQ(value("Foreign"), "<none>");
    EXPECT_EQ(value("CPU"), "Y");
    SetProjectEnvironment(nullptr);
}

} // namespace
} // namespace ds
