// The timing item's requests: per speed mode the requirement becomes a CPU timing request in
// ticks of the CPU clock, handed to the CPU model, which solves it in place.
#include "hwitems/tmng_item.h"

#include "hwitems/a_d_item.h"
#include "hwitems/cfpi_item.h"
#include "hwitems/hw_item_services.h"
#include "hwitems/i_counter_channel_item.h"
#include "hwitems/prph_item.h"
#include "hwitems/prsc_item.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "devices/timing_request.h"
#include "project/bean.h"

#include "foundation/ascii.h"
#include "items/grup_items.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace ds {

namespace {

// Looked up in the device's feature set. With it a tmgPERIOD item of the PWM/PPG info is requested
// in mode 2, without it in mode 11, and FillRequestCounts may then allow one count more.
constexpr int FeatPERIOD = 13;

// For these types BuildTimingRequest takes the decode and the timing mode from RuntimeSetting
// instead of from the timing info.
bool IsCompactGroup(TTimingType type) {
    switch (type) {
    case TTimingType::tmgPERIOD_LIST:
    case TTimingType::tmgCOMPACT_PERIOD:
    case TTimingType::tmgCMPVAL_COMPACT:
    case TTimingType::tmgCMPVAL_full_COMPACT:
    case TTimingType::tmgCMPVAL_NoHiLIMIT_COMPACT:
        return true;
    default:
        return false;
    }
}

// The compare kinds of the compact group, which are intervals or lists on a timer whatever the
// device says.
bool IsCompactCompare(TTimingType type) {
    // tmgPERIOD_LIST and tmgCOMPACT_PERIOD are left out on purpose of the test: they count as
    // timer kinds only when the device itself has the timer feature.
    return type == TTimingType::tmgCMPVAL_COMPACT || type == TTimingType::tmgCMPVAL_full_COMPACT ||
           type == TTimingType::tmgCMPVAL_NoHiLIMIT_COMPACT;
}

// Marks a device whose channel can clear its counter on a match; ChannelCountLimit grants the
// extra period count only with it.
constexpr int FeatCOM_RESET = 10;

// The most counts a timer channel gives a value of the type. A compare channel that clears its
// counter on a match counts from 0 to the compare value, so a period reaches the counter mask + 1
// (256 counts at 8 bits) unless the channel's own maximum is lower.
std::int64_t ChannelCountLimit(const ICountItem& channel, const TInspItem& periphery,
                               const TDeviceFeatureSet& features, TTimingType type) {
    // This maximum is the answer in every case but one, so each failed test below falls back to
    // it.
    const std::int64_t limit = channel.GetMaxCount();
    const bool period = type == TTimingType::tmgPERIOD || type == TTimingType::tmgCOMPACT_PERIOD ||
                        type == TTimingType::tmgPERIOD_LIST;
    // The cast gives null for a peripheral that is no counter channel; there is then no mask to
    // compare with and the limit stays as it is.
    const auto* const counter = dynamic_cast<const ICounterChannelItem*>(&periphery);
    // The extra count applies only when the channel's maximum is exactly the counter mask: mask
    // 65535 with maximum 65535 gives 65536, while a maximum of 1000 stays 1000. The last test
    // keeps the addition from overflowing the 64-bit limit.
    if (!period || counter == nullptr || !features.Contains(FeatCOM_RESET) ||
        !std::cmp_equal(limit, counter->GetCounterMask()) ||
        limit == std::numeric_limits<std::int64_t>::max()) {
        return limit;
    }
    return limit + 1;
}

// Text for messages only. A mode outside 0 to 2 takes the nearest name, so -1 reads "high" and the
// array is never indexed out of range.
std::string ModeName(int mode) {
    static constexpr std::array<std::string_view, 3> Names = {"high", "low", "slow"};
    return std::string(Names[static_cast<std::size_t>(std::clamp(mode, 0, 2))]);
}

} // namespace

// The index is clamped, not refused: -1 answers the record of mode 0 and 5 that of mode 2. Callers
// that must not touch a wrong mode's record have to test the range first, as PrepareTimingRequest
// does.
const TTimingRequest& TTmngItem::Request(int speedMode) const {
    return m_requests[static_cast<std::size_t>(std::clamp(speedMode, 0, 2))];
}

