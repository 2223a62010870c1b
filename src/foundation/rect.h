#pragma once
// A screen rectangle in pixels, as windows store and restore their placement. Right and bottom
// lie one past the last pixel, so the width is right minus left.

namespace ds {

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const TRect&, const TRect&) = default;
};

// Width and height of the whole screen in pixels.
struct TScreenSize {
    int width = 0;
    int height = 0;
};

} // namespace ds
