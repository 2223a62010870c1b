/*
 * Tests how configurations store and restore a project's state, and how module nodes follow the
 * files that the generation driver reports. A configuration keeps a target CPU number and a list
 * of bean ids with their enabled flags. Selecting another one stores the live state in the
 * configuration being left and then applies the chosen one; deleting the active one passes its
 * role to the first that remains. For generated modules a listing driver supplies file names, and
 * AddGeneratedModules() adds and removes nodes to match them.
 */
#include "project/project.h"

#include "project/bean.h"
#include "project/configuration.h"
#include "project/i_generation_driver.h"
#include "project/item_bool_list.h"
#include "project/program.h"

#include "template/compiler_desc.h"

#include "foundation/ks_sts.h"

#include "project/project_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

class ProjectConfigurationsTest : public ::testing::Test {
protected:
    // Sets the flag on the bean itself, before the project has it.
    TBean& AddBean(bool enabled) {
        auto bean = TBean::Create("PulseTally", &project.Status());
        bean->SetEnabled(enabled);
        return dynamic_cast<TBean&>(*project.AddNode(std::move(bean)));
    }
    TComp& AddCpu() {
        return dynamic_cast<TComp&>(
            *project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    }

    test::TProjectEnv env;
    test::TTestProject project;
};

TEST_F(ProjectConfigurationsTest, NamesTheNewConfigurationWithTheFirstFreeNumber) {
    struct TRow {
        std::string name;
        std::vector<std::string> existing;
        std::string expected;
    };
    // The lowest unused number wins, whatever the count: with 1 and 3 taken the result is 2, and
    // beside two configurations with other names it is still 1.
    const TRow rows[] = {
        {"none_yet", {}, "Configuration1"},
        {"gap_between_one_and_three", {"Configuration1", "CONFIGURATION3"}, "Configuration2"},
        {"other_names_only", {"Debug", "Release"}, "Configuration1"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new project for each row, so names from one row take no numbers in the next.
        test::TTestProject fresh;
        for (const std::string& name : row.existing) {
            auto configuration = std::make_unique<TConfiguration>(&fresh.Status());
            configuration->SetName(name);
            fresh.AddNode(std::move(configuration));
        }
        TConfiguration* made = fresh.CreateConfiguration();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetName(), row.expected);
    }
}

TEST_F(ProjectConfigurationsTest, TheFirstConfigurationBecomesActiveWithTheProjectsState) {
    TComp& cpu = AddCpu();
    TBean& on = AddBean(true);
    TBean& off = AddBean(false);
    TConfiguration* first = project.CreateConfiguration();
    EXPECT_EQ(project.ActiveConfiguration(), first);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_EQ(first->TargetCPU(), cpu.GetId());
    // List 4 holds the enabled flags of the beans; the CPU is not in it, hence the count of 2.
    // GetItemId() takes a position, GetValue() a bean id.
    const TItemBoolList* beans = first->GetBoolList(4);
    ASSERT_NE(beans, nullptr);
    ASSERT_EQ(beans->Count(), 2);
    EXPECT_EQ(beans->GetItemId(0), off.GetId()); // entered from the last bean
    EXPECT_TRUE(beans->GetValue(on.GetId()));
    EXPECT_FALSE(beans->GetValue(off.GetId()));
    // One configuration is active already, so a further one is only added and stays disabled.
    TConfiguration* second = project.CreateConfiguration();
    EXPECT_EQ(project.ActiveConfiguration(), first);
    EXPECT_FALSE(second->IsEnabled());
}

TEST_F(ProjectConfigurationsTest, SelectingBackRestoresWhatTheLeavingConfigurationStored) {
    TComp& cpu = AddCpu();
    TBean& kept = AddBean(true);
    TBean& toggled = AddBean(true);
    TConfiguration* first = project.CreateConfiguration();
    TConfiguration* second = project.CreateConfiguration();
    // The second configuration is not active yet, so these two changes touch only what it has
    // stored; the beans and the CPU follow when it is selected.
    second->GetBoolList(4)->SetValue(toggled.GetId(), false);
    second->SetTargetCPU(0);

    project.SelectActiveConfiguration(second);
    EXPECT_EQ(project.ActiveConfiguration(), second);
    EXPECT_FALSE(first->IsEnabled());
    EXPECT_TRUE(kept.GetEnabled());
    EXPECT_FALSE(toggled.GetEnabled());
    EXPECT_EQ(project.TargetCpuBean(), nullptr); // number 0: no target CPU
    EXPECT_FALSE(cpu.GetEnabled());

    // Changed while the second is active, then stored when leaving it.
    project.EnableDisableBean(kept, false);
    // Leaving the second configuration stores the bean kept as off in its list. The first then
    // brings back its own state, with both beans on and the CPU as target. The second now holds
    // off for both beans, which the next selection shows.
    project.SelectActiveConfiguration(first);
    EXPECT_TRUE(kept.GetEnabled());
    EXPECT_TRUE(toggled.GetEnabled());
    EXPECT_EQ(project.TargetCpuBean(), &cpu);
    EXPECT_FALSE(second->GetBoolList(4)->GetValue(kept.GetId()));

    project.SelectActiveConfiguration(second);
    EXPECT_FALSE(kept.GetEnabled());
    EXPECT_FALSE(toggled.GetEnabled());
    // The flag must be down again once a selection has finished.
    EXPECT_FALSE(project.Status().ReallocGuard);

    // Null is a valid choice: it disables the configuration being left and activates no other.
    project.SelectActiveConfiguration(nullptr);
    EXPECT_EQ(project.ActiveConfiguration(), nullptr);
    EXPECT_FALSE(second->IsEnabled());
}

// The active configuration never outlives its node: the first one left takes over, and a
// project without configurations or cleared has none active.
TEST_F(ProjectConfigurationsTest, AnActiveConfigurationThatLeavesHandsOverToTheFirstLeft) {
    TBean& bean = AddBean(true);
    TConfiguration* first = project.CreateConfiguration();
    TConfiguration* second = project.CreateConfiguration();
    // Gives the two configurations different states for the bean, so its flag tells which one was
    // applied: off under the second, on again once the first takes over.
    second->GetBoolList(4)->SetValue(bean.GetId(), false);
    project.SelectActiveConfiguration(second);
    ASSERT_FALSE(bean.GetEnabled());

    // Frees the node, so the pointer must not be used after this call.
    EXPECT_TRUE(project.DeleteAndFree(second));
    EXPECT_EQ(project.ActiveConfiguration(), first);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_TRUE(bean.GetEnabled());
    EXPECT_TRUE(project.DeleteAndFree(first));
    EXPECT_EQ(project.ActiveConfiguration(), nullptr);

    TConfiguration* third = project.CreateConfiguration();
    EXPECT_EQ(project.ActiveConfiguration(), third);
    EXPECT_TRUE(project.Clear(true));
    EXPECT_EQ(project.ActiveConfiguration(), nullptr);
    EXPECT_EQ(project.GetConfigurationCount(), 0);
    // With none active, a new configuration becomes active, after Clear() just as after the last
    // one was deleted.
    TConfiguration* fourth = project.CreateConfiguration();
    EXPECT_EQ(project.ActiveConfiguration(), fourth);
}

TEST_F(ProjectConfigurationsTest, StoringTheStateKeepsTheNumberOfAPlaceholderCpu) {
    struct TRow {
        std::string name;
        bool placeholder;
        bool sameNumber;
        bool keeps;
    };
    // With no enabled CPU in the project, the stored number survives only if a placeholder bean
    // carries it. Any other number becomes 0, and so does that of a real CPU that is merely
    // disabled.
    const TRow rows[] = {
        {"placeholder_of_that_number", true, true, true},
        {"placeholder_of_another_number", true, false, false},
        {"disabled_real_cpu", false, true, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTestProject fresh;
        std::unique_ptr<TComp> made =
            row.placeholder ? std::make_unique<TBean>("Ghost", &fresh.Status(), 11)
                            : CreateCpuBean(test::TTestCpuBean::Row, false, 1, &fresh.Status());
        if (row.placeholder) {
            (void)dynamic_cast<TBean&>(*made).LoadDescription(); // no description: placeholder
        }
        // Disabled, so the project has no target CPU whose number would be stored instead.
        made->SetEnabled(false);
        auto& cpu = dynamic_cast<TComp&>(*fresh.AddNode(std::move(made)));
        TConfiguration* configuration = fresh.CreateConfiguration();
        const std::int32_t number = row.sameNumber ? cpu.GetId() : cpu.GetId() + 100;
        // Set after the creation, because CreateConfiguration() fills a first configuration from
        // the project's own state.
        configuration->SetTargetCPU(number);
        fresh.UpdateConfigurationTargetCpu();
        EXPECT_EQ(configuration->TargetCPU(), row.keeps ? number : 0);
    }
}

// Answers each selection of generated files with its own list.
class TListingDriver final : public TRecordingGenerationDriver {
public:
    // A selection without an entry gets an empty list, since operator[] creates one, so a test can
    // erase an entry to report no files.
    std::vector<std::string> getGeneratedFiles(const TProject&, unsigned flags) override {
        return lists[flags];
    }
    std::map<unsigned, std::vector<std::string>> lists;
};

class GeneratedModulesTest : public ProjectConfigurationsTest {
protected:
    GeneratedModulesTest() {
        // The index in ModuleExt is the file kind that the nodes report: a .c file gives kind 1, a
        // .lib file kind 9.
        compiler.ModuleExt[0] = "h";
        compiler.ModuleExt[1] = "c";
        compiler.ModuleExt[2] = "asm";
        compiler.ModuleExt[9] = "lib";
        project.Status().Compiler = &compiler;
        project.Status().EventsDirAbs = "C:\\Work\\Code\\";
        SetGenerationDriver(&driver);
    }
    // The project belongs to the base fixture and outlives the compiler and the driver declared
    // here, so the pointers to both are cleared before these members are destroyed.
    ~GeneratedModulesTest() override {
        SetGenerationDriver(nullptr);
        project.Status().Compiler = nullptr;
    }
    // Each node of a list as sub-directory + name + ":" + file kind.
    [[nodiscard]] std::vector<std::string> Nodes(int kind) const {
        std::vector<std::string> out;
        for (const auto& node : project.NodeList(kind)) {
            const auto& module = dynamic_cast<const TGeneratedProgram&>(*node);
            // SubDir() brings its own trailing backslash, so none is added between it and the
            // name.
            out.push_back(module.SubDir() + module.GetName() + ":" +
                          std::to_string(module.FileKind()));
        }
        return out;
    }

    TCompilerDesc compiler;
    TListingDriver driver;
};

TEST_F(GeneratedModulesTest, FilterCutsTheDestinationAndDropsHeadersOfCodeFiles) {
    // Cpu.H goes because Cpu.c is listed too, and the match ignores case in both path and
    // extension. Types.h has no code file beside it and stays; Pins.h stays as well, since an .asm
    // file does not count here. Ext.h lies outside the destination directory and keeps its full
    // path.
    std::vector<std::string> files = {"c:\\work\\CODE\\Cpu.H",
                                      "C:\\Work\\Code\\Cpu.c",
                                      "C:\\Work\\Code\\Io\\Types.h",
                                      "D:\\Lib\\Ext.h",
                                      "Pins.h",
                                      "Pins.asm"};
    project.FilterGeneratedFileList(files);
    EXPECT_EQ(files, (std::vector<std::string>{"Cpu.c", "Io\\Types.h", "D:\\Lib\\Ext.h", "Pins.h",
                                               "Pins.asm"}));
}

TEST_F(GeneratedModulesTest, NodesFollowTheGeneratedFiles) {
    // The three selections fill the node lists 12, 13 and 14 in this order. Cpu.h gives way to
    // Cpu.c, and Notes.txt has an extension the compiler description does not list, so neither
    // gets a node.
    driver.lists[0x3000] = {"C:\\Work\\Code\\Cpu.h", "C:\\Work\\Code\\Cpu.c",
                            "C:\\Work\\Code\\Io\\Types.h", "C:\\Work\\Code\\Notes.txt"};
    // Const.lib gets no node in this selection, while Rt.lib in the next one becomes a node of
    // kind 9.
    driver.lists[0x6] = {"C:\\Work\\Code\\Pwm1.c", "C:\\Work\\Code\\Const.lib"};
    driver.lists[0x4000] = {"D:\\Vendor\\Start.asm", "D:\\Vendor\\Rt.lib"};
    project.AddGeneratedModules();
    EXPECT_EQ(Nodes(12), (std::vector<std::string>{"Cpu:1", "Io\\Types:0"}));
    EXPECT_EQ(Nodes(13), (std::vector<std::string>{"Pwm1:1"}));
    // Rt stands before Start although the driver reports it second, so the nodes need not keep the
    // driver's order.
    EXPECT_EQ(Nodes(14), (std::vector<std::string>{"D:\\Vendor\\Rt:9", "D:\\Vendor\\Start:2"}));
    // Kept to compare identity: equal names alone would not show whether a node was deleted and
    // made anew.
    const TPrjNode* cpuNode = project.NodeList(12).front().get();

    project.AddGeneratedModules(); // the same files: no further node, the old ones stay
    EXPECT_EQ(Nodes(12), (std::vector<std::string>{"Cpu:1", "Io\\Types:0"}));
    EXPECT_EQ(project.NodeList(12).front().get(), cpuNode);

    // Cpu.c remains, Types.h is gone and Main.c is new, so a single call has to keep, remove and
    // add nodes. The erased entry answers with no files, and list 13 loses its node.
    driver.lists[0x3000] = {"C:\\Work\\Code\\Cpu.c", "C:\\Work\\Code\\Main.c"};
    driver.lists.erase(0x6);
    project.AddGeneratedModules();
    EXPECT_EQ(Nodes(12), (std::vector<std::string>{"Cpu:1", "Main:1"}));
    EXPECT_TRUE(Nodes(13).empty());
}

} // namespace
} // namespace ds
