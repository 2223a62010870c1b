#pragma once
// What the project and bean model use of the CPU bean and its CPU model, grouped as the CPU
// subsystem offers it: identity and items, model set-up with variants and tools, speed modes
// with clocks and timing, and devices with pins and resources. The CPU subsystem implements
// ICpuBean later; TNullCpuBean stands for "no CPU" and answers every question with nothing.

#include "project/alloc_entry.h"

#include "items/i_hw_resource_item.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;
struct TCompilerDesc;
class TInspList;
class TPrjNode;

// The four hexadecimal number-format flags of a CPU bean: numbers in the high-level language,
// and addresses, data and bit data in assembler.
struct THexFormat {
    static constexpr std::uint8_t HighLevel = 0x01;
    static constexpr std::uint8_t AsmAddress = 0x02;
    static constexpr std::uint8_t AsmData = 0x04;
    static constexpr std::uint8_t AsmBitData = 0x08;
    static constexpr std::uint8_t Assembler = AsmAddress | AsmData | AsmBitData;
    static constexpr std::uint8_t All = HighLevel | Assembler;
};

// Speed modes: 0 high, 1 low, 2 slow; 255 none.
enum class TSpeedMode : std::uint8_t { High = 0, Low = 1, Slow = 2, None = 255 };

// Who uses a device: kind 6 means shared by several components.
constexpr int DeviceSharedKind = 6;

struct TPllSettings {
    std::int32_t prescaler = 0;
    std::int32_t multiplier = 0;
    std::int32_t divider = 0;
};

// Identity, fields and items of the CPU bean.
class ICpuBeanInfo {
public:
    virtual ~ICpuBeanInfo();
    [[nodiscard]] virtual std::string CpuName() const = 0;
    [[nodiscard]] virtual std::string FamilyName() const = 0;
    [[nodiscard]] virtual std::string SubFamilyName() const = 0;
    [[nodiscard]] virtual std::string LanguageName() const = 0;
    [[nodiscard]] virtual bool HasCompiler() const = 0;
    // The four hexadecimal number-format flags.
    [[nodiscard]] virtual std::uint8_t HexFormatFlags() const = 0;
    // The resources the CPU bean keeps for itself.
    [[nodiscard]] virtual std::vector<std::string> ReservedResources() const = 0;
    [[nodiscard]] virtual int PackageOrientation() const = 0;
    [[nodiscard]] virtual bool FullModelLoaded() const = 0;
    [[nodiscard]] virtual bool NeedsCheck() const = 0;
    virtual void SetNeedsCheck(bool on) = 0;
    // All property items (through groups) and their look-up by symbol; nullptr when none.
    [[nodiscard]] virtual TInspList* PropertyList() const = 0;
    [[nodiscard]] virtual TInspItem* FindItemBySymbol(std::string_view symbol) const = 0;
    // Whether the CPU runs in the mode; a component is active in a mode only when the CPU is.
    [[nodiscard]] virtual bool IsSpeedModeEnabled(TSpeedMode mode) const = 0;
};

// Model set-up, variants, compiler and debugger.
class ICpuSetup {
public:
    virtual ~ICpuSetup();
    // Loads the model on first use; false with a reason when it cannot.
    [[nodiscard]] virtual bool InitModel(std::string& reason) = 0;
    // False when the variant cannot be selected; may throw when its model fails to load.
    [[nodiscard]] virtual bool SelectVariant(std::string_view name) = 0;
    [[nodiscard]] virtual std::string GetVariantName() const = 0;
    [[nodiscard]] virtual std::vector<std::string> GetVariantList() const = 0;
    // The variant a project asked for that the CPU's database lacks, empty when none. The CPU
    // goes on with the variant it has and reports the missing one as its error until a variant
    // is chosen; an empty name clears it.
    [[nodiscard]] virtual std::string MissingVariant() const = 0;
    virtual void SetMissingVariant(std::string_view name) = 0;
    virtual void SetDestCompiler(std::string_view compiler) = 0;
    // "none" for no debugger.
    virtual void SetDestDebugger(std::string_view debugger) = 0;
    virtual void UpdateToolProperties() = 0;
    virtual void DefineCpuSymbols() = 0;
    [[nodiscard]] virtual std::string GetHisPlatform() const = 0;
    // Adds the power, ground, not-connected and other-signal pins to the other connections.
    virtual void CollectOtherConnections() = 0;
    // Re-checks the interrupt items that share vectors, then their beans, after the priority
    // users changed (the project's pending step asks for it).
    virtual void RecheckPriorityUsers() = 0;
    // Recalculates the resource use once after a bean was destroyed.
    virtual void RecalcResources() = 0;
    // The CPU becomes (bound) or stops being (not bound) its status record's CPU.
    virtual void BindToStatus(bool bound) = 0;
    // The set-up of a CPU bean added from the catalogue: its destination language, its
    // hexadecimal number formats (THexFormat bits) and the remembered values of its compiler's
    // properties. A CPU bean without these settings ignores them.
    virtual void SetDestLanguage(std::string_view language) { (void)language; }
    virtual void SetHexFormatFlags(std::uint8_t flags) { (void)flags; }
    virtual void CheckCompilerGlobalValues() {}
    // What the project's status record takes from its target CPU: the description of the CPU
    // bean's compiler (nullptr without one) and the four number formats (high-level language;
    // address, data and bit data in assembler). nullopt: a CPU without these settings, which
    // leaves the record as it is.
    [[nodiscard]] virtual std::optional<const TCompilerDesc*> CompilerDescription() const {
        return std::nullopt;
    }
    [[nodiscard]] virtual std::optional<std::array<std::uint8_t, 4>> GetNumberFormats() const {
        return std::nullopt;
    }
    // Expands the main module template once in a test run so that its errors show before the
    // beans are checked; nothing while the last clean run is still valid. A CPU bean without
    // templates does nothing.
    virtual void RunMainModuleTest() {}
};