TTimingRequest& TTmngItem::Request(int speedMode) {
    return m_requests[static_cast<std::size_t>(std::clamp(speedMode, 0, 2))];
}

// Resolution is written by BuildTimingRequest or arrives with a record passed to
// StoreTimingRequest; nothing is calculated here.
TExtended TTmngItem::PrecisionTicks(int speedMode) const {
    return Request(speedMode).Resolution;
}

// Requests are counted in ticks divided by this number, so the floor of 1 keeps a zero or negative
// divisor from breaking the division.
int TTmngItem::getTimeDivisor() const {
    return m_periphery != nullptr ? std::max(1, m_periphery->getDivisorValue()) : 1;
}

// A missing switch answers false, so such an item is timed in every speed mode in which the bean
// is active.
bool TTmngItem::IsOnlyHighSpeedOff() const {
    return m_onlyHighSpeed != nullptr && !m_onlyHighSpeed->value();
}

// Sets RequiredPrescaler, MinCount and CountLimit and leaves the rest of the request alone. A zero
// RequiredPrescaler means that no prescaler item is linked. GetPrescalerValue may throw on a text
// that is no value, which is why BuildTimingRequest tries it before calling this.
void TTmngItem::FillRequestCounts(TTimingRequest& request) {
    request.RequiredPrescaler = 0;
    if (const auto* const prescaler = dynamic_cast<const IPrescalerItem*>(m_prescaler)) {
        request.RequiredPrescaler = prescaler->GetPrescalerValue();
    }
    // Any compare item, the overflow test item among them, limits the count.
    const auto* const channel = dynamic_cast<const TCfpiItem*>(m_periphery);
    // Without a CPU or a peripheral the set stays empty, so the item is treated as having no timer
    // and ends with a CountLimit of 0.
    TDeviceFeatureSet features;
    if (TCpu* const cpu = GetItemCpu(*this); cpu != nullptr && m_periphery != nullptr) {
        cpu->GetTimingFeatures(PeripheralText(), features);
    }
    const bool timer = features.Contains(FeatTIMER);
    const TTimingType type = GetTimingType();
    if (GetTimingInfo() == TTimingInfo::tmgiPWM_PPG && channel != nullptr && timer) {
        // A PWM/PPG value needs at least 2 counts by default; three compare kinds lower that to 1
        // and the kinds that accept zero lower it to 0, except tmgUNIVERSAL_incl0, which keeps 2.
        std::int64_t minimum = 2;
        if (type == TTimingType::tmgCOMPARE_VALUE || type == TTimingType::tmgCMPVAL_NoHiLIMIT ||
            type == TTimingType::tmgCMPVAL_COMPACT) {
            minimum = 1;
        } else if (AcceptsZero() && type != TTimingType::tmgUNIVERSAL_incl0) {
            minimum = 0;
        }
        // The stricter bound wins: with a type minimum of 1 and a channel minimum of 3 the request
        // asks for at least 3 counts.
        request.MinCount = std::max(minimum, channel->GetMinCount());
        request.CountLimit = channel->GetMaxCount();
        // With a channel maximum of 255, no period feature and no maximum of the item's own, the
        // limit becomes 256.
        if (!features.Contains(FeatPERIOD) && channel->OwnMaxCount() == 0) {
            // The count that ends the period is one more than the highest compare value; a
            // maximum the item sets itself is the period's own limit.
            request.CountLimit += 1;
        }
        return;
    }
    // Types that refuse zero start at -1, below any real count, so a channel's minimum replaces
    // it: -1 and 1 give 1. Without a channel the -1 stays in the request.
    request.MinCount = AcceptsZero() ? 0 : -1;
    if (channel != nullptr) {
        request.MinCount = std::max(request.MinCount, channel->GetMinCount());
    }
    // Types not named here get a limit of 0 from this method. For the compact group
    // BuildTimingRequest sets the limit afterwards when the channel sits on a timer.
    const bool countLimited =
        type == TTimingType::tmgPERIOD || type == TTimingType::tmgCOMPACT_PERIOD ||
        type == TTimingType::tmgCOMPARE_VALUE || type == TTimingType::tmgCMPVAL_NoHiLIMIT ||
        type == TTimingType::tmgCMPVAL_full_COMPACT || type == TTimingType::tmgCMPVAL_incl0 ||
        type == TTimingType::tmgCMPVAL_full;
    request.CountLimit = countLimited && channel != nullptr && timer
                             ? ChannelCountLimit(*channel, *m_periphery, features, type)
                             : 0;
}

