/*
 * Holds PNG bytes until the first request for the picture, then decodes them once and keeps only
 * the pixmap.
 */
#include "foundation/ui/png_on_demand.h"

#include "foundation/bitmap_file.h"

#include <QImage>
#include <QTimer>

#include <utility>

namespace ds {

std::optional<TPngOnDemand> TPngOnDemand::Checked(std::string_view bytes, int size, TMsgFlags flags,
                                                  std::string message) {
    if (!LooksLikePng(bytes)) {
        return std::nullopt;
    }
    return TPngOnDemand(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), size, flags,
                        std::move(message));
}

const QPixmap& TPngOnDemand::Pixmap() {
    // Empty bytes mean that decoding was already tried, whether it worked or not.
    if (m_png.isEmpty()) {
        return m_pixmap;
    }
    QImage image;
    if (image.loadFromData(m_png, "PNG") && !image.isNull()) {
        if (image.width() != m_size || image.height() != m_size) {
            image = image.scaled(m_size, m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        m_pixmap = QPixmap::fromImage(image);
    }
    if (m_pixmap.isNull()) {
        // The lambda takes the flags and the text with it and no pointer to this object, which may
        // be gone when the timer fires.
        QTimer::singleShot(0, [flags = m_flags, message = std::move(m_message)] {
            (void)ShowMessageBox(flags, message);
        });
    }
    // Cleared after a failure too, so later calls neither decode nor report again.
    m_png.clear();
    return m_pixmap;
}

} // namespace ds
