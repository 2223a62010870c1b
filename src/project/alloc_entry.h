#pragma once
// One bean of a CPU's allocation list ("CPUs\CPU\CPU.cdb"), as the bean manager's update run
// records and writes it and as the list's reader and the CPU bean answer it. It sits at the
// project level because the CPU bean's interface hands entries to the project and its beans.

#include <compare>
#include <string>

namespace ds {

// A bean listed under a peripheral. The mode is a readyMODE text as written, which may hold
// ";" and "=", so it is kept apart from the allocation and never packed together with it.
struct TAllocEntry {
    std::string Bean;
    std::string Mode;
    // "property=value" texts joined by ";", or empty.
    std::string Allocation;

    // By bean, then mode, then allocation, comparing bytes.
    auto operator<=>(const TAllocEntry&) const = default;
};

} // namespace ds
