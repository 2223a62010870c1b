// The timing item's symbols for the driver templates: the achieved period in ticks and time
// units, prescalers and compare values, per speed mode (list symbols: high, low, slow) and per
// run-time value, and the interval or list data of a run-time setting.
#include "hwitems/tmng_item.h"

#include "hwitems/hw_item_services.h"
#include "hwitems/i_counter_channel_item.h"
#include "hwitems/prph_item.h"
#include "hwitems/prsc_item.h"
#include "hwitems/seri_item.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "project/bean.h"

#include "foundation/number_conv.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ds {

namespace {

// Stands in a list symbol for a mode without a value, so that the entries after it still belong to
// the right speed mode.
constexpr std::string_view Undef = "undef";

bool IsBaudKind(TTimingType type) {
    return type == TTimingType::tmgBAUD || type == TTimingType::tmgBAUD_LIST;
}

// The compact period counts as well and so gets the reciprocal symbols, while makeDefines writes
// the 10 ms symbols for tmgPERIOD alone.
bool IsPeriodKind(TTimingType type) {
    return type == TTimingType::tmgPERIOD || type == TTimingType::tmgPERIOD_LIST ||
           type == TTimingType::tmgCOMPACT_PERIOD;
}

// The compare kinds whose prescaler and count need not agree over the speed modes.
bool WithoutSameSymbols(TTimingType type) {
    return type == TTimingType::tmgCOMPARE_VALUE || type == TTimingType::tmgCMPVAL_NoHiLIMIT ||
           type == TTimingType::tmgCMPVAL_incl0 || type == TTimingType::tmgCMPVAL_full;
}

// Positions 0 and 1 both stand for the first requirement. Position 0 gives "_0", 1 gives no
// suffix, and from 2 on the number is one lower: 2 gives "_1", 3 gives "_2".
std::string PositionSuffix(int j) {
    if (j == 0) {
        return "_0";
    }
    return j == 1 ? std::string() : "_" + std::to_string(j - 1);
}

std::string RoundedText(TExtended value) {
    return FloatToIntText(std::round(value));
}

// The count as the counter register takes it: a full-width count (2^W of a W-bit counter) wraps
// to 0. Only a compare channel knows its counter's width; any other peripheral keeps the count.
std::string MaskedCountText(const TPrphItem* periphery, std::int64_t count) {
    // A null peripheral fails the cast like one that is no counter channel, and both keep the
    // plain count. Negative counts are kept too, since the unsigned conversion would turn -1 into
    // 65535 under a mask of 0xFFFF. With that mask 65536 gives 0 and 40000 stays 40000.
    const auto* const channel = dynamic_cast<const ICounterChannelItem*>(periphery);
    if (channel == nullptr || count < 0) {
        return std::to_string(count);
    }
    return std::to_string(static_cast<std::uint64_t>(count) & channel->GetCounterMask());
}

// A timer of the CPU used as the named prescaler: the templates load its compare register with
// the prescaler the solution chose.
bool DrivesInternalCompare(const TCpu& cpu, const TInspItem* prescalerItem) {
    // A null item fails the cast, so a timing without a prescaler item yields false.
    const auto* const prescaler = dynamic_cast<const TPrscItem*>(prescalerItem);
    if (prescaler == nullptr || !prescaler->IsPrescalerSelected()) {
        return false;
    }
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(prescaler->GetValuePart(), features);
    return features.Contains(FeatTIMER);
}

} // namespace

