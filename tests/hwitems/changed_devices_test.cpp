// Beans told that devices changed hands on the sample chip: the items using a device re-check
// and mark their bean for a check (all of them for a shared device, the first otherwise), and
// the project's check of the marked beans that follows leaves them unmarked, with the errors a
// full re-check gives.
#include "hwitems/prph_bean_fixture.h"
#include "hwitems/prph_item.h"

#include "cpu/cpu_universal.h"
#include "project/bean.h"

#include "foundation/ks_sts.h"
#include "items/item_class_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

// A peripheral item that counts its re-checks.
class TRecheckCountingPrph final : public TPrphItem {
public:
    explicit TRecheckCountingPrph(TInspList* owner) : TPrphItem(owner) {}
    void checkIt_Ex() override {
        ++rechecks;
        TPrphItem::checkIt_Ex();
    }
    int rechecks = 0;
};

// Two counting items that take no device, in this order.
constexpr std::string_view TwinUsersDescription =
    "[TwinUsers]\nDescription=Twin users\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=3\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Twin\n"
    "[Property]\nType=TRecheckCountingPrph\nName=Ahead\nSymbol=Ahead\nAllocate=no\n"
    "[Property]\nType=TRecheckCountingPrph\nName=Behind\nSymbol=Behind\nAllocate=no\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

class ChangedDevicesTest : public test::TPrphBeanFixture<tCPUUniversal_GDN> {
protected:
    ChangedDevicesTest() {
        RegisterItemClass("TRecheckCountingPrph", MakeItemOfClass<TRecheckCountingPrph>);
        roots.WriteInstalled("Beans/TwinUsers/TwinUsers.bean", TwinUsersDescription);
        catalogue.beans.insert("TwinUsers");
    }
    static TRecheckCountingPrph& Counted(TBean* bean, std::string_view symbol) {
        return dynamic_cast<TRecheckCountingPrph&>(Item(bean, symbol));
    }
    // What a bean shows of its check: its error bits and each item's error text.
    [[nodiscard]] static std::vector<std::string> ErrorsOf(TBean* bean) {
        std::vector<std::string> errors{std::to_string(bean->ErrorFlags())};
        for (const char* symbol : {"Counter", "Channel", "Serial"}) {
            const TPrphItem& item = Item(bean, symbol);
            errors.push_back(std::string(symbol) + ": " +
                             (item.hasError() ? item.errorText() : std::string("-")));
        }
        return errors;
    }
    // The error list's entries of the two timer beans, sorted.
    [[nodiscard]] std::vector<std::string> BeanEntries() const {
        std::vector<std::string> entries;
        for (const std::string& entry : env.Reported()) {
            for (const TBean* bean : {first, second}) {
                if (entry.starts_with(bean->GetDeviceName() + ":")) {
                    entries.push_back(entry);
                }
            }
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

TEST_F(ChangedDevicesTest, ABeanWhoseTimerAnotherTakesIsCheckedAndUnmarkedByTheFollowUp) {
    ASSERT_NE(davez, nullptr);
    Item(first, "Counter").setText("TC1");
    (void)project.RecheckAll();
    ASSERT_FALSE(first->NeedsCheck());
    ASSERT_FALSE(second->NeedsCheck());
    const std::vector<std::string> alone = ErrorsOf(first);

    // While the change is applied the project's check of the marked beans waits.
    env.Status().ReallocGuard = true;
    Item(second, "Counter").setText("TC1");
    env.Status().ReallocGuard = false;
    EXPECT_TRUE(first->NeedsCheck());
    EXPECT_TRUE(second->NeedsCheck());
    // The first bean's counter has already looked at its device again.
    EXPECT_NE(ErrorsOf(first), alone);

    project.RecheckMarkedBeans(false);
    EXPECT_FALSE(first->NeedsCheck());
    EXPECT_FALSE(second->NeedsCheck());
    const std::vector<std::string> followed = ErrorsOf(first);
    const std::vector<std::string> taker = ErrorsOf(second);
    const std::vector<std::string> reported = BeanEntries();

    (void)project.RecheckAll();
    EXPECT_EQ(ErrorsOf(first), followed);
    EXPECT_EQ(ErrorsOf(second), taker);
    EXPECT_EQ(BeanEntries(), reported);
}

// A device that a sharing bean offers reaches every item using it, even in a bean already
// marked; any other device only the first item, and nothing in a marked bean.
TEST_F(ChangedDevicesTest, ASharedDeviceReachesEveryItemAndAnOtherOnlyTheFirst) {
    ASSERT_NE(davez, nullptr);
    TBean* const twin = AddEnabled("TwinUsers", "Twin");
    ASSERT_NE(twin, nullptr);
    davez->AddSharedDeviceUser(*second);
    const std::string shared = second->GetDeviceName();
    ASSERT_TRUE(davez->HasSharedDeviceEntry(shared));
    struct TRow {
        const char* name;
        std::string device;
        bool marked;
        int ahead;
        int behind;
    };
    const std::vector<TRow> rows{
        {"a device", "TC1", false, 1, 0},
        {"a device, bean marked", "TC1", true, 0, 0},
        {"a shared device", shared, false, 1, 1},
        {"a shared device, bean marked", shared, true, 1, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        Counted(twin, "Ahead").setText(row.device);
        Counted(twin, "Behind").setText(row.device);
        twin->SetNeedsCheck(row.marked);
        Counted(twin, "Ahead").rechecks = 0;
        Counted(twin, "Behind").rechecks = 0;
        twin->PeripheralsChanged({"TC2", row.device});
        EXPECT_EQ(Counted(twin, "Ahead").rechecks, row.ahead);
        EXPECT_EQ(Counted(twin, "Behind").rechecks, row.behind);
        EXPECT_TRUE(twin->NeedsCheck());
    }
    // Names that no item uses leave the bean as it is.
    twin->SetNeedsCheck(false);
    Counted(twin, "Ahead").rechecks = 0;
    twin->PeripheralsChanged({"TC2"});
    EXPECT_FALSE(twin->NeedsCheck());
    EXPECT_EQ(Counted(twin, "Ahead").rechecks, 0);
}

} // namespace
} // namespace ds
