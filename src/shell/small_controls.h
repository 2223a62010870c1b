#pragma once
// The logic of the small shared controls: the shortened path in the folder dialog's status
// text, the walk over files dropped from the desktop, the tab row's accelerator keys, the
// screen-size probe and the layout of the palette's scrolling tool bar.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The path with its second part replaced by "..." and, while still longer than limit, its third
// part removed, keeping at least three parts. Parts are separated by "\" or "/"; the separator
// of the path is kept.
[[nodiscard]] std::string ShortenPath(std::string_view path, std::size_t limit = 35);

struct TDropOptions {
    bool allowDir = false;   // a dropped folder is walked
    bool subFolders = false; // the walk descends into sub-folders
};

// Calls onFile once per file of a dropped name: the file itself, or with allowDir the files of
// the folder whose names do not begin with "." (and of its sub-folders with subFolders). A link
// to a folder is never followed, so a link back up cannot make the walk loop. Throws
// std::runtime_error "Folders nested too deeply: PATH" beyond 64 levels.
void WalkDroppedName(std::string_view name, const TDropOptions& options,
                     const std::function<void(const std::string&)>& onFile);

// The index of the tab that the key (an upper-case letter or digit) selects: scanning from the
// last tab, one whose caption has a "&" that is not its last character followed by that
// character in any letter case; -1 when none does.
[[nodiscard]] int AcceleratedTab(const std::vector<std::string>& captions, char key);

// The probe form's client area, designed at 96 pixels per inch.
inline constexpr int ProbeClientWidth = 792;
inline constexpr int ProbeClientHeight = 573;
// True when the screen is at least as large as the probe form's outer size.
[[nodiscard]] bool ScreenLargeEnough(int screenWidth, int screenHeight, int formWidth,
                                     int formHeight) noexcept;

// The scrolling tool bar of a palette page. Its own children are the left scroll button, the
// buttons and separators in order (order indexes 1, 2, ...) and the right scroll button (order
// index 1024, always last).
class TScrollToolbar final {
public:
    static constexpr int NoLimit = 1024;

    enum class TKind : unsigned char { Button, Separator };
    struct TItem {
        TKind kind = TKind::Button;
        int width = 0;
        // Set by Relayout.
        bool visible = false;
        int left = 0;
    };

    TScrollToolbar(int leftButtonWidth, int rightButtonWidth)
        : m_leftWidth(leftButtonWidth), m_rightWidth(rightButtonWidth) {}

    void Add(TKind kind, int width) { m_items.push_back(TItem{kind, width, false, 0}); }
    [[nodiscard]] const std::vector<TItem>& Items() const noexcept { return m_items; }
    [[nodiscard]] int FirstShown() const noexcept { return m_first; }

    // Lays the items out for the width of the tool bar's parent.
    void Relayout(int parentWidth);
    void ScrollLeft();
    void ScrollRight();

    [[nodiscard]] bool LeftEnabled() const noexcept { return m_first > 1; }
    [[nodiscard]] bool RightEnabled() const noexcept { return m_limit < NoLimit; }
    [[nodiscard]] int LeftButtonX() const noexcept { return 2; }
    [[nodiscard]] int RightButtonX() const noexcept { return m_rightX; }
    [[nodiscard]] int ToolbarWidth() const noexcept { return m_rightX + m_rightWidth + 2; }

private:
    [[nodiscard]] bool IsSeparatorAt(int orderIndex) const;
    // The order index of the right-most visible button, 0 for none.
    [[nodiscard]] int RightmostVisibleButton() const;

    std::vector<TItem> m_items;
    int m_leftWidth;
    int m_rightWidth;
    int m_first = 1;
    int m_limit = NoLimit;
    int m_rightX = 0;
    int m_parentWidth = 0;
};

// The display settings of a JPEG picture control. Each setter that changes a value tells
// onChange its code: 1 GrayScale, 2 PixelFormat, 3 ProgressiveDisplay, 4 Performance, 5 Scale,
// 6 Smoothing.
enum class TJpegPixelFormat : unsigned char { jf24Bit, jf8Bit };
enum class TJpegPerformance : unsigned char { jpBestQuality, jpBestSpeed };
enum class TJpegScale : unsigned char { jsFullSize, jsHalf, jsQuarter, jsEighth };

class TJPEGProperties final {
public:
    [[nodiscard]] bool GrayScale() const { return m_grayScale; }
    [[nodiscard]] TJpegPixelFormat PixelFormat() const { return m_pixelFormat; }
    [[nodiscard]] bool ProgressiveDisplay() const { return m_progressive; }
    [[nodiscard]] TJpegPerformance Performance() const { return m_performance; }
    [[nodiscard]] TJpegScale Scale() const { return m_scale; }
    [[nodiscard]] bool Smoothing() const { return m_smoothing; }

    void SetGrayScale(bool on) { Set(m_grayScale, on, 1); }
    void SetPixelFormat(TJpegPixelFormat format) { Set(m_pixelFormat, format, 2); }
    void SetProgressiveDisplay(bool on) { Set(m_progressive, on, 3); }
    void SetPerformance(TJpegPerformance performance) { Set(m_performance, performance, 4); }
    void SetScale(TJpegScale scale) { Set(m_scale, scale, 5); }
    void SetSmoothing(bool on) { Set(m_smoothing, on, 6); }

    // The divisor of the picture's width and height for the scale: 1, 2, 4 or 8.
    [[nodiscard]] int ScaleDivisor() const { return 1 << static_cast<int>(m_scale); }

    std::function<void(unsigned char code)> onChange;

private:
    template <typename T> void Set(T& field, T value, unsigned char code) {
        if (field == value) {
            return;
        }
        field = value;
        if (onChange) {
            onChange(code);
        }
    }

    bool m_grayScale = false;
    TJpegPixelFormat m_pixelFormat = TJpegPixelFormat::jf24Bit;
    bool m_progressive = false;
    TJpegPerformance m_performance = TJpegPerformance::jpBestQuality;
    TJpegScale m_scale = TJpegScale::jsFullSize;
    bool m_smoothing = true;
};

} // namespace ds
