#pragma once
// Helpers shared by the benchmarks: input scaling, a checksum to compare outputs with, and the
// check that fails a benchmark run when the project and its reference disagree.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ds::bench {

// The heap the program's operator new hands out while this lives: the bytes held now, and the
// most held since it began, both from the same base.
class THeapCount {
public:
    THeapCount() noexcept;
    ~THeapCount();
    THeapCount(const THeapCount&) = delete;
    THeapCount& operator=(const THeapCount&) = delete;
    [[nodiscard]] std::int64_t Now() const noexcept;
    [[nodiscard]] std::int64_t Peak() const noexcept;
};

// DS_BENCH_QUICK shrinks every input a hundredfold, for the short runs under CTest.
inline std::size_t Scaled(std::size_t count) {
    static const bool quick = std::getenv("DS_BENCH_QUICK") != nullptr;
    return quick ? (count + 99) / 100 : count;
}

// FNV-1a over a sequence of byte strings; the length goes in too, so splits count.
struct TChecksum {
    std::uint64_t value = 1469598103934665603ull;
    void Add(std::string_view bytes) noexcept {
        for (const char c : bytes) {
            value = (value ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        value = (value ^ bytes.size()) * 1099511628211ull;
    }
};

// Stops the whole run: a benchmark whose output differs from its reference measures nothing.
[[noreturn]] inline void Disagree(std::string_view what) {
    std::fprintf(stderr, "benchmark check failed: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::exit(1);
}

inline void Expect(bool ok, std::string_view what) {
    if (!ok) {
        Disagree(what);
    }
}

} // namespace ds::bench
