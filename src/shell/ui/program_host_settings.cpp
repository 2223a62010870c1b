/*
 * Reads the command line, then the user's settings, and ties the main panel, the desktop and the
 * services together through callbacks. The order matters: the command line may move the root of
 * the user's data, and the history, directories and defaults are read after that. The callbacks
 * run later, so they test the windows that may be absent by then.
 */
#include "shell/ui/program_host.h"

#include "shell/desktop_file.h"
#include "shell/settings_files.h"

#include "environment/env_config.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/message_box.h"
#include "foundation/user_colors.h"

#include <QRect>
#include <QTimer>

#include <optional>

namespace ds {

// Reading the line can change the root as a side effect, so the root is compared before and after;
// the services and the data files layer are touched only when it differs.
TCommandLine TProgramHost::ReadStartLine() {
    const std::string defaultRoot = UserDataRoot();
    TCommandLine line = ReadCommandLine(m_parameters);
    if (UserDataRoot() != defaultRoot) {
        m_services.SetChosenUserDataRoot(UserDataRoot());
        // The data files layer is made anew on the chosen root.
        SetDataFiles(nullptr);
    }
    for (const TCommandLineMessage& message : line.messages) {
        ShowMessageBox(message.style, message.text);
    }
    return line;
}

void TProgramHost::ConnectSettings() {
    m_services.History().Read();
    m_services.LastDirectories().Read();
    LoadRememberedDefaults();
    (void)ReadEnvironmentFile(m_services.Options(), m_services.EnvironmentContext());
    m_mainPanel->SetProjectFiles(&m_services.Files());
    m_mainPanel->onErrorWindowToFront = [this] {
        if (m_errorWin) {
            m_errorWin->show();
            m_errorWin->raise();
        }
    };
    m_mainPanel->onShowProjectWindows = [this] {
        if (m_projectWindow != nullptr) {
            m_projectWindow->show();
        }
    };
    m_services.onShowStartWindows = [this] { ShowStartWindows(); };
    m_mainPlace.Place(m_services.Desktop(), *m_mainPanel, "CpuDadarev", true);
    // Maximised, the main window keeps the place it is restored to.
    m_mainPlace.section->normalBounds = [this]() -> std::optional<TRect> {
        const QRect r = m_mainPanel->normalGeometry();
        if (r.isEmpty()) {
            return std::nullopt;
        }
        // Right and bottom are one past the last pixel: a window at 100 that is 800 wide gives
        // 900, where QRect::right() would give 899.
        return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    m_services.Desktop().Register(&m_beanManagerSection);
    m_services.Desktop().onArrange = [this] { ArrangeWindows(true); };
    m_mainPanel->onArrangeWindows = [this] { ArrangeWindows(PanelStaysLeft()); };
    m_services.onSearchManual = [this](const std::string& peripheral) {
        m_mainPanel->MenuPresenter().SearchPdfDocumentation(peripheral);
    };
    m_services.onEndProgram = [this] {
        // The close waits for the next turn of the event loop, so the code that asked for the end
        // returns first. With the panel as context, the call is dropped if the panel is destroyed
        // before it.
        QTimer::singleShot(0, m_mainPanel.get(), [this] { m_mainPanel->close(); });
    };
}

} // namespace ds
