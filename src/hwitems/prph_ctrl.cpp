/*
 * Judges settings items of a hardware peripheral, such as A/D resolution, pull resistor, edge or
 * parity, against the features that the selected CPU reports for the device. Each check() turns
 * the selected index into either an error or a descriptive text, and several also store a defined
 * value that replaces the item's own text. The shared base class looks up the CPU and device and
 * tries out values by really selecting them, which feeds both the value list and autoconnect.
 * Direction, pull and open drain can also be judged by the features common to the bean's pins that
 * name them. Word width and parity look each other up and are rechecked together.
 */
#include "hwitems/prph_ctrl.h"

#include "hwitems/hw_item_services.h"
#include "hwitems/hw_setting_texts.h"
#include "hwitems/intr_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prph_item.h"

#include "cpu/cpu_bean.h"
#include "foundation/ks_sts.h"
#include "foundation/program_messages.h"
#include "items/insp_list.h"
#include "items/item_links.h"
#include "items/type_spec.h"
#include "project/value_guard.h"

#include <algorithm>
#include <array>

namespace ds {

ISerialSettingsItem::~ISerialSettingsItem() = default;

namespace {

// Indexed by the word width's enum index, which is the bit count minus four: index 0 is 4 bits,
// index 4 is 8 bits and index 5 is 9 bits.
constexpr std::array<std::string_view, 6> DataWidthFeatures = {"BITS4", "BITS5", "BITS6",
                                                               "BITS7", "BITS8", "BITS9"};
// The hardware parity feature of each width; none for 4 and 9 bits.
constexpr std::array<std::string_view, 6> ParityFeatures = {"",        "PARITY5", "PARITY6",
                                                            "PARITY7", "PARITY8", ""};

// Takes the width index, not the bit count. An index out of range gives false, so callers may pass
// -1 for an unknown width.
bool HasWidthParity(int width, const TDeviceFeatureSet& features) {
    return width >= 0 && width < 6 && !ParityFeatures[static_cast<std::size_t>(width)].empty() &&
           HasFeature(features, ParityFeatures[static_cast<std::size_t>(width)]);
}

bool HasWidth(int width, const TDeviceFeatureSet& features) {
    return width >= 0 && width < 6 &&
           HasFeature(features, DataWidthFeatures[static_cast<std::size_t>(width)]);
}

// The bean's items, group children included.
std::vector<TInspItem*> BeanItems(const TInspItem& item) {
    // A bean without a root list gives an empty result. Each top-level item goes in ahead of the
    // call that collects its children.
    std::vector<TInspItem*> items;
    const TInspList* const root = item.getRootList();
    if (root == nullptr) {
        return items;
    }
    for (int i = 0; i < root->GetCount(); ++i) {
        TInspItem* const each = root->GetItem(i);
        items.push_back(each);
        each->collectChildren(items, true);
    }
    return items;
}

// The pin items of the bean that name the setting through member, with the features they all
// have (starting from start); the earliest in the list first.
template <class Member>
std::vector<const TPortItem*> SharedPins(const TInspItem& setting, const TCpu* cpu, Member member,
                                         TDeviceFeatureSet& features) {
    // The caller's start set is only ever narrowed, so a feature missing from it is never
    // reported, even if all the pins have it. If no pin matches, the start set comes back
    // untouched and the result is empty.
    std::vector<const TPortItem*> pins;
    if (cpu == nullptr) {
        return pins;
    }
    const std::vector<TInspItem*> items = BeanItems(setting);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto* const pin = dynamic_cast<const TPortItem*>(*it);
        // Pins whose name the CPU does not know are left out, so they neither narrow the features
        // nor appear in the result.
        if (pin == nullptr || (pin->*member)() != &setting || !cpu->IsDevice(pin->getText())) {
            continue;
        }
        TDeviceFeatureSet own;
        cpu->GetDeviceFeatures(pin->getText(), own);
        features *= own;
        // The walk runs backwards, so inserting at the front restores list order. Callers rely on
        // this when they treat the first pin as the reference.
        pins.insert(pins.begin(), pin);
    }
    return pins;
}

} // namespace

