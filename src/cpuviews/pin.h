#pragma once
// One pin of the package drawing: a lead of a classic package or a ball of a ball-grid package.
// It knows where it sits relative to the drawing's centre (turned with the package), how it
// looks in each state, its arrows, wire, icon and name, and the rectangles that mouse hits use.
// The package control owns the pins; the lay-out places them.

#include "cpuviews/i_canvas.h"
#include "cpuviews/io_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ds {

class TPin final {
public:
    TPin();

    [[nodiscard]] int X() const { return m_x; }
    [[nodiscard]] int Y() const { return m_y; }
    void SetX(int x);
    void SetY(int y);
    void SetXCenter(int x);
    void SetYCenter(int y);
    [[nodiscard]] std::uint16_t PinLength() const { return m_length; }
    void SetPinLength(std::uint16_t length);
    // Stored as the half width (value + 1) div 2, at least 1; reads back as twice that.
    [[nodiscard]] int PinWidth() const { return 2 * m_halfWidth; }
    void SetPinWidth(std::uint16_t width);
    [[nodiscard]] TOrientation PinOrient() const { return m_pinOrient; }
    void SetPinOrient(TOrientation orientation);
    [[nodiscard]] TOrientation PackageOrient() const { return m_packageOrient; }
    void SetPackageOrient(TOrientation orientation);
    // The direction the pin points on screen.
    [[nodiscard]] TOrientation CurrentOrientation() const { return m_current; }

    TColor WireColor = 0;
    TColor PenColor = 0x800000;
    TColor BrushColor = 0x800000;
    TPinSetAttr Attributes = 0;
    int PinNo = 0;
    std::uint16_t PinBGArow = 0;
    std::uint16_t PinBGAcol = 0;
    bool CirclePin = false;
    std::string PinName;
    TColorType PinColorType = TColorType::coDefault;
    TColor PinColorDefault = 0;
    TColor PinColorError = 0;
    TColor PinColorHighlight = 0;
    // Icon in the control's signal images; 0 and below mean none.
    int ImageIndex = 0;
    // Room for the name.
    std::uint16_t BorderX = 0;
    std::uint16_t BorderY = 0;
    // The text drawn for the name in place of NameText (see DistinguishPinNames).
    std::optional<std::string> ShownName;

    // The body rectangle on the canvas.
    [[nodiscard]] TRect Body() const { return m_body; }
    [[nodiscard]] TCanvasPoint Anchor() const { return {m_px, m_py}; }
    [[nodiscard]] TRect IconRect() const { return m_icon; }
    // The last drawing wrote the pin's name.
    [[nodiscard]] bool NameShown() const { return m_nameShown; }
    [[nodiscard]] bool Contains(int x, int y) const;
    // False until a drawing placed an icon.
    [[nodiscard]] bool IconContains(int x, int y) const;

    void Draw(ICanvas& canvas, int offX, int offY, int iconZoom, const IImageList* images,
              bool iconsFit, bool showName);

    // The name as the canvas's font lets it stand in its room: its first characters that fit
    // (at most 24); empty when not even "QMX" fits.
    [[nodiscard]] std::string NameText(const ICanvas& canvas) const;
    // The same, cut in its middle instead: its last tail characters kept after the first ones.
    [[nodiscard]] std::string NameTextKeepingEnd(const ICanvas& canvas, std::size_t tail) const;

private:
    void Recalc();
    // The width the name may take; nullopt where not even "QMX" fits.
    [[nodiscard]] std::optional<int> NameRoom(const ICanvas& canvas) const;
    // A ball's name goes under it where the row pitch leaves room.
    [[nodiscard]] bool NameUnderBall(const ICanvas& canvas) const;
    // False when the name did not fit.
    bool DrawName(ICanvas& canvas, int offX, int offY) const;
    void DrawLead(ICanvas& canvas, int offX, int offY, int iconZoom, const IImageList* images,
                  bool showIcon, bool iconsFit);
    void DrawEdges(ICanvas& canvas, int offX, int offY, TColor face) const;
    void DrawArrows(ICanvas& canvas, int offX, int offY) const;

    int m_x = 0;
    int m_y = 0;
    int m_xCenter = 0;
    int m_yCenter = 0;
    std::uint16_t m_length = 1;
    int m_halfWidth = 1;
    TOrientation m_pinOrient = TOrientation::orUp;
    TOrientation m_packageOrient = TOrientation::orUp;
    TOrientation m_current = TOrientation::orUp;
    int m_px = 0;
    int m_py = 0;
    TRect m_body;
    int m_inset = 0;
    TRect m_icon{0, 0, -1, -1};
    bool m_nameShown = false;
};

// Names cut to their room may read alike ("ADC6" and "ADC7" both as "ADC"): pins whose names
// differ but whose cut texts are the same show their names cut in the middle instead, keeping
// the end that tells them apart; a pin whose text still reads like another's shows none. Sets
// every pin's ShownName.
void DistinguishPinNames(std::vector<TPin>& pins, const ICanvas& canvas);

} // namespace ds
