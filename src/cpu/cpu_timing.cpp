/*
 * Converts timing values between units and clock ticks, switches speed modes with their
 * prescalers, and brokers the timing requests that several items place on one device. A/D
 * conversion times are first gathered per converter in m_timingState, then handed to the model by
 * RequestADTimings and judged by CheckADTimings, which also releases what the first call
 * allocated. Periods of a shared RTI bypass the model and must be whole multiples of the sharing
 * bean's period. Foreign clock users are kept per clock device, and the remaining users are
 * rechecked when one joins, changes or leaves.
 */
#include "cpu/cpu_timing.h"

#include "cpu/cpu_bean.h"
#include "cpu/cpu_internal.h"
#include "cpu/cpu_model.h"

#include "devices/timing_request.h"
#include "devices/total_timing.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "items/hw_item_stand_ins.h"
#include "items/strg_items.h"
#include "project/i_bean_project.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ds {

IPrescalerItem::~IPrescalerItem() = default;
IRtiPeriodSource::~IRtiPeriodSource() = default;
IADConversionTimingItem::~IADConversionTimingItem() = default;
TCpuTimingState::TCpuTimingState() = default;
TCpuTimingState::~TCpuTimingState() = default;

namespace {

constexpr std::string_view UnknownTimingSource = "Unknown timing source";
constexpr std::string_view AutoSelectedPrescaler = "Auto selected prescaler";
constexpr std::string_view InstructionClock = "InstructionClock";
constexpr std::uint8_t ModeFreeRunTimer = 5;
// The largest multiple of a shared RTI period that may be requested; FitRtiMultiple and
// SetSharedRTITiming must use the same limit, or values would be offered that are later refused.
constexpr int RtiMultiples = 256;
// The highest count of a counter whose width no request gives.
constexpr std::int64_t DefaultCounterMaxCount = 65535;

// Indexed by the result of ModeIndex, so the order must follow the numeric values of TSpeedMode.
constexpr std::array<std::string_view, 3> ModeItemNames = {"High", "Low", "Slow"};

// An unknown keyword gives an empty set, which adds nothing when sets are joined with +.
TDeviceFeatureSet KeywordFeature(std::string_view keyword) {
    const std::optional<int> bit = FindFeatureKeyword(keyword);
    return bit.has_value() ? TDeviceFeatureSet{*bit} : TDeviceFeatureSet{};
}

// The value with an exponent that is a multiple of 3 ("1.5E6").
std::string EngText(double value) {
    // Zero and non-finite values have no usable logarithm, so they are written without an
    // exponent.
    if (value == 0 || !std::isfinite(value)) {
        return FloatToText6Trim(value);
    }
    // Rounds down to a multiple of 3, also for negative exponents: 0.02 has log10 of about -1.7, a
    // third of that floors to -1, so the exponent is -3 and the mantissa 20.
    const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3)) * 3;
    const std::string mantissa = FloatToText6Trim(value / std::pow(10.0, exponent));
    return exponent == 0 ? mantissa : mantissa + "E" + std::to_string(exponent);
}

// Having no mode counts as index 0, so arrays indexed by mode can be used before a mode was
// chosen.
int ModeIndex(TSpeedMode mode) {
    return mode == TSpeedMode::None ? 0 : static_cast<int>(mode);
}

// Accepts null and items without a bean; both are passed over.
void MarkBeanForCheck(TInspItem* item) {
    if (TBean* const bean = item != nullptr ? TBean::GetItemBean(item) : nullptr) {
        bean->SetNeedsCheck(true);
    }
}

} // namespace

// --- conversions ---------------------------------------------------------------------------------

TExtended XtalToClockRatio(double clockMhz, double xtalMhz) {
    // With either frequency unknown the ratio falls back to 1, which also keeps the callers that
    // divide by it away from zero. Otherwise an 8 MHz crystal with a 4 MHz clock gives 2.
    if (clockMhz == 0 || xtalMhz == 0) {
        return 1;
    }
    return static_cast<double>(static_cast<TExtended>(xtalMhz) / clockMhz);
}

// At a clock of 8 MHz, 10 microseconds become 80 ticks, a frequency of 2 MHz becomes 4 ticks and
// 1000 Hz becomes 8000 ticks. With a 16 MHz crystal the ratio is 2, so 100 crystal periods become
// 50 ticks.
TExtended TimingValueToTicks(std::uint8_t kind, TExtended value, double clockMhz, double xtalMhz) {
    // Must come before the switch because several kinds divide by the value. Negative values end
    // here too, and so does a tiny value of an unknown kind, which therefore does not throw.
    if (value < 1e-9L) {
        return 0;
    }
    const TExtended c = clockMhz;
    switch (kind) {
    case TimingSource::Microseconds:
        return value * c;
    case TimingSource::Megahertz:
        return c / value;
    case TimingSource::CrystalPeriods:
        return value / XtalToClockRatio(clockMhz, xtalMhz);
    case TimingSource::Hertz:
    case TimingSource::HertzAlias:
        return c * 1'000'000 / value;
    default:
        throw std::runtime_error(std::string(UnknownTimingSource));
    }
}

// The inverse of TimingValueToTicks: at 8 MHz, 80 ticks are 10 microseconds again. Where the
// divisor is zero, or the clock is below 1e-9 MHz, the result is 0 instead of an infinity.
double TimingTicksToValue(std::uint8_t kind, TExtended ticks, double clockMhz, double xtalMhz) {
    const TExtended c = clockMhz;
    switch (kind) {
    case TimingSource::Microseconds:
        return clockMhz < 1e-9 ? 0 : static_cast<double>(ticks / c);
    case TimingSource::Megahertz:
        return ticks == 0 ? 0 : static_cast<double>(c / ticks);
    case TimingSource::CrystalPeriods:
        return static_cast<double>(ticks * XtalToClockRatio(clockMhz, xtalMhz));
    case TimingSource::Hertz:
    case TimingSource::HertzAlias:
        return ticks == 0 ? 0 : static_cast<double>(c * 1'000'000 / ticks);
    default:
        throw std::runtime_error(std::string(UnknownTimingSource));
    }
}

