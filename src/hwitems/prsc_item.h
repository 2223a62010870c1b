#pragma once
// TPrscItem: the bean property that says how a timed peripheral's input clock is prescaled: a
// value of the peripheral's own prescaler, a prescaler device or timer of the CPU feeding it, a
// cascade of a fixed prescaler and a timer, or the automatic choice. A group whose children
// (internal prescaler, compare value) take part only while a named prescaler is selected; it
// shares the selected device with the other beans as a foreign clock user of the CPU bean.

#include "cpu/cpu_timing.h"
#include "cpu/priorities.h"

#include "items/grup_items.h"
#include "items/i_hw_resource_item.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TBean;
class TCpu;
class TPrphItem;

// The item's kinds, persisted by name under "PrescalerType".
enum class TPrscType : std::uint8_t {
    prescMAIN = 0,
    prescMAIN_NOINTERN = 1,
    prescMAIN_NOVALUES = 2,
    prescMAIN_CASCADE = 3,
    prescINTERN_PRESC = 4,
    prescINTERN_COMPARE = 5,
    prescCOMMON_in_CPU = 6,
};

// The bits of the item's flags byte.
struct TPrscFlag {
    static constexpr std::uint8_t AutoSelect = 1U << 0;
    // do_dealloc lets the project process its changes: registrations wait.
    static constexpr std::uint8_t Releasing = 1U << 1;
    // Registered as user of the value-part device for the clocked device.
    static constexpr std::uint8_t ValuePartRegistered = 1U << 2;
    // The last registration run completed (for a cascade: the cascade registered too).
    static constexpr std::uint8_t Registered = 1U << 3;
    static constexpr std::uint8_t SettingClockedDevice = 1U << 4;
};

// The persisted names of the kinds, in value order.
[[nodiscard]] std::string_view PrscTypeText(TPrscType type);

class TPrscItem final : public TGrupItem, public IPrescalerItem, public IPrescalerHolderItem {
public:
    static constexpr std::string_view AutoSelectedText = "Auto selected prescaler";
    static constexpr std::string_view CascadeSeparator = " - ";

    explicit TPrscItem(TInspList* owner);
    ~TPrscItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    // Releases the old selection, stores the text and registers the new one; the group's
    // children follow the selection.
    void setText(std::string_view text) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
    // "PrphLink" must name a peripheral item, "MainPrscLink" a prescaler item.
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    void itemChanged(TInspItem* item) override;
    void prepare_destroy() override;

    // --- texts --------------------------------------------------------------------------------
    // The text after the first " - " standing at position two or later, else the whole text.
    [[nodiscard]] std::string GetValuePart() const;
    // The text before that " - ", else empty.
    [[nodiscard]] std::string GetDevicePart() const;
    // A cascade whose fixed prescaler the CPU knows.
    [[nodiscard]] bool IsDeviceSelected() const;
    // A prescaler device (or timer, or cascade) of the CPU is selected by a main kind.
    [[nodiscard]] bool IsPrescalerSelected() const;
    [[nodiscard]] bool HasExtraSelection() const override;

    // --- lists --------------------------------------------------------------------------------
    [[nodiscard]] std::vector<std::string> GetChoiceList();
    [[nodiscard]] std::vector<std::string> GetValueList();
    [[nodiscard]] std::vector<std::string> BuildValueList(const std::vector<TPriorityRange>& ranges,
                                                          bool withAuto) const;
    // The allowed values as ranges; nullopt when the kind or the CPU gives none.
    [[nodiscard]] std::optional<std::vector<TPriorityRange>> GetValueRanges();
    // The prescaler devices, timers and cascades the CPU offers for the peripheral; nullopt for
    // the kinds that select no device, without CPU or without peripheral.
    [[nodiscard]] std::optional<std::vector<std::string>> GetPrescalerDevices() const;

    // --- values -------------------------------------------------------------------------------
    // Whether the text is an allowed value; reports the error otherwise.
    bool CheckValue(std::string_view text);
    // -1 for the automatic choice and for a device name, the number of a digit-led text, the
    // value of a "PrescValue" entry's name, 0 for an intern-compare item without a number.
    // Throws "'TEXT' is not a valid integer value" for a digit-led text that is no integer.
    [[nodiscard]] std::int64_t GetPrescalerValue() const override;
    void ReportUsedPrescaler(std::string_view device);

