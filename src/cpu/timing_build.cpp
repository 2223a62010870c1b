/*
 * Takes the timing requests of devices, has the prescaler tree solve them together and gives the
 * results back. TimingAdvancedSet checks a request and stores it in its device. TimingBuild then
 * solves from the system prescaler down, compares the periods of PWM channels that share a
 * counter, and reports failures through the host. GetTimingResult and GetTimingSolution read what
 * the solvers left in the devices, so they depend on a finished build. The evaluation methods ask
 * which values are possible for a device, and the foreign clock methods keep the lists of devices
 * that a channel feeds.
 */
#include "cpu/timing_build.h"

#include "cpu/cpu_internal.h"
#include "cpu/cpu_model_core.h"
#include "cpu/model_clocks.h"
#include "devices/ad_devices.h"
#include "devices/ccf_device.h"
#include "devices/i_device_owner.h"
#include "devices/prescaler_device.h"
#include "devices/serial_device.h"
#include "devices/simple_timing_device.h"
#include "devices/timer_device.h"
#include "devices/timing_request.h"
#include "devices/value_interval_set.h"
#include "foundation/text_utils.h"
#include "items/insp_item.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ds {

ITimingBuildHost::~ITimingBuildHost() = default;

namespace {

constexpr std::uint8_t ModeNone = 0;
constexpr std::uint8_t ModePwmOutput = 11;
// TimingAdvancedSet refuses this mode and all higher ones. Modes 13 and 14 mark the records in a
// clock's FedRequests, and 15 marks a clock that has users but no request of its own.
constexpr std::uint8_t ModeRefused = 12;
constexpr std::uint8_t ModeUserPlain = 13;
constexpr std::uint8_t ModeUserStated = 14;
constexpr std::uint8_t ModeClocksOnly = 15;
// These values belong to SharingMode, a field separate from TimingMode, although some of the
// numbers coincide with the modes above.
constexpr std::uint8_t ClockSharingNone = 0;
constexpr std::uint8_t ClockSharingFed = 12;
constexpr std::uint8_t ClockSharingClocks = 13;
constexpr std::uint8_t ClockSharingClocksStated = 14;

// A keyword text that cannot be parsed stops a build with assertions; without them it yields an
// empty set.
TDeviceFeatureSet Kw(std::string_view keywords) {
    const std::optional<TDeviceFeatureSet> set = ParseFeatureKeywords(keywords);
    assert(set.has_value() && "the keywords are the table's own");
    return set.value_or(TDeviceFeatureSet{});
}

std::string DeviceText(std::string_view name, std::string_view rest) {
    return "Device " + QuotedText(name) + std::string(rest);
}

// The stored copy keeps its sharing mode: the caller's record learns it before the copy.
void Store(TTimingRequest& stored, TTimingRequest& request) {
    // This order matters: copying first would overwrite the stored mode, and a device fed by a
    // foreign clock would lose that mark with its next request. The caller's record is changed as
    // well.
    request.SharingMode = stored.SharingMode;
    stored = request;
}

bool IsTimedUniversal(const TDevHierarchy* device) {
    return dynamic_cast<const TSimpleTimingDevice*>(device) != nullptr;
}

// The request record a device keeps; nullptr for a device without one.
TTimingRequest* StoredRequest(TDevHierarchy* device) {
    // A null device fails each cast and ends in nullptr, which CheckPwmCounter relies on. The
    // pointer refers into the device, so writing through it changes the device's own request.
    if (auto* const ccf = dynamic_cast<TCCFDevice*>(device)) {
        return &ccf->Request;
    }
    if (auto* const serial = dynamic_cast<TSerialDevice*>(device)) {
        return &serial->Request;
    }
    if (auto* const simple = dynamic_cast<TSimpleTimingDevice*>(device)) {
        return &simple->Request;
    }
    if (auto* const ad = dynamic_cast<TADModeDevice*>(device)) {
        return &ad->Request;
    }
    return nullptr;
}

// The groups follow RequiredTimingFeatures: mode 1 captures, modes 2, 3 and 6 are timer and
// watchdog modes, and modes 4, 5 and 11 are free-running and PWM modes. Mode 0 clears the parts,
// and a mode not listed leaves them as they are.
std::uint8_t RequestedPartsOf(std::uint8_t mode, std::uint8_t current) {
    switch (mode) {
    case 0:
        return 0;
    case 1:
        return 1;
    case 2:
    case 3:
    case 6:
        return 2;
    case 4:
    case 5:
    case 11:
        return 4;
    default:
        return current;
    }
}

// A foreign-clock user whose stated values clash with the values asked for.
bool Incompatible(const TTimingRequest& user, std::int64_t prescaler, std::int64_t ratio) {
    const std::int64_t p1 = user.RequiredPrescaler;
    // In a feed record the first place's Prescaler field holds the stated ratio. Zero means not
    // stated and clashes with nothing: a user with prescaler 8 and no ratio agrees with a request
    // for 8 and ratio 4, but not with one for prescaler 16.
    const std::int64_t r1 = user.At(1).Prescaler;
    return (p1 > 0 && prescaler > 0 && p1 != prescaler) || (r1 != 0 && ratio != 0 && r1 != ratio);
}

// The clock's sharing state from the records of its users.
void RebuildFeed(TCCFDevice& clock) {
    // Everything is worked out anew from the records, so that values stated by a released user
    // disappear. Plain users add no values. ForeignClockSet has already refused clashing
    // statements, so it does not matter which stated record is read last.
    clock.Request.SharingMode = ClockSharingClocks;
    clock.FedPrescaler = 0;
    clock.FedCount = 0;
    for (const TTimingRequest& record : clock.FedRequests) {
        if (record.TimingMode != ModeUserStated) {
            continue;
        }
        clock.Request.SharingMode = ClockSharingClocksStated;
        if (record.RequiredPrescaler > 0) {
            clock.FedPrescaler = record.RequiredPrescaler;
        }
        if (record.At(1).Prescaler != 0) {
            clock.FedCount = record.At(1).Prescaler;
        }
    }
}

bool CanTakePartInFeed(const TDevHierarchy& device) {
    return device.HasFeatures(Kw("TIMER")) || device.HasFeatures(Kw("T_FREE T_CAP")) ||
           device.HasFeatures(Kw("SERIAL")) || IsTimedUniversal(&device);
}

} // namespace

