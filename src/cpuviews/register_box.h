#pragma once
// A clickable area of the Peripheral Inspector's schematic: the register rows it stands for,
// their hints, the colour it paints with (changed when a row's value changed) and its caption's
// place. The painted control in ui/ shows one; a click opens "Control Registers" for its
// registers.

#include "foundation/rect.h"
#include "foundation/user_colors.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ds {

class TInspItem;
class TInspList;
class TRegsGrupBitsItem;
struct TSchematicArea;

// The Peripheral Inspector's user colour, registered with UserColors() the first time it is asked
// for: the text of the schematic's register boxes.
struct TPrphInspColors {
    TColorValue registerName = 0x800000; // navy: RGB(0, 0, 128)
};
[[nodiscard]] TPrphInspColors& PrphInspColors();

class TRegisterBoxModel final {
public:
    // bounds: picture pixels, right and bottom exclusive.
    TRegisterBoxModel(std::string caption, const TRect& bounds);

    [[nodiscard]] const std::string& Caption() const { return m_caption; }
    [[nodiscard]] const TRect& Bounds() const { return m_bounds; }
    [[nodiscard]] const std::vector<TInspItem*>& Rows() const { return m_rows; }
    // The rows' hints, one a line.
    [[nodiscard]] std::string Hint() const;
    // Adds a row of the list (a register row or one of its field rows); each row is taken once.
    void AddRow(TInspItem* row);

    // The fill: the changed-value colour when any row's value background has it, else the box's
    // own colour.
    [[nodiscard]] std::uint32_t Background(std::uint32_t boxColour) const;
    // The caption's colour and whether it is underlined (while the mouse is over the box).
    [[nodiscard]] static std::uint32_t TextColour();
    bool hovered = false;
    // The caption's left and top in the box's own pixels, centred.
    [[nodiscard]] std::pair<int, int> CaptionPlace(int textWidth, int textHeight) const;

    // The register rows of the box's rows, each once in the order first met: a field row stands
    // for the register above it.
    [[nodiscard]] std::vector<TRegsGrupBitsItem*> RegisterRows() const;

private:
    std::string m_caption;
    TRect m_bounds;
    std::vector<TInspItem*> m_rows;
};

// The boxes of a map's areas over a list: each name of an area is a row Symbol or, failing that,
// the beginning of one. A name that matches no row is skipped; an area without rows still gets
// its box. list may be null (no rows).
[[nodiscard]] std::vector<TRegisterBoxModel>
MakeRegisterBoxes(const std::vector<TSchematicArea>& areas, TInspList* list);

} // namespace ds
