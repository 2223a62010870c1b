#pragma once
// Helpers the prescaler item's two files share: device queries, the strict decimal reader, the
// compare-value range of a timer used as prescaler and the check-guard scope.

#include "cpu/priorities.h"
#include "devices/device_feature_set.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;

[[nodiscard]] TDeviceFeatureSet PrscDeviceFeatures(const TCpu& cpu, std::string_view name);
// The device's feed source having the features; empty when none.
[[nodiscard]] std::string PrscDeviceFather(const TCpu& cpu, std::string_view name,
                                           const TDeviceFeatureSet& query);
// Decimal digits with an optional "-" and nothing else, in the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> PrscDecimal(std::string_view text);
// The compare values 1 .. 2^width of a timer used as prescaler; none for a width of 0 or below,
// the signed 64-bit maximum as high bound from a width of 63 on.
[[nodiscard]] std::optional<std::vector<TPriorityRange>> CompareValueRanges(int width);

// Sets the flag for its life and gives it its old value back, also when an error passes.
class TPrscFlagGuard final {
public:
    explicit TPrscFlagGuard(bool* flag) : m_flag(flag), m_old(flag != nullptr && *flag) {
        if (m_flag != nullptr) {
            *m_flag = true;
        }
    }
    ~TPrscFlagGuard() {
        if (m_flag != nullptr) {
            *m_flag = m_old;
        }
    }
    TPrscFlagGuard(const TPrscFlagGuard&) = delete;
    TPrscFlagGuard& operator=(const TPrscFlagGuard&) = delete;

private:
    bool* m_flag;
    bool m_old;
};

} // namespace ds
