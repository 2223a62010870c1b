#pragma once
// The package drawing's canvas over a QPainter on an image (the drawing's off-screen bitmap or a
// printer page), with the image lists and pictures it draws: the main window's bean images and
// background pictures loaded from files.

#include "cpuviews/i_canvas.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

class QPaintDevice;

namespace ds {

class TImageList;

// Qt's colour of a $00BBGGRR value.
[[nodiscard]] QColor ToQColor(TColor color);
// Qt's start angle and span in sixteenths of a degree for a pie or arc of box running
// counter-clockwise from start to end (y downwards).
struct TQtArc {
    int start = 0;
    int span = 0;
};
[[nodiscard]] TQtArc QtArcOf(const TRect& box, TCanvasPoint start, TCanvasPoint end);

// The main window's bean images as the drawing's image list.
class TQtImageList final : public IImageList {
public:
    TQtImageList(const TImageList& list, int size) : m_list(list), m_size(size) {}
    [[nodiscard]] int Count() const override;
    [[nodiscard]] int Width() const override { return m_size; }
    [[nodiscard]] int Height() const override { return m_size; }
    [[nodiscard]] TColor Pixel(int index, int x, int y) const override;
    [[nodiscard]] QPixmap Pixmap(int index) const;

private:
    const TImageList& m_list;
    int m_size;
};

// A picture of a file.
class TQtBitmap final : public IBitmap {
public:
    explicit TQtBitmap(QImage image) : m_image(std::move(image)) {}
    [[nodiscard]] int Width() const override { return m_image.width(); }
    [[nodiscard]] int Height() const override { return m_image.height(); }
    [[nodiscard]] const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

class TQtCanvas final : public ICanvas {
public:
    // device: the image or printer drawn on; image, when given, answers PixelAt.
    TQtCanvas(QPaintDevice& device, const QImage* image);
    ~TQtCanvas() override;
    TQtCanvas(const TQtCanvas&) = delete;
    TQtCanvas& operator=(const TQtCanvas&) = delete;
    // Ends the painting (before the device is resized or shown).
    void End();

    void SetPen(TColor color, int width) override;
    void SetBrush(TColor color, bool solid) override;
    void SetFont(const TFontSpec& font) override;
    [[nodiscard]] TFontSpec Font() const override { return m_font; }
    void SetVerticalText(bool vertical) override { m_vertical = vertical; }
    [[nodiscard]] int FontHeight() const override;
    [[nodiscard]] int TextWidth(std::string_view text) const override;
    [[nodiscard]] int TextHeight(std::string_view text) const override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetPixel(int x, int y, TColor color) override;
    [[nodiscard]] TColor PixelAt(int x, int y) const override;
    void FillRect(const TRect& rect, TColor color) override;
    void Rectangle(const TRect& rect) override;
    void Polygon(const std::vector<TCanvasPoint>& points) override;
    void Ellipse(const TRect& box) override;
    void Pie(const TRect& box, TCanvasPoint start, TCanvasPoint end) override;
    void Arc(const TRect& box, TCanvasPoint start, TCanvasPoint end) override;
    void TextOut(int x, int y, std::string_view text) override;
    void DrawImage(const IImageList& images, int index, int x, int y) override;
    void DrawBitmap(const IBitmap& bitmap, const TRect& rect, bool stretch) override;

private:
    QPainter& Painter();
    void ApplyPen();
    void ApplyBrush();

    QPaintDevice& m_device;
    const QImage* m_image;
    std::unique_ptr<QPainter> m_painter;
    TColor m_pen = 0;
    int m_penWidth = 1;
    TColor m_brush = 0;
    bool m_solid = true;
    TFontSpec m_font;
    QFont m_qfont;
    bool m_vertical = false;
    TCanvasPoint m_at;
};

} // namespace ds
