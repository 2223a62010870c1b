/*
 * Converts between what the package drawing stores and what it paints: quarter turns counted
 * modulo 4, shades computed for each colour component, sizes rounded to whole pixels, and ball
 * names split into grid cells. The rounding and range helpers throw std::runtime_error rather than
 * let a bad size wrap into a plausible one. Ball names are read and written by the same rule, with
 * letters for a column counted from 0 and digits for a row written from 1. The icon enlarger reads
 * an image pixel by pixel and paints filled cells.
 */
#include "cpuviews/io_types.h"

#include "cpuviews/i_canvas.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace ds {

IImageList::~IImageList() = default;
IBitmap::~IBitmap() = default;
ICanvas::~ICanvas() = default;

TOrientation RotateOrientation(TOrientation a, TOrientation b) {
    return OrientationOf((OrientationIndex(a) + OrientationIndex(b)) % 4);
}

int OrientationIndex(TOrientation orientation) {
    return static_cast<int>(orientation);
}

TOrientation OrientationOf(int index) {
    // The second modulo is needed because % keeps the sign: -1 gives -1, then 3, which is orLeft.
    return static_cast<TOrientation>(((index % 4) + 4) % 4);
}

bool IsVertical(TOrientation orientation) {
    return orientation == TOrientation::orUp || orientation == TOrientation::orDown;
}

int LightenComponent(int c) {
    // The floor of 64 lifts dark components before the step: 0 gives 144, 128 gives 208, and from
    // 175 upwards the result stays 255.
    return std::min(255, std::max(c, 64) + 80);
}

int DarkenComponent(int c) {
    // The cap comes before the halving, so 160 and 255 both give 80, while 100 gives 50.
    return std::min(c, 160) / 2;
}

// Applies map to the three low bytes and leaves the top byte 0. map must return 0..255, or its
// bits spill into the next component.
static TColor MapComponents(TColor color, int (*map)(int)) {
    TColor result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((color >> shift) & 0xFFU);
        result |= static_cast<TColor>(map(c)) << shift;
    }
    return result;
}

TColor LighterColor(TColor color) {
    return MapComponents(color, LightenComponent);
}

TColor DarkerColor(TColor color) {
    return MapComponents(color, DarkenComponent);
}

TColor MidColor(TColor color) {
    // Averaging single components keeps carries out of the neighbouring byte: 128 gives (208 + 64)
    // / 2 = 136.
    return MapComponents(color,
                         [](int c) { return (LightenComponent(c) + DarkenComponent(c)) / 2; });
}

int Nearest(double value) {
    // The test is negated so that NaN, which fails every comparison, throws as well.
    if (!(std::abs(value) < 2147483647.0)) {
        throw std::runtime_error("Integer overflow");
    }
    // The default rounding mode sends a half to the even neighbour.
    return static_cast<int>(std::nearbyint(value));
}

std::uint16_t Checked16(long long value) {
    if (value < 0 || value > 0xFFFF) {
        throw std::runtime_error("Range check error");
    }
    return static_cast<std::uint16_t>(value);
}

int Div(int a, int b) {
    if (b == 0) {
        throw std::runtime_error("Division by zero");
    }
    return a / b;
}

int BGALettersToIndex(std::string_view letters) {
    long long result = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const std::size_t at = BGALetters.find(letters[i]);
        // Letters count from 1 except the last, which counts from 0: "Y" is 19 and "AA" is 1 * 20
        // + 0 = 20.
        long long digit = at == std::string_view::npos ? 0 : static_cast<long long>(at) + 1;
        if (i + 1 == letters.size()) {
            --digit;
        }
        result = result * 20 + digit;
        // Checked after each letter, so a long text cannot overflow the 64-bit sum either.
        if (result > std::numeric_limits<int>::max()) {
            throw std::runtime_error("Integer overflow");
        }
    }
    return static_cast<int>(result);
}

std::string BGAIndexToLetters(int n) {
    if (n < 0) {
        return {};
    }
    // The last letter counts from 0, every earlier one from 1 (A = 1 ... Y = 20): a bijective
    // base-20 numeral in front of an ordinary last digit. Digit 20 (Y) in front carries one less
    // into the next place, so 400 reads "YA" and every n has one name.
    std::string result(1, BGALetters[static_cast<std::size_t>(n % 20)]);
    int rest = n / 20;
    while (rest > 0) {
        int digit = rest % 20;
        rest /= 20;
        if (digit == 0) {
            digit = 20;
            --rest;
        }
        result.insert(result.begin(), BGALetters[static_cast<std::size_t>(digit - 1)]);
    }
    return result;
}

TBGACoord BGABallToPoint(std::string_view name) {
    if (name.size() < 2) {
        return {};
    }
    std::size_t digits = 0;
    while (digits < name.size() && (name[digits] < '0' || name[digits] > '9')) {
        ++digits;
    }
    TBGACoord point;
    // For "B12" the letters give column 1 and the digits row 11.
    point.x = BGALettersToIndex(name.substr(0, digits));
    const std::string_view number = name.substr(digits);
    long long value = 0;
    bool valid = !number.empty();
    // A valid number is a 32-bit integer; a longer one counts as not valid.
    for (const char c : number) {
        if (c < '0' || c > '9') {
            valid = false;
            break;
        }
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) {
            valid = false;
            break;
        }
    }
    point.y = valid ? static_cast<int>(value) - 1 : 65534;
    return point;
}

std::string BGABallName(int column, int row) {
    return BGAIndexToLetters(column) + std::to_string(row + 1);
}

void PixelZoomDraw(ICanvas& canvas, const TRect& rect, const IImageList& images, int index) {
    const int w = RectWidth(rect);
    const int h = RectHeight(rect);
    const int iw = images.Width();
    const int ih = images.Height();
    if (iw < 1 || ih < 1) {
        return;
    }
    if (iw == w && ih == h) {
        canvas.DrawImage(images, index, rect.left, rect.top);
        return;
    }
    const TColor transparent = images.Pixel(index, 0, 0);
    // The added pixel gives a rectangle one short of a multiple its full factor: 47 pixels for a
    // 16-pixel icon give 48 / 16 = 3. Pixels left over stay unpainted at the right and bottom.
    const int cellW = (w + 1) / iw;
    const int cellH = (h + 1) / ih;
    for (int y = 0; y < ih; ++y) {
        for (int x = 0; x < iw; ++x) {
            const TColor pixel = images.Pixel(index, x, y);
            if (pixel == transparent) {
                continue;
            }
            const int left = rect.left + x * cellW;
            const int top = rect.top + y * cellH;
            canvas.FillRect({left, top, left + cellW, top + cellH}, pixel);
        }
    }
}

} // namespace ds
