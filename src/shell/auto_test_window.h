#pragma once
// The windowed half of the automatic test of projects: the configuration dialog, whose options
// are kept from run to run for the program's life, the busy state around the run, the Errors
// window brought to the front and five beeps when errors were found. The run itself is
// TProjectAutoTest's; the main window owns one TAutoTestWindowRun.

#include "shell/project_auto_test.h"

#include <string>
#include <string_view>

namespace ds {

// The dialog's purpose identifier for the remembered folder.
inline constexpr std::string_view AutoTestFolderPurpose = "TESTPRJ\\";

// The dialog's options and the run's window services.
class IAutoTestWindow {
public:
    virtual ~IAutoTestWindow();
    // Shows the dialog with the options; the user's choice in them; false on Cancel.
    virtual bool ExecuteDialog(TAutoTestOptions& options) = 0;
    // The folder remembered for the purpose; empty when none.
    [[nodiscard]] virtual std::string RememberedFolder(std::string_view purpose) const = 0;
    virtual void ShowErrorWindow() = 0;
    virtual void BeginBusy(std::string_view caption) = 0;
    virtual void EndBusy() = 0;
    virtual void Beep() = 0;
};

class TAutoTestWindowRun final {
public:
    // projectsFolder: the user data root's "Projects" folder, the first run's default.
    TAutoTestWindowRun(IAutoTestWindow& window, std::string projectsFolder);

    // The menu command: the dialog, then the run; false when the dialog or the close of the
    // current project was refused.
    bool TestAllProjects(IAutoTestProject& project, IAutoTestWaitWindow& wait);
    [[nodiscard]] const TAutoTestOptions& Options() const noexcept { return m_options; }
    // The mode field: 2 while the dialog's mode is chosen and a run goes on, 0 outside.
    [[nodiscard]] int Mode() const noexcept { return m_mode; }

private:
    IAutoTestWindow& m_window;
    TAutoTestOptions m_options;
    bool m_asked = false;
    int m_mode = 0;
};

} // namespace ds
