/*
 * Places a pin on the canvas, paints it with its name, arrows, wire and icon, and chooses
 * shortened names that can be told apart. The setters feed Recalc, which derives the anchor point,
 * the turned side and the body box shared by hit tests and drawing. Draw refreshes the icon box,
 * so IconContains answers for the latest drawing. DistinguishPinNames fixes ShownName for a whole
 * list of pins, and DrawName prefers that text to its own cut, so it must run again when names,
 * font or borders change.
 */
#include "cpuviews/pin.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace ds {

namespace {

constexpr std::size_t MaxNameLength = 24;
constexpr TColor BallNameColor = 0xE8E8E8;

// The name cut to its first n characters, n falling from min(24, length) while the cut text is
// wider than room; empty when nothing fits.
std::string CutName(const ICanvas& canvas, std::string_view name, int room) {
    std::size_t n = std::min(MaxNameLength, name.size());
    while (n > 0 && canvas.TextWidth(name.substr(0, n)) > room) {
        --n;
    }
    return std::string(name.substr(0, n));
}

// With draw false the pen still moves, so the next side starts at the right corner.
void Segment(ICanvas& canvas, TColor color, bool draw, int x, int y) {
    if (!draw) {
        canvas.MoveTo(x, y);
        return;
    }
    canvas.SetPen(color, 1);
    canvas.LineTo(x, y);
    canvas.SetPixel(x, y, color);
}

// A filled rectangle between two corners, both included.
void Bar(ICanvas& canvas, int x1, int y1, int x2, int y2) {
    canvas.Rectangle(
        {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1});
}

} // namespace

TPin::TPin() {
    Recalc();
}

void TPin::SetX(int x) {
    if (x != m_x) {
        m_x = x;
        Recalc();
    }
}

void TPin::SetY(int y) {
    if (y != m_y) {
        m_y = y;
        Recalc();
    }
}

void TPin::SetXCenter(int x) {
    if (x != m_xCenter) {
        m_xCenter = x;
        Recalc();
    }
}

void TPin::SetYCenter(int y) {
    if (y != m_yCenter) {
        m_yCenter = y;
        Recalc();
    }
}

void TPin::SetPinLength(std::uint16_t length) {
    if (length != m_length) {
        m_length = length;
        Recalc();
    }
}

void TPin::SetPinWidth(std::uint16_t width) {
    const int half = (width + 1) / 2;
    if (half != m_halfWidth) {
        m_halfWidth = half;
        Recalc();
    }
}

void TPin::SetPinOrient(TOrientation orientation) {
    m_pinOrient = orientation;
    Recalc();
}

void TPin::SetPackageOrient(TOrientation orientation) {
    m_packageOrient = orientation;
    Recalc();
}

// Raises half width and length to at least 1 and turns the pin clockwise about the package centre:
// with orRight a pin at (0, -50) lands 50 to the right of it. CirclePin is read here, so the box
// follows a change of it at the next recalculation.
void TPin::Recalc() {
    m_halfWidth = std::max(m_halfWidth, 1);
    m_length = std::max<std::uint16_t>(m_length, 1);
    m_current = RotateOrientation(m_pinOrient, m_packageOrient);
    switch (m_packageOrient) {
    case TOrientation::orUp:
        m_px = m_xCenter + m_x;
        m_py = m_yCenter + m_y;
        break;
    case TOrientation::orRight:
        m_px = m_xCenter - m_y;
        m_py = m_yCenter + m_x;
        break;
    case TOrientation::orDown:
        m_px = m_xCenter - m_x;
        m_py = m_yCenter - m_y;
        break;
    case TOrientation::orLeft:
        m_px = m_xCenter + m_y;
        m_py = m_yCenter - m_x;
        break;
    }
    const int hw = m_halfWidth;
    // A lead extends from the anchor outward by its length, while a ball spreads by the half width
    // both ways. With orUp, anchor (100, 50), half width 4 and length 20 the box is (96, 30, 104,
    // 50) and the inset is 4.
    const int a = CirclePin ? hw : 0;
    const int b = CirclePin ? hw : m_length;
    switch (m_current) {
    case TOrientation::orUp:
        m_body = {m_px - hw, m_py - b, m_px + hw, m_py + a};
        break;
    case TOrientation::orRight:
        m_body = {m_px - a, m_py - hw, m_px + b + 1, m_py + hw};
        break;
    case TOrientation::orDown:
        m_body = {m_px - hw, m_py - a, m_px + hw, m_py + b + 1};
        break;
    case TOrientation::orLeft:
        m_body = {m_px - b - 1, m_py - hw, m_px + a, m_py + hw};
        break;
    }
    m_inset = b / 5;
}

