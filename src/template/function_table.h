#pragma once
// The built-in functions of the template language that take an argument list ("%NAME(...)").
// Each family lives in its own unit and is listed in function_table.cpp.

#include <cstddef>
#include <string>
#include <string_view>

namespace ds {

class TMacroProcessor;

// On entry name is the function name and pos stands on its "("; on success name holds the result
// and pos stands after the last character used. False (reported) on failure.
using TFunctionHandler = bool (*)(TMacroProcessor& mp, std::string& name, std::string_view line,
                                  std::size_t& pos, bool reportMissing);

// The handler of a function name (case-sensitive), or nullptr.
[[nodiscard]] TFunctionHandler FindTemplateFunction(std::string_view name);

// "EXPR(...)": the value of an arithmetic expression.
bool FunctionExpr(TMacroProcessor& mp, std::string& name, std::string_view line, std::size_t& pos,
                  bool reportMissing);

} // namespace ds
