/*
 * Checks small shell helpers on fixed inputs: path shortening, the walk over a dropped file or
 * folder, tab accelerators, toolbar scrolling and the screen size test. The walk runs on a real
 * folder tree and reports files through a callback, while the toolbar works on plain numbers and
 * needs Relayout before its positions are read.
 */
#include "shell/small_controls.h"

#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace ds {
namespace {

TEST(SmallControls, ShortenPath) {
    struct TRow {
        const char* name;
        const char* path;
        const char* shown;
    };
    // Middle parts give way to "...", while the first and last stay. In the third row the empty
    // part before the leading slash counts, so "/.../x" has three parts. The last row has no
    // middle to drop and stays long.
    const TRow rows[] = {
        {"short_kept", "C:\\a\\b", "C:\\a\\b"},
        {"six_parts", "C:\\Program Files\\Dadarev\\Studio\\Projects\\Blink",
         "C:\\...\\Studio\\Projects\\Blink"},
        {"never_fewer_than_three", "/home/someone/a-very-long-folder-name-indeed/x", "/.../x"},
        {"two_parts_kept", "C:\\a-very-long-folder-name-that-goes-on-and-on",
         "C:\\a-very-long-folder-name-that-goes-on-and-on"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ShortenPath(row.path), row.shown);
    }
}

class DropWalk : public ::testing::Test {
protected:
    test::TTestFolder folder;
    std::vector<std::string> Walk(const TDropOptions& options) {
        std::vector<std::string> files;
        // Cuts off the test folder's path, so results start with "/Drop" wherever that folder
        // lies.
        WalkDroppedName(folder.File("Drop"), options, [&](const std::string& f) {
            files.push_back(f.substr(folder.Path().size()));
        });
        return files;
    }
    void SetUp() override {
        folder.Write("Drop/a.c", "");
        folder.Write("Drop/.hidden", "");
        folder.Write("Drop/Sub/b.c", "");
        // A link back up to the dropped folder: following it would never end.
        ASSERT_EQ(::symlink(folder.File("Drop").c_str(), folder.File("Drop/Sub/Up").c_str()), 0);
    }
};

TEST_F(DropWalk, FolderNeedsAllowDirAndSubFoldersNeverFollowsLinks) {
    EXPECT_TRUE(Walk({false, false}).empty());
    EXPECT_EQ(Walk({true, false}), (std::vector<std::string>{"/Drop/a.c"}));
    // The hidden file is left out, and nothing below the link Up is listed.
    EXPECT_EQ(Walk({true, true}), (std::vector<std::string>{"/Drop/Sub/b.c", "/Drop/a.c"}));
    std::vector<std::string> single;
    // A file dropped directly is reported even with default options; the two flags matter for
    // folders.
    WalkDroppedName(folder.File("Drop/a.c"), {},
                    [&](const std::string& f) { single.push_back(f); });
    EXPECT_EQ(single, (std::vector<std::string>{folder.File("Drop/a.c")}));
}

TEST(SmallControls, DropWalkStopsAtItsDepthLimit) {
    test::TTestFolder folder;
    std::string deep = "Drop";
    // Builds 70 nested folders, deeper than the walk allows, so it must throw rather than return a
    // partial list quietly.
    for (int i = 0; i < 70; ++i) {
        deep += "/d";
    }
    folder.Write(deep + "/x.c", "");
    folder.Write("Drop/top.c", "");
    std::vector<std::string> files;
    EXPECT_THROW(WalkDroppedName(folder.File("Drop"), {true, true},
                                 [&](const std::string& f) { files.push_back(f); }),
                 std::runtime_error);
    EXPECT_TRUE(files.empty()); // "d" comes before "top.c" and ends the walk
}

TEST(SmallControls, AcceleratedTab) {
    // Tabs 0 and 2 both claim "A", so the result shows the direction of the scan.
    const std::vector<std::string> tabs{"&Alphabet", "Tree&", "&Alpha again", "&Beans"};
    EXPECT_EQ(AcceleratedTab(tabs, 'A'), 2); // scanned from the last tab
    EXPECT_EQ(AcceleratedTab(tabs, 'B'), 3);
    EXPECT_EQ(AcceleratedTab({"Tree&"}, '&'), -1); // "&" as the last character never matches
    EXPECT_EQ(AcceleratedTab(tabs, 'Z'), -1);
}

TEST(SmallControls, ScrollToolbar) {
    TScrollToolbar bar(12, 12);
    for (int i = 0; i < 5; ++i) {
        bar.Add(TScrollToolbar::TKind::Button, 50);
    }
    bar.Relayout(280); // 2 + 12 + 5 * 50 + 12 fits
    EXPECT_FALSE(bar.LeftEnabled());
    EXPECT_FALSE(bar.RightEnabled());
    EXPECT_EQ(bar.Items()[0].left, 14);
    // The five buttons need 276, so at 230 the last one is hidden and scrolling right becomes
    // possible.
    bar.Relayout(230); // one button's width less
    EXPECT_FALSE(bar.Items()[4].visible);
    EXPECT_TRUE(bar.RightEnabled());
    EXPECT_EQ(bar.RightButtonX(), 208);
    bar.ScrollRight();
    EXPECT_TRUE(bar.Items()[4].visible);
    EXPECT_FALSE(bar.Items()[0].visible);
    EXPECT_TRUE(bar.LeftEnabled());
    EXPECT_FALSE(bar.RightEnabled());
    bar.ScrollLeft();
    // FirstShown counts from 1, so this is Items()[0] again.
    EXPECT_EQ(bar.FirstShown(), 1);
}

TEST(SmallControls, ScrollSkipsSeparators) {
    TScrollToolbar bar(12, 12);
    bar.Add(TScrollToolbar::TKind::Button, 50);
    bar.Add(TScrollToolbar::TKind::Separator, 6);
    bar.Add(TScrollToolbar::TKind::Button, 50);
    bar.Add(TScrollToolbar::TKind::Button, 50);
    // The items need 2 + 12 + 50 + 6 + 50 + 50 + 12 = 182, so 150 forces scrolling. One step goes
    // from item 1 past the separator to item 3, and one step back returns to 1.
    bar.Relayout(150);
    bar.ScrollRight();
    EXPECT_EQ(bar.FirstShown(), 3);
    bar.ScrollLeft();
    EXPECT_EQ(bar.FirstShown(), 1);
    EXPECT_TRUE(ScreenLargeEnough(1024, 768, 800, 600));
    // The screen size comes first, then the needed size; being one short in height is enough to
    // fail.
    EXPECT_FALSE(ScreenLargeEnough(800, 600, 800, 601));
}

} // namespace
} // namespace ds
