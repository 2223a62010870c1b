#pragma once
// The outline of the package body in the drawing: its cut corners, its rotation, the
// orientation notch and the pin-1 marker, drawn from the top or, for a classic package, from
// below. The package control owns one and sets it up in pixels before every lay-out.

#include "cpuviews/i_canvas.h"
#include "cpuviews/io_types.h"

#include <array>
#include <cstdint>

namespace ds {

class TPackage final {
public:
    [[nodiscard]] bool IsBGA() const { return m_bga; }
    void SetBGA(bool bga);
    [[nodiscard]] TOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TOrientation orientation);
    // Cuts of the left-top, left-bottom, right-top and right-bottom corners, unrotated.
    void SetCuts(int lt, int lb, int rt, int rb);
    void SetCenter(int cx, int cy);
    // The full pixel size; the half (s + 1) div 2 is kept.
    void SetHeight(int height);
    void SetWidth(int width);
    [[nodiscard]] int GetHeight() const { return 2 * m_hh; }
    [[nodiscard]] int GetWidth() const { return 2 * m_hw; }
    [[nodiscard]] TCanvasPoint Center() const { return {m_cx, m_cy}; }

    TColor Color = 0;
    int Pin1X = 0;
    int Pin1Y = 0;
    TOrientation Pin1Side = TOrientation::orUp;
    std::uint16_t PinLength = 0;
    std::uint16_t PinWidth = 0;
    TColor Pin1IdColor = 0;
    TPin1IdType Pin1IdType = TPin1IdType::piNone;
    std::uint16_t Pin1IdSize = 0;
    TColor NotchColor = 0;
    TOrientation NotchSide = TOrientation::orUp;
    int NotchRadius = 0;

    [[nodiscard]] const std::array<TCanvasPoint, 8>& Outline() const { return m_points; }
    // Inside the outline's bounding box, bounds included.
    [[nodiscard]] bool Contains(int x, int y) const;
    void Draw(ICanvas& canvas, int offX, bool print, int offY);
    // The underside of a classic package; leaves the fill and notch colours grey until the next
    // set-up.
    void DrawBottom(ICanvas& canvas, int offX, bool print, int offY);
    // Where the top view draws the pin-1 marker and its radius (for tests and the bottom view).
    [[nodiscard]] TCanvasPoint MarkerCenter(int dist) const;
    [[nodiscard]] int MarkerRadius() const;

private:
    void Recalc();
    void DrawNotch(ICanvas& canvas, int offX, int offY) const;
    void DrawMarker(ICanvas& canvas, TCanvasPoint at, int r, bool print, bool bottomBox) const;

    bool m_bga = false;
    TOrientation m_orientation = TOrientation::orUp;
    int m_lt = 0;
    int m_lb = 0;
    int m_rt = 0;
    int m_rb = 0;
    int m_hh = 0;
    int m_hw = 0;
    int m_cx = 0;
    int m_cy = 0;
    std::array<TCanvasPoint, 8> m_points{};
};

} // namespace ds