// Parity 1 and 2 need the hardware parity feature of that very width. Parity 3 and 4 also accept a
// frame one bit wider that can carry the parity bit: width 3 (7 bits) passes without PARITY7 if
// both BITS7 and BITS8 are present. Any other parity needs just the width itself.
bool WidthSupportsParity(int width, int parity, const TDeviceFeatureSet& features) {
    if (parity == 1 || parity == 2) {
        return HasWidthParity(width, features);
    }
    if (parity == 3 || parity == 4) {
        // Widths 0 and 5 have no parity entry and are refused before the wider-frame rule could
        // let 4 bits through on BITS4 and BITS5.
        if (width < 0 || width >= 6 || ParityFeatures[static_cast<std::size_t>(width)].empty()) {
            return false;
        }
        return HasWidthParity(width, features) ||
               (HasWidth(width, features) && HasWidth(width + 1, features));
    }
    return HasWidth(width, features);
}

// Judges the parity alone, before a width is known, so 1 and 2 pass if any width has hardware
// parity. WidthSupportsParity then settles the actual pair. The default covers 0, 3 and 4, which
// need only an asynchronous channel.
bool ChannelSupportsParity(int parity, const TDeviceFeatureSet& features) {
    switch (parity) {
    case 1:
    case 2:
        return features.Intersects(FeatureSetOf({"PARITY5", "PARITY6", "PARITY7", "PARITY8"}));
    case 5:
        return HasFeature(features, "BITS9");
    case 6:
        return HasFeature(features, "WAKEUP");
    case 7:
        return HasFeature(features, "BITS9") || HasFeature(features, "AMASTER");
    default:
        return HasFeature(features, "ASYNCHRO");
    }
}

// Makes the file-local width test available to callers elsewhere; an index out of range gives
// false.
bool ChannelHasWidth(int width, const TDeviceFeatureSet& features) {
    return HasWidth(width, features);
}

// --- TPrphCtrl -----------------------------------------------------------------------------------

TPrphCtrl::TPrphCtrl(TInspList* owner) : TEnumItem(owner) {}

std::string_view TPrphCtrl::className() const {
    return "TPrphCtrl";
}

// The defined value is copied only when the source is of this class too. The link to the
// peripheral is not taken over here.
void TPrphCtrl::assign(const TInspItem& source) {
    TEnumItem::assign(source);
    if (const auto* const other = dynamic_cast<const TPrphCtrl*>(&source)) {
        m_definedValue = other->m_definedValue;
    }
}

// A defined value, once set, takes the place of the enum's text; emptying it brings the enum text
// back.
std::string TPrphCtrl::getTextValue() const {
    return m_definedValue.empty() ? TEnumItem::getTextValue() : m_definedValue;
}

// The base class reads its links first because saveLinks writes them first. The two must keep the
// same order, since both readers advance through one shared cursor.
void TPrphCtrl::loadLinks(const TLines& lines, int& cursor) {
    TEnumItem::loadLinks(lines, cursor);
    m_periphery =
        ReadLinkOf<TPrphItem>(*this, lines, cursor, "PrphLink", m_periphery, "a peripheral item");
}

void TPrphCtrl::saveLinks(TLines& lines) const {
    TEnumItem::saveLinks(lines);
    writeLink(lines, "PrphLink", m_periphery);
}

// Leaves an item with a value and no error alone. Otherwise it picks the lowest index that checks
// without error and returns 1 if the index changed, 2 if there is still no value, and the
// inherited result in the remaining cases. With states {1, 0, 0} and no value before, it selects
// index 1 and returns 1.
int TPrphCtrl::autoconnect(int a, int b, int c, int d) {
    const int inherited = TEnumItem::autoconnect(a, b, c, d);
    if (!hasError() && index() >= 0) {
        return inherited;
    }
    const int before = index();
    const std::vector<std::uint16_t> states = EvaluateValues();
    if (states.empty()) {
        return inherited;
    }
    // State 0 marks a value that passed its check. If none did, the index stays as EvaluateValues
    // restored it.
    const auto free = std::find(states.begin(), states.end(), 0);
    if (free != states.end()) {
        setIndex(static_cast<int>(free - states.begin()));
        recheck();
    }
    if (index() < 0) {
        return 2;
    }
    return index() != before ? 1 : inherited;
}

