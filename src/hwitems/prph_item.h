#pragma once
// TPrphItem: the bean property that stands for one device of the target CPU (a timer, a channel,
// a pin, a vector ...). It offers the CPU's devices of its kind with their popup states,
// allocates the chosen one for its bean and releases it, switches to shared use, checks the
// choice, chooses by itself when asked, keeps its definition and state, and defines the symbols
// of the driver templates. Every hardware item standing for a device derives from it.

#include "devices/device_feature_set.h"

#include "items/i_hw_resource_item.h"
#include "items/strg_items.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TBean;
class TCpu;

enum class TAutoSet : std::uint8_t { as_NONE, as_AUTOSET, as_ONE_OK, as_NEVER };

// The bits of the item's flags word.
struct TPrphFlag {
    static constexpr std::uint16_t Allocate = 1U << 0;
    static constexpr std::uint16_t Allocated = 1U << 1;
    static constexpr std::uint16_t AllocationBusy = 1U << 2;
    static constexpr std::uint16_t AutoSetFull = 1U << 3;
    static constexpr std::uint16_t AutoSetOneOK = 1U << 4;
    static constexpr std::uint16_t AutoSetNever = 1U << 5;
    static constexpr std::uint16_t CheckError = 1U << 6;
    static constexpr std::uint16_t CheckingCandidate = 1U << 7;
    static constexpr std::uint16_t PrphRequired = 1U << 8;
    static constexpr std::uint16_t HideNotConnected = 1U << 9;
    static constexpr std::uint16_t NeverAllocate = 1U << 10;
    static constexpr std::uint16_t AllowSharing = 1U << 11;
    static constexpr std::uint16_t SharedMode = 1U << 12;
    static constexpr std::uint16_t DesignTimeSharing = 1U << 13;
    static constexpr std::uint16_t SetBeanName = 1U << 14;
};

// Popup states of candidates.
struct TPrphState {
    static constexpr std::uint16_t Free = 0;
    static constexpr std::uint16_t Unusable = 1;
    static constexpr std::uint16_t SeveralOwners = 6;
};

// The images of the row's sharing button.
struct TSharingImage {
    static constexpr std::int16_t None = -1;
    static constexpr std::int16_t Allowed = 221;
    static constexpr std::int16_t DesignTime = 478;
    static constexpr std::int16_t RunTime = 479;
};

class TPrphItem : public TVrntItem, public IPrphItem {
public:
    static constexpr std::string_view AlreadyUsedSuffix = " is already used";
    static constexpr std::string_view SharedWithoutOwner =
        "The shared peripheral must be initialized and used by another bean";

