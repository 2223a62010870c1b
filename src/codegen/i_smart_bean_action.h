#pragma once
// The question the generation driver asks when the user changed a bean module since the last
// generation and the generated code changed as well, so that the user's changes cannot be kept
// by themselves. The dialog implements it; headless the module is not overwritten.

#include <array>
#include <string_view>

namespace ds {

// The choices, in the dialog's order; the answer is the index of the chosen one.
inline constexpr std::array<std::string_view, 5> SmartBeanActionItems = {
    "&1. Don't overwrite the bean module",
    "&2. Overwite the bean module",
    "&3. Never overwrite all the bean modules",
    "&4. Always overwrite all the bean modules ",
    "&5. Always overwrite all modules (turn off smart generation)",
};
inline constexpr std::string_view SmartBeanActionCaption =
    "Smart detection of user changes in bean modules";

class ISmartBeanAction {
public:
    virtual ~ISmartBeanAction();
    // 0 to 4, the index of the chosen item for the module's file; 0 when the user closed the
    // question without changing the selection.
    [[nodiscard]] virtual int AskSmartBeanAction(std::string_view fileName) = 0;
};

class TNullSmartBeanAction final : public ISmartBeanAction {
public:
    [[nodiscard]] int AskSmartBeanAction(std::string_view) override { return 0; }
};

// The registered question, the headless one until then (and after nullptr); the caller keeps
// ownership.
[[nodiscard]] ISmartBeanAction& SmartBeanAction();
void SetSmartBeanAction(ISmartBeanAction* action);

} // namespace ds
