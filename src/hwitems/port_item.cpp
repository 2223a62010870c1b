/*
 * Models a pin or port property of a bean, from reading its definition to writing its symbols.
 * SetPortType turns the port type into required, alternative and forbidden features, and these
 * steer which candidates true_getItems offers, what MembershipTest accepts and which symbols
 * makeDefines writes. Linked items for pull, open drain, direction and the connected peripheral
 * are asked through small interfaces, and a failed cast makes that setting count as absent. A
 * change of a linked item arrives in itemChanged, which may choose a value anew, rechecks the item
 * and, for some links, allocates it again.
 */
#include "hwitems/port_item.h"

#include "hwitems/hw_item_services.h"
#include "hwitems/hw_setting_texts.h"
#include "hwitems/i_pin_link_items.h"

#include "cpu/cpu_bean.h"
#include "project/project.h"

#include "items/insp_list.h"
#include "items/item_links.h"

#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <optional>

namespace ds {

IPullSettingItem::~IPullSettingItem() = default;
IOpenDrainSettingItem::~IOpenDrainSettingItem() = default;
IDirectionSettingItem::~IDirectionSettingItem() = default;
IWatchdogPinItem::~IWatchdogPinItem() = default;
IADConverterPinItem::~IADConverterPinItem() = default;
IComparatorPinItem::~IComparatorPinItem() = default;
ICompareOutputItem::~ICompareOutputItem() = default;

namespace {

// The linked item's interface when its class implements it (a stand-in does not).
template <class Interface> const Interface* As(const TInspItem* item) {
    return dynamic_cast<const Interface*>(item);
}

// These are the types whose value is a port rather than a pin. IsInterconnected turns the
// membership question round for them: when the connected item holds a pin, the port must contain
// that pin.
bool IsPortOnly(TPortType type) {
    switch (type) {
    case TPortType::pt_PORT:
    case TPortType::pt_PORT_1_7:
    case TPortType::pt_PORT_1_8:
    case TPortType::pt_PORT_8:
    case TPortType::pt_PORT_16:
    case TPortType::pt_PORT_32:
        return true;
    default:
        return false;
    }
}

// A link must name an item of the class the property stands for; the stand-ins of the classes
// not built yet carry the same class name.
template <class Target>
Target* ReadTypedLink(TInspItem& self, const TLines& lines, int& cursor, std::string_view key,
                      Target* old, std::string_view className) {
    const int at = cursor;
    TInspItem* const target = self.readLink(lines, cursor, key, old);
    if (target == nullptr) {
        return nullptr;
    }
    auto* const typed = dynamic_cast<Target*>(target);
    // Both tests are needed: the cast gives access to Target, and the name comparison turns away
    // an item of a derived class that reports another name. A refused link is returned as null, so
    // the field it is assigned to loses its old target.
    if (typed == nullptr || target->className() != className) {
        if (self.list() != nullptr) {
            self.list()->ReportDefinitionError(at, std::string(key) + " must name an item of " +
                                                       std::string(className));
        }
        return nullptr;
    }
    return typed;
}

} // namespace

TPortItem::TPortItem(TInspList* owner) : TPrphItem(owner) {
    // The qualified call runs this class's own init, since an override in a derived class cannot
    // run while the base is under construction; TPinNumItem therefore calls its own init from its
    // constructor.
    TPortItem::init();
}

TPortItem::~TPortItem() = default;

std::string_view TPortItem::className() const {
    return "TPortItem";
}

void TPortItem::init() {
    TPrphItem::init();
    RequiredFeatures() = TDeviceFeatureSet{FeatISPIN};
    ForbiddenFeatures() = {};
    // The candidates depend on the present values of linked items, for example the converter's
    // channels in true_getItems, so a kept list could go out of date when one of them changes.
    SetCacheCandidates(false);
}

void TPortItem::assign(const TInspItem& source) {
    TPrphItem::assign(source);
    const auto* const other = dynamic_cast<const TPortItem*>(&source);
    if (other == nullptr) {
        return;
    }
    m_connectTo = other->m_connectTo;
    m_direction = other->m_direction;
    SetPortType(other->m_portType);
    m_pullResistor = other->m_pullResistor;
}

// The three feature sets are replaced as a whole, so a feature added to them by hand before this
// call is lost. Candidates gathered for the old type are dropped because they were chosen by the
// old features.
void TPortItem::SetPortType(TPortType type) {
    m_portType = type;
    const TPortTypeFeatures features = PortTypeFeatures(type);
    RequiredFeatures() = features.required;
    AlternativeFeatures() = features.alternative;
    ForbiddenFeatures() = features.forbidden;
    DropCandidates();
}

void TPortItem::SetGeneralPinWithoutAllocation() {
    SetPortType(TPortType::pt_PIN);
    SetAllocate(false);
}

void TPortItem::SetHideNotConnected(bool on) {
    setPrphFlag(TPrphFlag::HideNotConnected, on);
    if (on) {
        SetCacheCandidates(false);
        DropCandidates();
    }
}

// --- definition and links ------------------------------------------------------------------------

void TPortItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    // The fields are read in the order saveItem writes them. This one is written only when true,
    // so a definition without it has to give false here.
    SetHideNotConnected(ReadBoolFieldIfAt(lines, cursor, "HideNotConnected", false));
    const int at = cursor;
    const std::string text = ReadStrField(lines, cursor, "PortType", "pin");
    const std::optional<TPortType> type = PortTypeOfDefinitionText(text);
    if (!type.has_value()) {
        ReportBadTextField(lines, at, "PortType", text);
    }
    // An unknown text leaves the type as it was, yet SetPortType still runs, so the feature sets
    // match the type whatever the base loading did to them.
    SetPortType(type.value_or(m_portType));
}

void TPortItem::saveItem(TLines& lines) const {
    TPrphItem::saveItem(lines);
    if (GetHideNotConnected()) {
        WriteBoolField(lines, "HideNotConnected", true);
    }
    WriteStrField(lines, "PortType", PortTypeDefinitionText(m_portType));
}

void TPortItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    m_pullResistor = ReadTypedLink(*this, lines, cursor, "PullLink", m_pullResistor, "TPullItem");
    m_drainOpen = ReadTypedLink(*this, lines, cursor, "ODE_Link", m_drainOpen, "T_ODEItem");
    m_direction = ReadTypedLink(*this, lines, cursor, "DrctLink", m_direction, "TDrctItem");
    m_connectTo =
        ReadLinkOf<TPrphItem>(*this, lines, cursor, "CnctLink", m_connectTo, "a peripheral item");
    m_sameIndexAsPin =
        ReadLinkOf<TPortItem>(*this, lines, cursor, "SameIndxLink", m_sameIndexAsPin, "a pin item");
}

void TPortItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "PullLink", m_pullResistor);
    writeLink(lines, "ODE_Link", m_drainOpen);
    writeLink(lines, "DrctLink", m_direction);
    writeLink(lines, "CnctLink", m_connectTo);
    writeLink(lines, "SameIndxLink", m_sameIndexAsPin);
}

// --- linked settings -----------------------------------------------------------------------------

int TPortItem::ResolvedPull() const {
    const auto* const pull = As<IPullSettingItem>(m_pullResistor);
    return pull != nullptr ? pull->GetResolvedPull() : 0;
}

// Without a pull item the answer is 5, not 0, so a caller that takes any index above 0 as a
// request, as CheckPortSettings does, must first test that the item is there.
int TPortItem::PullIndex() const {
    const auto* const pull = As<IPullSettingItem>(m_pullResistor);
    return pull != nullptr ? pull->GetPullIndex() : 5;
}

int TPortItem::DirectionIndex() const {
    const auto* const direction = As<IDirectionSettingItem>(m_direction);
    return direction != nullptr ? direction->GetDirectionIndex() : 0;
}

// --- candidates ----------------------------------------------------------------------------------

TPopupValues TPortItem::true_getItems(bool withStates) const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return TPrphItem::true_getItems(withStates);
    }
    TPopupValues list;
    const auto* const comparator = As<IComparatorPinItem>(m_connectTo);
    if (IsComparatorPinType(m_portType) && comparator != nullptr) {
        comparator->GetComparatorPins(m_portType, true, list.values, list.icons);
        // Values and icons are indexed together from here on, so the icons are brought to the
        // length of the values, whatever number the comparator gave, with Free for added ones.
        list.icons.resize(list.values.size(), TPrphState::Free);
        if (withStates) {
            for (std::size_t i = list.values.size(); i-- > 0;) {
                std::uint16_t state = TPrphState::Free;
                (void)cpu->GetDeviceOwner(list.values[i], state);
                list.icons[i] = state;
            }
        }
    } else {
        list = TPrphItem::true_getItems(withStates);
    }
    if (m_portType == TPortType::pt_AD_Channel && As<IADConverterPinItem>(m_connectTo) != nullptr &&
        cpu->IsDevice(m_connectTo->getText())) {
        // The appended channels show as free: their pins' states belong to the converter.
        for (const std::string& channel :
             ListOrEmpty(cpu->GetADChannelsInResultOrder(m_connectTo->getText(), false, false))) {
            if (!channel.empty() && !ListHolds(list.values, channel)) {
                list.values.push_back(channel);
                list.icons.push_back(TPrphState::Free);
            }
        }
    }
    if (list.values.empty()) {
        return list;
    }
    FilterCompareOutputs(list);
    if (GetHideNotConnected() && m_connectTo != nullptr && cpu->IsDevice(m_connectTo->getText())) {
        std::string message;
        // Walking from the end keeps the indexes still to be visited valid after an Erase. The
        // message serves the checks and is dropped here.
        for (std::size_t i = list.values.size(); i-- > 0;) {
            if (!IsInterconnected(list.values[i], message)) {
                list.Erase(i);
            }
        }
    }
    return list;
}

// Keeps an output only when at least one of its cooperating timers is among the candidates of the
// connected compare item. An output with timers T1 and T2 stays when the item offers T2 and T3,
// since T2 is common; an output with T4 alone, or with no timer, is erased. The CPU is used
// without a test, so the caller must have made sure there is one, as true_getItems does.
void TPortItem::FilterCompareOutputs(TPopupValues& list) const {
    const TCpu* const cpu = Cpu();
    if ((m_portType != TPortType::pt_FLIPFLOP && m_portType != TPortType::pt_PWM_PPG) ||
        As<ICompareOutputItem>(m_connectTo) == nullptr) {
        return;
    }
    std::vector<std::string> compares = m_connectTo->getItems().values;
    std::sort(compares.begin(), compares.end());
    const TDeviceFeatureSet timer{FeatureBit("TIMER")};
    const TDeviceFeatureSet interrupt{FeatureBit("INTERRUPT")};
    for (std::size_t i = list.values.size(); i-- > 0;) {
        const std::vector<std::string> timers =
            ListOrEmpty(cpu->GetDeviceCooperatives(list.values[i], timer, interrupt));
        const bool served = std::any_of(timers.begin(), timers.end(), [&](const auto& t) {
            return std::binary_search(compares.begin(), compares.end(), t);
        });
        if (!served) {
            list.Erase(i);
        }
    }
}

// --- interconnection -----------------------------------------------------------------------------