// What one definition run keeps across the speed modes.
struct TTmngItem::TSymbolRun {
    explicit TSymbolRun(TCpu& owner) : cpu(owner) {}
    TCpu& cpu;
    // Prefix of the symbol names. When it is empty some names take another form, such as
    // InitOverClock instead of the prefix followed by OverClock.
    std::string p;
    // Base names of the reciprocal symbols: x1 for one count, used with an interval, and x2 for
    // the whole period.
    std::string x1;
    std::string x2;
    // Lowest active mode, or 2 when neither 0 nor 1 is active. It supplies the symbols that have a
    // single value.
    int first = 0;
    int positions = 1;
    bool list = false;
    bool interval = false;
    bool shared = false;
    bool internCompare = false;
    // Crystal ticks per clock tick of each mode; multiplying by it makes tick counts of different
    // modes comparable. It is 0 for an inactive mode and must not be divided by there.
    std::array<TExtended, 3> ratio{};
    // Limits of the run-time interval in crystal ticks, narrowed to what the active modes have in
    // common.
    TExtended low = 0;
    TExtended high = 0;
    // Smallest capture maximum so far, in crystal ticks; -1 until a mode has given one.
    TExtended captureMax = -1;
    // Per position: the prescaler and count seen first; -2 once the modes differ.
    std::array<std::int64_t, TimingRequirementPlaces + 1> prescalerSeen{};
    std::array<std::int64_t, TimingRequirementPlaces + 1> countSeen{};
};

