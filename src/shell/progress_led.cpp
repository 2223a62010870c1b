/*
 * Keeps a progress bar's position within its maximum and turns both into segment rectangles.
 * SetPosition and SetMax compare the corrected value with the stored one, so an unchanged value
 * causes no repaint.
 */
#include "shell/progress_led.h"

#include <algorithm>

namespace ds {

bool TProgressLED::SetPosition(int position) noexcept {
    position = std::clamp(position, 0, std::max(m_max, 0));
    if (position == m_position) {
        return false;
    }
    m_position = position;
    return true;
}

bool TProgressLED::SetMax(int max) noexcept {
    if (max < 0) {
        max = 1;
    }
    if (max == m_max) {
        return false;
    }
    m_max = max;
    m_position = std::min(m_position, m_max);
    return true;
}

bool TProgressLED::SetColorScale(bool on) noexcept {
    m_colorScale = on;
    return true;
}

// Green to yellow to red along the bar.
static TRgb ScaleColor(int i, int max) {
    // With max 20, segment 10 gives l = 255, full red and green, which is yellow; segment 20 gives
    // 511, red 255 and green 1.
    const int l = i * 511 / max;
    const int red = std::min(l, 255);
    const int green = l <= 255 ? 255 : 512 - l;
    return static_cast<TRgb>((red << 16) | (green << 8));
}

TLedLayout TProgressLED::Layout(int width, int height) const {
    TLedLayout layout;
    int w = width - 6;
    layout.gap = (m_max != 0 && w / m_max <= 7) ? 1 : 2;
    w += layout.gap;
    layout.innerWidth = w;
    if (m_max == 0) {
        layout.unavailable = true;
        return layout;
    }
    for (int i = 1; i <= m_max; ++i) {
        TLedSegment s;
        // Multiplying before dividing spreads the rounding: width 106 and 10 segments give w =
        // 102, so the first spans 3 to 11 and the last ends at 103.
        s.left = (i - 1) * w / m_max + 3;
        s.right = i * w / m_max + 3 - layout.gap;
        s.top = 3;
        s.bottom = height - 3;
        s.lit = i <= m_position;
        if (s.lit && m_colorScale && m_max > 15) {
            s.color = ScaleColor(i, m_max);
        }
        s.dotted = !s.lit && layout.gap == 2;
        layout.segments.push_back(s);
    }
    return layout;
}

} // namespace ds
