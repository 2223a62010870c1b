/*
 * Turns the timing values a device can reach into the strings and candidate lists of a timing
 * dialog. Sets of divisors or tick counts are first flattened into plain intervals; the text
 * builders then walk these, while the closest-value search scans them around a target. The scan
 * works in ticks but compares in display units, so TicksToDisplay and DisplayToTicks must stay
 * exact inverses of each other. Candidates gather in tiers by relative deviation, which
 * DropDownEntries later merges into one sorted list. The functions keep no state between calls;
 * only the tier lists passed in by the caller are filled.
 */
#include "hwitems/timing_display.h"

#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ds {

namespace {

// The outermost set has depth 0, so sixteen levels below it pass and the seventeenth throws. The
// limit also ends the recursion should a set contain itself.
constexpr int MaxNestingDepth = 16;
// Upper deviation limits per tier, ascending so that the first match is the tightest one. The last
// limit of 4.0 admits values up to five times the target.
constexpr std::array<TExtended, TimingTierCount> TierAbove = {
    0.002L, 0.005L, 0.01L, 0.02L, 0.05L, 0.1L, 0.25L, 0.5L, 1.0L, 2.0L, 4.0L};
// Limits for values under the target, equal to TierAbove up to 0.25 and narrower after it, because
// a value cannot fall more than 100 % below. The last limit admits values down to 30 % of the
// target.
constexpr std::array<TExtended, TimingTierCount> TierBelow = {
    0.002L, 0.005L, 0.01L, 0.02L, 0.05L, 0.1L, 0.25L, 0.4L, 0.5L, 0.6L, 0.7L};

// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
TExtended Rint(TExtended x) {
    return std::nearbyint(x);
}

// Steps from Low to High; a stepless interval with distinct bounds counts as endless.
TExtended StepCount(const TInterval& iv) {
    // The infinite count exceeds every limit the callers compare with, so a stepless span is
    // written as a range and never enumerated. A single point counts zero steps.
    if (iv.Step <= 0) {
        return iv.High > iv.Low ? HUGE_VALL : 0;
    }
    // This counts steps and not values: 10 to 20 by 5 gives 2, although three values lie in the
    // interval.
    return (iv.High - iv.Low) / iv.Step;
}

// Carries the product of the enclosing bounds and steps down to the innermost intervals and
// appends those in set order. An outer interval 2 to 4 by 1 around a nested 10 to 20 by 5 yields
// 20 to 80 by 5.
void Flatten(const TValueIntervalSet& set, TExtended lowF, TExtended highF, TExtended stepF,
             int depth, std::vector<TInterval>& out) {
    if (depth > MaxNestingDepth) {
        throw std::runtime_error("Timing value sets nest deeper than 16 levels");
    }
    for (std::uint32_t i = 0; i < set.Count(); ++i) {
        const TInterval& iv = set[i];
        // An empty nested set counts as none, so the interval itself is emitted and does not
        // vanish from the result.
        if (iv.Nested && iv.Nested->Count() > 0) {
            Flatten(*iv.Nested, lowF * iv.Low, highF * iv.High, stepF * iv.Step, depth + 1, out);
        } else {
            out.emplace_back(iv.Low * lowF, iv.High * highF, iv.Step * stepF);
        }
    }
}

// Rates from 10000 on switch to kbit/s: 9600 stays 9600bit/s while 19200 is written as 19.2kbit/s.
std::string BitRateText(TExtended rate) {
    if (rate < 10000) {
        return FloatToIntText(rate) + "bit/s";
    }
    return FloatToText3Trim(rate / 1000) + "kbit/s";
}

// The achievable divisor nearest to d within [lo, hi], or nothing.
std::optional<TExtended> NearestDivisor(const std::vector<TInterval>& ivs, TExtended d,
                                        TExtended lo, TExtended hi) {
    std::optional<TExtended> best;
    // Keeps the candidate with the smallest distance to d; the strict comparison leaves the first
    // one found in place on a tie.
    const auto consider = [&](TExtended v) {
        if (v >= lo && v <= hi && (!best || std::fabs(v - d) < std::fabs(*best - d))) {
            best = v;
        }
    };
    for (const TInterval& iv : ivs) {
        if (iv.Step <= 0) {
            // A stepless interval can hit d itself or, if d lies outside, its nearer bound; a
            // single point offers just its own value.
            consider(iv.High > iv.Low ? std::clamp(d, iv.Low, iv.High) : iv.Low);
            continue;
        }
        // Clamping first keeps k near the interval even when d lies far outside it.
        const TExtended k = std::nearbyint((std::clamp(d, iv.Low, iv.High) - iv.Low) / iv.Step);
        // The nearest multiple can lie past High when High is not on the grid. For 0 to 11 by 4
        // and d = 12, k is 3 and 12 is rejected, so the neighbour 8 has to be tried as well.
        for (const TExtended kk : {k - 1, k, k + 1}) {
            const TExtended v = iv.Low + kk * iv.Step;
            if (v >= iv.Low - IntervalTolerance && v <= iv.High + IntervalTolerance) {
                consider(v);
            }
        }
    }
    return best;
}

// The list builders append the separator after each piece, so one is left over at the end; text
// without it, or empty text, stays as it is.
void DropTrailingSeparator(std::string& text) {
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0) {
        text.resize(text.size() - 2);
    }
}

} // namespace