// Turns the record's text into kind and value, in the units the item allows. An empty message
// means success; otherwise the error goes on the item, result becomes 3 and the caller has to
// stop.
bool TTmngItem::EvaluateValue(TTimingRec& rec, bool isPrecision, int& result) {
    const std::string message = EvaluateTimingRec(rec, m_unitTypes);
    if (message.empty()) {
        return true;
    }
    setError(isPrecision ? "Precision " + message : message);
    result = 3;
    return false;
}

// Answers false so that FillRequestValue can return it directly. Low and High are zeroed so that
// no tolerance from an earlier build remains at place k, and the state is set here because the
// caller may only learn of the failure by the result.
bool TTmngItem::FailValue(TTimingRequest& request, int k, std::string_view message) {
    setError(message);
    request.At(k).Low = 0;
    request.At(k).High = 0;
    m_state = TTmngState::Failed;
    return false;
}

// Fills place k with the wanted ticks and the tolerated range. Place 1 is the initialization
// value; the places from 2 up hold interval limits or list values, which is why the messages name
// place k as mode k - 1. Both records must have been evaluated before.
bool TTmngItem::FillRequestValue(TTimingRequest& request, int k, const TTimingRec& value,
                                 const TTimingRec& precision, int divisor) {
    TTimingRequirementPlace& place = request.At(k);
    // A percentage is stored as it is: it has no ticks of its own, so neither the clock nor the
    // precision matters here.
    if (value.Kind == RecKindPercent) {
        place.Wanted = value.Value;
        return true;
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr) {
        return FailValue(request, k, std::string(TargetCpuNotSelected));
    }
    const int mode = CurrentMode();
    const std::string inMode = " (in " + ModeName(mode) + " speed mode)";
    // CPU ticks become ticks of the peripheral's divided clock: 8000 ticks with a divisor of 4
    // give 2000.
    place.Wanted = cpu->ValueToTicks(value.Kind, value.Value) / divisor;
    if (place.Wanted == 0 && !AcceptsZero()) {
        // A clock of 0 also turns a proper value into zero ticks, so it is tested first and the
        // message blames the clock and not the value.
        if (cpu->GetClock() == 0) {
            return FailValue(request, k, "Error in CPU clock" + inMode);
        }
        return FailValue(request, k,
                         k == 1 ? std::string("Error in initialization value, non zero expected")
                                : "Error in value in mode " + std::to_string(k - 1) +
                                      ", non zero expected");
    }
    // With value and precision of one kind, the limits are formed in the user's unit and then
    // converted, since ticks do not grow in proportion to a frequency or a baud rate.
    if (precision.Kind == value.Kind) {
        // The ticks are converted back to see whether the request still meets its own tolerance;
        // if not, the value cannot be expressed at this clock. The 1e-12 only absorbs
        // floating-point rounding.
        const double back = cpu->TicksToValue(value.Kind, place.Wanted * divisor);
        if (back < value.Value - precision.Value - 1e-12 ||
            back > value.Value + precision.Value + 1e-12) {
            std::string message;
            if (k == 1) {
                message = "Initialization value is too low" + inMode;
            } else if (request.TimingMode == 3) {
                message = (k == 2 ? "Low limit is too low" : "High limit is too low") + inMode;
            } else {
                message =
                    "Requested value in mode " + std::to_string(k - 1) + " is too short" + inMode;
            }
            return FailValue(request, k, message);
        }
        const TExtended plus = cpu->ValueToTicks(value.Kind, value.Value + precision.Value);
        const TExtended minus = cpu->ValueToTicks(value.Kind, value.Value - precision.Value);
        // For rates a higher value means fewer ticks, so the bounds change places. At 8 MHz, 1000
        // Hz with a precision of 10 Hz gives about 7921 ticks for 1010 Hz, the lower bound, and
        // about 8081 for 990 Hz, the upper one.
        const bool inverse = value.Kind == RecKindFrequency || value.Kind == RecKindBaud ||
                             value.Kind == RecKindBits;
        place.Low = (inverse ? plus : minus) / divisor;
        place.High = (inverse ? minus : plus) / divisor;
    } else {
        // With different kinds, such as a frequency with its precision in ticks, the precision is
        // converted on its own and laid evenly around the value: 500 wanted with 20 gives 480 to
        // 520.
        const TExtended p = cpu->ValueToTicks(precision.Kind, precision.Value) / divisor;
        // A precision larger than the value would make the lower bound negative. An equal one
        // passes and gives a lower bound of 0, which is corrected below.
        if (place.Wanted < p) {
            std::string message;
            if (k == 1) {
                message = "Precision is greater than initialization value" + inMode;
            } else if (request.TimingMode == 3) {
                message = "Precision is greater than low limit" + inMode;
            } else {
                message =
                    "Precision is greater than value in mode " + std::to_string(k - 1) + inMode;
            }
            return FailValue(request, k, message);
        }
        place.Low = place.Wanted - p;
        place.High = place.Wanted + p;
    }
    // Keeps a solution of zero ticks out of the tolerated range for the kinds that refuse zero.
    if (!AcceptsZero() && place.Low == 0) {
        place.Low = 1;
    }
    return true;
}

