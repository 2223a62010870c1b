/*
 * Tests the description of a memory area: its end address, its kind as decoded from a word of
 * flags, its section names and the chain of sub-areas inside it. Areas are built by a small
 * helper, changed through the methods under test and compared as values or as text. The last tests
 * work on whole vectors of areas, summing their usage under a mask of kinds and sorting them by
 * start address.
 */
#include "cpu/memory_def.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Builds an area from its parts; the texts default to empty, and an empty description is what lets
// touching sub-areas merge later.
TMemoryDef Area(std::int64_t start, std::int64_t size, std::uint16_t kind,
                std::string sections = {}, std::string description = {}) {
    TMemoryDef area;
    area.Start = start;
    area.Size = size;
    area.Kind = kind;
    area.Sections = std::move(sections);
    area.Description = std::move(description);
    return area;
}

TEST(MemoryDef, GetEndCountsSizeZeroAsOneAndRefusesOverflow) {
    EXPECT_EQ(Area(0x100, 0, 0).GetEnd(), 0x101);
    EXPECT_EQ(Area(0x100, 0x20, 0).GetEnd(), 0x120);
    // Size 0 counts as 1, so even an empty area at the highest address overflows.
    EXPECT_THROW((void)Area(std::numeric_limits<std::int64_t>::max(), 0, 0).GetEnd(),
                 std::runtime_error);
    // Max - 4 + 5 is one past the largest value, the smallest overflow a real size can cause.
    EXPECT_THROW((void)Area(std::numeric_limits<std::int64_t>::max() - 4, 5, 0).GetEnd(),
                 std::runtime_error);
}

