#pragma once
// The package drawing control's model: the target CPU's package with its outline, pins, names,
// states, arrows, wires and icons, the package name and the bar of peripheral buttons, all in
// package units turned into pixels by ViewSize. It lays out, finds scales, tests hits and draws
// onto a canvas; the widget above gives it a screen (an off-screen bitmap to draw into) and
// forwards the mouse. Pins and buttons are numbered from 1.

#include "cpuviews/i_canvas.h"
#include "cpuviews/io_types.h"
#include "cpuviews/package.h"
#include "cpuviews/pin.h"
#include "cpuviews/resource_bar.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What the control needs of its widget.
class IIOViewScreen {
public:
    virtual ~IIOViewScreen();
    // The control's own size in pixels.
    [[nodiscard]] virtual int ControlWidth() const = 0;
    [[nodiscard]] virtual int ControlHeight() const = 0;
    virtual void Invalidate() = 0;
    virtual void ResizeBitmap(int width, int height) = 0;
    // The off-screen bitmap's canvas: texts are measured and the view is rendered on it.
    [[nodiscard]] virtual ICanvas& BitmapCanvas() = 0;
};

enum class TMouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };
struct TMouseShift {
    bool ctrl = false;
    bool shift = false;
    bool doubleClick = false;
};

// The control's events, answered by its owner.
class IIOViewEvents {
public:
    virtual ~IIOViewEvents();
    virtual void PinClick(TMouseButton button, TMouseShift shift, int pinNo, int x, int y) = 0;
    virtual void PinIconClick(TMouseButton button, TMouseShift shift, int pinNo, int x, int y) = 0;
    virtual void ResourceClick(TMouseButton button, TMouseShift shift, int resNo, int x, int y) = 0;
    virtual void ResourceIconClick(TMouseButton button, TMouseShift shift, int resNo, int x,
                                   int y) = 0;
    virtual void PackageClick(TMouseButton button, TMouseShift shift, int x, int y) = 0;
    [[nodiscard]] virtual std::string PinHint(int pinNo) = 0;
    [[nodiscard]] virtual std::string PinIconHint(int pinNo) = 0;
    [[nodiscard]] virtual std::string ResourceHint(int resNo) = 0;
    [[nodiscard]] virtual std::string ResourceIconHint(int resNo) = 0;
    virtual void MouseMoving(int x, int y, int pinNo, int resNo) = 0;
};

// No owner: clicks do nothing and hints are empty.
class TNullIOViewEvents final : public IIOViewEvents {
public:
    void PinClick(TMouseButton, TMouseShift, int, int, int) override {}
    void PinIconClick(TMouseButton, TMouseShift, int, int, int) override {}
    void ResourceClick(TMouseButton, TMouseShift, int, int, int) override {}
    void ResourceIconClick(TMouseButton, TMouseShift, int, int, int) override {}
    void PackageClick(TMouseButton, TMouseShift, int, int) override {}
    [[nodiscard]] std::string PinHint(int) override { return {}; }
    [[nodiscard]] std::string PinIconHint(int) override { return {}; }
    [[nodiscard]] std::string ResourceHint(int) override { return {}; }
    [[nodiscard]] std::string ResourceIconHint(int) override { return {}; }
    void MouseMoving(int, int, int, int) override {}
};

enum class TBackgroundBitmapStyle : std::uint8_t {
    bbsFilled = 0,
    bbsTransparent = 1,
    bbsStretched = 2,
    bbsTiled = 3
};

// Hit codes of HitTest.
enum class THit : std::uint8_t {
    None = 0,
    Pin = 1,
    PinIcon = 2,
    Button = 3,
    ButtonIcon = 4,
    Package = 5
};

class TIOView final {
public:
    explicit TIOView(IIOViewScreen& screen);
    TIOView(const TIOView&) = delete;
    TIOView& operator=(const TIOView&) = delete;

    void SetEvents(IIOViewEvents* events);

