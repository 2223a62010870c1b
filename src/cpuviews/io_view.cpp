/*
 * Keeps the settings and pins of a chip package picture, lays them out in pixels, paints them into
 * the screen's bitmap or onto a printer canvas, and turns mouse positions into events. Most
 * setters end in Changed, which records how much must be redrawn and, unless the view is locked,
 * runs Relayout and invalidates the control; Paint later draws what was recorded. Relayout sets
 * the view centre, then the package, then the pins, because each step reads the results of the one
 * before. m_viewSize is the scale from package units to pixels; FindViewSize searches for a
 * fitting one, and PrintTo swaps in the page's scale and size for a while.
 */
#include "cpuviews/io_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ds {

IIOViewScreen::~IIOViewScreen() = default;
IIOViewEvents::~IIOViewEvents() = default;

namespace {

// Setters ignore larger counts, so a classic package has at most 2 * (512 + 512) = 2048 pins.
constexpr int MaxDrawnPinsPerSide = 512;
constexpr TColor Silver = 0xC0C0C0;

// The pin number k folded into 1..n.
int Fold(long long k, int n) {
    // Adding n before the second modulo handles k below 1: with n = 8, k = 0 gives 8 and k = 9
    // gives 1. n must not be 0.
    return static_cast<int>(((k - 1) % n + n) % n) + 1;
}

// Runs fn and puts the value back afterwards, also when fn throws.
template <typename T> class TRestore {
public:
    // Holds a reference, so the field must outlive the guard.
    explicit TRestore(T& field) : m_field(field), m_saved(field) {}
    ~TRestore() { m_field = m_saved; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& m_field;
    T m_saved;
};

} // namespace

TIOView::TIOView(IIOViewScreen& screen) : m_screen(screen) {
    m_bar.Font = TFontSpec{"Small Fonts", 7, false, 0};
    m_packageNameFont = TFontSpec{"Arial", 8, false, 0};
    m_pinNamesFont = TFontSpec{"Arial", 8, false, 0};
    // The bar keeps its own copy of the package colour, so SetPackageColor and SetShowBottomBGA
    // have to update both.
    m_bar.DefaultColor = m_packageColor;
    SetUnlocked(true);
}

void TIOView::SetEvents(IIOViewEvents* events) {
    // Null selects the built-in receiver, so the mouse code can call m_events without a check. The
    // pointer is not owned: the receiver must outlive the view or be replaced first.
    m_events = events != nullptr ? events : &m_nullEvents;
}

// --- properties --------------------------------------------------------------------------------

TPackageType TIOView::PackageType() const {
    return m_package.IsBGA() ? TPackageType::ptBGA : TPackageType::ptCLASSIC;
}

void TIOView::SetPackageType(TPackageType type) {
    m_package.SetBGA(type == TPackageType::ptBGA);
    // Lays out at once, even while locked, with the control size read last. This marks the whole
    // view for redrawing but does not invalidate the control.
    Relayout(false);
}

void TIOView::SetPackageColor(TColor color) {
    if (color == m_packageColor) {
        return;
    }
    m_packageColor = color;
    // While the bottom is shown the bar stays grey; SetShowBottomBGA hands it the new colour when
    // the top returns.
    if (!m_bottom) {
        m_bar.DefaultColor = color;
    }
    Changed();
}

void TIOView::SetPackageWidth(float value) {
    Assign(m_packageWidth, value);
}
void TIOView::SetPackageHeight(float value) {
    Assign(m_packageHeight, value);
}
void TIOView::SetCorners(float lt, float lb, float rt, float rb) {
    // All four cuts are compared and stored together, so that one call costs one layout pass
    // instead of four.
    if (lt == m_cutLT && lb == m_cutLB && rt == m_cutRT && rb == m_cutRB) {
        return;
    }
    m_cutLT = lt;
    m_cutLB = lb;
    m_cutRT = rt;
    m_cutRB = rb;
    Changed();
}
void TIOView::SetPinLength(float value) {
    Assign(m_pinLength, value);
}
void TIOView::SetPinWidth(float value) {
    Assign(m_pinWidth, value);
}
void TIOView::SetWireColor(TColor color) {
    Assign(m_wireColor, color);
}
void TIOView::SetSignColor(TColor color) {
    Assign(m_signColor, color);
}
void TIOView::SetSignSide(TOrientation side) {
    Assign(m_signSide, side);
}
void TIOView::SetSignSize(float value) {
    Assign(m_signSize, value);
}
void TIOView::SetPin1IdType(TPin1IdType type) {
    Assign(m_pin1IdType, type);
}
void TIOView::SetPin1IdColor(TColor color) {
    Assign(m_pin1IdColor, color);
}
void TIOView::SetPin1IdSize(float value) {
    Assign(m_pin1IdSize, value);
}
void TIOView::SetPinToEdge(float horiz, float vert) {
    if (horiz == m_pinToEdgeHoriz && vert == m_pinToEdgeVert) {
        return;
    }
    m_pinToEdgeHoriz = horiz;
    m_pinToEdgeVert = vert;
    Changed();
}
void TIOView::SetPinToPin(float horiz, float vert) {
    if (horiz == m_pinToPinHoriz && vert == m_pinToPinVert) {
        return;
    }
    m_pinToPinHoriz = horiz;
    m_pinToPinVert = vert;
    Changed();
}
void TIOView::SetViewOrientation(TOrientation orientation) {
    Assign(m_orientation, orientation);
}
void TIOView::SetClockwiseNumbering(bool clockwise) {
    Assign(m_clockwise, clockwise);
}
void TIOView::SetPin1Position(TPin1Position position) {
    Assign(m_pin1Position, position);
}
void TIOView::SetPin1Side(TOrientation side) {
    Assign(m_pin1Side, side);
}
void TIOView::SetPackageName(std::string_view name) {
    if (name == m_packageName) {
        return;
    }
    m_packageName = name;
    Changed();
}
void TIOView::SetPackageNameDown(bool down) {
    Assign(m_packageNameDown, down);
}
void TIOView::SetBackColor(TColor color) {
    Assign(m_backColor, color);
}
void TIOView::SetBackgroundBitmapStyle(TBackgroundBitmapStyle style) {
    Assign(m_bgStyle, style);
}

void TIOView::SetPinColors(TColor normal, TColor error, TColor highlight) {
    if (normal == m_pinColorDefault && error == m_pinColorError &&
        highlight == m_pinColorHighlight) {
        return;
    }
    m_pinColorDefault = normal;
    m_pinColorError = error;
    m_pinColorHighlight = highlight;
    // The bar shares the error and highlight colours but not the normal one, as its default is the
    // package colour.
    m_bar.ErrorColor = error;
    m_bar.HighlightColor = highlight;
    Changed();
}

void TIOView::SetPinNamesFont(const TFontSpec& font) {
    m_pinNamesFont = font;
    Changed();
}

void TIOView::SetPackageNameFont(const TFontSpec& font) {
    m_packageNameFont = font;
    Changed();
}

void TIOView::SetBarFont(const TFontSpec& font) {
    m_bar.Font = font;
    Changed();
}

void TIOView::SetSignalImages(const IImageList* images) {
    // The list is kept by pointer and must stay alive while it is set. Its icon size enters
    // CalcViewSize, so the layout has to run again.
    m_signalImages = images;
    Changed();
}

void TIOView::SetBarImages(const IImageList* images) {
    // Only stores the list; the buttons show it at the next full redraw that another change
    // causes.
    m_bar.Images = images;
}

void TIOView::SetBarNumOfButtons(int count) {
    m_bar.SetCount(count);
}

void TIOView::SetBackgroundBitmap(const IBitmap* bitmap) {
    m_background = bitmap;
    Changed();
}

void TIOView::SetShowBottomBGA(bool bottom) {
    if (bottom == m_bottom) {
        return;
    }
    m_bottom = bottom;
    // The flag works for classic packages too, where LayoutClassic turns the pins silver. In both
    // kinds the bar is neither drawn nor hit from below.
    m_bar.DefaultColor = bottom ? Grey : m_packageColor;
    Changed();
}

void TIOView::SetViewSize(float value) {
    // Negative sizes become 0. NaN does too, because std::max returns its first argument when the
    // comparison fails.
    m_viewSize = std::max(0.0F, value);
    Changed();
}

void TIOView::SetNumOfPinsHoriz(int count) {
    if (count < 0 || count > MaxDrawnPinsPerSide) {
        return;
    }
    m_pinsHoriz = count;
    // Both counts may not be 0 together: the other side gets 1, which leaves a classic package two
    // pins.
    if (count == 0 && m_pinsVert == 0) {
        m_pinsVert = 1;
    }
    // Changed skips the layout while locked, but a classic pin list has to match the new count at
    // once, or settings for the added pins would be ignored by PinAt.
    LayoutPins();
    Changed();
}

void TIOView::SetNumOfPinsVert(int count) {
    if (count < 0 || count > MaxDrawnPinsPerSide) {
        return;
    }
    m_pinsVert = count;
    if (count == 0 && m_pinsHoriz == 0) {
        m_pinsHoriz = 1;
    }
    LayoutPins();
    Changed();
}

void TIOView::SetNumOfAllPins(int count) {
    // The count of a classic package follows from its sides, so only a ball grid takes one, up to
    // its number of cells. A count of 0 or less empties the list, and LayoutBGA then fills the
    // whole grid again.
    if (!m_package.IsBGA() || count > m_pinsHoriz * m_pinsVert || count == NumOfAllPins()) {
        return;
    }
    SetPinCount(count);
    Relayout(false);
}

void TIOView::SetPinCount(int count) {
    count = std::max(count, 0);
    // Pins below the new count keep their names, attributes and colours.
    m_pins.resize(static_cast<std::size_t>(count));
    if (!m_package.IsBGA() || m_pinsHoriz < 1) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        TPin& pin = m_pins[static_cast<std::size_t>(i)];
        // Cells are dealt out row by row: with 5 columns, index 7 gets column 2, row 1. This
        // overwrites earlier coordinates, so SetPinBGACoord has to follow a change of the count.
        pin.PinBGAcol = Checked16(i % m_pinsHoriz);
        pin.PinBGArow = Checked16(i / m_pinsHoriz);
    }
}

