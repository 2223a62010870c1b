#pragma once
// What computing the allocation lists needs of the CPUs, the beans and the windows: each CPU
// bean's model queries, a trial instance of the bean whose drivers are read, the project's target
// CPU for trial allocations, compiler and interface look-ups, and the Errors window and message
// box. The bean manager's update run implements them; tests use fixture stand-ins.

#include "devices/device_feature_set.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The CPU bean of one listed CPU, as far as the allocation lists ask it.
class IAllocationCpu {
public:
    virtual ~IAllocationCpu();
    [[nodiscard]] virtual std::string GetDBVersion() const = 0;
    [[nodiscard]] virtual bool IsDevice(std::string_view name) const = 0;
    [[nodiscard]] virtual TDeviceFeatureSet GetDeviceFeatures(std::string_view name) const = 0;
    // The feed sources, without required features.
    [[nodiscard]] virtual std::vector<std::string>
    GetDeviceFathers(std::string_view name) const = 0;
    // Throws std::runtime_error when the model cannot answer.
    [[nodiscard]] virtual std::vector<std::string>
    GetDeviceClosure(std::string_view name) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    GetADChannelsInResultOrder(std::string_view name) const = 0;
    // Lines "NAME(ROLE)=ADDRESS".
    [[nodiscard]] virtual std::vector<std::string>
    GetDeviceSpecials(std::string_view name) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    GetDeviceCooperatives(std::string_view name) const = 0;
};

// What one question to the trial bean answered.
struct TTrialAnswer {
    // An item was set to its only candidate.
    bool Changed = false;
    // An item's value or first candidate is one of the devices.
    bool Touched = false;
};

// A trial instance of a bean, on which the devices of a peripheral are tried.
class ITrialBean {
public:
    virtual ~ITrialBean();
    // Puts the peripheral items back as the bean was made: a value one peripheral's trial set
    // for itself must not decide the next peripheral's allocation.
    virtual void RestoreItems() = 0;
    virtual void ResetItems() = 0;
    // Appends "property=value" texts of the items that the devices decide.
    virtual TTrialAnswer CollectDeviceAllocation(const std::vector<std::string>& devices,
                                                 bool allCandidates,
                                                 std::vector<std::string>& texts) = 0;
    // Re-evaluates the items quietly after an item was set to its only candidate.
    virtual void ReevaluateItems() = 0;
};

// A bean interface a driver declared ready for.
struct TReadyInterfaceInfo {
    std::string Name;
    // The bean types implementing it, in the order they are to be listed.
    std::vector<std::string> Implementors;
};

class IAllocationHost {
public:
    virtual ~IAllocationHost();
    // The project's target CPU for trial allocations; nullptr for none.
    virtual void SelectAllocationCpu(IAllocationCpu* cpu) = 0;
    // nullptr when the bean cannot be created.
    [[nodiscard]] virtual std::unique_ptr<ITrialBean> CreateTrialBean(std::string_view type) = 0;
    // The CPU types the compiler description serves, in the order they are to be taken (its
    // families last to first, each family's CPU types last to first); nullopt when there is no
    // such description.
    [[nodiscard]] virtual std::optional<std::vector<std::string>>
    CompilerCpus(std::string_view compiler) = 0;
    // The interface named by a readyINTERFACE line of the bean's driver, loaded; nullopt when no
    // interface file of that name exists.
    [[nodiscard]] virtual std::optional<TReadyInterfaceInfo>
    ResolveInterface(std::string_view bean, std::string_view text) = 0;
    // An Errors window entry under the group text.
    virtual void AddErrorEntry(std::uint32_t kindFlags, std::string_view group,
                               std::string_view text) = 0;
    // A message box of the style ERROR.
    virtual void ShowError(std::string_view text) = 0;
};

} // namespace ds
