#include "items/ui/inspector_images.h"

#include "foundation/data_files.h"
#include "foundation/message_box.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds {

namespace {

constexpr std::array<std::string_view, InspectorImageCount> Names = {
    "INSP_LIST",      "INSP_MORE",      "INSP_BIN",     "INSP_OCT",           "INSP_DEC",
    "INSP_HEX",       "INSP_ADD",       "INSP_DEL",     "INSP_ADD_DSBL",      "INSP_DEL_DSBL",
    "INSP_CHG",       "INSP_SEL",       "INSP_UNS",     "INSP_SELA",          "INSP_UNSA",
    "INSP_READ",      "INSP_EDITABLE",  "INSP_OK",      "INSP_ERR",           "INSP_XTRNEDIT",
    "INSP_ERROR",     "INSP_PROPERTY",  "INSP_INHERIT", "INSP_VISIBLE",       "INSP_UNVISIBLE",
    "INSP_HIDDEN",    "INSP_CLOSEGRP",  "INSP_OPENGRP", "INSP_NEXT",          "INSP_SHARED_OFF",
    "INSP_SHARED_DT", "INSP_SHARED_RT", "INSP_TABLE",   "INSP_CLOSEGRP_DSBL", "INSP_OPENGRP_DSBL",
};

// The pictures as loaded, and the data roots they came from: other roots load them anew.
struct TLoaded {
    std::string roots;
    std::vector<std::optional<TPngOnDemand>> images;
};

TLoaded& Loaded() {
    static TLoaded loaded;
    return loaded;
}

std::string RootsKey() {
    TDataFiles& files = DataFiles();
    return files.UserRoot() + '\n' + files.InstallRoot();
}

// The picture of that name, checked but not yet decoded; nullopt with the problem.
std::optional<TPngOnDemand> LoadImage(std::string_view name, std::string& problem) {
    const std::string relative = std::string(InspectorImagesFolder) + std::string(name) + ".png";
    TDataFiles& files = DataFiles();
    const std::optional<std::string> root = files.FindDataRoot(relative);
    if (!root) {
        problem = "Missing image file \"" + relative + "\"";
        return std::nullopt;
    }
    const std::optional<std::string> bytes = files.OpenDataFile(*root + relative);
    if (!bytes) {
        problem = "Cannot read image file \"" + *root + relative + "\"";
        return std::nullopt;
    }
    const std::string broken = "Broken image file \"" + *root + relative + "\": not a PNG picture";
    // Only a few of the pictures are drawn before the main window shows: the others are decoded
    // when first drawn, and the check here still names a broken file at once.
    std::optional<TPngOnDemand> image = TPngOnDemand::Checked(
        *bytes, InspectorImageSize, ERROR, std::string(InspectorImagesError) + "\n" + broken);
    if (!image) {
        problem = broken;
    }
    return image;
}

} // namespace

std::vector<std::optional<TPngOnDemand>> LoadInspectorImages(std::string& problem) {
    problem.clear();
    std::vector<std::optional<TPngOnDemand>> images;
    images.reserve(Names.size());
    for (const std::string_view name : Names) {
        std::string failed;
        images.push_back(LoadImage(name, failed));
        if (!images.back() && problem.empty()) {
            problem = failed;
        }
    }
    return images;
}

void PrepareInspectorImages() {
    TLoaded& loaded = Loaded();
    std::string roots = RootsKey();
    if (!loaded.images.empty() && loaded.roots == roots) {
        return;
    }
    std::string problem;
    loaded.images = LoadInspectorImages(problem);
    loaded.roots = std::move(roots);
    if (!problem.empty()) {
        // Appended in place: GCC 12 at -O2 takes the chained concatenation's inlined copy for
        // one past a bound (-Warray-bounds).
        std::string message(InspectorImagesError);
        message += '\n';
        message += problem;
        (void)ShowMessageBox(ERROR, message);
    }
}

const QPixmap& InspectorImage(int index) {
    static const QPixmap none;
    if (index < 0 || index >= InspectorImageCount) {
        return none;
    }
    PrepareInspectorImages();
    std::optional<TPngOnDemand>& image = Loaded().images[static_cast<std::size_t>(index)];
    return image ? image->Pixmap() : none;
}

std::string_view InspectorImageName(int index) {
    return index >= 0 && index < InspectorImageCount ? Names[static_cast<std::size_t>(index)]
                                                     : std::string_view();
}

int InspectorImageIndex(std::string_view name) {
    for (std::size_t i = 0; i < Names.size(); ++i) {
        if (Names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace ds
