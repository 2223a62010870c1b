#include "cpu/i_cpu_windows.h"
#include "cpu/i_debugger_descs.h"

#include "items/insp_list.h"

namespace ds {

namespace {

ICpuWindows* g_cpuWindows = nullptr;
IDebuggerDescs* g_debuggerDescs = nullptr;

} // namespace

ICpuWindows::~ICpuWindows() = default;
IDebuggerDescs::~IDebuggerDescs() = default;

ICpuWindows& CpuWindows() {
    static TNullCpuWindows none;
    return g_cpuWindows != nullptr ? *g_cpuWindows : none;
}

void SetCpuWindows(ICpuWindows* windows) {
    g_cpuWindows = windows;
}

std::unique_ptr<TInspList> TNullDebuggerDescs::LoadDebuggerProperties(TCpu&,
                                                                      std::string_view) const {
    return nullptr;
}

IDebuggerDescs& DebuggerDescs() {
    static TNullDebuggerDescs none;
    return g_debuggerDescs != nullptr ? *g_debuggerDescs : none;
}

void SetDebuggerDescs(IDebuggerDescs* descs) {
    g_debuggerDescs = descs;
}

} // namespace ds
