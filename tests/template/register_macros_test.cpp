/*
 * Checks how register calls are rewritten to use named constants, how register initialisations are
 * merged, and how a run's constants are finished. RewriteRegisterMacro edits a line in place and
 * enters the constants it names in the run's list, which later calls consult for names to reuse.
 * An include line is first matched into a kind and a width, and CollectRegisterInit then folds its
 * parameters into one entry for each register. FinishManifestConstants sets the run against the
 * previous copy and returns the new copy, the source to append and the lists.
 */
#include "template/register_macros.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(RegisterMacros, RewritesCallsIntoNamedConstants) {
    struct Row {
        const char* name;
        const char* line;
        const char* rewritten;
    };
    // A number in the value position becomes a constant named after the bean, the register and the
    // operation, while a name such as MASK stays. Blanks before an argument go, those behind it
    // stay. Clearing a bit turns into setRegBitVal with a constant ending in _0, so setting and
    // clearing share one call.
    const Row rows[] = {
        {"mask_or", "  setReg8Bits(PORTA, 3); x", "  setReg8Bits(PORTA,C_B_reg_PORTA_mask_or); x"},
        {"mask_by_name", "setReg8Bits( PORTA,  MASK )", "setReg8Bits(PORTA,MASK )"},
        {"set_bit", "setRegBit(PORTA, PIN2);", "setRegBitVal(PORTA,PIN2,C_B_reg_PORTA_bit_PIN2);"},
        {"clr_bit", "clrRegBit(PORTA, PIN2);",
         "setRegBitVal(PORTA,PIN2,C_B_reg_PORTA_bit_PIN2_0);"},
        {"whole_register", "setReg16(TCR, 0x8001)", "setReg16(TCR,C_B_reg_TCR)"},
        {"clear_and_set", "clrSetReg8Bits(CR, 0xF0, 5)",
         "clrSetReg8Bits(CR,C_B_reg_CR_mask_and,C_B_reg_CR_mask_or)"},
        {"group", "setReg8BitGroupVal(CR, MODE, 2)", "setReg8BitGroupVal(CR,MODE,C_B_reg_CRMODE)"},
        {"first_family_only", "x = setReg8(A, 1) + clrReg8Bits(B, 1)",
         "x = setReg8(A,C_B_reg_A) + clrReg8Bits(B, 1)"},
        {"invert", "invertReg8Bits(A, 3)", "invertReg8Bits(A,C_B_reg_A_mask_xor)"},
        {"test", "testReg16Bits(T, 0x10)", "testReg16Bits(T,C_B_reg_T_mask_and)"},
        {"four_registers", "set4Reg8(Q, $FF)", "set4Reg8(Q,C_B_reg_Q)"},
        {"no_call", "setRegister(A, 1)", "setRegister(A, 1)"},
        // A number is read with leading blanks only: a blank after it keeps the text as written.
        {"value_with_trailing_blank", "setReg8(PORTA, 5 );", "setReg8(PORTA,5 );"},
        {"mask_with_trailing_blank", "clrSetReg8Bits(CR, 0xF0 , 5)",
         "clrSetReg8Bits(CR,0xF0 ,C_B_reg_CR_mask_or)"},
    };
    // One list serves all rows, so the constants can be looked up after the loop. The last row
    // needs 5 as the or-mask of CR again and gets the same name back.
    TManifestConstList run;
    const TRegisterRewriteContext ctx{"B", &run, nullptr};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string line = row.line;
        RewriteRegisterMacro(line, ctx);
        EXPECT_EQ(line, row.rewritten);
    }
    const TManifestConst* orMask = run.Find("C_B_reg_PORTA_mask_or");
    ASSERT_NE(orMask, nullptr);
    EXPECT_EQ(orMask->value, "3");
    ASSERT_TRUE(orMask->reg);
    EXPECT_EQ(orMask->reg->width, 8);
    EXPECT_EQ(orMask->reg->setBits, 3);
    EXPECT_EQ(orMask->reg->clearBits, 0);
    EXPECT_EQ(run.Find("C_B_reg_PORTA_bit_PIN2")->value, "1");
    EXPECT_EQ(run.Find("C_B_reg_PORTA_bit_PIN2_0")->value, "0");
    const TManifestConst* whole = run.Find("C_B_reg_TCR");
    // The value 0x8001 is stored in decimal. Writing a whole register also clears every bit it
    // does not set: 0xFFFF - 0x8001 = 0x7FFE.
    EXPECT_EQ(whole->value, "32769");
    EXPECT_EQ(whole->reg->clearBits, 0x7FFE);
    EXPECT_EQ(run.Find("C_B_reg_CR_mask_and")->value, "240");
}