// A null item stands for a change with no particular source, so it triggers a recheck just as a
// change of the linked peripheral does.
void TPrphCtrl::itemChanged(TInspItem* item) {
    TEnumItem::itemChanged(item);
    if (item == nullptr || item == m_periphery) {
        recheck();
    }
}

TPopupValues TPrphCtrl::getItems() const {
    TPopupValues result = TEnumItem::getItems();
    // Judging a value means selecting and checking it; the item is restored before returning.
    auto& self = const_cast<TPrphCtrl&>(*this);
    std::vector<std::uint16_t> states = self.EvaluateValues();
    // No states means the values could not be judged, so the inherited icons stay. Otherwise the
    // icons are cut or padded with 0 to match the number of values.
    if (!states.empty()) {
        result.icons = std::move(states);
        result.icons.resize(result.values.size(), 0);
    }
    return result;
}

// Selects every value in turn on this very item, runs its check, and records 1 for an error and 0
// for none. The former selection, error and defined value are then put back. The result is empty,
// and the icon popup is switched off, when there is no CPU, no enum specification, or a linked
// peripheral that the CPU does not know.
std::vector<std::uint16_t> TPrphCtrl::EvaluateValues() {
    TCpu* const cpu = GetItemCpu(*this);
    const int count = valueCount();
    if (cpu == nullptr || enumSpec() == nullptr ||
        (m_periphery != nullptr && !cpu->IsDevice(m_periphery->getText()))) {
        setIconPopup(false);
        return {};
    }
    TKS_Sts* const sts = status();
    bool noRecord = false;
    // The local flag gives the guard something to refer to when there is no status object. The
    // guard lives until the return, so it covers the restoring recheck as well as the trials.
    const TValueGuard<bool> evaluating(sts != nullptr ? sts->EvaluatingValues : noRecord, true);
    const int remembered = index();
    const bool wasError = hasError();
    const std::string message = errorText();
    const std::string defined = m_definedValue;
    // While this is set, check() takes shortcuts: TPullItem does not fall back to other modes and
    // T_ODEItem skips the port's pins and their warning.
    m_listing = true;
    std::vector<std::uint16_t> states(static_cast<std::size_t>(std::max(count, 0)), 0);
    for (int i = count - 1; i >= 0; --i) {
        setIndex(i);
        recheck();
        states[static_cast<std::size_t>(i)] = hasError() ? 1 : 0;
    }
    setIconPopup(true);
    // Has to be cleared before the recheck below, which must judge the restored value in full and
    // not as a trial.
    m_listing = false;
    // An item without a value goes back to none even where the user cannot delete it.
    const bool deletable = canDelete();
    setCanDelete(true);
    setIndex(remembered);
    setCanDelete(deletable);
    recheck();
    // The error may have come from somewhere other than check(), in which case the recheck does
    // not bring it back and the saved message is set again.
    if (wasError && !hasError()) {
        setError(message);
    }
    // Without a value, the check overwrites the defined value with an empty string or a marker
    // such as "undef", so the saved one is put back. With a value, the recheck has already derived
    // it anew.
    if (remembered < 0) {
        m_definedValue = defined;
    }
    return states;
}

// Fills in cpu even when it returns false, so callers can tell a missing CPU from a missing or
// unknown device. The features are filled in only on success.
bool TPrphCtrl::PeripheryDevice(TCpu*& cpu, std::string& name, TDeviceFeatureSet& features) const {
    cpu = GetItemCpu(*this);
    if (cpu == nullptr || m_periphery == nullptr) {
        return false;
    }
    name = m_periphery->getText();
    if (name.empty() || !cpu->IsDevice(name)) {
        return false;
    }
    cpu->GetDeviceFeatures(name, features);
    return true;
}

