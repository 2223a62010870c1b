/*
 * Runs a debugging session through a loaded debugger library: it loads object information,
 * initialises the debugger, downloads and verifies code, then runs, steps, stops and resets the
 * target. StartDebug goes through the numbered start steps, and m_state records how far the
 * session has come; most commands check it first and answer NotNow when it does not fit. Status
 * reports enter through DebugStatusChanged and UpdateDebugStatus, which set the execution address
 * before changing the state, because a state change redraws the views. A source-level step runs in
 * time slices that DebuggerIdle resumes. The position of a module in m_modules is the number the
 * library knows it by.
 */
#include "debugger/debug_session.h"

#include "debugger/i_debug_session_host.h"

#include "foundation/ascii.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace ds {

namespace {

// Preset for the module number before getLineFromAddr fills it in, and the value after DoneDebug;
// readers still compare the number with m_modules.size() before indexing.
constexpr std::uint16_t NoModule = KSDBG_NO_MODULE;
// Bit 21 (0x200000) of the word initObjectInfo returns; LoadObjectInfo tests it to tell a user's
// cancel from a parsing error.
constexpr std::uint32_t AnalyzerCancelled = 1U << 21;

// Used-memory kinds to the use bits of a memory area; 0 for the kinds without one.
constexpr std::array<std::uint16_t, 9> UsedKindFlags{MemoryKind::Code,
                                                     MemoryKind::Data,
                                                     MemoryKind::Stack,
                                                     MemoryKind::Const,
                                                     MemoryKind::Io,
                                                     0,
                                                     0,
                                                     0,
                                                     0};

// A module name of the object file as an absolute path: a relative one lies below the
// generation folder, whether or not that exists.
std::string ModulePath(std::string_view folder, std::string_view name) {
    const std::string native = NormalizedPath(name);
    return NormalizedPath(!native.empty() && native.front() == '/' ? native
                                                                   : JoinPath(folder, native));
}

// Sixteen digits and the terminator fill the 17 characters exactly; 0x1F40 gives 0000000000001F40.
std::string HexAddress(std::uint64_t address) {
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llX", static_cast<unsigned long long>(address));
    return std::string(text.data());
}

} // namespace

IDebugSessionHost::~IDebugSessionHost() = default;

TDebugSession::TDebugSession(IDebugSessionHost& host, IClock& clock)
    : m_host(host), m_clock(clock) {}

// The callbacks go first: the library member is destroyed after this body, and it must not call
// back into a session that is being torn down.
TDebugSession::~TDebugSession() {
    TDebuggerLibrary::SetCallbacks(nullptr);
}

// During a step m_state may change between stopped and running, so callers are shown one steady
// tracing state; the methods here test m_state and m_stepping directly.
int TDebugSession::GetDebugState() const noexcept {
    return m_stepping ? DebugStateTracing : m_state;
}

std::string TDebugSession::GetDebuggerIdentification() const {
    if (!IsDebuggerInitialized() || m_library == nullptr) {
        return "not initialized";
    }
    const char* const text = m_library->Entry().getIdentification();
    return text != nullptr ? text : "";
}

void TDebugSession::SetPropertySource(
    std::function<std::optional<std::string>(std::string_view)> source) {
    m_properties = std::move(source);
}

// Without a property source every symbol counts as undefined, which is nullopt and not an empty
// string.
std::optional<std::string> TDebugSession::DebuggerProperty(std::string_view symbol) {
    return m_properties ? m_properties(symbol) : std::nullopt;
}

// With a library loaded the message passes through GetDebuggerErrorText; before loading or after
// unloading it is shown as given.
void TDebugSession::Error(std::string_view message) {
    m_host.ShowDebugMessage(TDebugMessageKind::Error, m_library != nullptr
                                                          ? m_library->GetDebuggerErrorText(message)
                                                          : std::string(message));
}

// Does nothing while m_updateCounter is above 0, so the many state changes of a start cost one
// redraw at its end. The stale mark is cleared first because this redraw settles what StopTracing
// left owing.
void TDebugSession::Refresh() {
    if (m_updateCounter == 0) {
        m_stepViewsStale = false;
        m_host.RefreshDebugViews();
        // During a step the mark would jump about at places that are not its end, and
        // m_resetDisplay keeps it still when the options ask for no source line after a reset.
        if (!m_stepping && !m_resetDisplay) {
            ShowExecutionPoint();
        }
    }
}

bool TDebugSession::IsExecPointKnown() const {
    if (m_state == DebugStateStopped) {
        return true;
    }
    // Loaded code has a known execution point too, except in the one refresh that ends a start,
    // where the option decides whether the source line is brought up.
    return m_state == DebugStateLoaded &&
           (!m_startRefresh || m_host.Options().ShowSourceLineAfterInit);
}

