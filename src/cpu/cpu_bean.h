#pragma once
// TCpu: the project's CPU bean. It is a bean made from the CPU's description, carries the
// CPU-wide settings and state that the other beans' hardware items share, and is the object
// through which every part of the system asks about the target CPU's hardware: its virtual
// operations after the bean overrides form the CPU model interface. TCpu answers the operations
// that need only its own state; the data-driven model and the null model answer the rest.

#include "cpu/address_checks.h"
#include "cpu/cpu_gen_symbols.h"
#include "cpu/cpu_timing.h"
#include "cpu/model_clocks.h"
#include "cpu/peripheral_modules.h"
#include "cpu/pin_lists.h"
#include "cpu/priorities.h"
#include "cpu/priority_users.h"
#include "cpu/symbol_defs.h"
#include "devices/cpu_model_data.h"
#include "devices/device_feature_set.h"
#include "devices/device_register.h"
#include "devices/i_device_owner.h"
#include "devices/timing_request.h"
#include "devices/value_interval_set.h"
#include "environment/catalogue.h"
#include "environment/saved_descr.h"
#include "foundation/extended.h"
#include "project/alloc_entry.h"
#include "project/bean.h"
#include "project/i_cpu_bean.h"
#include "template/i_template_cpu.h"
#include "template/symbol_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TAbstractStorage;
struct TActionParams;
class TInspItem;
class TInspList;
class TMacroProcessor;
class ISharedResourceItem;
class TVrntItem;

// A list a model operation creates; nullopt is "no list" (the null model's answer).
using TNewList = std::optional<std::vector<std::string>>;
// Every "no list" is an empty list for callers that only walk it.
[[nodiscard]] inline std::vector<std::string> ListOrEmpty(TNewList list) {
    return list.has_value() ? std::move(*list) : std::vector<std::string>();
}
// A table of ranges; nullopt is "no table".
using TRangeTable = std::optional<std::vector<TPriorityRange>>;

// One named parameter of a device.
struct TDeviceParameter {
    std::string Name;
    std::int64_t Value = 0;
};

// The register table a device carries of its own: how many registers it has and their names
// (unset for a table without registers).
struct TDeviceRegisterTable {
    std::size_t Count = 0;
    TNewList Names;
};

// A clocked device's user of a clock device's output (a timer clocked by another timer).
struct TForeignClockUser {
    TInspItem* Item = nullptr;
    std::string ClockedDevice;
    std::int32_t FirstValue = -1;
    std::int32_t SecondValue = 0;
};

// The CPU bean as a device owner: the allocation's owner when the CPU takes a device itself.
// Kept apart from the bean so that its name query does not clash with the node's.
class TCpuDeviceOwner final : public IDeviceOwner {
public:
    explicit TCpuDeviceOwner(TComp& bean) : m_bean(bean) {}
    [[nodiscard]] std::string GetName() const override;
    void AddError(std::uint8_t kind, std::string_view message) override;
    [[nodiscard]] TComp& Bean() const { return m_bean; }

private:
    TComp& m_bean;
};

// The item look-up of ICpuBean on its own, because the node's look-up of the same signature
// answers template items: this one answers the CPU bean's property items.
class TCpuItemLookup : public ICpuBean {
public:
    ~TCpuItemLookup() override;
    [[nodiscard]] TInspItem* FindItemBySymbol(std::string_view symbol) const final {
        return FindCpuItem(symbol);
    }
    // The bean's own items first, then the compiler's, then the debugger's property list.
    [[nodiscard]] virtual TInspItem* FindCpuItem(std::string_view symbol) const = 0;
};

// The two parts of each value of a divided baud-rate prescaler, as the CPU model reports them.
struct TBaudPrescalerParts {
    std::array<std::int64_t, 16> first{};
    std::array<std::int64_t, 16> second{};
};

class TCpu : public TBean, public TCpuItemLookup, public ITemplateCpu, public ICpuCatalogueInfo {
public:
    // Texts of the creation failures (the message box shows the longer form first).
    static constexpr std::string_view MainPrescalerMissing =
        "Main Prescaler property not found in the CPU bean.";
    static constexpr std::string_view SpeedModeMissing = "Speed mode not found in the bean";
    static constexpr std::string_view PreviousInitFailed = "previous initialization attempt failed";

    ~TCpu() override;
    TCpu(const TCpu&) = delete;
    TCpu& operator=(const TCpu&) = delete;

    // Reads the description ("CPUs\TYPE\TYPE.bean", else the general CPU description) and sets
    // the bean up. Throws the creation failures above (after their message box) and
    // std::runtime_error for a description that is not one of this CPU.
    void CreateFromDescription();

    // --- bean overrides ----------------------------------------------------------------------
    [[nodiscard]] std::string GetFilesDir() const override { return "CPUs\\"; }
    [[nodiscard]] std::optional<TLines> OpenDescriptionFile() const override;
    [[nodiscard]] bool IsDescriptionHeader(const TLines& lines, int& cursor) const override;
    void LoadOptions(const TLines& lines, int& cursor) override;
    // The device name and the selected variant ("Cpu:ATmega328P"), not the CPU database's name.
    [[nodiscard]] std::string GetDisplayName() const override;
    [[nodiscard]] std::string GetTreeText() const override;
    [[nodiscard]] bool CanEvaluate() const override;
    [[nodiscard]] TInspItem* FindCpuItem(std::string_view symbol) const override;
    // --- reactions, rules and lists (cpu_overrides.cpp) -----------------------------------------
    // A changed speed-mode switch, clock source, clock or prescaler marks the bean for a check;
    // after the change script and the bean's own reaction, an enabled bean re-checks its address
    // items and has the project re-evaluate everything when it was marked.
    using TBean::ItemChanged;
    void ItemChanged(TInspItem* item, TInspItem* changedItem) override;
    // The bean's re-validation, then each speed mode the bean uses made current in turn with its
    // clock items re-checked; the high speed mode is current at the end.
    void Revalidate(TInspItem* changedItem) override;
    // The bean's rules, a compiler that is selected and supports the project's bean modules, the
    // tool property lists' items and the project name as a file name. False when an error entry
    // was added; never throws.
    bool CheckRules() override;
    // The compiler's property list is told that every item changed.
    void ResetItems() override;
    // Also while an item of the compiler's or the debugger's property list is in error.
    [[nodiscard]] bool HasItemErrors() const override;
    // The bean's part, then the tool property lists' items lose their errors the same way (the
    // sticky ones kept when the bean's are).
    void ClearOwnMessages(bool keepScriptState, bool keepTestState) override;
    // The compiler's and the debugger's property lists take the list mode too.
    void SetListsMode(bool apply, bool loading) override;
    using TBean::FindPrphItem;
    // The bean's answer; when it finds no item, owner gets the other-connection node (the last
    // in the record's list) that holds one of the names, nullptr when none does.
    [[nodiscard]] TInspItem* FindPrphItem(const std::vector<std::string>& names, bool onlyAllocated,
                                          TComp*& owner, bool recheck) override;
    // The bean's links follow, and so does the shared-device entry of the renamed bean (deleted
    // when no new name is given).
    void RenameLinkedBean(TComp* component, std::string_view oldName,
                          std::string_view newName) override;

