// The program: hands a project file to a running program or starts the model, creates the
// windows and runs the event loop through the main block (TProgramHost), and ends with the stop
// code as exit code.

#include "shell/program_entry.h"
#include "shell/ui/program_application.h"
#include "shell/ui/program_host.h"

#include "cpuviews/ui/cpu_view_windows.h"
#include "debugger/ui/debugger_windows.h"
#include "editor/editor_colors.h"
#include "editor/ui/editor_windows.h"
#include "foundation/data_roots.h"
#include "items/inspector_colors.h"
#include "platform/file_system.h"
#include "projectui/bean_selector_presenter.h"
#include "projectui/ui/projectui_windows.h"

#include <QGuiApplication>
#include <QString>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Catches what escapes a window's handler and shows it: no user action ends the program.
    ds::TProgramApplication application(argc, argv);
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) {
        parameters.emplace_back(argv[i]);
    }
    const ds::TDataRootInputs roots = ds::DataRootInputsFromEnvironment();
    ds::InitDataRoots(roots);
    // The user colours are registered before the settings that keep them are read.
    (void)ds::InspectorColors();
    (void)ds::SelectorTemplateColour();
    (void)ds::EditorColors();
    ds::TProgramHost host(std::move(parameters), roots);
    // Nobody sees an offscreen program's questions: it must never wait on one.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        host.SetUnattended();
    }
    // scripts/start_time.sh times the start up to the shown project.
    if (ds::GetEnv("DS_REPORT_SHOWN")) {
        host.ReportWhenShown();
    }
    // Each window family of a folder above the shell hands the host its makers; the host makes
    // the windows in the main block's order (PermanentWindowsCreationOrder).
    ds::RegisterProjectWindows(host);
    ds::RegisterEditorWindows(host);
    ds::RegisterDebuggerWindows(host);
    ds::RegisterCpuViewWindows(host);
    return ds::RunMainBlock(host);
}
