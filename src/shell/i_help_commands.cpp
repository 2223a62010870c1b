#include "shell/i_help_commands.h"

namespace ds {

IHelpCommands::~IHelpCommands() = default;

namespace {

IHelpCommands* s_commands = nullptr;

} // namespace

IHelpCommands& HelpCommands() {
    static TNullHelpCommands null;
    return s_commands != nullptr ? *s_commands : null;
}

void SetHelpCommands(IHelpCommands* commands) {
    s_commands = commands;
}

} // namespace ds
