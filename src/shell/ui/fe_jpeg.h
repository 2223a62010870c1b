#pragma once
// A picture control that shows a JPEG picture with the display settings of its JPEGProperties
// (grey scale, 8-bit colours, scale, speed or quality, smoothing); other pictures show as they
// are. A change of a setting shows the picture again, except the progressive display, which
// only matters while a picture loads.

#include "shell/small_controls.h"

#include <QImage>
#include <QLabel>

#include <string>

namespace ds {

class TFEJpeg final : public QLabel {
    Q_OBJECT

public:
    explicit TFEJpeg(QWidget* parent = nullptr);

    [[nodiscard]] TJPEGProperties& JPEGProperties() { return m_properties; }
    // Loads the picture of the file; false (and an empty control) when it cannot be read.
    bool LoadPicture(const std::string& fileName);
    // The picture as read, before the settings.
    [[nodiscard]] const QImage& Picture() const { return m_picture; }
    [[nodiscard]] bool IsJpeg() const { return m_jpeg; }

private:
    void PictureChanged();
    [[nodiscard]] QImage Displayed() const;

    TJPEGProperties m_properties;
    QImage m_picture;
    bool m_jpeg = false;
    bool m_applying = false;
};

} // namespace ds
