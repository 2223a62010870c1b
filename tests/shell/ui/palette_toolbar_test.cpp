/*
 * Checks the bean palette's scrolling toolbar, the tab pages built from a palette description, and
 * the image lists behind their icons. Pictures enter a list by resource name or as a bitmap, and
 * take the next index in the order they were added. A PNG is checked when it is added but its
 * pixels are decoded only when its icon is first wanted, so a fault can show at either moment.
 * Faults found on adding are kept in LastProblem(); faults found on decoding arrive later as a
 * message from the event loop.
 */
#include "shell/ui/palette_toolbar.h"

#include "foundation/bitmap_file.h"
#include "foundation/my_lzh.h"
#include "shell/ui/image_list.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ds {
namespace {

// Builds a tab whose beans are named by position, Bean0, Bean1 and so on, so a click can be traced
// back to its index. All of them share picture 70.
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
    // At 2000 pixels all eight buttons fit and there is nothing to scroll to; at 200 they do not,
    // and only the right arrow wakes because the first button is still shown.
    bar.resize(2000, 44);
    EXPECT_FALSE(bar.RightButton()->isEnabled());
    bar.resize(200, 44);
    EXPECT_TRUE(bar.RightButton()->isEnabled());
    EXPECT_FALSE(bar.LeftButton()->isEnabled());
    bar.RightButton()->click();
    EXPECT_TRUE(bar.LeftButton()->isEnabled());
    EXPECT_EQ(bar.Layout().FirstShown(), 2);
    // Items() is indexed by position in the tab, not by what is visible: entry 3 stays Bean3
    // although scrolling made button 2 the first one shown.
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
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    // The first column holds two different colours, so the corner that gives the mask colour and
    // the corner above it can be told apart.
    TBitmap bitmap{2, 2, {0x00FF0000, 0x00112233, 0x00FFFFFF, 0x00FF0000}};
    const QImage image = MaskedImage(bitmap);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 1)), 0); // the bottom-left colour
    TImageList list(24);
    EXPECT_TRUE(list.AddResource("FREE"));
    // The shipped picture took index 0, so the bitmap gets 1. An index past the end, such as 5,
    // gives a null icon.
    EXPECT_EQ(list.AddBitmap(bitmap), 1);
    EXPECT_TRUE(list.Icon(5).isNull());
}

TEST(ImageList, ShippedPicturesFillBothListsWithoutAMessage) {
    const test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    const test::TRecordingResponder responder;
    // Both variants must fill the lists with the same counts, since icons are addressed by index:
    // a picture missing from one set would shift the later ones.
    for (const bool highColor : {false, true}) {
        SCOPED_TRACE(highColor);
        TImageList tools(16);
        TImageList beans(24);
        TBeanImages images(&tools, &beans, highColor);
        images.LoadBuiltIns();
        EXPECT_EQ(tools.Count(), 30);
        EXPECT_EQ(beans.Count(), 77);
        EXPECT_EQ(beans.Icon(70).pixmap(24).size(), QSize(24, 24));
    }
    EXPECT_TRUE(responder.texts.empty());
}

TEST(ImageList, PictureNamesIgnoreCaseAndABrokenFileIsNamed) {
    const test::TTestDataRoots roots;
    // Any spelling of the folder and the file finds the picture.
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    roots.WriteInstalled("config/ks/images/Free.png", png.toStdString());
    // Starts like a PNG but holds no valid chunks, so adding it must fail with a text that names
    // the file.
    roots.WriteInstalled("config/ks/images/_free.PNG", "\x89PNG but nothing after it");
    TImageList list(24);
    EXPECT_TRUE(list.AddResource("FREE"));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.AddResource("_FREE"));
    EXPECT_EQ(list.LastProblem(),
              "Broken image file \"Config\\KS\\Images\\_FREE.png\": not a PNG picture");
    EXPECT_FALSE(list.AddResource("METHOD"));
    EXPECT_EQ(list.LastProblem(), "Missing image file \"Config\\KS\\Images\\METHOD.png\"");

    // The list's message names the file that stopped it.
    const test::TRecordingResponder responder;
    // One broken picture leaves the whole list empty, even though FREE is good: a partly filled
    // list would put icons under wrong indices.
    TImageList beans(24);
    TBeanImages images(nullptr, &beans, true);
    images.LoadBuiltIns();
    ASSERT_EQ(responder.texts.size(), 1u);
    EXPECT_EQ(responder.texts[0], "Internal error: " + std::string(BeanImagesError) +
                                      "\nBroken image file \"Config\\KS\\Images\\_FREE.png\": "
                                      "not a PNG picture");
    EXPECT_EQ(beans.Count(), 0);
}

