#pragma once
// A small CPU for tests of the project and bean model: a port, two timers fed by a bus clock
// (shared), an analog converter with two channels, six pins, two of three speed modes and a PLL
// over an 8 MHz crystal reaching at most 48 MHz. Resources are allocated to nodes as a real
// model would, so owners, shared devices and pin sources can be checked.

#include "project/alloc_entry.h"
#include "project/i_cpu_bean.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ds {
struct TKS_Sts;
}

namespace ds::test {

class TFakeCpuModel final : public ICpuBean {
public:
    // Feature bits of the fake's devices.
    static constexpr std::size_t SharedFeature = 0;
    static constexpr std::size_t PortFeature = 1;
    static constexpr std::size_t TimerFeature = 2;
    static constexpr std::size_t ClockFeature = 3;
    static constexpr std::size_t AnalogFeature = 4;

    // status may be null; when given, SetSpeedMode records the mode there.
    explicit TFakeCpuModel(TKS_Sts* status = nullptr);

    [[nodiscard]] std::string CpuName() const override { return cpuName; }
    [[nodiscard]] std::string FamilyName() const override { return "FAKE"; }
    [[nodiscard]] std::string SubFamilyName() const override { return "FAKE64"; }
    [[nodiscard]] std::string LanguageName() const override { return "ANSIC"; }
    [[nodiscard]] bool HasCompiler() const override { return !m_compiler.empty(); }
    [[nodiscard]] std::uint8_t HexFormatFlags() const override { return hexFlags; }
    [[nodiscard]] std::vector<std::string> ReservedResources() const override { return {"VDD"}; }
    [[nodiscard]] int PackageOrientation() const override { return 0; }
    [[nodiscard]] bool FullModelLoaded() const override { return m_loaded; }
    [[nodiscard]] bool NeedsCheck() const override { return m_needsCheck; }
    void SetNeedsCheck(bool on) override { m_needsCheck = on; }
    [[nodiscard]] TInspList* PropertyList() const override { return nullptr; }
    [[nodiscard]] TInspItem* FindItemBySymbol(std::string_view) const override { return nullptr; }
    [[nodiscard]] bool IsSpeedModeEnabled(TSpeedMode mode) const override;

    [[nodiscard]] bool InitModel(std::string& reason) override;
    [[nodiscard]] bool SelectVariant(std::string_view name) override;
    [[nodiscard]] std::string GetVariantName() const override { return m_variant; }
    [[nodiscard]] std::vector<std::string> GetVariantList() const override;
    [[nodiscard]] std::string MissingVariant() const override { return m_missingVariant; }
    void SetMissingVariant(std::string_view name) override { m_missingVariant = name; }
    void SetDestCompiler(std::string_view compiler) override { m_compiler = compiler; }
    void SetDestDebugger(std::string_view debugger) override { m_debugger = debugger; }
    void UpdateToolProperties() override {}
    // Defines "CPU" as its name among the global symbols of the status record, when given.
    void DefineCpuSymbols() override;
    [[nodiscard]] std::string GetHisPlatform() const override { return hisPlatform; }
    void CollectOtherConnections() override {}
    void RecheckPriorityUsers() override {}
    void RecalcResources() override { ++recalculations; }
    void BindToStatus(bool bound) override { boundToStatus = bound; }
    void SetDestLanguage(std::string_view language) override { destLanguage = language; }
    void SetHexFormatFlags(std::uint8_t flags) override { hexFlags = flags; }
    void CheckCompilerGlobalValues() override { ++compilerChecks; }
    [[nodiscard]] std::optional<const TCompilerDesc*> CompilerDescription() const override {
        return compilerDescription;
    }
    [[nodiscard]] std::optional<std::array<std::uint8_t, 4>> GetNumberFormats() const override {
        return numberFormats;
    }
    void RunMainModuleTest() override { ++mainModuleTests; }
    [[nodiscard]] const std::string& Compiler() const { return m_compiler; }
    [[nodiscard]] const std::string& Debugger() const { return m_debugger; }

    [[nodiscard]] bool SetSpeedMode(TSpeedMode mode) override;
    [[nodiscard]] std::vector<std::string> GetClockSources() const override;
    [[nodiscard]] double GetXtalMin() const override { return 4; }
    [[nodiscard]] double GetXtalMax() const override { return 16; }
    [[nodiscard]] double GetLowXtalMin() const override { return 32; }
    [[nodiscard]] double GetLowXtalMax() const override { return 40; }
    [[nodiscard]] double GetXtal() const override { return m_xtal; }
    void ClockMainSet(double mhz) override { m_xtal = mhz; }
    [[nodiscard]] double GetLowClock() const override { return m_lowClock; }
    void ClockLowSet(double khz) override { m_lowClock = khz; }
    [[nodiscard]] bool ClockPLLSet(double lowest, double requested) override;
    [[nodiscard]] TPllSettings GetPLLSettings() const override { return m_pll; }
    [[nodiscard]] double GetSystemClock() const override;
    [[nodiscard]] bool SelectTimingConfiguration(int index) override;
    bool TimingBuild() override { return true; }
    void RequestADTimings() override {}
    [[nodiscard]] bool CheckADTimings() override { return true; }
    [[nodiscard]] bool HasSharedDeviceEntry(std::string_view name) const override;
    [[nodiscard]] std::vector<TPrjNode*> SharedTimingOwners() const override {
        return sharedTimingOwners;
    }
    void ReissueSharedTimingRequests() override {}
    void ClearTimingRequestState() override {}
    // The timing configuration selected last (-1: none).
    [[nodiscard]] int TimingConfiguration() const { return m_timingConfiguration; }

