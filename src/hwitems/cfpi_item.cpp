/*
 * Ties a bean's timer channel settings to devices of the CPU: compare, free-running, PWM and PPG
 * channels, captures, and a compare that gives way when it names the main compare's channel. The
 * kind becomes feature sets, which steer the candidate list and the check of a chosen value; the
 * linked counter, pin, interrupt and second compare narrow both further. Changes travel along
 * these links both ways, with guards against recursion: a channel can fill in its interrupt, while
 * a changed pin or counter can clear or reselect the channel. Who holds a channel in the CPU
 * depends on whether the counter item takes the entire timer.
 */
#include "hwitems/cfpi_item.h"

#include "hwitems/cntr_item.h"
#include "hwitems/hw_setting_texts.h"
#include "hwitems/intr_item.h"
#include "hwitems/port_item.h"
#include "hwitems/small_prph_items.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "devices/timing_request.h"
#include "project/bean.h"
#include "project/comp.h"

#include "items/bool_date_items.h"
#include "items/insp_list.h"
#include "items/item_links.h"

#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <limits>

namespace ds {

namespace {

// A row is found by using TCfpiType as an index, so the table must keep the enum's order. The text
// is also what the definition file stores. A device fits through the required or the alternative
// features, and the shared flag lets a kind accept shared device entries as well.
struct TKindRow {
    std::string_view text;
    std::initializer_list<std::string_view> required;
    std::initializer_list<std::string_view> alternative;
    std::initializer_list<std::string_view> forbidden;
    bool shared;
};

// The forbidden set most kinds share.
#define DS_CFPI_FORBIDDEN                                                                          \
    { "INTERRUPT", "PG", "ISPIN" }

const std::array<TKindRow, 13>& KindRows() {
    static const std::array<TKindRow, 13> rows = {{
        {"compare", {"TIMER"}, {}, DS_CFPI_FORBIDDEN, false},
        {"compare-reset", {"TIMER", "COM_RESET"}, {}, DS_CFPI_FORBIDDEN, false},
        {"compare/free", {"TIMER"}, {"T_FREE"}, DS_CFPI_FORBIDDEN, false},
        {"free running", {"T_FREE"}, {}, DS_CFPI_FORBIDDEN, false},
        {"compare/timer overflow/RTI", {"TIMER"}, {"T_FREE"}, DS_CFPI_FORBIDDEN, false},
        {"compare/timer overflow/RTI/shared RTI", {"TIMER"}, {"T_FREE"}, DS_CFPI_FORBIDDEN, true},
        {"RTI", {"T_FREE"}, {}, DS_CFPI_FORBIDDEN, false},
        {"shared RTI", {}, {}, {}, true},
        {"PWM", {"TIMER", "PWM"}, {}, DS_CFPI_FORBIDDEN, false},
        {"PWM/PPG", {"TIMER", "PWM"}, {"TIMER", "PERIOD"}, DS_CFPI_FORBIDDEN, false},
        {"PPG period", {"TIMER", "PERIOD"}, {}, {"INTERRUPT", "ISPIN"}, false},
        {"PPG duty", {"TIMER", "DUTY"}, {}, {"INTERRUPT", "ISPIN"}, false},
        {"PPG special", {"TIMER", "PG"}, {}, {"PERIOD", "DUTY", "INTERRUPT", "ISPIN"}, false},
    }};
    return rows;
}

#undef DS_CFPI_FORBIDDEN

const TKindRow& KindRowOf(TCfpiType type) {
    // There is no bounds check: the type has to be one of the table's thirteen kinds.
    return KindRows()[static_cast<std::size_t>(type)];
}

// Indexed by TTimerWidth and stored as "CompWidth". The last text, "all", has no partner in
// WidthBits, because it means that no width is required.
constexpr std::array<std::string_view, 7> CompWidthTexts = {"8",  "16", "24", "32",
                                                            "48", "64", "all"};

// Entry i is the feature behind CompWidthTexts[i]; GetCompWidth casts the index straight to
// TTimerWidth, so the two tables must stay in step.
constexpr std::array<int, 6> WidthBits = {FeatBITS8,   FeatBITS16,  FeatWidth24,
                                          FeatWidth32, FeatWidth48, FeatWidth64};

// The row number that the kind tests below compare with: 0 compare, 1 compare-reset, 2
// compare/free, 3 free running, 4 compare/timer overflow/RTI, 5 the same with shared RTI, 6 RTI, 7
// shared RTI, 8 PWM, 9 PWM/PPG, 10 PPG period, 11 PPG duty, 12 PPG special.
int TypeIndex(TCfpiType type) {
    return static_cast<int>(type);
}

// The interrupt vectors of a channel: cooperating devices with "INTERRUPT" and without "ISPIN".
std::vector<std::string> VectorsOf(const TCpu& cpu, std::string_view device) {
    return ListOrEmpty(cpu.GetDeviceCooperatives(device, TDeviceFeatureSet{FeatureBit("INTERRUPT")},
                                                 TDeviceFeatureSet{FeatISPIN}));
}

// The query is taken by value because the counter feature is added to it; callers pass width
// features to narrow the search, or an empty set. An empty result is read as "no counter".
std::string CounterFather(const TCpu& cpu, std::string_view device, TDeviceFeatureSet query) {
    query.Include(FeatTCOUNTER);
    std::string father;
    cpu.GetDeviceFather(device, query, father);
    return father;
}

// The kind code of a capture channel's use.
constexpr int CaptureUseKind = 5;

// The device that gives a counter its timing; empty when the model knows none.
std::string TimingSourceOf(const TCpu& cpu, std::string_view counter) {
    std::string source;
    bool shared = false;
    cpu.GetTimingSource(counter, source, shared);
    return source;
}

bool IsBeanEnabled(const TBean* bean) {
    return bean != nullptr && bean->GetEnabled();
}

} // namespace

std::string_view CfpiTypeText(TCfpiType type) {
    return KindRowOf(type).text;
}

TCfpiType CfpiTypeFromText(std::string_view text) {
    const auto& rows = KindRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text == text) {
            return static_cast<TCfpiType>(i);
        }
    }
    // An unknown text falls back to plain compare, so renaming a text in the table would quietly
    // change the kind of items saved under the old one.
    return TCfpiType::ct_COMPARE;
}

bool IsSharedCfpiType(TCfpiType type) {
    return KindRowOf(type).shared;
}

// Width 8 gives 255 and width 16 gives 65535. 64 and above are handled apart, because shifting a
// 64-bit value by 64 is undefined; 0 or less means an unknown width and gives 0.
std::uint64_t CounterMaskOfWidth(int width) {
    if (width <= 0) {
        return 0;
    }
    if (width >= 64) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return (std::uint64_t{1} << static_cast<unsigned>(width)) - 1;
}

// --- TCfpiItem ---------------------------------------------------------------------------------

TTimerChannelItem::~TTimerChannelItem() {
    // The counter lists its channels by plain pointer, so the entry must not outlive the item.
    // After prepare_destroy the link is null and nothing is left to do.
    if (m_counter != nullptr) {
        m_counter->RemoveCompareItem(this);
    }
}

