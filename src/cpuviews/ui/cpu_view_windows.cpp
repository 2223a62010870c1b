#include "cpuviews/ui/cpu_view_windows.h"

#include "cpuviews/mem_map_layout.h"
#include "cpuviews/register_box.h"
#include "cpuviews/registers_control.h"
#include "cpuviews/ui/cpu_views_program.h"

#include "shell/ui/program_host.h"

namespace ds {

void RegisterCpuViewWindows(TProgramHost& host) {
    // The views' windows are made late, but the settings read at start keep their user colours:
    // a colour not registered then is neither applied nor written back.
    (void)PrphInspColors();
    (void)RegisterColors();
    (void)MemoryMapColors();
    host.SetCpuViewsMaker(MakeProgramCpuViews);
}

} // namespace ds
