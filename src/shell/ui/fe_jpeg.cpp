/*
 * Keeps the picture as it was read and works out the shown image from it afresh on each change, so
 * one setting is never applied on top of an earlier conversion. Loading and the settings callback
 * both end in PictureChanged, which puts the result in the label.
 */
#include "shell/ui/fe_jpeg.h"

#include "foundation/ui/qt_text.h"

#include <QImageReader>
#include <QPixmap>

#include <algorithm>

namespace ds {

TFEJpeg::TFEJpeg(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_properties.onChange = [this](unsigned char code) {
        // The progressive display changes only how a picture appears while it loads.
        if (code != 3) {
            PictureChanged();
        }
    };
}

bool TFEJpeg::LoadPicture(const std::string& fileName) {
    const QString path = ToQString(fileName);
    // A failed read stores a null image, so the earlier picture goes too and PictureChanged clears
    // the label.
    m_picture = QImageReader(path).read();
    // By content: a JPEG picture under another extension is one as well.
    m_jpeg = !m_picture.isNull() && QImageReader::imageFormat(path) == "jpeg";
    PictureChanged();
    return !m_picture.isNull();
}

QImage TFEJpeg::Displayed() const {
    if (!m_jpeg) {
        return m_picture;
    }
    QImage image = m_picture;
    const int divisor = m_properties.ScaleDivisor();
    if (divisor > 1) {
        const bool smooth = m_properties.Smoothing() &&
                            m_properties.Performance() == TJpegPerformance::jpBestQuality;
        // The division rounds down and max keeps a side from reaching 0: with divisor 8, 1003 by 5
        // becomes 125 by 1.
        image = image.scaled(std::max(1, image.width() / divisor),
                             std::max(1, image.height() / divisor), Qt::IgnoreAspectRatio,
                             smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    }
    // Grey scale wins where 8-bit colour is set as well.
    if (m_properties.GrayScale()) {
        image = image.convertToFormat(QImage::Format_Grayscale8);
    } else if (m_properties.PixelFormat() == TJpegPixelFormat::jf8Bit) {
        image = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    }
    return image;
}

void TFEJpeg::PictureChanged() {
    if (m_applying) {
        return;
    }
    m_applying = true;
    if (m_picture.isNull()) {
        clear();
    } else {
        setPixmap(QPixmap::fromImage(Displayed()));
    }
    m_applying = false;
}

} // namespace ds
