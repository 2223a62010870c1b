/*
 * Checks the reader that takes typed values from the lines of a CPU model, and the small sorted
 * name table. A TReadList walks through its lines in order, each read uses up one or more of them,
 * and optional blocks are recognised by a marker line. A failed read throws an error with a line
 * number, and the tests compare the exact text. The free parse functions for hexadecimal numbers
 * and feature words return an empty optional instead.
 */
#include "devices/read_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Feeds the reader from memory, so no file is needed. The path does not show up in the error texts
// expected below.
TReadList Reader(std::vector<std::string> lines) {
    return TReadList("CPUs\\Test.dat", std::move(lines));
}

std::string ReadError(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    // A text no reader error has, so a read that wrongly succeeds fails the comparison visibly.
    return "(no error)";
}

TEST(ReadList, ParsesHexadecimalForms) {
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::uint64_t> expected;
    };
    // The closing H is required in either case, and up to 16 digits count once leading zeros are
    // dropped. The only negative form is -1, which stands for all 64 bits set.
    const std::vector<Row> rows = {
        {"upper", "0FFH", 255},
        {"lower", "0ffh", 255},
        {"leading_zeros", "000000FFH", 255},
        {"minus_one", "-1", ~std::uint64_t{0}},
        {"sixteen_digits", "FFFFFFFFFFFFFFFFH", ~std::uint64_t{0}},
        {"zeros_then_sixteen", "00FFFFFFFFFFFFFFFFH", ~std::uint64_t{0}},
        {"zero", "0H", 0},
        {"no_h", "FF", std::nullopt},
        {"h_alone", "H", std::nullopt},
        {"seventeen_digits", "1FFFFFFFFFFFFFFFFH", std::nullopt},
        {"bad_digit", "0FGH", std::nullopt},
        {"minus_two", "-2", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseHex64(row.text), row.expected);
    }
}

TEST(ReadList, ParsesFeatureLines) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<TDeviceFeatureSet> expected;
    };
    // NONE ends the line, so the PORT behind it is ignored. Several blanks may separate two words,
    // but a blank with no word after it makes the whole line invalid.
    const std::vector<Row> rows = {
        {"none_ends_line", "TIMER NONE PORT", TDeviceFeatureSet{FeatTIMER}},
        {"none_alone", "NONE", TDeviceFeatureSet{}},
        {"empty", "", TDeviceFeatureSet{}},
        {"lower_case", "timer", TDeviceFeatureSet{FeatTIMER}},
        {"two_blanks_between", "TIMER  PORT", TDeviceFeatureSet{FeatTIMER, FeatPORT}},
        {"trailing_blank", "TIMER ", std::nullopt},
        {"blank_alone", " ", std::nullopt},
        {"unknown", "TIMER BOGUS", std::nullopt},
        {"word_over_500", std::string(501, 'A'), std::nullopt},
        {"last_keyword", "PDFSEARCH", TDeviceFeatureSet{175}},
        {"first_keyword", "ABUS", TDeviceFeatureSet{64}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ParseDatabaseFeatures(row.text), row.expected);
    }
}

