#include "project/cpu_panel_refresh.h"

#include "project/comp.h"
#include "project/cpu_other_connections.h"
#include "project/i_cpu_views.h"
#include "project/project.h"

#include "foundation/ks_sts.h"

#include <string>

namespace ds {

namespace {

constexpr std::string_view TargetCpuTitle = "Target CPU";
// EnumResources kinds: a used resource, an input pin, an output pin.
constexpr int UsedKind = 0;
constexpr int InputKind = 1;
constexpr int OutputKind = 2;

void MarkComponent(TComp& comp, ICpuViews& views) {
    for (const int kind : {UsedKind, InputKind, OutputKind}) {
        comp.EnumResources(kind, [&views, kind](std::string_view resource, int icon) {
            views.MarkResource(resource, icon, kind);
        });
    }
}

} // namespace

void RefreshCpuPanel(TProject& project) {
    ICpuViews& views = CpuViews();
    TComp* const cpu = project.TargetCpuBean();
    if (cpu == nullptr) {
        views.ClearView(TargetCpuTitle);
        views.ApplyBackground();
        return;
    }
    if (!views.CpuPanelShown()) {
        views.ClearView({});
        views.ApplyBackground();
        return;
    }
    views.BeginUpdate();
    views.ClearUsage(false);
    views.FillUsage();
    const TKS_Sts& sts = project.Status();
    for (TCpuOtherConnections* node : sts.OtherConnections) {
        if (node != &sts.OtherConnection(TCpuOtherConnections::OtherKind)) {
            MarkComponent(*node, views);
        }
    }
    TComp* bean = nullptr;
    while (project.NextEnabledBean(bean)) {
        if (bean != cpu) {
            MarkComponent(*bean, views);
        }
    }
    MarkComponent(*cpu, views);
    views.ShowPackage(std::string(TargetCpuTitle) + " [" + cpu->GetDisplayName() + "]");
    views.EndUpdate();
    views.ApplyBackground();
}

} // namespace ds
