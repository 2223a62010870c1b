#include "items/ui/inspector_images.h"

#include "foundation/data_files.h"
#include "foundation/message_box.h"

#include <QImage>

#include <array>
#include <optional>
#include <string>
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
    std::vector<QPixmap> images;
};

TLoaded& Loaded() {
    static TLoaded loaded;
    return loaded;
}

std::string RootsKey() {
    TDataFiles& files = DataFiles();
    return files.UserRoot() + '\n' + files.InstallRoot();
}

// The picture of that name, scaled to the inspector's size; nullopt with the problem.
std::optional<QPixmap> LoadImage(std::string_view name, std::string& problem) {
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
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes->data()),
                            static_cast<int>(bytes->size()), "PNG") ||
        image.isNull()) {
        problem = "Broken image file \"" + *root + relative + "\": not a PNG picture";
        return std::nullopt;
    }
    if (image.width() != InspectorImageSize || image.height() != InspectorImageSize) {
        image = image.scaled(InspectorImageSize, InspectorImageSize, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    return QPixmap::fromImage(image);
}

} // namespace

std::vector<QPixmap> LoadInspectorImages(std::string& problem) {
    problem.clear();
    std::vector<QPixmap> images;
    for (const std::string_view name : Names) {
        std::string failed;
        std::optional<QPixmap> image = LoadImage(name, failed);
        if (!image && problem.empty()) {
            problem = failed;
        }
        images.push_back(image ? *image : QPixmap());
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
        (void)ShowMessageBox(ERROR, std::string(InspectorImagesError) + "\n" + problem);
    }
}

const QPixmap& InspectorImage(int index) {
    static const QPixmap none;
    if (index < 0 || index >= InspectorImageCount) {
        return none;
    }
    PrepareInspectorImages();
    return Loaded().images[static_cast<std::size_t>(index)];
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
