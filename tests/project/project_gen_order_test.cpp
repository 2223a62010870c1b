/*
 * Checks in what order a project generates its beans, which beans it leaves out because of error
 * flags, and when a requested re-check does its work. The fixture writes small bean descriptions
 * to the user's data folder and adds a test CPU; the tests then add beans whose dependencies they
 * set by hand. Expected orders are either spelled out or computed by a plain depth-first walk that
 * asks about every pair, so the project's faster walk can be compared with it. Beans, CPU and
 * error report are shared through one project, so what a test does first stays in force for its
 * later steps.
 */
#include "project/project.h"

#include "project/bean.h"
#include "project/comp.h"

#include "items/hw_item_stand_ins.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_level.h"

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "template/compiler_desc.h"

#include "project/project_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// A bean of one of the types written below: a name item and a compare channel, with dependency
// types and the beans it depends on given by the test.
class TOrderBean final : public TBean {
public:
    // The description is read from the user's Beans folder, so the type must be one of those the
    // fixture's constructor has written. A failed load marks the test as failed but lets it run
    // on.
    TOrderBean(std::string_view type, TKS_Sts* owner) : TBean(type, owner) {
        EXPECT_TRUE(LoadDescription());
    }
    [[nodiscard]] const std::vector<std::string>& DependencyTypes() const override {
        return dependencyTypes;
    }
    // Only counts the calls, so the dependency types a test has set survive a re-check, and the
    // count tells whether the re-check did any work.
    void ScanDependencyTypes() override { ++scans; }
    // Each question is counted, even one answered by the base class, so a test can bound how often
    // the order asks. The links given by the test add to those the bean has of its own.
    [[nodiscard]] bool DependsOn(const TComp& other) const override {
        ++asked;
        return dependsOn.count(&other) != 0 || TBean::DependsOn(other);
    }
    // Has to name the same beans as DependsOn. The order asks only about beans that are named, so
    // a link known to DependsOn alone could go unnoticed. The set sorts by address, so the
    // sequence of the added targets means nothing.
    [[nodiscard]] std::vector<const TComp*> DependencyTargets() const override {
        std::vector<const TComp*> targets = TBean::DependencyTargets();
        targets.insert(targets.end(), dependsOn.begin(), dependsOn.end());
        return targets;
    }
    void SetFlags(std::uint8_t bits) { AddErrorFlags(bits); }
    // The item is dereferenced unchecked: OrderDescription gives each type a property with the
    // symbol Channel, so the lookup succeeds once the description is loaded.
    [[nodiscard]] TInspItem& Channel() const { return *FindItem("Channel"); }

    std::vector<std::string> dependencyTypes;
    std::set<const TComp*> dependsOn;
    int scans = 0;
    // Mutable because DependsOn is const and still has to count.
    mutable int asked = 0;
};

// The events block of a description: with an event module, one event selected.
std::string EventsBlock(std::string_view module) {
    // The fixture's constructor looks for exactly this text in the CPU description in order to
    // replace it, so it must match the block there letter for letter.
    if (module.empty()) {
        return "[Events]\nEventCount=0\n";
    }
    // The first event item holds the module's name, the second is the selected event. Its
    // handler's name is built from the module: "DeltaEvents" gives "DeltaEvents_OnTick".
    return "[Events]\nEventCount=2\n[Event]\nType=TStrgItem\nName=Event module\n"
           "Symbol=EventModule\nDefaultValue=" +
           std::string(module) +
           "\n[Event]\nType=TEvntItem\nName=OnTick\nSymbol=OnTick\nDefaultValue=Yes\n"
           "GrupItemCount=1\n[GrupItem]\nType=TEvntName\nName=Handler\nSymbol=OnTickName\n"
           "DefaultValue=" +
           std::string(module) + "_OnTick\n[EndOfEvent]\n";
}