    explicit TPrphItem(TInspList* owner);
    ~TPrphItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    void prepare_destroy() override;
    // Rename offer, release, store, allocate, notify.
    void setText(std::string_view text) override;
    // Code 5 (the row's button) toggles shared use, also on a read-only row.
    int action(IInspectorBox* box, int code, int x, int y) override;
    int action_RO(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void doClearError() override;
    void check() override;
    void makeDefines() override;
    // devices: 1 the project's assigned devices, 2 their extended list as preferred names;
    // automatic: 0 strict, 1 free choice, 2 reselect; third: keep a value the user locked.
    int autoconnect(int devices, int automatic, int third, int allLists) override;
    // The text reaches the row only outside silent checks.
    void setErrorText(std::string_view text) override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    [[nodiscard]] std::string getButtonHint() const override;
    void itemChanged(TInspItem* item) override;
    // The candidates with their states (GetCandidates without preferred names).
    [[nodiscard]] TPopupValues getItems() const override;
    int ReleaseForMove() override;
    [[nodiscard]] bool FitsFeatures(const TDeviceFeatures& features) const override;
    void EndMove(int) override {}

    // --- the item's own operations -----------------------------------------------------------
    virtual void do_alloc(bool flag);
    virtual void do_dealloc(bool flag);
    virtual void getAllAllocatedPins(int kind, int iconIndex, const TResourceCallback& callback);
    virtual void getAllAllocatedPrphs(int kind, int iconIndex, const TResourceCallback& callback);
    // The raw candidate query, states beside the names. Without states every name stands as
    // free: a device's state asks who else uses it, a walk over the project's beans that a
    // check of the name alone does not need.
    [[nodiscard]] virtual TPopupValues true_getItems(bool withStates) const;
    [[nodiscard]] virtual TPopupValues getItemsCached(bool refreshStates) const;
    [[nodiscard]] virtual int getDivisorValue() const { return 1; }
    virtual void allocInCpu();
    virtual void deallocInCpu();
    virtual void beforeValueChange() {}
    virtual void afterValueChange() {}
    // Reports what is wrong with the value through ReportError.
    virtual void checkValue(std::string_view value);
    [[nodiscard]] bool GetAllocate() const override;
    [[nodiscard]] virtual bool is_Allocated() const { return GetAllocated(); }
    [[nodiscard]] virtual bool isAutoSetNeeded();
    // 0 unchanged, 1 set, 2 emptied.
    virtual int autoSelectValue(const std::vector<std::string>* preferred, bool strict);
    [[nodiscard]] virtual std::string getResourceKindText() const { return "Peripheral"; }

    [[nodiscard]] TPopupValues GetCandidates(const std::vector<std::string>* preferred);
    [[nodiscard]] bool MatchesKind(const TDeviceFeatureSet& features) const;
    [[nodiscard]] TDeviceFeatureSet GetDeviceFeatures() const;
    [[nodiscard]] bool HasSpecialRegisterRule() const;
    [[nodiscard]] bool MatchesSpecialRegisters(std::string_view name) const;
    [[nodiscard]] std::string GetSpecRegsRequiredText() const;
    void SetSpecRegsRequiredText(std::string_view text);
    // 1 run time, 0 design time.
    [[nodiscard]] int GetSharingType() const;
    void SetSharingType(int value);
    void UpdateSharingImage();
    [[nodiscard]] std::string GetAlreadyUsedText() const;
    [[nodiscard]] std::string GetOtherUserText();

    void ToggleSharedMode();
    // Releases the device when it is held and clears the value without telling anyone: a
    // neighbour item gives up a choice that no longer fits.
    void ClearValueQuietly();
    void ReportError(std::string_view message);
    // Counts every ReportError, so a derived check can tell whether the base reported.
    [[nodiscard]] unsigned ReportCount() const { return m_reportCount; }
    [[nodiscard]] bool IsCandidateValid(std::string_view name);
    [[nodiscard]] bool HasValueError(std::string_view value);
    void DoAutoSet();
    void RunAutoSelect();
    void SelectSingleCandidate(bool fallback);
    // 0 unchanged, 1 changed, 2 error after setting a candidate, 3 error and none was set.
    int TryCandidates(const std::vector<std::string>* preferred);
    int AutoConnect(const std::vector<std::string>* preferred, bool strict, bool reselect,
                    bool keepUserValue);

    // --- properties and flags ------------------------------------------------------------
    void SetAllocate(bool on);
    [[nodiscard]] bool GetAllowSharing() const;
    void SetAllowSharing(bool on);
    [[nodiscard]] TAutoSet GetAutoSet() const;
    void SetAutoSet(TAutoSet value);
    [[nodiscard]] bool GetPrphRequired() const { return hasPrphFlag(TPrphFlag::PrphRequired); }
    void SetPrphRequired(bool on) { setPrphFlag(TPrphFlag::PrphRequired, on); }
    [[nodiscard]] bool GetSetBeanName() const { return hasPrphFlag(TPrphFlag::SetBeanName); }
    void SetSetBeanName(bool on) { setPrphFlag(TPrphFlag::SetBeanName, on); }
    [[nodiscard]] bool GetAllocated() const { return hasPrphFlag(TPrphFlag::Allocated); }
    void SetAllocated(bool on) { setPrphFlag(TPrphFlag::Allocated, on); }
    [[nodiscard]] bool HasCheckError() const { return hasPrphFlag(TPrphFlag::CheckError); }
    void SetCheckError(bool on) { setPrphFlag(TPrphFlag::CheckError, on); }
    [[nodiscard]] bool IsSharedMode() const;
    [[nodiscard]] std::uint16_t PrphFlags() const { return m_prphFlags; }
    [[nodiscard]] bool hasPrphFlag(std::uint16_t bit) const { return (m_prphFlags & bit) != 0; }
    void setPrphFlag(std::uint16_t bit, bool on);

    [[nodiscard]] TPrphItem* Father() const { return m_father; }
    void SetFather(TPrphItem* father) { m_father = father; }
    [[nodiscard]] bool CacheCandidates() const { return m_cacheCandidates; }
    void SetCacheCandidates(bool on) { m_cacheCandidates = on; }
    TDeviceFeatureSet& RequiredFeatures() { return m_requiredFeatures; }
    TDeviceFeatureSet& AlternativeFeatures() { return m_alternativeFeatures; }
    TDeviceFeatureSet& ForbiddenFeatures() { return m_forbiddenFeatures; }
    [[nodiscard]] const TDeviceFeatureSet& RequiredFeatures() const { return m_requiredFeatures; }
    [[nodiscard]] const TDeviceFeatureSet& AlternativeFeatures() const {
        return m_alternativeFeatures;
    }
    [[nodiscard]] const TDeviceFeatureSet& ForbiddenFeatures() const { return m_forbiddenFeatures; }
    std::vector<std::string>& SpecRegsRequired() { return m_specRegsRequired; }
    std::vector<std::string>& SpecRegsForbidden() { return m_specRegsForbidden; }
    [[nodiscard]] const std::string& SettingError() const { return m_settingError; }
    [[nodiscard]] int SilentCheckDepth() const { return m_silentCheckDepth; }
    // Drops the cached candidates; the next query builds them again.
    void DropCandidates() const { m_candidates.reset(); }

    // --- IPrphItem and IHwResourceItem ---------------------------------------------------------
    [[nodiscard]] TInspItem& PrphItem() override { return *this; }
    void DoAlloc(bool fromSetText) override { do_alloc(fromSetText); }
    void DoDealloc(bool fromSetText) override { do_dealloc(fromSetText); }
    void SetSettingError(std::string_view message) override { m_settingError = message; }
    [[nodiscard]] bool IsAllocated() const override { return is_Allocated(); }
    void EnumAllocatedPins(int kind, int iconIndex, const TResourceCallback& callback) override {
        getAllAllocatedPins(kind, iconIndex, callback);
    }
    void EnumAllocatedPeripherals(int kind, int iconIndex,
                                  const TResourceCallback& callback) override {
        getAllAllocatedPrphs(kind, iconIndex, callback);
    }
    [[nodiscard]] bool HasTimingError() const override { return false; }
    [[nodiscard]] std::vector<std::string> SharedNames() const override { return {}; }
    [[nodiscard]] std::vector<std::string> PeripheralCandidates(bool all) const override;
    [[nodiscard]] bool PeripheralRequired() const override { return GetPrphRequired(); }
    [[nodiscard]] std::string TimingPeripheral() const override { return {}; }
    [[nodiscard]] std::vector<std::string> TimingPeripheralList() const override { return {}; }
    void SetMutuallyBlockedError(std::string_view) override {}

protected:
    [[nodiscard]] TCpu* Cpu() const;
    [[nodiscard]] TBean* Bean() const;
    // The special-register filter over a candidate list; states follow when asked.
    void FilterSpecialRegisters(TPopupValues& list, bool withStates) const;
    // Whether a value that names no device of the CPU is reported ("Unknown peripheral name: ").
    [[nodiscard]] virtual bool ReportsUnknownName() const { return true; }
    // A definition key whose text names none of its choices: reported with the file and line of
    // the key; the caller keeps the value the item had.
    void ReportBadTextField(const TLines& lines, int cursor, std::string_view key,
                            std::string_view text) const;
    // The silent checks' frame: depth, flag and CheckError restored however the check ends.
    bool SilentCheck(std::string_view value, bool asCandidate);
    // How allocInCpu and deallocInCpu take and give back the device in the CPU model.
    virtual void UseDevice(TCpu& cpu, std::string_view device, TBean* bean);
    virtual void ReleaseDevice(TCpu& cpu, std::string_view device);

private:
    [[nodiscard]] bool IsItemShown() const;
    // The definition's own sharing flag, whatever the CPU allows.
    [[nodiscard]] bool GetAllowSharingFlag() const { return hasPrphFlag(TPrphFlag::AllowSharing); }
    [[nodiscard]] bool BeanEnabled() const;
    void OfferRename(std::string& value);
    void AssignBeanName();
    void ReadSharedMode(bool shared);
    // The preferred names the project hands an assignment (1 the devices, 2 the extended list).
    [[nodiscard]] std::optional<std::vector<std::string>> AssignedDevices(int which) const;

    bool m_cacheCandidates = true;
    mutable std::optional<TPopupValues> m_candidates;
    mutable const TCpu* m_candidatesCpu = nullptr;
    mutable std::string m_candidatesFather;
    TDeviceFeatureSet m_requiredFeatures;
    TDeviceFeatureSet m_alternativeFeatures;
    TDeviceFeatureSet m_forbiddenFeatures;
    int m_silentCheckDepth = 0;
    unsigned m_reportCount = 0;
    TPrphItem* m_father = nullptr;
    std::uint16_t m_prphFlags = 0;
    std::string m_settingError;
    // The device the allocation took; the value may have moved on since.
    std::string m_heldDevice;
    std::vector<std::string> m_specRegsRequired;
    std::vector<std::string> m_specRegsForbidden;
};

} // namespace ds
