/*
 * Factorises numbers by trial division against an ascending prime list that lengthens itself
 * during a search. Both searches walk the list from 2 and, on reaching its last entry, call
 * Extend, which tests candidates against the list itself. The table does no locking of its own;
 * FactorizeShared takes the shared lock around each search.
 */
#include "devices/primes.h"

namespace ds {

namespace {

constexpr std::size_t GrowthStep = 128;

// p * p > q without overflow for positive p and q.
bool SquareExceeds(std::int64_t p, std::int64_t q) noexcept {
    // The rounded-down quotient still decides exactly: p = 3, q = 9 gives 3 > 3, false, so 9 is
    // tested by 3; q = 8 gives 3 > 2, true.
    return p > q / p;
}

} // namespace

TPrimes::TPrimes() : m_primes{2}, m_count(1) {}

std::int64_t TPrimes::SmallestFactor(std::int64_t n, std::int64_t limit) {
    // A number below 2 has no prime factor; answering it unchanged keeps a caller's "divide by
    // the factor" step from dividing by zero.
    if (n < 2) {
        return n;
    }
    for (std::int32_t i = 0;; ++i) {
        const std::int64_t p = m_primes[static_cast<std::size_t>(i)];
        if (p >= n || (limit > 0 && p > limit) || SquareExceeds(p, n)) {
            return n;
        }
        if (n % p == 0) {
            return p;
        }
        // Growing before the step to i + 1 keeps the index within the filled entries; the spare
        // ones hold zero, and n % 0 is undefined.
        if (i + 1 >= m_count) {
            Extend();
        }
    }
}

std::optional<std::int64_t> TPrimes::BoundedSmallestFactor(std::int64_t n) {
    if (n < 2) {
        return n;
    }
    for (std::int32_t i = 0;; ++i) {
        const std::int64_t p = m_primes[static_cast<std::size_t>(i)];
        if (p >= n || SquareExceeds(p, n)) {
            return n;
        }
        if (n % p == 0) {
            return p;
        }
        if (i + 1 >= m_count) {
            // Checked only before growth, so this search adds at most one prime above the bound;
            // primes already present are tried whatever their size.
            if (p > MaxTablePrime) {
                return std::nullopt;
            }
            Extend();
        }
    }
}

bool TPrimes::IsPrimeByTable(std::int64_t q) const noexcept {
    for (std::int32_t i = 0; i < m_count; ++i) {
        const std::int64_t p = m_primes[static_cast<std::size_t>(i)];
        if (p >= q || SquareExceeds(p, q)) {
            return true;
        }
        if (q % p == 0) {
            return false;
        }
    }
    return true;
}

void TPrimes::Extend() {
    std::int64_t q = m_primes[static_cast<std::size_t>(m_count - 1)] + 1;
    // The test is exact because the list holds all primes below q without a gap.
    while (!IsPrimeByTable(q)) {
        ++q;
    }
    if (static_cast<std::size_t>(m_count) == m_primes.size()) {
        // Rounds up to the next multiple of 128: size 1 becomes 128, 128 becomes 256.
        m_primes.resize((m_primes.size() + GrowthStep) / GrowthStep * GrowthStep);
    }
    m_primes[static_cast<std::size_t>(m_count)] = q;
    ++m_count;
}

TPrimes& SharedPrimes() {
    static TPrimes primes;
    return primes;
}

std::mutex& PrimesLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::int64_t> FactorizeShared(std::int64_t n, std::int64_t limit) {
    std::vector<std::int64_t> factors;
    while (n >= 2) {
        std::int64_t p = 0;
        {
            const std::lock_guard<std::mutex> guard(PrimesLock());
            p = SharedPrimes().SmallestFactor(n, limit);
        }
        factors.push_back(p);
        // Reaches 1 once p equals n: 12 yields 2, 2, 3. With limit 5, 77 comes back whole as a
        // single entry.
        n /= p;
    }
    return factors;
}

} // namespace ds
