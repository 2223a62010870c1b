/*
 * The overridden queries answer with constants instead of asking a CPU model, and the overridden
 * setters drop their input or report a refusal. No call but SetEnabled leaves a trace, so the
 * others can come in any order without changing each other's answers. Missing lists are
 * std::nullopt, missing objects are null, and missing numbers are 0 or -1 depending on the method.
 * Output parameters are treated in two ways, either overwritten with a neutral value or left
 * exactly as the caller passed them, so a caller has to look at the single method before relying
 * on them.
 */
#pragma once
// TUnsupportedCpu: the CPU bean of a CPU for which no model can be made. It keeps the requested
// CPU's name and answers every device, clock, timing and list question with a neutral value, so
// that a project naming such a CPU still opens and shows. Its model is never loaded.

#include "cpu/cpu_bean.h"

namespace ds {

// Holds no data of its own. A pure virtual method added to TCpu needs an answer here as well,
// otherwise this class becomes abstract and can no longer be created.
class TUnsupportedCpu final : public TCpu {
public:
    // A placeholder bean without items; GetVariantName answers requestedCpu.
    TUnsupportedCpu(TKS_Sts* owner, std::string_view requestedCpu);
    ~TUnsupportedCpu() override;

    using TCpu::FindDevices;
    using TCpu::GetCpuParams;
    using TCpu::GetDeviceFather;
    using TCpu::GetDeviceFathers;
    using TCpu::GetDeviceFeatures;
    using TCpu::GetDeviceMembers;
    using TCpu::GetDeviceOwner;
    using TCpu::GetPinName;
    using TCpu::ResolveDeviceName;

    // Keeps the enabled state the project file gave, so that saving writes it back unchanged and
    // the CPU is enabled again once its model can be made. The placeholder itself still answers
    // disabled (a placeholder bean never is).
    void SetEnabled(bool enable) override;