// A mode without a case, such as 0, gives the empty set. Modes 8 and 9 have none either;
// TimingAdvancedSet checks the device's class for them instead.
TDeviceFeatureSet RequiredTimingFeatures(std::uint8_t timingMode) {
    switch (timingMode) {
    case 1:
        return Kw("T_CAP");
    case 2:
    case 3:
        return Kw("TIMER");
    case 4:
    case 5:
        return Kw("T_FREE");
    case 6:
        return Kw("W_CON");
    case 7:
        return Kw("SERIAL VIS");
    case ModeConversionTime:
        return Kw("ADCM ADCPRESC");
    case ModePwmOutput:
        return Kw("PWM");
    default:
        return {};
    }
}

// --- requests ------------------------------------------------------------------------------------

bool TTimingBuild::CheckBounds(std::string_view name, TInspItem* item,
                               const TTimingRequest& request) const {
    // Places are counted from 1 and both bounds are inclusive. Wanted 100 with Low 120 gives the
    // first message, and Wanted 100 with High 80 the second. Only the first violation is reported.
    for (int i = 1; i <= request.RequirementCount; ++i) {
        const TTimingRequirementPlace& place = request.At(i);
        if (place.Wanted < place.Low) {
            ItemError(item, DeviceText(name, " has low time bound higher than time-slicing"));
            return false;
        }
        if (place.Wanted > place.High) {
            ItemError(item, DeviceText(name, " has high time bound lower than time-slicing"));
            return false;
        }
    }
    return true;
}