// Works for the current speed mode in three steps: the count limits, then the timing mode and the
// decode from the type, then the texts into places. Failures travel two ways: a bad value sets the
// item's error at once, while interval limits in the wrong order come back in message, which the
// caller has to report. Both return 3.
int TTmngItem::BuildTimingRequest(TTimingRequest& request, std::string& message) {
    const int mode = CurrentMode();
    TTimingRec value;
    TTimingRec precision;
    TTimingRec limit;
    InitTimingRec(value);
    InitTimingRec(precision);
    InitTimingRec(limit);
    // Both precision records refer to value, which is reused for one text after another. Each new
    // value text therefore has to be evaluated first and its precision again after it.
    precision.Reference = &value;
    limit.Reference = &value;
    request.Resolution = 0;
    // A prescaler text that is no value fails this item's build alone, naming the prescaler;
    // the other items of the timing cycle still solve.
    if (const auto* const prescaler = dynamic_cast<const IPrescalerItem*>(m_prescaler)) {
        // The value is thrown away; only the exception matters. The probe must come before
        // FillRequestCounts, which reads the same prescaler without a catch.
        try {
            (void)prescaler->GetPrescalerValue();
        } catch (const std::runtime_error&) {
            setError("Prescaler is not set properly (property \"" + m_prescaler->itemName() +
                     "\")");
            m_state = TTmngState::Failed;
            return 3;
        }
    }
    FillRequestCounts(request);
    const TTimingType type = GetTimingType();
    // A bean inactive in this mode asks for nothing and that counts as success: the request keeps
    // the mode the caller left in it. A conversion time still states its mode, with no
    // requirements, and uses UseDivider to tell whether the bean is enabled.
    if (!BeanActiveIn(mode)) {
        if (type == TTimingType::tmgCONVERSION_TIME) {
            request.TimingMode = ModeConversionTime;
            request.RequirementCount = 0;
            const TBean* const bean = TBean::GetItemBean(this);
            request.UseDivider = bean != nullptr && bean->GetEnabled();
        }
        return 2;
    }
    // For these three units the kind is fixed by the item's unit type before the texts are
    // evaluated.
    const auto unit = m_timing.UnitType;
    if (unit == TUnitType::unitTICKS || unit == TUnitType::unitBAUD ||
        unit == TUnitType::unitBITS) {
        const std::uint8_t kind = UnitTypeToRecKind(unit);
        value.Kind = kind;
        precision.Kind = kind;
        limit.Kind = kind;
    }
    request.UseDivider = m_overclocked;
    if (m_timing.TimingType >= TimingTypeCount) {
        throw std::runtime_error("Unknown TimingType");
    }
    TDeviceFeatureSet features;
    if (TCpu* const cpu = GetItemCpu(*this)) {
        cpu->GetTimingFeatures(PeripheralText(), features);
    }
    const bool timer = features.Contains(FeatTIMER);
    const bool freeRun = features.Contains(FeatT_FREE);
    // Decides how many places are filled: Fixed one, Interval three (initialization, low, high),
    // List one more than the list has values.
    enum class TDecode { Fixed, Interval, List };
    TDecode decode = TDecode::Fixed;
    if (type == TTimingType::tmgBAUD || type == TTimingType::tmgBAUD_LIST) {
        request.TimingMode = 7;
        decode =
            m_timing.RuntimeSetting == TTotalTiming::FromList && type == TTimingType::tmgBAUD_LIST
                ? TDecode::List
                : TDecode::Fixed;
    } else if (type == TTimingType::tmgCAPTURE) {
        request.TimingMode = 1;
    } else if (IsCompactGroup(type)) {
        const auto* const channel = dynamic_cast<const TCfpiItem*>(m_periphery);
        if (timer && channel != nullptr) {
            // Replaces the limit from FillRequestCounts, which gives 0 to most compact types
            // outside PWM/PPG.
            request.CountLimit = ChannelCountLimit(*channel, *m_periphery, features, type);
        }
        // From here a compact compare counts as being on a timer; the two compact periods need the
        // feature or a free-running counter.
        const bool onTimer = IsCompactCompare(type) || timer;
        if (!onTimer && !freeRun) {
            throw std::runtime_error("Unknown timing type info");
        }
        switch (m_timing.RuntimeSetting) {
        case TTotalTiming::FromInterval:
            decode = TDecode::Interval;
            // The mode has to be set before the values are filled, because FillRequestValue words
            // its messages as low and high limit only in mode 3.
            request.TimingMode = onTimer ? 3 : 5;
            break;
        case TTotalTiming::FromList:
            decode = TDecode::List;
            request.TimingMode = onTimer ? 2 : 4;
            break;
        default:
            // A fixed value looks at the device's own timer feature again, so a compact compare on
            // a device with neither feature is refused here, though it passed the test above.
            request.TimingMode = timer ? 2 : 4;
            if (!timer && !freeRun) {
                throw std::runtime_error("Unknown timing type info");
            }
            break;
        }
    } else if (type == TTimingType::tmgCONVERSION_TIME) {
        request.TimingMode = ModeConversionTime;
    } else if (type == TTimingType::tmgUNIVERSAL || type == TTimingType::tmgUNIVERSAL_incl0) {
        request.TimingMode = 8;
    } else {
        switch (GetTimingInfo()) {
        case TTimingInfo::tmgiPWM_PPG:
            request.TimingMode =
                type != TTimingType::tmgPERIOD || features.Contains(FeatPERIOD) ? 2 : 11;
            break;
        case TTimingInfo::tmgiWATCHDOG:
            request.TimingMode = 6;
            break;
        case TTimingInfo::tmgiDEFAULT:
        case TTimingInfo::tmgiAD:
        case TTimingInfo::tmgiCAN:
            // A device with both features is requested as a timer; the free-running mode is the
            // second choice.
            if (timer) {
                request.TimingMode = 2;
            } else if (freeRun) {
                request.TimingMode = 4;
            } else {
                throw std::runtime_error("Unknown timing type info, prph access does not support "
                                         "requested timing type");
            }
            break;
        }
    }
    // Baud rates take their precision in percent whatever was set. This writes to m_timing, so the
    // item's own setting changes, not just the request.
    if (type == TTimingType::tmgBAUD || type == TTimingType::tmgBAUD_LIST) {
        precision.Kind = value.Kind;
        m_timing.PrecInProc = true;
    }
    // The stored precision is a bare number: 5 becomes "5%" or, with the unit ms, "5 ms".
    precision.Text = m_timing.Precision + (m_timing.PrecInProc ? "%" : " " + m_timing.UnitText);
    TCpu* const cpu = GetItemCpu(*this);
    const int divisor = getTimeDivisor();
    // Reads the kind value has at the moment of the call. The result is in CPU ticks and is not
    // divided by the divisor, unlike the places.
    const auto precisionTicks = [&](const TTimingRec& rec) -> TExtended {
        return cpu != nullptr && value.Kind != RecKindPercent
                   ? cpu->ValueToTicks(rec.Kind, rec.Value)
                   : TExtended(0);
    };
    int result = 2;
    // The precision ticks stay 0 for lists and failed values.
    TExtended& ticks = request.Resolution;
    switch (decode) {
    case TDecode::Fixed:
        request.RequirementCount = 1;
        value.Text = m_timing.InitValue;
        if (!EvaluateValue(value, false, result) || !EvaluateValue(precision, true, result)) {
            return 3;
        }
        if (!FillRequestValue(request, 1, value, precision, divisor)) {
            return 3;
        }
        ticks = precisionTicks(precision);
        return 2;
    case TDecode::Interval: {
        // The low limit is evaluated last on purpose: at the end precision belongs to the low
        // limit and limit to the high one, and the choice of the resolution below relies on that.
        request.RequirementCount = 3;
        value.Text = m_timing.InitValue;
        if (!EvaluateValue(value, false, result) || !EvaluateValue(precision, true, result) ||
            !FillRequestValue(request, 1, value, precision, divisor)) {
            return 3;
        }
        value.Text = m_timing.HighLimit;
        limit.Text = precision.Text;
        if (!EvaluateValue(value, false, result) || !EvaluateValue(limit, true, result) ||
            !FillRequestValue(request, 3, value, limit, divisor)) {
            return 3;
        }
        value.Text = m_timing.LowLimit;
        if (!EvaluateValue(value, false, result) || !EvaluateValue(precision, true, result) ||
            !FillRequestValue(request, 2, value, precision, divisor)) {
            return 3;
        }
        TTimingRequirementPlace& low = request.At(2);
        TTimingRequirementPlace& high = request.At(3);
        // A low frequency takes more ticks than a high one: at 8 MHz, 1000 Hz to 2000 Hz arrive as
        // 8000 and 4000. After the swap place 2 holds 4000, and the resolution comes from the
        // precision of the limit that now stands there.
        if (value.Kind == RecKindFrequency && low.Wanted > high.Wanted) {
            std::swap(low.Wanted, high.Wanted);
            std::swap(low.Low, high.Low);
            std::swap(low.High, high.High);
            ticks = precisionTicks(limit);
        } else {
            ticks = precisionTicks(precision);
        }
        // Runs after the swap so that a normal frequency interval is not refused. Limits of 5 ms
        // and 2 ms end here.
        if (low.Wanted > high.Wanted) {
            message = "Error in interval limits, low limit is greater than high limit";
            return 3;
        }
        const TExtended wanted = request.At(1).Wanted;
        // The initialization value may lie on a limit; the 1e-9 keeps rounding in the conversion
        // from pushing it outside.
        if (wanted < low.Wanted - 1e-9 || wanted > high.Wanted + 1e-9) {
            message = "Error in initialization value, out of specified interval";
            return 3;
        }
        return 2;
    }
    case TDecode::List: {
        // The check refuses longer lists; the record has no place for more values.
        const std::size_t length =
            std::min(m_timing.List.size(), static_cast<std::size_t>(MaxTimingListValues));
        // Place 1 is the initialization value, so three list values give a count of 4, and place 4
        // takes List[2]. The full 15 values need 16 places.
        request.RequirementCount = static_cast<std::uint16_t>(length + 1);
        // Runs from the last value down to the initialization value and stops at the first that
        // fails, so with several bad values the error names the one furthest back in the list.
        for (int k = request.RequirementCount; k >= 1; --k) {
            value.Text =
                k == 1 ? m_timing.InitValue : m_timing.List[static_cast<std::size_t>(k - 2)];
            if (!EvaluateValue(value, false, result) || !EvaluateValue(precision, true, result) ||
                !FillRequestValue(request, k, value, precision, divisor)) {
                return 3;
            }
        }
        return 2;
    }
    }
    throw std::runtime_error("Unknown decode");
}

