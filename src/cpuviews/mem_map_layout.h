#pragma once
// One address space drawn as a vertical bar, low addresses at the bottom: the memory areas as
// coloured bands, the ranges between them as background gaps, the used pieces side by side
// inside their area, the area bounds as address labels along the left edge. Band heights and
// piece widths grow with the logarithm of the size, so a 256-byte block and a 2 GB range both
// show. The layout computes rectangles, texts and hints; the widget paints what it returns.

#include "cpu/memory_def.h"
#include "foundation/user_colors.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The memory map's user colours (0x00BBGGRR): its three own and one per memory kind of
// `MemoryKindInfo` (the use kinds keep their fixed grey).
struct TMemMapColors {
    TColorValue background = 0xFFF0F0; // RGB(240, 240, 255)
    TColorValue descriptionText = 0xFFFFFF;
    TColorValue addressText = 0x800000; // RGB(0, 0, 128)
    std::array<TColorValue, MemoryKindCount> kinds{};
    TMemMapColors();
};

// The program's memory map colours, registered with UserColors() the first time they are asked
// for.
[[nodiscard]] TMemMapColors& MemoryMapColors();
// Registers "Memory Map - Background", "- Description text", "- Address (text)", then the
// kinds' colours in the kind order.
void RegisterMemoryMapColors(TMemMapColors& colors, TUserColorRegistry& registry);

// One filled rectangle: solid, or hatched with crossing diagonals; outlined with the pen colour
// when outline is set.
struct TMemMapBox {
    TMemoryRect rect;
    TColorValue color = 0;
    bool hatched = false;
    std::optional<TColorValue> outline;
};

struct TMemMapText {
    std::string text;
    int x = 0;
    int y = 0;
    TColorValue color = 0;
};

// What one paint draws, in order: the boxes, then the texts.
struct TMemMapPicture {
    std::vector<TMemMapBox> boxes;
    std::vector<TMemMapText> texts;
    bool framed = false;
};

// The text metrics of the control's font.
struct TMemMapFont {
    std::function<int(std::string_view)> textWidth;
    int textHeight = 13;
};

// The kind index of a record, or -1 when it names none.
[[nodiscard]] int KindOrNone(const TMemoryDef& area);
// The sum of log2(size + 1) over the areas.
[[nodiscard]] double SizeWeight(const std::vector<TMemoryDef>& areas);
// The gaps before, between and after the areas within lo..hi, each log2(length + 1) / divisor.
[[nodiscard]] double GapWeight(const std::vector<TMemoryDef>& areas, std::int64_t lo,
                               std::int64_t hi, double divisor);
// The area whose drawn rectangle holds the point (bounds included); with below, else the
// highest area drawn below the point (the area under a gap). nullptr when none.
[[nodiscard]] const TMemoryDef* FindAt(const std::vector<TMemoryDef>& areas, int x, int y,
                                       bool below);
// The piece spanning x; with left, else the last piece ending left of x. nullptr when none.
[[nodiscard]] const TMemoryDef* FindAtX(const std::vector<TMemoryDef>& pieces, int x, bool left);

class TMemMapLayout final {
public:
    TMemMapLayout();

    // The whole address space: the first record's fields; none leaves it unchanged.
    void SetTotalMemory(const std::optional<std::vector<TMemoryDef>>& space);
    // The memory map, sorted by start; none or an empty list removes it. Used pieces go.
    void SetMemoryMap(std::optional<std::vector<TMemoryDef>> areas);
    // Places the used pieces into the areas that hold them; a piece over two areas is split.
    // Without a map nothing is taken. A piece over no area is dropped with ignoreOutside, else
    // throws "Used memory out of address space" (the pieces placed so far stay).
    void SetUsedMemory(std::optional<std::vector<TMemoryDef>> pieces, bool ignoreOutside);
    void SetHeader(std::string header) { m_header = std::move(header); }
    [[nodiscard]] const std::string& Header() const { return m_header; }

    // Lays the bar out in a control of the size; remembers where each area and piece went.
    [[nodiscard]] TMemMapPicture Paint(int width, int height, const TMemMapFont& font,
                                       const TMemMapColors& colors);
    // What lies under the point of the last paint; onlyMemories words the gaps "No memory".
    [[nodiscard]] std::string HintAt(int x, int y, bool onlyMemories) const;

    [[nodiscard]] const TMemoryDef& Total() const { return m_total; }
    [[nodiscard]] bool HasMap() const { return m_map.has_value(); }
    [[nodiscard]] const std::vector<TMemoryDef>& Map() const;
    [[nodiscard]] bool UsedGiven() const { return m_usedGiven; }
    [[nodiscard]] const TMemoryRect& MapRect() const { return m_mapRect; }

private:
    TMemoryDef m_total;
    std::optional<std::vector<TMemoryDef>> m_map;
    bool m_usedGiven = false;
    std::string m_header;
    TMemoryRect m_mapRect;
};

} // namespace ds
