/*
 * Checks how textual special entries are turned into CPU flags and how priority ranges are
 * classified. The first test applies entry lists to a flags object and reads the fields back, so
 * the object's state before the call is part of the case. The second runs a table of global and
 * device ranges through two independent predicates. Neither needs a chip, a project or a fixture.
 */
#include "cpu/cpu_special_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

TEST(CpuSpecialFlags, ReadsTheEntriesOfTheGlobalPriorityDevice) {
    TCpuSpecialFlags flags;
    // Cleared on purpose: no entry below names this flag, yet it is expected to be true, so the
    // call itself must restore the default.
    flags.SeparateBitFunctions = false;
    ApplyCpuSpecials({"ks_spec_allow_pin_sharing()=1", "KS_SPEC_ALLOW_INPUT_OUTPUT_SHARING()=2",
                      "KS_SPEC_BIT_NUMBERS_INVERSED()=1", "KS_SPEC_MANUAL_VERSION(DS4000)=0",
                      "KS_SPEC_NOT_BITS_GROUP_TO_BITS_IN_IO_MAP()=1", "KS_SPEC_OTHER()=1"},
                     flags);
    EXPECT_TRUE(flags.AllowPinSharing); // names ignore case
    // The value 2 does not switch the flag on, while 1 does for its neighbours.
    EXPECT_FALSE(flags.AllowInputOutputSharing);
    EXPECT_TRUE(flags.SeparateBitFunctions);
    EXPECT_TRUE(flags.BitNumbersInversed);
    EXPECT_TRUE(flags.NoBitGroupsInIoMap);
    EXPECT_EQ(flags.ManualVersion, "DS4000");

    // Scanned from the last, so the first of two entries decides.
    TCpuSpecialFlags twice;
    ApplyCpuSpecials({"KS_SPEC_SEPARATE_FUNCTIONS_OF_BIT_OF_REGISTER()=0",
                      "KS_SPEC_SEPARATE_FUNCTIONS_OF_BIT_OF_REGISTER()=1",
                      "KS_SPEC_MANUAL_VERSION(A)=0", "KS_SPEC_MANUAL_VERSION(B)=0"},
                     twice);
    EXPECT_FALSE(twice.SeparateBitFunctions);
    EXPECT_EQ(twice.ManualVersion, "A");

    // The version prefix is 23 characters; a bare prefix carries no version.
    TCpuSpecialFlags bare;
    ApplyCpuSpecials({"KS_SPEC_MANUAL_VERSION(=0", "KS_SPEC_MANUAL_VERSION()=0"}, bare);
    EXPECT_EQ(bare.ManualVersion, "");
    // The S stands where the prefix has its opening parenthesis, so the entry does not match and X
    // is not taken.
    ApplyCpuSpecials({"KS_SPEC_MANUAL_VERSIONS(X)=0"}, bare);
    EXPECT_EQ(bare.ManualVersion, "");
}

TEST(CpuSpecialFlags, TellsRangedAndContinuedPriorities) {
    struct TRow {
        const char* name;
        std::vector<TPriorityRange> global;
        std::vector<TPriorityRange> device;
        bool swapped;
        bool ranged;
        bool continued;
    };
    // A single global range 0..1 is the one row that is not ranged; even an empty list counts as
    // ranged. Continued takes one global range with the device covering all but its end value: for
    // 0..7 that is 1..7, or 0..6 when swapped.
    const TRow rows[] = {
        {"on_off_only", {{0, 1}}, {{1, 1}}, false, false, true},
        {"two_ranges", {{0, 1}, {2, 3}}, {{1, 3}}, false, true, false},
        {"joined_at_the_bottom", {{0, 7}}, {{1, 7}}, false, true, true},
        {"joined_at_the_top", {{0, 7}}, {{0, 6}}, true, true, true},
        {"not_joined", {{0, 7}}, {{2, 7}}, false, true, false},
        {"swapped_but_joined_below", {{0, 7}}, {{1, 7}}, true, true, false},
        {"no_device_range", {{0, 3}}, {}, false, true, false},
        {"no_global_range", {}, {{0, 3}}, false, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsPriorityRanged(row.global), row.ranged);
        EXPECT_EQ(IsPriorityContinued(row.global, row.device, row.swapped), row.continued);
    }
}

} // namespace
} // namespace ds
