#pragma once
// What the CPU database says about a CPU through the special entries of its global priority
// device, and how its priority levels are laid out. The CPU bean reads both once its model is
// loaded and keeps them for the CPU symbols and the priority items.

#include "cpu/priorities.h"

#include <string>
#include <vector>

namespace ds {

struct TCpuSpecialFlags {
    bool AllowPinSharing = false;
    bool AllowInputOutputSharing = false;
    bool SeparateBitFunctions = true;
    bool BitNumbersInversed = false;
    bool NoBitGroupsInIoMap = false;
    std::string ManualVersion;
};

// Applies the special entries "NAME(ARGUMENT)=VALUE" of the global priority device. Separate bit
// functions are assumed until an entry says otherwise; names compare ignoring case, and where a
// name occurs twice the earlier entry wins. Unknown names are passed over.
void ApplyCpuSpecials(const std::vector<std::string>& specials, TCpuSpecialFlags& flags);

// Priorities are ranged unless the only range is 0..1 (interrupts merely on or off).
[[nodiscard]] bool IsPriorityRanged(const std::vector<TPriorityRange>& globalRanges);
// The interrupt devices' single range and the global single range join into one scale: with
// swapped priorities at the top (same lowest level), else at the bottom (same highest level).
[[nodiscard]] bool IsPriorityContinued(const std::vector<TPriorityRange>& globalRanges,
                                       const std::vector<TPriorityRange>& interruptRanges,
                                       bool swapped);

} // namespace ds