    // --- CPU state in the project file (cpu_bean_state.cpp) -----------------------------------
    // The bean's keys, then the section "Cpu_State" (none for a placeholder). Throws "Range
    // check error" for a register base outside 0 to 65535.
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    // False when the model state could not be written (no model and no kept lines).
    bool SaveToText(TLines& lines) const override;
    bool SaveToStorage(TAbstractStorage& storage) const override;
    void SaveSimpleState(TAbstractStorage& storage) const override;
    // The bean's record of the last generation, then the generation lists of the whole CPU into
    // the status record; true (out of date) also when a generated file's date changed since.
    bool LoadGenerationInfo(const TLines& lines, int& cursor) override;
    // Whether a shared module or extra file of the last generation has another date than the
    // record after the cursor stores, or a bean module it wrote is missing; false without a
    // record of an earlier generation.
    [[nodiscard]] bool CheckGeneratedFileAges(const TLines& lines, int cursor) const;
    // The model's state block, or before the model is ready its lines kept unchanged.
    bool ReadModelStateText(const TLines& lines, int& cursor);
    bool ReadModelStateStorage(TAbstractStorage& storage);
    bool WriteModelStateText(TLines& lines) const;
    bool WriteModelStateStorage(TAbstractStorage& storage) const;
    // The compiler's property block; the compiler-support item is shown afterwards.
    void LoadCompilerPropertiesText(const TLines& lines, int& cursor);
    void LoadCompilerPropertiesStorage(TAbstractStorage& storage);
    [[nodiscard]] const std::string& CompilerName() const { return m_compilerName; }
    [[nodiscard]] const std::string& DebuggerName() const { return m_debuggerName; }
    [[nodiscard]] TInspList* CompilerProperties() const { return m_compilerProperties.get(); }
    // Whether the item lies in the compiler's property list of this bean: that list does not
    // name the bean as its owner, so its items find their bean through here.
    [[nodiscard]] bool HoldsCompilerItem(const TInspItem& item) const;
    [[nodiscard]] TInspList* DebuggerProperties() const { return m_debuggerProperties.get(); }
    [[nodiscard]] std::uint16_t RegBase() const { return m_regBase; }
    virtual void SetRegBase(std::uint16_t base) { m_regBase = base; }
    [[nodiscard]] std::uint8_t IvtType() const { return m_ivtType; }
    void SetIvtType(std::uint8_t type) { m_ivtType = type; }
    // 0 "DEC", 1 "HEX", 2 "BIN" of the high-level, assembler address, data and bits formats.
    [[nodiscard]] const std::array<std::uint8_t, 4>& NumberFormats() const {
        return m_numberFormats;
    }
    void SetNumberFormats(const std::array<std::uint8_t, 4>& formats) { m_numberFormats = formats; }
    [[nodiscard]] const std::vector<std::string>& UsedResources() const { return m_usedResources; }
    // The same list as the inspector's "Used" page edits it: the devices used outside the beans,
    // sorted without regard to case, each once.
    [[nodiscard]] std::vector<std::string>& ExternalUsedPeripherals() { return m_usedResources; }
    // What the "Used" page keeps between two showings: its groups' expansion and selected row.
    [[nodiscard]] std::array<bool, 4>& UsedGroupExpanded() { return m_usedGroupExpanded; }
    [[nodiscard]] int UsedPageItemIndex() const { return m_usedPageItemIndex; }
    void SetUsedPageItemIndex(int row) { m_usedPageItemIndex = row; }
    [[nodiscard]] const std::vector<std::string>& NewInitedRegs() const { return m_newInitedRegs; }
    [[nodiscard]] const std::optional<std::vector<std::string>>& KeptModelStateLines() const {
        return m_modelStateLines;
    }

