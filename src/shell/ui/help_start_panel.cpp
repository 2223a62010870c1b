#include "shell/ui/help_start_panel.h"

#include "shell/i_help_commands.h"

#include "foundation/message_box.h"

#include <exception>
#include <optional>

namespace ds {

std::optional<int> THelpStartPanel::RunStartPanel(bool canReopenLast) {
    int choice = 0;
    try {
        (void)HelpCommands().RunStartPanel(canReopenLast, choice);
    } catch (const std::exception& error) {
        // The user learns which file is missing; nothing was chosen, so nothing is opened.
        ShowCaughtError(error);
        return std::nullopt;
    }
    return choice;
}

} // namespace ds
