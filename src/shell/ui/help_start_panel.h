#pragma once
// The start panel of the program's first activation, answered by the help commands' chooser.

#include "shell/i_start_panel.h"

#include <optional>

namespace ds {

// The start panel the first activation runs when no project was named: the help commands'
// chooser, which the splash turns into while it is up. Closed without a choice it answers 0, the
// last project; a chooser that cannot be shown (its picture missing) tells why and answers
// nullopt.
class THelpStartPanel final : public IStartPanel {
public:
    [[nodiscard]] std::optional<int> RunStartPanel(bool canReopenLast) override;
};

} // namespace ds
