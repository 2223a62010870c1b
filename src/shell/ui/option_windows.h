#pragma once
// The main window's option dialogs: the Options window (both tabs), the user's entries of the
// Help menu (read at start-up, inserted from index 7, edited by the Help Menu Editor) and the
// dialogs of the project's configurations. Made by the program host with the main window and
// released before it.

#include "environment/help_menu.h"
#include "shell/desktop_file.h"

#include <functional>
#include <string>

class QMenu;
class QWidget;

namespace ds {

class TCompilerDescriptions;
class TKS_MainPanel;
class TProject;
struct TProgramOptions;

// The bean-module settings are offered unless the project's target compiler refuses them.
[[nodiscard]] bool BeanModuleSettingsSupported(const TProject* project);

class TOptionWindows final {
public:
    using TOpenDocument = std::function<void(const std::string& command)>;

    // Reads "KS_Help.mnu" into the main window's Help menu and answers the main window's
    // requests for the Options window.
    // compilers: the installation's compiler descriptions (nullptr: no application options).
    TOptionWindows(TKS_MainPanel& mainPanel, TProgramOptions& options, TOpenDocument open,
                   const TCompilerDescriptions* compilers = nullptr);
    ~TOptionWindows();
    TOptionWindows(const TOptionWindows&) = delete;
    TOptionWindows& operator=(const TOptionWindows&) = delete;

    // The Options window on the project (nullptr: none), sheet 1 the project tab; the modal
    // result (1 OK, 2 Cancel, 8 OK and generate code now, which the caller then runs). After
    // OK the project tree shows its items again.
    int RunOptions(TProject* project, int sheet);
    // The Help menu command "Help Menu Setup".
    void EditHelpMenu();
    [[nodiscard]] const THelpMenu& UserHelp() const { return m_userHelp; }
    // The main window's Help menu; nullptr when it has none.
    [[nodiscard]] QMenu* HelpMenu() const;

private:
    TKS_MainPanel& m_mainPanel;
    TProgramOptions& m_options;
    TOpenDocument m_open;
    const TCompilerDescriptions* m_compilers;
    THelpMenu m_userHelp;
};

} // namespace ds
