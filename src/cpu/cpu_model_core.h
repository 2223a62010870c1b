#pragma once
// The data-driven CPU model's core: it owns the model data the CPU database loader fills and
// answers the model's device look-ups, queries, renames, hints and allocations from it. The CPU
// bean's model holds one and reaches the bean side (owner states, resource users, re-checks)
// through ICpuModelCoreHost.

#include "cpu/kind_index.h"
#include "devices/cpu_model_data.h"
#include "devices/device_register.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class IDeviceOwner;
class TTimerDevice;

// How the project initialises the pins no bean uses.
enum class TUnusedPinInit { None, Inputs, Outputs };

// What the model core asks of the CPU bean that holds it.
class ICpuModelCoreHost {
public:
    virtual ~ICpuModelCoreHost();
    // The state a bean reports for itself (0 for none).
    [[nodiscard]] virtual std::uint16_t OwnerState(IDeviceOwner& owner) const = 0;
    // The beans registered as users of the device name, as far as their items are still there.
    // The search may end at users of a second device name: callers tell none, one and several.
    [[nodiscard]] virtual std::vector<IDeviceOwner*>
    FindResourceUsers(std::string_view name) const = 0;
    // The bean still registered as user of the device name or of a name of its closure.
    [[nodiscard]] virtual IDeviceOwner* FindResourceUser(std::string_view name) const = 0;
    // The owner checks its settings again for the device (check kind 8); owners that are no
    // beans are passed over.
    virtual void RecheckSettings(IDeviceOwner& owner, std::string_view deviceName) = 0;
    // The bean's own part after the name index was rebuilt: cached lists and the CPU window.
    virtual void NamesRebuilt() = 0;
    // The bean's own parts of allocating and releasing (its registered resource items).
    virtual void ResourceUsed(std::string_view name, IDeviceOwner* owner) = 0;
    virtual void ResourceReleased(std::string_view name) = 0;
    virtual void AllResourcesReleased() = 0;
    // The CPU bean itself: reported owner clashes go to it, and it owns the device "CPU".
    [[nodiscard]] virtual IDeviceOwner* CpuOwner() = 0;
};

// A host without beans: every owner state 0, no registered users, nothing re-checked.
class TNullCpuModelCoreHost final : public ICpuModelCoreHost {
public:
    [[nodiscard]] std::uint16_t OwnerState(IDeviceOwner&) const override { return 0; }
    [[nodiscard]] std::vector<IDeviceOwner*> FindResourceUsers(std::string_view) const override {
        return {};
    }
    [[nodiscard]] IDeviceOwner* FindResourceUser(std::string_view) const override {
        return nullptr;
    }
    void RecheckSettings(IDeviceOwner&, std::string_view) override {}
    void NamesRebuilt() override {}
    void ResourceUsed(std::string_view, IDeviceOwner*) override {}
    void ResourceReleased(std::string_view) override {}
    void AllResourcesReleased() override {}
    [[nodiscard]] IDeviceOwner* CpuOwner() override { return nullptr; }
};

// A device's place in the model: group and index, both from 1.
struct TDevicePlace {
    std::uint16_t Group = 0;
    std::uint16_t Index = 0;
    friend bool operator==(const TDevicePlace&, const TDevicePlace&) = default;
};

class TCpuModelCore final {
public:
    // The most pairs the name index holds.
    static constexpr std::size_t MaxNameIndex = 8192;
    // The usage state of a device used by several beans, or by a user without a bean.
    static constexpr std::uint16_t SharedState = 6;

    explicit TCpuModelCore(ICpuModelCoreHost& host);
    ~TCpuModelCore();
    TCpuModelCore(const TCpuModelCore&) = delete;
    TCpuModelCore& operator=(const TCpuModelCore&) = delete;

    [[nodiscard]] TCpuModelData& Data() noexcept { return *m_data; }
    [[nodiscard]] const TCpuModelData& Data() const noexcept { return *m_data; }
    [[nodiscard]] bool IsLoaded() const noexcept { return m_data->Loaded; }
    [[nodiscard]] TKindIndex& KindIndex() noexcept { return m_kindIndex; }
    [[nodiscard]] const TKindIndex& KindIndex() const noexcept { return m_kindIndex; }

    // After the loader filled the data: takes its kind records, clears the user's hint marks
    // and builds the name index anew.
    void ModelLoaded();
    // Reads a model of names and hints only (no device objects); false on any error.
    [[nodiscard]] bool LoadNameTables(const std::vector<std::string>& lines, int& cursor);
    // Throws "internal error in allocated binTree size" when the names outgrew the index
    // allocated at its first build.
    void BuildNameIndex();
    // Frees every device group, the name index (its capacity too), the dependency records and
    // the aliases; the model is then unloaded. The kind index stays: a load records its groups
    // again in the same places.
    void FreeModel();

