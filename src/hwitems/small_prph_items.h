#pragma once
// Four small peripheral items: TAnlgCompItem chooses an analog comparator and places its two
// input pins; TTimeUniversalItem chooses a universal peripheral module connected to another
// peripheral; TCAN_Item chooses a CAN channel and gives its bit-time divisor; TDummyItem stands
// for a resource a bean requires that no item of its own kind describes. Owned by the bean's
// property list; the items they name are links.

#include "hwitems/i_pin_link_items.h"
#include "hwitems/prph_item.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TIntgItem;
class TPortItem;

class TAnlgCompItem final : public TPrphItem, public IComparatorPinItem {
public:
    explicit TAnlgCompItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void makeDefines() override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    void checkValue(std::string_view value) override;

    // The comparator's pins of the type; with all, or when the value is no device, those of every
    // candidate, each once. Throws "AnalogComp: uncorrect pin type" for a type that is no
    // comparator pin type.
    [[nodiscard]] std::vector<std::string> ComparatorPins(TPortType type, bool all) const;
    void GetComparatorPins(TPortType type, bool all, std::vector<std::string>& pins,
                           std::vector<std::uint16_t>& states) const override;
    // True without a CPU.
    [[nodiscard]] bool CheckPinOfType(TPortType type, std::string_view name) const override;
    // Whether the comparator's "Capture", "Capture0", "Capture1" ... entries name the capture.
    [[nodiscard]] bool CanUseCapture(const TInspItem& capture) const;

    [[nodiscard]] TPortItem* Pin1() const { return m_pin1; }
    [[nodiscard]] TPortItem* Pin2() const { return m_pin2; }
    void SetPins(TPortItem* pin1, TPortItem* pin2) {
        m_pin1 = pin1;
        m_pin2 = pin2;
    }
    [[nodiscard]] TInspItem* Capture() const { return m_capture; }

protected:
    [[nodiscard]] bool ReportsUnknownName() const override { return false; }

private:
    TPortItem* m_pin1 = nullptr;
    TPortItem* m_pin2 = nullptr;
    TInspItem* m_capture = nullptr;
};

// Stored in definitions by its persisted text.
enum class TUniversalType : std::uint8_t {
    uitUNIVERSAL = 0,
    uitUNIVERSAL_TIMED = 1,
    uitMODULE = 2,
};

class TTimeUniversalItem final : public TPrphItem {
public:
    explicit TTimeUniversalItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void makeDefines() override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    void checkValue(std::string_view value) override;

    [[nodiscard]] TUniversalType UniversalType() const { return m_type; }
    // Sets the required features of the type.
    void SetUniversalType(TUniversalType type);
    [[nodiscard]] TPrphItem* ConnectTo() const { return m_connectTo; }
    void SetConnectTo(TPrphItem* item) { m_connectTo = item; }

private:
    TUniversalType m_type = TUniversalType::uitUNIVERSAL_TIMED;
    TPrphItem* m_connectTo = nullptr;
};

class TCAN_Item final : public TPrphItem {
public:
    explicit TCAN_Item(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void makeDefines() override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    // kind 1 the receive pins, 2 the transmit pins, any other the pins that are neither.
    void getAllAllocatedPins(int kind, int iconIndex, const TResourceCallback& callback) override;
    // The bit-time divisor: both segments + 3, the first alone, else 1. Throws "Range check
    // error" when it does not fit 32 bits.
    [[nodiscard]] int getDivisorValue() const override;
    void checkValue(std::string_view value) override;

    [[nodiscard]] TIntgItem* TimeSegment1() const { return m_segment1; }
    [[nodiscard]] TIntgItem* TimeSegment2() const { return m_segment2; }
    void SetTimeSegments(TIntgItem* first, TIntgItem* second) {
        m_segment1 = first;
        m_segment2 = second;
    }

private:
    TIntgItem* m_segment1 = nullptr;
    TIntgItem* m_segment2 = nullptr;
};

class TDummyItem final : public TPrphItem {
public:
    explicit TDummyItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void makeDefines() override;
    void init() override;
    void checkValue(std::string_view value) override;

protected:
    [[nodiscard]] bool ReportsUnknownName() const override { return false; }

private:
    // Read-only, also by definition, whatever the definition says.
    void LockValue();
};

} // namespace ds
