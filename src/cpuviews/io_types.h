#pragma once
// The enumerations and small helpers of the package drawing: orientations and pin states, the
// letters that stand for them in files, the three shading tones of a colour, rounding and range
// checks of pixel values, and the conversion between ball names of ball-grid packages and
// their grid numbers.

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class ICanvas;
class IImageList;
struct TRect;

// Quarter turns clockwise; stored as 0 "U" to 3 "L".
enum class TOrientation : std::uint8_t { orUp = 0, orRight = 1, orDown = 2, orLeft = 3 };
enum class TPin1IdType : std::uint8_t { piNone = 0, piCircle = 1 };
enum class TColorType : std::uint8_t { coDefault = 0, coError = 1, coHighlight = 2 };
enum class TPackageType : std::uint8_t { ptCLASSIC = 0, ptBGA = 1 };
enum class TPinAttr : std::uint8_t {
    paInConnected = 0,
    paOutConnected = 1,
    paInput = 2,
    paOutput = 3
};
enum class TPin1Position : std::uint8_t { ppEDGE = 0, ppCENTER = 1 };

// A set of TPinAttr: bit n for the value of ordinal n.
using TPinSetAttr = std::uint8_t;
[[nodiscard]] constexpr TPinSetAttr PinAttrBit(TPinAttr attr) {
    return static_cast<TPinSetAttr>(1U << static_cast<unsigned>(attr));
}
[[nodiscard]] constexpr bool HasPinAttr(TPinSetAttr set, TPinAttr attr) {
    return (set & PinAttrBit(attr)) != 0;
}

// $00BBGGRR: red in the low byte.
using TColor = std::uint32_t;

// The plain colours of the package drawing.
inline constexpr TColor Black = 0x000000;
inline constexpr TColor Grey = 0x808080;
inline constexpr TColor White = 0xFFFFFF;

inline constexpr std::string_view OrientationTexts[4] = {"U", "R", "D", "L"};
inline constexpr std::string_view Pin1PositionTexts[2] = {"EDGE", "CENTER"};
inline constexpr std::string_view BGALetters = "ABCDEFGHJKLMNPRTUVWY";

[[nodiscard]] TOrientation RotateOrientation(TOrientation a, TOrientation b);
[[nodiscard]] int OrientationIndex(TOrientation orientation);
[[nodiscard]] TOrientation OrientationOf(int index);
// Pins pointing up or down run along the y axis.
[[nodiscard]] bool IsVertical(TOrientation orientation);

[[nodiscard]] int LightenComponent(int c);
[[nodiscard]] int DarkenComponent(int c);
[[nodiscard]] TColor LighterColor(TColor color);
[[nodiscard]] TColor DarkerColor(TColor color);
[[nodiscard]] TColor MidColor(TColor color);

// The nearest integer, a half going to the even neighbour; throws "Integer overflow" outside the
// 32-bit range (a scale or size from a hostile database).
[[nodiscard]] int Nearest(double value);
// The value as a 16-bit pixel length; throws "Range check error" when it does not fit.
[[nodiscard]] std::uint16_t Checked16(long long value);
// Truncating division that throws "Division by zero" instead of crashing.
[[nodiscard]] int Div(int a, int b);

// Letters as a number with BGALetters as digits; the empty text gives 0 and a character that is
// no ball letter counts as 0.
[[nodiscard]] int BGALettersToIndex(std::string_view letters);
// The inverse of BGALettersToIndex for every n >= 0 (400 is "YA"); empty below 0.
[[nodiscard]] std::string BGAIndexToLetters(int n);
struct TBGACoord {
    int x = 0;
    int y = 0;
};
// Column from the letters, row from the number - 1; a number that is not valid counts as 65535.
[[nodiscard]] TBGACoord BGABallToPoint(std::string_view name);
// The ball name as the CPU database writes it: the inverse of BGABallToPoint.
[[nodiscard]] std::string BGABallName(int column, int row);

// Enlarges one image of the list pixel by pixel into rect (for printing icons); the image's
// top-left pixel is its transparent colour.
void PixelZoomDraw(ICanvas& canvas, const TRect& rect, const IImageList& images, int index);

} // namespace ds