// One pass for the current speed mode: clear the old result, make sure the item and its peripheral
// are checked, build the request and submit it. The early returns differ in whether they still
// submit, which matters because the CPU model otherwise keeps what it was given before.
void TTmngItem::PrepareTimingRequest() {
    const int mode = CurrentMode();
    if (mode >= 0 && mode <= 2) {
        TTimingRequest& request = Request(mode);
        for (TTimingRequirementPlace& place : request.Places) {
            place.Achieved = 0;
        }
        // A cleared mode makes the early submissions below hand over a request without a
        // requirement instead of the previous one.
        request.TimingMode = 0;
        if (auto* const prescaler = dynamic_cast<TPrscItem*>(m_prescaler)) {
            prescaler->clearAdjustedValue(mode);
        }
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr) {
        // An item still marked as changed may lack a CPU and is passed over quietly; in any later
        // state the missing CPU is an error.
        if (m_state != TTmngState::Changed) {
            throw std::runtime_error(std::string(TargetCpuNotSelected));
        }
        return;
    }
    if (m_periphery == nullptr || PeripheralText().empty()) {
        return;
    }
    const std::string device = PeripheralText();
    if (m_state == TTmngState::Changed) {
        if (!cpu->IsDevice(device)) {
            return;
        }
        // The peripheral item is checked first: a full re-check clears every item's error
        // before it checks them, and a request built on a peripheral not set properly would be
        // solved with the others and fail them.
        m_periphery->checkIt_Ex();
        // The item's own check decides whether it may be timed. If it does not leave the state at
        // ToSet, the cleared request is submitted and nothing is built.
        checkIt_Ex();
        if (m_state != TTmngState::ToSet) {
            SubmitTimingRequest();
            return;
        }
    }
    if (mode != 0 && IsOnlyHighSpeedOff()) {
        SubmitTimingRequest();
        return;
    }
    // The device is no longer known to the CPU, either directly or as a shared entry. Checking
    // both items again brings up their errors, and nothing is submitted.
    if (!cpu->IsDevice(device) && !cpu->HasSharedDeviceEntry(device)) {
        m_periphery->checkIt_Ex();
        checkIt_Ex();
        return;
    }
    // While m_dialogOpen is set the build is skipped, but the submission below still takes place.
    if (!m_dialogOpen) {
        std::string message;
        TTimingRequest& request = Request(mode);
        const int result = BuildTimingRequest(request, message);
        // The cast relies on the results 2 and 3 being the ordinals of Set and Failed; renumbering
        // TTmngState would break it.
        m_state = static_cast<TTmngState>(result);
        if (!message.empty()) {
            setError(message);
        }
    }
    SubmitTimingRequest();
}