// Speed modes, clocks and timing.
class ICpuTiming {
public:
    virtual ~ICpuTiming();
    // On success the record's speed mode index equals the mode; else it is unchanged.
    [[nodiscard]] virtual bool SetSpeedMode(TSpeedMode mode) = 0;
    [[nodiscard]] virtual std::vector<std::string> GetClockSources() const = 0;
    // MHz for the main crystal, kHz for the low-power one.
    [[nodiscard]] virtual double GetXtalMin() const = 0;
    [[nodiscard]] virtual double GetXtalMax() const = 0;
    [[nodiscard]] virtual double GetLowXtalMin() const = 0;
    [[nodiscard]] virtual double GetLowXtalMax() const = 0;
    [[nodiscard]] virtual double GetXtal() const = 0;
    // 0 means none.
    virtual void ClockMainSet(double mhz) = 0;
    [[nodiscard]] virtual double GetLowClock() const = 0;
    virtual void ClockLowSet(double khz) = 0;
    // PLL settings giving a system clock above lowest and at most requested (capped at the CPU's
    // maximum); false when none exists or the CPU has no PLL.
    [[nodiscard]] virtual bool ClockPLLSet(double lowest, double requested) = 0;
    [[nodiscard]] virtual TPllSettings GetPLLSettings() const = 0;
    [[nodiscard]] virtual double GetSystemClock() const = 0;
    // -1 deselects; false when there is no such configuration.
    [[nodiscard]] virtual bool SelectTimingConfiguration(int index) = 0;
    // False when a stored request could not be met.
    virtual bool TimingBuild() = 0;
    virtual void RequestADTimings() = 0;
    [[nodiscard]] virtual bool CheckADTimings() = 0;
    [[nodiscard]] virtual bool HasSharedDeviceEntry(std::string_view name) const = 0;
    // The components that own the CPU's shared timing, whose timing is checked before the rest.
    [[nodiscard]] virtual std::vector<TPrjNode*> SharedTimingOwners() const = 0;
    // Issues the stored timing requests of the shared devices again.
    virtual void ReissueSharedTimingRequests() = 0;
    // Forgets the per-request state of one timing evaluation.
    virtual void ClearTimingRequestState() = 0;
    // A bean's timing message about the resource is the CPU bean's to route (its own resource
    // message): a CPU without such cases answers false.
    [[nodiscard]] virtual bool TakesTimingMessage(std::string_view resource) const {
        (void)resource;
        return false;
    }
};

