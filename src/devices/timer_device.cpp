/*
 * Keeps a counter's channels, clock inputs, prescaler ranges and registers, and answers the device
 * graph's queries about them. Adding a channel makes the counter its father and rebuilds the lists
 * the solver reads. Searching, using, releasing and collecting pins all walk the channels in the
 * order of AllChannels. Register queries share SelectRegister, so address, mask and name come from
 * the same register. CompareWith reports the differences from another counter as text lines.
 */
#include "devices/timer_device.h"

#include "devices/ccf_device.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ds {

namespace {

// The channel lines of one kind: the channel count, else the per-channel lines.
void AppendChannelLines(std::vector<std::string>& lines, std::string_view countText,
                        std::string_view prefix, const std::vector<TDevHierarchy*>& mine,
                        const std::vector<TDevHierarchy*>& others, const TMapPair& mapPair) {
    // Channels are paired by position, so with unequal counts only the count line is written.
    if (mine.size() != others.size()) {
        lines.push_back(
            DiffersText(countText, std::to_string(mine.size()), std::to_string(others.size())));
        return;
    }
    AppendLinkLines(lines, prefix, mine, others, mapPair);
}

} // namespace

TTimerDevice::TTimerDevice() = default;

TTimerDevice::~TTimerDevice() = default;

void TTimerDevice::AddPrescalerRange(TPrescalerRange range) {
    m_prescalerRanges.push_back(range);
}

// A source without a device is kept too, which is why GetPinNumbers checks for null. With a
// device, both sides are linked as cooperatives.
void TTimerDevice::AddExternalClock(TExternalClockSource source) {
    if (source.Device != nullptr) {
        AddCooperative(source.Device);
        source.Device->AddCooperative(this);
    }
    // The move comes last because source.Device is still needed above.
    m_externalClocks.push_back(std::move(source));
}

// The channel must not be null, as it is dereferenced at once. The same channel may be added under
// several kinds.
void TTimerDevice::AddCaptureChannel(TDevHierarchy* channel) {
    m_captureChannels.push_back(channel);
    channel->AddFather(this);
    // All lists are rebuilt, not just this one: a channel already known under another kind must
    // have its flags changed there as well.
    UpdateSolverChannels();
}

void TTimerDevice::AddCompareChannel(TDevHierarchy* channel) {
    m_compareChannels.push_back(channel);
    channel->AddFather(this);
    UpdateSolverChannels();
}

void TTimerDevice::AddFreeRunChannel(TDevHierarchy* channel) {
    m_freeRunChannels.push_back(channel);
    channel->AddFather(this);
    UpdateSolverChannels();
}

// Derives the solver's lists afresh from the three channel lists, so calling it again does no
// harm. It must run after each change to them.
void TTimerDevice::UpdateSolverChannels() {
    const auto listed = [](const std::vector<TDevHierarchy*>& list, const TDevHierarchy* d) {
        return std::find(list.begin(), list.end(), d) != list.end();
    };
    const auto kindOf = [&](const std::vector<TDevHierarchy*>& list) {
        std::vector<TCounterChannel> channels;
        for (TDevHierarchy* d : list) {
            // Channels of another class stay in the device graph but are left out of the solver's
            // lists.
            if (auto* c = dynamic_cast<TCCFDevice*>(d)) {
                // The flags tell, in the order compare, capture, free-run, which lists hold the
                // channel. One added for both compare and capture gets both flags in each of its
                // entries.
                channels.push_back({c, listed(m_compareChannels, d), listed(m_captureChannels, d),
                                    listed(m_freeRunChannels, d)});
            }
        }
        return channels;
    };
    m_solverChannels.Compare = kindOf(m_compareChannels);
    m_solverChannels.Capture = kindOf(m_captureChannels);
    m_solverChannels.FreeRun = kindOf(m_freeRunChannels);
    std::vector<TCounterChannel>& all = m_solverChannels.All;
    // The order is compare, capture, free-run, unlike AllChannels, which starts with capture. A
    // channel of two kinds appears here twice.
    all = m_solverChannels.Compare;
    all.insert(all.end(), m_solverChannels.Capture.begin(), m_solverChannels.Capture.end());
    all.insert(all.end(), m_solverChannels.FreeRun.begin(), m_solverChannels.FreeRun.end());
}

