/*
 * Pins how the cache turns small reads into larger fills, when it fills again and what it does
 * when the target refuses. The fixture puts the cache over a recording target and a clock moved by
 * hand; a test enables a size, reads, and compares the list of target reads with the expected one.
 * Since the target derives its bytes from their addresses, the buffer also shows which address was
 * served.
 */
#include "debugger/target_memory_cache.h"

#include "debugger/i_target_memory.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ds {
namespace {

// Target memory whose byte at A is A's low byte, refusing reads that pass its end; it records
// every read as "address+count".
class TCacheRecordingTarget final : public ITargetMemory {
public:
    bool ReadTargetMemory(std::uint32_t address, std::uint8_t* destination,
                          std::uint32_t count) override {
        // Recorded before the check, so refused attempts show in the list as well.
        Reads.push_back(std::to_string(address) + "+" + std::to_string(count));
        // Added in 64 bits, so an address near the top of the 32-bit range cannot wrap past the
        // check.
        if (Fail || std::uint64_t{address} + count > End) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            destination[i] = static_cast<std::uint8_t>(address + i);
        }
        return true;
    }
    bool WriteTargetMemory(std::uint32_t address, const std::uint8_t* source,
                           std::uint32_t count) override {
        Written.push_back(std::to_string(address) + ":" +
                          std::string(reinterpret_cast<const char*>(source), count));
        return !Fail;
    }
    std::vector<std::string> Reads;
    std::vector<std::string> Written;
    bool Fail = false;
    std::uint64_t End = 0x100000000;
};

class TargetMemoryCacheTest : public ::testing::Test {
protected:
    TCacheRecordingTarget target;
    test::TFakeClock clock;
    // Declared after the target and the clock, which its initializer uses: members are built in
    // the order of declaration.
    TTargetMemoryCache cache{target, clock};
    std::array<std::uint8_t, 256> buffer{};
};

TEST_F(TargetMemoryCacheTest, OneFillServesReadsInsideItsRange) {
    ASSERT_TRUE(cache.EnableMemoryCache(8));
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0x100, buffer.data(), 4));
    // Ends exactly at 0x108, the end of the fill, and is still served from it.
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0x104, buffer.data(), 4));
    EXPECT_EQ(buffer[0], 0x04);
    EXPECT_EQ(target.Reads, std::vector<std::string>{"256+8"});
    // Crossing the end of the range fills again from the new address.
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0x106, buffer.data(), 4));
    EXPECT_EQ(target.Reads, (std::vector<std::string>{"256+8", "262+8"}));
    EXPECT_EQ(buffer[0], 0x06);
}

TEST_F(TargetMemoryCacheTest, AFillLivesOneSecond) {
    ASSERT_TRUE(cache.EnableMemoryCache(8));
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0x100, buffer.data(), 2));
    // At exactly 1000 the fill is still served; one more makes it stale.
    clock.Advance(1000);
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0x100, buffer.data(), 2));
    EXPECT_EQ(target.Reads.size(), 1U);
    clock.Advance(1);
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0x100, buffer.data(), 2));
    EXPECT_EQ(target.Reads.size(), 2U);
}

TEST_F(TargetMemoryCacheTest, SizeGrowsUpToHundredAndNeverShrinksWhileEnabled) {
    EXPECT_FALSE(cache.EnableMemoryCache(0));
    EXPECT_TRUE(cache.EnableMemoryCache(100));
    // A smaller size is accepted but leaves 100 in place, and 500 is cut to 100. Only disabling
    // first lets 10 take effect.
    EXPECT_TRUE(cache.EnableMemoryCache(10));
    EXPECT_EQ(cache.Size(), 100U);
    EXPECT_TRUE(cache.EnableMemoryCache(500));
    EXPECT_EQ(cache.Size(), 100U);
    cache.DisableMemoryCache();
    EXPECT_FALSE(cache.Enabled());
    EXPECT_TRUE(cache.EnableMemoryCache(10));
    EXPECT_EQ(cache.Size(), 10U);
}

