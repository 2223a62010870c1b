/*
 * Finds the counter behind a named watchdog device and judges by its features what the bean may do
 * with it. TWdogItem holds the device name, derives the output pin from it and defines the
 * symbols; TWdogActnItem links to that item and holds the expiry action as an index. Both reach
 * the counter through WatchdogCounter, so the action is judged only once a CPU and a device name
 * are present.
 */
#include "hwitems/wdog_item.h"

#include "hwitems/hw_item_services.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"

#include "items/item_links.h"
#include "items/type_spec.h"

#include "foundation/number_conv.h"
#include "foundation/program_messages.h"

#include <algorithm>

namespace ds {

namespace {

// The feature of a watchdog counter whose register starts and stops it.
constexpr int FeatureRun = 8;

} // namespace

std::string WatchdogCounter(const TCpu& cpu, std::string_view watchdog) {
    std::string counter;
    cpu.GetDeviceFather(watchdog, TDeviceFeatureSet{FeatureBit("TCOUNTER"), FeatureBit("WATCHDOG")},
                        counter);
    return counter;
}

// --- TWdogItem -----------------------------------------------------------------------------------

TWdogItem::TWdogItem(TInspList* owner) : TPrphItem(owner) {
    // A virtual call made while the base constructor runs cannot reach this class, so its own init
    // is called here.
    TWdogItem::init();
    setReadOnly(true);
}

std::string_view TWdogItem::className() const {
    return "TWdogItem";
}

void TWdogItem::init() {
    TPrphItem::init();
    RequiredFeatures() = TDeviceFeatureSet{FeatureBit("W_CON")};
}

void TWdogItem::changed() {
    UpdateOutputPin();
    TPrphItem::changed();
}

void TWdogItem::UpdateOutputPin() {
    // Clearing first makes each early return below leave an empty name, not the pin of an earlier
    // device.
    m_outputPin.clear();
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string counter = WatchdogCounter(*cpu, getText());
    if (counter.empty()) {
        return;
    }
    const std::optional<std::int64_t> pin =
        TryStrToInt64(cpu->GetDeviceSpecialValue(counter, "WATCHDOGoutput"));
    // The entry is text and may not parse; a number must also lie in 0 to 65535 before the cast to
    // int. "12" asks for the name of pin 12, "70000" leaves the name empty.
    if (!pin.has_value() || *pin < 0 || *pin > 65535) {
        return;
    }
    m_outputPin = cpu->GetPinName(static_cast<int>(*pin));
}

void TWdogItem::itemChanged(TInspItem* item) {
    TPrphItem::itemChanged(item);
    if (item != nullptr) {
        return;
    }
    // An item the user cannot edit takes its device from the CPU, but only when exactly one fits;
    // with none or several the present name stays.
    if (const TCpu* const cpu = Cpu(); cpu != nullptr && !isEditable()) {
        const TNewList found =
            cpu->FindDevices(RequiredFeatures(), TDeviceFeatureSet{FeatISPIN}, nullptr);
        if (found.has_value() && found->size() == 1 && found->front() != getText()) {
            setText(found->front());
        }
    }
    // Needed even when the name stayed, as the CPU may give another pin for the same name.
    UpdateOutputPin();
}

void TWdogItem::checkValue(std::string_view value) {
    TPrphItem::checkValue(value);
    const TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        ReportError(GetProgramMessage(MsgTargetCpuNotSelected));
        return;
    }
    // Unless the item is defined as read-only, the name must be a device of the CPU and of the
    // item's kind. Otherwise only an empty value is reported here.
    if (!getDefinedReadOnly()) {
        TDeviceFeatureSet features;
        cpu->GetDeviceFeatures(value, features);
        if (!cpu->IsDevice(value) || !MatchesKind(features)) {
            ReportError("Unknown watchdog name: \"" + std::string(value) + "\"");
        }
        return;
    }
    if (value.empty()) {
        ReportError("Target CPU does not support watchdog peripheral");
    }
}

void TWdogItem::makeDefines() {
    TPrphItem::makeDefines();
    TCpu* const cpu = Cpu();
    if (cpu == nullptr) {
        return;
    }
    const std::string& s = symbol();
    // Cntr comes from the watchdog device, the other symbols from its counter. The symbol "WD"
    // gives WDCntr, WDRun, WDMode, WDPresc and WDOneSetup.
    const std::string device = getText();
    cpu->DefineDeviceFeatureSymbol(s + "Cntr", device, FeatureBit("W_CON"));
    const std::string counter = WatchdogCounter(*cpu, device);
    cpu->DefineDeviceFeatureSymbol(s + "Run", counter, FeatureRun);
    cpu->DefineDeviceFeatureSymbol(s + "Mode", counter, FeatureBit("T_MODE"));
    cpu->DefineDeviceFeatureSymbol(s + "Presc", counter, FeatureBit("PRESC"));
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(counter, features);
    defineSymbol(s + "OneSetup", HasFeature(features, "ONESETUP") ? "yes" : "no");
}