// The position in this list is the unit index the editor works with, so changing the order changes
// what an index means.
std::vector<std::string> TimingUnitList(TUnitTypes allowed, bool percentAllowed) {
    if (allowed.Empty()) {
        // The substitution comes before the percent test, so empty kinds with percentAllowed give
        // "%" followed by "Xtal ticks".
        allowed = TUnitTypes{TUnitType::unitTICKS};
    }
    std::vector<std::string> units;
    if (percentAllowed || allowed.Contains(TUnitType::unitPRCNT)) {
        units.emplace_back("%");
    }
    if (allowed.Contains(TUnitType::unitBAUD)) {
        units.emplace_back("baud");
    }
    if (allowed.Contains(TUnitType::unitTIME)) {
        units.emplace_back(MicroSeconds);
        units.emplace_back("ms");
        units.emplace_back("sec");
    }
    if (allowed.Contains(TUnitType::unitFREQ)) {
        units.emplace_back("Hz");
        units.emplace_back("kHz");
        units.emplace_back("MHz");
    }
    if (allowed.Contains(TUnitType::unitBITS)) {
        units.emplace_back("bit/s");
        units.emplace_back("kbit/s");
    }
    if (allowed.Contains(TUnitType::unitTICKS)) {
        units.emplace_back("Xtal ticks");
    }
    return units;
}

// The sign tells the side: positive above the target, negative below. Near zero both numbers are
// shifted by one to avoid dividing by zero, so target 0 and value 0.01 give 0.01.
TExtended TimingDeviation(TExtended value, TExtended target) {
    TExtended dev = (std::fabs(target) < 1e-9L || std::fabs(value) < 1e-9L)
                        ? (1 + value) / (1 + target) - 1
                        : value / target - 1;
    // A large absolute distance counts tenfold, which moves the candidate to a wider tier. For
    // target 10000 and value 10600 the deviation 0.06 becomes 0.6, so tier 8 is chosen and not
    // tier 5.
    if (std::fabs(value - target) > 400) {
        dev *= 10;
    }
    return dev;
}

// The sign of the deviation selects the table. For target 100, value 140 deviates by 0.4 and lands
// in tier 7, 55 lands in tier 8 through the lower limits, and 20 is beyond 0.7 and gets no tier.
std::optional<int> TimingCandidateTier(TExtended value, TExtended target) {
    const TExtended dev = TimingDeviation(value, target);
    for (int k = 0; k < TimingTierCount; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (dev >= 0 ? dev <= TierAbove[i] : -dev <= TierBelow[i]) {
            return k;
        }
    }
    return std::nullopt;
}

