/*
 * Checks the prime table and the factorization built on it: the smallest factor with and without a
 * search limit, the growth of the table on demand, and the shared table when two threads use it.
 */
#include "devices/primes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace ds {
namespace {

TEST(Primes, SmallestFactor) {
    struct Row {
        const char* name;
        std::int64_t n;
        std::int64_t limit;
        std::int64_t expected;
    };
    // Since 91 = 7 x 13, a limit of 5 ends the search before 7 and gives 91 back as if it were
    // prime, while a limit of 7 still finds it. A limit of 0 means none, and numbers below 2 come
    // back unchanged.
    const std::vector<Row> rows = {
        {"one", 1, 0, 1},
        {"zero_has_no_factor", 0, 0, 0},
        {"negative", -6, 0, -6},
        {"two", 2, 0, 2},
        {"composite", 91, 0, 7},
        {"prime", 97, 0, 97},
        {"factor_above_limit", 91, 5, 91},
        {"factor_at_limit", 91, 7, 7},
        {"square_of_large_prime", 1000003LL * 1000003LL, 0, 1000003},
        {"near_int64_max", 9223372036854775783LL, 2, 9223372036854775783LL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TPrimes primes;
        EXPECT_EQ(primes.SmallestFactor(row.n, row.limit), row.expected);
    }
}

TEST(Primes, TableGrowsInSteps) {
    TPrimes primes;
    EXPECT_EQ(primes.Count(), 1);
    EXPECT_EQ(primes.Capacity(), 1u);
    (void)primes.SmallestFactor(91, 0);
    EXPECT_GE(primes.Count(), 4);
    // Positions count from 0: 2, 3, 5, 7.
    EXPECT_EQ(primes.Prime(3), 7);
    EXPECT_EQ(primes.Capacity(), 128u);
    // 727 is the 129th prime; 727 * 727 needs every prime up to it.
    EXPECT_EQ(primes.SmallestFactor(727 * 727, 0), 727);
    EXPECT_GE(primes.Count(), 129);
    EXPECT_EQ(primes.Prime(128), 727);
    // The 129th prime no longer fits into 128 entries, so the capacity moves on to 256.
    EXPECT_EQ(primes.Capacity(), 256u);
}

TEST(Primes, FactorizeBelowTwoGivesNothing) {
    EXPECT_TRUE(FactorizeShared(0, 0).empty());
    EXPECT_TRUE(FactorizeShared(1, 0).empty());
    EXPECT_EQ(FactorizeShared(360, 0), (std::vector<std::int64_t>{2, 2, 2, 3, 3, 5}));
    // 182 = 2 x 91, and 91 stays whole because its factor 7 lies above the limit.
    EXPECT_EQ(FactorizeShared(2 * 91, 5), (std::vector<std::int64_t>{2, 91}));
}

TEST(Primes, ConcurrentFactorizationsAgree) {
    // Both threads grow the shared table at once; the lock keeps every answer right.
    auto work = [](std::int64_t base, std::vector<std::int64_t>& wrong) {
        for (std::int64_t n = base; n < base + 3000; ++n) {
            std::int64_t product = 1;
            for (const std::int64_t p : FactorizeShared(n, 0)) {
                product *= p;
            }
            // The factors must multiply back to the number. Each thread writes to its own list,
            // which is read only after both joins, so the lists need no lock.
            if (product != n) {
                wrong.push_back(n);
            }
        }
    };
    std::vector<std::int64_t> wrongA;
    std::vector<std::int64_t> wrongB;
    std::thread a(work, 1000003, std::ref(wrongA));
    std::thread b(work, 7000001, std::ref(wrongB));
    a.join();
    b.join();
    EXPECT_TRUE(wrongA.empty());
    EXPECT_TRUE(wrongB.empty());
}

} // namespace
} // namespace ds
