#include "shell/ui/image_list.h"

#include "foundation/bitmap_file.h"

#include <QImage>
#include <QPixmap>

#include <optional>
#include <string>

namespace ds {

TImageList::~TImageList() = default;

bool TImageList::AddResource(std::string_view name) {
    m_problem.clear();
    const std::optional<std::string> bytes = ReadImageResource(name, m_problem);
    if (!bytes) {
        return false;
    }
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                            static_cast<int>(bytes->size()), "PNG") ||
        image.isNull()) {
        m_problem = "Broken image file \"" + std::string(ImagesFolder) + std::string(name) +
                    ".png\": not a PNG picture";
        return false;
    }
    if (image.width() != m_size || image.height() != m_size) {
        image = image.scaled(m_size, m_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    m_icons.emplace_back(QPixmap::fromImage(image));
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