void TIOView::SetUnlocked(bool unlocked) {
    m_unlocked = unlocked;
    // Changes made while locked only left their mark in m_redrawState; one Changed now catches up
    // with all of them.
    if (unlocked && m_redrawState != 0) {
        Changed();
        // State 3 is a full redraw that neither Changed nor PinsChanged lowers; it lasts until
        // Paint sets 0.
        m_redrawState = 3;
    }
}

// --- per pin and per button ------------------------------------------------------------------

TPin* TIOView::PinAt(int n) {
    // Pins count from 1. For any other number the setters do nothing and the getters return a
    // default.
    if (n < 1 || n > NumOfAllPins()) {
        return nullptr;
    }
    return &m_pins[static_cast<std::size_t>(n - 1)];
}

const TPin* TIOView::PinAt(int n) const {
    if (n < 1 || n > NumOfAllPins()) {
        return nullptr;
    }
    return &m_pins[static_cast<std::size_t>(n - 1)];
}

void TIOView::SetPinName(int n, std::string_view name) {
    if (TPin* pin = PinAt(n)) {
        // Names do not enter the layout, so nothing is redrawn here; PinsChanged is the cheap way
        // to show them.
        pin->PinName = name;
    }
}

std::string TIOView::GetPinName(int n) const {
    const TPin* pin = PinAt(n);
    return pin != nullptr ? pin->PinName : std::string();
}

