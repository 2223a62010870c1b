#pragma once
// The CPU bean's look-ups of structured text the CPU database attaches to devices and registers:
// which pins serve a device in a role, a converter's A/D channels in the order of its result
// register, and the register-bit answers of the template language's register functions. The
// caches here live as long as the CPU bean that holds them.

#include "foundation/english_string_list.h"
#include "template/i_template_cpu.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The roles in which a device names its pins (its special entries "Role", "Role0", "Role1" ...).
enum class TPinRole : std::uint8_t {
    PosInput = 0,
    NegInput = 1,
    Output = 2,
    Compare = 3,
    Counter = 4,
    Control = 5,
    FlipFlop = 6,
    Mode = 7,
};

inline constexpr std::array<std::string_view, 8> PinRoleNames = {
    "PosInput", "NegInput", "Output", "Compare", "Counter", "Control", "FlipFlop", "Mode",
};

// The bit number that stands for every bit of a mask.
inline constexpr int AllRegisterBits = 255;

// The answer of a register query from the value of the register's entry: for access, reset and
// width the resource line (address,after-reset mask,register mask,usage mask), for the others
// the bit records ("S;name;hint" joined by "#", S a bit or a range lo-hi). Empty when nothing
// answers, a bit beyond the mask's width included.
[[nodiscard]] std::string RegisterBitAnswer(std::string_view value, TRegisterQuery kind, int bit,
                                            std::string_view field);

// A sorted register list with the index of the entry found last, tried first by the next
// look-up.
struct TSortedRegisterList {
    TEnglishStringList Lines{T_ESL_Mode::eslCASE_SENSITIVE};
    int LastFound = -1;

    // The value after "name=" of the register's entry; nullopt when the list has none.
    [[nodiscard]] std::optional<std::string> EntryValue(std::string_view name);
};

// What the CPU bean keeps of these look-ups.
struct TCpuLookupCaches {
    // Converter name to its channels; dropped when the device names change.
    std::map<std::string, std::vector<std::string>, std::less<>> ADChannelOrders;
    std::optional<TSortedRegisterList> RegisterBits;
    std::optional<TSortedRegisterList> Resources;
    // Answers look-ups while the model has no register lines yet; never kept as a cache.
    TSortedRegisterList EmptyList;
};

} // namespace ds
