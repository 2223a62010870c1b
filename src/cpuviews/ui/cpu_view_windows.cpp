#include "cpuviews/ui/cpu_view_windows.h"

#include "cpuviews/ui/cpu_views_program.h"

#include "shell/ui/program_host.h"

namespace ds {

void RegisterCpuViewWindows(TProgramHost& host) {
    host.SetCpuViewsMaker(MakeProgramCpuViews);
}

} // namespace ds
