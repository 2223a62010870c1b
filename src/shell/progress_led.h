#pragma once
// The LED-segment progress bar: Position of Max shown as lit segments, "unavailable" when Max is
// 0. The model clamps its values and lays the segments out; the widget only paints the layout.

#include <cstdint>
#include <optional>
#include <vector>

namespace ds {

// 0x00RRGGBB.
using TRgb = std::uint32_t;

struct TLedSegment {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    bool lit = false;
    // The colour of a lit segment on the colour scale; none: the highlight colour.
    std::optional<TRgb> color;
    // An unlit segment gets a dotted outline on button face (gap 2); else nothing is drawn.
    bool dotted = false;
};

struct TLedLayout {
    int gap = 2;
    // The inner width plus the gap; "unavailable" is centred on it (x = (W - text width) / 2 + 3).
    int innerWidth = 0;
    bool unavailable = false;
    std::vector<TLedSegment> segments;
};

class TProgressLED final {
public:
    [[nodiscard]] int Position() const noexcept { return m_position; }
    [[nodiscard]] int Max() const noexcept { return m_max; }
    [[nodiscard]] bool ColorScale() const noexcept { return m_colorScale; }
    // Each setter answers whether the control must repaint.
    bool SetPosition(int position) noexcept;
    // A negative maximum becomes 1; the position is lowered to it.
    bool SetMax(int max) noexcept;
    bool SetColorScale(bool on) noexcept;

    [[nodiscard]] TLedLayout Layout(int width, int height) const;

private:
    int m_position = 0;
    int m_max = 1;
    bool m_colorScale = false;
};

} // namespace ds
