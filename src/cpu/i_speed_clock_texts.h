#pragma once
// The clock-source texts of the CPU bean's three speed modes (0 high, 1 low, 2 slow), as the
// model's clock operations read and choose them. The CPU bean implements it over its speed-clock
// items.

#include <string>
#include <string_view>

namespace ds {

class ISpeedClockTexts {
public:
    virtual ~ISpeedClockTexts();
    [[nodiscard]] virtual std::string GetSpeedClockText(int mode) const = 0;
    virtual void SetSpeedClockText(int mode, std::string_view text) = 0;
};

} // namespace ds
