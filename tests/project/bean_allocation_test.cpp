// A bean asked which peripheral items the devices of one peripheral decide, as the allocation
// lists try the ready devices on a trial instance of the bean.
#include "project/bean.h"

#include "items/hw_item_stand_ins.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// A peripheral item offering fixed candidates; "TMR0" counts as used by another bean.
class TOfferingPrphItem final : public TPrphStandIn {
public:
    explicit TOfferingPrphItem(TInspList* owner) : TPrphStandIn(owner) {}
    [[nodiscard]] std::vector<std::string> PeripheralCandidates(bool all) const override {
        if (symbol() == "Pin") {
            return {"PIN3"};
        }
        if (all) {
            return {"TMR0", "TCH"};
        }
        return {"TCH"};
    }
};

constexpr std::string_view TrialBean =
    "[Tst]\nDescription=A trial bean\n[Options]\n[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean Name\nSymbol=DeviceName\nDefaultValue=Tst\n"
    "[Property]\nType=TOfferingPrphItem\nName=Channel\nSymbol=Chan\n"
    "[Property]\nType=TOfferingPrphItem\nName=Pin\nSymbol=Pin\n"
    "[EndOfProperty]\n[_end_]\n";

class BeanAllocationTest : public ::testing::Test {
protected:
    BeanAllocationTest() {
        RegisterBeanItemClasses();
        RegisterItemClass("TOfferingPrphItem", MakeItemOfClass<TOfferingPrphItem>);
        catalogue.beans = {"Tst"};
        roots.WriteInstalled("Beans/Tst/Tst.bean", TrialBean);
        bean = TBean::Create("Tst", &env.Status());
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    std::unique_ptr<TBean> bean;
};

TEST_F(BeanAllocationTest, CollectsTheItemsTheDevicesDecide) {
    ASSERT_NE(bean, nullptr);
    struct Row {
        const char* name;
        std::vector<std::string> devices;
        bool all;
        std::vector<std::string> texts;
        bool changed;
        bool touched;
    };
    const Row rows[] = {
        // Without all candidates the used timer is left out, and the one left is taken.
        {"free_channel_taken", {"TMR0", "TCH"}, false, {"Channel=TCH", "Pin="}, true, true},
        {"value_kept", {"TMR0", "TCH"}, true, {"Channel=TCH", "Pin="}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> texts;
        const TDeviceAllocationAnswer answer =
            bean->CollectDeviceAllocation(texts, row.devices, row.all);
        EXPECT_EQ(texts, row.texts);
        EXPECT_EQ(answer.Changed, row.changed);
        EXPECT_EQ(answer.Touched, row.touched);
    }
    bean->ReevaluateItems();
    EXPECT_EQ(bean->PropertyList()->FindItemBySymbol("Chan")->getText(), "TCH");

    // Two candidates among the devices: listed, none taken; a device of no item touches none.
    bean = TBean::Create("Tst", &env.Status());
    ASSERT_NE(bean, nullptr);
    std::vector<std::string> texts;
    TDeviceAllocationAnswer answer = bean->CollectDeviceAllocation(texts, {"TMR0", "TCH"}, true);
    EXPECT_EQ(texts, (std::vector<std::string>{"Channel=TMR0,TCH", "Pin="}));
    EXPECT_FALSE(answer.Changed);
    EXPECT_TRUE(answer.Touched);
    texts.clear();
    answer = bean->CollectDeviceAllocation(texts, {"UART"}, true);
    EXPECT_EQ(texts, (std::vector<std::string>{"Channel=", "Pin="}));
    EXPECT_FALSE(answer.Touched);
}

} // namespace
} // namespace ds