bool TPortItem::MembershipTest(std::string_view device, std::string_view name) const {
    // Answers in stages: members of the device with the required features, members with the
    // alternative ones, then cooperating devices in the same two steps. IsInterconnected has
    // already returned when there is no CPU, which is why the pointer is used untested.
    const TCpu* const cpu = Cpu();
    const TDeviceFeatureSet& required = RequiredFeatures();
    const TDeviceFeatureSet& alternative = AlternativeFeatures();
    const TDeviceFeatureSet& forbidden = ForbiddenFeatures();
    const bool masterSlave = IsMasterSlavePinType(m_portType);
    const bool hasAlternative = alternative != TDeviceFeatureSet{};
    std::vector<std::string> members =
        ListOrEmpty(cpu->GetDeviceMembers(device, required, nullptr, forbidden));
    if (!members.empty() && ListHolds(members, name)) {
        return true;
    }
    // The alternative members replace the first list instead of joining it. For a master/slave pin
    // they are asked for only when the first list is empty, so such a pin does not fall back on
    // the alternative kind where the required kind exists.
    if (hasAlternative && !(masterSlave && !members.empty())) {
        members = ListOrEmpty(cpu->GetDeviceMembers(device, alternative, nullptr, forbidden));
    }
    // A list with entries settles the matter even when it lacks the name: members P1 and P2 with
    // the name P3 give false without a look at the cooperatives. The type pt_SS goes on to the
    // cooperatives in any case.
    if (!members.empty() && m_portType != TPortType::pt_SS) {
        return ListHolds(members, name);
    }
    std::vector<std::string> cooperatives;
    if (masterSlave) {
        const std::vector<std::string> mosi = ListOrEmpty(cpu->GetDeviceCooperatives(
            device, TDeviceFeatureSet{FeatISPIN, FeatureBit("MOSI")}, forbidden));
        const std::vector<std::string> miso = ListOrEmpty(cpu->GetDeviceCooperatives(
            device, TDeviceFeatureSet{FeatISPIN, FeatureBit("MISO")}, forbidden));
        // The pins count only when the device has both kinds. MOSI pin A and MISO pin B give the
        // pool A, B; with A alone the pool stays empty, and the alternative query at the end gets
        // its chance.
        if (!mosi.empty() && !miso.empty()) {
            for (const std::string& pin : mosi) {
                cooperatives.push_back(pin);
            }
            for (const std::string& pin : miso) {
                cooperatives.push_back(pin);
            }
            // The two queries asked for MOSI and MISO, so the features this port type requires
            // still have to be tested on each pooled pin.
            std::erase_if(cooperatives, [&](const std::string& pin) {
                TDeviceFeatureSet features;
                cpu->GetDeviceFeatures(pin, features);
                return !required.IsSubsetOf(features) || features.Intersects(forbidden);
            });
        }
    } else {
        cooperatives = ListOrEmpty(cpu->GetDeviceCooperatives(device, required, forbidden));
    }
    if (ListHolds(cooperatives, name)) {
        return true;
    }
    if (!hasAlternative || (masterSlave && !cooperatives.empty())) {
        return false;
    }
    return ListHolds(ListOrEmpty(cpu->GetDeviceCooperatives(device, alternative, forbidden)), name);
}

// Tests whether the pin called name fits the connected peripheral, returning at the first case
// that decides; only a false answer fills message. It also returns true where there is nothing to
// compare with, such as no CPU, so callers must not read true as proof of a connection.
bool TPortItem::IsInterconnected(std::string_view name, std::string& message) const {
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return true;
    }
    const std::string display(PortTypeDisplayText(m_portType));
    const std::string pin(name);
    const std::string device = m_connectTo != nullptr ? m_connectTo->getText() : std::string();
    if (m_connectTo == nullptr || !cpu->IsDevice(device)) {
        const auto* const compare = As<ICompareOutputItem>(m_connectTo);
        TInspItem* const second = compare != nullptr ? compare->SecondCompare() : nullptr;
        const std::string other = second != nullptr ? second->getText() : std::string();
        if (m_portType != TPortType::pt_PWM_PPG || !cpu->IsDevice(other) ||
            ListHolds(compare->GetPPGOutputPins(other), name)) {
            return true;
        }
        message = UpCaseFirst(display) + " cannot be used with PPG register \"" + other + "\"";
        return false;
    }
    if (m_portType == TPortType::pt_WDTOUT) {
        if (const auto* const watchdog = As<IWatchdogPinItem>(m_connectTo)) {
            if (watchdog->GetOutputPin() == name) {
                return true;
            }
            message = "Pin \"" + pin + "\" is not supported as watchdog output";
            return false;
        }
    }
    const auto* const comparator = As<IComparatorPinItem>(m_connectTo);
    const std::string notConnected =
        UpCaseFirst(display) + " is not interconnected with \"" + device + "\" peripheral";
    if (IsComparatorPinType(m_portType) && comparator != nullptr) {
        if (comparator->CheckPinOfType(m_portType, name)) {
            return true;
        }
        message = "Pin \"" + pin + "\" is not supported as " + display;
        return false;
    }
    const auto* const converter = As<IADConverterPinItem>(m_connectTo);
    if ((m_portType == TPortType::pt_AD_PIN || m_portType == TPortType::pt_AD_Channel) &&
        converter != nullptr) {
        std::vector<std::string> channels;
        if (converter->GetChannels(m_portType == TPortType::pt_AD_PIN, false, channels) &&
            ListHolds(channels, name)) {
            return true;
        }
        message = notConnected;
        return false;
    }
    TDeviceFeatureSet connectedFeatures;
    cpu->GetDeviceFeatures(device, connectedFeatures);
    // Here the connected item holds a pin and the value is a port, so the question is put the
    // other way: the pins of the port are searched for the connected pin. For port P1 with pins
    // P1.0 to P1.7, connected pin P1.3 is accepted and P2.0 refused.
    if (IsPortOnly(m_portType) && connectedFeatures.Contains(FeatISPIN)) {
        if (ListHolds(ListOrEmpty(cpu->GetDeviceMembers(name, TDeviceFeatureSet{FeatISPIN}, nullptr,
                                                        TDeviceFeatureSet{})),
                      device)) {
            return true;
        }
        message = "Port " + pin + " does not contain pin \"" + device + "\"";
        return false;
    }
    if (!MembershipTest(device, name)) {
        message = notConnected;
        return false;
    }
    const auto* const compare = As<ICompareOutputItem>(m_connectTo);
    // Being a member is not enough for this type when the connected device has the PERIOD feature:
    // the compare item also has to list the output among those usable with that register.
    if (m_portType == TPortType::pt_PWM_PPG && compare != nullptr &&
        connectedFeatures.Contains(FeatureBit("PERIOD")) &&
        !ListHolds(compare->GetPPGOutputPins(device), name)) {
        message = UpCaseFirst(display) + " cannot be used with PPG register \"" + device + "\"";
        return false;
    }
    return true;
}

