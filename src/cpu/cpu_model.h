#pragma once
// TCpuModel: the data-driven CPU bean. It owns the model core (and through it the model data the
// CPU database loader fills) and answers the CPU model interface from the device tables: device
// look-ups, queries, names and hints, allocations, the identity of the variant and the clock
// figures of the database. The loader's classes derive from it.

#include "cpu/cpu_bean.h"
#include "cpu/cpu_model_core.h"
#include "cpu/i_model_variant_select.h"
#include "cpu/i_speed_clock_texts.h"
#include "cpu/model_clocks.h"
#include "cpu/timing_build.h"
#include "devices/universal_model.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TDevHierarchy;
class TPrescalerDevice;

class TCpuModel : public TCpu, public ICpuModelCoreHost {
public:
    ~TCpuModel() override;

    [[nodiscard]] TCpuModelCore& Core() { return m_core; }
    [[nodiscard]] const TCpuModelCore& Core() const { return m_core; }
    [[nodiscard]] TCpuModelData& Data() { return m_core.Data(); }
    [[nodiscard]] const TCpuModelData& Data() const { return m_core.Data(); }

    using TCpu::FindDevices;
    using TCpu::FindResourceUser;
    using TCpu::GetCpuParams;
    using TCpu::GetDeviceFather;
    using TCpu::GetDeviceFathers;
    using TCpu::GetDeviceFeatures;
    using TCpu::GetDeviceMembers;
    using TCpu::GetDeviceOwner;
    using TCpu::GetPinName;
    using TCpu::ResolveDeviceName;
    using TCpu::ResourceUse;