// Checks run from general to specific, and nothing is stored until those for the device's kind
// have passed. Mistakes in the user's settings are reported on the item, inconsistencies between
// caller and device mostly as internal errors through the host.
bool TTimingBuild::TimingAdvancedSet(std::string_view name, TInspItem* item,
                                     TTimingRequest& request) {
    TDevHierarchy* const device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        m_host.CpuError("Internal error: " + DeviceText(name, " not found."));
        return false;
    }
    // This has to precede the loops below and in CheckBounds, which use RequirementCount as their
    // limit. The exception goes to the caller; the handler in TimingBuild does not cover it.
    if (!request.FitsRecord()) {
        throw std::runtime_error("Range check error");
    }
    if (request.TimingMode != ModeNone) {
        if (request.RequirementCount == 0) {
            ItemError(item, DeviceText(name, " does not specifies period"));
            return false;
        }
        // A wanted period of 0 is refused only if the request has a minimum count; with MinCount 0
        // the loop does not run at all.
        for (int i = 1; request.MinCount != 0 && i <= request.RequirementCount; ++i) {
            if (request.At(i).Wanted == 0) {
                ItemError(item, DeviceText(name, " attempts to use 0 ticks period"));
                return false;
            }
        }
    }
    if (request.TimingMode >= ModeRefused) {
        m_host.CpuError("Internal error: " + DeviceText(name, " of improper device class"));
        return false;
    }
    if (!device->HasFeatures(RequiredTimingFeatures(request.TimingMode))) {
        m_host.CpuError("Internal error: " +
                        DeviceText(name, " does not contain required resources"));
        return false;
    }
    // Devices of the simple timing class are handled here whatever the mode, while modes 8 and 9
    // insist on that class. Unlike the channel path below, this one checks the bounds for mode 0
    // too.
    if (request.TimingMode == 8 || request.TimingMode == 9 || IsTimedUniversal(device)) {
        auto* const simple = dynamic_cast<TSimpleTimingDevice*>(device);
        if (simple == nullptr) {
            m_host.CpuError("Internal error: " + DeviceText(name, " is not of a proper class"));
            return false;
        }
        if (!CheckBounds(name, item, request)) {
            return false;
        }
        Store(simple->Request, request);
        return true;
    }
    // Serial channels and converters are stored without a bounds check. The converter's record is
    // replaced whole, whereas the serial channel goes through Store and keeps its sharing mode.
    if (device->HasFeatures(Kw("SERIAL VIS")) || device->HasFeatures(Kw("ADCM ADCPRESC"))) {
        if (auto* const ad = dynamic_cast<TADModeDevice*>(device);
            ad != nullptr && device->HasFeatures(Kw("ADCM ADCPRESC"))) {
            ad->Request = request;
        } else if (auto* const serial = dynamic_cast<TSerialDevice*>(device)) {
            Store(serial->Request, request);
        }
        return true;
    }
    // Mode 0 carries no period to compare, so its bounds are ignored and an earlier request can be
    // replaced by an empty one.
    if (request.TimingMode != ModeNone && !CheckBounds(name, item, request)) {
        return false;
    }
    auto* const channel = dynamic_cast<TCCFDevice*>(device);
    if (channel == nullptr || device->FindFather(Kw("TCOUNTER")) == nullptr) {
        ItemError(item, DeviceText(name, " is not proper device."));
        return false;
    }
    // The parts are set together with the request because TRequestedPartsScope later restores
    // exactly this value after a question.
    channel->RequestedParts = RequestedPartsOf(request.TimingMode, channel->RequestedParts);
    Store(channel->Request, request);
    return true;
}

// --- the build -----------------------------------------------------------------------------------

bool TTimingBuild::TimingBuild() {
    TPrescalerDevice* const root = m_core.Data().SystemPrescaler;
    // Without a system prescaler that is fixed or has low power selected the build ends here with
    // false and no message.
    if (root == nullptr || !(root->Fixed || root->LowPowerSelected)) {
        return false;
    }
    try {
        // The old solution is cleared before the clock is checked, so an invalid clock does not
        // leave earlier results behind.
        root->ClearSolution();
        root->SetTimingMode(1);
        if (m_clocks.GetClock() < 1e-9) {
            m_host.TimingMessage("Invalid source clock" + m_host.SpeedModeSuffix());
            return false;
        }
        // The clock is given in MHz and the solver gets Hz: 8 becomes 8000000.
        const auto clockHz = static_cast<TExtended>(m_clocks.GetClock()) * 1'000'000;
        // Shared PWM periods can be compared only after a successful solve, since they are read
        // from the results.
        if (root->SolveTiming(nullptr, clockHz, 1, 1)) {
            return CheckSharedPwmPeriods();
        }
        return ReportFailures();
    } catch (const std::runtime_error& e) {
        // A solver that gives up (a bound of the device graph or of a search, a device that
        // cannot be fed) fails this build like a request that cannot be met: one entry, the
        // partial solution withdrawn, the user's choice of clock path kept. The withdrawal walks
        // the same graph and may meet the same bound, already reported.
        m_host.TimingMessage("Timing settings failed" + m_host.SpeedModeSuffix() + " - " +
                             e.what());
        const std::int64_t chosen = root->Divider;
        try {
            root->ResetSolver();
        } catch (const std::runtime_error&) {
            // The same cause, reported above.
        }
        // The inner handler ensures that this line is reached even when the reset throws, so the
        // divider is put back either way.
        root->Divider = chosen;
        return false;
    }
}