// Looks for the whole multiple of period nearest to Wanted that lies within Low to High. With
// period 100, Wanted 250, Low 240 and High 310, the quotient 2.5 rounds to 2; 200 is below Low, so
// 3 is tried and 300 fits. Divider and Achieved are written only on success, so after a failure
// they still hold what the caller had there.
TRtiFit FitRtiMultiple(TExtended period, TTimingRequirementPlace& place) {
    place.Prescaler = 0;
    place.Ratio = 0;
    place.Satisfied = false;
    // Halves go to the even neighbour, as the default rounding mode does.
    const TExtended rounded = std::nearbyint(place.Wanted / period);
    // Decided before the conversion: a huge wanted value has no integer multiple to convert to.
    if (!(rounded <= RtiMultiples)) {
        return TRtiFit::TooBig;
    }
    // A hugely negative wanted value is held within the integer's range; it still fails below.
    constexpr TExtended Lowest = -4'611'686'018'427'387'904.0L; // -2^62
    auto m = static_cast<std::int64_t>(std::max(rounded, Lowest));
    // A multiple of 0 is raised to 1, and a result below Low gets one step up. Rounding is at most
    // half a period off, so a second step would only move further from Wanted. At 256 there is no
    // step, and a value still below Low fails the range check.
    if (m == 0 || (m < RtiMultiples && static_cast<TExtended>(m) * period < place.Low)) {
        ++m;
    }
    if (m > RtiMultiples) {
        return TRtiFit::TooBig;
    }
    const TExtended achieved = static_cast<TExtended>(m) * period;
    if (achieved < place.Low || achieved > place.High) {
        return TRtiFit::NotMultiple;
    }
    place.Satisfied = true;
    place.Divider = m;
    place.Achieved = achieved;
    return TRtiFit::Fits;
}

// --- the A/D request of one converter
// -------------------------------------------------------------

int TTimingAD::RequesterIndex(const TInspItem* item) const {
    // Places count from 1, so 0 is free to mean that the item has no place.
    for (int k = 1; k <= Request.RequirementCount && k <= MaxADRequesters; ++k) {
        if (Requester(k) == item) {
            return k;
        }
    }
    return 0;
}

// An item that already has a place gets its values overwritten, so repeated calls use up no
// further places. A new item is appended; when the places are used up, false is returned before
// anything has changed.
bool TTimingAD::SetRequest(TInspItem* item, TExtended wanted, TExtended low, TExtended high) {
    int k = RequesterIndex(item);
    if (k == 0) {
        k = Request.RequirementCount + 1;
        if (k > MaxADRequesters) {
            return false;
        }
        Request.RequirementCount = static_cast<std::uint16_t>(k);
        m_requesters[static_cast<std::size_t>(k - 1)] = item;
    }
    Request.TimingMode = ModeConversionTime;
    Request.At(k).Wanted = wanted;
    Request.At(k).Low = low;
    Request.At(k).High = high;
    // Reset on each change of the requirements, here as in Withdraw.
    Request.Resolution = 0;
    return true;
}

// Returns the requesters that stay, so that the caller can have them rechecked. An item without a
// place changes nothing, and the result is then empty even if others hold places.
std::vector<TInspItem*> TTimingAD::Withdraw(const TInspItem* item) {
    const int k = RequesterIndex(item);
    if (k == 0) {
        return {};
    }
    const int n = Request.RequirementCount;
    // Closes the gap so that the places stay contiguous from 1 to the count. Withdrawing A from A,
    // B, C leaves B in place 1 and C in place 2. Requirement and requester must move together,
    // since an item is tied to its values only by the shared position; result fields are not
    // moved.
    for (int i = k; i < n; ++i) {
        Request.At(i).Wanted = Request.At(i + 1).Wanted;
        Request.At(i).Low = Request.At(i + 1).Low;
        Request.At(i).High = Request.At(i + 1).High;
        m_requesters[static_cast<std::size_t>(i - 1)] = m_requesters[static_cast<std::size_t>(i)];
    }
    m_requesters[static_cast<std::size_t>(n - 1)] = nullptr;
    Request.RequirementCount = static_cast<std::uint16_t>(n - 1);
    Request.Resolution = 0;
    return {m_requesters.begin(), m_requesters.begin() + (n - 1)};
}

// --- conversions at the CPU's clock
// -----------------------------------------------------------------

TExtended TCpu::GetXtalToClockRatio() const {
    return XtalToClockRatio(GetClock(), GetXtal());
}

TExtended TCpu::ValueToTicks(std::uint8_t kind, TExtended value) const {
    return TimingValueToTicks(kind, value, GetClock(), GetXtal());
}

double TCpu::TicksToValue(std::uint8_t kind, TExtended ticks) const {
    return TimingTicksToValue(kind, ticks, GetClock(), GetXtal());
}

// --- speed modes and prescalers
// ---------------------------------------------------------------------

