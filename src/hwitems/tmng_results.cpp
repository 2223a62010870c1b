// The timing item's results: the solution of each speed mode read back from the request the CPU
// model solved, compare values computed from the main timing, and the achieved values shown.
#include "hwitems/tmng_item.h"

#include "hwitems/a_d_item.h"
#include "hwitems/hw_item_services.h"
#include "hwitems/prph_item.h"
#include "hwitems/prsc_item.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "devices/interval_set_arithmetic.h"
#include "devices/timing_request.h"
#include "project/bean.h"

#include "foundation/number_conv.h"
#include "items/bool_date_items.h"
#include "items/insp_list.h"
#include "items/item_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ds {

namespace {

// Both baud types get the 1.5% deviation test in checkTiming and the SERIAL feature in
// VariantFeatures.
bool IsBaud(TTimingType type) {
    return type == TTimingType::tmgBAUD || type == TTimingType::tmgBAUD_LIST;
}

// For these types CheckCompareValues allows a width beyond the main period, unless the unit is
// percent, and GetMainTimingValues reports a period of 0, which means no upper limit.
bool IsNoHiLimit(TTimingType type) {
    return type == TTimingType::tmgCMPVAL_NoHiLIMIT ||
           type == TTimingType::tmgCMPVAL_NoHiLIMIT_COMPACT;
}

// These types may use a count equal to the main count. The other limited types stop one below it,
// so with a main count of 1000 they end at 999.
bool ReachesFullPeriod(TTimingType type) {
    return type == TTimingType::tmgCMPVAL_full_COMPACT || type == TTimingType::tmgCMPVAL_full;
}

// Types outside this group are raised to a count of at least 1.
bool TakesZeroCount(TTimingType type) {
    return ReachesFullPeriod(type) || type == TTimingType::tmgCMPVAL_incl0;
}

// Clamped before the cast, so an index outside 0 to 2 becomes the nearest valid mode instead of an
// enum value without a meaning.
TSpeedMode ToSpeedMode(int mode) {
    return static_cast<TSpeedMode>(std::clamp(mode, 0, 2));
}

} // namespace

// The index is clamped, so mode -1 reads the high speed entry and mode 5 the slow one. The value
// is 0 after a failed solution and for timings chosen from a list.
TExtended TTmngItem::TicksPerCount(int speedMode) const {
    return m_ticksPerCount[static_cast<std::size_t>(std::clamp(speedMode, 0, 2))];
}

TExtended TTmngItem::TicksPerPrescalerInput(int speedMode) const {
    return m_ticksPerPrescalerInput[static_cast<std::size_t>(std::clamp(speedMode, 0, 2))];
}

// Common exit of checkTiming. An error on the item overrides the given result: its text is kept in
// m_pendingError, so that showTimingError can set it again later, and the state becomes Failed.
// Without an error the old pending text is dropped and the result passes through.
bool TTmngItem::EndCheck(bool result) {
    if (hasError()) {
        m_pendingError = errorText();
        m_state = TTmngState::Failed;
        return false;
    }
    m_pendingError.clear();
    return result;
}

