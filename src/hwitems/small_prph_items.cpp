/*
 * Specialises the common peripheral item for four kinds of resource. Each class sets required and
 * forbidden features in init, which narrow the candidates, and extends the base check of a chosen
 * name with a test against the CPU's device data. makeDefines turns device data into symbols built
 * on the item's own symbol. Changes travel over the links: a comparator writes its two pins, a
 * universal module selects and checks again when its partner changes, and a CAN item marks its
 * bean for checking when a segment changes. Without a CPU these additions to checks and symbols
 * are skipped.
 */
#include "hwitems/small_prph_items.h"

#include "hwitems/hw_item_services.h"
#include "hwitems/port_item.h"

#include "cpu/cpu_bean.h"
#include "cpu/pin_lists.h"
#include "devices/device_feature_set.h"
#include "project/bean.h"

#include "items/item_links.h"
#include "items/numeric_items.h"

#include "foundation/ascii.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

// The device's parameters from the last: name and value in decimal.
template <class Define> void ForEachParameter(const TCpu& cpu, std::string_view device, Define d) {
    // A device without a parameter list leads to no call of d. Walking backwards, the first of two
    // entries with the same name reaches d last.
    const auto parameters = cpu.GetDeviceParameters(device);
    if (!parameters.has_value()) {
        return;
    }
    for (auto it = parameters->rbegin(); it != parameters->rend(); ++it) {
        d(it->Name, std::to_string(it->Value));
    }
}

// The comparator's pin role of a pin type ('#' positive input, '$' negative input, '%' output).
TPinRole ComparatorRole(TPortType type) {
    switch (type) {
    case TPortType::pt_CMP_POS_INP:
        return TPinRole::PosInput;
    case TPortType::pt_CMP_NEG_INP:
        return TPinRole::NegInput;
    case TPortType::pt_CMP_OUT:
        return TPinRole::Output;
    default:
        throw std::runtime_error("AnalogComp: uncorrect pin type");
    }
}

// Entries "Capture0" ... are looked for no further than this.
constexpr int MaxCaptureEntries = 1024;

// The position of a text is the value of its TUniversalType enumerator; loading and saving convert
// between the two by index, so both orders must change together.
constexpr std::array<std::string_view, 3> UniversalTypeTexts = {"Universal", "UniversalTimed",
                                                                "Module"};

TDeviceFeatureSet UniversalRequired(TUniversalType type) {
    switch (type) {
    case TUniversalType::uitUNIVERSAL:
        // Nothing is required here, so the forbidden features alone narrow the candidates.
        return {};
    case TUniversalType::uitUNIVERSAL_TIMED:
        return FeatureSetOf({"TIMEDUNIVERSAL"});
    case TUniversalType::uitMODULE:
        return FeatureSetOf({"MODULE", "VIS"});
    }
    return {};
}

} // namespace

// --- TAnlgCompItem -------------------------------------------------------------------------------

TAnlgCompItem::TAnlgCompItem(TInspList* owner) : TPrphItem(owner) {
    // The base constructor cannot reach this override, so the comparator's feature sets are filled
    // here.
    TAnlgCompItem::init();
}

std::string_view TAnlgCompItem::className() const {
    return "TAnlgCompItem";
}

void TAnlgCompItem::init() {
    TPrphItem::init();
    // Set after the base init, so that whatever the base puts in the sets is replaced. Forbidding
    // FeatISPIN keeps pins out of the choice of comparators.
    RequiredFeatures() = FeatureSetOf({"ACOMP"});
    ForbiddenFeatures() = TDeviceFeatureSet{FeatISPIN};
}

void TAnlgCompItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    // The links are read in the order saveLinks writes them; keep both in step, since they share
    // one cursor. The capture may be any item, while the pins must be port items.
    m_capture = readLink(lines, cursor, "CaptLink", m_capture);
    m_pin1 = ReadLinkOf<TPortItem>(*this, lines, cursor, "Pin1Link", m_pin1, "a pin item");
    m_pin2 = ReadLinkOf<TPortItem>(*this, lines, cursor, "Pin2Link", m_pin2, "a pin item");
}

void TAnlgCompItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "CaptLink", m_capture);
    writeLink(lines, "Pin1Link", m_pin1);
    writeLink(lines, "Pin2Link", m_pin2);
}

std::vector<std::string> TAnlgCompItem::ComparatorPins(TPortType type, bool all) const {
    // The role is found before the CPU is looked at, so a wrong type throws even without a CPU.
    const TPinRole role = ComparatorRole(type);
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return {};
    }
    const std::string device = getText();
    if (!all && cpu->IsDevice(device)) {
        return cpu->GetDevicePinList(device, role);
    }
    std::vector<std::string> pins;
    // With no single comparator to go by, the pins of the candidates are merged in order of first
    // appearance: P1, P2 and P2, P3 give P1, P2, P3.
    for (const std::string& candidate : getItemsCached(false).values) {
        for (std::string& pin : cpu->GetDevicePinList(candidate, role)) {
            if (!ListHolds(pins, pin)) {
                pins.push_back(std::move(pin));
            }
        }
    }
    return pins;
}

void TAnlgCompItem::GetComparatorPins(TPortType type, bool all, std::vector<std::string>& pins,
                                      std::vector<std::uint16_t>& states) const {
    pins = ComparatorPins(type, all);
    // The two lists run in parallel, one state for each pin, and whatever the caller had in them
    // is replaced. No pin is tested for use by others here.
    states.assign(pins.size(), TPrphState::Free);
}

bool TAnlgCompItem::CheckPinOfType(TPortType type, std::string_view name) const {
    // Returning first also means that a wrong type does not throw while there is no CPU. With a
    // CPU but no valid comparator chosen, a pin of any candidate is accepted.
    if (Cpu() == nullptr) {
        return true;
    }
    return ListHolds(ComparatorPins(type, false), name);
}

bool TAnlgCompItem::CanUseCapture(const TInspItem& capture) const {
    const TCpu* const cpu = Cpu();
    const std::string device = getText();
    // As long as no known comparator is chosen there is nothing to compare with, so any capture is
    // accepted.
    if (cpu == nullptr || !cpu->IsDevice(device)) {
        return true;
    }
    const std::string wanted = capture.getText();
    if (!cpu->IsDevice(wanted)) {
        return false;
    }
    // The search starts at -1 for the plain "Capture" entry, then goes on with "Capture0",
    // "Capture1" and so on.
    for (int i = -1; i < MaxCaptureEntries; ++i) {
        const std::string entry = i < 0 ? "Capture" : "Capture" + std::to_string(i);
        const std::string argument = cpu->GetDeviceSpecialArgument(device, entry);
        if (argument.empty()) {
            // "Capture" and "Capture0" may both be absent, but the first gap from "Capture1" on
            // ends the search. With "Capture1" and "Capture3" alone, "Capture3" is never reached.
            if (i >= 1) {
                return false;
            }
            continue;
        }
        std::string resolved;
        cpu->ResolveDeviceName(argument, resolved);
        if (resolved == wanted) {
            return true;
        }
    }
    return false;
}

void TAnlgCompItem::makeDefines() {
    TPrphItem::makeDefines();
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string& s = symbol();
    ForEachParameter(*cpu, getText(), [&](const std::string& name, const std::string& value) {
        // The name follows the symbol directly: symbol "Cmp" and a parameter "Ch" of 3 define
        // "CmpCh" as "3".
        defineSymbol(s + name, value);
    });
}

void TAnlgCompItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    // Acts on a general change, given as null, or on a change of this item itself, and only when
    // both pins are linked.
    if ((item != nullptr && item != this) || m_pin1 == nullptr || m_pin2 == nullptr) {
        return;
    }
    const TCpu* const cpu = Cpu();
    const std::string device = getText();
    std::vector<std::string> pins;
    if (cpu != nullptr && !device.empty()) {
        pins =
            ListOrEmpty(cpu->GetDeviceMembers(device, TDeviceFeatureSet{FeatISPIN}, nullptr, {}));
    }
    // Two pins are needed to fill both items. No CPU, an empty choice or any other number of pins
    // clears both, whatever their autoset state.
    if (pins.size() != 2) {
        m_pin1->setText("");
        m_pin2->setText("");
        return;
    }
    const auto place = [](TPortItem& pin, const std::string& name) {
        const TAutoSet autoSet = pin.GetAutoSet();
        // A pin in one of these two autoset states keeps its text, so the comparator does not
        // overwrite it.
        if (autoSet != TAutoSet::as_AUTOSET && autoSet != TAutoSet::as_ONE_OK) {
            pin.setText(name);
        }
    };
    // The order of the CPU's member list decides which pin goes to which item.
    place(*m_pin1, pins[0]);
    place(*m_pin2, pins[1]);
}

void TAnlgCompItem::checkValue(std::string_view value) {
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    // An error found by the base check stands, and no second one is added. ReportsUnknownName
    // returns false for this class, and the unknown name is reported below in the comparator's own
    // words.
    if (HasCheckError() || cpu == nullptr) {
        return;
    }
    if (!cpu->IsDevice(value)) {
        ReportError("Unknown analog comparator name: " + QuotedText(value));
    }
}

// --- TTimeUniversalItem --------------------------------------------------------------------------

TTimeUniversalItem::TTimeUniversalItem(TInspList* owner) : TPrphItem(owner) {
    TTimeUniversalItem::init();
}

std::string_view TTimeUniversalItem::className() const {
    return "TTimeUniversalItem";
}

void TTimeUniversalItem::init() {
    TPrphItem::init();
    ForbiddenFeatures() = FeatureSetOf(
        {"TCOUNTER", "ADC_C", "ACOMP", "INTERRUPT", "SERIAL", "CAN", "PRESC", "ISPIN", "REGISTER"});
    // Comes after the forbidden set, because it also drops the candidates; the next list is then
    // built from both new sets.
    SetUniversalType(TUniversalType::uitUNIVERSAL_TIMED);
}

// The type, its required features and the candidates belong together. Setting m_type alone would
// leave a list made for the former type.
void TTimeUniversalItem::SetUniversalType(TUniversalType type) {
    m_type = type;
    RequiredFeatures() = UniversalRequired(type);
    DropCandidates();
}

void TTimeUniversalItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    SetUniversalType(
        ReadBoolFieldIfAt(lines, cursor, "Timed", m_type == TUniversalType::uitUNIVERSAL_TIMED)
            ? TUniversalType::uitUNIVERSAL_TIMED
            : TUniversalType::uitUNIVERSAL);
    // Read after "Timed" and so takes precedence over it. The type just set supplies the default,
    // so a definition with "Timed" alone keeps what that field said.
    const std::string text = ReadStrField(lines, cursor, "UniversalType",
                                          UniversalTypeTexts[static_cast<std::size_t>(m_type)]);
    for (std::size_t i = 0; i < UniversalTypeTexts.size(); ++i) {
        // A text that matches none of the three leaves the type as it was.
        if (text == UniversalTypeTexts[i]) {
            SetUniversalType(static_cast<TUniversalType>(i));
        }
    }
}

void TTimeUniversalItem::saveItem(TLines& lines) const {
    TPrphItem::saveItem(lines);
    // Only the text form is written; the "Timed" field is read but not saved.
    WriteStrField(lines, "UniversalType", UniversalTypeTexts[static_cast<std::size_t>(m_type)]);
}

void TTimeUniversalItem::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    m_connectTo =
        ReadLinkOf<TPrphItem>(*this, lines, cursor, "CnctLink", m_connectTo, "a peripheral item");
}

void TTimeUniversalItem::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "CnctLink", m_connectTo);
}

void TTimeUniversalItem::makeDefines() {
    TPrphItem::makeDefines();
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string& s = symbol();
    const std::string device = getText();
    // Defined ahead of the parameter test, so modules with many parameters get this symbol too.
    defineSymbol(s + "Name", cpu->GetDeviceDefaultName(device));
    const auto parameters = cpu->GetDeviceParameters(device);
    // Modules with 64 or more parameters describe them in their own templates.
    if (!parameters.has_value() || parameters->empty() || parameters->size() >= 64) {
        return;
    }
    for (auto it = parameters->rbegin(); it != parameters->rend(); ++it) {
        // An empty parameter name would define the bare symbol of the item.
        if (!it->Name.empty()) {
            defineSymbol(s + it->Name, std::to_string(it->Value));
        }
    }
}

void TTimeUniversalItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    // The null test is needed because m_connectTo may be null itself, and a general change would
    // then pass as a change of the partner.
    if (item == nullptr || item != m_connectTo) {
        return;
    }
    // Selection runs before the check, so the check sees the newly chosen module.
    if (isAutoSetNeeded()) {
        RunAutoSelect();
    }
    checkIt_Ex();
}

void TTimeUniversalItem::checkValue(std::string_view value) {
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    if (HasCheckError() || cpu == nullptr) {
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(value, features);
    if (!MatchesKind(features)) {
        ReportError("Error in peripheral setting: " + QuotedText(value));
        return;
    }
    // Without a partner, or with one that has no known device yet, the kind of the module is all
    // that is tested.
    if (m_connectTo == nullptr || !cpu->IsDevice(m_connectTo->getText())) {
        return;
    }
    const std::string partner = m_connectTo->getText();
    // The partner's cooperating devices are filtered by the same feature sets as this item. A
    // partner without such a list yields none, so every value is then reported.
    const std::vector<std::string> cooperatives =
        ListOrEmpty(cpu->GetDeviceCooperatives(partner, RequiredFeatures(), ForbiddenFeatures()));
    if (!ListHolds(cooperatives, value)) {
        ReportError("Selected perioheral is not interconnected with " + QuotedText(partner));
    }
}

// --- TCAN_Item -----------------------------------------------------------------------------------

TCAN_Item::TCAN_Item(TInspList* owner) : TPrphItem(owner) {
    TCAN_Item::init();
}

std::string_view TCAN_Item::className() const {
    return "TCAN_Item";
}

void TCAN_Item::init() {
    TPrphItem::init();
    RequiredFeatures() = FeatureSetOf({"CAN", "VIS"});
    ForbiddenFeatures() = FeatureSetOf({"INTERRUPT", "ISPIN"});
}

void TCAN_Item::loadLinks(const TLines& lines, int& cursor) {
    TPrphItem::loadLinks(lines, cursor);
    m_segment1 =
        ReadLinkOf<TIntgItem>(*this, lines, cursor, "TimeSeg1Link", m_segment1, "an integer item");
    m_segment2 =
        ReadLinkOf<TIntgItem>(*this, lines, cursor, "TimeSeg2Link", m_segment2, "an integer item");
}

void TCAN_Item::saveLinks(TLines& lines) const {
    TPrphItem::saveLinks(lines);
    writeLink(lines, "TimeSeg1Link", m_segment1);
    writeLink(lines, "TimeSeg2Link", m_segment2);
}

void TCAN_Item::makeDefines() {
    TPrphItem::makeDefines();
    if (const TCpu* const cpu = Cpu()) {
        defineSymbol(symbol() + "Channel", cpu->GetDeviceDefaultName(getText()));
    }
}

void TCAN_Item::itemChanged(TInspItem* item) {
    // Unset segments are null, so the item is tested first; otherwise a general change would be
    // taken for a segment change and the selection skipped.
    if (item != nullptr && (item == m_segment1 || item == m_segment2)) {
        if (TBean* const bean = Bean()) {
            bean->SetNeedsCheck(true);
        }
    } else if (item == nullptr && isAutoSetNeeded()) {
        RunAutoSelect();
    }
    // The base comes last here, unlike in the comparator and universal items, so it sees the
    // channel after any new selection.
    TPrphItem::itemChanged(item);
}

void TCAN_Item::getAllAllocatedPins(int kind, int iconIndex, const TResourceCallback& callback) {
    TPrphItem::getAllAllocatedPins(kind, iconIndex, callback);
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr || !callback) {
        return;
    }
    const int featRxd = FeatureBit("RXD");
    const int featTxd = FeatureBit("TXD");
    TDeviceFeatureSet required{FeatISPIN};
    TDeviceFeatureSet forbidden;
    if (kind == 1) {
        required.Include(featRxd);
    } else if (kind == 2) {
        required.Include(featTxd);
    } else {
        // A pin must have neither feature here, so pins reported under kinds 1 and 2 do not appear
        // again.
        forbidden = TDeviceFeatureSet{featRxd, featTxd};
    }
    const std::vector<std::string> pins =
        ListOrEmpty(cpu->GetDeviceMembers(getText(), required, nullptr, forbidden));
    for (auto it = pins.rbegin(); it != pins.rend(); ++it) {
        callback(*it, iconIndex);
    }
}