void TDebugSession::ShowExecutionPoint() {
    if (!IsExecPointKnown()) {
        return;
    }
    // The address lies in no listed module, so there is no source line to mark: an empty name and
    // line -1 are passed, with the disassembly flag set.
    if (m_module >= m_modules.size()) {
        m_host.ShowExecutionPoint("", -1, true);
        return;
    }
    m_host.ShowExecutionPoint(m_modules[m_module], m_line, m_showDisassembly || !m_lineFound);
}

// The outputs are filled in even when the result is false; the result tells whether the target is
// halted, so whether they describe a current position.
bool TDebugSession::GetExecutionPoint(std::string& module, std::uint32_t& line, std::uint32_t& pc,
                                      bool& lineFound) const {
    module = m_module < m_modules.size() ? m_modules[m_module] : std::string();
    line = m_line;
    pc = m_pc;
    lineFound = m_lineFound;
    return IsTargetHalted();
}

int TDebugSession::StartDebug() {
    // A start is possible with nothing loaded or with object information left by an earlier
    // attempt, and from no later state.
    if (m_state >= DebugStateReset) {
        return DebugResult::NotNow;
    }
    const std::optional<TDebugTarget> target = m_host.CurrentTarget();
    if (!target) {
        m_host.ShowDebugMessage(TDebugMessageKind::Error,
                                GetProgramMessage(MsgTargetCpuNotSelected));
        return DebugResult::Failed;
    }
    if (target->DebuggerName.empty() || target->DebuggerName == "none" ||
        target->DbgDllName.empty()) {
        return DebugResult::NoDebugger;
    }
    int result = DebugResult::Failed;
    m_breakpoints.StartAddressBreakpoints();
    try {
        result = StartSteps(*target);
    } catch (const std::exception& e) {
        // The run cannot go on half started; the user learns why.
        m_host.ShowDebugMessage(TDebugMessageKind::Error, e.what());
        (void)DoneDebug();
        result = DebugResult::Failed;
    }
    // A failed start passes the breakpoints the same false that StartSteps passes when the
    // debugger did not come up, undoing an earlier true.
    if (result != DebugResult::Done && result != DebugResult::NotNow) {
        (void)m_breakpoints.ApplyAllBreakpoints(false);
    }
    // With DebugStateObjectInfo the library and module list are kept, so the next start can skip
    // Step1. The callbacks are dropped before the library is released.
    if (m_state == DebugStateNone) {
        TDebuggerLibrary::SetCallbacks(nullptr);
        m_library.reset();
        m_modules.clear();
    }
    m_host.CloseStartProgress();
    return result;
}

// Carries out the steps in order and gives the first result that is not Done. From DebugStateNone
// it loads the object information; from DebugStateObjectInfo it goes straight on to the debugger's
// initialisation.
int TDebugSession::StartSteps(const TDebugTarget& target) {
    m_stepping = false;
    m_sliceExpired = false;
    m_stepViewsStale = false;
    // Set to 0 here and raised to 1 by InitDebugger, so Refresh stays silent until the end of this
    // method.
    m_updateCounter = 0;
    if (m_state == DebugStateNone) {
        const int loaded = LoadObjectInfo(target);
        if (loaded != DebugResult::Done) {
            return loaded;
        }
    } else if (!m_host.ShowStartStep("Step2: Updating debug information")) {
        return CancelStart();
    }
    const int init = InitDebugger(target);
    // Called whatever init gave, and before the returns below, so that the breakpoints also learn
    // of a debugger that did not come up.
    const bool allResolved = m_breakpoints.ApplyAllBreakpoints(init == DebugResult::Done);
    if (init == DebugResult::Failed) {
        return CancelStart();
    }
    if (init != DebugResult::Done) {
        return init;
    }
    if (!allResolved) {
        m_host.ShowBreaksWindow();
        m_host.ShowDebugMessage(TDebugMessageKind::Warning,
                                "There are some unknown BreakPoints in your project");
    }
    // DownloadCode refuses to work before this state is reached. The redraw it would cause is held
    // back by m_updateCounter.
    SetDebugState(DebugStateReset);
    int result = DebugResult::Done;
    if (!m_host.ShowStartStep("Step4: Downloading code into target system")) {
        result = DebugResult::Failed;
    } else {
        result = DownloadCode(false);
        // Cancel before the verification ends the start as at any other step.
        if (result == DebugResult::Done) {
            result = m_host.ShowStartStep("Step5: Verification of application code")
                         ? VerifyCode(false, false)
                         : DebugResult::Failed;
        }
    }
    if (result != DebugResult::Done) {
        (void)m_library->Entry().clearObjectInfo();
        (void)m_library->Entry().doneDebug();
        // StartDebug finds this state after the return and then unloads the library and empties
        // the module list.
        m_state = DebugStateNone;
    } else if (m_host.Options().AutoStartApplicationCode && m_library->Entry().run(0) != 0) {
        // A failed run is reported but does not undo the start: the code is loaded and verified,
        // and the result stays Done.
        Error("Error during run.");
    }
    // Brings the count from 1 back to 0 and makes up for the held-back redraws with one.
    // m_startRefresh is set around it because IsExecPointKnown treats this redraw differently.
    if (m_updateCounter > 0 && --m_updateCounter == 0) {
        m_startRefresh = true;
        Refresh();
        m_startRefresh = false;
    }
    m_host.RefreshMemoryMap();
    return result;
}

