// A plug-in whose descriptor names no plug-in: it must never be run, whatever its announcement
// says.

#include "shell/i_ks_application.h"

#include <cstdint>

extern "C" {
const char* initPlugin() {
    return "<KS_Plugin><KS_API version=\"1.00\"/></KS_Plugin>";
}
void runPlugin(ds::IKSApplication*, std::uintptr_t) {}
std::uint32_t dllCanUnload() {
    return 0;
}
}
