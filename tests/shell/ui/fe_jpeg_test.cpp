/*
 * Tests the picture control with files written on the spot: a JPEG, a PNG and a file that is no
 * picture. Settings made on the JPEG properties report a code through onChange, and the control's
 * own handler there shows the picture anew. The results are read from the control's pixmap and
 * from the recorded codes.
 */
#include "shell/ui/fe_jpeg.h"

#include "support/test_folder.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <vector>

namespace ds {
namespace {

// A picture of two colour halves saved in the format, 64 x 32.
std::string SavePicture(test::TTestFolder& folder, const char* name, const char* format) {
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    for (int y = 0; y < 32; ++y) {
        for (int x = 32; x < 64; ++x) {
            image.setPixelColor(x, y, QColor(20, 40, 220));
        }
    }
    const std::string path = folder.File(name);
    // An ASSERT cannot stand in a function that returns a value, so a failed save is recorded here
    // and the path is returned all the same.
    EXPECT_TRUE(image.save(QString::fromStdString(path), format, 100));
    return path;
}

bool IsGrey(const QImage& image) {
    const QColor c = image.pixelColor(10, 10);
    return c.red() == c.green() && c.green() == c.blue();
}

TEST(FEJpeg, SettingsApplyToAJpegAndEachChangeShowsItAgain) {
    test::TTestFolder folder;
    TFEJpeg control;
    std::vector<int> codes;
    auto& properties = control.JPEGProperties();
    // Keeps the control's own handler before it is replaced. The recorder must pass each code on
    // to it, or the picture would not follow the settings and the size checks below would fail.
    const auto forward = properties.onChange;
    properties.onChange = [&](unsigned char code) {
        codes.push_back(code);
        forward(code);
    };
    ASSERT_TRUE(control.LoadPicture(SavePicture(folder, "scheme.jpg", "JPG")));
    ASSERT_TRUE(control.IsJpeg());
    EXPECT_EQ(control.pixmap().size(), QSize(64, 32));
    EXPECT_FALSE(IsGrey(control.pixmap().toImage()));

    properties.SetScale(TJpegScale::jsQuarter);
    // A quarter of 64 x 32 is 16 x 8.
    EXPECT_EQ(control.pixmap().size(), QSize(16, 8));
    properties.SetGrayScale(true);
    EXPECT_TRUE(IsGrey(control.pixmap().toImage()));
    properties.SetGrayScale(true); // no change, no code
    // The progressive display does not show the picture again.
    const qint64 shown = control.pixmap().cacheKey();
    properties.SetProgressiveDisplay(true);
    EXPECT_EQ(control.pixmap().cacheKey(), shown);
    properties.SetSmoothing(false);
    properties.SetPerformance(TJpegPerformance::jpBestSpeed);
    properties.SetPixelFormat(TJpegPixelFormat::jf8Bit);
    // One code for each setter that changed something, in call order: scale 5, grey 1, progressive
    // 3, smoothing 6, performance 4, pixel format 2. Seven calls give six codes because the second
    // SetGrayScale(true) changed nothing.
    EXPECT_EQ(codes, (std::vector<int>{5, 1, 3, 6, 4, 2}));
}

TEST(FEJpeg, OtherPicturesShowAsTheyAreAndAnUnreadableFileClears) {
    test::TTestFolder folder;
    TFEJpeg control;
    control.JPEGProperties().SetScale(TJpegScale::jsHalf);
    control.JPEGProperties().SetGrayScale(true);
    ASSERT_TRUE(control.LoadPicture(SavePicture(folder, "scheme.png", "PNG")));
    EXPECT_FALSE(control.IsJpeg());
    // Half scale would have given 32 x 16; the full size shows that the setting is left aside for
    // a PNG.
    EXPECT_EQ(control.pixmap().size(), QSize(64, 32));
    EXPECT_FALSE(IsGrey(control.pixmap().toImage()));

    folder.Write("broken.jpg", "not a picture");
    EXPECT_FALSE(control.LoadPicture(folder.File("broken.jpg")));
    // The PNG was on show until now, so a null pixmap means the failed load removed it.
    EXPECT_TRUE(control.pixmap().isNull());
}

} // namespace
} // namespace ds
