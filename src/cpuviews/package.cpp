/*
 * Keeps the outline of a package body as eight points and paints it with shaded edges, a notch and
 * a pin-1 marker. The setters store a value and, when it changed, call Recalc, which turns sizes
 * and cuts by the orientation and fills m_points; Contains, Draw and DrawNotch pick corners from
 * there by index. The public colour, pin and notch fields are read while drawing, so they must be
 * set beforehand. DrawBottom works from the half sizes instead and paints a plain rectangle
 * without cut corners.
 */
#include "cpuviews/package.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace ds {

namespace {

// LineTo stops one pixel short of its target, so the end point is set separately. The pen stays at
// the end, which lets calls be chained after one MoveTo.
void Line(ICanvas& canvas, TColor color, TCanvasPoint to) {
    canvas.SetPen(color, 1);
    canvas.LineTo(to.x, to.y);
    canvas.SetPixel(to.x, to.y, color);
}

// Quarter turns about the origin, clockwise since y grows downwards: with orRight the point (0,
// -10) above the centre becomes (10, 0) to its right.
TCanvasPoint Rotate(TOrientation orientation, int x, int y) {
    switch (orientation) {
    case TOrientation::orUp:
        return {x, y};
    case TOrientation::orRight:
        return {-y, x};
    case TOrientation::orDown:
        return {-x, -y};
    case TOrientation::orLeft:
        return {y, -x};
    }
    return {x, y};
}

} // namespace

void TPackage::SetBGA(bool bga) {
    if (bga != m_bga) {
        m_bga = bga;
        Recalc();
    }
}

void TPackage::SetOrientation(TOrientation orientation) {
    if (orientation != m_orientation) {
        m_orientation = orientation;
        Recalc();
    }
}

void TPackage::SetCuts(int lt, int lb, int rt, int rb) {
    if (lt != m_lt || lb != m_lb || rt != m_rt || rb != m_rb) {
        m_lt = lt;
        m_lb = lb;
        m_rt = rt;
        m_rb = rb;
        Recalc();
    }
}

void TPackage::SetCenter(int cx, int cy) {
    if (cx != m_cx || cy != m_cy) {
        m_cx = cx;
        m_cy = cy;
        Recalc();
    }
}

void TPackage::SetHeight(int height) {
    // The rounded half is compared, so 99 and 100 both store 50 and changing between them
    // recalculates nothing.
    const int half = (height + 1) / 2;
    if (half != m_hh) {
        m_hh = half;
        Recalc();
    }
}

void TPackage::SetWidth(int width) {
    const int half = (width + 1) / 2;
    if (half != m_hw) {
        m_hw = half;
        Recalc();
    }
}

// A quarter turn swaps the half width and half height, and the cuts move round with their corners:
// with orRight the left-bottom corner arrives at the top left, so tl takes m_lb.
void TPackage::Recalc() {
    const bool upright = IsVertical(m_orientation);
    const int w = upright ? m_hw : m_hh;
    const int h = upright ? m_hh : m_hw;
    int tl = 0;
    int tr = 0;
    int br = 0;
    int bl = 0;
    switch (m_orientation) {
    case TOrientation::orUp:
        tl = m_lt, tr = m_rt, br = m_rb, bl = m_lb;
        break;
    case TOrientation::orRight:
        tl = m_lb, tr = m_lt, br = m_rt, bl = m_rb;
        break;
    case TOrientation::orDown:
        tl = m_rb, tr = m_lb, br = m_lt, bl = m_rt;
        break;
    case TOrientation::orLeft:
        tl = m_rt, tr = m_rb, br = m_lb, bl = m_lt;
        break;
    }
    // The points run clockwise from the left end of the top edge: 0 and 1 on the top, 2 and 3 on
    // the right, 4 and 5 on the bottom, 6 and 7 on the left. Other methods rely on this numbering.
    // With centre (100, 100), half sizes 50 and 30 and a top-left cut of 10, point 0 is (60, 70)
    // and point 7 is (50, 80).
    m_points = {TCanvasPoint{m_cx - w + tl, m_cy - h}, TCanvasPoint{m_cx + w - tr, m_cy - h},
                TCanvasPoint{m_cx + w, m_cy - h + tr}, TCanvasPoint{m_cx + w, m_cy + h - br},
                TCanvasPoint{m_cx + w - br, m_cy + h}, TCanvasPoint{m_cx - w + bl, m_cy + h},
                TCanvasPoint{m_cx - w, m_cy + h - bl}, TCanvasPoint{m_cx - w, m_cy - h + tl}};
}