void TIOView::SetPinBGACoord(int n, int column, int row) {
    if (TPin* pin = PinAt(n)) {
        // Cells count from 0, and a value outside 0..65535 throws. The pin moves when LayoutBGA
        // runs next.
        pin->PinBGAcol = Checked16(column);
        pin->PinBGArow = Checked16(row);
    }
}

void TIOView::GetPinBGACoord(int n, int& column, int& row) const {
    // For an unknown pin both outputs keep their values, so callers should set them beforehand.
    if (const TPin* pin = PinAt(n)) {
        column = pin->PinBGAcol;
        row = pin->PinBGArow;
    }
}

void TIOView::SetPinAttributes(int n, TPinSetAttr attributes) {
    if (TPin* pin = PinAt(n)) {
        pin->Attributes = attributes;
        Changed();
    }
}

TPinSetAttr TIOView::GetPinAttributes(int n) const {
    const TPin* pin = PinAt(n);
    return pin != nullptr ? pin->Attributes : 0;
}

TColorType TIOView::GetPinColorType(int n) const {
    const TPin* pin = PinAt(n);
    return pin != nullptr ? pin->PinColorType : TColorType::coDefault;
}

void TIOView::SetPinColorType(int n, TColorType type) {
    if (TPin* pin = PinAt(n)) {
        pin->PinColorType = type;
        Changed();
    }
}

void TIOView::SetPinWireColor(int n, TColor color) {
    TPin* pin = PinAt(n);
    // An equal colour is skipped because Changed lays out the whole view again.
    if (pin != nullptr && pin->WireColor != color) {
        pin->WireColor = color;
        Changed();
    }
}

TColor TIOView::GetPinWireColor(int n) const {
    const TPin* pin = PinAt(n);
    return pin != nullptr ? pin->WireColor : 0;
}

void TIOView::SetPinImageIndex(int n, int index) {
    TPin* pin = PinAt(n);
    if (pin != nullptr && pin->ImageIndex != index) {
        pin->ImageIndex = index;
        Changed();
    }
}

int TIOView::GetPinImageIndex(int n) const {
    const TPin* pin = PinAt(n);
    return pin != nullptr ? pin->ImageIndex : 0;
}

std::string TIOView::GetBarButtonName(int b) const {
    return m_bar.Button(b).Name;
}

void TIOView::SetBarButtonName(int b, std::string_view name) {
    if (m_bar.Button(b).Name != name) {
        m_bar.Button(b).Name = name;
        Changed();
    }
}

int TIOView::GetBarButtonImage(int b) const {
    return m_bar.Button(b).ImageIndex;
}

void TIOView::SetBarButtonImage(int b, int index) {
    if (m_bar.Button(b).ImageIndex != index) {
        m_bar.Button(b).ImageIndex = index;
        Changed();
    }
}

TColorType TIOView::GetBarButtonColorType(int b) const {
    return m_bar.Button(b).ColorType;
}

void TIOView::SetBarButtonColorType(int b, TColorType type) {
    if (m_bar.Button(b).ColorType != type) {
        m_bar.Button(b).ColorType = type;
        Changed();
    }
}

// --- change handling and lay-out -------------------------------------------------------------

void TIOView::Changed() {
    // State 0 means nothing to draw, 1 the pins only, 2 and 3 the whole view.
    if (m_redrawState < 3) {
        m_redrawState = 2;
    }
    // The state is already recorded, so SetUnlocked can do the postponed work later.
    if (!m_unlocked) {
        return;
    }
    // The control's size is read here and not in Relayout, so that PrintTo can lay out for a page
    // with its own size.
    m_viewWidth = m_screen.ControlWidth();
    m_viewHeight = m_screen.ControlHeight();
    Relayout(false);
    m_screen.Invalidate();
}

void TIOView::PinsChanged() {
    // Set directly, since SetUnlocked could start a layout. Use this only when no pin moves: the
    // pins are painted over the picture already in the bitmap.
    m_unlocked = true;
    if (m_redrawState < 3) {
        m_redrawState = 1;
    }
    m_screen.Invalidate();
}

void TIOView::Relayout(bool noBitmap) {
    // The order matters: the pins are placed around the centre from UpdateViewGeometry and the
    // package size from SetupPackage. With noBitmap, as for printing, the screen bitmap keeps its
    // size and the icons count with their zoom.
    ++m_layoutCount;
    UpdateViewGeometry(noBitmap);
    SetupPackage();
    LayoutPins();
}

int TIOView::Px(float units) const {
    // A half goes to the even neighbour: 2.5 units at scale 3 are 7.5, so 8 pixels. Too large a
    // product throws.
    return Nearest(static_cast<double>(units) * m_viewSize);
}