void TTimerChannelItem::prepare_destroy() {
    SetCounter(nullptr);
    TPrphItem::prepare_destroy();
}

// Moves the item from the old counter's list to the new one's, with null just taking it off.
// Setting the link through here keeps the list and m_counter in agreement, which IsCounterShared
// and itemChanged rely on.
void TTimerChannelItem::SetCounter(TCntrItem* counter) {
    if (counter == m_counter) {
        return;
    }
    if (m_counter != nullptr) {
        m_counter->RemoveCompareItem(this);
    }
    m_counter = counter;
    if (m_counter != nullptr) {
        m_counter->AddCompareItem(this);
    }
}

// --- TCfpiItem ---------------------------------------------------------------------------------

TCfpiItem::TCfpiItem(TInspList* owner) : TTimerChannelItem(owner) {
    TCfpiItem::init();
}

std::string_view TCfpiItem::className() const {
    return "TCfpiItem";
}

void TCfpiItem::init() {
    TPrphItem::init();
    m_minCount = -1;
    // 0 stands for no maximum of the item's own; GetMaxCount then answers with the counter's mask.
    m_maxCount = 0;
    // The width starts open: nothing to keep from an earlier kind.
    RequiredFeatures() = TDeviceFeatureSet{};
    SetCfpiType(TCfpiType::ct_COMPARE);
}

void TCfpiItem::prepare_destroy() {
    // The partner may have been paired with another item since, so its link is cleared only while
    // it still points here.
    if (m_secondCompare != nullptr && m_secondCompare->m_secondCompare == this) {
        m_secondCompare->m_secondCompare = nullptr;
    }
    m_secondCompare = nullptr;
    TTimerChannelItem::prepare_destroy();
}

void TCfpiItem::SetCfpiType(TCfpiType type) {
    const TKindRow& row = KindRowOf(type);
    // The width lives inside the required features, which the new row replaces, so it is picked
    // out first.
    TDeviceFeatureSet keptWidth;
    for (const int bit : WidthBits) {
        if (RequiredFeatures().Contains(bit)) {
            keptWidth.Include(bit);
        }
    }
    m_type = type;
    RequiredFeatures() = FeatureSetOf(row.required);
    AlternativeFeatures() = FeatureSetOf(row.alternative);
    ForbiddenFeatures() = FeatureSetOf(row.forbidden);
    // Only kinds that need TIMER have a width. A 16-bit compare turned into PWM stays at 16 bits,
    // while turned into free running it loses the width.
    if (RequiredFeatures().Contains(FeatTIMER)) {
        RequiredFeatures() += keptWidth;
    }
    // Candidates collected for the old feature sets no longer fit.
    DropCandidates();
}

// The width is not stored but read back from the required features; "all" means that no width
// feature is among them.
TTimerWidth TCfpiItem::GetCompWidth() const {
    if (!RequiredFeatures().Contains(FeatTIMER)) {
        return TTimerWidth::twidth_ALL;
    }
    for (std::size_t i = 0; i < WidthBits.size(); ++i) {
        if (RequiredFeatures().Contains(WidthBits[i])) {
            return static_cast<TTimerWidth>(i);
        }
    }
    return TTimerWidth::twidth_ALL;
}

void TCfpiItem::SetCompWidth(TTimerWidth width) {
    // A specific width makes no sense for a kind without TIMER and is refused with a beep, leaving
    // the features as they are.
    if (width != TTimerWidth::twidth_ALL && !RequiredFeatures().Contains(FeatTIMER)) {
        ItemBeep(status());
        return;
    }
    // The old width goes first, so that a device is not required to have two widths at once.
    for (const int bit : WidthBits) {
        RequiredFeatures().Exclude(bit);
    }
    RequiredFeatures().Include(TimerWidthFeature(width));
    DropCandidates();
}

void TCfpiItem::SetSecondCompare(TCfpiItem* item) {
    if (item == m_secondCompare) {
        return;
    }
    m_secondCompare = item;
    // The partner is made to point back, so the duplicate test in checkValue works from either
    // side, whichever of the two items was linked first.
    if (item != nullptr && item != this) {
        item->m_secondCompare = this;
    }
}

void TCfpiItem::SetOutputPin(TPortItem* item) {
    m_outputPin = item;
    // Having an output pin item is itself a filter in true_getItems, so the list has to be built
    // again.
    DropCandidates();
}

// --- definition and links ------------------------------------------------------------------------

void TCfpiItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    // The kind comes before the width: SetCfpiType rebuilds the required features, and the width
    // read below is then put into them.
    SetCfpiType(CfpiTypeFromText(ReadStrField(lines, cursor, "CfpiType", CfpiTypeText(m_type))));
    // An old key that no longer means anything: passed over when it comes next.
    (void)ReadStrFieldIfAt(lines, cursor, "NotRequestedInterrupt", "");
    const std::string width = ReadStrField(
        lines, cursor, "CompWidth", CompWidthTexts[static_cast<std::size_t>(GetCompWidth())]);
    const auto at = std::find(CompWidthTexts.begin(), CompWidthTexts.end(), width);
    // An unknown width text leaves the present width in place.
    if (at != CompWidthTexts.end()) {
        SetCompWidth(static_cast<TTimerWidth>(at - CompWidthTexts.begin()));
    }
    m_minCount = ReadInt64Field(lines, cursor, "MinCount", m_minCount);
    m_maxCount = ReadInt64Field(lines, cursor, "MaxCount", m_maxCount);
}

void TCfpiItem::saveItem(TLines& lines) const {
    TPrphItem::saveItem(lines);
    WriteStrField(lines, "CfpiType", CfpiTypeText(m_type));
    WriteStrField(lines, "CompWidth", CompWidthTexts[static_cast<std::size_t>(GetCompWidth())]);
    WriteInt64Field(lines, "MinCount", m_minCount);
    // The effective maximum is written, not the field: with m_maxCount at 0 and a 16-bit counter
    // the file gets 65535.
    WriteInt64Field(lines, "MaxCount", GetMaxCount());
}

void TCfpiItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    // Goes through the setter so that the counter lists this channel.
    SetCounter(
        ReadLinkOf<TCntrItem>(*this, lines, cursor, "CntrLink", m_counter, "a counter item"));
    TCfpiItem* const second =
        ReadLinkOf<TCfpiItem>(*this, lines, cursor, "ScndLink", m_secondCompare, "a compare item");
    // Goes through the setter so that the partner gets its link back to this item.
    SetSecondCompare(second);
    m_interrupt =
        ReadLinkOf<TIntrItem>(*this, lines, cursor, "IntrLink", m_interrupt, "an interrupt item");
    SetOutputPin(
        ReadLinkOf<TPortItem>(*this, lines, cursor, "OutPLink", m_outputPin, "a pin item"));
    m_entireTimer =
        ReadLinkOf<TBoolItem>(*this, lines, cursor, "EntrLink", m_entireTimer, "a Boolean item");
}

void TCfpiItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "CntrLink", m_counter);
    writeLink(lines, "ScndLink", m_secondCompare);
    writeLink(lines, "IntrLink", m_interrupt);
    writeLink(lines, "OutPLink", m_outputPin);
    writeLink(lines, "EntrLink", m_entireTimer);
}

