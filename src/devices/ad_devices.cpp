/*
 * Models an A/D converter as a group of result registers and mode devices, and finds clock
 * dividers for the modes. A mode device tries the dividers in its ranges, where a divider d gives
 * the period ratio x d, and records one for each timing requirement that fits. SolveTiming looks
 * for such dividers, EvaluateTiming lists the periods that could be had, and CollectTiming words
 * what stayed unsolved. The complete device does no timing itself: it passes searches, use and
 * release on to its parts and compares them with those of another converter.
 */
#include "devices/ad_devices.h"

#include "devices/i_device_model.h"
#include "devices/timing_solver_internal.h"
#include "devices/value_interval_set.h"
#include "foundation/number_conv.h"
#include "foundation/program_messages.h"

#include <cmath>
#include <optional>

namespace ds {

TADResultDevice::TADResultDevice() = default;

TADResultDevice::~TADResultDevice() = default;

TADModeDevice::TADModeDevice() = default;

TADModeDevice::~TADModeDevice() = default;

// A free device or one without a request keeps its marks; ResetSolver withdraws them whatever the
// mode.
void TADModeDevice::ResetTiming() {
    if (IsFree() || Request.TimingMode == ModeNoRequest) {
        return;
    }
    Request.WithdrawMarks();
}

bool TADModeDevice::IsTimingComplete() const {
    if (IsFree() || Request.TimingMode == ModeNoRequest) {
        return true;
    }
    // A request with no requirements counts as incomplete, not as trivially satisfied.
    return Request.RequirementCount != 0 && Request.AllSatisfied();
}

// Requirements are numbered from 1, while ValueSolvedInPass is indexed from 0. The caller must
// have checked that i lies within the record's places.
void TADModeDevice::Record(int i, std::int64_t d, TExtended ratio) {
    TTimingRequirementPlace& place = Request.At(i);
    RecordPeriod(place, ratio * static_cast<TExtended>(d), d);
    place.Satisfied = true;
    ValueSolvedInPass[static_cast<std::size_t>(i - 1)] = true;
}

// The ranges are tried in their stored order and the first one with a fit wins, even if a later
// range holds a smaller divider.
std::optional<std::int64_t> TADModeDevice::FirstFittingDivider(const TTimingRequirementPlace& place,
                                                               TExtended ratio) const {
    const auto fits = [&](std::int64_t d) {
        const TExtended period = ratio * static_cast<TExtended>(d);
        return WithinBounds(place, period) && (!ValueFilter() || ValueFilter()(*this, period));
    };
    if (ValueFilter()) {
        // Only a walk can ask the filter; the budget ends one over ranges too wide to finish.
        TStepBudget budget(*this);
        for (const TPrescalerRange& range : DividerRanges) {
            for (std::int64_t d = range.Low; d <= range.High; ++d) {
                budget.Spend();
                if (fits(d)) {
                    return d;
                }
                // Leaves before the increment, which would overflow if High were the largest
                // 64-bit value.
                if (d == range.High) {
                    break;
                }
            }
        }
        return std::nullopt;
    }
    // The computation below divides by ratio and relies on periods that rise with d, so zero and
    // negative ratios have no answer.
    if (!(ratio > 0)) {
        return std::nullopt;
    }
    // The periods rise with d, so the first fitting value of a range is the first whose period
    // reaches the low bound, when that one stays within the high bound; computed, not walked,
    // because the A/D clock ranges may be wide.
    for (const TPrescalerRange& range : DividerRanges) {
        if (range.Low > range.High) {
            continue;
        }
        // With a low bound of 10 and a ratio of 3 the quotient is 3.33, so d becomes 4 and the
        // period 12. If the high bound is 11, this range has no fit, because larger dividers only
        // move further away.
        const TExtended ideal = place.Low / ratio;
        // Besides skipping a range that ends too early, this keeps the quotient small enough for
        // the cast to an integer below.
        if (ideal > static_cast<TExtended>(range.High)) {
            continue;
        }
        std::int64_t d = ideal <= static_cast<TExtended>(range.Low)
                             ? range.Low
                             : static_cast<std::int64_t>(std::ceil(ideal));
        // Rounding of the quotient can be one off either way.
        while (d > range.Low && ratio * static_cast<TExtended>(d - 1) >= place.Low) {
            --d;
        }
        while (d < range.High && ratio * static_cast<TExtended>(d) < place.Low) {
            ++d;
        }
        // The steps above only secured the low bound and the range; this checks the high one too.
        if (fits(d)) {
            return d;
        }
    }
    return std::nullopt;
}

// Returns true only when every requirement got a divider. Each is solved on its own, so two
// requirements may end up with different dividers.
bool TADModeDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended frequency, TExtended ratio,
                                TExtended /*prescaler*/) {
    ClockTooLow = false;
    ResetTiming();
    // Without a request there is nothing to solve, but a device with no divider ranges is not
    // reported as solved unless it is free.
    if (IsFree() || (Request.TimingMode == ModeNoRequest && !DividerRanges.empty())) {
        SetSolved(true);
        return true;
    }
    // A count beyond the record's places (possible from a project file) is not solvable; every
    // loop below stays within the places.
    const int count = Request.RequirementCount;
    if (DividerRanges.empty() || count == 0 || !Request.FitsRecord()) {
        return false;
    }
    // All requirements are checked before any is recorded, so a request with an unset value fails
    // without partial results.
    for (int i = 1; i <= count; ++i) {
        if (Request.At(i).Wanted == 0) {
            return false;
        }
    }
    // A frequency of 8000000 with a ratio of 4 gives a clock of 2000000, which fails against a
    // MinClock of 2500000. The flag lets CollectTiming name this cause.
    if (static_cast<TExtended>(MinClock) > frequency / ratio) {
        ClockTooLow = true;
        return false;
    }
    bool failed = false;
    const std::int64_t required = Request.RequiredPrescaler;
    if (required > 0 && !InAnyRange(DividerRanges, required)) {
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        const TTimingRequirementPlace& place = Request.At(i);
        std::optional<std::int64_t> d;
        // A required prescaler replaces the search: it is the one candidate for each requirement,
        // and no other divider is tried when it does not fit.
        if (required > 0) {
            const TExtended period = ratio * static_cast<TExtended>(required);
            if (WithinBounds(place, period) && (!ValueFilter() || ValueFilter()(*this, period))) {
                d = required;
            }
        } else {
            d = FirstFittingDivider(place, ratio);
        }
        if (!d) {
            // Goes on with the remaining requirements, so that those which do fit are recorded and
            // CollectTiming can tell them from the ones that failed.
            failed = true;
            continue;
        }
        Record(i, *d, ratio);
    }
    if (failed) {
        return false;
    }
    SetSolved(true);
    return true;
}