    // --- the CPU model interface ------------------------------------------------------------
    // Completes the loading of a model: the global priority device and the CPU specials.
    // Throws "\"Global Priority\" device not found in the CPU" without exactly one.
    virtual void LoadModel();
    virtual bool LoadModelState(const TLines& lines, int& cursor);
    virtual bool LoadModelStateFromStorage(TAbstractStorage& storage);
    virtual bool SaveModelState(TLines& lines) const;
    virtual bool SaveModelStateToStorage(TAbstractStorage& storage) const;
    [[nodiscard]] virtual std::vector<std::string> GetVisibleDevices() const;
    void DefineCpuSymbols() override;
    // Switches the model's clock and prescalers to the mode when the bean works in it and its
    // clock source is one of the model's; true when the mode is then the current one.
    [[nodiscard]] bool SetSpeedMode(TSpeedMode mode) override;
    // Whether a pin of the features supports the pull kind; message gets the text the caller
    // shows when it does not.
    [[nodiscard]] virtual bool CheckPullResistor(std::string_view pin, int pullKind,
                                                 std::string& message,
                                                 const TDeviceFeatureSet& features) const;
    // Whether a pin of the features supports the edge kind (0: rising or falling); message as
    // above.
    [[nodiscard]] virtual bool CheckPinEdge(std::string_view pin, int edgeKind,
                                            std::string& message,
                                            const TDeviceFeatureSet& features) const;
    [[nodiscard]] virtual std::string GetFamily() const { return m_cpuFamily; }
    virtual bool PrescalerJoinSet(std::string_view selected, std::string_view select,
                                  std::string_view join);
    virtual bool PrescalerJoinClear(std::string_view select, std::string_view join);
    [[nodiscard]] virtual std::string GetDBVersion() const = 0;
    [[nodiscard]] virtual std::string GetModelName() const { return m_modelName; }
    [[nodiscard]] std::uint16_t GetPinCount() const override = 0;
    // The bean's part of releasing everything: with the release-all flag set, the foreign clock
    // users and the interrupt-priority users go and every shared device's user list empties.
    void ResourceAllRelease() override;
    // The bean's part of an allocation: the registered resource items of the device and its pins
    // that show an error check again, then the project updates the beans and its tree.
    virtual void ResourceUse(std::string_view name, TComp* owner);
    // The bean's part of a release: the registered resource items of the device check again.
    void ResourceRelease(std::string_view name) override;
    [[nodiscard]] virtual TNewList FindDevicesEx(const TDeviceFeatureSet& required,
                                                 const TDeviceFeatureSet& forbidden,
                                                 std::vector<std::uint16_t>* states,
                                                 std::string_view filter) const = 0;
    [[nodiscard]] virtual TNewList FindDevices(const TDeviceFeatureSet& required,
                                               const TDeviceFeatureSet& forbidden,
                                               std::vector<std::uint16_t>* states) const = 0;
    [[nodiscard]] bool IsDeviceShared(std::string_view name) const override = 0;
    [[nodiscard]] virtual TNewList GetDeviceInfo(std::string_view name,
                                                 const std::vector<std::string>& keys) const = 0;
    [[nodiscard]] virtual TNewList GetDeviceMembers(std::string_view name,
                                                    const TDeviceFeatureSet& required,
                                                    std::vector<std::uint16_t>* states,
                                                    const TDeviceFeatureSet& forbidden) const = 0;
    [[nodiscard]] virtual std::int64_t GetDeviceNumber(std::string_view name) const = 0;
    // The pin's bit in its port (0 to 63); -1 for any other device and unknown names.
    [[nodiscard]] virtual int GetPinPortBit(std::string_view name) const = 0;
    [[nodiscard]] virtual int GetADChannelIndex(std::string_view adRegister,
                                                std::string_view pin) const = 0;
    [[nodiscard]] virtual int GetTimerChannelIndex(std::string_view counter,
                                                   std::string_view pin) const = 0;
    void NameSet(std::string_view name, std::string_view newName) override = 0;
    // The bean's part: drops the cached A/D channel orders and refreshes the CPU window.
    void NameBuild() override;
    [[nodiscard]] std::string GetDeviceHint(std::string_view name) const override = 0;
    void HintSet(std::string_view name, std::string_view hint) override = 0;
    [[nodiscard]] std::string GetPinName(int pin) const override = 0;
    virtual void GetPinPosition(int pin, std::int32_t& x, std::int32_t& y) const = 0;
    [[nodiscard]] int GetPinNumber(std::string_view name) const override = 0;
    [[nodiscard]] TPrjNode* GetPinSource(int pin) const override = 0;
    // state is written only for a known device.
    [[nodiscard]] virtual TComp* GetDeviceOwner(std::string_view name,
                                                std::uint16_t& state) const = 0;
    // The owner GetDeviceOwner answers, without its state: for a device used more than once the
    // state asks every bean for its users, which a caller that reads only the owner (a check of
    // each bean) must not pay for.
    [[nodiscard]] virtual TComp* OwnerOfDevice(std::string_view name) const = 0;
    // Appends the device's package pin numbers.
    virtual void GetDevicePinNumbers(std::string_view name,
                                     std::vector<std::uint16_t>& numbers) const = 0;
    // Enters the pins of "VCC", "GND", "NIC" and "OTHER" into the project's connection nodes.
    virtual void MarkSupplyPins();
    virtual void GetDeviceFeatures(std::string_view name, TDeviceFeatureSet& features) const = 0;
    [[nodiscard]] std::string GetDeviceDefaultName(std::string_view name) const override = 0;
    [[nodiscard]] virtual std::int64_t GetDeviceFeatureValue(std::string_view name,
                                                             const TDeviceFeatureSet& query,
                                                             TDeviceFeatureSet& partSet) const = 0;
    virtual void GetDeviceFeatureText(std::string_view name, const TDeviceFeatureSet& query,
                                      std::string& text) const = 0;
    virtual void GetDeviceFather(std::string_view name, const TDeviceFeatureSet& query,
                                 std::string& father) const = 0;
    [[nodiscard]] virtual TNewList GetDeviceFathers(std::string_view name,
                                                    const TDeviceFeatureSet& query) const = 0;
    virtual void GetDeviceCooperative(std::string_view name, const TDeviceFeatureSet& required,
                                      std::string& cooperative,
                                      const TDeviceFeatureSet& forbidden) const = 0;
    [[nodiscard]] virtual TNewList
    GetDeviceCooperatives(std::string_view name, const TDeviceFeatureSet& required,
                          const TDeviceFeatureSet& forbidden) const = 0;
    [[nodiscard]] virtual TNewList GetDependentDevices(std::string_view name) const = 0;
    [[nodiscard]] double GetXtalMin() const override = 0;
    [[nodiscard]] double GetXtalMax() const override = 0;
    [[nodiscard]] double GetLowXtalMin() const override = 0;
    [[nodiscard]] double GetLowXtalMax() const override = 0;
    [[nodiscard]] double GetXtal() const override = 0;
    void ClockMainSet(double mhz) override = 0;
    [[nodiscard]] virtual double GetReferenceClockHz() const = 0;
    [[nodiscard]] virtual double GetTickClock() const = 0;
    [[nodiscard]] virtual double GetClock() const = 0;
    [[nodiscard]] std::vector<std::string> GetClockSources() const override = 0;
    virtual void ClockSystemPrescalerSet(int index) = 0;
    [[nodiscard]] virtual bool IsPLLUsed() const = 0;
    [[nodiscard]] double GetSystemClock() const override = 0;
    [[nodiscard]] bool ClockPLLSet(double frequency, double tolerance) override = 0;
    [[nodiscard]] TPllSettings GetPLLSettings() const override = 0;
    [[nodiscard]] double GetLowClock() const override = 0;
    void ClockLowSet(double khz) override = 0;
    [[nodiscard]] virtual double GetOnChipROM() const = 0;
    [[nodiscard]] virtual double GetOnChipRAM() const = 0;
    [[nodiscard]] virtual double GetOnChipOTP() const = 0;
    [[nodiscard]] virtual double GetOnChipFLASH() const = 0;
    [[nodiscard]] virtual double GetOnChipEPROM() const = 0;
    virtual void GetMemorySizes(TMemorySizes& sizes) const = 0;
    virtual void SetMemorySizes(const TMemorySizes& sizes) = 0;
    virtual void GetVariantRanges(std::array<std::int32_t, 4>& ranges) const = 0;
    virtual void GetSupplyVoltageRange(float& lowest, float& highest) const = 0;
    [[nodiscard]] bool SelectVariant(std::string_view name) override = 0;
    [[nodiscard]] std::string GetVariantName() const override = 0;
    virtual void GetCpuParams(TPackageParams& params) const = 0;
    [[nodiscard]] std::vector<std::string> GetVariantList() const override = 0;
    [[nodiscard]] std::string MissingVariant() const override { return m_missingVariant; }
    void SetMissingVariant(std::string_view name) override { m_missingVariant = name; }
    virtual void UseBeanResource(TInspItem* ownerItem, std::string_view name);
    virtual void ReleaseBeanResource(std::string_view name, bool flag);
    // False with message "Interrupt priority sharing error" when another user of the vector
    // asks for another priority.
    [[nodiscard]] virtual bool CheckInterruptPriority(const IPriorityUserItem* item,
                                                      std::string_view interrupt,
                                                      std::string& message) const;
    // Use and release with a kind code, for CPU classes that keep several kinds of use of one
    // device; the CPU bean uses and releases the device as ResourceUse and ResourceRelease do.
    virtual void ResourceUseEx(TComp* bean, std::string_view name, int first, int kind, int third);
    virtual void ResourceReleaseEx(std::string_view name, int value);
    virtual void ResourceUseByItem(TInspItem* ownerItem, std::string_view name, int first,
                                   int second, int third);
    virtual void ResourceReleaseByItem(std::string_view name, int value);
    virtual void ResourceHookA(int first, int second, int third);
    virtual void ResourceHookB(int first, int second);
    virtual bool TimingAdvancedSet(std::string_view name, TInspItem* item,
                                   TTimingRequest& request) = 0;
    bool TimingBuild() override = 0;
    // The values a device could reach; first and second are the maximum and minimum count of
    // the request (0 and below: no bound). nullptr when the model has no answer.
    [[nodiscard]] virtual std::unique_ptr<TValueIntervalSet>
    EvaluateDeviceTiming(std::string_view name, const TDeviceFeatureSet& kinds, std::int64_t first,
                         std::int64_t second, std::int64_t third, std::int64_t fourth,
                         double source) = 0;
    [[nodiscard]] virtual std::unique_ptr<TValueIntervalSet>
    EvaluateDeviceTimingEx(std::string_view name, const TDeviceFeatureSet& kinds,
                           const std::array<std::int64_t, 7>& values) = 0;
    virtual bool GetTimingSolution(std::string_view name, std::int64_t& prescaler,
                                   std::int64_t& count, double& ratio, double& achieved) = 0;
    virtual bool GetTimingResult(std::string_view name, TTimingRequest& request) = 0;
    // The clock the device runs at now, with an oscillator's own frequency; false for a device
    // without one (see TModelClocks::GetDeviceFrequency).
    virtual bool GetDeviceFrequency(std::string_view name, TDeviceFrequency& values) const = 0;
    virtual void GetDeviceClockSourceName(std::string_view name, std::string& text) const = 0;
    virtual bool TimingHookA(int first, int second) = 0;
    virtual bool TimingHookB(int value, std::string_view name, int first, int second,
                             int third) = 0;
    virtual bool ForeignClockSet(std::string_view clockDevice, std::string_view userDevice,
                                 std::int32_t ratio, std::int32_t prescaler) = 0;
    virtual void ForeignClockRelease(std::string_view clockDevice, std::string_view userDevice) = 0;
    [[nodiscard]] bool IsDevice(std::string_view name) const override = 0;
    virtual void ClearAddressItems();
    virtual void RegisterAddressItem(IAddressItem* item, bool force, bool add);
    virtual void CheckMemoryItem(IAddressItem& item);
    // Checks the part of the item's range that the area covers; true when the area accepts it,
    // position and ownStart then advanced to the end of the covered part.
    virtual bool CheckMemoryRange(IAddressItem& item, std::int64_t& position,
                                  std::string_view suffix, const TMemoryDef& area,
                                  std::int64_t& ownStart, std::int64_t end);
    virtual bool CheckAddress(IAddressItem& item, std::int64_t end, std::int64_t start);
    [[nodiscard]] virtual TRangeTable GetInterruptPriorityRanges(std::string_view name) const = 0;
    // list, when given and empty, receives the prescalers of a selecting prescaler that lead to
    // target.
    [[nodiscard]] virtual TRangeTable GetDeviceValueRanges(std::string_view name,
                                                           std::vector<std::string>* list,
                                                           std::string_view target) const = 0;
    virtual void GetDeviceClockSource(std::string_view name, std::string& source,
                                      bool& shared) const = 0;
    // The device that gives the named device its timing (the model's clock source of a counter,
    // prescaler, watchdog, serial channel or timed device) and whether that source is shared;
    // an empty source for none and for a name the model does not know.
    void GetTimingSource(std::string_view name, std::string& source, bool& shared) const;
    // Fixes the prescaler's value; -1 ("Auto selected prescaler") and 4294967295 clear it.
    virtual bool PrescalerSet(std::string_view name, TComp* reporter, std::int64_t value) = 0;
    virtual void CPURename(const TCpu& other) = 0;
    virtual void ResolveDeviceName(std::string_view name, std::string& resolved) const = 0;
    [[nodiscard]] virtual TNewList GetDeviceSettings(std::string_view name) const = 0;
    // True for a device with a register table of its own (universal and DMA-like devices), the
    // table then stored in table; false, table left alone, for any other device or name.
    virtual bool GetDeviceRegisterTable(std::string_view name,
                                        TDeviceRegisterTable& table) const = 0;
    [[nodiscard]] virtual TNewList GetDeviceSpecials(std::string_view name) const = 0;
    [[nodiscard]] virtual TNewList GetDeviceSpecialsEx(std::string_view name) const = 0;
    [[nodiscard]] virtual TNewList GetRegisterList() const = 0;
    [[nodiscard]] virtual TNewList GetRegisterListEx() const = 0;
    [[nodiscard]] virtual std::int32_t
    GetDeviceFeatureAddress(std::string_view name, const TDeviceFeatureSet& query,
                            std::int32_t& mask, TDeviceFeatureSet& partSet) const = 0;
    [[nodiscard]] virtual TNewList GetResourceList() const = 0;
    [[nodiscard]] virtual TNewList GetResourceListEx() const = 0;
    [[nodiscard]] virtual TNewList GetRegisterBitList() const = 0;
    virtual void NameDefault() = 0;
    virtual bool GetPeripheralModuleInfo(std::string_view name,
                                         std::vector<TDeviceRegister>& bunch) const = 0;
    // Runs a model action by its name (any letter case); false for an unknown action or
    // missing parameters.
    virtual bool ExecuteAction(std::string_view action, std::string_view name,
                               const TActionParams* params, TComp* owner) = 0;
    // The level of a priority text on the ranges by the registered priority rules, with this
    // CPU's inverted order; -1 when the text gives none.
    [[nodiscard]] virtual std::int32_t
    PriorityTextToValue(std::string_view text, const std::vector<TPriorityRange>& ranges);
    // As PriorityTextToValue, with "same as interrupt", "interrupts disabled" and "interrupts
    // enabled" of its own and the disabling level taken out of the other choices.
    [[nodiscard]] virtual std::int32_t
    ResolvePriorityText(std::string_view text, const std::vector<TPriorityRange>& ranges);
    [[nodiscard]] virtual std::int32_t
    GetPriorityDefault(const std::vector<TPriorityRange>& ranges);
    [[nodiscard]] virtual std::vector<TPriorityRange> GetPriorityLevels() const;
    // The level "same as interrupt" gives an event in this CPU's own terms; -1: the event takes
    // its interrupt priority's level.
    [[nodiscard]] virtual std::int32_t GetSameAsInterruptLevel() const { return -1; }
    // Interrupts without priority ranges cannot be masked. No CPU database says so, so no CPU
    // class answers true yet.
    [[nodiscard]] virtual bool NonMaskableWithoutPriorities() const { return false; }
    // The priority choices by the registered priority rules. options: PriorityListSameAsInterrupt
    // and, for an interrupt's list, PriorityListDisabled.
    [[nodiscard]] virtual std::vector<std::string>
    GetEventPriorityList(const std::vector<TPriorityRange>& ranges, unsigned options);
    [[nodiscard]] virtual std::vector<std::string>
    GetPriorityList(const std::vector<TPriorityRange>& ranges, unsigned options);
    // The CPU bean's part ignores both flags; the model takes the counter's free-running
    // channels as well when withChannels is set.
    virtual void UseCounterChannels(std::string_view name, TComp* owner, bool flag,
                                    bool withChannels);
    virtual void ReleaseCounterChannels(std::string_view name, TComp* owner, bool withChannels);
    // values: the maximum and minimum count, the internal compare value and a fourth value, as
    // EvaluateDeviceTiming takes them.
    [[nodiscard]] virtual std::unique_ptr<TValueIntervalSet>
    SetSharedRTITiming(std::string_view name, const TDeviceFeatureSet& kinds,
                       const std::array<std::int64_t, 4>& values, std::string& message);
    // The values a compare channel of the device reaches while its counter runs at the main
    // timing's ticks per count: every count from the minimum (below 0: 1) to the maximum (0 and
    // below: 65535, the width a counter of unknown width is given) times those ticks, as one
    // interval. nullptr for a name that is no device or without ticks per count.
    [[nodiscard]] virtual std::unique_ptr<TValueIntervalSet>
    GetDependentTimingValues(std::string_view device, const TDeviceFeatureSet& features,
                             std::int64_t maxCount, std::int64_t minCount,
                             TExtended ticksPerCount) const;
    [[nodiscard]] virtual bool SelectAlternative(int number) const { return number == 0; }
    virtual void SetPrescalerItemValue(std::string_view name, std::string_view value);
    virtual void WithdrawADTimingRequest(std::string_view device, TInspItem* item, bool flag);
    // Registers the item with the converter's entry of the A/D request store (registerItem) and
    // takes its request there back; "*" takes it back from every converter, so the requests are
    // gathered again at the next timing pass (the other requesters' beans are checked anew).
    void AddADTimingRequest(std::string_view device, TInspItem* item, bool registerItem);
    // Told of each A/D conversion request before it is stored, with the converter, the
    // requesting bean (nullptr for a loose item) and the prescaler number. A family class that
    // programs the converter's prescaler itself learns of the request here; the data-driven
    // model does nothing and answers false.
    virtual bool NotifyADRequest(std::string_view device, TComp* bean, int prescaler);
    virtual bool SetADTiming(std::string_view device, TInspItem* item, double conversionTime,
                             double lowerBound, double upperBound, int prescalerNumber);
    virtual std::int32_t GetADTimingResult(std::string_view device, TInspItem* item,
                                           TTimingRequest& request);
    // The A/D converter's prescaler values (low and high part) for the current speed mode, fed by
    // the clock source, for the conversion request; false when the model computes none. Family
    // classes compute them; the data-driven model answers false.
    virtual bool SetADPrescaler(TComp* bean, std::string_view clockSource, std::uint32_t& low,
                                std::uint32_t& high, const TTimingRequest& request);
    // The two parts of each of the 16 values of a divided baud-rate prescaler of the device;
    // false when the model knows none. The data-driven model divides no baud-rate prescaler.
    virtual bool GetBaudPrescalerParts(std::string_view device, TBaudPrescalerParts& parts) const;
    // The device's named parameters in the model's order (at most 1024); nullopt when it has
    // none. The data-driven model keeps none.
    [[nodiscard]] virtual std::optional<std::vector<TDeviceParameter>>
    GetDeviceParameters(std::string_view name) const;
    [[nodiscard]] virtual std::optional<std::vector<TMemoryDef>> GetAddressSpace() const;
    [[nodiscard]] virtual std::optional<std::vector<TMemoryDef>> GetMemoryMap() const;
    // Where a second address space begins (0: one space) and the names of both spaces.
    [[nodiscard]] virtual std::int32_t SecondSpaceStart() const { return 0; }
    [[nodiscard]] virtual std::string FirstSpaceName() const { return "DATA"; }
    [[nodiscard]] virtual std::string SecondSpaceName() const { return "CODE"; }
    // The ranges of the registered address items; nullopt when there are none.
    [[nodiscard]] virtual std::optional<std::vector<TMemoryDef>>
    GetMemoryUsers(bool translated) const;
    // A member of the device (any features) is owned by a bean other than bean; the device's own
    // owner does not count, so a device without members is never used by another.
    [[nodiscard]] virtual bool IsDeviceUsedByOther(std::string_view name, const TComp* bean) const;