// The right and bottom bounds count as inside, which is why DrawEdges fills one pixel beyond them.
bool TPin::Contains(int x, int y) const {
    return m_body.left <= x && x <= m_body.right && m_body.top <= y && y <= m_body.bottom;
}

bool TPin::IconContains(int x, int y) const {
    return m_icon.left <= x && x <= m_icon.right && m_icon.top <= y && y <= m_icon.bottom;
}

bool TPin::NameUnderBall(const ICanvas& canvas) const {
    return CirclePin && BorderY > canvas.FontHeight() + 3;
}

// Gives no value when not even three wide letters fit, so such a pin shows no name instead of a
// stub. A lead has the border along its axis less the half width: border 60 and half width 5 leave
// 55.
std::optional<int> TPin::NameRoom(const ICanvas& canvas) const {
    const int room = NameUnderBall(canvas)
                         ? BorderX - 5
                         : (IsVertical(m_current) ? BorderY : BorderX) - m_halfWidth;
    if (canvas.TextWidth("QMX") > room) {
        return std::nullopt;
    }
    return room;
}

std::string TPin::NameText(const ICanvas& canvas) const {
    const auto room = NameRoom(canvas);
    return room ? CutName(canvas, PinName, *room) : std::string();
}

// Takes characters out of the middle until the text fits: "PORTA12" with tail 2 and room for five
// characters becomes "POR12". If fewer characters than the tail fit, just the last ones of the
// name remain.
std::string TPin::NameTextKeepingEnd(const ICanvas& canvas, std::size_t tail) const {
    const auto room = NameRoom(canvas);
    if (!room) {
        return {};
    }
    const std::string_view name = PinName;
    for (std::size_t n = std::min(MaxNameLength, name.size()); n > 0; --n) {
        const std::size_t kept = std::min(tail, n);
        const std::string text = n >= name.size()
                                     ? std::string(name)
                                     : std::string(name.substr(0, n - kept)) +
                                           std::string(name.substr(name.size() - kept));
        if (canvas.TextWidth(text) <= *room) {
            return text;
        }
    }
    return {};
}

bool TPin::DrawName(ICanvas& canvas, int offX, int offY) const {
    // A ShownName that is set but empty suppresses the name; NameText is used when none is set.
    const std::string text = ShownName ? *ShownName : NameText(canvas);
    if (text.empty()) {
        return false;
    }
    const int fh = canvas.FontHeight();
    const int hw = m_halfWidth;
    const int halfH = (fh + 1) / 2;
    const int co = (2 * hw - fh) / 2;
    const TRect& r = m_body;
    if (NameUnderBall(canvas)) {
        TFontSpec font = canvas.Font();
        const TColor before = font.color;
        font.color = BallNameColor;
        canvas.SetFont(font);
        canvas.TextOut(r.left + hw - canvas.TextWidth(text) / 2 + offX, r.bottom + 1 + offY, text);
        font.color = before;
        canvas.SetFont(font);
        return true;
    }
    const int tw = canvas.TextWidth(text);
    // The text lies on the package side of the lead. For vertical leads the position is the lower
    // end of the text, so the canvas font must already run upwards; it is not turned here. co
    // centres the text across the lead: half width 8 and font height 12 give 2.
    switch (m_current) {
    case TOrientation::orUp:
        canvas.TextOut(r.left + co + offX, r.bottom + tw + halfH + offY, text);
        break;
    case TOrientation::orRight:
        canvas.TextOut(r.left - tw - halfH + offX, r.top + co + offY, text);
        break;
    case TOrientation::orDown:
        canvas.TextOut(r.left + co + offX, r.top - halfH + offY, text);
        break;
    case TOrientation::orLeft:
        canvas.TextOut(r.right + halfH + offX, r.top + co + offY, text);
        break;
    }
    return true;
}

