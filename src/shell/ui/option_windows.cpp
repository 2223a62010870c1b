/*
 * Connects the main window to its option dialogs. The constructor inserts the user's Help entries
 * and sets two callbacks on the main panel, through which requests for the project or CPU options
 * arrive; the destructor clears them. RunOptions shows the modal Options window and refreshes the
 * project tree afterwards.
 */
#include "shell/ui/option_windows.h"

#include "shell/options_win_presenter.h"
#include "shell/settings_files.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/options_win.h"

#include "cpu/cpu_bean.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/ui/cpu_options_win.h"
#include "environment/env_config.h"
#include "environment/ui/help_menu_qt.h"
#include "project/i_project_windows.h"
#include "project/program_options.h"
#include "project/project.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <utility>

namespace ds {

// No project, or a target that is no TCpu, counts as supported. With a CPU, a compiler without a
// description counts as unsupported, just like one whose description lacks smart generation.
bool BeanModuleSettingsSupported(const TProject* project) {
    const auto* cpu =
        project != nullptr ? dynamic_cast<const TCpu*>(project->TargetCpuBean()) : nullptr;
    if (cpu == nullptr) {
        return true;
    }
    const TCompilerDesc* desc = CompilerDescs().Description(cpu->CompilerName());
    return desc != nullptr && desc->SupportsSmartBeanCodeGen;
}

TOptionWindows::TOptionWindows(TKS_MainPanel& mainPanel, TProgramOptions& options,
                               TOpenDocument open, const TCompilerDescriptions* compilers)
    : m_mainPanel(mainPanel), m_options(options), m_open(std::move(open)), m_compilers(compilers),
      m_userHelp(LoadHelpMenu()) {
    if (QMenu* help = HelpMenu()) {
        TQtHelpMenu target(help, m_open);
        InsertHelpMenuItems(m_userHelp, target, HelpMenuFirstUserIndex);
    }
    // The model asks for the project options while it works (a generation that needs other
    // directories): Generate Code, when the user asked for it, runs after that work is done.
    m_mainPanel.showOptions = [this](TProject* project, int sheet) {
        if (RunOptions(project, sheet) == OptionsResultGenerate) {
            // The zero timer runs the lambda from the event loop, after the current call has
            // returned. With the panel as context the call is dropped if the panel goes first, and
            // the lambda captures the panel instead of this object, which may be gone by then.
            QTimer::singleShot(0, &m_mainPanel,
                               [panel = &m_mainPanel] { panel->MenuPresenter().GenerateCode(); });
        }
        m_mainPanel.RefreshEditCommands();
    };
    m_mainPanel.showCpuOptions = [this](TProject* project, TComp* cpu) {
        if (project != nullptr && m_compilers != nullptr) {
            EditCpuApplicationOptions(*project, cpu, *m_compilers, &m_mainPanel);
        }
    };
}

// Both callbacks capture this object, so they must not stay on the panel after it.
TOptionWindows::~TOptionWindows() {
    m_mainPanel.showOptions = nullptr;
    m_mainPanel.showCpuOptions = nullptr;
}

QMenu* TOptionWindows::HelpMenu() const {
    for (QAction* action : m_mainPanel.menuBar()->actions()) {
        // text() returns a copy, so removing the mnemonic mark leaves the menu's caption alone:
        // "&Help" matches "Help".
        if (action->menu() != nullptr && action->text().remove(QLatin1Char('&')) == "Help") {
            return action->menu();
        }
    }
    return nullptr;
}

int TOptionWindows::RunOptions(TProject* project, int sheet) {
    const TOptionsHomes homes{&m_options, project, BeanModuleSettingsSupported(project)};
    TOptionsWin window(homes, sheet, &m_mainPanel);
    const int result = window.exec();
    // Plain OK and OK with code generation both refresh the tree.
    if (result != OptionsResultCancel && project != nullptr) {
        // The CPU windows draw the bitmap and the beans' nodes show the names the options
        // format: their views follow the stored options.
        if (IProjectTree* tree = ProjectTreeOf(&project->Status())) {
            tree->UpdateAllItems();
        }
    }
    return result;
}

void TOptionWindows::EditHelpMenu() {
    (void)ds::EditHelpMenu(m_userHelp, HelpMenu(), m_open, &m_mainPanel);
}

} // namespace ds
