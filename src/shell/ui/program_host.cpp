/*
 * Runs the program around its main window, from the start through the event loop to an ordered
 * release. RunEventLoop needs the main panel to exist; it shows the panel, leaves the first
 * activation to the running loop and returns when the loop ends. The destructor then releases the
 * windows one by one, the main window last. A termination request that comes before the loop is
 * kept in m_terminationPending and acted on once the loop runs.
 */
#include "shell/ui/program_host.h"

#include "shell/ui/dialog_help_key.h"
#include "shell/ui/help_commands.h"
#include "shell/ui/non_editing_tool.h"
#include "shell/ui/tool_window_keys.h"
#include "shell/ui/tool_window_placer.h"
#include "shell/ui/unattended_dialogs.h"

#include "foundation/ui/placed_widget.h"
#include "platform/ui/single_instance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <utility>

namespace ds {

namespace {

// Prints "shown" for scripts/start_time.sh once the start's work is done and the window's first
// frame is painted, whichever comes last.
class TShownReporter final : public QObject {
public:
    // The window is the parent and deletes the reporter, so nobody else has to hold it.
    explicit TShownReporter(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

    void StartDone() {
        m_started = true;
        ReportWhenReady();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter sees the event before the window does, so nothing is painted yet; the flag lets
        // only the first paint queue a report.
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            // After this paint is done and flushed.
            QTimer::singleShot(0, this, [this] { ReportWhenReady(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void ReportWhenReady() {
        // Both sides call this and the later one prints: if the paint comes first, m_started is
        // still false and nothing happens until StartDone. m_reported keeps it to one line.
        if (m_started && m_painted && !m_reported) {
            m_reported = true;
            std::fputs("shown\n", stdout);
            // Output to a pipe is buffered, so without the flush a waiting script would not see
            // the line yet.
            std::fflush(stdout);
        }
    }

    bool m_started = false;
    bool m_painted = false;
    bool m_reported = false;
};

} // namespace

// The window makers are only stored here. The receiver's callbacks look at m_mainPanel when they
// are called, and the first answers true as long as there is no panel.
TProgramHost::TProgramHost(std::vector<std::string> parameters, const TDataRootInputs& roots,
                           TErrorWindowMaker makeErrorWindow, TProjectPanelMaker makeProjectPanel)
    : m_parameters(std::move(parameters)), m_services(TModelStartInputs{roots}),
      m_makeErrorWindow(std::move(makeErrorWindow)),
      m_makeProjectPanel(std::move(makeProjectPanel)),
      m_receiver([this] { return !m_mainPanel || m_mainPanel->Presenter().RefusesRequests(); },
                 [this](const std::string& path) { Open(path); }) {
    // A SIGTERM during the start is kept until the loop runs, then closes as the user would.
    QObject::connect(&m_termination, &TTerminationSignal::Requested, &m_termination, [this] {
        if (m_loopRunning && m_mainPanel) {
            m_mainPanel->close();
        } else {
            m_terminationPending = true;
        }
    });
}

TProgramHost::~TProgramHost() {
    for (const std::string_view window : WindowsReleaseOrder()) {
        ReleaseAtEnd(window);
    }
    ReleaseAtEnd(MainWindowClass);
}

void TProgramHost::SetUnattended() {
    m_questions = &m_unattendedResponder;
    m_unattendedDialogs = std::make_unique<TUnattendedDialogs>();
}

void TProgramHost::InitApplication() {
    QApplication::setApplicationName(QStringLiteral("Dadarev Studio"));
}

void TProgramHost::BindErrorWindow() {
    // Both the main panel and the Errors window must have been made before this call.
    m_mainPanel->AddToolWindow(m_errorWin.get());
    // Activated, the window takes the Edit menu, which then offers nothing to edit.
    TNonEditingTool::Follow(*m_errorWin, m_mainPanel->Presenter());
}

void TProgramHost::CreateInitialProject() {
    m_services.CreateInitialProject();
}

void TProgramHost::RunEventLoop() {
    TShownReporter* shown = m_reportShown ? new TShownReporter(*m_mainPanel) : nullptr;
    m_mainPanel->show();
    // Queued, so it runs once exec is handling events; with the panel as context, the call is
    // dropped if the panel is gone by then.
    QTimer::singleShot(0, m_mainPanel.get(), [this, shown] {
        m_mainPanel->FirstActivation();
        if (shown != nullptr) {
            shown->StartDone();
        }
    });
    m_loopRunning = true;
    if (m_terminationPending) {
        // Not closed directly: a quit asked for before exec starts has no effect, and the loop
        // would then run on without a window.
        QTimer::singleShot(0, m_mainPanel.get(), [this] { m_mainPanel->close(); });
    }
    QApplication::exec();
    m_loopRunning = false;
    SetApplicationTerminating(true);
}

void TProgramHost::LetPendingEventsThrough() {
    // Objects given to deleteLater are deleted by this explicit call, since processEvents alone
    // leaves them waiting when no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void TProgramHost::ReleaseAtEnd(std::string_view className) noexcept {
    try {
        ReleaseWindow(className);
    } catch (const std::exception& error) {
        // Called from the destructor, which no exception may leave: the error is shown and the
        // next window is still released.
        ShowCaughtError(error);
    }
}

void TProgramHost::SplashStep() {
    // Without help commands the step is simply skipped.
    if (m_helpCommands) {
        m_helpCommands->SplashStep();
    }
}

} // namespace ds
