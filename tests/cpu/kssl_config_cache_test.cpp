#include "cpu/kssl_config_cache.h"

#include "support/test_data_roots.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// One module name in two families names two files; each family gets its own text.
TEST(KsslConfigCache, KeepsEachFamilysModuleApart) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("KSSL/AVR/Config/Timer.kssl", "avr timer\n");
    roots.WriteInstalled("KSSL/HCS08/Config/Timer.kssl", "hcs08 timer\n");
    TKsslConfigCache cache;
    EXPECT_EQ(cache.LoadKsslConfig("AVR", "Timer"), "avr timer\n");
    EXPECT_EQ(cache.LoadKsslConfig("HCS08", "Timer"), "hcs08 timer\n");
    EXPECT_EQ(cache.LoadKsslConfig("avr", "TIMER"), "avr timer\n");
    EXPECT_EQ(cache.LoadKsslConfig("AVR", "Serial"), std::nullopt);
    // Read once for the run: a file written later is not seen.
    roots.WriteInstalled("KSSL/AVR/Config/Serial.kssl", "late\n");
    EXPECT_EQ(cache.LoadKsslConfig("AVR", "Serial"), std::nullopt);
    roots.WriteInstalled("KSSL/AVR/Config/Timer.kssl", "changed\n");
    EXPECT_EQ(cache.LoadKsslConfig("AVR", "Timer"), "avr timer\n");
}

} // namespace
} // namespace ds