    // --- the CPU model interface ------------------------------------------------------------
    [[nodiscard]] std::string GetDBVersion() const override;
    [[nodiscard]] std::uint16_t GetPinCount() const override { return m_core.GetPinCount(); }
    void ResourceAllRelease() override;
    void ResourceUse(std::string_view name, TComp* owner) override;
    void ResourceRelease(std::string_view name) override;
    [[nodiscard]] TNewList FindDevicesEx(const TDeviceFeatureSet& required,
                                         const TDeviceFeatureSet& forbidden,
                                         std::vector<std::uint16_t>* states,
                                         std::string_view filter) const override;
    [[nodiscard]] TNewList FindDevices(const TDeviceFeatureSet& required,
                                       const TDeviceFeatureSet& forbidden,
                                       std::vector<std::uint16_t>* states) const override;
    [[nodiscard]] bool IsDeviceShared(std::string_view name) const override;
    // Information lines of serial channels, one per key; nullopt for no keys or no device.
    [[nodiscard]] TNewList GetDeviceInfo(std::string_view name,
                                         const std::vector<std::string>& keys) const override;
    [[nodiscard]] TNewList GetDeviceMembers(std::string_view name,
                                            const TDeviceFeatureSet& required,
                                            std::vector<std::uint16_t>* states,
                                            const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] std::int64_t GetDeviceNumber(std::string_view name) const override;
    [[nodiscard]] int GetPinPortBit(std::string_view name) const override;
    [[nodiscard]] int GetADChannelIndex(std::string_view adRegister,
                                        std::string_view pin) const override;
    [[nodiscard]] int GetTimerChannelIndex(std::string_view counter,
                                           std::string_view pin) const override;
    void NameSet(std::string_view name, std::string_view newName) override;
    void NameBuild() override;
    [[nodiscard]] std::string GetDeviceHint(std::string_view name) const override;
    void HintSet(std::string_view name, std::string_view hint) override;
    [[nodiscard]] std::string GetPinName(int pin) const override;
    void GetPinPosition(int pin, std::int32_t& x, std::int32_t& y) const override;
    [[nodiscard]] int GetPinNumber(std::string_view name) const override;
    [[nodiscard]] TPrjNode* GetPinSource(int pin) const override;
    [[nodiscard]] TComp* GetDeviceOwner(std::string_view name, std::uint16_t& state) const override;
    [[nodiscard]] TComp* OwnerOfDevice(std::string_view name) const override;
    void GetDevicePinNumbers(std::string_view name,
                             std::vector<std::uint16_t>& numbers) const override;
    void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const override;
    [[nodiscard]] std::string GetDeviceDefaultName(std::string_view name) const override;
    [[nodiscard]] std::int64_t GetDeviceFeatureValue(std::string_view name,
                                                     const TDeviceFeatureSet& query,
                                                     TDeviceFeatureSet& partSet) const override;
    void GetDeviceFeatureText(std::string_view name, const TDeviceFeatureSet& query,
                              std::string& text) const override;
    void GetDeviceFather(std::string_view name, const TDeviceFeatureSet& query,
                         std::string& father) const override;
    [[nodiscard]] TNewList GetDeviceFathers(std::string_view name,
                                            const TDeviceFeatureSet& query) const override;
    void GetDeviceCooperative(std::string_view name, const TDeviceFeatureSet& required,
                              std::string& cooperative,
                              const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] TNewList GetDeviceCooperatives(std::string_view name,
                                                 const TDeviceFeatureSet& required,
                                                 const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] TNewList GetDependentDevices(std::string_view name) const override;
    [[nodiscard]] double GetXtalMin() const override { return Data().Values.XtalMin; }
    [[nodiscard]] double GetXtalMax() const override { return Data().Values.XtalMax; }
    [[nodiscard]] double GetLowXtalMin() const override { return Data().Values.LowXtalMin; }
    [[nodiscard]] double GetLowXtalMax() const override { return Data().Values.LowXtalMax; }
    [[nodiscard]] double GetXtal() const override { return Data().Xtal; }
    // A value of 0 or less keeps the crystal the model has: the bean's load asks with 0 once its
    // crystal item is settled, and a crystal of 0 MHz would zero every clock.
    void ClockMainSet(double mhz) override;
    [[nodiscard]] double GetReferenceClockHz() const override {
        return m_clocks.GetReferenceClockHz();
    }
    [[nodiscard]] double GetTickClock() const override { return m_clocks.GetTickClock(); }
    [[nodiscard]] double GetClock() const override { return m_clocks.GetClock(); }
    [[nodiscard]] std::vector<std::string> GetClockSources() const override;
    void ClockSystemPrescalerSet(int index) override { m_clocks.ClockSystemPrescalerSet(index); }
    // Gives each speed mode a default clock source among the model's sources.
    void ClockSystemPrescalerDefault();
    [[nodiscard]] bool IsPLLUsed() const override { return m_clocks.IsPLLUsed(); }
    [[nodiscard]] double GetSystemClock() const override { return m_clocks.GetSystemClock(); }
    [[nodiscard]] bool ClockPLLSet(double frequency, double tolerance) override {
        return m_clocks.ClockPLLSet(frequency, tolerance);
    }
    [[nodiscard]] TPllSettings GetPLLSettings() const override { return m_clocks.GetPLLSettings(); }
    [[nodiscard]] double GetLowClock() const override { return Data().LowClock; }
    // 0 means the CPU runs without a low-power clock.
    void ClockLowSet(double khz) override { m_clocks.ClockLowSet(khz); }
    [[nodiscard]] double GetOnChipROM() const override;
    [[nodiscard]] double GetOnChipRAM() const override;
    [[nodiscard]] double GetOnChipOTP() const override;
    [[nodiscard]] double GetOnChipFLASH() const override;
    [[nodiscard]] double GetOnChipEPROM() const override;
    void GetMemorySizes(TMemorySizes& sizes) const override;
    void SetMemorySizes(const TMemorySizes& sizes) override;
    void GetVariantRanges(std::array<std::int32_t, 4>& ranges) const override {
        ranges = m_clocks.GetVariantRanges();
    }
    void GetSupplyVoltageRange(float& lowest, float& highest) const override;
    // Remembers the name as the requested variant.
    [[nodiscard]] bool SelectVariant(std::string_view name) override;
    [[nodiscard]] std::string GetVariantName() const override;
    void GetCpuParams(TPackageParams& params) const override { params = Data().Values.Package; }
    [[nodiscard]] std::vector<std::string> GetVariantList() const override;
    // The address space, the memory map and the two spaces as the variant's database record
    // states them; none (and the base's names) without its "memoryMap" block.
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetAddressSpace() const override;
    [[nodiscard]] std::optional<std::vector<TMemoryDef>> GetMemoryMap() const override;
    [[nodiscard]] std::int32_t SecondSpaceStart() const override;
    [[nodiscard]] std::string FirstSpaceName() const override;
    [[nodiscard]] std::string SecondSpaceName() const override;
    // Timing requests, their common solution and the foreign clocks: see TTimingBuild.
    bool TimingAdvancedSet(std::string_view name, TInspItem* item,
                           TTimingRequest& request) override {
        return m_timing.TimingAdvancedSet(name, item, request);
    }
    bool TimingBuild() override { return m_timing.TimingBuild(); }
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateDeviceTiming(std::string_view, const TDeviceFeatureSet&, std::int64_t, std::int64_t,
                         std::int64_t, std::int64_t, double) override;
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateDeviceTimingEx(std::string_view, const TDeviceFeatureSet&,
                           const std::array<std::int64_t, 7>&) override;
    bool GetTimingSolution(std::string_view name, std::int64_t& prescaler, std::int64_t& count,
                           double& ratio, double& achieved) override {
        return m_timing.GetTimingSolution(name, prescaler, count, ratio, achieved);
    }
    bool GetTimingResult(std::string_view name, TTimingRequest& request) override {
        return m_timing.GetTimingResult(name, request);
    }
    void GetDeviceClockSourceName(std::string_view name, std::string& text) const override {
        text = m_clocks.GetDeviceClockSourceName(name);
    }
    bool GetDeviceFrequency(std::string_view name, TDeviceFrequency& values) const override {
        const std::optional<TDeviceFrequency> found = m_clocks.GetDeviceFrequency(name);
        if (found) {
            values = *found;
        }
        return found.has_value();
    }
    bool TimingHookA(int, int) override { return false; }
    bool TimingHookB(int, std::string_view, int, int, int) override { return false; }
    bool ForeignClockSet(std::string_view clockDevice, std::string_view userDevice,
                         std::int32_t ratio, std::int32_t prescaler) override {
        return m_timing.ForeignClockSet(clockDevice, userDevice, ratio, prescaler);
    }
    void ForeignClockRelease(std::string_view clockDevice, std::string_view userDevice) override {
        m_timing.ForeignClockRelease(clockDevice, userDevice);
    }
    [[nodiscard]] bool IsDevice(std::string_view name) const override {
        return m_core.IsDevice(name);
    }
    [[nodiscard]] TRangeTable GetInterruptPriorityRanges(std::string_view name) const override;
    [[nodiscard]] TRangeTable GetDeviceValueRanges(std::string_view name,
                                                   std::vector<std::string>* list,
                                                   std::string_view target) const override;
    void GetDeviceClockSource(std::string_view name, std::string& source,
                              bool& shared) const override;
    // False, with nothing changed, for a value outside the unsigned 32-bit range.
    bool PrescalerSet(std::string_view name, TComp* reporter, std::int64_t value) override;
    bool PrescalerJoinSet(std::string_view selected, std::string_view select,
                          std::string_view join) override {
        return m_clocks.PrescalerJoinSet(selected, select, join);
    }
    bool PrescalerJoinClear(std::string_view select, std::string_view join) override {
        return m_clocks.PrescalerJoinClear(select, join);
    }
    void CPURename(const TCpu& other) override;
    void ResolveDeviceName(std::string_view name, std::string& resolved) const override {
        resolved = m_core.ResolveDeviceName(name);
    }
    [[nodiscard]] TNewList GetDeviceSettings(std::string_view name) const override {
        return m_core.GetDeviceSettings(name);
    }
    bool GetDeviceRegisterTable(std::string_view name, TDeviceRegisterTable& table) const override;
    // Lines "Name(Role)=value", the address relocated by the register base except the vector
    // addresses; nullopt for an unknown device.
    [[nodiscard]] TNewList GetDeviceSpecials(std::string_view name) const override;
    [[nodiscard]] TNewList GetDeviceSpecialsEx(std::string_view name) const override;
    // The control register lists, sorted; empty without a loaded register group.
    [[nodiscard]] TNewList GetRegisterList() const override;
    [[nodiscard]] TNewList GetRegisterListEx() const override;
    [[nodiscard]] std::int32_t GetDeviceFeatureAddress(std::string_view name,
                                                       const TDeviceFeatureSet& query,
                                                       std::int32_t& mask,
                                                       TDeviceFeatureSet& partSet) const override {
        return m_core.GetDeviceFeatureAddress(name, query, mask, partSet);
    }
    [[nodiscard]] TNewList GetResourceList() const override;
    [[nodiscard]] TNewList GetResourceListEx() const override;
    [[nodiscard]] TNewList GetRegisterBitList() const override;
    void NameDefault() override { m_core.NameDefault(); }
    bool GetPeripheralModuleInfo(std::string_view name,
                                 std::vector<TDeviceRegister>& bunch) const override;
    bool ExecuteAction(std::string_view action, std::string_view name, const TActionParams* params,
                       TComp* owner) override;
    // With withChannels the counter's free-running channels are taken or given back as well.
    void UseCounterChannels(std::string_view name, TComp* owner, bool flag,
                            bool withChannels) override;
    void ReleaseCounterChannels(std::string_view name, TComp* owner, bool withChannels) override;
    [[nodiscard]] std::vector<std::string> GetDeviceClosure(std::string_view name) const override {
        return m_core.GetDeviceClosure(name);
    }
    [[nodiscard]] int GetDeviceUsageState(std::string_view name) const override;
    [[nodiscard]] std::string
    GetSingleDeviceMember(std::string_view device, const TDeviceFeatureSet& required,
                          const TDeviceFeatureSet& forbidden) const override {
        return m_core.GetSingleDeviceMember(device, required, forbidden);
    }
    [[nodiscard]] TNewList GetRelatedDevices(std::string_view device,
                                             const TDeviceFeatureSet& required,
                                             const TDeviceFeatureSet& forbidden) const override;
    [[nodiscard]] bool IsNonVectorDevice(std::string_view name) const override {
        return m_core.IsNonVectorDevice(name);
    }
    // The project's register base relocates the model's register addresses.
    void SetRegBase(std::uint16_t base) override {
        TCpu::SetRegBase(base);
        m_core.RegBase = base;
    }
    // The supply pins as the model's pin tables list them.
    void MarkSupplyPins() override;

