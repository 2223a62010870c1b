#include "cpu/kssl_config_cache.h"

#include "support/test_data_roots.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// One module name in two families names two files; each family gets its own text.
TEST(KsslConfigCache, KeepsEachFamilysModuleApart) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("KSSL/Davez/Config/Timer.kssl", "davez timer\n");
    roots.WriteInstalled("KSSL/KXS08/Config/Timer.kssl", "kxs08 timer\n");
    TKsslConfigCache cache;
    EXPECT_EQ(cache.LoadKsslConfig("Davez", "Timer"), "davez timer\n");
    EXPECT_EQ(cache.LoadKsslConfig("KXS08", "Timer"), "kxs08 timer\n");
    EXPECT_EQ(cache.LoadKsslConfig("davez", "TIMER"), "davez timer\n");
    EXPECT_EQ(cache.LoadKsslConfig("Davez", "Serial"), std::nullopt);
    // Read once for the run: a file written later is not seen.
    roots.WriteInstalled("KSSL/Davez/Config/Serial.kssl", "late\n");
    EXPECT_EQ(cache.LoadKsslConfig("Davez", "Serial"), std::nullopt);
    roots.WriteInstalled("KSSL/Davez/Config/Timer.kssl", "changed\n");
    EXPECT_EQ(cache.LoadKsslConfig("Davez", "Timer"), "davez timer\n");
}

} // namespace
} // namespace ds