// --- device queries ------------------------------------------------------------------------------

bool TCfpiItem::IsSharedEntry(std::string_view value) const {
    const TCpu* const cpu = Cpu();
    return cpu != nullptr && !value.empty() && cpu->HasSharedDeviceEntry(value);
}

bool TCfpiItem::HasFeature(std::string_view device, int feature) const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return false;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(device, features);
    return features.Contains(feature);
}

// The pins a channel can drive: cooperating devices with both the T_FF and the ISPIN feature.
std::vector<std::string> TCfpiItem::OutputPinsOf(std::string_view device) const {
    const TCpu* const cpu = Cpu();
    return cpu == nullptr ? std::vector<std::string>()
                          : ListOrEmpty(cpu->GetDeviceCooperatives(
                                device, TDeviceFeatureSet{FeatT_FF, FeatISPIN}, {}));
}

// True when the value is the period register of a PPG pair. Its counter and output pins then
// depend on a duty register too, so callers go through FindPPGPartner or GetPPGOutputPins. For
// PWM/PPG the device itself decides, by its PERIOD feature.
bool TCfpiItem::IsPpgRegisterPair(std::string_view device) const {
    return m_type == TCfpiType::ct_PPGperiod ||
           (m_type == TCfpiType::ct_PWM_PPG && HasFeature(device, FeatureBit("PERIOD")));
}

// Finds the duty register that works with a period register: mode 0 returns that register, mode 1
// the counter the pair runs on. It goes from the period register to its output pins, and from each
// pin to the duty registers of the same width that drive it. A device without PERIOD gives an
// empty text.
std::string TCfpiItem::FindPPGPartner(std::string_view device, int mode) const {
    const TCpu* const cpu = Cpu();
    const int period = FeatureBit("PERIOD");
    if (cpu == nullptr || !HasFeature(device, period)) {
        return {};
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(device, features);
    TDeviceFeatureSet width;
    for (const int bit : WidthBits) {
        if (features.Contains(bit)) {
            width.Include(bit);
        }
    }
    // The duty register may run on the period register's father counter or on a counter that
    // cooperates with it, so both are accepted below.
    const std::string c1 = CounterFather(*cpu, device, width);
    std::string c2;
    cpu->GetDeviceCooperative(device, TDeviceFeatureSet{FeatTCOUNTER}, c2, {});
    const std::vector<std::string> pins = OutputPinsOf(device);
    TDeviceFeatureSet duty = width;
    duty.Include(FeatTIMER);
    duty.Include(FeatureBit("DUTY"));
    const TDeviceFeatureSet notVector{FeatureBit("INTERRUPT"), FeatISPIN};
    // Pins and registers are both walked from the end, so the last match in the CPU's lists wins.
    for (auto pin = pins.rbegin(); pin != pins.rend(); ++pin) {
        const std::vector<std::string> registers =
            ListOrEmpty(cpu->GetDeviceCooperatives(*pin, duty, notVector));
        for (auto reg = registers.rbegin(); reg != registers.rend(); ++reg) {
            const std::string counter = CounterFather(*cpu, *reg, width);
            if (!counter.empty() && (counter == c1 || counter == c2)) {
                return mode == 0 ? *reg : counter;
            }
        }
    }
    // Without a partner the period register still has its own counter to report, but there is no
    // duty register to name.
    return mode == 1 ? c1 : std::string();
}

std::vector<std::string> TCfpiItem::GetPPGOutputPins(std::string_view ppgRegister) const {
    std::vector<std::string> pins;
    (void)GetPPGOutputPins(ppgRegister, pins);
    return pins;
}

// Collects the pins that both halves of a PPG pair can drive from a common counter. False means no
// CPU or a device that is neither a period nor a duty register; true with an empty list means a
// PPG register for which no pin fits.
bool TCfpiItem::GetPPGOutputPins(std::string_view device, std::vector<std::string>& pins) const {
    const TCpu* const cpu = Cpu();
    pins.clear();
    if (cpu == nullptr) {
        return false;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(device, features);
    int partnerKind = -1;
    const TCfpiItem* partnerItem = nullptr;
    if (features.Contains(FeatureBit("PERIOD"))) {
        partnerKind = FeatureBit("DUTY");
        partnerItem = m_secondCompare;
    } else if (features.Contains(FeatureBit("DUTY"))) {
        partnerKind = FeatureBit("PERIOD");
        partnerItem = this;
    } else {
        return false;
    }
    TDeviceFeatureSet width;
    for (const int bit : WidthBits) {
        if (features.Contains(bit)) {
            width.Include(bit);
        }
    }
    const std::string c1 = CounterFather(*cpu, device, width);
    std::string c2;
    cpu->GetDeviceCooperative(device, TDeviceFeatureSet{FeatTCOUNTER}, c2, {});
    const std::string partnerValue = partnerItem != nullptr ? partnerItem->getText() : "";
    // When the partner item names a device, that register alone counts; otherwise any register of
    // the other half will do.
    const bool partnerNamed = cpu->IsDevice(partnerValue);
    TDeviceFeatureSet query = width;
    query.Include(FeatTIMER);
    query.Include(partnerKind);
    const TDeviceFeatureSet notVector{FeatureBit("INTERRUPT"), FeatISPIN};
    for (const std::string& pin : OutputPinsOf(device)) {
        const std::vector<std::string> registers =
            ListOrEmpty(cpu->GetDeviceCooperatives(pin, query, notVector));
        // The pin is kept if at least one register of the other half drives it and has the same
        // counter, c1 or c2, behind it.
        const bool counts = std::any_of(registers.begin(), registers.end(), [&](const auto& reg) {
            if (partnerNamed && reg != partnerValue) {
                return false;
            }
            const std::string counter = CounterFather(*cpu, reg, width);
            return !counter.empty() && (counter == c1 || counter == c2);
        });
        if (counts) {
            pins.push_back(pin);
        }
    }
    return true;
}

std::string TCfpiItem::GetCounterOf(std::string_view channel) const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return {};
    }
    // Asked first, because the counter of a period register is the one it shares with its duty
    // register, which need not be its father.
    if (IsPpgRegisterPair(channel)) {
        return FindPPGPartner(channel, 1);
    }
    std::string counter = CounterFather(*cpu, channel, {});
    // A shared entry without a father counter is given the fixed shared counter name, so that the
    // comparison with the counter item still works.
    if (counter.empty() && IsSharedCfpiType(m_type) && IsSharedEntry(channel)) {
        counter = TCntrItem::SharedRtiCounter;
    }
    return counter;
}

