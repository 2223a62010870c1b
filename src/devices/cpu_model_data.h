#pragma once
// What the CPU database gives a CPU model: the variant list and the selected variant's
// characteristics (memories, clocks, PLL, package, CPU specials), the device names of NAME.ini
// and the device groups of NAME.dat with their device objects, the clock-tree roots and the
// dependency chains. The CPU model of the CPU bean owns one and completes it; the universal
// loader fills it. The devices reach their model's names and clocks through it.

#include "devices/dev_hierarchy.h"
#include "devices/i_device_model.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TPrescalerDevice;

// The package drawing of a variant, in the order the CPU parameter block gives it.
struct TPackageParams {
    std::uint8_t PackageType = 0;
    float PackageWidth = 0;
    float PackageHeight = 0;
    float PackageLeftTop = 0;
    float PackageLeftBottom = 0;
    float PackageRightTop = 0;
    float PackageRightBottom = 0;
    std::int32_t NumOfPinsHoriz = 0;
    std::int32_t NumOfPinsVert = 0;
    float PinLength = 0;
    float PinWidth = 0;
    float PinToPinHoriz = 0;
    float PinToPinVert = 0;
    float PinToEdgeHoriz = 0;
    float PinToEdgeVert = 0;
    bool ClockwiseNumbering = false;
    // 0 to 3 for "U", "R", "D", "L".
    std::uint8_t Pin1Side = 0;
    // 0 "EDGE", 1 "CENTER".
    std::uint8_t Pin1Position = 0;
    std::uint8_t SignSide = 0;
    float SignSize = 0;
};

// The basic characteristics of the selected variant; a failed variant change restores them
// whole.
// One memory area of a variant's memory map as the database states it.
struct TMemoryAreaValues {
    std::int64_t Start = 0;
    std::int64_t Size = 0;
    // The memory kind bits of the area (RAM 0x1, FLASH 0x8, EEPROM 0x10, I/O 0x20 and so on).
    std::uint16_t Kind = 0;
    std::string Description;
};

// A variant's address space and memory map (the optional "memoryMap" block): the space from 0
// to SpaceSize in units of AddressUnit bits, split at SecondSpaceStart (0: one space) into two
// named spaces, and the memory areas in ascending address order.
struct TMemoryLayoutValues {
    std::int64_t SpaceSize = 0;
    std::uint8_t AddressUnit = 8;
    std::int64_t SecondSpaceStart = 0;
    std::string FirstSpaceName;
    std::string SecondSpaceName;
    std::vector<TMemoryAreaValues> Areas;
};

struct TVariantValues {
    std::string Family;
    std::string SubFamily;
    std::string Producer;
    std::string DatabaseVersion;
    std::int64_t Ram = 0;
    std::int64_t Rom = 0;
    std::int64_t Otp = 0;
    std::int64_t Eprom = 0;
    std::int64_t Flash = 0;
    double XtalMin = 0;
    double XtalMax = 0;
    double LowXtalMin = 0;
    double LowXtalMax = 0;
    // 0: no PLL.
    double PllMax = 0;
    std::uint16_t PllMultiplierWidth = 0;
    std::uint32_t PllMultiplier = 0;
    std::uint16_t PllDividerWidth = 0;
    std::uint32_t PllDivider = 0;
    std::int32_t StorageTempMin = 0;
    std::int32_t StorageTempMax = 0;
    std::int32_t OperatingTempMin = 0;
    std::int32_t OperatingTempMax = 0;
    float VoltageMin = 0;
    float VoltageMax = 0;
    TPackageParams Package;
    // Lines "name=value" (the name without a leading "KS_SPEC_", the value in decimal);
    // nullopt when the variant has none.
    std::optional<std::vector<std::string>> CpuSpecials;
    // nullopt when the variant's record has no memory map.
    std::optional<TMemoryLayoutValues> Memory;
};

// One device group: NAME.ini's names and hints, NAME.dat's section and device objects.
struct TDeviceGroup {
    std::string SectionName;
    std::vector<std::string> Names;
    std::vector<std::string> DefaultNames;
    std::vector<std::string> Hints;
    // One slot per device, filled by the section reader; empty for a dependency section.
    std::vector<std::unique_ptr<TDevHierarchy>> Devices;
};

