#pragma once
// What every hardware resource item asks about its surroundings: the CPU bean that answers its
// model queries, the current speed mode, and who else uses a peripheral or pin (the tail of the
// "already used" messages).

#include <string>
#include <string_view>

namespace ds {

class TCpu;
class TInspItem;

// The CPU bean for the item: the item's own CPU bean once its model is loaded (never while it
// loads), else the status record's CPU; nullptr for none.
[[nodiscard]] TCpu* GetItemCpu(const TInspItem& item);
// 0 high, 1 low, 2 slow.
[[nodiscard]] int GetItemSpeedMode(const TInspItem& item);
// "high", "low" or "slow".
[[nodiscard]] std::string GetItemSpeedModeName(const TInspItem& item);
// " by this bean", " by the bean NAME", " by the device NODE (CONNECTION)" or empty when nobody
// uses the resource; searchDevices also asks about the devices of its closure.
[[nodiscard]] std::string GetResourceUserText(const TInspItem& item, std::string_view name,
                                              bool searchDevices);

} // namespace ds