TEST(ReadList, ReadsValueKinds) {
    // The reads below must follow the order of these lines; adding a line in the middle shifts
    // each value after it.
    TReadList r = Reader({"4294967295", "-5", "2.5", "1.25", "-", "-", "rw", "W", "P'PTAD'1000H",
                          "1000H", "-1", "-3", "-2", "12", "9223372036854775807"});
    EXPECT_EQ(r.ReadCardinal(), 4294967295u);
    EXPECT_EQ(r.ReadInt32(), -5);
    // A half is rounded away from zero here: 2.5 becomes 3, not the even 2.
    EXPECT_EQ(r.ReadRoundedReal(), 3);
    EXPECT_DOUBLE_EQ(r.ReadDouble(), 1.25);
    // ReadText takes a lone dash as an empty text, while ReadLine in the next step returns the
    // same dash unchanged.
    EXPECT_EQ(r.ReadText(), "");
    EXPECT_EQ(r.ReadLine(), "-");
    EXPECT_EQ(r.ReadAccess(), (TDeviceFeatureSet{FeatR, FeatW}));
    EXPECT_EQ(r.ReadAccess(), TDeviceFeatureSet{FeatW});
    const TPrefixedAddress prefixed = r.ReadPrefixedHex();
    EXPECT_EQ(prefixed.Prefix, "PTAD");
    EXPECT_EQ(prefixed.Address, 4096);
    const TPrefixedAddress plain = r.ReadPrefixedHex();
    EXPECT_EQ(plain.Prefix, "");
    EXPECT_EQ(plain.Address, 4096);
    // The kinds do not follow the order of the numbers: -1 gives kind 1, -3 gives 2 and -2 gives
    // 3, each with value 0. Other numbers, such as 12, are kind 0 and keep their value.
    const std::vector<std::pair<int, std::int64_t>> resets = {{1, 0}, {2, 0}, {3, 0}, {0, 12}};
    for (const auto& [kind, value] : resets) {
        const TResetValue reset = r.ReadResetValue();
        EXPECT_EQ(reset.Kind, kind);
        EXPECT_EQ(reset.Value, value);
    }
    EXPECT_EQ(r.ReadInt64(), 9223372036854775807);
}

TEST(ReadList, RegisterWithoutNameHasAllAddressBits) {
    // ReadRegister expects the address before the name, ReadNamedRegister the name before the
    // address. In both orders a dash for the name discards the address 25H and gives -1.
    TReadList r = Reader({"25H", "-", "-", "25H", "26H", "PORTX", "..@VM", "0FH"});
    EXPECT_EQ(r.ReadRegister().Address, -1);
    EXPECT_EQ(r.ReadNamedRegister().Address, -1);
    const TDeviceRegister named = r.ReadRegister();
    EXPECT_EQ(named.Address, 0x26);
    EXPECT_EQ(named.Name, "PORTX");
    EXPECT_EQ(named.ValidityMask, 15);
}