    // --- properties; every setter but the few named runs the change handling ---
    [[nodiscard]] TPackageType PackageType() const;
    // Re-lays out at once, without a repaint request.
    void SetPackageType(TPackageType type);
    [[nodiscard]] TColor PackageColor() const { return m_packageColor; }
    void SetPackageColor(TColor color);
    void SetPackageWidth(float value);
    void SetPackageHeight(float value);
    [[nodiscard]] float PackageWidth() const { return m_packageWidth; }
    [[nodiscard]] float PackageHeight() const { return m_packageHeight; }
    void SetCorners(float lt, float lb, float rt, float rb);
    void SetPinLength(float value);
    void SetPinWidth(float value);
    [[nodiscard]] TColor WireColor() const { return m_wireColor; }
    void SetWireColor(TColor color);
    void SetSignColor(TColor color);
    void SetSignSide(TOrientation side);
    void SetSignSize(float value);
    void SetPin1IdType(TPin1IdType type);
    void SetPin1IdColor(TColor color);
    void SetPin1IdSize(float value);
    void SetPinToEdge(float horiz, float vert);
    void SetPinToPin(float horiz, float vert);
    [[nodiscard]] int NumOfAllPins() const { return static_cast<int>(m_pins.size()); }
    // Ball-grid packages only, and only up to columns x rows.
    void SetNumOfAllPins(int count);
    [[nodiscard]] int NumOfPinsHoriz() const { return m_pinsHoriz; }
    [[nodiscard]] int NumOfPinsVert() const { return m_pinsVert; }
    // Below 0 or above 512 ignored; both 0 makes the other 1.
    void SetNumOfPinsHoriz(int count);
    void SetNumOfPinsVert(int count);
    [[nodiscard]] float ViewSize() const { return m_viewSize; }
    // Negative values store 0; always changed.
    void SetViewSize(float value);
    [[nodiscard]] TOrientation ViewOrientation() const { return m_orientation; }
    void SetViewOrientation(TOrientation orientation);
    void SetClockwiseNumbering(bool clockwise);
    void SetPin1Position(TPin1Position position);
    void SetPin1Side(TOrientation side);
    void SetPinColors(TColor normal, TColor error, TColor highlight);
    [[nodiscard]] TColor PinColorError() const { return m_pinColorError; }
    void SetPinNamesFont(const TFontSpec& font);
    [[nodiscard]] const std::string& PackageName() const { return m_packageName; }
    void SetPackageName(std::string_view name);
    void SetPackageNameFont(const TFontSpec& font);
    void SetPackageNameDown(bool down);
    std::string PackageHint;
    void SetSignalImages(const IImageList* images);
    [[nodiscard]] const IImageList* SignalImages() const { return m_signalImages; }
    void SetBackColor(TColor color);
    [[nodiscard]] TColor BackColor() const { return m_backColor; }
    [[nodiscard]] bool Unlocked() const { return m_unlocked; }
    void SetUnlocked(bool unlocked);
    [[nodiscard]] bool WithIcons() const { return m_withIcons; }
    void SetBarFont(const TFontSpec& font);
    // Set without any redraw.
    void SetBarImages(const IImageList* images);
    [[nodiscard]] int BarNumOfButtons() const { return m_bar.Count(); }
    void SetBarNumOfButtons(int count);
    [[nodiscard]] int ViewWidth() const { return m_viewWidth; }
    [[nodiscard]] int ViewHeight() const { return m_viewHeight; }
    void SetViewWidth(int width) { m_viewWidth = width; }
    void SetViewHeight(int height) { m_viewHeight = height; }
    // Not owned: the owner keeps the picture alive while it is set.
    void SetBackgroundBitmap(const IBitmap* bitmap);
    [[nodiscard]] const IBitmap* BackgroundBitmap() const { return m_background; }
    void SetBackgroundBitmapStyle(TBackgroundBitmapStyle style);
    [[nodiscard]] TBackgroundBitmapStyle BackgroundBitmapStyle() const { return m_bgStyle; }
    [[nodiscard]] bool ShowBottomBGA() const { return m_bottom; }
    void SetShowBottomBGA(bool bottom);

    // --- per pin (1-based; out of range ignored) and per button (1..256) ---
    void SetPinName(int n, std::string_view name);
    [[nodiscard]] std::string GetPinName(int n) const;
    void SetPinBGACoord(int n, int column, int row);
    void GetPinBGACoord(int n, int& column, int& row) const;
    void SetPinAttributes(int n, TPinSetAttr attributes);
    [[nodiscard]] TPinSetAttr GetPinAttributes(int n) const;
    [[nodiscard]] TColorType GetPinColorType(int n) const;
    void SetPinColorType(int n, TColorType type);
    void SetPinWireColor(int n, TColor color);
    [[nodiscard]] TColor GetPinWireColor(int n) const;
    void SetPinImageIndex(int n, int index);
    [[nodiscard]] int GetPinImageIndex(int n) const;
    [[nodiscard]] std::string GetBarButtonName(int b) const;
    void SetBarButtonName(int b, std::string_view name);
    [[nodiscard]] int GetBarButtonImage(int b) const;
    void SetBarButtonImage(int b, int index);
    [[nodiscard]] TColorType GetBarButtonColorType(int b) const;
    void SetBarButtonColorType(int b, TColorType type);
    [[nodiscard]] const TPin& Pin(int n) const {
        return m_pins.at(static_cast<std::size_t>(n - 1));
    }
    [[nodiscard]] const TPackage& Package() const { return m_package; }
    [[nodiscard]] const TResourceBar& Bar() const { return m_bar; }

    [[nodiscard]] THit HitTest(int x, int y, int& pinNo, int& resNo) const;
    // The scale that fits (NoStore keeps FitWidth and FitHeight); ViewSize is left as found.
    float FindViewSize(bool noStore, bool needIcons, bool needBar, int& width, int& height);
    void PinsChanged();
    // Draws the whole view into rect of another canvas in print mode.
    void PrintTo(ICanvas& canvas, const TRect& rect, bool visible);