// Unlike PeripheryDevice, this accepts a name the CPU does not know and returns true with an empty
// feature set, so that feature tests fail and the caller reports an error. It returns false only
// without a CPU, a peripheral or a name.
bool TPrphCtrl::PeripheryValue(TCpu*& cpu, std::string& name, TDeviceFeatureSet& features) const {
    cpu = GetItemCpu(*this);
    if (cpu == nullptr || m_periphery == nullptr) {
        return false;
    }
    name = m_periphery->getText();
    if (name.empty()) {
        return false;
    }
    features = TDeviceFeatureSet{};
    if (cpu->IsDevice(name)) {
        cpu->GetDeviceFeatures(name, features);
    }
    return true;
}

std::string TPrphCtrl::ChannelText(std::string_view name) const {
    return "Serial channel \"" + std::string(name) + "\"";
}

// --- TADrsItem -----------------------------------------------------------------------------------

std::string_view TADrsItem::className() const {
    return "TADrsItem";
}

// With no peripheral or no CPU to ask, all five resolutions count as supported; a device the CPU
// does not know supports none. The indexes must stay in ascending order, because check() takes the
// last one as the highest.
std::vector<int> TADrsItem::GetSupportedResolutions() const {
    std::vector<int> supported;
    TCpu* const cpu = GetItemCpu(*this);
    if (Periphery() == nullptr || cpu == nullptr) {
        return {1, 2, 3, 4, 5};
    }
    const std::string name = Periphery()->getText();
    if (!cpu->IsDevice(name)) {
        return supported;
    }
    const std::vector<std::string>& special = cpu->GetDeviceSpecialNames(name);
    for (int i = 1; i <= 5; ++i) {
        if (std::find(special.begin(), special.end(),
                      ResolutionNames[static_cast<std::size_t>(i)]) != special.end()) {
            supported.push_back(i);
        }
    }
    return supported;
}

void TADrsItem::check() {
    TEnumItem::check();
    if (index() < 0) {
        setError("Unassigned A/D resolution");
        SetDefinedValue({});
        return;
    }
    const std::vector<int> supported = GetSupportedResolutions();
    int resolved = index();
    // Index 0 asks for an automatic choice and skips this test. For the others the test also
    // bounds the table lookup below, since supported indexes run from 1 to 5.
    if (resolved > 0 &&
        std::find(supported.begin(), supported.end(), resolved) == supported.end()) {
        setError("Selected resolution is not supported by A/D converter");
        SetDefinedValue({});
        return;
    }
    // Automatic choice takes the highest supported resolution: with {1, 3} supported, resolved
    // becomes 3 and the defined value is "12".
    if (resolved == 0) {
        resolved = supported.empty() ? 0 : supported.back();
    }
    static constexpr std::array<int, 6> Bits = {0, 8, 10, 12, 14, 16};
    const std::string bits = std::to_string(Bits[static_cast<std::size_t>(resolved)]);
    SetDefinedValue(bits);
    setErrorText(bits + " bits");
}

// --- TDrctItem -----------------------------------------------------------------------------------

std::string_view TDrctItem::className() const {
    return "TDrctItem";
}

void TDrctItem::loadLinks(const TLines& lines, int& cursor) {
    // The links below are read with a null current value and their results dropped, so no member
    // depends on them.
    TPrphCtrl::loadLinks(lines, cursor);
    // Older definitions link the initial direction and value here; nothing uses them now.
    (void)readLink(lines, cursor, "InitDirLink", nullptr);
    (void)readLink(lines, cursor, "InitValueLink", nullptr);
}

void TDrctItem::check() {
    TEnumItem::check();
    if (index() < 0) {
        setError("Unassigned direction");
        return;
    }
    TCpu* cpu = nullptr;
    std::string name;
    TDeviceFeatureSet features;
    if (!PeripheryDevice(cpu, name, features)) {
        // Without a CPU there is nothing to judge against, so no error is raised. A CPU with a
        // missing or unknown device goes on to the pins that share this item.
        if (cpu == nullptr) {
            setErrorText(getDefinedReadOnly() ? getText() : std::string());
            return;
        }
        // Shared by the bean's pin items that name it.
        features = FeatureSetOf({"PIN", "POUT"});
        (void)SharedPins(*this, cpu, &TPortItem::Direction, features);
    }
    // Index 0 is input only, 1 is output only, and any other index means both: index 2 needs PIN
    // as well as POUT. If no pin shares the item, the start set still holds both and every
    // direction passes.
    const bool input = index() != 1;
    const bool output = index() != 0;
    if ((input && !HasFeature(features, "PIN")) || (output && !HasFeature(features, "POUT"))) {
        setError("Port does not support selected direction");
        return;
    }
    setErrorText(getText());
}

