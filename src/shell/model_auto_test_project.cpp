/*
 * Carries out the steps of an automatic test on one project at a time: load, set options, activate
 * a configuration, check, generate, make and close. Every step reaches the project through
 * Project(), which answers either the program's own current project, when the shell's functions
 * are set, or the one held in m_project. Errors shown while a project of the test's own is read,
 * or while one is closed, are collected by a message responder installed for that time. Steps that
 * need a project go through Current(), so LoadProject must have answered true before them.
 */
#include "shell/model_auto_test_project.h"

#include "shell/internal_make.h"

#include "codegen/generated_file_ops.h"
#include "environment/env_config.h"
#include "foundation/headless_responder.h"
#include "foundation/i_error_report.h"
#include "foundation/i_message_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"
#include "platform/path_resolver.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/i_bean_project.h"
#include "project/i_generation_driver.h"
#include "project/program_options.h"
#include "project/project_std.h"

#include <cassert>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view DefaultTempDir = "%TEMP%";
// The Errors window's error, warning, tool and generation entries.
constexpr TMessageFlags TestDeleteMask = 0xC05;
// The generated modules of the last generation.
constexpr unsigned GeneratedModuleFiles = 0x3000;

// A message box breaks its lines with a lone "\r"; the protocol's entries with "\r\n".
std::string ProtocolText(std::string_view text) {
    // "a\rb" becomes "a\r\nb" and a "\r" at the very end gets its "\n" too, while "a\r\nb" stays
    // as it is, so converted text can pass through again unchanged.
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            result += '\n';
        }
    }
    return result;
}

// Notes the errors shown while a project is read or closed and hands every question on to the
// responder that was installed before, so the run can count what the user would have seen.
class TShownErrorRecorder final : public IMessageResponder {
public:
    // Installing happens in the constructor and restoring in the destructor, so recorders must end
    // in the reverse order of their creation; the error list has to outlive the recorder.
    explicit TShownErrorRecorder(std::vector<std::string>& errors)
        : m_errors(errors), m_previous(SetMessageResponder(this)) {}
    ~TShownErrorRecorder() override { SetMessageResponder(m_previous); }
    TShownErrorRecorder(const TShownErrorRecorder&) = delete;
    TShownErrorRecorder& operator=(const TShownErrorRecorder&) = delete;

    // Only the two error kinds are noted. The answer still comes from the earlier responder, so
    // recording does not change how the closing or loading goes on.
    TMessageAnswer Respond(const TMessageRequest& request) override {
        if (request.kind == TMsgKind::Error || request.kind == TMsgKind::InternalError) {
            m_errors.push_back(ProtocolText(request.text));
        }
        return m_previous != nullptr ? m_previous->Respond(request) : m_unattended.Respond(request);
    }

private:
    std::vector<std::string>& m_errors;
    // Null when no responder was installed before; m_unattended answers then.
    IMessageResponder* m_previous;
    THeadlessResponder m_unattended;
};

// Makes "Code" and "Code/" compare equal. An empty folder stays empty instead of turning into the
// root "/".
std::string FolderForCompare(std::string_view dir) {
    std::string native = NativeSeparators(dir);
    if (!native.empty() && native.back() != '/') {
        native += '/';
    }
    return native;
}

} // namespace

TModelAutoTestProject::TModelAutoTestProject(std::function<std::vector<std::string>()> errorLines,
                                             TAutoTestShellProjects shell)
    : m_errorLines(std::move(errorLines)), m_shell(std::move(shell)) {}

TModelAutoTestProject::~TModelAutoTestProject() {
    // Lets go only of a project the test owns; the program's project is left as it is.
    Forget();
}

TProjectStd* TModelAutoTestProject::Project() const {
    // With the shell in use, a project the user had open is not the test's: until LoadProject
    // succeeds the answer is nullptr.
    if (m_shell.current) {
        return m_loadedByTest ? m_shell.current() : nullptr;
    }
    return m_project.get();
}

TProjectStd& TModelAutoTestProject::Current() const {
    TProjectStd* const project = Project();
    assert(project != nullptr && "a project is loaded while it is tested");
    return *project;
}

void TModelAutoTestProject::Forget() noexcept {
    // Without a project of its own the test must not touch the current project, which may be the
    // program's.
    if (m_project == nullptr) {
        return;
    }
    // The current project is unset first, so it never points at a destroyed object.
    MakeProjectCurrent(nullptr);
    m_project.reset();
}