// Computes each requirement from the solved main timing instead of asking the CPU model. The
// wanted width is rounded to whole counts of the main counter, limited to the range the type
// allows, and turned back into ticks. The first failure sets an error on this item and ends the
// work.
bool TTmngItem::CheckCompareValues(int mode, TTimingRequest& request) {
    const auto m = static_cast<std::size_t>(mode);
    TTmngItem* const main = m_mainTiming;
    if (main == nullptr) {
        setError("Unassigned main timing");
        return false;
    }
    // A main timing that is submitted but not solved is solved here first. The return value is not
    // needed because the state test below tells the outcome.
    if (main->m_state == TTmngState::Set) {
        (void)main->checkTiming(false);
    }
    if (main->m_state != TTmngState::Solved) {
        setError("Error in main timing (" + main->itemName() + ")");
        return false;
    }
    const TTimingRequest& period = main->Request(mode);
    // A main timing from a list stores 0 ticks per count, so the value is rebuilt from the
    // prescaler. With prescaler 8 and 1 tick per prescaler input, one count lasts 8 ticks.
    m_ticksPerCount[m] = main->m_ticksPerCount[m] != 0 ? main->m_ticksPerCount[m]
                                                       : TExtended(period.At(1).Prescaler) *
                                                             main->m_ticksPerPrescalerInput[m];
    m_ticksPerPrescalerInput[m] = main->m_ticksPerPrescalerInput[m];
    const TExtended perCount = m_ticksPerCount[m];
    const TTimingType type = GetTimingType();
    // The real count: a cascaded channel packs its stage values into the integer Count.
    const TExtended mainCount = period.At(1).Ratio;
    const int count = std::min<int>(request.RequirementCount, TimingRequirementPlaces);
    // Place 1 is the initialization value and place k belongs to mode k - 1, which the error texts
    // rely on. Going downwards means that the highest failing place is the one reported.
    for (int k = count; k >= 1; --k) {
        TTimingRequirementPlace& place = request.At(k);
        place.Prescaler = period.At(k).Prescaler;
        TExtended c = 0;
        if (m_timing.UnitType != TUnitType::unitPRCNT) {
            // Tested on the wanted ticks before rounding. Without it, the cap below would quietly
            // shorten a width that is longer than the period.
            if (!IsNoHiLimit(type) && place.Wanted > period.At(1).Achieved) {
                setError(k == 1 ? std::string("Initialization pulse width is longer than output "
                                              "period")
                                : "Pulse width in mode " + std::to_string(k - 1) +
                                      " is longer than output period");
                return false;
            }
            // With 8 ticks per count, 1004 wanted ticks give 125.5, rounded to 126 counts or 1008
            // ticks. An unknown count length gives 0 instead of a division by zero.
            c = perCount != 0 ? std::round(place.Wanted / perCount) : 0;
            if (TakesZeroCount(type)) {
                c = std::max<TExtended>(c, 0);
            } else {
                // This looks at the wanted time, not at the rounded count. A wanted width of 3
                // ticks at 8 ticks per count passes, rounds to 0 and is raised to 1 below; the
                // range test at the end of the loop then decides whether 8 ticks are acceptable.
                if (place.Wanted < 1e-16) {
                    setError("Error in timing setting, unpossible to set zero time");
                    return false;
                }
                c = std::max<TExtended>(c, 1);
            }
            // With a main count of 1000, a rounded 1000 stays 1000 for the full period types and
            // becomes 999 for the other limited ones.
            if (!IsNoHiLimit(type) && c >= mainCount) {
                c = ReachesFullPeriod(type) ? mainCount : mainCount - 1;
            }
        } else {
            // A percentage is taken from the period the main timing really achieved: 25% of 8000
            // ticks at 8 ticks per count gives 250 counts.
            c = perCount != 0 ? std::round(place.Wanted * period.At(1).Achieved / perCount / 100)
                              : 0;
            c = TakesZeroCount(type) ? std::max<TExtended>(c, 0) : std::max<TExtended>(c, 1);
            // Here the cap also applies to the types without a high limit. At a main count of
            // 1000, 100% gives 1000 for the full period types and 999 for the rest.
            if (ReachesFullPeriod(type)) {
                c = std::min<TExtended>(c, mainCount);
            } else if (c >= mainCount) {
                c = mainCount - 1;
            }
        }
        // Achieved is derived from the final count, after rounding and limiting, so it is what the
        // range test and the display must use. Ratio keeps the count as a real number and Count
        // its integer part.
        place.Achieved = c * perCount;
        place.Ratio = c;
        place.Count = static_cast<std::int64_t>(std::trunc(c));
        // A percentage accepts the nearest count; the Low and High range is tested for the other
        // units.
        if (m_timing.UnitType == TUnitType::unitPRCNT) {
            continue;
        }
        // Rounding to whole counts can move the width out of the accepted range. The message shows
        // the achieved value, not the wanted one, converted to the item's unit when a CPU is
        // present.
        if (place.Achieved > place.High || place.Achieved < place.Low) {
            TCpu* const cpu = GetItemCpu(*this);
            std::string shown;
            if (cpu != nullptr) {
                const double value =
                    cpu->TicksToValue(UnitTypeToRecKind(m_timing.UnitType), place.Achieved);
                shown = FormatTimingValue(m_timing.UnitType, m_timing.UnitText, " ", value);
            }
            setError("Error in timing setting" +
                     (cpu != nullptr ? cpu->GetSpeedModeSuffix() : std::string()) +
                     ", selected value (" + shown + ") is out of precision");
            return false;
        }
    }
    return true;
}

// Compares durations across speed modes for period timings when the user asked for equal values.
// Each mode is compared with the later ones, so mode 2 has nothing left to compare. The CPU is
// switched during the loop and put back to the given mode at the end.
void TTmngItem::CheckSameValues(TCpu& cpu, int mode) {
    const TTimingType type = GetTimingType();
    if (mode > 1 || m_sameValues == nullptr || !m_sameValues->getValue() ||
        (type != TTimingType::tmgPERIOD && type != TTimingType::tmgPERIOD_LIST &&
         type != TTimingType::tmgCOMPACT_PERIOD)) {
        return;
    }
    // Read before the loop, which switches the CPU to other modes; it has to be the clock that
    // belongs to the given mode.
    const TExtended clock = cpu.GetClock();
    const TTimingRequest& own = Request(mode);
    for (int later = mode + 1; later <= 2; ++later) {
        // An inactive mode is skipped without switching the CPU to it, and so is a mode the CPU
        // refuses.
        if (!BeanActiveIn(later) || !cpu.SetSpeedMode(ToSpeedMode(later))) {
            continue;
        }
        const TExtended laterClock = cpu.GetClock();
        const TTimingRequest& other = Request(later);
        const int count = std::min<int>(own.RequirementCount, TimingRequirementPlaces);
        for (int k = 1; k <= count; ++k) {
            const TExtended first = clock != 0 ? own.At(k).Achieved / clock : 0;
            const TExtended second = laterClock != 0 ? other.At(k).Achieved / laterClock : 0;
            // Ticks divided by the clock make modes comparable: 8000 ticks at clock 8 and 4000 at
            // clock 4 both give 1000. The tolerance is relative, here 0.000001, and two zeros
            // count as equal.
            if (std::fabs(first - second) > 1e-9 * std::fabs(first)) {
                setError("Adjusted values are not exactly the same in all speed modes");
                // Leaves the loop over the places; the remaining speed modes are still compared.
                break;
            }
        }
    }
    (void)cpu.SetSpeedMode(ToSpeedMode(mode));
}