bool TCpu::SetSpeedMode(TSpeedMode mode) {
    if (mode == TSpeedMode::None) {
        return false;
    }
    // The project sets the record's mode to none before it asks for a mode so that the switch is
    // redone and a changed clock source takes effect; a fresh model has no mode yet. Only while
    // both name the mode is there nothing to do.
    const bool recordNamesMode =
        Owner() == nullptr || Owner()->SpeedModeIndex == static_cast<std::uint8_t>(mode);
    if (mode == m_speedMode && recordNamesMode) {
        return true;
    }
    // Built on first use. It has to exist before SwitchPrescalers runs, which does nothing without
    // it.
    if (!m_timingState.AdjustedPrescalers.has_value()) {
        BuildAdjustedPrescalers();
    }
    const std::string text = GetSpeedClockText(mode);
    // A mode that is disabled or has no clock text is refused before the current mode or the
    // owner's record is touched.
    if (!IsSpeedModeEnabled(mode) || text.empty()) {
        return false;
    }
    const std::vector<std::string> sources = GetClockSources();
    // The walk goes from the end, so of several sources with the same text the last one wins.
    for (std::size_t p = sources.size(); p-- > 0;) {
        if (sources[p] != text) {
            continue;
        }
        m_speedMode = mode;
        if (Owner() != nullptr) {
            Owner()->SpeedModeIndex = static_cast<std::uint8_t>(mode);
        }
        // The model counts prescaler positions from 1, so the source at index 2 is selected as 3.
        // The tick clock is read afterwards so that the stored frequency, in MHz, belongs to the
        // new selection.
        ClockSystemPrescalerSet(static_cast<int>(p + 1));
        SetCurrentSpeedFrequency(GetTickClock() / 1'000'000.0);
        break;
    }
    SwitchPrescalers(mode);
    return m_speedMode == mode;
}

// Collects the prescalers whose settings are kept per speed mode.
void TCpu::BuildAdjustedPrescalers() {
    std::vector<std::string> names = ListOrEmpty(FindDevices(
        KeywordFeature("PRESC"), KeywordFeature("PRIORITY") + KeywordFeature("INTERN"), nullptr));
    // When the model lists no devices at all, the table stays unset and the next mode switch tries
    // again. A model that has devices but no matching prescalers gets an empty table, which counts
    // as built.
    if (names.empty() && ListOrEmpty(FindDevices({}, {}, nullptr)).empty()) {
        return;
    }
    auto& table = m_timingState.AdjustedPrescalers.emplace();
    // The instruction clock is added if the search did not already find it, because
    // ReadBackAdjustedPrescalers reports its frequency through this table.
    if (IsDevice(InstructionClock) &&
        std::find(names.begin(), names.end(), InstructionClock) == names.end()) {
        names.emplace_back(InstructionClock);
    }
    for (std::string& name : names) {
        TCpuAdjustedPrescaler entry;
        // -1 stands for no known value in a mode; the read-back writes the same mark when there is
        // no solution.
        entry.Values.fill(-1);
        table.emplace_back(std::move(name), std::move(entry));
    }
}

// The prescaler item of the device: the one named after the device, else after the speed mode
// and the device.
static IPrescalerItem* PrescalerItemOf(const TCpu& cpu, std::string_view device, int mode) {
    // The cast also filters by type: an item that carries the device's name but is no prescaler
    // item does not end the search.
    if (auto* const item = dynamic_cast<IPrescalerItem*>(cpu.FindCpuItem(device))) {
        return item;
    }
    // For mode index 2 and a device named "Tap" the second name tried is "SlowTap".
    const std::string symbol =
        std::string(ModeItemNames[static_cast<std::size_t>(mode)]) + std::string(device);
    return dynamic_cast<IPrescalerItem*>(cpu.FindCpuItem(symbol));
}

// Applies the settings of the prescaler items to the model for the given mode. Devices without an
// item are passed over, so their state in the model stays as it was.
void TCpu::SwitchPrescalers(TSpeedMode mode) {
    if (!m_timingState.AdjustedPrescalers.has_value()) {
        return;
    }
    const auto& table = *m_timingState.AdjustedPrescalers;
    for (auto entry = table.rbegin(); entry != table.rend(); ++entry) {
        const std::string& device = entry->first;
        TDeviceFeatureSet features;
        GetDeviceFeatures(device, features);
        // Either of the two features is enough to leave the device out.
        if (features.Intersects(KeywordFeature("SYSPRESC") + KeywordFeature("INTERN"))) {
            continue;
        }
        IPrescalerItem* const item = PrescalerItemOf(*this, device, ModeIndex(mode));
        if (item == nullptr) {
            continue;
        }
        // Items with an extra selection are joined to another prescaler instead of being given a
        // value, so none of them reaches PrescalerSet below.
        if (item->HasExtraSelection()) {
            if (item->HoldsSelection()) {
                continue;
            }
            const std::string text = item->SelectionText();
            // The text for automatic selection removes the join; any other text is taken as the
            // selection to join with.
            if (text == AutoSelectedPrescaler) {
                (void)PrescalerJoinClear(item->ExtraSelectPrescaler(), device);
            } else {
                (void)PrescalerJoinSet(text, item->ExtraSelectPrescaler(), device);
            }
            continue;
        }
        // A value outside the 32-bit range is refused by the model like any other bad value.
        if (!PrescalerSet(device, this, item->GetPrescalerValue())) {
            DeviceOwner().AddError(0, "Error during setting prescaler");
        }
    }
}

// Stores the value under the current speed mode. A name without a prescaler item is ignored, so
// callers need not check for one first.
void TCpu::SetPrescalerItemValue(std::string_view name, std::string_view value) {
    const int mode = ModeIndex(m_speedMode);
    if (IPrescalerItem* const item = PrescalerItemOf(*this, name, mode)) {
        item->SetAdjustedValue(mode, value);
    }
}