    // Look-ups by current name, byte-wise and with case; nullopt when absent or not loaded.
    [[nodiscard]] std::optional<TDevicePlace> FindDeviceName(std::string_view name) const;
    [[nodiscard]] std::optional<TDevicePlace> LocateDevice(std::string_view name) const;
    // Only a place that holds a device object.
    [[nodiscard]] TDevHierarchy* LocateExistingDevice(std::string_view name) const;
    [[nodiscard]] std::optional<TDevicePlace> FindDeviceByDefaultName(std::string_view name) const;
    [[nodiscard]] std::string CurrentName(TDevicePlace place) const;
    [[nodiscard]] std::uint16_t GetPinCount() const;
    [[nodiscard]] bool IsDevice(std::string_view name) const;

    // The loaded variant; the CPU bean's own CPU name while no model is loaded.
    [[nodiscard]] std::string GetVariantName(std::string_view cpuName) const;
    [[nodiscard]] std::string GetDBVersion() const { return m_data->Values.DatabaseVersion; }
    [[nodiscard]] TPackageParams GetCpuParams() const { return m_data->Values.Package; }
    // The model's variants; before a load those the catalogue saved for the CPU type (the
    // installed CPU's description first, then the built-in one); nullopt when none gives any.
    [[nodiscard]] std::optional<std::vector<std::string>>
    GetVariantList(std::string_view cpuType) const;

    // The names of the devices matching required and none of forbidden, visiting the groups of
    // the kind index (all groups when it yields none); with a filter only devices having a
    // special register of that name. states, when given, receives one usage state per name.
    [[nodiscard]] std::vector<std::string> FindDevicesEx(const TDeviceFeatureSet& required,
                                                         const TDeviceFeatureSet& forbidden,
                                                         std::vector<std::uint16_t>* states,
                                                         std::string_view filter) const;
    [[nodiscard]] std::vector<std::string>
    GetDeviceMembers(std::string_view name, const TDeviceFeatureSet& required,
                     std::vector<std::uint16_t>* states, const TDeviceFeatureSet& forbidden) const;
    [[nodiscard]] TDeviceFeatureSet GetDeviceFeatures(std::string_view name) const;
    [[nodiscard]] std::string GetDeviceFather(std::string_view name,
                                              const TDeviceFeatureSet& query) const;
    [[nodiscard]] std::vector<std::string> GetDeviceFathers(std::string_view name,
                                                            const TDeviceFeatureSet& query) const;
    // The owner found by the device's source search, and the usage state; nullptr and 0 for an
    // unknown or free device.
    [[nodiscard]] IDeviceOwner* GetDeviceOwner(std::string_view name, std::uint16_t& state) const;
    // The owner GetDeviceOwner answers, without working out its state.
    [[nodiscard]] IDeviceOwner* OwnerOfDevice(std::string_view name) const;