void TPin::Draw(ICanvas& canvas, int offX, int offY, int iconZoom, const IImageList* images,
                bool iconsFit, bool showName) {
    // The name needs a font no taller than three half widths: a half width of 4 allows height 12
    // but not 13.
    canvas.SetBrush(0, false);
    m_nameShown =
        showName && 3 * m_halfWidth >= canvas.FontHeight() && DrawName(canvas, offX, offY);
    // An inverted box contains no point, so IconContains stays false unless an icon is drawn
    // below.
    m_icon = {0, 0, -1, -1};
    const TColor face = PinColorType == TColorType::coError       ? PinColorError
                        : PinColorType == TColorType::coHighlight ? PinColorHighlight
                                                                  : PinColorDefault;
    canvas.SetBrush(face, true);
    // Index 0 counts as having no icon.
    const bool showIcon =
        iconsFit && images != nullptr && ImageIndex > 0 && ImageIndex < images->Count();
    const TRect& r = m_body;
    if (CirclePin) {
        // An icon at least as wide as the ball takes its place, so the ball is not painted beneath
        // it.
        if (!(showIcon && images->Width() >= RectWidth(r))) {
            canvas.SetPen(MidColor(face), 1);
            canvas.Ellipse({r.left + offX, r.top + offY, r.right + offX, r.bottom + offY});
        }
        if (showIcon) {
            const int left = (r.left + r.right) / 2 + offX - images->Width() / 2;
            const int top = (r.top + r.bottom) / 2 + offY - images->Height() / 2;
            m_icon = {left, top, left + images->Width(), top + images->Height()};
            canvas.DrawImage(*images, ImageIndex, left, top);
        }
    } else {
        DrawLead(canvas, offX, offY, iconZoom, images, showIcon, iconsFit);
    }
    canvas.SetBrush(face, true);
}

void TPin::DrawEdges(ICanvas& canvas, int offX, int offY, TColor face) const {
    const TRect r{m_body.left + offX, m_body.top + offY, m_body.right + offX, m_body.bottom + offY};
    canvas.FillRect({r.left, r.top, r.right + 1, r.bottom + 1}, face);
    const TColor light = LighterColor(face);
    const TColor dark = DarkerColor(face);
    // Goes counterclockwise from the top right and leaves out the side that touches the package,
    // for orUp the bottom one, so that lead and body join without a line.
    canvas.MoveTo(r.right, r.top);
    Segment(canvas, light, m_current != TOrientation::orDown, r.left, r.top);
    Segment(canvas, light, m_current != TOrientation::orRight, r.left, r.bottom);
    Segment(canvas, dark, m_current != TOrientation::orUp, r.right, r.bottom);
    Segment(canvas, dark, m_current != TOrientation::orLeft, r.right, r.top);
}

