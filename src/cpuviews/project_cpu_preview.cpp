/*
 * Passes the start and end of a CPU preview to the project that is current at the moment of each
 * call; without a callback or a project both do nothing.
 */
#include "cpuviews/project_cpu_preview.h"

#include "cpu/cpu_bean.h"
#include "project/project.h"

#include <utility>

namespace ds {

TProjectCpuPreview::TProjectCpuPreview(std::function<TProject*()> currentProject)
    : m_currentProject(std::move(currentProject)) {}

void TProjectCpuPreview::PreviewCpu(TCpu* cpu) {
    if (TProject* project = m_currentProject ? m_currentProject() : nullptr) {
        project->PreviewCpu(cpu);
    }
}

void TProjectCpuPreview::EndCpuPreview() {
    if (TProject* project = m_currentProject ? m_currentProject() : nullptr) {
        project->EndCpuPreview();
    }
}

} // namespace ds
