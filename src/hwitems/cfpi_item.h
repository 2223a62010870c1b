#pragma once
// TCfpiItem: the bean property that chooses a channel of a timer of the target CPU (compare,
// free-running, PWM, PPG or real-time interrupt), tied to the bean's counter, second compare,
// interrupt, output pin and whole-timer items. TOverFlowTestItem watches another compare item;
// TCaptItem chooses an input-capture channel. Owned by their bean's list; the links are not.

#include "hwitems/i_counter_channel_item.h"
#include "hwitems/i_pin_link_items.h"
#include "hwitems/prph_item.h"

#include "items/i_hw_resource_item.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TBoolItem;
class TCntrItem;
class TIntrItem;
class TPortItem;
enum class TTimerWidth : std::uint8_t;

// The channel kinds; each stands for required, alternative and forbidden features.
enum class TCfpiType : std::uint8_t {
    ct_COMPARE = 0,
    ct_COMP_RESET = 1,
    ct_COMP_FREE = 2,
    ct_FREERUN = 3,
    ct_COMP_RTI = 4,
    ct_COMP_S_RTI = 5,
    ct_RTI = 6,
    ct_SWRTI = 7,
    ct_PWM = 8,
    ct_PWM_PPG = 9,
    ct_PPGperiod = 10,
    ct_PPGduty = 11,
    ct_PPG_special = 12,
};

// The text stored in definitions.
[[nodiscard]] std::string_view CfpiTypeText(TCfpiType type);
// ct_COMPARE for a text that names no kind.
[[nodiscard]] TCfpiType CfpiTypeFromText(std::string_view text);
// The kinds that take the CPU's shared real-time interrupt entries.
[[nodiscard]] bool IsSharedCfpiType(TCfpiType type);
// 2^width - 1 without overflow: all ones for 64 bits and more, 0 for a width below 1.
[[nodiscard]] std::uint64_t CounterMaskOfWidth(int width);

// What a compare and a capture channel share: the counter they count on (whose channel list they
// join), their interrupt and the Boolean item that asks for the entire timer.
class TTimerChannelItem : public TPrphItem {
public:
    explicit TTimerChannelItem(TInspList* owner) : TPrphItem(owner) {}
    ~TTimerChannelItem() override;

    void prepare_destroy() override;

    [[nodiscard]] TCntrItem* Counter() const { return m_counter; }
    [[nodiscard]] TIntrItem* Interrupt() const { return m_interrupt; }
    [[nodiscard]] TBoolItem* EntireTimer() const { return m_entireTimer; }
    // Leaves the old counter's channel list and joins the new one's.
    void SetCounter(TCntrItem* counter);
    void SetInterrupt(TIntrItem* item) { m_interrupt = item; }
    void SetEntireTimer(TBoolItem* item) { m_entireTimer = item; }

protected:
    TCntrItem* m_counter = nullptr;
    TIntrItem* m_interrupt = nullptr;
    TBoolItem* m_entireTimer = nullptr;
};