// Reports each failure that the tree collects, with its bean where one is found, and then
// withdraws the solution. If no collected line holds text, nothing is withdrawn and the result is
// true.
bool TTimingBuild::ReportFailures() {
    TPrescalerDevice& root = *m_core.Data().SystemPrescaler;
    std::vector<std::string> lines;
    root.CollectTiming(m_core.Data(), lines);
    bool failed = false;
    for (const std::string& line : lines) {
        if (line.empty()) {
            continue;
        }
        failed = true;
        // A line has the form device=reason. Without "=" the whole line is taken as the device and
        // the reason stays empty.
        const std::size_t eq = line.find('=');
        const std::string device = line.substr(0, eq);
        const std::string reason = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        IDeviceOwner* bean = m_host.FindResourceUser(device);
        TDevHierarchy* const found = m_core.LocateExistingDevice(device);
        // A converter prescaler may have no direct user, in which case the bean is looked up
        // through the device's source. If that finds nothing either, the report goes out with a
        // null bean.
        if (bean == nullptr && found != nullptr && found->HasFeatures(Kw("ADCPRESC"))) {
            std::uint16_t group = 0;
            std::uint16_t index = 0;
            int pathLength = 0;
            bean = found->FindSource(0, group, pathLength, index);
        }
        m_host.DeviceReport(bean, device, {},
                            "Timing settings failed" + m_host.SpeedModeSuffix() + " - " + reason);
    }
    if (!failed) {
        return true;
    }
    // The reset withdraws the solution; the user's choice of clock path must survive it.
    const std::int64_t chosen = root.Divider;
    root.ResetSolver();
    root.Divider = chosen;
    return false;
}

bool TTimingBuild::CheckSharedPwmPeriods() {
    bool conflict = false;
    for (const std::string& counter :
         m_core.FindDevicesEx(Kw("TCOUNTER PWMSHRD"), {}, nullptr, {})) {
        const auto place = m_core.LocateDevice(counter);
        if (!place || place->Group < 2 || place->Group > m_core.Data().GroupCount()) {
            break;
        }
        // The call stands to the left of the operator on purpose: with the operands swapped, the
        // first conflict would keep the remaining counters from being checked and reported.
        conflict = CheckPwmCounter(counter) || conflict;
    }
    if (!conflict) {
        return true;
    }
    // One conflicting counter is enough to withdraw the solution from the root down, not just for
    // the channels involved.
    m_core.Data().SystemPrescaler->ResetSolver();
    return false;
}

