/*
 * Checks the lookups between texts and the shared enums, name tables and language list. Matching
 * is exact, so a text in another case gives the empty result of its lookup: no value, 0 or a null
 * pointer.
 */
#include "foundation/shared_types.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(SharedTypes, SelectionTextsAreExact) {
    EXPECT_EQ(SelectionFromText("always"), TSelection::selALWAYS);
    EXPECT_EQ(SelectionFromText("Always"), std::nullopt);
    EXPECT_EQ(SelectionText(TSelection::selNEVER), "never");
    // The two flags cover all four selections: neither gives no, the first alone yes, the second
    // alone never, both together always.
    EXPECT_EQ(SelectionOf(false, false), TSelection::selNO);
    EXPECT_EQ(SelectionOf(true, false), TSelection::selYES);
    EXPECT_EQ(SelectionOf(false, true), TSelection::selNEVER);
    EXPECT_EQ(SelectionOf(true, true), TSelection::selALWAYS);
}

TEST(SharedTypes, NameTablesLookUpExactly) {
    EXPECT_EQ(NumberFormatFromText("HEX"), 1);
    EXPECT_EQ(NumberFormatFromText("hex"), 0);
    // Number formats have no separate answer for an unknown text: it gives 0, unlike program file
    // kinds, which return no value.
    EXPECT_EQ(NumberFormatFromText("dec"), 0);
    EXPECT_EQ(NumberFormatFromText(""), 0);
    EXPECT_EQ(ProgramFileKindFromText("Asembl"), 2);
    EXPECT_EQ(ProgramFileKindFromText("TextDoc"), 11);
    EXPECT_EQ(ProgramFileKindFromText("code"), std::nullopt);
    EXPECT_EQ(YesNoNames[1], "yes");
}

TEST(SharedTypes, FindsLanguageByExactDescription) {
    const std::vector<TLanguageDesc> languages{{"LANG_C", "ANSI C"}, {"LANG_ASM", "Assembler"}};
    ASSERT_NE(FindLanguage(languages, "Assembler"), nullptr);
    EXPECT_EQ(FindLanguage(languages, "Assembler")->define, "LANG_ASM");
    EXPECT_EQ(FindLanguage(languages, "ansi c"), nullptr);
}

} // namespace
} // namespace ds