bool TCpu::CheckInheritedTiming(bool flag) {
    // The result of the base class is kept and returned as it is; the steps that follow only
    // publish solved values and cannot turn it into a failure. The read-back must come before the
    // symbols are defined, as these are built from the values it stores.
    const bool result = TBean::CheckInheritedTiming(flag);
    ReadBackAdjustedPrescalers();
    const TPllSettings pll = GetPLLSettings();
    SetPrescalerItemValue("KS_PLLMultiply", std::to_string(pll.multiplier));
    SetPrescalerItemValue("KS_PLLDivide", std::to_string(pll.divider));
    // Templates read the values just found; the registers did not move, so they stay as the
    // CPU symbols defined them.
    DefinePrescalerSymbols(false);
    return result;
}

void TCpu::ReadBackAdjustedPrescalers() {
    if (!m_timingState.AdjustedPrescalers.has_value()) {
        return;
    }
    // Only the slot of the current mode is refreshed; the values of the other modes stay as they
    // were last read.
    const auto mode = static_cast<std::size_t>(ModeIndex(m_speedMode));
    auto& table = *m_timingState.AdjustedPrescalers;
    for (auto entry = table.rbegin(); entry != table.rend(); ++entry) {
        std::int64_t value = -1;
        std::int64_t second = 0;
        double ratio = 0;
        double achieved = 0;
        // The call may have written to value before failing, so the mark is set again.
        if (!GetTimingSolution(entry->first, value, second, ratio, achieved)) {
            value = -1;
        }
        entry->second.Values[mode] = value;
        // For ordinary prescalers the clock source name is kept and also passed to the item. The
        // instruction clock has no such name here and gets its frequency as text instead.
        if (entry->first != InstructionClock) {
            std::string text;
            GetDeviceClockSourceName(entry->first, text);
            entry->second.Texts[mode] = text;
            SetPrescalerItemValue(entry->first, text);
            continue;
        }
        // The second result is read as a frequency in Hz and written in MHz: 8000000 gives "8",
        // while 500 gives 0.0005 and so an exponent of -6. A value of zero becomes the undefined
        // text.
        const double hz = static_cast<double>(second);
        entry->second.Texts[mode] =
            hz > 1e-6 ? EngText(hz / 1'000'000) : std::string(UndefinedText);
    }
}

// --- device timing
// ------------------------------------------------------------------------------------

TInspItem* TCpu::RequesterItem() {
    // Created once and then kept, because SetDeviceTiming recognises the CPU's own requests by
    // comparing this pointer.
    if (m_timingState.Requester == nullptr) {
        m_timingState.Requester = std::make_unique<TStrgItem>(nullptr);
    }
    return m_timingState.Requester.get();
}

// Sorts requests by who handles them: other timings go straight to the model, while conversion
// times are gathered per converter until RequestADTimings passes them on. For those, true means
// that the request was accepted, not that it can be met.
bool TCpu::SetDeviceTiming(std::string_view device, TInspItem* item, TTimingRequest& request) {
    // A shared device is not set from here; whether the request suits it is decided in
    // GetActualTiming.
    if (HasSharedDeviceEntry(device)) {
        return true;
    }
    // Requests made with the CPU's own item must reach the model directly, or they would be
    // gathered again as if a bean had asked.
    if (request.TimingMode != ModeConversionTime || item == RequesterItem()) {
        return TimingAdvancedSet(device, item, request);
    }
    // A conversion request without requirements withdraws the item's earlier one, and UseDivider
    // decides whether the item is still registered with the converter.
    if (request.RequirementCount == 0) {
        WithdrawADTimingRequest(device, item, request.UseDivider);
        return true;
    }
    const auto* const timing = dynamic_cast<const IADConversionTimingItem*>(item);
    const int prescaler = timing != nullptr ? ADPrescalerNumber(timing->ADPrescalerSelection()) : 0;
    (void)NotifyADRequest(device, item != nullptr ? TBean::GetItemBean(item) : nullptr, prescaler);
    // Only the first requirement is used, since an item holds one place per converter.
    return SetADTiming(device, item, static_cast<double>(request.At(1).Wanted),
                       static_cast<double>(request.At(1).Low),
                       static_cast<double>(request.At(1).High), prescaler);
}

int ADPrescalerNumber(std::string_view selection) {
    // Text that is no number, such as the name of an automatic choice, gives 0. "255" is accepted,
    // while "256" and "-1" throw.
    const std::optional<std::int64_t> number = TryStrToInt64(selection);
    if (!number.has_value()) {
        return 0;
    }
    // The number travels to the model as one byte.
    if (*number < 0 || *number > 255) {
        throw std::runtime_error("Range check error");
    }
    return static_cast<int>(*number);
}

// Takes no part in the request; SetDeviceTiming ignores the answer.
bool TCpu::NotifyADRequest(std::string_view, TComp*, int) {
    return false;
}

// Registering goes through the withdrawal: it can note the item as a user of the converter and at
// the same time drops any conversion time the item asked for before.
void TCpu::AddADTimingRequest(std::string_view device, TInspItem* item, bool registerItem) {
    WithdrawADTimingRequest(device, item, registerItem);
}

void TCpu::GetTimingFeatures(std::string_view device, TDeviceFeatureSet& features) const {
    // Shared devices get a fixed feature set, and the model is not asked about them.
    if (HasSharedDeviceEntry(device)) {
        features = TDeviceFeatureSet{FeatT_FREE, FeatPinMark};
        return;
    }
    GetDeviceFeatures(device, features);
}

// The period of the shared device's RTI in ticks of the current speed mode; nullopt when the
// sharing bean's shared-resource item has no timing item. Throws "Shared res item" when the
// sharing bean has no shared-resource item.
std::optional<TExtended> TCpu::SharedRtiPeriod(std::string_view device) const {
    ISharedResourceItem* const shared = SharedItemOf(device);
    if (shared == nullptr) {
        throw std::runtime_error("Shared res item");
    }
    const auto* const source = dynamic_cast<const IRtiPeriodSource*>(shared);
    if (source == nullptr) {
        return std::nullopt;
    }
    return source->TotalTicks(ModeIndex(m_speedMode));
}

