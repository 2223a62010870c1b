/*
 * Finds the handler of a template function by bisection in a constant table whose order is checked
 * at build time.
 */
#include "codegen/template/function_table.h"

#include <algorithm>
#include <array>
#include <utility>

namespace ds {

namespace {

struct TFunctionEntry {
    std::string_view name;
    TFunctionHandler handler;
};

// Sorted by name (byte order).
constexpr std::array Functions = {
    TFunctionEntry{"EXPR", FunctionExpr},
};

// Strictly rising, so a name entered twice fails too; a table of one entry passes without a
// comparison.
constexpr bool IsSorted() {
    for (std::size_t i = 1; i < Functions.size(); ++i) {
        if (!(Functions[i - 1].name < Functions[i].name)) {
            return false;
        }
    }
    return true;
}
static_assert(IsSorted(), "function names must stay sorted for the bisection");

} // namespace

TFunctionHandler FindTemplateFunction(std::string_view name) {
    const auto it =
        std::lower_bound(Functions.begin(), Functions.end(), name,
                         [](const TFunctionEntry& f, std::string_view n) { return f.name < n; });
    // Case counts: "expr" sorts behind "EXPR", reaches the end and gives null.
    if (it == Functions.end() || it->name != name) {
        return nullptr;
    }
    return it->handler;
}

} // namespace ds
