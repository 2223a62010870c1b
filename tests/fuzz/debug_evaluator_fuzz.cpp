// Evaluates and writes arbitrary expressions over a small program's debug information: the
// first line is the expression, the second the new value, the first byte also the format flags.
// No input may crash the evaluator, raise out of it or make it walk without end.

#include "debugger/debug_evaluator.h"
#include "debugger/target_memory_cache.h"

#include "debugger/scripted_program.h"
#include "support/fake_clock.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ds::test::TScriptedProgram program;
    static ds::test::TFakeClock clock;
    static ds::TTargetMemoryCache cache(program, clock);
    static ds::TDebugEvaluator evaluator(program, cache);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view expression = text.substr(0, text.find('\n'));
    const std::string_view value = text.find('\n') == std::string_view::npos
                                       ? std::string_view()
                                       : text.substr(text.find('\n') + 1);
    const std::uint8_t flags = size == 0 ? 1 : data[0];
    (void)evaluator.EvaluateExpression(expression, flags);
    (void)evaluator.ModifyExpression(expression, value, flags);
    return 0;
}