// Finds the bean by its device name, ignoring case; the first match wins and null is returned when
// no bean matches.
static TComp* SharingBean(const TCpu& cpu, std::string_view device) {
    for (std::size_t i = 0; i < cpu.SharedDeviceCount(); ++i) {
        TComp* const bean = cpu.GetSharedDeviceBean(i);
        if (bean != nullptr && SameText(bean->GetDeviceName(), device)) {
            return bean;
        }
    }
    return nullptr;
}

// Asks the model first and turns to the shared RTI only when the model has no set to offer. A null
// result does not always come with a message: for a name that is neither shared nor a device, or a
// sharing item without a period, message stays as the caller passed it.
std::unique_ptr<TValueIntervalSet>
TCpu::SetSharedRTITiming(std::string_view name, const TDeviceFeatureSet& kinds,
                         const std::array<std::int64_t, 4>& values, std::string& message) {
    if (auto set =
            EvaluateDeviceTiming(name, kinds, values[0], values[1], values[2], values[3], 0)) {
        SortIntervalSet(set.get());
        return set;
    }
    if (!HasSharedDeviceEntry(name)) {
        if (IsDevice(name)) {
            message = "Error in source CPU clock" + GetSpeedModeSuffix();
        }
        return nullptr;
    }
    const TComp* const bean = SharingBean(*this, name);
    // The period is meaningful only while the sharing bean is enabled in the current speed mode.
    if (bean == nullptr || !bean->IsSpeedModeEnabled(ModeIndex(m_speedMode))) {
        message = "Shared RTI is disabled" + GetSpeedModeSuffix();
        return nullptr;
    }
    const std::optional<TExtended> period = SharedRtiPeriod(name);
    if (!period.has_value()) {
        return nullptr;
    }
    if (*period <= 0) {
        message = "Error in RTI timing setting";
        return nullptr;
    }
    auto set = std::make_unique<TValueIntervalSet>();
    // Offers each whole multiple up to the limit: a period of 100 ticks gives 100, 200 and so on
    // up to 25600, the same grid on which FitRtiMultiple accepts values.
    set->Append(TInterval(*period, *period * RtiMultiples, *period));
    set->SetSorted(true);
    return set;
}

// A compare channel counts on the clock its main timing chose, so its values lie on that grid;
// the counter's limits bound the counts.
std::unique_ptr<TValueIntervalSet> TCpu::GetDependentTimingValues(std::string_view device,
                                                                  const TDeviceFeatureSet& features,
                                                                  std::int64_t maxCount,
                                                                  std::int64_t minCount,
                                                                  TExtended ticksPerCount) const {
    // The negated comparison also refuses a tick count that is not a number.
    if (!IsDevice(device) || !(ticksPerCount > 0)) {
        return nullptr;
    }
    TDeviceFeatureSet own;
    GetDeviceFeatures(device, own);
    // A device with a compare register writes its timer values through it.
    if (own.Contains(FeatW_CON)) {
        own.Include(FeatTIMER);
    }
    // All requested features must be present; a partial match gives no values.
    if (!features.IsSubsetOf(own)) {
        return nullptr;
    }
    // A negative minimum means none was given and becomes 1, whereas 0 is kept. A maximum of 0 or
    // less becomes 65535.
    const std::int64_t low = minCount < 0 ? 1 : minCount;
    const std::int64_t high = maxCount > 0 ? maxCount : DefaultCounterMaxCount;
    if (low > high) {
        return nullptr;
    }
    auto set = std::make_unique<TValueIntervalSet>();
    // With 8 ticks per count, no minimum and a maximum of 100, the values run from 8 to 800 in
    // steps of 8.
    set->Append(TInterval(static_cast<TExtended>(low) * ticksPerCount,
                          static_cast<TExtended>(high) * ticksPerCount, ticksPerCount));
    set->SetSorted(true);
    return set;
}

// Fills the request with what was achieved and tells whether it was met. Conversion times come
// from the converter's common request, ordinary devices from the model, and shared devices are
// worked out here from the sharing bean's period.
bool TCpu::GetActualTiming(TInspItem* item, std::string_view device, TTimingRequest& request,
                           int runtime) {
    if (request.TimingMode == ModeConversionTime) {
        (void)GetADTimingResult(device, item, request);
        return request.At(1).Satisfied;
    }
    if (!HasSharedDeviceEntry(device)) {
        if (runtime == TTotalTiming::FromInterval && request.TimingMode == ModeFreeRunTimer) {
            ItemError(item, "Timer \"" + std::string(device) +
                                "\" (free-run) cannot be used for runtime setting within given "
                                "interval");
        }
        return GetTimingResult(device, request);
    }
    if (runtime != TTotalTiming::FixedValue) {
        ItemError(item, "Shared RTI cannot be used for runtime settings");
        return true;
    }
    const int mode = ModeIndex(m_speedMode);
    const TComp* const sharing = SharingBean(*this, device);
    if (sharing == nullptr || !sharing->IsSpeedModeEnabled(mode)) {
        // The error is raised only if the item's own bean is enabled in this mode. If that bean is
        // disabled too, the timing is not needed and false is returned without a report.
        const TBean* const own = item != nullptr ? TBean::GetItemBean(item) : nullptr;
        if (own != nullptr && own->IsSpeedModeEnabled(mode)) {
            ItemError(item, "Shared RTI is disabled" + GetSpeedModeSuffix());
        }
        return false;
    }
    const std::optional<TExtended> period = SharedRtiPeriod(device);
    if (!period.has_value() || *period <= 0) {
        ItemError(item, "Impossible to set timing because of shared RTI");
        return false;
    }
    // Checked before the loop because the requirement count is used to index the places.
    if (!request.FitsRecord()) {
        throw std::runtime_error("Range check error");
    }
    // Stops at the first requirement that does not fit. Earlier places then already hold their
    // results, and later ones have not been touched.
    for (int k = 1; k <= request.RequirementCount; ++k) {
        switch (FitRtiMultiple(*period, request.At(k))) {
        case TRtiFit::Fits:
            continue;
        case TRtiFit::TooBig:
            ItemError(item,
                      "Timing is incompatible with shared RTI timing, requested period too big");
            return false;
        case TRtiFit::NotMultiple:
            ItemError(item, "Timing is incompatible with shared RTI timing, requested period is "
                            "not a multiple of RTI period");
            return false;
        }
    }
    return true;
}

