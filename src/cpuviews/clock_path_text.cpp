/*
 * Produces two texts for a clock path: a value appended to the caller's text and a returned
 * description. ReadClockFacts first gathers what is needed from the CPU bean into a plain record,
 * and ClockPathText then works from that record alone. A missing timing result is an ordinary
 * case, answered with a "not set" text or with the only possible value.
 */
#include "cpuviews/clock_path_text.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "devices/timing_request.h"
#include "foundation/number_conv.h"

namespace ds {

namespace {

// A run of single values this long (or, in lists of more than 256 ranges, a shorter one) is
// written as a progression.
constexpr int ProgressionFollowers = 8;
// The follower count has to be exceeded, not just reached: a run needs 10 values in all, or 6 in a
// long list.
constexpr int ShortProgressionFollowers = 4;
constexpr std::size_t ProgressionListSize = 64;
constexpr std::size_t LongListSize = 256;
constexpr std::int64_t ListedRange = 16;

std::string FrequencyText(double hz) {
    // The limits themselves belong to the smaller unit: 1000000 is written in kHz and 1000 in Hz.
    if (hz > 1000000) {
        return FloatToText3Trim(hz / 1000000) + "MHz";
    }
    if (hz > 1000) {
        return FloatToText3Trim(hz / 1000) + "kHz";
    }
    return FloatToText3Trim(hz) + "Hz";
}

bool Single(const TClockRange& range) {
    return range.low == range.high;
}

std::string RangesText(const TClockFacts& facts) {
    const std::vector<TClockRange>& ranges = facts.ranges;
    if (ranges.empty()) {
        return {};
    }
    const std::string kind = facts.mul ? "multiplier" : "prescaler";
    // A single possible value leaves no choice, so it is named as a constant, or as a join.
    if (ranges.size() == 1 && Single(ranges[0])) {
        return facts.join ? "Clock join\r"
                          : "Constant " + kind + " = " + std::to_string(ranges[0].low) + "\r";
    }
    std::string text = "Possible " + kind + " values: ";
    const std::size_t n = ranges.size();
    for (std::size_t i = 0; i < n;) {
        const TClockRange& range = ranges[i];
        // Runs are sought only in lists of at least 64 ranges with 8 or more left, and only where
        // two single values in a row give a step.
        if (n >= ProgressionListSize && n - i >= 8 && Single(range) && i + 1 < n &&
            Single(ranges[i + 1])) {
            const std::int64_t step = ranges[i + 1].low - range.low;
            std::size_t j = i + 1;
            std::int64_t last = range.low;
            // The run goes on while the distance stays the same. For 2, 4 and so on up to 20, last
            // ends at 20 with 9 followers, which gives "2-20 by 2".
            while (j < n && Single(ranges[j]) && ranges[j].low - last == step) {
                last = ranges[j].low;
                ++j;
            }
            const std::size_t followers = j - i - 1;
            const std::size_t needed =
                n > LongListSize ? ShortProgressionFollowers : ProgressionFollowers;
            if (followers > needed) {
                text += std::to_string(range.low) + "-" + std::to_string(last) + " by " +
                        FloatToIntText(static_cast<TExtended>(step)) + ", ";
                // Goes on with the first range outside the run; a run that is too short falls
                // through and its first value is written alone.
                i = j;
                continue;
            }
        }
        // A range from 1 to 17 differs by 16 and is listed value by value, while 1 to 18 becomes
        // "1-18".
        if (range.high - range.low > ListedRange) {
            text += std::to_string(range.low) + "-" + std::to_string(range.high) + ", ";
        } else {
            for (std::int64_t v = range.low; v <= range.high; ++v) {
                text += std::to_string(v) + ", ";
            }
        }
        ++i;
    }
    // Cuts the comma and space after the last entry.
    text.resize(text.size() - 2);
    return text + "\r";
}

void NoTimingValue(std::string& text, bool withValues, const TClockFacts& facts) {
    if (!withValues) {
        text += " (presc not set)";
    } else if (facts.dx || facts.low) {
        text += " (not set)";
    } else if (facts.ranges.size() == 1 && Single(facts.ranges[0])) {
        // A constant is known even without a timing result.
        text += "=" + std::to_string(facts.ranges[0].low);
    } else {
        text += " (not set)";
    }
}

} // namespace

std::string ClockPathText(std::string& text, bool withValues, const TClockFacts& facts) {
    std::string description = facts.sysPresc ? "System prescaler. " : "";
    if (facts.dx && !facts.low) {
        // The oscillator's frequency is part of the timing result, so without one the description
        // shows zero.
        const double hz = facts.timing ? facts.timing->oscillatorHz : 0.0;
        description += "Internal oscilator=" + FloatToText3(hz / 1000000) + "MHz. \r";
    } else if (facts.external) {
        description += "Connected directly to XTAL: " + FloatToText3(facts.xtalMHz) + "MHz. ";
    } else if (facts.select) {
        description +=
            facts.join ? "Clock join." : "Clock selector - select one of the following clock path.";
    } else {
        description += RangesText(facts);
    }
    // The caller's text is left unchanged for a path with this mark.
    if (facts.adcPresc) {
        return description;
    }
    // The value -1 stands for no frequency, so the single test for above 0 below also covers a
    // missing one.
    const double frequency = withValues && facts.frequencyHz ? *facts.frequencyHz : -1.0;
    if (!facts.timing) {
        NoTimingValue(text, withValues, facts);
        return description;
    }
    const TClockTiming& timing = *facts.timing;
    // The first matching case decides, so a prescaler value is shown only when no earlier case
    // applies. D_X together with LOW matches neither of the first two.
    if (facts.dx && !facts.low && timing.oscillator) {
        text += " (clock=" + FloatToText3(timing.oscillatorHz / 1000000) + "MHz)";
    } else if (facts.low && !facts.dx) {
        text += " (clock=" + FloatToText3(facts.lowClockKHz) + "kHz)";
    } else if (facts.external) {
        text += " (clock=" + FloatToText3(facts.xtalMHz) + "MHz)";
    } else if (facts.join) {
        text += " (clock=" + (facts.clockSource == "undef" ? "not set" : facts.clockSource) + ")";
    } else if (facts.select) {
        // A selector shows its choice through the paths below it.
    } else if (timing.prescaler > 0) {
        // A prescaler of 4 gives "=4", followed by the output frequency if that is known and above
        // 0, or " (presc=4)" when values are not wanted.
        if (withValues) {
            text += "=" + std::to_string(timing.prescaler);
            if (frequency > 0) {
                text += ": " + FrequencyText(frequency);
            }
        } else {
            text += " (presc=" + std::to_string(timing.prescaler) + ")";
        }
    } else {
        NoTimingValue(text, withValues, facts);
    }
    return description;
}

TClockFacts ReadClockFacts(TCpu& cpu, std::string_view device) {
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(device, features);
    const auto has = [&features](std::string_view keyword) {
        return HasFeature(features, keyword);
    };
    TClockFacts facts;
    facts.sysPresc = has("SYSPRESC");
    facts.dx = has("D_X");
    facts.low = has("LOW");
    facts.external = has("EXTERN");
    facts.select = has("SELECT");
    facts.join = has("JOIN");
    facts.mul = has("MUL");
    facts.adcPresc = has("ADCPRESC");
    // Without a table the ranges stay empty, and RangesText then returns an empty text.
    if (const TRangeTable ranges = cpu.GetDeviceValueRanges(device, nullptr, {})) {
        for (const TPriorityRange& range : *ranges) {
            facts.ranges.push_back({range.Low, range.High});
        }
    }
    facts.xtalMHz = cpu.GetXtal();
    facts.lowClockKHz = cpu.GetLowClock();
    cpu.GetDeviceClockSourceName(device, facts.clockSource);
    // The model's timing result gives the prescaler value, its clocks the oscillator's and the
    // output frequency.
    TDeviceFrequency frequency;
    // This has to come before the timing result is stored, which takes the oscillator's frequency
    // from the same record.
    if (cpu.GetDeviceFrequency(device, frequency)) {
        facts.frequencyHz = static_cast<double>(frequency.OutputHz);
    }
    TTimingRequest request;
    // The count is tested first because At(1) reads a requirement. If there is none, timing stays
    // unset and ClockPathText uses its texts for a missing result.
    if (cpu.GetTimingResult(device, request) && request.RequirementCount > 0) {
        // A prescaler's result carries the oscillator flag (feature bit 122) as its divider flag.
        facts.timing = TClockTiming{static_cast<double>(frequency.OscillatorHz),
                                    request.At(1).Prescaler, request.UseDivider};
    }
    return facts;
}

} // namespace ds
