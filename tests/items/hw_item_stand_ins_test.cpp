/*
 * Checks the hardware item classes that can be created by name but hold no hardware data. After
 * registration each name goes through CreateItemByClassName, and the result must report its own
 * class name and offer IHwResourceItem, whose answers are all negative or empty. A second test
 * builds the priority item directly and reads its list of texts.
 */
#include "items/hw_item_stand_ins.h"

#include "items/insp_list.h"
#include "items/item_class_registry.h"

#include "foundation/ks_sts.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(HwItemStandIns, EveryClassLoadsAndAnswersNoHardware) {
    RegisterItemClasses();
    const auto sts = NewStatusRecord();
    TInspList list(sts.get());
    const std::vector<std::string> names = {
        "TADrsItem",        "TPullItem",     "T_ODEItem",     "TDrctItem",          "TEdgeItem",
        "TWordWdthItem",    "TStopBitsItem", "TPariItem",     "TPrioItem",          "TPrscItem",
        "TTmngItem",        "TPortItem",     "TEdgePinItem",  "TPinNumItem",        "TIntrItem",
        "TIntrSrcPrphItem", "TCntrItem",     "TCfpiItem",     "TOverFlowTestItem",  "TCaptItem",
        "TASerItem",        "TSSerItem",     "THandShakItem", "TWdogItem",          "TWdogActnItem",
        "TA_D_Item",        "TAnlgCompItem", "TPrscPrphItem", "TTimeUniversalItem", "TCAN_Item",
        "TDummyItem",       "TShrdItem",     "TPtrnGnrtItem", "TAddrItem",          "TSignName"};
    // Guards the table: a name dropped by accident would otherwise just shorten the loop and still
    // pass.
    ASSERT_EQ(names.size(), 35u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto item = CreateItemByClassName(name, &list);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->className(), name);
        auto* hw = dynamic_cast<IHwResourceItem*>(item.get());
        ASSERT_NE(hw, nullptr);
        EXPECT_FALSE(item->autoconnect(0, 0, 0, 0));
        EXPECT_FALSE(hw->IsAllocated());
        EXPECT_FALSE(hw->HasTimingError());
        int seen = 0;
        // Both enumerations add to one counter, so a single callback from either of them makes the
        // final check fail.
        hw->EnumAllocatedPins(0, 8, [&](std::string_view, int) { ++seen; });
        hw->EnumAllocatedPeripherals(0, 8, [&](std::string_view, int) { ++seen; });
        EXPECT_EQ(seen, 0);
    }
    // The pin and channel items are peripheral items, as beans look for them.
    EXPECT_NE(dynamic_cast<IPrphItem*>(CreateItemByClassName("TPinNumItem", &list).get()), nullptr);
    // The temporary item lives until the end of the full expression, so the cast looks at a live
    // object.
    EXPECT_EQ(dynamic_cast<IPrphItem*>(CreateItemByClassName("TPrscItem", &list).get()), nullptr);
}

TEST(HwItemStandIns, PriorityOffersItsTwoTexts) {
    const auto sts = NewStatusRecord();
    TInspList list(sts.get());
    TPriorStandIn item(&list);
    EXPECT_EQ(item.getItems().values,
              (std::vector<std::string>{"same as interrupt", "interrupts disabled"}));
}

} // namespace
} // namespace ds
