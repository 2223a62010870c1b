// A tool description's field from arbitrary bytes, expanded over the values of a generated
// project: the expansion must give a text or refuse it with its message, never run on or end the
// program, however deeply its list macros nest. Questions are declined, as in a batch run.

#include "shell/tool_macros.h"

#include "foundation/message_box.h"

#include "shell/tool_macro_values.h"
#include "support/scripted_responder.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    static const TToolMacroValues values = [] {
        TToolMacroValues v = test::SampleToolMacroValues();
        v.eventModules = {"Events"};
        v.sharedModules = {"KS_Types"};
        return v;
    }();
    const test::TScriptedResponder declining(ModalNo);
    TNullToolQuestions questions;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        (void)ExpandToolMacros(text, values, questions);
    } catch (const std::runtime_error&) {
        // refused with its message
    }
    (void)ToolTextNeedsGeneration(text);
    (void)ToolTextUsesEditorFile(text);
    return 0;
}