    // --- address items ---------------------------------------------------------------------------
    // Every registered item checks itself again (not while the project loads).
    void RecheckAddressItems() { m_addressChecks.RecheckAddressItems(); }
    [[nodiscard]] TAddressRange GetAddressItemRange(const IAddressItem& item) const {
        return m_addressChecks.GetAddressItemRange(item);
    }
    // Places the external memory blocks of the bean's "_ExtMemGrp" properties into a family
    // model's memory map; a block that does not fit reports on its "_ExtMemBlckGrp" item.
    void AddExternalMemoryBlocks(std::vector<TMemoryDef>& map);
    // Shows the item that uses the address with memory of the area kind in the inspector;
    // nothing when no item with an owner bean does.
    virtual void ShowMemoryUser(std::int64_t address, std::uint16_t kind);

    // --- shared devices and resource users ---------------------------------------------------
    // The bean of the shared-device entry at index; nullptr past the end.
    [[nodiscard]] TComp* GetSharedDeviceBean(std::size_t index) const;
    [[nodiscard]] std::size_t SharedDeviceCount() const { return m_sharedDevices.size(); }
    // Enters a bean that shares a device under its name (once; not while it is destroyed).
    void AddSharedDeviceUser(TComp& bean);
    // Peripheral and port items register while they hold a device; nothing for nullptr.
    void RegisterResourceItem(TInspItem* item, bool add);
    [[nodiscard]] const std::vector<TInspItem*>& ResourceItems() const { return m_resourceItems; }
    // The enabled owner beans of the enabled registered items that hold the resource, other
    // than the excepted item, last registered first and each once.
    [[nodiscard]] std::vector<TComp*> GetResourceUserBeans(std::string_view resource,
                                                           const TInspItem* except) const;
    // The bean still registered as user of the resource (with closure: of a device of its
    // closure); nullptr while all resources are released.
    [[nodiscard]] TComp* FindResourceUser(std::string_view name, bool withClosure) const;
    // Every user of the resource (the search may end at users of enoughNames device names, as
    // IBeanProject::FindResourceUsers); empty while all resources are released.
    [[nodiscard]] std::vector<TComp*>
    FindResourceUsers(std::string_view name,
                      std::size_t enoughNames = std::numeric_limits<std::size_t>::max()) const;
    // False as soon as one ";"-separated group of ","-separated names has no device without an
    // owner; names are resolved through their database names.
    [[nodiscard]] bool HasFreeDeviceInEachGroup(std::string_view specification) const;
    // The index from 1 of the package view's button of that name, searched from the last; 0 for
    // none, an empty name or no package view.
    [[nodiscard]] std::uint16_t GetPackageButtonIndex(std::string_view name) const;
    // The name parts of the device's special entries, sorted; kept for the bean's life.
    [[nodiscard]] const std::vector<std::string>&
    GetDeviceSpecialNames(std::string_view name) const;