// Solves the current speed mode and stores its ticks per count and per prescaler input. An item
// that is not in state Set first runs check() and has to come out as ToSet. Compare values are
// derived from the main timing, other types are solved by the CPU model, and the exits after that
// run through EndCheck except for a disabled mode.
bool TTmngItem::checkTiming(bool clockFailed) {
    const int mode = std::clamp(CurrentMode(), 0, 2);
    const auto m = static_cast<std::size_t>(mode);
    TTimingRequest& request = Request(mode);
    if (m_state != TTmngState::Set) {
        if (hasError()) {
            return false;
        }
        // Nothing to solve: no timing mode is requested, the solution already exists, or it is a
        // conversion time in a mode where the bean is inactive.
        if (request.TimingMode == 0 || m_state == TTmngState::Solved ||
            (request.TimingMode == ModeConversionTime && !BeanActiveIn(mode))) {
            return true;
        }
        check();
        if (m_state != TTmngState::ToSet) {
            return false;
        }
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr || m_periphery == nullptr) {
        throw std::runtime_error("Result:=false; FTmngStts:=tsGet; exit;");
    }
    // Both factors of this mode are zeroed so that no values of an earlier solution remain. An
    // error already on the item is kept, as it may be more specific than the general text.
    if (clockFailed) {
        m_ticksPerCount[m] = 0;
        m_ticksPerPrescalerInput[m] = 0;
        if (!hasError()) {
            setError("Timing setting failed because of CPU clock");
        }
        return EndCheck(false);
    }
    const TTimingType type = GetTimingType();
    if (IsCompareValue()) {
        if (!CheckCompareValues(mode, request)) {
            return EndCheck(false);
        }
    } else {
        if (!cpu->GetActualTiming(this, PeripheralText(), request, m_timing.RuntimeSetting)) {
            m_ticksPerCount[m] = 0;
            m_ticksPerPrescalerInput[m] = 0;
            const TBean* const bean = TBean::GetItemBean(this);
            // A failure in a speed mode the bean does not enable is not an error. The item counts
            // as solved with both factors at 0.
            if (bean != nullptr && !bean->IsSpeedModeEnabled(mode)) {
                m_state = TTmngState::Solved;
                return true;
            }
            if (!hasError()) {
                setError("Timing setting failed because of another timing settings" +
                         cpu->GetSpeedModeSuffix());
            }
            return EndCheck(false);
        }
        auto* const prescaler = dynamic_cast<TPrscItem*>(m_prescaler);
        if (prescaler != nullptr && prescaler->IsPrescalerSelected()) {
            prescaler->ShowInternalResults();
        }
        const TTimingRequirementPlace& first = request.At(1);
        if (first.Prescaler != 0) {
            // The real count, not Count: a cascaded channel packs its stage values there.
            const TExtended count = first.Ratio;
            // The 0 makes CheckCompareValues rebuild the count length from the prescaler and the
            // ticks per prescaler input set below.
            if (m_timing.RuntimeSetting == TTotalTiming::FromList) {
                m_ticksPerCount[m] = 0;
            } else if (type == TTimingType::tmgBAUD || type == TTimingType::tmgUNIVERSAL ||
                       type == TTimingType::tmgUNIVERSAL_incl0) {
                m_ticksPerCount[m] = first.Achieved;
            } else {
                // With 8000 ticks achieved in 1000 counts, one count lasts 8 ticks; at prescaler
                // 8, one prescaler input then lasts 1 tick.
                m_ticksPerCount[m] = count != 0 ? first.Achieved / count : 0;
            }
            m_ticksPerPrescalerInput[m] =
                count != 0 ? first.Achieved / TExtended(first.Prescaler) / count : 0;
            // Done while the state is not yet Solved, so an error from the converter ends the
            // check with EndCheck marking the item Failed.
            if (!SetConversionPrescaler(*cpu, request)) {
                return EndCheck(false);
            }
        } else {
            m_ticksPerCount[m] = 0;
            m_ticksPerPrescalerInput[m] = 0;
        }
        if (IsBaud(type)) {
            const int count = std::min<int>(request.RequirementCount, TimingRequirementPlaces);
            for (int k = count; k >= 1; --k) {
                const TTimingRequirementPlace& place = request.At(k);
                // Places with practically no rate are skipped, which also keeps the division below
                // away from zero.
                if (place.Achieved < 0.1) {
                    continue;
                }
                // Relative to the rate reached, which is what the line runs at.
                const TExtended deviation =
                    std::fabs(place.Wanted - place.Achieved) * 100 / place.Achieved;
                // A wanted 9600 with 9800 reached deviates by 200 * 100 / 9800, about 2.04%, and
                // gives a warning; 9700 reached deviates by about 1.03% and does not.
                if (deviation <= 1.5) {
                    continue;
                }
                // Each deviating place adds its own warning. As the loop runs downwards, the text
                // left in m_pendingWarning is that of the lowest deviating place, which
                // showTimingError adds again.
                m_pendingWarning = "Selected baudrate precision is above recommended 1.5% "
                                   "precision";
                if (k >= 2) {
                    m_pendingWarning += " in mode " + std::to_string(k - 1);
                }
                addWarning(m_pendingWarning);
            }
        }
    }
    if (!hasError()) {
        m_state = TTmngState::Solved;
    }
    // Runs after the state was set, because it can still add an error; EndCheck then changes
    // Solved to Failed.
    CheckSameValues(*cpu, mode);
    return EndCheck(true);
}

