// A library that exports only one of the three plug-in entry points.

#include <cstdint>

extern "C" {
std::uint32_t dllCanUnload() {
    return 0;
}
}
