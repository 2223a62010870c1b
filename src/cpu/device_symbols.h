#pragma once
// Symbols of a device's registers and of the special entries the CPU database attaches to it.
// Special entries are lines "Name(argument)=value"; the CPU bean reads them from the model and
// defines the rows formed here in the macro processor.

#include "cpu/symbol_defs.h"
#include "devices/device_feature_set.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpuModelCore;

struct TSpecialEntry {
    // Up to the first "(" (or the "=" of an entry without one).
    std::string Name;
    // Between that "(" and the first ")".
    std::string Argument;
    // After the first "=".
    std::string Value;
};

[[nodiscard]] TSpecialEntry ParseSpecialEntry(std::string_view line);
// The name parts of the entries, sorted ignoring case, duplicates kept.
[[nodiscard]] std::vector<std::string> SpecialNames(const std::vector<std::string>& specials);
// The value of the last entry that begins with name + "("; empty when none.
[[nodiscard]] std::string SpecialValue(const std::vector<std::string>& specials,
                                       std::string_view name);
// The argument of that entry; empty when none.
[[nodiscard]] std::string SpecialArgument(const std::vector<std::string>& specials,
                                          std::string_view name);
// The symbols of every entry, last to first, except the peripheral requirements
// ("KS_PRPHREQ_", "KS_PRPHFORBID_").
[[nodiscard]] TSymbolDefs DeviceSpecialSymbols(const std::vector<std::string>& specials,
                                               std::string_view prefix);
// Register name and address: plain symbols numbered "_" + number (none for 0), or with a
// negative number items appended to the lists prefix + "Regs" and prefix + "Addrs".
[[nodiscard]] TSymbolDefs RegisterSymbols(int number, std::string_view prefix, std::int64_t value,
                                          std::string_view registerName);
// The value part of the one line a device-information query answers for one key; empty when
// the answer is not exactly one line.
[[nodiscard]] std::string DeviceInfoValue(const std::vector<std::string>& lines);
// That value as an integer; def when it is empty or no number.
[[nodiscard]] std::int64_t DeviceInfoIntDef(const std::vector<std::string>& lines,
                                            std::int64_t def);
// The register's name for its symbols: its own name, or "Reg" + its address when it has none.
[[nodiscard]] std::string RegisterSymbolName(std::string_view registerName, std::int64_t address);
// The name of the device's register having the features; "Reg" + its address when the register
// has no name.
[[nodiscard]] std::string RegisterSymbolText(const TCpuModelCore& model, std::string_view device,
                                             const TDeviceFeatureSet& features);
// prefix + "Reg" and prefix + "Addr" of the device's register having the one feature; none when
// the device has no such register.
[[nodiscard]] TSymbolDefs DeviceFeatureSymbols(const TCpuModelCore& model, std::string_view prefix,
                                               std::string_view device, int feature);

} // namespace ds