void TADModeDevice::ResetSolver() {
    Request.WithdrawMarks();
}

void TADModeDevice::ClearSolution() {
    TPortLikeDevice::ClearSolution();
    // SolveTiming sets these flags but does not clear them, so they gather over repeated calls
    // until the solution is cleared here.
    ValueSolvedInPass.fill(false);
}

void TADModeDevice::CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) {
    if (IsFree() || Request.TimingMode == ModeNoRequest) {
        return;
    }
    const std::string name = names.DeviceName(Group(), Index());
    // A clock that is too low stops SolveTiming before any divider is tried, so this message takes
    // the place of the line about unsolved values.
    if (ClockTooLow) {
        lines.push_back(name + "=" + GetProgramMessage(MsgClockTooLow));
        return;
    }
    lines.push_back(UnsolvedTimingLine(name, ValueSolvedInPass, Request.RequirementCount));
}

std::unique_ptr<TValueIntervalSet>
TADModeDevice::EvaluateTiming(TDevHierarchy* /*caller*/, std::uint16_t group, std::uint16_t index,
                              double /*frequency*/, TExtended ratio, std::int64_t /*minCount*/,
                              std::int64_t /*maxCount*/) {
    // A null result means another device was asked for. A matching device without usable dividers
    // returns an empty set instead.
    if (group != Group() || index != Index()) {
        return nullptr;
    }
    auto set = std::make_unique<TValueIntervalSet>();
    // A run of consecutive division values lo..hi gives the periods ratio x lo to ratio x hi in
    // steps of ratio: one interval, however wide the range.
    const auto appendRun = [&](std::int64_t lo, std::int64_t hi) {
        const TExtended low = ratio * static_cast<TExtended>(lo);
        const TExtended high = ratio * static_cast<TExtended>(hi);
        // A single divider has no spacing, so its step is 0.
        set->Append({low, high, lo == hi ? 0 : ratio});
    };
    // One budget serves all the ranges together, and only the walk with a filter spends from it.
    TStepBudget budget(*this);
    for (const TPrescalerRange& range : DividerRanges) {
        if (range.Low > range.High) {
            continue;
        }
        if (!ValueFilter()) {
            appendRun(range.Low, range.High);
            continue;
        }
        // Accepted neighbours are joined into runs. With dividers 1 to 5, a ratio of 2 and a
        // filter that refuses 3, the set gets 2 to 4 and 8 to 10, both in steps of 2.
        std::optional<std::int64_t> runStart;
        for (std::int64_t d = range.Low;; ++d) {
            budget.Spend();
            const bool accepted = ValueFilter()(*this, ratio * static_cast<TExtended>(d));
            if (accepted && !runStart) {
                runStart = d;
            }
            if (!accepted && runStart) {
                appendRun(*runStart, d - 1);
                runStart.reset();
            }
            if (d == range.High) {
                break;
            }
        }
        // A run still open at the end of the range has met no refused value to close it.
        if (runStart) {
            appendRun(*runStart, range.High);
        }
    }
    return set;
}

