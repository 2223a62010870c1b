#include "shell/ui/image_list.h"

#include "foundation/bitmap_file.h"

#include <QImage>
#include <QPixmap>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ds {

TImageList::~TImageList() = default;

namespace {

std::string BrokenImageProblem(std::string_view name) {
    return "Broken image file \"" + std::string(ImagesFolder) + std::string(name) +
           ".png\": not a PNG picture";
}

} // namespace

bool TImageList::AddResource(std::string_view name) {
    m_problem.clear();
    const std::optional<std::string> bytes = ReadImageResource(name, m_problem);
    if (!bytes) {
        return false;
    }
    // Decoding all the pictures here cost more than half of the main window's creation, and few
    // of them are ever shown; the file's chunks and checksums are read now instead, so a broken
    // picture is still named at once.
    std::optional<TPngOnDemand> png =
        TPngOnDemand::Checked(*bytes, m_size, INTERNAL_ERROR, BrokenImageProblem(name));
    if (!png) {
        m_problem = BrokenImageProblem(name);
        return false;
    }
    m_entries.push_back({QIcon(), std::move(png)});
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
    m_entries.push_back({QIcon(QPixmap::fromImage(MaskedImage(bitmap))), std::nullopt});
    return Count() - 1;
}

QIcon TImageList::Icon(int index) const {
    if (index < 0 || index >= Count()) {
        return {};
    }
    TEntry& entry = m_entries[static_cast<std::size_t>(index)];
    if (entry.png) {
        const QPixmap& picture = entry.png->Pixmap();
        if (!picture.isNull()) {
            entry.icon = QIcon(picture);
        }
        entry.png.reset();
    }
    return entry.icon;
}

} // namespace ds
