/*
 * Exercises the template part of the catalogue: reading template files, tying each to an installed
 * base type, listing them and classifying names, and also loading categories and keywords. The
 * fixture fills the catalogue from a fixture tree, and the tests then add or remove files there
 * and scan or load again. They see the outcome through Catalogue(), which the scans update in
 * place, and through the messages that the responder records.
 */
#include "environment/templates.h"

#include "environment/env_test_support.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class TemplatesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReadConfiguration();
        ScanInstalledBeans(sts.get());
        ScanInstalledCpus(sts.get());
        BuildPeripheralInitBeans(sts.get());
        // Templates are read last, because one whose base type is not in the catalogue is left
        // out, as happens to Orphan.
        RescanTemplates(sts.get());
    }
    // Gives null for an unknown name, so a test can check absence as well as presence. The
    // description belongs to the catalogue entry, so look it up again after a rescan instead of
    // keeping the pointer.
    [[nodiscard]] static const TSavedTemplDescr* Template(std::string_view key, bool isCpu) {
        const auto& list = isCpu ? Catalogue().CpuTemplates : Catalogue().BeanTemplates;
        const int i = FindCatalogueEntry(*list, key);
        return i < 0 ? nullptr
                     : static_cast<const TSavedTemplDescr*>(
                           (*list)[static_cast<std::size_t>(i)].Descr.get());
    }
    test::TFixtureTree tree;
    test::TRecordingResponder responder;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST_F(TemplatesTest, TemplatesOfInstalledBaseTypes) {
    EXPECT_EQ(Catalogue().BeanTemplates->size(), 2u); // Orphan's base is not installed
    const TSavedTemplDescr* fast = Template("FastTimer", false);
    ASSERT_NE(fast, nullptr);
    // Timer is a merged entry: without a project CPU its first family is taken.
    EXPECT_EQ(fast->BaseDevice, "Timer_F2");
    EXPECT_EQ(fast->PrphSettingsForCpu, "TMR0");
    EXPECT_EQ(fast->Comment, (std::vector<std::string>{"Runs the timer", "at its fastest"}));
    EXPECT_EQ(fast->Categories, (std::vector<std::string>{"Timers"}));
    // A "-Korvan-" category is dropped; the renamed base lends its categories.
    const TSavedTemplDescr* preset = Template("PlainPreset", false);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->BaseDevice, "Plain");
    EXPECT_EQ(preset->Categories, (std::vector<std::string>{"Port I/O", "Timers"}));
    const auto* cpu = static_cast<const TSavedCpuDescr*>(Template("DavezSmall", true));
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->Family, "F1");
    EXPECT_EQ(cpu->Producer, "Korvan");
}

TEST_F(TemplatesTest, MergedBaseFollowsTheProjectCpuFamily) {
    const TLines lines = {"[_TEMPLATE_]", "[Timer]"};
    // A family that the merged Timer entry knows selects its own bean, so F1 gives Timer_F1. F9,
    // which it does not know, and an empty family both fall back to Timer_F2.
    for (const auto& [family, base] : std::vector<std::pair<std::string, std::string>>{
             {"F1", "Timer_F1"}, {"F2", "Timer_F2"}, {"F9", "Timer_F2"}, {"", "Timer_F2"}}) {
        SCOPED_TRACE(family);
        TSavedTemplDescr descr(nullptr);
        int cursor = 0;
        EXPECT_EQ(LoadTemplateDescr(sts.get(), lines, cursor, &descr, false, family), base);
    }
}

