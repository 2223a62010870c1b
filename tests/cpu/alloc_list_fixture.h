#pragma once
// The fixture of the allocation lists: the CPU "Fx" (a visible timer with an invisible channel,
// a pin feeding an interrupt, a serial channel), a trial bean that decides one property by the
// first device, the drivers of three beans that use the five ready directives, and the list
// an update run over them writes for "Fx".

#include "cpu/i_allocation_host.h"
#include "devices/device_feature_set.h"
#include "foundation/data_roots.h"
#include "platform/path_resolver.h"
#include "support/test_data_roots.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ds::test {

inline constexpr int FeatINTERRUPT = 35;

struct TFixtureDevice {
    TDeviceFeatureSet features;
    std::vector<std::string> fathers;
    std::vector<std::string> closure;
};

// The fixture CPU "Fx": a visible timer with an invisible channel, a pin feeding an interrupt
// and a serial channel.
class TFixtureCpu final : public IAllocationCpu {
public:
    TFixtureCpu() {
        devices["TMR0"] = {{FeatVIS}, {}, {"TMR0", "TCH"}};
        devices["TCH"] = {{}, {"TMR0"}, {"TCH", "TMR0"}};
        devices["PIN3"] = {{FeatVIS, FeatISPIN}, {}, {"PIN3"}};
        devices["IRQ0"] = {{FeatINTERRUPT}, {"PIN3"}, {"IRQ0"}};
        devices["UART"] = {{FeatVIS}, {}, {"UART"}};
    }
    std::string GetDBVersion() const override { return "1.5"; }
    bool IsDevice(std::string_view name) const override {
        return devices.count(std::string(name)) != 0;
    }
    TDeviceFeatureSet GetDeviceFeatures(std::string_view name) const override {
        return IsDevice(name) ? devices.at(std::string(name)).features : TDeviceFeatureSet();
    }
    std::vector<std::string> GetDeviceFathers(std::string_view name) const override {
        return devices.at(std::string(name)).fathers;
    }
    std::vector<std::string> GetDeviceClosure(std::string_view name) const override {
        if (!IsDevice(name)) {
            throw std::runtime_error("unknown device");
        }
        return devices.at(std::string(name)).closure;
    }
    std::vector<std::string> GetADChannelsInResultOrder(std::string_view) const override {
        return {};
    }
    std::vector<std::string> GetDeviceSpecials(std::string_view) const override { return {}; }
    std::vector<std::string> GetDeviceCooperatives(std::string_view) const override { return {}; }
    std::map<std::string, TFixtureDevice> devices;
};

// Decides one property by the first device, and only when offered all candidates.
class TFixtureTrialBean final : public ITrialBean {
public:
    explicit TFixtureTrialBean(int& questions) : m_questions(questions) {}
    void RestoreItems() override {}
    void ResetItems() override {}
    TTrialAnswer CollectDeviceAllocation(const std::vector<std::string>& devices,
                                         bool allCandidates,
                                         std::vector<std::string>& texts) override {
        ++m_questions;
        if (!allCandidates || devices.empty()) {
            return {};
        }
        texts.push_back("Chan=" + devices.front());
        return {false, true};
    }
    void ReevaluateItems() override {}

private:
    int& m_questions;
};

// Three fixture beans whose drivers use the five ready directives.
inline void WriteFixtureDrivers(const TTestDataRoots& roots) {
    roots.WriteInstalled("Drivers/Lamp.src", "%include Fx\\Lamp.%DriverExtension\n");
    roots.WriteInstalled("Drivers/Fx/Lamp.drv", "%- readyCPU Fx\n"
                                                "%- readyDEVICE TCH\n"
                                                "%- readyMODE Fast\n"
                                                "%- readyDEVICE IRQ0\n"
                                                "%- readyDEVICE UART\n"
                                                "%- readyCPU Other\n"
                                                "%- readyDEVICE TMR0\n");
    roots.WriteInstalled("Drivers/Tally.src", "%include Fx\\Tally.drv\n");
    roots.WriteInstalled("Drivers/Fx/Tally.drv", "%- readyCOMPILER GCC\n");
    roots.WriteInstalled("Drivers/Notice.src", "%include Fx\\Notice.drv\n"
                                               "%include Other\\Ignored.drv\n");
    roots.WriteInstalled("Drivers/Fx/Notice.drv", "%- readyINTERFACE Notice\n"
                                                  "%- readyCPU Fx\n");
}

inline const std::vector<std::string> GoldenFx = {
    "[Fx]",
    ";- Cpu-Prph-Bean-Alloc database V1.002",
    ";- This file was generated automatically at 01.02.2027 10:20:30",
    ";- It contains all peripherals visible on the CPU package (and some unvisible)",
    ";- For each peripheral list of supported beans based on bean's driver info",
    ";- List of peripherals in this list depends on the CPU database (and partially on driver "
    "info)",
    ";- Optionally it may contain also name of mode(s) used by the bean",
    ";- Unvisible peripheral - name starts with ` (apostrophe)",
    ";- CPU DB version: 1.5",
    "",
    "[Device]",
    "Device=#~none~#",
    "Bean=Tally",
    "Allocate=",
    "Bean=Notice",
    "Allocate=",
    "",
    "[Device]",
    "Device=PIN3",
    "Bean=Lamp",
    "Allocate=Chan=PIN3",
    "",
    "[Device]",
    "Device=TMR0",
    "Bean=Lamp",
    "Mode=Fast",
    "Allocate=Chan=TCH",
    "",
    "[Device]",
    "Device=UART",
    "Bean=Lamp",
    "Allocate=Chan=UART",
    "",
    "[Device]",
    "Device=`TCH",
    "Bean=Lamp",
    "Mode=Fast",
    "Allocate=Chan=TCH",
    "",
    "[_end_]",
};

inline std::string CdbPath(std::string_view cpu) {
    return ResolveUnderRoot(UserDataRoot(),
                            "CPUs\\" + std::string(cpu) + "\\" + std::string(cpu) + ".cdb");
}

} // namespace ds::test
