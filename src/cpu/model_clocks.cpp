/*
 * Keeps a CPU's clock settings and works out the frequencies that follow from them. The settings
 * live in the data of the shared model core, and the getters combine them on request. Setters of
 * the crystal, the low clock and the system prescaler raise the core's Changed flag, while the PLL
 * and device prescaler setters answer by their result. A device's frequency is found by walking
 * back through its predecessors to the system prescaler or to a stage with a clock of its own.
 * Crystal values are in MHz, the low clock is in kHz, and device results are in Hz.
 */
#include "cpu/model_clocks.h"

#include "cpu/cpu_model_core.h"
#include "cpu/i_speed_clock_texts.h"
#include "devices/device_feature_set.h"
#include "devices/i_device_owner.h"
#include "devices/prescaler_device.h"
#include "devices/serial_device.h"
#include "devices/simple_timing_device.h"
#include "devices/timer_device.h"
#include "foundation/number_conv.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <utility>

namespace ds {

ISpeedClockTexts::~ISpeedClockTexts() = default;

namespace {

constexpr double NoDeviation = 1'000'000.0;
constexpr std::string_view PllSourceName = "PLLsource";

// Calls visit(v) for every value of the ranges, range by range, low to high.
template <typename F> void ForEachValue(const std::vector<TPrescalerRange>& ranges, F&& visit) {
    for (const TPrescalerRange& r : ranges) {
        for (std::int64_t v = r.Low; v <= r.High; ++v) {
            visit(v);
            // Leaves before the increment, which would overflow when a range reaches the largest
            // 64-bit value.
            if (v == std::numeric_limits<std::int64_t>::max()) {
                break;
            }
        }
    }
}

// Counts without walking the values. The subtraction is unsigned so that a wide range with a
// negative low end does not overflow; a range with High below Low counts as empty, as in
// ForEachValue. Ranges 1 to 4 and 8 to 8 give 5.
std::uint64_t ValueCount(const std::vector<TPrescalerRange>& ranges) {
    std::uint64_t n = 0;
    for (const TPrescalerRange& r : ranges) {
        if (r.High >= r.Low) {
            n += static_cast<std::uint64_t>(r.High) - static_cast<std::uint64_t>(r.Low) + 1U;
        }
    }
    return n;
}

bool InRanges(const std::vector<TPrescalerRange>& ranges, std::int64_t v) {
    for (const TPrescalerRange& r : ranges) {
        if (r.Low <= v && v <= r.High) {
            return true;
        }
    }
    return false;
}

// 2^bits - 1, kept within the 32-bit PLL fields.
std::uint64_t FieldMax(std::uint16_t bits) {
    // Wide counts are cut before the shift, which is undefined from 64 bits on. A width of 4 gives
    // 15; a width of 0 gives 0, which ClockPLLSet refuses.
    return bits >= 32 ? 0xFFFFFFFFULL : (1ULL << bits) - 1U;
}

// The source list and the speed mode texts are both built here and later compared as whole
// strings, so they must keep one wording.
std::string MainClock(std::int64_t v) {
    return std::string(MainClockText) + std::to_string(v);
}

// Counts the candidates of a PLL search into the model's tally and stops one that would never
// end.
class TCandidateBudget {
public:
    explicit TCandidateBudget(std::uint64_t& spent) : m_spent(spent) { m_spent = 0; }
    void Spend() {
        if (++m_spent > TModelClocks::MaxPllCandidates) {
            throw std::runtime_error("PLL setting search exceeds " +
                                     std::to_string(TModelClocks::MaxPllCandidates) +
                                     " candidates; check the PLL value ranges of the CPU database");
        }
    }

private:
    std::uint64_t& m_spent;
};

// The integers next to target, one more on each side, within [low, high] (low <= high): the
// only places where |q / p - r| can be least for q from low to high, target being r x p. When
// target lies outside, the end nearest to it.
std::pair<std::uint64_t, std::uint64_t> NearestWindow(double target, std::uint64_t low,
                                                      std::uint64_t high) {
    // A target of 2.5 within 1 to 15 gives the window 1 to 4; a target of 100 gives 15 and 15.
    const double below = std::floor(target) - 1;
    const double above = std::ceil(target) + 1;
    const auto clamp = [&](double v) {
        // The comparisons come before the cast, since converting a double that the integer type
        // cannot hold is undefined. The negated form also sends a NaN to the low end.
        if (!(v > static_cast<double>(low))) {
            return low;
        }
        return v >= static_cast<double>(high) ? high : static_cast<std::uint64_t>(v);
    };
    return {clamp(below), clamp(above)};
}

} // namespace

double TModelClocks::GetXtal() const {
    return m_core.Data().Xtal;
}

double TModelClocks::GetLowClock() const {
    return m_core.Data().LowClock;
}

void TModelClocks::ClockMainSet(double mhz) {
    m_core.Data().Xtal = mhz;
    m_core.Changed = true;
}

void TModelClocks::ClockLowSet(double khz) {
    m_core.Data().LowClock = khz;
    m_core.Changed = true;
}

bool TModelClocks::IsPLLUsed() const {
    return m_core.Data().Values.PllMax != 0;
}

double TModelClocks::GetSystemClock() const {
    const TCpuModelData& d = m_core.Data();
    // A crystal of 8 MHz with 15 / 6 gives 20 MHz. A divider of 0 falls back to the plain crystal,
    // which avoids a division by zero.
    if (IsPLLUsed() && d.Values.PllDivider > 0) {
        return d.Xtal * static_cast<double>(d.Values.PllMultiplier) /
               static_cast<double>(d.Values.PllDivider);
    }
    return d.Xtal;
}

TPllSettings TModelClocks::GetPLLSettings() const {
    if (!IsPLLUsed()) {
        return {};
    }
    const TVariantValues& v = m_core.Data().Values;
    return {1, static_cast<std::int32_t>(v.PllMultiplier), static_cast<std::int32_t>(v.PllDivider)};
}

double TModelClocks::GetClock() const {
    const TPrescalerDevice* sys = m_core.Data().SystemPrescaler;
    // Fixed decides here: a system prescaler without a fixed divider counts as running from the
    // low clock, whose kHz become MHz. The divider itself is not applied; GetTickClock does that.
    if (sys == nullptr || sys->Fixed) {
        return GetSystemClock();
    }
    return GetLowClock() / 1000.0;
}

double TModelClocks::GetReferenceClockHz() const {
    const TPrescalerDevice* sys = m_core.Data().SystemPrescaler;
    // Unlike GetTickClock, this leaves out the PLL and the divider's value; the divider is only
    // tested for 0.
    if (sys != nullptr && sys->Divider != 0 && !sys->Fixed) {
        return GetLowClock() * 1000.0;
    }
    return GetXtal() * 1'000'000.0;
}

double TModelClocks::GetTickClock() const {
    const TPrescalerDevice* sys = m_core.Data().SystemPrescaler;
    // Without a system prescaler, or with its divider at 0, the system clock goes through
    // undivided. Otherwise 8 MHz and a divider of 4 give 2,000,000 Hz.
    if (sys == nullptr || sys->Divider == 0) {
        return GetSystemClock() * 1'000'000.0;
    }
    if (sys->LowPowerSelected) {
        return GetLowClock() * 1000.0;
    }
    return GetSystemClock() / static_cast<double>(sys->Divider) * 1'000'000.0;
}

std::array<std::int32_t, 4> TModelClocks::GetVariantRanges() const {
    const TVariantValues& v = m_core.Data().Values;
    // The CPU query window reads the operating range from the last two, high before low.
    return {v.StorageTempMin, v.StorageTempMax, v.OperatingTempMax, v.OperatingTempMin};
}

// The order is a contract: the text at position p belongs to index p + 1 of
// ClockSystemPrescalerSet, with the low clock last. SelectSpeedModeClock relies on it. A call also
// refreshes m_clockSourceCount.
std::vector<std::string> TModelClocks::GetClockSources() {
    const TPrescalerDevice* sys = m_core.Data().SystemPrescaler;
    std::vector<std::string> sources;
    if (sys == nullptr) {
        sources.push_back("Internal clock frequency " + FloatToText12Trim(GetXtal()) + "MHz");
        m_clockSourceCount = 1;
        return sources;
    }
    ForEachValue(sys->Values, [&](std::int64_t v) { sources.push_back(MainClock(v)); });
    if (GetLowClock() > 0) {
        sources.emplace_back(LowPowerClockText);
    }
    m_clockSourceCount = static_cast<std::uint32_t>(sources.size());
    return sources;
}

// Takes a one-based position in the list of GetClockSources and skips whole ranges by their width.
// With ranges 1 to 4 and 8 to 8, index 5 passes the first range, count becomes 4, and the value is
// 8 + (5 - 4 - 1) = 8. Index 6 then means the low clock, if there is one. Any other index changes
// nothing and does not raise Changed.
void TModelClocks::ClockSystemPrescalerSet(int index) {
    TPrescalerDevice* sys = m_core.Data().SystemPrescaler;
    if (sys == nullptr || index < 1) {
        return;
    }
    const std::uint64_t n = ValueCount(sys->Values);
    const auto wanted = static_cast<std::uint64_t>(index);
    if (wanted <= n) {
        std::uint64_t count = 0;
        for (const TPrescalerRange& r : sys->Values) {
            if (r.High < r.Low) {
                continue;
            }
            const std::uint64_t width =
                static_cast<std::uint64_t>(r.High) - static_cast<std::uint64_t>(r.Low) + 1U;
            if (wanted > count + width) {
                count += width;
                continue;
            }
            const auto v = static_cast<std::int64_t>(static_cast<std::uint64_t>(r.Low) +
                                                     (wanted - count - 1U));
            sys->Divider = v;
            sys->FixedValue = v;
            sys->Fixed = true;
            sys->LowPowerSelected = false;
            m_core.Changed = true;
            return;
        }
    }
    if (GetLowClock() > 0 && wanted == n + 1U) {
        sys->Fixed = false;
        sys->LowPowerSelected = true;
        // Must not be 0: GetReferenceClockHz and GetTickClock would then report the main clock
        // although the low clock is selected.
        sys->Divider = 1;
        sys->FixedValue = 0;
        m_core.Changed = true;
    }
}

// Fills the texts of speed modes 0 to 2 in two passes. The first proposes dividers from the start,
// middle and end of the values, or the low clock for mode 2 when there is one: eight values
// without a low clock give the 1st, 4th and 8th. The second replaces a text that is not in the
// source list. The prescaler's own setting stays as it is.
void TModelClocks::ClockSystemPrescalerDefault(ISpeedClockTexts& modes) {
    const TPrescalerDevice* sys = m_core.Data().SystemPrescaler;
    if (sys == nullptr) {
        return;
    }
    const bool lowTaken = GetLowClock() > 0;
    if (lowTaken) {
        modes.SetSpeedClockText(2, LowPowerClockText);
    }
    const std::uint64_t n = ValueCount(sys->Values);
    std::uint64_t k = 0;
    ForEachValue(sys->Values, [&](std::int64_t v) {
        ++k;
        const std::string text = MainClock(v);
        if (n == 1) {
            modes.SetSpeedClockText(0, text);
            modes.SetSpeedClockText(1, text);
            if (!lowTaken) {
                modes.SetSpeedClockText(2, text);
            }
            return;
        }
        if (k == 1) {
            modes.SetSpeedClockText(0, text);
        } else if (k == n / 2) {
            modes.SetSpeedClockText(1, text);
        }
        if (k == n && !lowTaken) {
            modes.SetSpeedClockText(2, text);
        }
    });
    const std::vector<std::string> sources = GetClockSources();
    if (!sources.empty()) {
        for (int m = 0; m <= 2; ++m) {
            const std::string current = modes.GetSpeedClockText(m);
            if (std::find(sources.begin(), sources.end(), current) != sources.end()) {
                continue;
            }
            // Spreads the modes over the list: with five sources they get positions 0, 2 and 4.
            const std::size_t at = (sources.size() - 1U) * static_cast<std::size_t>(m) / 2U;
            modes.SetSpeedClockText(m, sources[at]);
        }
    }
    m_core.Changed = true;
}

std::optional<double> TModelClocks::SelectSpeedModeClock(std::string_view text) {
    const std::vector<std::string> sources = GetClockSources();
    // Searches from the end, so a text that occurs twice, as with overlapping ranges, resolves to
    // its later position.
    for (std::size_t p = sources.size(); p-- > 0;) {
        if (sources[p] != text) {
            continue;
        }
        ClockSystemPrescalerSet(static_cast<int>(p + 1U));
        // Read after the selection, so the new divider is already included; the result is in MHz.
        return GetTickClock() / 1'000'000.0;
    }
    return std::nullopt;
}

// Gives a difference of ratios, not of frequencies, with both quotients taken in the direction
// where the wanted ratio is at least 1. For a crystal of 20, a wanted 8, multiplier 2 and divider
// 5 it computes |5 / 2 - 20 / 8| = 0. A zero argument gives infinity, on which TableSearch ends
// its inner run.
double TModelClocks::PLLDeviation(std::int64_t multiplier, std::int64_t divider,
                                  double wanted) const {
    if (multiplier == 0 || divider == 0 || wanted == 0) {
        return std::numeric_limits<double>::infinity();
    }
    const double x = GetXtal();
    const auto m = static_cast<double>(multiplier);
    const auto d = static_cast<double>(divider);
    if (x >= wanted) {
        return std::fabs(d / m - x / wanted);
    }
    return std::fabs(m / d - wanted / x);
}

// A negative frequency resets the quotient to 1 / 1; a valid positive one goes to a search.
// TableSearch runs when the model has devices for both multiplier and divider, and keeps to their
// listed values. RegisterSearch knows only the field widths and does not use the tolerance. True
// means that a setting was stored.
bool TModelClocks::ClockPLLSet(double frequency, double tolerance) {
    if (!IsPLLUsed()) {
        return false;
    }
    TVariantValues& v = m_core.Data().Values;
    // Capping the frequency may leave the tolerance above it, so that follows: with a maximum of
    // 40, a request of 100 with tolerance 60 becomes 40 with 39.5.
    if (frequency > v.PllMax) {
        frequency = v.PllMax;
        if (tolerance > frequency) {
            tolerance = frequency - 0.5;
        }
    }
    TPrescalerDevice* source = Prescaler(PllSourceName);
    if (frequency < 0) {
        if (source != nullptr) {
            source->Features.Include(FeatDividerInUse);
            source->Fixed = false;
            source->FixedValue = 0;
        }
        v.PllMultiplier = 1;
        v.PllDivider = 1;
        return true;
    }
    if (source != nullptr) {
        source->Features.Exclude(FeatDividerInUse);
    }
    // Written as a negation so that a NaN fails too. The tolerance must stay below the frequency
    // because TableSearch divides by (frequency - tolerance) / x.
    if (!(frequency > tolerance && tolerance >= 0 && frequency > 0)) {
        return false;
    }
    const double x = GetXtal() < 1e-9 ? 1.0 : GetXtal();
    const TCpuModelData& d = m_core.Data();
    if (d.PllMultiplierDevice != nullptr && d.PllDividerDevice != nullptr) {
        return TableSearch(frequency, tolerance, x);
    }
    const std::uint64_t a = FieldMax(v.PllMultiplierWidth);
    const std::uint64_t b = FieldMax(v.PllDividerWidth);
    // A database without multiplier or divider bits has no candidate; the old setting stays.
    if (a == 0 || b == 0) {
        return false;
    }
    return RegisterSearch(frequency, x);
}

// Walks the listed dividers, or the multipliers when the wanted frequency is below the crystal,
// and tries only partners around the tolerance band. With a crystal of 8, a wanted 20 and a
// tolerance of 0.5, lo is 2.4375 and hi is 2.5625, so divider 2 tries multipliers 4 to 6 and finds
// 5 / 2 exact. A better pair is written into the variant values at once.
bool TModelClocks::TableSearch(double frequency, double tolerance, double x) {
    const TCpuModelData& data = m_core.Data();
    TVariantValues& v = m_core.Data().Values;
    const std::vector<TPrescalerRange>& mul = data.PllMultiplierDevice->Values;
    const std::vector<TPrescalerRange>& div = data.PllDividerDevice->Values;
    const double ratio = frequency / x;
    const double hi = (frequency + tolerance) / x;
    const double lo = (frequency - tolerance) / x;
    double best = NoDeviation;
    const double limit = NoDeviation;
    TCandidateBudget budget(m_pllCandidates);
    // Answers false when the inner run of candidates stops.
    const auto consider = [&](std::int64_t m, std::int64_t dv) {
        budget.Spend();
        const double e = PLLDeviation(m, dv, frequency);
        if (!(e < limit && e >= 0)) {
            return false;
        }
        // A later candidate with the same deviation replaces an earlier one.
        if (e <= best) {
            v.PllMultiplier = static_cast<std::uint32_t>(m);
            v.PllDivider = static_cast<std::uint32_t>(dv);
            best = e;
        }
        return true;
    };
    for (const TPrescalerRange& rd : div) {
        for (const TPrescalerRange& rm : mul) {
            if (ratio >= 1) {
                for (std::int64_t dv = rd.Low; dv <= rd.High; ++dv) {
                    const auto first = static_cast<std::int64_t>(std::trunc(dv * lo));
                    const auto last =
                        std::max(static_cast<std::int64_t>(std::trunc(dv * hi)) + 1, first + 1);
                    for (std::int64_t m = first; m <= last; ++m) {
                        if (m < rm.Low || m > rm.High) {
                            // Values outside the listed range are skipped but still counted, so a
                            // long run of them also reaches the limit.
                            budget.Spend();
                            continue;
                        }
                        if (!consider(m, dv)) {
                            break;
                        }
                    }
                }
                continue;
            }
            for (std::int64_t m = rm.Low; m <= rm.High; ++m) {
                // Dividing by the smaller lo gives the larger end, so the bounds may need
                // swapping. For a crystal of 20, a wanted 8 and a tolerance of 0.5, multiplier 10
                // gives 26 and 24, walked as 24 to 26; multiplier 2 gives 5 and 5, widened to 5
                // and 6.
                std::int64_t a = static_cast<std::int64_t>(std::trunc(m / lo));
                std::int64_t b = static_cast<std::int64_t>(std::trunc(m / hi)) + 1;
                if (a == b) {
                    b = a + 1;
                }
                if (b < a) {
                    std::swap(a, b);
                }
                for (std::int64_t dv = a; dv <= b; ++dv) {
                    if (dv < rd.Low || dv > rd.High) {
                        budget.Spend();
                        continue;
                    }
                    if (!consider(m, dv)) {
                        break;
                    }
                }
            }
        }
    }
    // The best deviation leaves its start value only together with a write to the fields, so false
    // also means that the old setting stands.
    return best != NoDeviation;
}

// Finds the quotient q / p nearest to a ratio r of at least 1. When the crystal is not below the
// wanted frequency the roles swap and q is the divider. With a crystal of 8, a wanted 20 and two
// 4-bit fields, r is 2.5: p = 1 settles on 2, p = 2 finds 5 exactly, and 5 / 2 is stored as 15 /
// 6.
bool TModelClocks::RegisterSearch(double frequency, double x) {
    TVariantValues& v = m_core.Data().Values;
    const std::uint64_t a = FieldMax(v.PllMultiplierWidth);
    const std::uint64_t b = FieldMax(v.PllDividerWidth);
    const bool swapped = x >= frequency;
    const double r = swapped ? x / frequency : frequency / x;
    const std::uint64_t qMax = swapped ? b : a;
    const std::uint64_t pMax = swapped ? a : b;
    double best = NoDeviation;
    const double limit = NoDeviation;
    std::uint64_t bestQ = 0;
    std::uint64_t bestP = 0;
    bool exact = false;
    TCandidateBudget budget(m_pllCandidates);
    for (std::uint64_t p = 1; p <= pMax && !exact; ++p) {
        // Since r is at least 1, a quotient up to 1 is no better than 1 / 1, which p = 1 has
        // tried; larger p therefore start above p.
        const std::uint64_t qLow = p == 1 ? 1 : p + 1;
        if (qLow > qMax) {
            break;
        }
        const auto deviation = [&](std::uint64_t q) {
            budget.Spend();
            return std::fabs(static_cast<double>(q) / static_cast<double>(p) - r);
        };
        // The walk from qLow up leaves the run at once when its first candidate is that far.
        if (deviation(qLow) >= limit) {
            continue;
        }
        // The deviation falls while q / p nears r and rises after it, so the walk from qLow up
        // would end with the best of the integers next to r x p; walking just those, in the
        // same order, chooses as the whole walk does (the earlier candidate keeps a tie).
        const double target = r * static_cast<double>(p);
        const auto [first, last] = NearestWindow(target, qLow, qMax);
        // Every q of this divider lies below the ratio; a larger divider only moves each
        // quotient further below it, so none can come nearer than this one's best.
        const bool lastDivider = std::floor(target) - 1 >= static_cast<double>(qMax);
        for (std::uint64_t q = first; q <= last; ++q) {
            const double quotient = static_cast<double>(q) / static_cast<double>(p);
            const double e = deviation(q);
            if (e >= limit) {
                break;
            }
            if (e < best) {
                bestQ = q;
                bestP = p;
                if (e == 0) {
                    exact = true;
                    break;
                }
                best = e;
                continue;
            }
            // Above the ratio every larger q only moves further away.
            if (quotient > r) {
                break;
            }
        }
        if (lastDivider) {
            break;
        }
    }
    // Every run left at once: the ratio is beyond what the fields can come near.
    if (bestP == 0) {
        return false;
    }
    // Without this reduction a pair such as 10 / 4 in 4-bit fields could not grow to 15 / 6,
    // because k would be 1.
    const std::uint64_t g = std::gcd(bestQ, bestP);
    const std::uint64_t m0 = bestQ / g;
    const std::uint64_t d0 = bestP / g;
    // The largest multiple that still fits the fields.
    const std::uint64_t k = std::min(qMax / m0, pMax / d0);
    std::uint64_t m = m0 * k;
    std::uint64_t d = d0 * k;
    if (swapped) {
        std::swap(m, d);
    }
    v.PllMultiplier = static_cast<std::uint32_t>(m);
    v.PllDivider = static_cast<std::uint32_t>(d);
    return true;
}

TPrescalerDevice* TModelClocks::Prescaler(std::string_view name) const {
    return dynamic_cast<TPrescalerDevice*>(m_core.LocateExistingDevice(name));
}

// Checks the device, its class and its role in turn, each with its own message to the reporter,
// which may be null. A value outside the device's ranges is refused without a message.
bool TModelClocks::PrescalerSet(std::string_view name, IDeviceOwner* reporter,
                                std::uint32_t value) {
    const auto report = [&](const std::string& text) {
        if (reporter != nullptr) {
            reporter->AddError(5, text);
        }
        return false;
    };
    const auto place = m_core.LocateDevice(name);
    TDevHierarchy* device = place && place->Group != 1 && place->Index != 0
                                ? m_core.Data().Device(place->Group, place->Index)
                                : nullptr;
    if (device == nullptr) {
        return report("Device \"" + std::string(name) + "\" not found.");
    }
    auto* p = dynamic_cast<TPrescalerDevice*>(device);
    if (p == nullptr || !device->HasFeatures({FeatPRESC})) {
        return report("Device \"" + std::string(name) +
                      "\" is not member of prescaler device class");
    }
    if (device->HasFeatures({FeatSYSPRESC})) {
        return report("Prescaler \"" + std::string(name) +
                      "\" is system one, cannot be set this way");
    }
    // NoFixedPrescaler is a marker, not a divider, so it skips the range check.
    if (value != NoFixedPrescaler && !InRanges(p->Values, value)) {
        return false;
    }
    p->Fixed = value != NoFixedPrescaler;
    p->FixedValue = value != NoFixedPrescaler ? value : 0;
    // Drops an earlier divider. OutputClock reads FixedValue while Fixed is set; after a release
    // it finds 0 here and has no result for a plain dividing stage until a divider is set again.
    p->Divider = 0;
    return true;
}

// Makes selected the clock source of join and marks select as joined. All checks come before the
// first write, so a refusal leaves the three devices unchanged.
bool TModelClocks::PrescalerJoinSet(std::string_view selected, std::string_view select,
                                    std::string_view join) {
    TPrescalerDevice* sel = Prescaler(selected);
    TPrescalerDevice* chooser = Prescaler(select);
    TPrescalerDevice* joined = Prescaler(join);
    if (sel == nullptr || chooser == nullptr || joined == nullptr) {
        return false;
    }
    if (!joined->HasFeatures({FeatPRESC, FeatJOIN, FeatSELECT}) ||
        !chooser->MatchFeatures({FeatPRESC, FeatSELECT}, {FeatJOIN})) {
        return false;
    }
    const auto& connected = sel->Connected();
    if (std::find(connected.rbegin(), connected.rend(), joined) == connected.rend()) {
        return false;
    }
    joined->JoinSource = sel;
    chooser->Joined = true;
    return true;
}

// Undoes the two writes of PrescalerJoinSet and needs the same select and join names. With
// JoinSource null, OutputClock passes the stage's normal input through again.
bool TModelClocks::PrescalerJoinClear(std::string_view select, std::string_view join) {
    TPrescalerDevice* joined = Prescaler(join);
    if (joined == nullptr || !joined->HasFeatures({FeatPRESC, FeatJOIN, FeatSELECT})) {
        return false;
    }
    const auto place = m_core.LocateDevice(select);
    TPrescalerDevice* chooser = Prescaler(select);
    if (chooser == nullptr || !place || place->Group == 1 ||
        !chooser->MatchFeatures({FeatPRESC, FeatSELECT}, {FeatJOIN})) {
        return false;
    }
    joined->JoinSource = nullptr;
    chooser->Joined = false;
    return true;
}

std::string TModelClocks::GetDeviceClockSourceName(std::string_view name) const {
    const TPrescalerDevice* p = Prescaler(name);
    if (p == nullptr || !p->HasFeatures({FeatPRESC})) {
        return "undef";
    }
    const bool join = p->Features.Contains(FeatJOIN);
    if (p->Divider != 0) {
        if (join && p->JoinSource != nullptr) {
            return m_core.CurrentName({p->JoinSource->Group(), p->JoinSource->Index()});
        }
        return std::to_string(p->Divider);
    }
    // With no divider set, a stage that has just one possible value still has an answer: the range
    // 4 to 4 gives "4".
    if (p->Values.size() == 1 && p->Values.front().Low == p->Values.front().High && !join) {
        return std::to_string(p->Values.front().Low);
    }
    return "undef";
}

// Answers with the name of the predecessor, empty if there is none, and a flag for a shared
// source. Simple timing and serial devices are recognized by class before the feature tests, so
// their features do not matter. Unknown names and other kinds of device give a default result.
TModelClocks::TClockSource TModelClocks::GetDeviceClockSource(std::string_view name) const {
    const TDevHierarchy* device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        return {};
    }
    const TDevHierarchy* predecessor = device->SystemPredecessor();
    const std::string source =
        predecessor != nullptr ? m_core.CurrentName({predecessor->Group(), predecessor->Index()})
                               : std::string();
    if (dynamic_cast<const TSimpleTimingDevice*>(device) != nullptr ||
        dynamic_cast<const TSerialDevice*>(device) != nullptr) {
        return {source, false};
    }
    if (device->HasFeatures({FeatPRESC})) {
        return {source, true};
    }
    if (device->HasFeatures({FeatWATCHDOG})) {
        return {source, false};
    }
    const auto* counter = dynamic_cast<const TTimerDevice*>(device);
    if (counter == nullptr || !device->HasFeatures({FeatTCOUNTER})) {
        return {};
    }
    // Shared when some list holds several channels or the lists' single channels differ.
    const TDevHierarchy* single = nullptr;
    bool shared = false;
    for (const auto* list :
         {&counter->CaptureChannels(), &counter->CompareChannels(), &counter->FreeRunChannels()}) {
        if (list->size() > 1) {
            shared = true;
        } else if (list->size() == 1) {
            // The pointer is null until a list with one channel is met, so that first list cannot
            // count as a difference.
            shared = shared || (single != nullptr && single != list->front());
            single = list->front();
        }
    }
    return {source, shared};
}

