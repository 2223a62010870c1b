// A plug-in that asks for an older interface version and agrees to be unloaded at the third
// question (its answers differ only above the low 8 bits the host reads). The tests read its
// counters through pluginCalls.

#include "shell/i_ks_application.h"

#include <atomic>
#include <cstdint>

namespace {
struct TCalls {
    std::atomic<int> runs{0};
    std::atomic<int> unloadQuestions{0};
    std::atomic<std::uintptr_t> window{99};
    std::atomic<bool> gotApplication{false};
};
TCalls calls;
} // namespace

extern "C" {
const char* initPlugin() {
    return "<?xml version=\"1.0\"?><KS_Plugin><plugin name=\"counting\"/>"
           "<ks_api VERSION=\"0.99\"/></KS_Plugin>";
}
void runPlugin(ds::IKSApplication* application, std::uintptr_t window) {
    calls.gotApplication = application != nullptr;
    calls.window = window;
    ++calls.runs;
}
std::uint32_t dllCanUnload() {
    const int asked = ++calls.unloadQuestions;
    return asked < 3 ? 0x101U * static_cast<std::uint32_t>(asked) : 0x200U;
}
int pluginRuns() {
    return calls.runs;
}
int pluginUnloadQuestions() {
    return calls.unloadQuestions;
}
std::uintptr_t pluginWindow() {
    return calls.window;
}
}
