#pragma once
// TCpuOtherConnections: a pseudo component that holds the pins and devices of the target CPU
// that no bean uses (power, ground, buses, chip selects, reserved peripherals, other signals), so
// the CPU views and the resource checks can name who holds them. Each status record owns ten,
// one per connection kind; they are no project nodes and are not stored in the project file.

#include "project/comp.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpuOtherConnections final : public TComp {
public:
    static constexpr int PinCapacity = 64;
    static constexpr int ExtraCapacity = 8;
    // Kinds 13 to 22 of the component kind table.
    static constexpr int FirstKind = CompKindFirstConnection;
    static constexpr int UserKind = 21;
    static constexpr int OtherKind = CompKindOther;
    static constexpr int KindCount = OtherKind - FirstKind + 1;

    // kind 13 to 22; enabled and empty.
    TCpuOtherConnections(int kind, TKS_Sts* owner);
    ~TCpuOtherConnections() override;

    // Sets every pin to 0 and clears every pin text, extra name and extra text.
    void Clear();
    // Appends the pin unless it is listed or all positions are taken; 0 is no pin. The other
    // signals node takes the target CPU's hint of the pin as its text.
    void AddPin(std::uint16_t pin);
    // Appends an extra device with its text unless it is listed or all positions are taken.
    void AddExtraDevice(std::string_view name, std::string_view text);
    // The kind's description, replaced by the non-empty text of the listed extra device (a
    // device name given) or of the pin's position (no device name).
    [[nodiscard]] std::string GetConnectionText(int pin, std::string_view deviceName) const;
    // The first pin name (from the target CPU) in the list, else the first extra name in it,
    // else empty.
    [[nodiscard]] std::string FindNameIn(const std::vector<std::string>& list) const;

    // The listed pins (up to the first 0) and extra devices (up to the first empty name).
    [[nodiscard]] std::vector<std::uint16_t> Pins() const;
    [[nodiscard]] std::vector<std::string> ExtraNames() const;

    // Allocates every pin and extra device to this node in the target CPU; nothing without one.
    void OnEnable() override;
    void OnDisable() override;
    void EnumAllocatedPins(int kind, const TResourceCallback& callback) override;
    [[nodiscard]] std::string GetDeviceName() const override { return m_connName; }
    bool SetDeviceName(std::string_view name) override;
    [[nodiscard]] bool IsSpeedModeEnabled(int) const override { return false; }
    void SetSpeedModeEnabled(int, bool) override {}
    [[nodiscard]] std::string GetEventModuleName() const override { return {}; }
    void SetEventModuleName(std::string_view) override {}
    ITemplateItem* FindItemBySymbol(std::string_view) const override { return nullptr; }
    // No item to route a resource message to.
    bool ReportResourceMessage(int, std::string_view, std::string&, std::string_view) override {
        return false;
    }

private:
    // The names of the listed pins as the target CPU gives them.
    [[nodiscard]] std::vector<std::string> PinNames() const;

    std::array<std::uint16_t, PinCapacity> m_pins{};
    std::array<std::string, PinCapacity> m_pinTexts;
    std::array<std::string, ExtraCapacity> m_extraNames;
    std::array<std::string, ExtraCapacity> m_extraTexts;
    std::string m_connName;
};

} // namespace ds