void TTmngItem::setTiming() {
    PrepareTimingRequest();
    // Keeps a copy of the error this pass raised, since a full re-check clears the item's own
    // error. In the Changed state an error is not copied, and any earlier copy is dropped.
    if (hasError() && m_state != TTmngState::Changed) {
        m_pendingError = errorText();
    } else {
        m_pendingError.clear();
    }
}

// Hands the current mode's record to the CPU model by reference, so the solution is written into
// m_requests. Compare values are not submitted.
void TTmngItem::SubmitTimingRequest() {
    if (IsCompareValue()) {
        return;
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr) {
        return;
    }
    // Every pass tells the prescaler again, so a project just loaded or a bean enabled again has
    // its shared clock registered before the model solves.
    TellPrescalerClockedDevice();
    if (!cpu->SetDeviceTiming(PeripheralText(), this, Request(CurrentMode()))) {
        // An error already on the item says more than the general text, so it is kept.
        if (!hasError()) {
            setError("Set timing failed");
        }
        m_state = TTmngState::Failed;
    }
}

// Copies a finished record over the one of the mode, without evaluating the texts. The state
// becomes Set, so the next pass does not go through the check for changed items.
void TTmngItem::StoreTimingRequest(int speedMode, const TTimingRequest& request) {
    Request(speedMode) = request;
    m_state = TTmngState::Set;
}

// Overwrites the device's requirement in the CPU model with an empty one. It uses a local request,
// so the records in m_requests keep their contents.
void TTmngItem::disableTiming() {
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr || IsCompareValue() || m_periphery == nullptr) {
        return;
    }
    const std::string device = PeripheralText();
    if (!cpu->IsDevice(device)) {
        return;
    }
    TTimingRequest empty;
    // A conversion time keeps its mode even when empty, just as an inactive bean's request does in
    // BuildTimingRequest.
    empty.TimingMode = GetTimingType() == TTimingType::tmgCONVERSION_TIME ? ModeConversionTime : 0;
    (void)cpu->SetDeviceTiming(device, this, empty);
}

std::string TTmngItem::ADPrescalerSelection() const {
    // A peripheral item of another class, or none, gives an empty text.
    const auto* const prescaler = dynamic_cast<const TPrscPrphItem*>(m_periphery);
    return prescaler != nullptr ? prescaler->getText() : std::string();
}

} // namespace ds