class TCfpiItem : public TTimerChannelItem,
                  public ICountItem,
                  public ICounterChannelItem,
                  public ICompareOutputItem {
public:
    explicit TCfpiItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void prepare_destroy() override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void changed() override;
    void makeDefines() override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    // The base list (none for the kind without features, built as if a read-only father were
    // not there), then the CPU's shared entries for the shared kinds.
    [[nodiscard]] TPopupValues getItemsCached(bool refreshStates) const override;
    [[nodiscard]] TPopupValues true_getItems(bool withStates) const override;
    void allocInCpu() override;
    void deallocInCpu() override;
    void beforeValueChange() override;
    void checkValue(std::string_view value) override;
    [[nodiscard]] bool GetAllocate() const override;
    [[nodiscard]] bool is_Allocated() const override;
    [[nodiscard]] bool isAutoSetNeeded() override;

    // --- ICountItem and ICounterChannelItem ------------------------------------------------------
    // The effective maximum: the counter mask (at most the signed maximum), or the stored value
    // when it is positive and below the mask or the mask is 0.
    [[nodiscard]] std::int64_t GetMaxCount() const override;
    [[nodiscard]] std::int64_t GetMinCount() const override { return m_minCount; }
    [[nodiscard]] std::string GetCounterOf(std::string_view channel) const override;
    // 2^W - 1 for the counter width of the chosen device; 65535 without a device.
    [[nodiscard]] std::uint64_t GetCounterMask() const override;

    // --- properties -------------------------------------------------------------------------
    [[nodiscard]] TCfpiType GetCfpiType() const { return m_type; }
    // Takes the kind's feature sets; a counting kind keeps the width it had.
    void SetCfpiType(TCfpiType type);
    [[nodiscard]] TTimerWidth GetCompWidth() const;
    // Refused with the item's beep for a width on a kind without "TIMER".
    void SetCompWidth(TTimerWidth width);
    void SetMinCount(std::int64_t value) override { m_minCount = value; }
    void SetMaxCount(std::int64_t value) override { m_maxCount = value; }
    // The item's own maximum as the definition or a template set it; 0 when it sets none.
    [[nodiscard]] std::int64_t OwnMaxCount() const { return m_maxCount; }
    [[nodiscard]] TCfpiItem* SecondCompare() const override { return m_secondCompare; }
    [[nodiscard]] TPortItem* OutputPin() const { return m_outputPin; }
    // The other item takes this one as its second compare.
    void SetSecondCompare(TCfpiItem* item);
    void SetOutputPin(TPortItem* item);

    // Gives a read-only interrupt item the vector of the channel.
    void SyncInterrupt();
    // The register of the PPG pair (mode 0) or its counter (mode 1).
    [[nodiscard]] std::string FindPPGPartner(std::string_view device, int mode) const;
    // The pins a PPG register may drive with its partner; false when the device is no PPG
    // register.
    [[nodiscard]] bool GetPPGOutputPins(std::string_view device,
                                        std::vector<std::string>& pins) const;
    // The same for the pin items that follow the channel: empty for no PPG register.
    [[nodiscard]] std::vector<std::string>
    GetPPGOutputPins(std::string_view ppgRegister) const override;
    // The counter item is shared: another channel counts on it or an item follows it.
    [[nodiscard]] bool IsCounterShared() const;
    [[nodiscard]] bool IsSharedEntry(std::string_view value) const;

    // What the CPU bean is told of the channel's use: a PWM channel, a PPG register.
    [[nodiscard]] bool PwmFlag(std::string_view device) const;
    [[nodiscard]] bool PpgFlag(std::string_view device) const;

protected:
    // A name the CPU lists as shared entry passes for the shared kinds.
    [[nodiscard]] bool ReportsUnknownName() const override { return false; }

private:
    [[nodiscard]] bool HasFeature(std::string_view device, int feature) const;
    [[nodiscard]] std::vector<std::string> OutputPinsOf(std::string_view device) const;
    [[nodiscard]] bool IsPpgRegisterPair(std::string_view device) const;
    void ChannelChecks(const TCpu& cpu, const std::string& value);
    void OutputPinChanged(const TCpu& cpu);
    void CheckSecondCompare(const TCpu& cpu);
    void DefineChannelSymbols(TCpu& cpu, const std::string& device);

    TCfpiType m_type = TCfpiType::ct_COMPARE;
    std::int64_t m_minCount = -1;
    std::int64_t m_maxCount = 0;
    TCfpiItem* m_secondCompare = nullptr;
    TPortItem* m_outputPin = nullptr;
    std::string m_heldDevice;
    bool m_syncing = false;
};

// A compare item that tests the overflow of another: it holds its device only while that differs
// from the main compare's.
class TOverFlowTestItem final : public TCfpiItem {
public:
    explicit TOverFlowTestItem(TInspList* owner);
    ~TOverFlowTestItem() override;

    [[nodiscard]] std::string_view className() const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    void allocInCpu() override;

    [[nodiscard]] TCfpiItem* MainCompare() const { return m_mainCompare; }
    void SetMainCompare(TCfpiItem* item) { m_mainCompare = item; }

private:
    TCfpiItem* m_mainCompare = nullptr;
};

class TCaptItem final : public TTimerChannelItem {
public:
    explicit TCaptItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void makeDefines() override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    void allocInCpu() override;
    void deallocInCpu() override;
    void checkValue(std::string_view value) override;
    [[nodiscard]] bool GetAllocate() const override;
    [[nodiscard]] bool is_Allocated() const override;

    [[nodiscard]] bool GetInvokeRequired() const { return m_invokeRequired; }
    void SetInvokeRequired(bool on);
    [[nodiscard]] TPortItem* InputPin() const { return m_inputPin; }
    [[nodiscard]] TPrphItem* ConnectTo() const { return m_connectTo; }
    void SetInputPin(TPortItem* item) { m_inputPin = item; }
    void SetConnectTo(TPrphItem* item) { m_connectTo = item; }

protected:
    // A capture channel is taken as a use of kind 5, for CPU classes that tell the kinds apart.
    void UseDevice(TCpu& cpu, std::string_view device, TBean* bean) override;
    void ReleaseDevice(TCpu& cpu, std::string_view device) override;

private:
    [[nodiscard]] std::vector<std::string> CapturePinsOf(const TCpu& cpu,
                                                         std::string_view device) const;

    TPortItem* m_inputPin = nullptr;
    TPrphItem* m_connectTo = nullptr;
    bool m_invokeRequired = false;
};

} // namespace ds
