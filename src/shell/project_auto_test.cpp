/*
 * Walks a folder tree depth first, subfolders before the project files beside them, and takes each
 * project through load, check, generation and make. A wish to stop, from a cancel or from
 * ReportTestError, travels up through the return values until TestAllProjects ends the walk.
 * Errors are not counted on the way: ErrorsFound searches the protocol entries for the error mark,
 * so the wording of an entry decides whether it counts. During the walk the message responder and
 * the project's test mode may differ from their usual state, and TestAllProjects puts both back
 * even when the walk throws.
 */
#include "shell/project_auto_test.h"

#include "environment/predefined_symbols.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/headless_responder.h"
#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"
#include "items/date_time_text.h"
#include "items/i_source_editor.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace ds {

IAutoTestWaitWindow::~IAutoTestWaitWindow() = default;
IAutoTestProject::~IAutoTestProject() = default;

namespace {

constexpr std::string_view ProtocolName = "TestAll.log";
constexpr std::string_view ProjectExtension = ".ks";
constexpr std::string_view ErrorMark = "#ERROR";

const std::string& HashRule() {
    static const std::string rule(75, '#');
    return rule;
}
const std::string& DashRule() {
    static const std::string rule(75, '-');
    return rule;
}

std::string TimeOfDay() {
    return FormatDateTime("hh:nn:ss", CurrentClock().LocalDateTime());
}

bool IsProjectFile(const TDirEntry& entry) {
    // The name must be longer than the extension, so a file called just ".ks" is not taken for a
    // project.
    return !entry.isDirectory && entry.name.size() > ProjectExtension.size() &&
           EndsText(ProjectExtension, entry.name);
}

// Links to folders are not followed: a link to a folder above would make the walk loop.
bool IsSubfolder(const TDirEntry& entry) {
    return entry.isDirectory && !entry.isLink;
}

std::string SubfolderPath(const std::string& folder, const std::string& name) {
    return folder + name + "/";
}

} // namespace

TProjectAutoTest::TProjectAutoTest(IAutoTestProject& project, IAutoTestWaitWindow& wait,
                                   TAutoTestOptions options)
    : m_project(&project), m_wait(&wait), m_options(std::move(options)) {
    // Paths are made by plain joining, so the separator must be there. An empty start folder stays
    // empty, since "/" alone would mean the root folder.
    if (!m_options.startFolder.empty() && m_options.startFolder.back() != '/') {
        m_options.startFolder += '/';
    }
}

std::string TProjectAutoTest::ProtocolFile() const {
    return m_options.startFolder + std::string(ProtocolName);
}

int TProjectAutoTest::ErrorsFound() const {
    // Entries are counted, not marks, and lines copied from the loader or the Errors window count
    // too when they hold the mark.
    return static_cast<int>(
        std::count_if(m_protocol.begin(), m_protocol.end(), [](const std::string& entry) {
            return entry.find(ErrorMark) != std::string::npos;
        }));
}

bool TProjectAutoTest::SaveProtocol() {
    // A protocol that cannot be written is no reason to stop the run: it is printed or shown at
    // the end all the same, and each save writes it whole, so only the last one decides.
    return SaveStringsWithRetry(m_protocol, ProtocolFile(), true, m_options.showMessages);
}

std::string TProjectAutoTest::UnwrittenProtocolText() const {
    return "Error in writing into file \"" + ProtocolFile() + "\"";
}

void TProjectAutoTest::StartProtocol() {
    m_protocol.push_back("Test started at " + TimeOfDay());
    m_protocol.push_back("Used Dadarev Studio: " + InstallRoot() + " " + GetVersionText());
    m_protocol.push_back("Used Dadarev Studio IDE version: " + std::string(ProgramVersion()));
    m_protocol.emplace_back("Test mode: Generate, make, debug project");
    m_protocol.push_back("Selected directory: " + m_options.startFolder);
}

void TProjectAutoTest::EndProtocol() {
    m_protocol.push_back("\r\n" + HashRule());
    m_protocol.push_back("Test finished at " + TimeOfDay());
    const int errors = ErrorsFound();
    // This must stay the last entry: TestAllProjects takes it off again when the final save fails.
    m_protocol.push_back("Total errors found: " + std::to_string(errors));
}

