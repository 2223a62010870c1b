/*
 * Implements a timer channel with capture, compare and free-run parts: its pins and interrupt
 * links, the choice of a register by feature, the life of its timing request and the comparison
 * with another channel. Request is the state most methods share: Release empties it, ResetTiming
 * and ResetSolver take back marks, AddSharedCopies lengthens it for a while and ClearSolution
 * shortens it again. IsTimingComplete reads the marks, and CollectTiming turns a failed solve into
 * message lines. A channel that clocks other devices passes both questions on to the devices it
 * feeds.
 */
#include "devices/ccf_device.h"

#include "devices/i_device_model.h"
#include "devices/serial_device.h"
#include "devices/timer_device.h"
#include "devices/timing_solver_internal.h"
#include "foundation/program_messages.h"

#include <algorithm>

namespace ds {

namespace {

// A null pin is still pushed, so it keeps its place in the list and counts in the size comparison
// of CompareWith. Code that walks the pin lists must therefore test for null, as GetPinNumbers
// does.
void AddPinBothWays(std::vector<TDevHierarchy*>& pins, TDevHierarchy* pin, TDevHierarchy& channel) {
    pins.push_back(pin);
    if (pin != nullptr) {
        pin->AddCooperative(&channel);
        channel.AddCooperative(pin);
    }
}

// The five registers in the order every list and comparison uses.
struct RegisterRow {
    std::string_view name;
    std::uint8_t part;
    // A pointer to member rather than an address, so that CompareWith can read the same row from
    // both channels.
    const TCCFRegister TCCFDevice::*reg;
};

constexpr std::array<RegisterRow, 5> RegisterRows = {{
    {"Capture", CcfCapturePart, &TCCFDevice::CaptureRegister},
    {"Capture Edge", CcfCapturePart, &TCCFDevice::CaptureEdgeRegister},
    {"Compare", CcfComparePart, &TCCFDevice::CompareRegister},
    {"Flip-flop", CcfComparePart, &TCCFDevice::FlipFlopRegister},
    {"Free-run", CcfFreeRunPart, &TCCFDevice::FreeRunRegister},
}};

// Two absent interrupts give no line, and one absent interrupt gives a single presence line. Two
// present ones are compared as link lists of one entry, which lets mapPair decide whether they
// correspond.
void AppendInterruptLines(std::vector<std::string>& lines, std::string_view kind,
                          TDevHierarchy* mine, TDevHierarchy* others, const TMapPair& mapPair) {
    if ((mine == nullptr) != (others == nullptr)) {
        lines.push_back(DiffersText(std::string(kind) + " interrupt assignment differs: ",
                                    PresenceText(mine), PresenceText(others)));
        return;
    }
    if (mine == nullptr) {
        return;
    }
    AppendLinkLines(lines, std::string(kind) + " interrupt [", {const_cast<TDevHierarchy*>(mine)},
                    {const_cast<TDevHierarchy*>(others)}, mapPair);
}

} // namespace

// The list must be ascending and free of overlaps, since the search is binary. The first field is
// 0 for a value inside an interval and 1 for one outside, with the nearest bounds on either side
// and 0 where there is none. With 1-4 and 8-16, the value 10 gives {0, 10, 10}, 6 gives {1, 4, 8}
// and 20 gives {1, 16, 0}.
TIntervalLocation LocateInIntervalList(const std::vector<TPrescalerRange>& list,
                                       std::int64_t value) {
    if (list.empty()) {
        return {};
    }
    // The first interval that does not end below the value.
    const auto it = std::partition_point(
        list.begin(), list.end(), [value](const TPrescalerRange& r) { return r.High < value; });
    if (it != list.end() && it->Low <= value) {
        return {0, value, value};
    }
    TIntervalLocation location{1, 0, 0};
    if (it != list.begin()) {
        location.below = std::prev(it)->High;
    }
    if (it != list.end()) {
        location.above = it->Low;
    }
    return location;
}

TCCFDevice::TCCFDevice() = default;

TCCFDevice::~TCCFDevice() = default;

void TCCFDevice::AddCapturePin(TDevHierarchy* pin) {
    AddPinBothWays(m_capturePins, pin, *this);
}

void TCCFDevice::AddComparePin(TDevHierarchy* pin) {
    AddPinBothWays(m_comparePins, pin, *this);
}

// Keeps two lists: the limits as they were given, which CompareWith uses, and the sorted runs
// without overlaps. A limit with Low above High is refused and changes neither list.
bool TCCFDevice::AddOverrunLimit(TPrescalerRange limit) {
    if (limit.Low > limit.High) {
        return false;
    }
    // Must come before the merge, which widens limit in place; the list of given limits would
    // otherwise receive the merged run.
    m_overrunLimits.push_back(limit);
    // The runs: the entry merged with every run it overlaps, in its place by low.
    auto first = std::partition_point(m_overrunRuns.begin(), m_overrunRuns.end(),
                                      [&](const TPrescalerRange& r) { return r.High < limit.Low; });
    // With the runs 1-4 and 8-12, the limit 3-9 starts at the first run, absorbs both and becomes
    // 1-12. Runs that merely adjoin stay apart: 5-6 does not merge with 1-4.
    auto last = first;
    while (last != m_overrunRuns.end() && last->Low <= limit.High) {
        limit.Low = std::min(limit.Low, last->Low);
        limit.High = std::max(limit.High, last->High);
        ++last;
    }
    // erase returns the position behind the removed runs, which is where the merged run belongs.
    // When nothing overlaps, the erased span is empty and this is a plain sorted insert.
    m_overrunRuns.insert(m_overrunRuns.erase(first, last), limit);
    return true;
}

bool TCCFDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

// Not the opposite of HasFeatures: a query with one feature the channel has and one it lacks fails
// both tests.
bool TCCFDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TCCFDevice::MatchFeatures(const TDeviceFeatureSet& required,
                               const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TCCFDevice::GetMembers(const TDeviceFeatureSet& /*query*/) const {
    return {};
}

// The direction asked for plays no part; the search is always made with -1 and an empty member
// list.
IDeviceOwner* TCCFDevice::FindSource(std::int16_t /*direction*/, std::uint16_t& group,
                                     int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(-1, {}, group, pathLength, index);
}

void TCCFDevice::Release(std::int16_t direction) {
    // The request belongs to the channel's use as a whole: another bean giving back the counter
    // it took leaves the request of a bean that still uses the channel.
    if (!ReleaseWith(direction, {}) || !IsFree()) {
        return;
    }
    // With RequirementCount at 0, a later WithdrawSharedCopies finds a count that no longer
    // matches its own and leaves the emptied request alone.
    Request.TimingMode = 0;
    Request.SharingMode = 0;
    Request.RequirementCount = 0;
    Request.RequiredPrescaler = 0;
    Request.MinCount = 0;
    Request.CountLimit = 0;
    Request.UseDivider = false;
    IsFed = false;
    ResetSolver();
}

void TCCFDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    for (const auto* pins : {&m_capturePins, &m_comparePins}) {
        for (const TDevHierarchy* pin : *pins) {
            if (pin != nullptr) {
                pin->GetPinNumbers(numbers);
            }
        }
    }
}

// All or nothing: the whole feature set when every queried feature is present, otherwise an empty
// set, never just the matching part.
TDeviceFeatureSet TCCFDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

// The query must be a subset of one single feature, so a query naming two features selects
// nothing, even if the channel has both. An empty query fits every key and yields the first
// register of a part the channel has, which makes the order of the keys matter.
const TCCFRegister* TCCFDevice::SelectRegister(const TDeviceFeatureSet& query) const {
    struct Key {
        std::uint8_t part;
        int bit;
        const TCCFRegister* reg;
    };
    const std::array<Key, 6> keys = {{
        {CcfCapturePart, FeatT_CAP, &CaptureRegister},
        {CcfCapturePart, FeatCaptureEdgeRegister, &CaptureEdgeRegister},
        {CcfComparePart, FeatW_CON, &CompareRegister},
        {CcfComparePart, FeatTIMER, &CompareRegister},
        {CcfComparePart, FeatT_FF, &FlipFlopRegister},
        {CcfFreeRunPart, FeatT_FREE, &FreeRunRegister},
    }};
    for (const Key& key : keys) {
        if (HasPart(key.part) && query.IsSubsetOf({key.bit})) {
            return key.reg;
        }
    }
    return nullptr;
}

// An empty name marks a register that is not there, so its address is withheld and -1 returned, as
// for a query that selects nothing. GetFeatureMask follows the same rule.
std::int64_t TCCFDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    const TCCFRegister* reg = SelectRegister(query);
    return reg != nullptr && !reg->Name.empty() ? reg->Address : -1;
}

