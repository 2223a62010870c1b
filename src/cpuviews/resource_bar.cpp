/*
 * Lays out equal buttons in a grid centred in a rectangle, draws them and maps points back to
 * buttons. Trial measures for both Fits and Draw: it derives a column count from the available
 * height, shortens the names into m_shown and reports whether they fit. Fits refuses shortened
 * names, while Draw accepts them and then sizes the buttons by the widest name shown. The hit
 * tests read the grid that the last successful Draw stored, so they depend on drawing having come
 * first.
 */
#include "cpuviews/resource_bar.h"

#include <algorithm>
#include <cassert>

namespace ds {

namespace {
// Without an image list the layout still reserves an icon of this size, so texts keep their
// offset.
constexpr int DefaultIconSize = 16;
} // namespace

void TResourceBar::SetCount(int n) {
    // Descriptions beyond the new count are not cleared; raising the count again brings them back.
    m_count = std::clamp(n, 0, MaxButtons);
}

TResourceButtonDescr& TResourceBar::Button(int b) {
    // The range is checked by assert alone, so in a build with NDEBUG the caller must keep it.
    // Buttons between Count() and MaxButtons may be filled before SetCount admits them.
    assert(b >= 1 && b <= MaxButtons && "buttons are numbered 1..256");
    return m_buttons[static_cast<std::size_t>(b - 1)];
}

const TResourceButtonDescr& TResourceBar::Button(int b) const {
    assert(b >= 1 && b <= MaxButtons && "buttons are numbered 1..256");
    return m_buttons[static_cast<std::size_t>(b - 1)];
}

// Gives the text left by the last layout pass, which is empty before the first one.
const std::string& TResourceBar::ShownName(int b) const {
    assert(b >= 1 && b <= MaxButtons && "buttons are numbered 1..256");
    return m_shown[static_cast<std::size_t>(b - 1)];
}

// With tw 30, th 13 and a 16 by 16 icon, e and f are 16 and m is 4, so the button is 58 wide and
// 24 high, the icon part 22, the icon at (4, 4) and the text at (24, 5).
void TResourceBar::CalcButtonSize(int tw, int th, int iw, int ih, int& width, int& height) {
    const int e = std::max(th, ih);
    // The icon cell is at least as wide as the content is high; a narrower icon is centred in it.
    const int f = std::max(e, iw);
    const int m = std::max(4, Nearest(e * 20 / 100.0));
    m_margin = m;
    m_iconPart = m + f + m / 2;
    width = m + f + m + tw + m;
    height = e + 2 * m;
    m_iconX = (f - iw) / 2 + m;
    m_iconY = (e - ih) / 2 + m;
    m_textX = f + 2 * m;
    m_textY = (e - th) / 2 + m;
    m_iconW = iw;
}

// Needs an earlier CalcButtonSize for the margin and icon width. A width of 58 with icon 16 and
// margin 4 leaves 30; a very narrow button gives a negative room, in which no text fits.
int TResourceBar::TextRoom(int buttonWidth) const {
    return buttonWidth - m_iconW - 3 * m_margin;
}

// Drops one character at a time and appends "..." until the text fits or 4 characters are left.
// "Timer1" becomes "Timer..." and then at most "Time...", and names of up to 4 characters are
// never cut, so fits can still be false.
TResourceBar::TFitted TResourceBar::FitName(const ICanvas& canvas, const std::string& text,
                                            int room) {
    TFitted result;
    std::string kept = text;
    std::string shown = text;
    // Whole characters go: a name in UTF-8 is never cut inside one.
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    const auto characters = [&continuation](const std::string& s) {
        return static_cast<std::size_t>(
            std::count_if(s.begin(), s.end(), [&](char c) { return !continuation(c); }));
    };
    while (canvas.TextWidth(shown) > room && characters(kept) >= 5) {
        // Trailing continuation bytes go first, then the pop below removes the byte that starts
        // the character. The loop condition guarantees that one is left.
        while (!kept.empty() && continuation(kept.back())) {
            kept.pop_back();
        }
        kept.pop_back();
        shown = kept + "...";
        result.shortened = true;
    }
    result.text = shown;
    result.width = canvas.TextWidth(shown);
    result.fits = result.width <= room;
    return result;
}

TResourceBar::TTrial TResourceBar::Trial(ICanvas& canvas, const TRect& rect, int iconZoom) {
    TTrial trial;
    // The font must be set before any measuring, since the text sizes depend on it.
    canvas.SetFont(Font);
    trial.iconW = iconZoom * (Images != nullptr ? Images->Width() : DefaultIconSize);
    trial.iconH = iconZoom * (Images != nullptr ? Images->Height() : DefaultIconSize);
    trial.textHeight = canvas.TextHeight("WgjI");
    int width = 0;
    int height = 0;
    CalcButtonSize(canvas.TextWidth("WgjI"), trial.textHeight, trial.iconW, trial.iconH, width,
                   height);
    if (height == 0) {
        return trial;
    }
    const int rows = RectHeight(rect) / height;
    if (rows == 0) {
        return trial;
    }
    // Rounds up: 10 buttons in 4 rows need 3 columns. The lower bound of 1 keeps the division
    // below valid when there are no buttons.
    const int columns = std::max(1, m_count / rows + (m_count % rows != 0 ? 1 : 0));
    const int room = TextRoom(RectWidth(rect) / columns);
    trial.ok = true;
    trial.allFit = true;
    trial.noneShortened = true;
    for (int b = 1; b <= m_count; ++b) {
        const TFitted fitted = FitName(canvas, Button(b).Name, room);
        m_shown[static_cast<std::size_t>(b - 1)] = fitted.text;
        trial.widest = std::max(trial.widest, fitted.width);
        trial.noneShortened = trial.noneShortened && !fitted.shortened;
        // Stopping here leaves the later entries of m_shown with older text, which Draw never
        // shows because it returns when allFit is false.
        if (!fitted.fits) {
            trial.allFit = false;
            break;
        }
    }
    return trial;
}

// Overwrites m_shown and the offsets inside a button with those of the trial zoom, so a Draw has
// to follow before the stored layout matches the screen again.
bool TResourceBar::Fits(ICanvas& canvas, const TRect& rect, int iconZoom) {
    const TTrial trial = Trial(canvas, rect, iconZoom);
    return trial.ok && trial.allFit && trial.noneShortened;
}

void TResourceBar::Draw(ICanvas& canvas, const TRect& rect, bool print, int iconZoom) {
    canvas.SetBrush(0, false);
    const TTrial trial = Trial(canvas, rect, iconZoom);
    // Cleared before the early returns, so a bar that was not drawn answers no hits.
    m_visible = false;
    // A bar without buttons fits any area and draws nothing.
    if (!trial.ok || !trial.allFit || m_count == 0) {
        return;
    }
    int width = 0;
    int height = 0;
    // The second sizing uses the widest text actually shown, so buttons can be narrower than Trial
    // assumed and more columns may fit.
    CalcButtonSize(trial.widest, trial.textHeight, trial.iconW, trial.iconH, width, height);
    const int columns = std::min(m_count, width > 0 ? RectWidth(rect) / width : 0);
    // A text taller than the icon is wide can make one button wider than the area: no column
    // fits, and the bar is hidden rather than dividing by zero.
    if (columns < 1) {
        return;
    }
    m_visible = true;
    m_buttonWidth = width;
    m_buttonHeight = height;
    m_columns = columns;
    m_gridLeft = rect.left + (RectWidth(rect) - width * columns) / 2;
    // Rounds up: 7 buttons in 3 columns take 3 rows.
    const int rows = (m_count - 1) / columns + 1;
    m_gridTop = rect.top + (RectHeight(rect) - rows * height) / 2;
    for (int i = 1; i <= m_count; ++i) {
        const TResourceButtonDescr& button = Button(i);
        // Buttons fill row by row: with 3 columns, button 5 lies in the second column of the
        // second row.
        const int x = m_gridLeft + ((i - 1) % columns) * width;
        const int y = m_gridTop + ((i - 1) / columns) * height;
        const TColor c = button.ColorType == TColorType::coError       ? ErrorColor
                         : button.ColorType == TColorType::coHighlight ? HighlightColor
                                                                       : DefaultColor;
        if (print) {
            canvas.SetPen(Black, 1);
            canvas.SetBrush(0, false);
            canvas.Rectangle({x + 1, y + 1, x + width - 1, y + height - 1});
        } else {
            canvas.SetPen(DarkerColor(c), 1);
            canvas.MoveTo(x + width - 1, y + 1);
            canvas.LineTo(x + 1, y + 1);
            canvas.LineTo(x + 1, y + height - 1);
            // The pen changes halfway along one continuous path: top and left are dark, bottom and
            // right light. The next LineTo goes on from the bottom left corner, so the order of
            // the calls matters.
            canvas.SetPen(LighterColor(c), 1);
            canvas.LineTo(x + width - 1, y + height - 1);
            canvas.LineTo(x + width - 1, y + 1);
        }
        if (Images != nullptr && button.ImageIndex >= 0 && button.ImageIndex < Images->Count()) {
            const int ix = x + m_iconX;
            const int iy = y + m_iconY;
            if (print) {
                PixelZoomDraw(canvas, {ix, iy, ix + trial.iconW, iy + trial.iconH}, *Images,
                              button.ImageIndex);
            } else {
                canvas.DrawImage(*Images, button.ImageIndex, ix, iy);
                // Image 1 is laid over the icon of a button in error. A button showing image 0
                // gets no overlay.
                if (button.ColorType == TColorType::coError && button.ImageIndex > 0 &&
                    Images->Count() > 1) {
                    canvas.DrawImage(*Images, 1, ix, iy);
                }
            }
        }
        TFontSpec font = Font;
        font.color = print || button.ColorType == TColorType::coDefault ? DefaultTextColor : c;
        if (print) {
            font.color = Black;
        }
        canvas.SetFont(font);
        canvas.SetBrush(0, false);
        canvas.TextOut(x + m_textX, y + m_textY, m_shown[static_cast<std::size_t>(i - 1)]);
    }
    // Takes back the text colour of the last button, so the canvas is left with the plain font.
    canvas.SetFont(Font);
}

// Sets b to 0 when no button is hit. With the grid at 13 and buttons 58 wide, x = 80 gives column
// 1 and offset 9.
bool TResourceBar::ButtonAt(int x, int y, int& b, int& ox, int& oy) const {
    b = 0;
    // Integer division rounds toward zero, so a point just left of or above the grid would
    // otherwise land in the first column or row. The size tests prevent a division by zero.
    if (x < m_gridLeft || y < m_gridTop || m_buttonWidth < 1 || m_buttonHeight < 1) {
        return false;
    }
    const int column = (x - m_gridLeft) / m_buttonWidth;
    if (column >= m_columns) {
        return false;
    }
    const int row = (y - m_gridTop) / m_buttonHeight;
    const int number = column + row * m_columns + 1;
    // The last row may be only partly filled.
    if (number > m_count) {
        return false;
    }
    b = number;
    ox = (x - m_gridLeft) % m_buttonWidth;
    oy = (y - m_gridTop) % m_buttonHeight;
    return true;
}

// With an icon part of 22 and a width of 58, offsets 23 to 57 are text and 1 to 22 icon; offset 0
// belongs to neither. On a hidden bar b is left unwritten.
bool TResourceBar::HitButton(int x, int y, int& b) const {
    int ox = 0;
    int oy = 0;
    if (!m_visible || !ButtonAt(x, y, b, ox, oy)) {
        return false;
    }
    return m_iconPart < ox && ox <= m_buttonWidth - 1 && 0 < oy && oy <= m_buttonHeight - 1;
}

bool TResourceBar::HitIcon(int x, int y, int& b) const {
    int ox = 0;
    int oy = 0;
    if (!m_visible || !ButtonAt(x, y, b, ox, oy)) {
        return false;
    }
    return 0 < ox && ox <= m_iconPart && 0 < oy && oy <= m_buttonHeight - 1;
}

} // namespace ds
