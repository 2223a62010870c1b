#pragma once
// The MCU block diagram of a CPU: an XML file that places pictures of the peripherals,
// decorative pictures, lines, text labels and bean-position markers on a plane. This unit reads
// the file into a flat list of elements in stacking order; the Target CPU window draws them and
// gives them their behaviour (block_diagram_presenter.h).

#include "foundation/bitmap_file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

// What the reader asks of the CPU model.
class IBlockDiagramCpu {
public:
    virtual ~IBlockDiagramCpu();
    [[nodiscard]] virtual bool IsDevice(std::string_view name) const = 0;
    // The model's name of a device spelled as a user or a file may spell it.
    [[nodiscard]] virtual std::string ResolveDeviceName(std::string_view name) const = 0;
    [[nodiscard]] virtual std::string DeviceHint(std::string_view name) const = 0;
};

enum class TBlockDiagImageMode : std::uint8_t { ImagePrph, Image, BeanPos, Line };

// Stacking layers of the elements that name none.
inline constexpr std::int64_t ImageLayer = 0;
inline constexpr std::int64_t LabelLayer = 1;
inline constexpr std::int64_t LineLayer = 2147483646;
inline constexpr std::int64_t BeanPosLayer = 2147483647;

// Label font sizes in points for the "s" indexes 1 to 7.
inline constexpr int BlockDiagFontSizes[7] = {7, 8, 10, 12, 14, 16, 17};
inline constexpr int DefaultBlockDiagFontIndex = 2;
inline constexpr int ErrorLabelFontSize = 20;

// One control of the diagram: an image (picture, frame, bean position or line) or a label.
struct TBlockDiagElement {
    bool isLabel = false;
    TBlockDiagImageMode mode = TBlockDiagImageMode::Image;
    std::string name; // "I_", "C_", "X_" or "L_" + the file's "v"
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::int64_t layer = 0;
    bool visible = true;
    int parent = -1; // index of the parent image in the element list
    std::string hint;
    std::string originalHint;

    // images
    std::string imageName;
    std::string group;
    std::vector<std::string> devices;
    bool drawFrame = false;
    int pictureIndex = -1;
    int highlightPictureIndex = -1;
    bool highlighted = false;
    int beanImage = 0;
    // lines
    bool isLine = false;
    bool lineLeftward = false;
    bool lineUpward = false;
    std::uint32_t lineColor = 0; // 0x00BBGGRR
    double angle = 0;
    double length = 10;

    // labels
    std::string text;
    int fontSize = BlockDiagFontSizes[DefaultBlockDiagFontIndex - 1];
    bool bold = false;
    std::uint32_t fontColor = 0; // 0x00BBGGRR
    bool rightJustified = false;

    [[nodiscard]] int Right() const { return left + width; }
    [[nodiscard]] int Bottom() const { return top + height; }
};

struct TBlockDiagram {
    // The elements in stacking order (ascending layer, later ones of equal layer above).
    std::vector<TBlockDiagElement> elements;
    // The "%" labels, indexes into elements.
    std::vector<int> percentLabels;
    // Device -> the bean-position element that shows its owner; duplicates allowed.
    std::vector<std::pair<std::string, int>> deviceMap;
    std::string skin = "default\\";
    bool relativeCoords = false;
    bool beanPositionsPresent = false;
    // The extent of all elements widened by the margin; width -1 when there is none.
    int extentLeft = 0;
    int extentTop = 0;
    int extentWidth = -1;
    int extentHeight = -1;
    // Empty on success; else the message, also shown as the only element ("ERROR: " label).
    std::string error;

    [[nodiscard]] int Find(std::string_view name) const;
};

// A picture of the process-wide cache with its transparency.
struct TBlockDiagPicture {
    TBitmap bitmap;
    bool transparent = false;
    std::uint32_t transparentColor = 0; // 0x00RRGGBB as the bitmap's pixels
};

// The index of the picture of a native file in the process-wide cache, loading it on first use
// (keyed by the upper-cased name). Throws "File not found: " + file.
int LoadBlockDiagBitmap(const std::string& file);
[[nodiscard]] const TBlockDiagPicture& GetBlockDiagPicture(int index);
[[nodiscard]] int BlockDiagPictureCount();
// How many picture files were read from the disk so far.
[[nodiscard]] int BlockDiagPictureLoads();
// The transparency of a picture given by the first line of its ".trn" companion.
void SetBlockDiagTransparency(TBlockDiagPicture& picture, std::string_view trnText);

// Reads the diagram text; pictures come from installRoot + "Config\KS\BlckDiag\" + skin.
// Errors end the reading and are reported in the result (error and its label), never thrown.
[[nodiscard]] TBlockDiagram ReadBlockDiagram(std::string_view text, const IBlockDiagramCpu& cpu,
                                             const std::string& installRoot);
// The diagram of a message: one bold "ERROR: " label as the whole extent.
[[nodiscard]] TBlockDiagram BlockDiagramError(const std::string& message);

// "CPUs\<CPU>\<CPU>_BlockDiagram<variant>.xml".
[[nodiscard]] std::string BlockDiagramFileName(std::string_view cpu, std::string_view variant);

// The hint of an element while a bean uses it (used) or not.
void SetBlockDiagUsageHint(TBlockDiagElement& element, bool used, const std::string& text);

} // namespace ds