std::int64_t TCCFDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    const TCCFRegister* reg = SelectRegister(query);
    return reg != nullptr && !reg->Name.empty() ? reg->ValidityMask : -1;
}

std::string TCCFDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    const TCCFRegister* reg = SelectRegister(query);
    return reg != nullptr ? reg->Name : std::string();
}

std::optional<std::vector<std::string>> TCCFDevice::GetSettings() const {
    std::vector<std::string> lines = GetSpecialRegisterList().value_or(std::vector<std::string>());
    for (const RegisterRow& row : RegisterRows) {
        if (HasPart(row.part)) {
            AppendRegisterSetting(lines, this->*row.reg);
        }
    }
    return lines;
}

// Without flags the device goes to one interrupt only, that of the first part present in the order
// compare, capture, free-run. With flags it goes to each flagged interrupt, and the parts of the
// channel are not consulted.
void TCCFDevice::SetTimingOption(std::uint8_t flags, TDevHierarchy* device) {
    if (flags == 0) {
        if (HasPart(CcfComparePart)) {
            CompareInterrupt = device;
        } else if (HasPart(CcfCapturePart)) {
            CaptureInterrupt = device;
        } else if (HasPart(CcfFreeRunPart)) {
            FreeRunInterrupt = device;
        }
        return;
    }
    if ((flags & CcfComparePart) != 0) {
        CompareInterrupt = device;
    }
    if ((flags & CcfCapturePart) != 0) {
        CaptureInterrupt = device;
    }
    if ((flags & CcfFreeRunPart) != 0) {
        FreeRunInterrupt = device;
    }
}