bool TModelAutoTestProject::CloseProject() {
    m_closeErrors.clear();
    const TShownErrorRecorder recorder(m_closeErrors);
    if (m_shell.close) {
        TProjectStd* const project = m_shell.current();
        // Clearing the modified flag keeps the close command from asking to save the test's
        // changes. A project the test did not load keeps its flag, so the user is still asked
        // about it.
        if (m_loadedByTest && project != nullptr) {
            project->SetModifiedFlag(false);
            project->SetOwnOptionsUnderTest(std::nullopt);
        }
        // Reset before the close command runs, so Project() answers nullptr afterwards even when
        // closing is refused.
        m_loadedByTest = false;
        return m_shell.close();
    }
    // A refused close keeps the project loaded and current, and the caller gets false.
    if (m_project != nullptr && !m_project->Close(false)) {
        return false;
    }
    Forget();
    return true;
}

std::vector<std::string> TModelAutoTestProject::CloseErrors() {
    return m_closeErrors;
}

bool TModelAutoTestProject::LoadProject(std::string_view file) {
    if (m_shell.load) {
        // A load that reports success without leaving a current project counts as failed, since
        // the later steps would have nothing to work on.
        m_loadedByTest = m_shell.load(file) && m_shell.current() != nullptr;
        return m_loadedByTest;
    }
    Forget();
    m_loadErrors.clear();
    m_project = std::make_unique<TProjectStd>();
    // Made current before it is read, so code reached from Load that asks for the current project
    // finds this one.
    MakeProjectCurrent(m_project.get());
    std::string failure;
    try {
        // Lives only inside the try block: the earlier responder is back before the failure
        // message is shown, which is why that message is added to m_loadErrors by hand.
        const TShownErrorRecorder recorder(m_loadErrors);
        m_project->SetFileName(file);
        TTemplateInfo templateInfo;
        m_project->Load(file, templateInfo, 0);
    } catch (const std::runtime_error& e) {
        failure = e.what();
    }
    if (failure.empty()) {
        return true;
    }
    (void)m_project->Close(false);
    Forget();
    const std::string message = ProjectLoadFailureText(file, failure);
    m_loadErrors.push_back(ProtocolText(message));
    (void)ShowMessageBox(ERROR, message);
    return false;
}

std::vector<std::string> TModelAutoTestProject::LoadErrors() {
    return m_loadErrors;
}

void TModelAutoTestProject::SetTestOptions() {
    // The values in force are handed over before they are overwritten below; the other order would
    // record the test's values as the project's.
    TProjectStd& project = Current();
    TProgramOptions& options = ProgramOptions();
    // The test's values are no part of the project: its recovery copy keeps those it was read
    // with.
    project.SetOwnOptionsUnderTest(TTestOverriddenOptions{project.Status().UseExistingModules,
                                                          options.RenamePeripheries,
                                                          options.DelUnusedPreviouslyGenFiles});
    options.DelUnusedPreviouslyGenFiles = false;
    options.RenamePeripheries = false;
    options.AutoShowGeneratedSrc = false;
    options.AutoShowEventModules = false;
    project.Status().UseExistingModules = true;
}

int TModelAutoTestProject::ConfigurationCount() {
    return Current().GetConfigurationCount();
}

std::string TModelAutoTestProject::ActivateConfiguration(int index) {
    TProjectStd& project = Current();
    TConfiguration* const configuration = project.GetConfiguration(index);
    if (configuration == nullptr) {
        // The index counts from 0 and the message from 1: index 2 is reported as "No configuration
        // 3".
        throw std::runtime_error("No configuration " + std::to_string(index + 1));
    }
    project.SelectActiveConfiguration(configuration);
    // Switching configurations for the test must not leave the project marked as changed.
    project.SetModifiedFlag(false);
    return configuration->GetName();
}

void TModelAutoTestProject::AutoConnectBeans() {
    TProjectStd& project = Current();
    // Counting down keeps the indexes still to come valid if the list shrinks meanwhile. Entries
    // that are not a TBean are passed over.
    for (int i = project.GetBeanCount() - 1; i >= 0; --i) {
        if (auto* const bean = dynamic_cast<TBean*>(project.GetBean(i))) {
            (void)bean->ApplySettings(TAutoconnectArgs{});
        }
    }
}