// --- checks --------------------------------------------------------------------------------------

bool TPortItem::IsValidComparatorValue(std::string_view value) const {
    const auto* const comparator = As<IComparatorPinItem>(m_connectTo);
    return IsComparatorPinType(m_portType) && comparator != nullptr &&
           comparator->CheckPinOfType(m_portType, value);
}

void TPortItem::checkValue(std::string_view value) {
    // Only the base check's own reports stop the pin's checks: a setting error the bean put on
    // the item before does not hide what is wrong with the pin.
    const unsigned before = ReportCount();
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    if (ReportCount() != before || cpu == nullptr) {
        return;
    }
    const std::string display(PortTypeDisplayText(m_portType));
    const std::string text(value);
    // A read-only value gets one test here, that a serial pin other than pt_SS and pt_SDA names a
    // device of the CPU. While a candidate is being tried the flag lifts this shortcut, so the
    // full checks run.
    if (getDefinedReadOnly() && !hasPrphFlag(TPrphFlag::CheckingCandidate)) {
        if (IsSerialPinType(m_portType) && m_portType != TPortType::pt_SS &&
            m_portType != TPortType::pt_SDA && !cpu->IsDevice(value)) {
            ReportError(text.empty() ? "Unassigned peripheral" : "Unknown peripheral: " + text);
        }
        return;
    }
    const bool comparatorValue = IsValidComparatorValue(value);
    if (!cpu->IsDevice(value) && !comparatorValue) {
        ReportError("Unknown " + display + " name: \"" + text + "\"");
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(value, features);
    if (!MatchesKind(features) && !comparatorValue) {
        ReportError("Error in " + display + " setting: \"" + text + "\"");
        return;
    }
    if (features.Contains(FeatureBit("PORT"))) {
        CheckPortSettings(value, features);
    }
    if (IsSharedMode()) {
        CheckSharedPull(value);
    }
    std::string message;
    if (!IsInterconnected(value, message)) {
        ReportError(message);
    } else if ((m_portType == TPortType::pt_AD_PIN || m_portType == TPortType::pt_AD_Channel) &&
               As<IADConverterPinItem>(m_connectTo) != nullptr &&
               cpu->IsDevice(m_connectTo->getText()) && m_connectTo->hasError()) {
        // The converter's own fault shows on its pins too.
        ReportError(m_connectTo->errorText());
    }
    CheckSameIndex(value);
}

void TPortItem::CheckPortSettings(std::string_view value, const TDeviceFeatureSet& features) {
    const TCpu* const cpu = Cpu();
    const std::string display(PortTypeDisplayText(m_portType));
    if (As<IPullSettingItem>(m_pullResistor) != nullptr && PullIndex() > 0) {
        std::string message;
        if (!cpu->CheckPullResistor(value, PullIndex(), message, features)) {
            ReportError(message);
        }
    }
    if (const auto* const drain = As<IOpenDrainSettingItem>(m_drainOpen)) {
        const int index = drain->GetOpenDrainIndex();
        if (index >= 0 && ResolveOpenDrainMode(index, features) == 3) {
            ReportError(UpCaseFirst(display) + " does not support selected open drain");
        }
    }
    // DirectionIndex gives 0 for a missing item, which would demand the PIN feature below; -1
    // keeps an absent item apart from a real index 0.
    const int direction = As<IDirectionSettingItem>(m_direction) != nullptr ? DirectionIndex() : -1;
    if (direction < 0) {
        return;
    }
    TDeviceFeatureSet needed;
    // Index 0 needs PIN, index 1 needs POUT, and another index such as 2 passes both conditions
    // and needs the two together. A device with PIN alone is therefore reported for 1 and for 2.
    if (direction != 1) {
        needed.Include(FeatureBit("PIN"));
    }
    if (direction != 0) {
        needed.Include(FeatureBit("POUT"));
    }
    if (!needed.IsSubsetOf(features)) {
        ReportError(display + " does not support " + LowerCaseFirst(m_direction->getText()) +
                    " direction");
    }
}

void TPortItem::CheckSharedPull(std::string_view value) {
    const TKS_Sts* const sts = status();
    const TProject* const project = sts != nullptr ? sts->Project : nullptr;
    if (project == nullptr || As<IPullSettingItem>(m_pullResistor) == nullptr) {
        return;
    }
    // The first user other than this item decides. If that one is no port item, or has no pull
    // setting, the check ends without a report.
    for (const auto& user : project->FindUsersOfResource(value)) {
        if (user.second == this) {
            continue;
        }
        const auto* const other = dynamic_cast<const TPortItem*>(user.second);
        if (other != nullptr && As<IPullSettingItem>(other->m_pullResistor) != nullptr &&
            other->ResolvedPull() != ResolvedPull()) {
            ReportError("Settings of pull resistor does not match.");
        }
        return;
    }
}

void TPortItem::CheckSameIndex(std::string_view value) {
    const TCpu* const cpu = Cpu();
    if (m_sameIndexAsPin == nullptr) {
        return;
    }
    const std::string other = m_sameIndexAsPin->getText();
    if (!cpu->IsDevice(other)) {
        return;
    }
    // Each list carries its own states, so nothing shared needs saving around the queries.
    const std::vector<std::string> theirs = m_sameIndexAsPin->true_getItems(false).values;
    const std::vector<std::string> ours = true_getItems(false).values;
    // The lists are already filtered, so an index is a place among the candidates offered, not a
    // number from the CPU. A list with one entry or none leaves nothing to choose, and the
    // comparison is dropped.
    if (theirs.size() <= 1 || ours.size() <= 1) {
        return;
    }
    const auto theirAt = std::find(theirs.begin(), theirs.end(), other) - theirs.begin();
    const auto ourAt = std::find(ours.begin(), ours.end(), value) - ours.begin();
    // If the other pin is third in its list (2) and this value second (1), the difference is
    // reported. A value absent from its list counts as the list's size, because find then returns
    // the end.
    if (theirAt != ourAt) {
        ReportError("Pin index from CPU database is not same as index of pin \"" + other +
                    "\" in property " + m_sameIndexAsPin->getItemName());
    }
}

void TPortItem::doClearError() {
    TPrphItem::doClearError();
    const TCpu* const cpu = Cpu();
    const std::string value = getText();
    if (cpu != nullptr && !cpu->IsDevice(value) && IsValidComparatorValue(value)) {
        setErrorText("special " + std::string(PortTypeDisplayText(m_portType)));
    }
}

// --- allocation ----------------------------------------------------------------------------------

bool TPortItem::GetAllocate() const {
    // The item's own setting can only be narrowed here: false stays false, and true becomes false
    // for a serial pin that has the connected channel among its fathers, because allocating it as
    // well would claim the pin twice.
    const bool allocate = TPrphItem::GetAllocate();
    const TCpu* const cpu = Cpu();
    if (!allocate || !IsSerialPinType(m_portType) || cpu == nullptr || m_connectTo == nullptr) {
        return allocate;
    }
    // The channel's own pins are held through the channel.
    const std::vector<std::string> fathers =
        ListOrEmpty(cpu->GetDeviceFathers(getText(), m_connectTo->RequiredFeatures()));
    return !ListHolds(fathers, m_connectTo->getText());
}

void TPortItem::allocInCpu() {
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string value = getText();
    // For these two types a pin that is already a member of the connected device is not claimed.
    // The method then leaves before SetAllocated, so this call does not mark the item as
    // allocated.
    if ((m_portType == TPortType::pt_TMRCLK || m_portType == TPortType::pt_SS) &&
        m_connectTo != nullptr &&
        ListHolds(ListOrEmpty(cpu->GetDeviceMembers(m_connectTo->getText(), RequiredFeatures(),
                                                    nullptr, ForbiddenFeatures())),
                  value)) {
        return;
    }
    // Raised before the call and taken back on an exception, so that a refused resource does not
    // leave an item that claims to hold it. The exception still reaches the caller.
    SetAllocated(true);
    try {
        cpu->UseBeanResource(this, value);
    } catch (...) {
        SetAllocated(false);
        throw;
    }
}

void TPortItem::deallocInCpu() {
    SetAllocated(false);
    if (TCpu* const cpu = Cpu()) {
        // The release goes by the present text, so the text must still be the one that was
        // allocated; a new value has to be set after the release.
        cpu->ReleaseBeanResource(getText(), m_portType == TPortType::pt_EXTINT);
    }
}

// --- reactions -----------------------------------------------------------------------------------

void TPortItem::changed() {
    TPrphItem::changed();
    FollowSameIndexChain();
}

// Follows the same-index links from this item until they end or lead back here. In a ring from A
// to B to C to A, a change of A walks to B and C, finds A next and tells C, the item whose link
// points at A, provided C is disabled. A chain that simply ends notifies no item.
void TPortItem::FollowSameIndexChain() {
    TPortItem* previous = this;
    TPortItem* next = m_sameIndexAsPin;
    for (int step = 0; next != nullptr; ++step) {
        // Stops a walk caught in a ring that does not include this item: from A to B to C to B it
        // would never meet A again.
        if (step >= SameIndexChainLimit) {
            ShowMessageBox(INTERNAL_ERROR, "Feature SameValueIndex is cycling for item: " +
                                               getItemName() + "/" + symbol());
            return;
        }
        if (next == this) {
            if (!previous->isEnabled()) {
                previous->itemChanged(this);
            }
            return;
        }
        previous = next;
        next = next->m_sameIndexAsPin;
    }
}

void TPortItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    const auto* const compare = As<ICompareOutputItem>(m_connectTo);
    const bool secondCompare = m_portType == TPortType::pt_PWM_PPG && compare != nullptr &&
                               item != nullptr && item == compare->SecondCompare();
    if (item != nullptr && !(item == m_pullResistor || item == m_direction || item == Father() ||
                             item == m_connectTo || item == m_sameIndexAsPin || secondCompare)) {
        return;
    }
    if (isAutoSetNeeded()) {
        RunAutoSelect();
    }
    checkIt_Ex();
    // A general notice is no change of a link, also where a link is unset.
    if (item == nullptr) {
        return;
    }
    const bool serialLink = item == m_connectTo &&
                            (m_portType == TPortType::pt_RxD || m_portType == TPortType::pt_TxD ||
                             IsMasterSlavePinType(m_portType));
    // An allocated item is released and taken again, since what it holds can depend on the link:
    // GetAllocate, for one, can change its answer when a serial pin's connected channel changes.
    if (GetAllocated() && (item == m_pullResistor || item == m_direction || serialLink)) {
        do_dealloc(true);
        do_alloc(false);
    }
}

