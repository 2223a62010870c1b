/*
 * Hands the host functions that create the project windows, and one that copies out the error list
 * on request.
 */
#include "projectui/ui/projectui_windows.h"

#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "projectui/ui/project_panel_program.h"

#include "foundation/ks_sts.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "shell/ui/program_host.h"

#include <string>
#include <vector>

namespace ds {

void RegisterProjectWindows(TProgramHost& host) {
    host.SetErrorWindowMaker(MakeProgramErrorWindow);
    host.SetProjectPanelMaker(MakeProgramProjectPanel);
    host.SetInspectorWindowMaker(MakeProgramInspectorWindow);
    host.SetErrorLinesSource([] {
        std::vector<std::string> lines;
        // The status is looked up at each request, not at registration; with no status or no error
        // adapter the answer is an empty list.
        const TKS_Sts* const status = CurrentStatus();
        if (status != nullptr && status->ErrorAdapter) {
            (void)status->ErrorAdapter->List().CopyLines(lines);
        }
        return lines;
    });
}

} // namespace ds