// The converter's prescaler item takes its values from this solution; the CPU names this item
// as their source meanwhile, also when the computation throws. False when the item got an error.
bool TTmngItem::SetConversionPrescaler(TCpu& cpu, const TTimingRequest& request) {
    auto* const converter = dynamic_cast<TPrscPrphItem*>(m_periphery);
    // For other timing kinds, other peripherals and a read-only converter there is nothing to pass
    // on, and that counts as success.
    if (GetTimingInfo() != TTimingInfo::tmgiAD || converter == nullptr ||
        converter->getUserReadOnly()) {
        return true;
    }
    // Tied to the scope, so the owner is reset on every way out. Copying is deleted because a
    // second destructor would reset the owner too early.
    struct TOwner {
        TCpu& cpu;
        TOwner(TCpu& c, TInspItem* item) : cpu(c) { cpu.SetADTimingOwner(item); }
        ~TOwner() { cpu.SetADTimingOwner(nullptr); }
        TOwner(const TOwner&) = delete;
        TOwner& operator=(const TOwner&) = delete;
    } owner(cpu, this);
    converter->SetConversionTiming(request);
    return !hasError();
}

// Converts the achieved ticks of place k to the unit for display. A percentage has no tick unit of
// its own, so it borrows the unit of the main timing. The conversion uses the CPU's present speed
// mode, so the caller has to switch to the given mode first.
TTmngItem::TShownValue TTmngItem::AchievedInUnit(TCpu& cpu, int mode, int k) const {
    const TTimingRequest& request = Request(mode);
    TShownValue shown{m_timing.UnitType, m_timing.UnitText, 0};
    if (shown.kind == TUnitType::unitPRCNT && m_mainTiming != nullptr) {
        shown.kind = m_mainTiming->m_timing.UnitType;
        shown.unit = m_mainTiming->m_timing.UnitText;
        // A width inside a period is a duration, so it is shown as a time even when the main
        // timing is given as a frequency.
        if (shown.kind == TUnitType::unitFREQ) {
            shown.kind = TUnitType::unitTIME;
        }
        if (shown.kind == TUnitType::unitPRCNT) {
            throw std::runtime_error("unknown unit type");
        }
    }
    shown.value = cpu.TicksToValue(UnitTypeToRecKind(shown.kind), request.At(k).Achieved);
    // Rates and durations scale in opposite directions: with a divisor of 4, a rate of 9600 is
    // shown as 2400 while a time of 10 is shown as 40.
    const int divisor = getTimeDivisor();
    if (shown.kind == TUnitType::unitBAUD || shown.kind == TUnitType::unitBITS) {
        shown.value /= divisor;
    } else {
        shown.value *= divisor;
    }
    return shown;
}

// For a percentage item the kind comes from the main timing, so the text is built from the kind
// alone and the borrowed unit text is not used.
std::string TTmngItem::FormatShown(const TShownValue& shown) const {
    if (m_timing.UnitType != TUnitType::unitPRCNT) {
        return FormatTimingValue(shown.kind, shown.unit, " ", shown.value);
    }
    switch (shown.kind) {
    case TUnitType::unitTICKS:
        return FloatToText3Trim(shown.value) + " ticks";
    case TUnitType::unitTIME:
    case TUnitType::unitFREQ:
        return FormatTimeOrFrequency(0, true, shown.value);
    case TUnitType::unitBAUD:
        return FloatToText3Trim(shown.value) + " baud";
    case TUnitType::unitBITS:
        return FloatToText3Trim(shown.value) + " bit/s";
    case TUnitType::unitPRCNT:
        break;
    }
    throw std::runtime_error("unknown unit type");
}

std::string TTmngItem::ShownValue(TCpu& cpu, int mode) const {
    return FormatShown(AchievedInUnit(cpu, mode, 1));
}

