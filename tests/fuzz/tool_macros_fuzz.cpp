// A tool description's field from arbitrary bytes, expanded over the values of a generated
// project: the expansion must give a text or refuse it with its message, never run on or end the
// program, however deeply its list macros nest. Questions are declined, as in a batch run.

#include "shell/tool_macros.h"

#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace {

// Declines every question without keeping it.
class TDecliningResponder final : public ds::IMessageResponder {
public:
    ds::TMessageAnswer Respond(const ds::TMessageRequest&) override { return {}; }
};

ds::TToolMacroValues GeneratedProject() {
    ds::TToolMacroValues v;
    v.userRoot = "/home/u/.local/share/dadarev-studio/";
    v.installRoot = "/opt/ds/data/";
    v.projectDir = "/w/Motor/";
    v.driversDirAbs = "/w/Motor/Code/Drv/";
    v.eventsDirAbs = "/w/Motor/Code/";
    v.binaryDirAbs = "/w/Motor/Code/Bin/";
    v.codeDir = "Code\\";
    v.driversDir = "Drv\\";
    v.projectName = "Motor";
    v.makefile = "/w/Motor/Code/Motor.mak";
    v.hasCpu = true;
    v.generatedForCpu = true;
    v.driverModules = {"Bit1", "AD1"};
    v.eventModules = {"Events"};
    v.sharedModules = {"PE_Types"};
    v.editorFile = "/w/Motor/Code/Events.c";
    v.comSpec = "/bin/sh";
    v.toolDir = "/usr/bin";
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    static const TToolMacroValues values = GeneratedProject();
    TDecliningResponder declining;
    const TMessageResponderScope scope(declining);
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