void TIOView::UpdateViewGeometry(bool noBitmap) {
    int w = 0;
    int h = 0;
    bool fit = false;
    // Only the icon fit is used here; the computed size matters to FindViewSize.
    CalcViewSize(noBitmap, w, h, fit);
    m_iconsFit = fit;
    m_cx = m_viewWidth / 2;
    m_cy = m_viewHeight / 2;
    if (!noBitmap) {
        m_screen.ResizeBitmap(m_viewWidth, m_viewHeight);
        // A resized bitmap may be a blank one: the next paint draws the whole view.
        if (m_redrawState < 2) {
            m_redrawState = 2;
        }
    }
}

void TIOView::SetupPackage() {
    m_package.SetOrientation(m_orientation);
    // The package stores pixels, not units, so this has to run again after each change of
    // m_viewSize.
    m_package.SetWidth(Px(m_packageWidth));
    m_package.SetHeight(Px(m_packageHeight));
    m_package.SetCuts(Px(m_cutLT), Px(m_cutLB), Px(m_cutRT), Px(m_cutRB));
    m_package.Color = m_packageColor;
    m_package.SetCenter(m_cx, m_cy);
    m_package.NotchRadius = Px(m_signSize);
    m_package.NotchSide = m_signSide;
    m_package.NotchColor = m_signColor;
    m_package.Pin1IdType = m_pin1IdType;
    m_package.Pin1IdColor = m_pin1IdColor;
    m_package.Pin1IdSize = Checked16(Px(m_pin1IdSize));
}

void TIOView::LayoutPins() {
    const int pw = Px(m_pinWidth);
    const int pl = Px(m_pinLength);
    const auto edge = [](float size, int count, float pitch, float toEdge) {
        // The margin left at the far end, held between 0 and the near margin: size 10 with 5 pins
        // at pitch 2 and margin 1.5 leaves 10 - 8 - 1.5 = 0.5. The inner maximum keeps an empty
        // side from gaining a pitch.
        const float e = size - static_cast<float>(std::max(0, count - 1)) * pitch - toEdge;
        // The upper bound is raised to 0 for a negative margin, because std::clamp needs its
        // bounds in order.
        return std::clamp(e, 0.0F, std::max(0.0F, toEdge));
    };
    const float eH = edge(m_packageWidth, m_pinsHoriz, m_pinToPinHoriz, m_pinToEdgeHoriz);
    const float eV = edge(m_packageHeight, m_pinsVert, m_pinToPinVert, m_pinToEdgeVert);
    const bool upright = IsVertical(m_orientation);
    const int bx = Checked16(Px(upright ? eH : eV));
    const int by = Checked16(Px(upright ? eV : eH));
    if (m_package.IsBGA()) {
        LayoutBGA(pw, pl, bx, by);
    } else {
        LayoutClassic(pw, pl, bx, by);
    }
}

void TIOView::LayoutBGA(int pw, int pl, int bx, int by) {
    // Only an empty list gets the standard grid, so a reduced count and coordinates set by hand
    // survive each new layout.
    if (m_pins.empty()) {
        SetPinCount(m_pinsHoriz * m_pinsVert);
    }
    m_package.PinLength = Checked16(pl);
    m_package.PinWidth = Checked16(pw);
    const double vs = m_viewSize;
    const double fullW = vs * m_packageWidth;
    const double fullH = vs * m_packageHeight;
    double gx = 0;
    double sx = 0;
    if (m_pinsHoriz <= 1) {
        // A single column has no pitch; half the width as its start puts it at x = 0, the package
        // centre.
        gx = Nearest(fullW / 2);
    } else {
        gx = bx;
        // Kept as a double so that rounding errors do not add up over the columns: width 100 with
        // margin 10 and 5 columns gives pitch 20, and x runs from 10 - 50 = -40 to 40.
        sx = (fullW - 2 * gx) / (m_pinsHoriz - 1);
    }
    double gy = 0;
    double sy = 0;
    if (m_pinsVert <= 1) {
        gy = Nearest(fullH / 2);
    } else {
        gy = by;
        sy = (fullH - 2 * gy) / (m_pinsVert - 1);
    }
    for (TPin& pin : m_pins) {
        pin.CirclePin = true;
        pin.SetPinOrient(TOrientation::orUp);
        pin.SetX(Nearest(pin.PinBGAcol * sx + gx - fullW / 2));
        pin.SetY(Nearest(pin.PinBGArow * sy + gy - fullH / 2));
        // The mark for pin 1 goes with the first cell, halfway between its margin and the edge:
        // margin 10 and width 100 give 5 - 50 = -45. If no pin has this cell, the mark keeps its
        // former place.
        if (pin.PinBGAcol == 0 && pin.PinBGArow == 0) {
            m_package.Pin1X = Nearest(bx / 2.0 - fullW / 2);
            m_package.Pin1Y = Nearest(by / 2.0 - fullH / 2);
            m_package.Pin1Side = TOrientation::orUp;
        }
        pin.SetPackageOrient(m_orientation);
        pin.SetPinWidth(Checked16(pw));
        pin.SetXCenter(m_cx);
        pin.SetYCenter(m_cy);
        // For balls the border fields hold the pitch, whereas LayoutClassic stores the margins
        // there.
        pin.BorderX = Checked16(Nearest(sx));
        pin.BorderY = Checked16(Nearest(sy));
        pin.PinColorDefault = m_pinColorDefault;
        pin.PinColorError = m_pinColorError;
        pin.PinColorHighlight = m_pinColorHighlight;
    }
}

