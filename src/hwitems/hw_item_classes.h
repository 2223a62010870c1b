#pragma once
// Registration of the hardware item classes by the names bean, project and type files give
// them; each replaces the stand-in registered under the same name by the item classes.

#include <span>
#include <string_view>

namespace ds {

// The names of the classes a definition may name, in the order they are registered.
[[nodiscard]] std::span<const std::string_view> HwItemClassNames();

// Safe to call more than once.
void RegisterHwItemClasses();

} // namespace ds
