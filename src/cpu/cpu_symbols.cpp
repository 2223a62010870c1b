// The CPU bean's device symbols: register names and addresses, the special entries of the CPU
// database and time values, read from the model and defined in the macro processor. The rows
// themselves are formed by the device and time symbol builders.

#include "cpu/cpu_bean.h"

#include "cpu/device_symbols.h"
#include "cpu/time_symbols.h"

#include "template/macro_processor.h"

#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"

namespace ds {

// The one place in this code where rows reach the macro processor; the Define methods below all
// end here. Without an owner or a macro processor the rows are dropped silently, so those methods
// need no check of their own.
void TCpu::DefineSymbolRows(const TSymbolDefs& defs) {
    TMacroProcessor* const mp = Owner() != nullptr ? Owner()->MacroProcessor.get() : nullptr;
    if (mp == nullptr) {
        return;
    }
    for (const TSymbolDef& row : defs.Rows) {
        // The choice holds for the whole set, not for single rows.
        if (defs.AsList) {
            mp->AddToListSymbol(row.Name, row.Value);
        } else {
            mp->Define(row.Name, row.Value);
        }
    }
}

std::string TCpu::GetRegisterSymbolText(std::string_view device,
                                        const TDeviceFeatureSet& features) const {
    std::string text;
    GetDeviceFeatureText(device, features, text);
    // Only the call needs this output set; its content is not used here.
    TDeviceFeatureSet part;
    return RegisterSymbolName(text, GetDeviceFeatureValue(device, features, part));
}

void TCpu::DefineRegisterSymbols(int number, std::string_view prefix, std::int64_t value,
                                 std::string_view registerName) {
    DefineSymbolRows(RegisterSymbols(number, prefix, value, registerName));
}

void TCpu::DefineDeviceFeatureSymbol(std::string_view prefix, std::string_view device,
                                     int feature) {
    // The feature calls take sets, so the single feature is wrapped in one.
    const TDeviceFeatureSet features{feature};
    TDeviceFeatureSet part;
    const std::int64_t value = GetDeviceFeatureValue(device, features, part);
    // A negative value means there is nothing to define: -1 leaves the symbols as they were, while
    // 0 is a valid value and is defined.
    if (value < 0) {
        return;
    }
    DefineRegisterSymbols(0, prefix, value, GetRegisterSymbolText(device, features));
}

std::string TCpu::GetDeviceSpecialValue(std::string_view device, std::string_view name) const {
    return SpecialValue(ListOrEmpty(GetDeviceSpecials(device)), name);
}

std::int64_t TCpu::GetDeviceSpecialIntDef(std::string_view device, std::string_view name,
                                          std::int64_t def) const {
    // Text that does not convert to a number gives def, so a caller that must tell the cases apart
    // needs a def that cannot occur as a real value.
    return TryStrToInt64(GetDeviceSpecialValue(device, name)).value_or(def);
}

std::string TCpu::GetDeviceSpecialArgument(std::string_view device, std::string_view name) const {
    return SpecialArgument(ListOrEmpty(GetDeviceSpecials(device)), name);
}

void TCpu::DefineDeviceSpecialSymbols(std::string_view device, std::string_view prefix) {
    DefineSymbolRows(DeviceSpecialSymbols(ListOrEmpty(GetDeviceSpecials(device)), prefix));
}

std::string TCpu::GetDeviceInfoValue(std::string_view device, std::string_view key) const {
    // The request names just one key, and DeviceInfoValue is not told which; the list must
    // therefore answer that key alone.
    return DeviceInfoValue(ListOrEmpty(GetDeviceInfo(device, {std::string(key)})));
}

std::int64_t TCpu::GetDeviceInfoIntDef(std::string_view device, std::string_view key,
                                       std::int64_t def) const {
    // Here def is handed to the helper, which settles the fallback itself, unlike
    // GetDeviceSpecialIntDef.
    return DeviceInfoIntDef(ListOrEmpty(GetDeviceInfo(device, {std::string(key)})), def);
}

// Gives an empty string whatever the device and features are.
std::string TCpu::GetSingleDeviceMember(std::string_view, const TDeviceFeatureSet&,
                                        const TDeviceFeatureSet&) const {
    return {};
}

TNewList TCpu::GetRelatedDevices(std::string_view, const TDeviceFeatureSet&,
                                 const TDeviceFeatureSet&) const {
    // No list at all, which differs from an empty list; test the result before reading it.
    return std::nullopt;
}

bool TCpu::IsNonVectorDevice(std::string_view) const {
    return false;
}

// Clock and crystal ratio are read at the time of the call, so rows already defined do not follow
// a later clock change until this runs again.
void TCpu::DefineTicksSymbols(int number, bool numbered, std::uint16_t options,
                              std::string_view name, TExtended ticks) {
    DefineSymbolRows(
        TicksSymbols(number, numbered, options, name, ticks, GetClock(), GetXtalToClockRatio()));
}

// Takes a time instead of ticks, so neither the clock nor the crystal ratio enters the result.
void TCpu::DefineTimeValueSymbols(int number, bool numbered, std::uint16_t options,
                                  std::string_view name, TExtended time) {
    DefineSymbolRows(TimeValueSymbols(number, numbered, options, name, time));
}

void TCpu::DefineScaledValueSymbols(bool asList, std::string_view name, std::string_view unit,
                                    bool plain, bool scaled, TExtended value) {
    // asList goes to the builder; DefineSymbolRows then looks only at AsList in the returned set.
    DefineSymbolRows(ScaledValueSymbols(asList, name, unit, plain, scaled, value));
}

} // namespace ds
