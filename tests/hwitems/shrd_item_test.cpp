// The shared-resource item: it enters its bean in the CPU bean's shared resources while the bean
// is enabled, keeps the users the CPU bean adds sorted and once each, counts them in its message
// and symbols, and asks its timing item for the period of the shared interrupt.
#include "hwitems/shrd_item.h"

#include "hwitems/prph_bean_fixture.h"

#include "items/item_class_registry.h"
#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds::test {
namespace {

constexpr std::string_view SharingDescription =
    "[Sharing]\nDescription=Sharing\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Rti\n"
    "[Property]\nType=TTmngItem\nName=Period\nSymbol=Period\n"
    "[Property]\nType=TShrdItem\nName=Shared\nSymbol=Shared\nTimingLink=Period\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

class ShrdItemTest : public TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    ShrdItemTest() {
        roots.WriteInstalled("Beans/Sharing/Sharing.bean", SharingDescription);
        catalogue.beans.insert("Sharing");
        bean = AddEnabled("Sharing", "Rti");
        shared = dynamic_cast<TShrdItem*>(bean->PropertyList()->FindItemBySymbol("Shared"));
    }
    TBean* bean = nullptr;
    TShrdItem* shared = nullptr;
};

TEST_F(ShrdItemTest, NoUsersGiveACountOfZero) {
    ASSERT_NE(shared, nullptr);
    EXPECT_FALSE(shared->getHasValue());
    EXPECT_TRUE(shared->getReadOnly());
    shared->recheck();
    EXPECT_EQ(shared->errorText(), "Resource is used by 0 beans");
    EXPECT_FALSE(shared->hasError());
    // The bean's timing item has no timing, so the bean's own symbol lists were never chosen:
    // the item's symbols go to the global ones.
    env.Status().MacroProcessor->SetAllowGlobalDefines(true);
    shared->makeDefines();
    EXPECT_EQ(env.Status().MacroProcessor->SymbolValue("SharedCount"), "0");
}

TEST_F(ShrdItemTest, TheCpuBeanAddsAndRemovesUsersOfTheEnabledBean) {
    ASSERT_NE(shared, nullptr);
    // The bean entered its offer while it was added, under the name it had then.
    bean->SetEnabled(false);
    shared->itemChanged(nullptr);
    EXPECT_EQ(davez->SharedDeviceCount(), 0U);
    bean->SetEnabled(true);
    shared->itemChanged(nullptr);
    const std::string name = bean->GetDeviceName();
    ASSERT_TRUE(davez->HasSharedDeviceEntry(name));
    // Compare items of other beans take the shared interrupt through the CPU bean.
    davez->UseCounterChannels(name, second, false, false);
    davez->UseCounterChannels(name, first, false, false);
    davez->UseCounterChannels(name, second, false, false);
    std::vector<std::string> sorted = {first->GetDeviceName(), second->GetDeviceName()};
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(shared->Users(), sorted);
    EXPECT_EQ(bean->GetSharedNames() != nullptr ? *bean->GetSharedNames() : sorted, sorted);
    shared->recheck();
    EXPECT_EQ(shared->errorText(), "Resource is used by 2 beans");
    davez->ReleaseCounterChannels(name, first, false);
    EXPECT_EQ(shared->Users(), std::vector<std::string>{second->GetDeviceName()});
    // Disabling the bean withdraws its offer and forgets the users.
    bean->SetEnabled(false);
    shared->itemChanged(nullptr);
    EXPECT_FALSE(davez->HasSharedDeviceEntry(name));
    EXPECT_TRUE(shared->Users().empty());
}

TEST_F(ShrdItemTest, UsersAreSortedOnceEachAndListedFromTheLast) {
    ASSERT_NE(shared, nullptr);
    shared->AddUser("b");
    shared->AddUser("A");
    shared->AddUser("B");
    EXPECT_EQ(shared->Users(), (std::vector<std::string>{"A", "b"}));
    shared->RemoveUser("a");
    shared->AddUser("C");
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    // The generation driver gives list symbols their home.
    TSymbolList defines;
    mp.SetPrgDefines(&defines);
    shared->makeDefines();
    EXPECT_EQ(mp.SymbolValue("SharedCount"), "2");
    EXPECT_EQ(mp.SymbolValue("Shared"), std::string("\x01") + "C" + "\x03" + "b" + "\x02");
    mp.SetPrgDefines(nullptr);
}

TEST_F(ShrdItemTest, PeriodComesFromTheTimingItem) {
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(shared->Timing(), nullptr);
    // A timing item that cannot tell its period yet answers "not solved".
    EXPECT_EQ(shared->TotalTicks(0), TExtended(-1));
    shared->SetTiming(nullptr);
    EXPECT_FALSE(shared->TotalTicks(0).has_value());
}

TEST_F(ShrdItemTest, ReplacesTheStandInByName) {
    const auto made = CreateItemByClassName("TShrdItem", nullptr);
    EXPECT_NE(dynamic_cast<TShrdItem*>(made.get()), nullptr);
}

} // namespace
} // namespace ds::test