// Builds the status text and the prescaler texts from a solved item. It switches the CPU through
// the modes shown, since the conversion from ticks depends on the mode, and sets it back to the
// current mode at the end.
void TTmngItem::showAdjustedTiming() {
    if (m_state != TTmngState::Solved) {
        return;
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr) {
        return;
    }
    const int current = std::clamp(CurrentMode(), 0, 2);
    // The inspector's expert view lists the achieved values of every speed mode.
    const bool expert = InspectorDisplayLevel() >= static_cast<int>(TItemLevel::itlEXPERT);
    std::string text;
    // The dash remains for modes that are inactive or not visited by the loop.
    std::array<std::string, 3> prescalers = {"-", "-", "-"};
    bool shown = false;
    // A list counts the values of the last mode shown.
    int lastShown = 0;
    // The range every shown mode reaches, for an interval.
    std::optional<TShownValue> lowest;
    std::optional<TShownValue> highest;
    const bool shared = cpu->HasSharedDeviceEntry(PeripheralText());
    for (int mode = 0; mode <= 2; ++mode) {
        if (!BeanActiveIn(mode)) {
            continue;
        }
        // Outside the expert view the first active mode is enough.
        if (!expert && shown) {
            break;
        }
        shown = true;
        lastShown = mode;
        (void)cpu->SetSpeedMode(ToSpeedMode(mode));
        if (!text.empty()) {
            text += "; ";
        }
        static constexpr std::array<std::string_view, 3> Names = {"high", "low", "slow"};
        const auto m = static_cast<std::size_t>(mode);
        if (mode > 0 && IsOnlyHighSpeedOff()) {
            text += std::string(Names[m]) + ": ignored";
            prescalers[m] = "ignored";
            continue;
        }
        if (expert) {
            text += std::string(Names[m]) + ": ";
        }
        text += ShownValue(*cpu, mode);
        // In an interval request place 1 is the chosen value, place 2 the lower and place 3 the
        // upper end, so at least three places are needed.
        if (m_timing.RuntimeSetting == TTotalTiming::FromInterval &&
            Request(mode).RequirementCount >= 3) {
            const TShownValue low = AchievedInUnit(*cpu, mode, 2);
            const TShownValue high = AchievedInUnit(*cpu, mode, 3);
            // The highest lower end and the lowest upper end form the common range. Modes with 10
            // to 100 and 20 to 80 give 20 to 80; 10 to 30 and 40 to 80 give 40 and 30, which the
            // test further down leaves out of the text.
            if (!lowest || low.value > lowest->value) {
                lowest = low;
            }
            if (!highest || high.value < highest->value) {
                highest = high;
            }
        }
        const TTimingRequirementPlace& first = Request(mode).At(1);
        prescalers[m] = FloatToIntText(TExtended(shared ? first.Divider : first.Prescaler));
    }
    // A pending warning keeps the status text from being replaced; the prescaler texts are passed
    // on in either case.
    if (m_pendingWarning.empty()) {
        if (shown) {
            if (lowest && highest && lowest->value < highest->value) {
                text += "; Interval: " + FormatShown(*lowest) + " to " + FormatShown(*highest);
            }
            if (m_timing.RuntimeSetting == TTotalTiming::FromList) {
                text +=
                    "; " + std::to_string(Request(lastShown).RequirementCount) + " values in list";
            }
            showStatusText(text);
        } else {
            // No mode was shown, so the text tells whether the bean itself is off or merely
            // inactive in all speed modes.
            const TBean* const bean = TBean::GetItemBean(this);
            showStatusText(bean != nullptr && bean->GetEnabled()
                               ? "Bean is disabled in all speed modes"
                               : "Bean is disabled");
        }
    }
    // The three texts at once and one check of the whole item: a check per mode would see the
    // modes half updated, and an unchanged text would leave the item unchecked.
    if (auto* const prescaler = dynamic_cast<TPrscItem*>(m_prescaler);
        prescaler != nullptr && !IsCompareValue()) {
        prescaler->setAdjustedValues(prescalers);
    }
    (void)cpu->SetSpeedMode(ToSpeedMode(current));
}

// Puts the texts kept by checkTiming back on the item. An error comes first and returns true; a
// warning is added but still returns false.
bool TTmngItem::showTimingError() {
    if (!m_pendingError.empty()) {
        TStrgPrev::setError(m_pendingError);
        m_state = TTmngState::Failed;
        return true;
    }
    if (!m_pendingWarning.empty()) {
        addWarning(m_pendingWarning);
    }
    return false;
}

// Prepares the item for a new solution. The kept texts always go, but the state and the item's own
// error are reset just for items that were submitted, failed or solved; in other states the error
// stays.
void TTmngItem::clearTmgError() {
    m_pendingError.clear();
    m_pendingWarning.clear();
    if (m_state == TTmngState::Set || m_state == TTmngState::Failed ||
        m_state == TTmngState::Solved) {
        m_state = TTmngState::ToSet;
        clearError();
    }
}

// Joins the item's own timing error with the blocking message: "A" and "B" become "A. B".
void TTmngItem::setMutuallyBlockedError(std::string_view text) {
    if (m_pendingError.empty()) {
        TStrgPrev::setError(text);
        return;
    }
    if (m_pendingError.back() != '.' && m_pendingError.back() != ';') {
        m_pendingError += '.';
    }
    // The blocking text is not stored in m_pendingError, so repeated calls do not pile up
    // messages, and the check of the last character prevents a second full stop.
    TStrgPrev::setError(m_pendingError + " " + std::string(text));
}

