#pragma once
// TPinNumItem: a pin (mostly an A/D channel) whose index the bean requests. It checks that the
// chosen pin has that index and, for an A/D channel, keeps the index of the last symbol
// definition when the converter changes. Owned by its bean's property list.

#include "hwitems/port_item.h"

#include <cstdint>
#include <string_view>

namespace ds {

class TPinNumItem final : public TPortItem {
public:
    explicit TPinNumItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void checkValue(std::string_view value) override;
    // Adds the symbol Symbol + "PinNum", the index of the value (-1 when it has none).
    void makeDefines() override;
    void itemChanged(TInspItem* item) override;
    int ReleaseForMove() override;
    void EndMove(int oldPinNumber) override;

    [[nodiscard]] std::int16_t PinNumber() const { return m_pinNumber; }
    [[nodiscard]] std::int16_t LastPinIndex() const { return m_lastPinIndex; }
    // A new number re-checks the item.
    void SetPinNumber(std::int16_t value);
    // The value's index as the bean counts pins: its place among the converter's channels for
    // an A/D pin or channel connected to a converter (-1 when not among them), else its device
    // number; 0 without a CPU.
    [[nodiscard]] std::int64_t GetPinIndex() const;

private:
    [[nodiscard]] bool IsConverterPin() const;
    [[nodiscard]] std::int64_t IndexOf(std::string_view value) const;

    std::int16_t m_pinNumber = -1;
    std::int16_t m_lastPinIndex = -1;
};

} // namespace ds
