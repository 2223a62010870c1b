#include "foundation/lzhuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace ds {
namespace {

// Deterministic bytes of limited variety, so the coder finds matches of every length.
std::string MixedBytes(std::size_t size, std::uint32_t seed) {
    std::string out;
    out.reserve(size);
    std::uint32_t x = seed;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        const unsigned kind = (x >> 16) % 4;
        if (kind == 0 && out.size() > 100) {
            const std::size_t back = 1 + (x >> 8) % std::min<std::size_t>(out.size(), 5000);
            const std::size_t len = 1 + (x >> 3) % 80;
            for (std::size_t k = 0; k < len && out.size() < size; ++k) {
                out.push_back(out[out.size() - back]);
            }
        } else if (kind == 1) {
            out.push_back(static_cast<char>(x >> 24));
        } else {
            out.push_back(static_cast<char>('a' + (x >> 20) % 6));
        }
    }
    return out;
}

std::string NoiseBytes(std::size_t size) {
    std::string out;
    std::uint32_t x = 2463534242u;
    while (out.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out.push_back(static_cast<char>(x));
    }
    return out;
}

std::string RoundTrip(const std::string& plain) {
    std::string stream;
    LzhufEncode(plain, stream);
    EXPECT_LE(plain.size(), LzhufMaxPlainSize(stream.size()));
    std::string back;
    LzhufDecode(stream, plain.size(), back);
    return back;
}

struct RoundTripRow {
    const char* name;
    std::string plain;
};

TEST(Lzhuf, RoundTripsEveryKindOfInput) {
    std::string allBytes;
    for (int i = 0; i < 256; ++i) {
        allBytes.push_back(static_cast<char>(i));
    }
    const RoundTripRow rows[] = {
        {"one_byte", "a"},
        {"blanks_match_the_prefilled_ring", std::string(200, ' ')},
        {"longest_matches", std::string(100000, 'x')},
        {"all_byte_values", allBytes + allBytes},
        {"text", "[PACKAGE INDEX]\r\nFileCount=2\r\nFileName=Config\\KS\\KS.cfg\r\n"},
        {"mixed_wraps_ring_and_rescales_tree", MixedBytes(300000, 7)},
        {"incompressible", NoiseBytes(70000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RoundTrip(row.plain), row.plain);
    }
}

TEST(Lzhuf, EmptyInputGivesEmptyStream) {
    std::string stream;
    LzhufEncode("", stream);
    EXPECT_TRUE(stream.empty());
}

// The first symbol of a fresh tree: 'a' (97) sits nine levels deep, path 111101101 from the
// root, padded with zero bits. This pins the tree layout and the bit order of the stream.
TEST(Lzhuf, CodesFirstLiteralByTheInitialTree) {
    std::string stream;
    LzhufEncode("a", stream);
    EXPECT_EQ(stream, std::string("\xF6\x80"));
}

// Streams with matches, so the position codes, the match lengths and the blank-filled ring are
// pinned too: buffers written by earlier versions of the program must keep decoding.
TEST(Lzhuf, CodesMatchesAsExistingBuffersHoldThem) {
    struct Row {
        const char* name;
        std::string plain;
        std::string stream;
    };
    const Row rows[] = {
        {"blanks_match_the_prefilled_ring", std::string(200, ' '),
         std::string("\xC5\x1D\xE2\x80\x30\x80\x27\x40\x00", 9)},
        {"repeat_of_earlier_text", "abcabcabcabc", std::string("\xF6\xFB\xBD\xF2\x40\x20")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string stream;
        LzhufEncode(row.plain, stream);
        EXPECT_EQ(stream, row.stream);
        std::string back;
        LzhufDecode(row.stream, row.plain.size(), back);
        EXPECT_EQ(back, row.plain);
    }
}

TEST(Lzhuf, DecodesExactlyTheStatedSize) {
    const std::string plain(5000, 'q');
    std::string stream;
    LzhufEncode(plain, stream);
    std::string part;
    LzhufDecode(stream, 4097, part); // stops inside a match
    EXPECT_EQ(part, plain.substr(0, 4097));
}

TEST(Lzhuf, TruncatedStreamStillYieldsStatedSize) {
    const std::string plain = MixedBytes(20000, 3);
    std::string stream;
    LzhufEncode(plain, stream);
    std::string back;
    const std::string cut = stream.substr(0, stream.size() / 2);
    LzhufDecode(cut, plain.size(), back);
    EXPECT_EQ(back.size(), plain.size());
    EXPECT_NE(back, plain);
    // Past the end every bit reads as 0, exactly as if zero bytes followed; the decoded bytes
    // are appended to what the output already holds.
    std::string padded = "kept";
    LzhufDecode(cut + std::string(stream.size(), '\0'), plain.size(), padded);
    EXPECT_EQ(padded, "kept" + back);
}

} // namespace
} // namespace ds
