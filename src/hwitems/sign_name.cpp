/*
 * Keeps a property's comma-separated text and the project's signal registry in step. The value
 * text is the source: the getters and UnregisterAll parse it afresh, while m_signalList is a
 * parsed copy used for checking and renaming. setText withdraws the old names and registers the
 * new ones, and itemChanged with a null item registers or withdraws them again as the bean or
 * event state demands. check then reports too many names, bad identifiers and duplicates, stopping
 * at the first error. The linked pin item decides how many names fit and how they map to bits and
 * pins.
 */
#include "hwitems/sign_name.h"

#include "hwitems/hw_item_services.h"
#include "hwitems/port_item.h"
#include "hwitems/port_types.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "environment/project_options.h"
#include "project/bean.h"
#include "project/evnt_item.h"

#include "foundation/ks_sts.h"
#include "foundation/text_utils.h"
#include "items/insp_list.h"
#include "template/text_lines.h"

#include <algorithm>
#include <cstddef>

namespace ds {

namespace {

constexpr std::string_view TooManySignals = "Too many signals defined for the pin/port";
constexpr std::string_view DuplicatedSignal = "Signal name is duplicated: ";
constexpr std::string_view IdentifierError = "Error in identifier: ";

// The most names a pin or port of the type takes.
int SignalLimit(TPortType type) {
    // Ranges are compared by enumerator value with both ends included, so the order of declaration
    // in TPortType matters. Every type outside the four ranges below takes one name.
    const auto in = [type](TPortType low, TPortType high) {
        return static_cast<int>(type) >= static_cast<int>(low) &&
               static_cast<int>(type) <= static_cast<int>(high);
    };
    if (in(TPortType::pt_PORT, TPortType::pt_PORT_8)) {
        return 8;
    }
    if (in(TPortType::pt_PORT_1_15, TPortType::pt_PORT_16)) {
        return 16;
    }
    if (in(TPortType::pt_PORT_1_31, TPortType::pt_PORT_32)) {
        return 32;
    }
    if (in(TPortType::pt_PORT_1_63, TPortType::pt_PORT_64)) {
        return 64;
    }
    return 1;
}

std::string NameAt(const std::vector<std::string>& names, std::size_t i) {
    return i < names.size() ? names[i] : std::string();
}

} // namespace

TSignName::TSignName(TInspList* owner) : TStrgPrev(owner) {}

// Repeats the removal of prepare_destroy, so an item destroyed without that call gives up its
// names too. The base part is still alive here, so value() can be read.
TSignName::~TSignName() {
    UnregisterAll();
}

std::string_view TSignName::className() const {
    return "TSignName";
}

void TSignName::init() {
    m_signalList.clear();
    TStrgPrev::init();
}

void TSignName::prepare_destroy() {
    TStrgPrev::prepare_destroy();
    UnregisterAll();
}

// A blank between commas keeps its place as an empty name, so later names stay on their bits:
// "A,,C" gives "A", "" and "C".
std::vector<std::string> TSignName::ParseNames(std::string_view text) {
    std::vector<std::string> names;
    if (TrimBlanks(text).empty()) {
        return names;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // At the last name comma is npos, and substr cuts the oversized length at the end of the
        // text. After a trailing comma start equals the size, which gives an empty last name.
        names.emplace_back(TrimBlanks(text.substr(start, comma - start)));
        if (comma == std::string_view::npos) {
            return names;
        }
        start = comma + 1;
    }
}

void TSignName::UnregisterAll() {
    const std::vector<std::string> names = ParseNames(value());
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        RenameSignalName(status(), this, *it, "");
    }
}

bool TSignName::NamesCount() const {
    const TBean* const bean = TBean::GetItemBean(this);
    if (bean == nullptr || !bean->GetEnabled()) {
        return false;
    }
    const auto* const event = dynamic_cast<const TEvntItem*>(parentItem());
    return event == nullptr || event->getSelected() >= TSelection::Always;
}

// With the imported name "Com1" and the group symbol "Tx", the name "Com1Tx" stops the change. The
// comparison is exact.
bool TSignName::StopsImport(std::string_view name) const {
    const TKS_Sts* const sts = status();
    const TInspItem* const group = parentItem();
    if (sts == nullptr || !sts->LoadingComponent || sts->ImportedName.empty() || group == nullptr) {
        return false;
    }
    return name == sts->ImportedName + group->symbol();
}

void TSignName::setText(std::string_view text) {
    if (text == value()) {
        return;
    }
    TKS_Sts* const sts = status();
    // Without a status, or when SameText finds no difference, the new spelling is stored and the
    // registrations stay as they are.
    if (sts == nullptr || SameText(text, value())) {
        TStrgPrev::setText(text);
        return;
    }
    const std::vector<std::string> oldNames = ParseNames(value());
    std::vector<std::string> newNames = ParseNames(text);
    // Every position is tested before any registration changes, so that a stopped change
    // leaves the registry agreeing with the value that stays.
    if (std::any_of(newNames.begin(), newNames.end(),
                    [this](const std::string& name) { return StopsImport(name); })) {
        return;
    }
    m_signalList = newNames;
    TStrgPrev::setText(text);
    // Names that do not count are stored without touching the registry; itemChanged with a null
    // item settles their registration.
    if (!NamesCount()) {
        return;
    }
    // Every old name goes before any new one is registered: a name that only moved to another
    // position stays registered.
    for (auto it = oldNames.rbegin(); it != oldNames.rend(); ++it) {
        // Going from "A,B" to "B,C" withdraws B and A, then registers C and B. Replacing position
        // by position from the front would register B and then withdraw it.
        RenameSignalName(sts, this, *it, "");
    }
    for (auto it = newNames.rbegin(); it != newNames.rend(); ++it) {
        RenameSignalName(sts, this, "", *it);
    }
}