// A name item and a compare channel; "Delta" uses an event, "Isr" names an interrupt handler.
// "Over" has an overflow test channel (a kind of compare channel), "Cntr" a counter instead.
std::string OrderDescription(std::string_view type) {
    const bool isr = type == "Isr";
    const std::string channel = type == "Over"   ? "TOverFlowTestItem"
                                : type == "Cntr" ? "TCntrItem"
                                                 : "TCfpiItem";
    // PropertyCount has to agree with the property blocks that follow: a name and a channel make
    // 2, and the interrupt handler of "Isr" makes 3. The bean's name defaults to its type, which
    // is why the expected orders can list type names.
    return "[" + std::string(type) +
           "]\nDescription=Order\nVersion=01.00\n[Options]\n[Properties]\nPropertyCount=" +
           (isr ? "3" : "2") +
           "\n[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\n"
           "DefaultValue=" +
           std::string(type) + "\n[Property]\nType=" + channel +
           "\nName=Channel\nSymbol=Channel\nDefaultValue=\n" +
           (isr ? "[Property]\nType=TEvntName\nName=ISR\nSymbol=Isr\nDefaultValue=Isr_Handler\n"
                  "IdentType=INTR\n"
                : "") +
           "[EndOfProperty]\n[Methods]\nMethodCount=0\n" +
           EventsBlock(type == "Delta" ? "DeltaEvents" : "") + "[_end_]\n";
}

