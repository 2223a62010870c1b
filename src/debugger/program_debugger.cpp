/*
 * Passes the debug commands of the program on to one debug session and answers that session's
 * calls back with the message box, the progress window, the editor and the views. Commands that
 * run or step the target go through EnsureStarted, which may first start a session. The debugger
 * windows are reached through pointers that fall back to null objects, so calls need no check.
 * When the session asks for a refresh, RefreshDebugViews tells the windows whether a session is
 * initialized, and they act on that.
 */
#include "debugger/program_debugger.h"

#include "debugger/debugger_library.h"
#include "debugger/i_debug_views.h"

#include "cpu/cpu_bean.h"
#include "cpu/i_debugger_descs.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "project/i_cpu_views.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "shell/procent_win_presenter.h"

#include <utility>

namespace ds {

namespace {

constexpr int StartSteps = 5;

// Null stands for both no project and a target bean that is not a TCpu, so callers need a single
// check.
TCpu* TargetCpu(TProjectStd* project) {
    return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
}

} // namespace

// Members are built in the order the class declares them, so m_session does not exist yet when
// m_symbols and m_cache are given access to it. Neither may call it while being constructed. The
// lambda asks for the library at each use, so it follows whatever library the session has at that
// moment.
TProgramDebugger::TProgramDebugger(IClock& clock, std::function<TProjectStd*()> currentProject,
                                   std::function<TDebugOptions()> options)
    : m_currentProject(std::move(currentProject)), m_options(std::move(options)),
      m_symbols([this] { return m_session.Library(); }), m_cache(m_session, clock),
      m_evaluator(m_symbols, m_cache), m_session(*this, clock) {
    m_session.SetPropertySource(
        [this](std::string_view symbol) { return CpuDebuggerProperty(symbol); });
}

TProgramDebugger::~TProgramDebugger() = default;

// Null puts the null object back, which keeps m_window callable at all times. Just the pointer is
// kept, so a window must be unset with nullptr before it is destroyed. The five setters below
// follow the same rule.
void TProgramDebugger::SetBreaksWindow(IBreaksWindow* window) {
    m_window = window != nullptr ? window : &m_nullWindow;
}

void TProgramDebugger::SetDumpWindow(IDumpWindow* window) {
    m_dump = window != nullptr ? window : &m_nullDump;
}

void TProgramDebugger::SetIntVectWindow(IIntVectWindow* window) {
    m_intVect = window != nullptr ? window : &m_nullIntVect;
}

void TProgramDebugger::SetWatchWindow(IWatchWindow* window) {
    m_watch = window != nullptr ? window : &m_nullWatch;
}

void TProgramDebugger::SetBrowseWindow(IBrowseWindow* window) {
    m_browse = window != nullptr ? window : &m_nullBrowse;
}

void TProgramDebugger::SetRegistersWindow(IRegistersWindow* window) {
    m_registers = window != nullptr ? window : &m_nullRegisters;
}

// Answers 0 when the session has no library, so 0 alone does not tell a real scope from a missing
// one.
std::uint32_t TProgramDebugger::GetSymbolScope() {
    const TDebuggerLibrary* library = m_session.Library();
    return library != nullptr ? library->Entry().getActualAddr() : 0;
}

// Without a library the new scope is dropped silently; it is not remembered for a later session.
void TProgramDebugger::SetSymbolScope(std::uint32_t address) {
    if (const TDebuggerLibrary* library = m_session.Library()) {
        (void)library->Entry().setActualAddr(address);
    }
}

// An empty debugger name and the name "none" both count as no debugger.
bool TProgramDebugger::IsDebuggerSelected() const {
    const TCpu* const cpu = TargetCpu(m_currentProject());
    return cpu != nullptr && !cpu->DebuggerName().empty() && cpu->DebuggerName() != "none";
}

// No value means that the CPU, its property list or the symbol was not found; a property that
// exists but holds an empty text still gives a value.
std::optional<std::string> TProgramDebugger::CpuDebuggerProperty(std::string_view symbol) const {
    const TCpu* const cpu = TargetCpu(m_currentProject());
    TInspList* const list = cpu != nullptr ? cpu->DebuggerProperties() : nullptr;
    TInspItem* const item = list != nullptr ? list->FindBySymbol(symbol) : nullptr;
    if (item == nullptr) {
        return std::nullopt;
    }
    return item->getText();
}

// No target comes back without a CPU bean. Once the CPU is known to be there the project is too,
// since TargetCpu gives null for a null project, so project is used below without a test.
std::optional<TDebugTarget> TProgramDebugger::CurrentTarget() {
    TProjectStd* const project = m_currentProject();
    const TCpu* const cpu = TargetCpu(project);
    if (cpu == nullptr) {
        return std::nullopt;
    }
    TDebugTarget target;
    target.DebuggerName = cpu->DebuggerName();
    // An unknown debugger name is no error here: DbgDllName then keeps its initial value and the
    // caller gets the rest of the target.
    if (const TDebuggerDesc* desc = DebuggerDescs().FindDebuggerDesc(target.DebuggerName)) {
        target.DbgDllName = desc->DbgDllName;
    }
    target.VariantName = cpu->GetVariantName();
    // Both are needed: a generated CPU alone may be out of date while the project still asks for
    // generation.
    target.Generated = project->GeneratedCpu() != nullptr && !project->GetNeedsGeneration();
    target.Compiled = project->BuildState();
    const TGenerationInfo& generation = project->Status().GenerationInfo;
    target.GenProjectDir = generation.LastGenProjectDir;
    target.GenProjectName = generation.LastGenProjectName;
    return target;
}

int TProgramDebugger::StartDebug() {
    Shell().BeginBusy("Start Debug");
    // The run shows the files as they are on disk, and the CPU bean as the user just set it.
    SourceEditor().CheckEditorFilesOnDisk(0);
    InspectorWindow().LeaveTab();
    int result = DebugResult::Failed;
    try {
        result = m_session.StartDebug();
    } catch (...) {
        // The EndBusy after the block is skipped when the start throws, so the busy state has to
        // be ended here before the exception goes on.
        Shell().EndBusy();
        throw;
    }
    Shell().EndBusy();
    return result;
}

// StartDebug runs only when no session is initialized. With any result other than Done the calling
// command does nothing more.
bool TProgramDebugger::EnsureStarted() {
    return IsDebuggerInitialized() || StartDebug() == DebugResult::Done;
}

void TProgramDebugger::DebugRun() {
    if (EnsureStarted()) {
        (void)m_session.DebugRun();
    }
}

void TProgramDebugger::DebugRunToLine(std::string_view module, int line) {
    // The line is tested first so that a useless line number does not start a session; it also
    // keeps a negative number out of the unsigned cast.
    if (line > 0 && EnsureStarted()) {
        (void)m_session.DebugRunToLine(module, static_cast<std::uint32_t>(line), 0);
    }
}

void TProgramDebugger::DebugStepInto(bool sourceLevel) {
    if (EnsureStarted()) {
        (void)m_session.DebugStep(true, sourceLevel);
    }
}

void TProgramDebugger::DebugStepOver(bool sourceLevel) {
    if (EnsureStarted()) {
        (void)m_session.DebugStep(false, sourceLevel);
    }
}

// Unlike run and step, this does not start a session; the session's own result code is handed
// back.
int TProgramDebugger::DebugReset() {
    return m_session.DebugReset();
}

int TProgramDebugger::DownloadAndVerify() {
    return m_session.DownloadAndVerify();
}

void TProgramDebugger::VerifyCodeWithReport() {
    (void)m_session.VerifyCode(true, true);
}

// The Evaluate/Modify dialog, the watches and the target windows come with their own windows;
// until then their commands find nothing to show.
void TProgramDebugger::EvaluateModify(std::string_view expression) {
    m_watch->EvaluateModify(expression);
}

void TProgramDebugger::DeleteAllWatches() {
    m_watch->DeleteAllWatches();
}

void TProgramDebugger::ShowWatchWindow() {
    m_watch->ShowWatchWindow();
}

void TProgramDebugger::AddWatchDialog() {
    m_watch->AddWatchDialog({});
}
void TProgramDebugger::ShowDumpWindow() {
    m_dump->ShowDumpWindow();
}
void TProgramDebugger::ShowIntVectWindow() {
    m_intVect->ShowIntVectWindow();
}
void TProgramDebugger::ShowRegistersWindow() {
    m_registers->ShowRegistersWindow();
}
void TProgramDebugger::ShowBrowseWindow() {
    m_browse->ShowBrowseWindow();
}

// Each window gets the session's present state. The Breakpoints window gets none and is just told
// to refresh.
void TProgramDebugger::RefreshDebugViews() {
    Shell().UpdateCaption();
    // The project panel's status line names the debugger's state.
    if (TProjectStd* project = m_currentProject()) {
        project->NotifyStateChange();
    }
    m_window->RefreshBreaksWindow();
    m_dump->SyncDumpWindow(m_session.IsDebuggerInitialized());
    m_intVect->RefreshIntVectWindow(m_session.IsDebuggerInitialized());
    m_watch->SyncWatchWindow(m_session.IsDebuggerInitialized());
    m_browse->SyncBrowseWindow(m_session.IsDebuggerInitialized());
    m_registers->SyncRegistersWindow(m_session.IsDebuggerInitialized());
    // This is the method of the same name on the views object, not a call back into this one.
    DebugViews().RefreshDebugViews();
}

void TProgramDebugger::RefreshCaption() {
    Shell().UpdateCaption();
}

void TProgramDebugger::BreakpointsChanged() {
    m_window->RefreshBreaksWindow();
    DebugViews().BreakpointsChanged();
}

// An empty module name selects the " MCU " disassembly with line -1, whatever the other arguments
// say. Otherwise the flag chooses between the module's disassembly and its source.
void TProgramDebugger::ShowExecutionPoint(std::string_view module, int line, bool disassembly) {
    if (module.empty()) {
        (void)SourceEditor().ShowModuleDisassembly(" MCU ", -1);
    } else if (disassembly) {
        (void)SourceEditor().ShowModuleDisassembly(module, line);
    } else {
        (void)SourceEditor().OpenInEditor(module, line, true);
    }
    // The hook is optional, and calling an empty std::function would throw.
    if (raiseOpenViews) {
        raiseOpenViews();
    }
}

void TProgramDebugger::ClearExecutionMark() {
    DebugViews().ClearExecutionMark();
}

// Any kind other than Error and Warning is shown as information.
void TProgramDebugger::ShowDebugMessage(TDebugMessageKind kind, std::string_view text) {
    const TMsgFlags style = kind == TDebugMessageKind::Error     ? ERROR
                            : kind == TDebugMessageKind::Warning ? WARN
                                                                 : INFO;
    (void)ShowMessageBox(style, text);
}

void TProgramDebugger::RefreshMemoryMap() {
    CpuViews().UpdateMemoryMap();
}

void TProgramDebugger::CloseCpuBrowsers() {
    CpuViews().CloseCpuBrowsers();
}

// The first call opens the window and later ones just change its label, until CloseStartProgress
// resets the flag. False asks the session to give up the start.
bool TProgramDebugger::ShowStartStep(std::string_view text) {
    if (!m_progressShown) {
        ShowProgressWindow("Debugger Initialization", text, 0, 100, StartSteps, true);
        m_progressShown = true;
    } else {
        SetProgressLabel(text);
    }
    // Each step's library call moves the bar from its start.
    const bool going = ProgressWindowStep(0);
    // StepProgressLED stands first so that it runs even when the step above answered false; the
    // other way round, && would skip it.
    return StepProgressLED() && going;
}

// The flag makes a second call harmless and lets the next start open a new window.
void TProgramDebugger::CloseStartProgress() {
    if (m_progressShown) {
        CloseProgressWindow();
        m_progressShown = false;
    }
}

// m_progressShown is left alone, as it belongs to ShowStartStep; CloseTransferProgress closes
// without looking at it.
void TProgramDebugger::ShowTransferProgress(std::string_view caption, std::string_view text,
                                            bool canCancel) {
    ShowProgressWindow(caption, text, 0, 100, 0, canCancel);
}

bool TProgramDebugger::StepProgress(int position) {
    // No window shown yet: nobody could have cancelled.
    return ProcentWin() == nullptr || ProgressWindowStep(position);
}

void TProgramDebugger::CloseTransferProgress() {
    CloseProgressWindow();
}

// The ds:: is needed: the plain name would find this member and call itself without end.
std::string TProgramDebugger::InstallRoot() {
    return ds::InstallRoot();
}

std::string TProgramDebugger::LibraryFolder() {
    return DebuggerLibraryFolder().value_or("");
}

} // namespace ds