    [[nodiscard]] bool IsDevice(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string> FindDevices(const TDeviceFeatures& required,
                                                       const TDeviceFeatures& forbidden,
                                                       unsigned flags) const override;
    [[nodiscard]] std::vector<std::string>
    GetDeviceMembers(std::string_view name, const TDeviceFeatures& required, unsigned flags,
                     const TDeviceFeatures& forbidden) const override;
    [[nodiscard]] TDeviceFeatures GetDeviceFeatures(std::string_view name) const override;
    [[nodiscard]] std::string GetDeviceFather(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string> GetDeviceFathers(std::string_view name) const override;
    [[nodiscard]] std::vector<std::string> GetDeviceClosure(std::string_view name) const override;
    [[nodiscard]] std::vector<int> GetDevicePinList(std::string_view name) const override;
    [[nodiscard]] TPrjNode* GetDeviceOwner(std::string_view name, int& kind) const override;
    [[nodiscard]] int GetDeviceUsageState(std::string_view name) const override;
    [[nodiscard]] bool IsDeviceShared(std::string_view name) const override;
    [[nodiscard]] std::string GetDeviceHint(std::string_view name) const override;
    [[nodiscard]] std::string GetDeviceDefaultName(std::string_view name) const override;
    [[nodiscard]] std::string GetPinName(int pin) const override;
    [[nodiscard]] int GetPinNumber(std::string_view name) const override;
    [[nodiscard]] TPrjNode* GetPinSource(int pin) const override;
    void NameSet(std::string_view oldName, std::string_view newName) override;
    void NameBuild() override {}
    void HintSet(std::string_view name, std::string_view hint) override;
    void ResourceAllRelease() override { m_users.clear(); }
    void ResourceUse(std::string_view device, TPrjNode& owner) override;
    void ResourceRelease(std::string_view device) override;
    [[nodiscard]] std::vector<TPrjNode*>
    GetResourceUserBeans(std::string_view resource, const TPrjNode* except) const override;
    void RemoveSharedDeviceUser(TPrjNode& bean) override;
    [[nodiscard]] std::string GetNamedFeedSource(std::string_view name) const override {
        const auto it = namedFeedSources.find(std::string(name));
        return it != namedFeedSources.end() ? it->second : std::string();
    }
    [[nodiscard]] std::optional<std::vector<TAllocEntry>>
    GetCdbDeviceBeans(std::string_view device) const override;
    [[nodiscard]] bool HasAllocationList() const override { return hasAllocationList; }
    [[nodiscard]] std::map<std::string, std::vector<std::string>>
    GetRegisterDeviceGroups() const override;
    [[nodiscard]] std::vector<std::string> GetSpecialPins() const override { return specialPins; }
    [[nodiscard]] bool GetUnusedPinInit(int& direction) const override {
        direction = unusedPinDirection;
        return unusedPinDirection >= 0;
    }

    int recalculations = 0;
    // The special-signal pins and how free pins are initialised (-1 not at all).
    std::vector<std::string> specialPins;
    int unusedPinDirection = -1;
    // The HIS platform the build options name; empty as in the CPU bean until it has them.
    std::string hisPlatform;
    // The speed mode current at each PLL setting (with a status record only).
    std::vector<int> pllSpeedModes;
    bool boundToStatus = false;
    std::string cpuName = "FakeCpu64";
    // How many timing configurations the CPU offers (indexes 0 .. count-1).
    int timingConfigurations = 2;
    // Every index the project selected, -1 for a deselection included.
    std::vector<int> selectedTimingConfigurations;
    std::vector<TPrjNode*> sharedTimingOwners;
    // Names listed as shared devices besides the devices that several users hold.
    std::vector<std::string> sharedEntries;
    // GetDeviceFeatures throws this text when it is not empty (a model that fails midway).
    std::string featuresFailure;
    // What the set-up of a CPU bean added from the catalogue gave the CPU.
    std::string destLanguage;
    std::uint8_t hexFlags = 0;
    int compilerChecks = 0;
    // What the project's status record takes from the CPU; nullopt: nothing.
    std::optional<const TCompilerDesc*> compilerDescription;
    std::optional<std::array<std::uint8_t, 4>> numberFormats;
    int mainModuleTests = 0;
    // Every device whose fathers were asked for, in order: the peripheral assignment extends the
    // devices it hands the bean's items so. A record of the fake, kept through const queries.
    mutable std::vector<std::string> fatherQueries;
    // InitModel fails with this reason when it is set.
    std::optional<std::string> initFailure;
    // Device -> the feed source its features name.
    std::map<std::string, std::string> namedFeedSources;
    // Without the list no device has allocation-list entries either.
    bool hasAllocationList = true;

private:
    struct TDevice {
        std::string name;
        std::string defaultName;
        TDeviceFeatures features;
        std::string father;
        std::vector<std::string> members;
        std::vector<int> pins;
        std::string hint;
    };

    [[nodiscard]] const TDevice* Find(std::string_view name) const;
    [[nodiscard]] TDevice* Find(std::string_view name);
    [[nodiscard]] std::vector<TPrjNode*> UsersOf(std::string_view name) const;

    TKS_Sts* m_status;
    std::vector<TDevice> m_devices;
    std::map<int, std::string> m_pins;
    std::map<std::string, std::vector<TPrjNode*>> m_users;
    std::string m_variant = "64-pin";
    std::string m_missingVariant;
    std::string m_compiler;
    std::string m_debugger;
    bool m_loaded = false;
    bool m_needsCheck = false;
    double m_xtal = 8;
    double m_lowClock = 0;
    TPllSettings m_pll;
    int m_timingConfiguration = -1;
};

} // namespace ds::test