// Guards the methods that run over RequirementCount places without checking the count themselves:
// ResetTiming, ClearCounterPass and IsCounterPassComplete.
bool TCCFDevice::HasStatedRequest() const noexcept {
    return !IsFree() && Request.HasSolvableCount() && Request.TimingMode != ModeNoRequest &&
           Request.TimingMode != ModeClocksOthers;
}

void TCCFDevice::ResetTiming() {
    if (!HasStatedRequest()) {
        return;
    }
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        Request.At(i).Satisfied = false;
    }
}

// A channel that is free or has no request counts as complete, so it does not hold up a solve.
bool TCCFDevice::IsTimingComplete() const {
    if (IsFree() || Request.TimingMode == ModeNoRequest) {
        return true;
    }
    if (Request.TimingMode == ModeClocksOthers) {
        const TQueryScope scope(*this);
        // all_of is true for an empty list, so a channel meant to clock others but feeding none
        // has to be ruled out first. Each fed device also needs its entry in FedRequests.
        return !FedDevices.empty() && FedDevices.size() == FedRequests.size() &&
               std::all_of(FedDevices.begin(), FedDevices.end(),
                           [](const TDevHierarchy* d) { return d->IsTimingComplete(); });
    }
    // A count of 0 would otherwise pass the loop below untested and report an empty request as
    // complete.
    if (Request.RequirementCount < 1 || Request.RequirementCount > TimingRequirementPlaces) {
        return false;
    }
    for (int i = 1; i <= Request.RequirementCount; ++i) {
        if (!Request.At(i).Satisfied) {
            return false;
        }
    }
    return true;
}

void TCCFDevice::ResetSolver() {
    Request.WithdrawMarks();
}

// Withdrawing the shared copies belongs here because they are part of a solution, not of the
// request: the next solve has to start from the channel's own requirements.
void TCCFDevice::ClearSolution() {
    TDevHierarchy::ClearSolution();
    ItemSolved.fill(false);
    RequirementsReachable = false;
    WithdrawSharedCopies();
}

// Appends the copies behind the channel's own places. With 2 own requirements and 3 copies, places
// 3 to 5 are filled, RequirementCount becomes 5, and the pair 2 and 5 is remembered for the
// withdrawal. Earlier copies are taken out first, so repeated calls do not pile up, and an empty
// list only withdraws.
void TCCFDevice::AddSharedCopies(const std::vector<TTimingRequirementPlace>& copies) {
    WithdrawSharedCopies();
    if (copies.empty()) {
        return;
    }
    const int own = Request.RequirementCount;
    const int count = own + static_cast<int>(copies.size());
    // Tested before any place is written, so the exception leaves the request with just its own
    // requirements.
    if (count > TimingRequirementPlaces) {
        throw std::runtime_error("Timing of device [" + std::to_string(Group()) + "," +
                                 std::to_string(Index()) + "] needs more than " +
                                 std::to_string(TimingRequirementPlaces) +
                                 " requirement places for its shared prescaler values");
    }
    for (std::size_t k = 0; k < copies.size(); ++k) {
        Request.At(own + 1 + static_cast<int>(k)) = copies[k];
    }
    m_ownRequirements = static_cast<std::uint16_t>(own);
    m_withSharedCopies = static_cast<std::uint16_t>(count);
    Request.RequirementCount = m_withSharedCopies;
}