// Points 6, 2, 0 and 4 lie on the four straight edges and give the extremes, so a position in a
// cut-off corner counts as inside.
bool TPackage::Contains(int x, int y) const {
    return m_points[6].x <= x && x <= m_points[2].x && m_points[0].y <= y && y <= m_points[4].y;
}

void TPackage::Draw(ICanvas& canvas, int offX, bool print, int offY) {
    std::array<TCanvasPoint, 8> p = m_points;
    for (TCanvasPoint& point : p) {
        point.x += offX;
        point.y += offY;
    }
    canvas.SetPen(Color, 1);
    canvas.SetBrush(Color, true);
    if (print) {
        const int width = std::max(
            3, Nearest(std::min(std::abs(p[1].x - p[0].x), std::abs(p[6].y - p[7].y)) / 400.0));
        // A wide pen paints on both sides of its path, so the path moves inward by half the width.
        // A shorter edge of 2000 gives width 5 and a shift of 2.
        const int q = (width - 1) / 2;
        const std::array<TCanvasPoint, 8> inner = {
            TCanvasPoint{p[0].x, p[0].y + q},     TCanvasPoint{p[1].x, p[1].y + q},
            TCanvasPoint{p[2].x - q, p[2].y + q}, TCanvasPoint{p[3].x - q, p[3].y + q},
            TCanvasPoint{p[4].x - q, p[4].y - q}, TCanvasPoint{p[5].x - q, p[5].y - q},
            TCanvasPoint{p[6].x + q, p[6].y - q}, TCanvasPoint{p[7].x + q, p[7].y - q}};
        canvas.SetBrush(Color, false);
        canvas.SetPen(Black, width);
        canvas.MoveTo(p[7].x + q, p[7].y);
        for (const TCanvasPoint& point : inner) {
            canvas.LineTo(point.x, point.y);
        }
        canvas.SetPen(Black, 1);
    } else {
        canvas.Polygon({p.begin(), p.end()});
        const TColor light = LighterColor(Color);
        const TColor mid = MidColor(Color);
        const TColor dark = DarkerColor(Color);
        // Counterclockwise from the right end of the top edge. Light at the top and left and dark
        // at the bottom and right make the body look raised; the two cuts between them get the
        // middle shade. The polygon comes first because its fill would cover these lines.
        canvas.MoveTo(p[1].x, p[1].y);
        Line(canvas, light, p[0]);
        Line(canvas, light, p[7]);
        Line(canvas, light, p[6]);
        Line(canvas, mid, p[5]);
        Line(canvas, dark, p[4]);
        Line(canvas, dark, p[3]);
        Line(canvas, dark, p[2]);
        Line(canvas, mid, p[1]);
        DrawNotch(canvas, offX, offY);
    }
    if (Pin1IdType != TPin1IdType::piCircle) {
        return;
    }
    // Keeps the marker between two and four marker sizes from pin 1. With size 4, pin widths of 3,
    // 6 and 10 give 8, 12 and 16.
    const int dist =
        PinWidth < Pin1IdSize ? 2 * Pin1IdSize : std::min(2 * PinWidth, 4 * Pin1IdSize);
    TCanvasPoint at = MarkerCenter(dist);
    at.x += offX;
    at.y += offY;
    DrawMarker(canvas, at, MarkerRadius(), print, false);
}

// Steps from pin 1 away from its side, in unrotated coordinates relative to the centre, then turns
// the result and adds the centre. A BGA ignores dist. Pin 1 at (-40, 0) on orLeft with dist 16
// gives (-24, 0), which orRight turns into (0, -24). The caller adds the drawing offset.
TCanvasPoint TPackage::MarkerCenter(int dist) const {
    int x = Pin1X;
    int y = Pin1Y;
    if (!m_bga) {
        switch (Pin1Side) {
        case TOrientation::orUp:
            y += dist;
            break;
        case TOrientation::orRight:
            x -= dist;
            break;
        case TOrientation::orDown:
            y -= dist;
            break;
        case TOrientation::orLeft:
            x += dist;
            break;
        }
    }
    const TCanvasPoint turned = Rotate(m_orientation, x, y);
    return {turned.x + m_cx, turned.y + m_cy};
}