TExtended TTmngItem::getTotalTicks(int speedMode) const {
    // The -1 marks a missing solution, since 0 can be a real result for compare types that accept
    // a zero count.
    if (!BeanActiveIn(speedMode) || m_state != TTmngState::Solved) {
        return -1;
    }
    return Request(CurrentMode()).At(1).Achieved;
}

namespace {

// The most intervals the expansion of wide intervals adds.
constexpr std::uint32_t MaxOverclockIntervals = 1024;

// True when the two ends are all the values the interval holds: 10 to 12 with step 2 contains just
// 10 and 12. With step 0, only a single point within the tolerance qualifies.
bool AtMostOneStepWide(const TInterval& interval) {
    const TExtended width = interval.High - interval.Low;
    return width <= IntervalTolerance ||
           (interval.Step > 0 && width <= interval.Step + IntervalTolerance);
}

// The overclocking multipliers: even up to 16, then multiples of 4, 8, 16 and 32 up to 256.
std::vector<int> OverclockMultipliers() {
    std::vector<int> multipliers;
    // Starts at 2 because the unmultiplied values come back through the union at the end of
    // ExpandOverclocked. The sequence has 24 entries.
    for (int e = 2; e <= 256;) {
        multipliers.push_back(e);
        e += e < 16 ? 2 : (e < 32 ? 4 : (e < 64 ? 8 : (e < 128 ? 16 : 32)));
    }
    return multipliers;
}

} // namespace

// Takes over the set and returns one that also holds its multiples. Sets made of single values or
// pairs get the full series of multiples; as soon as one interval is wider, the shorter multiplier
// list is used for the whole set. A null or empty set comes back unchanged.
TIntervalSetPtr TTmngItem::ExpandOverclocked(TIntervalSetPtr set) {
    if (set == nullptr || set->Count() == 0) {
        return set;
    }
    bool narrow = true;
    for (std::uint32_t i = 0; i < set->Count() && narrow; ++i) {
        narrow = AtMostOneStepWide((*set)[i]);
    }
    auto expanded = std::make_unique<TValueIntervalSet>();
    if (narrow) {
        // Each value times 1 to 255.
        for (std::uint32_t i = 0; i < set->Count(); ++i) {
            const TInterval& interval = (*set)[i];
            // The value itself is the step, so 10 becomes 10, 20, 30 up to 2550. Factor 1 is
            // included, which is why this branch needs no union with the original set.
            expanded->Append(TInterval(interval.Low, 255 * interval.Low, interval.Low));
            // The upper end is a second value with its own series; for a single point it would
            // repeat the first one.
            if (interval.High - interval.Low > IntervalTolerance) {
                expanded->Append(TInterval(interval.High, 255 * interval.High, interval.High));
            }
        }
        SortIntervalSet(expanded.get());
        return expanded;
    }
    const std::vector<int> multipliers = OverclockMultipliers();
    for (std::uint32_t i = 0; i < set->Count(); ++i) {
        const TInterval& interval = (*set)[i];
        const bool single = interval.High - interval.Low <= IntervalTolerance;
        for (const int e : multipliers) {
            // At 24 multipliers per interval the limit falls within the 43rd interval. Later
            // intervals then add no multiples but stay in the result through the union.
            if (expanded->Count() >= MaxOverclockIntervals) {
                break;
            }
            // While the multiplied interval can still overlap the original, its start is rounded
            // down to a multiple of the step. For 10 to 100 with step 4 and factor 2 the base is
            // 8, giving 16 to 200 with step 8. The step is tested first so that a zero step is not
            // divided by.
            const TExtended base =
                single || interval.Step < 1e-6 || interval.High / e < interval.Low
                    ? interval.Low
                    : std::floor(interval.Low / interval.Step) * interval.Step;
            expanded->Append(TInterval(e * base, e * interval.High, e * interval.Step));
        }
    }
    return UnionIntervalSets(std::move(expanded), std::move(set));
}

