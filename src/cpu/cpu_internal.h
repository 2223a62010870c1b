#pragma once
// Helpers shared by the CPU model's units.

#include "devices/device_feature_set.h"

#include <string_view>

namespace ds {

class TInspItem;
class TInspList;

// The feature set of one keyword of the feature table.
[[nodiscard]] TDeviceFeatureSet Keyword(std::string_view keyword);
// The name before the first "=" of a "name=value" line.
[[nodiscard]] std::string_view LineName(std::string_view line);
// Gives the item the error; no item, nothing to do.
void ItemError(TInspItem* item, std::string_view message);

// Every remembered-default item of a tool property list (a plain item list, through groups)
// checks its remembered value; apply gives the items their remembered values.
void CheckToolGlobalValues(TInspList& list, bool apply, bool loading);

// Sets a re-entry flag for its lifetime and clears it again, also when an error passes.
class TPassGuard final {
public:
    explicit TPassGuard(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    ~TPassGuard() { m_flag = false; }
    TPassGuard(const TPassGuard&) = delete;
    TPassGuard& operator=(const TPassGuard&) = delete;

private:
    bool& m_flag;
};

} // namespace ds