int TPackage::MarkerRadius() const {
    // Two fifths of the pin width, limited by the marker size and by 7: width 10 with size 6 gives
    // 4. A result under 3 gives way to half the pin width, rounded up, so width 5 ends at 3.
    int r = std::min<int>(Pin1IdSize, (2 * PinWidth) / 5);
    if (r > 7) {
        r = 7;
    }
    if (r < 3) {
        r = (PinWidth + 1) / 2;
    }
    return r;
}

void TPackage::DrawMarker(ICanvas& canvas, TCanvasPoint at, int r, bool print,
                          bool bottomBox) const {
    const int x = at.x;
    const int y = at.y;
    const int x2 = bottomBox ? x + r : x + r + 1;
    const int y2 = bottomBox ? y + r : y + r + 1;
    const TRect box{x - r, y - r, x2, y2};
    canvas.SetPen(Pin1IdColor, 1);
    canvas.SetBrush(Pin1IdColor, true);
    canvas.Ellipse(box);
    if (print) {
        return;
    }
    // The points go counterclockwise round the box from the top. The shades are the reverse of the
    // body's, dark at the top left and light at the bottom right, so the disc looks sunk in.
    const TCanvasPoint a{x, y - r};
    const TCanvasPoint b{x - r, (y + y2) / 2};
    const TCanvasPoint c{(2 * x - r) / 2, y2};
    const TCanvasPoint d{x2, (2 * y - r) / 2};
    const TCanvasPoint e{(x + x2) / 2, y - r};
    const TColor light = LighterColor(Pin1IdColor);
    const TColor mid = MidColor(Pin1IdColor);
    const TColor dark = DarkerColor(Pin1IdColor);
    canvas.SetPen(dark, 1);
    canvas.Arc(box, a, b);
    canvas.SetPen(mid, 1);
    canvas.Arc(box, b, c);
    canvas.SetPen(light, 1);
    canvas.Arc(box, c, d);
    canvas.SetPen(mid, 1);
    canvas.Arc(box, d, e);
    canvas.SetPen(dark, 1);
    canvas.Arc(box, e, a);
}

void TPackage::DrawNotch(ICanvas& canvas, int offX, int offY) const {
    const int r = NotchRadius;
    if (r <= 0) {
        return;
    }
    const TOrientation side = RotateOrientation(NotchSide, m_orientation);
    int x = 0;
    int y = 0;
    // At the top and left the centre lies one pixel inside the outline, which is why the straight
    // side is later drawn at y - 1 or x - 1, back on the edge.
    switch (side) {
    case TOrientation::orUp:
        x = m_cx, y = m_points[0].y + 1;
        break;
    case TOrientation::orRight:
        x = m_points[2].x, y = m_cy;
        break;
    case TOrientation::orDown:
        x = m_cx, y = m_points[4].y;
        break;
    case TOrientation::orLeft:
        x = m_points[6].x + 1, y = m_cy;
        break;
    }
    x += offX;
    y += offY;
    const TRect box{x - r, y - r, x + r, y + r};
    canvas.SetPen(NotchColor, 1);
    canvas.SetBrush(NotchColor, true);
    // The pie runs counterclockwise between its two points, so their order selects the half inside
    // the body: for orUp from the left over the bottom to the right.
    switch (side) {
    case TOrientation::orUp:
        canvas.Pie(box, {x - r, y - 1}, {x + r, y - 1});
        break;
    case TOrientation::orRight:
        canvas.Pie(box, {x, y - r}, {x, y + r});
        break;
    case TOrientation::orDown:
        canvas.Pie(box, {x + r, y}, {x - r, y});
        break;
    case TOrientation::orLeft:
        canvas.Pie(box, {x - 1, y + r}, {x - 1, y - r});
        break;
    }
    const TColor light = LighterColor(NotchColor);
    const TColor mid = MidColor(NotchColor);
    const TColor dark = DarkerColor(NotchColor);
    const int ym = (2 * y + r) / 2;
    const int xm = (2 * x - r) / 2;
    const int ym2 = (2 * y - r) / 2;
    const int xm2 = (2 * x + r) / 2;
    const auto arc = [&](TColor color, TCanvasPoint from, TCanvasPoint to) {
        canvas.SetPen(color, 1);
        canvas.Arc(box, from, to);
    };
    // The rim is made of quarters, and a quarter is drawn for the two sides whose half disc
    // contains it: orUp needs both bottom ones. The bottom-left and top-right quarters change from
    // dark to light, so they are split.
    if (side == TOrientation::orRight || side == TOrientation::orDown) {
        arc(dark, {x, y - r}, {x - r, y});
    }
    if (side == TOrientation::orUp || side == TOrientation::orRight) {
        arc(dark, {x - r, y}, {x - r, ym});
        arc(mid, {x - r, ym}, {xm, y + r});
        arc(light, {xm, y + r}, {x, y + r});
    }
    if (side == TOrientation::orUp || side == TOrientation::orLeft) {
        arc(light, {x, y + r}, {x + r, y});
    }
    if (side == TOrientation::orLeft || side == TOrientation::orDown) {
        arc(light, {x + r, y}, {x + r, ym2});
        arc(mid, {x + r, ym2}, {xm2, y - r});
        arc(dark, {xm2, y - r}, {x, y - r});
    }
    // The half disc covered a stretch of the body's edge, which is closed again here with the same
    // light and dark sides as the outline.
    switch (side) {
    case TOrientation::orUp:
        canvas.MoveTo(x - r, y - 1);
        Line(canvas, light, {x + r, y - 1});
        break;
    case TOrientation::orRight:
        canvas.MoveTo(x, y - r);
        Line(canvas, dark, {x, y + r});
        break;
    case TOrientation::orDown:
        canvas.MoveTo(x - r, y);
        Line(canvas, dark, {x + r, y});
        break;
    case TOrientation::orLeft:
        canvas.MoveTo(x - 1, y - r);
        Line(canvas, light, {x - 1, y + r});
        break;
    }
}

