// A plug-in that never agrees to be unloaded; the tests count its questions.

#include "shell/i_ks_application.h"

#include <atomic>
#include <cstdint>

namespace {
std::atomic<int> questions{0};
}

extern "C" {
const char* initPlugin() {
    return "<KS_Plugin><Plugin name=\"Stubborn\"/><KS_API version=\"1.00\"/></KS_Plugin>";
}
void runPlugin(ds::IKSApplication*, std::uintptr_t) {}
std::uint32_t dllCanUnload() {
    ++questions;
    return 1;
}
int pluginUnloadQuestions() {
    return questions;
}
}