// The state becomes DebugStateObjectInfo at the very end; each earlier return leaves
// DebugStateNone, on which StartDebug releases whatever was loaded.
int TDebugSession::LoadObjectInfo(const TDebugTarget& target) {
    if (!target.Generated) {
        m_host.ShowDebugMessage(TDebugMessageKind::Error, "Project is not successfuly generated.");
        return DebugResult::Failed;
    }
    if (!target.Compiled) {
        m_host.ShowDebugMessage(TDebugMessageKind::Error, "Project is not successfuly compiled.");
        return DebugResult::Failed;
    }
    if (!m_host.ShowStartStep("Step1: Loading code and debug information from disk")) {
        return DebugResult::Failed;
    }
    // The library reads its properties as soon as it is connected.
    TDebuggerLibrary::SetCallbacks(this);
    try {
        m_library = TDebuggerLibrary::Load(target.DbgDllName, m_host.LibraryFolder());
    } catch (const std::runtime_error& e) {
        m_host.ShowDebugMessage(TDebugMessageKind::Error, e.what());
        return DebugResult::Failed;
    }
    const TDebuggerEntryPoints& e = m_library->Entry();
    const std::uint32_t word =
        e.initObjectInfo(target.GenProjectDir.c_str(), target.GenProjectName.c_str(),
                         TDebuggerLibrary::ProgressCallback());
    // Zero is success. With the cancel bit set the result is Failed, otherwise ObjectInfoFailed,
    // so the caller can tell a decision of the user from a bad object file.
    if (word != 0) {
        m_host.ShowDebugMessage(TDebugMessageKind::Error,
                                (word & AnalyzerCancelled) != 0
                                    ? "Initialization was canceled by user."
                                    : "Error during object file parsing (" +
                                          ObjectAnalyzerErrorText(word) + ").");
        (void)e.clearObjectInfo();
        return (word & AnalyzerCancelled) != 0 ? DebugResult::Failed
                                               : DebugResult::ObjectInfoFailed;
    }
    if (!m_host.ShowStartStep("Step2: Initialization of disassembler")) {
        (void)e.clearObjectInfo();
        return DebugResult::Failed;
    }
    const ksdbgNameList* const modules = e.getAllModules();
    m_modules.clear();
    // Missing debug information is no failure: the start goes on with an empty module list, and
    // the execution point is then shown without a source file.
    if (modules == nullptr || modules->count == 0) {
        m_host.ShowDebugMessage(TDebugMessageKind::Information,
                                "Compiled object file does not contain debug information.");
    } else {
        // Against the generation folder explicitly: the process's current folder is shared
        // with the tool threads and never changed.
        for (std::uint32_t i = 0; i < modules->count; ++i) {
            // The order must stay the library's own: getLineFromAddr gives an index into this
            // list, and getAddrFromLine is passed one. Sorting it or leaving entries out would
            // point to wrong files.
            m_modules.push_back(ModulePath(target.GenProjectDir, modules->names[i]));
        }
    }
    m_host.CloseCpuBrowsers();
    (void)e.initDisass();
    m_state = DebugStateObjectInfo;
    return DebugResult::Done;
}

// Needs a loaded library. It does not call doneDebug, because InitDebugger gives Failed only when
// cancelled before initDebug was called.
int TDebugSession::CancelStart() {
    const TDebuggerEntryPoints& e = m_library->Entry();
    (void)e.clearObjectInfo();
    (void)e.doneDisass();
    m_state = DebugStateNone;
    return DebugResult::Failed;
}

int TDebugSession::InitDebugger(const TDebugTarget& target) {
    if (!m_host.ShowStartStep("Step3: Initialization of debugger functions")) {
        return DebugResult::Failed;
    }
    m_registersCached = false;
    // Holds back Refresh until StartSteps has finished; the failure path below sets it to 0
    // itself, since StartSteps then returns before its own decrement.
    ++m_updateCounter;
    const TDebuggerEntryPoints& e = m_library->Entry();
    const int status =
        e.initDebug(m_host.InstallRoot().c_str(), target.VariantName.c_str(),
                    TDebuggerLibrary::StatusCallback(), TDebuggerLibrary::PropertyCallback());
    // This status and the next one are shown as warnings and the start goes on; other non-zero
    // values end it.
    if (status == KSDBG_INIT_WARNING) {
        m_host.ShowDebugMessage(TDebugMessageKind::Warning, m_library->GetDebuggerErrorText(""));
    } else if (status == KSDBG_INIT_OLD_KERNEL) {
        m_host.ShowDebugMessage(
            TDebugMessageKind::Warning,
            m_library->GetDebuggerErrorText(
                "You have older version of debugger kernel. KS Debug may not work properly."));
    } else if (status != 0) {
        // Shown before doneDebug, while the debugger that failed can still be asked for its error
        // text.
        Error("Error during initialization of the debugger.");
        (void)e.doneDebug();
        // The object information stays loaded, so another StartDebug resumes at Step2 without
        // reading the files again.
        m_state = DebugStateObjectInfo;
        m_updateCounter = 0;
        return DebugResult::DebuggerFailed;
    }
    return DebugResult::Done;
}