TEST(MemoryDef, KindFollowsTheFirstMemoryBitThenTheWholeWord) {
    struct Row {
        const char* name;
        std::uint16_t flags;
        std::optional<int> kind; // nullopt: "Error in memory type"
        const char* shortName;
    };
    // The low memory bits are tried first and tolerate other bits: 0x1001 is RAM although 0x1000
    // is set too. In 0x0018 both bits 3 and 4 are set and bit 4 wins, giving kind 4. The use kinds
    // must equal the whole word, so 0x0180 and 0x1080 match nothing and raise the error.
    const Row rows[] = {
        {"external_ram", 0x1001, 0, "RAM"},
        {"eeprom_before_flash", 0x0018, 4, "EEPROM"},
        {"otp_short_name", 0x0004, 2, "ROM"},
        {"external", 0x1000, 12, "EXTERNAL"},
        {"code", 0x0080, 7, "CODE"},
        {"stack", 0x0400, 10, "STACK"},
        {"vectors", 0x0800, 11, "INT.VECTORS"},
        {"two_uses", 0x0180, std::nullopt, ""},
        {"none", 0x0000, std::nullopt, ""},
        {"use_on_external", 0x1080, std::nullopt, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TMemoryDef area = Area(0, 1, row.flags);
        if (!row.kind) {
            try {
                (void)area.GetKindIndex();
                // Reached when nothing was thrown; ADD_FAILURE records that and lets the remaining
                // rows run.
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Error in memory type");
            }
            EXPECT_THROW((void)area.GetLongName(), std::runtime_error);
            continue;
        }
        EXPECT_EQ(area.GetKindIndex(), *row.kind);
        EXPECT_EQ(area.GetShortName(), row.shortName);
    }
    EXPECT_EQ(MemoryKindInfo(11).LongName, "INTTERRUPT VECTORS");
    EXPECT_EQ(MemoryKindInfo(12).ColorName, "Memory Map - External Memory");
    EXPECT_TRUE(MemoryKindInfo(7).ColorName.empty());
}

TEST(MemoryDef, AddSectionKeepsNamesOnce) {
    struct Row {
        const char* name;
        const char* sections;
        const char* added;
        const char* expected;
    };
    // Two comparisons are at work. The whole list is compared ignoring case, so "text, data" adds
    // nothing to "TEXT, DATA". A single name must match a listed one exactly, so "DATA" is
    // appended after "data", and "dat" is not mistaken for part of "data".
    const Row rows[] = {
        {"empty_takes_name", "", "data", "data"},
        {"last_name", "text, data", "data", "text, data"},
        {"whole_list_ignoring_case", "TEXT, DATA", "text, data", "TEXT, DATA"},
        {"prefix_of_a_name", "text, data", "dat", "text, data, dat"},
        {"middle_name", "text, data, bss", "data", "text, data, bss"},
        {"empty_name", "text", "", "text"},
        {"case_differs_in_part", "text, data", "DATA", "text, data, DATA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TMemoryDef area = Area(0, 1, MemoryKind::Ram, row.sections);
        area.AddSection(row.added);
        EXPECT_EQ(area.Sections, row.expected);
    }
}

// Writes the sub-areas as start+size:kind[sections]description, numbers in decimal and a space
// after each, so one string shows order, extent and merging. A Code piece at 0x10 of size 0x18
// reads "16+24:128[...] ".
std::string Chain(const TMemoryDef& area) {
    std::string text;
    for (const TMemoryDef& p : area.SubAreas) {
        text += std::to_string(p.Start) + "+" + std::to_string(p.Size) + ":" +
                std::to_string(p.Kind) + "[" + p.Sections + "]" + p.Description + " ";
    }
    return text;
}

TEST(MemoryDef, AddSubAreaMergesTouchingPiecesWithoutDescriptions) {
    struct Row {
        const char* name;
        std::vector<TMemoryDef> pieces;
        const char* expected;
    };
    // Pieces merge when one ends where the next starts and neither has a description. Code at 0x10
    // of size 0x10 ends at 0x20, where the constants begin, giving 16+24. The merged piece stays
    // Code (128) even when the constants come first. In the third row b fills 0x10 to 0x20, so a,
    // b and c collapse into one piece of 48. Described pieces stay separate, sorted by start, and
    // of two with equal starts the later added comes first.
    const Row rows[] = {
        {"code_then_const_after",
         {Area(0x10, 0x10, MemoryKind::Code, "text"), Area(0x20, 8, MemoryKind::Const, "rodata")},
         "16+24:128[text, rodata] "},
        {"const_before_code",
         {Area(0x10, 0x10, MemoryKind::Code, "text"), Area(0x08, 8, MemoryKind::Const, "rodata")},
         "8+24:128[text, rodata] "},
        {"gap_filled_joins_successor",
         {Area(0x00, 0x10, MemoryKind::Code, "a"), Area(0x20, 0x10, MemoryKind::Data, "c"),
          Area(0x10, 0x10, MemoryKind::Code, "b")},
         "0+48:128[a, b, c] "},
        {"described_never_merge",
         {Area(0x10, 0x10, MemoryKind::Code, "", "\rx"), Area(0x20, 8, MemoryKind::Code)},
         "16+16:128[]\rx 32+8:128[] "},
        {"described_sorted_equal_start_newest_first",
         {Area(0x30, 1, MemoryKind::Data, "", "\ra"), Area(0x10, 1, MemoryKind::Data, "", "\rb"),
          Area(0x30, 2, MemoryKind::Data, "", "\rc")},
         "16+1:256[]\rb 48+2:256[]\rc 48+1:256[]\ra "},
        {"apart_pieces_stay_apart",
         {Area(0x40, 4, MemoryKind::Code), Area(0x10, 4, MemoryKind::Code)},
         "16+4:128[] 64+4:128[] "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TMemoryDef area = Area(0, 0x100, MemoryKind::Flash);
        for (const TMemoryDef& piece : row.pieces) {
            area.AddSubArea(piece);
        }
        EXPECT_EQ(Chain(area), row.expected);
    }
}

TEST(MemoryDef, SumUsageAddsToTheSumsAndReportsSubAreas) {
    std::vector<TMemoryDef> map{
        Area(0, 0x100, MemoryKind::Ram), Area(0x100, 0x40, MemoryKind::Data),
        Area(0x200, 0x10, MemoryKind::Stack), Area(0x400, 0x1000, MemoryKind::Flash)};
    std::int64_t used = 5;
    std::int64_t total = 7;
    // The mask takes Ram, Data and Stack but not Flash. Both sums start from non-zero values to
    // show that they are added to, not reset; without sub-areas nothing is used and the answer is
    // false.
    EXPECT_FALSE(SumUsage(map, 0x0501, used, total));
    EXPECT_EQ(total, 7 + 0x100 + 0x40 + 0x10);
    EXPECT_EQ(used, 5);

    map[3].AddSubArea(Area(0x400, 0x20, MemoryKind::Code));
    map[0].AddSubArea(Area(0x10, 0x8, MemoryKind::Data));
    map[0].AddSubArea(Area(0x40, 0x4, MemoryKind::Code, "", "\rx"));
    used = 0;
    total = 0;
    // Of the two sub-areas in the RAM area just the Data one fits the mask, so 0x8 is used and the
    // Code piece's 0x4 is left out.
    EXPECT_TRUE(SumUsage(map, MemoryKind::Ram | MemoryKind::Data, used, total));
    EXPECT_EQ(used, 0x8);
    used = 0;
    total = 0;
    EXPECT_TRUE(SumUsage(map, MemoryKind::Io, used, total)); // sub-areas outside the mask count
    EXPECT_EQ(total, 0);
}

TEST(MemoryDef, SortByStartKeepsTheOrderOfEqualStarts) {
    std::vector<TMemoryDef> areas{Area(5, 1, 0, "a"), Area(1, 1, 0, "b"), Area(5, 1, 0, "c"),
                                  Area(-3, 1, 0, "d"), Area(1, 1, 0, "e")};
    SortByStart(areas);
    std::string order;
    for (const TMemoryDef& a : areas) {
        order += a.Sections;
    }
    // Equal starts keep their input order, b before e and a before c, and the negative start sorts
    // first.
    EXPECT_EQ(order, "dbeac");
}

} // namespace
} // namespace ds
