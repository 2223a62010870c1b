// Choosing, previewing and replacing the project's target CPU.

#include "project/project_target_cpu.h"

#include "project/bean.h"
#include "project/bean_internal.h"
#include "project/comp.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_environment.h"
#include "project/project.h"

#include "foundation/ks_sts.h"
#include "foundation/message_box.h"

#include <optional>
#include <string>

namespace ds {

using bean_detail::TFlagGuard;

TProjectTargetCpu::TProjectTargetCpu(TProject& project) : m_project(project) {}

ICpuBean* TProjectTargetCpu::Model() const {
    if (m_cpu == nullptr) {
        return nullptr;
    }
    if (m_modelOf != m_cpu) {
        m_model = m_project.CpuModelOf(*m_cpu);
        m_modelOf = m_cpu;
    }
    return m_model;
}

void TProjectTargetCpu::Set(TComp* cpu) {
    TKS_Sts& sts = m_project.Status();
    const bool light = m_temporary != nullptr || m_preview;
    if (!light && m_cpu != nullptr) {
        const TFlagGuard guard(sts.ReallocGuard, true);
        m_project.ReleaseAllResources();
    }
    if (ICpuBean* old = m_project.TargetCpu(); old != nullptr && m_cpu != cpu) {
        old->BindToStatus(false);
    }
    m_cpu = cpu;
    ForgetModel();
    sts.TemplateRun.CpuComponent = cpu;
    ICpuBean* const model = m_project.TargetCpu();
    if (model != nullptr) {
        model->BindToStatus(true);
    }
    if (!light) {
        sts.NameAssignments.Clear();
        m_project.UpdateGlobalSymbols(true);
        const TFlagGuard guard(sts.ReallocGuard, true);
        m_project.AllocateAllResources();
    }
    m_project.RefreshAfterChange(false);
    if (!light) {
        const TFlagGuard realloc(sts.ReallocGuard, true);
        const TFlagGuard quiet(sts.TreeRefreshQuiet, true);
        m_project.AdaptBeansToTargetCpu(false);
    }
    if (auto* bean = dynamic_cast<TBean*>(cpu)) {
        (void)bean->RunChangeScriptFile(nullptr, {}, std::nullopt);
    }
    // The record follows the CPU bean's language, compiler and number formats; without a CPU
    // it has none of them.
    sts.Language =
        model != nullptr ? ProjectEnvironment().FindLanguage(model->LanguageName()) : std::nullopt;
    m_project.TargetCompilerChanged();
    if (model == nullptr) {
        sts.NumberFormats = {0, 0, 0, 0};
    } else if (const auto formats = model->GetNumberFormats()) {
        sts.NumberFormats = *formats;
    }
    // A CPU bean whose model could not be made is left as it is: there is nothing to check the
    // beans against.
    if (light || (cpu != nullptr && model == nullptr)) {
        return;
    }
    if (model != nullptr) {
        sts.SpeedModeIndex = static_cast<std::uint8_t>(TSpeedMode::None);
        (void)model->SetSpeedMode(TSpeedMode::High);
        (void)cpu->CheckRules();
    }
    // Also without a CPU: the beans' errors about the CPU just left give way to the one
    // telling that none is selected.
    (void)m_project.RecheckAll();
}

void TProjectTargetCpu::Select(TComp* cpu) {
    const auto& cpus = m_project.NodeList(2);
    for (auto it = cpus.rbegin(); it != cpus.rend(); ++it) {
        if (auto* other = dynamic_cast<TComp*>(it->get())) {
            other->SetEnabled(false);
        }
    }
    if (cpu != nullptr) {
        cpu->SetEnabled(true);
        ICpuBean* const model = m_project.CpuModelOf(*cpu);
        std::string reason;
        if (!cpu->GetEnabled() && model != nullptr && !model->InitModel(reason)) {
            (void)ShowMessageBox(INTERNAL_ERROR, "Cannot init CPU model: " + reason);
            cpu = nullptr;
        } else if (model == nullptr) {
            cpu = nullptr;
        }
    }
    TComp* const old = m_cpu;
    m_project.SetTargetCpu(cpu);
    if (old != nullptr) {
        old->ItemChanged();
    }
    if (old == m_cpu) {
        return;
    }
    m_project.Changed(m_cpu != nullptr ? "Select target CPU " + m_cpu->GetTypeName()
                                       : std::string("Deselect target CPU"));
}

void TProjectTargetCpu::SelectTemporary(TComp* cpu) {
    if (m_temporary == nullptr) {
        m_pending = m_cpu;
        m_temporary = cpu;
    }
    m_project.SetTargetCpu(cpu);
}

void TProjectTargetCpu::ApplyPending() {
    if (m_temporary == nullptr) {
        return;
    }
    m_temporary = nullptr;
    TComp* const pending = m_pending;
    if (pending != nullptr) {
        if (ICpuBean* model = m_project.CpuModelOf(*pending)) {
            model->ResourceAllRelease();
        }
    }
    m_project.SetTargetCpu(pending);
    m_pending = nullptr;
}

// The browsing bean stands in for display only: the beans keep what they hold of the own CPU.
void TProjectTargetCpu::Preview(TComp* cpu) {
    if (!m_preview) {
        m_previewOwn = m_cpu;
        m_preview = true;
    }
    m_project.SetTargetCpu(cpu);
}

void TProjectTargetCpu::EndPreview() {
    if (!m_preview) {
        return;
    }
    TComp* const own = m_previewOwn;
    // The browsing bean goes without a release: no bean of the project ever held its resources.
    Detach();
    m_previewOwn = nullptr;
    m_preview = false;
    // The beans kept what they hold of the own CPU (their timing requests among it) while the
    // preview stood in. With the own CPU the target again, setting it releases all of that on
    // both sides before it allocates anew; releasing the model's side alone would leave each
    // bean's old requests beside its new ones, which then fail against each other.
    if (own != nullptr) {
        Reattach(own);
    }
    m_project.SetTargetCpu(own);
}

void TProjectTargetCpu::Detach() {
    if (ICpuBean* model = m_project.TargetCpu()) {
        model->BindToStatus(false);
    }
    m_cpu = nullptr;
    ForgetModel();
    m_project.Status().TemplateRun.CpuComponent = nullptr;
}

void TProjectTargetCpu::Reattach(TComp* cpu) noexcept {
    m_cpu = cpu;
    m_project.Status().TemplateRun.CpuComponent = cpu;
    if (ICpuBean* model = m_project.TargetCpu()) {
        model->BindToStatus(true);
    }
}

bool TProjectTargetCpu::Admit(TComp& cpu) {
    if (m_temporary != nullptr) {
        m_pending = &cpu; // becomes the target when the temporary CPU goes
    } else if (m_preview) {
        // The own CPU decides, not the one previewed; a first one is the target after it.
        if (m_previewOwn != nullptr) {
            cpu.SetEnabled(false);
        } else {
            m_previewOwn = &cpu;
        }
    } else if (m_cpu != nullptr) {
        cpu.SetEnabled(false); // one target CPU: a second CPU bean comes in disabled
    } else {
        return true;
    }
    return false;
}

bool TProjectTargetCpu::Forget(const TComp& cpu) {
    if (&cpu == m_pending) {
        m_pending = nullptr;
    }
    if (&cpu == m_temporary) {
        m_temporary = nullptr;
    }
    if (&cpu == m_previewOwn) {
        m_previewOwn = nullptr;
    }
    return &cpu == m_cpu;
}

void TProjectTargetCpu::DropStandIns() {
    m_pending = nullptr;
    m_temporary = nullptr;
    if (m_preview) {
        Detach();
        m_previewOwn = nullptr;
        m_preview = false;
    }
}

void TProjectTargetCpu::Drop() noexcept {
    m_cpu = nullptr;
    ForgetModel();
}

} // namespace ds
