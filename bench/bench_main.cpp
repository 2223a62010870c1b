// The benchmark program's entry, and a count of the heap the program holds so that benchmarks
// can report the peak memory of one run.

#include "bench_support.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace ds::bench {

namespace {
// Counted only while a THeapCount lives: asking malloc for each block's size costs every
// allocation of a timed run, which a benchmark that reports no memory must not pay. A block
// counted in and freed after the count, or the other way round, moves the figure between
// counts, never within one: only differences within a count are read.
bool g_counting = false;
std::int64_t g_current = 0;
std::int64_t g_peak = 0;
} // namespace

THeapCount::THeapCount() noexcept {
    g_counting = true;
    g_peak = g_current;
}

THeapCount::~THeapCount() {
    g_counting = false;
}

std::int64_t THeapCount::Now() const noexcept {
    return g_current;
}

std::int64_t THeapCount::Peak() const noexcept {
    return g_peak;
}

} // namespace ds::bench

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    if (ds::bench::g_counting) {
        ds::bench::g_current += static_cast<std::int64_t>(malloc_usable_size(p));
        if (ds::bench::g_current > ds::bench::g_peak) {
            ds::bench::g_peak = ds::bench::g_current;
        }
    }
    return p;
}

void operator delete(void* p) noexcept {
    if (p != nullptr) {
        if (ds::bench::g_counting) {
            ds::bench::g_current -= static_cast<std::int64_t>(malloc_usable_size(p));
        }
        std::free(p);
    }
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

// The standard library's temporary buffers (std::stable_sort) come from the nothrow form: it must
// count and free as the plain form does.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}

// Freed memory stays with the program: blocks of the 10x inputs would otherwise be mapped
// afresh on every iteration, and first touches of fresh pages would outweigh the work timed.
int main(int argc, char** argv) {
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