// --- A/D conversion requests ---------------------------------------------------------------------

TTimingAD* TCpu::FindADRequest(std::string_view device) const {
    const auto& store = m_timingState.ADRequests;
    // Device names are compared exactly here, unlike in SharingBean.
    const auto entry = std::find_if(store.begin(), store.end(),
                                    [device](const auto& e) { return e.first == device; });
    return entry != store.end() ? entry->second.get() : nullptr;
}

bool TCpu::SetADTiming(std::string_view device, TInspItem* item, double conversionTime,
                       double lowerBound, double upperBound, int) {
    // The comparison also catches a value that is not a number. A refused request still withdraws
    // the item's earlier one, so no outdated time stays in force, and the item remains registered.
    if (!(conversionTime > 0)) {
        ItemError(item, "Requested conversion time is zero");
        WithdrawADTimingRequest(device, item, true);
        return false;
    }
    // The wanted time must lie within its own bounds, ends included: 10 with bounds 9 and 11
    // passes, 10 with bounds 11 and 12 does not.
    if (upperBound < lowerBound || lowerBound > conversionTime || conversionTime > upperBound) {
        ItemError(item, "Internal error in requested conversion precision interval");
        WithdrawADTimingRequest(device, item, true);
        return false;
    }
    TTimingAD* ad = FindADRequest(device);
    if (ad == nullptr) {
        // The request is held by pointer, so ad stays valid when the store grows and moves its
        // entries.
        ad = m_timingState.ADRequests
                 .emplace_back(std::string(device), std::make_unique<TTimingAD>())
                 .second.get();
    }
    // Fails only for a new item when the places are taken by others; an item that already has a
    // place can always update it.
    if (!ad->SetRequest(item, conversionTime, lowerBound, upperBound)) {
        ItemError(item, "Internal error: Too many A/D timing requests");
        return false;
    }
    return true;
}

// Leaves both number arguments as the caller passed them.
bool TCpu::SetADPrescaler(TComp*, std::string_view, std::uint32_t&, std::uint32_t&,
                          const TTimingRequest&) {
    return false;
}

bool TCpu::GetBaudPrescalerParts(std::string_view, TBaudPrescalerParts&) const {
    return false;
}

// No value at all, as distinct from an empty list of parameters.
std::optional<std::vector<TDeviceParameter>> TCpu::GetDeviceParameters(std::string_view) const {
    return std::nullopt;
}

// Takes the item's conversion time out of one converter's request, or out of all of them for "*".
// With flag set, the item is also noted as registered, which HasOtherADRequesters counts even when
// no time was asked for.
void TCpu::WithdrawADTimingRequest(std::string_view device, TInspItem* item, bool flag) {
    auto& store = m_timingState.ADRequests;
    std::vector<TTimingAD*> handled;
    if (TTimingAD* const ad = FindADRequest(device)) {
        handled.push_back(ad);
    } else if (device == "*" && !store.empty()) {
        for (auto entry = store.rbegin(); entry != store.rend(); ++entry) {
            handled.push_back(entry->second.get());
        }
    } else {
        // A converter without an entry has nothing to withdraw, so an entry is created just to
        // hold the registration; its request has no requirements.
        if (flag) {
            auto created = std::make_unique<TTimingAD>();
            created->RegisteredItems.push_back(item);
            store.emplace_back(std::string(device), std::move(created));
        }
        return;
    }
    for (TTimingAD* const ad : handled) {
        if (flag) {
            ad->RegisteredItems.push_back(item);
        }
        // The converter has one setting for all its requesters, so those who stay must be checked
        // again once the set of requirements changes.
        for (TInspItem* const remaining : ad->Withdraw(item)) {
            MarkBeanForCheck(remaining);
        }
    }
}

std::int32_t TCpu::GetADTimingResult(std::string_view device, TInspItem* item,
                                     TTimingRequest& request) {
    const TTimingAD* const ad = FindADRequest(device);
    // Returns 0 and leaves the request untouched when there is nothing to read.
    if (ad == nullptr || request.RequirementCount == 0 || ad->Request.RequirementCount == 0) {
        return 0;
    }
    int k = 0;
    for (int i = std::min<int>(ad->Request.RequirementCount, MaxADRequesters); i >= 1; --i) {
        if (ad->Requester(i) == item) {
            k = i;
            break;
        }
    }
    // The converter has a request, but this item is not part of it, so no place can be read.
    if (k == 0) {
        throw std::runtime_error("Unknown device");
    }
    // The model solves its own copy of the converter's request, so the results of place k are
    // read from there; the store keeps only what was asked. A copy that differs from the store
    // is a request the model was not handed since: nothing of it was solved for this item.
    TTimingRequest solved;
    (void)GetTimingResult(device, solved);
    const TTimingRequirementPlace& asked = ad->Request.At(k);
    const bool current = solved.TimingMode == ModeConversionTime &&
                         solved.RequirementCount == ad->Request.RequirementCount &&
                         solved.At(k).Wanted == asked.Wanted && solved.At(k).Low == asked.Low &&
                         solved.At(k).High == asked.High;
    // The fields of a fresh place overwrite the caller's results, so a request that was not solved
    // does not keep figures from an earlier run.
    const TTimingRequirementPlace unsolved;
    const TTimingRequirementPlace& from = current ? solved.At(k) : unsolved;
    // The item holds place k among all requesters, but its own request has a single requirement,
    // so the results go into place 1.
    TTimingRequirementPlace& to = request.At(1);
    to.Prescaler = from.Prescaler;
    to.Achieved = from.Achieved;
    to.Ratio = from.Ratio;
    to.Divider = from.Divider;
    to.Satisfied = from.Satisfied;
    // The request has already been filled when this throws; only the narrowed return value is
    // affected.
    if (from.Prescaler < INT32_MIN || from.Prescaler > INT32_MAX) {
        throw std::runtime_error("Range check error");
    }
    return static_cast<std::int32_t>(from.Prescaler);
}

