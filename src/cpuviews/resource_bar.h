#pragma once
// The grid of peripheral buttons drawn inside the package outline: one button per on-chip
// peripheral with icon, text and state colour. It lays the buttons out in the free rectangle,
// shortens texts with "..." to fit, tells the package control whether it fits at a trial scale,
// and answers which button part lies under a point. The package control owns it.

#include "cpuviews/i_canvas.h"
#include "cpuviews/io_types.h"

#include <array>
#include <string>

namespace ds {

struct TResourceButtonDescr {
    int ImageIndex = 0;
    std::string Name;
    TColorType ColorType = TColorType::coDefault;
};

class TResourceBar final {
public:
    static constexpr int MaxButtons = 256;

    [[nodiscard]] int Count() const { return m_count; }
    // Clamped to 0..256.
    void SetCount(int n);
    // b is 1..256.
    [[nodiscard]] TResourceButtonDescr& Button(int b);
    [[nodiscard]] const TResourceButtonDescr& Button(int b) const;
    [[nodiscard]] const std::string& ShownName(int b) const;

    const IImageList* Images = nullptr;
    TFontSpec Font;
    TColor DefaultColor = 0x808000;
    TColor DefaultTextColor = 0x000000;
    TColor ErrorColor = 0x0000FF;
    TColor HighlightColor = 0x00FFFF;

    [[nodiscard]] bool Fits(ICanvas& canvas, const TRect& rect, int iconZoom);
    void Draw(ICanvas& canvas, const TRect& rect, bool print, int iconZoom);
    // The point lies on the text part (HitButton) or the icon part (HitIcon) of button b; b is
    // reported also when the answer is false.
    [[nodiscard]] bool HitButton(int x, int y, int& b) const;
    [[nodiscard]] bool HitIcon(int x, int y, int& b) const;

    [[nodiscard]] bool Visible() const { return m_visible; }
    [[nodiscard]] int Columns() const { return m_columns; }
    [[nodiscard]] int ButtonWidth() const { return m_buttonWidth; }
    [[nodiscard]] int ButtonHeight() const { return m_buttonHeight; }
    [[nodiscard]] TCanvasPoint GridOrigin() const { return {m_gridLeft, m_gridTop}; }
    [[nodiscard]] int IconPartWidth() const { return m_iconPart; }

    // Sizes of a button for the text and icon sizes; sets the offsets inside a button.
    void CalcButtonSize(int tw, int th, int iw, int ih, int& width, int& height);
    [[nodiscard]] int TextRoom(int buttonWidth) const;
    struct TFitted {
        std::string text;
        int width = 0;
        bool shortened = false;
        bool fits = false;
    };
    [[nodiscard]] static TFitted FitName(const ICanvas& canvas, const std::string& text, int room);

private:
    struct TTrial {
        bool ok = false;
        bool allFit = false;
        bool noneShortened = false;
        int widest = 0;
        int textHeight = 0;
        int iconW = 0;
        int iconH = 0;
    };
    TTrial Trial(ICanvas& canvas, const TRect& rect, int iconZoom);
    bool ButtonAt(int x, int y, int& b, int& ox, int& oy) const;

    int m_count = 0;
    int m_columns = 0;
    std::array<TResourceButtonDescr, MaxButtons> m_buttons{};
    std::array<std::string, MaxButtons> m_shown{};
    int m_iconX = 0;
    int m_iconY = 0;
    int m_textX = 0;
    int m_textY = 0;
    int m_buttonWidth = 0;
    int m_buttonHeight = 0;
    int m_gridLeft = 0;
    int m_gridTop = 0;
    int m_margin = 0;
    int m_iconPart = 0;
    int m_iconW = 16;
    bool m_visible = false;
};

} // namespace ds
