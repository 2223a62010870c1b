#pragma once
// The hardware resource items as beans see them, and their stand-ins until the hardware item
// unit exists. Each stand-in derives from the item family its class belongs to, so definitions
// that name it load and save like any item, and answers "no hardware": autoconnect does
// nothing, nothing is allocated and no timing request fails.

#include "items/grup_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Told of each pin or peripheral an item holds: the resource name and the bean's icon index.
using TResourceCallback = std::function<void(std::string_view resource, int iconIndex)>;

// What beans ask of a hardware resource item.
class IHwResourceItem {
public:
    virtual ~IHwResourceItem();
    [[nodiscard]] virtual bool IsAllocated() const = 0;
    virtual void EnumAllocatedPins(int kind, int iconIndex, const TResourceCallback& callback) = 0;
    virtual void EnumAllocatedPeripherals(int kind, int iconIndex,
                                          const TResourceCallback& callback) = 0;
    [[nodiscard]] virtual bool HasTimingError() const = 0;
    // The names sharing a shared-resource item; empty for other items.
    [[nodiscard]] virtual std::vector<std::string> SharedNames() const = 0;
    // The devices a peripheral item may take, in its order of preference; unless all are asked
    // for, those the status record's usage marks show as taken are left out.
    [[nodiscard]] virtual std::vector<std::string> PeripheralCandidates(bool all) const = 0;
    // The item has to have a peripheral (one defined read-only that need not is not tried).
    [[nodiscard]] virtual bool PeripheralRequired() const = 0;
};

// What a bean notes of a count item (a compare channel) around its change script: the counts
// the channel allows, which the script may change.
class ICountItem {
public:
    virtual ~ICountItem();
    [[nodiscard]] virtual std::int64_t GetMaxCount() const = 0;
    [[nodiscard]] virtual std::int64_t GetMinCount() const = 0;
};

// The "no hardware" answers of every stand-in.
template <class Base> class THwStandIn : public Base, public IHwResourceItem {
public:
    explicit THwStandIn(TInspList* owner) : Base(owner) {}
    bool autoconnect(int, int, int, int) override { return false; }
    [[nodiscard]] bool IsAllocated() const override { return false; }
    void EnumAllocatedPins(int, int, const TResourceCallback&) override {}
    void EnumAllocatedPeripherals(int, int, const TResourceCallback&) override {}
    [[nodiscard]] bool HasTimingError() const override { return false; }
    [[nodiscard]] std::vector<std::string> SharedNames() const override { return {}; }
    [[nodiscard]] std::vector<std::string> PeripheralCandidates(bool) const override { return {}; }
    [[nodiscard]] bool PeripheralRequired() const override { return false; }
};

// The peripheral item: base of the pin, port, interrupt, counter and channel items.
class TPrphItem : public THwStandIn<TVrntItem> {
public:
    explicit TPrphItem(TInspList* owner) : THwStandIn<TVrntItem>(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TPrphItem"; }
};

// The compare channel items (TCfpiItem and TOverFlowTestItem): without a device the counter's
// mask is that of 16 bits, and nothing asks for fewer counts.
class TCfpiStandIn : public TPrphItem, public ICountItem {
public:
    explicit TCfpiStandIn(TInspList* owner) : TPrphItem(owner) {}
    [[nodiscard]] std::int64_t GetMaxCount() const override { return 65535; }
    [[nodiscard]] std::int64_t GetMinCount() const override { return 0; }
};

// The shared-resource item: the beans or resources sharing it. Its user list holds the names of
// the beans that allocate the shared device; the CPU bean fills and empties it.
class TShrdItem final : public THwStandIn<TInspItem> {
public:
    explicit TShrdItem(TInspList* owner) : THwStandIn<TInspItem>(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TShrdItem"; }
    [[nodiscard]] std::vector<std::string> SharedNames() const override { return m_users; }
    // Adds the name unless it is there already.
    void AddUser(std::string_view name);
    void RemoveUser(std::string_view name);
    void ClearUsers() noexcept { m_users.clear(); }

private:
    std::vector<std::string> m_users;
};

// The timing item.
class TTmngItem final : public THwStandIn<TStrgPrev> {
public:
    explicit TTmngItem(TInspList* owner) : THwStandIn<TStrgPrev>(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TTmngItem"; }
};

// The priority item of an event (child symbol "Priority").
class TPriorItem final : public TVrntItem {
public:
    static constexpr std::string_view SameAsInterrupt = "same as interrupt";
    static constexpr std::string_view InterruptsDisabled = "interrupts disabled";

    explicit TPriorItem(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TPriorItem"; }
    // Without a type the two texts are what the item offers.
    [[nodiscard]] TPopupValues getItems() const override;
    // The event's priority follows its interrupt.
    [[nodiscard]] bool IsMainPriority() const { return getText() == SameAsInterrupt; }
};

// Registers the 35 hardware item classes by name; safe to call more than once.
void RegisterHwItemStandIns();

} // namespace ds