// Writes the symbols of position j for an active mode. The CPU must already be switched to that
// mode and its ratio stored, because the clock is read from the CPU here. The order of the calls
// decides which mode a list entry belongs to, and a list symbol added here needs its counterpart
// in DefineUndefinedPosition.
void TTmngItem::DefinePositionSymbols(TSymbolRun& run, int mode, int j) {
    TCpu& cpu = run.cpu;
    const auto m = static_cast<std::size_t>(mode);
    const TTimingRequest& request = Request(mode);
    const int k = j <= 1 ? 1 : j;
    const std::string s = PositionSuffix(j);
    const TTimingType type = GetTimingType();
    // Turns ticks of the mode's own clock into crystal ticks: 8000 ticks at a ratio of 2 give
    // 16000. Where the mode's own clock is used below, the unscaled value goes with it.
    const TExtended achieved = request.At(k).Achieved * run.ratio[m];
    // An overclocked timing lists its divider per mode. A shared device without overclocking gets
    // a single symbol of the same name, written in the first mode alone so that later modes do not
    // define it again.
    if (m_overclocked) {
        addToListSymbol(run.p.empty() ? "InitOverClock" + s : run.p + "OverClock" + s,
                        std::to_string(request.At(k).Divider));
    } else if (run.shared && mode == run.first) {
        defineSymbol(run.p.empty() ? "InitOverClock" + s : run.p + "OverClock" + s,
                     std::to_string(request.At(k).Divider));
    }
    if (!IsBaudKind(type)) {
        cpu.DefineTicksSymbols(k - 1, j == 0, PeriodSymbolFlags(), run.p + "InitPeriod", achieved);
        if (IsCompareValue()) {
            // Without a main period (or with none wanted) there is no fraction; the entry is
            // still made, under the position's own name, so that the list has one per mode as
            // in the modes the bean is not active in.
            const TExtended mainWanted =
                m_mainTiming != nullptr ? m_mainTiming->Request(mode).At(1).Wanted : 0;
            const std::string name = j == 0
                                         ? run.p + "InitPeriod_reqprc"
                                         : run.p + "InitPeriod" + std::to_string(k - 1) + "_reqprc";
            if (mainWanted < 1e-9) {
                addToListSymbol(name, Undef);
            } else {
                // Share of the main period, taken from the requested values: 250 wanted against a
                // main 1000 gives 0.25.
                addToListSymbol(name, FloatToText3Trim(request.At(k).Wanted / mainWanted));
            }
        }
        // The reciprocals below divide by the achieved ticks, so a period of 0 has to be kept out.
        if (IsPeriodKind(type) && achieved > 0) {
            const TExtended clock = cpu.GetClock();
            if (!run.interval) {
                const std::string suffix =
                    j >= 1 && run.list ? std::to_string(j - 1) + "_ticks" : "_ticks";
                // Frequency of the period times 65536. The clock is in MHz, so 8 MHz and 8000
                // ticks give 0.001 * 65536 = 65.536. This mode's clock needs this mode's ticks,
                // while the tick symbol after it uses crystal ticks.
                cpu.DefineTimeValueSymbols(k - 1, j == 0, 268, run.p + run.x2,
                                           clock * 65536 / request.At(k).Achieved);
                cpu.DefineScaledValueSymbols(true, run.x2, suffix, false, true, 65536 / achieved);
            } else if (m_ticksPerCount[m] != 0) {
                // The period of an interval is set at run time, so the reciprocal describes one
                // count instead.
                cpu.DefineTimeValueSymbols(0, false, 268, run.x1,
                                           clock * 65536 / m_ticksPerCount[m]);
                cpu.DefineScaledValueSymbols(true, run.x1, "_ticks", false, true,
                                             65536 / (m_ticksPerCount[m] * run.ratio[m]));
            }
        }
    } else {
        cpu.DefineTicksSymbols(k - 1, j == 0, 5, run.p + "BaudRateE",
                               TExtended(getTimeDivisor()) * achieved);
        const TExtended ticks = request.At(k).Achieved;
        // The baud rate has one value, supplied by the first mode. With 8 MHz, a divisor of 16 and
        // 52 ticks it is 8000000 / 832 = 9615.4, written as 9615.
        if (mode == run.first && ticks > 0 &&
            dynamic_cast<const TSeriItem*>(m_periphery) != nullptr) {
            defineSymbol(run.p + "BaudRate" + s,
                         RoundedText(cpu.GetClock() * 1e6 / (getTimeDivisor() * ticks)));
        }
        TBaudPrescalerParts parts;
        if (cpu.GetBaudPrescalerParts(PeripheralText(), parts)) {
            // The index stops at 15, so requirements 17 to 19 repeat the parts of the sixteenth.
            const auto at = static_cast<std::size_t>(std::min(k - 1, 15));
            addToListSymbol(run.p + "InitPrsPart1" + s, std::to_string(parts.first[at]));
            addToListSymbol(run.p + "InitPrsPart2" + s, std::to_string(parts.second[at]));
        }
    }
    if (!run.shared) {
        const auto at = static_cast<std::size_t>(j);
        if (!IsCompareValue()) {
            const std::int64_t prescaler = request.At(k).Prescaler;
            std::int64_t& seen = run.prescalerSeen[at];
            // Goes from -1 to the first value and to -2 at the first different one, where it
            // stays: prescalers 8, 8, 4 leave 8, 8, -2.
            seen = seen == -1 ? prescaler : (seen == prescaler ? seen : -2);
            addToListSymbol(run.p + "InitPrescaler" + s, std::to_string(prescaler));
            if (run.internCompare) {
                addToListSymbol(run.p + "InternCompare" + s, std::to_string(prescaler));
            }
            // The values of a list can have different prescalers, so the total is formed per
            // position; otherwise one count length holds for the mode.
            const TExtended total =
                run.list ? TExtended(prescaler) * m_ticksPerPrescalerInput[m] : m_ticksPerCount[m];
            addToListSymbol(run.p + "TotalPrescaler" + s, RoundedText(total));
            addToListSymbol(run.p + "TotalPrescalerReal" + s, FloatToText6Trim(total));
        }
        if (request.TimingMode == 2 || request.TimingMode == 3) {
            const std::int64_t count = request.At(k).Count;
            // Compares the count as solved, before the mask that the list text goes through.
            std::int64_t& seen = run.countSeen[at];
            seen = seen == -1 ? count : (seen == count ? seen : -2);
            addToListSymbol(run.p + "CompareValue" + s, MaskedCountText(m_periphery, count));
        } else if (request.TimingMode == 11) {
            addToListSymbol(run.p + "PWMperiod" + s, std::to_string(request.At(k).Count));
        }
    }
    if (type == TTimingType::tmgCAPTURE) {
        const TExtended value = request.At(1).Achieved;
        // The maximum is given in crystal ticks, as every other tick symbol.
        const TExtended scaled = value * run.ratio[m];
        // The smallest maximum is kept because it is the time that all active modes can measure:
        // 60000 and then 50000 crystal ticks leave 50000.
        if (run.captureMax < 0 || scaled < run.captureMax) {
            run.captureMax = scaled;
        }
        // These are counts of this mode, so the ratio stays out of them. Without a count length
        // the "error" entries still hold the mode's place in the lists.
        if (m_ticksPerCount[m] != 0) {
            addToListSymbol(run.p + "MaxTime_comp", RoundedText(value / m_ticksPerCount[m]));
            addToListSymbol(run.p + "MaxTimeWanted_comp",
                            RoundedText(request.At(1).Wanted / m_ticksPerCount[m]));
        } else {
            addToListSymbol(run.p + "MaxTime_comp", "error");
            addToListSymbol(run.p + "MaxTimeWanted_comp", "error");
        }
    }
}