    // The model state of the project: variant, clocks, renamed and hinted devices.
    bool LoadModelState(const TLines& lines, int& cursor) override;
    bool LoadModelStateFromStorage(TAbstractStorage& storage) override;
    bool SaveModelState(TLines& lines) const override;
    bool SaveModelStateToStorage(TAbstractStorage& storage) const override;

    // --- operations of the data-driven model --------------------------------------------------
    void BuildNameIndex() { m_core.BuildNameIndex(); }
    // Frees the device tables and the name index; the kind index stays (see the core).
    void FreeModel() { m_core.FreeModel(); }
    void GetDefaultNameText(std::string_view name, std::string& text) const {
        text = GetDeviceDefaultName(name);
    }
    void UseDependentDevices(std::string_view defaultName, TComp*) {
        m_core.UseDependentDevices(defaultName);
    }
    void ReleaseDependentDevices(std::string_view defaultName) {
        m_core.ReleaseDependentDevices(defaultName);
    }
    [[nodiscard]] double PLLDeviation(int multiplier, int divider, double wanted) const {
        return m_clocks.PLLDeviation(multiplier, divider, wanted);
    }
    [[nodiscard]] TModelClocks& Clocks() { return m_clocks; }
    void AddKindGroup(const TDeviceFeatureSet& kinds, std::uint16_t group) {
        m_core.KindIndex().AddKindGroup(kinds, group);
    }
    void StartKindSearch(const TDeviceFeatureSet& kinds) {
        m_core.KindIndex().StartKindSearch(kinds);
    }
    [[nodiscard]] int NextKindGroup() { return m_core.KindIndex().NextKindGroup(); }
    [[nodiscard]] bool LoadNameTables(const std::vector<std::string>& lines, int& cursor) {
        return m_core.LoadNameTables(lines, cursor);
    }
    // (0, 0) when no device has the database name.
    void FindDeviceByDefaultName(std::string_view name, std::uint16_t& group,
                                 std::uint16_t& index) const;

