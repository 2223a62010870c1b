#include "project/i_cpu_views.h"

namespace ds {

ICpuViews::~ICpuViews() = default;

namespace {
TNullCpuViews NullViews;
ICpuViews* Registered = nullptr;
} // namespace

ICpuViews& CpuViews() {
    return Registered != nullptr ? *Registered : NullViews;
}

void SetCpuViews(ICpuViews* views) {
    Registered = views;
}

} // namespace ds
