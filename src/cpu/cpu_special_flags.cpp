/*
 * Turns the CPU database's special entries into flags and classifies priority ranges.
 * ApplyCpuSpecials splits each entry at its first equals sign and ApplySpecial matches the name;
 * the two priority tests are independent of that and depend only on their arguments.
 */
#include "cpu/cpu_special_flags.h"

#include "foundation/ascii.h"

#include <string_view>

namespace ds {

namespace {

constexpr std::string_view ManualVersionStart = "KS_SPEC_MANUAL_VERSION(";

void ApplySpecial(std::string_view name, std::string_view value, TCpuSpecialFlags& flags) {
    if (SameText(name, "KS_SPEC_ALLOW_PIN_SHARING()")) {
        flags.AllowPinSharing = value == "1";
    } else if (SameText(name, "KS_SPEC_ALLOW_INPUT_OUTPUT_SHARING()")) {
        flags.AllowInputOutputSharing = value == "1";
    } else if (SameText(name, "KS_SPEC_SEPARATE_FUNCTIONS_OF_BIT_OF_REGISTER()")) {
        // Unlike the other flags, this one is cleared only by "0"; an entry without a value leaves
        // it true.
        flags.SeparateBitFunctions = value != "0";
    } else if (SameText(name, "KS_SPEC_BIT_NUMBERS_INVERSED()")) {
        flags.BitNumbersInversed = value == "1";
    } else if (SameText(name, "KS_SPEC_NOT_BITS_GROUP_TO_BITS_IN_IO_MAP()")) {
        // The strict size test keeps the length below from wrapping around.
        // "KS_SPEC_MANUAL_VERSION(2)" has 25 characters and the prefix 23, so 25 - 23 - 1 = 1
        // character, "2", is kept.
        flags.NoBitGroupsInIoMap = value == "1";
    } else if (name.size() > ManualVersionStart.size() &&
               SameText(name.substr(0, ManualVersionStart.size()), ManualVersionStart)) {
        // The version runs up to the closing parenthesis, the name's last character.
        flags.ManualVersion = std::string(
            name.substr(ManualVersionStart.size(), name.size() - ManualVersionStart.size() - 1));
    }
}

} // namespace

void ApplyCpuSpecials(const std::vector<std::string>& specials, TCpuSpecialFlags& flags) {
    // Only this flag is reset; the others keep the caller's values unless an entry names them.
    flags.SeparateBitFunctions = true;
    // From the last: the first entry of a name has the last word.
    for (auto it = specials.rbegin(); it != specials.rend(); ++it) {
        const std::string_view line = *it;
        const std::size_t equals = line.find('=');
        const std::string_view name = line.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        ApplySpecial(name, value, flags);
    }
}

bool IsPriorityRanged(const std::vector<TPriorityRange>& globalRanges) {
    // An empty list or several ranges count as ranged too.
    return !(globalRanges.size() == 1 && globalRanges.front() == TPriorityRange{0, 1});
}

bool IsPriorityContinued(const std::vector<TPriorityRange>& globalRanges,
                         const std::vector<TPriorityRange>& interruptRanges, bool swapped) {
    if (globalRanges.size() != 1 || interruptRanges.size() != 1) {
        return false;
    }
    const TPriorityRange& global = globalRanges.front();
    const TPriorityRange& device = interruptRanges.front();
    if (swapped) {
        // Global 0..7 with device 0..6 passes: 6 + 1 = 7.
        return device.Low == global.Low && device.High + 1 == global.High;
    }
    // Global 0..7 with device 1..7 passes: 0 + 1 = 1.
    return device.High == global.High && global.Low + 1 == device.Low;
}

} // namespace ds