std::string PossibleBaudText(const TValueIntervalSet& set, TExtended f, std::string_view unit) {
    const std::vector<TInterval> ivs = FlattenNestedIntervals(set);
    std::string text;
    // With this many intervals the text would be too long to list, so each standard rate is tested
    // for reachability instead.
    if (ivs.size() > 64) {
        for (const int b : StandardBaudRates) {
            // The exact divisor for rate b is seldom reachable, so one within a twelfth of it is
            // looked up and the resulting rate checked against 5 %. With f = 1000000 and b = 9600,
            // d is about 104.17; divisor 104 gives about 9615, which passes.
            const TExtended d = f / b;
            const auto v = NearestDivisor(ivs, d, d - d / 12, d + d / 12);
            // The cast keeps the limit fractional: for 75 baud it is 3.75, where integer division
            // would give 3. The test for a positive divisor guards the division after it.
            if (v && *v > 0 && std::fabs(f / *v - b) <= static_cast<TExtended>(b) / 20) {
                text += std::to_string(b) + ", ";
            }
        }
        if (text.empty()) {
            return "many non frequently used baud rates";
        }
        DropTrailingSeparator(text);
        return text + " " + std::string(unit) + " and more ...";
    }
    std::string previous;
    // A larger divisor means a lower rate, so going from the last interval to the first, and from
    // High to Low inside each, lists rates upwards when the set ascends.
    for (auto it = ivs.rbegin(); it != ivs.rend(); ++it) {
        const TInterval& iv = *it;
        // Too many steps to list singly, so the interval becomes a range whose low end comes from
        // the largest divisor.
        if (StepCount(iv) > 256) {
            text +=
                FloatToIntText(Rint(f / iv.High)) + "-" + FloatToIntText(Rint(f / iv.Low)) + ", ";
            // After a range the next rate is written even if it equals the last single rate before
            // the range.
            previous.clear();
            continue;
        }
        // Only a single point gets here without a step; the substitute of at least one ends the
        // loop after its one value.
        const TExtended step = iv.Step > 0 ? iv.Step : (iv.High - iv.Low) + 1;
        // The tolerance keeps Low in the list despite rounding from repeated subtraction, and v >
        // 0 keeps a zero divisor out of the division.
        for (TExtended v = iv.High; v >= iv.Low - IntervalTolerance && v > 0; v -= step) {
            const TExtended rate = f / v;
            // Slow rates keep decimals because rounding to whole numbers would distort them
            // noticeably; 37.5 stays 37.5.
            std::string piece = rate >= 64 ? FloatToIntText(Rint(rate)) : FloatToText2Trim(rate);
            // Neighbouring divisors often round to the same rate, for example 100.2 and 100.4,
            // which is then listed once.
            if (piece != previous) {
                text += piece + ", ";
                previous = std::move(piece);
            }
        }
    }
    if (text.empty()) {
        return "none";
    }
    DropTrailingSeparator(text);
    return text + " " + std::string(unit);
}

// Collects each text with its rate as sort key and joins them after sorting, since flattened
// intervals may overlap and then do not arrive in rate order.
std::string PossibleBitRateText(const TValueIntervalSet& set, TExtended f) {
    const std::vector<TInterval> ivs = FlattenNestedIntervals(set);
    std::vector<std::pair<TExtended, std::string>> pieces;
    // Many intervals lower the limit for single listing, so with more than 16 of them an interval
    // of five steps already becomes a range.
    const TExtended rangeLimit = ivs.size() > 16 ? 4 : 64;
    for (auto it = ivs.rbegin(); it != ivs.rend(); ++it) {
        const TInterval& iv = *it;
        if (StepCount(iv) > rangeLimit) {
            // The lowest rate may round to zero, as 0.3 does; the range then starts at 1.
            TExtended first = Rint(f / iv.High);
            if (first == 0) {
                first = 1;
            }
            pieces.emplace_back(first, FloatToIntText(first) + "-" +
                                           FloatToIntText(Rint(f / iv.Low)) + "bit/s");
            continue;
        }
        const TExtended step = iv.Step > 0 ? iv.Step : (iv.High - iv.Low) + 1;
        // Reset per interval; repeats across intervals are removed after the sort.
        TExtended previous = -1;
        for (TExtended v = iv.High; v >= iv.Low - IntervalTolerance && v > 0; v -= step) {
            const TExtended rate = Rint(f / v);
            if (rate != 0 && rate != previous) {
                pieces.emplace_back(rate, BitRateText(rate));
            }
            previous = rate;
        }
    }
    // A range sorts by its low end. Entries with equal keys keep the order in which they were
    // collected.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text;
    std::string last;
    for (const auto& piece : pieces) {
        if (piece.second != last) {
            if (!text.empty()) {
                text += ", ";
            }
            text += piece.second;
            last = piece.second;
        }
    }
    return text.empty() ? "none" : text;
}

