#pragma once
// The clock path texts of the CPU Structure tree: what a prescaler, multiplier, oscillator or
// clock selector is (its description) and the value it runs at (appended to its node text). The
// texts are built from the device's clock facts, which ReadClockFacts takes from the CPU bean.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;

struct TClockRange {
    std::int64_t low = 0;
    std::int64_t high = 0;
};

// The device's timing result: the oscillator frequency (Hz), the selected prescaler value and
// whether the oscillator runs.
struct TClockTiming {
    double oscillatorHz = 0;
    std::int64_t prescaler = 0;
    bool oscillator = false;
};

struct TClockFacts {
    bool sysPresc = false;
    bool dx = false;
    bool low = false;
    bool external = false;
    bool select = false;
    bool join = false;
    bool mul = false;
    bool adcPresc = false;
    std::vector<TClockRange> ranges;
    std::optional<TClockTiming> timing;
    // The output frequency in Hz, when the model gives one.
    std::optional<double> frequencyHz;
    double xtalMHz = 0;
    double lowClockKHz = 0;
    // "undef" when none.
    std::string clockSource;
};

// The description of the device; text (the node text) gets its value: with values the
// prescaler value and output frequency ("=2: 8MHz"), without only the prescaler (" (presc=2)").
[[nodiscard]] std::string ClockPathText(std::string& text, bool withValues,
                                        const TClockFacts& facts);

// The device's clock facts as the CPU bean knows them.
[[nodiscard]] TClockFacts ReadClockFacts(TCpu& cpu, std::string_view device);

} // namespace ds