void TIOView::LayoutClassic(int pw, int pl, int bx, int by) {
    const int nh = m_pinsHoriz;
    const int nv = m_pinsVert;
    const int n = 2 * (nh + nv);
    SetPinCount(n);
    // Without pins Fold would divide by zero.
    if (n == 0) {
        return;
    }
    // The step in pin numbers from left to right along the top; the bottom runs the other way, as
    // the numbers go round the package.
    const int dir = m_clockwise ? 1 : -1;
    int a = 0;
    int b = 0;
    int half = 0;
    switch (m_pin1Side) {
    case TOrientation::orUp:
        a = 0, b = 0, half = (nh - 1) / 2;
        break;
    case TOrientation::orRight:
        a = 2 * nv + nh, b = nv, half = (nv - 1) / 2;
        break;
    case TOrientation::orDown:
        a = nh + nv, b = nh + nv, half = (nh - 1) / 2;
        break;
    case TOrientation::orLeft:
        a = nv, b = 2 * nv + nh, half = (nv - 1) / 2;
        break;
    }
    // The base turns the numbering so that pin 1 starts the chosen side. Clockwise with 4 pins on
    // each side and pin 1 on the right, a = 12, so the first right pin gets 5 + 12 = 17, folded to
    // 1.
    const int base = m_clockwise ? a : b;
    // For a centred pin 1 the numbers move back by half a side: 5 pins on top, 3 on each flank and
    // clockwise order give 15, 16, 1, 2, 3.
    const long long o = m_pin1Position == TPin1Position::ppEDGE ? base : base - half;
    int t = 0;
    int u = 0;
    int l = 0;
    int r = 0;
    if (m_clockwise) {
        // The numbers of the leftmost top and bottom pins and the uppermost left and right ones.
        // With 4 pins on each side and o = 0 these are t = 1, u = 12, l = 16, r = 5.
        t = Fold(n + 1 + o, n);
        u = Fold(2LL * nh + nv + n + o, n);
        l = Fold(2LL * (nh + nv) + n + o, n);
        r = Fold(nh + 1LL + n + o, n);
    } else {
        // Counter-clockwise, pin 1 is the rightmost top pin: the same package gives t = 4, u = 9,
        // l = 5, r = 16.
        t = Fold(nh + n + o, n);
        u = Fold(nh + nv + 1LL + n + o, n);
        l = Fold(nh + 1LL + n + o, n);
        r = Fold(2LL * n + o, n);
    }
    m_package.PinLength = Checked16(pl);
    m_package.PinWidth = Checked16(pw);
    // Positions are relative to the package centre and not yet turned; the pin gets the package
    // orientation and the centre separately. The four runs below reach each number from 1 to n
    // once, so no pin keeps an old place.
    const auto place = [&](int number, TOrientation orient, int x, int y) {
        TPin& pin = m_pins[static_cast<std::size_t>(number - 1)];
        pin.PinNo = number - 1;
        pin.CirclePin = false;
        pin.SetPinOrient(orient);
        pin.SetPackageOrient(m_orientation);
        pin.SetX(x);
        pin.SetY(y);
        pin.SetPinLength(Checked16(pl));
        pin.SetPinWidth(Checked16(pw));
        pin.SetXCenter(m_cx);
        pin.SetYCenter(m_cy);
        pin.BorderX = Checked16(bx);
        pin.BorderY = Checked16(by);
        // Seen from below, all three states share one colour, so errors and highlights do not
        // show.
        pin.PinColorDefault = m_bottom ? Silver : m_pinColorDefault;
        pin.PinColorError = m_bottom ? Silver : m_pinColorError;
        pin.PinColorHighlight = m_bottom ? Silver : m_pinColorHighlight;
        if (number == 1) {
            m_package.Pin1X = x;
            m_package.Pin1Y = y;
            m_package.Pin1Side = orient;
        }
    };
    const int hh = m_package.GetHeight() / 2;
    const int hw = m_package.GetWidth() / 2;
    for (int i = 0; i < nh; ++i) {
        // Computed from the index instead of by adding rounded steps, so each pin is off by less
        // than a pixel. With width 20, margin 2 and pitch 4 the pins start at -8, -4, 0.
        const double x = m_packageWidth / -2.0 + m_pinToEdgeHoriz + i * double{m_pinToPinHoriz};
        const int xp = Nearest(m_viewSize * x);
        // The extra pixel puts the pin just outside the package outline.
        place(t, TOrientation::orUp, xp, -(hh + 1));
        place(u, TOrientation::orDown, xp, hh + 1);
        t = Fold(t + dir, n);
        u = Fold(u - dir, n);
    }
    for (int i = 0; i < nv; ++i) {
        const double y = m_packageHeight / -2.0 + m_pinToEdgeVert + i * double{m_pinToPinVert};
        const int yp = Nearest(m_viewSize * y);
        place(l, TOrientation::orLeft, -(hw + 1), yp);
        place(r, TOrientation::orRight, hw + 1, yp);
        // The left side is numbered against the right one, hence the opposite signs.
        l = Fold(l - dir, n);
        r = Fold(r + dir, n);
    }
}

