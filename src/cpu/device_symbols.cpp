/*
 * Turns special entries and register data into rows of symbol names and values, without defining
 * them anywhere itself. ParseSpecialEntry splits a line into its parts, and the lookups and
 * DeviceSpecialSymbols build on it. For registers, DeviceFeatureSymbols asks the model for address
 * and name and lets RegisterSymbols form the rows. The functions keep no state between calls.
 */
#include "cpu/device_symbols.h"

#include "cpu/cpu_model_core.h"

#include "foundation/ascii.h"
#include "foundation/number_conv.h"

#include <algorithm>

namespace ds {

namespace {

// Searches backwards, so the last of several entries wins. The "(" belongs to the searched text:
// it keeps "AB" from matching "ABC(1)=5", and an entry without parentheses is not found. Case
// matters, and the result points into specials.
const std::string* LastEntryOf(const std::vector<std::string>& specials, std::string_view name) {
    const std::string start = std::string(name) + "(";
    const auto it =
        std::find_if(specials.rbegin(), specials.rend(), [&start](const std::string& s) {
            return s.compare(0, start.size(), start) == 0;
        });
    return it == specials.rend() ? nullptr : &*it;
}

bool IsPeripheralRequirement(std::string_view name) {
    return name.starts_with("KS_PRPHREQ_") || name.starts_with("KS_PRPHFORBID_");
}

} // namespace

TSpecialEntry ParseSpecialEntry(std::string_view line) {
    TSpecialEntry entry;
    const std::size_t equals = line.find('=');
    const std::size_t open = line.find('(');
    // A character that is not found gives npos, the largest value, so min picks whichever is
    // present, or the whole line when both are absent. "PORT(A)=16" gives Name "PORT", Argument
    // "A" and Value "16".
    entry.Name = std::string(line.substr(0, std::min(open, equals)));
    if (open != std::string_view::npos) {
        // Without a closing ")" the argument runs to the end of the line.
        const std::size_t close = line.find(')', open);
        entry.Argument = std::string(line.substr(
            open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
    }
    if (equals != std::string_view::npos) {
        entry.Value = std::string(line.substr(equals + 1));
    }
    return entry;
}

std::vector<std::string> SpecialNames(const std::vector<std::string>& specials) {
    std::vector<std::string> names;
    for (const std::string& line : specials) {
        names.push_back(ParseSpecialEntry(line).Name);
    }
    // The sort is stable, so names differing just in case keep the order of their entries.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return CompareText(a, b) < 0;
    });
    return names;
}

std::string SpecialValue(const std::vector<std::string>& specials, std::string_view name) {
    const std::string* line = LastEntryOf(specials, name);
    return line == nullptr ? std::string() : ParseSpecialEntry(*line).Value;
}

std::string SpecialArgument(const std::vector<std::string>& specials, std::string_view name) {
    const std::string* line = LastEntryOf(specials, name);
    return line == nullptr ? std::string() : ParseSpecialEntry(*line).Argument;
}

TSymbolDefs DeviceSpecialSymbols(const std::vector<std::string>& specials,
                                 std::string_view prefix) {
    TSymbolDefs defs;
    const std::string p(prefix);
    // Counting i from size down to 1 and reading i - 1 keeps the unsigned index from wrapping
    // below 0.
    for (std::size_t i = specials.size(); i > 0; --i) {
        const TSpecialEntry e = ParseSpecialEntry(specials[i - 1]);
        if (IsPeripheralRequirement(e.Name)) {
            continue;
        }
        // An entry without a name gives a single row: "(3)=12" with prefix "P" becomes "PSpec3" =
        // "12".
        if (e.Name.empty()) {
            defs.Rows.push_back({p + "Spec" + e.Argument, e.Value});
            continue;
        }
        // The number is the entry's zero-based place in specials, so skipped entries leave gaps in
        // the numbering.
        const std::string n = std::to_string(i - 1);
        defs.Rows.push_back({p + "Spec" + n + "Reg", e.Name});
        defs.Rows.push_back({p + "Spec" + n + "Addr", e.Value});
        // "PORT(A)=16" at place 2 gives Spec2Reg, Spec2Addr, SpecAReg and SpecAAddr, each after
        // the prefix. The first entry gets the second pair even with an empty argument, which then
        // reads SpecReg and SpecAddr.
        if (!e.Argument.empty() || i == 1) {
            defs.Rows.push_back({p + "Spec" + e.Argument + "Reg", e.Name});
            defs.Rows.push_back({p + "Spec" + e.Argument + "Addr", e.Value});
        }
    }
    return defs;
}

TSymbolDefs RegisterSymbols(int number, std::string_view prefix, std::int64_t value,
                            std::string_view registerName) {
    TSymbolDefs defs;
    const std::string p(prefix);
    // With prefix "P", -1 gives list items for "PRegs" and "PAddrs", 0 gives "PReg" and "PAddr",
    // and 2 gives "PReg_2" and "PAddr_2".
    if (number < 0) {
        defs.AsList = true;
        defs.Rows.push_back({p + "Regs", std::string(registerName)});
        defs.Rows.push_back({p + "Addrs", std::to_string(value)});
        return defs;
    }
    const std::string s = number == 0 ? std::string() : "_" + std::to_string(number);
    defs.Rows.push_back({p + "Reg" + s, std::string(registerName)});
    defs.Rows.push_back({p + "Addr" + s, std::to_string(value)});
    return defs;
}

std::string DeviceInfoValue(const std::vector<std::string>& lines) {
    // No line, several lines and a line without "=" all give an empty text, which DeviceInfoIntDef
    // turns into its default.
    if (lines.size() != 1) {
        return {};
    }
    const std::size_t equals = lines.front().find('=');
    return equals == std::string::npos ? std::string() : lines.front().substr(equals + 1);
}

std::int64_t DeviceInfoIntDef(const std::vector<std::string>& lines, std::int64_t def) {
    return TryStrToInt64(DeviceInfoValue(lines)).value_or(def);
}

std::string RegisterSymbolName(std::string_view registerName, std::int64_t address) {
    // The address is written in decimal, so an unnamed register at 64 becomes "Reg64".
    return registerName.empty() ? "Reg" + std::to_string(address) : std::string(registerName);
}

std::string RegisterSymbolText(const TCpuModelCore& model, std::string_view device,
                               const TDeviceFeatureSet& features) {
    TDeviceFeatureSet part;
    return RegisterSymbolName(model.GetDeviceFeatureText(device, features),
                              model.GetDeviceFeatureValue(device, features, part));
}

TSymbolDefs DeviceFeatureSymbols(const TCpuModelCore& model, std::string_view prefix,
                                 std::string_view device, int feature) {
    const TDeviceFeatureSet features{feature};
    TDeviceFeatureSet part;
    const std::int64_t value = model.GetDeviceFeatureValue(device, features, part);
    // A negative value stands for no matching register, so no rows are formed; address 0 is valid.
    if (value < 0) {
        return {};
    }
    return RegisterSymbols(0, prefix, value, RegisterSymbolText(model, device, features));
}

} // namespace ds