// Returns a new list, in which a channel registered under two kinds occurs twice.
std::vector<TDevHierarchy*> TTimerDevice::AllChannels() const {
    std::vector<TDevHierarchy*> all = m_captureChannels;
    all.insert(all.end(), m_compareChannels.begin(), m_compareChannels.end());
    all.insert(all.end(), m_freeRunChannels.begin(), m_freeRunChannels.end());
    return all;
}

// A query that is only partly covered by Features fails both here and in LacksFeatures, so the two
// are not opposites. The empty query passes both.
bool TTimerDevice::HasFeatures(const TDeviceFeatureSet& query) const {
    return query.IsSubsetOf(Features);
}

bool TTimerDevice::LacksFeatures(const TDeviceFeatureSet& query) const {
    return !query.Intersects(Features);
}

bool TTimerDevice::MatchFeatures(const TDeviceFeatureSet& required,
                                 const TDeviceFeatureSet& forbidden) const {
    return required.IsSubsetOf(Features) && !forbidden.Intersects(Features);
}

TDeviceLines TTimerDevice::GetMembers(const TDeviceFeatureSet& query) const {
    TDeviceLines lines;
    // With once set, a channel is skipped if its pair is already anywhere in lines, so a compare
    // channel already listed as a capture channel is not repeated.
    auto addKind = [&](const std::vector<TDevHierarchy*>& channels, bool once) {
        for (const TDevHierarchy* channel : channels) {
            if (channel->HasFeatures(query) &&
                !(once && PairListContains(lines, channel->Group(), channel->Index()))) {
                AppendPair(lines, *channel);
            }
            // A channel's own members are added even when the channel itself does not match or was
            // skipped, and they are not checked for repeats.
            const TDeviceLines inner = channel->GetMembers(query);
            lines.insert(lines.end(), inner.begin(), inner.end());
        }
    };
    // Capture channels are listed as often as they come; the others once.
    addKind(m_captureChannels, false);
    addKind(m_compareChannels, true);
    addKind(m_freeRunChannels, true);
    return lines;
}

IDeviceOwner* TTimerDevice::FindSource(std::int16_t direction, std::uint16_t& group,
                                       int& pathLength, std::uint16_t& index) {
    return FindSourceMembersFirst(direction, AllChannels(), group, pathLength, index);
}

void TTimerDevice::Use(std::int16_t direction) {
    UseWith(direction, AllChannels());
}

void TTimerDevice::Release(std::int16_t direction) {
    // The chosen prescaler is dropped only when ReleaseWith answers true; after any other release
    // it stays in force.
    if (ReleaseWith(direction, AllChannels())) {
        ChosenPrescaler = 0;
    }
}

void TTimerDevice::GetPinNumbers(std::vector<std::uint16_t>& numbers) const {
    // A clock source may itself be a counter; the scope stops sources that lead back here.
    const TQueryScope query(*this);
    for (const TDevHierarchy* channel : AllChannels()) {
        channel->GetPinNumbers(numbers);
    }
    for (const TExternalClockSource& source : m_externalClocks) {
        if (source.Device != nullptr) {
            source.Device->GetPinNumbers(numbers);
        }
    }
}

TDeviceFeatureSet TTimerDevice::GetFeaturesOf(const TDeviceFeatureSet& query) const {
    // All or nothing: a match returns the full feature set, not just the part asked for.
    return HasFeatures(query) ? Features : TDeviceFeatureSet();
}

// The tests run in a fixed order and the first match wins, so the empty query, a subset of
// everything, selects the counter register. A query that mixes two of these features selects none.
const TDeviceRegister* TTimerDevice::SelectRegister(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* selected = nullptr;
    if (query.IsSubsetOf({FeatTCOUNTER})) {
        selected = &CounterRegister;
    } else if (query.IsSubsetOf({FeatT_MODE})) {
        selected = &ModeRegister;
    } else if (query.IsSubsetOf({FeatRunRegister})) {
        selected = &RunRegister;
    } else if (query.IsSubsetOf({FeatPRESC})) {
        selected = &PrescalerRegister;
    }
    // A register without a name counts as absent, even if its address is set.
    return selected != nullptr && !selected->Name.empty() ? selected : nullptr;
}

