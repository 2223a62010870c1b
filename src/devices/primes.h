#pragma once
// A table of primes that grows on demand and answers the smallest prime factor of a number.
// The timing solvers split divider values into factors with the one shared table, under its
// lock; every call that may grow the table is made with the lock held.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace ds {

// The largest prime a search without limit grows the table to: 2^20, so that every number
// below 2^40 is factorised in full with at most 82,026 primes kept.
inline constexpr std::int64_t MaxTablePrime = std::int64_t{1} << 20;

class TPrimes {
public:
    // A new table holds the single prime 2.
    TPrimes();

    // The smallest prime factor p of n, with p not above limit when limit is positive; n itself
    // when there is no such factor (n prime, every factor above the limit, or n below 2, which
    // has no factors). Grows the table as needed.
    [[nodiscard]] std::int64_t SmallestFactor(std::int64_t n, std::int64_t limit);
    // The smallest prime factor of n as SmallestFactor without a limit answers it, when the
    // table needs no prime beyond MaxTablePrime to decide; nullopt for a number without a factor
    // up to the bound that lies above its square (its smallest factor, or its being prime,
    // would take a table up to its square root).
    [[nodiscard]] std::optional<std::int64_t> BoundedSmallestFactor(std::int64_t n);
    // No prime of the table below q with a square not above q divides q.
    [[nodiscard]] bool IsPrimeByTable(std::int64_t q) const noexcept;

    [[nodiscard]] std::int32_t Count() const noexcept { return m_count; }
    // The length of the prime array, grown in steps of 128 entries.
    [[nodiscard]] std::size_t Capacity() const noexcept { return m_primes.size(); }
    [[nodiscard]] std::int64_t Prime(std::int32_t i) const { return m_primes.at(i); }

private:
    void Extend();

    std::vector<std::int64_t> m_primes;
    std::int32_t m_count = 0;
};

// The table shared by the whole program, and the lock that every use of it holds.
[[nodiscard]] TPrimes& SharedPrimes();
[[nodiscard]] std::mutex& PrimesLock();

// The prime factors of n in ascending order (factors above a positive limit stay unsplit in
// the last entry), each SmallestFactor call made under the shared lock. A number below 2 has no
// factors and gives an empty list.
[[nodiscard]] std::vector<std::int64_t> FactorizeShared(std::int64_t n, std::int64_t limit);

} // namespace ds