std::vector<std::string> TADModeDevice::CompareWith(const TDevHierarchy& other,
                                                    const TMapPair& mapPair) const {
    std::vector<std::string> lines = TPortLikeDevice::CompareWith(other, mapPair);
    const auto* mode = dynamic_cast<const TADModeDevice*>(&other);
    if (mode == nullptr) {
        return lines;
    }
    if (MinClock != mode->MinClock) {
        lines.push_back(DiffersText("Min. clock constant differs ",
                                    FloatToText12Trim(static_cast<TExtended>(MinClock)),
                                    FloatToText12Trim(static_cast<TExtended>(mode->MinClock))));
    }
    // Ranges are compared place by place only when their numbers agree; otherwise the difference
    // in number is the one line given for them.
    if (DividerRanges.size() != mode->DividerRanges.size()) {
        lines.push_back(DiffersText("Number of prescalers differs ",
                                    std::to_string(DividerRanges.size()),
                                    std::to_string(mode->DividerRanges.size())));
    } else {
        AppendRangeLines(lines, DividerRanges, mode->DividerRanges);
    }
    return lines;
}

TADCompleteDevice::TADCompleteDevice() = default;

TADCompleteDevice::~TADCompleteDevice() = default;

// A null register is stored as well and keeps its place in the list, so loops over the parts have
// to allow for it. The father link leads from the part back to this device.
void TADCompleteDevice::AddResultRegister(TDevHierarchy* device) {
    m_resultRegisters.push_back(device);
    if (device != nullptr) {
        device->AddFather(this);
    }
}

void TADCompleteDevice::AddModeDevice(TDevHierarchy* device) {
    m_modeDevices.push_back(device);
    if (device != nullptr) {
        device->AddFather(this);
    }
}

bool TADCompleteDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