std::uint64_t TCfpiItem::GetCounterMask() const {
    const TCpu* const cpu = Cpu();
    const std::string device = getText();
    if (cpu == nullptr || !cpu->IsDevice(device)) {
        // Without a valid channel a 16-bit counter is assumed.
        return 65535;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(device, features);
    return CounterMaskOfWidth(GetCounterWidth(features));
}

std::int64_t TCfpiItem::GetMaxCount() const {
    // A 64-bit mask is all ones; as a signed count it is the largest one.
    const std::uint64_t mask = std::min<std::uint64_t>(
        GetCounterMask(), static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    const auto signedMask = static_cast<std::int64_t>(mask);
    // The item's own maximum counts when it lies below the mask: on a 16-bit counter 1000 stays
    // 1000, while 70000 becomes 65535. A mask of 0 means an unknown width and sets no limit.
    if (m_maxCount > 0 && (m_maxCount < signedMask || signedMask == 0)) {
        return m_maxCount;
    }
    return signedMask;
}

bool TCfpiItem::IsCounterShared() const {
    if (m_counter == nullptr) {
        return false;
    }
    // The counter's own list is the quick test and settles most cases where two channels share it.
    for (TInspItem* const other : m_counter->CompareItems()) {
        if (other != this) {
            return true;
        }
    }
    // Items can also use the counter without being in its list, by following it as their father,
    // so the whole property tree is searched, captures included.
    std::vector<TInspItem*> items;
    if (TInspList* const root = getRootList()) {
        root->CollectItems(items, true);
    }
    return std::any_of(items.begin(), items.end(), [&](TInspItem* item) {
        const auto* const prph = dynamic_cast<const TPrphItem*>(item);
        if (prph == nullptr || prph == m_counter) {
            return false;
        }
        if (prph->Father() == m_counter) {
            return true;
        }
        const auto* const capture = dynamic_cast<const TCaptItem*>(prph);
        return capture != nullptr && capture->Counter() == m_counter;
    });
}

// --- candidates ----------------------------------------------------------------------------------

TPopupValues TCfpiItem::true_getItems(bool withStates) const {
    // The base list is thinned out by what the linked items demand. ChannelChecks applies the
    // interrupt, pin, timing and pin-mark rules to a typed value, so a change to one of these
    // belongs in both places.
    TPopupValues list = TPrphItem::true_getItems(withStates);
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return list;
    }
    const TBean* const bean = Bean();
    const int kind = TypeIndex(m_type);
    const bool entire =
        Father() != nullptr && m_entireTimer != nullptr && m_entireTimer->getValue();
    const std::string fatherValue = Father() != nullptr ? Father()->getText() : std::string();
    const bool interrupt = m_interrupt != nullptr && m_interrupt->IntRequested();
    const int watchdog = FeatureBit("WATCHDOG");
    const int reload = FeatureBit("RELOAD");
    // Walked from the end, so that erasing an entry does not move those still to be visited.
    for (std::size_t i = list.values.size(); i-- > 0;) {
        const std::string& d = list.values[i];
        const std::string c = CounterFather(*cpu, d, {});
        TDeviceFeatureSet cf;
        if (!c.empty()) {
            cpu->GetDeviceFeatures(c, cf);
        }
        // When the father holds the entire timer, its channels would show up as taken by this very
        // bean. The low 15 bits of the state are compared with the bean's image index; 0xFFFF,
        // used without a bean, cannot match them.
        if (withStates && entire && i < list.icons.size() && c == fatherValue &&
            (list.icons[i] & 0x7FFFU) == (bean != nullptr ? bean->GetImageIndex() : 0xFFFFU)) {
            std::uint16_t state = 0;
            // Two beans can have the same image, so the real owner is asked before the mark is
            // cleared; the top bit of the state is kept.
            if (cpu->GetDeviceOwner(d, state) == bean) {
                list.icons[i] = static_cast<std::uint16_t>(list.icons[i] & 0x8000U);
            }
        }
        // Channels on a watchdog counter are not offered. A missing timing source rules a channel
        // out only if the item would hold the channel itself.
        bool remove = cf.Contains(watchdog) || (GetAllocate() && TimingSourceOf(*cpu, c).empty());
        // With an interrupt requested, a channel needs a vector; shared entries are exempt.
        remove = remove || (interrupt && !IsSharedEntry(d) && VectorsOf(*cpu, d).empty());
        remove =
            remove || (m_outputPin != nullptr &&
                       cpu->GetDeviceCooperatives(d, TDeviceFeatureSet{FeatT_FF, FeatISPIN}, {})
                           .value_or(std::vector<std::string>())
                           .empty());
        if ((kind <= 2 || kind == 4 || kind == 5) && cf.Contains(reload) &&
            !cpu->GetDeviceSpecialValue(d, "SecondaryReload").empty()) {
            remove = true;
        }
        // Counters with the pin mark are left to the RTI kinds (4, 5, 6) and the PWM kinds (8, 9).
        if (kind != 4 && kind != 5 && kind != 6 && kind != 8 && kind != 9 &&
            cf.Contains(FeatPinMark)) {
            remove = true;
        }
        if (remove) {
            // The states stay parallel to the names.
            list.values.erase(list.values.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < list.icons.size()) {
                list.icons.erase(list.icons.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    return list;
}

TPopupValues TCfpiItem::getItemsCached(bool refreshStates) const {
    // The father is taken off for a moment although the method is const; it is back in place
    // before the method returns, so a caller sees no change.
    auto& self = const_cast<TCfpiItem&>(*this);
    TPrphItem* const father = Father();
    const bool ignoreFather = father != nullptr && father->getDefinedReadOnly();
    TPopupValues list;
    // The shared RTI kind requires no feature and so has no devices of its own to list; it gets
    // just the shared entries added below.
    if (!RequiredFeatures().Empty()) {
        if (ignoreFather) {
            // The list is built as if the item followed nothing; the cache is of that list.
            self.SetFather(nullptr);
        }
        try {
            list = TPrphItem::getItemsCached(refreshStates);
        } catch (...) {
            // Without this an exception would leave the item cut off from its father.
            self.SetFather(father);
            throw;
        }
        self.SetFather(father);
    }
    const TCpu* const cpu = Cpu();
    if (cpu != nullptr && IsSharedCfpiType(m_type)) {
        // The shared beans go into this local list, not the cached one, and are looked up afresh
        // on each call.
        for (std::size_t i = 0; i < cpu->SharedDeviceCount(); ++i) {
            if (const TComp* const bean = cpu->GetSharedDeviceBean(i)) {
                list.values.push_back(bean->GetDeviceName());
                list.icons.push_back(TPrphState::Free);
            }
        }
    }
    return list;
}

// --- checks --------------------------------------------------------------------------------------

void TCfpiItem::checkValue(std::string_view value) {
    const std::string v(value);
    // Two linked compares must not sit on the same channel; a disabled partner does not count.
    if (m_secondCompare != nullptr && !v.empty() && m_secondCompare->getText() == v &&
        m_secondCompare->isEnabled()) {
        ReportError("Duplicate usage");
    }
    // Only what the base check reports stops the channel checks.
    const unsigned before = ReportCount();
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    if (ReportCount() != before || cpu == nullptr || v.empty()) {
        return;
    }
    // The value of a read-only item is not tested against its links, except while a candidate for
    // it is being tried.
    if (getDefinedReadOnly() && !hasPrphFlag(TPrphFlag::CheckingCandidate)) {
        return;
    }
    ChannelChecks(*cpu, v);
}

// An unknown name, a wrong kind or a missing interrupt ends the checks, since the later ones would
// add nothing useful. Pin and counter are independent, so errors of both can be reported together.
void TCfpiItem::ChannelChecks(const TCpu& cpu, const std::string& value) {
    const bool shared = IsSharedCfpiType(m_type) && IsSharedEntry(value);
    if (!cpu.IsDevice(value) && !shared) {
        ReportError("Unknown peripheral name: " + QuotedText(value));
        return;
    }
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(value, features);
    if (!shared && !MatchesKind(features)) {
        ReportError("Error in peripheral setting: " + QuotedText(value));
        return;
    }
    if (m_interrupt != nullptr && m_interrupt->IntRequested() && !shared &&
        VectorsOf(cpu, value).empty()) {
        ReportError("Peripheral " + QuotedText(value) + " does not support interrupt");
        return;
    }
    if (m_outputPin != nullptr && !m_outputPin->getText().empty()) {
        const std::string pin = m_outputPin->getText();
        std::vector<std::string> ppgPins;
        // Two steps: the channel itself has to reach the pin, and a period register must also
        // reach it together with its duty register.
        if (!ListHolds(OutputPinsOf(value), pin)) {
            ReportError("Peripheral " + QuotedText(value) + " has not output into pin " +
                        QuotedText(pin));
        } else if (IsPpgRegisterPair(value) && GetPPGOutputPins(value, ppgPins) &&
                   !ListHolds(ppgPins, pin)) {
            ReportError("PPG register has not output into pin " + QuotedText(pin));
        }
    }
    const std::string counter = GetCounterOf(value);
    if (m_counter != nullptr && !m_counter->getText().empty()) {
        // While a candidate is tried, a counter that the user cannot edit and that no other item
        // uses is not held against the candidate.
        const bool skip = hasPrphFlag(TPrphFlag::CheckingCandidate) && !m_counter->isEditable() &&
                          !IsCounterShared();
        if (!skip) {
            if (counter != m_counter->getText()) {
                ReportError("Peripheral " + QuotedText(value) +
                            " is not from the timer counter: " + QuotedText(m_counter->getText()));
            } else if (!shared && GetAllocate() && TimingSourceOf(cpu, counter).empty()) {
                // As for the candidates: a channel the item does not hold (the whole timer is
                // held by the counter item, or the counter reloads) needs no clock of its own.
                ReportError("No timing information for this device");
            }
        }
    }
    const int kind = TypeIndex(m_type);
    if (kind != 4 && kind != 5 && kind != 6 && kind != 8 && kind != 9 && !counter.empty() &&
        cpu.IsDevice(counter)) {
        TDeviceFeatureSet cf;
        cpu.GetDeviceFeatures(counter, cf);
        if (cf.Contains(FeatPinMark)) {
            ReportError("RTI is not supported for this item");
        }
    }
}

// --- allocation ----------------------------------------------------------------------------------

bool TCfpiItem::PwmFlag(std::string_view device) const {
    // For PWM/PPG the answer depends on the device, so a release has to ask about the device that
    // was held and not about the item's new text.
    return m_type == TCfpiType::ct_PWM ||
           (m_type == TCfpiType::ct_PWM_PPG && HasFeature(device, FeatPWM));
}

bool TCfpiItem::PpgFlag(std::string_view device) const {
    return m_type == TCfpiType::ct_PPGperiod || m_type == TCfpiType::ct_PPGduty ||
           (m_type == TCfpiType::ct_PWM_PPG && !HasFeature(device, FeatureBit("PERIOD")));
}

// Says whether the item itself holds its channel in the CPU. It does not when the counter item has
// the entire timer or when the counter reloads; in other cases the base class decides.
bool TCfpiItem::GetAllocate() const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return TPrphItem::GetAllocate();
    }
    const std::string device = getText();
    if (m_entireTimer != nullptr && m_entireTimer->getValue() && !IsSharedEntry(device)) {
        if (m_type != TCfpiType::ct_PWM_PPG && m_type != TCfpiType::ct_PPGperiod &&
            m_type != TCfpiType::ct_PPGduty) {
            return false;
        }
        // A PWM/PPG channel may run on a counter other than its father. The entire-timer setting
        // covers it when both are the same; otherwise the item goes on to the tests below.
        if (GetCounterOf(device) == CounterFather(*cpu, device, {})) {
            return false;
        }
    }
    const std::string counter = CounterFather(*cpu, device, {});
    if (!counter.empty()) {
        TDeviceFeatureSet cf;
        cpu->GetDeviceFeatures(counter, cf);
        if (cf.Contains(FeatureBit("RELOAD"))) {
            return false;
        }
    }
    return TPrphItem::GetAllocate();
}

bool TCfpiItem::is_Allocated() const {
    if (TPrphItem::is_Allocated()) {
        return true;
    }
    // A channel covered by the entire timer counts as allocated once the counter item is.
    return m_entireTimer != nullptr && m_entireTimer->getValue() && m_counter != nullptr &&
           m_counter->is_Allocated();
}

void TCfpiItem::allocInCpu() {
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    // Set before the CPU call and taken back if that throws, so a failed attempt leaves the item
    // unallocated.
    SetAllocated(true);
    const std::string device = getText();
    try {
        cpu->UseCounterChannels(device, Bean(), PpgFlag(device), PwmFlag(device));
        // Remembered after success because the text may already be another one when the channel is
        // released.
        m_heldDevice = device;
    } catch (...) {
        SetAllocated(false);
        throw;
    }
}

void TCfpiItem::deallocInCpu() {
    SetAllocated(false);
    // Releases what was really taken; the present text serves only when no held device is on
    // record.
    const std::string held = m_heldDevice.empty() ? getText() : m_heldDevice;
    m_heldDevice.clear();
    if (TCpu* const cpu = Cpu()) {
        cpu->ReleaseCounterChannels(held, Bean(), PwmFlag(held));
    }
}

void TCfpiItem::beforeValueChange() {
    TCpu* const cpu = Cpu();
    const std::string old = getText();
    if (cpu != nullptr && cpu->IsDevice(old) && !GetAllocate()) {
        // A channel given up by an item that does not hold it keeps no request of its own.
        TTimingRequest none;
        (void)cpu->SetDeviceTiming(old, this, none);
    }
}

// --- changes -------------------------------------------------------------------------------------

void TCfpiItem::SyncInterrupt() {
    // Only an interrupt the user cannot edit is filled in. Setting its text can lead back here
    // through itemChanged, which m_syncing stops.
    if (m_interrupt == nullptr || m_interrupt->isEditable() || m_syncing) {
        return;
    }
    m_syncing = true;
    // Clears the flag on each way out, early returns and exceptions included; left set, it would
    // switch the syncing off for good.
    struct TReset {
        bool& flag;
        ~TReset() { flag = false; }
    } reset{m_syncing};
    const TCpu* const cpu = Cpu();
    const std::string value = getText();
    if (cpu == nullptr || value.empty()) {
        // The vector is emptied only if this item is its source; another peripheral's vector
        // stays.
        if (m_interrupt->IntSrcPeriphery() == this && !m_interrupt->getText().empty()) {
            m_interrupt->setText("");
        }
        return;
    }
    const std::vector<std::string> vectors = VectorsOf(*cpu, value);
    if (vectors.empty() && IsSharedCfpiType(m_type) && IsSharedEntry(value)) {
        if (m_interrupt->getText() != TIntrItem::SharedRtiInterrupt) {
            m_interrupt->setText(TIntrItem::SharedRtiInterrupt);
        }
        do_alloc(false);
    } else if (vectors.size() == 1 && m_interrupt->getDefinedReadOnly() &&
               m_interrupt->getText() != vectors.front()) {
        // With exactly one vector there is nothing to choose; with several the interrupt item
        // keeps its text.
        m_interrupt->setText(vectors.front());
    }
}

void TCfpiItem::changed() {
    TPrphItem::changed();
    SyncInterrupt();
}

void TCfpiItem::OutputPinChanged(const TCpu& cpu) {
    const std::string value = getText();
    const std::string pin = m_outputPin->getText();
    // A channel that cannot reach the new pin is dropped. An emptied pin drops it only when the
    // user cannot edit this item; an editable one keeps its channel.
    if ((!isEditable() && pin.empty()) || (!pin.empty() && !ListHolds(OutputPinsOf(value), pin))) {
        ClearValueQuietly();
        if (m_counter != nullptr && !m_counter->isEditable()) {
            // A counter the user cannot edit is emptied with the channel, so it does not tie the
            // next selection to the old timer.
            m_counter->ClearValueQuietly();
        }
    }
    (void)cpu;
}

// Keeps the second compare on the same counter as this one: its channel is emptied when it is not
// among the counter's members that fit the second item's kind. If either value or the counter is
// no device, nothing is changed.
void TCfpiItem::CheckSecondCompare(const TCpu& cpu) {
    const std::string value = getText();
    const std::string second = m_secondCompare->getText();
    if (!cpu.IsDevice(value) || !cpu.IsDevice(second)) {
        return;
    }
    const std::string counter = GetCounterOf(value);
    if (counter.empty() || !cpu.IsDevice(counter)) {
        return;
    }
    const TDeviceFeatureSet& forbidden = m_secondCompare->ForbiddenFeatures();
    std::vector<std::string> members = ListOrEmpty(
        cpu.GetDeviceMembers(counter, m_secondCompare->RequiredFeatures(), nullptr, forbidden));
    // A kind with alternative features accepts members of either set, so both lists are joined
    // before the search.
    if (!m_secondCompare->AlternativeFeatures().Empty()) {
        const std::vector<std::string> more = ListOrEmpty(cpu.GetDeviceMembers(
            counter, m_secondCompare->AlternativeFeatures(), nullptr, forbidden));
        members.insert(members.end(), more.begin(), more.end());
    }
    // A partner in the middle of its own text change is left alone.
    if (!ListHolds(members, second) && !m_secondCompare->isSettingText()) {
        m_secondCompare->setText("");
    }
}

void TCfpiItem::itemChanged(TInspItem* item) {
    const TCpu* const cpu = Cpu();
    const bool self = item == this;
    // The pin comes first, as it can clear the value that the steps below work with. A text change
    // in progress is not disturbed.
    if (item != nullptr && item == m_outputPin && cpu != nullptr && !getText().empty() &&
        !isSettingText()) {
        OutputPinChanged(*cpu);
    }
    if (self && cpu != nullptr && m_secondCompare != nullptr) {
        CheckSecondCompare(*cpu);
    }
    if (self && m_counter != nullptr) {
        const auto& channels = m_counter->CompareItems();
        // The counter is told only while it lists this channel.
        if (std::find(channels.begin(), channels.end(), this) != channels.end()) {
            m_counter->itemChanged(this);
        }
    }
    TPrphItem::itemChanged(item);
    if ((self || item == nullptr) && isEnabled()) {
        SyncInterrupt();
    }
    const bool linked =
        item != nullptr && (item == m_interrupt || item == m_outputPin ||
                            item == static_cast<TInspItem*>(m_counter) || item == m_secondCompare);
    if (item == nullptr || linked) {
        recheck();
    }
    // An empty counter that the user cannot edit offers nothing to follow, so a selection is tried
    // only for a general change or one of the counter itself; other changes take the second
    // branch.
    if (m_counter != nullptr && !m_counter->isEditable() && m_counter->getText().empty() &&
        (item == nullptr || item == static_cast<TInspItem*>(m_counter))) {
        if (isAutoSetNeeded()) {
            RunAutoSelect();
        }
    } else {
        const bool editableInterrupt =
            item != nullptr && item == m_interrupt && m_interrupt->isEditable();
        // These are the changes that can make a different channel the right one; an interrupt
        // counts only if the user can edit it.
        const bool rerun = item == nullptr || item == static_cast<TInspItem*>(m_counter) ||
                           item == m_secondCompare || item == Father() || item == m_outputPin ||
                           editableInterrupt;
        if (rerun) {
            if (isAutoSetNeeded()) {
                RunAutoSelect();
            }
            // The selection may have landed on the second compare's channel; this item then gives
            // way and is emptied.
            if (m_secondCompare != nullptr && !getText().empty() &&
                getText() == m_secondCompare->getText() && !isSettingText()) {
                setText("");
            }
        }
    }
    // Switching the entire-timer setting moves the hold on the channel between this item and the
    // counter item. GetAllocate already reflects the new setting, so it tells which way to go.
    if (item != nullptr && item == m_entireTimer && cpu != nullptr && cpu->IsDevice(getText()) &&
        IsBeanEnabled(Bean())) {
        if (GetAllocate()) {
            do_alloc(false);
            doChanged();
        } else {
            do_dealloc(false);
        }
    }
}

bool TCfpiItem::isAutoSetNeeded() {
    // A read-only item with neither a counter nor a pin has nothing to derive a channel from: its
    // value is emptied and no selection is run.
    if (getDefinedReadOnly() && m_counter != nullptr && m_counter->getText().empty() &&
        (m_outputPin == nullptr || m_outputPin->getText().empty())) {
        if (!getText().empty()) {
            setText("");
        }
        return false;
    }
    return TPrphItem::isAutoSetNeeded();
}

// --- symbols -------------------------------------------------------------------------------------

void TCfpiItem::makeDefines() {
    TPrphItem::makeDefines();
    TCpu* const cpu = Cpu();
    const std::string d = getText();
    // Shared entries are no devices but still get symbols, so both are let through.
    if (cpu == nullptr || d.empty() || (!cpu->IsDevice(d) && !IsSharedEntry(d))) {
        return;
    }
    DefineChannelSymbols(*cpu, d);
}

void TCfpiItem::DefineChannelSymbols(TCpu& cpu, const std::string& d) {
    const std::string& y = symbol();
    // A symbol starting with "_" gets fixed names, and a final digit becomes a suffix: "_Cmp2"
    // defines "CompareName_2" for a TIMER channel, while "Cmp" defines "CmpName".
    const bool system = !y.empty() && y.front() == '_';
    const bool digit = system && y.size() > 1 && y.back() >= '0' && y.back() <= '9';
    const std::string suffix = digit ? "_" + std::string(1, y.back()) : std::string();
    const bool shared = IsSharedEntry(d);
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(d, features);
    const bool timer = features.Contains(FeatTIMER);
    // A shared entry is no device of the CPU, so its own name is used in place of a default name.
    const std::string name = shared ? d : cpu.GetDeviceDefaultName(d);
    if (!system) {
        defineSymbol(y + "Name", name);
    } else if (timer) {
        defineSymbol("CompareName" + suffix, cpu.GetDeviceDefaultName(d));
    } else {
        defineSymbol("FreeRunName" + suffix, name);
    }
    const int kind = TypeIndex(m_type);
    const std::string sharedRti = system ? "SharedRTI" : y + "SharedRTI";
    // Free-running and RTI kinds, and channels without TIMER, have no compare register to
    // describe, so they leave before the compare, flip-flop and mask symbols.
    if (kind == 3 || kind == 6 || kind == 7 || !timer) {
        if (kind >= 2 && kind <= 6 && features.Contains(FeatT_FREE)) {
            cpu.DefineDeviceFeatureSymbol(y + "Free", d, FeatT_FREE);
            if (kind == 5) {
                defineSymbol(sharedRti, "no");
            }
        }
        // A value without any features is taken to be a shared entry.
        if ((kind == 5 || kind == 7) && features.Empty()) {
            defineSymbol(sharedRti, "yes");
        }
        return;
    }
    cpu.DefineDeviceFeatureSymbol(system ? "Compare" + suffix : y + "Comp", d, FeatTIMER);
    cpu.DefineDeviceFeatureSymbol(system ? "FFMode" + suffix : y + "FlFl", d, FeatT_FF);
    const std::string mask = std::to_string(GetCounterMask());
    if (system) {
        // The underscore and the digit are cut off and the digit comes back as a suffix: "_Cmp2"
        // gives "CmpMask_2".
        std::string stem = y.substr(1);
        if (digit) {
            stem.pop_back();
        }
        defineSymbol(stem + "Mask" + suffix, mask);
    } else {
        defineSymbol(y + "Mask", mask);
    }
    // A period register also names its duty register, so the templates can reach both halves of
    // the pair.
    if (IsPpgRegisterPair(d)) {
        defineSymbol(y + "Duty", FindPPGPartner(d, 0));
    }
    if (kind == 5) {
        defineSymbol(sharedRti, "no");
    }
}

// --- TOverFlowTestItem ---------------------------------------------------------------------------

TOverFlowTestItem::TOverFlowTestItem(TInspList* owner) : TCfpiItem(owner) {
    // The base constructor runs the base version of init, so this class's version has to be called
    // here.
    TOverFlowTestItem::init();
}

TOverFlowTestItem::~TOverFlowTestItem() = default;

std::string_view TOverFlowTestItem::className() const {
    return "TOverFlowTestItem";
}

void TOverFlowTestItem::init() {
    TCfpiItem::init();
    SetCfpiType(TCfpiType::ct_COMPARE);
}

void TOverFlowTestItem::loadLinks(const TLines& lines, int& cursor) {
    TCfpiItem::loadLinks(lines, cursor);
    m_mainCompare =
        ReadLinkOf<TCfpiItem>(*this, lines, cursor, "CompLink", m_mainCompare, "a compare item");
}

void TOverFlowTestItem::saveLinks(TLines& lines) const {
    TCfpiItem::saveLinks(lines);
    writeLink(lines, "CompLink", m_mainCompare);
}

void TOverFlowTestItem::itemChanged(TInspItem* item) {
    TCfpiItem::itemChanged(item);
    if (item == nullptr || item != m_mainCompare) {
        return;
    }
    // While both name the same channel, the main compare holds it and this item lets go; once they
    // differ, this item needs a channel of its own.
    if (getText() != m_mainCompare->getText()) {
        do_alloc(false);
    } else {
        do_dealloc(false);
    }
}

void TOverFlowTestItem::allocInCpu() {
    // On the main compare's channel nothing is taken and the allocated flag stays down, as the
    // base method that sets it is not reached.
    if (m_mainCompare == nullptr || m_mainCompare->getText() != getText()) {
        TCfpiItem::allocInCpu();
    }
}

// --- TCaptItem -----------------------------------------------------------------------------------

TCaptItem::TCaptItem(TInspList* owner) : TTimerChannelItem(owner) {
    TCaptItem::init();
}

std::string_view TCaptItem::className() const {
    return "TCaptItem";
}

void TCaptItem::init() {
    TPrphItem::init();
    m_invokeRequired = false;
    RequiredFeatures() = TDeviceFeatureSet{FeatT_CAP};
    // Pins can carry the capture feature too, as CapturePinsOf shows, so pins and interrupt
    // vectors are kept out of the channel list.
    ForbiddenFeatures() = TDeviceFeatureSet{FeatureBit("INTERRUPT"), FeatISPIN};
    DropCandidates();
}

// The flag and the CAP_INVOKE requirement must change together, which is why loadItem comes
// through here as well.
void TCaptItem::SetInvokeRequired(bool on) {
    m_invokeRequired = on;
    if (on) {
        RequiredFeatures().Include(FeatureBit("CAP_INVOKE"));
    } else {
        RequiredFeatures().Exclude(FeatureBit("CAP_INVOKE"));
    }
    DropCandidates();
}

void TCaptItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    SetInvokeRequired(ReadBoolField(lines, cursor, "Invoke", m_invokeRequired));
}

void TCaptItem::saveItem(TLines& lines) const {
    TPrphItem::saveItem(lines);
    WriteBoolField(lines, "Invoke", m_invokeRequired);
}

void TCaptItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    m_inputPin = ReadLinkOf<TPortItem>(*this, lines, cursor, "InpPLink", m_inputPin, "a pin item");
    m_interrupt =
        ReadLinkOf<TIntrItem>(*this, lines, cursor, "IntrLink", m_interrupt, "an interrupt item");
    SetCounter(
        ReadLinkOf<TCntrItem>(*this, lines, cursor, "CntrLink", m_counter, "a counter item"));
    m_connectTo =
        ReadLinkOf<TPrphItem>(*this, lines, cursor, "CnctLink", m_connectTo, "a peripheral item");
    m_entireTimer =
        ReadLinkOf<TBoolItem>(*this, lines, cursor, "EntrLink", m_entireTimer, "a Boolean item");
}

void TCaptItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "InpPLink", m_inputPin);
    writeLink(lines, "IntrLink", m_interrupt);
    writeLink(lines, "CntrLink", m_counter);
    writeLink(lines, "CnctLink", m_connectTo);
    writeLink(lines, "EntrLink", m_entireTimer);
}