// --- TPullItem ----------------------------------------------------------------------------------

std::string_view TPullItem::className() const {
    return "TPullItem";
}

// Returns the pull mode that the linked pin, or all pins sharing this item, settle on. 5 means
// none, and only then does the caller use message.
int TPullItem::ResolvePull(std::string& message) const {
    TCpu* const cpu = GetItemCpu(*this);
    const int selected = std::min(index(), 5);
    std::vector<const TPrphItem*> pins;
    TDeviceFeatureSet features;
    if (Periphery() != nullptr) {
        pins.push_back(Periphery());
        if (cpu != nullptr && cpu->IsDevice(Periphery()->getText())) {
            cpu->GetDeviceFeatures(Periphery()->getText(), features);
        }
    } else {
        // SharedPins can only take features away, so everything that the pull rules may ask about
        // has to be in this start set, including the two given by number.
        features = FeatureSetOf(
            {"PORT", "ISPIN", "PIN", "POUT", "PUP", "PDOWN", "POFF", "BITS8", "BITS16"});
        features.Include(104);
        features.Include(119);
        for (const TPortItem* const pin :
             SharedPins(*this, cpu, &TPortItem::PullResistor, features)) {
            pins.push_back(pin);
        }
    }
    // With no usable first pin, the mode is resolved from the features alone. The message is
    // prepared in advance and shown only if that gives 5.
    if (pins.empty() || cpu == nullptr || !cpu->IsDevice(pins.front()->getText())) {
        message = !pins.empty() && pins.front()->getText().empty()
                      ? "Unassigned pin/port"
                      : "Pin/port does not support selected pull resistor";
        return ResolvePullMode(selected, features);
    }
    // A pin that refuses the mode counts as 5, so pins that all refuse it still agree with each
    // other and the search ends there.
    const auto resolve = [&](const TPrphItem& pin, int mode) {
        return cpu->CheckPullResistor(pin.getText(), mode, message, features)
                   ? ResolvePullMode(mode, features)
                   : 5;
    };
    // After the selected mode come off, up and down, each once.
    std::vector<int> modes = {selected};
    for (const int mode : {0, 1, 2}) {
        if (mode != selected) {
            modes.push_back(mode);
        }
    }
    // The first mode on which all pins agree wins, and the mode they resolve it to is returned. If
    // 1 is selected, the order is 1, 0, 2: pins resolving 1 differently are next tried with 0. A
    // single pin agrees with itself, so for it only the selected mode is tried.
    for (const int mode : modes) {
        const int first = resolve(*pins.front(), mode);
        bool agree = true;
        for (std::size_t i = 1; i < pins.size() && agree; ++i) {
            agree = resolve(*pins[i], mode) == first;
        }
        if (agree) {
            return first;
        }
        // When values are being listed, each must stand on its own; falling back to another mode
        // would mark a conflicting value as usable.
        if (Listing()) {
            return 5;
        }
    }
    message = "Pull resistor for each peripheral is different";
    return 5;
}

// Keeps the resolved mode in m_resolvedPull, which makeDefines uses later, so this must have run
// before the defines are made.
void TPullItem::check() {
    TEnumItem::check();
    if (index() < 0) {
        setError("Unassigned pull resistor");
        m_resolvedPull = 5;
        SetDefinedValue({});
        return;
    }
    std::string message;
    m_resolvedPull = ResolvePull(message);
    if (m_resolvedPull == 5) {
        setError(message);
        SetDefinedValue({});
        return;
    }
    setErrorText(PullModeToText(m_resolvedPull));
    SetDefinedValue(PullModeToSymbol(m_resolvedPull));
}

