/*
 * Checks how bean and tool pictures are loaded into image lists and how names map to indexes.
 * Recording lists stand in for real ones and note each picture in order, so an index in the tests
 * is a position in that record. Most tests first write small bitmaps below the test roots, then
 * load the built-ins, user icons or catalogue icons and compare indexes or names. Null lists are
 * allowed too, and the names are then kept without pictures.
 */
#include "shell/bean_images.h"

#include "environment/catalogue.h"
#include "environment/saved_descr.h"
#include "foundation/bitmap_file.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ds {
namespace {

// A 1 x 1 picture as a 24-bit bitmap file.
std::string TinyBmp() {
    // 58 bytes are a 14-byte file header, a 40-byte info header and one pixel row. The row's 3
    // bytes are padded to 4, as bitmap rows are.
    std::string b(58, '\0');
    // Writes the lowest byte first, as the format requires: 58 becomes 3A 00 00 00.
    const auto put32 = [&b](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, 58);
    // The pixels start right after both headers: 14 + 40 = 54.
    put32(10, 54);
    put32(14, 40);
    put32(18, 1);
    put32(22, 1);
    b[26] = 1;
    b[28] = 24;
    put32(34, 4);
    b[54] = '\x20';
    return b;
}

// Names in missing make AddResource fail, as an absent picture would. AddBitmap returns the
// position of the new entry, so with 77 entries present it returns 77. Clear() empties the list
// but leaves the bitmap count alone.
class TRecordingImageList final : public IBeanImageList {
public:
    std::vector<std::string> added;
    std::set<std::string> missing;
    int bitmaps = 0;
    void Clear() override { added.clear(); }
    bool AddResource(std::string_view name) override {
        if (missing.count(std::string(name)) != 0) {
            return false;
        }
        added.emplace_back(name);
        return true;
    }
    int AddBitmap(const TBitmap&) override {
        ++bitmaps;
        added.emplace_back("bitmap");
        return static_cast<int>(added.size()) - 1;
    }
};

class BeanImages : public ::testing::Test {
protected:
    test::TTestDataRoots roots;
    TRecordingImageList tools;
    TRecordingImageList beans;
};

TEST_F(BeanImages, BuiltInsFillBothListsInOrder) {
    TBeanImages images(&tools, &beans, true);
    images.LoadBuiltIns();
    ASSERT_EQ(tools.added.size(), 30u);
    EXPECT_EQ(tools.added[3], "_FILESAVE"); // already starting with "_": loaded as it is
    EXPECT_EQ(tools.added[0], "_ARROWLEFT");
    ASSERT_EQ(beans.added.size(), 77u);
    EXPECT_EQ(beans.added[0], "_FREE");
    EXPECT_EQ(beans.added[70], "_USER_DEV");
    // Found in small letters here and in capitals in the icon file test, so the lookup ignores
    // case.
    EXPECT_EQ(images.FindLoadedBeanImage("tmrcntr"), 56);
    EXPECT_EQ(images.GetBeanImageName(70), "USER_DEV");
    EXPECT_EQ(images.GetBeanImageName(47), "");
    EXPECT_EQ(ImageVariant("FREE", false), "FREE");
}

TEST_F(BeanImages, MissingPictureEmptiesTheListButKeepsTheNames) {
    test::TRecordingResponder responder;
    // The name has no underscore because this test passes false for deep colour.
    beans.missing = {"BITIO"};
    TBeanImages images(&tools, &beans, false);
    images.LoadBuiltIns();
    EXPECT_TRUE(beans.added.empty());
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Internal error: " + std::string(BeanImagesError)}));
    // The picture list was emptied, but the names remain available for lookups.
    EXPECT_EQ(images.LoadedIconNames().size(), 29u);
}

TEST_F(BeanImages, IconFilesLoadOnceAndFallBackToTheDefault) {
    roots.WriteInstalled("Beans/MyBean/MyIcon.bmp", TinyBmp());
    roots.WriteInstalled("Beans/MyBean/Broken.bmp", "not a bitmap");
    roots.WriteInstalled("Config/KS/Shared.bmp", TinyBmp());
    TBeanImages images(&tools, &beans, false);
    images.LoadBuiltIns();
    struct TRow {
        const char* name;
        const char* folder;
        const char* icon;
        int index;
    };
    // The order of the rows matters. Built-ins take 0 to 76, so MyIcon gets 77, the differently
    // spelled repeat finds it again, and Shared gets 78. An empty, broken or missing icon gives
    // the default 70 and uses up no index.
    const TRow rows[] = {
        {"empty_name", "Beans\\MyBean\\", "", 70},
        {"built_in_name", "Beans\\MyBean\\", "TMRCNTR", 56},
        {"file_loaded", "MyBean", "MyIcon", 77},
        {"same_again_cached", "Beans\\MyBean\\", "myicon", 77},
        {"broken_file", "Beans\\MyBean\\", "Broken", 70},
        {"missing_file", "Beans\\MyBean\\", "Nothing", 70},
        {"installation_config", "Beans\\Other\\", "Shared", 78},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(images.GetBeanImageIndex(row.folder, row.icon), row.index);
    }
    // Seven lookups added two bitmaps, so the repeated one did not load the file again.
    EXPECT_EQ(beans.bitmaps, 2);
    EXPECT_EQ(images.GetBeanImageName(77), "MyIcon");
}

TEST_F(BeanImages, DeepColourPrefersTheUnderscoreFile) {
    // The plain file is unreadable on purpose: 77 can come from the underscore file alone, while a
    // fallback would give 70.
    roots.WriteInstalled("Beans/B/Icon.bmp", "broken");
    roots.WriteInstalled("Beans/B/_Icon.bmp", TinyBmp());
    TBeanImages headless(nullptr, nullptr, true);
    headless.LoadBuiltIns();
    EXPECT_EQ(headless.GetBeanImageIndex("Beans\\B\\", "Icon"), 77);
}

TEST_F(BeanImages, UserIconsSkipTheUnderscoreTwin) {
    roots.WriteInstalled("Config/Icons/Lamp.bmp", TinyBmp());
    roots.WriteInstalled("Config/Icons/_Lamp.bmp", TinyBmp());
    roots.WriteInstalled("Config/Icons/_Only.bmp", TinyBmp());
    TBeanImages images(nullptr, nullptr, false);
    images.LoadUserIcons();
    // Lamp exists in both forms and is listed once, without the underscore. _Only has no plain
    // twin, so it is kept under its full name.
    EXPECT_EQ(images.LoadedIconNames(), (std::vector<std::string>{"_Only", "Lamp"}));
}

TEST_F(BeanImages, CatalogueIconsPreloadedFromTheLastEntry) {
    roots.WriteInstalled("Beans/BitIO/BitIcon.bmp", TinyBmp());
    roots.WriteInstalled("Beans/Timer/TimIcon.bmp", TinyBmp());
    // The catalogue is global, so it is reset both before and after this test.
    ResetCatalogue();
    TCatalogueList installed;
    for (const auto& [name, icon] : {std::pair{"BitIO", "BitIcon"}, {"Timer", "TimIcon"}}) {
        auto descr = std::make_unique<TSavedCompDescr>(nullptr);
        descr->DeviceName = name;
        descr->IconName = icon;
        installed.push_back(TCatalogueEntry{name, std::move(descr)});
    }
    Catalogue().InstalledBeans = std::move(installed);
    TBeanImages images(nullptr, nullptr, false);
    images.PreloadCatalogueIcons();
    // BitIO was entered first but its icon comes last, because the entries are walked from the
    // end.
    EXPECT_EQ(images.LoadedIconNames(), (std::vector<std::string>{"TimIcon", "BitIcon"}));
    ResetCatalogue();
}

} // namespace
} // namespace ds
