// A plug-in that asks for a newer interface version than the program serves.

#include "shell/i_ks_application.h"

#include <cstdint>

extern "C" {
const char* initPlugin() {
    return "<KS_Plugin><Plugin name=\"Newer\"/><KS_API version=\"1.01\"/></KS_Plugin>";
}
void runPlugin(ds::IKSApplication*, std::uintptr_t) {}
std::uint32_t dllCanUnload() {
    return 0;
}
}
