#include "cpu/device_symbols.h"

#include "foundation/ascii.h"

#include <algorithm>

namespace ds {

namespace {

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
    entry.Name = std::string(line.substr(0, std::min(open, equals)));
    if (open != std::string_view::npos) {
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
    for (std::size_t i = specials.size(); i > 0; --i) {
        const TSpecialEntry e = ParseSpecialEntry(specials[i - 1]);
        if (IsPeripheralRequirement(e.Name)) {
            continue;
        }
        if (e.Name.empty()) {
            defs.Rows.push_back({p + "Spec" + e.Argument, e.Value});
            continue;
        }
        const std::string n = std::to_string(i - 1);
        defs.Rows.push_back({p + "Spec" + n + "Reg", e.Name});
        defs.Rows.push_back({p + "Spec" + n + "Addr", e.Value});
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

} // namespace ds