    // Unlike the empty device names and hints below, this text has content, so a test for an empty
    // version does not recognise the placeholder.
    [[nodiscard]] std::string GetDBVersion() const override { return "0"; }
    // A loop over the pins makes no turn. GetPinName and GetPinSource, when called directly, give
    // the same answer for each index without a range check.
    [[nodiscard]] std::uint16_t GetPinCount() const override { return 0; }
    // There is no list at all, which differs from an empty list, so the result must be tested
    // before it is read. The vector pointer is not used: null is accepted, and a vector keeps what
    // it held.
    [[nodiscard]] TNewList FindDevicesEx(const TDeviceFeatureSet&, const TDeviceFeatureSet&,
                                         std::vector<std::uint16_t>*,
                                         std::string_view) const override {
        return std::nullopt;
    }
    // Overriding this overload would hide the base class's others of the same name; the
    // using-declarations above keep them callable. The same holds for the other names listed
    // there.
    [[nodiscard]] TNewList FindDevices(const TDeviceFeatureSet&, const TDeviceFeatureSet&,
                                       std::vector<std::uint16_t>*) const override {
        return std::nullopt;
    }
    [[nodiscard]] bool IsDeviceShared(std::string_view) const override { return false; }
    [[nodiscard]] TNewList GetDeviceInfo(std::string_view,
                                         const std::vector<std::string>&) const override {
        return std::nullopt;
    }
    [[nodiscard]] TNewList GetDeviceMembers(std::string_view, const TDeviceFeatureSet&,
                                            std::vector<std::uint16_t>*,
                                            const TDeviceFeatureSet&) const override {
        return std::nullopt;
    }
    // Here and in the port bit and channel queries -1 means none, while GetPinNumber says it with
    // 0. A caller must test each by its own value.
    [[nodiscard]] std::int64_t GetDeviceNumber(std::string_view) const override { return -1; }
    [[nodiscard]] int GetPinPortBit(std::string_view) const override { return -1; }
    [[nodiscard]] int GetADChannelIndex(std::string_view, std::string_view) const override {
        return -1;
    }
    [[nodiscard]] int GetTimerChannelIndex(std::string_view, std::string_view) const override {
        return -1;
    }
    // The name is dropped, not kept: GetDeviceDefaultName and ResolveDeviceName give empty text
    // afterwards as before.
    void NameSet(std::string_view, std::string_view) override {}
    [[nodiscard]] std::string GetDeviceHint(std::string_view) const override { return {}; }
    void HintSet(std::string_view, std::string_view) override {}
    [[nodiscard]] std::string GetPinName(int) const override { return {}; }
    // 65535 both, not -1.
    void GetPinPosition(int, std::int32_t& x, std::int32_t& y) const override {
        // Both are written for each index. 65535 is a positive value in 32 bits, so a test for x <
        // 0 would take it for a real position.
        x = 0xFFFF;
        y = 0xFFFF;
    }
    [[nodiscard]] int GetPinNumber(std::string_view) const override { return 0; }
    [[nodiscard]] TPrjNode* GetPinSource(int) const override { return nullptr; }
    // The number passed by reference is not written, so it has a meaning only when the returned
    // owner is not null.
    [[nodiscard]] TComp* GetDeviceOwner(std::string_view, std::uint16_t&) const override {
        return nullptr;
    }
    [[nodiscard]] TComp* OwnerOfDevice(std::string_view) const override { return nullptr; }
    // Nothing is added and nothing cleared: a vector passed in with 3 and 4 comes back with 3 and
    // 4.
    void GetDevicePinNumbers(std::string_view, std::vector<std::uint16_t>&) const override {}
    // The set is overwritten, so features left in it by an earlier query do not seem to belong to
    // this device.
    void GetDeviceFeatures(std::string_view, TDeviceFeatureSet& features) const override {
        features = {};
    }
    [[nodiscard]] std::string GetDeviceDefaultName(std::string_view) const override { return {}; }
    [[nodiscard]] std::int64_t GetDeviceFeatureValue(std::string_view, const TDeviceFeatureSet&,
                                                     TDeviceFeatureSet& partSet) const override {
        // The part set is emptied along with the -1, so a caller that reads it without testing the
        // result finds no stale parts.
        partSet = {};
        return -1;
    }
    void GetDeviceFeatureText(std::string_view, const TDeviceFeatureSet&,
                              std::string& text) const override {
        text.clear();
    }
    // The text is cleared, so one string can be reused for several devices and an empty one means
    // that there is no father.
    void GetDeviceFather(std::string_view, const TDeviceFeatureSet&,
                         std::string& father) const override {
        father.clear();
    }
    [[nodiscard]] TNewList GetDeviceFathers(std::string_view,
                                            const TDeviceFeatureSet&) const override {
        return std::nullopt;
    }
    void GetDeviceCooperative(std::string_view, const TDeviceFeatureSet&, std::string& cooperative,
                              const TDeviceFeatureSet&) const override {
        cooperative.clear();
    }
    [[nodiscard]] TNewList GetDeviceCooperatives(std::string_view, const TDeviceFeatureSet&,
                                                 const TDeviceFeatureSet&) const override {
        return std::nullopt;
    }
    [[nodiscard]] TNewList GetDependentDevices(std::string_view) const override {
        return std::nullopt;
    }
    // Minimum and maximum are both 0, so the range shrinks to one point and a check against it
    // turns down any positive frequency.
    [[nodiscard]] double GetXtalMin() const override { return 0; }
    [[nodiscard]] double GetXtalMax() const override { return 0; }
    [[nodiscard]] double GetLowXtalMin() const override { return 0; }
    [[nodiscard]] double GetLowXtalMax() const override { return 0; }
    [[nodiscard]] double GetXtal() const override { return 0; }
    // The value is ignored and GetXtal goes on answering 0.
    void ClockMainSet(double) override {}
    [[nodiscard]] double GetReferenceClockHz() const override { return 0; }
    // This and the other clocks are 0, so code that divides by one of them has to test it first.
    [[nodiscard]] double GetTickClock() const override { return 0; }
    [[nodiscard]] double GetClock() const override { return 0; }
    [[nodiscard]] std::vector<std::string> GetClockSources() const override { return {}; }
    void ClockSystemPrescalerSet(int) override {}
    [[nodiscard]] bool IsPLLUsed() const override { return false; }
    [[nodiscard]] double GetSystemClock() const override { return 0; }
    // False tells the caller that the setting was not taken; IsPLLUsed and GetPLLSettings stay as
    // they were.
    [[nodiscard]] bool ClockPLLSet(double, double) override { return false; }
    [[nodiscard]] TPllSettings GetPLLSettings() const override { return {}; }
    [[nodiscard]] double GetLowClock() const override { return 0; }
    void ClockLowSet(double) override {}
    [[nodiscard]] double GetOnChipROM() const override { return 0; }
    [[nodiscard]] double GetOnChipRAM() const override { return 0; }
    [[nodiscard]] double GetOnChipOTP() const override { return 0; }
    [[nodiscard]] double GetOnChipFLASH() const override { return 0; }
    [[nodiscard]] double GetOnChipEPROM() const override { return 0; }
    // The sizes are reset on each call. What SetMemorySizes was given is not stored, so it does
    // not come back here.
    void GetMemorySizes(TMemorySizes& sizes) const override { sizes = {}; }
    void SetMemorySizes(const TMemorySizes&) override {}
    // The array is left untouched, as are the two voltages in the next method. The caller must
    // give them values before the call.
    void GetVariantRanges(std::array<std::int32_t, 4>&) const override {}
    void GetSupplyVoltageRange(float&, float&) const override {}
    [[nodiscard]] bool SelectVariant(std::string_view) override { return false; }
    // The qualified call is bound to TBean, so no override takes part. The name cannot change
    // through SelectVariant, which refuses each variant.
    [[nodiscard]] std::string GetVariantName() const override { return TBean::GetTypeName(); }
    void GetCpuParams(TPackageParams&) const override {}
    [[nodiscard]] std::vector<std::string> GetVariantList() const override { return {}; }
    bool TimingAdvancedSet(std::string_view, TInspItem*, TTimingRequest&) override { return false; }
    bool TimingBuild() override { return false; }
    // Null means that no set of values exists, so the pointer must be tested before use.
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateDeviceTiming(std::string_view, const TDeviceFeatureSet&, std::int64_t, std::int64_t,
                         std::int64_t, std::int64_t, double) override;
    [[nodiscard]] std::unique_ptr<TValueIntervalSet>
    EvaluateDeviceTimingEx(std::string_view, const TDeviceFeatureSet&,
                           const std::array<std::int64_t, 7>&) override;
    // On false the four outputs keep their old contents and must not be read as a solution.
    bool GetTimingSolution(std::string_view, std::int64_t&, std::int64_t&, double&,
                           double&) override {
        return false;
    }
    bool GetTimingResult(std::string_view, TTimingRequest&) override { return false; }
    bool GetDeviceFrequency(std::string_view, TDeviceFrequency&) const override { return false; }
    // Clears its text, whereas GetDeviceClockSource further down leaves both of its outputs alone.
    void GetDeviceClockSourceName(std::string_view, std::string& text) const override {
        text.clear();
    }
    bool TimingHookA(int, int) override { return false; }
    bool TimingHookB(int, std::string_view, int, int, int) override { return false; }
    bool ForeignClockSet(std::string_view, std::string_view, std::int32_t, std::int32_t) override {
        return false;
    }
    // Does nothing, so a release after a refused ForeignClockSet does no harm and the calls need
    // no pairing.
    void ForeignClockRelease(std::string_view, std::string_view) override {}
    [[nodiscard]] bool IsDevice(std::string_view) const override { return false; }
    [[nodiscard]] TRangeTable GetInterruptPriorityRanges(std::string_view) const override {
        return std::nullopt;
    }
    [[nodiscard]] TRangeTable GetDeviceValueRanges(std::string_view, std::vector<std::string>*,
                                                   std::string_view) const override {
        return std::nullopt;
    }
    void GetDeviceClockSource(std::string_view, std::string&, bool&) const override {}
    bool PrescalerSet(std::string_view, TComp*, std::int64_t) override { return false; }
    void CPURename(const TCpu&) override {}
    // The given name is not passed through as a fallback: asking for "X" gives empty text, not
    // "X".
    void ResolveDeviceName(std::string_view, std::string& resolved) const override {
        resolved.clear();
    }
    [[nodiscard]] TNewList GetDeviceSettings(std::string_view) const override {
        return std::nullopt;
    }
    bool GetDeviceRegisterTable(std::string_view, TDeviceRegisterTable&) const override {
        return false;
    }
    [[nodiscard]] TNewList GetDeviceSpecials(std::string_view) const override {
        return std::nullopt;
    }
    [[nodiscard]] TNewList GetDeviceSpecialsEx(std::string_view) const override {
        return std::nullopt;
    }
    [[nodiscard]] TNewList GetRegisterList() const override { return std::nullopt; }
    [[nodiscard]] TNewList GetRegisterListEx() const override { return std::nullopt; }
    // Only the result tells of the failure. Unlike in GetDeviceFeatureValue, the feature set and
    // the number passed by reference are not reset.
    [[nodiscard]] std::int32_t GetDeviceFeatureAddress(std::string_view, const TDeviceFeatureSet&,
                                                       std::int32_t&,
                                                       TDeviceFeatureSet&) const override {
        return -1;
    }
    [[nodiscard]] TNewList GetResourceList() const override { return std::nullopt; }
    [[nodiscard]] TNewList GetResourceListEx() const override { return std::nullopt; }
    [[nodiscard]] TNewList GetRegisterBitList() const override { return std::nullopt; }
    void NameDefault() override {}
    // The vector is not cleared, so entries from an earlier call stay in it when false comes back.
    bool GetPeripheralModuleInfo(std::string_view, std::vector<TDeviceRegister>&) const override {
        return false;
    }
    // No action runs and the parameters are not looked at, so null pointers are accepted.
    bool ExecuteAction(std::string_view, std::string_view, const TActionParams*, TComp*) override {
        return false;
    }
};

} // namespace ds
