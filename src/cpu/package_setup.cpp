#include "cpu/package_setup.h"

#include "cpu/cpu_model_core.h"

#include <exception>
#include <string>
#include <vector>

namespace ds {

namespace {

// Ball-grid packages place their pins by ball, not along the sides.
constexpr std::uint8_t GridPackage = 1;

void DrawPackage(const TCpuModelCore& model, int orientation, std::string_view cpuName,
                 bool defaultNames, IPackageView& view) {
    TPackageDrawing drawing;
    drawing.Orientation = orientation;
    drawing.Params = model.GetCpuParams();
    drawing.Name = model.GetVariantName(cpuName);
    const bool grid = drawing.Params.PackageType == GridPackage;
    if (grid) {
        drawing.PinCount = model.GetPinCount();
    }
    view.SetPackage(drawing);
    const std::vector<std::string> pins = model.FindDevicesEx({FeatISPIN}, {}, nullptr, "");
    for (int n = static_cast<int>(pins.size()); n >= 1; --n) {
        const std::string& pin = pins[static_cast<std::size_t>(n - 1)];
        view.SetPinName(n, defaultNames ? model.GetDeviceDefaultName(pin) : pin);
        if (grid) {
            const auto [x, y] = model.GetPinPosition(n);
            view.SetPinPosition(n, x, y);
        }
    }
}

} // namespace

IPackageView::~IPackageView() = default;

void SetupPackageView(const TCpuModelCore& model, int orientation, std::string_view cpuName,
                      bool defaultNames, IPackageView* view) {
    if (view == nullptr) {
        return;
    }
    try {
        DrawPackage(model, orientation, cpuName, defaultNames, *view);
    } catch (const std::exception&) {
        // The drawing only shows the model; a model it cannot read leaves the view as far as
        // it got, and the window still opens.
    }
}

} // namespace ds
