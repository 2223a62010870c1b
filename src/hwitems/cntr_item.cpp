/*
 * Picks a timer counter of the target CPU for a bean and keeps the choice in step with the
 * channel, clock and whole-timer items linked to it. External clock and readability filter the
 * candidate list, and the value check tests them again along with the width and the linked
 * channels. Allocation enters the counter's interrupt vectors in the CPU bean's priority table;
 * the kept vector list and CPU pointer let the release take the same entries out. A change in a
 * linked item starts a new auto-selection or a recheck, and the whole-timer item also takes or
 * releases the device. The pattern generator item at the end works through its feature sets alone.
 */
#include "hwitems/cntr_item.h"

#include "hwitems/cfpi_item.h"
#include "hwitems/hw_setting_texts.h"
#include "hwitems/i_counter_channel_item.h"
#include "hwitems/port_item.h"

#include "cpu/cpu_bean.h"
#include "project/bean.h"
#include "project/comp.h"

#include "items/bool_date_items.h"
#include "items/insp_list.h"
#include "items/item_links.h"

#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>

namespace ds {

ICounterChannelItem::~ICounterChannelItem() = default;

namespace {

struct TWidthRow {
    TTimerWidth width;
    std::string_view text;
    int feature;
};

// Indexed directly by the enumerator's value, so the rows must keep the order of TTimerWidth:
// twidth_24 is 2 and finds the row "24". The last row carries -1 because "all" asks for no width
// feature.
constexpr std::array<TWidthRow, 7> WidthRows = {{
    {TTimerWidth::twidth_8, "8", FeatBITS8},
    {TTimerWidth::twidth_16, "16", FeatBITS16},
    {TTimerWidth::twidth_24, "24", FeatWidth24},
    {TTimerWidth::twidth_32, "32", FeatWidth32},
    {TTimerWidth::twidth_48, "48", FeatWidth48},
    {TTimerWidth::twidth_64, "64", FeatWidth64},
    {TTimerWidth::twidth_ALL, "all", -1},
}};

// Mask that cuts a feature set down to its width bits, so that the value check can compare widths
// without the other features interfering.
constexpr TDeviceFeatureSet WidthFeatures{FeatBITS8,   FeatBITS16,  FeatWidth24,
                                          FeatWidth32, FeatWidth48, FeatWidth64};

// A member of the device held by a component other than the given one.
bool HasMemberOwnedByOther(const TCpu& cpu, std::string_view device, const TComp* component) {
    // A member without an owner does not count as shared; only one held by a component different
    // from the given one does.
    for (const std::string& member : ListOrEmpty(cpu.GetDeviceMembers(device, {}, nullptr, {}))) {
        const TComp* const owner = cpu.OwnerOfDevice(member);
        if (owner != nullptr && owner != component) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string_view TimerWidthText(TTimerWidth width) {
    // No range check: the value must be one of the enumerators.
    return WidthRows[static_cast<std::size_t>(width)].text;
}

int TimerWidthFeature(TTimerWidth width) {
    return WidthRows[static_cast<std::size_t>(width)].feature;
}

TCntrItem::TCntrItem(TInspList* owner) : TPrphItem(owner) {
    // The call is qualified because a constructor does not dispatch to a derived class anyway; a
    // derived item has to run its own init.
    TCntrItem::init();
}

TCntrItem::~TCntrItem() {
    // The base's release runs when this part is gone already: the vectors go here, so that the
    // CPU bean's table never keeps a user that no longer exists.
    UnregisterVectors();
}

std::string_view TCntrItem::className() const {
    return "TCntrItem";
}

void TCntrItem::init() {
    TPrphItem::init();
    // Follows the base init and sets the flag that GetAllocate falls back on when no whole-timer
    // item is linked.
    SetAllocate(false);
    RequiredFeatures() = TDeviceFeatureSet{FeatTCOUNTER};
    ForbiddenFeatures() =
        TDeviceFeatureSet{FeatureBit("WATCHDOG"), FeatureBit("INTERRUPT"), FeatISPIN};
    // Set directly instead of through SetCounterWidth: the required set was just replaced and
    // holds no width bit, which is the state that matches twidth_ALL, and no check is started from
    // here.
    m_counterWidth = TTimerWidth::twidth_ALL;
    m_compareItems.clear();
    DropCandidates();
}

// --- properties ----------------------------------------------------------------------------------

void TCntrItem::SetCounterWidth(TTimerWidth width) {
    if (width == m_counterWidth) {
        return;
    }
    // The old width's bit must go before m_counterWidth changes, since it is looked up from that
    // field. Going from 16 to 32 removes FeatBITS16 and adds FeatWidth32, while FeatTCOUNTER
    // stays.
    RequiredFeatures().Exclude(TimerWidthFeature(m_counterWidth));
    m_counterWidth = width;
    RequiredFeatures().Include(TimerWidthFeature(width));
    // The cache is kept by CPU and father only; the candidates follow the width.
    DropCandidates();
    checkIt_Ex();
}

// Drops the cached candidates because true_getItems filters by this flag. Unlike a change of
// width, this does not check the item again.
void TCntrItem::SetCounterReadable(bool on) {
    m_counterReadable = on;
    DropCandidates();
}

void TCntrItem::SetExternClock(TPortItem* item) {
    m_externClock = item;
    DropCandidates();
}

void TCntrItem::AddCompareItem(TInspItem* item) {
    if (item != nullptr &&
        std::find(m_compareItems.begin(), m_compareItems.end(), item) == m_compareItems.end()) {
        m_compareItems.push_back(item);
    }
}

void TCntrItem::RemoveCompareItem(TInspItem* item) {
    const auto at = std::find(m_compareItems.begin(), m_compareItems.end(), item);
    // An item that is not listed is ignored, so removing twice does no harm.
    if (item != nullptr && at != m_compareItems.end()) {
        m_compareItems.erase(at);
    }
}

IDeviceOwner* TCntrItem::OwnerBean() const {
    TCpu* const cpu = Cpu();
    return cpu != nullptr ? cpu->OwnerOf(Bean()) : nullptr;
}

// --- definition and links ------------------------------------------------------------------------

void TCntrItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    // The fields are read in the order saveItem writes them; both must be changed together. The
    // setters are used so that the candidate cache and the required features follow the loaded
    // values.
    SetCounterReadable(ReadBoolField(lines, cursor, "CounterReadable", m_counterReadable));
    // Remembered before the read moves the cursor, so that a bad text is reported at its own line.
    // The width then stays as it was.
    const int at = cursor;
    const std::string text =
        ReadStrField(lines, cursor, "CounterWidth", TimerWidthText(m_counterWidth));
    const auto row = std::find_if(WidthRows.begin(), WidthRows.end(),
                                  [&](const TWidthRow& r) { return r.text == text; });
    if (row != WidthRows.end()) {
        SetCounterWidth(row->width);
    } else {
        ReportBadTextField(lines, at, "CounterWidth", text);
    }
}

void TCntrItem::saveItem(TLines& lines) const {
    TPrphItem::saveItem(lines);
    WriteBoolField(lines, "CounterReadable", m_counterReadable);
    WriteStrField(lines, "CounterWidth", TimerWidthText(m_counterWidth));
}

void TCntrItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    // Goes through the setter because the clock pin filters the candidates; the two links below do
    // not, and are assigned directly. The order matches saveLinks.
    SetExternClock(
        ReadLinkOf<TPortItem>(*this, lines, cursor, "ClckLink", m_externClock, "a pin item"));
    m_entireTimer =
        ReadLinkOf<TBoolItem>(*this, lines, cursor, "EntrLink", m_entireTimer, "a Boolean item");
    // Any compare item, the overflow test item among them.
    m_cfpiItem =
        ReadLinkOf<TCfpiItem>(*this, lines, cursor, "CfpiLink", m_cfpiItem, "an item of TCfpiItem");
}

void TCntrItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "ClckLink", m_externClock);
    writeLink(lines, "EntrLink", m_entireTimer);
    writeLink(lines, "CfpiLink", m_cfpiItem);
}

