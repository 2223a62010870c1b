#include "shell/ui/image_list.h"

#include "foundation/bitmap_file.h"
#include "foundation/ui/qt_text.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace ds {

TImageList::~TImageList() = default;

// A stable colour per name, so each picture is told apart at a glance.
static QColor NameColor(std::string_view name) {
    unsigned hash = 2166136261u;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return QColor::fromHsv(static_cast<int>(hash % 360), 140, 200);
}

bool TImageList::AddResource(std::string_view name) {
    std::string_view shown = name;
    if (!shown.empty() && shown.front() == '_') {
        shown.remove_prefix(1); // the deep-colour variant draws the same picture
    }
    if (shown.empty()) {
        return false;
    }
    QPixmap pixmap(m_size, m_size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(NameColor(shown));
    p.setPen(QPen(Qt::darkGray, 1));
    p.drawRoundedRect(QRectF(1.5, 1.5, m_size - 3, m_size - 3), 3, 3);
    QFont font = p.font();
    font.setPixelSize(m_size * 2 / 5);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(pixmap.rect(), Qt::AlignCenter, ToQString(shown.substr(0, 2)));
    p.end();
    m_icons.emplace_back(pixmap);
    return true;
}

QImage MaskedImage(const TBitmap& bitmap) {
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_ARGB32);
    const std::uint32_t transparent = bitmap.Pixel(0, bitmap.Height - 1);
    for (int y = 0; y < bitmap.Height; ++y) {
        for (int x = 0; x < bitmap.Width; ++x) {
            const std::uint32_t rgb = bitmap.Pixel(x, y);
            image.setPixel(x, y, rgb == transparent ? 0u : (0xFF000000u | rgb));
        }
    }
    return image;
}

int TImageList::AddBitmap(const TBitmap& bitmap) {
    if (bitmap.Width <= 0 || bitmap.Height <= 0) {
        return -1;
    }
    m_icons.emplace_back(QPixmap::fromImage(MaskedImage(bitmap)));
    return Count() - 1;
}

QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    return m_icons[static_cast<std::size_t>(index)];
}

} // namespace ds
