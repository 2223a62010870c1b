#pragma once
// TShrdItem: the property by which a bean offers a resource (a shared real-time interrupt whose
// period its timing item gives) to other beans. It lists the beans that use the resource, which
// the CPU bean fills and empties, and tells the templates how many there are. Owned by the
// bean's property list; the timing item is a link.

#include "cpu/cpu_timing.h"
#include "items/i_hw_resource_item.h"
#include "items/insp_item.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TShrdItem final : public TInspItem, public ISharedResourceItem, public IRtiPeriodSource {
public:
    explicit TShrdItem(TInspList* owner);
    ~TShrdItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    void itemChanged(TInspItem* item) override;

    // The users, sorted by name (letter case ignored).
    [[nodiscard]] const std::vector<std::string>& Users() const { return m_users; }
    [[nodiscard]] TInspItem* Timing() const { return m_timing; }
    void SetTiming(TInspItem* item) { m_timing = item; }

    // --- ISharedResourceItem and IHwResourceItem -------------------------------------------------
    void AddUser(std::string_view name) override;
    void RemoveUser(std::string_view name) override;
    void ClearUsers() override;
    [[nodiscard]] std::vector<std::string> SharedNames() const override { return m_users; }
    [[nodiscard]] bool IsAllocated() const override { return false; }
    void EnumAllocatedPins(int, int, const TResourceCallback&) override {}
    void EnumAllocatedPeripherals(int, int, const TResourceCallback&) override {}
    [[nodiscard]] bool HasTimingError() const override { return false; }
    [[nodiscard]] std::vector<std::string> PeripheralCandidates(bool) const override { return {}; }
    [[nodiscard]] bool PeripheralRequired() const override { return false; }
    [[nodiscard]] std::string TimingPeripheral() const override { return {}; }
    [[nodiscard]] std::vector<std::string> TimingPeripheralList() const override { return {}; }
    void SetMutuallyBlockedError(std::string_view) override {}

    // --- IRtiPeriodSource --------------------------------------------------------------------
    // The timing item's answer; nullopt without a timing item, -1 while the timing item cannot
    // tell its period.
    [[nodiscard]] std::optional<TExtended> TotalTicks(int speedMode) const override;

private:
    // The bean's symbols name the users and its checks count them.
    void UsersChanged();

    TInspItem* m_timing = nullptr;
    std::vector<std::string> m_users;
};

} // namespace ds