// The bytes of a PNG file of the picture.
std::string PngOf(const QImage& picture) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(picture.save(&buffer, "PNG"));
    return png.toStdString();
}

TEST(ImageList, PicturesAreCheckedWhenAddedAndDecodedWhenAskedFor) {
    const test::TTestDataRoots roots;
    QImage picture(48, 48, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const std::string png = PngOf(picture);
    roots.WriteInstalled("Config/KS/Images/FREE.png", png);
    // Damage inside the compressed pixels shows in the chunk's checksum, without decoding.
    std::string damaged = png;
    // A PNG chunk is a four-byte length, a four-byte type, the data, and a checksum over type and
    // data. This is the offset of the type, so the length lies in the four bytes before it and the
    // data starts at data + 4.
    const std::size_t data = damaged.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    // Flips bits in the fifth data byte and leaves the stored checksum alone, so the two no longer
    // agree.
    damaged[data + 8] = static_cast<char>(damaged[data + 8] ^ 0x55);
    roots.WriteInstalled("Config/KS/Images/ERROR2.png", damaged);

    TImageList list(24);
    EXPECT_TRUE(list.AddResource("FREE"));
    EXPECT_FALSE(list.AddResource("ERROR2"));
    EXPECT_EQ(list.LastProblem(),
              "Broken image file \"Config\\KS\\Images\\ERROR2.png\": not a PNG picture");
    ASSERT_EQ(list.Count(), 1);
    // The picture read when added is the one shown, at the list's size, however often asked.
    roots.WriteInstalled("Config/KS/Images/FREE.png", "changed on disk meanwhile");
    for (int pass = 0; pass < 2; ++pass) {
        const QImage shown = list.Icon(0).pixmap(24).toImage();
        ASSERT_EQ(shown.size(), QSize(24, 24));
        EXPECT_EQ(shown.pixelColor(12, 12), QColor(Qt::red));
    }
    // Whole chunks around compressed data that does not inflate: empty, and named once, from
    // the event loop, however often asked for.
    std::string garbled = png;
    // The length is stored with its most significant byte first. The casts to unsigned char keep
    // bytes above 0x7F from being sign-extended into the other bits.
    const std::uint32_t length = (static_cast<unsigned char>(garbled[data - 4]) << 24) |
                                 (static_cast<unsigned char>(garbled[data - 3]) << 16) |
                                 (static_cast<unsigned char>(garbled[data - 2]) << 8) |
                                 static_cast<unsigned char>(garbled[data - 1]);
    std::string chunk = "IDAT" + std::string(length, '\xff');
    // The PNG checksum starts from all ones and is complemented at the end; it covers the type and
    // the data but not the length.
    const std::uint32_t crc = ~Crc32(chunk, 0xFFFFFFFFu);
    // Appends the checksum most significant byte first: 0x12345678 would be added as 12 34 56 78.
    for (int i = 0; i < 4; ++i) {
        chunk += static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
    }
    // The new chunk has the old one's size, 4 + length + 4 bytes, so the length field before it
    // and the chunks after it stay valid.
    garbled.replace(data, chunk.size(), chunk);
    roots.WriteInstalled("Config/KS/Images/MORE.png", garbled);
    const test::TRecordingResponder responder;
    EXPECT_TRUE(list.AddResource("MORE"));
    EXPECT_TRUE(list.Icon(1).isNull());
    EXPECT_TRUE(responder.texts.empty());
    EXPECT_TRUE(list.Icon(1).isNull());
    QCoreApplication::processEvents();
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{
                  "Internal error: Broken image file \"Config\\KS\\Images\\MORE.png\": not a "
                  "PNG picture"}));
}

} // namespace
} // namespace ds
