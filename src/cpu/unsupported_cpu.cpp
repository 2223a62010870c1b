#include "cpu/unsupported_cpu.h"

#include "devices/value_interval_set.h"
#include "project/bean.h"
#include "project/comp.h"

namespace ds {

TUnsupportedCpu::TUnsupportedCpu(TKS_Sts* owner, std::string_view requestedCpu)
    : TCpu(CompKindUnsupported, owner, requestedCpu) {
    // A placeholder: no description is opened, so none of the item steps of a CPU bean run.
    (void)LoadDescription();
    // Its kind is one of its own, not a CPU kind, yet it stands for the project's CPU bean.
    SetDescription(UnsupportedCpuDescription);
    SetEnabled(false);
}

TUnsupportedCpu::~TUnsupportedCpu() = default;

void TUnsupportedCpu::SetEnabled(bool enable) {
    // No model is tried: the one that could not be made would turn every enabling into a
    // disabling and the saved project would lose its target CPU.
    TBean::SetEnabled(enable);
}

std::unique_ptr<TValueIntervalSet>
TUnsupportedCpu::EvaluateDeviceTiming(std::string_view, const TDeviceFeatureSet&, std::int64_t,
                                      std::int64_t, std::int64_t, std::int64_t, double) {
    return nullptr;
}

std::unique_ptr<TValueIntervalSet>
TUnsupportedCpu::EvaluateDeviceTimingEx(std::string_view, const TDeviceFeatureSet&,
                                        const std::array<std::int64_t, 7>&) {
    return nullptr;
}

} // namespace ds
