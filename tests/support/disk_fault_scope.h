#pragma once
// Arms the platform's disk faults for one scope of a test and disarms them at its end, also when
// an assertion leaves the test early.

#include "platform/disk_faults.h"

namespace ds::test {

class TDiskFaultScope final {
public:
    explicit TDiskFaultScope(const TDiskFaultPlan& plan) { ArmDiskFaults(plan); }
    ~TDiskFaultScope() { ArmDiskFaults(std::nullopt); }
    TDiskFaultScope(const TDiskFaultScope&) = delete;
    TDiskFaultScope& operator=(const TDiskFaultScope&) = delete;
};

// Every call of the kinds fails with the error from the first one on.
[[nodiscard]] inline TDiskFaultPlan FailingDisk(std::uint32_t kinds, int error = EIO) {
    TDiskFaultPlan plan;
    plan.at = 1;
    plan.kind = TDiskFaultPlan::TKind::FailFromThere;
    plan.error = error;
    plan.kinds = kinds;
    return plan;
}

} // namespace ds::test