void TPin::DrawArrows(ICanvas& canvas, int offX, int offY) const {
    const bool vertical = IsVertical(m_current);
    // e is the package end of the lead along its axis, o the outer end, and d the outward
    // direction. With orUp, m_py 50 and length 20, e is 50 and o is 31.
    const int e = vertical ? m_py : m_px;
    const int d = m_current == TOrientation::orUp || m_current == TOrientation::orLeft ? -1 : 1;
    const int o = m_current == TOrientation::orUp ? m_py - m_length + 1 : e + d * m_length;
    const int c = vertical ? m_px : m_py;
    const int aw = std::min((m_length + 1) / 2, m_halfWidth);
    const TCanvasPoint apex{(m_body.left + m_body.right) / 2 + offX,
                            (m_body.top + m_body.bottom) / 2 + offY};
    // A point at position a along the axis and b across it.
    const auto at = [&](int along, int across) {
        return vertical ? TCanvasPoint{across + offX, along + offY}
                        : TCanvasPoint{along + offX, across + offY};
    };
    const auto triangle = [&](int base) {
        canvas.Polygon({at(base, c - aw + 1), at(base, c + aw - 1), apex});
    };
    const auto bar = [&](int from, int to) {
        const TCanvasPoint p1 = at(from, c - aw + 1);
        const TCanvasPoint p2 = at(to, c + aw - 1);
        Bar(canvas, p1.x, p1.y, p2.x, p2.y);
    };
    canvas.SetPen(PenColor, 1);
    canvas.SetBrush(BrushColor, true);
    // Both triangles have their tip in the middle of the body, so output points outward and input
    // inward. In the example above, with inset 4, their bases lie at 46 and 35, and the connection
    // bars fill 50 to 46 and 31 to 35.
    if (HasPinAttr(Attributes, TPinAttr::paOutput)) {
        triangle(e + d * m_inset);
    }
    if (HasPinAttr(Attributes, TPinAttr::paInput)) {
        triangle(o - d * m_inset);
    }
    if (HasPinAttr(Attributes, TPinAttr::paInConnected)) {
        bar(e, e + d * m_inset);
    }
    if (HasPinAttr(Attributes, TPinAttr::paOutConnected)) {
        bar(o, o - d * m_inset);
    }
}

void TPin::DrawLead(ICanvas& canvas, int offX, int offY, int iconZoom, const IImageList* images,
                    bool showIcon, bool iconsFit) {
    const TColor face = PinColorType == TColorType::coError       ? PinColorError
                        : PinColorType == TColorType::coHighlight ? PinColorHighlight
                                                                  : PinColorDefault;
    DrawEdges(canvas, offX, offY, face);
    DrawArrows(canvas, offX, offY);
    // Without an outer connection neither wire nor icon is drawn, and the icon box stays empty.
    if (!HasPinAttr(Attributes, TPinAttr::paOutConnected)) {
        return;
    }
    const TRect& r = m_body;
    int length = 0;
    int cw = 0;
    int ch = 0;
    if (showIcon) {
        cw = iconZoom * images->Width();
        ch = iconZoom * images->Height();
        // Even pins get a wire longer by one and a half icon sizes, so that icons of neighbouring
        // numbers are staggered. With length 20, zoom 1 and a 16 pixel icon, odd pins get 20 and
        // even ones 44.
        length = PinNo % 2 != 0
                     ? m_length
                     : m_length + (3 * iconZoom * std::max(images->Width(), images->Height())) / 2;
    } else {
        length = iconsFit ? m_length : 2 * m_length;
    }
    canvas.SetPen(WireColor, m_halfWidth / 2 >= 2 ? 2 : 1);
    TCanvasPoint from;
    TCanvasPoint to;
    switch (m_current) {
    case TOrientation::orUp:
        from = {m_px, r.top};
        to = {m_px, r.top - length};
        break;
    case TOrientation::orRight:
        from = {r.right, m_py};
        to = {r.right + length, m_py};
        break;
    case TOrientation::orDown:
        from = {m_px, r.bottom};
        to = {m_px, r.bottom + length};
        break;
    case TOrientation::orLeft:
        from = {r.left, m_py};
        to = {r.left - length, m_py};
        break;
    }
    canvas.MoveTo(from.x + offX, from.y + offY);
    canvas.LineTo(to.x + offX, to.y + offY);
    canvas.SetPen(WireColor, 1);
    if (!showIcon) {
        return;
    }
    int left = 0;
    int top = 0;
    // The icon begins where the wire ends and is centred on it. At the top and left its own size
    // is subtracted too, because the position is its upper left corner.
    switch (m_current) {
    case TOrientation::orUp:
        left = m_px - cw / 2;
        top = r.top - length - ch;
        break;
    case TOrientation::orRight:
        left = r.right + length;
        top = m_py - ch / 2;
        break;
    case TOrientation::orDown:
        left = m_px - cw / 2;
        top = r.bottom + length;
        break;
    case TOrientation::orLeft:
        left = r.left - length - cw;
        top = m_py - ch / 2;
        break;
    }
    m_icon = {left, top, left + cw, top + ch};
    canvas.DrawImage(*images, ImageIndex, left + offX, top + offY);
}

} // namespace ds

