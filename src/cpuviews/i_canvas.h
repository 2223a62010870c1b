#pragma once
// The surface the package drawing paints on, in pixels with y downwards. Pies and arcs are given
// as a bounding box with start and end points and run counter-clockwise, lines leave out their
// end pixel; the windows implement it over their painter, the tests record the calls.

#include "cpuviews/io_types.h"

#include "foundation/rect.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TCanvasPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TCanvasPoint&, const TCanvasPoint&) = default;
};

[[nodiscard]] inline int RectWidth(const TRect& rect) {
    return rect.right - rect.left;
}
[[nodiscard]] inline int RectHeight(const TRect& rect) {
    return rect.bottom - rect.top;
}

// A font by the name the drawing asks for; the canvas maps it to an installed one.
struct TFontSpec {
    std::string name = "Arial";
    int points = 8;
    bool bold = false;
    TColor color = 0;
    friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

// Equal-sized icons by index; the owner of the list keeps it alive while it is drawn.
class IImageList {
public:
    virtual ~IImageList();
    [[nodiscard]] virtual int Count() const = 0;
    [[nodiscard]] virtual int Width() const = 0;
    [[nodiscard]] virtual int Height() const = 0;
    [[nodiscard]] virtual TColor Pixel(int index, int x, int y) const = 0;
};

// A picture behind the package.
class IBitmap {
public:
    virtual ~IBitmap();
    [[nodiscard]] virtual int Width() const = 0;
    [[nodiscard]] virtual int Height() const = 0;
};

class ICanvas {
public:
    virtual ~ICanvas();
    virtual void SetPen(TColor color, int width) = 0;
    // solid false: shapes are not filled and text has no background.
    virtual void SetBrush(TColor color, bool solid) = 0;
    virtual void SetFont(const TFontSpec& font) = 0;
    [[nodiscard]] virtual TFontSpec Font() const = 0;
    // Text reading upward (turned 90 degrees counter-clockwise) while set.
    virtual void SetVerticalText(bool vertical) = 0;
    // The pixel height of the current font.
    [[nodiscard]] virtual int FontHeight() const = 0;
    [[nodiscard]] virtual int TextWidth(std::string_view text) const = 0;
    [[nodiscard]] virtual int TextHeight(std::string_view text) const = 0;
    virtual void MoveTo(int x, int y) = 0;
    // With the pen, from the current point, the end pixel left out; the end becomes current.
    virtual void LineTo(int x, int y) = 0;
    virtual void SetPixel(int x, int y, TColor color) = 0;
    [[nodiscard]] virtual TColor PixelAt(int x, int y) const = 0;
    virtual void FillRect(const TRect& rect, TColor color) = 0;
    // Outlined with the pen and filled with the brush, right and bottom edges left out.
    virtual void Rectangle(const TRect& rect) = 0;
    virtual void Polygon(const std::vector<TCanvasPoint>& points) = 0;
    virtual void Ellipse(const TRect& box) = 0;
    virtual void Pie(const TRect& box, TCanvasPoint start, TCanvasPoint end) = 0;
    virtual void Arc(const TRect& box, TCanvasPoint start, TCanvasPoint end) = 0;
    // The top-left corner of the text cell (for vertical text, its bottom-left on screen).
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual void DrawImage(const IImageList& images, int index, int x, int y) = 0;
    virtual void DrawBitmap(const IBitmap& bitmap, const TRect& rect, bool stretch) = 0;
};

} // namespace ds