// Adds a second symbol for the default pull mode of the device, named after the item's symbol with
// "Variant" appended. Nothing is added without a known device or a symbol, or when the default
// resolves to 5.
void TPullItem::makeDefines() {
    TPrphCtrl::makeDefines();
    TCpu* cpu = nullptr;
    std::string name;
    TDeviceFeatureSet features;
    if (!PeripheryDevice(cpu, name, features) || m_resolvedPull > 5) {
        return;
    }
    const int variant = DefaultPullMode(m_resolvedPull, features);
    if (variant != 5 && !symbol().empty()) {
        defineSymbol(symbol() + "Variant", PullModeToSymbol(variant));
    }
}

// --- T_ODEItem -----------------------------------------------------------------------------------

namespace {

// A whole port without open-drain features of its own.
bool IsBarePort(const TDeviceFeatureSet& features) {
    // The product keeps only the features found in both sets. {PORT, BITS8} shrinks to {PORT} and
    // passes, while {PORT, ODE} keeps ODE and fails.
    return features * FeatureSetOf({"PORT", "ISPIN", "ODE", "ODEENABLE", "ODE_PULLUP"}) ==
           FeatureSetOf({"PORT"});
}

} // namespace

std::string_view T_ODEItem::className() const {
    return "T_ODEItem";
}

// Returns false after warning about the first pin found that cannot do the selected mode, so a
// port gets at most one warning per call. A trial from EvaluateValues returns at once, because it
// must not leave warnings behind.
bool T_ODEItem::CheckPortPins(const TCpu& cpu, const std::string& port) {
    if (Listing()) {
        return true;
    }
    const TNewList members = cpu.GetDeviceMembers(port, FeatureSetOf({"PORT", "ISPIN"}), nullptr,
                                                  FeatureSetOf({"INTERRUPT"}));
    if (!members.has_value()) {
        return true;
    }
    for (auto it = members->rbegin(); it != members->rend(); ++it) {
        TDeviceFeatureSet own;
        cpu.GetDeviceFeatures(*it, own);
        if (ResolveOpenDrainMode(index(), own) == 3) {
            addWarning("Selected open drain is not supported for all pins of the port " + port);
            return false;
        }
    }
    return true;
}

// Resolves the selection to a mode, where 3 means unsupported. A mode that fits a bare port is
// also tried on the port's pins; a misfit there gives a warning but leaves the mode and defined
// value in place.
void T_ODEItem::check() {
    TEnumItem::check();
    if (index() < 0) {
        setError("Unassigned open drain");
        m_resolved = 3;
        SetDefinedValue({});
        return;
    }
    std::string message = "Port does not support selected open drain";
    TCpu* const cpu = GetItemCpu(*this);
    bool portsPass = true;
    if (Periphery() != nullptr && cpu != nullptr) {
        const std::string name = Periphery()->getText();
        if (cpu->IsDevice(name)) {
            TDeviceFeatureSet features;
            cpu->GetDeviceFeatures(name, features);
            m_resolved = ResolveOpenDrainMode(index(), features);
            if (m_resolved != 3 && IsBarePort(features)) {
                portsPass = CheckPortPins(*cpu, name);
            }
        } else {
            message = "Invalid pin/port";
            m_resolved = 3;
        }
    } else {
        // Reached without a linked peripheral or without a CPU. In the latter case no pins are
        // found and the full start set decides.
        TDeviceFeatureSet features = FeatureSetOf({"ODE", "ODEENABLE", "ODE_PULLUP"});
        const auto pins = SharedPins(*this, cpu, &TPortItem::DrainOpen, features);
        m_resolved = ResolveOpenDrainMode(index(), features);
        // Without a CPU the pin list is empty, so the body never dereferences a null cpu. The loop
        // stops at the first port that fails.
        for (std::size_t i = 0; m_resolved != 3 && portsPass && i < pins.size(); ++i) {
            TDeviceFeatureSet own;
            cpu->GetDeviceFeatures(pins[i]->getText(), own);
            if (IsBarePort(own)) {
                portsPass = CheckPortPins(*cpu, pins[i]->getText());
            }
        }
    }
    SetDefinedValue(OpenDrainModeToSymbol(m_resolved));
    if (m_resolved == 3) {
        setError(message);
    } else if (portsPass) {
        setErrorText(getText());
    }
}