void TSignName::itemChanged(TInspItem* item) {
    TStrgPrev::itemChanged(item);
    if (item != nullptr) {
        return;
    }
    m_signalList = ParseNames(value());
    const bool registered = NamesCount();
    for (auto it = m_signalList.rbegin(); it != m_signalList.rend(); ++it) {
        // An empty new name withdraws the registration, so names leave the registry once the bean
        // is disabled or the event is no longer selected.
        RenameSignalName(status(), this, *it, registered ? std::string_view(*it) : "");
    }
}

void TSignName::check() {
    TStrgPrev::check();
    m_signalList = ParseNames(value());
    showStatusText("");
    // Without a linked pin no limit applies. Nine names on a pt_PORT_8 item fail, eight pass.
    if (!m_signalList.empty() && m_pin != nullptr &&
        static_cast<int>(m_signalList.size()) > SignalLimit(m_pin->GetPortType())) {
        setError(TooManySignals);
        return;
    }
    TKS_Sts* const sts = status();
    // Walking from the end means that of two bad names the later one is reported.
    for (auto it = m_signalList.rbegin(); it != m_signalList.rend(); ++it) {
        std::string message;
        if (sts != nullptr && CheckIdentifier(IdentIdentifier, *it, message, *sts) == 2) {
            setError(message.empty() ? std::string(IdentifierError) + *it : UpCaseFirst(message));
            return;
        }
    }
    // Names that do not count have had their form checked by now, but they cannot clash with
    // others.
    if (!NamesCount()) {
        return;
    }
    // The registry holds a name once per item, so a name this item gives two bits is counted
    // here: the second bit would otherwise lose its name without a word.
    const auto repeated = [this](const std::string& name) {
        return std::count_if(m_signalList.begin(), m_signalList.end(),
                             [&](const std::string& n) { return SameText(n, name); }) > 1;
    };
    for (auto it = m_signalList.rbegin(); it != m_signalList.rend(); ++it) {
        // This item's own registration accounts for one, so a count above one means another
        // holder.
        if (CountSignalName(sts, *it) > 1 || repeated(*it)) {
            setError(std::string(DuplicatedSignal) + *it);
            return;
        }
    }
}

void TSignName::loadLinks(const TLines& lines, int& cursor) {
    TStrgPrev::loadLinks(lines, cursor);
    // Kept from before the link is read, so that an error refers to the place where reading began.
    const int at = cursor;
    TInspItem* const target = readLink(lines, cursor, "Pin_Link", m_pin);
    m_pin = dynamic_cast<TPortItem*>(target);
    if (target != nullptr && m_pin == nullptr && list() != nullptr) {
        list()->ReportDefinitionError(at, "Pin_Link must name a pin item");
    }
}

void TSignName::saveLinks(TLines& lines) const {
    TStrgPrev::saveLinks(lines);
    writeLink(lines, "Pin_Link", m_pin);
}

int TSignName::GetSignalCount() const {
    return static_cast<int>(ParseNames(value()).size());
}

std::string TSignName::GetSignalName(int bit) const {
    const std::vector<std::string> names = ParseNames(value());
    // One name on a port serves as a stem: "Led" gives "Led3" for bit 3. On a single pin, or
    // without a link, the same name answers for bit 0 and other bits get an empty string.
    if (m_pin != nullptr && names.size() == 1 && !m_pin->GetDeviceFeatures().Contains(FeatISPIN)) {
        return names.front() + std::to_string(bit);
    }
    return bit >= 0 ? NameAt(names, static_cast<std::size_t>(bit)) : std::string();
}

std::string TSignName::GetSignalPinText() const {
    return m_pin != nullptr ? m_pin->getText() : std::string();
}

std::vector<std::pair<std::string, std::string>> TSignName::GetSignalPins() const {
    const std::vector<std::string> names = ParseNames(value());
    if (m_pin == nullptr || names.empty()) {
        return {};
    }
    const TCpu* const cpu = GetItemCpu(*this);
    // Without a CPU, or for a type that is not a whole port, the item's own text is paired with
    // the first name.
    if (cpu == nullptr || !IsWholePortSignalType(m_pin->GetPortType())) {
        return {{m_pin->getText(), names.front()}};
    }
    const std::vector<std::string> pins = ListOrEmpty(cpu->GetDeviceMembers(
        m_pin->getText(), TDeviceFeatureSet{FeatISPIN}, nullptr, TDeviceFeatureSet{}));
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        // The position in the pin list is the bit number. With "Led" three pins get Led0, Led1 and
        // Led2; with "A,B" the third pin is left out.
        if (names.size() == 1) {
            pairs.emplace_back(pins[i], names.front() + std::to_string(i));
        } else if (i < names.size()) {
            pairs.emplace_back(pins[i], names[i]);
        }
    }
    return pairs;
}

} // namespace ds
