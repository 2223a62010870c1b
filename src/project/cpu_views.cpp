/*
 * Hands out the registered CPU views, or a shared null object while none is registered, so callers
 * always get a usable reference.
 */
#include "project/i_cpu_views.h"

namespace ds {

ICpuViews::~ICpuViews() = default;

namespace {
TNullCpuViews NullViews;
ICpuViews* RegisteredViews = nullptr;
} // namespace

ICpuViews& CpuViews() {
    return RegisteredViews != nullptr ? *RegisteredViews : NullViews;
}

void SetCpuViews(ICpuViews* views) {
    RegisteredViews = views;
}

} // namespace ds
