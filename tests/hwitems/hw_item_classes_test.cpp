// The start-up registration of the hardware item classes: the 35 names in their order, each
// making its class, and the base classes that no definition can name.
#include "hwitems/hw_item_classes.h"

#include "hwitems/a_d_item.h"
#include "hwitems/addr_item.h"
#include "hwitems/cntr_item.h"
#include "hwitems/edge_pin_item.h"
#include "hwitems/intr_item.h"
#include "hwitems/pin_num_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prio_item.h"
#include "hwitems/prph_ctrl.h"
#include "hwitems/seri_item.h"
#include "hwitems/shrd_item.h"
#include "hwitems/sign_name.h"
#include "hwitems/small_prph_items.h"
#include "hwitems/wdog_item.h"

#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/items_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing. It also accepts
// classes derived from T, so a caller that needs the exact class must compare className() as well.
template <class T> bool IsA(const TInspItem& item) {
    return dynamic_cast<const T*>(&item) != nullptr;
}

struct THwClassRow {
    std::string_view name;
    // Empty: the class comes with separate work, and until then a stand-in answers by the name.
    std::function<bool(const TInspItem&)> real;
};

// Built once on first use and shared by the tests. The order of the rows is part of the
// expectation, because the first test compares them with the registered names index by index.
const std::vector<THwClassRow>& Rows() {
    static const std::vector<THwClassRow> rows = {
        {"TADrsItem", IsA<TADrsItem>},
        {"TPullItem", IsA<TPullItem>},
        {"T_ODEItem", IsA<T_ODEItem>},
        {"TDrctItem", IsA<TDrctItem>},
        {"TEdgeItem", IsA<TEdgeItem>},
        {"TWordWdthItem", IsA<TWordWdthItem>},
        {"TStopBitsItem", IsA<TStopBitsItem>},
        {"TPariItem", IsA<TPariItem>},
        {"TPrioItem", IsA<TPrioItem>},
        {"TPrscItem", {}},
        {"TTmngItem", {}},
        {"TPortItem", IsA<TPortItem>},
        {"TEdgePinItem", IsA<TEdgePinItem>},
        {"TPinNumItem", IsA<TPinNumItem>},
        {"TIntrItem", IsA<TIntrItem>},
        {"TIntrSrcPrphItem", IsA<TIntrSrcPrphItem>},
        {"TCntrItem", IsA<TCntrItem>},
        {"TCfpiItem", {}},
        {"TOverFlowTestItem", {}},
        {"TCaptItem", {}},
        {"TASerItem", IsA<TASerItem>},
        {"TSSerItem", IsA<TSSerItem>},
        {"THandShakItem", IsA<THandShakItem>},
        {"TWdogItem", IsA<TWdogItem>},
        {"TWdogActnItem", IsA<TWdogActnItem>},
        {"TA_D_Item", IsA<TA_D_Item>},
        {"TAnlgCompItem", IsA<TAnlgCompItem>},
        {"TPrscPrphItem", IsA<TPrscPrphItem>},
        {"TTimeUniversalItem", IsA<TTimeUniversalItem>},
        {"TCAN_Item", IsA<TCAN_Item>},
        {"TDummyItem", IsA<TDummyItem>},
        {"TShrdItem", IsA<TShrdItem>},
        {"TPtrnGnrtItem", IsA<TPtrnGnrtItem>},
        {"TAddrItem", IsA<TAddrItem>},
        {"TSignName", IsA<TSignName>},
    };
    return rows;
}

class HwItemClasses : public ::testing::Test {
protected:
    HwItemClasses() {
        RegisterItemClasses();
        RegisterHwItemClasses();
    }
    // Declared before the list, which keeps a pointer to its status: members are built in this
    // order and destroyed in reverse, so the status outlives the list.
    test::TItemsEnv env;
    TInspList list{&env.Status()};
};

TEST_F(HwItemClasses, TheThirtyFiveNamesInTheirOrder) {
    const std::span<const std::string_view> names = HwItemClassNames();
    // This must stop the test on a mismatch, since the loop uses one index for both sequences and
    // could read past the end of the rows.
    ASSERT_EQ(names.size(), Rows().size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], Rows()[i].name) << i;
    }
}

TEST_F(HwItemClasses, EachNameCreatesItsClass) {
    for (const THwClassRow& row : Rows()) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<TInspItem> item = CreateItemByClassName(row.name, &list);
        ASSERT_NE(item, nullptr);
        // An empty function converts to false, so for the five rows without a class check it is
        // enough that the name creates some item.
        if (row.real) {
            EXPECT_TRUE(row.real(*item));
            // IsA would also pass for a derived class; the name reported by the item itself closes
            // that gap.
            EXPECT_EQ(item->className(), row.name);
        }
    }
}

TEST_F(HwItemClasses, TheBaseClassesAreRefused) {
    // The start-up step leaves a name it does not own as it was: a marker registered before it
    // is still what the name makes afterwards.
    RegisterItemClass("TPrphItem", MakeItemOfClass<TStrgItem>);
    // Runs again after the marker is in place. If this step claimed "TPrphItem", the name would
    // make a TPrphItem and the next check would fail.
    RegisterHwItemClasses();
    EXPECT_FALSE(IsA<TPrphItem>(*CreateItemByClassName("TPrphItem", &list)));
    // The peripheral-bean fixture's own registration, as the other tests expect it.
    RegisterItemClass("TPrphItem", MakeItemOfClass<TPrphItem>);

    // Both ways of asking must agree: the lookup reports the name as unregistered, and creation
    // throws with the name in its text, for example "Class TSeriItem not found".
    for (const char* const base : {"TSeriItem", "TPrphCtrl"}) {
        SCOPED_TRACE(base);
        EXPECT_FALSE(IsClassRegistered(base));
        try {
            (void)CreateItemByClassName(base, &list);
            // Reached only when creation returns normally, which would otherwise let the test pass
            // without any refusal.
            ADD_FAILURE() << "no refusal";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Class " + std::string(base) + " not found");
        }
    }
}

} // namespace
} // namespace ds
