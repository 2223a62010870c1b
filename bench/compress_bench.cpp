// CRC-32 against zlib's crc32, and the LZHUF codec with zlib level 6 beside it for context, on
// 1 MB and 10 MB of C-like text.

#include "bench_support.h"

#include "foundation/lzhuf.h"
#include "foundation/my_lzh.h"

#include <zlib.h>

#include <cstdio>
#include <string>

namespace ds::bench {
namespace {

// Generated C source: repeated shapes with varying names and numbers, as generated drivers are.
std::string CText(std::size_t bytes) {
    // The loop stops at the first line that reaches the wanted size, so the text overshoots by
    // less than one line buffer. The 256 spare bytes keep the string from growing on the way.
    std::string text;
    text.reserve(bytes + 256);
    // A fixed seed gives a build the same text on every run, so its ratio and crc counters can be
    // compared from run to run.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of a generator that wraps at a power of two repeat after a few steps, so
        // bits 16 to 30 are taken, giving 0 to 32767. From the seed above the first two results
        // are 21468 and 9988: 21468 % 4 picks case 0 and 9988 % 32 is 4, so the text opens with
        // "void Bit4_Set0(void)".
        return (seed >> 16) & 0x7fffu;
    };
    char line[256];
    for (int n = 0; text.size() < bytes; ++n) {
        int len = 0;
        switch (next() % 4) {
        case 0:
            len = std::snprintf(line, sizeof line, "void Bit%u_Set%d(void)\n{\n", next() % 32, n);
            break;
        case 1:
            len = std::snprintf(line, sizeof line,
                                "  PORT%u->PDOR = (PORT%u->PDOR & ~0x%04Xu) | 0x%04Xu;\n",
                                next() % 8, next() % 8, next(), next());
            break;
        case 2:
            len = std::snprintf(line, sizeof line, "  /* %s %u */\n",
                                next() % 2 ? "Enable the interrupt of channel"
                                           : "Clear the flag of channel",
                                next() % 16);
            break;
        default:
            len = std::snprintf(line, sizeof line, "  return ERR_OK; /* %u */\n}\n\n", next());
            break;
        }
        text.append(line, std::size_t(len));
    }
    // Cuts the last line wherever the size falls, so the text is exactly as long as asked.
    text.resize(bytes);
    return text;
}

// Makes each text on first use and keeps it, so a run filtered to other benchmarks never builds
// it. Whatever is not 1 shares the second slot: a third size would need a slot of its own. With
// DS_BENCH_QUICK set, the 10 MB text is 100000 bytes.
const std::string& Input(std::size_t megabytes) {
    static std::string small, large;
    std::string& text = megabytes == 1 ? small : large;
    if (text.empty()) {
        text = CText(Scaled(megabytes * 1000000));
    }
    return text;
}

// zlib inverts the running value on entry and again on return. Inverting both here cancels that,
// so c is the raw register at the start and the result is the raw register at the end, the form in
// which Crc32 is compared.
std::uint32_t ZlibCrc(std::string_view data, std::uint32_t c) {
    return std::uint32_t(crc32(c ^ 0xFFFFFFFFu, reinterpret_cast<const Bytef*>(data.data()),
                               uInt(data.size()))) ^
           0xFFFFFFFFu;
}

std::string LzhufPack(std::string_view plain) {
    std::string out;
    LzhufEncode(plain, out);
    return out;
}

// The plain size comes from the caller, so whoever keeps a packed text must keep its plain length
// too.
std::string LzhufUnpack(std::string_view packed, std::size_t size) {
    std::string out;
    LzhufDecode(packed, size, out);
    return out;
}

std::string ZlibPack(std::string_view plain) {
    // compressBound is the most that compress2 can need, so the buffer is never too short. The
    // call then overwrites size with the length really written, and the string is trimmed to it.
    uLongf size = compressBound(uLong(plain.size()));
    std::string out(size, '\0');
    Expect(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                     reinterpret_cast<const Bytef*>(plain.data()), uLong(plain.size()), 6) == Z_OK,
           "zlib: compress2 failed");
    out.resize(size);
    return out;
}

std::string ZlibUnpack(std::string_view packed, std::size_t plainSize) {
    std::string out(plainSize, '\0');
    // In: the room in the buffer; out: the bytes unpacked. A plainSize below the real one makes
    // uncompress fail, and Expect then ends the run.
    uLongf size = plainSize;
    Expect(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(packed.data()), uLong(packed.size())) == Z_OK,
           "zlib: uncompress failed");
    out.resize(size);
    return out;
}