TEST(ReadList, ErrorCursorNamesTheLine) {
    struct Row {
        const char* name;
        std::vector<std::string> lines;
        std::function<void(TReadList&)> read;
        std::string expected;
    };
    // The number in the message counts lines from 0. Most reads report the line they failed on,
    // but header, prefix and reset errors come after the cursor has moved on and name the line
    // after it. Lines starting with two dashes are skipped yet still counted. The two count limits
    // fail on 501 itself, before any entry is read, since otherwise the missing entries would give
    // the EOF text.
    const std::vector<Row> rows = {
        {"bad_hex_is_its_line",
         {"1", "FF"},
         [](TReadList& r) { (void)r.ReadWord(), (void)r.ReadHex64(); },
         "Cannot load CPU model (1)"},
        {"bad_features_is_its_line",
         {"--", "TIMER "},
         [](TReadList& r) { (void)r.ReadFeatures(); },
         "Cannot load CPU model (1)"},
        {"single_out_of_range",
         {"1e39"},
         [](TReadList& r) { (void)r.ReadSingle(); },
         "Cannot load CPU model (0)"},
        {"cardinal_too_big",
         {"4294967296"},
         [](TReadList& r) { (void)r.ReadCardinal(); },
         "Cannot load CPU model (0)"},
        {"cardinal_sign",
         {"+1"},
         [](TReadList& r) { (void)r.ReadCardinal(); },
         "Cannot load CPU model (0)"},
        {"cardinal_minus",
         {"-1"},
         [](TReadList& r) { (void)r.ReadCardinal(); },
         "Cannot load CPU model (0)"},
        {"cardinal_eleven_digits",
         {"00000000001"},
         [](TReadList& r) { (void)r.ReadCardinal(); },
         "Cannot load CPU model (0)"},
        {"dash_is_no_number",
         {"-"},
         [](TReadList& r) { (void)r.ReadInt32(); },
         "Cannot load CPU model (0)"},
        {"bad_access",
         {"RR"},
         [](TReadList& r) { (void)r.ReadAccess(); },
         "Cannot load CPU model (0)"},
        {"header_is_line_after",
         {"", "[PIN"},
         [](TReadList& r) { (void)r.ReadHeader(); },
         "Cannot load CPU model (2) - header corrupted"},
        {"prefix_without_address",
         {"P'PTAD'"},
         [](TReadList& r) { (void)r.ReadPrefixedHex(); },
         "Cannot load CPU model (1)"},
        {"reset_minus_five",
         {"-5"},
         [](TReadList& r) { (void)r.ReadResetValue(); },
         "Cannot load CPU model (1)"},
        {"reset_minus_zero",
         {"-0"},
         [](TReadList& r) { (void)r.ReadResetValue(); },
         "Cannot load CPU model (1)"},
        {"eof_is_line_count",
         {"1", "--"},
         [](TReadList& r) { (void)r.ReadWord(), (void)r.ReadText(); },
         "Cannot load CPU model (2)EOF not expected"},
        {"too_many_special_registers",
         {"..@specialRegisters", "501"},
         [](TReadList& r) { (void)r.ReadSpecialRegisters(); },
         "Cannot load CPU model (1)"},
        {"too_many_ranges",
         {"501"},
         [](TReadList& r) { (void)r.ReadRangeList(); },
         "Cannot load CPU model (0)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh reader, so the cursor starts at 0 again.
        TReadList r = Reader(row.lines);
        EXPECT_EQ(ReadError([&] { row.read(r); }), row.expected);
    }
}

TEST(ReadList, OptionalBlockIsAbsentAtTheEnd) {
    TReadList r = Reader({"..@VM", "-- c", "..@vm"});
    // A match uses up the marker line. A mismatch leaves it in place, which is why ReadLine can
    // still return it below.
    EXPECT_TRUE(r.HasValidityMask());
    EXPECT_FALSE(r.HasValidityMask()); // block names compare exactly
    EXPECT_EQ(r.ReadLine(), "..@vm");
    // At the end of the list a missing optional block is simply absent, not an EOF error.
    EXPECT_FALSE(r.HasSpecialRegisters());
    EXPECT_TRUE(r.ReadSpecialRegisters().empty());
}

TEST(ReadList, ReadsSpecialRegistersWithOptionalMask) {
    // Each entry has a name, an address, a mask only if the marker stands before it, and a role.
    // The second entry goes without the mask, and its dash gives an empty role.
    TReadList r =
        Reader({"..@specialRegisters", "2", "A", "10H", "..@VM", "3H", "RoleA", "B", "-1", "-"});
    const std::vector<TSpecialRegister> regs = r.ReadSpecialRegisters();
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_EQ(regs[0].ValidityMask, 3);
    EXPECT_EQ(regs[0].Role, "RoleA");
    EXPECT_EQ(regs[1].Address, -1);
    EXPECT_EQ(regs[1].Role, "");
}

TEST(Table, KeepsNamesInByteOrder) {
    TTable table;
    EXPECT_TRUE(table.Add("PIN", 1));
    EXPECT_TRUE(table.Add("PORT-8", 2));
    EXPECT_TRUE(table.Add("CCF-16", 3));
    EXPECT_EQ(table.IndexOf("PIN"), 1);
    EXPECT_EQ(table.IndexOf("PORT-8"), 2);
    EXPECT_EQ(table.IndexOf("CCF-16"), 3);
    EXPECT_EQ(table.IndexOf("ccf-16"), -1);
    // NameAt goes by sorted position, while IndexOf returns the number passed to Add: CCF-16 was
    // added last with number 3 and stands at position 0.
    EXPECT_EQ(table.NameAt(0), "CCF-16");
    // An equal name goes in front of the one already there.
    EXPECT_TRUE(table.Add("PIN", 9));
    EXPECT_EQ(table.NameAt(1), "PIN");
}

TEST(Table, RefusesA26thName) {
    TTable table;
    // Fills the table to its limit with S100 to S124, numbered 1 to 25.
    for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(table.Add("S" + std::to_string(100 + i), static_cast<std::uint16_t>(i + 1)));
    }
    // The refused name must leave no trace: the count stays 25 and the names already there are
    // still found.
    EXPECT_FALSE(table.Add("S999", 26));
    EXPECT_EQ(table.Count(), 25u);
    EXPECT_EQ(table.IndexOf("S999"), -1);
    EXPECT_EQ(table.IndexOf("S124"), 25);
}

} // namespace
} // namespace ds