// One rule for the active and the inactive modes, so that a list symbol's entries are of the
// same families in every mode.
std::uint16_t TTmngItem::PeriodSymbolFlags() const {
    if (IsCompareValue()) {
        return 7;
    }
    return GetTimingType() == TTimingType::tmgCONVERSION_TIME ||
                   GetTimingInfo() == TTimingInfo::tmgiWATCHDOG
               ? 23
               : 63;
}

// Mirrors DefinePositionSymbols for an inactive mode: the same conditions choose the list symbols,
// which then get a placeholder. A symbol missed here would have one entry too few, and the entries
// of later modes would move up into the wrong place.
void TTmngItem::DefineUndefinedPosition(TSymbolRun& run, int j) {
    TCpu& cpu = run.cpu;
    const int k = j <= 1 ? 1 : j;
    const std::string s = PositionSuffix(j);
    const TTimingType type = GetTimingType();
    if (!IsBaudKind(type)) {
        cpu.DefineTicksSymbols(k - 1, j == 0, PeriodSymbolFlags(), run.p + "InitPeriod", -1);
        if (IsCompareValue()) {
            addToListSymbol(j == 0 ? run.p + "InitPeriod_reqprc"
                                   : run.p + "InitPeriod" + std::to_string(k - 1) + "_reqprc",
                            Undef);
        }
        if (IsPeriodKind(type)) {
            if (!run.interval) {
                // Numbered like the suffix in the active modes, so position 2 of a list gives "1"
                // and both kinds of entry meet under one name.
                const std::string at = j >= 1 && run.list ? std::to_string(j - 1) : std::string();
                cpu.DefineTimeValueSymbols(k - 1, j == 0, 268, run.p + run.x2, -1);
                addToListSymbol(run.x2 + "E" + at + "_ticks", Undef);
                addToListSymbol(run.x2 + "R" + at + "_ticks", Undef);
            } else {
                cpu.DefineTimeValueSymbols(0, false, 268, run.x1, -1);
                addToListSymbol(run.x1 + "R_ticks", Undef);
                addToListSymbol(run.x1 + "E_ticks", Undef);
            }
        }
    } else {
        cpu.DefineTicksSymbols(k - 1, j == 0, 5, run.p + "BaudRateE", -1);
        TBaudPrescalerParts parts;
        if (cpu.GetBaudPrescalerParts(PeripheralText(), parts)) {
            addToListSymbol(run.p + "InitPrsPart1" + s, Undef);
            addToListSymbol(run.p + "InitPrsPart2" + s, Undef);
        }
    }
    if (!run.shared) {
        if (!IsCompareValue()) {
            addToListSymbol(run.p + "InitPrescaler" + s, Undef);
            if (run.internCompare) {
                addToListSymbol(run.p + "InternCompare" + s, Undef);
            }
            addToListSymbol(run.p + "TotalPrescaler" + s, Undef);
            addToListSymbol(run.p + "TotalPrescalerReal" + s, Undef);
        }
        // The first mode's request tells which count symbol the active modes write, so the
        // placeholder goes under that name.
        const std::uint8_t kind = Request(run.first).TimingMode;
        if (kind == 2 || kind == 3) {
            addToListSymbol(run.p + "CompareValue" + s, Undef);
        } else if (kind == 11) {
            addToListSymbol(run.p + "PWMperiod" + s, Undef);
        }
    }
    if (type == TTimingType::tmgCAPTURE) {
        addToListSymbol(run.p + "MaxTime_comp", Undef);
        addToListSymbol(run.p + "MaxTimeWanted_comp", Undef);
    }
    if (m_overclocked) {
        addToListSymbol(run.p.empty() ? "InitOverClock" + s : run.p + "OverClock" + s, Undef);
    }
}