// Each interval becomes one piece in one of four forms: a plain range, a stepped range, two values
// or a single value. A merged interval no longer has a meaningful step, so it is a plain range
// even when Step is set.
std::string PossibleValuesText(TUnitType kind, const TValueIntervalSet& set, TExtended f,
                               bool merged) {
    if (kind != TUnitType::unitTICKS && kind != TUnitType::unitTIME &&
        kind != TUnitType::unitFREQ) {
        throw std::runtime_error("Unknown unit type");
    }
    std::vector<TInterval> ivs = FlattenNestedIntervals(set);
    // Long periods are low frequencies, so the reversed order lists an ascending set with its
    // frequencies ascending too.
    if (kind == TUnitType::unitFREQ) {
        std::reverse(ivs.begin(), ivs.end());
    }
    std::string text;
    std::string previous;
    for (const TInterval& raw : ivs) {
        const TExtended low = raw.Low * f;
        const TExtended high = raw.High * f;
        const TExtended step = raw.Step * f;
        const bool range = merged || (raw.Step <= 0 && raw.High > raw.Low);
        const bool stepped = !merged && raw.Step > 0 && raw.High > raw.Low;
        std::string piece;
        if (kind == TUnitType::unitTICKS) {
            if (range) {
                piece = FloatToText2Trim(low) + "-" + FloatToText2Trim(high) + " ticks, ";
            } else if (stepped) {
                // The step is shown as at least one tick, even where scaling by f makes it
                // smaller.
                piece = FloatToText2Trim(low) + "-" + FloatToText2Trim(high) + " by " +
                        FloatToText2Trim(std::max<TExtended>(step, 1)) + " ticks, ";
            } else {
                piece = FloatToText2Trim(low) + "ticks, ";
            }
        } else if (kind == TUnitType::unitTIME) {
            const auto t = [](TExtended x) { return FormatTimeOrFrequency(0, true, x); };
            if (range) {
                piece = t(low) + "-" + t(high) + ", ";
            } else if (stepped && std::fabs(low + step - high) <= 1e-9L) {
                // One step spans the whole interval, so it holds exactly two values: 4 to 8 by 4
                // is written as 4 and 8.
                piece = t(low) + ", " + t(high) + ", ";
            } else if (stepped) {
                piece = t(low) + "-" + t(high) + " by " + t(step) + ", ";
            } else {
                piece = t(low) + ", ";
            }
        } else {
            // A bound of no ticks would be an endless frequency: it counts as one tick.
            const TExtended shortest = std::max<TExtended>(raw.Low, 1) * f;
            // The shortest period gives the highest frequency, so the bounds change places here.
            const std::string top = FormatFrequency(1 / shortest);
            const std::string bottom = FormatFrequency(1 / high);
            // No step is written for frequencies, because evenly spaced periods are not evenly
            // spaced as frequencies.
            if (range || (stepped && std::fabs(low + step - high) > 1e-9L)) {
                piece = bottom + "-" + top + ", ";
            } else if (stepped) {
                piece = bottom + ", " + top + ", ";
            } else {
                piece = top + ", ";
            }
        }
        if (piece != previous) {
            text += piece;
            previous = std::move(piece);
        }
    }
    if (text.empty()) {
        return "none";
    }
    DropTrailingSeparator(text);
    return text;
}

TExtended UnitToBaseFactor(std::string_view unit) {
    static constexpr std::array<std::pair<std::string_view, TExtended>, 5> Factors = {{
        {"ms", 1e3L},
        {"sec", 1e6L},
        {"kHz", 1e3L},
        {"MHz", 1e6L},
        {"kbit/s", 1e3L},
    }};
    for (const auto& [name, factor] : Factors) {
        if (name == unit) {
            return factor;
        }
    }
    // Base units such as Hz and bit/s end here together with unknown texts, so a misspelt unit
    // scales by 1 without an error.
    return 1;
}

std::string FloatToEngText(TExtended value) {
    // Whole numbers of 1e18 and beyond take the decimal formatter below.
    if (value == std::trunc(value) && std::fabs(value) < 1e18L) {
        return FloatToIntText(value);
    }
    return FloatToText12TrimMin1(value);
}

// The test uses the value rounded to six decimals, but a value that is not whole is returned with
// all its digits. 0.9999999 becomes 1, while 1.0000014 rounds to 1.000001 and comes back
// unchanged.
TExtended RoundConvertedValue(TExtended value) {
    const TExtended six = std::nearbyint(value * 1e6L) / 1e6L;
    const TExtended whole = std::nearbyint(six);
    return std::fabs(six - whole) <= 1e-7L ? whole : value;
}