// --- candidates ----------------------------------------------------------------------------------

std::vector<std::string> TCntrItem::ClockPins(const TCpu& cpu, std::string_view counter) const {
    // A clock input may be listed as a cooperative or as a member of the counter, so both lists
    // are joined. Duplicates are left in, as callers test just for emptiness and for a name's
    // presence.
    const TDeviceFeatureSet clock{FeatTCOUNTER, FeatISPIN};
    std::vector<std::string> pins = ListOrEmpty(cpu.GetDeviceCooperatives(counter, clock, {}));
    const std::vector<std::string> members =
        ListOrEmpty(cpu.GetDeviceMembers(counter, clock, nullptr, {}));
    pins.insert(pins.end(), members.begin(), members.end());
    return pins;
}

bool TCntrItem::IsReadableCounter(const TCpu& cpu, std::string_view counter) const {
    TDeviceFeatureSet part;
    // Readable in one of two ways: the counter itself yields a value of zero or more for
    // FeatTCOUNTER, or one of its capture members has CAP_INVOKE. The set filled here is not used.
    if (cpu.GetDeviceFeatureValue(counter, TDeviceFeatureSet{FeatTCOUNTER}, part) >= 0) {
        return true;
    }
    const int invoke = FeatureBit("CAP_INVOKE");
    const std::vector<std::string> captures =
        ListOrEmpty(cpu.GetDeviceMembers(counter, TDeviceFeatureSet{FeatT_CAP}, nullptr, {}));
    return std::any_of(captures.begin(), captures.end(), [&](const std::string& capture) {
        TDeviceFeatureSet features;
        cpu.GetDeviceFeatures(capture, features);
        return features.Contains(invoke);
    });
}