void TTmngItem::DefineModeClockSymbols(TSymbolRun& run, int mode) {
    const TTimingType type = GetTimingType();
    // The comparison relies on the order in which TTimingType declares its kinds: moving one
    // across tmgCAPTURE changes whether it gets clock symbols. List timings leave here because
    // their prescaler can change from value to value.
    if (IsCompareValue() || m_timing.RuntimeSetting == TTotalTiming::FromList ||
        type < TTimingType::tmgCAPTURE || type == TTimingType::tmgCONVERSION_TIME) {
        return;
    }
    TCpu& cpu = run.cpu;
    const auto m = static_cast<std::size_t>(mode);
    const bool active = BeanActiveIn(mode);
    // Guards the divisions below, which need both the count length and the ratio to be other than
    // 0.
    const bool known = active && m_ticksPerCount[m] != 0 && run.ratio[m] != 0;
    const bool watchdog = GetTimingInfo() == TTimingInfo::tmgiWATCHDOG;
    cpu.DefineTicksSymbols(0, false, watchdog ? 18 : 31, run.p + "InitClock",
                           known ? m_ticksPerCount[m] * run.ratio[m] : TExtended(-1));
    if (run.shared || watchdog) {
        return;
    }
    if (known) {
        // Frequency of the counter: 8 MHz and 8 ticks per count give 1 MHz.
        cpu.DefineTimeValueSymbols(0, false, 268, run.p + "XInitClock",
                                   cpu.GetClock() / m_ticksPerCount[m]);
        cpu.DefineScaledValueSymbols(true, run.p + "XInitClock", "_ticks", false, true,
                                     1 / (m_ticksPerCount[m] * run.ratio[m]));
        return;
    }
    cpu.DefineTimeValueSymbols(0, false, 12, run.p + "XInitClock", -1);
    addToListSymbol(run.p + "XInitClockR_ticks", Undef);
    addToListSymbol(run.p + "XInitClockE_ticks", Undef);
}

// Must run after the mode loop of makeDefines, since the interval limits are final only then.
void TTmngItem::DefineRunTimeSymbols(TSymbolRun& run) {
    TCpu& cpu = run.cpu;
    if (m_timing.RuntimeSetting == TTotalTiming::FromInterval) {
        cpu.DefineTicksSymbols(-1, false, 135, run.p + "MinInterval", run.low);
        cpu.DefineTicksSymbols(-1, false, 71, run.p + "MaxInterval", run.high);
        // The limits change places in this pair: MaxInterval takes the low one and MinInterval the
        // high one, under other flags than above.
        cpu.DefineTicksSymbols(-1, false, 80, run.p + "MaxInterval", run.low);
        cpu.DefineTicksSymbols(-1, false, 144, run.p + "MinInterval", run.high);
        for (int mode = 0; mode <= 2; ++mode) {
            const auto m = static_cast<std::size_t>(mode);
            if (!BeanActiveIn(mode) || m_ticksPerCount[m] == 0 || run.ratio[m] == 0) {
                addToListSymbol(run.p + "MinInterval_comp", Undef);
                addToListSymbol(run.p + "MaxInterval_comp", Undef);
                continue;
            }
            // Leads from crystal ticks back to counts of this mode: 16000 at a ratio of 2 and 8
            // ticks per count gives 1000.
            addToListSymbol(run.p + "MinInterval_comp",
                            RoundedText(run.low / run.ratio[m] / m_ticksPerCount[m]));
            addToListSymbol(run.p + "MaxInterval_comp",
                            RoundedText(run.high / run.ratio[m] / m_ticksPerCount[m]));
        }
        return;
    }
    if (m_timing.RuntimeSetting != TTotalTiming::FromList) {
        return;
    }
    std::string p = run.p;
    if (p.empty()) {
        p = IsBaudKind(GetTimingType()) ? "Baud" : "Period";
    }
    // The initial value is mode 0 and the list follows it, so three list values give ModeLast 3,
    // ModeNum 4 and four names. The names have to be added in that order.
    defineSymbol(p + "ModeLast", std::to_string(m_timing.List.size()));
    defineSymbol(p + "ModeNum", std::to_string(m_timing.List.size() + 1));
    addToListSymbol(p + "ModeNames", CompactValueText(m_timing.InitValue));
    for (const std::string& value : m_timing.List) {
        addToListSymbol(p + "ModeNames", CompactValueText(value));
    }
}