    // --- device symbols ----------------------------------------------------------------------
    // Device data handed to the templates: the symbols go to the macro processor of the bean's
    // status record (nothing without one). A negative number defines plain symbols, any other
    // appends items to list symbols of the same names.
    // The name of the device's register having the features; "Reg" + its address without one.
    [[nodiscard]] std::string GetRegisterSymbolText(std::string_view device,
                                                    const TDeviceFeatureSet& features) const;
    // prefix + "Reg" + S and prefix + "Addr" + S (S "_" + number, none for 0); a negative
    // number appends to the lists prefix + "Regs" and prefix + "Addrs".
    void DefineRegisterSymbols(int number, std::string_view prefix, std::int64_t value,
                               std::string_view registerName);
    // The register symbols of the device's register having the one feature; none without one.
    void DefineDeviceFeatureSymbol(std::string_view prefix, std::string_view device, int feature);
    // The value and the argument of the device's last special entry of that name; empty for none.
    [[nodiscard]] std::string GetDeviceSpecialValue(std::string_view device,
                                                    std::string_view name) const;
    [[nodiscard]] std::string GetDeviceSpecialArgument(std::string_view device,
                                                       std::string_view name) const;
    // prefix + "Spec" ... of every special entry but the peripheral requirements.
    void DefineDeviceSpecialSymbols(std::string_view device, std::string_view prefix);
    // The value of the one information line of the key; empty unless exactly one line comes.
    [[nodiscard]] std::string GetDeviceInfoValue(std::string_view device,
                                                 std::string_view key) const;
    // The value of the device's special entry of that name as a number; def when the entry is
    // missing or its value is no number.
    [[nodiscard]] std::int64_t
    GetDeviceSpecialIntDef(std::string_view device, std::string_view name, std::int64_t def) const;
    // That value as a number; def when it is empty or no number.
    [[nodiscard]] std::int64_t GetDeviceInfoIntDef(std::string_view device, std::string_view key,
                                                   std::int64_t def) const;
    // The only member matching the sets; empty when there are none or several.
    [[nodiscard]] virtual std::string
    GetSingleDeviceMember(std::string_view device, const TDeviceFeatureSet& required,
                          const TDeviceFeatureSet& forbidden) const;
    // The members matching the sets, else the cooperatives matching them; no list when neither.
    [[nodiscard]] virtual TNewList GetRelatedDevices(std::string_view device,
                                                     const TDeviceFeatureSet& required,
                                                     const TDeviceFeatureSet& forbidden) const;
    // An existing device that is no interrupt vector.
    [[nodiscard]] virtual bool IsNonVectorDevice(std::string_view name) const;
    // The tick symbols (options bit 0) and the time the ticks last at the current clock.
    void DefineTicksSymbols(int number, bool numbered, std::uint16_t options, std::string_view name,
                            TExtended ticks);
    // The time (microseconds) in the units and forms the options ask for; "undef" when negative.
    void DefineTimeValueSymbols(int number, bool numbered, std::uint16_t options,
                                std::string_view name, TExtended time);
    // One value in one unit, plain and/or as mantissa and exponent.
    void DefineScaledValueSymbols(bool asList, std::string_view name, std::string_view unit,
                                  bool plain, bool scaled, TExtended value);