// --- enumerations and automatic choice -----------------------------------------------------------

void TPortItem::getAllAllocatedPins(int kind, int iconIndex, const TResourceCallback& callback) {
    const TCpu* const cpu = Cpu();
    const std::string value = getText();
    if (IsSharedMode() || value.empty() || !callback) {
        return;
    }
    // A missing direction item counts as 2, not as the 0 DirectionIndex would return. Kinds 1 to 3
    // select the indexes 0 to 2, so kind 2 passes only items with index 1; other kinds do not
    // filter.
    const int direction = m_direction != nullptr ? DirectionIndex() : 2;
    if (kind >= 1 && kind <= 3 && direction != kind - 1) {
        return;
    }
    if (RequiredFeatures().Contains(FeatISPIN)) {
        callback(value, iconIndex);
        return;
    }
    // What is left can be a port: an item that forbids pins reports the port's pins, provided it
    // is to be allocated. An item that neither requires nor forbids pins reports nothing.
    if (!ForbiddenFeatures().Contains(FeatISPIN) || !GetAllocate() || cpu == nullptr) {
        return;
    }
    const std::vector<std::string> pins = ListOrEmpty(
        cpu->GetDeviceMembers(value, TDeviceFeatureSet{FeatISPIN}, nullptr, TDeviceFeatureSet{}));
    for (auto it = pins.rbegin(); it != pins.rend(); ++it) {
        callback(*it, iconIndex);
    }
}

