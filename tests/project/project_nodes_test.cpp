/*
 * Checks a project's node lists by themselves: lookup by id, by name and by index, and the walks
 * over beans. The fixture's helpers build a node, hand it to the list of its kind and return a
 * reference, so the tests can compare the very objects that come back. Configurations are in list
 * 1, CPU beans in list 2 and beans in list 4.
 */
#include "project/project_nodes.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"

#include "foundation/ks_sts.h"

#include "project/plain_bean_description.h"
#include "project/project_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// The lists filled by hand, without a project: what the lists answer depends on them alone.
class ProjectNodesTest : public ::testing::Test {
protected:
    ProjectNodesTest() : status(NewStatusRecord()) {}

    TComp& AddBean(std::string_view type, std::string_view name, bool enabled) {
        // The type's description has to exist before the bean loads it two lines below.
        test::WritePlainBeanType(env.catalogue, type);
        auto bean = std::make_unique<TBean>(type, status.get());
        EXPECT_TRUE(bean->LoadDescription());
        bean->SetName(name);
        bean->SetEnabled(enabled);
        // Taken before the move, which leaves the local pointer empty. The list takes over only
        // the pointer, so the bean stays at its address and the reference remains valid.
        TComp& added = *bean;
        nodes.MutableList(4).push_back(std::move(bean));
        return added;
    }
    TComp& AddCpu() {
        nodes.MutableList(2).push_back(
            CreateCpuBean(test::TTestCpuBean::Row, false, 1, status.get()));
        // The new node is read back from the end of the list, since its pointer was moved straight
        // in. A node that is not a TComp would make the cast throw.
        return dynamic_cast<TComp&>(*nodes.NodeList(2).back());
    }
    TConfiguration& AddConfiguration() {
        nodes.MutableList(1).push_back(std::make_unique<TConfiguration>(status.get()));
        return dynamic_cast<TConfiguration&>(*nodes.NodeList(1).back());
    }

    test::TProjectEnv env;
    // Declared before the nodes, so it is destroyed after them; the beans are built with a pointer
    // to this record.
    std::unique_ptr<TKS_Sts> status;
    TProjectNodes nodes;
};

TEST_F(ProjectNodesTest, FindsByIdOnlyInTheListsOfTheKind) {
    TComp& cpu = AddCpu();
    TComp& bean = AddBean("Cnt", "Counter", true);
    TConfiguration& configuration = AddConfiguration();
    // CPU beans and beans answer for each other's kind; configurations are not searched by id.
    EXPECT_EQ(nodes.FindNodeById(4, cpu.GetId()), &cpu);
    EXPECT_EQ(nodes.FindNodeById(2, bean.GetId()), &bean);
    EXPECT_EQ(nodes.FindBeanById(bean.GetId()), &bean);
    EXPECT_EQ(nodes.FindNodeById(1, configuration.GetId()), nullptr);
    EXPECT_EQ(nodes.FindNodeById(4, 0), nullptr);
    // The list of the kind alone, also for a kind the search by id leaves out.
    EXPECT_EQ(nodes.FindInListById(1, configuration.GetId()), &configuration);
    // Unlike FindNodeById, this does not look for a CPU bean when asked for kind 4.
    EXPECT_EQ(nodes.FindInListById(4, cpu.GetId()), nullptr);
}

// Flags of 0 compare the letter case and also find disabled beans, 1 ignores the letter case, and
// 2 passes over disabled beans. The mask limits the lists searched, so a bean is not found when
// only list 2 is given.
TEST_F(ProjectNodesTest, FindsByNameWithTheFlagsAndInTheMaskedListsOnly) {
    TComp& bean = AddBean("Cnt", "Counter", true);
    TComp& disabled = AddBean("Cnt", "Idle", false);
    EXPECT_EQ(nodes.FindNodeByName("Counter", AllNodeListsMask, 0), &bean);
    EXPECT_EQ(nodes.FindNodeByName("counter", AllNodeListsMask, 0), nullptr);
    EXPECT_EQ(nodes.FindNodeByName("counter", AllNodeListsMask, 1), &bean);
    EXPECT_EQ(nodes.FindNodeByName("Idle", AllNodeListsMask, 0), &disabled);
    EXPECT_EQ(nodes.FindNodeByName("Idle", AllNodeListsMask, 2), nullptr);
    EXPECT_EQ(nodes.FindNodeByName("Counter", NodeListMask(2), 0), nullptr);
    EXPECT_EQ(nodes.FindNodeByName("Counter", NodeListMask(4), 0), &bean);
}

TEST_F(ProjectNodesTest, EntriesByIndexAndListsThatTakeNodes) {
    TComp& first = AddBean("Cnt", "A", true);
    TComp& second = AddBean("Cnt", "B", true);
    EXPECT_EQ(nodes.ListCount(4), 2);
    EXPECT_EQ(nodes.GetBean(0), &first);
    EXPECT_EQ(nodes.GetBean(1), &second);
    // An index equal to the count, a negative one and any index into an empty list give null. List
    // numbers outside the range give an empty vector.
    EXPECT_EQ(nodes.GetBean(2), nullptr);
    EXPECT_EQ(nodes.GetBean(-1), nullptr);
    EXPECT_EQ(nodes.GetCpu(0), nullptr);
    EXPECT_EQ(nodes.NodesOfList(4), (std::vector<TPrjNode*>{&first, &second}));
    EXPECT_TRUE(nodes.NodesOfList(NodeListCount).empty());
    EXPECT_TRUE(nodes.NodesOfList(-1).empty());
    // Kinds 3 and 5 to 10 have no list the project adds to.
    EXPECT_EQ(nodes.ListOfKind(4), &nodes.MutableList(4));
    EXPECT_EQ(nodes.ListOfKind(3), nullptr);
    EXPECT_EQ(nodes.ListOfKind(10), nullptr);
}

TEST_F(ProjectNodesTest, WalksTheBeansInListOrderAndSkipsInactiveOnesWhenAsked) {
    TComp& a = AddBean("Cnt", "A", true);
    TComp& b = AddBean("Tmr", "B", false);
    TComp& c = AddBean("Cnt", "C", true);
    EXPECT_EQ(nodes.BeanWalk(false), (std::vector<TComp*>{&a, &b, &c}));
    EXPECT_EQ(nodes.BeanWalk(true), (std::vector<TComp*>{&a, &c}));
    std::vector<TComp*> stepped;
    // A null cursor starts at the first bean. Each successful step moves it to the next enabled
    // one, and the call returns false after the last.
    for (TComp* comp = nullptr; nodes.NextEnabledBean(comp);) {
        stepped.push_back(comp);
    }
    EXPECT_EQ(stepped, (std::vector<TComp*>{&a, &c}));
    // Stepping on from the last bean also sets the cursor back to null, so the same variable could
    // start a new walk.
    TComp* comp = &c;
    EXPECT_FALSE(nodes.NextBean(comp));
    EXPECT_EQ(comp, nullptr);
    EXPECT_EQ(nodes.CountEnabledBeansOfType("Cnt"), 2);
    // The one bean of this type is disabled, so it does not count.
    EXPECT_EQ(nodes.CountEnabledBeansOfType("Tmr"), 0);
    EXPECT_EQ(nodes.FindOperatingSystemBean(), nullptr);
}

} // namespace
} // namespace ds
