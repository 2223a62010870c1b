#pragma once
// Ports in the device graph: a port (or any register-like device of up to 8 registers whose bits
// are pins) and a wider port made of port parts. Both pass allocation down to their members so a
// bean that takes a port holds its pins, and both answer the register queries of code generation.

#include "devices/dev_hierarchy.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ds {

// One register of a port.
struct TPortRegister {
    std::uint16_t Order = 0;
    // Kept in a slot the database does not fill; -1 for a register read with an empty name.
    std::int64_t Address = UnreadRegisterAddress;
    TDeviceFeatureSet Features;
    std::string Name;
    // 0 when not given.
    std::int64_t ValidityMask = 0;
};

inline constexpr std::size_t MaxPortRegisters = 8;

// A port; the A/D result device derives from it.
class TPortLikeDevice : public TDevHierarchy {
public:
    TPortLikeDevice();
    ~TPortLikeDevice() override;

    // Sets the number of member slots; the slots start empty.
    void SetWidth(std::uint16_t width);
    [[nodiscard]] std::uint16_t Width() const noexcept { return m_width; }
    // Adds the next register (its address becomes -1 when its name is empty); false when the
    // port already has 8.
    bool AddRegister(TPortRegister reg);
    [[nodiscard]] std::uint16_t RegisterCount() const noexcept { return m_registerCount; }
    // Register 1 to 8; slots beyond RegisterCount keep the address 4294967295 and mask 0.
    [[nodiscard]] const TPortRegister& Register(int number) const;
    // Stores the pin at port bit BitOffset + slot (slot 1 to Width) and makes the port its
    // father; false for a slot outside the port or no pin.
    bool LinkPin(int slot, TDevHierarchy* pin);
    [[nodiscard]] const std::vector<TDevHierarchy*>& Members() const noexcept { return m_members; }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    // False at once when "PORT" is forbidden.
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    // Members first, first hit wins; then the fathers.
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void Use(std::int16_t direction) override;
    void Release(std::int16_t direction) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override;
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    // The port bit number of member 1 minus 1.
    std::uint16_t BitOffset = 0;

private:
    // The first register whose features contain the query; nullptr when none.
    [[nodiscard]] const TPortRegister* RegisterWith(const TDeviceFeatureSet& query) const;

    std::uint16_t m_width = 0;
    std::vector<TDevHierarchy*> m_members;
    std::uint16_t m_registerCount = 0;
    std::array<TPortRegister, MaxPortRegisters> m_registers{};
};

// A wider port assembled from port parts (two as the database gives them).
class THierarchyPortDevice final : public TDevHierarchy {
public:
    THierarchyPortDevice();
    ~THierarchyPortDevice() override;

    // Adds the next part and makes this port its father. Throws std::runtime_error for a part
    // that is no port, or that is this port or holds it among its own parts, which would make
    // every walk endless.
    void AddPart(TDevHierarchy* part);
    [[nodiscard]] const std::vector<TDevHierarchy*>& Parts() const noexcept { return m_parts; }

    [[nodiscard]] bool HasFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool LacksFeatures(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] bool MatchFeatures(const TDeviceFeatureSet& required,
                                     const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] TDeviceLines GetMembers(const TDeviceFeatureSet& query) const override;
    IDeviceOwner* FindSource(std::int16_t direction, std::uint16_t& group, int& pathLength,
                             std::uint16_t& index) override;
    void Use(std::int16_t direction) override;
    void Release(std::int16_t direction) override;
    void GetPinNumbers(std::vector<std::uint16_t>& numbers) const override;
    [[nodiscard]] TDeviceFeatureSet GetFeatures() const override { return Features; }
    [[nodiscard]] TDeviceFeatureSet GetFeaturesOf(const TDeviceFeatureSet& query) const override;
    // When the port has the features: part 1's answer for its register 1; else -1 or empty.
    [[nodiscard]] std::int64_t GetFeatureValue(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::int64_t GetFeatureMask(const TDeviceFeatureSet& query) const override;
    [[nodiscard]] std::string GetFeatureText(const TDeviceFeatureSet& query) const override;
    // Part 1's settings; nullopt without parts.
    [[nodiscard]] std::optional<std::vector<std::string>> GetSettings() const override;
    bool SolveTiming(TDevHierarchy* caller, TExtended frequency, TExtended ratio,
                     TExtended prescaler) override;
    void ResetSolver() override;
    [[nodiscard]] std::vector<std::string> CompareWith(const TDevHierarchy& other,
                                                       const TMapPair& mapPair) const override;

    std::uint16_t Width = 0;
    TDeviceFeatureSet Features;

private:
    [[nodiscard]] bool Holds(const TDevHierarchy* device) const;
    [[nodiscard]] const TDevHierarchy* AnsweringPart(const TDeviceFeatureSet& query) const;

    std::vector<TDevHierarchy*> m_parts;
};

} // namespace ds