// True when the PWM channels of the counter ask for different periods; each bean involved is
// told and the channels' solutions withdrawn.
bool TTimingBuild::CheckPwmCounter(std::string_view counter) {
    const auto sourceOf = [this](std::string_view channel) -> IDeviceOwner* {
        TDevHierarchy* const device = m_core.LocateExistingDevice(channel);
        std::uint16_t group = 0;
        std::uint16_t index = 0;
        int pathLength = 0;
        return device != nullptr ? device->FindSource(0, group, pathLength, index) : nullptr;
    };
    // Gives no value for a channel that is missing, has another mode or has no finished result;
    // such channels take no part in the comparison.
    const auto pwmPeriod = [this](std::string_view channel) -> std::optional<std::int64_t> {
        TTimingRequest result;
        const TTimingRequest* const stored = StoredRequest(m_core.LocateExistingDevice(channel));
        if (stored == nullptr || stored->TimingMode != ModePwmOutput ||
            !GetTimingResult(channel, result)) {
            return std::nullopt;
        }
        return result.At(1).Prescaler;
    };
    const std::vector<std::string> channels =
        m_core.GetDeviceMembers(counter, Kw("TIMER PWM"), nullptr, {});
    // The first channel with a PWM period sets the standard for the others. With periods 1000,
    // 1000 and 500 the third one clashes, and the final message names the first and the third. If
    // no channel has a period there is nothing to compare.
    const auto reference = std::find_if(channels.begin(), channels.end(),
                                        [&](const auto& c) { return pwmPeriod(c).has_value(); });
    if (reference == channels.end()) {
        return false;
    }
    // The period is copied here because the reference channel may be reset inside the loop while
    // later channels still have to be compared with it.
    const std::int64_t period = *pwmPeriod(*reference);
    IDeviceOwner* const referenceBean = sourceOf(*reference);
    std::string channelNames = *reference;
    std::string beanNames = referenceBean != nullptr ? referenceBean->GetName() : std::string();
    const std::string message =
        "Period must be same for all PWM channels of the counter " + std::string(counter);
    bool conflict = false;
    for (auto it = reference + 1; it != channels.end(); ++it) {
        const std::optional<std::int64_t> other = pwmPeriod(*it);
        if (!other.has_value() || *other == period) {
            continue;
        }
        // The reference channel is reported and reset only once, at the first clash.
        if (!conflict) {
            m_host.DeviceReport(referenceBean, *reference, beanNames, message);
            // The pointer cannot be null, since a channel yields a period only if its device was
            // found. The same holds for the reset at the end of the loop.
            m_core.LocateExistingDevice(*reference)->ResetSolver();
            conflict = true;
        }
        channelNames += "," + *it;
        IDeviceOwner* const bean = sourceOf(*it);
        if (bean != nullptr) {
            beanNames += (beanNames.empty() ? "" : ", ") + bean->GetName();
        }
        // The list of bean names is still growing, so each report names the beans found up to and
        // including this one. Only the closing message has them all.
        m_host.DeviceReport(bean, *it, beanNames, message);
        m_core.LocateExistingDevice(*it)->ResetSolver();
    }
    if (conflict) {
        std::string text =
            "Following devices mutually block their timing settings: " + channelNames;
        if (!beanNames.empty()) {
            text += " [in bean(s): " + beanNames + "]";
        }
        m_host.TimingMessage(text + m_host.SpeedModeSuffix());
    }
    return conflict;
}

// --- results -------------------------------------------------------------------------------------

bool TTimingBuild::GetTimingResult(std::string_view name, TTimingRequest& request) const {
    TDevHierarchy* const device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        return false;
    }
    if (IsTimedUniversal(device) || dynamic_cast<TSerialDevice*>(device) != nullptr) {
        if (device->IsFree() || !device->IsTimingComplete()) {
            return false;
        }
        // Both classes admitted by the test above keep a request record, so the pointer is not
        // null.
        request = *StoredRequest(device);
        return true;
    }
    if (auto* const ad = dynamic_cast<TADModeDevice*>(device);
        ad != nullptr && device->HasFeatures(Kw("ADCPRESC"))) {
        request = ad->Request;
        return !device->IsFree() && device->IsTimingComplete();
    }
    if (auto* const counter = dynamic_cast<TTimerDevice*>(device);
        counter != nullptr && device->HasFeatures(Kw("TCOUNTER"))) {
        // A chosen prescaler of 0 means that the counter has no solution yet.
        if (device->IsFree() || counter->ChosenPrescaler == 0) {
            return false;
        }
        // Only the count and the first place's prescaler are written; the other fields keep what
        // the caller had in them.
        request.RequirementCount = 1;
        request.At(1).Prescaler = counter->ChosenPrescaler;
        return true;
    }
    if (auto* const prescaler = dynamic_cast<TPrescalerDevice*>(device);
        prescaler != nullptr && device->HasFeatures(Kw("PRESC"))) {
        request.RequirementCount = 1;
        // A fixed prescaler reports its fixed value here, while Achieved and Divider below carry
        // Divider in both cases. This branch does not ask whether the tree has been solved.
        request.At(1).Prescaler = prescaler->Fixed ? prescaler->FixedValue : prescaler->Divider;
        request.At(1).Achieved = static_cast<TExtended>(prescaler->Divider);
        request.UseDivider = device->HasFeatures({FeatDividerInUse});
        request.At(1).Divider = prescaler->Divider;
        return true;
    }
    auto* const channel = dynamic_cast<TCCFDevice*>(device);
    if (channel == nullptr || device->FindFather(Kw("TCOUNTER")) == nullptr || device->IsFree()) {
        return false;
    }
    // Such a clock has no request of its own to solve, so the answer is what its users stated, as
    // RebuildFeed gathered it. A value that nobody stated is 0.
    if (channel->Request.TimingMode == ModeClocksOnly) {
        request.RequirementCount = 1;
        request.At(1).Prescaler = channel->FedPrescaler;
        request.At(1).Ratio = static_cast<TExtended>(channel->FedCount);
        request.At(1).Count = channel->FedCount;
        return true;
    }
    if (channel->Request.TimingMode != ModeNone && device->IsTimingComplete()) {
        request = channel->Request;
        return true;
    }
    return false;
}