TEST_F(TemplatesTest, RescanKeepsNumbersAndReportsNewFiles) {
    const std::int32_t number = Template("FastTimer", false)->Number;
    // Nothing has changed on disk, so the scan answers false. The number must stay the same too: a
    // description built anew would draw another one from the status record's counter.
    EXPECT_FALSE(
        RescanTemplateList(false, Catalogue().BeanTemplates, std::nullopt, sts.get(), "dev"));
    EXPECT_EQ(Template("FastTimer", false)->Number, number);
    WriteFileAtomic(tree.Install("Templts/Second.dev"), "[_TEMPLATE_]\n[Plain]\n");
    // One added file is enough to turn the answer to true.
    EXPECT_TRUE(
        RescanTemplateList(false, Catalogue().BeanTemplates, std::nullopt, sts.get(), "dev"));
    EXPECT_NE(Template("Second", false), nullptr);
}

// A broken template is left out, the templates after it are read, and the user is told which
// file is broken once the rescan is over.
TEST_F(TemplatesTest, BrokenTemplateIsReportedAndSkipped) {
    WriteFileAtomic(tree.Install("Templts/Broken.dev"), "[Plain]\nAuthor=x\n");
    // Drops whatever the fixture's scans reported, so that the comparison below sees this rescan's
    // message alone.
    responder.texts.clear();
    RescanTemplates(sts.get());
    EXPECT_EQ(Template("Broken", false), nullptr);
    EXPECT_NE(Template("FastTimer", false), nullptr);
    EXPECT_NE(Template("PlainPreset", false), nullptr);
    const std::vector<std::string> problems = {
        "Templts\\Broken.dev(1): Template file configuration error"};
    EXPECT_EQ(Catalogue().TemplateProblems, problems);
    EXPECT_EQ(responder.texts, problems);
    EXPECT_EQ(responder.kinds, std::vector<TMsgKind>{TMsgKind::Error});
    TSavedTemplDescr descr(nullptr);
    int cursor = 0;
    // A heading with no base type after it makes the direct call throw, whereas the rescan above
    // records its broken file and goes on.
    EXPECT_THROW((void)LoadTemplateDescr(sts.get(), {"[_TEMPLATE_]"}, cursor, nullptr, false, ""),
                 std::runtime_error);
}

TEST_F(TemplatesTest, ListTemplatesByFilterAndAuthor) {
    WriteFileAtomic(tree.Install("Templts/Unset.dev"), "[_TEMPLATE_]\nAuthor=Me\n[Timer]\n");
    WriteFileAtomic(tree.Install("Templts/Other.dev"),
                    "[_TEMPLATE_]\nPrphSettings4Cpu=TMR1\n[Timer]\n");
    RescanTemplates(sts.get());
    struct Row {
        std::string name;
        std::string filter;
        bool acceptUnset;
        std::size_t first;
        std::size_t second;
    };
    // Three templates rest on Timer: FastTimer with TMR0, Unset with no setting and Other with
    // TMR1. FastTimer goes to the second list, which takes the given author's templates, and the
    // other two go to the first. The filter "*" takes all three, so 2 and 1. TMR0 leaves only
    // FastTimer, so 0 and 1, and acceptUnset lets Unset back in, so 1 and 1.
    for (const Row& row : std::vector<Row>{{"any", "*", false, 2, 1},
                                           {"exact", "TMR0", false, 0, 1},
                                           {"exact_or_unset", "TMR0", true, 1, 1},
                                           {"none", "TMR9", false, 0, 0}}) {
        SCOPED_TRACE(row.name);
        TTemplateRefs first;
        TTemplateRefs second;
        ListTemplates("Timer_F2", "Dadarev Studio", row.filter, first, &second, row.acceptUnset,
                      false);
        EXPECT_EQ(first.size(), row.first);
        EXPECT_EQ(second.size(), row.second);
    }
}