// One dependency between two lists of devices, as (group, index) pairs.
struct TDepStructure {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> First;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Second;
};

class TCpuModelData final : public IDeviceModel {
public:
    // The most feature sets the kind index holds.
    static constexpr std::size_t MaxKindEntries = 20;

    TCpuModelData();
    ~TCpuModelData() override;
    TCpuModelData(const TCpuModelData&) = delete;
    TCpuModelData& operator=(const TCpuModelData&) = delete;

    // Reads the device groups of NAME.ini from the cursor (count, then per group the device
    // count and a name and a hint line per device) and the optional "ALIASES" section (without
    // one the aliases stay as they are); marks the model loaded. False on any error, with
    // nothing of the groups kept.
    [[nodiscard]] bool LoadAliases(const std::vector<std::string>& lines, int& cursor);
    // Records that the group holds devices of the kind; throws "Out of associative memory" when
    // the index is full.
    void AddKindGroup(const TDeviceFeatureSet& kind, std::uint16_t group);
    // Every AddKindGroup call since the last load, in call order; the CPU model builds its own
    // kind index from them, where the order of the calls decides where a group lands.
    [[nodiscard]] const std::vector<std::pair<TDeviceFeatureSet, std::uint16_t>>&
    KindRecords() const noexcept {
        return m_kindRecords;
    }
    // The groups recorded under a kind within the query; every group when none is.
    [[nodiscard]] std::vector<std::uint16_t> KindGroups(const TDeviceFeatureSet& query) const;
    // Frees the names, hints and device objects of the group (1-based).
    void FreeDeviceGroup(std::uint16_t group);
    // Drops every group, device, kind entry, clock root, dependency and alias.
    void ClearDevices();
    // The device's name from NAME.ini; nullopt out of range.
    [[nodiscard]] std::optional<std::string> GetModelDeviceName(std::uint16_t group,
                                                                std::uint16_t index) const;
    // nullptr out of range or for an empty slot.
    [[nodiscard]] TDevHierarchy* Device(std::uint16_t group, std::uint16_t index) const;
    [[nodiscard]] std::uint16_t GroupCount() const noexcept {
        return static_cast<std::uint16_t>(Groups.size());
    }
    // The device count NAME.ini gives for the group; 0 out of range.
    [[nodiscard]] std::uint16_t DeviceCount(std::uint16_t group) const;
    [[nodiscard]] TDeviceGroup& Group(std::uint16_t group) { return Groups.at(group - 1U); }
    [[nodiscard]] const TDeviceGroup& Group(std::uint16_t group) const {
        return Groups.at(group - 1U);
    }
    // Stores the device in its slot, setting its place and (except for pins) this model.
    void PlaceDevice(std::uint16_t group, std::uint16_t index,
                     std::unique_ptr<TDevHierarchy> device, bool isPin);

    // IDeviceModel
    [[nodiscard]] std::string DeviceName(std::uint16_t group, std::uint16_t index) const override;
    [[nodiscard]] TExtended CrystalFrequency() const override;
    [[nodiscard]] TExtended LowPowerClock() const override;
    [[nodiscard]] TExtended SystemClock() const override;

    std::vector<std::string> Variants;
    std::string CurrentVariant;
    std::string RequestedVariant;
    bool Loaded = false;
    TVariantValues Values;
    // The selected crystal in MHz and low-power clock in kHz (0 or less: none).
    double Xtal = 0;
    double LowClock = 0;
    std::vector<TDeviceGroup> Groups;
    TPrescalerDevice* PllMultiplierDevice = nullptr;
    TPrescalerDevice* PllDividerDevice = nullptr;
    TPrescalerDevice* SystemPrescaler = nullptr;
    // The group of the "REGISTER" section; 0 when none.
    std::uint16_t RegisterSection = 0;
    // Newest first.
    std::vector<TDepStructure> DependencyChain1;
    std::vector<TDepStructure> DependencyChain2;
    // Sorted ignoring letter case.
    std::vector<std::string> Aliases;

private:
    std::vector<std::pair<TDeviceFeatureSet, std::vector<std::uint16_t>>> m_kindIndex;
    std::vector<std::pair<TDeviceFeatureSet, std::uint16_t>> m_kindRecords;
};

} // namespace ds