class ProjectGenOrderTest : public ::testing::Test {
protected:
    ProjectGenOrderTest() {
        RegisterHwItemStandIns();
        // The test CPU with an event module of its own.
        std::string cpuText(test::CpuDescription);
        const std::string noEvents = EventsBlock("");
        // If the empty events block were not found, find would return npos and replace would throw
        // std::out_of_range, so a changed CPU description shows up here at once.
        cpuText.replace(cpuText.find(noEvents), noEvents.size(),
                        "[Events]\nEventCount=1\n[Event]\nType=TStrgItem\nName=Event module\n"
                        "Symbol=EventModule\nDefaultValue=CpuEvents\n[EndOfEvent]\n");
        WriteFileAtomic(JoinPath(DataFiles().UserRoot(), "CPUs/Davez/Davez.bean"), cpuText);
        for (std::string_view type : {"Alpha", "Beta", "Gamma", "Delta", "Isr", "Over", "Cntr"}) {
            const std::string folder =
                JoinPath(DataFiles().UserRoot(), "Beans/" + std::string(type));
            MakeDirectories(folder);
            WriteFileAtomic(JoinPath(folder, std::string(type) + ".bean"), OrderDescription(type));
            env.catalogue.beans.insert(std::string(type));
        }
        // The CPU is created only after its changed description has been written, otherwise it
        // would lack the event module. The project takes the node over; cpu is a plain pointer
        // into it.
        cpu = dynamic_cast<test::TTestCpuBean*>(
            project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
        project.SetTargetCpu(cpu);
    }

    // The project owns the bean and the test keeps a reference to it. A node of another class
    // would make the cast throw std::bad_cast.
    TOrderBean& Add(std::string_view type) {
        return dynamic_cast<TOrderBean&>(
            *project.AddNode(std::make_unique<TOrderBean>(type, &project.Status())));
    }
    // The list starts with the CPU in it on purpose. No expected order names the CPU, so a call
    // that appended to the list instead of filling it anew would fail the tests. An empty message
    // means that beans left out for their errors are not reported.
    std::vector<std::string> Order(bool allEnabled, std::optional<std::string_view> message = {}) {
        std::vector<TComp*> list{cpu};
        project.OrderBeansByDependency(list, message, allEnabled);
        std::vector<std::string> names;
        for (const TComp* comp : list) {
            names.push_back(comp->GetDeviceName());
        }
        return names;
    }
    // The entries of the Errors window that contain the text.
    [[nodiscard]] std::vector<std::string> Reported(std::string_view text) const {
        std::vector<std::string> found;
        for (std::string& entry : test::TProjectEnv::Reported(project.Status())) {
            if (entry.find(text) != std::string::npos) {
                found.push_back(std::move(entry));
            }
        }
        return found;
    }

    // Declared before the project, so it is built first and destroyed last; the constructor's body
    // also writes its files through it.
    test::TProjectEnv env;
    test::TTestProject project;
    test::TTestCpuBean* cpu = nullptr;
};

// Alpha is visited first and leads to Beta, which leads back to Alpha while Alpha is still
// unfinished. That is the cycle, reported once with Alpha's device name and type name. Beta is
// then finished first, which gives Beta, Alpha.
TEST_F(ProjectGenOrderTest, MutualDependencyTypesReportTheFirstBeanOnceAndPlaceItLast) {
    TOrderBean& a = Add("Alpha");
    TOrderBean& b = Add("Beta");
    a.dependencyTypes = {"beta"}; // letter case ignored
    b.dependencyTypes = {"Alpha"};
    EXPECT_EQ(Order(true), (std::vector<std::string>{"Beta", "Alpha"}));
    EXPECT_EQ(Reported("cyclic"),
              std::vector<std::string>{"Dadarev Studio: INTERNAL ERROR: Invalid/cyclic bean "
                                       "dependency in bean \"Alpha/Alpha\"."});
    // The active beans alone follow no dependency types.
    EXPECT_EQ(Order(false), (std::vector<std::string>{"Alpha", "Beta"}));
}

TEST_F(ProjectGenOrderTest, MustFollowRows) {
    TOrderBean& device = Add("Alpha");
    TOrderBean& user = Add("Beta");
    TOrderBean& heir = Add("Gamma");
    // With this entry, a compare channel whose text is "Alpha" makes its bean a user of the shared
    // device Alpha. Both halves are needed, the CPU's entry and the channel's text.
    cpu->Model().sharedEntries = {"Alpha"};
    user.Channel().setText("Alpha");
    heir.dependsOn = {&device};
    struct TRow {
        const char* name;
        const TComp* a;
        const TComp* b;
        bool allEnabled;
        bool expected;
    };
    // The device serves the user: the device follows, either way round and in both modes,
    // dependency types notwithstanding.
    device.dependencyTypes = {"Beta"};
    // The two beans now name each other's type, which would be a cycle if sharing did not decide
    // the matter first.
    user.dependencyTypes = {"Alpha"};
    const std::vector<TRow> rows = {
        {"shared_device_follows_its_user", &device, &user, false, true},
        {"user_never_follows_its_device", &user, &device, true, false},
        {"dependency_type_only_with_all_enabled", &user, &heir, false, false},
        {"inheritance", &heir, &device, false, true},
        {"inheritance_not_reversed", &device, &heir, false, false},
    };
    heir.dependencyTypes = {};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // True means that a comes after b in the order. The first row says that Alpha comes after
        // Beta, because Beta uses it.
        EXPECT_EQ(project.MustFollow(*row.a, *row.b, row.allEnabled), row.expected);
    }
    // Beta's types now name Gamma, so Beta follows Gamma, but not the reverse, and only when all
    // enabled beans are asked for.
    user.dependencyTypes = {"Gamma"};
    EXPECT_TRUE(project.MustFollow(user, heir, true));
    EXPECT_FALSE(project.MustFollow(heir, user, true));
    EXPECT_FALSE(project.MustFollow(user, heir, false));
    // Without the CPU's shared entry the channel's text names no shared device.
    cpu->Model().sharedEntries.clear();
    EXPECT_FALSE(project.IsSharedDeviceOf(device, user));
    // Gamma depends on Alpha, which already stands before it, and dependency types do not count in
    // this mode, so the beans keep the order in which they were added.
    EXPECT_EQ(Order(false), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    cpu->Model().sharedEntries = {"Alpha"};
    // The restored entry makes Alpha wait for its user: visiting Alpha places Beta first, then
    // Alpha, and Gamma comes after the Alpha it depends on.
    EXPECT_EQ(Order(false), (std::vector<std::string>{"Beta", "Alpha", "Gamma"}));
    // A compare channel is known by its type, also in a kind of its own; another peripheral
    // item naming the device makes no user of it.
    TOrderBean& over = Add("Over");
    over.Channel().setText("Alpha");
    TOrderBean& counter = Add("Cntr");
    counter.Channel().setText("Alpha");
    EXPECT_TRUE(project.IsSharedDeviceOf(device, over));
    EXPECT_FALSE(project.IsSharedDeviceOf(device, counter));
}

// The beans of a row of the order table, added in this order, each ready for the row's setup.
struct TOrderBeans {
    TOrderBean& alpha;
    TOrderBean& beta;
    TOrderBean& gamma;
    TOrderBean& over;
    test::TTestCpuBean& cpu;
};

// The setup is a plain function pointer, so a row's lambda cannot capture anything; it reaches the
// beans and the CPU only through its parameter.
struct TOrderRow {
    const char* name;
    void (*setup)(TOrderBeans&);
};

// The order and the cycle reports of a walk that asks MustFollow of every pair of candidates.
struct TPairWalk {
    const TProject& project;
    bool allEnabled;
    std::vector<TComp*> candidates;
    // A bean enters visited when its visit starts and placed when it ends. One that is in visited
    // but not in placed is therefore still on the current path, and meeting it again is a cycle.
    std::vector<const TComp*> visited;
    std::vector<std::string> order;
    std::vector<std::string> cycles;
    std::vector<const TComp*> placed;