    // --- generation symbols, bean overrides and the main-module test ---------------------------
    // Publishes the CPU's identity, clocks per speed mode, memory sizes, configuration, language,
    // compiler folder, prescalers, external modules and database values as global symbols. The
    // last enabled speed mode stays current. Errors of the macro processor propagate.
    void DefinePrescalerSymbols(bool withRegisters);
    void DefineExternalModuleSymbols(bool allModules);
    // " in high speed mode" and the like while more than one mode is in use or the current mode is
    // not the high one; empty otherwise.
    [[nodiscard]] std::string GetSpeedModeSuffix() const;
    void ClearSymbols() override;
    void DefineOwnSymbols() override;
    // True when unused pins are to be initialised (as inputs or outputs).
    [[nodiscard]] bool GetUnusedPinSettings(TUnusedPinSettings& settings) const;
    void DefineToolPropertySymbols();
    // Enabling loads the model first; a model that cannot load leaves the bean disabled.
    void SetEnabled(bool enable) override;
    // Timing problems go to the timing item being checked, the A/D requesters or the users of a
    // foreign clock; everything else to the bean.
    bool ReportResourceMessage(int kind, std::string_view device, std::string& text,
                               std::string_view message) override;
    // The timing messages of those three cases, for another bean's device too.
    [[nodiscard]] bool TakesTimingMessage(std::string_view device) const override;
    std::uint8_t RunChangeScript(TInspItem* item, std::string_view group, std::string_view fileName,
                                 std::optional<std::string_view> value,
                                 std::string_view symbolName) override;
    std::uint8_t RunChangeScriptFile(TInspItem* item, std::string_view symbolName,
                                     std::optional<std::string_view> value) override;
    // Expands "Drivers\Main.src" once as a test; the mark stays set while no message came.
    void RunMainModuleTest() override;
    // The main module's expansion for the peripheral inspector.
    void ExpandMainModule(TLines& list);
    [[nodiscard]] bool MainSourceChecked() const { return m_mainSourceChecked; }
    [[nodiscard]] std::string GetDriverPlatformText() const { return {}; }
    // The table the speed-mode switch builds; made empty here when it is not built yet.
    [[nodiscard]] TAdjustedPrescalers& AdjustedPrescalers() {
        return m_timingState.AdjustedPrescalers.has_value()
                   ? *m_timingState.AdjustedPrescalers
                   : m_timingState.AdjustedPrescalers.emplace();
    }
    void SetToolPropertyLists(std::unique_ptr<TInspList> compiler,
                              std::unique_ptr<TInspList> debugger);
    [[nodiscard]] TInspItem* CurrentTimingItem() const { return m_currentTimingItem; }
    void SetCurrentTimingItem(TInspItem* item) { m_currentTimingItem = item; }
    // The requesters of every A/D converter's timing requests, in the order the converters were
    // first asked for, each with whether its achieved timing (read back now) met the request.
    [[nodiscard]] virtual std::vector<TADRequesters> GetADRequesters();
    // --- peripheral modules and timer groups -------------------------------------------------
    // Timers with the counters they split into (modes), else a counter on its own.
    [[nodiscard]] std::vector<TTimerGroup> GetTimerModeGroups() const;
    // Visible counters wider than 8 bits with a narrower counter among their dependants.
    [[nodiscard]] std::vector<std::string> GetSplittableTimers() const;
    // The peripheral inspector's list; modules keep their visible cooperatives and timer groups
    // their modes in the side lists.
    [[nodiscard]] std::vector<std::string>
    GetInspectorPeripherals(std::vector<TModuleCooperatives>& moduleCooperatives,
                            std::vector<TTimerGroup>& timerGroups) const;
    [[nodiscard]] bool IsDeviceInShareGroup(std::string_view name) const;
    // The module table sorted by its keys. Throws "Timer ... was not found ..." when only some
    // modes of a timer are modules of their own.
    [[nodiscard]] std::vector<TPeripheralModule> GetPeripheralModules() const;

    // --- pin lists, A/D channel order and register bits ------------------------------------------
    // The pins the device names for the role, in entry order; empty for an unknown device.
    [[nodiscard]] std::vector<std::string> GetDevicePinList(std::string_view device,
                                                            TPinRole role) const;
    using ICpuBean::GetDevicePinList;
    // The converter's channels in the order of its result registers, empty entries standing for
    // unused places when holes are kept. nullopt when the model gives no member list and no own
    // cooperative is added. Throws "Error in A/D channels numberring ..." for indexes that go
    // backwards within a result register.
    [[nodiscard]] TNewList GetADChannelsInResultOrder(std::string_view converter,
                                                      bool withoutOwnCooperatives,
                                                      bool keepHoles) const;
    // The answer of a register query; empty when the register or the bit is not listed.
    [[nodiscard]] std::string GetRegisterBitInfo(std::string_view name, std::string_view field,
                                                 TRegisterQuery kind, int bit) const;
    // The model's register bit list and resource list, sorted with case; kept once they have
    // lines.
    [[nodiscard]] const TEnglishStringList& GetSortedRegisterBitList() const;
    [[nodiscard]] const TEnglishStringList& GetSortedResourceList() const;
    // The register has an entry "name=..." in the sorted resource list, the name matched with
    // case as every look-up of the list matches it.
    [[nodiscard]] bool IsListedRegister(std::string_view name) const;

    // --- the CPU bean's own operations ----------------------------------------------------------
    // Loads the model on first use; false with the reason otherwise. A failed attempt is final.
    [[nodiscard]] bool InitModel(std::string& reason) override;
    [[nodiscard]] std::string GetSpeedClockText(TSpeedMode mode) const;
    void SetSpeedClockText(TSpeedMode mode, std::string_view text);
    void SetCurrentSpeedFrequency(double mhz);
    [[nodiscard]] TSpeedMode CurrentSpeedMode() const { return m_speedMode; }
    // Readers of items by symbol, each neutral for a missing item or one of another class.
    // GetPrescalerItemValue reads an integer item or a prescaler item; the latter throws for a
    // text that starts with a digit but is no integer.
    [[nodiscard]] bool GetBoolItemValue(std::string_view symbol) const;
    [[nodiscard]] double GetRealItemValue(std::string_view symbol) const;
    [[nodiscard]] std::int64_t GetPrescalerItemValue(std::string_view symbol) const;
    [[nodiscard]] int GetEnumItemIndex(std::string_view symbol) const;
    [[nodiscard]] int GetListItemCount(std::string_view symbol) const;
    // Found-kinds bits 2 to 7 to the memory-area kind bits.
    [[nodiscard]] static std::uint16_t FoundKindsToAreaKinds(std::uint16_t found);

    // --- CPU timing services (cpu_timing.cpp) --------------------------------------------------
    [[nodiscard]] TExtended GetXtalToClockRatio() const;
    // See TimingValueToTicks and TimingTicksToValue, at the current clock.
    [[nodiscard]] TExtended ValueToTicks(std::uint8_t kind, TExtended value) const;
    [[nodiscard]] double TicksToValue(std::uint8_t kind, TExtended ticks) const;
    // A timing item's request for the device: stored in the model, or collected with the other
    // A/D requests of the converter; a shared device takes none.
    bool SetDeviceTiming(std::string_view device, TInspItem* item, TTimingRequest& request);
    void GetTimingFeatures(std::string_view device, TDeviceFeatureSet& features) const;
    // The achieved timing of the item's request; runtime is the requirement's run-time setting
    // (TTotalTiming's codes: 0 fixed, 1 interval, 2 list).
    bool GetActualTiming(TInspItem* item, std::string_view device, TTimingRequest& request,
                         int runtime);
    [[nodiscard]] bool HasOtherADRequesters(std::string_view device, const TInspItem* item) const;
    void ClearADTimingRequests();
    // The bean's own timing check, then the adjusted prescaler values of the current speed mode
    // (after a build).
    bool CheckInheritedTiming(bool flag) override;
    [[nodiscard]] const TCpuTimingState& TimingState() const { return m_timingState; }
    // The timing item whose solution an A/D prescaler item takes its prescaler from while it
    // does so; nullptr otherwise. Family models computing A/D prescalers read it.
    [[nodiscard]] TInspItem* ADTimingOwner() const { return m_adTimingOwner; }
    void SetADTimingOwner(TInspItem* item) { m_adTimingOwner = item; }

    // Foreign clock users: the model's foreign clock is applied while the users of one clock
    // device agree, and the CPU bean holds the clock device while it has users.
    bool SetForeignClockUser(std::string_view clockedDevice, std::string_view clockDevice,
                             TInspItem* item, std::int32_t secondValue, std::int32_t firstValue);
    bool RemoveForeignClockUser(std::string_view clockedDevice, std::string_view clockDevice,
                                TInspItem* item);
    [[nodiscard]] bool IsForeignClockCompatible(std::string_view clockDevice,
                                                const TInspItem* item) const;
    void ClearForeignClockUsers() { m_foreignClockUsers.clear(); }
    [[nodiscard]] const std::map<std::string, std::vector<TForeignClockUser>, std::less<>>&
    ForeignClockUsers() const {
        return m_foreignClockUsers;
    }

