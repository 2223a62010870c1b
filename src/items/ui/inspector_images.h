#pragma once
// The 35 small pictures of the inspector (11 × 11): status signs and value buttons, by the
// index items store ("INSP_LIST" 0 … "INSP_OPENGRP_DSBL" 34). They are PNG files of the data
// tree, one per name, found in the data roots without regard to case, read and checked once for
// them, and each decoded when first drawn.

#include "foundation/ui/png_on_demand.h"

#include <QPixmap>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

inline constexpr int InspectorImageCount = 35;
inline constexpr int InspectorImageSize = 11;

inline constexpr std::string_view InspectorImagesFolder = "Config\\KS\\Images\\";
inline constexpr std::string_view InspectorImagesError = "Error in loading inspector images";

// The 35 pictures in index order, each drawn 11 × 11. A file that is missing, unreadable or fails
// LooksLikePng leaves its picture out; problem then names the first such file, else it is empty.
// A picture that passes yet does not decode is named with InspectorImagesError when first drawn.
[[nodiscard]] std::vector<std::optional<TPngOnDemand>> LoadInspectorImages(std::string& problem);
// Loads the pictures unless they were loaded from the current data roots; a problem shows
// InspectorImagesError and the file as an error, once per load.
void PrepareInspectorImages();
// The picture of an index (loaded on first use); an empty picture for an index out of range or
// a file that could not be loaded.
[[nodiscard]] const QPixmap& InspectorImage(int index);
// The file name of a picture without ".png"; empty out of range.
[[nodiscard]] std::string_view InspectorImageName(int index);
// The index of a picture by its name ("INSP_OK" 17), -1 for an unknown name.
[[nodiscard]] int InspectorImageIndex(std::string_view name);

} // namespace ds