// Gives the solution as single numbers. The four outputs are written only when the result is true,
// so a caller's defaults survive a failure.
bool TTimingBuild::GetTimingSolution(std::string_view name, std::int64_t& value,
                                     std::int64_t& count, double& ratio, double& achieved) const {
    TDevHierarchy* const device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        return false;
    }
    if (auto* const prescaler = dynamic_cast<TPrescalerDevice*>(device)) {
        const auto& values = prescaler->Values;
        // The solved divider comes first. Before a solution exists, a value range with a single
        // possibility serves as the answer, for example one interval from 4 to 4, and after that
        // the fixed value.
        if (prescaler->Divider != 0) {
            value = prescaler->Divider;
        } else if (values.size() == 1 && values.front().Low == values.front().High) {
            value = values.front().Low;
        } else if (prescaler->Fixed) {
            value = prescaler->FixedValue;
        } else {
            return false;
        }
        // The instruction clock in Hz, which the prescaler table shows for "InstructionClock".
        count = std::llround(prescaler->InstructionClock);
        ratio = 0;
        achieved = 0;
        return true;
    }
    if (auto* const counter = dynamic_cast<TTimerDevice*>(device)) {
        // A counter's solution is its chosen prescaler.
        if (device->IsFree() || counter->ChosenPrescaler == 0) {
            return false;
        }
        value = counter->ChosenPrescaler;
        count = 0;
        ratio = 0;
        achieved = 0;
        return true;
    }
    // What remains are devices with a stored request, and the numbers in it count only once the
    // device is in use and its timing complete.
    if (device->IsFree() || !device->IsTimingComplete()) {
        return false;
    }
    const TTimingRequest* const stored = StoredRequest(device);
    if (stored == nullptr || stored->RequirementCount == 0) {
        return false;
    }
    const TTimingRequirementPlace& place = stored->At(1);
    // The solvers record the chosen divider or register value as the place's prescaler.
    value = place.Prescaler;
    count = place.Count;
    // Ratio and Achieved are rounded to whole numbers, although they are returned as double.
    ratio = std::round(static_cast<double>(place.Ratio));
    achieved = std::round(static_cast<double>(place.Achieved));
    return true;
}

// --- value questions -----------------------------------------------------------------------------

namespace {

// The request kinds a value question may name, at most one at a time.
constexpr std::array<std::string_view, 6> EvaluationKinds = {"T_CAP", "TIMER",  "T_FREE",
                                                             "PWM",   "SERIAL", "ADCPRESC"};

// A channel answers for the parts of the question while it is asked, and for its stored
// request's parts again afterwards, also when the solver throws.
class TRequestedPartsScope {
public:
    // A null channel is allowed and makes the scope do nothing, so callers can pass the result of
    // a cast without testing it.
    TRequestedPartsScope(TCCFDevice* channel, std::uint8_t parts)
        : m_channel(channel), m_saved(channel != nullptr ? channel->RequestedParts : 0) {
        if (m_channel != nullptr) {
            m_channel->RequestedParts = parts;
        }
    }
    ~TRequestedPartsScope() {
        if (m_channel != nullptr) {
            m_channel->RequestedParts = m_saved;
        }
    }
    // A copy would put the saved parts back a second time, possibly in the middle of another
    // question.
    TRequestedPartsScope(const TRequestedPartsScope&) = delete;
    TRequestedPartsScope& operator=(const TRequestedPartsScope&) = delete;

private:
    // The channel is borrowed and must outlive the scope.
    TCCFDevice* m_channel;
    std::uint8_t m_saved;
};

// Whatever is neither capture nor timer counts as free-running. EvaluationTarget calls this only
// for one of the four channel kinds, so that remainder is T_FREE or PWM.
std::uint8_t PartsAskedFor(const TDeviceFeatureSet& kinds) {
    if (kinds.Intersects(Kw("T_CAP"))) {
        return CcfCapturePart;
    }
    return kinds.Intersects(Kw("TIMER")) ? CcfComparePart : CcfFreeRunPart;
}

} // namespace