void TPortItem::getAllAllocatedPrphs(int kind, int iconIndex, const TResourceCallback& callback) {
    static const TDeviceFeatureSet widths{
        FeatureBit("BITS8"), FeatureBit("BITS16"), 118, 119, 120, 121, FeatureBit("D_X")};
    const bool port = ForbiddenFeatures().Contains(FeatISPIN);
    if (!port && !RequiredFeatures().Intersects(widths)) {
        return;
    }
    TPrphItem::getAllAllocatedPrphs(kind, iconIndex, callback);
}

int TPortItem::autoSelectValue(const std::vector<std::string>* preferred, bool strict) {
    int result = 0;
    // The pull and direction items may have to change before the pin fits them.
    for (TInspItem* const linked : {m_pullResistor, m_direction}) {
        if (linked != nullptr) {
            result = std::max(result, linked->autoconnect(0, strict ? 0 : 1, 1, 0));
        }
    }
    return std::max(result, TPrphItem::autoSelectValue(preferred, strict));
}

// --- external interrupt vector -------------------------------------------------------------------

std::string GetExternalInterruptVector(const TInspItem& item, std::string_view pin) {
    // Returns the vector's name or, with a leading exclamation mark, an error text; a caller has
    // to test the first character before using the result as a name.
    const TCpu* const cpu = GetItemCpu(item);
    TNewList found = cpu != nullptr
                         ? cpu->GetDeviceFathers(pin, TDeviceFeatureSet{FeatureBit("INTERRUPT"),
                                                                        FeatureBit("EXTERN")})
                         : TNewList();
    if (!found.has_value() || found->empty()) {
        return "!Selected pin does not support any external interrupt";
    }
    std::vector<std::string> vectors = std::move(*found);
    // Several vectors are thinned out by dropping those that also serve a timer or a serial
    // channel: of INT0 and T0INT, the latter with TIMER, INT0 remains. A lone vector skips this
    // step and is accepted even with such a feature. Exactly one must be left, otherwise an error
    // text is returned.
    if (vectors.size() > 1) {
        const TDeviceFeatureSet others{FeatureBit("TIMER"), FeatureBit("SERIAL")};
        std::erase_if(vectors, [&](const std::string& vector) {
            TDeviceFeatureSet features;
            cpu->GetDeviceFeatures(vector, features);
            return features.Intersects(others);
        });
    }
    if (vectors.size() != 1) {
        return "!Internal error in CPU database, there is no external interrupt vector";
    }
    return vectors.front();
}

// --- symbols -------------------------------------------------------------------------------------

namespace {

constexpr int FeatureADResult = 24;
// Parts a 32-bit combined port can be made of.
constexpr std::size_t MaxWidePortParts = 4;

// Index 0 gives an empty suffix and index 2 gives "_2", so the first part of a combined port
// carries the same names as a port that stands alone.
std::string Suffix(int index) {
    return index > 0 ? "_" + std::to_string(index) : std::string();
}

std::string FatherOf(const TCpu& cpu, std::string_view device, const TDeviceFeatureSet& query) {
    std::string father;
    cpu.GetDeviceFather(device, query, father);
    return father;
}

// The parts of a combined port in the order of their numbers (the smaller number first).
std::vector<std::string> PartsByNumber(const TCpu& cpu, std::vector<std::string> parts) {
    // Parts numbered 5 and 3 come out as 3, 5, and that place becomes the part's index in its
    // symbol names. The stable sort keeps parts of equal number in the order the CPU listed them.
    std::stable_sort(parts.begin(), parts.end(), [&](const std::string& a, const std::string& b) {
        return cpu.GetDeviceNumber(a) < cpu.GetDeviceNumber(b);
    });
    return parts;
}

} // namespace

// Splits a Symbol into the prefix, suffix and index of the names built from it. "Led" gives prefix
// "Led" and index 0; "_2" gives no prefix, suffix "_2" and index 2; "_25" is cut to "_2". An
// underscore followed by anything but 1 to 9 gives the same empty result as an empty Symbol.
TPortSymbolNaming NamePortSymbols(std::string_view symbol) {
    // Reading the first character of an empty Symbol would read past its end.
    if (symbol.empty()) {
        return {};
    }
    if (symbol.front() != '_') {
        return {std::string(symbol), {}, 0};
    }
    if (symbol.size() > 1 && symbol[1] >= '1' && symbol[1] <= '9') {
        return {{}, std::string("_") + symbol[1], symbol[1] - '0'};
    }
    return {};
}

void TPortItem::makeDefines() {
    TPrphItem::makeDefines();
    TCpu* const cpu = Cpu();
    const std::string value = getText();
    if (cpu == nullptr || value.empty() || !cpu->IsDevice(value)) {
        return;
    }
    const TPortSymbolNaming naming = NamePortSymbols(symbol());
    const TDeviceFeatureSet features = DeviceFeaturesOf(*cpu, value);
    std::string port;
    // DefinePinSymbols hands back the port the pin belongs to; without one there are no port
    // symbols to write. A device that is not a pin is passed on as the port itself, and
    // DefinePortSymbols returns early if it lacks the PORT feature.
    if (features.Contains(FeatISPIN)) {
        DefinePinSymbols(*cpu, naming, features, port);
        if (port.empty()) {
            return;
        }
    } else {
        port = value;
        if (!features.Contains(FeatPORT) && m_portType == TPortType::pt_AD_Channel) {
            defineSymbol(naming.prefix + "PinName" + naming.suffix,
                         cpu->GetDeviceDefaultName(value));
            cpu->DefineDeviceFeatureSymbol(naming.prefix + "ADresult", value, FeatureADResult);
        }
    }
    // For a pin, port names its father and differs from value, so the pin lists are written only
    // for an item that holds the whole port, and then only if it is allocated or its Symbol gives
    // a prefix.
    const bool withPins = port == value && (GetAllocated() || !naming.prefix.empty());
    DefinePortSymbols(naming.index, port, false, withPins, naming.prefix);
}