// Ends the session from any state; with nothing loaded it is Done at once. The clean-up runs to
// its end even when one of the library's calls fails.
int TDebugSession::DoneDebug() {
    if (m_state == DebugStateNone) {
        return DebugResult::Done;
    }
    // Kept because the state is overwritten below: if only object information was loaded, a
    // failing doneDebug means nothing and is not reported.
    const TDebugState old = m_state;
    // Cleared by hand so that SetDebugState does not go through StopTracing, which would mark the
    // views stale for a step that no longer matters.
    m_stepping = false;
    SetDebugState(DebugStateNone);
    m_pc = 0;
    m_module = NoModule;
    m_line = 0;
    m_lineFound = false;
    int result = DebugResult::Done;
    if (m_library != nullptr) {
        const TDebuggerEntryPoints& e = m_library->Entry();
        if (e.doneDebug() != 0 && old != DebugStateObjectInfo) {
            result = DebugResult::DebuggerFailed;
        }
        (void)e.doneDisass();
        // Tested last, so its failure replaces a DebuggerFailed from above.
        if (e.clearObjectInfo() != 0) {
            result = DebugResult::ObjectInfoFailed;
        }
    }
    TDebuggerLibrary::SetCallbacks(nullptr);
    m_library.reset();
    m_modules.clear();
    m_registersCached = false;
    // The address breakpoints of the run end before the remaining ones are applied without a
    // debugger.
    m_breakpoints.EndAddressBreakpoints();
    (void)m_breakpoints.ApplyAllBreakpoints(false);
    m_host.RefreshMemoryMap();
    return result;
}

// Resets the target, loads the used memory blocks and takes the new execution address from the
// library. On success the state is DebugStateLoaded, which VerifyCode and the run commands need.
int TDebugSession::DownloadCode(bool showProgress) {
    if (m_state != DebugStateReset && m_state != DebugStateLoaded) {
        return DebugResult::NotNow;
    }
    const TDebuggerEntryPoints& e = m_library->Entry();
    if (e.reset(1) != 0) {
        return DebugResult::Failed;
    }
    const ksdbgUsedMemory* first = nullptr;
    if (e.getUsedMemory(&first) == 0) {
        if (showProgress) {
            m_host.ShowTransferProgress("Download",
                                        "Downloading application code to the target system", false);
        }
        const bool loaded = e.load(first, TDebuggerLibrary::ProgressCallback()) == 0;
        if (showProgress) {
            m_host.CloseTransferProgress();
        }
        if (!loaded) {
            Error("Error during downloading the application code to the target system.");
            return DebugResult::Failed;
        }
    }
    std::uint16_t status = 0;
    std::uint32_t pc = 0;
    if (e.getDebugStatus(&status, &pc) != 0) {
        return DebugResult::Failed;
    }
    // Must precede the state change: SetDebugState redraws the views, and these read the module,
    // line and address stored here.
    SetExecutionAddress(pc);
    SetDebugState(DebugStateLoaded);
    return DebugResult::Done;
}

// Compares the loaded code with the target. It needs code in a target that is not running, so it
// refuses to work before a download or during a run.
int TDebugSession::VerifyCode(bool showProgress, bool reportSuccess) {
    if (m_state < DebugStateLoaded || m_state == DebugStateRunning) {
        return DebugResult::NotNow;
    }
    const TDebuggerEntryPoints& e = m_library->Entry();
    const ksdbgUsedMemory* first = nullptr;
    if (e.getUsedMemory(&first) != 0) {
        return DebugResult::Failed;
    }
    if (showProgress) {
        m_host.ShowTransferProgress("Verify",
                                    "Verification of application code in the target system", true);
    } else {
        (void)m_host.StepProgress(0);
    }
    // Stays 0 when the library names no place, and the message then leaves the address out; 0x8000
    // would be shown as 0000000000008000h.
    std::uint32_t difference = 0;
    const bool verified = e.verify(first, TDebuggerLibrary::ProgressCallback(), &difference) == 0;
    if (showProgress) {
        m_host.CloseTransferProgress();
    }
    if (verified) {
        if (reportSuccess) {
            m_host.ShowDebugMessage(TDebugMessageKind::Information, "Application code O.K.");
        }
        return DebugResult::Done;
    }
    Error(difference != 0 ? "Error during verification of the application code at address " +
                                HexAddress(difference) + "h."
                          : "Error during verification of the application code.");
    return DebugResult::Failed;
}