void TIOView::CalcViewSize(bool scaleIcons, int& width, int& height, bool& iconsFit) {
    iconsFit = false;
    int iconW = 0;
    int iconH = 0;
    int iconSize = 0;
    const double vs = m_viewSize;
    const bool bga = m_package.IsBGA();
    if (m_signalImages != nullptr) {
        iconW = m_signalImages->Width();
        iconH = m_signalImages->Height();
        iconSize = std::max(iconW, iconH);
        const int pitchH = Nearest(vs * m_pinToPinHoriz);
        const int pitchV = Nearest(vs * m_pinToPinVert);
        // A side without pins has a pitch that limits nothing, so only the other one counts.
        const int pitch = m_pinsHoriz == 0  ? pitchV
                          : m_pinsVert == 0 ? pitchH
                                            : std::min(pitchH, pitchV);
        // In a classic package an icon may take almost two pitches: pitch 10 allows up to 17
        // pixels, as 20 > 19. The top view of a ball grid draws no pins, so there icons pass at
        // any size.
        iconsFit = bga ? (iconSize < vs * m_pinWidth || !m_bottom) : 2 * pitch > iconSize + 2;
        // Zooming after the test makes it depend on the original icon size; only the space
        // reserved below grows.
        if (scaleIcons) {
            iconW *= m_iconZoom;
            iconH *= m_iconZoom;
            iconSize *= m_iconZoom;
        }
    }
    const int pinLen = bga ? 3 : Nearest(vs * m_pinLength);
    // A classic height of 100 with pins of 10 on top and bottom gives 126. Fitting 16-pixel icons
    // add 2 * (10 + 24 + 16) = 100, otherwise 4 * 10 is added for the pins.
    height = Nearest(vs * m_packageHeight) + 6 + pinLen + (m_pinsHoriz >= 1 ? pinLen : 0);
    width = Nearest(vs * m_packageWidth) + 6 + pinLen + (m_pinsVert >= 1 ? pinLen : 0);
    if (!bga) {
        const int pl = Nearest(vs * m_pinLength);
        if (iconsFit) {
            if (m_pinsHoriz >= 1) {
                height += 2 * (pl + (3 * iconSize) / 2 + iconH);
            }
            if (m_pinsVert >= 1) {
                width += 2 * (pl + (3 * iconSize) / 2 + iconW);
            }
        } else {
            height += 4 * pl;
            width += 4 * pl;
        }
    }
    m_withIcons = iconsFit;
    width += 2;
    height += 2;
    // Even sizes can be halved without a rest around the centre.
    width += width % 2;
    height += height % 2;
    // Everything above is computed for an upright package; turned sideways, it needs the sides
    // exchanged.
    if (!IsVertical(m_orientation)) {
        std::swap(width, height);
    }
}

float TIOView::FindViewSize(bool noStore, bool needIcons, bool needBar, int& width, int& height) {
    // The trials write m_viewSize because CalcViewSize and Px read it. The old scale comes back on
    // return, so a caller has to assign the result itself.
    const TRestore<float> keep(m_viewSize);
    double lo = 0;
    double hi = 2000;
    // The search halves the range 0..2000 but starts at eight times the current scale: from 10 it
    // tries 80, and if that is too large, 40.
    double trial = std::min(2000.0, 8.0 * m_viewSize);
    do {
        m_viewSize = static_cast<float>(trial);
        int w = 0;
        int h = 0;
        bool fit = false;
        CalcViewSize(noStore, w, h, fit);
        if (needIcons || needBar) {
            // The bar's rectangle comes from the package's pixel size, so the package is set up
            // anew for each trial.
            SetupPackage();
            const bool barFits =
                !needBar || m_bar.Fits(m_screen.BitmapCanvas(), GetBarRect(), m_iconZoom);
            // With a need given, the smallest scale that meets it is sought: failure raises lo,
            // success lowers hi. Otherwise it is the largest scale whose picture is smaller than
            // the view, and the roles are reversed.
            if ((needIcons && !fit) || !barFits) {
                lo = trial;
            } else {
                hi = trial;
                width = w;
                height = h;
                if (!noStore) {
                    // The size of the best trial so far is kept, as PrintTo derives its icon zoom
                    // from it.
                    m_fitWidth = w;
                    m_fitHeight = h;
                }
            }
        } else if (m_viewWidth > w && m_viewHeight > h) {
            lo = trial;
            width = w;
            height = h;
            if (!noStore) {
                m_fitWidth = w;
                m_fitHeight = h;
            }
        } else {
            hi = trial;
        }
        trial = (lo + hi) / 2;
    } while (!(lo >= 0.995 * hi || hi < 0.00001));
    // The package keeps the scale it was set up with.
    const float found = static_cast<float>(needIcons || needBar ? hi : lo);
    return found;
}

TRect TIOView::GetBarRect() const {
    const int wp = m_package.GetWidth();
    const int hp = m_package.GetHeight();
    int halfW = 0;
    int halfH = 0;
    if (IsVertical(m_orientation)) {
        halfW = wp / 2 - Px(m_pinToEdgeHoriz);
        halfH = hp / 2 - Px(m_pinToEdgeVert);
    } else {
        // A package turned sideways shows its height across the screen, so sizes and margins
        // change places.
        halfW = hp / 2 - Px(m_pinToEdgeVert);
        halfH = wp / 2 - Px(m_pinToEdgeHoriz);
    }
    ICanvas& canvas = m_screen.BitmapCanvas();
    // The height below is that of the package name's font. The call leaves this font set on the
    // bitmap canvas, so later text needs its own SetFont.
    canvas.SetFont(m_packageNameFont);
    const int nameHeight = std::abs(canvas.FontHeight());
    // One and a half text lines stay free at the bottom for the package name, 18 pixels for a
    // height of 12.
    return {m_cx - halfW, m_cy - halfH, m_cx + halfW, m_cy + halfH - (3 * nameHeight) / 2};
}

