#pragma once
// What beans and the CPU bean ask of the hardware resource items: every hardware item answers
// IHwResourceItem, a peripheral item (a property holding one of the CPU's devices) IPrphItem too.
// The hardware item unit implements them; until its classes are registered, the stand-ins of
// hw_item_stand_ins.h answer "no hardware".

#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;

// A device's feature set as the levels below the device model see it.
using TDeviceFeatures = std::bitset<176>;

// Told of each pin or peripheral an item holds: the resource name and the bean's icon index.
using TResourceCallback = std::function<void(std::string_view resource, int iconIndex)>;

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
    // for, those the CPU shows as taken are left out.
    [[nodiscard]] virtual std::vector<std::string> PeripheralCandidates(bool all) const = 0;
    // The item has to have a peripheral (one defined read-only that need not is not tried).
    [[nodiscard]] virtual bool PeripheralRequired() const = 0;
    // A timing item's peripheral and the further peripherals its request names; empty for
    // other items.
    [[nodiscard]] virtual std::string TimingPeripheral() const = 0;
    [[nodiscard]] virtual std::vector<std::string> TimingPeripheralList() const = 0;
    // Adds the CPU model's text on mutually blocking devices to a timing item's error; nothing
    // for other items.
    virtual void SetMutuallyBlockedError(std::string_view text) = 0;
};

// What a bean notes of a count item (a compare channel) around its change script: the counts
// the channel allows, which the script may change.
class ICountItem {
public:
    virtual ~ICountItem();
    // The device's maximum count limited by the item's own maximum.
    [[nodiscard]] virtual std::int64_t GetMaxCount() const = 0;
    [[nodiscard]] virtual std::int64_t GetMinCount() const = 0;
    // The item's own limits, as templates set them ("%set ... MinCount").
    virtual void SetMinCount(std::int64_t count) = 0;
    virtual void SetMaxCount(std::int64_t count) = 0;
};

// The timing item as templates read and set it: its timing type (the index of the sixteen
// timing types), its overclocking flag and its timing state.
class ITimingTypeItem {
public:
    // The timing state of an item that shows a timing error.
    static constexpr int TimingErrorShown = 3;

    virtual ~ITimingTypeItem();
    // The timing type as its index in the table of sixteen types.
    [[nodiscard]] virtual int TimingTypeIndex() const = 0;
    virtual void SetTimingTypeIndex(int type) = 0;
    [[nodiscard]] virtual bool TimingOverclocked() const = 0;
    virtual void SetTimingOverclocked(bool on) = 0;
    [[nodiscard]] virtual int TimingStateIndex() const = 0;
};

// The peripheral item as the bean drives it.
class IPrphItem : public IHwResourceItem {
public:
    [[nodiscard]] virtual TInspItem& PrphItem() = 0;
    // Takes the device in the CPU model when the item allocates and may; fromSetText holds back
    // the beans' re-checks while the value change is applied.
    virtual void DoAlloc(bool fromSetText) = 0;
    // Gives the device back; without fromSetText the project then processes its changes.
    virtual void DoDealloc(bool fromSetText) = 0;
    // The item allocates its device (not while it uses the device shared).
    [[nodiscard]] virtual bool GetAllocate() const = 0;
    // A message the bean's settings step puts on the item; reported by its check while set.
    virtual void SetSettingError(std::string_view message) = 0;

    // Moving the bean to other devices, while the CPU is detached so nothing reallocates: the
    // item takes its first offered value (none without a choice) and a pin-number item forgets
    // its requested index, which it answers (-1 for other items).
    virtual int ReleaseForMove() = 0;
    // The devices' features together hold every feature the item requires.
    [[nodiscard]] virtual bool FitsFeatures(const TDeviceFeatures& features) const = 0;
    // Once the CPU is back: a pin-number item holding a device requests that device's index,
    // one holding none its old index again.
    virtual void EndMove(int oldPinNumber) = 0;
};

// The shared-resource item of a bean that offers a resource (a shared real-time interrupt) to
// other beans, as the CPU bean fills its users and the bean reads them (SharedNames).
class ISharedResourceItem : public IHwResourceItem {
public:
    // Adds the bean's name unless it is there already.
    virtual void AddUser(std::string_view name) = 0;
    virtual void RemoveUser(std::string_view name) = 0;
    virtual void ClearUsers() = 0;
};

// A prescaler item as the bean sees it when it searches who uses or holds a device.
class IPrescalerHolderItem {
public:
    virtual ~IPrescalerHolderItem();
    // The selected prescaler device, and for a cascade its fixed prescaler too; empty while no
    // device is selected.
    [[nodiscard]] virtual std::vector<std::string> SelectedPrescalers() const = 0;
    // Those of them the item holds as foreign clock user of the CPU bean.
    [[nodiscard]] virtual std::vector<std::string> HeldPrescalers() const = 0;
};

// The timing item as the bean's timing cycle drives it: per speed mode the request is set, the
// CPU model solves all requests, each item reads its solution back; afterwards the errors and the
// achieved values are shown. The hardware item unit's TTmngItem implements it; the stand-in does
// nothing and never fails.
class ITimingItem {
public:
    virtual ~ITimingItem();
    // Builds and hands over the request of the current speed mode. May throw std::runtime_error
    // for a timing kind the peripheral cannot serve.
    virtual void SetTiming() = 0;
    // Reads back the solution of the current speed mode; false when it failed.
    virtual bool CheckTiming(bool clockFailed) = 0;
    // Forgets the pending error and warning before a new cycle.
    virtual void ClearTimingError() = 0;
    // Shows the pending error (true) or the pending warning (false).
    virtual bool ShowTimingError() = 0;
    virtual void ShowAdjustedTiming() = 0;
    // Withdraws the item's request when its bean is disabled or removed.
    virtual void DisableTiming() = 0;
};

// The pin and port item as a lower level configures it without its class: the CPU bean's
// unused-pin item only names pins for their symbols.
class IPinPortItem {
public:
    virtual ~IPinPortItem();
    // Makes the item a general pin that allocates nothing.
    virtual void SetGeneralPinWithoutAllocation() = 0;
};

// The priority item of an event (child symbol "Priority") as its event sees it. The hardware
// item unit's TPriorItem answers with the level it checked against the CPU; the stand-in, with
// no CPU to ask, with its text.
class IEventPriorityItem {
public:
    static constexpr std::string_view SameAsInterrupt = "same as interrupt";
    static constexpr std::string_view InterruptsDisabled = "interrupts disabled";

    virtual ~IEventPriorityItem();
    // The event's priority follows the priority of its interrupt.
    [[nodiscard]] virtual bool IsMainPriority() const = 0;
    // The priority as the event's symbol gives it to the driver templates.
    [[nodiscard]] virtual std::string PrioritySymbolValue() const = 0;
};

} // namespace ds