// Decides whether the question suits the device and returns nullptr if not. The parts are set only
// for channels; for the other devices they stay 0.
TDevHierarchy* TTimingBuild::EvaluationTarget(std::string_view name, const TDeviceFeatureSet& kinds,
                                              std::uint8_t& parts) const {
    parts = 0;
    TDevHierarchy* const device = m_core.LocateExistingDevice(name);
    if (device == nullptr) {
        return nullptr;
    }
    const bool universal = IsTimedUniversal(device);
    // A question without a kind is accepted only for devices of the simple timing class. For the
    // others at least one kind must be given, and it must come from this list.
    if (kinds.Empty() ? !universal
                      : !kinds.IsSubsetOf(Kw("TIMER T_CAP T_FREE ADCPRESC SERIAL PWM"))) {
        return nullptr;
    }
    const auto named =
        std::count_if(EvaluationKinds.begin(), EvaluationKinds.end(),
                      [&kinds](std::string_view kind) { return kinds.Intersects(Kw(kind)); });
    // Two kinds such as "TIMER PWM" would leave open which parts of a channel are meant.
    if (named > 1) {
        return nullptr;
    }
    // A watchdog counts as a timer.
    if (!device->HasFeatures(kinds) &&
        !(kinds.Intersects(Kw("TIMER")) && device->HasFeatures(Kw("W_CON")))) {
        return nullptr;
    }
    if (universal) {
        return device;
    }
    if (kinds.IsSubsetOf(Kw("TIMER T_CAP T_FREE PWM"))) {
        // As in TimingAdvancedSet, a channel can be timed only below a counter.
        if (dynamic_cast<TCCFDevice*>(device) == nullptr ||
            device->FindFather(Kw("TCOUNTER")) == nullptr) {
            return nullptr;
        }
        parts = PartsAskedFor(kinds);
        return device;
    }
    return kinds.IsSubsetOf(Kw("ADCPRESC SERIAL")) ? device : nullptr;
}

std::unique_ptr<TValueIntervalSet>
TTimingBuild::EvaluateDeviceTiming(std::string_view name, const TDeviceFeatureSet& kinds,
                                   std::int64_t maxCount, std::int64_t minCount) {
    TPrescalerDevice* const root = m_core.Data().SystemPrescaler;
    std::uint8_t parts = 0;
    TDevHierarchy* const device = EvaluationTarget(name, kinds, parts);
    if (root == nullptr || device == nullptr) {
        return nullptr;
    }
    // The scope needs a name to last until the end of the function; an unnamed one would restore
    // the parts before the evaluation starts. Because the parts are changed for that time, a
    // question is not a pure read of the device.
    const TRequestedPartsScope scope(dynamic_cast<TCCFDevice*>(device), parts);
    // Asked from the root so that every prescaler and counter on the way is considered.
    return root->EvaluateTiming(nullptr, device->Group(), device->Index(),
                                m_clocks.GetClock() * 1'000'000, 1, minCount, maxCount);
}

std::unique_ptr<TValueIntervalSet>
TTimingBuild::EvaluateDeviceTimingEx(std::string_view name, const TDeviceFeatureSet& kinds,
                                     std::int64_t maxCount, std::int64_t minCount,
                                     TExtended ratio) {
    std::uint8_t parts = 0;
    TDevHierarchy* const device = EvaluationTarget(name, kinds, parts);
    if (device == nullptr) {
        return nullptr;
    }
    const TRequestedPartsScope scope(dynamic_cast<TCCFDevice*>(device), parts);
    // The search begins at the device itself, with the caller's ratio in place of the 1 that the
    // root is given, so no system prescaler is needed. The solver takes the minimum count before
    // the maximum, the reverse of this method's own parameters.
    return device->EvaluateTiming(nullptr, device->Group(), device->Index(),
                                  m_clocks.GetClock() * 1'000'000, ratio, minCount, maxCount);
}

// --- foreign clocks
// -------------------------------------------------------------------------------

