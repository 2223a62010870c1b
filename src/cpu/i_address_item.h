#pragma once
// What the CPU bean's memory checks ask of an address item (a buffer, a register bit, a flash
// block a bean needs). The hardware resource items implement it; the checks report on the item.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// Bits of the address types of an item; the found-kinds word uses the first six alike.
namespace AddrType {
inline constexpr std::uint16_t External = 1U << 0;
inline constexpr std::uint16_t Internal = 1U << 1;
inline constexpr std::uint16_t Ram = 1U << 2;
inline constexpr std::uint16_t Rom = 1U << 3;
inline constexpr std::uint16_t Flash = 1U << 4;
inline constexpr std::uint16_t Eeprom = 1U << 5;
inline constexpr std::uint16_t Firmware = 1U << 6;
inline constexpr std::uint16_t Io = 1U << 7;
inline constexpr std::uint16_t Code = 1U << 8;
inline constexpr std::uint16_t Data = 1U << 9;
inline constexpr std::uint16_t OneTypeOnly = 1U << 10;
inline constexpr std::uint16_t Allocate = 1U << 11;
inline constexpr std::uint16_t OneBit = 1U << 12;
inline constexpr std::uint16_t MultiBits = 1U << 13;
} // namespace AddrType

class IAddressItem {
public:
    virtual ~IAddressItem();
    [[nodiscard]] virtual std::uint16_t AddrTypes() const = 0;
    [[nodiscard]] virtual std::int64_t GetAddress() const = 0;
    // The address plus the size, a size below 1 counting as 1.
    [[nodiscard]] virtual std::int64_t GetEndAddress() const = 0;
    // -1 when the item is not bit-addressed.
    [[nodiscard]] virtual int GetBitNumber() const = 0;
    [[nodiscard]] virtual int GetNumOfBits() const = 0;
    // What the checks found under the item's range; only the checks write it.
    [[nodiscard]] virtual std::uint16_t FoundKinds() const = 0;
    virtual void SetFoundKinds(std::uint16_t kinds) = 0;
    // The item's error text; empty for none.
    [[nodiscard]] virtual std::string Error() const = 0;
    virtual void SetError(std::string_view text) = 0;
    // The name of the bean that owns the item; empty without one.
    [[nodiscard]] virtual std::string OwnerBeanName() const = 0;
    // The owner is a disabled bean: its memory is not allocated.
    [[nodiscard]] virtual bool IsOwnerDisabled() const = 0;
    // The owner's item list names another CPU bean as its target.
    [[nodiscard]] virtual bool IsForOtherCpu() const = 0;
    // The item's own check, which calls the CPU bean's memory check.
    virtual void CheckIt() = 0;
    // How the memory map names the item as a user: the item, or the list entry (item, its group
    // or that group's group) it belongs to, with the text of a "Name" item beside it.
    [[nodiscard]] virtual std::string MemoryUserName() const = 0;
    // Where the item comes from, appended to the name: " from bean NAME:TYPE.", " from Build
    // Options of the Cpu bean NAME:TYPE." or "." without an owner.
    [[nodiscard]] virtual std::string MemoryUserOrigin() const = 0;
};

} // namespace ds
