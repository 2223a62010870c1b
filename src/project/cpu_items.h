#pragma once
// The CPU bean's own property items and the CPU page's rows: an integer that may also be a name
// of a value list, a row that switches the radix of every integer row of its box, the CPU
// variant, the clock source of one speed mode, a clock frequency, the usage flag of one on-chip
// peripheral and the choice of a project bean by name. They reach their CPU bean through
// ICpuBean; without one they keep their own values.

#include "items/bool_date_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class ICpuBean;
class TEnumSpec;

// The CPU bean owning the item's root list; nullptr outside a CPU bean.
[[nodiscard]] ICpuBean* CpuBeanOfItem(const TInspItem* item);

// An integer whose value may also be one of the names of its value list (EnumIndex >= 0).
class TIntgEnumItem final : public TIntgItem {
public:
    explicit TIntgEnumItem(TInspList* owner);
    [[nodiscard]] std::string_view className() const override { return "TIntgEnumItem"; }
    void assign(const TInspItem& source) override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    [[nodiscard]] std::string getTextValue() const override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void makeDefines() override;
    void init() override;
    // Accepts nullptr or a TEnumSpec; throws "Invalid class typecast" for another class.
    void setTypeSpec(TTypeSpec* spec) override;
    void setEnabledRadix(TIntgBases bases) override;

    // -1 when the value is a plain number, no list is set or the index lies beyond the list
    // (a state is read unchecked against the list).
    [[nodiscard]] int GetEnumIndex() const;
    // Beeps for an index beyond the list.
    void SetEnumIndex(int index);

private:
    [[nodiscard]] const TEnumSpec* valueList() const;
    void applyIndexState(std::int64_t index);

    std::int32_t m_enumIndex = -1;
};

// A description row whose radix button switches every integer row of its inspector box.
class TAllIntgBases final : public TIntgItem {
public:
    explicit TAllIntgBases(TInspList* owner);
    [[nodiscard]] std::string_view className() const override { return "TAllIntgBases"; }
    void assign(const TInspItem& source) override;
    [[nodiscard]] std::string getText() const override { return m_description; }
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void init() override;
    void setValueRadix(TIntgBase radix) override;
    [[nodiscard]] const std::string& Description() const { return m_description; }
    void SetDescription(std::string_view text) { m_description = text; }

private:
    std::string m_description;
};

// The CPU variant; the value lives in the CPU bean.
class TCpuVariantItem final : public TVrntItem {
public:
    explicit TCpuVariantItem(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TCpuVariantItem"; }
    [[nodiscard]] std::string getText() const override;
    // A variant the CPU refuses changes nothing; one whose model fails to load only beeps.
    void setText(std::string_view text) override;
    // A symbol "Cpu" is kept as "CPU".
    void loadItem(const TLines& lines, int& cursor) override;
    [[nodiscard]] TPopupValues getItems() const override;
};

// The clock source of one speed mode, one of the CPU's clock-source texts.
class TCpuSpeedModeItem final : public TVrntItem {
public:
    explicit TCpuSpeedModeItem(TInspList* owner) : TVrntItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TCpuSpeedModeItem"; }
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void check() override;
    // A general change of the list makes the CPU sweep its speed modes once.
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] TPopupValues getItems() const override;
    // The CPU bean tells the clock (MHz) whenever it makes the item's mode current.
    void SetFrequency(double mhz);
    [[nodiscard]] double Frequency() const { return m_frequency; }
    [[nodiscard]] bool DisableChecking() const { return m_disableChecking; }
    void SetDisableChecking(bool on) { m_disableChecking = on; }

private:
    double m_frequency = 0;
    bool m_disableChecking = false;
};

// What a clock frequency is; the numbers are stored in item definitions by their texts.
enum class TClckType : std::uint8_t { clkCLOCK = 0, clkXTAL = 1, clkLowXTAL = 2, clkPLL = 3 };

