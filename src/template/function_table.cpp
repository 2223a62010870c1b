/*
 * Maps the name of a built-in template function to the handler that evaluates it. The table is a
 * constant sorted by bytes, and a lookup bisects it, so the order of the entries is a condition
 * for finding them. A compile-time check guards that order. Several names may share one handler,
 * which can tell them apart because it receives the function name as an argument.
 */
#include "template/function_table.h"

#include "template/builtin_functions.h"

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
    TFunctionEntry{"CPUDB_get_allocated_bean_name", FunctionCpudbAllocatedBean},
    TFunctionEntry{"CPUDB_get_allocated_bean_type", FunctionCpudbAllocatedBean},
    TFunctionEntry{"CPUDB_get_first_pin_pos", FunctionCpudbPackage},
    TFunctionEntry{"CPUDB_get_first_pin_side", FunctionCpudbPackage},
    TFunctionEntry{"CPUDB_get_number_of_pins_horiz", FunctionCpudbPackage},
    TFunctionEntry{"CPUDB_get_number_of_pins_vert", FunctionCpudbPackage},
    TFunctionEntry{"CPUDB_get_pin_name_by_number", FunctionCpudbPinName},
    TFunctionEntry{"CPUDB_get_register_bit_access", FunctionCpudbRegister},
    TFunctionEntry{"CPUDB_get_register_bit_hint", FunctionCpudbRegister},
    TFunctionEntry{"CPUDB_get_register_bit_name", FunctionCpudbRegister},
    TFunctionEntry{"CPUDB_get_register_bit_offset", FunctionCpudbRegister},
    TFunctionEntry{"CPUDB_get_register_bit_reset", FunctionCpudbRegister},
    TFunctionEntry{"CPUDB_get_register_bits_hint", FunctionCpudbRegister},
    TFunctionEntry{"CPUDB_get_register_bits_name", FunctionCpudbRegister},
    TFunctionEntry{"CPUDB_get_register_bits_size", FunctionCpudbRegister},
    TFunctionEntry{"CPUDB_get_register_width", FunctionCpudbRegisterWidth},
    TFunctionEntry{"CPUDB_get_total_number_of_pins", FunctionCpudbPackage},
    TFunctionEntry{"CPUDB_is_pin_clock_numbering", FunctionCpudbPackage},
    TFunctionEntry{"DeviceTypeCount", FunctionDeviceTypeCount},
    TFunctionEntry{"EXPR", FunctionExpr},
    TFunctionEntry{"createProjectItem", FunctionCreateProjectItem},
    TFunctionEntry{"get", FunctionGet},
    TFunctionEntry{"get_index", FunctionGetIndex},
    TFunctionEntry{"get_index0", FunctionGetIndex},
    TFunctionEntry{"get_index1", FunctionGetIndex},
    TFunctionEntry{"html_link", FunctionHtmlLink},
    TFunctionEntry{"list_size", FunctionListSize},
    TFunctionEntry{"lowercase", FunctionTextMeasure},
    TFunctionEntry{"msg", FunctionMsg},
    TFunctionEntry{"short_path", FunctionShortPath},
    TFunctionEntry{"sinus", FunctionSinus},
    TFunctionEntry{"str_length", FunctionTextMeasure},
    TFunctionEntry{"uppercase", FunctionTextMeasure},
};

// The comparison is strict, so a name listed twice fails the build just like one out of place.
// Byte order puts capitals before small letters, which is why "EXPR" stands before
// "createProjectItem", and a shorter name before its extensions, as "get_index" before
// "get_index0".
constexpr bool FunctionsSorted() {
    for (std::size_t i = 1; i < Functions.size(); ++i) {
        if (!(Functions[i - 1].name < Functions[i].name)) {
            return false;
        }
    }
    return true;
}
static_assert(FunctionsSorted(), "function names must stay sorted for the bisection");

} // namespace

TFunctionHandler FindTemplateFunction(std::string_view name) {
    const auto it =
        std::lower_bound(Functions.begin(), Functions.end(), name,
                         [](const TFunctionEntry& f, std::string_view n) { return f.name < n; });
    // The bisection yields the first entry not less than the name, which need not be equal to it.
    // "get_inde" lands on "get_index" and is refused here, and a name after "uppercase" reaches
    // the end.
    if (it == Functions.end() || it->name != name) {
        return nullptr;
    }
    return it->handler;
}

} // namespace ds
