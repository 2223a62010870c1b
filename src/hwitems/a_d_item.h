#pragma once
// The A/D converter items: TA_D_Item, the peripheral item of an A/D converter, which also gives
// the converter's channels to the pin items and defines its control, result and channel symbols;
// and TPrscPrphItem, the peripheral item of a converter's prescaler, whose values per speed mode
// the CPU bean computes from the conversion timing. Owned by the bean's property list.

#include "hwitems/i_pin_link_items.h"
#include "hwitems/prph_item.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TADrsItem;
struct TTimingRequest;

class TA_D_Item final : public TPrphItem, public IADConverterPinItem {
public:
    explicit TA_D_Item(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void checkIt_Ex() override;
    void makeDefines() override;
    void init() override;
    void checkValue(std::string_view value) override;
    [[nodiscard]] std::string getResourceKindText() const override { return "A/D converter"; }

    // The converter's channels in the order of their index in the result registers; nullopt
    // without a CPU or when the value is no device.
    [[nodiscard]] std::optional<std::vector<std::string>> Channels(bool pinsOnly,
                                                                   bool keepGaps) const;
    [[nodiscard]] bool GetChannels(bool pins, bool all,
                                   std::vector<std::string>& channels) const override;

protected:
    [[nodiscard]] bool ReportsUnknownName() const override { return false; }
};

// The kinds of prescaler peripheral; the A/D converter's is the only one.
enum class TPrscPrphType : std::uint8_t { pptAD = 0 };

class TPrscPrphItem final : public TPrphItem {
public:
    explicit TPrscPrphItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void makeDefines() override;
    void init() override;
    void itemChanged(TInspItem* item) override;

    // The CPU bean computes the prescaler values of the current speed mode for the conversion
    // request; the valid flag takes its answer (false without a CPU).
    void SetConversionTiming(const TTimingRequest& request);

    [[nodiscard]] TPrscPrphType PrescalerPeripheryType() const { return TPrscPrphType::pptAD; }
    [[nodiscard]] TADrsItem* ADresolution() const { return m_resolution; }
    void SetADresolution(TADrsItem* item) { m_resolution = item; }
    [[nodiscard]] bool IsValid() const { return m_valid; }
    // Index 0 high, 1 low, 2 slow.
    [[nodiscard]] std::uint32_t PrescLo(int speedMode) const;
    [[nodiscard]] std::uint32_t PrescHi(int speedMode) const;

private:
    TADrsItem* m_resolution = nullptr;
    std::array<std::uint32_t, 3> m_prescLo{};
    std::array<std::uint32_t, 3> m_prescHi{};
    bool m_valid = false;
};

} // namespace ds
