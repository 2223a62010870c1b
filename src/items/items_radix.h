#pragma once
// Display radixes of integer items: their names in files ("BIN", "OCT", "DEC", "HEX"), the cycle
// the radix button walks, and the set of radixes an item enables.

#include "foundation/number_conv.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ds {

// The number of radixes in the set.
[[nodiscard]] int IntgBaseCount(TIntgBases bases) noexcept;

[[nodiscard]] std::string_view IntgBaseName(TIntgBase base) noexcept;
// Exact names of the table; nullopt for any other text.
[[nodiscard]] std::optional<TIntgBase> IntgBaseFromName(std::string_view name) noexcept;
// BIN, OCT, DEC, HEX, BIN...
[[nodiscard]] TIntgBase NextIntgBase(TIntgBase base) noexcept;
// The radix itself when enabled, else the next enabled one in the cycle (itself when none is).
[[nodiscard]] TIntgBase EnabledIntgBaseFrom(TIntgBase base, TIntgBases enabled) noexcept;
// Radix sign images "INSP_BIN" 2 to "INSP_HEX" 5.
[[nodiscard]] std::int16_t IntgBaseImage(TIntgBase base) noexcept;

} // namespace ds
