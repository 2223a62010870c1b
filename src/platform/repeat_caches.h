#pragma once
// The caches that spare the system repeated work within one run (folder listings, read templates
// and descriptions, the walk of a project's beans) answer exactly what the uncached work would.
// They can be switched off for a scope, so that a benchmark or a test compares both runs.

namespace ds {

// True unless a TRepeatCachesOff is alive.
[[nodiscard]] bool RepeatCachesOn() noexcept;

// Switches the repeat caches off while it lives (main thread; nestable).
class TRepeatCachesOff final {
public:
    TRepeatCachesOff() noexcept;
    ~TRepeatCachesOff();
    TRepeatCachesOff(const TRepeatCachesOff&) = delete;
    TRepeatCachesOff& operator=(const TRepeatCachesOff&) = delete;
};

} // namespace ds
