#pragma once
// Generation symbols that the CPU bean's helpers form and the CPU bean defines in the macro
// processor: plain symbols, or items appended to list symbols of the same names.

#include <string>
#include <vector>

namespace ds {

struct TSymbolDef {
    std::string Name;
    std::string Value;
    friend bool operator==(const TSymbolDef&, const TSymbolDef&) = default;
};

// Symbols to define: plainly for a negative number, else as items appended to list symbols of
// the same names.
struct TSymbolDefs {
    bool AsList = false;
    std::vector<TSymbolDef> Rows;
};

} // namespace ds