// Zero ticks have no finite rate, so they give HUGE_VALL where a division by zero would occur.
// With f = 0.5, 8 ticks are a time of 4 and a frequency of 0.25.
TExtended TicksToDisplay(TUnitType kind, TExtended f, TExtended ticks) {
    switch (kind) {
    case TUnitType::unitTICKS:
    case TUnitType::unitTIME:
        return f * ticks;
    case TUnitType::unitFREQ:
        return f * ticks != 0 ? 1 / (f * ticks) : HUGE_VALL;
    case TUnitType::unitBAUD:
    case TUnitType::unitBITS:
        return ticks != 0 ? f / ticks : HUGE_VALL;
    case TUnitType::unitPRCNT:
        break;
    }
    throw std::runtime_error("Unknown UnitType");
}

// A zero factor gives 0 ticks for ticks and times, while a zero rate gives HUGE_VALL, which
// ScanInterval then clamps into the interval.
TExtended DisplayToTicks(TUnitType kind, TExtended f, TExtended value) {
    switch (kind) {
    case TUnitType::unitTICKS:
    case TUnitType::unitTIME:
        return f != 0 ? value / f : 0;
    case TUnitType::unitFREQ:
        return f * value != 0 ? 1 / (f * value) : HUGE_VALL;
    case TUnitType::unitBAUD:
    case TUnitType::unitBITS:
        return value != 0 ? f / value : HUGE_VALL;
    case TUnitType::unitPRCNT:
        break;
    }
    throw std::runtime_error("Unknown UnitType");
}

namespace {

// How far around the multiple nearest the target one interval is scanned for the drop-down; the
// nearest values on both sides are always among them.
constexpr TExtended ScanWindow = 96;

// State shared by all intervals of one search: Take narrows the bounds in result and files the
// value in its tier. The tiers belong to the caller and may be null, in which case only the bounds
// are found.
struct TClosestScan {
    TUnitType kind;
    TExtended f;
    TExtended target;
    TClosestValues result;
    TTimingTiers* tiers;
    // Set by Take when a tier reaches its limit, and read by FindClosestValues to end the loop
    // over the intervals.
    bool full = false;

    // False once a tier is full.
    bool Take(TExtended ticks) {
        // Negative ticks and rates of zero ticks are skipped; returning true lets the scan go on.
        if (ticks < 0 || ((kind == TUnitType::unitFREQ || kind == TUnitType::unitBAUD ||
                           kind == TUnitType::unitBITS) &&
                          ticks == 0)) {
            return true;
        }
        const TExtended value = TicksToDisplay(kind, f, ticks);
        // Slack for rounding, relative plus a tiny absolute part for targets near zero. A value
        // that meets the target thus counts as both Lower and Upper.
        const TExtended eps = std::fabs(target) * 1e-12L + 1e-15L;
        if (value <= target + eps && (!result.Lower || value > *result.Lower)) {
            result.Lower = value;
        }
        if (value >= target - eps && (!result.Upper || value < *result.Upper)) {
            result.Upper = value;
        }
        if (tiers == nullptr) {
            return true;
        }
        const std::optional<int> tier = TimingCandidateTier(value, target);
        if (!tier) {
            return true;
        }
        auto& list = (*tiers)[static_cast<std::size_t>(*tier)];
        // A value met again keeps its first text and does not lengthen the list.
        list.emplace(value, DropDownValueText(kind, value));
        full = list.size() >= TimingTierLimit;
        return !full;
    }
};

// Visits the multiple nearest the target first and then moves outwards on both sides, so the
// closest values are already taken if a tier fills and stops the scan.
void ScanInterval(const TInterval& iv, TExtended targetTicks, bool zeroAllowed,
                  TClosestScan& scan) {
    TExtended low = iv.Low;
    // Moves the start off zero: a stepped interval 0 to 12 by 4 starts at 4, a stepless one at 1
    // or at High if that is smaller.
    if (low <= 0 && !zeroAllowed) {
        if (iv.Step <= 0) {
            if (iv.High <= 0) {
                return;
            }
            low = std::min<TExtended>(1, iv.High);
        } else {
            low += iv.Step;
        }
    }
    // Moving the start can pass the end, as for 0 to 2 by 4, and then no value is left.
    if (low > iv.High + IntervalTolerance) {
        return;
    }
    // Both bounds and the point nearest the target describe a stepless interval well enough.
    if (iv.Step <= 0) {
        (void)(scan.Take(low) && scan.Take(iv.High) &&
               scan.Take(std::clamp(targetTicks, low, iv.High)));
        return;
    }
    // Index of the last multiple. The small addend stops floor from losing it when the quotient
    // comes out just under a whole number.
    const TExtended last = std::floor((iv.High - low) / iv.Step + 1e-9L);
    // An infinite target, as a zero rate yields, is clamped to the last multiple, which is the
    // lowest rate.
    const TExtended nearest = std::clamp(std::nearbyint((targetTicks - low) / iv.Step), 0.0L, last);
    if (!scan.Take(low + nearest * iv.Step)) {
        return;
    }
    // Without a drop-down to fill, the neighbours of the nearest multiple are enough.
    const TExtended window = scan.tiers != nullptr ? ScanWindow : 1;
    // At most 96 multiples on each side are tried; once one end is passed the other side continues
    // alone.
    for (TExtended d = 1; d <= window; ++d) {
        const bool below = nearest - d >= 0;
        const bool above = nearest + d <= last;
        if (!below && !above) {
            return;
        }
        if ((below && !scan.Take(low + (nearest - d) * iv.Step)) ||
            (above && !scan.Take(low + (nearest + d) * iv.Step))) {
            return;
        }
    }
}

} // namespace