TPopupValues TCntrItem::true_getItems(bool withStates) const {
    TPopupValues list = TPrphItem::true_getItems(withStates);
    const TCpu* const cpu = Cpu();
    // With neither a clock pin nor the readable flag there is nothing to filter, and the base list
    // is returned as it is.
    if (cpu == nullptr || (m_externClock == nullptr && !m_counterReadable)) {
        return list;
    }
    // Runs from the end so that an erase does not shift entries still to be visited. With three
    // names i takes 2, 1, 0; with none the loop is not entered, and the unsigned index is never
    // used after wrapping.
    for (std::size_t i = list.values.size(); i-- > 0;) {
        const std::string& name = list.values[i];
        const bool keep = (m_externClock == nullptr || !ClockPins(*cpu, name).empty()) &&
                          (!m_counterReadable || IsReadableCounter(*cpu, name));
        if (keep) {
            continue;
        }
        // The states stay parallel to the names.
        list.values.erase(list.values.begin() + static_cast<std::ptrdiff_t>(i));
        // The icon list may be shorter than the names, so its size is tested on its own.
        if (i < list.icons.size()) {
            list.icons.erase(list.icons.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return list;
}

// --- checks --------------------------------------------------------------------------------------

bool TCntrItem::CheckKindAndWidth(const TCpu& cpu, const std::string& value) {
    // The steps build on each other: features are read only for a known device, and the width is
    // looked up only for a device of the right kind. False tells checkValue to skip the remaining
    // tests.
    if (!cpu.IsDevice(value)) {
        ReportError("Unknown timer counter: " + QuotedText(value));
        return false;
    }
    TDeviceFeatureSet features;
    cpu.GetDeviceFeatures(value, features);
    if (!MatchesKind(features)) {
        const std::string head = "Error in timer counter setting: " + QuotedText(value);
        if (!features.Contains(FeatTCOUNTER)) {
            // The mismatch is narrowed to the most telling message. An item set to 16 bits that is
            // given an 8-bit counter compares {FeatBITS8} with {FeatBITS16} and reports the width;
            // a mismatch elsewhere, such as a forbidden feature, gets the general text.
            ReportError(head + " - is not a counter");
        } else if (m_counterWidth != TTimerWidth::twidth_ALL &&
                   features * WidthFeatures != RequiredFeatures() * WidthFeatures) {
            ReportError(head + " - incorrect timer width");
        } else {
            ReportError(head);
        }
        return false;
    }
    if (GetFeatureBitWidth(features) == -1) {
        ReportError("Internal error: unknown width");
        return false;
    }
    return true;
}

void TCntrItem::CheckChannelItems(const TCpu& cpu, const std::string& value) {
    const TDeviceFeatureSet notVectorOrPin{FeatureBit("INTERRUPT"), FeatISPIN};
    // Timer and capture members are collected together, without vectors and pins, for the channel
    // items that cannot name their counter themselves.
    std::vector<std::string> channels = ListOrEmpty(
        cpu.GetDeviceMembers(value, TDeviceFeatureSet{FeatTIMER}, nullptr, notVectorOrPin));
    const std::vector<std::string> captures = ListOrEmpty(
        cpu.GetDeviceMembers(value, TDeviceFeatureSet{FeatT_CAP}, nullptr, notVectorOrPin));
    channels.insert(channels.end(), captures.begin(), captures.end());
    for (auto it = m_compareItems.rbegin(); it != m_compareItems.rend(); ++it) {
        TInspItem* const item = *it;
        const std::string channel = item->getText();
        // A channel that the user cannot edit, that is disabled or that names no device gives
        // nothing to judge the counter by.
        if (!item->isEditable() || !item->isEnabled() || !cpu.IsDevice(channel)) {
            continue;
        }
        // An item with the channel interface is asked for the counter of its channel, and that
        // must be this value. Other items, such as a capture channel, pass when their device is
        // among the collected members.
        if (const auto* const compare = dynamic_cast<const ICounterChannelItem*>(item)) {
            if (compare->GetCounterOf(channel) != value) {
                ReportError("The timer does not contain compare register: " + channel);
            }
        } else if (!ListHolds(channels, channel)) {
            ReportError("The timer does not contain peripheral: " + channel);
        }
    }
}

void TCntrItem::CheckExternClock(const TCpu& cpu, const std::string& value) {
    const std::vector<std::string> pins = ClockPins(cpu, value);
    if (pins.empty()) {
        ReportError("Timer counter has no external input");
        return;
    }
    const std::string pin = m_externClock->getText();
    // A pin fixed as read-only by the definition, or one that names no device yet, is not held
    // against the counter. The counter must still have a clock input at all, which is tested
    // above.
    if (!m_externClock->getDefinedReadOnly() && cpu.IsDevice(pin) && !ListHolds(pins, pin)) {
        ReportError("Pin " + QuotedText(pin) + " is not external clock of timer " +
                    QuotedText(value));
    }
}

void TCntrItem::CheckCompareChannel(const TCpu& cpu, const std::string& value) {
    const std::string channel = m_cfpiItem->getText();
    // A channel already in error is left out, so that its own fault is not reported a second time
    // as a fault of the counter.
    if (m_cfpiItem->hasError() || !cpu.IsDevice(channel)) {
        return;
    }
    // A stand-in of the compare channel names no counter and is not judged.
    const auto* const compare = dynamic_cast<const ICounterChannelItem*>(m_cfpiItem);
    if (compare != nullptr && compare->GetCounterOf(channel) != value) {
        ReportError("Selected counter may not be used with the following device: " + channel);
    }
}

void TCntrItem::checkValue(std::string_view value) {
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    // Stops when the base check has already found an error. A value fixed as read-only by the
    // definition is not examined further, except while candidates are being tried.
    if (HasCheckError() || cpu == nullptr ||
        (getDefinedReadOnly() && !hasPrphFlag(TPrphFlag::CheckingCandidate))) {
        return;
    }
    const std::string device(value);
    if (!CheckKindAndWidth(*cpu, device)) {
        return;
    }
    CheckChannelItems(*cpu, device);
    if (m_externClock != nullptr) {
        CheckExternClock(*cpu, device);
    }
    if (m_counterReadable && !IsReadableCounter(*cpu, device)) {
        ReportError("Counter is not readable");
    }
    if (m_cfpiItem != nullptr) {
        CheckCompareChannel(*cpu, device);
    }
}

void TCntrItem::CheckEntireTimer(const TCpu& cpu) {
    static constexpr std::string_view UsedByBean = "\" is already used by the bean ";
    const TComp* const bean = Bean();
    const std::vector<std::string> members =
        ListOrEmpty(cpu.GetDeviceMembers(getText(), {}, nullptr, {}));
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
        const TComp* const owner = cpu.OwnerOfDevice(*it);
        if (owner == nullptr || owner == bean) {
            continue;
        }
        // The general text is cleared first so that the message naming the member and its bean can
        // take its place.
        if (errorText() == GetAlreadyUsedText()) {
            setErrorText("");
        }
        // Outside a silent check, one such message is enough and further members are skipped. The
        // search text must stay in step with the message built below, including the closing quote
        // that QuotedText puts before it. As the list is walked backwards, the last member held
        // elsewhere is the one named.
        if (SilentCheckDepth() <= 0 && hasError() &&
            errorText().find(UsedByBean) != std::string::npos) {
            continue;
        }
        const bool isBean = dynamic_cast<const TBean*>(owner) != nullptr;
        ReportError("Peripheral " + QuotedText(*it) + " is already used by the bean " +
                    (isBean ? owner->GetDeviceName() : owner->GetTypeName()));
        setErrorFlag(true);
    }
}

void TCntrItem::check() {
    TPrphItem::check();
    const TCpu* const cpu = Cpu();
    // Members held by other beans matter only when the whole timer is asked for; otherwise sharing
    // the counter is allowed here.
    if (cpu == nullptr || m_entireTimer == nullptr || !m_entireTimer->getValue() ||
        !cpu->IsDevice(getText())) {
        return;
    }
    CheckEntireTimer(*cpu);
}

// --- allocation ----------------------------------------------------------------------------------

bool TCntrItem::GetAllocate() const {
    // Three cases: without a whole-timer item the base decides; with the item switched on the
    // counter is taken, except for the shared placeholder, which is no device; otherwise it is
    // taken only if it has RELOAD.
    if (m_entireTimer == nullptr) {
        return TPrphItem::GetAllocate();
    }
    if (m_entireTimer->getValue() && getText() != SharedRtiCounter) {
        return true;
    }
    return GetDeviceFeatures().Contains(FeatureBit("RELOAD"));
}

void TCntrItem::allocInCpu() {
    TPrphItem::allocInCpu();
    TCpu* const cpu = Cpu();
    const std::string counter = getText();
    if (cpu == nullptr || !cpu->IsDevice(counter)) {
        return;
    }
    const int interrupt = FeatureBit("INTERRUPT");
    // Vectors are gathered from the counter and from its members that are not vectors themselves.
    // The cooperatives asked for below are interrupts that are not pins.
    std::vector<std::string> names =
        ListOrEmpty(cpu->GetDeviceMembers(counter, {}, nullptr, TDeviceFeatureSet{interrupt}));
    names.push_back(counter);
    // A second allocation without a release in between registers nothing twice.
    UnregisterVectors();
    // Set after UnregisterVectors, which compares this pointer with the current CPU and resets it
    // to null when it had vectors to drop.
    m_vectorsCpu = cpu;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const std::vector<std::string> vectors = ListOrEmpty(cpu->GetDeviceCooperatives(
            *name, TDeviceFeatureSet{interrupt}, TDeviceFeatureSet{FeatISPIN}));
        for (auto vector = vectors.rbegin(); vector != vectors.rend(); ++vector) {
            cpu->PriorityUsers().SetInterruptPriorityUser(this, *vector, true, -1);
            m_vectors.push_back(*vector);
        }
    }
}

void TCntrItem::UnregisterVectors() {
    if (m_vectors.empty()) {
        return;
    }
    TCpu* const cpu = Cpu();
    // Entries are removed only if the current CPU is the one they were registered with. After a
    // change of CPU the names are just forgotten: the old pointer is compared but not followed,
    // and the new CPU's table is left alone.
    if (cpu != nullptr && cpu == m_vectorsCpu) {
        for (const std::string& vector : m_vectors) {
            cpu->PriorityUsers().RemoveInterruptPriorityUser(this, vector);
        }
    }
    m_vectors.clear();
    m_vectorsCpu = nullptr;
}

void TCntrItem::deallocInCpu() {
    // The vectors go before the base releases the device, in the reverse order of allocInCpu.
    UnregisterVectors();
    TPrphItem::deallocInCpu();
}

// --- changes and symbols -------------------------------------------------------------------------

void TCntrItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    // Computed once because a channel counts both for the immediate check and for the recheck
    // below.
    const bool channel = item != nullptr && std::find(m_compareItems.begin(), m_compareItems.end(),
                                                      item) != m_compareItems.end();
    if (channel) {
        checkIt_Ex();
    }
    const bool linked =
        item != nullptr && (item == m_externClock || item == m_entireTimer || item == Father());
    // A null item stands for a change without a particular source and is handled like a change of
    // a linked item. Auto-selection comes first, so that the recheck sees the value it may have
    // chosen.
    if (item == nullptr || linked || channel) {
        if (isAutoSetNeeded()) {
            RunAutoSelect();
        }
        recheck();
    }
    // From here on only the whole-timer item matters, since its value decides in GetAllocate
    // whether the counter is held.
    if (item == nullptr || item != m_entireTimer) {
        return;
    }
    const TCpu* const cpu = Cpu();
    const TBean* const bean = Bean();
    // Without a CPU, a known device or an enabled bean there is nothing to take or release.
    if (cpu == nullptr || !cpu->IsDevice(getText()) || bean == nullptr || !bean->GetEnabled()) {
        return;
    }
    if (GetAllocate()) {
        do_alloc(false);
    } else {
        do_dealloc(false);
    }
}