std::vector<std::string> TCaptItem::CapturePinsOf(const TCpu& cpu, std::string_view device) const {
    return ListOrEmpty(
        cpu.GetDeviceCooperatives(device, TDeviceFeatureSet{FeatT_CAP, FeatISPIN}, {}));
}

void TCaptItem::checkValue(std::string_view value) {
    const unsigned before = ReportCount();
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    const std::string v(value);
    // As for the compare items, the channel checks wait for a clean base check and skip a
    // read-only item unless a candidate is being tried.
    if (ReportCount() != before || cpu == nullptr || v.empty() ||
        (getDefinedReadOnly() && !hasPrphFlag(TPrphFlag::CheckingCandidate))) {
        return;
    }
    if (!cpu->IsDevice(v)) {
        ReportError("Unknown capture name: " + QuotedText(v));
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(v, features);
    if (!MatchesKind(features)) {
        ReportError("Error in capture setting: " + QuotedText(v));
        return;
    }
    // A capture can have several counters. The father has to be one of them, whereas the linked
    // counter item further down must name the one that CounterFather finds.
    const std::vector<std::string> counters =
        ListOrEmpty(cpu->GetDeviceFathers(v, TDeviceFeatureSet{FeatTCOUNTER}));
    if (Father() != nullptr && !Father()->getText().empty() &&
        !ListHolds(counters, Father()->getText())) {
        ReportError("Capture is not from the timer counter " + QuotedText(Father()->getText()));
        return;
    }
    if (m_inputPin != nullptr && !m_inputPin->getText().empty() &&
        !ListHolds(CapturePinsOf(*cpu, v), m_inputPin->getText())) {
        ReportError("It is impossible to use pin " + QuotedText(m_inputPin->getText()) +
                    " as a capture input pin");
    }
    if (m_counter != nullptr && !m_counter->getText().empty() &&
        m_counter->getText() != CounterFather(*cpu, v, {})) {
        ReportError("Capture is not from the timer counter " + QuotedText(m_counter->getText()));
    }
    // The connected item can be some other peripheral; the cast gives null for it and the
    // comparator test is skipped.
    if (const auto* const comparator = dynamic_cast<const TAnlgCompItem*>(m_connectTo);
        comparator != nullptr && !comparator->CanUseCapture(*this)) {
        ReportError("Selected capture " + QuotedText(v) +
                    " cannot be used with the analog comparator");
    }
}

void TCaptItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    const TCpu* const cpu = Cpu();
    bool clearedByPin = false;
    if (cpu != nullptr && item != nullptr && item == m_inputPin) {
        const std::string pin = m_inputPin->getText();
        // An emptied pin or one the channel cannot use takes the channel with it, and also the
        // counter if the user cannot edit that.
        if (pin.empty() || !ListHolds(CapturePinsOf(*cpu, getText()), pin)) {
            ClearValueQuietly();
            if (m_counter != nullptr && !m_counter->isEditable()) {
                m_counter->ClearValueQuietly();
            }
            clearedByPin = true;
        }
    }
    // A value that is no channel (emptied, or an unknown name) has no interrupt and no counter:
    // the items the user cannot set are emptied with it, so their devices go back to the CPU. The
    // pin's clearing tells no one, so it takes this step too.
    if (cpu != nullptr && (item == nullptr || item == this || clearedByPin)) {
        if (m_interrupt != nullptr && !m_interrupt->isEditable()) {
            // Stays empty when the channel has no usable vector, which then empties the interrupt
            // item. Reserved vectors are not taken.
            std::string vector;
            cpu->GetDeviceCooperative(getText(), TDeviceFeatureSet{FeatureBit("INTERRUPT")}, vector,
                                      TDeviceFeatureSet{FeatureBit("RESERVED"), FeatISPIN});
            if (m_interrupt->getText() != vector) {
                m_interrupt->setText(vector);
            }
        }
        if (m_counter != nullptr && !m_counter->isEditable()) {
            const std::string counter = CounterFather(*cpu, getText(), {});
            // Setting only a differing text avoids another round of change notices.
            if (m_counter->getText() != counter) {
                m_counter->setText(counter);
            }
        }
    }
    const auto* const counterItem = static_cast<const TInspItem*>(m_counter);
    // The channel can fill an empty counter that the user cannot edit, so that comes before any
    // selection; otherwise a changed counter, father or pin may call for a new channel.
    if (cpu != nullptr && m_counter != nullptr && !m_counter->isEditable() &&
        m_counter->getText().empty() && cpu->IsDevice(getText())) {
        const std::string counter = CounterFather(*cpu, getText(), {});
        if (!counter.empty()) {
            m_counter->setText(counter);
        }
    } else if (item == nullptr || item == counterItem || item == Father() || item == m_inputPin) {
        if (isAutoSetNeeded()) {
            RunAutoSelect();
        }
    }
    if (item == nullptr || item == m_inputPin || (item == counterItem && m_counter->isEditable())) {
        recheck();
    }
    // The same handover between channel and counter item as for the compare items.
    if (item != nullptr && item == m_entireTimer && cpu != nullptr && cpu->IsDevice(getText()) &&
        IsBeanEnabled(Bean())) {
        if (GetAllocate()) {
            do_alloc(false);
            doChanged();
        } else {
            do_dealloc(false);
        }
    }
}

