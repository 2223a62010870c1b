/*
 * Keeps one unowned pointer to the registered views; while it is null, calls reach a do-nothing
 * object.
 */
#include "debugger/i_debug_views.h"

namespace ds {

namespace {

IDebugViews* g_views = nullptr;

} // namespace

IDebugViews::~IDebugViews() = default;

IDebugViews& DebugViews() {
    static TNullDebugViews standIn;
    return g_views != nullptr ? *g_views : standIn;
}

void SetDebugViews(IDebugViews* views) {
    g_views = views;
}

} // namespace ds
