#pragma once
// The CPU model that fills itself from the CPU database: the model information at creation (the
// variant list and the first variant's characteristics), the full load of both database files
// with every device section, and the switch to another variant. It works on the model data that
// the CPU bean's model owns and reaches the CPU bean's clocks and names through ICpuModelHost.

#include "devices/cpu_model_data.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TReadList;
class TTable;

// What the loader asks of the CPU bean that owns the model.
class ICpuModelHost {
public:
    virtual ~ICpuModelHost();
    // The current system clock in MHz (crystal and PLL).
    [[nodiscard]] virtual double GetSystemClock() const = 0;
    // Chooses the PLL multiplier and divider again for the target; nothing without a PLL.
    virtual void ClockPLLSet(double target, double second) = 0;
    // Selects the default value of the system prescaler.
    virtual void ClockSystemPrescalerDefault() = 0;
    // Rebuilds the device-name index after a group's names were dropped.
    virtual void NameBuild() = 0;
};

// A host that computes the system clock from the model data and does nothing else; for tools
// and tests that load a model without a CPU bean.
class TNullCpuModelHost final : public ICpuModelHost {
public:
    explicit TNullCpuModelHost(const TCpuModelData& data) : m_data(data) {}
    [[nodiscard]] double GetSystemClock() const override;
    void ClockPLLSet(double, double) override {}
    void ClockSystemPrescalerDefault() override {}
    void NameBuild() override {}

private:
    const TCpuModelData& m_data;
};

class TUniversalModel {
public:
    // folder is put in front of the model name to form the file names.
    TUniversalModel(TCpuModelData& data, ICpuModelHost& host, std::string folder = "CPUs\\");

    // The model information at creation. False (nothing changed) when either database file is
    // missing; throws std::runtime_error for a database that does not fit together.
    [[nodiscard]] bool ReadModelInfo(std::string_view modelName);
    // Reads both files in full, starting at the first variant of NAME.ini. Throws
    // std::runtime_error on any error and then leaves the model as it was before, without
    // devices.
    void LoadFullModel(std::string_view modelName);
    // The device groups of NAME.ini from the cursor and every device section of NAME.dat; false
    // when the database does not fit together (counts, order, duplicate or narrow port section,
    // more than 25 sections, a missing device, no system prescaler). Throws the reader's errors
    // and "Cannot init CPU model - unknown header: " for a header of no known kind.
    [[nodiscard]] bool LoadDeviceSections(const std::vector<std::string>& iniLines, int& cursor,
                                          TReadList& reader);
    // True when the name is taken (remembered or switched to); false when the loaded model has
    // no such variant.
    [[nodiscard]] bool SelectVariant(std::string_view modelName, std::string_view variant);
    // Switches a loaded model to another variant. Throws std::runtime_error for a database that
    // does not fit; every variant value, the CPU specials included, is then restored.
    [[nodiscard]] bool ChangeVariant(std::string_view modelName, std::string_view variant);

private:
    // Hooks around the PLL block of the record that is read.
    struct TPllHooks {
        std::function<void()> Before;
        std::function<void()> After;
    };
    [[nodiscard]] std::string FileName(std::string_view modelName, std::string_view ext) const;
    // Reads the record of the wanted variant and skips the others; false when none matched.
    static bool ReadVariantRecords(TReadList& reader, std::uint16_t count, std::string_view wanted,
                                   TVariantValues& values, const TPllHooks& hooks);
    bool ReadSections(TReadList& reader);
    bool ReadOtherSection(TReadList& reader, TTable& table, std::uint16_t group,
                          const std::string& header);
    bool ReadNamedSection(TReadList& reader, TTable& table, std::uint16_t group,
                          const std::string& header);

    TCpuModelData& m_data;
    ICpuModelHost& m_host;
    std::string m_folder;
    std::uint8_t m_mainPortWidthBit = 0;
};

// The width feature of a section header: the character after the first "-" gives "8" bit 109,
// "1" bit 117, "2" bit 118, "3" bit 119, "4" bit 120, "6" bit 121, "s" bit 104; anything else
// (or no "-") the empty set.
[[nodiscard]] TDeviceFeatureSet HeaderWidthFeatures(std::string_view header);

} // namespace ds