// --- TEdgeItem -----------------------------------------------------------------------------------

std::string_view TEdgeItem::className() const {
    return "TEdgeItem";
}

// The defined value is set to "undef" up front, so every early return leaves that marker and only
// a resolved edge replaces it. The former value is kept to detect a real change at the end.
void TEdgeItem::check() {
    TEnumItem::check();
    const std::string previous = DefinedValue();
    SetDefinedValue("undef");
    if (index() < 0) {
        setError("Unassigned edge");
        return;
    }
    TCpu* cpu = nullptr;
    std::string name;
    TDeviceFeatureSet features;
    const bool known = PeripheryDevice(cpu, name, features);
    // With no peripheral, or one the CPU does not know, the check ends without raising an error
    // here. A missing CPU goes on and is reported by the message prepared below.
    if (Periphery() == nullptr || (cpu != nullptr && !known)) {
        return;
    }
    // An interrupt's edge belongs to the pin that raises it, so that pin is judged and told.
    TPrphItem* pin = Periphery();
    if (const auto* const interrupt = dynamic_cast<const TIntrItem*>(Periphery());
        interrupt != nullptr && interrupt->IntSrcPeriphery() != nullptr) {
        pin = interrupt->IntSrcPeriphery();
        name = pin->getText();
    }
    std::string message = GetProgramMessage(MsgTargetCpuNotSelected);
    int resolved = 0;
    if (cpu != nullptr && cpu->CheckPinEdge(name, index(), message, features)) {
        resolved = ResolveEdgeType(index(), features);
    }
    if (resolved == 0) {
        setError(message);
        return;
    }
    static constexpr std::array<std::string_view, 6> Symbols = {"",     "rising", "falling",
                                                                "both", "high",   "low"};
    setErrorText(EdgeTypeToText(resolved));
    SetDefinedValue(std::string(Symbols[static_cast<std::size_t>(resolved)]));
    // The pin hears of the edge only when the defined value differs from the one before, so a
    // recheck with the same result sends no notice.
    if (DefinedValue() != previous) {
        pin->itemChanged(this);
    }
}

// --- TStopBitsItem -------------------------------------------------------------------------------

std::string_view TStopBitsItem::className() const {
    return "TStopBitsItem";
}

// The index selects the feature needed: 0 for STOP1, 1 for STOP1_5, 2 for STOP2. An index beyond
// the table is refused once a channel is named; without a CPU or channel name, any selection is
// accepted.
void TStopBitsItem::check() {
    TEnumItem::check();
    if (index() < 0) {
        setError("Unassigned stop bit");
        return;
    }
    static constexpr std::array<std::string_view, 3> Needed = {"STOP1", "STOP1_5", "STOP2"};
    TCpu* cpu = nullptr;
    std::string name;
    TDeviceFeatureSet features;
    // A channel the CPU does not know supports nothing; its own item reports the name.
    if (PeripheryValue(cpu, name, features) &&
        (index() >= static_cast<int>(Needed.size()) ||
         !HasFeature(features, Needed[static_cast<std::size_t>(index())]))) {
        setError(ChannelText(name) + " does not support selected stop bit");
        return;
    }
    setErrorText(getText());
}

// --- serial partners -----------------------------------------------------------------------------

void TSerialPartnerCtrl::itemChanged(TInspItem* item) {
    TPrphCtrl::itemChanged(item);
    // The null test matters because m_partner is null until it is found, and a null item would
    // otherwise match it and cause a second recheck.
    if (item != nullptr && item == m_partner) {
        recheck();
    }
}

// Looks for the parity item when parity is true and for the word width item when it is false. A
// partner once found is kept; a failed search is repeated at the next check.
void TSerialPartnerCtrl::FindPartner(bool parity) {
    if (m_partner != nullptr) {
        return;
    }
    if (const auto* const channel = dynamic_cast<const ISerialSettingsItem*>(Periphery())) {
        m_partner =
            dynamic_cast<TEnumItem*>(parity ? channel->ParityItem() : channel->WordWidthItem());
    }
}