// Hands each gathered request to the model. CheckADTimings has to follow, as it reads the outcome
// and frees the converters allocated here.
void TCpu::RequestADTimings() {
    TInspItem* const requester = RequesterItem();
    // Clears errors of an earlier run, which would otherwise trigger the check after each request.
    requester->clearError();
    auto& store = m_timingState.ADRequests;
    for (auto entry = store.rbegin(); entry != store.rend(); ++entry) {
        TTimingAD& ad = *entry->second;
        std::uint16_t state = 0;
        // A converter that nobody owns is allocated by the CPU for the time of the solving. The
        // mark makes sure that only such converters are released later, not those held by a bean.
        if (GetDeviceOwner(entry->first, state) == nullptr) {
            ResourceUse(entry->first, this);
            ad.AllocatedByCpu = true;
        }
        // An entry that merely holds registrations has no requirements and is sent without a
        // timing mode.
        ad.Request.TimingMode = ad.Request.RequirementCount > 0 ? ModeConversionTime : 0;
        (void)TimingAdvancedSet(entry->first, requester, ad.Request);
        if (requester->hasError()) {
            throw std::runtime_error("Unexpected error");
        }
    }
}

bool TCpu::CheckADTimings() {
    bool ok = true;
    auto& store = m_timingState.ADRequests;
    for (auto entry = store.rbegin(); entry != store.rend(); ++entry) {
        TTimingAD& ad = *entry->second;
        TTimingRequest result;
        if (!GetTimingResult(entry->first, result)) {
            ok = false;
            // A failed solution concerns all requesters of the converter. Items that already show
            // an error keep it, since it may say more than this general text.
            for (int k = std::min<int>(ad.Request.RequirementCount, MaxADRequesters); k >= 1; --k) {
                TInspItem* const item = ad.Requester(k);
                if (item != nullptr && !item->hasError()) {
                    item->setError("Error in automatic timing setting caused by another bean" +
                                   GetSpeedModeSuffix());
                }
            }
        }
        // Done whether or not the solution succeeded, so the converter does not stay allocated
        // after a failure.
        if (ad.AllocatedByCpu) {
            ResourceRelease(entry->first);
            ad.AllocatedByCpu = false;
        }
    }
    return ok;
}

std::vector<TADRequesters> TCpu::GetADRequesters() {
    std::vector<TADRequesters> records;
    for (const auto& [converter, ad] : m_timingState.ADRequests) {
        TADRequesters& record = records.emplace_back();
        record.Converter = converter;
        TTimingRequest result;
        // If the result cannot be read, the requesters are still listed, each as not met.
        const bool read = GetTimingResult(converter, result) && result.FitsRecord();
        const int count = std::min<int>(ad->Request.RequirementCount, MaxADRequesters);
        for (int k = 1; k <= count; ++k) {
            // The model's copy may hold fewer places than the store, so k is checked against its
            // count before the place is read.
            const bool met = read && k <= result.RequirementCount && result.At(k).Satisfied;
            record.Requesters.push_back({ad->Requester(k), met});
        }
    }
    return records;
}

void TCpu::ClearADTimingRequests() {
    auto& store = m_timingState.ADRequests;
    while (!store.empty()) {
        // An empty request replaces the one in the model before the entry goes. The entry supplies
        // the device name, so it can be removed only afterwards.
        TTimingRequest none;
        (void)TimingAdvancedSet(store.back().first, RequesterItem(), none);
        store.pop_back();
    }
}

bool TCpu::HasOtherADRequesters(std::string_view device, const TInspItem* item) const {
    const TTimingAD* const ad = FindADRequest(device);
    if (ad == nullptr) {
        return false;
    }
    // An item that is registered counts as a user even if it has not asked for a conversion time
    // yet.
    const bool otherRegistered = std::any_of(ad->RegisteredItems.begin(), ad->RegisteredItems.end(),
                                             [item](const TInspItem* i) { return i != item; });
    if (otherRegistered) {
        return true;
    }
    for (int k = 1; k <= ad->Request.RequirementCount && k <= MaxADRequesters; ++k) {
        if (ad->Requester(k) != item) {
            return true;
        }
    }
    return false;
}

// --- foreign clock users
// ---------------------------------------------------------------------------

