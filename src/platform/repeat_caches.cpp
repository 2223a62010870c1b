/*
 * Counts the living TRepeatCachesOff objects; the caches are on while the count is 0.
 */
#include "platform/repeat_caches.h"

namespace ds {

namespace {
int g_offDepth = 0;
} // namespace

bool RepeatCachesOn() noexcept {
    return g_offDepth == 0;
}

TRepeatCachesOff::TRepeatCachesOff() noexcept {
    ++g_offDepth;
}

TRepeatCachesOff::~TRepeatCachesOff() {
    --g_offDepth;
}

} // namespace ds