TEST_F(TargetMemoryCacheTest, LargeReadsBypassTheCacheAndHugeOnesFail) {
    ASSERT_TRUE(cache.EnableMemoryCache(100));
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0, buffer.data(), 200));
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0, buffer.data(), 10)); // not from the big read
    EXPECT_EQ(target.Reads, (std::vector<std::string>{"0+200", "0+100"}));
    cache.DisableMemoryCache();
    std::vector<std::uint8_t> big(65536);
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0, big.data(), 65535));
    // A count the library cannot take must not come back as a short read of 0 bytes.
    EXPECT_FALSE(cache.ReadTargetMemoryCached(0, big.data(), 65536));
    // The refused count never reached the target, so the last entry is still the read before it.
    EXPECT_EQ(target.Reads.back(), "0+65535");
}

TEST_F(TargetMemoryCacheTest, AFailedFillLeavesTheCacheStale) {
    ASSERT_TRUE(cache.EnableMemoryCache(8));
    target.Fail = true;
    EXPECT_FALSE(cache.ReadTargetMemoryCached(0x10, buffer.data(), 4));
    // The fill of 8 bytes fails, then a read of 4 is tried and fails too. Nothing is kept, so the
    // next request has to go to the target again.
    EXPECT_EQ(target.Reads, (std::vector<std::string>{"16+8", "16+4"}));
    target.Fail = false;
    EXPECT_TRUE(cache.ReadTargetMemoryCached(0x10, buffer.data(), 4));
    EXPECT_EQ(target.Reads.size(), 3U);
    EXPECT_EQ(buffer[3], 0x13);
}

TEST_F(TargetMemoryCacheTest, AFillIsCutAtTheEndOfTheMemory) {
    // A char pointer in the last bytes of the RAM, as -O0 keeps its locals there.
    target.End = 0x900;
    ASSERT_TRUE(cache.EnableMemoryCache(100));
    bool ok = true;
    EXPECT_EQ(cache.ReadTargetWord(0x8F0, ok), 0xF1F0U);
    EXPECT_TRUE(ok);
    // From 0x8F0 to 0x900 there are 16 bytes, so 100, 50 and 25 fail and 12 fits; that fill covers
    // 0x8F0 to 0x8FB.
    EXPECT_EQ(target.Reads,
              (std::vector<std::string>{"2288+100", "2288+50", "2288+25", "2288+12"}));
    // The cut fill serves what it holds; beyond it the next fill is cut again.
    EXPECT_EQ(cache.ReadTargetWord(0x8FA, ok), 0xFBFAU);
    EXPECT_EQ(target.Reads.size(), 4U);
    EXPECT_EQ(cache.ReadTargetWord(0x8FE, ok), 0xFFFEU);
    EXPECT_TRUE(ok);
    // Only one byte is left at 0x8FF, so no cut can make a read of two succeed.
    EXPECT_FALSE(cache.ReadTargetMemoryCached(0x8FF, buffer.data(), 2));
}

TEST_F(TargetMemoryCacheTest, TypedAccessIsLittleEndian) {
    ASSERT_TRUE(cache.EnableMemoryCache(8));
    bool ok = true;
    EXPECT_EQ(cache.ReadTargetByte(0x21, ok), 0x21U);
    EXPECT_EQ(cache.ReadTargetWord(0x21, ok), 0x2221U);
    EXPECT_EQ(cache.ReadTargetWord24(0x21, ok), 0x232221U);
    EXPECT_EQ(cache.ReadTargetLong(0x21, ok), 0x24232221U);
    EXPECT_TRUE(ok);
    target.Fail = true;
    // The fill at 0x21 still holds these bytes, so with the cache on the failing target would not
    // be asked.
    cache.DisableMemoryCache();
    (void)cache.ReadTargetLong(0x21, ok);
    EXPECT_FALSE(ok);
    ok = false;
    target.Fail = false;
    (void)cache.ReadTargetByte(0x21, ok);
    EXPECT_FALSE(ok); // a good read never sets the flag again

    // Low byte first: 0x41, 0x42 and 0x43 arrive as ABC at address 64. The empty write below
    // succeeds with a null source and is not recorded.
    EXPECT_TRUE(cache.WriteTargetWord24(0x40, 0x434241));
    EXPECT_TRUE(cache.WriteTargetMemoryChecked(0x50, nullptr, 0));
    EXPECT_EQ(target.Written, std::vector<std::string>{"64:ABC"});
}

} // namespace
} // namespace ds
