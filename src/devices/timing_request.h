#pragma once
// The timing request a device stores for the bean that uses it: the kind of request, its sharing
// role and up to 19 requirement places with their solutions. Capture/compare channels and serial
// channels keep one each; the timing items build the same record.

#include "foundation/extended.h"

#include <array>
#include <cassert>
#include <cstdint>

namespace ds {

// One requirement and the solution recorded for it.
struct TTimingRequirementPlace {
    TExtended Wanted = 0;
    TExtended Low = 0;
    TExtended High = 0;
    bool Satisfied = false;
    TExtended Achieved = 0;
    std::int64_t Divider = 0;
    TExtended Ratio = 0;
    std::int64_t Count = 0;
    std::int64_t Prescaler = 0;
};

inline constexpr int TimingRequirementPlaces = 19;
// The solvers use places 1 to 16 at most.
inline constexpr int MaxSolvedRequirements = 16;

struct TTimingRequest {
    // The kind of request: 0 none, 1 capture, 2 and 3 timer period, 4 and 5 free-running timer,
    // 7 baud rate, 8 and 9 simple timed values, 10 A/D conversion time, 11 PWM, 15 a channel that
    // clocks other devices without a request of its own.
    std::uint8_t TimingMode = 0;
    // 0 none; 12 clocked by another channel; 13 clocks its fed devices; 14 clocks them with a
    // common prescaler and count.
    std::uint8_t SharingMode = 0;
    std::uint16_t RequirementCount = 0;
    // The coarsest admissible ratio, for requests stating a minimal resolution.
    TExtended Resolution = 0;
    // A negative value counts as 0.
    std::int64_t MinCount = 0;
    // 0: no limit.
    std::int64_t CountLimit = 0;
    std::array<TTimingRequirementPlace, TimingRequirementPlaces> Places{};
    // When positive, the only prescaler of the feeder the device accepts.
    std::int64_t RequiredPrescaler = 0;
    bool UseDivider = false;

    // Requirement place i, numbered 1 to 19.
    [[nodiscard]] TTimingRequirementPlace& At(int i) noexcept {
        assert(i >= 1 && i <= TimingRequirementPlaces && "requirement places are 1 to 19");
        return Places[static_cast<std::size_t>(i - 1)];
    }
    [[nodiscard]] const TTimingRequirementPlace& At(int i) const noexcept {
        assert(i >= 1 && i <= TimingRequirementPlaces && "requirement places are 1 to 19");
        return Places[static_cast<std::size_t>(i - 1)];
    }
    // The count fits the record's places. A count read from a project file can claim more; a
    // solver treats such a request as unsolvable instead of reading past the places.
    [[nodiscard]] bool FitsRecord() const noexcept {
        return RequirementCount <= TimingRequirementPlaces;
    }
    // Every requirement is marked as reached (none when the count does not fit the record).
    [[nodiscard]] bool AllSatisfied() const noexcept {
        if (!FitsRecord()) {
            return false;
        }
        for (int i = 1; i <= RequirementCount; ++i) {
            if (!At(i).Satisfied) {
                return false;
            }
        }
        return true;
    }
    // Takes back the reached marks of every place: a request may hold up to 19 values, and a
    // mark left beyond the sixteenth would let a later failure pass as met.
    void WithdrawMarks() noexcept {
        for (TTimingRequirementPlace& place : Places) {
            place.Satisfied = false;
        }
    }
    // The request counts as stated when it has 1 to 16 requirements.
    [[nodiscard]] bool HasSolvableCount() const noexcept {
        return RequirementCount >= 1 && RequirementCount <= MaxSolvedRequirements;
    }
};

// The TimingMode of a request for an A/D converter's conversion time.
inline constexpr std::uint8_t ModeConversionTime = 10;

} // namespace ds