    // The widget's events.
    void MouseDown(TMouseButton button, TMouseShift shift, int x, int y, bool visible);
    // The hint text at the point; hintChanged tells whether it differs from the last one.
    std::string MouseMove(int x, int y, bool visible, bool& hintChanged);
    // Renders into the bitmap when something changed; false when nothing was drawn.
    bool Paint(bool visible);

    [[nodiscard]] int RedrawState() const { return m_redrawState; }
    [[nodiscard]] int LayoutCount() const { return m_layoutCount; }
    [[nodiscard]] int RenderCount() const { return m_renderCount; }
    [[nodiscard]] int FitWidth() const { return m_fitWidth; }
    [[nodiscard]] int FitHeight() const { return m_fitHeight; }
    [[nodiscard]] bool IconsFit() const { return m_iconsFit; }
    // The last drawing wrote the name of at least one pin.
    [[nodiscard]] bool PinNamesShown() const {
        return std::any_of(m_pins.begin(), m_pins.end(),
                           [](const TPin& pin) { return pin.NameShown(); });
    }
    [[nodiscard]] TRect GetBarRect() const;
    [[nodiscard]] TCanvasPoint Center() const { return {m_cx, m_cy}; }

    void DrawView(ICanvas& canvas, int offX, bool print, int offY);
    void DrawPins(ICanvas& canvas, int offX, int offY);

private:
    // Stores a changed value and runs the change handling; an equal value changes nothing.
    template <typename T> void Assign(T& field, const T& value) {
        if (field == value) {
            return;
        }
        field = value;
        Changed();
    }
    void Changed();
    void Relayout(bool noBitmap);
    void UpdateViewGeometry(bool noBitmap);
    void SetupPackage();
    void LayoutPins();
    void LayoutBGA(int pw, int pl, int bx, int by);
    void LayoutClassic(int pw, int pl, int bx, int by);
    void CalcViewSize(bool scaleIcons, int& width, int& height, bool& iconsFit);
    void SetPinCount(int count);
    [[nodiscard]] int Px(float units) const;
    TPin* PinAt(int n);
    [[nodiscard]] const TPin* PinAt(int n) const;
    void DrawBackground(ICanvas& canvas);
    void DrawPackageName(ICanvas& canvas, int offX, int offY);

    IIOViewScreen& m_screen;
    TNullIOViewEvents m_nullEvents;
    IIOViewEvents* m_events = &m_nullEvents;
    std::vector<TPin> m_pins;
    TPackage m_package;
    TResourceBar m_bar;

    TColor m_packageColor = 0x808000;
    float m_packageWidth = 17.7F;
    float m_packageHeight = 17.7F;
    float m_cutLT = 1.14F;
    float m_cutLB = 0.3F;
    float m_cutRT = 0.3F;
    float m_cutRB = 0.3F;
    float m_pinLength = 0.5F;
    float m_pinWidth = 0.66F;
    TColor m_wireColor = 0x000000;
    TColor m_signColor = 0x808000;
    TOrientation m_signSide = TOrientation::orRight;
    float m_signSize = 0;
    TPin1IdType m_pin1IdType = TPin1IdType::piCircle;
    TColor m_pin1IdColor = 0x0000FF;
    float m_pin1IdSize = 0.3F;
    float m_pinToEdgeHoriz = 2.5F;
    float m_pinToEdgeVert = 2.5F;
    float m_pinToPinHoriz = 1.27F;
    float m_pinToPinVert = 1.27F;
    int m_pinsHoriz = 11;
    int m_pinsVert = 11;
    float m_viewSize = 10;
    TOrientation m_orientation = TOrientation::orUp;
    bool m_clockwise = false;
    TPin1Position m_pin1Position = TPin1Position::ppEDGE;
    TOrientation m_pin1Side = TOrientation::orUp;
    TColor m_pinColorDefault = 0xF0F080;
    TColor m_pinColorError = 0x0000FF;
    TColor m_pinColorHighlight = 0x00FFFF;
    TFontSpec m_pinNamesFont;
    std::string m_packageName;
    TFontSpec m_packageNameFont;
    bool m_packageNameDown = false;
    const IImageList* m_signalImages = nullptr;
    TColor m_backColor = 0x800080;
    bool m_unlocked = false;
    bool m_withIcons = false;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    const IBitmap* m_background = nullptr;
    TBackgroundBitmapStyle m_bgStyle = TBackgroundBitmapStyle::bbsFilled;
    bool m_bottom = false;

    int m_cx = 0;
    int m_cy = 0;
    bool m_iconsFit = false;
    int m_redrawState = 2;
    int m_iconZoom = 1;
    int m_fitWidth = 0;
    int m_fitHeight = 0;
    std::string m_hint;
    int m_layoutCount = 0;
    int m_renderCount = 0;
};

} // namespace ds
