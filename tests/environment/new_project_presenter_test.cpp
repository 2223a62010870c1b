/*
 * Builds the lists of the new item dialog from template files and from a language context, and
 * compares them with the expected entries. Tests that involve project templates first create
 * temporary data roots and write files there, because BuildContentList(0, ...) finds the templates
 * on disk. The lists of documents and user modules depend only on their arguments, and the field
 * check reports its message and the field to focus together.
 */
#include "environment/new_project_presenter.h"

#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

std::vector<std::string> Captions(const std::vector<TNewItemEntry>& entries) {
    std::vector<std::string> out;
    for (const TNewItemEntry& e : entries) {
        out.push_back(e.caption + "=" + e.text);
    }
    return out;
}

TEST(NewProjectLists, WithoutTemplatesOnlyTheEmptyProjectIsOffered) {
    test::TTestDataRoots roots;
    const std::vector<TNewItemEntry> entries = BuildContentList(0, {});
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].caption, "Empty project");
    EXPECT_EQ(entries[0].text, "./%empty%\\.");
    EXPECT_FALSE(entries[0].hasInfo);
}

TEST(NewProjectLists, TemplatesNeedTheirSectionAndBothIcons) {
    test::TTestDataRoots roots;
    roots.WriteInstalled("Config/KS/PrjTempl/Blink.ks",
                         "[Template]\nDescription=Blinking LED\nHint=Toggles a pin\n");
    roots.WriteInstalled("Config/KS/PrjTempl/Blink16.bmp", "BM");
    roots.WriteInstalled("Config/KS/PrjTempl/Blink32.bmp", "BM");
    roots.WriteInstalled("Config/KS/PrjTempl/Plain.ks", "[Template]\n");
    roots.WriteInstalled("Config/KS/PrjTempl/Plain16.bmp", "BM"); // no 32 icon
    // A .ks file without a [Template] section is no template, so of the three files only Blink and
    // Plain join the empty project: 3 entries.
    roots.WriteInstalled("Config/KS/PrjTempl/Other.ks", "[Project]\n");
    const std::vector<TNewItemEntry> entries = BuildContentList(0, {});
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].caption, "Empty project");
    EXPECT_EQ(entries[1].caption, "Blinking LED");
    EXPECT_EQ(entries[1].hint, "Toggles a pin");
    EXPECT_TRUE(entries[1].hasInfo);
    EXPECT_EQ(entries[1].largeIcon, "Config\\KS\\PrjTempl\\Blink32.bmp");
    // Without a Description the file name serves as caption. The missing 32 icon does not drop the
    // entry, but its small icon is given up as well, although Plain16.bmp exists.
    EXPECT_EQ(entries[2].caption, "Plain.ks");
    EXPECT_TRUE(entries[2].smallIcon.empty()); // the default image
}

TEST(NewProjectLists, DocumentsAndUserModules) {
    struct TRow {
        std::string name;
        TNewItemContext context;
        std::vector<std::string> expected;
    };
    const TRow rows[] = {
        {"c_with_asm_and_headers",
         {"c", "asm", "h", "ANSIC", true},
         {"Module in high level code (*.c)=c", "Module in assembler (*.asm)=asm",
          "Header file (*.h)=h"}},
        {"assembler_language",
         {"asm", "inc", "h", "ASM", false},
         {"Module in assembler (*.asm)=asm"}},
        {"no_extensions", {}, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The context alone decides the entries: the second row has inc and h extensions too, yet
        // only the assembler module is offered.
        EXPECT_EQ(Captions(BuildContentList(2, row.context)), row.expected);
        EXPECT_EQ(OffersUserModules(row.context), !row.expected.empty());
    }
    EXPECT_EQ(Captions(BuildContentList(1, {})),
              (std::vector<std::string>{"HTML document=html", "Text document=txt"}));
    // Lists 0 to 2 exist; another index throws instead of giving an empty list.
    EXPECT_THROW((void)BuildContentList(3, {}), std::runtime_error);
}

TEST(NewProjectLists, TheTemplateDialogNeedsBothNames) {
    // The fields are checked in order and the first empty one is reported, so with both empty the
    // focus goes to PrjFileName.
    std::string focus;
    EXPECT_EQ(CheckProjectTemplateFields("", "", focus),
              "There are no value in the field \"Project File Name\".");
    EXPECT_EQ(focus, "PrjFileName");
    EXPECT_EQ(CheckProjectTemplateFields("demo", "", focus),
              "There are no value in the field \"Project Template Name\".");
    EXPECT_EQ(focus, "PrjTemplName");
    EXPECT_EQ(CheckProjectTemplateFields("demo", "Demo", focus), "");
}

} // namespace
} // namespace ds
