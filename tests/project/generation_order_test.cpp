/*
 * Checks the order in which a project's beans are walked when some of them name types they must
 * come after. Beans of plain types are added to a project, TGenerationOrder reads that project,
 * and the resulting list is compared by type name. Type dependencies count only when the walk
 * covers all beans; a cycle or a failed bean is reported in the project's status and the remaining
 * beans are still ordered.
 */
#include "project/generation_order.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/project.h"

#include "foundation/ks_sts.h"

#include "project/plain_bean_description.h"
#include "project/project_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// A bean of a plain type that names the bean types it depends on.
class TTypedBean final : public TBean {
public:
    TTypedBean(std::string_view type, TKS_Sts* owner, std::vector<std::string> after)
        : TBean(type, owner), m_after(std::move(after)) {
        EXPECT_TRUE(LoadDescription());
    }
    [[nodiscard]] const std::vector<std::string>& DependencyTypes() const override {
        return m_after;
    }
    void MarkFailed() { AddErrorFlags(TBeanError::TestRun); }

private:
    std::vector<std::string> m_after;
};

// The order is asked directly, on a project it only reads.
class GenerationOrderTest : public ::testing::Test {
protected:
    TTypedBean& Add(std::string_view type, std::vector<std::string> after = {}) {
        // The description has to be in the catalogue first, because the TTypedBean constructor
        // loads it.
        test::WritePlainBeanType(env.catalogue, type);
        return dynamic_cast<TTypedBean&>(*project.AddNode(
            std::make_unique<TTypedBean>(type, &project.Status(), std::move(after))));
    }
    std::vector<std::string> Order(bool allEnabled, std::optional<std::string_view> message = {}) {
        std::vector<TComp*> list;
        order.OrderBeansByDependency(list, message, allEnabled);
        std::vector<std::string> types;
        for (const TComp* comp : list) {
            types.push_back(comp->GetTypeName());
        }
        return types;
    }
    // Counts entries, not occurrences, over all that the status has collected so far. A count that
    // stays at 1 after a second ordering therefore shows that nothing new was reported.
    [[nodiscard]] std::size_t ReportedCount(std::string_view text) const {
        std::size_t count = 0;
        for (const std::string& entry : test::TProjectEnv::Reported(project.Status())) {
            count += entry.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    test::TProjectEnv env;
    test::TTestProject project;
    // Bound to project, so it has to be declared after it.
    TGenerationOrder order{project};
};

TEST_F(GenerationOrderTest, DependencyTypesOrderTheWholeWalkOnly) {
    TTypedBean& uart = Add("Uart", {"clock"}); // letter case ignored
    TTypedBean& clock = Add("Clock");
    Add("Port");
    EXPECT_TRUE(order.MustFollow(uart, clock, true));
    EXPECT_FALSE(order.MustFollow(clock, uart, true));
    EXPECT_FALSE(order.MustFollow(uart, clock, false));
    // Clock is pulled ahead of Uart, which needs it, while Port keeps its place. With false the
    // dependency is ignored and the order of adding remains.
    EXPECT_EQ(Order(true), (std::vector<std::string>{"Clock", "Uart", "Port"}));
    EXPECT_EQ(Order(false), (std::vector<std::string>{"Uart", "Clock", "Port"}));
    // The order reads the project as it stands: a bean added later is ordered too.
    Add("Timer", {"Uart"});
    EXPECT_EQ(Order(true), (std::vector<std::string>{"Clock", "Uart", "Port", "Timer"}));
}

TEST_F(GenerationOrderTest, CyclesAndFailedBeansAreReportedAndOrderingGoesOn) {
    Add("Alpha", {"Beta"});
    Add("Beta", {"Alpha"});
    TTypedBean& failed = Add("Gamma");
    Add("Delta");
    // A bean with an error flag is left out of both lists below.
    failed.MarkFailed();
    // Alpha needs Beta, so Beta goes first; Beta's own need for Alpha closes the circle, is
    // reported once against Alpha and is then ignored.
    EXPECT_EQ(Order(true, "cannot generate"), (std::vector<std::string>{"Beta", "Alpha", "Delta"}));
    EXPECT_EQ(ReportedCount("Invalid/cyclic bean dependency in bean \"Alpha/Alpha\""), 1U);
    EXPECT_EQ(ReportedCount("cannot generate"), 1U);
    // Without a message a left-out bean is not reported again.
    EXPECT_EQ(Order(false), (std::vector<std::string>{"Alpha", "Beta", "Delta"}));
    EXPECT_EQ(ReportedCount("cannot generate"), 1U);
}

} // namespace
} // namespace ds