std::optional<double> TModelClocks::InputClock(const TDevHierarchy& device, int stages) const {
    // Ends the walk: the system prescaler is fed by the CPU clock, not by a predecessor.
    if (&device == m_core.Data().SystemPrescaler) {
        return GetClock() * 1'000'000.0;
    }
    const TDevHierarchy* predecessor = device.SystemPredecessor();
    if (predecessor == nullptr) {
        return std::nullopt;
    }
    return OutputClock(*predecessor, stages + 1);
}

// Goes back through InputClock one stage at a time until a clock is known, then applies the
// multipliers and dividers while returning. A nullopt from an earlier stage is handed on, so one
// unknown stage makes the result unknown.
std::optional<double> TModelClocks::OutputClock(const TDevHierarchy& device, int stages) const {
    // Bounds the recursion, so stages that lead back to each other end with nullopt instead of
    // endless calls.
    if (stages > MaxClockPathStages) {
        return std::nullopt;
    }
    const auto positive = [](double hz) -> std::optional<double> {
        return hz > 0 ? std::optional<double>(hz) : std::nullopt;
    };
    if (const auto* p = dynamic_cast<const TPrescalerDevice*>(&device)) {
        const TDeviceFeatureSet& f = p->Features;
        const bool ownClock = f.Contains(FeatD_X);
        // Must come before the single tests below, which would take a selector with both features
        // for a plain low clock stage.
        if (ownClock && f.Contains(FeatLOW)) {
            // A selector: 1 passes the incoming clock, any other chosen value takes the crystal.
            if (p->Divider == 1) {
                return InputClock(device, stages);
            }
            return p->Divider > 1 ? positive(GetXtal() * 1'000'000.0) : std::nullopt;
        }
        if (f.Contains(FeatLOW)) {
            return positive(GetLowClock() * 1000.0);
        }
        if (f.Contains(FeatEXTERN)) {
            return positive(GetXtal() * 1'000'000.0);
        }
        if (ownClock) {
            return positive(static_cast<double>(p->MinOutputClock));
        }
        if (f.Contains(FeatJOIN)) {
            return p->JoinSource != nullptr ? OutputClock(*p->JoinSource, stages + 1)
                                            : InputClock(device, stages);
        }
        // A fixed value outranks the divider. With an 8 MHz input and a value of 4, a multiplying
        // stage gives 32 MHz, any other 2 MHz.
        const std::int64_t value = p->Fixed ? p->FixedValue : p->Divider;
        if (value < 1) {
            return std::nullopt;
        }
        const std::optional<double> input = InputClock(device, stages);
        if (!input) {
            return std::nullopt;
        }
        return f.Contains(FeatMUL) ? *input * static_cast<double>(value)
                                   : *input / static_cast<double>(value);
    }
    const auto* counter = dynamic_cast<const TTimerDevice*>(&device);
    if (counter == nullptr || !device.HasFeatures({FeatTCOUNTER}) || counter->ChosenPrescaler < 1) {
        return std::nullopt;
    }
    const std::optional<double> input = InputClock(device, stages);
    if (!input) {
        return std::nullopt;
    }
    return *input / static_cast<double>(counter->ChosenPrescaler);
}

