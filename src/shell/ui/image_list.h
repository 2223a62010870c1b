#pragma once
// An image list of the main window: the tool images or the bean images, by index. Its built-in
// pictures are the PNG files of the data tree's image folder, checked when added and decoded when
// first asked for (most are never shown); bean icons come from bitmap files, transparent where
// they have the colour of their bottom-left pixel.

#include "shell/bean_images.h"

#include "foundation/ui/png_on_demand.h"

#include <QIcon>

#include <optional>
#include <string>
#include <vector>

namespace ds {

class TImageList final : public IBeanImageList {
public:
    explicit TImageList(int size) : m_size(size) {}
    ~TImageList() override;

    void Clear() override { m_entries.clear(); }
    bool AddResource(std::string_view name) override;
    [[nodiscard]] std::string LastProblem() const override { return m_problem; }
    int AddBitmap(const TBitmap& bitmap) override;

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_entries.size()); }
    // An empty icon out of range. A picture that passed the check but does not decode stays
    // empty, and its file is named to the user once the event loop runs again.
    [[nodiscard]] QIcon Icon(int index) const;

private:
    // A picture's icon once decoded; until then its file's picture.
    struct TEntry {
        QIcon icon;
        std::optional<TPngOnDemand> png;
    };

    int m_size;
    // Decoding on first use changes no answer of the list.
    mutable std::vector<TEntry> m_entries;
    std::string m_problem;
};

// The picture of a bitmap, masked by its bottom-left pixel.
[[nodiscard]] QImage MaskedImage(const TBitmap& bitmap);

} // namespace ds
