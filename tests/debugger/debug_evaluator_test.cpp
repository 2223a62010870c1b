/*
 * Checks TDebugEvaluator on the symbols, memory and registers of a scripted program: expressions
 * are resolved and printed by type, and new values are written back. Failures arrive as result
 * codes, which the fixture's helpers turn into text, so one table column can hold values and
 * errors alike. The rows of a write table share one program, so a later row sees what the earlier
 * ones left and their order matters. Snapshots of the memory show where a write must not have
 * gone.
 */
#include "debugger/debug_evaluator.h"

#include "debugger/i_target_memory.h"
#include "debugger/target_memory_cache.h"

#include "debugger/scripted_program.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

class DebugEvaluator : public ::testing::Test {
protected:
    // The value text, or the error text of a failure.
    std::string Show(const std::string& expression, std::uint8_t flags = EvalFlags::Decimal) {
        const TEvalResult result = evaluator.EvaluateExpression(expression, flags);
        return result.Ok ? result.Text : std::string(EvalErrorText(result.Code));
    }
    // Gives "O.K." for an accepted write and the error text for a refused one; what was really
    // stored is checked by a Show afterwards.
    std::string Write(const std::string& expression, const std::string& value,
                      std::uint8_t flags = EvalFlags::Decimal) {
        return std::string(
            EvalErrorText(evaluator.ModifyExpression(expression, value, flags).Code));
    }

    // Members are built in the order declared: the cache needs program and clock, the evaluator
    // needs program and cache, so the order must stay.
    test::TScriptedProgram program;
    test::TFakeClock clock;
    TTargetMemoryCache cache{program, clock};
    TDebugEvaluator evaluator{program, cache};
};

