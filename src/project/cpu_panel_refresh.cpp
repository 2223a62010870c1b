#include "project/cpu_panel_refresh.h"

#include "project/comp.h"
#include "project/cpu_other_connections.h"
#include "project/i_cpu_bean.h"
#include "project/i_cpu_views.h"
#include "project/i_project_windows.h"
#include "project/project.h"

#include "foundation/ks_sts.h"

#include <string>

namespace ds {

namespace {

constexpr std::string_view TargetCpuTitle = "Target CPU";
constexpr std::string_view CpuPreviewTitle = "CPU preview";
// EnumResources kinds: a used resource, an input pin, an output pin.
constexpr int UsedKind = 0;
constexpr int InputKind = 1;
constexpr int OutputKind = 2;
// The usage states of a free pin that the CPU bean initialises as an input or an output.
constexpr int FreeInputState = 40;
constexpr int FreeOutputState = 41;

void MarkComponent(TComp& comp, ICpuViews& views) {
    for (const int kind : {UsedKind, InputKind, OutputKind}) {
        comp.EnumResources(kind, [&views, kind](std::string_view resource, int icon) {
            views.MarkResource(resource, icon, kind);
        });
    }
}

constexpr int HighlightKind = 3;

} // namespace

void HighlightBeanResources(TComp* bean) {
    ICpuViews& views = CpuViews();
    if (!views.CpuPanelShown()) {
        return;
    }
    views.ClearHighlights();
    if (bean == nullptr) {
        return;
    }
    for (const int kind : {UsedKind, InputKind, OutputKind}) {
        bean->EnumResources(kind, [&views](std::string_view resource, int icon) {
            views.MarkResource(resource, icon, HighlightKind);
        });
    }
}

void RefreshCpuPanel(TProject& project) {
    ICpuViews& views = CpuViews();
    TComp* const cpu = project.TargetCpuBean();
    const bool preview = project.IsCpuPreview();
    const std::string_view title = preview ? CpuPreviewTitle : TargetCpuTitle;
    if (cpu == nullptr) {
        views.ClearView(title);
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
    // The CPU bean's special-signal pins carry the "OTHER" connection's icon.
    ICpuBean* const model = project.TargetCpu();
    if (model != nullptr) {
        const int otherIcon = sts.OtherConnection(TCpuOtherConnections::OtherKind).GetIconIndex();
        for (const std::string& pin : model->GetSpecialPins()) {
            views.MarkResource(pin, otherIcon, UsedKind);
        }
    }
    TComp* bean = nullptr;
    while (project.NextEnabledBean(bean)) {
        if (bean != cpu) {
            MarkComponent(*bean, views);
        }
    }
    MarkComponent(*cpu, views);
    // Free pins that the CPU bean initialises show the chosen direction with its own state.
    int direction = 0;
    if (model != nullptr && model->GetUnusedPinInit(direction)) {
        std::string pin;
        for (int n = 1; !(pin = model->GetPinName(n)).empty(); ++n) {
            const int state = model->GetDeviceUsageState(pin);
            if (state == FreeInputState || state == FreeOutputState) {
                views.MarkResource(pin, state, direction == 0 ? InputKind : OutputKind);
            }
        }
    }
    // A previewed CPU is named by its type, the project's by its name and variant.
    views.ShowPackage(std::string(title) + " [" +
                      (preview ? cpu->GetTypeName() : cpu->GetDisplayName()) + "]");
    // The bean selected in the project tree keeps its resources highlighted.
    const IProjectTree* tree = ProjectTreeOf(&project.Status());
    TPrjNode* const focused = tree != nullptr ? tree->FocusedNode() : nullptr;
    TComp* selected = dynamic_cast<TComp*>(focused);
    if (selected == nullptr && focused != nullptr) {
        selected = dynamic_cast<TComp*>(focused->DetailBean());
    }
    HighlightBeanResources(selected);
    views.EndUpdate();
    views.ApplyBackground();
}

} // namespace ds
