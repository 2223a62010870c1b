#pragma once
// The two priority properties. TPrioItem chooses the priority of a peripheral's interrupt from
// the levels of its interrupt device; TPriorItem chooses the priority of an event from the CPU's
// global levels and may be tied to an interrupt priority it must exceed. Both show the level
// they select as their status text and define it for the driver templates. Owned by their bean's
// property list (an event priority by its event's children).

#include "items/i_hw_resource_item.h"
#include "items/strg_items.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ds {

class TIntrItem;

class TPrioItem final : public TVrntItem {
public:
    static constexpr std::string_view NoInterrupt = "peripheral does not support interrupt";
    static constexpr std::string_view NotSupported = "not supported";
    static constexpr std::string_view NonMaskable = "non maskable";
    static constexpr std::string_view NotUsedForSharedRti = "not used for shared RTI interrupt";
    // Levels from here on are shown and defined by their text.
    static constexpr std::int32_t FirstTextLevel = 4096;

    explicit TPrioItem(TInspList* owner) : TVrntItem(owner) {}

    [[nodiscard]] std::string_view className() const override;
    void assign(const TInspItem& source) override;
    // The status text the check sets: the level as a number, or a word.
    [[nodiscard]] std::string getTextValue() const override;
    // A priority the CPU does not support is listed only at the expert level.
    [[nodiscard]] bool isVisibleForDisplay(int level, unsigned flags) const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] TPopupValues getItems() const override;

    // The interrupt item whose priority this is; found tells whether any interrupt item names
    // this item, even one without a vector (the result is then nullptr).
    [[nodiscard]] TIntrItem* FindInterrupt(bool& found) const;

    [[nodiscard]] std::int32_t Level() const { return m_level; }
    [[nodiscard]] TIntrItem* Interrupt() const { return m_interrupt; }
    void SetInterrupt(TIntrItem* item) { m_interrupt = item; }
    [[nodiscard]] bool HwPrioritiesOnly() const { return m_hwPrioritiesOnly; }
    void SetHwPrioritiesOnly(bool on) { m_hwPrioritiesOnly = on; }

private:
    // Steps of the check that set the level, the status text or an error.
    void checkLevel();
    // The compare channels serving this priority's interrupt items give them their vector.
    void SyncChannelInterrupts();

    TIntrItem* m_interrupt = nullptr;
    std::int32_t m_level = -1;
    bool m_hwPrioritiesOnly = false;
};

class TPriorItem final : public TVrntItem, public IEventPriorityItem {
public:
    static constexpr std::string_view InterruptsEnabled = "interrupts enabled";

    explicit TPriorItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    [[nodiscard]] TPopupValues getItems() const override;
    // An empty stored text reads as "interrupts disabled".
    void loadItem(const TLines& lines, int& cursor) override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    // Also disabled while its interrupt priority is.
    [[nodiscard]] bool isDisabled() const override;
    void itemChanged(TInspItem* item) override;

    // A stored named level the CPU no longer offers becomes "interrupts enabled" when that is a
    // choice.
    void AdjustToChoices();

    [[nodiscard]] std::int32_t Level() const { return m_level; }
    [[nodiscard]] TPrioItem* MainPriority() const { return m_mainPriority; }
    void SetMainPriority(TPrioItem* item) { m_mainPriority = item; }

    // --- IEventPriorityItem -----------------------------------------------------------------
    [[nodiscard]] bool IsMainPriority() const override { return m_mainPriority != nullptr; }
    [[nodiscard]] std::string PrioritySymbolValue() const override;

private:
    void checkLevel();

    TPrioItem* m_mainPriority = nullptr;
    std::int32_t m_level = -1;
};

} // namespace ds
