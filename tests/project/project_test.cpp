/*
 * Checks how a project keeps its nodes and passes changes on to beans, undo steps, template runs
 * and the Errors window. The cases add nodes to a test project and then drive it through loads,
 * renames, deletions, undo or generation. Helper beans count the calls that reach them, so a case
 * usually clears the counters just before the step it measures. Undo needs a fixed order: Changed
 * names a step, and ProcessPendingRequests or the undo itself then saves the state. Environments,
 * drivers and beep handlers are installed globally and are taken out again by whoever set them.
 */
#include "project/project.h"

#include "project/bean.h"
#include "project/change_dependencies.h"
#include "project/configuration.h"
#include "project/cpu_other_connections.h"
#include "project/documentation.h"
#include "project/i_generation_driver.h"
#include "project/prj_user_folder.h"
#include "project/program.h"

#include "environment/generation_info.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"
#include "template/status_macro_owner.h"

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/undo_queue.h"

#include "items/hw_item_stand_ins.h"
#include "items/strg_items.h"

#include "items/items_test_support.h"
#include "platform/file_system.h"
#include "project/project_test_support.h"
#include "support/options_test_environment.h"
#include "support/recording_shell.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// A bean whose change script counts the beans of its type (recording the look in the
// dependency-recording mode) and answers what the test sets.
class TCountingBean final : public TBean {
public:
    // The result of the load is dropped because a type without a description is acceptable here;
    // the type name is what the counting and dependency cases need.
    TCountingBean(std::string_view type, TKS_Sts* owner) : TBean(type, owner) {
        (void)LoadDescription(); // no description: a placeholder of the type
    }
    // The call to DeviceTypeCount is what leaves a dependency record when GenerationMode is 1. The
    // record ties this bean to its own type name, so a later change among beans of that type runs
    // this script again.
    std::uint8_t RunChangeScriptFile(TInspItem*, std::string_view,
                                     std::optional<std::string_view>) override {
        ++runs;
        // The runs of a dependent's re-evaluation, apart from those of the bean's own checks.
        if (Owner()->TemplateRun.GenerationMode == 1) {
            ++recordingRuns;
        }
        (void)Owner()->MacroOwner->DeviceTypeCount(this);
        return answer;
    }
    // Gives the tests a way to put a bean into an error state directly, without building the item
    // or timing fault that would lead to it.
    void SetFlags(std::uint8_t bits) { SetErrorFlags(bits); }
    // Counts first and then hands over to the base, so the bean still behaves as a normal one
    // while it is watched.
    void ResetItems() override {
        ++resets;
        TBean::ResetItems();
    }
    int runs = 0;
    int resets = 0;
    // Grows only when the script runs in GenerationMode 1. Calls a test makes itself in that mode
    // count too, so it has to be zeroed after the recording phase.
    int recordingRuns = 0;
    // The script's return value. With 0 one run is enough; with 3 it asks to be run again, which
    // the project cuts off after 16 runs.
    std::uint8_t answer = 0;
};

// Shared setup of most cases: a test environment with its catalogue and one empty project.
// GoogleTest builds a new fixture for each case, so nodes and ids do not carry over.
class ProjectTest : public ::testing::Test {
protected:
    // Enables or disables the bean before it is added, because AddNode reacts to that state. The
    // project owns the bean afterwards, so the returned reference ends with DeleteAndFree, Clear
    // or Close.
    TCountingBean& AddCounting(std::string_view type, bool enabled) {
        auto bean = std::make_unique<TCountingBean>(type, &project.Status());
        bean->SetEnabled(enabled);
        return dynamic_cast<TCountingBean&>(*project.AddNode(std::move(bean)));
    }

    // Declared before the project and therefore destroyed after it, so the environment is still
    // there while the project takes its nodes down.
    test::TProjectEnv env;
    test::TTestProject project;
};

// The declarations of a bean follow the language: a new language or compiler makes every bean
// read them again.
TEST_F(ProjectTest, BeansReadTheirDeclarationsAgainInTheNewLanguage) {
    const std::string folder = JoinPath(DataFiles().UserRoot(), "Beans/Speaker");
    MakeDirectories(folder);
    // The declarations hold both spellings behind a condition on the Language symbol. Which one a
    // bean shows is thus settled when the description is read, not when the declaration is asked
    // for.
    WriteFileAtomic(JoinPath(folder, "Speaker.bean"),
                    "[Speaker]\n[Properties]\nPropertyCount=1\n"
                    "[Property]\nType=TCompNameItem\nName=N\nSymbol=DeviceName\n"
                    "DefaultValue=Spk\n[EndOfProperty]\n"
                    "[Methods]\nMethodCount=1\n"
                    "[Method]\nType=TMthdItem\nName=Beep\nSymbol=Beep\nTypeSpec=typeMethod\n"
                    "DefaultValue=yes\n[EndOfMethod]\n"
                    "[Declarations]\n%if Language = \"ANSIC\"\nvoid Beep(void);\n%else\n"
                    "procedure Beep;\n%endif\n[EndOfMethod]\n"
                    "[Events]\nEventCount=0\n[EndOfEvent]\n[_end_]\n");
    env.catalogue.beans.insert("Speaker");
    // Supplies the values of the typeMethod list that the method's TypeSpec names; it is set up
    // before the bean is created from the description.
    test::AddEnumSpec("typeMethod", {"yes", "no"});
    auto made = TBean::Create("Speaker", &project.Status());
    ASSERT_NE(made, nullptr);
    auto& bean = dynamic_cast<TBean&>(*project.AddNode(std::move(made)));
    // Language is not ANSIC yet, so the read took the else branch. Without this check the later
    // one could pass on a bean that had the C form from the start.
    ASSERT_NE(bean.GetMethodDeclaration(0).find("procedure Beep"), std::string::npos)
        << bean.GetMethodDeclaration(0);

    // Redefining the symbol is only half of the change; the reload that follows makes the existing
    // bean evaluate the condition again and pick the C form.
    project.Status().MacroProcessor->RedefineGlobal("Language", "ANSIC");
    project.ReloadBeanDescriptions();
    EXPECT_NE(bean.GetMethodDeclaration(0).find("void Beep(void)"), std::string::npos)
        << bean.GetMethodDeclaration(0);
}