int TDebugSession::DownloadAndVerify() {
    const int loaded = DownloadCode(true);
    return loaded != DebugResult::Done ? loaded : VerifyCode(true, false);
}

int TDebugSession::PrepareRun() {
    // A step in progress is ended by Stop or Reset; no other command starts in its slices.
    if (m_state < DebugStateReset || m_state == DebugStateRunning || m_stepping) {
        return DebugResult::NotNow;
    }
    // After a reset the code is loaded and verified anew before it may run, so the first run or
    // step after a reset takes longer.
    if (m_state == DebugStateReset) {
        const int prepared = DownloadAndVerify();
        if (prepared != DebugResult::Done) {
            return prepared;
        }
        // DownloadCode left the state loaded, but a status reported during the verification may
        // have changed it; nothing is run then.
        if (m_state != DebugStateLoaded) {
            return DebugResult::Failed;
        }
    }
    return DebugResult::Done;
}

// Address 0 runs without a place to stop at. The state is not set here: DebugStateRunning comes
// with the library's status.
int TDebugSession::RunFrom(std::uint32_t address, bool showDisassembly) {
    m_showDisassembly = showDisassembly;
    m_host.ClearExecutionMark();
    if (m_library->Entry().run(address) != 0) {
        Error("Error during run.");
        return DebugResult::Failed;
    }
    return DebugResult::Done;
}

int TDebugSession::DebugRun() {
    const int prepared = PrepareRun();
    return prepared != DebugResult::Done ? prepared : RunFrom(0, false);
}

// With a module name the address argument is replaced by the one found for the line; with an empty
// name it is used as given.
int TDebugSession::DebugRunToLine(std::string_view module, std::uint32_t line,
                                  std::uint32_t address) {
    const int prepared = PrepareRun();
    if (prepared != DebugResult::Done) {
        return prepared;
    }
    if (!module.empty()) {
        const auto it = std::find_if(m_modules.begin(), m_modules.end(),
                                     [&](const std::string& m) { return SameText(m, module); });
        if (it == m_modules.end()) {
            m_host.ShowDebugMessage(TDebugMessageKind::Error,
                                    "There are no debug information for module \"" +
                                        std::string(module) + "\"");
            return DebugResult::Failed;
        }
        address = line > 0xFFFF ? 0
                                : m_library->Entry().getAddrFromLine(
                                      static_cast<std::uint16_t>(it - m_modules.begin()),
                                      static_cast<std::uint16_t>(line), 1);
    }
    if (address == 0) {
        m_host.ShowDebugMessage(TDebugMessageKind::Error, "No address found on the selected line");
        return DebugResult::Failed;
    }
    return RunFrom(address, false);
}

// From the reset state the code is downloaded first. The check after it then refuses a second step
// while one is in progress, or a step in a running target.
int TDebugSession::DebugStep(bool into, bool sourceLevel) {
    if (m_state == DebugStateReset) {
        const int prepared = PrepareRun();
        if (prepared != DebugResult::Done) {
            return prepared;
        }
    }
    if (m_stepping || (m_state != DebugStateLoaded && m_state != DebugStateStopped)) {
        return DebugResult::NotNow;
    }
    m_showDisassembly = !sourceLevel;
    m_host.ClearExecutionMark();
    return SingleStepLoop(into, sourceLevel);
}

// Makes single steps until the library reports the end, a step fails, a status report ends the
// tracing or the time slice is used up. In the last case m_stepping stays true and DebuggerIdle
// continues the step later.
int TDebugSession::SingleStepLoop(bool into, bool sourceLevel) {
    m_stepping = true;
    m_stepInto = into;
    m_sourceStep = sourceLevel;
    // Marks that this loop is on the stack: DebuggerIdle then does nothing, and UpdateDebugStatus
    // does not start a second loop inside it.
    m_stepLoopActive = true;
    m_sliceExpired = false;
    // The clock is read after a step, so a slice makes at least one step, and a slow one may
    // overrun the limit.
    const std::int64_t deadline = m_clock.NowMs() + StepSliceMs;
    int result = DebugResult::Done;
    while (true) {
        // At the source level the library may run through code without lines (inlined library
        // code) itself; the status poll still decides whether the step ends.
        const int status =
            m_library->Entry().singleStep(into ? 1 : 0, sourceLevel ? KSDBG_STEP_TO_LINE : 0);
        if (status == KSDBG_STEP_FINISHED) {
            break;
        }
        if (status != 0) {
            Error("DEBUGGER: Error during single step.");
            StopTracing();
            result = DebugResult::Failed;
            break;
        }
        // Cleared by StopTracing when a status report arrived during singleStep, for example
        // because a line was reached.
        if (!m_stepping) {
            break;
        }
        if (m_clock.NowMs() > deadline) {
            m_sliceExpired = true;
            break;
        }
    }
    m_stepLoopActive = false;
    RefreshViewsAfterStep();
    return result;
}

