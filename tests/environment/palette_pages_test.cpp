#include "environment/palette_pages.h"

#include "environment/env_config.h"
#include "project/comp.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ds {
namespace {

class TKindCatalogue final : public ICompCatalogue {
public:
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

const TPaletteEntryCheck KnownAreUpperCase = [](std::string_view name) {
    return !name.empty() && name.front() >= 'A' && name.front() <= 'Z';
};

TEST(PalettePages, PagesBlocksAndGroupsByOrder) {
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
    EXPECT_FALSE(CheckPaletteEntry("Gone"));
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Bean or Template not found: \"Gone\", button was deleted "
                                        "from the beans palette"}));
}

TEST(PalettePages, DefaultFileWhenNoRootHasThePages) {
    test::TTestDataRoots roots;
    TKindCatalogue catalogue;
    catalogue.kinds = {{"BitIO", 1}};
    EXPECT_FALSE(LoadPalettePages());
    EXPECT_TRUE(PalettePages().pages.empty());
    roots.WriteInstalled("Config/KS/DefaultKS.pgs", "Page\r\n[Page]\r\nBitIO\r\n");
    EXPECT_TRUE(LoadPalettePages());
    ASSERT_EQ(PalettePages().pages.size(), 1u);
    EXPECT_EQ(PalettePages().pages[0].entries.size(), 1u);
    roots.WriteInstalled("Config/KS/KS.pgs", "Mine\r\n");
    EXPECT_TRUE(LoadPalettePages());
    EXPECT_EQ(PalettePages().pages[0].name, "Mine");
    PalettePages() = {};
}

} // namespace
} // namespace ds
