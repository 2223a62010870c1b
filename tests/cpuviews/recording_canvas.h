/*
 * Turns painting into text so that tests can compare strings instead of pixels. The canvas stores
 * pen, brush, font and text direction silently, and a drawing call appends a line built from its
 * arguments and the settings held at that moment, so settings must be made before the call they
 * are meant for. The screen owns one such canvas and hands it out as its bitmap canvas, so
 * whatever is painted through the screen can be read back from there. The image list supplies
 * pixels by a rule, with no stored picture.
 */
#pragma once
// A canvas that writes each drawing call as a line of text, with fixed text metrics (6 pixels a
// character, a font height of points + 4), and an image list of plain squares; for the tests of
// the package drawing.

#include "cpuviews/i_canvas.h"
#include "cpuviews/io_view.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds::test {

class TRecordingCanvas final : public ICanvas {
public:
    // In call order. No method here empties it, so a test that paints twice sees both paintings
    // unless it clears the list between them.
    std::vector<std::string> calls;
    int charWidth = 6;
    // Added to the point size to give the font height: 8 points give 12.
    int extraHeight = 4;

    void SetPen(TColor color, int width) override {
        m_pen = color;
        m_penWidth = width;
    }
    void SetBrush(TColor color, bool solid) override {
        m_brush = color;
        m_solid = solid;
    }
    void SetFont(const TFontSpec& font) override { m_font = font; }
    [[nodiscard]] TFontSpec Font() const override { return m_font; }
    void SetVerticalText(bool vertical) override { m_vertical = vertical; }
    [[nodiscard]] int FontHeight() const override { return m_font.points + extraHeight; }
    [[nodiscard]] int TextWidth(std::string_view text) const override {
        // Counts bytes, so "0x0000" measures 36, and a character stored in several bytes counts
        // several times.
        return charWidth * static_cast<int>(text.size());
    }
    [[nodiscard]] int TextHeight(std::string_view) const override { return FontHeight(); }
    void MoveTo(int x, int y) override { m_at = {x, y}; }
    void LineTo(int x, int y) override {
        Note("line " + P(m_at) + "-" + P({x, y}) + " pen " + Hex(m_pen) + " w" +
             std::to_string(m_penWidth));
        // Done after the note, which needs the old start point. Chained calls thus continue the
        // path: MoveTo(0,0), LineTo(5,0), LineTo(5,5) note (0,0)-(5,0) and then (5,0)-(5,5).
        m_at = {x, y};
    }
    // Leaves no trace in the calls, and PixelAt answers the same colour whatever was set here.
    void SetPixel(int, int, TColor) override {}
    [[nodiscard]] TColor PixelAt(int, int) const override { return 0x123456; }
    void FillRect(const TRect& rect, TColor color) override {
        Note("fill " + R(rect) + " " + Hex(color));
    }
    void Rectangle(const TRect& rect) override {
        // A brush that is not solid is noted as "clear", and its stored colour stays out of the
        // text.
        Note("rect " + R(rect) + " brush " + (m_solid ? Hex(m_brush) : std::string("clear")));
    }
    void Polygon(const std::vector<TCanvasPoint>& points) override {
        std::string text = "polygon";
        for (const TCanvasPoint& p : points) {
            text += " " + P(p);
        }
        Note(text + " brush " + Hex(m_brush));
    }
    void Ellipse(const TRect& box) override {
        Note("ellipse " + R(box) + " brush " + Hex(m_brush) + " pen " + Hex(m_pen));
    }
    void Pie(const TRect& box, TCanvasPoint start, TCanvasPoint end) override {
        Note("pie " + R(box) + " " + P(start) + "-" + P(end) + " " + Hex(m_brush));
    }
    void Arc(const TRect& box, TCanvasPoint start, TCanvasPoint end) override {
        Note("arc " + R(box) + " " + P(start) + "-" + P(end) + " " + Hex(m_pen));
    }
    void TextOut(int x, int y, std::string_view text) override {
        // The two prefixes differ from the first letter, so Calls("text") leaves out vertical
        // text.
        Note(std::string(m_vertical ? "vtext " : "text ") + P({x, y}) + " '" + std::string(text) +
             "' " + Hex(m_font.color));
    }
    void DrawImage(const IImageList&, int index, int x, int y) override {
        Note("image " + std::to_string(index) + " " + P({x, y}));
    }
    void DrawBitmap(const IBitmap&, const TRect& rect, bool stretch) override {
        Note(std::string("bitmap ") + R(rect) + (stretch ? " stretched" : ""));
    }

    // The calls that start with prefix.
    [[nodiscard]] std::vector<std::string> Calls(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const std::string& call : calls) {
            // The comparison is cut to the length of prefix; a call shorter than prefix compares
            // unequal, and an empty prefix matches every call.
            if (call.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }

private:
    static std::string P(TCanvasPoint p) {
        return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    }
    static std::string R(const TRect& r) {
        return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    }
    static std::string Hex(TColor c) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        std::string text = "$";
        // Six digits, from bits 20-23 down to bits 0-3; anything above bit 23 is dropped. 0x00FF00
        // becomes "$00FF00".
        for (int shift = 20; shift >= 0; shift -= 4) {
            text += Digits[(c >> shift) & 0xFU];
        }
        return text;
    }
    void Note(std::string text) { calls.push_back(std::move(text)); }

    TColor m_pen = 0;
    int m_penWidth = 1;
    TColor m_brush = 0;
    bool m_solid = true;
    TFontSpec m_font;
    bool m_vertical = false;
    TCanvasPoint m_at;
};

// Squares of one colour with a transparent top-left pixel.
class TSquareImages final : public IImageList {
public:
    TSquareImages(int count, int size) : m_count(count), m_size(size) {}
    [[nodiscard]] int Count() const override { return m_count; }
    [[nodiscard]] int Width() const override { return m_size; }
    [[nodiscard]] int Height() const override { return m_size; }
    [[nodiscard]] TColor Pixel(int, int x, int y) const override {
        // The index is ignored, so all images look alike; at size 16 one pixel has the first
        // colour and 255 have the second.
        return x == 0 && y == 0 ? 0xFF00FF : 0x00FF00;
    }

private:
    int m_count;
    int m_size;
};

// A screen of a fixed size that counts its invalidations.
class TRecordingScreen final : public IIOViewScreen {
public:
    int width = 400;
    int height = 400;
    int invalidations = 0;
    TRecordingCanvas canvas;
    [[nodiscard]] int ControlWidth() const override { return width; }
    [[nodiscard]] int ControlHeight() const override { return height; }
    void Invalidate() override { ++invalidations; }
    void ResizeBitmap(int, int) override {}
    // The same canvas every time, so the notes of successive repaints add up in one list.
    [[nodiscard]] ICanvas& BitmapCanvas() override { return canvas; }
};

} // namespace ds::test