// --- TWdogActnItem -------------------------------------------------------------------------------

std::string_view TWdogActnItem::className() const {
    return "TWdogActnItem";
}

void TWdogActnItem::loadLinks(const TLines& lines, int& cursor) {
    TEnumItem::loadLinks(lines, cursor);
    m_watchDog =
        ReadLinkOf<TWdogItem>(*this, lines, cursor, "WDogLink", m_watchDog, "a watchdog item");
}

void TWdogActnItem::saveLinks(TLines& lines) const {
    TEnumItem::saveLinks(lines);
    writeLink(lines, "WDogLink", m_watchDog);
}

bool TWdogActnItem::CounterFeatures(TCpu*& cpu, TDeviceFeatureSet& features) const {
    cpu = GetItemCpu(*this);
    if (cpu == nullptr || m_watchDog == nullptr || m_watchDog->getText().empty()) {
        return false;
    }
    cpu->GetDeviceFeatures(WatchdogCounter(*cpu, m_watchDog->getText()), features);
    return true;
}

void TWdogActnItem::check() {
    TEnumItem::check();
    TCpu* cpu = nullptr;
    TDeviceFeatureSet features;
    if (!CounterFeatures(cpu, features)) {
        setErrorText("");
        return;
    }
    setErrorText(getText());
    switch (index()) {
    case 0:
        if (!HasFeature(features, "WRES")) {
            setError("Watchdog does not support reseting of CPU");
        }
        break;
    case 1:
        if (!HasFeature(features, "WNMI")) {
            setError("Watchdog does not support generating of NMI");
        }
        break;
    // Pin output is what remains when the counter has neither feature, so either one rules it out.
    // The fallback to 2 in autoconnect relies on this.
    case 2:
        if (HasFeature(features, "WRES") || HasFeature(features, "WNMI")) {
            setError("Watchdog does not support output to pin");
        }
        break;
    default:
        setError("Watchdog action is not selected");
        break;
    }
}

int TWdogActnItem::autoconnect(int a, int b, int c, int d) {
    const int inherited = TEnumItem::autoconnect(a, b, c, d);
    TCpu* cpu = nullptr;
    TDeviceFeatureSet features;
    if (!hasError() || getReadOnly() || !CounterFeatures(cpu, features) ||
        !cpu->IsDevice(m_watchDog->getText())) {
        return inherited;
    }
    // The pick passes check for the same features: WNMI alone gives 1, neither feature gives 2. If
    // that index is already selected, the error has another cause and the choice stays.
    const int chosen = HasFeature(features, "WRES") ? 0 : HasFeature(features, "WNMI") ? 1 : 2;
    if (chosen == index()) {
        return inherited;
    }
    setIndex(chosen);
    recheck();
    return 1;
}

void TWdogActnItem::itemChanged(TInspItem* item) {
    TEnumItem::itemChanged(item);
    if (item == nullptr || item == m_watchDog) {
        recheck();
    }
}

TPopupValues TWdogActnItem::getItems() const {
    TPopupValues result = TEnumItem::getItems();
    // Judging a value means selecting and checking it; the item is restored before returning.
    std::vector<std::uint16_t> states = const_cast<TWdogActnItem&>(*this).EvaluateValues();
    if (!states.empty()) {
        result.icons = std::move(states);
        // Pads with 0, the state of a value without error, so that icons and values have equal
        // length.
        result.icons.resize(result.values.size(), 0);
    }
    return result;
}

std::vector<std::uint16_t> TWdogActnItem::EvaluateValues() {
    TCpu* cpu = nullptr;
    TDeviceFeatureSet features;
    if (!CounterFeatures(cpu, features) || enumSpec() == nullptr ||
        !cpu->IsDevice(m_watchDog->getText())) {
        setIconPopup(false);
        return {};
    }
    // The loop overwrites the index and the error state, so both are kept for restoring.
    const int remembered = index();
    const bool wasError = hasError();
    const std::string message = errorText();
    const int count = std::max(valueCount(), 0);
    std::vector<std::uint16_t> states(static_cast<std::size_t>(count), 0);
    for (int i = count - 1; i >= 0; --i) {
        setIndex(i);
        recheck();
        states[static_cast<std::size_t>(i)] = hasError() ? 1 : 0;
    }
    setIconPopup(true);
    // Deleting is allowed only while the old index is put back; the item's own setting returns
    // right after.
    const bool deletable = canDelete();
    setCanDelete(true);
    setIndex(remembered);
    setCanDelete(deletable);
    recheck();
    // An error that recheck does not raise by itself would be lost here, so it is put back with
    // its message.
    if (wasError && !hasError()) {
        setError(message);
    }
    return states;
}

} // namespace ds
