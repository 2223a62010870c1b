#pragma once
// The watchdog items: TWdogItem, the peripheral item of the target CPU's watchdog, which also
// names the pin the watchdog can drive, and TWdogActnItem, the choice of what the watchdog does
// when it expires (reset, non-maskable interrupt or output to a pin), judged on the features of
// the watchdog's counter. Owned by the bean's property list; the watchdog is a link.

#include "hwitems/i_pin_link_items.h"
#include "hwitems/prph_item.h"

#include "items/strg_items.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;

// The watchdog counter of a watchdog device: its feed source with "TCOUNTER" and "WATCHDOG";
// empty when it has none.
[[nodiscard]] std::string WatchdogCounter(const TCpu& cpu, std::string_view watchdog);

class TWdogItem final : public TPrphItem, public IWatchdogPinItem {
public:
    explicit TWdogItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void changed() override;
    void makeDefines() override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    void checkValue(std::string_view value) override;

    // Reads the pin from the counter's "WATCHDOGoutput" entry; empty when anything is missing.
    void UpdateOutputPin();
    [[nodiscard]] const std::string& OutputPinName() const { return m_outputPin; }
    [[nodiscard]] std::string GetOutputPin() const override { return m_outputPin; }

protected:
    [[nodiscard]] bool ReportsUnknownName() const override { return false; }

private:
    std::string m_outputPin;
};

class TWdogActnItem final : public TEnumItem {
public:
    explicit TWdogActnItem(TInspList* owner) : TEnumItem(owner) {}

    [[nodiscard]] std::string_view className() const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    // After the inherited choice, an action in error takes the first the counter supports.
    int autoconnect(int a, int b, int c, int d) override;
    void itemChanged(TInspItem* item) override;
    // The values with the state of each: 1 when choosing it would put the item in error.
    [[nodiscard]] TPopupValues getItems() const override;

    [[nodiscard]] TWdogItem* WatchDog() const { return m_watchDog; }
    void SetWatchDog(TWdogItem* item) { m_watchDog = item; }

private:
    // The CPU and the features of the watchdog's counter; false without a watchdog value or CPU.
    [[nodiscard]] bool CounterFeatures(TCpu*& cpu, TDeviceFeatureSet& features) const;
    // Each value checked in turn, the item restored; empty when they cannot be judged.
    [[nodiscard]] std::vector<std::uint16_t> EvaluateValues();

    TWdogItem* m_watchDog = nullptr;
};

} // namespace ds
