#pragma once
// The CPU bean's own property items as far as the CPU bean needs them: the variant choice, the
// clock source of one speed mode and a clock frequency. They reach their CPU bean through
// ICpuBean; without one they keep their own values. The inspector behaviour of these items
// (limits, messages, the speed-mode sweep) is still to come.

#include "items/numeric_items.h"
#include "items/strg_items.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class ICpuBean;

// The CPU bean owning the item's root list; nullptr outside a CPU bean.
[[nodiscard]] ICpuBean* CpuBeanOfItem(const TInspItem* item);

// The CPU variant; the value lives in the CPU bean.
class TCpuVariantItem final : public TVrntItem {
public:
    explicit TCpuVariantItem(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TCpuVariantItem"; }
    // A symbol "Cpu" is kept as "CPU".
    void loadItem(const TLines& lines, int& cursor) override;
    [[nodiscard]] std::string getText() const override;
    [[nodiscard]] TPopupValues getItems() const override;
};

// The clock source of one speed mode, one of the CPU's clock-source texts.
class TCpuSpeedModeItem final : public TVrntItem {
public:
    explicit TCpuSpeedModeItem(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TCpuSpeedModeItem"; }
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    [[nodiscard]] TPopupValues getItems() const override;
    // The CPU bean tells the clock (MHz) whenever it makes the item's mode current.
    void SetFrequency(double mhz);
    [[nodiscard]] double Frequency() const { return m_frequency; }
    [[nodiscard]] bool DisableChecking() const { return m_disableChecking; }

private:
    double m_frequency = 0;
    bool m_disableChecking = false;
};

// What a clock frequency is; the numbers are stored in item definitions by their texts.
enum class TClckType : std::uint8_t { clkCLOCK = 0, clkXTAL = 1, clkLowXTAL = 2, clkPLL = 3 };

// A clock frequency: plain clock, crystal, low-power crystal or PLL output.
class TCpuFreqItem final : public TRealItem {
public:
    explicit TCpuFreqItem(TInspList* owner) : TRealItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TCpuFreqItem"; }
    // Throws "Unknown Clock type" for a "ClockType" text that names none.
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    [[nodiscard]] TClckType ClockType() const { return m_clockType; }
    void SetClockType(TClckType type) { m_clockType = type; }
    // The recommended upper limit; 0 or less: none.
    [[nodiscard]] double WarnIfGtr() const { return m_warnIfGtr; }
    // The re-check of a PLL frequency against the CPU's current clocks.
    // TODO: checks nothing until the PLL limits of the CPU model are answered.
    void checkTiming() {}

private:
    TClckType m_clockType = TClckType::clkCLOCK;
    double m_warnIfGtr = -1;
};

// Registers the three classes by name; safe to call more than once.
void RegisterCpuItemClasses();

} // namespace ds
