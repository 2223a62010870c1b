/*
 * Reads, checks, changes and writes the beans palette, and compares both the page structure and
 * its text form. The parser turns lines into pages with the help of a check that decides which
 * names are known; the writer turns pages back into lines. Tests that load or save use temporary
 * data roots, and the others work on lines or on a hand-filled catalogue. The current pages are
 * global, so tests that set them also reset them or leave that to the palette catalogue.
 */
#include "environment/palette_pages.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/palette_catalogue.h"
#include "foundation/data_files.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ds {
namespace {

// Answers type lookups from a map and registers itself as the global catalogue for its lifetime. A
// known name gets index 0 and its stored kind, an unknown one gets -1 and CompClassNone.
class TKindCatalogue final : public ICompCatalogue {
public:
    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, int, std::less<>> kinds;
    TKindCatalogue() { SetCompCatalogue(this); }
    ~TKindCatalogue() override { SetCompCatalogue(nullptr); }
    int FindCompType(std::string_view name, int& index,
                     std::optional<TCompTypeInfo>& descr) const override {
        descr.reset();
        const auto it = kinds.find(name);
        index = it == kinds.end() ? -1 : 0;
        return it == kinds.end() ? CompClassNone : it->second;
    }
};

// Replaces the catalogue check, so parsing can be tested on its own. "_" fails this test, yet
// separators are kept, so the parser does not drop them for it. Empty names are ruled out first
// because front() needs at least one character.
const TPaletteEntryCheck KnownAreUpperCase = [](std::string_view name) {
    return !name.empty() && name.front() >= 'A' && name.front() <= 'Z';
};

TEST(PalettePages, PagesBlocksAndGroupsByOrder) {
    // The lines before the first bracket list the pages. Blocks belong to them by order, not by
    // name, so "[Other name]" fills "_Internal". Inside a block "]Group A" opens a group and a
    // lone "]" closes it.
    const TLines lines{"_Internal", "Timers", "[Other name]", "BitIO", "_",      "]Group A",
                       "TimerInt",  "_",      "unknown",      "]",     "ByteIO", "[Timers]",
                       "TimerInt",  "]Open",  "FreeCntr"};
    const TPalettePages pages = ParsePalettePages(lines, KnownAreUpperCase);
    ASSERT_EQ(pages.pages.size(), 2u);
    const TPalettePage& first = pages.pages[0];
    EXPECT_EQ(first.name, "_Internal");
    ASSERT_EQ(first.entries.size(), 4u);
    EXPECT_EQ(first.entries[0].name, "BitIO");
    EXPECT_TRUE(first.entries[1].IsSeparator());
    ASSERT_TRUE(first.entries[2].IsGroup());
    EXPECT_EQ(*first.entries[2].members, (std::vector<std::string>{"TimerInt", "_"}));
    EXPECT_EQ(first.entries[3].name, "ByteIO");
    // A group left open at the end of the file ends there.
    ASSERT_EQ(pages.pages[1].entries.size(), 2u);
    EXPECT_EQ(*pages.pages[1].entries[1].members, (std::vector<std::string>{"FreeCntr"}));
    EXPECT_TRUE(pages.changed); // "unknown" was dropped
    // One leading underscore is hidden from the user, but a name that consists of nothing else is
    // shown as it is.
    EXPECT_EQ(ShownPageName(first.name), "Internal");
    EXPECT_EQ(ShownPageName("_"), "_");
}

TEST(PalettePages, CatalogueCheck) {
    test::TRecordingResponder responder;
    TKindCatalogue catalogue;
    ResetEnvironment();
    catalogue.kinds = {{"BitIO", 1}, {"MyTemplate", 3}, {"Custom CPU", 0}};
    EXPECT_TRUE(CheckPaletteEntry("BitIO"));
    EXPECT_TRUE(CheckPaletteEntry("MyTemplate"));
    EXPECT_TRUE(CheckPaletteEntry("Custom CPU")); // no built-in model
    EXPECT_TRUE(responder.texts.empty());
    // An unknown name gives false and exactly one message; the three known names before it gave
    // none.
    EXPECT_FALSE(CheckPaletteEntry("Gone"));
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Bean or Template not found: \"Gone\", button was deleted "
                                        "from the beans palette"}));
}

TEST(PalettePages, DefaultFileWhenNoRootHasThePages) {
    test::TTestDataRoots roots;
    TKindCatalogue catalogue;
    catalogue.kinds = {{"BitIO", 1}};
    // With neither file present, loading reports false and leaves the pages empty.
    EXPECT_FALSE(LoadPalettePages());
    EXPECT_TRUE(PalettePages().pages.empty());
    roots.WriteInstalled("Config/KS/DefaultKS.pgs", "Page\r\n[Page]\r\nBitIO\r\n");
    EXPECT_TRUE(LoadPalettePages());
    ASSERT_EQ(PalettePages().pages.size(), 1u);
    EXPECT_EQ(PalettePages().pages[0].entries.size(), 1u);
    // KS.pgs takes precedence over the default file, and its pages replace the loaded ones instead
    // of being added to them.
    roots.WriteInstalled("Config/KS/KS.pgs", "Mine\r\n");
    EXPECT_TRUE(LoadPalettePages());
    EXPECT_EQ(PalettePages().pages[0].name, "Mine");
    PalettePages() = {};
}

