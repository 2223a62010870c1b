#pragma once
// The hardware resource items as beans see them, and their stand-ins until the hardware item
// unit exists. Each stand-in derives from the item family its class belongs to, so definitions
// that name it load and save like any item, and answers "no hardware": autoconnect does
// nothing, nothing is allocated and no timing request fails.

#include "items/grup_items.h"
#include "items/i_hw_resource_item.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The "no hardware" answers of every stand-in.
template <class Base, class Interface = IHwResourceItem>
class THwStandIn : public Base, public Interface {
public:
    explicit THwStandIn(TInspList* owner) : Base(owner) {}
    int autoconnect(int, int, int, int) override { return 0; }
    [[nodiscard]] bool IsAllocated() const override { return false; }
    void EnumAllocatedPins(int, int, const TResourceCallback&) override {}
    void EnumAllocatedPeripherals(int, int, const TResourceCallback&) override {}
    [[nodiscard]] bool HasTimingError() const override { return false; }
    [[nodiscard]] std::vector<std::string> SharedNames() const override { return {}; }
    [[nodiscard]] std::vector<std::string> PeripheralCandidates(bool) const override { return {}; }
    [[nodiscard]] bool PeripheralRequired() const override { return false; }
    [[nodiscard]] std::string TimingPeripheral() const override { return {}; }
    [[nodiscard]] std::vector<std::string> TimingPeripheralList() const override { return {}; }
    void SetMutuallyBlockedError(std::string_view) override {}
};

// The peripheral items (pin, port, interrupt, counter, channel ...): hold no device.
class TPrphStandIn : public THwStandIn<TVrntItem, IPrphItem> {
public:
    explicit TPrphStandIn(TInspList* owner) : THwStandIn<TVrntItem, IPrphItem>(owner) {}
    [[nodiscard]] TInspItem& PrphItem() override { return *this; }
    void DoAlloc(bool) override {}
    void DoDealloc(bool) override {}
    [[nodiscard]] bool GetAllocate() const override { return false; }
    void SetSettingError(std::string_view) override {}
    // Without the hardware items a moved item takes the device text as it is.
    int ReleaseForMove() override {
        setText("");
        return -1;
    }
    [[nodiscard]] bool FitsFeatures(const TDeviceFeatures&) const override { return true; }
    void EndMove(int) override {}
};

// The compare channel items (TCfpiItem and TOverFlowTestItem): without a device the counter's
// mask is that of 16 bits, and nothing asks for fewer counts.
class TCfpiStandIn : public TPrphStandIn, public ICountItem {
public:
    explicit TCfpiStandIn(TInspList* owner) : TPrphStandIn(owner) {}
    [[nodiscard]] std::int64_t GetMaxCount() const override { return m_maxCount; }
    [[nodiscard]] std::int64_t GetMinCount() const override { return m_minCount; }
    void SetMinCount(std::int64_t count) override { m_minCount = count; }
    void SetMaxCount(std::int64_t count) override { m_maxCount = count; }

private:
    std::int64_t m_minCount = 0;
    std::int64_t m_maxCount = 65535;
};

// The shared-resource item: its user list holds the names of the beans that allocate the shared
// device, in the order the CPU bean adds them.
class TShrdStandIn final : public THwStandIn<TInspItem, ISharedResourceItem> {
public:
    explicit TShrdStandIn(TInspList* owner) : THwStandIn<TInspItem, ISharedResourceItem>(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TShrdItem"; }
    [[nodiscard]] std::vector<std::string> SharedNames() const override { return m_users; }
    void AddUser(std::string_view name) override;
    void RemoveUser(std::string_view name) override;
    void ClearUsers() override { m_users.clear(); }

private:
    std::vector<std::string> m_users;
};

// The timing item: keeps what templates set, sets no timing and never fails.
class TTmngStandIn final : public THwStandIn<TStrgPrev>,
                           public ITimingItem,
                           public ITimingTypeItem {
public:
    explicit TTmngStandIn(TInspList* owner) : THwStandIn<TStrgPrev>(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TTmngItem"; }
    void SetTiming() override {}
    bool CheckTiming(bool) override { return true; }
    void ClearTimingError() override {}
    bool ShowTimingError() override { return false; }
    void ShowAdjustedTiming() override {}
    void DisableTiming() override {}
    [[nodiscard]] int TimingTypeIndex() const override { return m_timingType; }
    void SetTimingTypeIndex(int type) override { m_timingType = type; }
    [[nodiscard]] bool TimingOverclocked() const override { return m_overclocked; }
    void SetTimingOverclocked(bool on) override { m_overclocked = on; }
    [[nodiscard]] int TimingStateIndex() const override { return m_timingState; }
    // The state a timing build left (tests play it).
    void SetTimingState(int state) { m_timingState = state; }

private:
    int m_timingType = 0;
    bool m_overclocked = false;
    int m_timingState = 0;
};

// The priority item of an event (child symbol "Priority") until the hardware item unit registers
// its own; registered by the bean item classes under the name "TPriorItem".
class TPriorStandIn final : public TVrntItem, public IEventPriorityItem {
public:
    explicit TPriorStandIn(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TPriorItem"; }
    // Without a type the two texts are what the item offers.
    [[nodiscard]] TPopupValues getItems() const override;
    [[nodiscard]] bool IsMainPriority() const override { return getText() == SameAsInterrupt; }
    [[nodiscard]] std::string PrioritySymbolValue() const override { return getTextValue(); }
};

// Registers the 35 hardware item classes by name; safe to call more than once.
void RegisterHwItemStandIns();

} // namespace ds