// Lookups by id and by name take further arguments that narrow the search, so an existing node can
// still be answered with null.
TEST_F(ProjectTest, FindsNodesByIdAndName) {
    TComp* cpu = dynamic_cast<TComp*>(
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    ASSERT_NE(cpu, nullptr);
    // Nothing selected this CPU explicitly: the first enabled CPU bean added to a project without
    // a target becomes the target.
    EXPECT_EQ(project.TargetCpuBean(), cpu);
    auto configuration = std::make_unique<TConfiguration>(&project.Status());
    // Read before the move, since the unique_ptr is empty once AddNode has taken the
    // configuration.
    const std::int32_t configurationId = configuration->GetId();
    project.AddNode(std::move(configuration));
    TCountingBean& bean = AddCounting("Cnt", true);
    bean.SetName("Counter");
    EXPECT_EQ(project.FindNodeById(4, cpu->GetId()), cpu);
    EXPECT_EQ(project.FindNodeById(2, bean.GetId()), &bean);
    // The id belongs to a configuration in the project, yet the search with 1 as first argument
    // does not find it. A matching id alone is not enough.
    EXPECT_EQ(project.FindNodeById(1, configurationId), nullptr);
    // Zero is not the id of a node; the project also uses it for no CPU, as a configuration's
    // TargetCPU does.
    EXPECT_EQ(project.FindNodeById(4, 0), nullptr);
    // The bean is named "Counter" and found as "counter", so letter case does not matter. The last
    // argument matters too: the enabled bean is found with 1 and not with 0.
    EXPECT_EQ(project.FindNodeByName("counter", AllNodeListsMask, 1), &bean);
    EXPECT_EQ(project.FindNodeByName("counter", AllNodeListsMask, 0), nullptr);
    bean.SetEnabled(false);
    EXPECT_EQ(project.FindNodeByName("Counter", AllNodeListsMask, 2), nullptr);
    // A second enabled CPU bean comes in disabled and leaves the target CPU.
    TComp* second = dynamic_cast<TComp*>(
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    EXPECT_FALSE(second->GetEnabled());
    EXPECT_EQ(project.TargetCpuBean(), cpu);
}

// A bean that counts what the renames of other beans ask of it: its name, its links and checks.
class TNameWatchingBean final : public TBean {
public:
    // Needs the Watched description on disk and in the catalogue before it is constructed;
    // otherwise the expectation inside the constructor fails.
    explicit TNameWatchingBean(TKS_Sts* owner) : TBean("Watched", owner) {
        EXPECT_TRUE(LoadDescription());
    }
    // Counts how often the bean is asked for its name. A rename that leaves this at zero has
    // decided without asking the bean, which is the point of the measurement.
    [[nodiscard]] std::string GetName() const override {
        ++nameReads;
        return TBean::GetName();
    }
    // Called on a bean so that it can update links to the renamed component. The count shows
    // whether the walk reached this bean, whether or not it held such a link.
    void RenameLinkedBean(TComp* component, std::string_view oldName,
                          std::string_view newName) override {
        ++linkWalks;
        TBean::RenameLinkedBean(component, oldName, newName);
    }
    void Check() override {
        ++checks;
        TBean::Check();
    }
    // Mutable because GetName is const and still has to count.
    mutable int nameReads = 0;
    int linkWalks = 0;
    int checks = 0;
};

// A rename asks the other beans only when one may carry the old or the new name (a project read
// renames every bean it makes, so asking all of them at each rename made reading quadratic);
// a bean of either name is still checked, and the links still follow a name met without case.
TEST_F(ProjectTest, ARenameAsksOtherBeansOnlyWhenOneMayCarryEitherName) {
    const std::string folder = JoinPath(DataFiles().UserRoot(), "Beans/Watched");
    MakeDirectories(folder);
    WriteFileAtomic(JoinPath(folder, "Watched.bean"),
                    "[Watched]\n[Properties]\nPropertyCount=1\n"
                    "[Property]\nType=TCompNameItem\nName=N\nSymbol=DeviceName\n"
                    "DefaultValue=W\n[EndOfProperty]\n"
                    "[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n");
    env.catalogue.beans.insert("Watched");
    std::vector<TNameWatchingBean*> beans;
    // Each bean gets its name before it joins the project, so the three begin with distinct names
    // and no clash among them.
    for (const char* name : {"Moved", "Second", "Third"}) {
        auto made = std::make_unique<TNameWatchingBean>(&project.Status());
        made->SetEnabled(true);
        (void)made->SetDeviceName(name);
        // The project owns the beans; this list only borrows them, in the order Moved, Second,
        // Third, which the indexes below rely on.
        beans.push_back(dynamic_cast<TNameWatchingBean*>(project.AddNode(std::move(made))));
        ASSERT_NE(beans.back(), nullptr);
    }
    TNameWatchingBean& moved = *beans[0];
    // Adding and naming the beans moves the counters as well, so they are cleared before each
    // rename and then show that one rename alone.
    const auto reset = [&beans] {
        for (TNameWatchingBean* bean : beans) {
            bean->nameReads = 0;
            bean->linkWalks = 0;
            bean->checks = 0;
        }
    };
    reset();
    (void)moved.SetDeviceName("Fresh");
    // From "Moved" to "Fresh" touches neither "Second" nor "Third". The other two beans must be
    // left entirely alone, even for reading their names.
    for (const TNameWatchingBean* other : {beans[1], beans[2]}) {
        EXPECT_EQ(other->nameReads, 0);
        EXPECT_EQ(other->linkWalks, 0);
        EXPECT_EQ(other->checks, 0);
    }
    // The renamed bean still walks its own links once, because it may refer to itself by the old
    // name.
    EXPECT_EQ(moved.linkWalks, 1);

    // The name of the second bean: it is checked, the third is not.
    reset();
    (void)moved.SetDeviceName("Second");
    // The new name now equals that of the second bean, so this bean has to learn of the clash. The
    // third bean has neither the old nor the new name and is not checked.
    EXPECT_EQ(beans[1]->checks, 1);
    EXPECT_EQ(beans[2]->checks, 0);
    // Away from it again: the second is checked once more, now free of the clash.
    reset();
    (void)moved.SetDeviceName("Other");
    // Here the old name is the one that matches. Without a check on leaving a name, the second
    // bean would keep an error about a clash that is gone.
    EXPECT_EQ(beans[1]->checks, 1);

    // The third bean's name in other letter case is another name to the checks, not to the links.
    reset();
    (void)moved.SetDeviceName("THIRD");
    EXPECT_EQ(beans[2]->checks, 0);
    // Once some bean may carry one of the names, the link walk goes to the other beans as well.
    // That is why "Second" is walked too, although neither "Other" nor "THIRD" is its name.
    EXPECT_EQ(beans[2]->linkWalks, 1);
    EXPECT_EQ(beans[1]->linkWalks, 1);
}

TEST_F(ProjectTest, AddAndDeleteRefuseKindsWithoutAList) {
    auto folder = std::make_unique<TPrjUserFolder>(&project.Status(), BeansFolderKind);
    // Clearing the kind flag leaves the folder with a kind the project keeps no list for, so
    // AddNode has to throw instead of dropping the node silently.
    folder->SetKindFlag(false);
    EXPECT_THROW(project.AddNode(std::move(folder)), std::runtime_error);
    TCountingBean& bean = AddCounting("Cnt", true);
    const std::string name = bean.GetName();
    EXPECT_TRUE(project.DeleteAndFree(&bean));
    EXPECT_EQ(project.GetBeanCount(), 0);
    // Adding and deleting by themselves leave no undo caption; a step gets its caption from
    // Changed, which this case does not call.
    EXPECT_EQ(project.Status().UndoQueue->UndoCaption(), "");
}

// A new enabled bean has its items reset, except while a temporary CPU stands in for the target.
TEST_F(ProjectTest, ANewBeansItemsAreResetUnlessATemporaryCpuStandsIn) {
    const std::unique_ptr<TComp> temporary =
        CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    // The resets adding a bean of a described type makes.
    const auto resetsOfAdding = [this](bool enabled) {
        auto bean = std::make_unique<TCountingBean>("NoticeLamp", &project.Status());
        bean->SetEnabled(enabled);
        // Taken after SetEnabled, so that resets caused by enabling the bean are left out and the
        // difference shows only what AddNode did.
        const int before = bean->resets;
        return dynamic_cast<TCountingBean&>(*project.AddNode(std::move(bean))).resets - before;
    };
    project.SelectTemporaryCpu(temporary.get());
    EXPECT_EQ(resetsOfAdding(true), 0);
    project.ApplyPendingTargetCpu();
    EXPECT_EQ(resetsOfAdding(true), 1);
    EXPECT_EQ(resetsOfAdding(false), 0);
}

// Deleting a node that others depend on must leave no stale choice behind: the active
// configuration passes to another one, and ids of a deleted CPU are cleared.
TEST_F(ProjectTest, DeletingTheActiveConfigurationOrTargetCpu) {
    auto* cpu = dynamic_cast<TComp*>(
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    auto* first = dynamic_cast<TConfiguration*>(
        project.AddNode(std::make_unique<TConfiguration>(&project.Status())));
    auto* second = dynamic_cast<TConfiguration*>(
        project.AddNode(std::make_unique<TConfiguration>(&project.Status())));
    // A configuration remembers its CPU by id, not by pointer. The deletion therefore has to look
    // through the configurations to find those that name the bean.
    first->SetTargetCPU(cpu->GetId());
    project.SelectActiveConfiguration(second);
    EXPECT_TRUE(project.DeleteAndFree(second));
    // With the active configuration gone the remaining one takes over, so the project is not left
    // without an active configuration while it still has one.
    EXPECT_EQ(project.ActiveConfiguration(), first);
    EXPECT_TRUE(project.DeleteAndFree(cpu));
    EXPECT_EQ(project.TargetCpuBean(), nullptr);
    // Zero means that no CPU is chosen. A kept id would name a node that no longer exists.
    EXPECT_EQ(first->TargetCPU(), 0);
}

// The stamp counts modifications, but how it counts depends on whether generation is due. This
// case walks it through 1, 2 and 4.
TEST_F(ProjectTest, ModificationStampCounts) {
    project.SetNeedsGeneration(true);
    project.SetModifiedFlag(true);
    project.SetModifiedFlag(true);
    EXPECT_EQ(project.ModificationStamp(), 1); // out of date: counted once
    // Clearing the flag adds nothing to the stamp. It makes the next set a change from unmodified
    // to modified, which counts even while the project is out of date.
    project.SetModifiedFlag(false);
    project.SetModifiedFlag(true);
    EXPECT_EQ(project.ModificationStamp(), 2);
    // From here on the calls count although the flag is already set: two calls take the stamp from
    // 2 to 4.
    project.SetNeedsGeneration(false);
    project.SetModifiedFlag(true);
    project.SetModifiedFlag(true);
    EXPECT_EQ(project.ModificationStamp(), 4); // up to date: every call counts
}

TEST_F(ProjectTest, ChangedWhileLoadingRecordsNothing) {
    // Gives the queue room for steps, so that the empty caption at the end comes from the load
    // recording nothing.
    project.Status().UndoQueue->SetDepth(3);
    project.ProcessPendingRequests(); // the snapshot
    // The creation script's configuration is added while loading: no modification, no step.
    TTemplateInfo info;
    int cursor = 0;
    ASSERT_TRUE(project.LoadFromText(SplitLines("[Configuration]\nNodeName=A\n"), cursor, 0, info));
    // Reading nodes goes through the same project as editing, so loading has to hold back the
    // modified flag; otherwise a project just opened would count as changed.
    EXPECT_FALSE(project.Modified());
    EXPECT_EQ(project.Status().UndoQueue->UndoCaption(), "");
}

// Runs one rename through undo, redo and a redo with nothing left, with a queue of one step and
// with one of three. Depth 1 is the tight case, as undo and redo states must both fit.
TEST_F(ProjectTest, UndoAndRedoThroughChanged) {
    for (const int depth : {1, 3}) {
        SCOPED_TRACE(depth);
        test::TTestProject undoable;
        undoable.Status().UndoQueue->SetDepth(depth);
        undoable.ProcessPendingRequests();
        auto* configuration = dynamic_cast<TConfiguration*>(
            undoable.AddNode(std::make_unique<TConfiguration>(&undoable.Status())));
        configuration->SetName("Before");
        // Changed gives the step its name; the state itself is saved by the next
        // ProcessPendingRequests. Setting "After" before that call would put the new name into the
        // snapshot meant for "Before".
        undoable.Changed("Add configuration");
        undoable.ProcessPendingRequests(); // snapshot of "Before"
        configuration->SetName("After");
        undoable.Changed("Rename configuration");
        undoable.ProcessPendingRequests();
        EXPECT_EQ(undoable.Status().UndoQueue->UndoCaption(), "Rename configuration");
        // False undoes and true redoes. Afterwards the configuration is fetched from the project
        // again instead of through the earlier pointer, since an undo may put another node in its
        // place.
        undoable.UndoRedo(false);
        ASSERT_EQ(undoable.GetConfigurationCount(), 1);
        EXPECT_EQ(undoable.GetConfiguration(0)->GetName(), "Before");
        EXPECT_EQ(undoable.Status().UndoQueue->RedoCaption(), "Rename configuration");
        // A depth-1 queue needs a second slot to redo; the user's choice stays what it was.
        EXPECT_EQ(undoable.Status().UndoQueue->GetDepth(), depth);
        undoable.UndoRedo(true);
        ASSERT_EQ(undoable.GetConfigurationCount(), 1);
        EXPECT_EQ(undoable.GetConfiguration(0)->GetName(), "After");
        undoable.UndoRedo(true); // nothing to redo: only the beep
        EXPECT_EQ(undoable.GetConfiguration(0)->GetName(), "After");
    }
}

// Answers each selection of generated files with its own list.
class TProjectListingDriver final : public TRecordingGenerationDriver {
public:
    // The project asks once per group of files with a different flags value. A value without an
    // entry gets an empty list, because the map's index operator creates one.
    std::vector<std::string> getGeneratedFiles(const TProject&, unsigned flags) override {
        return lists[flags];
    }
    // Keyed by the exact flags value of the request, not by single bits: a list stored under 0x6
    // does not answer a request for 0x2.
    std::map<unsigned, std::vector<std::string>> lists;
};

// Projects with one node of every kind the project file keeps and, when asked, generated, bean
// and external module nodes of a listing driver.
class ProjectUndoTest : public ::testing::Test {
protected:
    ProjectUndoTest() {
        compiler.ModuleExt[0] = "h";
        compiler.ModuleExt[1] = "c";
        compiler.ModuleExt[2] = "asm";
        compiler.ModuleExt[9] = "lib";
        // The driver is a member of this fixture but is registered globally, so the destructor has
        // to unregister it.
        SetGenerationDriver(&driver);
    }

    // The files a generation wrote.
    void Generated() {
        // In the node lists that Shape prints, the files under 0x3000 fill kind 12, those under
        // 0x6 kind 13 and those under 0x4000 kind 14. With these lists the counts are 1, 1 and 2.
        driver.lists[0x3000] = {"C:\\Work\\Code\\Cpu.c"};
        driver.lists[0x6] = {"C:\\Work\\Code\\Pwm1.c"};
        driver.lists[0x4000] = {"D:\\Vendor\\Start.asm", "D:\\Vendor\\Rt.lib"};
    }
    // The body runs before the members are destroyed, so the driver is unregistered while it still
    // exists.
    ~ProjectUndoTest() override { SetGenerationDriver(nullptr); }

    // The project refers to the fixture's compiler description, so it must not outlive the
    // fixture; the cases keep it as a local. The first ProcessPendingRequests saves the empty
    // state as the base for undo.
    [[nodiscard]] std::unique_ptr<test::TTestProject> Make() {
        auto project = std::make_unique<test::TTestProject>();
        TKS_Sts& sts = project->Status();
        sts.Compiler = &compiler;
        sts.EventsDirAbs = "C:\\Work\\Code\\";
        sts.UndoQueue->SetDepth(8);
        project->ProcessPendingRequests();
        return project;
    }

    // Adds one folder, configuration, documentation and user program, which Shape shows as "1 1 1
    // 0 0 0 1 Before". The ASSERT inside leaves only this function, so the caller checks the shape
    // itself before going on.
    static void Fill(TProject& project) {
        TKS_Sts& sts = project.Status();
        project.AddNode(std::make_unique<TPrjUserFolder>(&sts, BeansFolderKind));
        project.AddNode(std::make_unique<TConfiguration>(&sts))->SetName("Before");
        auto documentation = std::make_unique<TDocumentation>(&sts);
        documentation->SetName("Notes.txt");
        project.AddNode(std::move(documentation));
        std::unique_ptr<TProgram> made = CreateProgramOfType("user", &sts);
        ASSERT_NE(made, nullptr);
        dynamic_cast<TUserProgram&>(*made).Setup(1, "Util", "");
        project.AddNode(std::move(made));
    }

    // The sizes of the node lists the project file and the generation fill, and the
    // configuration's name.
    [[nodiscard]] static std::string Shape(const TProject& project) {
        // Packs the sizes of seven lists and the first configuration's name into one string, so a
        // single comparison shows a lost or doubled node. An empty project gives seven zeros and
        // "none".
        std::string out;
        for (const int kind : {0, 1, 11, 12, 13, 14, 15}) {
            out += std::to_string(project.NodeList(kind).size()) + " ";
        }
        return out + (project.GetConfigurationCount() > 0 ? project.GetConfiguration(0)->GetName()
                                                          : std::string("none"));
    }

    test::TProjectEnv env;
    TCompilerDesc compiler;
    TProjectListingDriver driver;
};

// Undo restores a whole project state, so nodes of each kept kind must come back in the same
// number, including the generated ones. The rows cover this with and without generated nodes, and
// with the state saved before the undo or not.
TEST_F(ProjectUndoTest, UndoAndRedoKeepEveryNode) {
    struct TRow {
        std::string name;
        bool generatedNodes;
        bool idleStepBeforeUndo;
    };
    const std::vector<TRow> rows = {
        {"right_after_the_change", false, false},
        {"after_the_idle_step", false, true},
        {"generated_nodes_right_after_the_change", true, false},
        {"generated_nodes_after_the_idle_step", true, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The driver is shared by the rows, so lists filled for an earlier row would otherwise
        // give later rows generated nodes they do not expect.
        driver.lists.clear();
        const auto project = Make();
        Fill(*project);
        if (row.generatedNodes) {
            Generated();
            project->AddGeneratedModules();
        }
        project->Changed("Add nodes");
        project->ProcessPendingRequests();
        const std::string nodes = row.generatedNodes ? "1 1 1 1 1 2 1 " : "1 1 1 0 0 0 1 ";
        ASSERT_EQ(Shape(*project), nodes + "Before");
        project->GetConfiguration(0)->SetName("After");
        project->Changed("Rename configuration");
        // Without this step the renamed state has not been saved when the undo starts. The undo
        // must then save it first, or the redo below could not bring back "After".
        if (row.idleStepBeforeUndo) {
            project->ProcessPendingRequests();
        }
        const TUndoQueue& queue = *project->Status().UndoQueue;
        project->UndoRedo(false);
        EXPECT_EQ(Shape(*project), nodes + "Before");
        EXPECT_EQ(queue.RedoCaption(), "Rename configuration");
        project->UndoRedo(true);
        EXPECT_EQ(Shape(*project), nodes + "After");
        // After the redo the rename is the step to undo again and nothing is left to redo, so the
        // queue's position matches the restored state.
        EXPECT_EQ(queue.UndoCaption(), "Rename configuration");
        EXPECT_EQ(queue.RedoCaption(), "");
        project->UndoRedo(false);
        EXPECT_EQ(Shape(*project), nodes + "Before");
        // The second undo lands on the same state as the first, and the step before it, "Add
        // nodes", is next in line.
        EXPECT_EQ(queue.UndoCaption(), "Add nodes");
    }
}

// Generated nodes mirror what the driver lists and are not edits, so rebuilding them must leave
// the modified flag and the undo queue alone.
TEST_F(ProjectUndoTest, RebuildingGeneratedNodesRecordsNothing) {
    const auto project = Make();
    Generated();
    project->AddGeneratedModules();
    ASSERT_EQ(Shape(*project), "0 0 0 1 1 2 0 none");
    // The next generation wrote other files: the nodes of the old ones go.
    driver.lists[0x3000] = {"C:\\Work\\Code\\Main.c"};
    // No files under 0x6 any more: the bean module count must drop from 1 to 0 instead of keeping
    // the old node.
    driver.lists[0x6].clear();
    driver.lists[0x4000] = {"D:\\Vendor\\Rt.lib"};
    project->AddGeneratedModules();
    // Main.c replaces Cpu.c, so that count stays at 1, and the external modules fall from 2 to 1
    // because Start.asm is no longer listed.
    EXPECT_EQ(Shape(*project), "0 0 0 1 0 1 0 none");
    EXPECT_FALSE(project->Modified());
    EXPECT_EQ(project->Status().UndoQueue->UndoCaption(), "");
}

TEST_F(ProjectTest, CloseLeavesAnEmptyProjectOutOfDate) {
    test::TOptionsTestEnvironment environment;
    // The environment is a local object registered globally, so it has to be taken out at the end
    // of the case before it is destroyed.
    SetProjectEnvironment(&environment);
    project.Status().GenerationContents->GenProjectName = "Demo";
    project.Status().GenerationContents->GenProjectDirText = "/p/";
    project.Status().ProjectName = "Demo.ks";
    project.AddNode(std::make_unique<TConfiguration>(&project.Status()));
    AddCounting("Cnt", true);
    // A value far from the expected one, so the 1 after closing shows that the stamp starts anew
    // and does not count on from 9.
    project.SetModificationStamp(9);
    EXPECT_TRUE(project.Close(true));
    EXPECT_EQ(project.ModificationStamp(), 1);
    EXPECT_EQ(project.Status().ProjectName, "");
    EXPECT_TRUE(project.GetNeedsGeneration());
    EXPECT_FALSE(project.Modified());
    EXPECT_EQ(project.GetBeanCount(), 0);
    // Ids start again at 1, so the next project in this record numbers its nodes as a new one
    // does.
    EXPECT_EQ(project.Status().NodeIdCounter, 1);
    // The next project saved in this record writes no generation of this one.
    EXPECT_EQ(project.Status().GenerationContents->GenProjectName, "");
    EXPECT_EQ(project.Status().GenerationContents->GenProjectDirText, "");
    SetProjectEnvironment(nullptr);
}

// The directory is cut from the path to get the node's name, and a file already listed is not
// added twice.
TEST_F(ProjectTest, MarkGeneratedDocumentationNamesRelativeToTheDocumentationDirectory) {
    project.Status().DocDirAbs = "/p/DOC/";
    project.MarkGeneratedDocumentation("/p/DOC/Made.txt");
    // Differs from the first call only in letter case, in the directory as well as in the file
    // name. Both must be matched without case, or one file would get two nodes.
    project.MarkGeneratedDocumentation("/p/doc/made.TXT");
    ASSERT_EQ(project.GetDocumentationCount(), 1);
    EXPECT_EQ(project.GetDocumentation(0)->GetName(), "Made.txt");
    // An empty documentation directory cuts nothing and ends.
    project.Status().DocDirAbs.clear();
    project.MarkGeneratedDocumentation("Other.txt");
    EXPECT_EQ(project.GetDocumentationCount(), 2);
}

// --- change dependencies
// ---------------------------------------------------------------------------

TEST_F(ProjectTest, CountingScriptRunsAgainWhenABeanOfItsTypeIsEnabled) {
    TCountingBean& counter = AddCounting("Cnt", true);
    TCountingBean& other = AddCounting("Cnt", false);
    // Mode 1 makes the questions a script asks leave dependency records. Outside this mode the
    // same calls answer without recording.
    project.Status().TemplateRun.GenerationMode = 1;
    (void)counter.RunChangeScriptFile(nullptr, {}, std::nullopt);
    (void)counter.RunChangeScriptFile(nullptr, {}, std::nullopt);
    project.Status().TemplateRun.GenerationMode = 0;
    ASSERT_EQ(project.Dependencies().size(), 1U); // a second look adds no duplicate
    // The two recording runs above counted as well, so the counter is cleared to see only what
    // enabling the other bean starts.
    counter.recordingRuns = 0;
    // The other bean has the type "Cnt" that the counter asked about. Enabling it changes the
    // answer, so the counter's script has to run again, once.
    project.EnableDisableBean(other, true);
    EXPECT_EQ(counter.recordingRuns, 1);
    // A script that keeps asking to run again is run 16 times.
    counter.answer = 3;
    counter.recordingRuns = 0;
    project.EnableDisableBean(other, false);
    EXPECT_EQ(counter.recordingRuns, 16);
    // Deleted, its records go; nothing runs on its behalf.
    EXPECT_FALSE(project.Dependencies().empty());
    EXPECT_TRUE(project.DeleteAndFree(&counter));
    EXPECT_TRUE(project.Dependencies().empty());
    project.EnableDisableBean(other, true);
    // The enabled bean made no records itself, and the counter's are gone, so the change starts no
    // script in the recording mode.
    EXPECT_EQ(other.recordingRuns, 0);
}

TEST_F(ProjectTest, AnswersABeansReCheck) {
    const auto add = [&](bool enabled) {
        auto bean = TBean::Create("PulseTally", &project.Status());
        bean->SetEnabled(enabled);
        return dynamic_cast<TBean*>(project.AddNode(std::move(bean)));
    };
    TBean* changed = add(true);
    TBean* other = add(true);
    TBean* disabled = add(false);
    ASSERT_TRUE(changed != nullptr && other != nullptr && disabled != nullptr);
    for (TBean* bean : {changed, other, disabled}) {
        bean->SetNeedsCheck(true);
    }
    // The bean given first is left out, as it is the one being edited. Of the others the enabled
    // one loses its mark, while the disabled one keeps its mark for when it is enabled.
    project.UpdateBeanErrorStates(changed, false, true);
    EXPECT_TRUE(changed->NeedsCheck());
    EXPECT_FALSE(other->NeedsCheck());
    EXPECT_TRUE(disabled->NeedsCheck());
    TCountingBean& counting = AddCounting("Cnt", true);
    // Two bits are set so that the check tells clearing the timing bit from clearing all the
    // flags.
    counting.SetFlags(TBeanError::Error | TBeanError::Timing);
    project.ClearTimingErrors();
    EXPECT_EQ(counting.ErrorFlags(), TBeanError::Error);
    // Tree updates nest and an unmatched end does not go below zero.
    project.BeginUpdate();
    project.BeginUpdate();
    // Two begins and one end leave the lock at 1, so an inner update cannot release the outer one.
    project.EndUpdate();
    EXPECT_EQ(project.UpdateLock(), 1);
    project.EndUpdate();
    project.EndUpdate();
    EXPECT_EQ(project.UpdateLock(), 0);
}

// The timing build clears its own group only, and a bean still in error after a re-check is
// listed once more: the Errors window then counts what the check found.
TEST_F(ProjectTest, TimingAndErrorStateUpdatesKeepTheBeansErrorsListed) {
    TCountingBean& counting = AddCounting("Cnt", true);
    (void)counting.SetDeviceName("Cnt1");
    counting.SetFlags(TBeanError::ItemError);
    // Puts the bean's own entry into the list from its flags; the timing entry below goes into a
    // separate group, so one can be cleared without the other.
    counting.ReportGeneralError();
    IErrorReport& errors = project.Status().ErrorReport();
    errors.AddGroupMessage(mfError, "Timing settings", "Invalid source clock");
    const std::vector<std::string> beanError = {"Cnt1: ERROR: " + TBean::GeneralErrorText()};
    project.ClearTimingErrors();
    EXPECT_EQ(test::TProjectEnv::Reported(project.Status()), beanError);
    // Null leaves no bean out. The bean's entry must appear exactly once afterwards, neither lost
    // by the re-check nor doubled next to the old one.
    project.UpdateBeanErrorStates(nullptr, true, false);
    EXPECT_EQ(test::TProjectEnv::Reported(project.Status()), beanError);
}

// A bean whose change script asks, in the dependency-recording mode, which bean owns a device.
class TAskingBean final : public TBean {
public:
    TAskingBean(TKS_Sts* owner, std::string device)
        : TBean("Asking", owner), m_device(std::move(device)) {
        (void)LoadDescription(); // no description: a placeholder of the type
    }
    // The record names the asker, the bean "Clock1" and the device. The name must equal the
    // DefaultValue of the Clock description used in the case below, or the record would not lead
    // to that bean.
    std::uint8_t RunChangeScriptFile(TInspItem*, std::string_view,
                                     std::optional<std::string_view>) override {
        if (Owner()->TemplateRun.GenerationMode == 1) {
            ++recordingRuns;
            Owner()->MacroOwner->RecordChangeDependency(this, "Clock1", m_device);
        }
        // Zero asks for no further run, so one change gives exactly one more count.
        return 0;
    }
    int recordingRuns = 0;

private:
    std::string m_device;
};

TEST_F(ProjectTest, EditingTheOwnersItemOfTheDeviceRunsTheAskersScriptAgain) {
    RegisterHwItemStandIns();
    const std::string folder = JoinPath(DataFiles().UserRoot(), "Beans/Clock");
    MakeDirectories(folder);
    WriteFileAtomic(
        JoinPath(folder, "Clock.bean"),
        "[Clock]\nDescription=Clock\nVersion=01.00\n[Options]\n[Properties]\nPropertyCount=2\n"
        "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Clock1\n"
        "[Property]\nType=TCntrItem\nName=Timer\nSymbol=Timer\nDefaultValue=TMR0\n"
        "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n");
    env.catalogue.beans.insert("Clock");
    auto made = TBean::Create("Clock", &project.Status());
    ASSERT_NE(made, nullptr);
    // Enabled before it is added, so that it can hold TMR0 by the time the other bean asks who
    // owns the device.
    made->SetEnabled(true);
    auto& clock = dynamic_cast<TBean&>(*project.AddNode(std::move(made)));
    ASSERT_EQ(clock.GetDeviceName(), "Clock1");
    TInspItem* timer = clock.FindItem("Timer");
    ASSERT_NE(timer, nullptr);
    auto& asking = dynamic_cast<TAskingBean&>(
        *project.AddNode(std::make_unique<TAskingBean>(&project.Status(), "TMR0")));
    asking.SetEnabled(true);
    project.Status().TemplateRun.GenerationMode = 1;
    (void)asking.RunChangeScriptFile(nullptr, {}, std::nullopt);
    project.Status().TemplateRun.GenerationMode = 0;
    ASSERT_EQ(project.Dependencies().size(), 1U);
    // The bean's name and the device were resolved to the one item that uses the device, so the
    // record hangs on Timer and not on the whole Clock bean.
    EXPECT_EQ(project.Dependencies().front()->ItemKey(), timer);

    // Another item of the owner changes nothing for the asker; the one using the device does.
    asking.recordingRuns = 0;
    project.InspectorItemChanged(&clock, nullptr, clock.FindItem("DeviceName"));
    EXPECT_EQ(asking.recordingRuns, 0);
    project.InspectorItemChanged(&clock, nullptr, timer);
    EXPECT_EQ(asking.recordingRuns, 1);
}

// Matches tells whether a changed bean concerns a record; Refers tells whether the record points
// at a bean and so must go when that bean is deleted.
TEST_F(ProjectTest, DependencyRecordsMatchTheirKind) {
    TCountingBean& owner = AddCounting("Cnt", true);
    TCountingBean& target = AddCounting("Other", true);
    const auto byType = TChgDependency::CreateForItem(owner, "Other");
    const auto byOwner = TChgDependency::CreateForComponent(owner, nullptr, target);
    EXPECT_TRUE(byType->Matches(target));
    EXPECT_FALSE(byType->Matches(owner));
    EXPECT_TRUE(byOwner->Matches(target));
    EXPECT_TRUE(byOwner->Refers(target));
    // A record by type keeps just the type name "Other". The target matches through its type, but
    // its deletion leaves the record usable.
    EXPECT_FALSE(byType->Refers(target));
    EXPECT_TRUE(byType->Refers(owner));
}

// --- CPU other connections
// --------------------------------------------------------------------------

TEST_F(ProjectTest, OtherConnectionsKeepTheirPins) {
    TKS_Sts& sts = project.Status();
    ASSERT_EQ(sts.OtherConnections.size(), 10U);
    TCpuOtherConnections& gnd = sts.OtherConnection(14);
    EXPECT_EQ(gnd.GetTypeName(), "GND");
    gnd.AddPin(3);
    // Adding the same pin again changes nothing, so repeated entries do not use up room in the
    // list.
    gnd.AddPin(3);
    EXPECT_EQ(gnd.Pins(), (std::vector<std::uint16_t>{3}));
    EXPECT_EQ(gnd.GetConnectionText(3, ""), "Ground");
    TCpuOtherConnections& vcc = sts.OtherConnection(13);
    // Offers 65 different pins to a list that holds 64. The last one is dropped without an error,
    // and pin 64 stays at the end.
    for (std::uint16_t pin = 1; pin <= 65; ++pin) {
        vcc.AddPin(pin);
    }
    EXPECT_EQ(vcc.Pins().size(), 64U);
    EXPECT_EQ(vcc.Pins().back(), 64);
    vcc.AddExtraDevice("BUS", "The external bus");
    // An extra device brings a text of its own; a name that was not added, such as "OTHER", falls
    // back to the text of the connection's kind.
    EXPECT_EQ(vcc.GetConnectionText(0, "BUS"), "The external bus");
    EXPECT_EQ(vcc.GetConnectionText(0, "OTHER"), "Power supply or reference voltage");
    vcc.OnEnable(); // no target CPU: nothing to allocate
    vcc.Clear();
    EXPECT_TRUE(vcc.Pins().empty());
    EXPECT_TRUE(vcc.ExtraNames().empty());
    EXPECT_EQ(sts.NodeIdCounter, 1); // the connection nodes took no ids
}

// The connection acts as the owner of its pins in the CPU model: enabling takes them and disabling
// gives them back.
TEST_F(ProjectTest, OtherConnectionsAllocateTheirPinsInTheTargetCpu) {
    auto* cpu = dynamic_cast<test::TTestCpuBean*>(
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    ASSERT_NE(cpu, nullptr);
    TCpuOtherConnections& other = project.Status().OtherConnection(22);
    other.AddPin(1);
    // Pins are added by number but allocated by name, so the model is asked for the name to look
    // up the owner with.
    const std::string pin = cpu->Model().GetPinName(1);
    ASSERT_FALSE(pin.empty());
    other.OnEnable();
    int kind = 0;
    EXPECT_EQ(cpu->Model().GetDeviceOwner(pin, kind), &other);
    // Picks out of the given names the one that this connection holds; "x" is not among its pins.
    EXPECT_EQ(other.FindNameIn({"x", pin}), pin);
    other.OnDisable();
    EXPECT_EQ(cpu->Model().GetDeviceOwner(pin, kind), nullptr);
}

TEST_F(ProjectTest, EnvironmentOptionsAndCatalogueAnswersComeFromTheEnvironment) {
    test::TOptionsTestEnvironment environment;
    SetProjectEnvironment(&environment);
    environment.assignBeanNameToPrph = true;
    environment.autoConnectBean = true;
    environment.eventFromSharedBeansEnabled = false;
    // The first entry of the pair comes back as the base device and the second as the CPU whose
    // peripheral settings the template carries.
    environment.catalogueTemplates["Quiet"] = {"PulseTally", "Davez"};
    env.catalogue.familyVariants = {"NoticeLamp"};
    EXPECT_TRUE(project.AssignBeanNameToPrph());
    EXPECT_TRUE(project.AutoConnectBean());
    EXPECT_FALSE(project.EventFromSharedBeansEnabled());
    const auto templ = project.FindCatalogueTemplate("Quiet");
    ASSERT_TRUE(templ.has_value());
    EXPECT_EQ(templ->baseDevice, "PulseTally");
    EXPECT_EQ(templ->prphSettingsForCpu, "Davez");
    EXPECT_FALSE(project.FindCatalogueTemplate("Loud").has_value());
    ASSERT_TRUE(project.FindCatalogueBean("NoticeLamp").has_value());
    EXPECT_TRUE(project.FindCatalogueBean("NoticeLamp")->hasFamilyVariants);
    EXPECT_FALSE(project.FindCatalogueBean("PulseTally")->hasFamilyVariants);
    EXPECT_FALSE(project.FindCatalogueBean("Nowhere").has_value());
    SetProjectEnvironment(nullptr);
}

TEST_F(ProjectTest, IdentifiersAreCheckedByTheEnvironmentsRules) {
    test::TOptionsTestEnvironment environment;
    SetProjectEnvironment(&environment);
    TCompilerDesc compiler;
    // One keyword and a limit of eight characters are enough to reach each verdict: "Timer_1" has
    // 7 characters and passes, "LongerThan8" has 11 and does not.
    compiler.KeyWord = {"int"};
    compiler.IdentifierType = TIdentifierType::Ansi;
    compiler.IdentifierMaxLen = 8;
    project.Status().Compiler = &compiler;
    struct TRow {
        std::string name;
        std::string text;
        // Selects the rules: the row with 0 is tested as a file name, where "com1" is reserved,
        // and the rows with 1 as identifiers of the language.
        int kind;
        TIdentifierCheck verdict;
        std::string message;
    };
    const std::vector<TRow> rows = {
        {"plain", "Timer_1", 1, TIdentifierCheck::Ok, ""},
        {"reserved_file_name", "com1", 0, TIdentifierCheck::Error,
         "\"com1\" is OS reserved file name"},
        {"keyword", "int", 1, TIdentifierCheck::Warning, "identifier \"int\" is reserved keyword"},
        {"too_long", "LongerThan8", 1, TIdentifierCheck::Error,
         "identifier too long: \"LongerThan8\""},
        {"digit_first", "1abc", 1, TIdentifierCheck::Error, "incorrect first character: \"1\""},
        {"empty", "", 1, TIdentifierCheck::Error, "no identifier defined"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh for each row, so the empty text expected for a valid name cannot be hidden by the
        // message of the row before.
        std::string message;
        EXPECT_EQ(project.CheckIdentifier(row.text, row.kind, message), row.verdict);
        EXPECT_EQ(message, row.message);
    }
    // The description is a local of this case, while the project lives on in the fixture, so the
    // pointer has to be cleared first.
    project.Status().Compiler = nullptr;
    SetProjectEnvironment(nullptr);
}

TEST_F(ProjectTest, InheritedBeanIsSetUpAsANewBean) {
    TCountingBean& owner = AddCounting("Owner", true);
    // Declared before the inherited bean, which points back to it through InheritItem. Locals are
    // destroyed in reverse order, so the bean goes first.
    TStrgItem item(owner.PropertyList());
    const std::unique_ptr<TComp> bean = project.CreateInheritedBean("PulseTally", item);
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(bean->InheritItem(), &item);
    EXPECT_TRUE(bean->KindFlag());
    // The event module is filled in as for a bean the user adds, although this one is made on
    // behalf of an item.
    EXPECT_EQ(bean->GetEventModuleName(), "Events");
}

// An item of the CPU is imported only if it is both in the list of symbols and marked as visible
// in other beans; the three calls leave out one condition at a time and then meet both.
TEST_F(ProjectTest, ImportedCpuItemsAreTheListedOnesOtherBeansMayShow) {
    auto* cpu = dynamic_cast<test::TTestCpuBean*>(
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    ASSERT_NE(cpu, nullptr);
    TInspItem* name = cpu->PropertyList()->FindBySymbol("DeviceName");
    ASSERT_NE(name, nullptr);
    std::vector<TInspItem*> rows;
    std::vector<int> depths;
    project.AddImportedCpuItems({"DeviceName"}, 3, rows, depths, 2, false, 0, nullptr);
    EXPECT_TRUE(rows.empty()); // not visible in other beans
    name->setIsVisibleInOtherBeans(true);
    project.AddImportedCpuItems({"Other"}, 3, rows, depths, 2, false, 0, nullptr);
    EXPECT_TRUE(rows.empty());
    project.AddImportedCpuItems({"DeviceName"}, 3, rows, depths, 2, false, 0, nullptr);
    ASSERT_EQ(rows, std::vector<TInspItem*>{name});
    // Rows and depths grow side by side, with the depth at the index of its row. Here it is the 2
    // passed in the call.
    EXPECT_EQ(depths.front(), 2);
}

// Each step suspends the Errors window's display for a while; inside another suspension it
// must end only its own level, or every later message is lost.
TEST_F(ProjectTest, NestedDisplaySuspensionsEndWithTheOuterOne) {
    IErrorReport& errors = project.Status().ErrorReport();
    struct TRow {
        std::string name;
        std::function<void()> step;
    };
    const std::vector<TRow> rows = {
        {"bean_description_with_declarations",
         [&] { (void)TBean::Create("NoticeLamp", &project.Status()); }},
        {"catalogue_bean", [&] { (void)project.AddBean("NoticeLamp", "", false, false, false); }},
        {"project_read",
         [&] {
             int cursor = 0;
             TTemplateInfo info;
             (void)project.LoadFromText(SplitLines("[NoticeLamp:L1]\nCompNumb=9\n"), cursor, 0,
                                        info);
         }},
        {"clear", [&] { (void)project.Clear(false); }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Opens the outer suspension. The step then opens and closes one of its own, so after the
        // matching call below the display must be back on; a level left open by the step would
        // keep it off.
        errors.EnableDisplay(false);
        row.step();
        errors.EnableDisplay(true);
        EXPECT_TRUE(errors.DisplayEnabled());
        while (!errors.DisplayEnabled()) {
            errors.EnableDisplay(true); // the next row starts as the program does
        }
    }
}

// A bean's template run in the project names the bean's modules (the key of its time-stamp
// lines), knows the bean's methods and whether its module is kept as it is.
TEST_F(ProjectTest, TemplateRunOfABeanKnowsItsModulesMethodsAndWriteMode) {
    TCompilerDesc compiler;
    // Module index 0, asked for by ModuleFileName below, takes its extension from this entry,
    // which makes the expected name the device name plus ".h".
    compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Header)] = "h";
    project.Status().Compiler = &compiler;
    auto* tally = dynamic_cast<TBean*>(project.AddBean("PulseTally", "", false, false, false));
    ASSERT_NE(tally, nullptr);
    ITemplateHost& host = *project.Status().MacroOwner;
    EXPECT_EQ(host.ModuleFileName(tally, 0), tally->GetDeviceName() + ".h");
    std::vector<std::string> methods;
    for (int i = 0; i < tally->GetMethodCount(); ++i) {
        methods.push_back(tally->GetMethodName(i));
    }
    ASSERT_EQ(methods.size(), 2U);
    EXPECT_EQ(host.ComponentMethodNames(tally), methods);
    EXPECT_FALSE(host.KeepsModule(tally));
    // The same bean is asked before and after the change, so the answer follows its current write
    // mode and not one noted earlier.
    tally->SetGenCodeMode(TGenCodeMode::DontWrite);
    EXPECT_TRUE(host.KeepsModule(tally));

    TMacroProcessor& mp = *project.Status().MacroProcessor;
    mp.RedefineGlobal("TimeStamp", "now");
    // The first line switches the output to the interface section, so the stamp lands in the
    // header list as its first line. That gives the line index 0 checked below.
    const TTextLines lines = {"%INTERFACE", "/* %TimeStamp */"};
    TTextLines code;
    TTextLines header;
    std::vector<std::pair<std::string, std::size_t>> stamps;
    TMacroProcParam param;
    param.sourceName = "Stamp.drv";
    param.sourceLines = &lines;
    param.destination = &code;
    param.sections = {{"InterfaceSection", &header}};
    // Collects a file name and a line index for each line that contains the time stamp, so that
    // these lines can be told apart from real changes in a module.
    param.timeStampLines = &stamps;
    param.component = tally;
    mp.ProcessDriverFile(param);
    ASSERT_EQ(stamps.size(), 1U);
    // The key is split first, because it may hold a directory and only the module's own name is
    // settled by the bean.
    EXPECT_EQ(SplitFileName(stamps[0].first).name, tally->GetDeviceName() + ".h");
    EXPECT_EQ(stamps[0].second, 0U);
}

// %errorBeep in a project's run sounds the warning beep, or notes it while beeps are held.
TEST(ProjectTemplateHostTest, ErrorBeepSoundsUnlessBeepsAreHeld) {
    test::TTestProject project;
    test::BeepCount() = 0;
    SetWarningBeepHandler(&test::CountBeep);
    const TTextLines lines = {"%errorBeep", "x"};
    // The same run is made with beeps free and held. Free gives one beep and nothing pending; held
    // gives no beep but a note that one is due.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        test::BeepCount() = 0;
        project.Status().NoBeepCount = held ? 1 : 0;
        project.Status().BeepPending = false;
        TTextLines out;
        TMacroProcParam param;
        param.sourceName = "Beep.drv";
        param.sourceLines = &lines;
        param.destination = &out;
        project.Status().MacroProcessor->ProcessDriverFile(param);
        // The directive itself leaves no output line, so the text that follows it comes out alone.
        EXPECT_EQ(out, TTextLines{"x"});
        EXPECT_EQ(test::BeepCount(), held ? 0 : 1);
        EXPECT_EQ(project.Status().BeepPending, held);
    }
    project.Status().NoBeepCount = 0;
    SetWarningBeepHandler(nullptr);
}

// A template's library call with a window text and no window of the library's own keeps the
// main window busy under that text while it runs.
TEST(ProjectTemplateHostTest, LibraryCallKeepsTheMainWindowBusy) {
    test::TTestFolder install;
    install.Write("Libs/tpl_calls.so",
                  ReadFileBytes(JoinPath(DS_TEST_BINARY_DIR, "testlibs/tpl_calls.so")));
    // Makes the install folder a data root, so the template's relative library path is found
    // there. The path has a backslash and no extension, and still leads to tpl_calls.so.
    test::TTestDataRoots roots(install.Path());
    test::TRecordingShell shell;
    test::TTestProject project;
    // The line gives the window text, the library, the function and its argument. Upper turns abc
    // into ABC, which proves that the library really ran.
    const TTextLines lines = {"%launchDLL \"Converting\", Libs\\tpl_calls, Upper, abc"};
    TTextLines out;
    TMacroProcParam param;
    param.sourceName = "Call.drv";
    param.sourceLines = &lines;
    param.destination = &out;
    project.Status().MacroProcessor->ProcessDriverFile(param);
    EXPECT_EQ(out, TTextLines{"ABC"});
    EXPECT_EQ(shell.busyCaptions, std::vector<std::string>{"Converting"});
    // Depth 0 shows that the busy state was ended again after the call, not merely begun.
    EXPECT_EQ(shell.busyDepth, 0);
}

// A library with "SetFocus" brings its window forward while the main window is busy, and only
// during the call; one with "SetParent" gets the main window's handle and no busy state.
TEST(ProjectTemplateHostTest, LibraryWindowsFocusOrTakeTheMainWindowAsParent) {
    test::TTestFolder install;
    for (const char* lib : {"tpl_calls.so", "tpl_window.so"}) {
        install.Write(std::string("Libs/") + lib,
                      ReadFileBytes(JoinPath(DS_TEST_BINARY_DIR, std::string("testlibs/") + lib)));
    }
    test::TTestDataRoots roots(install.Path());
    test::TRecordingShell shell;
    shell.answerFocus = true;
    // Just its address is used, as a recognisable window handle; the value 0 has no meaning.
    int parentToken = 0;
    shell.mainWindowHandle = &parentToken;
    // Held open here, the library keeps what the call gave it after the run unloads it.
    void* window = dlopen(install.File("Libs/tpl_window.so").c_str(), RTLD_NOW);
    ASSERT_NE(window, nullptr) << dlerror();
    test::TTestProject project;
    // Runs a single template line with its own output list, so the two library calls cannot mix
    // their results.
    const auto run = [&](const std::string& line) {
        const TTextLines lines = {line};
        TTextLines out;
        TMacroProcParam param;
        param.sourceName = "Call.drv";
        param.sourceLines = &lines;
        param.destination = &out;
        project.Status().MacroProcessor->ProcessDriverFile(param);
        return out;
    };
    EXPECT_EQ(run("%launchDLL \"Converting\", Libs\\tpl_calls, Upper, abc"), TTextLines{"ABC"});
    EXPECT_EQ(shell.focusAnswers, std::vector<bool>{true});
    EXPECT_FALSE(shell.busyFocusSet);
    // Gives the library the main window as parent, so the busy captions must still hold only the
    // entry of the first call.
    EXPECT_EQ(run("%launchDLL \"Converting\", Libs\\tpl_window, Upper, abc"), TTextLines{"ABC"});
    EXPECT_EQ(shell.busyCaptions, std::vector<std::string>{"Converting"});
    // Looks the function up through the handle opened above. The loader shares one image per
    // library, so it reads the value that the template's call stored.
    const auto lastParent = reinterpret_cast<void* (*)()>(dlsym(window, "LastParent"));
    ASSERT_NE(lastParent, nullptr);
    EXPECT_EQ(lastParent(), &parentToken);
    dlclose(window);
}

} // namespace
} // namespace ds
