/*
 * Checks TMyLZH, a buffer that compresses and expands data, together with Crc32 and
 * IsCompressedFile. Data enters through AddInput, AppendStream or LoadFromFile, passes through
 * Compress or Decompress, and is read back with Output, ReadOutput or SaveRangeToFile. The CRC
 * trailer is added before Compress, so it is compressed with the data and counted in the header's
 * size, and it is checked after Decompress. Compressed and Expand keep that order, with a new
 * object for each call.
 */
#include "foundation/my_lzh.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace ds {
namespace {

std::string Compressed(std::string_view payload, bool withCrc) {
    TMyLZH lzh;
    lzh.AddInput(payload);
    if (withCrc) {
        lzh.AppendCrc();
    }
    lzh.Compress();
    return lzh.Output();
}

// The decompressed output; crcOk tells whether the trailer checked out.
std::string Expand(std::string_view buffer, bool& crcOk) {
    TMyLZH lzh;
    lzh.AddInput(buffer);
    lzh.Decompress();
    // A matching CRC takes the four trailer bytes off the output, so the check has to run before
    // Output is copied. After a mismatch they stay.
    crcOk = lzh.CheckCrc();
    return lzh.Output();
}

// The text must match in full. A call that returns is recorded as a failure, and an exception that
// is not a runtime_error passes on to GoogleTest.
void LzhExpectThrowsText(const std::function<void()>& f, std::string_view text) {
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string_view(e.what()), text);
    }
}

TEST(MyLZH, CrcOfAbcIsTheStoredTrailer) {
    EXPECT_EQ(Crc32("abc"), 0xCA6598D0u);
    TMyLZH lzh;
    lzh.AddInput("abc");
    lzh.AppendCrc();
    // The CRC is stored low byte first: 0xCA6598D0 becomes D0 98 65 CA. In that order the CRC over
    // data and trailer together comes to 0.
    EXPECT_EQ(lzh.Input(), std::string("abc\xD0\x98\x65\xCA"));
    EXPECT_EQ(Crc32(lzh.Input()), 0u);
}

TEST(MyLZH, CrcOfFullBlockLengthsIsReal) {
    // Starting from 0, zero bytes leave the CRC at 0, so the result here comes from the final x
    // alone.
    const std::string block(65536 * 2, '\0');
    EXPECT_NE(Crc32(block + "x"), 0u);
    EXPECT_NE(Crc32(std::string(65536, 'z')), 0u);
}

// The CRC folds many bytes per step: every length, alignment and split of the input must give
// what the bit-by-bit definition gives.
TEST(MyLZH, CrcMatchesTheBitwiseDefinitionAtEveryLengthAndSplit) {
    const auto bitwise = [](std::string_view bytes, std::uint32_t crc) {
        for (const char b : bytes) {
            crc ^= static_cast<unsigned char>(b);
            for (int k = 0; k < 8; ++k) {
                crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
            }
        }
        return crc;
    };
    std::string data;
    for (int i = 0; i < 300; ++i) {
        data += static_cast<char>((i * 151 + 7) & 0xff);
    }
    for (std::size_t offset = 0; offset < 8; ++offset) {
        for (std::size_t length = 0; offset + length <= 40; ++length) {
            const std::string_view piece = std::string_view(data).substr(offset, length);
            // The seed is not 0, to show that a passed CRC is carried on; at length 0 it must come
            // back unchanged.
            ASSERT_EQ(Crc32(piece, 0x12345678u), bitwise(piece, 0x12345678u))
                << offset << " " << length;
        }
    }
    const std::string_view all(data);
    // The splits run from 0 to 299: the first has an empty front part, the last leaves one byte
    // for the second call.
    for (std::size_t split = 0; split <= all.size(); split += 13) {
        EXPECT_EQ(Crc32(all.substr(split), Crc32(all.substr(0, split))), bitwise(all, 0));
    }
}

struct LzhRoundTripRow {
    const char* name;
    std::string payload;
};