bool TModelAutoTestProject::CheckProject() {
    TProjectStd& project = Current();
    // Pending requests go first, so that the check sees their changes.
    project.ProcessPendingRequests();
    // Right after the project was loaded nothing has changed: the load's check stands.
    const bool checked = project.RecheckAllIfChanged();
    return checked && project.TargetCpu() != nullptr;
}

std::vector<TAutoTestFinding> TModelAutoTestProject::ConsistencyFindings() {
    TProjectStd& project = Current();
    const TKS_Sts& sts = project.Status();
    std::vector<TAutoTestFinding> findings;
    for (int i = 0; i < project.GetBeanCount(); ++i) {
        const TComp* const bean = project.GetBean(i);
        // Only enabled beans with generated code and a recorded name are compared; one without a
        // recorded name has nothing to differ from.
        if (bean == nullptr || !bean->GetEnabled() || !bean->Generated() ||
            bean->GenCompName().empty() || bean->GenCompName() == bean->GetDeviceName()) {
            continue;
        }
        findings.push_back({"Bean name from previous generation: \"" + bean->GenCompName() +
                                "\" is not same as current bean name: \"" + bean->GetDeviceName() +
                                "\".",
                            true});
    }
    const std::string previous = sts.GenerationInfo.LastGenEventsDir;
    if (!previous.empty() && !sts.EventsDirAbs.empty() &&
        FolderForCompare(previous) != FolderForCompare(sts.EventsDirAbs)) {
        // The flag given with this finding is true only when the generation driver lists files for
        // the module mask.
        const bool recorded =
            !GenerationDriver().getGeneratedFiles(project, GeneratedModuleFiles).empty();
        findings.push_back({"Directory for code from previous generation is different.", recorded});
    }
    // An exact comparison: "%temp%" or the expanded folder is reported as well.
    if (sts.TempDir != DefaultTempDir) {
        findings.push_back({"Temporary directory is not %TEMP%", true});
    }
    return findings;
}

void TModelAutoTestProject::GenerateCode() {
    TProjectStd& project = Current();
    project.ProcessPendingRequests();
    // A refused preparation skips the generation. The result is not returned; Make asks
    // LastGenerationFailed instead.
    if (project.prepareGeneration()) {
        (void)project.generateCode();
    }
    project.ProcessPendingRequests();
}

bool TModelAutoTestProject::CanMake() {
    const TProjectStd* const project = Project();
    // Project() is used rather than Current(), since this may be asked between projects.
    if (project == nullptr || Environment().AppTerminating) {
        return false;
    }
    const TKS_Sts& sts = project->Status();
    return sts.Cpu != nullptr && !GetMakefileName(sts).empty();
}

void TModelAutoTestProject::Make() {
    TProjectStd& project = Current();
    TKS_Sts& sts = project.Status();
    // After a failed generation the makefile may not match the project, so the make is refused
    // with an error entry and the build counts as failed.
    if (project.LastGenerationFailed()) {
        sts.ErrorReport().AddGroupMessage(mfError | mfTool, InternalMakeGroup,
                                          "Internal make can be run only after successful "
                                          "project generation");
        project.SetBuildState(false);
        return;
    }
    const std::string makefile = ResolveStoredPath(GetMakefileName(sts));
    const std::string line = MakeCommandLine(makefile, ProgramOptions().Autodependency, "all");
    const bool built = RunInternalMake(
        "", line, ResolveStoredPath(sts.GenerationInfo.LastGenCompiledDir), sts.ErrorReport());
    project.SetBuildState(built);
    // A failed make leaves the pending mark as it was, so the build is still due.
    if (built) {
        project.SetBuildPending(false);
    }
}

void TModelAutoTestProject::DeleteMessages() {
    (void)CurrentStatus()->ErrorReport().DeleteMessages(TestDeleteMask, "");
}

int TModelAutoTestProject::ErrorCount() {
    // Goes through the current status rather than Current(), so no loaded project is asserted.
    return CurrentStatus()->ErrorReport().ErrorCount();
}

std::vector<std::string> TModelAutoTestProject::ErrorLines() {
    return m_errorLines ? m_errorLines() : std::vector<std::string>{};
}

} // namespace ds