// The fallback stands in both for a partner not yet found and for one without a value.
int TSerialPartnerCtrl::PartnerIndex(int fallback) const {
    return m_partner != nullptr && m_partner->index() >= 0 ? m_partner->index() : fallback;
}

std::string_view TWordWdthItem::className() const {
    return "TWordWdthItem";
}

// Checks the width together with the parity selected in the partner item. The defined value is the
// bit count, so index 4 gives "8", and it stays set even if a later test raises an error.
void TWordWdthItem::check() {
    TEnumItem::check();
    FindPartner(true);
    const int width = index();
    if (width < 0) {
        setError("Unassigned word width");
        SetDefinedValue({});
        return;
    }
    SetDefinedValue(std::to_string(width + 4));
    const std::string wakeUp = "Wake-up function is supported only with 9-bit communications";
    // An unknown parity counts as 0, so only the plain width test applies to it.
    const int parity = PartnerIndex(0);
    // This rule does not depend on the device, so it is applied even without a CPU or channel.
    if ((parity == 5 || parity == 6) && width != 5) {
        setError(wakeUp);
        return;
    }
    TCpu* cpu = nullptr;
    std::string name;
    TDeviceFeatureSet features;
    if (PeripheryValue(cpu, name, features)) {
        // Parity 7 with 9 bits needs AMASTER; with any other width it goes on to the plain width
        // test.
        if (parity == 7 && width == 5 && !HasFeature(features, "AMASTER")) {
            setError(wakeUp);
            return;
        }
        if (parity >= 1 && parity <= 4 && !WidthSupportsParity(width, parity, features)) {
            setError(ChannelText(name) + " does not support selected word width with parity");
            return;
        }
        if ((parity < 1 || parity > 4) && !HasWidth(width, features)) {
            setError(ChannelText(name) + " does not support selected word width");
            return;
        }
    }
    setErrorText(getText());
}

std::string_view TPariItem::className() const {
    return "TPariItem";
}

// Tests the parity against the channel first and then, for parity 1 to 4, against the partner's
// width. The text tells whether hardware or software handles it.
void TPariItem::check() {
    TEnumItem::check();
    FindPartner(false);
    const int parity = index();
    if (parity < 0) {
        setError("Unassigned parity");
        return;
    }
    static constexpr std::array<std::string_view, 8> Texts = {
        "none", "odd", "even", "odd", "even", "wake-up", "wake-up", "wake-up"};
    TCpu* cpu = nullptr;
    std::string name;
    TDeviceFeatureSet features;
    if (!PeripheryValue(cpu, name, features) || parity >= static_cast<int>(Texts.size())) {
        setErrorText(getText());
    } else {
        const bool supported = ChannelSupportsParity(parity, features);
        if (!supported) {
            setError(ChannelText(name) + " does not support selected parity");
            return;
        }
        // An unknown width becomes -1, which skips the pair test and leaves that conflict to be
        // found once a width is selected.
        const int width = PartnerIndex(-1);
        if (width >= 0 && parity >= 1 && parity <= 4 &&
            !WidthSupportsParity(width, parity, features)) {
            setError(ChannelText(name) + " does not support selected word width with parity");
            return;
        }
        std::string prefix;
        // Parity 3 with width 4 on a channel with BITS8 and BITS9 but no PARITY8 reads "software
        // odd"; with PARITY8 it reads "odd". An unknown width has no hardware parity and so also
        // gives "software".
        if ((parity == 3 || parity == 4) && !HasWidthParity(width, features)) {
            prefix = "software ";
        } else if (parity == 6) {
            prefix = "hardware ";
        } else if (parity == 5 || parity == 7) {
            prefix = HasFeature(features, "WAKEUP") ? "hardware " : "software ";
        }
        setErrorText(prefix + std::string(Texts[static_cast<std::size_t>(parity)]));
    }
    // The descriptive text just set doubles as the defined value, so a change to its wording also
    // changes what getTextValue returns.
    if (!hasError()) {
        SetDefinedValue(errorText());
    }
}

} // namespace ds