THit TIOView::HitTest(int x, int y, int& pinNo, int& resNo) const {
    resNo = 0;
    // The first match wins, so the order is from small to large: a pin's icon, the pin, the bar's
    // buttons and icons, then the package that surrounds the bar. The top view of a ball grid
    // shows no pins, so none can be hit.
    if (!(m_package.IsBGA() && !m_bottom)) {
        for (int n = 1; n <= NumOfAllPins(); ++n) {
            const TPin& pin = m_pins[static_cast<std::size_t>(n - 1)];
            if (pin.IconContains(x, y)) {
                pinNo = n;
                return THit::PinIcon;
            }
            if (pin.Contains(x, y)) {
                pinNo = n;
                return THit::Pin;
            }
        }
    }
    pinNo = 0;
    if (!m_bottom) {
        int b = 0;
        if (m_bar.HitButton(x, y, b)) {
            resNo = b;
            return THit::Button;
        }
        if (m_bar.HitIcon(x, y, b)) {
            resNo = b;
            return THit::ButtonIcon;
        }
    }
    if (m_package.Contains(x, y)) {
        return THit::Package;
    }
    return THit::None;
}

// --- mouse -------------------------------------------------------------------------------------

void TIOView::MouseDown(TMouseButton button, TMouseShift shift, int x, int y, bool visible) {
    if (!visible) {
        return;
    }
    int pinNo = 0;
    int resNo = 0;
    switch (HitTest(x, y, pinNo, resNo)) {
    case THit::Pin:
        m_events->PinClick(button, shift, pinNo, x, y);
        break;
    case THit::PinIcon:
        m_events->PinIconClick(button, shift, pinNo, x, y);
        break;
    case THit::Button:
        m_events->ResourceClick(button, shift, resNo, x, y);
        break;
    case THit::ButtonIcon:
        m_events->ResourceIconClick(button, shift, resNo, x, y);
        break;
    case THit::Package:
        m_events->PackageClick(button, shift, x, y);
        break;
    case THit::None:
        break;
    }
}

std::string TIOView::MouseMove(int x, int y, bool visible, bool& hintChanged) {
    hintChanged = false;
    // A hidden view keeps its last hint and reports no movement.
    if (!visible) {
        return m_hint;
    }
    int pinNo = 0;
    int resNo = 0;
    std::string hint;
    switch (HitTest(x, y, pinNo, resNo)) {
    case THit::Pin:
        hint = m_events->PinHint(pinNo);
        break;
    case THit::PinIcon:
        hint = m_events->PinIconHint(pinNo);
        break;
    case THit::Button:
        hint = m_events->ResourceHint(resNo);
        break;
    case THit::ButtonIcon:
        hint = m_events->ResourceIconHint(resNo);
        break;
    case THit::Package:
        hint = PackageHint;
        break;
    case THit::None:
        break;
    }
    // Leaving a part for empty space gives an empty hint, which counts as a change, so the caller
    // can take the old one down.
    if (hint != m_hint) {
        m_hint = hint;
        hintChanged = true;
    }
    // Sent for each move over a visible view, also when nothing is hit; both numbers are then 0.
    m_events->MouseMoving(x, y, pinNo, resNo);
    return m_hint;
}

// --- drawing -----------------------------------------------------------------------------------

bool TIOView::Paint(bool visible) {
    // False means the bitmap was not touched. A hidden view keeps its state, so the drawing is
    // made up for once it is visible.
    if (!visible || m_redrawState == 0) {
        return false;
    }
    m_iconZoom = 1;
    ICanvas& canvas = m_screen.BitmapCanvas();
    if (m_redrawState == 1) {
        DrawPins(canvas, 0, 0);
    } else {
        DrawView(canvas, 0, false, 0);
    }
    ++m_renderCount;
    // Cleared after the drawing, so an exception on the way leaves the redraw pending.
    m_redrawState = 0;
    return true;
}

void TIOView::DrawBackground(ICanvas& canvas) {
    const TRect area{0, 0, m_viewWidth, m_viewHeight};
    switch (m_bgStyle) {
    case TBackgroundBitmapStyle::bbsFilled:
    case TBackgroundBitmapStyle::bbsTransparent:
        // The colour goes first, since the bitmap is drawn at its own size and may cover only part
        // of the view.
        canvas.FillRect(area, m_backColor);
        if (m_background != nullptr && m_background->Width() > 0) {
            canvas.DrawBitmap(*m_background, {0, 0, m_background->Width(), m_background->Height()},
                              false);
        }
        break;
    case TBackgroundBitmapStyle::bbsStretched:
        if (m_background != nullptr) {
            canvas.DrawBitmap(*m_background, area, true);
        }
        break;
    case TBackgroundBitmapStyle::bbsTiled: {
        // An empty bitmap would make the tile step 0 and the loops endless.
        if (m_background == nullptr || m_background->Width() < 1 || m_background->Height() < 1) {
            canvas.FillRect(area, m_backColor);
            break;
        }
        const int w = m_background->Width();
        const int h = m_background->Height();
        // Tiles start one pixel outside the area: for width 100 and tiles of 40 they begin at -1,
        // 39 and 79.
        for (int y = area.top - 1; y <= area.bottom; y += h) {
            for (int x = area.left - 1; x <= area.right; x += w) {
                canvas.DrawBitmap(*m_background, {x, y, x + w, y + h}, false);
            }
        }
        break;
    }
    }
}

