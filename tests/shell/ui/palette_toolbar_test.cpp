#include "shell/ui/palette_toolbar.h"

#include "foundation/bitmap_file.h"
#include "shell/ui/image_list.h"

#include <QImage>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace ds {
namespace {

TPaletteTab Tab(int beans) {
    TPaletteTab tab;
    tab.caption = "Internal";
    for (int i = 0; i < beans; ++i) {
        tab.buttons.push_back(TPaletteButton{
            TPaletteButton::TKind::Bean, "Bean" + std::to_string(i), 70, "hint", true, {}});
    }
    return tab;
}

TEST(PaletteToolbar, ScrollsWhenTheButtonsDoNotFit) {
    TImageList images(24);
    std::vector<std::string> clicked;
    TPaletteToolbar bar(Tab(8), images, [&](const std::string& t) { clicked.push_back(t); });
    bar.resize(2000, 44);
    EXPECT_FALSE(bar.RightButton()->isEnabled());
    bar.resize(200, 44);
    EXPECT_TRUE(bar.RightButton()->isEnabled());
    EXPECT_FALSE(bar.LeftButton()->isEnabled());
    bar.RightButton()->click();
    EXPECT_TRUE(bar.LeftButton()->isEnabled());
    EXPECT_EQ(bar.Layout().FirstShown(), 2);
    qobject_cast<QToolButton*>(bar.Items()[3])->click();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Bean3"}));
}

TEST(PaletteToolbar, PagesKeepTheActiveTab) {
    TImageList images(24);
    TBeansPalette palette;
    palette.tabs = {Tab(1), Tab(2)};
    palette.tabs[1].caption = "Timers";
    palette.activeTab = 1;
    QTabWidget pages;
    ShowBeansPalette(pages, palette, images, [](const std::string&) {});
    ASSERT_EQ(pages.count(), 2);
    EXPECT_EQ(pages.currentIndex(), 1);
    EXPECT_EQ(pages.tabText(1).toStdString(), "Timers");
}

TEST(ImageList, BitmapMaskedByItsBottomLeftPixel) {
    TBitmap bitmap{2, 2, {0x00FF0000, 0x00112233, 0x00FFFFFF, 0x00FF0000}};
    const QImage image = MaskedImage(bitmap);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 1)), 0); // the bottom-left colour
    TImageList list(24);
    EXPECT_TRUE(list.AddResource("FREE"));
    EXPECT_EQ(list.AddBitmap(bitmap), 1);
    EXPECT_TRUE(list.Icon(5).isNull());
}

} // namespace
} // namespace ds
