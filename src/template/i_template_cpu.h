#pragma once
// What the template language asks of the CPU bean: register descriptions, peripheral owners and
// package data for the "CPUDB_..." built-in functions, the byte order for register
// initialisations and the register names for manifest constants. The CPU bean implements it next
// to ITemplateComponent; the template language finds it on the owner's CPU component.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IMacroOwner;

struct TCpuPackageParams {
    int pinsHorizontal = 0;
    int pinsVertical = 0;
    bool clockNumbering = false;
    char firstPinSide = 'U';    // "U", "R", "D" or "L"
    bool firstPinAtEdge = true; // "EDGE", else "CENTER"
};

struct TDeviceOwnerInfo {
    std::string beanType;
    std::string beanName;
};

// Register query kinds of GetRegisterInfo.
enum class TRegisterQuery : std::uint8_t {
    BitName = 0,
    BitHint = 1,
    BitsName = 2,
    BitsSize = 3,
    BitOffset = 4,
    BitAccess = 5,
    BitReset = 6,
    BitsHint = 7,
    Width = 8,
};

class ITemplateCpu {
public:
    virtual ~ITemplateCpu();
    // The description asked for; empty when the CPU does not list the register. bit is 0..64,
    // 254 when bitName names the bit (or nothing is needed), 255 for "all".
    [[nodiscard]] virtual std::string GetRegisterInfo(std::string_view reg, TRegisterQuery query,
                                                      int bit, std::string_view bitName) const = 0;
    // The CPU database's own name of a peripheral; nullopt when the name is unknown.
    [[nodiscard]] virtual std::optional<std::string>
    ResolveDeviceName(std::string_view name) const = 0;
    // The bean that owns the peripheral; nullopt when it is free.
    [[nodiscard]] virtual std::optional<TDeviceOwnerInfo>
    GetDeviceOwner(std::string_view resolvedName) const = 0;
    [[nodiscard]] virtual std::uint16_t GetPinCount() const = 0;
    [[nodiscard]] virtual TCpuPackageParams GetCpuParams() const = 0;
    [[nodiscard]] virtual std::string GetPinName(std::uint16_t number) const = 0;
    // The high byte of a multi-byte register comes first.
    [[nodiscard]] virtual bool HighByteFirst() const = 0;
    [[nodiscard]] virtual std::vector<std::string> RegisterNames() const = 0;
};

// The CPU bean of the owner's project as the template language sees it; nullptr without one.
[[nodiscard]] ITemplateCpu* TemplateCpu(const IMacroOwner& owner);

} // namespace ds