TEST_F(DebugEvaluator, ResolvesAndPrintsByType) {
    const std::uint8_t hex = EvalFlags::Hex;
    const std::uint8_t names = EvalFlags::Decimal | EvalFlags::MemberNames;
    // Flags change the form, not the value: sf.t is -7 in decimal and 0xFFFFFFF9, the same number
    // extended to 32 bits, in hex.
    const struct {
        std::string expression;
        std::uint8_t flags;
        std::string shown;
    } cases[] = {
        {"", 1, "Invalid syntax"},
        {"g g", 1, "Invalid syntax"},
        {"nothere", 1, "Symbol not found"},
        {"fn", 1, "Symbol not found"},
        {"a[10]", 1, "Index out of bounds"},
        {"a[3]", 1, "3"},
        {"m[1]", 1, "Invalid syntax"},
        {"m[1][2]", 1, "77"},
        {"g.x", 1, "Symbol is not a structure"},
        {"*g", 1, "Invalid dereference"},
        {"(*p", 1, "Invalid syntax"},
        {"\\nomod.x", 1, "Module name not found"},
        {"\\main.g", 1, "42"},
        {"g", hex, "0x2A"},
        {"@W0x100", 1, "42"},
        {"@W0x100", hex, "0x2A"},
        {"@C0x102", 1, "'A'"},
        {"c", 1, "'A'"},
        {"c", hex, "'\\x41'"},
        {"nl", 1, "'\\xA'"},
        {"ff", 1, "'\\xFF'"},
        {"ff", hex, "'\\xFF'"},
        {"cm.ch", 1, "-1"},
        {"cm.ch", hex, "0xFFFFFFFF"},
        {"v", 1, "(2,1)"},
        {"v", names, "(b:2,a:1)"},
        {"pv->a", 1, "1"},
        {"(*pv).b", 1, "2"},
        {"*pv", 1, "(2,1)"},
        {"pv", hex, "0x0160"},
        {"q", 1, "\"hi\""},
        {"str", 1, "\"abc\""},
        {"str", hex, "('\\x61','\\x62','\\x63','\\x0','\\x0','\\x0','\\x0','\\x0')"},
        {"a", 1, "(0,1,2,3,4,5,6,7,8,9)"},
        {"e", 1, "green"},
        {"f", 1, "(10,5)"},
        {"sf", 1, "(-7,-3)"},
        {"sf.s", 1, "-3"},
        {"sf.t", hex, "0xFFFFFFF9"},
        {"top", 1, "\"hi\""},
        {"un", hex, "(0x1234,0x34)"},
        {"r", 1, "300"},
        {"loc", 1, "99"},
        {"fl", 1, "1.5"},
        {"loop", 1, "Error in evaluating, CPU may be busy"},
        {"loop.inner.inner.inner", 1, "Error in evaluating, CPU may be busy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Show(c.expression, c.flags), c.shown) << c.expression;
    }
    // A long string behind a pointer is cut after 128 characters; the dots outside the closing
    // quote mark the cut.
    EXPECT_EQ(Show("p"), "\"" + std::string(128, 'x') + "\"...");
}

TEST_F(DebugEvaluator, OneStructureIsOneTargetRead) {
    program.Reads = 0;
    EXPECT_EQ(Show("v"), "(2,1)");
    // Both members come out of one block read; a read for each would give 2.
    EXPECT_EQ(program.Reads, 1);
    EXPECT_FALSE(cache.Enabled()) << "the cache is off after each evaluation";
}

TEST_F(DebugEvaluator, WritesNewValues) {
    // Puts a nonzero byte into the last of str's eight places, so the zero found there at the end
    // must come from the write.
    program.Memory[0x147] = 'Q';
    // Rows build on each other: v.a = 5000 is why v later prints (2,5000). A bit field keeps only
    // the low bits that fit, so 300, which is 256 + 32 + 12, reads back as 12 in f.c and leaves
    // f.d at 10. A refused write leaves the old value standing.
    const struct {
        std::string expression;
        std::string value;
        std::string result;
        std::string shown;
    } cases[] = {
        {"v.a", "5000", "O.K.", "5000"},
        {"cm.u", "5000", "Bad new value", "0"},
        {"f.c", "300", "O.K.", "12"},
        {"f.d", "", "Bad new value", "10"},
        {"sf.s", "-2", "O.K.", "-2"},
        {"sf.t", "15", "O.K.", "15"},
        {"sf", "1", "Must be single type", "(15,-2)"},
        {"c", "'Z'", "O.K.", "'Z'"},
        {"c", "5 6", "Bad new value", "'Z'"},
        {"g", "-7", "O.K.", "-7"},
        {"v", "1", "Must be single type", "(2,5000)"},
        {"str", "\"abcdefg\"", "O.K.", "\"abcdefg\""},
        {"str", "\"abcdefgh\"", "String too long", "\"abcdefg\""},
        {"str", "5", "Bad new value", "\"abcdefg\""},
        {"q", "\"yo\"", "O.K.", "\"yo\""},
        {"fl", "2.25", "O.K.", "2.25"},
        {"fl", "abc", "Error in evaluating", "2.25"},
        {"fl", " +2.5", "O.K.", "2.5"},
        {"fl", "inf", "Error in evaluating", "2.5"},
        {"fl", "nan", "Error in evaluating", "2.5"},
        {"nothere", "1", "Symbol not found", "Symbol not found"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.expression, c.value), c.result) << c.expression << " = " << c.value;
        EXPECT_EQ(Show(c.expression), c.shown) << c.expression << " = " << c.value;
    }
    EXPECT_EQ(program.Memory[0x147], 0) << "n characters into 0..n keep their terminating zero";
    EXPECT_EQ(Write("r", "7"), "O.K.");
    // r lives in a register pair, and both halves go out in a single assignment.
    EXPECT_EQ(program.RegisterWrites, (std::vector<std::string>{"R24:R25=7;"}));
}