    // Goes depth first: all the beans that a must follow are visited before a itself is added.
    // Candidates are tried in list order, so beans that do not depend on each other keep that
    // order.
    void Visit(TComp& a) {
        if (std::find(visited.begin(), visited.end(), &a) != visited.end()) {
            if (std::find(placed.begin(), placed.end(), &a) == placed.end()) {
                // Compared as a whole with the entries of the report, so the prefix, the names and
                // the punctuation must equal the project's message.
                cycles.push_back("Dadarev Studio: INTERNAL ERROR: Invalid/cyclic bean dependency "
                                 "in bean \"" +
                                 a.GetDeviceName() + "/" + a.GetTypeName() + "\".");
            }
            return;
        }
        visited.push_back(&a);
        for (TComp* b : candidates) {
            if (b != &a && project.MustFollow(a, *b, allEnabled)) {
                Visit(*b);
            }
        }
        // Noted before the flags are looked at. If a bean left out for its errors were missing
        // here, a second bean depending on it would report a cycle that does not exist.
        placed.push_back(&a);
        const std::uint8_t flags = a.GetErrorFlags();
        // With all enabled beans, the second test script's flag is masked out: a bean with only
        // that flag stays, while one that also has TestRun is left out. In the other mode any flag
        // leaves the bean out.
        if (flags == 0 || (allEnabled && (flags & ~TBeanError::SecondTestRun) == 0)) {
            order.push_back(a.GetDeviceName());
        }
    }
};

class ProjectGenOrderTableTest : public ProjectGenOrderTest,
                                 public ::testing::WithParamInterface<TOrderRow> {};

TEST_P(ProjectGenOrderTableTest, OrdersAsAWalkOverEveryPairOfBeans) {
    // Elements in braces are evaluated from left to right, so the beans are added as Alpha, Beta,
    // Gamma, Over. The same in a call's parentheses would have no fixed order, and the expected
    // orders depend on it.
    TOrderBeans beans{Add("Alpha"), Add("Beta"), Add("Gamma"), Add("Over"), *cpu};
    GetParam().setup(beans);
    for (const bool allEnabled : {false, true}) {
        SCOPED_TRACE(allEnabled);
        TPairWalk walk{project, allEnabled, {}, {}, {}, {}, {}};
        if (allEnabled) {
            walk.candidates = project.BeanWalk(true);
        } else {
            for (const auto& node : project.NodeList(4)) {
                if (auto* comp = dynamic_cast<TComp*>(node.get()); comp && comp->IsActive()) {
                    walk.candidates.push_back(comp);
                }
            }
        }
        const std::vector<TComp*> roots = walk.candidates;
        // Each candidate serves as a root, so beans that nothing depends on are reached too. One
        // already placed returns at once without a report.
        for (TComp* root : roots) {
            walk.Visit(*root);
        }
        // The report holds a message once: the other mode's go first.
        (void)project.Status().ErrorReport().DeleteMessages(0x01, {});
        // This has to come before the cycle check, since the project's cycle messages are made
        // while it orders the beans; the walk above keeps its own in walk.cycles.
        EXPECT_EQ(Order(allEnabled), walk.order);
        EXPECT_EQ(Reported("cyclic"), walk.cycles);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ProjectGenOrderTableTest,
    ::testing::Values(TOrderRow{"equal_rank", [](TOrderBeans&) {}},
                      TOrderRow{"dependency_chain",
                                [](TOrderBeans& b) {
                                    // Beta needs Alpha and Alpha needs Gamma, so the walk gives
                                    // Gamma, Alpha, Beta, Over.
                                    b.alpha.dependsOn = {&b.gamma};
                                    b.beta.dependsOn = {&b.alpha};
                                }},
                      TOrderRow{"dependency_cycle_of_three",
                                [](TOrderBeans& b) {
                                    // The path runs Alpha, Beta, Gamma and back to Alpha, so Alpha
                                    // is the one reported. The beans are finished in reverse:
                                    // Gamma, Beta, Alpha, and then Over.
                                    b.alpha.dependsOn = {&b.beta};
                                    b.beta.dependsOn = {&b.gamma};
                                    b.gamma.dependsOn = {&b.alpha};
                                }},
                      TOrderRow{"dependency_type_cycle",
                                [](TOrderBeans& b) {
                                    // With all enabled beans, Alpha and Beta form a cycle and
                                    // Gamma waits for Over, which gives Beta, Alpha, Over, Gamma.
                                    // Otherwise the types are ignored: the order stays as added
                                    // and no cycle is reported.
                                    b.alpha.dependencyTypes = {"beta"};
                                    b.beta.dependencyTypes = {"Alpha"};
                                    b.gamma.dependencyTypes = {"Alpha", "Over"};
                                }},
                      TOrderRow{"shared_device_over_types_and_links",
                                [](TOrderBeans& b) {
                                    b.cpu.Model().sharedEntries = {"Alpha", "Gamma"};
                                    b.beta.Channel().setText("Alpha");
                                    b.over.Channel().setText("Gamma");
                                    b.alpha.dependencyTypes = {"Beta"};
                                    // Beta depends on the very device it uses, so this link and
                                    // the sharing of Alpha pull in opposite directions.
                                    b.beta.dependsOn = {&b.alpha};
                                    b.gamma.dependsOn = {&b.beta};
                                }},
                      TOrderRow{"errors_left_out_but_followed",
                                [](TOrderBeans& b) {
                                    // Alpha is reached through two beans with errors, and Over
                                    // through Alpha. The active beans alone give Alpha, Over; with
                                    // all enabled, Gamma comes back in front because it has only
                                    // the second script's flag.
                                    b.beta.SetFlags(TBeanError::TestRun);
                                    b.gamma.SetFlags(TBeanError::SecondTestRun);
                                    b.alpha.dependsOn = {&b.beta, &b.gamma};
                                    b.over.dependsOn = {&b.alpha};
                                }}),
    [](const ::testing::TestParamInfo<TOrderRow>& row) { return row.param.name; });

// The walk asks a bean only about the beans its facts name: with many beans of one type that
// depend on nothing, asking every pair made the order grow with the square of the beans.
TEST_F(ProjectGenOrderTest, ABeanIsAskedOnlyAboutTheBeansItsFactsName) {
    std::vector<TOrderBean*> beans;
    for (int i = 0; i < 200; ++i) {
        beans.push_back(&Add("Alpha"));
        ASSERT_TRUE(beans.back()->SetDeviceName("Alpha" + std::to_string(i)));
    }
    // The dependency points forward in the list, from bean 10 to bean 150, so keeping the order of
    // adding would break the check below.
    beans[10]->dependsOn = {beans[150]};
    for (const bool allEnabled : {false, true}) {
        SCOPED_TRACE(allEnabled);
        std::vector<TComp*> order;
        project.OrderBeansByDependency(order, std::nullopt, allEnabled);
        ASSERT_EQ(order.size(), beans.size());
        // The one dependency still orders: the bean depended on comes before its user.
        const auto at = [&order](const TComp* bean) {
            return std::find(order.begin(), order.end(), bean) - order.begin();
        };
        EXPECT_LT(at(beans[150]), at(beans[10]));
    }
    int asked = 0;
    for (const TOrderBean* bean : beans) {
        asked += bean->asked;
    }
    // Two orders of 200 beans: a bean asked about every other would make 2 * 200 * 199.
    EXPECT_LE(asked, 2 * 200 * 2);
}

TEST_F(ProjectGenOrderTest, BeansWithErrorsAreLeftOutAndReported) {
    TOrderBean& a = Add("Alpha");
    TOrderBean& b = Add("Beta");
    Add("Gamma");
    a.SetFlags(TBeanError::SecondTestRun);
    b.SetFlags(TBeanError::TestRun | TBeanError::SecondTestRun);
    // The re-check keeps a bean whose only error is its second test script's.
    EXPECT_EQ(Order(true), (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_TRUE(Reported("impossible").empty());
    // Here any error counts, so Alpha drops out together with Beta. Each of the two gets an entry
    // of its own with the given message, hence the count of 2.
    EXPECT_EQ(Order(false, "There are errors in this bean, it is impossible to generate code"),
              std::vector<std::string>{"Gamma"});
    EXPECT_EQ(Reported("impossible to generate code").size(), 2U);
}

TEST_F(ProjectGenOrderTest, GenerationModeChangeIsRecordedOnlyWhenTheEffectiveModeChanges) {
    TOrderBean& bean = Add("Alpha");
    // Starts from an unmodified project, so that the flag shows the effect of the mode change
    // alone.
    project.SetModifiedFlag(false);
    // An image the mode change would not set itself, so its survival shows that the image was left
    // alone.
    bean.SetImageIndex(3);
    project.setBeanGenerationMode(&bean, 1); // 0 already counts as 1
    EXPECT_EQ(bean.StoredGenCodeMode(), 1);
    EXPECT_FALSE(project.Modified());
    EXPECT_EQ(bean.TPrjNode::GetImageIndex(), 3);
    bean.SetImageIndex(TCompImage::AlwaysWrite);
    // Now the effective mode does change, from 1 to 2, so the project counts as modified and the
    // image changes along with the mode.
    project.setBeanGenerationMode(&bean, 2);
    EXPECT_TRUE(project.Modified());
    EXPECT_EQ(bean.TPrjNode::GetImageIndex(), TCompImage::DontWrite);
    // A null bean must be accepted; the step has no expectation beyond returning normally.
    project.setBeanGenerationMode(nullptr, 0);
}

// A bean contributes the module of its own events. An enabled bean with an interrupt handler
// brings in the CPU's module, but only while GenerateISRs is set. Once Isr is disabled, Delta adds
// its own module and the CPU's stays out.
TEST_F(ProjectGenOrderTest, EventModulesOfTheBeansAndOfTheCpuForInterruptHandlers) {
    Add("Alpha");
    TOrderBean& isr = Add("Isr");
    EXPECT_TRUE(project.getModuleNames().empty());
    project.Status().GenerateISRs = true;
    ASSERT_FALSE(cpu->GetEventModuleName().empty());
    EXPECT_EQ(project.getModuleNames(), std::vector<std::string>{cpu->GetEventModuleName()});
    isr.SetEnabled(false);
    EXPECT_TRUE(project.getModuleNames().empty());
    Add("Delta");
    EXPECT_EQ(project.getModuleNames(), std::vector<std::string>{"DeltaEvents"});
}

TEST_F(ProjectGenOrderTest, RecheckWaitsForACompilerThenRunsInOrder) {
    TOrderBean& a = Add("Alpha");
    TOrderBean& b = Add("Beta");
    b.SetFlags(TBeanError::SecondTestRun);
    TKS_Sts& sts = project.Status();
    // One entry belongs to a bean of the project, the other to a group with no bean here. Both
    // carry the second script's flag, and the re-check has to remove both.
    sts.ErrorReport().AddGroupMessage(mfError | mfTestScript2, "Beta", "second script");
    sts.ErrorReport().AddGroupMessage(mfError | mfTestScript2, "Other", "stale");
    project.requestCheck();
    project.ProcessPendingRequests();
    EXPECT_TRUE(project.CheckRequested()); // no compiler yet: the request waits
    EXPECT_EQ(a.scans, 0);
    TCompilerDesc compiler;
    sts.Compiler = &compiler;
    project.ProcessPendingRequests();
    EXPECT_FALSE(project.CheckRequested());
    EXPECT_TRUE(project.RecheckDone());
    EXPECT_EQ(a.scans, 1);
    EXPECT_EQ(b.scans, 1);
    EXPECT_EQ(b.GetErrorFlags(), 0);
    EXPECT_TRUE(Reported("second script").empty());
    EXPECT_TRUE(Reported("stale").empty());
    // The compiler lives on this function's stack while the project belongs to the fixture and
    // outlives it, so the pointer is cleared before the function ends.
    sts.Compiler = nullptr;
}

TEST_F(ProjectGenOrderTest, RecheckClearsSecondScriptItemErrorsAndRerunsTestScripts) {
    TOrderBean& a = Add("Alpha");
    TKS_Sts& sts = project.Status();
    TCompilerDesc compiler;
    sts.Compiler = &compiler;
    a.SetFlags(TBeanError::TestRun);
    // Sets both the item's error and its GenerationError flag, as the two assertions confirm
    // before the re-check has to clear the error.
    a.Channel().setGenerationError("from the second script");
    ASSERT_TRUE(a.Channel().hasError());
    ASSERT_TRUE(a.Channel().hasFlag(TItemFlag::GenerationError));
    project.RecheckBeans();
    EXPECT_FALSE(a.Channel().hasError());
    // The test script runs again only in a re-check after one that has run.
    EXPECT_EQ(a.GetErrorFlags(), TBeanError::TestRun);
    project.RecheckBeans();
    EXPECT_EQ(a.GetErrorFlags(), 0);
    sts.Compiler = nullptr;
}

// A requested re-check that would start from what the last one left does no work; each thing
// the re-check reads or sets makes the next request work again. Errors and warnings keep every
// request working: a re-check may run test scripts again and reorders their entries.
TEST_F(ProjectGenOrderTest, ARequestedRecheckWorksOnlyWhenSomethingChangedSinceTheLast) {
    TOrderBean& a = Add("Alpha");
    TOrderBean& b = Add("Beta");
    TKS_Sts& sts = project.Status();
    TCompilerDesc compiler;
    // A second object built the same way, so the compiler row changes which descriptor is set
    // rather than what it holds.
    TCompilerDesc other;
    sts.Compiler = &compiler;
    (void)sts.ErrorReport().DeleteMessages(mfError, {}); // the test CPU's own complaints
    // This first re-check leaves the state that later requests are compared with. The request
    // after it is used up without a scan, and the re-check count stays at 1.
    project.RecheckBeans();
    ASSERT_EQ(a.scans, 1);
    project.requestCheck();
    project.ProcessPendingRequests();
    EXPECT_FALSE(project.CheckRequested());
    EXPECT_EQ(a.scans, 1);
    EXPECT_EQ(project.BeanRecheckCount(), 1U);

    struct TRow {
        const char* change;
        std::function<void()> make;
        bool settles;
    };
    // The rows run in turn on the same project and their changes pile up. The warning has to come
    // last, because it stays in the report and would keep the later rows from settling. Beta's
    // scans are the measure, so a row may disable Alpha but not Beta.
    const std::vector<TRow> rows{
        {"an item's text", [&] { b.Channel().setText("Alpha"); }, true},
        {"a bean's flags", [&] { b.SetFlags(TBeanError::SecondTestRun); }, true},
        {"a bean's image", [&] { a.SetImageIndex(3); }, true},
        {"a bean added", [&] { Add("Gamma"); }, true},
        {"a bean disabled", [&] { a.SetEnabled(false); }, true},
        {"the compiler", [&] { sts.Compiler = &other; }, true},
        {"the speed mode", [&] { sts.SpeedModeIndex = 1; }, true},
        {"a hint entry", [&] { sts.ErrorReport().AddGroupMessage(mfHint, "Other", "hint"); }, true},
        // Its test script runs again and finds nothing wrong.
        {"a bean's test script in error", [&] { b.SetFlags(TBeanError::TestRun); }, true},
        {"a warning entry",
         [&] { sts.ErrorReport().AddGroupMessage(mfWarning, "Other", "warning"); }, false},
    };
    for (const TRow& row : rows) {
        const int scans = b.scans;
        row.make();
        project.requestCheck();
        project.ProcessPendingRequests();
        EXPECT_FALSE(project.CheckRequested()) << row.change;
        EXPECT_EQ(b.scans, scans + 1) << row.change;
        project.requestCheck();
        project.ProcessPendingRequests();
        // The second request follows no further change: a row that settles stays at one more scan,
        // while the warning row scans again and ends at two more.
        EXPECT_EQ(b.scans, scans + (row.settles ? 1 : 2)) << row.change;
    }
    sts.Compiler = nullptr;
}

} // namespace
} // namespace ds