bool TProjectAutoTest::TestAllProjects() {
    if (!m_project->CloseProject()) {
        return false;
    }
    if (onProjectClosed) {
        onProjectClosed();
    }
    StartProtocol();
    // Without "Show messages" the run never waits on a question: a dialog's questions are
    // answered as an unattended run answers them; the errors go to the protocol.
    THeadlessResponder quiet([](std::string_view) {});
    // Null is set only to learn the present responder; the next call installs the quiet one or
    // puts the present one back. A headless responder already in place is kept together with its
    // own callback.
    IMessageResponder* const previous = SetMessageResponder(nullptr);
    const bool swap =
        !m_options.showMessages && dynamic_cast<THeadlessResponder*>(previous) == nullptr;
    (void)SetMessageResponder(swap ? &quiet : previous);
    // Declared after quiet and so destroyed before it: the former responder is back before quiet
    // ceases to exist, on a return as well as on an exception.
    struct TRestore {
        IMessageResponder* previous;
        ~TRestore() { (void)SetMessageResponder(previous); }
    } restore{previous};
    m_project->SetTestMode(2);
    try {
        m_wait->ShowCancel(true);
        // CountFolder uses the same filters and depth limit as TestFolder, so one step for each
        // project file brings the bar to its end.
        m_wait->SetProgressMax(CountTestProjects(m_options.startFolder));
        if (TestProjectsInFolder(m_options.startFolder)) {
            m_protocol.emplace_back("#!CANCELED by the user");
            m_stopped = true;
        }
    } catch (...) {
        // The same leaving steps as after a normal walk, done before the exception goes on. The
        // protocol gets no end entries in that case.
        m_project->SetTestMode(0);
        if (onTreeTested) {
            onTreeTested();
        }
        m_wait->ShowCancel(false);
        throw;
    }
    m_project->SetTestMode(0);
    if (onTreeTested) {
        onTreeTested();
    }
    m_wait->ShowCancel(false);
    (void)CloseTestedProject();
    // Comes after the last close, so that errors shown by that close are part of the total.
    EndProtocol();
    if (!SaveProtocol()) {
        // The file promised to the user stays as the last save left it, without the run's end:
        // the run counts that as an error in the protocol printed or shown.
        m_protocolUnwritten = true;
        // The old total goes first. If it said 3, the new entry adds one mark and the total
        // written below says 4.
        m_protocol.pop_back();
        m_protocol.push_back("#ERROR>" + UnwrittenProtocolText());
        m_protocol.push_back("Total errors found: " + std::to_string(ErrorsFound()));
    }
    ShowProtocol();
    return true;
}

void TProjectAutoTest::ShowProtocol() const {
    ISourceEditor& editor = SourceEditor();
    if (!editor.ListHooksInstalled()) {
        return;
    }
    // Shared with the editor's close hook: the view outlives the run and frees its list when
    // the user closes it.
    auto list = std::make_shared<std::vector<std::string>>(m_protocol);
    editor.OpenListInEditor(
        "TestAllPrjLog", *list, true, [list](std::vector<std::string>&) {}, nullptr);
}

int TProjectAutoTest::CountTestProjects(const std::string& folder) const {
    return CountFolder(folder, 0);
}

int TProjectAutoTest::CountFolder(const std::string& folder, int depth) const {
    if (depth > MaxAutoTestFolderDepth) {
        return 0;
    }
    int count = 0;
    const std::vector<TDirEntry> entries = ListDirectory(folder);
    for (const TDirEntry& entry : entries) {
        if (IsSubfolder(entry)) {
            count += CountFolder(SubfolderPath(folder, entry.name), depth + 1);
        }
    }
    return count + static_cast<int>(std::count_if(entries.begin(), entries.end(), IsProjectFile));
}

bool TProjectAutoTest::TestProjectsInFolder(const std::string& folder) {
    return TestFolder(folder, 0);
}

bool TProjectAutoTest::TestFolder(const std::string& folder, int depth) {
    // The start folder has depth 0, so depth 64 is still tested and depth 65 is reported. The
    // result tells the caller whether to go on with the neighbouring folders.
    if (depth > MaxAutoTestFolderDepth) {
        return ReportTestError("Folders are nested deeper than " +
                                   std::to_string(MaxAutoTestFolderDepth) +
                                   " levels; not tested: " + folder,
                               false);
    }
    const std::vector<TDirEntry> entries = ListDirectory(folder);
    for (const TDirEntry& entry : entries) {
        if (IsSubfolder(entry) && TestFolder(SubfolderPath(folder, entry.name), depth + 1)) {
            return true;
        }
    }
    // Looked at once for each folder, after its subfolders and before its own files;
    // TestConfiguration looks again while a project is tested.
    if (m_wait->CancelPressed()) {
        return true;
    }
    for (const TDirEntry& entry : entries) {
        if (IsProjectFile(entry) && TestProjectFile(folder, entry.name)) {
            return true;
        }
    }
    return false;
}