// Ends the step without touching the target; does nothing when no step is in progress, so callers
// need not check.
void TDebugSession::StopTracing() {
    if (!m_stepping) {
        return;
    }
    m_stepping = false;
    m_sliceExpired = false;
    // Mostly a status poll ends the step and refreshes every view right after; reading them
    // here as well would read the target twice for one step.
    m_stepViewsStale = true;
    m_host.RefreshCaption();
}

// Makes up for the redraw StopTracing put off, unless a Refresh has done so meanwhile and cleared
// the mark. While updates are held back the mark stays set.
void TDebugSession::RefreshViewsAfterStep() {
    if (!m_stepViewsStale || m_updateCounter != 0) {
        return;
    }
    m_stepViewsStale = false;
    m_host.RefreshDebugViews();
}

int TDebugSession::DebugStop() {
    if (m_stepping) {
        // Has to come before UpdateDebugStatus below, which would otherwise find m_stepping set at
        // a place without a line and carry the step on.
        StopTracing();
        // A step over a long call runs in the target between the slices: the step ends there
        // too, or the target would run on after the user saw the stop.
        if (m_state == DebugStateRunning || LibraryRunning()) {
            const int result = StopTarget();
            RefreshViewsAfterStep();
            return result;
        }
        // Stopped between two instructions: the execution point is where the step got to.
        UpdateDebugStatus();
        RefreshViewsAfterStep();
        return DebugResult::Done;
    }
    if (m_state < DebugStateStopped) {
        return DebugResult::NotNow;
    }
    if (m_state == DebugStateStopped) {
        return DebugResult::Done;
    }
    return StopTarget();
}

// Asks the library itself, since m_state may lag behind it during a step. A failed query counts as
// not running.
bool TDebugSession::LibraryRunning() const {
    std::uint16_t code = 0;
    std::uint32_t pc = 0;
    return m_library->Entry().getDebugStatus(&code, &pc) == 0 && code == KSDBG_STATUS_RUNNING;
}

int TDebugSession::StopTarget() {
    if (m_library->Entry().stop() != 0) {
        Error("Error during stop.");
        return DebugResult::Failed;
    }
    // Has no effect when a status report during stop() has already brought the state here.
    SetDebugState(DebugStateStopped);
    return DebugResult::Done;
}

int TDebugSession::DebugReset() {
    if (m_state < DebugStateReset) {
        return DebugResult::NotNow;
    }
    if (m_state == DebugStateReset) {
        return DebugResult::Done;
    }
    // Keeps Refresh from moving the source view during the reset when the options do not want the
    // line shown.
    m_resetDisplay = !m_host.Options().ShowSourceLineAfterInit;
    const TDebuggerEntryPoints& e = m_library->Entry();
    if (e.reset(2) != 0) {
        // Fetched before the second reset, which could replace the library's last error; it is
        // shown once the state is settled.
        const std::string text = m_library->GetDebuggerErrorText("Error during reset.");
        (void)e.reset(0);
        SetDebugState(DebugStateReset);
        m_host.ShowDebugMessage(TDebugMessageKind::Information, text);
    }
    m_resetDisplay = false;
    return DebugResult::Done;
}

void TDebugSession::DebuggerIdle() {
    // A message shown from within a step's slice lets the idle step in; the slice goes on
    // when the message is gone.
    if (!IsDebuggerInitialized() || m_stepLoopActive) {
        return;
    }
    // The step used up its slice: the status query decides whether it has ended or goes on with
    // another slice. The mark is cleared first because a new slice may set it again.
    if (m_sliceExpired) {
        m_sliceExpired = false;
        UpdateDebugStatus();
        return;
    }
    (void)m_library->Entry().idle();
}

// An unchanged state causes no redraw, so a caller that moved the execution address within the
// same state must call Refresh itself, as UpdateDebugStatus does.
void TDebugSession::SetDebugState(TDebugState state) {
    if (state == m_state) {
        return;
    }
    m_state = state;
    // Stopped and running are normal during a step, as when stepping over a call; any other state
    // means the step is over.
    if (m_stepping && state != DebugStateStopped && state != DebugStateRunning) {
        StopTracing();
    }
    Refresh();
}

// Looks up the source place of the address and drops the cached registers. It redraws nothing, so
// callers follow it with a state change or a Refresh.
void TDebugSession::SetExecutionAddress(std::uint32_t pc) {
    m_registersCached = false;
    std::uint16_t module = NoModule;
    std::int32_t found = 0;
    const TDebuggerEntryPoints& e = m_library->Entry();
    m_line = e.getLineFromAddr(pc, &module, &found);
    m_module = module;
    m_lineFound = found != 0;
    (void)e.setActualAddr(pc);
    m_pc = pc;
}