std::optional<TDeviceFrequency> TModelClocks::GetDeviceFrequency(std::string_view name) const {
    const TDevHierarchy* device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        return std::nullopt;
    }
    const std::optional<double> output = OutputClock(*device, 0);
    if (!output) {
        return std::nullopt;
    }
    // Rounds to the nearest whole Hz: 1 MHz divided by 3 gives 333333.
    const auto hz = [](double value) { return static_cast<std::int64_t>(std::llround(value)); };
    TDeviceFrequency frequency;
    frequency.OutputHz = hz(*output);
    const auto* stage = dynamic_cast<const TPrescalerDevice*>(device);
    if (stage != nullptr && stage->Features.Contains(FeatD_X) &&
        !stage->Features.Contains(FeatLOW)) {
        frequency.OscillatorHz = stage->MinOutputClock;
    }
    return frequency;
}

// Tries dividers g from 1 to 128 in powers of two with even multipliers h from 4 to 18, and keeps
// the pair whose h x xtal / g is nearest to wanted. For xtal 8 and wanted 40 with both items free,
// g = 1 comes as near as 48, then g = 2 with h = 10 hits 40. An item of 1 or more restricts its
// loop to that value; one off the grid, such as divider 3, gives {1, 1, false}.
TMpc5554Pll Mpc5554PllSearch(double xtal, double wanted, int fmpllModeIndex,
                             std::int64_t dividerItem, std::int64_t multiplierItem) {
    if (wanted == -1) {
        return {1, 1, true};
    }
    if (fmpllModeIndex == 2) {
        return {2, 1, true};
    }
    if (fmpllModeIndex == 3) {
        return {1, 1, true};
    }
    // The frequency limits apply only while both values are free; with one item given, pairs
    // outside them are accepted too.
    const bool limited = dividerItem < 1 && multiplierItem < 1;
    double best = 1e30;
    TMpc5554Pll result;
    for (std::uint32_t g = 1; g <= 128; g *= 2) {
        if (dividerItem >= 1 && dividerItem != g) {
            continue;
        }
        for (std::uint32_t h = 4; h <= 18; h += 2) {
            if (multiplierItem >= 1 && multiplierItem != h) {
                continue;
            }
            const double vco = h * xtal;
            const double out = vco / g;
            if (limited && !(48 <= vco && vco <= 132 && 23.3 <= out && out <= 132)) {
                continue;
            }
            const double e = std::fabs(out - wanted);
            // The strict comparison keeps the earlier pair on a tie, so a smaller divider wins,
            // then a smaller multiplier.
            if (e < best) {
                best = e;
                result = {h, g, true};
            }
        }
    }
    if (!result.Found) {
        return {1, 1, false};
    }
    return result;
}

} // namespace ds