TEST(MyLZH, RoundTripsWithCrcTrailer) {
    std::string large;
    for (std::uint32_t i = 0; i < 400000; ++i) {
        // The first term repeats every 251 bytes and the second alters it every 1000, so there is
        // repetition to find but no single pattern throughout.
        large.push_back(static_cast<char>((i * 7919u) % 251u ^ (i / 1000u)));
    }
    const LzhRoundTripRow rows[] = {
        {"empty", ""},
        {"short", "abc"},
        {"text", "FileName=Drivers\\Timer.drv\r\nFileName=Drivers\\Timer.drv\r\n"},
        {"large", large},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string buffer = Compressed(row.payload, true);
        ASSERT_GE(buffer.size(), 8u);
        EXPECT_EQ(buffer.substr(0, 4), "KSlz");
        // The size is stored low byte first. The top byte is made unsigned before its shift, as
        // from 0x80 on it would reach the sign bit of an int.
        const std::uint32_t size = std::uint8_t(buffer[4]) | std::uint8_t(buffer[5]) << 8 |
                                   std::uint8_t(buffer[6]) << 16 |
                                   std::uint32_t(std::uint8_t(buffer[7])) << 24;
        EXPECT_EQ(size, row.payload.size() + 4);
        bool crcOk = false;
        EXPECT_EQ(Expand(buffer, crcOk), row.payload);
        EXPECT_TRUE(crcOk);
    }
}

TEST(MyLZH, EmptyInputIsJustTheHeader) {
    // The length is given because of the zero bytes: without it the string would end after KSlz.
    EXPECT_EQ(Compressed("", false), std::string("KSlz\0\0\0\0", 8));
    bool crcOk = true;
    EXPECT_EQ(Expand(std::string("KSlz\0\0\0\0", 8), crcOk), "");
    EXPECT_FALSE(crcOk); // no trailer to check
}

TEST(MyLZH, DamagedBuffersFailCleanly) {
    std::string payload;
    for (int i = 0; i < 5000; ++i) {
        payload += std::to_string(i * 31 % 977) + ",";
    }
    const std::string good = Compressed(payload, true);

    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
    bool crcOk = true;
    const std::string damaged = Expand(flipped, crcOk);
    EXPECT_FALSE(crcOk);
    EXPECT_EQ(damaged.size(), payload.size() + 4); // decoded to the stated size, trailer kept

    // The comma operator lets Expand finish before crcOk is read.
    EXPECT_FALSE((Expand(good.substr(0, good.size() - 3), crcOk), crcOk)); // truncated stream

    std::string lastByte = good;
    lastByte.back() = static_cast<char>(lastByte.back() ^ 0xff);
    EXPECT_FALSE((Expand(lastByte, crcOk), crcOk));

    LzhExpectThrowsText([&] { Expand("KSLZ" + good.substr(4), crcOk); }, "bad identification");
    LzhExpectThrowsText([&] { Expand("KSl", crcOk); }, "bad identification");
    // A header that states 4 GB for a few stream bytes is refused before allocating.
    LzhExpectThrowsText([&] { Expand(std::string("KSlz\xff\xff\xff\xff\x12\x34", 10), crcOk); },
                        "Compressed data are corrupted, bad size");
}

TEST(MyLZH, DecompressLimitYieldsOnlyThePrefix) {
    std::string payload;
    for (int i = 0; i < 50000; ++i) {
        payload.push_back(static_cast<char>('A' + i % 23));
    }
    TMyLZH lzh;
    lzh.AddInput(Compressed(payload, true));
    // The header states 50004 bytes, but decoding stops at the limit, well before the trailer, so
    // no CRC can be checked here.
    lzh.Decompress(16384);
    EXPECT_EQ(lzh.Output(), payload.substr(0, 16384));
}