void TDebugSession::DebugStatusChanged(std::uint16_t code) {
    if (code <= KSDBG_STATUS_RESET) {
        SetDebugState(DebugStateReset);
    } else if (code == KSDBG_STATUS_RUNNING) {
        m_registersCached = false;
        SetDebugState(DebugStateRunning);
    } else if (code == KSDBG_STATUS_STOPPED) {
        // A plain stop may be a halfway point of a source-level step, so tracing is not ended
        // here; UpdateDebugStatus decides by whether a line was found.
        UpdateDebugStatus();
    } else if (code <= KSDBG_STATUS_EXCEPTION) {
        // Ended beforehand, so UpdateDebugStatus cannot carry the step on after such a stop.
        StopTracing();
        UpdateDebugStatus();
    }
}

// Queries the library and brings the state, execution address and views into line with its answer.
// It is also where a source-level step is continued or ended.
void TDebugSession::UpdateDebugStatus() {
    if (m_library == nullptr) {
        return;
    }
    std::uint16_t code = 0;
    std::uint32_t pc = 0;
    // Without a status the step cannot be judged, so it ends; the state stays as it was.
    if (m_library->Entry().getDebugStatus(&code, &pc) != 0) {
        StopTracing();
        RefreshViewsAfterStep();
        return;
    }
    if (code == KSDBG_STATUS_RESET) {
        SetDebugState(DebugStateReset);
        return;
    }
    if (code == KSDBG_STATUS_LOADED || code == KSDBG_STATUS_LOADED2) {
        SetExecutionAddress(pc);
        SetDebugState(DebugStateLoaded);
        return;
    }
    if (code == KSDBG_STATUS_RUNNING) {
        SetDebugState(DebugStateRunning);
        m_registersCached = false;
        return;
    }
    if (code < KSDBG_STATUS_STOPPED || code > KSDBG_STATUS_EXCEPTION) {
        (void)DebugReset();
        return;
    }
    SetExecutionAddress(pc);
    // Remembered before the state changes below, to tell a new stop from one already reported.
    const TDebugState previous = m_state;
    // A source-level step goes on when it stopped normally at an address without a line: with
    // found 0 it continues, with found 1 it ends here.
    const bool goOn = m_stepping && m_sourceStep && code == KSDBG_STATUS_STOPPED && !m_lineFound;
    if (!goOn) {
        StopTracing();
    }
    // SetDebugState would return at once for an equal state, yet the address may have moved, so
    // the views are redrawn directly.
    if (m_state == DebugStateStopped) {
        Refresh();
    } else {
        SetDebugState(DebugStateStopped);
    }
    // An already known stop is not announced again. The exception is a step waiting between
    // slices, which must get through to the loop call below; inside an active loop, the loop
    // itself makes the next step.
    if (previous == DebugStateStopped && !(goOn && !m_stepLoopActive)) {
        return;
    }
    if (code == KSDBG_STATUS_BUS_STOP) {
        m_host.ShowDebugMessage(TDebugMessageKind::Information,
                                "Application was stopped due to read/write operation on the "
                                "external bus or by external trigger.");
    } else if (code == KSDBG_STATUS_EXCEPTION) {
        m_host.ShowDebugMessage(TDebugMessageKind::Information,
                                "Application was stopped due to exception.");
    } else if (goOn && !m_stepLoopActive) {
        // The same time slice as the step's first: a failure reads the same, whichever slice
        // it came in, and the slice has shown it.
        if (SingleStepLoop(m_stepInto, m_sourceStep) != DebugResult::Done) {
            StopTracing();
        }
    }
}

// Registers are given in the stopped state alone; a loaded program that has not run yet gives
// none.
std::optional<std::uint32_t> TDebugSession::GetRegisterValue(std::string_view name) {
    if (m_state != DebugStateStopped || m_library == nullptr) {
        return std::nullopt;
    }
    return m_library->GetRegisterValue(name);
}

std::vector<TMemoryDef> TDebugSession::GetUsedMemoryMap() const {
    std::vector<TMemoryDef> areas;
    if (!IsDebuggerInitialized() || m_library == nullptr) {
        return areas;
    }
    const ksdbgUsedMemory* block = nullptr;
    if (m_library->Entry().getUsedMemory(&block) != 0) {
        return areas;
    }
    for (; block != nullptr; block = block->next) {
        // A kind beyond the nine entries of the table cannot be translated and ends the listing
        // with an exception, which callers must expect.
        if (block->kind >= UsedKindFlags.size()) {
            throw std::runtime_error("Error in Used Memory Contents");
        }
        TMemoryDef area(block->start, block->size, 1, UsedKindFlags[block->kind], "");
        // The name may fill its array without a terminator, so the length is bounded by the
        // array's size.
        area.Sections.assign(block->name, strnlen(block->name, sizeof block->name));
        areas.push_back(std::move(area));
    }
    return areas;
}

