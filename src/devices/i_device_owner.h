#pragma once
// What a device needs of the bean that owns it, and of the CPU bean that reports an owner
// clash: the bean's name and its error report. The project model's components implement it.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class IDeviceOwner {
public:
    virtual ~IDeviceOwner();
    // The bean's name as the user knows it.
    [[nodiscard]] virtual std::string GetName() const = 0;
    // Adds a message of the kind to the bean (0: an error of the bean).
    virtual void AddError(std::uint8_t kind, std::string_view message) = 0;
};

// A bean without a name that drops its messages; for devices that have no one to report to.
class TNullDeviceOwner final : public IDeviceOwner {
public:
    [[nodiscard]] std::string GetName() const override { return {}; }
    void AddError(std::uint8_t, std::string_view) override {}
};

} // namespace ds
