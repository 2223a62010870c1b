#pragma once
// What the CPU bean asks of the CPU windows above it: the CPU window refreshes after device
// renames, names the buttons of its package view's bar, and the windows that show a CPU bean let
// go of it when it is destroyed. The CPU views
// register their implementation at start-up; until then, and in tests, the null stand-in answers.

#include <optional>
#include <string>
#include <vector>

namespace ds {

class TCpu;

class ICpuWindows {
public:
    virtual ~ICpuWindows();
    // The CPU window with its package view shows the new device names.
    virtual void RefreshCpuPanel() = 0;
    // The bean inspector and the CPU structure window stop showing the bean.
    virtual void CpuBeanDestroyed(const TCpu& cpu) = 0;
    // The button names of the package view's bar, in bar order; nullopt when there is no CPU
    // window or it has no package view.
    [[nodiscard]] virtual std::optional<std::vector<std::string>> PackageButtonNames() const = 0;
};

class TNullCpuWindows final : public ICpuWindows {
public:
    void RefreshCpuPanel() override {}
    void CpuBeanDestroyed(const TCpu&) override {}
    [[nodiscard]] std::optional<std::vector<std::string>> PackageButtonNames() const override {
        return std::nullopt;
    }
};

// The registered windows, or the null stand-in.
[[nodiscard]] ICpuWindows& CpuWindows();
// nullptr puts the null stand-in back. The caller keeps the windows alive while registered.
void SetCpuWindows(ICpuWindows* windows);

} // namespace ds