// Gives 0 for no address, be it for a missing library, an unknown module or a line above 65535,
// which the 16-bit parameter cannot hold.
std::uint32_t TDebugSession::AddressOfLine(std::string_view module, std::uint32_t line) {
    if (m_library == nullptr || line > 0xFFFF) {
        return 0;
    }
    const auto it = std::find_if(m_modules.begin(), m_modules.end(),
                                 [&](const std::string& m) { return SameText(m, module); });
    if (it == m_modules.end()) {
        return 0;
    }
    return m_library->Entry().getAddrFromLine(static_cast<std::uint16_t>(it - m_modules.begin()),
                                              static_cast<std::uint16_t>(line), 1);
}

// Without a library the answer is -1, which reads as a failure just like a non-zero code of the
// library; the two methods below do the same.
int TDebugSession::SetBreak(std::uint32_t address) {
    return m_library != nullptr ? m_library->Entry().setBreak(address) : -1;
}

int TDebugSession::ClearBreak(std::uint32_t address) {
    return m_library != nullptr ? m_library->Entry().clearBreak(address) : -1;
}

int TDebugSession::ClearAllBreaks() {
    return m_library != nullptr ? m_library->Entry().clearAllBreaks() : -1;
}

void TDebugSession::ShowBreakError(std::string_view message) {
    Error(message);
}

void TDebugSession::BreakpointsChanged() {
    m_host.BreakpointsChanged();
}

// Address breakpoints are changed only while the target is halted; otherwise the list is not
// touched and the answer is false.
bool TDebugSession::AddAddressBreakpoint(std::uint32_t address) {
    return IsTargetHalted() && m_breakpoints.AddAddressBreakpoint(address);
}

bool TDebugSession::RemoveAddressBreakpoint(std::uint32_t address) {
    return IsTargetHalted() && m_breakpoints.RemoveAddressBreakpoint(address);
}

bool TDebugSession::SetBusBreak(std::uint32_t address, bool onRead, bool onWrite) {
    if (!IsTargetHalted()) {
        return false;
    }
    if (m_library->Entry().setBusBreak(address, onRead ? 1 : 0, onWrite ? 1 : 0) != 0) {
        Error("Error in breakpoint.");
        return false;
    }
    return true;
}

// With a target that is not halted the library is not asked and the answer is true, unlike
// SetBusBreak, which gives false.
bool TDebugSession::ClearAllBusBreaks() {
    return !IsTargetHalted() || m_library->Entry().clearAllBusBreaks() == 0;
}

// False when the debugger is not initialised, in which case the destination is left unwritten. The
// library takes the destination before the address.
bool TDebugSession::ReadTargetMemory(std::uint32_t address, std::uint8_t* destination,
                                     std::uint32_t count) {
    return IsDebuggerInitialized() && m_library != nullptr &&
           m_library->Entry().readMemHideBreaks(destination, address, count, 1) == 0;
}

bool TDebugSession::WriteTargetMemory(std::uint32_t address, const std::uint8_t* source,
                                      std::uint32_t count) {
    return IsDebuggerInitialized() && m_library != nullptr &&
           m_library->Entry().writeMem(source, address, count) == 0;
}

// Answers -1 and leaves address as it was when there is no initialised debugger; otherwise the
// library's own code, 0 or not, is passed on.
int TDebugSession::ReadInterruptVector(std::uint32_t index, std::uint32_t& address) {
    if (m_library == nullptr || !IsDebuggerInitialized()) {
        return -1;
    }
    return m_library->Entry().readIntVect(index, &address);
}

std::string TDebugSession::SymbolAtAddress(std::uint32_t address) {
    if (m_library == nullptr) {
        return {};
    }
    // Search mode 5: the function whose code starts at the address.
    std::array<char, KSDBG_NAME_CAPACITY> name{};
    if (m_library->Entry().findSymbolAdvanced(address, 5, name.data(),
                                              static_cast<std::uint32_t>(name.size())) != 0) {
        return {};
    }
    // Ends the text even if the library filled the whole buffer, so building the string cannot
    // read past it.
    name.back() = '\0';
    return name.data();
}

// A lookup that leaves the session's execution point alone, unlike SetExecutionAddress, so it may
// be used for arbitrary addresses.
std::optional<TSourcePlace> TDebugSession::SourceOfAddress(std::uint32_t address) {
    if (m_library == nullptr) {
        return std::nullopt;
    }
    std::uint16_t module = NoModule;
    std::int32_t found = 0;
    const std::uint16_t line = m_library->Entry().getLineFromAddr(address, &module, &found);
    // The line number means something only when found is set, and the module must be one of the
    // list; otherwise there is no place to give.
    if (found == 0 || module >= m_modules.size()) {
        return std::nullopt;
    }
    return TSourcePlace{m_modules[module], line};
}

} // namespace ds
