#pragma once
// What the bean inspector asks of the peripheral inspector it docks at its right edge: its
// place, whether it is shown or moving itself, and what it shows. The CPU views implement it
// later; the null stand-in is never visible, so the docking button does nothing visible.

#include "devices/device_feature_set.h"

#include <string>
#include <string_view>

namespace ds {

class TComp;

// A window's place on the screen.
struct TWinRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    [[nodiscard]] int Right() const { return left + width; }
    friend bool operator==(const TWinRect&, const TWinRect&) = default;
};

class IPrphInspWindow {
public:
    virtual ~IPrphInspWindow();
    [[nodiscard]] virtual bool Exists() const = 0;
    [[nodiscard]] virtual bool IsVisible() const = 0;
    // Set while the peripheral inspector moves or sizes itself.
    [[nodiscard]] virtual bool Positioning() const = 0;
    [[nodiscard]] virtual TWinRect Bounds() const = 0;
    virtual void SetBounds(const TWinRect& bounds) = 0;
    // Restores, shows and focuses it.
    virtual void BringToFront() = 0;
    virtual void Close() = 0;
    // Its current peripheral in initialization view, follow mode 1 or 2.
    virtual void ShowPeripheralInit(int mode) = 0;
    // The named peripheral in initialization view, follow mode 0, 1 or 2.
    virtual void ShowPeripheralInit(std::string_view name, int mode) = 0;
    // The peripherals the bean uses, follow mode 1 or 2.
    virtual void ShowBeanPeripherals(TComp& bean, int mode) = 0;
    // The usage view with the device's tab and row selected (none for an empty name).
    virtual void ShowPeripheralUsage(std::string_view device) = 0;
};

class TNullPrphInspWindow final : public IPrphInspWindow {
public:
    [[nodiscard]] bool Exists() const override { return false; }
    [[nodiscard]] bool IsVisible() const override { return false; }
    [[nodiscard]] bool Positioning() const override { return false; }
    [[nodiscard]] TWinRect Bounds() const override { return {}; }
    void SetBounds(const TWinRect&) override {}
    void BringToFront() override {}
    void Close() override {}
    void ShowPeripheralInit(int) override {}
    void ShowPeripheralInit(std::string_view, int) override {}
    void ShowBeanPeripherals(TComp&, int) override {}
    void ShowPeripheralUsage(std::string_view) override {}
};

// What the peripheral inspector asks of the bean inspector docked at its left edge: follow its
// moves while the "Peripheral Initialization >" button is down, and release that button when
// it closes.
class IPrphInspDockTarget {
public:
    virtual ~IPrphInspDockTarget();
    virtual void PrphInspMoved() = 0;
    virtual void PrphInspClosed() = 0;
};

class TNullPrphInspDockTarget final : public IPrphInspDockTarget {
public:
    void PrphInspMoved() override {}
    void PrphInspClosed() override {}
};

// A device of these features has a row in the usage view: a visible one, or a port pin.
[[nodiscard]] inline bool HasPrphInspView(const TDeviceFeatureSet& features) {
    return HasFeature(features, "VIS") ||
           (HasFeature(features, "ISPIN") && HasFeature(features, "PORT"));
}

// The registered peripheral inspector, the null stand-in until one is registered (and after
// nullptr).
[[nodiscard]] IPrphInspWindow& PrphInspWindow();
void SetPrphInspWindow(IPrphInspWindow* window);

// The registered bean inspector the peripheral inspector docks, the null stand-in until one is
// registered (and after nullptr).
[[nodiscard]] IPrphInspDockTarget& PrphInspDockTarget();
void SetPrphInspDockTarget(IPrphInspDockTarget* target);

} // namespace ds
