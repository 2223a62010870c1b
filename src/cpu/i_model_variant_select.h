#pragma once
// What reading the saved model state needs of the CPU model to choose its variant: the
// variant list and the switch. The CPU bean's model implements it over the database loader.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IModelVariantSelect {
public:
    virtual ~IModelVariantSelect();
    // nullopt when the CPU gives no list.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> GetVariantList() const = 0;
    // Switches the model to the variant, reloading the device tables when it differs from the
    // loaded one; false when the model cannot be switched.
    [[nodiscard]] virtual bool SelectVariant(std::string_view name) = 0;
    // The saved variant is not in the list: the model went on with another one.
    virtual void VariantMissing(std::string_view name) = 0;
};

} // namespace ds