namespace ds {

namespace {

// The pins, by the text they would show, whose names differ.
std::vector<std::vector<std::size_t>> AlikeTexts(const std::vector<TPin>& pins,
                                                 const std::vector<std::string>& texts) {
    // Groups the pin indices by text, so texts must run parallel to pins. Empty texts are skipped,
    // and a group whose pins share one full name, such as several ground pins, is no conflict and
    // is dropped.
    std::map<std::string, std::vector<std::size_t>> byText;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        if (!texts[i].empty()) {
            byText[texts[i]].push_back(i);
        }
    }
    std::vector<std::vector<std::size_t>> alike;
    for (auto& entry : byText) {
        std::vector<std::size_t>& group = entry.second;
        const std::string& first = pins[group.front()].PinName;
        const bool differ = std::any_of(group.begin(), group.end(),
                                        [&](std::size_t i) { return pins[i].PinName != first; });
        if (differ) {
            alike.push_back(std::move(group));
        }
    }
    return alike;
}

} // namespace

// Works in three steps: cut the names plainly, recut those that collide so that their differing
// ends survive, and blank the cut ones that still collide. A name shown in full is left alone
// throughout, since it misleads nobody.
void DistinguishPinNames(std::vector<TPin>& pins, const ICanvas& canvas) {
    std::vector<std::string> texts;
    texts.reserve(pins.size());
    for (TPin& pin : pins) {
        pin.ShownName.reset();
        texts.push_back(pin.NameText(canvas));
    }
    for (const std::vector<std::size_t>& group : AlikeTexts(pins, texts)) {
        // The names agree up to here; what follows tells them apart.
        std::size_t common = pins[group.front()].PinName.size();
        // common can just shrink from pin to pin, so it ends as the length of the prefix shared by
        // the whole group.
        for (const std::size_t i : group) {
            const std::string& name = pins[i].PinName;
            const std::string& first = pins[group.front()].PinName;
            std::size_t k = 0;
            while (k < common && k < name.size() && name[k] == first[k]) {
                ++k;
            }
            common = k;
        }
        for (const std::size_t i : group) {
            const std::string& name = pins[i].PinName;
            // "TIMER_CH1" and "TIMER_CH2", both cut to "TIMER_", share 8 characters, so the tail
            // is 1 and with room for six characters they become "TIMER1" and "TIMER2". The tail is
            // at least 1 even for a name that is the shared prefix itself.
            if (texts[i] != name) {
                texts[i] = pins[i].NameTextKeepingEnd(
                    canvas, std::max<std::size_t>(1, name.size() - std::min(common, name.size())));
            }
        }
    }
    // The grouping is repeated over the whole list because a recut text may also match one from
    // another group. An ambiguous shortened name is worse than none, so it is cleared.
    for (const std::vector<std::size_t>& group : AlikeTexts(pins, texts)) {
        for (const std::size_t i : group) {
            if (texts[i] != pins[i].PinName) {
                texts[i].clear();
            }
        }
    }
    for (std::size_t i = 0; i < pins.size(); ++i) {
        // Empty texts are stored as well; left unset, DrawName would fall back to the plain cut
        // and show the ambiguous name again.
        pins[i].ShownName = std::move(texts[i]);
    }
}

} // namespace ds
