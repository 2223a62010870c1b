#pragma once
// What the bean inspector asks of the bean icon dialog: the icon the user chooses for a bean.
// The dialog of the bean template and icon dialogs implements it; the null stand-in keeps the
// bean's icon.

#include <string>
#include <string_view>

namespace ds {

class IBeanIconDialog {
public:
    virtual ~IBeanIconDialog();
    // The icon name chosen for the bean (its device name and current icon name); the current
    // name when the user keeps it or cancels.
    [[nodiscard]] virtual std::string ChooseIcon(std::string_view deviceName,
                                                 std::string_view current) = 0;
};

class TNullBeanIconDialog final : public IBeanIconDialog {
public:
    [[nodiscard]] std::string ChooseIcon(std::string_view, std::string_view current) override {
        return std::string(current);
    }
};

// The registered dialog, the null stand-in until one is registered (and after nullptr).
[[nodiscard]] IBeanIconDialog& BeanIconDialog();
void SetBeanIconDialog(IBeanIconDialog* dialog);

} // namespace ds