std::int64_t TTimerDevice::GetFeatureValue(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* reg = SelectRegister(query);
    // -1 stands for no register, so callers must check for it before using the result as an
    // address; GetFeatureMask follows the same rule.
    return reg != nullptr ? reg->Address : -1;
}

std::int64_t TTimerDevice::GetFeatureMask(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* reg = SelectRegister(query);
    return reg != nullptr ? reg->ValidityMask : -1;
}

std::string TTimerDevice::GetFeatureText(const TDeviceFeatureSet& query) const {
    const TDeviceRegister* reg = SelectRegister(query);
    return reg != nullptr ? reg->Name : std::string();
}

std::optional<std::vector<std::string>> TTimerDevice::GetSettings() const {
    // The special register lines come first; if there are none, the list starts empty.
    std::vector<std::string> lines = GetSpecialRegisterList().value_or(std::vector<std::string>());
    AppendRegisterSetting(lines, CounterRegister);
    AppendRegisterSetting(lines, ModeRegister);
    AppendRegisterSetting(lines, RunRegister);
    AppendRegisterSetting(lines, PrescalerRegister);
    return lines;
}

std::vector<std::string> TTimerDevice::CompareWith(const TDevHierarchy& other,
                                                   const TMapPair& mapPair) const {
    std::vector<std::string> lines = TDevHierarchy::CompareWith(other, mapPair);
    const auto* timer = dynamic_cast<const TTimerDevice*>(&other);
    // Without a second counter there are no members to compare, so the class line ends the list
    // after the base class's lines.
    if (timer == nullptr) {
        lines.emplace_back(DeviceClassDiffers);
        return lines;
    }
    AppendIfDiffers(lines, "Bit width of timer differs ", BitWidth, timer->BitWidth);
    const std::array<std::pair<const TDeviceRegister*, const TDeviceRegister*>, 4> regs = {{
        {&CounterRegister, &timer->CounterRegister},
        {&RunRegister, &timer->RunRegister},
        {&ModeRegister, &timer->ModeRegister},
        {&PrescalerRegister, &timer->PrescalerRegister},
    }};
    // Must keep the order of regs, since both are read with the same index.
    const std::array<std::string_view, 4> names = {"Counter", "Run", "Mode", "Prescaler"};
    // Three separate loops group the lines by property: first all addresses, then all masks, then
    // all names.
    for (std::size_t r = 0; r < regs.size(); ++r) {
        AppendIfDiffers(lines, std::string(names[r]) + " register address differs ",
                        regs[r].first->Address, regs[r].second->Address);
    }
    for (std::size_t r = 0; r < regs.size(); ++r) {
        AppendIfDiffers(lines, std::string(names[r]) + " register validity mask differs ",
                        regs[r].first->ValidityMask, regs[r].second->ValidityMask);
    }
    for (std::size_t r = 0; r < regs.size(); ++r) {
        AppendIfDiffers(lines, std::string(names[r]) + " name differs ", regs[r].first->Name,
                        regs[r].second->Name);
    }
    // Pairwise comparison needs equal counts; otherwise only the two counts are reported.
    if (m_prescalerRanges.size() != timer->m_prescalerRanges.size()) {
        lines.push_back(DiffersText("Number of prescalers differs ",
                                    std::to_string(m_prescalerRanges.size()),
                                    std::to_string(timer->m_prescalerRanges.size())));
    } else {
        AppendRangeLines(lines, m_prescalerRanges, timer->m_prescalerRanges);
    }
    AppendClockLines(lines, m_externalClocks, timer->m_externalClocks, mapPair);
    AppendChannelLines(lines, "Number of capture devices differs ", "Capture device [",
                       m_captureChannels, timer->m_captureChannels, mapPair);
    AppendChannelLines(lines, "Number of compare devices differs ", "Compare device [",
                       m_compareChannels, timer->m_compareChannels, mapPair);
    AppendChannelLines(lines, "Number of free-running devices differs ", "Free-run device [",
                       m_freeRunChannels, timer->m_freeRunChannels, mapPair);
    const std::vector<std::string> features = FeatureDifferenceTexts(Features, timer->Features);
    lines.insert(lines.end(), features.begin(), features.end());
    return lines;
}

} // namespace ds