// A clock frequency: plain clock, crystal, low-power crystal or PLL output. The low-power crystal
// and an enabled crystal have no value of their own: the CPU bean holds it.
class TCpuFreqItem final : public TRealItem {
public:
    explicit TCpuFreqItem(TInspList* owner) : TRealItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TCpuFreqItem"; }
    void assign(const TInspItem& source) override;
    // "ClockType" texts other than "Clock", "XTAL" and "LowXTAL" (exact case) mean PLL.
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    void itemChanged(TInspItem* item) override;
    // Throws "Unsupported Clock Type" for a type outside the four.
    void setValue(double value) override;
    // Throws "Unknown Clock type" for a type outside the four.
    [[nodiscard]] double getValue() const override;

    // The allowed minimum, the recommended maximum and the maximum; a minimum above the
    // maximum means no range.
    void GetLimits(double& minimum, double& warning, double& maximum) const;
    // The re-check of a PLL frequency, called from the CPU bean's timing check.
    void checkTiming();

    [[nodiscard]] TClckType ClockType() const { return m_clockType; }
    void SetClockType(TClckType type) { m_clockType = type; }
    // The recommended upper limit; 0 or less: none.
    [[nodiscard]] double WarnIfGtr() const { return m_warnIfGtr; }
    void SetWarnIfGtr(double value) { m_warnIfGtr = value; }
    [[nodiscard]] std::int32_t PllPrescaler() const { return m_pllPrescaler; }
    [[nodiscard]] std::int32_t PllMultiplier() const { return m_pllMultiplier; }
    [[nodiscard]] std::int32_t PllDivider() const { return m_pllDivider; }

private:
    void setPllValue(ICpuBean& cpu, double value);
    void checkPll(double minimum, double warning, double maximum);
    void readPllSettings(const ICpuBean& cpu);

    TClckType m_clockType = TClckType::clkCLOCK;
    std::int32_t m_pllDivider = 0;
    std::int32_t m_pllMultiplier = 0;
    std::int32_t m_pllPrescaler = 0;
    double m_warnIfGtr = -1;
    bool m_rememberedEnabled = false;
};

// Whether one on-chip peripheral is in use, with who uses it; the CPU page of the bean
// inspector makes one per peripheral and frees them with the page. Not registered by name.
class TCpuUsedPrphItem final : public TBoolItem {
public:
    explicit TCpuUsedPrphItem(TInspList* owner) : TBoolItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TCpuUsedPrphItem"; }
    void check() override;
    void itemChanged(TInspItem* item) override;
};

// The name of a bean of the project, or of the target CPU.
class TProjNodeItem final : public TVrntItem {
public:
    explicit TProjNodeItem(TInspList* owner);
    [[nodiscard]] std::string_view className() const override { return "TProjNodeItem"; }
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void check() override;
    void init() override;
    [[nodiscard]] TPopupValues getItems() const override;

    [[nodiscard]] bool ShowBeans() const { return (m_options & ShowBeansBit) != 0; }
    void SetShowBeans(bool on) { setOption(ShowBeansBit, on); }
    [[nodiscard]] bool ShowTargetCpu() const { return (m_options & ShowTargetCpuBit) != 0; }
    void SetShowTargetCpu(bool on) { setOption(ShowTargetCpuBit, on); }
    // Reads true only together with ShowBeans; writes its own bit alone.
    [[nodiscard]] bool ShowInhrBeans() const {
        return (m_options & (ShowBeansBit | ShowInhrBeansBit)) == (ShowBeansBit | ShowInhrBeansBit);
    }
    void SetShowInhrBeans(bool on) { setOption(ShowInhrBeansBit, on); }

private:
    static constexpr std::uint8_t ShowBeansBit = 1;
    static constexpr std::uint8_t ShowTargetCpuBit = 2;
    static constexpr std::uint8_t ShowInhrBeansBit = 4;
    void setOption(std::uint8_t bit, bool on) {
        m_options = static_cast<std::uint8_t>(on ? (m_options | bit) : (m_options & ~bit));
    }

    std::uint8_t m_options = ShowBeansBit;
};

// Registers the classes by name, and the HIS item classes; safe to call more than once.
void RegisterCpuItemClasses();

} // namespace ds