    // --- sharing and results ------------------------------------------------------------------
    // true: the cascade's registration; false: the value part's.
    [[nodiscard]] bool getAllocated(bool cascade) const;
    // The timing item names its peripheral while a named prescaler is selected.
    void SetClockedDevice(std::string_view device);
    // (Re-)registers the item as user of the selected device. Throws "Range check error" for an
    // internal prescaler or compare value of a child outside its range.
    void refreshForeignClock();
    void ReleaseForeignClock(bool forget);
    void do_alloc();
    void do_dealloc();
    void setAdjustedValues(const std::array<std::string, 3>& values);
    void setAdjustedValue(int speedMode, std::string_view text);
    void clearAdjustedValue(int speedMode);
    // The mode's stored text as a signed 32-bit integer; 0 for "-", empty, no integer and for
    // an intern-compare item.
    [[nodiscard]] std::int64_t getAdjustedValue(int speedMode) const;
    void ShowInternalResults();

    // --- IPrescalerItem and IPrescalerHolderItem ---------------------------------------------
    [[nodiscard]] bool HoldsSelection() const override { return m_holdSelection; }
    void SetHoldSelection(bool on) { m_holdSelection = on; }
    [[nodiscard]] std::string SelectionText() const override { return getText(); }
    [[nodiscard]] std::string ExtraSelectPrescaler() const override { return m_extraSelectPresc; }
    void SetAdjustedValue(int speedMode, std::string_view text) override {
        setAdjustedValue(speedMode, text);
    }
    [[nodiscard]] std::vector<std::string> SelectedPrescalers() const override;
    [[nodiscard]] std::vector<std::string> HeldPrescalers() const override;

    // --- properties ---------------------------------------------------------------------------
    [[nodiscard]] bool GetAutoSelect() const { return (m_flags & TPrscFlag::AutoSelect) != 0; }
    void SetAutoSelect(bool on);
    [[nodiscard]] TPrscType GetPrescalerType() const { return m_type; }
    void SetPrescalerType(TPrscType type);
    [[nodiscard]] const std::string& GetExtraSelectPresc() const { return m_extraSelectPresc; }
    void SetExtraSelectPresc(std::string_view name) { m_extraSelectPresc = name; }
    [[nodiscard]] TPrphItem* PrescalerPeriphery() const { return m_periphery; }
    void SetPrescalerPeriphery(TPrphItem* item) { m_periphery = item; }
    [[nodiscard]] TPrscItem* MainPrescaler() const { return m_mainPrescaler; }
    void SetMainPrescaler(TPrscItem* item) { m_mainPrescaler = item; }
    [[nodiscard]] std::uint8_t Flags() const { return m_flags; }
    [[nodiscard]] const std::string& ClockedDevice() const { return m_clockedDevice; }
    [[nodiscard]] const std::array<std::string, 3>& AdjustedValues() const {
        return m_adjustedValues;
    }
    [[nodiscard]] const std::optional<std::vector<std::string>>& ExtraList() const {
        return m_extraList;
    }

private:
    [[nodiscard]] TCpu* Cpu() const;
    [[nodiscard]] TBean* Bean() const;
    [[nodiscard]] std::string PeripheryText() const;
    [[nodiscard]] bool IsMainKind() const;
    [[nodiscard]] bool HasFlag(std::uint8_t bit) const { return (m_flags & bit) != 0; }
    void SetFlag(std::uint8_t bit, bool on);
    // The CPU bean owning the item's list, for the CPU bean's own prescaler items.
    [[nodiscard]] TCpu* OwningCpu() const;
    [[nodiscard]] std::optional<std::vector<TPriorityRange>> CommonRanges();
    [[nodiscard]] std::optional<std::vector<TPriorityRange>> InternCompareRanges() const;
    // The peripheral's "PrescValue" + i entries (value, argument) up to the first missing one.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> PrescValueEntries() const;
    void CheckCommon();
    // The adjusted value of each mode the bean is active in; false when none is.
    void ShowPerModeText();
    [[nodiscard]] std::string AdjustedText(int mode) const;
    void UpdateChildren();
    int ShowChoices(IInspectorBox* box);
    int StepChoice(int delta);

    TPrphItem* m_periphery = nullptr;
    TPrscItem* m_mainPrescaler = nullptr;
    std::array<std::string, 3> m_adjustedValues;
    TPrscType m_type = TPrscType::prescMAIN;
    std::uint8_t m_flags = TPrscFlag::AutoSelect;
    std::string m_clockedDevice;
    std::optional<std::vector<std::string>> m_extraList;
    std::string m_extraSelectPresc;
    bool m_holdSelection = false;
    // Set while the item checks itself before it registers: its own record in the chain may
    // still hold the values it is about to replace, so the agreement is not asked then.
    bool m_checkingForRegistration = false;
};

} // namespace ds