// Collects what the variant query needs for each mode. Without a solved main timing the period is
// 0, which getTimingVariants takes as no limit, and the prescaler comes from the item's own
// prescaler, or is -1 if it has none.
TMainTimingValues TTmngItem::GetMainTimingValues() const {
    TMainTimingValues values;
    const TTimingType type = GetTimingType();
    const bool noHighLimit = type == TTimingType::tmgCMPVAL_NoHiLIMIT ||
                             type == TTimingType::tmgCMPVAL_NoHiLIMIT_COMPACT;
    const bool fullPeriod =
        type == TTimingType::tmgCMPVAL_full || type == TTimingType::tmgCMPVAL_full_COMPACT;
    const bool mainSolved = m_mainTiming != nullptr && m_mainTiming->State() == TTmngState::Solved;
    const auto* const prescaler = dynamic_cast<const TPrscItem*>(m_prescaler);
    for (std::size_t m = 0; m < 3; ++m) {
        values.InternalPrescaler[m] = -1;
        values.InternalCompare[m] = 0;
        if (!mainSolved) {
            values.MainPeriod[m] = 0;
            const auto* const item = dynamic_cast<const IPrescalerItem*>(m_prescaler);
            values.MainPrescaler[m] = item != nullptr ? item->GetPrescalerValue() : -1;
            continue;
        }
        const TTimingRequirementPlace& main = m_mainTiming->Request(static_cast<int>(m)).At(1);
        values.MainPrescaler[m] = main.Prescaler;
        // The longest width allowed, in ticks: an achieved period of 8000 gives 8000 for the full
        // period types and 7999 for the other limited types.
        values.MainPeriod[m] =
            noHighLimit
                ? 0
                : static_cast<std::int64_t>(std::llround(main.Achieved)) - (fullPeriod ? 0 : 1);
        if (prescaler == nullptr || !prescaler->IsPrescalerSelected()) {
            continue;
        }
        TInspList& children = prescaler->children();
        for (int i = 0; i < children.GetCount(); ++i) {
            const auto* const child = dynamic_cast<const TPrscItem*>(children.GetItem(i));
            if (child == nullptr) {
                continue;
            }
            const std::int64_t adjusted = child->getAdjustedValue(static_cast<int>(m));
            // The adjusted value wins when it is positive; otherwise the child's own prescaler
            // value is used.
            const std::int64_t value = adjusted > 0 ? adjusted : child->GetPrescalerValue();
            if (child->GetPrescalerType() == TPrscType::prescINTERN_PRESC) {
                values.InternalPrescaler[m] = value;
            } else if (child->GetPrescalerType() == TPrscType::prescINTERN_COMPARE) {
                values.InternalCompare[m] = value;
            }
        }
    }
    return values;
}

namespace {

// The set cut at the limit: intervals at or below it stay, one reaching above it ends at its last
// step not above the limit, unless that leaves a lone zero; intervals above it go.
TIntervalSetPtr CutAtLimit(TIntervalSetPtr set, TExtended limit) {
    if (set == nullptr) {
        return set;
    }
    auto cut = std::make_unique<TValueIntervalSet>();
    for (std::uint32_t i = 0; i < set->Count(); ++i) {
        TInterval interval = (*set)[i];
        if (interval.High <= limit) {
            cut->Append(std::move(interval));
            continue;
        }
        if (interval.Low > limit) {
            continue;
        }
        // From 10 with step 8 and a limit of 40, three whole steps fit, so the interval ends at
        // 34. Without a step it ends at the limit itself.
        const TExtended steps =
            interval.Step > 0 ? std::floor((limit - interval.Low) / interval.Step) : 0;
        // An interval from 0 with step 16 and a limit of 10 would keep nothing but the zero, so it
        // is dropped.
        if (interval.Low <= 0 && steps < 1) {
            continue;
        }
        interval.High = interval.Step > 0 ? interval.Low + steps * interval.Step : limit;
        cut->Append(std::move(interval));
    }
    // Cutting changes upper ends and removes intervals but does not reorder them, so the sorted
    // mark is still valid.
    cut->SetSorted(set->Sorted());
    // A set with nothing left becomes null, the same as a mode without values.
    return cut->Count() != 0 ? std::move(cut) : nullptr;
}

// Switches the CPU back to the high speed mode when the query ends, also on an error.
class THighSpeedAtEnd final {
public:
    explicit THighSpeedAtEnd(TCpu& cpu) : m_cpu(cpu) {}
    ~THighSpeedAtEnd() { (void)m_cpu.SetSpeedMode(TSpeedMode::High); }
    THighSpeedAtEnd(const THighSpeedAtEnd&) = delete;
    THighSpeedAtEnd& operator=(const THighSpeedAtEnd&) = delete;

private:
    TCpu& m_cpu;
};

} // namespace

// Chooses the device features the value query is made for. The timing type decides first, then the
// timing information, and finally the features the device reports.
TDeviceFeatureSet TTmngItem::VariantFeatures(TCpu& cpu) const {
    const auto feature = [](std::string_view keyword) {
        return TDeviceFeatureSet{FeatureBit(keyword)};
    };
    const TTimingType type = GetTimingType();
    if (IsBaud(type)) {
        return feature("SERIAL");
    }
    if (type == TTimingType::tmgCAPTURE) {
        return feature("T_CAP");
    }
    // The universal types query with an empty feature set.
    if (type == TTimingType::tmgUNIVERSAL || type == TTimingType::tmgUNIVERSAL_incl0) {
        return {};
    }
    if (IsCompareValue()) {
        return feature("TIMER");
    }
    const std::string device = PeripheralText();
    TDeviceFeatureSet own;
    cpu.GetTimingFeatures(device, own);
    switch (GetTimingInfo()) {
    case TTimingInfo::tmgiPWM_PPG:
        // A device that reports PERIOD is queried through its timer, otherwise through PWM.
        return HasFeature(own, "PERIOD") ? feature("TIMER") : feature("PWM");
    case TTimingInfo::tmgiWATCHDOG:
        return feature("TIMER");
    case TTimingInfo::tmgiAD:
        return feature("ADCPRESC");
    case TTimingInfo::tmgiDEFAULT:
    case TTimingInfo::tmgiCAN:
        break;
    }
    // Keeps those of the two timer features that the device has. If none remains, a shared device
    // entry still allows T_FREE; anything else is an error.
    const TDeviceFeatureSet timers = own * (feature("TIMER") + feature("T_FREE"));
    if (!timers.Empty()) {
        return timers;
    }
    if (cpu.HasSharedDeviceEntry(device)) {
        return feature("T_FREE");
    }
    throw std::runtime_error("Error in peripheral type");
}