// Devices, pins and resources of the model.
class ICpuResources {
public:
    virtual ~ICpuResources();
    [[nodiscard]] virtual bool IsDevice(std::string_view name) const = 0;
    // Devices whose features contain required and none of forbidden (empty sets: all).
    [[nodiscard]] virtual std::vector<std::string> FindDevices(const TDeviceFeatures& required,
                                                               const TDeviceFeatures& forbidden,
                                                               unsigned flags) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    GetDeviceMembers(std::string_view name, const TDeviceFeatures& required, unsigned flags,
                     const TDeviceFeatures& forbidden) const = 0;
    [[nodiscard]] virtual TDeviceFeatures GetDeviceFeatures(std::string_view name) const = 0;
    [[nodiscard]] virtual std::string GetDeviceFather(std::string_view name) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    GetDeviceFathers(std::string_view name) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    GetDeviceClosure(std::string_view name) const = 0;
    [[nodiscard]] virtual std::vector<int> GetDevicePinList(std::string_view name) const = 0;
    // The component using the device, nullptr when free; kind DeviceSharedKind when shared.
    [[nodiscard]] virtual TPrjNode* GetDeviceOwner(std::string_view name, int& kind) const = 0;
    [[nodiscard]] virtual int GetDeviceUsageState(std::string_view name) const = 0;
    [[nodiscard]] virtual bool IsDeviceShared(std::string_view name) const = 0;
    [[nodiscard]] virtual std::string GetDeviceHint(std::string_view name) const = 0;
    [[nodiscard]] virtual std::string GetDeviceDefaultName(std::string_view name) const = 0;
    // Empty when no pin has the number.
    [[nodiscard]] virtual std::string GetPinName(int pin) const = 0;
    // 0 when no pin has the name (pins count from 1).
    [[nodiscard]] virtual int GetPinNumber(std::string_view name) const = 0;
    [[nodiscard]] virtual TPrjNode* GetPinSource(int pin) const = 0;
    virtual void NameSet(std::string_view oldName, std::string_view newName) = 0;
    virtual void NameBuild() = 0;
    virtual void HintSet(std::string_view name, std::string_view hint) = 0;
    virtual void ResourceAllRelease() = 0;
    virtual void ResourceUse(std::string_view device, TPrjNode& owner) = 0;
    virtual void ResourceRelease(std::string_view device) = 0;
    [[nodiscard]] virtual std::vector<TPrjNode*>
    GetResourceUserBeans(std::string_view resource, const TPrjNode* except) const = 0;
    virtual void RemoveSharedDeviceUser(TPrjNode& bean) = 0;
    // The feed source a device stands for by its features: the counter of a counter's single
    // free-running channel (the channel carries that counter's mark). Empty for every other
    // device.
    [[nodiscard]] virtual std::string GetNamedFeedSource(std::string_view name) const = 0;
    // The allocation list's entries of the device in the order of the file; nullopt without an
    // allocation list or when the list does not name the device.
    [[nodiscard]] virtual std::optional<std::vector<TAllocEntry>>
    GetCdbDeviceBeans(std::string_view device) const = 0;
    // The CPU has an allocation list at all (its file could be read).
    [[nodiscard]] virtual bool HasAllocationList() const = 0;
    // The register devices grouped by their name part before "_".
    [[nodiscard]] virtual std::map<std::string, std::vector<std::string>>
    GetRegisterDeviceGroups() const = 0;
    // The pins the CPU bean lists as special signals; the CPU window shows them with the icon of
    // the "OTHER" connection.
    [[nodiscard]] virtual std::vector<std::string> GetSpecialPins() const = 0;
    // Whether the CPU bean initialises the pins no bean uses; direction 0 as inputs, 1 as
    // outputs.
    [[nodiscard]] virtual bool GetUnusedPinInit(int& direction) const = 0;
};

class ICpuBean : public ICpuBeanInfo, public ICpuSetup, public ICpuTiming, public ICpuResources {
public:
    ~ICpuBean() override;
};

// "No CPU": empty names, no devices, no modes, every request refused.
class TNullCpuBean final : public ICpuBean {
public:
    [[nodiscard]] std::string CpuName() const override { return {}; }
    [[nodiscard]] std::string FamilyName() const override { return {}; }
    [[nodiscard]] std::string SubFamilyName() const override { return {}; }
    [[nodiscard]] std::string LanguageName() const override { return {}; }
    [[nodiscard]] bool HasCompiler() const override { return false; }
    [[nodiscard]] std::uint8_t HexFormatFlags() const override { return 0; }
    [[nodiscard]] std::vector<std::string> ReservedResources() const override { return {}; }
    [[nodiscard]] int PackageOrientation() const override { return 0; }
    [[nodiscard]] bool FullModelLoaded() const override { return false; }
    [[nodiscard]] bool NeedsCheck() const override { return false; }
    void SetNeedsCheck(bool) override {}
    [[nodiscard]] TInspList* PropertyList() const override { return nullptr; }
    [[nodiscard]] TInspItem* FindItemBySymbol(std::string_view) const override { return nullptr; }
    [[nodiscard]] bool IsSpeedModeEnabled(TSpeedMode) const override { return false; }

    [[nodiscard]] bool InitModel(std::string& reason) override {
        reason = "No CPU";
        return false;
    }
    [[nodiscard]] bool SelectVariant(std::string_view) override { return false; }
    [[nodiscard]] std::string GetVariantName() const override { return {}; }
    [[nodiscard]] std::vector<std::string> GetVariantList() const override { return {}; }
    [[nodiscard]] std::string MissingVariant() const override { return {}; }
    void SetMissingVariant(std::string_view) override {}
    void SetDestCompiler(std::string_view) override {}
    void SetDestDebugger(std::string_view) override {}
    void UpdateToolProperties() override {}
    void DefineCpuSymbols() override {}
    [[nodiscard]] std::string GetHisPlatform() const override { return {}; }
    void CollectOtherConnections() override {}
    void RecheckPriorityUsers() override {}
    void RecalcResources() override {}
    void BindToStatus(bool) override {}

