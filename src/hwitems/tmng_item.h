#pragma once
// TTmngItem: the property that states one timing requirement of a peripheral ("1 ms",
// "9600 baud", a duty in percent) in a small text language, turns it into a CPU timing request per
// speed mode, reads the solution back and shows the achieved values. Owned by the bean's property
// list; the peripheral, prescaler, main timing and switch items are links.

#include "cpu/cpu_timing.h"
#include "devices/device_feature_set.h"
#include "devices/timing_request.h"
#include "devices/total_timing.h"
#include "devices/value_interval_set.h"
#include "items/i_hw_resource_item.h"
#include "items/strg_items.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TBoolGrupItem;
class TBoolItem;
class TCpu;
class TPrphItem;

// The sixteen kinds of timing; the ordinals are those of the definition files' table.
enum class TTimingType : std::uint8_t {
    tmgBAUD = 0,
    tmgBAUD_LIST = 1,
    tmgCAPTURE = 2,
    tmgPERIOD = 3,
    tmgPERIOD_LIST = 4,
    tmgCOMPACT_PERIOD = 5,
    tmgCONVERSION_TIME = 6,
    tmgUNIVERSAL = 7,
    tmgUNIVERSAL_incl0 = 8,
    tmgCOMPARE_VALUE = 9,
    tmgCMPVAL_NoHiLIMIT = 10,
    tmgCMPVAL_COMPACT = 11,
    tmgCMPVAL_full_COMPACT = 12,
    tmgCMPVAL_NoHiLIMIT_COMPACT = 13,
    tmgCMPVAL_incl0 = 14,
    tmgCMPVAL_full = 15,
};
inline constexpr int TimingTypeCount = 16;

enum class TTimingInfo : std::uint8_t {
    tmgiDEFAULT = 0,
    tmgiPWM_PPG = 1,
    tmgiWATCHDOG = 2,
    tmgiAD = 3,
    tmgiCAN = 4,
};
inline constexpr int TimingInfoCount = 5;

// The name in definition files and the name templates read through the item attribute.
[[nodiscard]] std::string_view TimingTypeFileName(TTimingType type) noexcept;
[[nodiscard]] std::string_view TimingTypeMacroName(TTimingType type) noexcept;
[[nodiscard]] std::string_view TimingInfoFileName(TTimingInfo info) noexcept;

// The timing state: 0 changed, 1 to be set, 2 set, 3 failed, 4 solved. Never stored.
enum class TTmngState : std::uint8_t { Changed = 0, ToSet = 1, Set = 2, Failed = 3, Solved = 4 };

// The most list values the text language takes; a request holds the init value besides.
inline constexpr int MaxTimingListValues = 15;

// The values of a compare item's main timing per speed mode, as the dialog of achievable values
// asks for them.
struct TMainTimingValues {
    std::array<std::int64_t, 3> MainPrescaler{};
    std::array<std::int64_t, 3> InternalPrescaler{};
    std::array<std::int64_t, 3> MainPeriod{};
    std::array<std::int64_t, 3> InternalCompare{};
};

