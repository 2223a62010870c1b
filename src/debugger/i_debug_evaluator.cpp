/*
 * Turns evaluation result codes into fixed texts and holds the destructors of the two evaluator
 * interfaces.
 */
#include "debugger/i_debug_evaluator.h"

#include <array>

namespace ds {

IDebugEvaluator::~IDebugEvaluator() = default;
IBusBreaks::~IBusBreaks() = default;

std::string_view EvalErrorText(int code) noexcept {
    // The position is the code, so entries must keep their order; 3 and 7 share a text.
    static constexpr std::array<std::string_view, 16> Texts = {
        "O.K.",
        "Symbol not found",
        "Index out of bounds",
        "Invalid syntax",
        "Invalid dereference",
        "Error in evaluating",
        "Error in evaluating, CPU may be busy",
        "Invalid syntax",
        "Symbol not found in active scope",
        "Symbol is not a structure",
        "Error in writing",
        "Must be single type",
        "Bad new value",
        "String too long",
        "Cannot evaluate function",
        "Module name not found",
    };
    // Both bounds are tested before indexing: -1 and 16 both give entry 5.
    return code >= 0 && code < static_cast<int>(Texts.size())
               ? Texts[static_cast<std::size_t>(code)]
               : Texts[5];
}

} // namespace ds