// Gets the values possible in one speed mode, sorted and expanded for overclocking when that is
// on. The CPU has to be in that mode already, and the timing request submitted.
TIntervalSetPtr TTmngItem::ModeVariants(TCpu& cpu, int mode, const TMainTimingValues& main,
                                        std::string& message) {
    const auto m = static_cast<std::size_t>(mode);
    const TDeviceFeatureSet features = VariantFeatures(cpu);
    TTimingRequest& request = Request(mode);
    // Must come first, because both queries below read the count limit and the minimum count from
    // the request.
    FillRequestCounts(request);
    TIntervalSetPtr set;
    if (m_mainTiming != nullptr && m_mainTiming->State() == TTmngState::Solved) {
        const TTimingRequirementPlace& period = m_mainTiming->Request(mode).At(1);
        // With a solved main timing the values are multiples of its count length, such as 8000
        // ticks / 1000 counts = 8, so the main timing's achieved ratio is used rather than the
        // nominal one.
        const TExtended perCount = period.Ratio != 0 ? period.Achieved / period.Ratio : 0;
        set = cpu.GetDependentTimingValues(PeripheralText(), features, request.CountLimit,
                                           request.MinCount, perCount);
    } else {
        set = cpu.SetSharedRTITiming(
            PeripheralText(), features,
            {request.CountLimit, request.MinCount, main.InternalCompare[m], 0}, message);
    }
    SortIntervalSet(set.get());
    if (m_overclocked) {
        set = ExpandOverclocked(std::move(set));
    }
    return set;
}

// Fills one set per speed mode for the caller and returns their combination. It returns null, with
// all sets cleared, when the CPU, the peripheral or a matching device entry is missing.
TIntervalSetPtr TTmngItem::getTimingVariants(std::array<TIntervalSetPtr, 3>& sets,
                                             std::array<std::string, 3>& messages) {
    for (TIntervalSetPtr& set : sets) {
        set.reset();
    }
    TCpu* const cpu = GetItemCpu(*this);
    const std::string device = PeripheralText();
    if (cpu == nullptr || m_periphery == nullptr ||
        (!cpu->IsDevice(device) && !cpu->HasSharedDeviceEntry(device))) {
        return nullptr;
    }
    const TMainTimingValues main = GetMainTimingValues();
    auto* const prescaler = dynamic_cast<TPrscItem*>(m_prescaler);
    std::array<double, 3> factors = {1, 1, 1};
    TExtended limit = 1e18L;
    bool submitted = false;
    {
        // Lives in its own block so that the CPU is back in high speed mode before the sets are
        // combined.
        const THighSpeedAtEnd restore(*cpu);
        for (int mode = 0; mode <= 2; ++mode) {
            const auto m = static_cast<std::size_t>(mode);
            // The lower modes are left out; their sets stay null and their factors stay 1.
            if (mode > 0 && IsOnlyHighSpeedOff()) {
                continue;
            }
            if (prescaler != nullptr && prescaler->IsPrescalerSelected()) {
                prescaler->refreshForeignClock();
            }
            // Carries the smallest period met so far into the later modes. It stands before the
            // test for an active bean, so inactive modes count as well.
            limit = std::min(limit, TExtended(main.MainPeriod[m]));
            (void)cpu->SetSpeedMode(ToSpeedMode(mode));
            // Read after the switch, so that the clock ratio belongs to this mode. Inactive modes
            // get their factor too.
            factors[m] = static_cast<double>(cpu->GetXtalToClockRatio() * getTimeDivisor());
            if (!BeanActiveIn(mode)) {
                continue;
            }
            // One submission serves all modes, and it has to precede the first query.
            if (!submitted) {
                SubmitTimingRequest();
                submitted = true;
            }
            TIntervalSetPtr set = ModeVariants(*cpu, mode, main, messages[m]);
            // A limit of 0 means that the main timing is unsolved or the type has no upper bound,
            // and the set is then left uncut.
            if (limit > 0 && limit < 1e18L) {
                set = CutAtLimit(std::move(set), limit);
            }
            sets[m] = std::move(set);
        }
    }
    // The combination gets plain pointers; the sets stay with the caller, and a skipped mode is
    // passed as null.
    return CombineSpeedModeSets(factors, {sets[0].get(), sets[1].get(), sets[2].get()});
}

} // namespace ds