void TPackage::DrawBottom(ICanvas& canvas, int offX, bool print, int offY) {
    Color = Grey;
    NotchColor = Grey;
    const bool upright = IsVertical(m_orientation);
    const int w = upright ? m_hw : m_hh;
    const int h = upright ? m_hh : m_hw;
    const int cx = m_cx + offX;
    const int cy = m_cy + offY;
    // Must be read before the fill below covers the centre. It later fills the inside of the
    // notch, which then looks cut out.
    const TColor background = canvas.PixelAt(cx, cy);
    canvas.FillRect({cx - w, cy - h, cx + w, cy + h}, Grey);
    const TOrientation side = RotateOrientation(NotchSide, m_orientation);
    const int r = NotchRadius;
    // The radius must stay below the larger half size: with halves of 50 and 30, 49 is accepted
    // and 50 is not.
    const bool notch = r >= 1 && !(r >= w && r >= h) && r < std::max(w, h);
    const TColor light = LighterColor(Grey);
    const TColor dark = DarkerColor(Grey);
    if (!print) {
        // Five one-pixel lines per edge, stepping inward, meeting at the corners; the edge with
        // the notch leaves it out.
        const auto edge = [&](TOrientation which, int i, TColor color) {
            const int left = cx - w + i;
            const int right = cx + w - 1 - i;
            const int top = cy - h + i;
            const int bottom = cy + h - 1 - i;
            TCanvasPoint a;
            TCanvasPoint b;
            switch (which) {
            case TOrientation::orUp:
                a = {left, top}, b = {right, top};
                break;
            case TOrientation::orRight:
                a = {right, top}, b = {right, bottom};
                break;
            case TOrientation::orDown:
                a = {left, bottom}, b = {right, bottom};
                break;
            case TOrientation::orLeft:
                a = {left, top}, b = {left, bottom};
                break;
            }
            canvas.SetPen(color, 1);
            const bool horizontal = a.y == b.y;
            // The end given to LineTo is not painted, so with mid 100 and r 10 the first piece
            // ends at pixel 90 and the second starts at 109.
            if (notch && which == side) {
                const int mid = horizontal ? cx : cy;
                const auto piece = [&](int from, int to) {
                    if (horizontal) {
                        canvas.MoveTo(from, a.y);
                        canvas.LineTo(to, a.y);
                    } else {
                        canvas.MoveTo(a.x, from);
                        canvas.LineTo(a.x, to);
                    }
                };
                piece(horizontal ? a.x : a.y, mid - r + 1);
                piece(mid + r - 1, horizontal ? b.x + 1 : b.y + 1);
                return;
            }
            canvas.MoveTo(a.x, a.y);
            canvas.LineTo(horizontal ? b.x + 1 : b.x, horizontal ? b.y : b.y + 1);
        };
        // The dark edges come last, so the corner pixels shared with a light edge, at the top
        // right and bottom left, end up dark.
        for (int i = 0; i < 5; ++i) {
            const TColor outer = i == 4 ? White : light;
            edge(TOrientation::orUp, i, outer);
            edge(TOrientation::orLeft, i, outer);
            edge(TOrientation::orDown, i, dark);
            edge(TOrientation::orRight, i, dark);
        }
    }
    if (!print && notch) {
        int x = cx;
        int y = cy;
        switch (side) {
        case TOrientation::orUp:
            y = cy - h;
            break;
        case TOrientation::orRight:
            x = cx + w;
            break;
        case TOrientation::orDown:
            y = cy + h;
            break;
        case TOrientation::orLeft:
            x = cx - w;
            break;
        }
        const TRect outer{x - r - 5, y - r - 5, x + r + 5, y + r + 5};
        const TRect inner{x - r, y - r, x + r, y + r};
        const auto pie = [&](const TRect& box, TColor color, TCanvasPoint a, TCanvasPoint b) {
            canvas.SetPen(color, 1);
            canvas.SetBrush(color, true);
            canvas.Pie(box, a, b);
        };
        const auto whiteArc = [&](TCanvasPoint a, TCanvasPoint b) {
            canvas.SetPen(White, 1);
            canvas.Arc(outer, a, b);
        };
        // The shaded sectors of the outer disc must precede the inner one, whose background colour
        // leaves a ring of 5 pixels. That is the depth of the bevel, which so continues round the
        // notch.
        switch (side) {
        case TOrientation::orUp: {
            const int k = Nearest((y + (y + r + 5)) / 1.8);
            pie(outer, dark, {x - r - 5, y + 1}, {x - r - 5, k});
            pie(outer, light, {x - r - 5, k}, {x + r + 5, y + 1});
            pie(inner, background, {x - r, y}, {x + r, y});
            whiteArc({x - r - 5, k}, {x + r + 5, y + 5});
            break;
        }
        case TOrientation::orRight: {
            const int k = Nearest((y + (y + r + 5)) / 2.0);
            const int m = (x + (x - r - 5)) / 2;
            pie(outer, light, {m, k}, {x - 1, y + r + 5});
            whiteArc({m, k}, {x - 1, y + r + 5});
            pie(outer, dark, {x - 1, y - r - 5}, {m, k});
            pie(inner, background, {x, y - r}, {x, y + r});
            break;
        }
        case TOrientation::orDown: {
            const int k = Nearest((y + (y - r - 5)) / 2.0);
            pie(outer, dark, {x + r + 5, k}, {x - r - 5, y - 1});
            pie(outer, light, {x + r + 5, y - 1}, {x + r + 5, k});
            whiteArc({x + r + 5, y - 1}, {x + r + 5, k});
            pie(inner, background, {x + r, y}, {x - r, y});
            break;
        }
        case TOrientation::orLeft: {
            const int k = Nearest(((y - r - 5) + y) / 2.0);
            pie(outer, light, {x + 1, y + r + 5}, {x + r + 5, k});
            pie(outer, dark, {x + r + 5, k}, {x + 1, y - r - 5});
            pie(inner, background, {x, y + r}, {x, y - r});
            whiteArc({x + 5, y + r + 5}, {x + r + 5, k});
            break;
        }
        }
    }
    if (Pin1IdType != TPin1IdType::piCircle) {
        return;
    }
    // The underside has its own rule without the limits of MarkerRadius: pin width 12 with size 6
    // gives distance 24 and radius 4.
    const int dist = 2 * std::max<int>(PinWidth, Pin1IdSize);
    TCanvasPoint at = MarkerCenter(dist);
    at.x += offX;
    at.y += offY;
    DrawMarker(canvas, at, std::min<int>(Pin1IdSize, (2 * PinWidth) / 6), print, true);
}

} // namespace ds