// Defines all symbols of the item. The run-time setting needs no solution and comes first; the
// loop over the speed modes fills the list symbols and collects what the modes share; symbols
// built on the collected values follow. The CPU's speed mode is switched on the way and set back
// near the end, so a return added in between would leave the CPU in another mode.
void TTmngItem::makeDefines() {
    const TTimingType type = GetTimingType();
    // An empty symbol carries no prefix, as one beginning with "_".
    const std::string& symbolText = symbol();
    const std::string p =
        symbolText.empty() || symbolText.front() == '_' ? std::string() : symbolText;
    if (type == TTimingType::tmgBAUD_LIST || type == TTimingType::tmgPERIOD_LIST ||
        type == TTimingType::tmgCOMPACT_PERIOD || type == TTimingType::tmgCMPVAL_COMPACT ||
        type == TTimingType::tmgCMPVAL_full_COMPACT ||
        type == TTimingType::tmgCMPVAL_NoHiLIMIT_COMPACT) {
        const std::uint8_t setting = m_timing.RuntimeSetting;
        defineSymbol(p + "RuntimeSetting", setting == TTotalTiming::FromInterval ? "interval"
                                           : setting == TTotalTiming::FromList   ? "list"
                                                                                 : "none");
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr || m_state != TTmngState::Solved) {
        return;
    }
    // Kept for setting the CPU back; the clamp holds the later cast to a speed mode within 0 to 2.
    const int current = std::clamp(CurrentMode(), 0, 2);
    TSymbolRun run(*cpu);
    run.p = p;
    run.x1 = p.empty() ? "XClock" : "XHInitClock";
    run.x2 = p.empty() ? "XInitPeriod" : "XHInitPeriod";
    run.first = BeanActiveIn(0) ? 0 : (BeanActiveIn(1) ? 1 : 2);
    run.list = m_timing.RuntimeSetting == TTotalTiming::FromList;
    run.interval = m_timing.RuntimeSetting == TTotalTiming::FromInterval;
    run.shared = cpu->HasSharedDeviceEntry(PeripheralText());
    run.internCompare = DrivesInternalCompare(*cpu, m_prescaler);
    // The arrays start out as zeros, and a 0 would pass for a value already seen.
    run.prescalerSeen.fill(-1);
    run.countSeen.fill(-1);
    (void)cpu->SetSpeedMode(static_cast<TSpeedMode>(run.first));
    // A clock too small to divide by stands in as 1 Hz; any other is taken as it is.
    const TExtended chipClock = cpu->GetClock();
    // Taken while the CPU is in the first mode, because the 10 ms symbols need this clock after
    // the loop has switched modes.
    const TExtended clock = chipClock < 1e-9 ? 1e-6 : chipClock;
    // The loop fetches ratios for modes above the first, so the first one is stored here.
    run.ratio[static_cast<std::size_t>(run.first)] = cpu->GetXtalToClockRatio();
    const TTimingRequest& firstRequest = Request(run.first);
    // The interval is kept in crystal ticks: its tick symbols are, and each mode's counts divide
    // by that mode's ratio again.
    const TExtended firstRatio = run.ratio[static_cast<std::size_t>(run.first)];
    if (run.interval) {
        run.low = firstRequest.At(2).Achieved * firstRatio;
        run.high = firstRequest.At(3).Achieved * firstRatio;
    }
    // The record has no place beyond its 19 values, whatever count it claims.
    const int count = std::min<int>(firstRequest.RequirementCount, TimingRequirementPlaces);
    // A list with three requirements covers positions 0 to 3; other timings have position 1 alone.
    const int lastPosition = run.list ? count : 1;
    const int firstPosition = run.list ? 0 : 1;
    // Inactive modes are visited too, since the order high, low, slow is the order of the list
    // entries.
    for (int mode = 0; mode <= 2; ++mode) {
        const auto m = static_cast<std::size_t>(mode);
        const bool active = BeanActiveIn(mode);
        if (active && mode > run.first) {
            (void)cpu->SetSpeedMode(static_cast<TSpeedMode>(mode));
            run.ratio[m] = cpu->GetXtalToClockRatio();
            if (run.interval) {
                // Keeps the overlap: 100 to 5000 in one mode and 200 to 6000 in the next leave 200
                // to 5000.
                run.low = std::max(run.low, Request(mode).At(2).Achieved * run.ratio[m]);
                run.high = std::min(run.high, Request(mode).At(3).Achieved * run.ratio[m]);
            }
        }
        if (!active) {
            run.ratio[m] = 0;
        }
        for (int j = firstPosition; j <= lastPosition; ++j) {
            if (active) {
                DefinePositionSymbols(run, mode, j);
            } else {
                DefineUndefinedPosition(run, j);
            }
        }
        DefineModeClockSymbols(run, mode);
    }
    if (!WithoutSameSymbols(type) && !run.shared) {
        for (int j = firstPosition; j <= lastPosition; ++j) {
            const std::string s = PositionSuffix(j);
            const auto at = static_cast<std::size_t>(j);
            // Only a value that differed between the active modes reads "no": a compact compare
            // value records no prescaler of its own, so its prescaler never differs.
            defineSymbol(p + "InitPrescaler" + s + "_Same",
                         run.prescalerSeen[at] != -2 ? "yes" : "no");
            const std::uint8_t kind = firstRequest.TimingMode;
            if (kind == 2 || kind == 3) {
                defineSymbol(p + "CompareValue" + s + "_Same",
                             run.countSeen[at] != -2 ? "yes" : "no");
            }
        }
    }
    if (type == TTimingType::tmgCAPTURE) {
        cpu->DefineTicksSymbols(-1, false, 71, p + "MaxTime", run.captureMax);
    }
    if (type == TTimingType::tmgPERIOD) {
        // Period in units of 10 ms, split into whole units and a 32-bit fraction. 200000 ticks at
        // 8 MHz last 25 ms, so t is 2.5, the high part 2 and the low part 0.5 * 2^32 = 2147483648.
        const TExtended t = firstRequest.At(1).Achieved * 100 / (clock * 1e6);
        const TExtended whole = std::floor(t);
        defineSymbol(p + "PeriodH_10ms", FloatToIntText(whole));
        defineSymbol(p + "PeriodL_10ms", FloatToIntText(std::floor((t - whole) * 4294967296.0L)));
    }
    if (p.empty() && IsBaudKind(type)) {
        defineSymbol("InitBaudRateName", CompactValueText(m_timing.InitValue));
    }
    DefineRunTimeSymbols(run);
    (void)cpu->SetSpeedMode(static_cast<TSpeedMode>(current));
    if (GetTimingInfo() == TTimingInfo::tmgiAD) {
        defineSymbol(p + "ADTmgShared",
                     cpu->HasOtherADRequesters(PeripheralText(), this) ? "yes" : "no");
    }
}

} // namespace ds