    [[nodiscard]] bool SetSpeedMode(TSpeedMode) override { return false; }
    [[nodiscard]] std::vector<std::string> GetClockSources() const override { return {}; }
    [[nodiscard]] double GetXtalMin() const override { return 0; }
    [[nodiscard]] double GetXtalMax() const override { return 0; }
    [[nodiscard]] double GetLowXtalMin() const override { return 0; }
    [[nodiscard]] double GetLowXtalMax() const override { return 0; }
    [[nodiscard]] double GetXtal() const override { return 0; }
    void ClockMainSet(double) override {}
    [[nodiscard]] double GetLowClock() const override { return 0; }
    void ClockLowSet(double) override {}
    [[nodiscard]] bool ClockPLLSet(double, double) override { return false; }
    [[nodiscard]] TPllSettings GetPLLSettings() const override { return {}; }
    [[nodiscard]] double GetSystemClock() const override { return 0; }
    [[nodiscard]] bool SelectTimingConfiguration(int) override { return false; }
    bool TimingBuild() override { return false; }
    void RequestADTimings() override {}
    [[nodiscard]] bool CheckADTimings() override { return true; }
    [[nodiscard]] bool HasSharedDeviceEntry(std::string_view) const override { return false; }
    [[nodiscard]] std::vector<TPrjNode*> SharedTimingOwners() const override { return {}; }
    void ReissueSharedTimingRequests() override {}
    void ClearTimingRequestState() override {}

    [[nodiscard]] bool IsDevice(std::string_view) const override { return false; }
    [[nodiscard]] std::vector<std::string>
    FindDevices(const TDeviceFeatures&, const TDeviceFeatures&, unsigned) const override {
        return {};
    }
    [[nodiscard]] std::vector<std::string> GetDeviceMembers(std::string_view,
                                                            const TDeviceFeatures&, unsigned,
                                                            const TDeviceFeatures&) const override {
        return {};
    }
    [[nodiscard]] TDeviceFeatures GetDeviceFeatures(std::string_view) const override { return {}; }
    [[nodiscard]] std::string GetDeviceFather(std::string_view) const override { return {}; }
    [[nodiscard]] std::vector<std::string> GetDeviceFathers(std::string_view) const override {
        return {};
    }
    [[nodiscard]] std::vector<std::string> GetDeviceClosure(std::string_view) const override {
        return {};
    }
    [[nodiscard]] std::vector<int> GetDevicePinList(std::string_view) const override { return {}; }
    [[nodiscard]] TPrjNode* GetDeviceOwner(std::string_view, int& kind) const override {
        kind = 0;
        return nullptr;
    }
    [[nodiscard]] int GetDeviceUsageState(std::string_view) const override { return 0; }
    [[nodiscard]] bool IsDeviceShared(std::string_view) const override { return false; }
    [[nodiscard]] std::string GetDeviceHint(std::string_view) const override { return {}; }
    [[nodiscard]] std::string GetDeviceDefaultName(std::string_view) const override { return {}; }
    [[nodiscard]] std::string GetPinName(int) const override { return {}; }
    [[nodiscard]] int GetPinNumber(std::string_view) const override { return 0; }
    [[nodiscard]] TPrjNode* GetPinSource(int) const override { return nullptr; }
    void NameSet(std::string_view, std::string_view) override {}
    void NameBuild() override {}
    void HintSet(std::string_view, std::string_view) override {}
    void ResourceAllRelease() override {}
    void ResourceUse(std::string_view, TPrjNode&) override {}
    void ResourceRelease(std::string_view) override {}
    [[nodiscard]] std::vector<TPrjNode*> GetResourceUserBeans(std::string_view,
                                                              const TPrjNode*) const override {
        return {};
    }
    void RemoveSharedDeviceUser(TPrjNode&) override {}
    [[nodiscard]] std::string GetNamedFeedSource(std::string_view) const override { return {}; }
    [[nodiscard]] std::optional<std::vector<TAllocEntry>>
    GetCdbDeviceBeans(std::string_view) const override {
        return std::nullopt;
    }
    [[nodiscard]] bool HasAllocationList() const override { return false; }
    [[nodiscard]] std::map<std::string, std::vector<std::string>>
    GetRegisterDeviceGroups() const override {
        return {};
    }
    [[nodiscard]] std::vector<std::string> GetSpecialPins() const override { return {}; }
    [[nodiscard]] bool GetUnusedPinInit(int& direction) const override {
        direction = 0;
        return false;
    }
};

} // namespace ds