TEST(RegisterMacros, ReusesOrNumbersNamesBySuffix) {
    TManifestConstList run;
    TManifestConstList generated;
    // The plain name is taken with the value 9, so 3 gets the suffix _0 and 4 gets _1. The second
    // 3 finds _0 again, and 9 matches the generated constant and uses the plain name.
    generated.Add({"C_B_reg_P_mask_or", "9", std::nullopt});
    const TRegisterRewriteContext ctx{"B", &run, &generated};
    const char* lines[] = {"setRegBits(P, 3)", "setRegBits(P, 4)", "setRegBits(P, 3)",
                           "setRegBits(P, 9)"};
    const char* expected[] = {
        "setRegBits(P,C_B_reg_P_mask_or_0)", "setRegBits(P,C_B_reg_P_mask_or_1)",
        "setRegBits(P,C_B_reg_P_mask_or_0)", "setRegBits(P,C_B_reg_P_mask_or)"};
    for (int i = 0; i < 4; ++i) {
        std::string line = lines[i];
        RewriteRegisterMacro(line, ctx);
        EXPECT_EQ(line, expected[i]);
    }
    // The plain name reused from the generated list is entered in the run too, beside _0 and _1;
    // the repeated 3 adds nothing.
    EXPECT_EQ(run.Count(), 3u);
}

TEST(RegisterMacros, MergesRegisterInitialisations) {
    std::vector<std::string> out;
    const auto setReg8 = MatchRegisterInclude(" %include Common\\SetReg8.prg (PORTA, 5)");
    ASSERT_TRUE(setReg8);
    EXPECT_EQ(setReg8->kind, 2);
    EXPECT_FALSE(CollectRegisterInit(out, *setReg8, {"PORTA", " 5"}, false));
    // An entry reads register=clear&set. The value 5 sets two bits, and 255 - 5 = 250 clears the
    // other six.
    EXPECT_EQ(out, std::vector<std::string>{"PORTA=250&5"});

    const auto bits8 = MatchRegisterInclude("%include Common\\SetRegBits8.prg (PORTA, 1, 2)");
    ASSERT_TRUE(bits8);
    // Clears 1, then sets 2, on top of 250&5: the set part goes from 5 to 4 to 6, the clear part
    // from 250 to 251 to 249.
    EXPECT_FALSE(CollectRegisterInit(out, *bits8, {"PORTA", "1", "2"}, false));
    EXPECT_EQ(out, std::vector<std::string>{"PORTA=249&6"});
    // The same bit is cleared and set. Setting wins, and as 6 already contains 4 the entry does
    // not change.
    EXPECT_FALSE(CollectRegisterInit(out, *bits8, {"PORTA", "4", "4"}, false));
    EXPECT_EQ(out, std::vector<std::string>{"PORTA=249&6"});

    const auto two8 = MatchRegisterInclude("%include Common\\Set2Reg8.prg ( H, L )");
    ASSERT_TRUE(two8);
    std::vector<std::string> big;
    // With true the first register takes the high byte: 0x12 is 18, with 255 - 18 = 237 to clear,
    // and 0x34 is 52. With false the two bytes change places.
    EXPECT_FALSE(CollectRegisterInit(big, *two8, {"H", "L", "0x1234"}, true));
    EXPECT_EQ(big, (std::vector<std::string>{"H=237&18", "L=203&52"}));
    std::vector<std::string> little;
    EXPECT_FALSE(CollectRegisterInit(little, *two8, {"H", "L", "$1234"}, false));
    EXPECT_EQ(little, (std::vector<std::string>{"H=203&52", "L=237&18"}));
    std::vector<std::string> wide;
    // At width 16 the halves are words, so the clear part is taken from 65535: 65535 - 4660 =
    // 60875.
    EXPECT_FALSE(
        CollectRegisterInit(wide, TRegisterInclude{3, 16}, {"H", "L", "0x12345678"}, true));
    EXPECT_EQ(wide, (std::vector<std::string>{"H=60875&4660", "L=43399&22136"}));

    std::vector<std::string> four;
    EXPECT_FALSE(CollectRegisterInit(four, TRegisterInclude{4, 8},
                                     {"A", "B", "C", "D", "0x01020304"}, true));
    EXPECT_EQ(four, (std::vector<std::string>{"A=254&1", "B=253&2", "C=252&3", "D=251&4"}));

    std::vector<std::string> bad;
    // A failing call returns its message and must add no entry; all three failures share one
    // vector, which is still empty at the end.
    EXPECT_EQ(CollectRegisterInit(bad, *setReg8, {"PORTA", "x5"}, false),
              "(InitReg:) Error in parameters: \"x5\" is not a valid integer value");
    EXPECT_EQ(CollectRegisterInit(bad, TRegisterInclude{3, 32}, {"H", "L", "1"}, false),
              "(InitReg:) Error in parameters: Unsupported width");
    EXPECT_EQ(CollectRegisterInit(bad, TRegisterInclude{9, 8}, {"H", "L", "1"}, false),
              "(InitReg:) Error in parameters: Unsupported SetReg operation type");
    EXPECT_TRUE(bad.empty());
    EXPECT_FALSE(MatchRegisterInclude("%include Common\\Other.prg (A, 1)"));
}

