#include "shell/ui/help_start_panel.h"

#include "shell/i_help_commands.h"

namespace ds {

std::optional<int> THelpStartPanel::RunStartPanel(bool canReopenLast) {
    int choice = 0;
    (void)HelpCommands().RunStartPanel(canReopenLast, choice);
    return choice;
}

} // namespace ds