TEST(PalettePages, WrittenAndReadBack) {
    TPalettePages pages;
    pages.pages.push_back({"_Internal",
                           {{"BitIO", std::nullopt},
                            {"_", std::nullopt},
                            {"Timers", std::vector<std::string>{"TimerInt", "_"}},
                            {"ByteIO", std::nullopt}}});
    pages.pages.push_back({"Other", {}});
    const TLines lines = PalettePagesLines(pages);
    // The page list keeps the full name "_Internal", while the block header has the shown name
    // "Internal". The "]" before ByteIO is needed, or ByteIO would be read as a member of Timers.
    EXPECT_EQ(lines, (TLines{"_Internal", "Other", "[Internal]", "BitIO", "_", "]Timers",
                             "TimerInt", "_", "]", "ByteIO", "[Other]"}));
    const TPalettePages back = ParsePalettePages(lines, KnownAreUpperCase);
    ASSERT_EQ(back.pages.size(), 2u);
    EXPECT_EQ(back.pages[0].name, "_Internal"); // the full name comes from the page list
    EXPECT_EQ(PalettePagesLines(back), lines);
    // Nothing was dropped in reading, so the pages do not count as changed.
    EXPECT_FALSE(back.changed);

    test::TTestDataRoots roots;
    PalettePages() = pages;
    ASSERT_TRUE(SavePalettePages());
    EXPECT_EQ(ReadFileBytes(DataFiles().UserRoot() + "/Config/KS/KS.pgs"), JoinLines(lines));
    PalettePages() = {};
}

TEST(PalettePages, NameCharacters) {
    EXPECT_EQ(CleanPaletteName("My (new) page"), "My _new_ page");
    EXPECT_EQ(CleanPaletteName("a!#$%&+,-./:;?@\\^_z"), "a!#$%&+,-./:;?@\\^_z");
    // Each of the 15 characters after q becomes one underscore, including the DEL character and a
    // byte above ASCII. The brackets must go because they mark blocks and groups in the pages
    // file.
    EXPECT_EQ(CleanPaletteName("q\"'*<=>[]`{|}~\x7f\xc3"), "q_______________");
}

TEST(PalettePages, CandidatesBySwitches) {
    test::TPaletteCatalogue catalogue;
    test::TPaletteCatalogue::Add(Catalogue().InstalledBeans, "TimerInt");
    test::TPaletteCatalogue::Add(Catalogue().InstalledBeans, "Hidden", true);
    test::TPaletteCatalogue::Add(Catalogue().BeanTemplates, "my_timer");
    test::TPaletteCatalogue::Add(Catalogue().CpuTemplates, "Board");
    Environment().CpuModelStates[0] = CpuModelInstalled;
    const std::string cpu = GetCompTypeName(0);
    TPaletteCandidateKinds all;
    std::vector<std::string> expected{"Board", cpu, "my_timer", "TimerInt"};
    // The built-in CPU name comes from the program, so its place is not fixed here; the expected
    // list is sorted by the order the function uses.
    std::sort(expected.begin(), expected.end(), TextLess{});
    EXPECT_EQ(ListPaletteCandidates(all), expected);
    all.inheritanceOnly = true;
    // The four names from before plus "Hidden", which is offered only with this switch.
    EXPECT_EQ(ListPaletteCandidates(all).size(), 5u);
    TPaletteCandidateKinds beansOnly;
    beansOnly.templates = false;
    beansOnly.cpuKinds = false;
    EXPECT_EQ(ListPaletteCandidates(beansOnly), (std::vector<std::string>{"TimerInt"}));
    TPaletteCandidateKinds templatesOnly;
    templatesOnly.beans = false;
    // With beans off the installed CPU model disappears too, although cpuKinds keeps its default,
    // while the bean template and the CPU template both stay.
    EXPECT_EQ(ListPaletteCandidates(templatesOnly),
              (std::vector<std::string>{"Board", "my_timer"}));
}

TEST(PalettePages, BeanOfAnUpdatePackage) {
    test::TPaletteCatalogue catalogue;
    test::TRecordingResponder responder;
    test::TPaletteCatalogue::Add(Catalogue().InstalledBeans, "TimerInt");
    test::TPaletteCatalogue::Add(Catalogue().InstalledBeans, "BitIO");
    PalettePages().pages.push_back({"Timers", {{"TimerInt", std::nullopt}}});
    AddBeanToPalettePage("Timers", "TimerInt");
    EXPECT_FALSE(PalettePages().changed); // already there
    // A page that does not exist yet is created at the end of the palette and receives the bean.
    AddBeanToPalettePage("New page", "BitIO");
    EXPECT_TRUE(PalettePages().changed);
    ASSERT_EQ(PalettePages().pages.size(), 2u);
    EXPECT_EQ(PalettePages().pages[1].name, "New page");
    EXPECT_EQ(PalettePages().pages[1].entries[0].name, "BitIO");
    // The bean must be in the catalogue: "Gone" gives a message and the Timers page keeps its
    // single entry.
    AddBeanToPalettePage("Timers", "Gone");
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Cannot automatically install unknown component \"Gone\" "
                                        "into Beans Palette, bean not found."}));
    EXPECT_EQ(PalettePages().pages[0].entries.size(), 1u);
}

} // namespace
} // namespace ds
