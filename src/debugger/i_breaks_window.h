#pragma once
// What the debugger asks of the Breakpoints window: to open it, to show the breakpoints anew,
// and its place for the desktop file. The program's window implements it; headless runs and
// tests use the null window, which never opens.

#include "foundation/rect.h"

#include <optional>

namespace ds {

class IBreaksWindow {
public:
    virtual ~IBreaksWindow();
    // Opens the window (at its kept bounds) or brings it to the front.
    virtual void ShowBreaksWindow() = 0;
    // The breakpoints changed; nothing while the window is closed.
    virtual void RefreshBreaksWindow() = 0;
    [[nodiscard]] virtual bool IsBreaksWindowOpen() const = 0;
    // The open window's bounds, else the kept ones; nullopt when none are known.
    [[nodiscard]] virtual std::optional<TRect> BreaksWindowBounds() const = 0;
    // The bounds the next opening takes (an open window moves there).
    virtual void SetBreaksWindowBounds(const TRect& bounds) = 0;
};

class TNullBreaksWindow final : public IBreaksWindow {
public:
    void ShowBreaksWindow() override {}
    void RefreshBreaksWindow() override {}
    [[nodiscard]] bool IsBreaksWindowOpen() const override { return false; }
    [[nodiscard]] std::optional<TRect> BreaksWindowBounds() const override { return std::nullopt; }
    void SetBreaksWindowBounds(const TRect&) override {}
};

} // namespace ds
