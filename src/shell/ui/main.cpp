// The program: hands a project file to a running program or starts the model, creates the
// windows and runs the event loop through the main block (TProgramHost), and ends with the stop
// code as exit code.

#include "shell/program_entry.h"
#include "shell/ui/program_host.h"

#include "cpuviews/ui/cpu_views_program.h"
#include "debugger/ui/program_debugger_window.h"
#include "editor/editor_colors.h"
#include "editor/ui/source_editor_window.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "items/inspector_colors.h"
#include "platform/file_system.h"
#include "projectui/bean_selector_presenter.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"

#include <QApplication>
#include <QGuiApplication>
#include <QString>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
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
    ds::TProgramHost host(std::move(parameters), roots, ds::MakeProgramErrorWindow,
                          ds::MakeProgramProjectPanel);
    host.SetInspectorWindowMaker(ds::MakeProgramInspectorWindow);
    // Nobody sees an offscreen program's questions: it must never wait on one.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        host.SetUnattended();
    }
    // scripts/start_time.sh times the start up to the shown project.
    if (ds::GetEnv("DS_REPORT_SHOWN")) {
        host.ReportWhenShown();
    }
    host.SetSourceEditorMaker(ds::MakeProgramSourceEditor);
    host.SetDebuggerMaker(ds::MakeProgramDebugger);
    host.SetCpuViewsMaker(ds::MakeProgramCpuViews);
    host.SetErrorLinesSource([] {
        std::vector<std::string> lines;
        const ds::TKS_Sts* const status = ds::CurrentStatus();
        if (status != nullptr && status->ErrorAdapter) {
            (void)status->ErrorAdapter->List().CopyLines(lines);
        }
        return lines;
    });
    return ds::RunMainBlock(host);
}
