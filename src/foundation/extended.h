#pragma once
// The extended-precision real of the system's data files and property items. One alias, so the
// width can change in one place; on x86-64 Linux long double is the 80-bit extended format.

namespace ds {

using TExtended = long double;

} // namespace ds