void TCntrItem::makeDefines() {
    TCpu* const cpu = Cpu();
    const std::string v = getText();
    // Leaves before the base call, so the placeholder defines no symbols at all, whereas another
    // value that is no device still gets the base's symbols.
    if (cpu == nullptr || v == SharedRtiCounter) {
        return;
    }
    TPrphItem::makeDefines();
    if (!cpu->IsDevice(v)) {
        return;
    }
    const std::string& y = symbol();
    defineSymbol(y + "Name", cpu->GetDeviceDefaultName(v));
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(v, features);
    defineSymbol(y + "Width", std::to_string(GetFeatureBitWidth(features)));
    cpu->DefineDeviceFeatureSymbol(y + "Cntr", v, FeatTCOUNTER);
    cpu->DefineDeviceFeatureSymbol(y + "Mode", v, FeatT_MODE);
    cpu->DefineDeviceFeatureSymbol(y + "Run", v, FeatRunRegister);
    cpu->DefineDeviceFeatureSymbol(y + "Prscl", v, FeatPRESC);
    const std::string shared = HasMemberOwnedByOther(*cpu, v, Bean()) ? "yes" : "no";
    // The plain name is defined for an empty symbol, "Tmr" and "Cntr", the prefixed one for any
    // symbol that is not empty. So "Tmr" gives CounterShared and TmrCounterShared, while a symbol
    // such as "Abc" gives just AbcCounterShared.
    if (y.empty() || y == "Tmr" || y == "Cntr") {
        defineSymbol("CounterShared", shared);
    }
    if (!y.empty()) {
        defineSymbol(y + "CounterShared", shared);
    }
}

// --- pattern generator ---------------------------------------------------------------------------

TPtrnGnrtItem::TPtrnGnrtItem(TInspList* owner) : TPrphItem(owner) {
    TPtrnGnrtItem::init();
}

TPtrnGnrtItem::~TPtrnGnrtItem() = default;

std::string_view TPtrnGnrtItem::className() const {
    return "TPtrnGnrtItem";
}

void TPtrnGnrtItem::init() {
    TPrphItem::init();
    SetAllocate(false);
    // The whole choice rests on these sets: a device needs FeatPG and may be neither an interrupt
    // nor a pin. They are assigned after the base init so that its reset cannot undo them.
    RequiredFeatures() = TDeviceFeatureSet{FeatPG};
    ForbiddenFeatures() = TDeviceFeatureSet{FeatureBit("INTERRUPT"), FeatISPIN};
}

} // namespace ds