// A value the optimiser keeps in registers reads and changes the bytes of its run of registers,
// a part of it (a member, an element) its own bytes there; memory at the register's value is
// neither read nor written, and what a register's 32 bits cannot hold is refused.
TEST_F(DebugEvaluator, RegisterHeldValuesLiveInTheirRunOfRegisters) {
    // Kept for the comparison at the end, which fails if a register write lands in memory.
    const std::vector<std::uint8_t> memory = program.Memory;
    const std::uint8_t hex = EvalFlags::Hex;
    const struct {
        std::string expression;
        std::uint8_t flags;
        std::string shown;
    } reads[] = {
        {"rc", 1, "'H'"},
        {"rf", 1, "-2.5"},
        {"rt", 1, "(200,-1)"},
        {"rt.ch", 1, "-1"},
        {"rt.u", 1, "200"},
        {"rw", hex, "(0x1234,0x34)"},
        {"rs", 1, "\"ok\""},
        {"rs", hex, "('\\x6F','\\x6B')"},
        {"rs[1]", 1, "'k'"},
        {"rp", 1, "\"hi\""},
        {"*rp", 1, "'h'"},
        {"rbig", 1, "Error in evaluating, CPU may be busy"},
        {"rd", 1, "Error in evaluating, CPU may be busy"},
    };
    for (const auto& c : reads) {
        EXPECT_EQ(Show(c.expression, c.flags), c.shown) << c.expression;
    }
    // Writing a part leaves its neighbours alone: rw holds 0x1234, and 86 (0x56) in rw.lo makes it
    // 0x1256, which is 4694. rs has two places, so "a" fits with its terminating zero, and 'z' at
    // index 1 then replaces that zero.
    const struct {
        std::string expression;
        std::string value;
        std::string result;
        std::string shown;
    } writes[] = {
        {"rt.u", "7", "O.K.", "(7,-1)"},
        {"rt.ch", "65", "O.K.", "(7,65)"},
        {"rc", "-1", "O.K.", "'\\xFF'"},
        {"rf", "0.5", "O.K.", "0.5"},
        {"rw.lo", "86", "O.K.", "(4694,86)"},
        {"rs", "\"a\"", "O.K.", "\"a\""},
        {"rs", "\"abc\"", "String too long", "\"a\""},
        {"rs[1]", "'z'", "O.K.", "\"az\""},
        {"rd", "1", "Error in writing", "Error in evaluating, CPU may be busy"},
    };
    for (const auto& c : writes) {
        // Reads back the whole variable, so damage beside the written part shows: rt.u gives rt,
        // rs[1] gives rs. A plain name stays whole, because find returns npos and substr then
        // takes everything.
        const std::string shown = c.expression.find('.') != std::string::npos
                                      ? c.expression.substr(0, c.expression.find('.'))
                                      : c.expression.substr(0, c.expression.find('['));
        EXPECT_EQ(Write(c.expression, c.value), c.result) << c.expression << " = " << c.value;
        EXPECT_EQ(Show(shown), c.shown) << c.expression << " = " << c.value;
    }
    EXPECT_EQ(program.Registers[18], 65);
    EXPECT_EQ(program.Registers[19], 7);
    EXPECT_EQ(program.Memory, memory);
}

// A null pointer points at no memory of the program (data address 0 is the register file):
// nothing is written through it, and the write error says so.
TEST_F(DebugEvaluator, NothingIsWrittenThroughANullPointer) {
    program.Memory[0x152] = program.Memory[0x153] = 0; // q
    program.Memory[0x164] = program.Memory[0x165] = 0; // pv
    const std::vector<std::uint8_t> before = program.Memory;
    const struct {
        std::string expression;
        std::string value;
    } cases[] = {{"q", "\"xy\""}, {"*q", "'z'"}, {"pv->a", "5"}, {"(*pv).b", "7"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Write(c.expression, c.value), "Error in writing") << c.expression;
    }
    EXPECT_EQ(program.Memory, before);
    // Even an empty string has a terminating zero to write, so it is refused too.
    EXPECT_EQ(Write("q", "\"\""), "Error in writing");
    // The pointer itself is written as usual.
    EXPECT_EQ(Write("pv", "352"), "O.K.");
    // 352 is 0x160, the address of v that pv held at first, so a write through pv->a reads back as
    // v.a.
    EXPECT_EQ(Write("pv->a", "5"), "O.K.");
    EXPECT_EQ(Show("v.a"), "5");
}

} // namespace
} // namespace ds
