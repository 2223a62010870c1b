/*
 * Checks the symbols formed from a time or from a number of ticks. The first test runs a table of
 * option combinations and compares the complete set of names and values, the second covers
 * numbered symbols, a missing clock and the conversion of ticks.
 */
#include "cpu/time_symbols.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ds {
namespace {

namespace Opt = TimeSymbolOption;

// Turns the rows into a map, so the comparison ignores their order but still fails on a missing or
// an extra symbol.
std::map<std::string, std::string> Symbols(const TSymbolDefs& defs) {
    std::map<std::string, std::string> m;
    for (const auto& row : defs.Rows) {
        m[row.Name] = row.Value;
    }
    return m;
}

struct TTimeRow {
    const char* name;
    std::uint16_t options;
    // In microseconds; a negative time is unknown and gives undef.
    TExtended time;
    std::map<std::string, std::string> expected;
};

TEST(TimeSymbols, FormsTimesAndFrequencies) {
    // In the scaled rows the value is TR / 256^TE: 1000 us gives 1000 * 256^2 = 65536000 with
    // exponent 2, and 0.001 s gives 0.001 * 256^5, rounded to 1099511628. For frequencies the time
    // is a period, so 4 us is 0.25 MHz, printed as 0, or 250 kHz.
    const TTimeRow rows[] = {
        {"halves_to_even", Opt::PlainTime, 1.5L, {{"T_us", "2"}, {"T_ms", "0"}, {"T_s", "0"}}},
        {"halves_to_even_down", Opt::PlainTime, 2.5L, {{"T_us", "2"}, {"T_ms", "0"}, {"T_s", "0"}}},
        {"truncated",
         Opt::PlainTime | Opt::Truncate,
         1.5L,
         {{"T_us", "1"}, {"T_ms", "0"}, {"T_s", "0"}}},
        {"rounded_up",
         Opt::PlainTime | Opt::RoundUp,
         1.5L,
         {{"T_us", "2"}, {"T_ms", "1"}, {"T_s", "1"}}},
        {"mantissa_exponent",
         Opt::ScaledTime,
         1000,
         {{"TR_us", "65536000"},
          {"TE_us", "2"},
          {"TR_ms", "16777216"},
          {"TE_ms", "3"},
          {"TR_s", "1099511628"},
          {"TE_s", "5"}}},
        {"zero_gives_exponent_six",
         Opt::ScaledFrequency,
         0,
         {{"TR_MHz", "0"},
          {"TE_MHz", "6"},
          {"TR_kHz", "0"},
          {"TE_kHz", "6"},
          {"TR_Hz", "0"},
          {"TE_Hz", "6"}}},
        {"too_big",
         Opt::PlainTime | Opt::ScaledTime | Opt::Rate,
         3e6L,
         {{"T_us", "3000000"},
          {"TR_us", "768000000"},
          {"TE_us", "1"},
          {"T_ms", "toobig"},
          {"TR_ms", "toobig"},
          {"TE_ms", "toobig"},
          {"T_s", "toobig"},
          {"TR_s", "toobig"},
          {"TE_s", "toobig"}}},
        {"frequency_and_real",
         Opt::PlainFrequency | Opt::Real,
         4,
         {{"T_MHz", "0"}, {"T_kHz", "250"}, {"T_Hz", "250000"}, {"T_real", "0.0000040"}}},
        {"unknown_time",
         Opt::PlainTime | Opt::Real,
         -1,
         {{"T_us", "undef"}, {"T_ms", "undef"}, {"T_s", "undef"}, {"T_real", "undef"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Index -1 with the flag false leaves the names without a number.
        const TSymbolDefs defs = TimeValueSymbols(-1, false, row.options, "T", row.time);
        EXPECT_FALSE(defs.AsList);
        EXPECT_EQ(Symbols(defs), row.expected);
    }
}

TEST(TimeSymbols, NumbersListSymbolsAndKeepsTicksWithoutAClock) {
    const TSymbolDefs listed = TimeValueSymbols(2, false, Opt::PlainTime, "T", 3);
    EXPECT_TRUE(listed.AsList);
    EXPECT_EQ(listed.Rows.front(), (TSymbolDef{"T2_us", "3"}));
    // Index 0 is numbered just when the flag is true; with false the next line gets the plain
    // T_us.
    EXPECT_EQ(TimeValueSymbols(0, true, Opt::PlainTime, "T", 3).Rows.front().Name, "T0_us");
    EXPECT_EQ(TimeValueSymbols(0, false, Opt::PlainTime, "T", 3).Rows.front().Name, "T_us");

    // A clock of 0 leaves the times undefined, but the tick count needs no clock and is kept.
    const TSymbolDefs noClock = TicksSymbols(-1, false, Opt::Ticks | Opt::PlainTime, "T", 10, 0, 1);
    EXPECT_EQ(Symbols(noClock), (std::map<std::string, std::string>{{"T_ticks", "10"},
                                                                    {"T_ticksR", "10"},
                                                                    {"T_us", "undef"},
                                                                    {"T_ms", "undef"},
                                                                    {"T_s", "undef"}}));
    // 32 ticks at 16 MHz last 2 microseconds.
    const TSymbolDefs ticks = TicksSymbols(-1, false, Opt::PlainTime, "T", 32, 16, 1);
    EXPECT_EQ(ticks.Rows.front(), (TSymbolDef{"T_us", "2"}));
}

} // namespace
} // namespace ds