    // --- ICpuModelCoreHost ----------------------------------------------------------------------
    [[nodiscard]] std::uint16_t OwnerState(IDeviceOwner& owner) const override;
    [[nodiscard]] std::vector<IDeviceOwner*>
    FindResourceUsers(std::string_view name) const override;
    [[nodiscard]] IDeviceOwner* FindResourceUser(std::string_view name) const override;
    void RecheckSettings(IDeviceOwner& owner, std::string_view deviceName) override;
    void NamesRebuilt() override { TCpu::NameBuild(); }
    void ResourceUsed(std::string_view name, IDeviceOwner* owner) override;
    void ResourceReleased(std::string_view name) override;
    void AllResourcesReleased() override;
    [[nodiscard]] IDeviceOwner* CpuOwner() override { return &DeviceOwner(); }

    // What the database loader asks of the model.
    [[nodiscard]] ICpuModelHost& LoaderHost() { return m_loaderHost; }

protected:
    TCpuModel(int kindIndex, TKS_Sts* owner);
    // After the loader filled the model data: the kind index and the name index.
    void ModelDataLoaded() { m_core.ModelLoaded(); }

private:
    // For each choice of a selecting prescaler, the current name of the first prescaler, depth
    // first from the choice, that has a prescaler named target (any letter case) as a member.
    [[nodiscard]] std::vector<std::string> SelectionsLeadingTo(const TPrescalerDevice& selecting,
                                                               std::string_view target) const;
    // Nullptr when none is found. Throws "Prescaler members of \"NAME\" nested too deeply" past
    // 64 levels.
    [[nodiscard]] const TDevHierarchy*
    FindPrescalerFeeding(const TDevHierarchy& device, std::string_view target, int depth) const;
    // False, with an error for the CPU bean, when the prescaler refuses the value.
    bool RunPrescalerAction(std::string_view name, const TActionParams* params, TComp* owner);