int TCAN_Item::getDivisorValue() const {
    if (m_segment1 == nullptr) {
        return 1;
    }
    if (m_segment2 == nullptr) {
        return static_cast<int>(m_segment1->value());
    }
    // Segments of 5 and 2 give 5 + 2 + 3 = 10.
    const std::int64_t first = m_segment1->value();
    const std::int64_t second = m_segment2->value();
    constexpr std::int64_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t Min = std::numeric_limits<std::int32_t>::min();
    // The segments are 64-bit values; their sum is taken only where it cannot overflow.
    if (first > Max || second > Max || first < Min || second < Min || first + second + 3 > Max ||
        first + second + 3 < Min) {
        // The tests run from left to right, so the sum is formed only after both segments are
        // known to fit 32 bits. Segments of 2147483647 and 0 pass those first tests, but adding 3
        // exceeds the maximum and throws.
        throw std::range_error("Range check error");
    }
    return static_cast<int>(first + second + 3);
}

void TCAN_Item::checkValue(std::string_view value) {
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    if (HasCheckError() || cpu == nullptr) {
        return;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(value, features);
    // Being a known device is not enough: its features must also fit the sets from init.
    if (!MatchesKind(features)) {
        ReportError("Error in CAN setting: " + QuotedText(value));
    }
}

// --- TDummyItem ----------------------------------------------------------------------------------

TDummyItem::TDummyItem(TInspList* owner) : TPrphItem(owner) {
    TDummyItem::init();
    // Follows init, so the lock overrides whatever read-only state the base init leaves.
    LockValue();
    SetPrphRequired(true);
    SetCacheCandidates(false);
}

std::string_view TDummyItem::className() const {
    return "TDummyItem";
}

void TDummyItem::init() {
    TPrphItem::init();
    RequiredFeatures() = FeatureSetOf({"VIS"});
    // Together with "VIS" this leaves the visible resources that have none of the listed features.
    ForbiddenFeatures() =
        FeatureSetOf({"TIMER", "TCOUNTER", "T_CAP", "T_FREE",   "WATCHDOG", "W_CON", "W_MODE",
                      "PORT",  "ADC",      "ADCM",  "ADCPRESC", "ADC_C",    "ACOMP", "INTERRUPT",
                      "PG",    "SERIAL",   "CAN",   "PRESC",    "SYSPRESC", "ISPIN", "PWM"});
}

void TDummyItem::LockValue() {
    setReadOnly(true);
    setDefinedReadOnly(true);
}

void TDummyItem::loadItem(const TLines& lines, int& cursor) {
    TPrphItem::loadItem(lines, cursor);
    // Locked again, because loading the base part may take read-only settings from the definition.
    LockValue();
}

void TDummyItem::makeDefines() {
    TPrphItem::makeDefines();
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string& s = symbol();
    ForEachParameter(*cpu, getText(), [&](const std::string& name, const std::string& value) {
        // An underscore separates the parts, unlike in the comparator: symbol "Res" and parameter
        // "Size" define "Res_Size".
        defineSymbol(s + "_" + name, value);
    });
}

void TDummyItem::checkValue(std::string_view value) {
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    if (HasCheckError() || cpu == nullptr) {
        return;
    }
    // ReportsUnknownName returns false for this class as well, so a resource absent from the CPU
    // is reported here.
    if (!cpu->IsDevice(value)) {
        ReportError("Requested resource is not on target CPU");
    }
}

} // namespace ds
