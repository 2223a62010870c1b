#pragma once
// The sample chip with a memory layout of its own, for the memory map and the CPU browsers: an
// address space of 128 KB split into a DATA space (I/O, RAM, external range) and a CODE space
// (FLASH, EEPROM) at 0x10000, address items in both, and the opened items recorded; besides the
// sample chip's clock tree (its system prescaler and what it feeds) two DMA channels and an
// analog comparator. Tests change the public fields; secondStart 0 makes it a CPU of one space.

#include "cpu/sample_cpu_fixture.h"
#include "devices/device_feature_set.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds::test {

class TTwoSpaceCpu final : public tCPUUniversal_GDN {
public:
    // Made by TCPUUniversal::Create.
    TTwoSpaceCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}

    std::vector<TMemoryDef> space{TMemoryDef(0, 0x20000, 8, 0, {})};
    std::vector<TMemoryDef> areas{
        TMemoryDef(0x0000, 0x100, 8, MemoryKind::Io, {}),
        TMemoryDef(0x0100, 0x1000, 8, MemoryKind::Ram, {}),
        TMemoryDef(0x8000, 0x8000, 8, MemoryKind::External, {}),
        TMemoryDef(0x10000, 0x8000, 8, MemoryKind::Flash, {}),
        TMemoryDef(0x18000, 0x400, 8, MemoryKind::Eeprom, {}),
    };
    // The address items of the first space, and of the second (already moved down to 0).
    std::vector<TMemoryDef> firstUsers{
        TMemoryDef(0x0200, 0x400, 1, MemoryKind::Ram, "\rUsed by item \"Buffer\""),
    };
    std::vector<TMemoryDef> secondUsers{
        TMemoryDef(0x1000, 0x2000, 1, MemoryKind::Flash, "\rUsed by item \"Table\""),
    };
    std::int32_t secondStart = 0x10000;
    std::vector<std::string> dmaChannels{"DMA0", "DMA1"};
    std::vector<std::string> comparators{"ACMP0"};
    // ShowMemoryUser's calls: (address, kind).
    std::vector<std::pair<std::int64_t, std::uint16_t>> shownUsers;
    // Whether the Errors window showed what was reported, at each variant chosen.
    std::vector<bool> errorsShownWhileSelecting;

    [[nodiscard]] bool SelectVariant(std::string_view name) override {
        errorsShownWhileSelecting.push_back(Owner() != nullptr &&
                                            Owner()->ErrorReport().DisplayEnabled());
        return tCPUUniversal_GDN::SelectVariant(name);
    }

    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override {
        return space;
    }
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetMemoryMap() const override {
        return areas;
    }
    [[nodiscard]] std::optional<std::vector<TMemoryDef>>
    GetMemoryUsers(bool translated) const override {
        const std::vector<TMemoryDef>& users = translated ? secondUsers : firstUsers;
        if (users.empty()) {
            return std::nullopt;
        }
        return users;
    }
    [[nodiscard]] std::int32_t SecondSpaceStart() const override { return secondStart; }
    // The spaces' names of a CPU bean that does not name them.
    [[nodiscard]] std::string FirstSpaceName() const override { return "DATA"; }
    [[nodiscard]] std::string SecondSpaceName() const override { return "CODE"; }
    using tCPUUniversal_GDN::FindDevices;
    [[nodiscard]] TNewList FindDevices(const TDeviceFeatureSet& required,
                                       const TDeviceFeatureSet& forbidden,
                                       std::vector<std::uint16_t>* states) const override {
        if (HasFeature(required, "DMA")) {
            return dmaChannels;
        }
        if (HasFeature(required, "ACOMP")) {
            return comparators;
        }
        return tCPUUniversal_GDN::FindDevices(required, forbidden, states);
    }
    void ShowMemoryUser(std::int64_t address, std::uint16_t kind) override {
        shownUsers.emplace_back(address, kind);
    }
};

// The fixture with its model loaded (the sample chip's files must be installed); nullptr,
// reported on the test, when it cannot be made.
[[nodiscard]] inline std::unique_ptr<TTwoSpaceCpu> MakeTwoSpaceCpu(TKS_Sts& status) {
    auto cpu = TCPUUniversal::Create<TTwoSpaceCpu>(FindCpuModelIndex("Davez"), &status);
    std::string reason;
    if (cpu == nullptr || !cpu->InitModel(reason)) {
        ADD_FAILURE() << "no two-space CPU: " << reason;
        return nullptr;
    }
    return cpu;
}

} // namespace ds::test