TEST(MyLZH, OutputRangesAreChecked) {
    TMyLZH lzh;
    lzh.AddInput(Compressed("twelve bytes", false));
    lzh.Decompress();
    ASSERT_EQ(lzh.Output().size(), 12u);
    // 7 + 5 ends exactly at byte 12 and is allowed, as is an empty range at the end; 10 + 5 is
    // refused.
    EXPECT_EQ(lzh.ReadOutput(7, 5), "bytes");
    EXPECT_EQ(lzh.ReadOutput(12, 0), "");
    LzhExpectThrowsText([&] { (void)lzh.ReadOutput(10, 5); }, "too long");

    const test::TTestFolder dir;
    LzhExpectThrowsText([&] { lzh.SaveRangeToFile(dir.File("x.bin"), 10, 5); },
                        "size out of length");
    lzh.SaveRangeToFile(dir.File("none.bin"), 3, 0);
    EXPECT_FALSE(FileExists(dir.File("none.bin")));
    lzh.SaveRangeToFile(dir.File("part.bin"), 0, 6);
    EXPECT_EQ(dir.Read("part.bin"), "twelve");
}

TEST(MyLZH, AppendStreamTakesTheRestFromItsPosition) {
    struct Row {
        const char* name;
        std::size_t position;
        std::int64_t limit;
        const char* input; // nullptr: "error during read"
        std::size_t positionAfter;
    };
    const Row rows[] = {
        {"all_from_start", 0, -1, "header+body", 11},
        {"rest_from_position", 7, -1, "body", 11},
        {"limited", 7, 2, "bo", 9},
        {"limit_beyond_end", 7, 100, "body", 11},
        {"at_end", 11, -1, "", 11},
        {"past_end", 12, -1, nullptr, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TMyLZH lzh;
        // AppendStream moves the position past what it took, so each row works on a copy. From 7
        // with limit 2 it takes "bo" and stops at 9; when it throws, the position stays.
        std::size_t position = row.position;
        if (row.input == nullptr) {
            LzhExpectThrowsText([&] { lzh.AppendStream("header+body", position, row.limit); },
                                "error during read");
        } else {
            lzh.AppendStream("header+body", position, row.limit);
            EXPECT_EQ(lzh.Input(), row.input);
        }
        EXPECT_EQ(position, row.positionAfter);
    }
}

TEST(MyLZH, FilesRoundTripAndAreRecognised) {
    const test::TTestFolder dir;
    TMyLZH writer;
    writer.AddInput("payload in a file");
    writer.AppendCrc();
    writer.Compress();
    writer.SaveRangeToFile(dir.File("a.KSupd"), 0, writer.Output().size());
    EXPECT_TRUE(IsCompressedFile(dir.File("a.KSupd")));

    TMyLZH reader;
    reader.LoadFromFile(dir.File("a.KSupd"));
    reader.Decompress();
    ASSERT_TRUE(reader.CheckCrc());
    EXPECT_EQ(reader.Output(), "payload in a file");

    TMyLZH head;
    head.LoadFromFile(dir.File("a.KSupd"), 6);
    // 0x15 is 21, seventeen characters plus four CRC bytes. Loading stopped after six bytes,
    // halfway through the size.
    EXPECT_EQ(head.Input(), std::string("KSlz\x15\0", 6));

    dir.Write("plain.txt", "Plain text without the magic");
    // This file and the next have the right tag. Here no stream follows the header, although one
    // byte is stated; in the next, the top size byte 0x80 makes the size negative as a signed
    // 32-bit number.
    dir.Write("short.bin", std::string("KSlz\x01\0\0\0", 8));
    dir.Write("negative.bin", std::string("KSlz\0\0\0\x80xyz", 11));
    EXPECT_FALSE(IsCompressedFile(dir.File("plain.txt")));
    EXPECT_FALSE(IsCompressedFile(dir.File("short.bin")));
    EXPECT_FALSE(IsCompressedFile(dir.File("negative.bin")));
    EXPECT_FALSE(IsCompressedFile(dir.File("missing.bin")));
    EXPECT_THROW(head.LoadFromFile(dir.File("missing.bin")), std::runtime_error);
}

} // namespace
} // namespace ds
