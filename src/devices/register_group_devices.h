#pragma once
// Devices described by the registers they own rather than by a timing model: a register group,
// an analog comparator with its pins, and a universal peripheral with child devices. Every
// feature query of them counts the keyword-less module bit 168 as present. The CPU model owns
// them.

#include "devices/dev_hierarchy.h"
#include "devices/device_register.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The most registers one register group holds.
inline constexpr std::size_t MaxBunchRegisters = 1024;

class TBunchRegDevice : public TDevHierarchy {
public:
    TBunchRegDevice();
    ~TBunchRegDevice() override;

    // Throws std::runtime_error beyond 1,024 registers.
    void AddRegister(TDeviceRegister reg);
    [[nodiscard]] const std::vector<TDeviceRegister>& Registers() const noexcept {
        return m_registers;
    }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    // A register group has no members: always empty.
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // The own owner, else the fathers in order (the first hit, not the nearest of all).
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override;
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // Always -1 and empty: the registers are reached by name, not by features.
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    TDeviceFeatureSet Features;

private:
    std::vector<TDeviceRegister> m_registers;
};

// A register group whose members (comparator pins, or children) it allocates with itself.
class TMemberBunchDevice : public TBunchRegDevice {
public:
    ~TMemberBunchDevice() override;

    // The member gets this device as its father.
    void AddMember(TDevHierarchy* member);
    [[nodiscard]] const std::vector<TDevHierarchy*>& Members() const noexcept { return m_members; }

    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // Members first (when direction is 0 or more), then the fathers.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void Use(std::int16_t direction) override;
    void Release(std::int16_t direction) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

protected:
    TMemberBunchDevice(std::string_view countText, std::string_view linkPrefix);

private:
    std::string_view m_countText;
    std::string_view m_linkPrefix;
    std::vector<TDevHierarchy*> m_members;
};

// An analog comparator; its members are its pins.
class TACompareDevice final : public TMemberBunchDevice {
public:
    TACompareDevice();
    ~TACompareDevice() override;
};

// A universal peripheral; its members are its children.
class TUniversalDevice : public TMemberBunchDevice {
public:
    TUniversalDevice();
    ~TUniversalDevice() override;
};

} // namespace ds