class TTmngItem final : public TStrgPrev,
                        public IHwResourceItem,
                        public ITimingItem,
                        public ITimingTypeItem,
                        public IRtiPeriodSource,
                        public IADConversionTimingItem {
public:
    static constexpr std::string_view TooManyListValues = "Too many values in list (at most 15)";
    static constexpr std::string_view TargetCpuNotSelected = "Target CPU is not selected";

    explicit TTmngItem(TInspList* owner);
    ~TTmngItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void setText(std::string_view text) override;
    void setError(std::string_view message) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    void makeDefines() override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    void itemChanged(TInspItem* item) override;

    // --- the requirement ----------------------------------------------------------------------
    [[nodiscard]] const TTotalTiming& Timing() const { return m_timing; }
    [[nodiscard]] TTotalTiming& Timing() { return m_timing; }
    [[nodiscard]] TTimingType GetTimingType() const;
    void SetTimingType(TTimingType type);
    [[nodiscard]] TTimingInfo GetTimingInfo() const;
    void SetTimingInfo(TTimingInfo info);
    [[nodiscard]] TUnitTypes UnitTypes() const { return m_unitTypes; }
    void SetUnitTypes(TUnitTypes types) { m_unitTypes = types; }
    [[nodiscard]] const std::string& DefaultUnit() const { return m_defaultUnit; }
    [[nodiscard]] bool Overclocked() const { return m_overclocked; }
    void SetOverclocked(bool on) { m_overclocked = on; }
    [[nodiscard]] TTmngState State() const { return m_state; }
    // Templates reach the type, the overclocking and the state by number.
    [[nodiscard]] int TimingTypeIndex() const override { return static_cast<int>(GetTimingType()); }
    void SetTimingTypeIndex(int type) override {
        if (type >= 0 && type < TimingTypeCount) {
            SetTimingType(static_cast<TTimingType>(type));
        }
    }
    [[nodiscard]] bool TimingOverclocked() const override { return m_overclocked; }
    void SetTimingOverclocked(bool on) override { m_overclocked = on; }
    [[nodiscard]] int TimingStateIndex() const override { return static_cast<int>(m_state); }
    [[nodiscard]] const std::string& PendingError() const { return m_pendingError; }
    [[nodiscard]] const std::string& PendingWarning() const { return m_pendingWarning; }
    void SetIntervalCheck(bool on) { m_intervalCheck = on; }

    // --- links --------------------------------------------------------------------------------
    [[nodiscard]] TPrphItem* Periphery() const { return m_periphery; }
    void SetPeriphery(TPrphItem* item) { m_periphery = item; }
    [[nodiscard]] TInspItem* PrescalerValue() const { return m_prescaler; }
    void SetPrescalerValue(TInspItem* item) { m_prescaler = item; }
    [[nodiscard]] TTmngItem* MainTiming() const { return m_mainTiming; }
    void SetMainTiming(TTmngItem* item) { m_mainTiming = item; }
    [[nodiscard]] TBoolItem* SameValuesInAllModes() const { return m_sameValues; }
    void SetSameValuesInAllModes(TBoolItem* item) { m_sameValues = item; }
    [[nodiscard]] TBoolGrupItem* OnlyHighSpeedBoolItem() const { return m_onlyHighSpeed; }
    void SetOnlyHighSpeedBoolItem(TBoolGrupItem* item) { m_onlyHighSpeed = item; }

    // --- requests (tmng_requests.cpp) -----------------------------------------------------------
    [[nodiscard]] const TTimingRequest& Request(int speedMode) const;
    [[nodiscard]] TTimingRequest& Request(int speedMode);
    // The precision in ticks of the request of the mode, as its record holds it (also one the
    // timing dialog stored); 0 for percent values and lists.
    [[nodiscard]] TExtended PrecisionTicks(int speedMode) const;
    // 2 when built, 3 when a value failed (the item's error is set). Throws "Unknown TimingType",
    // "Unknown timing type info", "... prph access does not support requested timing type" and
    // "Unknown decode".
    int BuildTimingRequest(TTimingRequest& request, std::string& message);
    void FillRequestCounts(TTimingRequest& request);
    [[nodiscard]] int getTimeDivisor() const;
    void setTiming();
    void SubmitTimingRequest();
    void StoreTimingRequest(int speedMode, const TTimingRequest& request);
    void disableTiming();
    // The switch exists and is off: only speed mode 0 is timed.
    [[nodiscard]] bool IsOnlyHighSpeedOff() const;
    // The device the peripheral item names; empty without one.
    [[nodiscard]] std::string PeripheralText() const;

    // --- results (tmng_results.cpp) ------------------------------------------------------------
    bool checkTiming(bool clockFailed);
    void showAdjustedTiming();
    bool showTimingError();
    void clearTmgError();
    void setMutuallyBlockedError(std::string_view text);
    // The achieved value 1 of the current speed mode's request when the bean is active in the
    // mode and the timing is solved; -1 otherwise.
    [[nodiscard]] TExtended getTotalTicks(int speedMode) const;
    [[nodiscard]] TExtended TicksPerCount(int speedMode) const;
    [[nodiscard]] TExtended TicksPerPrescalerInput(int speedMode) const;
    // The values reachable with overclocking: multiples of the set's values. Consumes the set;
    // an empty set comes back as it is.
    [[nodiscard]] static TIntervalSetPtr ExpandOverclocked(TIntervalSetPtr set);
    // With a solved main timing: its prescaler and its achieved period in ticks (less one, or the
    // whole period for the kinds that reach it; 0 for the kinds without a high limit) and the
    // internal prescaler and compare value of a selected named prescaler. Without one: the
    // prescaler item's value (-1 without one) and no period.
    [[nodiscard]] TMainTimingValues GetMainTimingValues() const;
    // The values the item could achieve, per speed mode (sets; messages get the CPU's reasons
    // when a mode has none) and combined over the modes, in ticks of the high speed mode; nullptr
    // without a CPU or a known peripheral. Throws "Error in peripheral type".
    [[nodiscard]] TIntervalSetPtr getTimingVariants(std::array<TIntervalSetPtr, 3>& sets,
                                                    std::array<std::string, 3>& messages);

    // --- ITimingItem ----------------------------------------------------------------------------
    void SetTiming() override { setTiming(); }
    bool CheckTiming(bool clockFailed) override { return checkTiming(clockFailed); }
    void ClearTimingError() override { clearTmgError(); }
    bool ShowTimingError() override { return showTimingError(); }
    void ShowAdjustedTiming() override { showAdjustedTiming(); }
    void DisableTiming() override { disableTiming(); }

    // --- IHwResourceItem ------------------------------------------------------------------------
    [[nodiscard]] bool IsAllocated() const override { return false; }
    void EnumAllocatedPins(int, int, const TResourceCallback&) override {}
    void EnumAllocatedPeripherals(int, int, const TResourceCallback&) override {}
    [[nodiscard]] bool HasTimingError() const override;
    [[nodiscard]] std::vector<std::string> SharedNames() const override { return {}; }
    [[nodiscard]] std::vector<std::string> PeripheralCandidates(bool) const override { return {}; }
    [[nodiscard]] bool PeripheralRequired() const override { return false; }
    [[nodiscard]] std::string TimingPeripheral() const override;
    [[nodiscard]] std::vector<std::string> TimingPeripheralList() const override { return {}; }
    void SetMutuallyBlockedError(std::string_view text) override { setMutuallyBlockedError(text); }

    // --- IRtiPeriodSource -----------------------------------------------------------------------
    [[nodiscard]] std::optional<TExtended> TotalTicks(int speedMode) const override {
        return getTotalTicks(speedMode);
    }

    // --- IADConversionTimingItem ----------------------------------------------------------------
    [[nodiscard]] std::string ADPrescalerSelection() const override;

private:
    enum class TSelector { InitValue, Precision, LowLimit, HighLimit, Mode, Run, Fail };
    struct TPart {
        TSelector selector = TSelector::InitValue;
        int mode = 0;
        std::string value;
    };

    [[nodiscard]] static TPart ParsePart(std::string_view text);
    void ApplyPart(const TPart& part);
    void ApplyRuntimeWord(std::string_view word);
    // Answers false (after a beep) when the list value is refused.
    [[nodiscard]] bool ApplyListValue(int position, const std::string& value);
    void FinishEdit();
    void ApplyParts(std::string_view text);
    void NormalizeLoadedValues();
    void FinishLoadedState(const std::optional<TTotalTiming::TBadSetting>& bad);
    [[nodiscard]] std::string RewrittenAsTime(const std::string& text) const;
    [[nodiscard]] std::string ReplaceValueIndexes(std::string_view message) const;
    [[nodiscard]] bool IsCompareValue() const;
    [[nodiscard]] bool AcceptsZero() const;
    [[nodiscard]] bool BeanActiveIn(int speedMode) const;
    [[nodiscard]] int CurrentMode() const;
    [[nodiscard]] std::string FirstCheckError(TCpu* cpu) const;
    void TellPrescalerClockedDevice();

    // tmng_requests.cpp
    bool EvaluateValue(TTimingRec& rec, bool isPrecision, int& result);
    bool FillRequestValue(TTimingRequest& request, int k, const TTimingRec& value,
                          const TTimingRec& precision, int divisor);
    bool FailValue(TTimingRequest& request, int k, std::string_view message);
    void PrepareTimingRequest();

    // tmng_symbols.cpp
    struct TSymbolRun;
    void DefinePositionSymbols(TSymbolRun& run, int mode, int j);
    void DefineUndefinedPosition(TSymbolRun& run, int j);
    [[nodiscard]] std::uint16_t PeriodSymbolFlags() const;
    void DefineModeClockSymbols(TSymbolRun& run, int mode);
    void DefineRunTimeSymbols(TSymbolRun& run);

    // tmng_results.cpp
    bool CheckCompareValues(int mode, TTimingRequest& request);
    [[nodiscard]] bool SetConversionPrescaler(TCpu& cpu, const TTimingRequest& request);
    // The features a request of the item asks of the device, as the sets of achievable values
    // are queried. Throws "Error in peripheral type".
    [[nodiscard]] TDeviceFeatureSet VariantFeatures(TCpu& cpu) const;
    [[nodiscard]] TIntervalSetPtr ModeVariants(TCpu& cpu, int mode, const TMainTimingValues& main,
                                               std::string& message);
    void CheckSameValues(TCpu& cpu, int mode);
    bool EndCheck(bool result);
    // An achieved value in the unit the item shows it in.
    struct TShownValue {
        TUnitType kind;
        std::string unit;
        double value;
    };
    [[nodiscard]] TShownValue AchievedInUnit(TCpu& cpu, int mode, int k) const;
    [[nodiscard]] std::string FormatShown(const TShownValue& shown) const;
    [[nodiscard]] std::string ShownValue(TCpu& cpu, int mode) const;

    TTotalTiming m_timing;
    std::array<TTimingRequest, 3> m_requests{};
    std::array<TExtended, 3> m_ticksPerCount{};
    std::array<TExtended, 3> m_ticksPerPrescalerInput{};
    TTmngState m_state = TTmngState::Changed;
    std::string m_pendingError;
    std::string m_pendingWarning;
    TPrphItem* m_periphery = nullptr;
    TInspItem* m_prescaler = nullptr;
    TTmngItem* m_mainTiming = nullptr;
    TBoolItem* m_sameValues = nullptr;
    bool m_dialogOpen = false;
    TUnitTypes m_unitTypes{TUnitType::unitTICKS};
    std::string m_defaultUnit = "ticks";
    TBoolGrupItem* m_onlyHighSpeed = nullptr;
    bool m_overclocked = false;
    bool m_intervalCheck = false;
};

} // namespace ds