void TCCFDevice::WithdrawSharedCopies() {
    // The copies are taken as still in place only while the count is the one AddSharedCopies left.
    // If the request was released or given another count since, its places are not touched and
    // only the remembered numbers are dropped.
    if (m_withSharedCopies != 0 && Request.RequirementCount == m_withSharedCopies) {
        for (int i = m_ownRequirements + 1; i <= m_withSharedCopies; ++i) {
            Request.At(i) = {};
        }
        Request.RequirementCount = m_ownRequirements;
    }
    m_ownRequirements = 0;
    m_withSharedCopies = 0;
}

// Marks are indexed from 0 while the places of Request are numbered from 1, so the first
// RequirementCount marks belong to places 1 to RequirementCount.
void TCCFDevice::ClearCounterPass() {
    if (!HasStatedRequest()) {
        return;
    }
    std::fill_n(CounterPassSolved.begin(), Request.RequirementCount, false);
}

bool TCCFDevice::IsCounterPassComplete() const {
    if (!HasStatedRequest()) {
        return true;
    }
    return std::all_of(CounterPassSolved.begin(),
                       CounterPassSolved.begin() + Request.RequirementCount,
                       [](bool solved) { return solved; });
}

void TCCFDevice::CollectTiming(const IDeviceNames& names, std::vector<std::string>& lines) {
    const bool clocks =
        Request.SharingMode == SharingClocks || Request.SharingMode == SharingClocksCommon;
    // A channel without a request of its own still goes on when it clocks others, because the
    // devices it feeds may have something to report.
    if (IsFree() || IsSolved() || (Request.TimingMode == ModeNoRequest && !clocks)) {
        return;
    }
    const std::string name = names.DeviceName(Group(), Index());
    if (clocks) {
        const TQueryScope scope(*this);
        // Without a matching request for each fed device there is nothing sensible to ask them, so
        // the bare name marks the channel as unresolved.
        if (FedDevices.empty() || FedDevices.size() != FedRequests.size()) {
            lines.push_back(name + "=");
            return;
        }
        for (TDevHierarchy* fed : FedDevices) {
            fed->CollectTiming(names, lines);
        }
    }
    if (Request.TimingMode == ModeClocksOthers) {
        return;
    }
    CollectOwnTiming(name, lines);
}

// Reports one cause, the most specific first: requirements reachable but not resolved, then single
// requirements that cannot be met, then requirements that each can be met but not together.
void TCCFDevice::CollectOwnTiming(const std::string& name, std::vector<std::string>& lines) {
    // Marked solved so that the channel reports once however often it is reached.
    SetSolved(true);
    if (RequirementsReachable) {
        lines.push_back(name + "=" + GetProgramMessage(MsgResolutionFailed));
        return;
    }
    // Only the prescaler fed by the missing low-power clock knows that the clock is the cause.
    const bool subClockOff = FeedbackOf(*this).LowClockMissing;
    // Keeps the index into ItemSolved within the requirement places, whatever count the request
    // holds.
    const int count = std::min<int>(Request.RequirementCount, TimingRequirementPlaces);
    std::string unsolved;
    for (int i = 1; i <= count; ++i) {
        if (ItemSolved[static_cast<std::size_t>(i - 1)]) {
            continue;
        }
        if (!unsolved.empty()) {
            unsolved += ',';
        }
        unsolved += std::to_string(i);
    }
    if (!unsolved.empty()) {
        // With three requirements of which only the second was solved, the message ends in [1,3].
        // A missing low clock explains the failure by itself, so its message replaces the list.
        lines.push_back(name + "=" +
                        (subClockOff
                             ? GetProgramMessage(MsgSubClockOff)
                             : GetProgramMessage(MsgImpossibleItems) + "[" + unsolved + "]"));
        return;
    }
    int message = MsgIncompatible;
    // The period interval mode takes precedence over the missing low clock here, unlike in the
    // branch above.
    if (Request.TimingMode == ModePeriodInterval) {
        message = MsgIntervalTooWide;
    } else if (subClockOff) {
        message = MsgSubClockOff;
    }
    lines.push_back(name + "=" + GetProgramMessage(message));
}

