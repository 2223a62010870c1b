#pragma once
// The package drawing of the target CPU window as the CPU bean fills it: the package outline
// with its pin layout, then each pin's name and, on ball-grid packages, its ball. The CPU views
// implement it; the CPU bean sets it up whenever the window shows another CPU or other names.

#include "devices/cpu_model_data.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

// What the view draws before its pins.
struct TPackageDrawing {
    // 0 "U" to 3 "L": the side the CPU bean turns the package to.
    int Orientation = 0;
    TPackageParams Params;
    // The variant name.
    std::string Name;
    std::string Hint;
    // Only for ball-grid packages (type 1), whose pins the view cannot count from the sides.
    std::uint16_t PinCount = 0;
};

class IPackageView {
public:
    virtual ~IPackageView();
    virtual void SetPackage(const TPackageDrawing& drawing) = 0;
    virtual void SetPinName(int pin, std::string_view name) = 0;
    virtual void SetPinPosition(int pin, int x, int y) = 0;
};

} // namespace ds