bool TTimingBuild::ForeignClockSet(std::string_view clock, std::string_view user,
                                   std::int32_t ratio, std::int32_t prescaler) {
    const auto clockPlace = m_core.LocateDevice(clock);
    const auto userPlace = m_core.LocateDevice(user);
    if (!clockPlace || !userPlace || clockPlace->Group == 1 || userPlace->Group == 1 ||
        clockPlace->Index == 0 || userPlace->Index == 0) {
        return false;
    }
    auto* const source = dynamic_cast<TCCFDevice*>(m_core.LocateExistingDevice(clock));
    TDevHierarchy* const fed = m_core.LocateExistingDevice(user);
    if (source == nullptr || fed == nullptr || !CanTakePartInFeed(*source) ||
        !CanTakePartInFeed(*fed)) {
        return false;
    }
    TTimingRequest* const fedRequest = StoredRequest(fed);
    if (fedRequest == nullptr) {
        return false;
    }
    // A user that gives neither a prescaler nor a ratio is plain: it can join any feed and its
    // record holds zeros.
    const bool states = prescaler > 0 || ratio != 0;
    const auto at = std::find(source->FedDevices.begin(), source->FedDevices.end(), fed);
    // The position is kept as an index because adding an element below may invalidate the
    // iterator. For a new user it equals the old size, which is where the new record goes.
    const std::size_t own = static_cast<std::size_t>(at - source->FedDevices.begin());
    for (std::size_t i = 0; states && i < source->FedRequests.size(); ++i) {
        const TTimingRequest& record = source->FedRequests[i];
        // The user's own earlier record is skipped, so it can change its mind. If another user has
        // stated prescaler 8, a request for 16 is refused here before any list is touched.
        if (i != own && record.TimingMode == ModeUserStated &&
            Incompatible(record, prescaler, ratio)) {
            return false;
        }
    }
    if (at == source->FedDevices.end()) {
        // The two lists run parallel, with the record at an index belonging to the device at the
        // same index, so they have to grow together.
        source->FedDevices.push_back(fed);
        source->FedRequests.emplace_back();
    }
    TTimingRequest& record = source->FedRequests[own];
    record.TimingMode = states ? ModeUserStated : ModeUserPlain;
    record.RequiredPrescaler = states ? prescaler : 0;
    record.At(1).Prescaler = states ? ratio : 0;
    RebuildFeed(*source);
    // A channel with a request of its own keeps that mode and merely gains users.
    if (source->Request.TimingMode == ModeNone) {
        source->Request.TimingMode = ModeClocksOnly;
    }
    if (fedRequest->SharingMode != ClockSharingNone && fedRequest->SharingMode != ClockSharingFed) {
        return false;
    }
    fedRequest->SharingMode = ClockSharingFed;
    return true;
}

// Undoes one user's part in ForeignClockSet. Unknown names, or a user that this clock does not
// feed, are ignored silently.
void TTimingBuild::ForeignClockRelease(std::string_view clock, std::string_view user) {
    auto* const source = dynamic_cast<TCCFDevice*>(m_core.LocateExistingDevice(clock));
    TDevHierarchy* const fed = m_core.LocateExistingDevice(user);
    if (source == nullptr || fed == nullptr) {
        return;
    }
    const auto at = std::find(source->FedDevices.begin(), source->FedDevices.end(), fed);
    if (at == source->FedDevices.end()) {
        return;
    }
    // The offset is taken before the erase, which invalidates the iterator, and is then used to
    // drop the matching record.
    const auto offset = at - source->FedDevices.begin();
    source->FedDevices.erase(at);
    if (static_cast<std::size_t>(offset) < source->FedRequests.size()) {
        source->FedRequests.erase(source->FedRequests.begin() + offset);
    }
    RebuildFeed(*source);
    // This must follow RebuildFeed, which sets a sharing mode even when no records are left. When
    // the last user goes, the clock returns to mode 0 only if it served clocks alone; a request of
    // its own stays.
    if (source->FedDevices.empty()) {
        source->FedDevices.clear();
        source->FedRequests.clear();
        if (source->Request.TimingMode == ModeClocksOnly) {
            source->Request.TimingMode = ModeNone;
        }
        source->Request.SharingMode = ClockSharingNone;
        source->IsFed = false;
    }
    // Only the mark of a fed device is removed. A user that feeds other devices itself has a
    // different sharing mode and keeps it.
    if (TTimingRequest* const fedRequest = StoredRequest(fed);
        fedRequest != nullptr && fedRequest->SharingMode == ClockSharingFed) {
        fedRequest->SharingMode = ClockSharingNone;
    }
}

} // namespace ds
