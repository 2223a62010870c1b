#pragma once
// The serial channel items: TSeriItem, the common base of the asynchronous (TASerItem) and the
// synchronous (TSSerItem) channel items, which judge the channel's pins and settings and define
// its register symbols; and THandShakItem, the pin item of an RTS or CTS line. Owned by the bean's
// property list; pins, settings and the channel are links, not owned.

#include "hwitems/port_item.h"
#include "hwitems/prph_ctrl.h"
#include "hwitems/prph_item.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TBoolItem;
class TCpu;

class TSeriItem : public TPrphItem, public ISerialSettingsItem {
public:
    ~TSeriItem() override;

    [[nodiscard]] std::string_view className() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    // After the peripheral symbols: the channel's database name (as "Chanel" and "Channel") and
    // its buffer, control, mode, baud, fraction and special register symbols.
    void makeDefines() override;
    void itemChanged(TInspItem* item) override;
    void checkValue(std::string_view value) override;

    // The pins the channel receives from and transmits into; empty without a CPU or for a value
    // that is no device.
    [[nodiscard]] virtual std::vector<std::string> getInputPins(std::string_view device) const;
    [[nodiscard]] virtual std::vector<std::string> getOutputPins(std::string_view device) const;

    [[nodiscard]] TInspItem* ParityItem() const override;
    [[nodiscard]] TInspItem* WordWidthItem() const override;

    [[nodiscard]] TPortItem* InputPin() const { return m_inputPin; }
    [[nodiscard]] TPortItem* OutputPin() const { return m_outputPin; }
    [[nodiscard]] TWordWdthItem* WordWidth() const { return m_wordWidth; }
    [[nodiscard]] TStopBitsItem* StopBits() const { return m_stopBits; }
    [[nodiscard]] TPariItem* Parity() const { return m_parity; }
    void SetInputPin(TPortItem* item) { m_inputPin = item; }
    void SetOutputPin(TPortItem* item) { m_outputPin = item; }
    void SetWordWidth(TWordWdthItem* item) { m_wordWidth = item; }
    void SetStopBits(TStopBitsItem* item) { m_stopBits = item; }
    void SetParity(TPariItem* item) { m_parity = item; }
    [[nodiscard]] bool Slave() const { return m_slave; }
    // Tells the bean's items that the channel changed.
    void SetSlave(bool on);

protected:
    explicit TSeriItem(TInspList* owner) : TPrphItem(owner) {}

    // Whether the last checkValue went on to judge the channel itself: the peripheral check
    // passed, the value names a device of the channel's kind's CPU, and the item is not read-only
    // by definition (unless a candidate is being judged).
    [[nodiscard]] bool ChannelJudged() const { return m_judged; }
    // The channel's member devices with the features, else its cooperating devices with them.
    [[nodiscard]] std::vector<std::string> RelatedDevices(std::string_view device,
                                                          std::string_view keywords) const;

private:
    TPortItem* m_inputPin = nullptr;
    TPortItem* m_outputPin = nullptr;
    TWordWdthItem* m_wordWidth = nullptr;
    TStopBitsItem* m_stopBits = nullptr;
    TPariItem* m_parity = nullptr;
    bool m_slave = false;
    bool m_judged = false;
};

class TASerItem final : public TSeriItem {
public:
    explicit TASerItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    // The device's "SerialAsynchronousModeDivisor" (16 without one or without a CPU; 1 for 0).
    [[nodiscard]] int getDivisorValue() const override;
    void checkValue(std::string_view value) override;
    // The parity and the word width choose first; the largest of the three answers.
    int autoSelectValue(const std::vector<std::string>* preferred, bool strict) override;

private:
    // Word width, stop bits and parity judged on the channel's features.
    void CheckSettings(const TDeviceFeatureSet& features);
};

class TSSerItem final : public TSeriItem {
public:
    explicit TSSerItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void init() override;
    void itemChanged(TInspItem* item) override;
    // The device's "SerialSynchronousModeDivisor" (1 without one or without a CPU; 1 for 0).
    [[nodiscard]] int getDivisorValue() const override;
    void checkValue(std::string_view value) override;
    // A bit order no candidate supports is turned round before the choice.
    int autoSelectValue(const std::vector<std::string>* preferred, bool strict) override;
    // A slave receives on "MOSI" and transmits on "MISO", a master the other way round; a
    // channel without both kinds of pin has the asynchronous lists.
    [[nodiscard]] std::vector<std::string> getInputPins(std::string_view device) const override;
    [[nodiscard]] std::vector<std::string> getOutputPins(std::string_view device) const override;

    [[nodiscard]] std::vector<std::string> GetClockPins(std::string_view device) const;
    // Kept in the required features: "CLOCKED_A" when set, "SCLK" when not.
    [[nodiscard]] bool AsynchronousClocked() const;
    void SetAsynchronousClocked(bool on);
    [[nodiscard]] TPortItem* ClockPin() const { return m_clockPin; }
    [[nodiscard]] TBoolItem* MSBFirst() const { return m_msbFirst; }
    void SetClockPin(TPortItem* item) { m_clockPin = item; }
    void SetMSBFirst(TBoolItem* item) { m_msbFirst = item; }

private:
    // The slave's or master's pins of kind (the "MOSI" and "MISO" roles); empty when the
    // channel lacks either kind.
    [[nodiscard]] std::vector<std::string> RolePins(std::string_view device, bool input) const;
    void CheckBitOrder(const TDeviceFeatureSet& features);

    TPortItem* m_clockPin = nullptr;
    TBoolItem* m_msbFirst = nullptr;
};

class THandShakItem final : public TPortItem {
public:
    static constexpr std::string_view NoHardwareHandshake =
        "Selected pin does not support hardware handshake";
    static constexpr std::string_view NoFallingInterrupt =
        "Selected pin does not support interrupt in falling edge or low level";

    explicit THandShakItem(TInspList* owner) : TPortItem(owner) {}

    [[nodiscard]] std::string_view className() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    // After the pin symbols: "Hardware" ("yes" when the pin has its handshake feature) and, for
    // a pin without it, the "Edge" its interrupt can give ("falling" or "low").
    void makeDefines() override;
    void itemChanged(TInspItem* item) override;
    void checkValue(std::string_view value) override;

    [[nodiscard]] TSeriItem* Channel() const { return m_channel; }
    [[nodiscard]] TBoolItem* HardwareSupport() const { return m_hardware; }
    [[nodiscard]] bool RTS() const { return m_rts; }
    void SetChannel(TSeriItem* item);
    void SetHardwareSupport(TBoolItem* item);
    void SetRTS(bool on);
    // The pin's features hold the handshake feature of its line ("CTS", or RTS's feature).
    [[nodiscard]] bool HasHandshakeFeature(const TDeviceFeatureSet& features) const;

private:
    // The pin follows the channel only while hardware handshake is asked for.
    void UpdateConnectTo();
    [[nodiscard]] bool HardwareAsked() const;
    // The features of the pin's interrupt (its feed source with "INTERRUPT"); false without one.
    [[nodiscard]] bool InterruptFeatures(const TCpu& cpu, std::string_view pin,
                                         TDeviceFeatureSet& features) const;

    TSeriItem* m_channel = nullptr;
    TBoolItem* m_hardware = nullptr;
    bool m_rts = false;
};

} // namespace ds
