#pragma once
// The CPU Types Overview's preview shown by the current project: a browsed variant becomes the
// project's displayed CPU until the preview ends.

#include "cpuviews/cpu_variants_presenter.h"

#include <functional>

namespace ds {

class TProject;

class TProjectCpuPreview final : public ICpuPreview {
public:
    // currentProject answers the project of the current status record (nullptr: none).
    explicit TProjectCpuPreview(std::function<TProject*()> currentProject);

    void PreviewCpu(TCpu* cpu) override;
    void EndCpuPreview() override;

private:
    std::function<TProject*()> m_currentProject;
};

} // namespace ds