bool TCpu::SetForeignClockUser(std::string_view clockedDevice, std::string_view clockDevice,
                               TInspItem* item, std::int32_t secondValue, std::int32_t firstValue) {
    // Users are listed under the device that supplies the clock. That device is taken when its
    // first user arrives; the entry outlives its last user, so an empty list also means that the
    // device must be taken again.
    auto entry = m_foreignClockUsers.find(clockDevice);
    if (entry == m_foreignClockUsers.end()) {
        entry =
            m_foreignClockUsers.emplace(std::string(clockDevice), std::vector<TForeignClockUser>())
                .first;
        ResourceUse(clockDevice, this);
    } else if (entry->second.empty()) {
        ResourceUse(clockDevice, this);
    }
    auto& users = entry->second;
    // A user is identified by its item alone, so an item that turns to another clocked device
    // changes its entry instead of getting a second one.
    const auto user = std::find_if(users.begin(), users.end(),
                                   [item](const TForeignClockUser& u) { return u.Item == item; });
    bool changed = true;
    if (user == users.end()) {
        // The newest user goes to the front, where later searches meet it first. The entry stores
        // the first value before the second, the reverse of the parameter order.
        users.insert(users.begin(), {item, std::string(clockedDevice), firstValue, secondValue});
    } else if (user->ClockedDevice != clockedDevice || user->FirstValue != firstValue ||
               user->SecondValue != secondValue) {
        user->ClockedDevice = clockedDevice;
        user->FirstValue = firstValue;
        user->SecondValue = secondValue;
    } else {
        // An unchanged entry starts no checks; a check that called back in here with the same
        // values would otherwise set off another round.
        changed = false;
    }
    if (changed) {
        // A check may add or drop users, so the walk goes over a copy.
        const std::vector<TForeignClockUser> chain = users;
        for (const TForeignClockUser& u : chain) {
            if (u.Item != nullptr) {
                u.Item->checkIt_Ex();
            }
        }
    }
    // The model is set only while this item agrees with the other users. On a conflict the entry
    // is kept, but the clock setting in the model stays as it was.
    if (IsForeignClockCompatible(clockDevice, item)) {
        // The clock device feeds the clocked one: the model takes the clock first.
        (void)ForeignClockSet(clockDevice, clockedDevice, secondValue, firstValue);
    }
    return true;
}

bool TCpu::RemoveForeignClockUser(std::string_view clockedDevice, std::string_view clockDevice,
                                  TInspItem* item) {
    const auto entry = m_foreignClockUsers.find(clockDevice);
    if (entry == m_foreignClockUsers.end()) {
        return true;
    }
    auto& users = entry->second;
    const auto user = std::find_if(users.begin(), users.end(),
                                   [item](const TForeignClockUser& u) { return u.Item == item; });
    const bool removed = user != users.end();
    if (removed) {
        users.erase(user);
        for (const TForeignClockUser& u : users) {
            MarkBeanForCheck(u.Item);
        }
    }
    // Another user may still need the same clocked device. Its values then replace those of the
    // removed one; otherwise the connection is released, and with the last user the clock device
    // itself.
    const auto same = std::find_if(users.begin(), users.end(), [&](const TForeignClockUser& u) {
        return u.ClockedDevice == clockedDevice;
    });
    if (same != users.end()) {
        (void)ForeignClockSet(clockDevice, clockedDevice, same->SecondValue, same->FirstValue);
    } else if (removed) {
        ForeignClockRelease(clockDevice, clockedDevice);
        if (users.empty()) {
            ResourceRelease(clockDevice);
        }
    }
    if (removed) {
        // The checks run after the model was updated or released, so the remaining users see the
        // new state.
        const std::vector<TForeignClockUser> chain = users;
        for (const TForeignClockUser& u : chain) {
            if (u.Item != nullptr) {
                u.Item->checkIt_Ex();
            }
        }
    }
    return true;
}

// Tells whether the item's values agree with those of all other users of the clock device. An
// unknown clock device or an item that is not listed conflicts with nobody.
bool TCpu::IsForeignClockCompatible(std::string_view clockDevice, const TInspItem* item) const {
    const auto entry = m_foreignClockUsers.find(clockDevice);
    if (entry == m_foreignClockUsers.end()) {
        return true;
    }
    const auto& users = entry->second;
    const auto own = std::find_if(users.begin(), users.end(),
                                  [item](const TForeignClockUser& u) { return u.Item == item; });
    if (own == users.end()) {
        return true;
    }
    return std::none_of(users.begin(), users.end(), [&](const TForeignClockUser& u) {
        // A first value of -1 and a second value of 0 mean no demand and agree with anything. An
        // item with 3 and 0 suits a user with 3 and 500, but not one with 4 and 0. The item's own
        // entry is compared as well and never differs from itself.
        const bool firstDiffers =
            u.FirstValue != own->FirstValue && u.FirstValue != -1 && own->FirstValue != -1;
        const bool secondDiffers =
            u.SecondValue != own->SecondValue && u.SecondValue != 0 && own->SecondValue != 0;
        return firstDiffers || secondDiffers;
    });
}

// --- the data-driven model's reports of the timing build ---------------------------------------

void TCpuModel::TTimingHost::CpuError(std::string_view message) {
    m_model.DeviceOwner().AddError(0, message);
}

void TCpuModel::TTimingHost::TimingMessage(std::string_view text) {
    // Without an owner there is no error report to write to, and the message is dropped.
    if (m_model.Owner() != nullptr) {
        m_model.Owner()->ErrorReport().AddGroupMessage(mfError, TimingSettingsGroup, text);
    }
}

void TCpuModel::TTimingHost::DeviceReport(IDeviceOwner* bean, std::string_view device,
                                          std::string_view names, std::string_view message) {
    // A bean that cannot be resolved to a TBean must not swallow the report, so the CPU model
    // stands in as its target.
    auto* target = dynamic_cast<TBean*>(m_model.BeanOf(bean));
    if (target == nullptr) {
        target = &m_model;
    }
    std::string text(names);
    (void)target->ReportResourceMessage(6, device, text, message);
}

std::string TCpuModel::TTimingHost::SpeedModeSuffix() const {
    return m_model.GetSpeedModeSuffix();
}

} // namespace ds
