/*
 * Runs the project test between a dialog and closing beeps. The chosen options stay in the object
 * for the next run, and the test calls back to start and end the busy state.
 */
#include "shell/auto_test_window.h"

#include <utility>

namespace ds {

IAutoTestWindow::~IAutoTestWindow() = default;

namespace {
constexpr int FoundErrorsBeeps = 5;
} // namespace

TAutoTestWindowRun::TAutoTestWindowRun(IAutoTestWindow& window, std::string projectsFolder)
    : m_window(window) {
    m_options.startFolder = std::move(projectsFolder);
}

bool TAutoTestWindowRun::TestAllProjects(IAutoTestProject& project, IAutoTestWaitWindow& wait) {
    // A cancelled dialog leaves m_asked false, so the remembered folder is looked up again next
    // time.
    if (!m_asked) {
        // The first run offers the folder remembered for the dialog, when there is one.
        if (const std::string remembered = m_window.RememberedFolder(AutoTestFolderPurpose);
            !remembered.empty()) {
            m_options.startFolder = remembered;
        }
    }
    // The dialog edits a copy, so Cancel discards the changes made in it.
    TAutoTestOptions chosen = m_options;
    if (!m_window.ExecuteDialog(chosen)) {
        return false;
    }
    m_asked = true;
    m_options = chosen;
    m_mode = 2;
    TProjectAutoTest run(project, wait, m_options);
    bool busy = false;
    run.onProjectClosed = [&] {
        m_window.ShowErrorWindow();
        m_window.BeginBusy("Test All Projects");
        busy = true;
    };
    run.onTreeTested = [&] {
        m_mode = 0;
        // Busy is ended only if it was begun, which keeps BeginBusy and EndBusy paired when no
        // project was closed first.
        if (busy) {
            busy = false;
            m_window.EndBusy();
        }
    };
    bool ran = false;
    try {
        ran = run.TestAllProjects();
    } catch (...) {
        m_mode = 0;
        throw;
    }
    m_mode = 0;
    if (ran && run.ErrorsFound() > 0) {
        for (int i = 0; i < FoundErrorsBeeps; ++i) {
            m_window.Beep();
        }
    }
    return ran;
}

} // namespace ds