void TPortItem::DefinePinSymbols(TCpu& cpu, const TPortSymbolNaming& naming,
                                 const TDeviceFeatureSet& features, std::string& port) {
    const std::string value = getText();
    const std::string& p = naming.prefix;
    const std::string& t = naming.suffix;
    defineSymbol(p + "PinName" + t, cpu.GetDeviceDefaultName(value));
    if (features.Contains(FeatPORT)) {
        const int bit = cpu.GetPinPortBit(value);
        defineSymbol(p + "BitNum" + t, std::to_string(bit));
        // Bit 3 gives the mask 8. A bit outside 0 to 63 gives 0, because shifting a 64-bit value
        // by such an amount is undefined.
        const std::uint64_t mask = bit >= 0 && bit < 64 ? std::uint64_t{1} << bit : 0;
        defineSymbol(p + "BitMask" + t, std::to_string(mask));
        port = FatherOf(cpu, value, TDeviceFeatureSet{FeatPORT});
    }
    defineSymbol(p + "PinNumber" + t, std::to_string(cpu.GetPinNumber(value)));
    const std::string connected = m_connectTo != nullptr ? m_connectTo->getText() : std::string();
    const bool connectedDevice = !connected.empty() && cpu.IsDevice(connected);
    if ((m_portType == TPortType::pt_AD_PIN || m_portType == TPortType::pt_AD_Channel) &&
        connectedDevice) {
        const std::vector<std::string> results =
            ListOrEmpty(cpu.GetDeviceMembers(connected, TDeviceFeatureSet{FeatureBit("ADC")},
                                             nullptr, TDeviceFeatureSet{FeatISPIN}));
        // The result devices are searched from the last to the first, and the first match supplies
        // both ADresult symbols; leaving the loop then keeps another match from defining them
        // again.
        for (auto it = results.rbegin(); it != results.rend(); ++it) {
            const std::vector<std::string> inputs = ListOrEmpty(
                cpu.GetDeviceCooperatives(*it, RequiredFeatures(), ForbiddenFeatures()));
            if (!ListHolds(inputs, value)) {
                continue;
            }
            cpu.DefineDeviceFeatureSymbol(p + "ADresult", *it, FeatureADResult);
            defineSymbol(p + "ADresultDev", *it);
            break;
        }
    } else if (m_portType == TPortType::pt_TMRCLK && connectedDevice) {
        defineSymbol(symbol() + "ExtClkBit",
                     std::to_string(cpu.GetTimerChannelIndex(connected, value)));
    }
    if (!port.empty()) {
        cpu.DefineDeviceSpecialSymbols(port, symbol() + "Port");
    }
}

void TPortItem::DefinePortSymbols(int index, const std::string& device, bool isPart, bool withPins,
                                  const std::string& prefix) {
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const TDeviceFeatureSet features = DeviceFeaturesOf(*cpu, device);
    if (!features.Contains(FeatPORT)) {
        return;
    }
    const std::string t = Suffix(index);
    const std::int64_t number = cpu->GetDeviceNumber(device);
    // A combined port without a number of its own is described through its parts:
    // DefineCombinedPortSymbols calls back here for each one with its place as the index. A part
    // that is itself unnumbered and wide is split again.
    if (number == -1 &&
        features.Intersects(TDeviceFeatureSet{FeatBITS16, FeatD_X16, FeatWidth32, FeatD_X32})) {
        DefineCombinedPortSymbols(*cpu, device, features, withPins, prefix, t);
        return;
    }
    if (number != -1) {
        defineSymbol(prefix + "PortName" + t, cpu->GetDeviceDefaultName(device));
        cpu->DefineRegisterSymbols(index, prefix + "Port", number,
                                   cpu->GetRegisterSymbolText(device, TDeviceFeatureSet{FeatPORT}));
        if (features.Contains(FeatBITS16)) {
            defineSymbol(prefix + "True16Port", "yes");
        } else if (features.Contains(FeatWidth32)) {
            defineSymbol(prefix + "True32Port", "yes");
        } else if (features.Contains(FeatWidth64)) {
            defineSymbol(prefix + "True64Port", "yes");
        }
        static constexpr std::pair<int, std::string_view> parents[] = {
            {FeatBITS16, "PartOf16Port"},  {FeatD_X16, "PartOf16XPort"},
            {FeatWidth32, "PartOf32Port"}, {FeatD_X32, "PartOf32XPort"},
            {FeatWidth64, "PartOf64Port"}, {FeatD_X64, "PartOf64XPort"}};
        // The first wider port found decides, and the table runs from narrow to wide: a port
        // inside both a 16-bit and a 32-bit port gets PartOf16Port alone.
        for (const auto& [feature, name] : parents) {
            if (!FatherOf(*cpu, device, TDeviceFeatureSet{FeatPORT, feature}).empty()) {
                defineSymbol(symbol() + std::string(name) + t, "");
                break;
            }
        }
        // An unnumbered port that is not combined has neither its own symbols nor the pull's,
        // but its open drain is still set.
        DefinePullSymbols(*cpu, prefix, t);
    }
    DefineOpenDrainSymbol(prefix, t);
    if (device != getText() && dynamic_cast<const TPortItem*>(Father()) != nullptr) {
        return;
    }
    if (withPins) {
        DefinePortPinSymbols(*cpu, device, isPart, prefix, t);
    }
    static const std::pair<TDeviceFeatureSet, std::string_view> registers[] = {
        {TDeviceFeatureSet{FeatureBit("P_CON")}, "PortCntr"},
        {TDeviceFeatureSet{FeatureBit("P_FUN")}, "PortFunc"},
        {TDeviceFeatureSet{FeatureBit("PENABLE")}, "PortPull"},
        {TDeviceFeatureSet{FeatureBit("ODEREG")}, "PortODE"},
        {TDeviceFeatureSet{FeatPUP, FeatPDOWN, FeatureBit("PENABLE")}, "PortSpec"}};
    for (const auto& [feature, name] : registers) {
        TDeviceFeatureSet part;
        const std::int64_t value = cpu->GetDeviceFeatureValue(device, feature, part);
        if (value < 0) {
            continue;
        }
        cpu->DefineRegisterSymbols(index, prefix + std::string(name), value,
                                   cpu->GetRegisterSymbolText(device, feature));
    }
}