    // --- state -------------------------------------------------------------------------------
    [[nodiscard]] bool ModelLoadStarted() const { return m_modelLoadStarted; }
    [[nodiscard]] bool ModelReady() const { return m_modelReady; }
    [[nodiscard]] const std::string& GlobalPriorityDevice() const { return m_globalPriorityDevice; }
    [[nodiscard]] bool BigEndian() const { return m_bigEndian; }
    [[nodiscard]] bool PrioritySwapped() const { return m_prioritySwapped; }
    [[nodiscard]] bool PriorityRanged() const { return m_priorityRanged; }
    [[nodiscard]] bool PriorityContinued() const { return m_priorityContinued; }
    [[nodiscard]] bool AllowPinSharing() const { return m_allowPinSharing; }
    [[nodiscard]] bool AllowInputOutputSharing() const { return m_allowInputOutputSharing; }
    [[nodiscard]] bool SeparateBitFunctions() const { return m_separateBitFunctions; }
    [[nodiscard]] bool BitNumbersInversed() const { return m_bitNumbersInversed; }
    [[nodiscard]] bool NoBitGroupsInIoMap() const { return m_noBitGroupsInIoMap; }
    [[nodiscard]] const std::string& ManualVersion() const { return m_manualVersion; }
    [[nodiscard]] bool EditRegisters() const { return m_editRegisters; }
    [[nodiscard]] std::uint8_t Orientation() const { return m_orientation; }
    // The side the CPU window turns the package to, 0 "U" to 3 "L"; stored as "Orientation".
    void SetOrientation(int orientation) {
        m_orientation = static_cast<std::uint8_t>(orientation & 3);
    }
    [[nodiscard]] const std::string& CpuProducer() const { return m_cpuProducer; }
    [[nodiscard]] TVrntItem* SpeedClockItem(TSpeedMode mode) const;
    [[nodiscard]] TInterruptPriorityUsers& PriorityUsers() { return m_priorityUsers; }
    [[nodiscard]] TAddressChecks& AddressChecks() { return m_addressChecks; }
    [[nodiscard]] TCpuDeviceOwner& DeviceOwner() { return m_deviceOwner; }
    // The device owner standing for a bean of the project (the CPU bean's own for itself).
    [[nodiscard]] IDeviceOwner* OwnerOf(TComp* bean);
    // The bean behind a device owner; nullptr for none or a foreign one.
    [[nodiscard]] TComp* BeanOf(const IDeviceOwner* owner) const;
    // Model-state lines read before the model was loaded; replayed by InitModel.
    void KeepModelStateLines(std::vector<std::string> lines) {
        m_modelStateLines = std::move(lines);
    }

    // --- ICpuBean ------------------------------------------------------------------------------
    [[nodiscard]] std::string CpuName() const override { return TBean::GetTypeName(); }
    [[nodiscard]] std::string FamilyName() const override { return m_cpuFamily; }
    [[nodiscard]] std::string SubFamilyName() const override { return m_cpuSubFamily; }
    [[nodiscard]] std::string LanguageName() const override { return m_destLanguage; }
    [[nodiscard]] bool HasCompiler() const override { return !m_compilerName.empty(); }
    [[nodiscard]] std::uint8_t HexFormatFlags() const override;
    [[nodiscard]] std::vector<std::string> ReservedResources() const override;
    [[nodiscard]] int PackageOrientation() const override { return m_orientation; }
    [[nodiscard]] bool FullModelLoaded() const override { return m_modelReady; }
    [[nodiscard]] bool NeedsCheck() const override { return TBean::NeedsCheck(); }
    void SetNeedsCheck(bool on) override { TBean::SetNeedsCheck(on); }
    [[nodiscard]] TInspList* PropertyList() const override { return TBean::PropertyList(); }
    using TBean::IsSpeedModeEnabled;
    [[nodiscard]] bool IsSpeedModeEnabled(TSpeedMode mode) const override;
    // Choose the target compiler and debugger with their property lists and change scripts.
    void SetDestCompiler(std::string_view compiler) override;
    void SetDestDebugger(std::string_view debugger) override;
    void SetDestLanguage(std::string_view language) override { m_destLanguage = language; }
    // A set flag makes its number format hexadecimal; a cleared flag turns a hexadecimal format
    // back to decimal and leaves a binary one.
    void SetHexFormatFlags(std::uint8_t flags) override;
    [[nodiscard]] std::optional<const TCompilerDesc*> CompilerDescription() const override;
    [[nodiscard]] std::optional<std::array<std::uint8_t, 4>> GetNumberFormats() const override {
        return m_numberFormats;
    }
    void UpdateToolProperties() override {}
    [[nodiscard]] std::string GetHisPlatform() const override { return {}; }
    void CollectOtherConnections() override { MarkSupplyPins(); }
    void RecheckPriorityUsers() override { m_priorityUsers.RecheckPriorityUsers(); }
    void RecalcResources() override {}
    void BindToStatus(bool bound) override;
    // The CPU has one timing configuration, index 0; -1 deselects it and always succeeds.
    [[nodiscard]] bool SelectTimingConfiguration(int index) override {
        return index == -1 || SelectAlternative(index);
    }
    // Throws "Unexpected error" when the model refuses the CPU bean's own request.
    void RequestADTimings() override;
    [[nodiscard]] bool CheckADTimings() override;
    [[nodiscard]] bool HasSharedDeviceEntry(std::string_view name) const override;
    [[nodiscard]] std::vector<TPrjNode*> SharedTimingOwners() const override;
    // TODO: stored shared-device timing requests come with the timing solvers' request lists.
    void ReissueSharedTimingRequests() override {}
    void ClearTimingRequestState() override {}
    [[nodiscard]] std::vector<std::string> FindDevices(const TDeviceFeatures& required,
                                                       const TDeviceFeatures& forbidden,
                                                       unsigned flags) const final;
    [[nodiscard]] std::vector<std::string>
    GetDeviceMembers(std::string_view name, const TDeviceFeatures& required, unsigned flags,
                     const TDeviceFeatures& forbidden) const final;
    [[nodiscard]] TDeviceFeatures GetDeviceFeatures(std::string_view name) const final;
    [[nodiscard]] std::string GetDeviceFather(std::string_view name) const final;
    [[nodiscard]] std::vector<std::string> GetDeviceFathers(std::string_view name) const final;
    [[nodiscard]] std::vector<std::string> GetDeviceClosure(std::string_view name) const override;
    [[nodiscard]] std::vector<int> GetDevicePinList(std::string_view name) const final;
    [[nodiscard]] TPrjNode* GetDeviceOwner(std::string_view name, int& kind) const final;
    [[nodiscard]] int GetDeviceUsageState(std::string_view name) const override;
    void ResourceUse(std::string_view device, TPrjNode& owner) final;
    [[nodiscard]] std::vector<TPrjNode*>
    GetResourceUserBeans(std::string_view resource, const TPrjNode* except) const override;
    // Removes the bean's shared-device entry; the project then updates its beans.
    void RemoveSharedDeviceUser(TPrjNode& bean) override;
    [[nodiscard]] std::string GetNamedFeedSource(std::string_view name) const override;
    [[nodiscard]] std::optional<std::vector<TAllocEntry>>
    GetCdbDeviceBeans(std::string_view device) const override;
    [[nodiscard]] bool HasAllocationList() const override;
    [[nodiscard]] std::map<std::string, std::vector<std::string>>
    GetRegisterDeviceGroups() const override {
        return {};
    }
    // The model's pins of the feature OTHER (the "OTHER" connection keeps 64 of them at most).
    [[nodiscard]] std::vector<std::string> GetSpecialPins() const override;
    [[nodiscard]] bool GetUnusedPinInit(int& direction) const override;

    // --- ICpuCatalogueInfo ------------------------------------------------------------------
    [[nodiscard]] std::string Producer() const override { return m_cpuProducer; }
    [[nodiscard]] std::string Family() const override { return m_cpuFamily; }
    [[nodiscard]] std::string SubFamily() const override { return m_cpuSubFamily; }
    [[nodiscard]] std::string CpuDatabaseName() const override { return GetModelName(); }
    [[nodiscard]] std::vector<std::string> VariantList() const override { return GetVariantList(); }
    [[nodiscard]] TMemorySizes MemorySizes() const override;