void RegisterCompress() {
    for (const std::size_t mb : {std::size_t(1), std::size_t(10)}) {
        const std::string size = std::to_string(mb) + "MB/";
        // Counts plain bytes for decoding as well as encoding, so all rates share one base
        // whatever the packed size.
        const auto bytes = [mb](benchmark::State& state) {
            state.SetBytesProcessed(std::int64_t(state.iterations()) *
                                    std::int64_t(Input(mb).size()));
        };
        // The second start value shows that a sum carried on from earlier data agrees too, not
        // just one begun at zero. Both CRC benchmarks call this ahead of their timed loops, since
        // a filter may leave only one of them to run.
        const auto checkCrc = [mb] {
            const std::string& text = Input(mb);
            Expect(Crc32(text) == ZlibCrc(text, 0) &&
                       Crc32(text, 0x12345678u) == ZlibCrc(text, 0x12345678u),
                   "CRC-32: the project and zlib differ");
        };
        benchmark::RegisterBenchmark(("Crc/" + size + "Project").c_str(),
                                     [=](benchmark::State& state) {
                                         checkCrc();
                                         const std::string& text = Input(mb);
                                         for (auto _ : state) {
                                             benchmark::DoNotOptimize(Crc32(text));
                                         }
                                         bytes(state);
                                     })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Crc/" + size + "Zlib").c_str(),
                                     [=](benchmark::State& state) {
                                         checkCrc();
                                         const std::string& text = Input(mb);
                                         for (auto _ : state) {
                                             benchmark::DoNotOptimize(ZlibCrc(text, 0));
                                         }
                                         bytes(state);
                                     })
            ->Unit(benchmark::kMicrosecond);

        // Each packed form is checked to give the text back before anything is timed.
        const auto packed = [mb](bool zlib) -> const std::string& {
            // One cache serves both passes of the size loop, because the lambda's static belongs
            // to its type and not to each copy. Hence the second index: without it the 10 MB text
            // would find the 1 MB packed form.
            static std::string cache[2][2];
            std::string& p = cache[zlib ? 1 : 0][mb == 1 ? 0 : 1];
            if (p.empty()) {
                const std::string& text = Input(mb);
                p = zlib ? ZlibPack(text) : LzhufPack(text);
                Expect((zlib ? ZlibUnpack(p, text.size()) : LzhufUnpack(p, text.size())) == text,
                       "LZHUF: a packed text does not unpack to itself");
            }
            return p;
        };
        for (const bool zlib : {false, true}) {
            const char* who = zlib ? "Zlib6" : "Project";
            benchmark::RegisterBenchmark(
                ("Lzhuf/Encode/" + size + who).c_str(),
                [=](benchmark::State& state) {
                    const std::string& text = Input(mb);
                    // Called for its effect: the first call packs and checks the text, which must
                    // not fall inside the timed loop.
                    packed(zlib);
                    for (auto _ : state) {
                        benchmark::DoNotOptimize(zlib ? ZlibPack(text) : LzhufPack(text));
                    }
                    bytes(state);
                    // Packed over plain, so smaller is better: 0.25 means a quarter of the size.
                    state.counters["ratio"] = double(packed(zlib).size()) / double(text.size());
                    // Lets two builds show that they write the same stream.
                    state.counters["crc"] = double(Crc32(packed(zlib)));
                })
                ->Unit(benchmark::kMillisecond);
        }
        for (const bool zlib : {false, true}) {
            const char* who = zlib ? "Zlib6" : "Project";
            benchmark::RegisterBenchmark(("Lzhuf/Decode/" + size + who).c_str(),
                                         [=](benchmark::State& state) {
                                             const std::size_t plainSize = Input(mb).size();
                                             const std::string& p = packed(zlib);
                                             for (auto _ : state) {
                                                 benchmark::DoNotOptimize(
                                                     zlib ? ZlibUnpack(p, plainSize)
                                                          : LzhufUnpack(p, plainSize));
                                             }
                                             bytes(state);
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// Initialising this constant registers the benchmarks before main starts, so main needs no list of
// them.
const bool CompressRegistered = (RegisterCompress(), true);

} // namespace
} // namespace ds::bench