    // The usage state the CPU views show: the owner's, a member's for a device shared by one
    // bean's parts, and for a free port pin that the project initialises 40 (input) or 41
    // (output).
    [[nodiscard]] std::uint16_t GetDeviceUsageState(std::string_view name,
                                                    TUnusedPinInit unusedPins) const;
    // Devices shown to the user: "VIS" and not "INTERN".
    [[nodiscard]] std::vector<std::string> GetVisibleDevices() const;
    // The register address of the part having the features plus the register base; -1 for none.
    [[nodiscard]] std::int64_t GetDeviceFeatureValue(std::string_view name,
                                                     const TDeviceFeatureSet& query,
                                                     TDeviceFeatureSet& partSet) const;
    // The same as a 32-bit address with the part's validity mask; throws a range error for
    // values that do not fit 32 bits. -1, mask 0 and the empty set for an unknown device.
    [[nodiscard]] std::int32_t GetDeviceFeatureAddress(std::string_view name,
                                                       const TDeviceFeatureSet& query,
                                                       std::int32_t& mask,
                                                       TDeviceFeatureSet& partSet) const;
    // The name of that part; empty for pins and unknown devices.
    [[nodiscard]] std::string GetDeviceFeatureText(std::string_view name,
                                                   const TDeviceFeatureSet& query) const;
    [[nodiscard]] std::optional<std::vector<std::string>>
    GetDeviceSettings(std::string_view name) const;
    [[nodiscard]] std::string GetDeviceCooperative(std::string_view name,
                                                   const TDeviceFeatureSet& required,
                                                   const TDeviceFeatureSet& forbidden) const;
    [[nodiscard]] std::vector<std::string>
    GetDeviceCooperatives(std::string_view name, const TDeviceFeatureSet& required,
                          const TDeviceFeatureSet& forbidden) const;
    // For a pin its number in the package (its bit in its port is not this number); for a port
    // (the ports' group, or a wide port) the register base plus its first register's address;
    // -1 otherwise and for unknown names. The CPU bean answers the same.
    [[nodiscard]] std::int64_t GetDeviceNumber(std::string_view name) const;
    // The pin's bit in its port; -1 for any other device and unknown names.
    [[nodiscard]] int GetPinPortBit(std::string_view name) const;
    // The registers of a module device (a register group); nullopt for any other device.
    [[nodiscard]] std::optional<std::vector<TDeviceRegister>>
    GetPeripheralModuleInfo(std::string_view name) const;
    // The register names of a device with a register table of its own (a universal device, timed
    // or not, or a DMA-like register group), in table order and without the nameless ones that
    // do not exist; nullopt for any other device (an analog comparator's registers belong to its
    // pins' use, not to a table of its own).
    [[nodiscard]] std::optional<std::vector<std::string>>
    GetDeviceRegisterTable(std::string_view name) const;
    // The special registers as lines "NAME(ROLE)=ADDRESS", the address relocated by the register
    // base unless it is -1 or an interrupt vector address; the Ex form appends ":" and the
    // validity mask. Empty for unknown names.
    [[nodiscard]] std::vector<std::string> GetDeviceSpecials(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> GetDeviceSpecialsEx(std::string_view name) const;
    // The package pin numbers of the device, ended by 0.
    [[nodiscard]] std::vector<std::uint16_t> GetDevicePinNumbers(std::string_view name) const;
    // The bean the pin's source search finds; nullptr for no pin or a free one.
    [[nodiscard]] IDeviceOwner* GetPinSource(int pin) const;

    // The 0-based place of the pin among the A/D result register's channels; -1 when none.
    [[nodiscard]] int GetADChannelIndex(std::string_view adRegister, std::string_view pin) const;
    // The input number of the pin among the counter's external clock inputs; -1 when none.
    [[nodiscard]] int GetTimerChannelIndex(std::string_view counter, std::string_view pin) const;
    // Carries the user's names over from the other CPU's model (typically the project's previous
    // CPU): each device whose database name the other resolves takes that name and its hint.
    // The carried names are found after the next NameBuild.
    void CPURename(const TCpuModelCore& other);

    [[nodiscard]] std::string GetPinName(int pin) const;
    [[nodiscard]] std::uint16_t GetPinNumber(std::string_view name) const;
    // (-1, -1) for no pin.
    [[nodiscard]] std::pair<int, int> GetPinPosition(int pin) const;

    // The name index is not sorted again here; NameBuild follows a round of renames.
    void NameSet(std::string_view name, std::string_view newName);
    void NameBuild();
    void NameDefault();
    [[nodiscard]] std::string GetDeviceHint(std::string_view name) const;
    void HintSet(std::string_view name, std::string_view hint);
    [[nodiscard]] bool IsHintChanged(TDevicePlace place) const;
    // The saved model state's part: the name and, when it differs from the stored one, the
    // hint of the device at the place, marked as the user's when markHint is set. A place
    // outside the tables is ignored. The name index is not sorted again here.
    void SetNameAndHintAt(TDevicePlace place, std::string_view name, std::string_view hint,
                          bool markHint);
    [[nodiscard]] std::string GetDeviceDefaultName(std::string_view name) const;
    // The device's current name when name is a current name, else that of the first device
    // (outside interrupt and register groups) whose database name it is; empty when none.
    [[nodiscard]] std::string ResolveDeviceName(std::string_view name) const;

    // Allocates the device for the owner: counts the use up through its fathers and the devices
    // tied to it, keeps the first owner and has every bean on a shared device check again.
    // Unknown names are ignored.
    void ResourceUse(std::string_view name, IDeviceOwner* owner);
    // Undoes one allocation; the bean still registered as user becomes the owner again.
    void ResourceRelease(std::string_view name);
    // Frees every device and gives the device "CPU", when there is one, back to the CPU bean.
    void ResourceAllRelease();
    [[nodiscard]] bool IsDeviceShared(std::string_view name) const;
    // The model's part of using a counter's channels with a device: the counter's free-running
    // channels that are not tied to the device are used for the owner too; releasing gives each
    // still used channel back to the bean still registered.
    void UseCounterChannels(std::string_view name, IDeviceOwner* owner);
    void ReleaseCounterChannels(std::string_view name);
    // Counts a use (or a release) of every device tied by a dependency record to the device of
    // this database name; no owner is set on them.
    void UseDependentDevices(std::string_view defaultName);
    void ReleaseDependentDevices(std::string_view defaultName);
    // The current names of the devices tied to the device; duplicates stay.
    [[nodiscard]] std::vector<std::string> GetDependentDevices(std::string_view name) const;
    // The dependent devices, the members, the device itself, then every feed source of those not
    // listed yet, from the last to the first.
    [[nodiscard]] std::vector<std::string> GetDeviceClosure(std::string_view name) const;
    // The one device of "PRIORITY", through which the database describes the CPU's interrupt
    // priorities. Throws when the CPU has none or several.
    [[nodiscard]] std::string GetGlobalPriorityDevice() const;
    // The only member matching the sets; empty when there are none or several.
    [[nodiscard]] std::string GetSingleDeviceMember(std::string_view name,
                                                    const TDeviceFeatureSet& required,
                                                    const TDeviceFeatureSet& forbidden) const;
    // The members matching the sets, else the cooperatives matching them; empty when neither.
    [[nodiscard]] std::vector<std::string>
    GetRelatedDevices(std::string_view name, const TDeviceFeatureSet& required,
                      const TDeviceFeatureSet& forbidden) const;
    // A device that is no interrupt vector: of "INTERRUPT" and "ISPIN" it has not exactly
    // "INTERRUPT". False for unknown names.
    [[nodiscard]] bool IsNonVectorDevice(std::string_view name) const;
    // Some member of the device is owned by a bean other than this one.
    [[nodiscard]] bool IsDeviceUsedByOther(std::string_view name, const IDeviceOwner* bean) const;
    // The package numbers of the pins of each supply kind ("VCC", "GND", "NIC", "OTHER", in
    // this order), last pin first, for the project's other connections.
    [[nodiscard]] std::array<std::vector<std::uint16_t>, 4> GetSupplyPinNumbers() const;
    // True when every ";"-separated group of ","-separated names has a device without owner.
    [[nodiscard]] bool HasFreeDeviceInEachGroup(std::string_view specification) const;

    // Set by renames, hints and allocations; the project then needs saving.
    bool Changed = false;
    // Added to the register addresses the model reports.
    std::uint16_t RegBase = 0;
    // Cleared, no allocation reaches the devices tied to the allocated one.
    bool PropagateDependencies = true;

private:
    [[nodiscard]] std::uint16_t FullState(const TDevHierarchy& device, std::string_view name) const;
    // The state of a device used more than once whose registered users are not exactly one:
    // when nobody claims it by name (a port), that of the one owner of all its used members; 6
    // when several share it.
    [[nodiscard]] std::uint16_t SharedDeviceState(const TDevHierarchy& device,
                                                  const std::vector<IDeviceOwner*>& users) const;
    [[nodiscard]] std::uint16_t MemberState(const TDevHierarchy& device) const;
    [[nodiscard]] std::string& NameAt(TDevicePlace place);
    [[nodiscard]] const std::string& NameAt(TDevicePlace place) const;
    void AppendMatches(std::uint16_t group, const TDeviceFeatureSet& required,
                       const TDeviceFeatureSet& forbidden, std::vector<std::uint16_t>* states,
                       std::string_view filter, std::vector<std::string>& names) const;

    // The counter that feeds the device; nullptr when none.
    [[nodiscard]] const TTimerDevice* CounterAbove(std::string_view name) const;
    void ChangeDependentDevices(std::string_view defaultName, bool use);
    void RecheckSharedDevice(std::string_view name, IDeviceOwner* owner, IDeviceOwner* source);

    ICpuModelCoreHost& m_host;
    // Set while dependent devices are changed, so the propagation never enters itself.
    bool m_dependencyGuard = false;
    std::unique_ptr<TCpuModelData> m_data;
    TKindIndex m_kindIndex;
    // Every device under its name as of the last build, sorted by that name: a rename takes
    // effect at the next build, and until then the old name still finds its device however
    // many renames came between.
    std::vector<std::pair<std::string, TDevicePlace>> m_nameIndex;
    // Pairs allocated at the first build after a load.
    std::size_t m_nameIndexCapacity = 0;
    // One mark per device: the user set its hint, so the model state saves it.
    std::vector<std::vector<std::uint8_t>> m_hintChanged;
};

} // namespace ds
