// The peripheral item's model-side allocation against a CPU bean whose use can fail or make the
// item choose again: what the item holds afterwards, and what its release gives back.
#include "hwitems/prph_bean_fixture.h"
#include "hwitems/prph_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// The sample chip's CPU bean recording every use and release, with a hook run on each use.
class TWatchedCpu final : public tCPUUniversal_GDN {
public:
    TWatchedCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    void ResourceUse(std::string_view name, TComp* owner) override {
        uses.emplace_back(name);
        if (onUse) {
            onUse(name);
        }
        tCPUUniversal_GDN::ResourceUse(name, owner);
    }
    void ResourceRelease(std::string_view name) override {
        releases.emplace_back(name);
        tCPUUniversal_GDN::ResourceRelease(name);
    }
    std::vector<std::string> uses;
    std::vector<std::string> releases;
    std::function<void(std::string_view)> onUse;
};

using PrphAllocTest = test::TPrphBeanFixture<TWatchedCpu>;

// The sample chip's CPU bean counting how often the model asks who uses a device: the state a
// candidate list shows for a device held more than once.
class TAskedCpu final : public tCPUUniversal_GDN {
public:
    TAskedCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    [[nodiscard]] std::vector<IDeviceOwner*>
    FindResourceUsers(std::string_view name) const override {
        ++asked;
        return tCPUUniversal_GDN::FindResourceUsers(name);
    }
    mutable int asked = 0;
};

using CandidateStatesTest = test::TPrphBeanFixture<TAskedCpu, true>;

TEST_F(PrphAllocTest, AFailedUseLeavesNothingHeld) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    davez->onUse = [](std::string_view) { throw std::runtime_error("model refused"); };
    EXPECT_THROW(counter.setText("TC0"), std::runtime_error);
    EXPECT_FALSE(counter.GetAllocated());
    davez->onUse = nullptr;
    davez->releases.clear();
    counter.setText("TC1");
    EXPECT_TRUE(davez->releases.empty()) << "a use that never happened is not undone";
    EXPECT_TRUE(counter.GetAllocated());
}

// An emptied item that sets itself holds no device, so the allocation step has nothing to do;
// the general notices of disabling, enabling and re-checking the bean still make it choose.
TEST_F(PrphAllocTest, AnEmptiedSelfSettingItemChoosesOnAGeneralNotice) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& serial = Item(first, "Serial");
    serial.SetAutoSet(TAutoSet::as_AUTOSET);
    serial.setText("");
    ASSERT_EQ(serial.getText(), "");
    first->SetEnabled(false);
    first->SetEnabled(true);
    (void)project.RecheckAll();
    EXPECT_EQ(serial.getText(), "USART0");
    EXPECT_EQ(Owner("USART0"), first);
    EXPECT_FALSE(serial.hasError()) << serial.errorText();
}

// The CPU bean asks the project for the users of a device: a counter taken without sharing is
// in no registry of shared holders.
TEST_F(PrphAllocTest, TheUsersOfADeviceAreTheBeansWhoseItemsHoldIt) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& counter = Item(first, "Counter");
    counter.setText("TC1");
    ASSERT_TRUE(counter.GetAllocated());
    const TCpu& cpu = *davez;
    EXPECT_EQ(cpu.FindResourceUsers("TC1"), std::vector<TComp*>{first});
    env.Status().ReleasingAllResources = true;
    EXPECT_TRUE(cpu.FindResourceUsers("TC1").empty());
    env.Status().ReleasingAllResources = false;
}

TEST_F(PrphAllocTest, AValueThatKeepsMovingIsUsedFiveTimesAndTheLastUseIsReleased) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& serial = Item(first, "Serial");
    TPrphItem& counter = Item(first, "Counter");
    // Each use makes the item choose another counter, as a notice of the model can.
    const std::vector<std::string> next = {"TC2", "TC1", "TC0", "TC2", "TC1", "TC0"};
    std::size_t step = 0;
    davez->onUse = [&](std::string_view) {
        if (step < next.size()) {
            counter.setText(next[step++]);
        }
    };
    counter.setText("TC0");
    davez->onUse = nullptr;
    EXPECT_EQ(davez->uses, (std::vector<std::string>{"TC0", "TC2", "TC1", "TC0", "TC2"}));
    EXPECT_EQ(counter.getText(), "TC1") << "the value moved on after the last use";
    davez->releases.clear();
    counter.setText("");
    EXPECT_EQ(davez->releases, (std::vector<std::string>{"TC2"}));
    std::uint16_t state = 0;
    EXPECT_EQ(davez->GetDeviceOwner("TC2", state), nullptr);
    (void)serial;
}

// A check needs the candidates' names alone: asking who uses each shared device walks every
// bean for each of them, which for the check of every bean of a large project was the most of
// its time. The popup still shows each device's state.
TEST_F(CandidateStatesTest, ACheckAsksNoDeviceForItsUsersWhileThePopupShowsTheirStates) {
    ASSERT_NE(davez, nullptr);
    TPrphItem& one = Item(first, "Counter");
    TPrphItem& other = Item(second, "Counter");
    for (TPrphItem* counter : {&one, &other}) {
        counter->SetAllowSharing(true);
        counter->setText("TC0");
        ASSERT_TRUE(counter->GetAllocated());
    }
    other.DropCandidates();
    davez->asked = 0;
    other.recheck();
    EXPECT_EQ(davez->asked, 0);
    const TPopupValues popup = other.getItems();
    EXPECT_GT(davez->asked, 0);
    const auto at = std::find(popup.values.begin(), popup.values.end(), "TC0");
    ASSERT_NE(at, popup.values.end());
    EXPECT_NE(popup.icons[static_cast<std::size_t>(at - popup.values.begin())], TPrphState::Free)
        << "the list a check made without states has them when the popup asks";
}

} // namespace
} // namespace ds