void TPortItem::DefineCombinedPortSymbols(TCpu& cpu, const std::string& device,
                                          const TDeviceFeatureSet& features, bool withPins,
                                          const std::string& prefix, const std::string& suffix) {
    const TDeviceFeatureSet port{FeatPORT};
    if (features.Intersects(TDeviceFeatureSet{FeatBITS16, FeatD_X16})) {
        const TDeviceFeatureSet kinds = RequiredFeatures() + AlternativeFeatures();
        if (!kinds.Intersects(TDeviceFeatureSet{FeatBITS16, FeatD_X16}) &&
            kinds.Intersects(TDeviceFeatureSet{FeatBITS8, FeatD_X})) {
            return;
        }
        const std::vector<std::string> parts = PartsByNumber(
            cpu,
            ListOrEmpty(cpu.GetDeviceMembers(device, port, nullptr, TDeviceFeatureSet{FeatISPIN})));
        // With parts numbered 4 and 5, port 4 gets index 0 and names without a suffix, while port
        // 5 gets index 1 and "_1". Passing true for isPart makes the bit mask symbol carry that
        // suffix as well.
        for (std::size_t i = 0; i < parts.size(); ++i) {
            DefinePortSymbols(static_cast<int>(i), parts[i], true, withPins, prefix);
        }
        defineSymbol(prefix + "True16Port", "no");
        defineSymbol(symbol() + "CombinedName" + suffix, cpu.GetDeviceDefaultName(device));
        return;
    }
    // The first query forbids the 8-bit kinds and so looks for wider parts; if there are none, the
    // second forbids the 16-bit kinds instead. One query for both could return a 16-bit part
    // together with its own halves.
    std::vector<std::string> parts = ListOrEmpty(cpu.GetDeviceMembers(
        device, port, nullptr, TDeviceFeatureSet{FeatISPIN, FeatBITS8, FeatD_X}));
    if (parts.empty()) {
        parts = ListOrEmpty(cpu.GetDeviceMembers(
            device, port, nullptr, TDeviceFeatureSet{FeatISPIN, FeatBITS16, FeatD_X16}));
    }
    parts = PartsByNumber(cpu, std::move(parts));
    // Four 8-bit parts already make up 32 bits, so a longer list is refused with an exception
    // before symbols of a part are written.
    if (parts.size() > MaxWidePortParts) {
        throw std::runtime_error("The 32-bit port " + cpu.GetDeviceDefaultName(device) +
                                 " has more than four parts");
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        DefinePortSymbols(static_cast<int>(i), parts[i], true, withPins, prefix);
    }
    defineSymbol(prefix + "True32Port", "no");
    defineSymbol(symbol() + "CombinedName" + suffix, cpu.GetDeviceDefaultName(device));
}

void TPortItem::DefinePullSymbols(TCpu& cpu, const std::string& prefix, const std::string& suffix) {
    const auto name = [&](std::string_view plain, std::string_view prefixed) {
        // Without a prefix the plain name is used, as in "InitPullOption"; prefix "Led" and suffix
        // "_1" give "LedPullOption_1".
        return (prefix.empty() ? std::string(plain) : prefix + std::string(prefixed)) + suffix;
    };
    const TDeviceFeatureSet own = DeviceFeaturesOf(cpu, getText());
    if (As<IPullSettingItem>(m_pullResistor) != nullptr) {
        const int resolved = ResolvedPull();
        defineSymbol(name("InitPullOption", "PullOption"), PullModeToSymbol(resolved));
        const int variant = DefaultPullMode(resolved, own);
        if (variant != 5) {
            defineSymbol(name("InitPullVariant", "PullVariant"), PullModeToSymbol(variant));
        }
        // Counts the pull features the item's own device has, from 0 to 3: PUP and POFF without
        // PDOWN give 2.
        const int variants = static_cast<int>(own.Contains(FeatPUP)) +
                             static_cast<int>(own.Contains(FeatPDOWN)) +
                             static_cast<int>(own.Contains(FeatPOFF));
        defineSymbol(name("InitPullVariants", "PullVariants"), std::to_string(variants));
    }
}

void TPortItem::DefineOpenDrainSymbol(const std::string& prefix, const std::string& suffix) {
    const auto* const drain = As<IOpenDrainSettingItem>(m_drainOpen);
    if (drain == nullptr) {
        return;
    }
    // The mode the open-drain item resolved for every pin it sets, so that all of them and the
    // item's own symbol agree.
    defineSymbol((prefix.empty() ? std::string("InitOpenDrain") : prefix + "OpenDrain") + suffix,
                 OpenDrainModeToSymbol(drain->GetResolvedOpenDrain()));
}

void TPortItem::DefinePortPinSymbols(TCpu& cpu, const std::string& device, bool isPart,
                                     const std::string& prefix, const std::string& suffix) {
    const std::vector<std::string> pins = ListOrEmpty(
        cpu.GetDeviceMembers(device, TDeviceFeatureSet{FeatPORT, FeatISPIN}, nullptr, {}));
    std::uint64_t mask = 0;
    // Numbers and names are added in the same pass, which keeps the two lists in the same pin
    // order. Bits 0, 1 and 4 give the mask 1 + 2 + 16 = 19; a pin with a bit outside 0 to 63 is
    // listed but adds nothing to the mask.
    for (const std::string& pin : pins) {
        addToListSymbol(prefix + "PinNumbers" + suffix, std::to_string(cpu.GetPinNumber(pin)));
        addToListSymbol(prefix + "PinNames" + suffix, cpu.GetDeviceDefaultName(pin));
        const int bit = cpu.GetPinPortBit(pin);
        if (bit >= 0 && bit < 64) {
            mask |= std::uint64_t{1} << bit;
        }
    }
    if (!pins.empty()) {
        defineSymbol(symbol() + "BitsMask" + (isPart ? suffix : std::string()),
                     std::to_string(mask));
    }
}

} // namespace ds