// Not the opposite of HasFeatures: with features {A, B}, a query of {B, C} fails both. An empty
// query passes both.
bool TADCompleteDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TADCompleteDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                      const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

// Result registers come first, each followed by its own matching members, even when the register
// itself does not match. Mode devices are asked only about themselves.
TDeviceLines TADCompleteDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    for (const TDevHierarchy* result : m_resultRegisters) {
        if (result == nullptr) {
            continue;
        }
        if (result->HasFeatures(query)) {
            AppendPair(lines, *result);
        }
        const TDeviceLines own = result->GetMembers(query);
        lines.insert(lines.end(), own.begin(), own.end());
    }
    for (const TDevHierarchy* mode : m_modeDevices) {
        if (mode != nullptr && mode->HasFeatures(query)) {
            AppendPair(lines, *mode);
        }
    }
    return lines;
}

// Gives a fresh list, results before modes and null entries included. FindSource, Use and Release
// all work from it, so a release covers the same parts in the same order as the use did.
std::vector<TDevHierarchy*> TADCompleteDevice::AllParts() const {
    std::vector<TDevHierarchy*> parts = m_resultRegisters;
    parts.insert(parts.end(), m_modeDevices.begin(), m_modeDevices.end());
    return parts;
}

IDeviceOwner* TADCompleteDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                            int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, AllParts(), group, pathLength, index);
}

void TADCompleteDevice::Use(std::int16_t direction) {
    UseWith(direction, AllParts());
}

void TADCompleteDevice::Release(std::int16_t direction) {
    (void)ReleaseWith(direction, AllParts());
}

// Pins are gathered through the result registers alone; mode devices add none.
void TADCompleteDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const TDevHierarchy* result : m_resultRegisters) {
        if (result != nullptr) {
            result->GetPinNumbers(numbers);
        }
    }
}

TDeviceFeatureSet TADCompleteDevice::GetFeaturesOf(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

// The converter as a whole has no value or mask to give, so the answer is the same for any query.
std::int64_t TADCompleteDevice::GetFeatureValue(const TDeviceFeatureSet& /*query*/) const {
    return -1;
}

std::int64_t TADCompleteDevice::GetFeatureMask(const TDeviceFeatureSet& /*query*/) const {
    return -1;
}

std::string TADCompleteDevice::GetFeatureText(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

// Dividers belong to the mode devices, so there is nothing to solve at this level and no mark for
// ResetSolver to withdraw.
bool TADCompleteDevice::SolveTiming(TDevHierarchy* /*caller*/, TExtended /*frequency*/,
                                    TExtended /*ratio*/, TExtended /*prescaler*/) {
    return false;
}

void TADCompleteDevice::ResetSolver() {}

std::vector<std::string> TADCompleteDevice::CompareWith(const TDevHierarchy& other,
                                                        const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* complete = dynamic_cast<const TADCompleteDevice*>(&other);
    // The part lists exist only in a device of the same class, so the comparison ends here with
    // that one difference added.
    if (complete == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    if (m_resultRegisters.size() != complete->m_resultRegisters.size()) {
        lines.push_back(DiffersText("Number of result registers differs ",
                                    std::to_string(m_resultRegisters.size()),
                                    std::to_string(complete->m_resultRegisters.size())));
    } else {
        // Links are compared by position, with mapPair passed along to relate the devices on the
        // two sides, which is why the lists must first be of equal length.
        AppendLinkLines(lines, "AD result register [", m_resultRegisters,
                        complete->m_resultRegisters, mapPair);
    }
    if (m_modeDevices.size() != complete->m_modeDevices.size()) {
        lines.push_back(DiffersText("Number of mode registers differs ",
                                    std::to_string(m_modeDevices.size()),
                                    std::to_string(complete->m_modeDevices.size())));
    } else {
        AppendLinkLines(lines, "AD mode register [", m_modeDevices, complete->m_modeDevices,
                        mapPair);
    }
    return lines;
}

} // namespace ds