// Finds the prescaler ranges with which the fed device number i, counted from 0, lists this
// channel as a clock source. A fed channel has no clock list itself, so its counter is asked; a
// serial device holds its own. The result is null when a link is missing, and otherwise points
// into the other device's list, so it must not outlive a change there.
const std::vector<TPrescalerRange>* TCCFDevice::GetChannelEntry(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= FedDevices.size()) {
        return nullptr;
    }
    const TDevHierarchy* fed = FedDevices[static_cast<std::size_t>(i)];
    const std::vector<TExternalClockSource>* clocks = nullptr;
    if (dynamic_cast<const TCCFDevice*>(fed) != nullptr) {
        const auto* counter = dynamic_cast<const TTimerDevice*>(fed->FindFather({FeatTCOUNTER}));
        clocks = counter != nullptr ? &counter->ExternalClocks() : nullptr;
    } else if (const auto* serial = dynamic_cast<const TSerialDevice*>(fed)) {
        clocks = &serial->ExternalClocks();
    }
    if (clocks == nullptr) {
        return nullptr;
    }
    const auto it =
        std::find_if(clocks->begin(), clocks->end(),
                     [this](const TExternalClockSource& s) { return s.Device == this; });
    return it != clocks->end() ? &it->PrescalerRanges : nullptr;
}

// The lines are grouped by kind, not by register: all addresses, then all masks, then the limits,
// then the names. A device of another class ends the comparison early, as the remaining fields
// exist only in this class.
std::vector<std::string> TCCFDevice::CompareWith(const TDevHierarchy& other,
                                                 const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* ccf = dynamic_cast<const TCCFDevice*>(&other);
    if (ccf == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    AppendIfDiffers(lines, "Bit width of CCF device differs ", BitWidth, ccf->BitWidth);
    for (const RegisterRow& row : RegisterRows) {
        AppendIfDiffers(lines, std::string(row.name) + " register address differs ",
                        (this->*row.reg).Address, (ccf->*row.reg).Address);
    }
    for (const RegisterRow& row : RegisterRows) {
        AppendIfDiffers(lines, std::string(row.name) + " register validity mask differs ",
                        (this->*row.reg).ValidityMask, (ccf->*row.reg).ValidityMask);
    }
    // Compares the limits as given, not the merged runs, so 1-4 with 3-9 differs from a single
    // 1-9. The order of adding does not matter.
    if (m_overrunLimits.size() != ccf->m_overrunLimits.size()) {
        lines.push_back(DiffersText("PWM (Free-run overruns) differs ",
                                    std::to_string(m_overrunLimits.size()),
                                    std::to_string(ccf->m_overrunLimits.size())));
    } else {
        for (const TPrescalerRange& limit : m_overrunLimits) {
            if (std::find(ccf->m_overrunLimits.begin(), ccf->m_overrunLimits.end(), limit) ==
                ccf->m_overrunLimits.end()) {
                lines.push_back("PWM (Free-run overrrun) limit not found: " +
                                std::to_string(limit.Low) + ", " + std::to_string(limit.High));
            }
        }
    }
    for (const RegisterRow& row : RegisterRows) {
        AppendIfDiffers(lines, std::string(row.name) + " name differs ", (this->*row.reg).Name,
                        (ccf->*row.reg).Name);
    }
    if (CaptureEdges != ccf->CaptureEdges) {
        lines.emplace_back("Capture edges differ");
    }
    // Pins are matched one by one only when both lists have the same length; otherwise the two
    // counts alone are reported.
    if (m_capturePins.size() != ccf->m_capturePins.size()) {
        lines.push_back(DiffersText("Number of capture input pins differs ",
                                    std::to_string(m_capturePins.size()),
                                    std::to_string(ccf->m_capturePins.size())));
    } else {
        AppendLinkLines(lines, "Capture pin [", m_capturePins, ccf->m_capturePins, mapPair);
    }
    if (m_comparePins.size() != ccf->m_comparePins.size()) {
        lines.push_back(DiffersText("Number of compare output pins differs ",
                                    std::to_string(m_comparePins.size()),
                                    std::to_string(ccf->m_comparePins.size())));
    } else {
        AppendLinkLines(lines, "Compare pin [", m_comparePins, ccf->m_comparePins, mapPair);
    }
    AppendInterruptLines(lines, "Capture", CaptureInterrupt, ccf->CaptureInterrupt, mapPair);
    AppendInterruptLines(lines, "Compare", CompareInterrupt, ccf->CompareInterrupt, mapPair);
    AppendInterruptLines(lines, "Free-run", FreeRunInterrupt, ccf->FreeRunInterrupt, mapPair);
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, ccf->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
