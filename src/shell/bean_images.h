#pragma once
// The main window's two image lists as a model: the names of the tool images and of the fixed
// state and node images, and the bean icons loaded from bitmap files on first use and cached by
// name for the whole run. Every window that shows beans asks here for an image index.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TBitmap;

// USER_DEV, the image of a bean without an icon of its own.
inline constexpr int DefaultBeanImage = 70;
inline constexpr int FirstNamedBeanImage = 48;
inline constexpr std::size_t ToolImageCount = 30;
inline constexpr std::size_t FixedBeanImageCount = 48;
inline constexpr std::size_t NamedBeanImageCount = 29;

// The images in list order; the GUI supplies a picture of its own for each name.
[[nodiscard]] const std::array<std::string_view, ToolImageCount>& ToolImageNames() noexcept;
[[nodiscard]] const std::array<std::string_view, FixedBeanImageCount>&
FixedBeanImageNames() noexcept;
[[nodiscard]] const std::array<std::string_view, NamedBeanImageCount>&
NamedBeanImageNames() noexcept;

// The picture a name stands for on the display: with deep colour "_" + name, unless the name
// already starts with "_".
[[nodiscard]] std::string ImageVariant(std::string_view name, bool highColor);

// The program's own pictures are PNG files of the data tree, one per name, found in the data
// roots without regard to case.
inline constexpr std::string_view ImagesFolder = "Config\\KS\\Images\\";

// The bytes of the picture of that name. Without one, problem says which file is missing or
// could not be read.
[[nodiscard]] std::optional<std::string> ReadImageResource(std::string_view name,
                                                           std::string& problem);

// The image list of the GUI. Headless there is none and indexes are counted in the model.
class IBeanImageList {
public:
    virtual ~IBeanImageList();
    virtual void Clear() = 0;
    // Adds the program's own picture of that name; false when there is none.
    virtual bool AddResource(std::string_view name) = 0;
    // Why the last AddResource failed (the file and what is wrong with it); empty when unknown.
    [[nodiscard]] virtual std::string LastProblem() const { return {}; }
    // Adds the bitmap masked by its bottom-left pixel; the new index, or -1.
    virtual int AddBitmap(const TBitmap& bitmap) = 0;
};

inline constexpr std::string_view ToolImagesError =
    "Error in loading tools icons images from resource file";
inline constexpr std::string_view BeanImagesError =
    "Error in loading beans icons images from resource file";

class TBeanImages final {
public:
    // list may be null (headless); it must outlive this object.
    TBeanImages(IBeanImageList* toolList, IBeanImageList* beanList, bool highColor);
    TBeanImages(const TBeanImages&) = delete;
    TBeanImages& operator=(const TBeanImages&) = delete;

    // Fills both lists at the main window's creation. A picture that is missing shows the
    // error and empties its list; the names of the bean icons are kept all the same.
    void LoadBuiltIns();

    // The bean image of the icon in the folder ("Beans\BitIO\"), loading it on first use: 70 for
    // an empty name, or a missing or broken file; never reads the same name twice.
    [[nodiscard]] int GetBeanImageIndex(std::string_view folder, std::string_view iconName);
    // The icon name of an index from 48 on; empty for the fixed images and out of range.
    [[nodiscard]] std::string GetBeanImageName(int index) const;
    // 48 + the name's place among the loaded icons, or -1.
    [[nodiscard]] int FindLoadedBeanImage(std::string_view name) const;
    // Preloads the icons of "Config\Icons\" of both data roots.
    void LoadUserIcons();
    // Preloads the icons of the installed beans and CPU beans, each list from its last entry,
    // before the palette is built.
    void PreloadCatalogueIcons();

    [[nodiscard]] const std::vector<std::string>& LoadedIconNames() const noexcept {
        return m_names;
    }

private:
    bool AddNamedBeanImage(std::string_view name);
    [[nodiscard]] int LoadIconFile(const std::string& folder, std::string_view name);

    IBeanImageList* m_toolList;
    IBeanImageList* m_beanList;
    bool m_highColor;
    std::vector<std::string> m_names;
};

} // namespace ds