bool TCaptItem::GetAllocate() const {
    // With the entire timer taken, the counter item holds its captures too.
    if (m_entireTimer != nullptr && m_entireTimer->getValue()) {
        return false;
    }
    return TPrphItem::GetAllocate();
}

bool TCaptItem::is_Allocated() const {
    if (TPrphItem::is_Allocated()) {
        return true;
    }
    // Held through the counter item, the capture still counts as allocated.
    return m_entireTimer != nullptr && m_entireTimer->getValue() && m_counter != nullptr &&
           m_counter->is_Allocated();
}

void TCaptItem::allocInCpu() {
    TPrphItem::allocInCpu();
}

void TCaptItem::deallocInCpu() {
    TPrphItem::deallocInCpu();
}

void TCaptItem::UseDevice(TCpu& cpu, std::string_view device, TBean* bean) {
    // The use is recorded under the capture kind, which sets it apart from other uses of the
    // device.
    cpu.ResourceUseEx(bean, device, 0, CaptureUseKind, 0);
}

void TCaptItem::ReleaseDevice(TCpu& cpu, std::string_view device) {
    cpu.ResourceReleaseEx(device, 0);
}

void TCaptItem::makeDefines() {
    TPrphItem::makeDefines();
    TCpu* const cpu = Cpu();
    const std::string v = getText();
    if (cpu == nullptr || !cpu->IsDevice(v)) {
        return;
    }
    const std::string& y = symbol();
    // A symbol that is empty or starts with "_" gets the fixed names "CaptureName" and "Capture";
    // any other serves as a prefix, so "Cap" gives "CapName" and "CapCapture".
    if (!y.empty() && y.front() != '_') {
        defineSymbol(y + "Name", cpu->GetDeviceDefaultName(v));
        cpu->DefineDeviceFeatureSymbol(y + "Capture", v, FeatT_CAP);
    } else {
        defineSymbol("CaptureName", cpu->GetDeviceDefaultName(v));
        cpu->DefineDeviceFeatureSymbol("Capture", v, FeatT_CAP);
    }
    // The edge symbol describes the interrupt vector's device, not the capture channel, so it is
    // defined only when the linked interrupt names a device.
    if (m_interrupt != nullptr && cpu->IsDevice(m_interrupt->getText())) {
        cpu->DefineDeviceFeatureSymbol(y + "CapEdge", m_interrupt->getText(), FeatClassBit38);
    }
}

} // namespace ds