TClosestValues FindClosestValues(const TValueIntervalSet& set, TUnitType kind, TExtended f,
                                 TExtended target, bool zeroAllowed, TTimingTiers* tiers) {
    TClosestScan scan{kind, f, target, {}, tiers};
    // The set holds ticks, so the target is converted once, and the values found are compared in
    // display units inside Take.
    const TExtended targetTicks = DisplayToTicks(kind, f, target);
    const std::vector<TInterval> ivs = FlattenNestedIntervals(set);
    // The loop can stop early only when tiers were passed, since nothing else sets full.
    for (auto it = ivs.rbegin(); it != ivs.rend() && !scan.full; ++it) {
        ScanInterval(*it, targetTicks, zeroAllowed, scan);
    }
    return scan.result;
}

namespace {

std::string ClosestValueText(TUnitType kind, TExtended value) {
    switch (kind) {
    case TUnitType::unitTIME:
        return FormatTimeOrFrequency(0, true, value);
    case TUnitType::unitFREQ:
        return FormatFrequency(value);
    case TUnitType::unitTICKS:
    case TUnitType::unitBAUD:
    case TUnitType::unitBITS: {
        // Values from 1 up are rounded to whole numbers; smaller ones keep decimals, as they would
        // otherwise read 0 or 1.
        const std::string number =
            value >= 1 ? FloatToIntText(std::nearbyint(value)) : FloatToText3Trim(value);
        return number + (kind == TUnitType::unitTICKS  ? "ticks"
                         : kind == TUnitType::unitBAUD ? "baud"
                                                       : "bit/s");
    }
    case TUnitType::unitPRCNT:
        break;
    }
    throw std::runtime_error("Unknown UnitType");
}

} // namespace

std::string ClosestValuesText(const TClosestValues& closest, TUnitType kind) {
    std::string text;
    // A lower value of zero is left out of the line even when the search allowed it.
    if (closest.Lower && *closest.Lower > 0) {
        text = ClosestValueText(kind, *closest.Lower);
    }
    // The limit keeps out the infinite values that stand for zero ticks or a zero factor.
    if (closest.Upper && *closest.Upper < 1e15L) {
        const std::string upper = ClosestValueText(kind, *closest.Upper);
        // A target met exactly is both lower and upper, and values that differ only by rounding
        // share a text; either way it is written once.
        if (upper != text) {
            text += (text.empty() ? "" : ", ") + upper;
        }
    }
    return text.empty() ? "none" : text;
}

std::string DropDownValueText(TUnitType kind, TExtended value) {
    switch (kind) {
    case TUnitType::unitTIME:
        return FormatTimeOrFrequency(0, true, value);
    case TUnitType::unitFREQ:
        return FormatFrequency(value);
    case TUnitType::unitBITS:
        // The switch to kbit/s comes earlier than in BitRateText: 9600 reads 9.6 kbit/s here.
        return value > 8000 ? FloatToText3Trim(value / 1000) + " kbit/s"
                            : FloatToText3Trim(value) + " bit/s";
    case TUnitType::unitTICKS:
    case TUnitType::unitBAUD:
    case TUnitType::unitPRCNT:
        break;
    }
    // Ticks and baud are listed as bare numbers, and percent also falls through to here without
    // throwing.
    return FloatToText6Trim(value);
}