bool TProjectAutoTest::TestProjectFile(const std::string& folder, const std::string& name) {
    const std::string file = folder + name;
    // Saved before the load starts, so the file on disk names the project at hand even if the
    // process dies while working on it.
    m_protocol.push_back("\r\n" + HashRule() + "\r\nTesting project: " + file + "\r\n" +
                         HashRule() + "\r\n");
    (void)SaveProtocol();
    bool stop = false;
    try {
        if (!m_project->LoadProject(file)) {
            stop = ReportTestError("Cannot open project: " + file, true);
            AppendLines(m_project->LoadErrors());
        } else {
            // A project that lost a part while it was read is not the project on disk: each
            // error the loader showed counts, and the rest of the project is tested all the same.
            for (const std::string& error : m_project->LoadErrors()) {
                stop = ReportTestError(error, true);
                if (stop) {
                    break;
                }
            }
            stop = stop || TestConfigurations();
        }
    } catch (const std::exception& e) {
        // An exception of this kind costs only the project at hand, and the walk goes on unless
        // errors stop it. Other exceptions reach TestAllProjects and end the run.
        stop = ReportTestError("Exception: " + std::string(e.what()) + " in " + file, false);
    }
    // A stop leaves the project open here; TestAllProjects closes it after the walk.
    if (stop) {
        return true;
    }
    // Also reached after a failed load, or the bar would fall short of the counted maximum.
    m_wait->StepProgress();
    return CloseTestedProject();
}

bool TProjectAutoTest::CloseTestedProject() {
    (void)m_project->CloseProject();
    for (const std::string& error : m_project->CloseErrors()) {
        if (ReportTestError(error, false)) {
            return true;
        }
    }
    return false;
}

bool TProjectAutoTest::TestConfigurations() {
    m_project->SetTestOptions();
    const int count = m_options.allConfigurations ? m_project->ConfigurationCount() : -1;
    // Without configurations to walk, the current one is tested once (index -1).
    int index = count > 0 ? count - 1 : -1;
    // Three configurations are tested as 2, 1, 0. Starting from -1 the body runs once and the loop
    // ends at -2, which is why the condition stands at the end.
    do {
        bool stop = false;
        TestConfiguration(index, stop);
        if (stop) {
            return true;
        }
        --index;
    } while (index >= 0);
    return false;
}

void TProjectAutoTest::TestConfiguration(int index, bool& stop) {
    // Clears what the previous configuration left, so that ErrorCount below speaks for this one
    // alone.
    m_project->DeleteMessages();
    if (m_wait->CancelPressed()) {
        stop = true;
        return;
    }
    // Index -1 leaves the project as it was loaded: no heading, no activation and no connecting of
    // beans.
    if (index >= 0) {
        const std::string name = m_project->ActivateConfiguration(index);
        m_protocol.push_back("\r\n" + DashRule() + "\r\nConfiguration: " + name + "\r\n" +
                             DashRule());
        if (m_options.autoConnectBeans) {
            m_project->AutoConnectBeans();
        }
    }
    // Each stage needs the one before it, so a failed check ends this configuration; stop alone
    // decides whether the next one is tried.
    if (!m_project->CheckProject()) {
        stop = ReportWithErrorLines("There are errors before code generation", false);
        return;
    }
    for (const TAutoTestFinding& finding : m_project->ConsistencyFindings()) {
        if (!finding.error) {
            m_protocol.push_back("Warning: " + finding.text);
            continue;
        }
        if (ReportTestError(finding.text, true)) {
            stop = true;
            return;
        }
    }
    m_project->GenerateCode();
    if (m_wait->CancelPressed()) {
        stop = true;
        return;
    }
    if (m_project->ErrorCount() > 0) {
        stop = ReportWithErrorLines("There are errors after code generation", true);
        return;
    }
    (void)SaveProtocol();
    if (!m_project->CanMake()) {
        stop = ReportTestError("It's not possible to run make", true);
        return;
    }
    m_project->Make();
    if (m_project->ErrorCount() > 0) {
        stop = ReportWithErrorLines("There are errors after compilation.", true);
    }
}

bool TProjectAutoTest::ReportWithErrorLines(std::string_view message, bool mayCancel) {
    // The error entry comes first and heads the lines below it. It is saved before they are
    // appended, so they reach the file with the next save, which writes the whole protocol.
    const bool stop = ReportTestError(message, mayCancel);
    AppendErrorLines();
    return stop;
}

void TProjectAutoTest::AppendErrorLines() {
    AppendLines(m_project->ErrorLines());
}

void TProjectAutoTest::AppendLines(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        m_protocol.push_back(std::move(line));
    }
}

bool TProjectAutoTest::ReportTestError(std::string_view message, bool mayCancel) {
    bool cancelled = false;
    if (m_options.showMessages) {
        const TMsgFlags style =
            mayCancel ? MsgKindInternalError | MsgButtonOk | MsgButtonCancel : INTERNAL_ERROR;
        // Without messages no box is shown, so cancelled stays false and only "Stop on errors" can
        // end the run here.
        cancelled = ShowMessageBox(style, message) == ModalCancel;
    }
    m_protocol.push_back("#ERROR>" + std::string(message));
    if (cancelled) {
        m_protocol.emplace_back("Info: Canceled by user.");
    }
    // Neither this entry nor the one above holds the mark, as the search distinguishes "#ERROR"
    // from "error"; one reported error therefore counts once.
    if (m_options.stopOnErrors) {
        m_protocol.emplace_back("#STOP> On error.");
    }
    (void)SaveProtocol();
    return cancelled || m_options.stopOnErrors;
}

} // namespace ds
