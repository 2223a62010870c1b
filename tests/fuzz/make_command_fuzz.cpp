// A make command line from arbitrary text, as a tool description may hold it: the parser must
// take it apart or refuse it with its message, and a line it takes, written again by the Make
// command's own writer, must read back the same.

#include "shell/internal_make.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    TMakeCommand command;
    try {
        command = ParseMakeCommand(line);
    } catch (const std::runtime_error&) {
        return 0; // refused with its message
    }
    if (command.makefile.find('"') != std::string::npos || command.target.empty()) {
        return 0; // the writer quotes the name and always names a target
    }
    const TMakeCommand again =
        ParseMakeCommand(MakeCommandLine(command.makefile, command.autoDepend, command.target));
    if (again.makefile != command.makefile || again.autoDepend != command.autoDepend ||
        again.target != command.target) {
        std::abort();
    }
    return 0;
}
