#pragma once
// Helpers shared by the device timing solvers of this folder: rounding reals to counts with a
// range check, the solvers' feedback record, and the request kinds they distinguish.

#include "devices/dev_hierarchy.h"
#include "devices/timing_request.h"
#include "foundation/extended.h"
#include "foundation/timing_feedback.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {

// 2^63 - 2 and 2^63 - 1, the largest counts the solvers work with.
inline constexpr std::int64_t CountCeiling = 9223372036854775806;
inline constexpr std::int64_t CountSaturation = 9223372036854775807;
// The count range of a channel without a width bit, as its request and value sets see it.
inline constexpr std::int64_t UnwidenedRequestMax = 4294967296;

inline constexpr std::uint8_t ModeNoRequest = 0;
inline constexpr std::uint8_t ModePeriod = 2;
inline constexpr std::uint8_t ModePeriodInterval = 3;
inline constexpr std::uint8_t ModeFreeRun = 4;
inline constexpr std::uint8_t ModeFreeRunInterval = 5;
inline constexpr std::uint8_t ModeShared = 6;
inline constexpr std::uint8_t ModeBaudRate = 7;
// Independent values of a simple timed device.
inline constexpr std::uint8_t ModeUniversal = 8;
// Three values that share one division value.
inline constexpr std::uint8_t ModeCommonDivider = 9;
inline constexpr std::uint8_t ModePwm = 11;
inline constexpr std::uint8_t ModeClocksOthers = 15;
inline constexpr std::uint8_t SharingNone = 0;
inline constexpr std::uint8_t SharingFed = 12;
inline constexpr std::uint8_t SharingClocks = 13;
inline constexpr std::uint8_t SharingClocksCommon = 14;

// 2^63, the first value past the signed 64-bit range.
inline constexpr TExtended Int64Bound = 9223372036854775808.0L;

// x rounded to the nearest integer, a half to the even neighbour; nullopt when the result is not
// a number or lies outside the signed 64-bit range, where a conversion would be undefined.
[[nodiscard]] inline std::optional<std::int64_t> NearestCount(TExtended x) {
    // x rounds into the range exactly from -2^63 up to below 2^63 - 1/2 (that half rounds to the
    // even 2^63); not a number fails both tests.
    if (!(x >= -Int64Bound && x < Int64Bound - 0.5L)) {
        return std::nullopt;
    }
    // llrint rounds as RoundHalfEven does (in the current mode, half to even by default) and
    // converts in the same step: the solvers round at every candidate, and the plain conversion
    // of a long double switches the x87 control word twice, a pipeline stall each time.
    return std::llrint(x);
}
// x truncated toward zero, saturated to the signed 64-bit range (0 for not a number).
[[nodiscard]] std::int64_t TruncatedCount(TExtended x) noexcept;

// (lo + hi) div 2 without leaving the 64-bit range, for the non-negative bounds of a search.
[[nodiscard]] constexpr std::int64_t HalfOf(std::int64_t lo, std::int64_t hi) noexcept {
    return lo / 2 + hi / 2 + (lo % 2 + hi % 2) / 2;
}

// The prescaler values come from the CPU database; a search over more values than this would
// keep the timing build from ending.
inline constexpr std::int64_t MaxPrescalerSteps = 16777216;

// Counts the values a search visits and stops it with an error past the limit. Each value
// starts a new walk of the device graph below the device (the walk's step count goes back to
// where it stood when the search began), so the step bound of one walk does not add up over
// the values of this search or of the searches above it.
class TStepBudget {
public:
    explicit TStepBudget(const TDevHierarchy& device)
        : m_device(device), m_walkMark(TDevHierarchy::WalkStepMark()) {}
    void Spend() {
        Count();
        Rewind();
    }
    // The two halves of Spend, for a search that leaves values out without walking the graph:
    // each value counts, and the walk goes back to the mark before a value is solved.
    void Count() {
        if (++m_steps > MaxPrescalerSteps) {
            Exceeded();
        }
    }
    void Rewind() noexcept { TDevHierarchy::RewindWalkSteps(m_walkMark); }
    // Counts the values of a whole range at once (none when it is empty).
    void Count(const TPrescalerRange& range) {
        if (range.High < range.Low) {
            return;
        }
        // One less than the values, which may not fit 64 bits.
        const std::uint64_t more =
            static_cast<std::uint64_t>(range.High) - static_cast<std::uint64_t>(range.Low);
        if (more >= static_cast<std::uint64_t>(MaxPrescalerSteps - m_steps)) {
            Exceeded();
        }
        m_steps += static_cast<std::int64_t>(more) + 1;
    }

private:
    [[noreturn]] void Exceeded() const {
        throw std::runtime_error("Timing of device [" + std::to_string(m_device.Group()) + "," +
                                 std::to_string(m_device.Index()) + "] needs more than " +
                                 std::to_string(MaxPrescalerSteps) + " prescaler values");
    }

    const TDevHierarchy& m_device;
    std::uint32_t m_walkMark;
    std::int64_t m_steps = 0;
};

// The value lies within the requirement's bounds (inclusive).
[[nodiscard]] inline bool WithinBounds(const TTimingRequirementPlace& place, TExtended v) {
    return place.Low <= v && v <= place.High;
}

// Records a period reached with a division value: achieved value and count are the period, the
// integer count 0.
inline void RecordPeriod(TTimingRequirementPlace& place, TExtended period, std::int64_t divider) {
    place.Achieved = period;
    place.Ratio = period;
    place.Count = 0;
    place.Prescaler = divider;
}

// The value lies in one of the ranges (inclusive).
[[nodiscard]] bool InAnyRange(const std::vector<TPrescalerRange>& ranges, std::int64_t v);

// The explanation line of a device whose first count requirements were (or were not) met in the
// current pass: name "=" and the impossible items "[1,3]", or, with every one met, the
// incompatibility with another device. The count is bounded by the record's places.
[[nodiscard]] std::string
UnsolvedTimingLine(const std::string& name,
                   const std::array<bool, TimingRequirementPlaces>& solvedInPass, int count);

// The feedback record of the device's model; devices outside a model share one record of their
// own, so a solver can always write its hints.
[[nodiscard]] TTimingFeedback& FeedbackOf(const TDevHierarchy& device);

} // namespace ds