TEST_F(TemplatesTest, FindCompTypeClassifiesThroughTheCatalogue) {
    struct Row {
        std::string name;
        int kind;
        bool described;
    };
    // The kinds are 0 for a CPU, 1 for a bean, 2 for a CPU template, 3 for a bean template and 4
    // for an unknown name. Case does not matter for the catalogue entry found as "plain", but a
    // built-in model must match exactly, so "mpc561" is unknown.
    for (const Row& row : std::vector<Row>{{"Davez", 0, true},
                                           {"plain", 1, true},
                                           {"DavezSmall", 2, true},
                                           {"FastTimer", 3, true},
                                           {"Nothing", 4, false},
                                           // A built-in model is a CPU without an entry.
                                           {"MPC561", 0, false},
                                           {"mpc561", 4, false}}) {
        SCOPED_TRACE(row.name);
        int index = 0;
        std::optional<TCompTypeInfo> descr;
        EXPECT_EQ(CatalogueCompTypes().FindCompType(row.name, index, descr), row.kind);
        EXPECT_EQ(descr.has_value(), row.described);
        // The index starts at 0, so a negative value can only come from the call, which sets it
        // for names without an entry.
        EXPECT_EQ(index >= 0, row.described);
    }
    int image = 0;
    std::string text;
    GetCompTypeText(CatalogueCompTypes(), "FastTimer", image, text, true);
    EXPECT_NE(text.find("A fast timer"), std::string::npos);
}

TEST_F(TemplatesTest, ABeanTemplateAnswersBeforeACpuTemplateOfItsName) {
    WriteFileAtomic(tree.Install("Templts/DavezSmall.dev"),
                    "[_TEMPLATE_]\nAuthor=Dadarev Studio\nDescription=A timer named like a CPU\n"
                    "\n[Timer]\n\n[_end_]\n");
    RescanTemplates(sts.get());
    // Makes sure that the CPU template of the same name is still listed; without it the answer 3
    // would say nothing about precedence.
    ASSERT_GE(FindCatalogueEntry(*Catalogue().CpuTemplates, "DavezSmall"), 0);
    int index = -1;
    std::optional<TCompTypeInfo> descr;
    EXPECT_EQ(CatalogueCompTypes().FindCompType("DavezSmall", index, descr), 3);
    // The index counts within the list that the kind selects, here the bean templates.
    EXPECT_EQ(index, FindCatalogueEntry(*Catalogue().BeanTemplates, "DavezSmall"));
    ASSERT_TRUE(descr.has_value());
    EXPECT_EQ(descr->description, "A timer named like a CPU");
}

TEST_F(TemplatesTest, CategoriesAndKeywords) {
    LoadCategoriesAndKeywords();
    const TCatalogue& cat = Catalogue();
    ASSERT_TRUE(cat.BeanCategories.has_value());
    // An entry joins the category and its hint as "name=hint", as the first one shows.
    EXPECT_EQ(cat.BeanCategories->size(), 6u);
    EXPECT_EQ(cat.BeanCategories->front(),
              "Communication=Serial channels and other links to the outside");
    ASSERT_TRUE(cat.BeanKeywords.has_value());
    EXPECT_EQ(cat.BeanKeywords->size(), 5u);
    EXPECT_EQ(cat.GeneralInfoText, "Type a keyword to find the beans that handle it.");
    EXPECT_EQ(cat.SpecificationLinks, (std::vector<std::string>{"Communication", "Timers"}));
}

TEST_F(TemplatesTest, RepeatedCategoryNamesItsLine) {
    WriteFileAtomic(tree.Install("Config/Categories.ini"),
                    "[BeanCategory]\nCategory=A\nHint=a\nCategory=A\nHint=a\n");
    try {
        LoadCategoriesAndKeywords();
        // Reached only when nothing was thrown.
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Config\\Categories.ini(4): Duplicate entry: A=a");
    }
}

TEST_F(TemplatesTest, KeywordsWaitForTheCategoryFile) {
    RemoveFile(tree.Install("Config/Categories.ini"));
    LoadCategoriesAndKeywords();
    // The optional stays unset, which differs from a keyword list that was read and is empty.
    EXPECT_FALSE(Catalogue().BeanKeywords.has_value());
}

} // namespace
} // namespace ds