    class TLoaderHost final : public ICpuModelHost {
    public:
        explicit TLoaderHost(TCpuModel& model) : m_model(model) {}
        [[nodiscard]] double GetSystemClock() const override { return m_model.GetSystemClock(); }
        // A database whose PLL has no candidate for the target keeps its own setting.
        void ClockPLLSet(double target, double tolerance) override {
            (void)m_model.ClockPLLSet(target, tolerance);
        }
        void ClockSystemPrescalerDefault() override { m_model.ClockSystemPrescalerDefault(); }
        void NameBuild() override { m_model.NameBuild(); }

    private:
        TCpuModel& m_model;
    };

    // The speed modes' clock-source texts of the bean's items.
    class TSpeedTexts final : public ISpeedClockTexts {
    public:
        explicit TSpeedTexts(TCpu& cpu) : m_cpu(cpu) {}
        [[nodiscard]] std::string GetSpeedClockText(int mode) const override {
            return m_cpu.GetSpeedClockText(static_cast<TSpeedMode>(mode));
        }
        void SetSpeedClockText(int mode, std::string_view text) override {
            m_cpu.SetSpeedClockText(static_cast<TSpeedMode>(mode), text);
        }

    private:
        TCpu& m_cpu;
    };

    // The variant list and switch the model-state load chooses from.
    class TVariantSelect final : public IModelVariantSelect {
    public:
        explicit TVariantSelect(TCpuModel& model) : m_model(model) {}
        // An empty list is no list.
        [[nodiscard]] std::optional<std::vector<std::string>> GetVariantList() const override;
        [[nodiscard]] bool SelectVariant(std::string_view name) override {
            return m_model.SelectVariant(name);
        }
        void VariantMissing(std::string_view name) override { m_model.SetMissingVariant(name); }

    private:
        TCpuModel& m_model;
    };

    // What the timing build reports to the CPU bean and the project.
    class TTimingHost final : public ITimingBuildHost {
    public:
        explicit TTimingHost(TCpuModel& model) : m_model(model) {}
        void CpuError(std::string_view message) override;
        void TimingMessage(std::string_view text) override;
        void DeviceReport(IDeviceOwner* bean, std::string_view device, std::string_view names,
                          std::string_view message) override;
        [[nodiscard]] std::string SpeedModeSuffix() const override;
        [[nodiscard]] IDeviceOwner* FindResourceUser(std::string_view device) const override {
            return m_model.FindResourceUser(device);
        }

    private:
        TCpuModel& m_model;
    };

    TCpuModelCore m_core;
    // Mutable: listing the clock sources records their count, which a const query may do.
    mutable TModelClocks m_clocks{m_core};
    TLoaderHost m_loaderHost{*this};
    TTimingHost m_timingHost{*this};
    TTimingBuild m_timing{m_core, m_clocks, m_timingHost};
};

} // namespace ds
