/*
 * Holds the process-wide service pointers of the CPU code and hands them out as references. Each
 * getter falls back to a null object when nothing is registered, so callers need no null test. The
 * setters only store the pointer: the registered object stays the caller's and must outlive its
 * use here.
 */
#include "cpu/i_cpu_project.h"
#include "cpu/i_cpu_windows.h"
#include "cpu/i_debugger_descs.h"
#include "cpu/i_pin_rules.h"

#include "items/insp_list.h"

namespace ds {

namespace {

ICpuWindows* g_cpuWindows = nullptr;
IDebuggerDescs* g_debuggerDescs = nullptr;
ICpuProject* g_cpuProject = nullptr;
const IPinRules* g_pinRules = nullptr;

} // namespace

ICpuWindows::~ICpuWindows() = default;
IDebuggerDescs::~IDebuggerDescs() = default;
ICpuProject::~ICpuProject() = default;
IPinRules::~IPinRules() = default;

ICpuProject& CpuProject() {
    // Built on the first call and shared by later ones.
    static TNullCpuProject none;
    return g_cpuProject != nullptr ? *g_cpuProject : none;
}

void SetCpuProject(ICpuProject* project) {
    // Passing nullptr brings the null object back; references handed out earlier still point to
    // the former object.
    g_cpuProject = project;
}

const IPinRules& PinRules() {
    static const TNullPinRules none;
    return g_pinRules != nullptr ? *g_pinRules : none;
}

void SetPinRules(const IPinRules* rules) {
    g_pinRules = rules;
}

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