void TIOView::DrawView(ICanvas& canvas, int offX, bool print, int offY) {
    if (!print) {
        DrawBackground(canvas);
    }
    canvas.SetFont(m_pinNamesFont);
    const bool bga = m_package.IsBGA();
    if (!m_bottom) {
        m_package.Draw(canvas, offX, print, offY);
    } else if (bga) {
        // The package draws with its own colour field, so grey is lent to it and the real colour
        // put back.
        const TColor kept = m_package.Color;
        m_package.Color = Grey;
        m_package.Draw(canvas, offX, print, offY);
        m_package.Color = kept;
    } else {
        m_package.DrawBottom(canvas, offX, print, offY);
    }
    // Later parts cover earlier ones, so the pins, the name and the bar follow the package body.
    DrawPins(canvas, offX, offY);
    if (!(m_bottom && bga)) {
        DrawPackageName(canvas, offX, offY);
    }
    if (!m_bottom) {
        TRect rect = GetBarRect();
        // The rectangle is in view coordinates; the offset moves it to its place on the page.
        rect.left += offX;
        rect.right += offX;
        rect.top += offY;
        rect.bottom += offY;
        m_bar.Draw(canvas, rect, print, m_iconZoom);
    }
}

void TIOView::DrawPackageName(ICanvas& canvas, int offX, int offY) {
    TFontSpec font = m_packageNameFont;
    if (m_bottom) {
        font.color = White;
        font.bold = true;
    }
    canvas.SetFont(font);
    canvas.SetBrush(0, false);
    const bool upright = IsVertical(m_orientation);
    const int room =
        upright
            ? m_package.GetWidth() - Nearest(2.0 * m_viewSize * (m_pinToEdgeHoriz + m_pinWidth))
            : m_package.GetHeight() - Nearest(2.0 * m_viewSize * (m_pinToEdgeVert + m_pinWidth));
    const int tw = canvas.TextWidth(m_packageName);
    if (tw > room || m_packageName.empty()) {
        return;
    }
    const int th = canvas.TextHeight(m_packageName);
    const int x = m_cx - tw / 2;
    int y = m_cy - th / 2;
    if (m_packageNameDown && !m_bottom) {
        // The lower edge less the text height and the margin: centre 100, height 80, text 12 and
        // margin 4 give 124.
        y = upright ? m_cy + m_package.GetHeight() / 2 - th - Px(m_pinToEdgeVert)
                    : m_cy + m_package.GetWidth() / 2 - th - Px(m_pinToEdgeHoriz);
    }
    canvas.TextOut(x + offX, y + offY, m_packageName);
}

void TIOView::DrawPins(ICanvas& canvas, int offX, int offY) {
    if (m_package.IsBGA() && !m_bottom) {
        return;
    }
    if (m_pins.empty()) {
        return;
    }
    TFontSpec font = m_pinNamesFont;
    for (int step = 0; step < 2; ++step) {
        canvas.SetFont(font);
        // The font grows by at most two points, while twice its height is below the pin width. The
        // first pin stands for all, as the layouts give them one width.
        if (2 * std::abs(canvas.FontHeight()) >= m_pins.front().PinWidth()) {
            break;
        }
        ++font.points;
    }
    // The second enlargement happens at the end of the loop and has not reached the canvas yet.
    canvas.SetFont(font);
    const bool classic = !m_package.IsBGA();
    // Drawn backwards, so that where pins overlap the lower number lies on top.
    for (auto pin = m_pins.rbegin(); pin != m_pins.rend(); ++pin) {
        if (classic) {
            canvas.SetVerticalText(IsVertical(pin->CurrentOrientation()));
        }
        pin->Draw(canvas, offX, offY, m_iconZoom, m_signalImages, m_iconsFit, true);
    }
    // Text direction and font are canvas state; without the reset the name and the bar would be
    // written upwards.
    canvas.SetVerticalText(false);
    canvas.SetFont(m_pinNamesFont);
}

void TIOView::PrintTo(ICanvas& canvas, const TRect& rect, bool visible) {
    if (!visible) {
        return;
    }
    // The icon zoom divides by the fitting size, which only a storing search sets: run one at
    // the control's own size first, so a print before any resize does not divide by zero.
    int fitW = 0;
    int fitH = 0;
    (void)FindViewSize(false, false, false, fitW, fitH);
    const float savedSize = m_viewSize;
    const int savedW = m_viewWidth;
    const int savedH = m_viewHeight;
    // The page takes the place of the control, so the search and the layout below work unchanged.
    m_viewWidth = RectWidth(rect);
    m_viewHeight = RectHeight(rect);
    m_iconZoom = 1;
    if (m_fitWidth > 0 && m_fitHeight > 0) {
        // Whole steps only, and never below 1: a fitting size of 300 by 200 on a page of 2400 by
        // 1500 gives min(8, 7) = 7.
        m_iconZoom = std::max(1, std::min(m_viewWidth / m_fitWidth, m_viewHeight / m_fitHeight));
    }
    int w = 0;
    int h = 0;
    // Without storing, so the fitting size of the screen survives; the icons count with their zoom
    // here.
    m_viewSize = FindViewSize(true, false, false, w, h);
    Relayout(true);
    DrawView(canvas, rect.left, true, rect.top);
    m_viewWidth = savedW;
    m_viewHeight = savedH;
    m_viewSize = savedSize;
    m_iconZoom = 1;
    // The package and pins still hold page coordinates, so they are laid out again once size and
    // scale are back. This also marks the whole view for redrawing.
    Relayout(false);
    m_screen.Invalidate();
}

} // namespace ds
