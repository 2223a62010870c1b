#include "devices/cascade_search.h"

#include "devices/primes.h"
#include "devices/timing_solver_internal.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace ds {

namespace {

constexpr std::int64_t CacheFrom = 4294967296;
constexpr std::size_t MaxCacheEntries = 32768;
constexpr std::int64_t MaxCandidateStep = 1024;
constexpr std::size_t MaxFactors = 128;
// The interval, in counts, from which large prime factors are approximated: wider on the first
// candidate, where the exact count is still possible.
constexpr TExtended SplitSpanFirst = 256;
constexpr TExtended SplitSpanLater = 32;

// The packed result depends on the whole search, not on the count alone: the stage count and
// maximum fix the base, the ratio and the interval decide which neighbour is admissible.
using TCacheKey = std::tuple<std::int64_t, int, std::int64_t, TExtended, TExtended, TExtended>;
std::unique_ptr<std::map<TCacheKey, std::int64_t>>& CascadeCache() {
    static std::unique_ptr<std::map<TCacheKey, std::int64_t>> cache;
    return cache;
}

std::int64_t Sign64(std::int64_t x) noexcept {
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

// The stages as digits in base b, stage 1 lowest; 0 when the number leaves the 64-bit range.
std::int64_t Pack(const std::vector<std::int64_t>& stages, std::int64_t base) {
    std::int64_t p = 0;
    for (auto it = stages.rbegin(); it != stages.rend(); ++it) {
        if (p > (CountSaturation - *it) / base) {
            return 0;
        }
        p = p * base + *it;
    }
    return p;
}

// For the positive factors of a count.
std::int64_t SaturatingMultiply(std::int64_t a, std::int64_t b) noexcept {
    return b > 0 && a > CountSaturation / b ? CountSaturation : a * b;
}

class TChainSearch {
public:
    TChainSearch(int stages, std::int64_t stageMax, TExtended t, TExtended low, TExtended high)
        : m_stages(stages), m_max(stageMax), m_base(stageMax + 1), m_t(t), m_low(low),
          m_high(high) {}

    std::int64_t Run(std::int64_t c);

private:
    bool Fits() const { return !m_factors.empty() && m_factors.back() <= m_base; }
    bool SplitLargeFactors();
    std::optional<std::pair<std::int64_t, std::int64_t>> BestPair(std::int64_t factor) const;
    bool PackFactors(std::vector<std::int64_t>& stages);
    TExtended SpanInCounts() const { return (m_high - m_low) / m_t; }

    int m_stages;
    std::int64_t m_max;
    std::int64_t m_base;
    TExtended m_t;
    TExtended m_low;
    TExtended m_high;
    std::vector<std::int64_t> m_factors;
};

// The pair (s, t), s and t not above the base, whose product comes nearest to the factor.
std::optional<std::pair<std::int64_t, std::int64_t>>
TChainSearch::BestPair(std::int64_t factor) const {
    std::int64_t bestError = m_max;
    std::optional<std::pair<std::int64_t, std::int64_t>> best;
    for (std::int64_t t = std::max<std::int64_t>(1, m_max - 63); t <= m_base; ++t) {
        const std::optional<std::int64_t> s =
            NearestCount(static_cast<TExtended>(factor) / static_cast<TExtended>(t));
        if (!s || *s > CountSaturation / t) {
            continue;
        }
        const std::int64_t error = std::llabs(factor - *s * t);
        if (error < bestError) {
            bestError = error;
            best = std::pair{*s, t};
        }
    }
    if (best && best->first > m_base) {
        best.reset();
        bestError = m_max;
    }
    for (int j = 1; j <= 31; ++j) {
        const std::int64_t power = std::int64_t{1} << j;
        for (const std::int64_t m : {j >= 8 ? power / 3 : std::int64_t{0}, power}) {
            if (m < 1 || m > m_base) {
                continue;
            }
            const std::optional<std::int64_t> w =
                NearestCount(static_cast<TExtended>(factor) / static_cast<TExtended>(m));
            if (!w || *w > m_base) {
                continue;
            }
            const std::int64_t error = std::llabs(factor - m * *w);
            if (error < bestError) {
                bestError = error;
                best = std::pair{*w, m};
            }
        }
    }
    return best;
}

// Replaces every factor above the base by an approximating pair; true when the approximated
// product still gives an admissible time.
bool TChainSearch::SplitLargeFactors() {
    std::int64_t product = 1;
    for (std::size_t i = 0; i < m_factors.size(); ++i) {
        if (m_factors[i] > m_base) {
            const auto pair = BestPair(m_factors[i]);
            if (!pair || m_factors.size() >= MaxFactors) {
                return false;
            }
            m_factors[i] = pair->first;
            m_factors.push_back(pair->second);
        }
        product = SaturatingMultiply(product, m_factors[i]);
    }
    const TExtended time = static_cast<TExtended>(product) * m_t;
    return m_low <= time && time <= m_high;
}

// Fills the stages from the largest factors down; false when more stages would be needed.
bool TChainSearch::PackFactors(std::vector<std::int64_t>& stages) {
    std::vector<std::int64_t> left = m_factors;
    std::size_t k = 0;
    while (!left.empty()) {
        if (k >= stages.size()) {
            return false;
        }
        std::int64_t stage = left.back();
        left.pop_back();
        while (!left.empty() && stage * left.back() <= m_base) {
            stage *= left.back();
            left.pop_back();
        }
        bool merged = true;
        while (merged && !left.empty() && stage <= m_base / 2) {
            merged = false;
            for (std::size_t j = left.size() - 1; j-- > 0;) {
                if (stage * left[j] <= m_base) {
                    stage *= left[j];
                    left.erase(left.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
        stages[k++] = stage;
    }
    return true;
}

std::int64_t TChainSearch::Run(std::int64_t c) {
    std::int64_t delta = 0;
    while (true) {
        std::vector<std::int64_t> stages(static_cast<std::size_t>(m_stages), 1);
        bool ok = false;
        if (delta == 0) {
            m_factors = FactorizeShared(c, m_base);
            ok = Fits();
            delta = 1;
            if (!ok && SpanInCounts() > SplitSpanFirst) {
                ok = SplitLargeFactors();
            }
        }
        while (!ok) {
            if (std::llabs(delta) > MaxCandidateStep) {
                return 0;
            }
            if (delta > 0 && c > CountCeiling - delta) {
                return 0;
            }
            c += delta;
            if (static_cast<TExtended>(c) * m_t > m_high) {
                delta = -(std::llabs(delta) + 1) * Sign64(delta);
                continue;
            }
            // A count below 1 has no stage values; with a lower bound of 0 or less the walk
            // would otherwise go on through 0 and the negative counts.
            if (c < 1 || static_cast<TExtended>(c) * m_t < m_low) {
                return 0;
            }
            m_factors = FactorizeShared(c, m_base);
            ok = Fits();
            if (!ok && SpanInCounts() > SplitSpanLater) {
                ok = SplitLargeFactors();
            }
            delta = -(std::llabs(delta) + 1) * Sign64(delta);
        }
        if (!PackFactors(stages)) {
            continue;
        }
        for (std::int64_t& stage : stages) {
            if (stage == m_base) {
                stage = 0;
            }
        }
        return Pack(stages, m_base);
    }
}

} // namespace

std::int64_t ChainSearch(int stages, TExtended v, std::int64_t c, TExtended t, TExtended low,
                         TExtended high, std::int64_t stageMax) {
    (void)v;
    // A count below 1 would pack like a full stage, a time the count cannot give.
    if (stages < 1 || stages > MaxCascadeStages || stageMax < 1 || c < 1) {
        return 0;
    }
    const std::int64_t base = stageMax + 1;
    std::vector<std::int64_t> digits(static_cast<std::size_t>(stages), 1);
    if (c <= stageMax) {
        digits.front() = c;
        return Pack(digits, base);
    }
    if (c == base) {
        digits.front() = 0;
        return Pack(digits, base);
    }
    auto& cache = CascadeCache();
    const TCacheKey key{c, stages, stageMax, t, low, high};
    if (c > CacheFrom && cache) {
        if (const auto it = cache->find(key); it != cache->end()) {
            return it->second;
        }
    }
    const std::int64_t p = TChainSearch(stages, stageMax, t, low, high).Run(c);
    if (c > CacheFrom && cache && cache->size() < MaxCacheEntries) {
        cache->emplace(key, p);
    }
    return p;
}

void InitCascadeCache() {
    CascadeCache() = std::make_unique<std::map<TCacheKey, std::int64_t>>();
}

void DoneCascadeCache() {
    CascadeCache().reset();
}

std::size_t CascadeCacheSize() {
    return CascadeCache() ? CascadeCache()->size() : 0;
}

} // namespace ds
