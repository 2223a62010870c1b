#pragma once
// How GoogleTest prints an allocation-list entry in a failed expectation: its three fields
// apart, so a mode or allocation that holds ";" or "=" shows where each field ends.

#include "project/alloc_entry.h"

#include <ostream>

namespace ds {

inline void PrintTo(const TAllocEntry& entry, std::ostream* out) {
    *out << '{' << entry.Bean << '|' << entry.Mode << '|' << entry.Allocation << '}';
}

} // namespace ds