TEST(ManifestConsts, FinishesARunAgainstThePreviousCopy) {
    TManifestConstList run;
    run.Add({"A", "1", TConstRegInfo{"PORTA", 8, 1, 0}});
    run.Add({"C", "7", std::nullopt});
    TManifestConstList generated;
    TManifestConstList obsolete;
    TManifestFinishInput in;
    in.beanName = "Cpu";
    in.isCpuBean = true;
    // A stands in both the run and the copy, B only in the copy and C only in the run. B stays in
    // the new copy but is listed as unused.
    in.previousCopy = std::vector<std::string>{std::string(LastGenHeader), "", "A=1", "B=2"};
    const auto r = FinishManifestConstants(run, generated, obsolete, in);
    EXPECT_EQ(r.ext, "CH");
    EXPECT_EQ(r.copyName, "~LASTGEN\\Cpu.G_CH");
    EXPECT_EQ(r.copyLines,
              (std::vector<std::string>{std::string(LastGenHeader), "A=1", "B=2", "C=7"}));
    EXPECT_EQ(r.appendedSource,
              (std::vector<std::string>{"%FILE# %\"DirRel_Events\"Cpu.CH",
                                        "%include Common\\AutoCreatedManifestConstants.inc"}));
    ASSERT_EQ(r.lists.size(), 8u);
    // The lists run in parallel by position. C has no register data, so "?" and "0" hold its
    // place.
    EXPECT_EQ(r.lists[0].items, (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(r.lists[2].items, (std::vector<std::string>{"PORTA", "?"}));
    EXPECT_EQ(r.lists[3].items, (std::vector<std::string>{"8", "0"}));
    EXPECT_EQ(r.lists[6].name, "AutoCreatedManifestConstants_Unused");
    EXPECT_EQ(r.lists[6].items, std::vector<std::string>{"B"});
    EXPECT_EQ(run.Count(), 0u);

    TManifestConstList kept;
    kept.Add({"X", "5", std::nullopt});
    TManifestFinishInput dont;
    dont.beanName = "B1";
    dont.ext = "inc";
    // With dontWrite the run's value 5 does not reach the copy: the previous X=4 stays, under the
    // standard header, and no source is appended.
    dont.dontWrite = true;
    dont.previousCopy = std::vector<std::string>{"; note", "X=4"};
    const auto d = FinishManifestConstants(kept, generated, obsolete, dont);
    EXPECT_EQ(d.copyLines, (std::vector<std::string>{std::string(LastGenHeader), "X=4"}));
    EXPECT_TRUE(d.appendedSource.empty());
    EXPECT_EQ(d.copyName, "~LASTGEN\\B1.G_inc");
}

} // namespace
} // namespace ds