std::vector<std::pair<TExtended, std::string>> DropDownEntries(const TTimingTiers& tiers) {
    std::map<TExtended, std::string> chosen;
    bool started = false;
    for (const auto& tier : tiers) {
        if (!started) {
            if (tier.empty()) {
                continue;
            }
            started = true;
            // The first tier with content is taken whole, however long it is.
            chosen = tier;
            continue;
        }
        // Both conditions must hold to stop: 100 entries plus 30 end the merge, while 10 plus 200
        // are still merged because 10 would be too short a list.
        if (chosen.size() + tier.size() >= 128 && chosen.size() >= 16) {
            break;
        }
        chosen.insert(tier.begin(), tier.end());
    }
    std::vector<std::pair<TExtended, std::string>> entries;
    for (const auto& entry : chosen) {
        // Different values can share a text after rounding; the lowest of them is kept, and the
        // value order makes equal texts neighbours.
        if (entries.empty() || entries.back().second != entry.second) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// Relies on entries sorted by value, where the distance first shrinks and then grows. A tie keeps
// the lower entry: 10 and 20 with target 15 give index 0, and an empty list gives -1.
int NearestListEntry(const std::vector<std::pair<TExtended, std::string>>& entries,
                     TExtended target) {
    if (entries.empty()) {
        return -1;
    }
    std::size_t i = 0;
    while (i + 1 < entries.size() &&
           std::fabs(entries[i + 1].first - target) < std::fabs(entries[i].first - target)) {
        ++i;
    }
    return static_cast<int>(i);
}

std::vector<TInterval> FlattenNestedIntervals(const TValueIntervalSet& set) {
    std::vector<TInterval> out;
    Flatten(set, 1, 1, 1, 0, out);
    return out;
}

// Collects characters into one run and closes it at each single marker. "a~b~c&&d" gives "a", bold
// "b" and plain "c&d".
std::vector<TMarkedRun> SplitMarkedText(std::string_view text) {
    std::vector<TMarkedRun> runs;
    TMarkedRun current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if ((c == '~' || c == '&') && i + 1 < text.size() && text[i + 1] == c) {
            // A doubled marker is the character itself.
            current.Text += c;
            ++i;
            continue;
        }
        if (c == '~' || c == '&') {
            // Empty runs are dropped, so "~&x" gives a single run that is both bold and
            // underlined.
            if (!current.Text.empty()) {
                runs.push_back(current);
                current.Text.clear();
            }
            if (c == '~') {
                current.Bold = !current.Bold;
            } else {
                current.Underline = !current.Underline;
            }
            continue;
        }
        current.Text += c;
    }
    if (!current.Text.empty()) {
        runs.push_back(current);
    }
    return runs;
}

std::string PickedSettingToken(std::string_view text, std::size_t pos) {
    // The explicit length is needed because the list starts with NUL, which would otherwise end it
    // at once.
    constexpr std::string_view stops{"\0,-:;", 5};
    pos = std::min(pos, text.size());
    // A position on a stop character itself picks the token to its left: in "10, 20" position 2
    // gives "10".
    std::size_t end = text.find_first_of(stops, pos);
    if (end == std::string_view::npos) {
        end = text.size();
    }
    // At position 0 there is nothing to the left, and pos - 1 would wrap around.
    std::size_t begin = pos == 0 ? std::string_view::npos : text.find_last_of(stops, pos - 1);
    begin = begin == std::string_view::npos ? 0 : begin + 1;
    std::string token(text.substr(begin, end - begin));
    const std::size_t by = token.find(" by ");
    if (by != std::string::npos) {
        // After a digit just the step goes and the unit stays: "8 by 4 ticks" becomes "8 ticks".
        // After a unit everything from " by " on is cut, so "8ms by 2ms" becomes "8ms".
        if (by == 0 || !IsDigit(token[by - 1])) {
            token.resize(by);
        } else {
            std::size_t after = by + 4;
            while (after < token.size() && (IsDigit(token[after]) || token[after] == '.')) {
                ++after;
            }
            token.erase(by, after - by);
        }
    }
    const auto first = token.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = token.find_last_not_of(" \t\r\n");
    return token.substr(first, last - first + 1);
}

} // namespace ds