    // --- ITemplateCpu ------------------------------------------------------------------------
    [[nodiscard]] std::string GetRegisterInfo(std::string_view reg, TRegisterQuery query, int bit,
                                              std::string_view bitName) const override;
    [[nodiscard]] std::optional<std::string> ResolveDeviceName(std::string_view name) const final;
    [[nodiscard]] std::optional<TDeviceOwnerInfo>
    GetDeviceOwner(std::string_view resolvedName) const final;
    [[nodiscard]] TCpuPackageParams GetCpuParams() const final;
    [[nodiscard]] std::string GetPinName(std::uint16_t number) const final;
    [[nodiscard]] bool HighByteFirst() const final { return m_bigEndian; }
    [[nodiscard]] std::vector<std::string> RegisterNames() const override;

protected:
    // Sets the bean up without reading a description; CreateFromDescription follows. The type
    // is the row's name unless given (the null model keeps the requested CPU's name).
    TCpu(int kindIndex, TKS_Sts* owner, std::string_view typeName = {});
    // The priority-user table's and the address checks' questions, answered for the bean.
    class TBeanServices;

    [[nodiscard]] bool IsUnsupported() const;
    // The selected variant's record of the CPU database: its producer, family and subfamily (a
    // text the record leaves empty keeps the bean's) and its database values.
    void TakeDatabaseValues(const TVariantValues& values);
    // The compiler's and the debugger's property lists (those present, in that order) take
    // their error flags in front of the bean's own lists.
    [[nodiscard]] std::vector<bool> SaveListFlags() const override;
    void RestoreListFlags(const std::vector<bool>& flags) override;

private:
    // The project name as a file name: a warning entry, or an error entry and false.
    bool CheckProjectName();
    void InvalidateCounterSharers(std::string_view name, TComp* owner);
    void LookUpSpeedClockItems();
    void LookUpUnusedPinItems();
    void TakeCatalogueEntry();
    void LoadGlobalPriorityDevice();
    void LoadCpuSpecials();
    void LoadPriorityContinued();
    void FindCrystalItem();
    void ReplayModelStateLines();
    // The section "Cpu_State"; textForm writes the model state in its text form.
    bool SaveCpuState(TAbstractStorage& storage, bool textForm) const;
    // depth counts the fallbacks to the only debugger allowed for the CPU.
    void ChooseDebugger(std::string_view debugger, int depth);
    [[nodiscard]] std::vector<std::string>
    ADChannelsOfMembers(const std::vector<std::string>& members) const;
    [[nodiscard]] TSortedRegisterList& SortedRegisterList(bool resources) const;
    void DefineSymbolRows(const TSymbolDefs& defs);
    void DefineUnusedPinSymbols(TMacroProcessor& mp, const TUnusedPinSettings& settings);
    bool ReportADTimingProblem(std::string_view device, std::string& text,
                               std::string_view message);
    [[nodiscard]] bool IsADTimingDevice(std::string_view device) const;
    void RecheckResourceItems(const std::vector<std::string>& names, bool onlyInError);
    void RecheckPortItems(std::string_view name, bool checkBeans);
    void ProjectResourcesChanged(std::string_view name);
    [[nodiscard]] ISharedResourceItem* SharedItemOf(std::string_view device) const;
    void BuildAdjustedPrescalers();
    void SwitchPrescalers(TSpeedMode mode);
    // Each entry of the adjusted-prescaler table takes the solution of the current speed mode
    // and tells its prescaler item; nothing before the table is built.
    void ReadBackAdjustedPrescalers();
    [[nodiscard]] std::optional<TExtended> SharedRtiPeriod(std::string_view device) const;
    [[nodiscard]] TTimingAD* FindADRequest(std::string_view device) const;
    TInspItem* RequesterItem();

    bool m_modelLoadStarted = false;
    bool m_modelReady = false;
    std::optional<std::vector<std::string>> m_modelStateLines;
    std::string m_variantName;
    std::string m_missingVariant;
    std::vector<std::string> m_cpuDbValues;
    std::string m_globalPriorityDevice;
    bool m_bitNumbersInversed = false;
    bool m_noBitGroupsInIoMap = false;
    bool m_allowPinSharing = false;
    bool m_allowInputOutputSharing = false;
    bool m_separateBitFunctions = false;
    std::string m_manualVersion = "manual revision not specified";
    bool m_bigEndian = false;
    bool m_prioritySwapped = false;
    bool m_priorityContinued = false;
    bool m_priorityRanged = false;
    bool m_editRegisters = false;
    std::string m_compilerName;
    std::string m_debuggerName;
    // Project-file state of the CPU bean and the tools' property lists (cpu_bean_state.cpp).
    std::string m_compilerFile;
    std::unique_ptr<TInspList> m_compilerProperties;
    std::unique_ptr<TInspList> m_debuggerProperties;
    std::vector<std::string> m_newInitedRegs;
    std::uint16_t m_regBase = 0;
    std::uint8_t m_ivtType = 0;
    std::array<std::uint8_t, 4> m_numberFormats{};
    std::map<std::string, std::vector<TForeignClockUser>, std::less<>> m_foreignClockUsers;
    TCpuTimingState m_timingState;
    TInspItem* m_adTimingOwner = nullptr;
    std::string m_destLanguage;
    std::array<TVrntItem*, 3> m_speedClockItems{};
    TInspItem* m_initUnusedPinsItem = nullptr;
    TInspItem* m_initUnusedPullItem = nullptr;
    TInspItem* m_initUnusedOdeItem = nullptr;
    TInspItem* m_initUnusedOutputItem = nullptr;
    // A general pin item that allocates nothing, outside the property list: it only names each
    // unused pin's symbols. None without "InitUnusedIOpins" or without the pin item class.
    std::unique_ptr<TInspItem> m_unusedPinPort;
    std::array<bool, 4> m_usedGroupExpanded{};
    int m_usedPageItemIndex = 0;
    std::vector<std::string> m_usedResources;
    // Bean name to the bean that shares the device of its name, sorted by name without case.
    std::vector<std::pair<std::string, TComp*>> m_sharedDevices;
    // Not owned: peripheral and port items add and remove themselves.
    std::vector<TInspItem*> m_resourceItems;
    // Device name to the sorted name parts of its special entries.
    mutable std::map<std::string, std::vector<std::string>, std::less<>> m_specialNames;
    // Caches of the pin, A/D-order and register-bit look-ups.
    mutable TCpuLookupCaches m_lookups;
    std::unique_ptr<TBeanServices> m_services;
    TInterruptPriorityUsers m_priorityUsers;
    TAddressChecks m_addressChecks;
    std::string m_beanDirectory = "CPUs\\";
    std::string m_modelName;
    std::string m_cpuSubFamily;
    std::string m_cpuFamily;
    std::string m_cpuProducer;
    std::uint8_t m_orientation = 3;
    TSpeedMode m_speedMode = TSpeedMode::None;
    TCpuDeviceOwner m_deviceOwner{*this};
    // One device owner per bean that allocated through the CPU bean; kept for the bean's life
    // in the project so that devices never hold a freed owner.
    std::map<TComp*, std::unique_ptr<IDeviceOwner>> m_beanOwners;
    // Generation symbols, overrides and the main-module test.
    bool m_mainSourceChecked = false;
    TInspItem* m_currentTimingItem = nullptr;
    // The symbol list of the first complete ClearSymbols of a loaded model, reused after.
    std::optional<TSymbolList> m_cachedVectorList;
};

// The feature sets of the project's view and of the model's.
[[nodiscard]] TDeviceFeatureSet ToFeatureSet(const TDeviceFeatures& bits);
[[nodiscard]] TDeviceFeatures ToFeatureBits(const TDeviceFeatureSet& set);
// The features the CPU model gives the device of that name.
[[nodiscard]] TDeviceFeatureSet DeviceFeaturesOf(const TCpu& cpu, std::string_view name);

} // namespace ds
