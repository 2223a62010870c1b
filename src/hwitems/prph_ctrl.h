#pragma once
// TPrphCtrl and its descendants: enumeration properties that set one hardware option of the
// peripheral another item chooses (the direction of a pin, the resolution of an A/D converter,
// the stop bits, word width and parity of a serial channel). Each checks its value against the
// features of its peripheral, shows the result in its message line and gives the symbol value
// the templates see; its drop-down list marks every value that would fail. Owned by the bean's
// property list; the peripheral and the partner are links, not owned.

#include "hwitems/i_pin_link_items.h"

#include "devices/device_feature_set.h"
#include "items/strg_items.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;
class TPrphItem;

// A serial channel item reached by a word-width or parity item for its partner setting.
class ISerialSettingsItem {
public:
    virtual ~ISerialSettingsItem();
    [[nodiscard]] virtual TInspItem* ParityItem() const = 0;
    [[nodiscard]] virtual TInspItem* WordWidthItem() const = 0;
};

class TPrphCtrl : public TEnumItem {
public:
    explicit TPrphCtrl(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void assign(const TInspItem& source) override;
    [[nodiscard]] std::string getTextValue() const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    int autoconnect(int a, int b, int c, int d) override;
    void itemChanged(TInspItem* item) override;
    // The values with the state of each: 1 when selecting it would put the item in error.
    [[nodiscard]] TPopupValues getItems() const override;

    [[nodiscard]] TPrphItem* Periphery() const { return m_periphery; }
    void SetPeriphery(TPrphItem* item) { m_periphery = item; }
    [[nodiscard]] const std::string& DefinedValue() const { return m_definedValue; }
    [[nodiscard]] bool Listing() const { return m_listing; }

protected:
    // The CPU bean and the peripheral's device with its features; false when either is missing.
    [[nodiscard]] bool PeripheryDevice(TCpu*& cpu, std::string& name,
                                       TDeviceFeatureSet& features) const;
    // The CPU bean and the peripheral's value with its features, which are empty for a name the
    // CPU does not know; false without a CPU or a value.
    [[nodiscard]] bool PeripheryValue(TCpu*& cpu, std::string& name,
                                      TDeviceFeatureSet& features) const;
    // "Serial channel "NAME"" for the messages of the serial settings.
    [[nodiscard]] std::string ChannelText(std::string_view name) const;
    void SetDefinedValue(std::string value) { m_definedValue = std::move(value); }
    // The values evaluated one by one; empty icons when they cannot be judged.
    [[nodiscard]] std::vector<std::uint16_t> EvaluateValues();

private:
    TPrphItem* m_periphery = nullptr;
    std::string m_definedValue;
    bool m_listing = false;
};

class TADrsItem final : public TPrphCtrl {
public:
    // The CPU database's special entries of the resolutions 1..5 (index 0 is automatic).
    static constexpr std::string_view ResolutionNames[] = {"", "w8", "w10", "w12", "w14", "w16"};

    explicit TADrsItem(TInspList* owner) : TPrphCtrl(owner) {}
    [[nodiscard]] std::string_view className() const override;
    void check() override;
    // The supported indexes 1..5.
    [[nodiscard]] std::vector<int> GetSupportedResolutions() const;
};

class TDrctItem final : public TPrphCtrl, public IDirectionSettingItem {
public:
    explicit TDrctItem(TInspList* owner) : TPrphCtrl(owner) {}
    [[nodiscard]] std::string_view className() const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void check() override;
    [[nodiscard]] int GetDirectionIndex() const override { return index(); }
};

class TPullItem final : public TPrphCtrl, public IPullSettingItem {
public:
    explicit TPullItem(TInspList* owner) : TPrphCtrl(owner) {}
    [[nodiscard]] std::string_view className() const override;
    void check() override;
    void makeDefines() override;
    [[nodiscard]] int GetPullIndex() const override { return index() >= 0 ? index() : 5; }
    [[nodiscard]] int GetResolvedPull() const override { return m_resolvedPull; }
    // The pull mode the pins get; 5 with message when they cannot agree on one.
    [[nodiscard]] int ResolvePull(std::string& message) const;

private:
    int m_resolvedPull = 5;
};

class T_ODEItem final : public TPrphCtrl, public IOpenDrainSettingItem {
public:
    explicit T_ODEItem(TInspList* owner) : TPrphCtrl(owner) {}
    [[nodiscard]] std::string_view className() const override;
    void check() override;
    [[nodiscard]] int GetOpenDrainIndex() const override { return index(); }
    [[nodiscard]] int GetResolvedOpenDrain() const override { return m_resolved; }

private:
    // Whether every general pin of the port supports the selection; warns at the first not.
    bool CheckPortPins(const TCpu& cpu, const std::string& port);

    int m_resolved = 3;
};

class TEdgeItem final : public TPrphCtrl {
public:
    explicit TEdgeItem(TInspList* owner) : TPrphCtrl(owner) {}
    [[nodiscard]] std::string_view className() const override;
    void check() override;
};

class TStopBitsItem final : public TPrphCtrl {
public:
    explicit TStopBitsItem(TInspList* owner) : TPrphCtrl(owner) {}
    [[nodiscard]] std::string_view className() const override;
    void check() override;
};

// The base of the two serial settings that judge each other.
class TSerialPartnerCtrl : public TPrphCtrl {
public:
    explicit TSerialPartnerCtrl(TInspList* owner) : TPrphCtrl(owner) {}
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] TEnumItem* Partner() const { return m_partner; }
    void SetPartner(TEnumItem* item) { m_partner = item; }

protected:
    // Takes the partner from the serial channel item the first time it is needed.
    void FindPartner(bool parity);
    // The partner's index; fallback when there is none or it has no value.
    [[nodiscard]] int PartnerIndex(int fallback) const;

private:
    TEnumItem* m_partner = nullptr;
};

class TWordWdthItem final : public TSerialPartnerCtrl {
public:
    explicit TWordWdthItem(TInspList* owner) : TSerialPartnerCtrl(owner) {}
    [[nodiscard]] std::string_view className() const override;
    void check() override;
};

class TPariItem final : public TSerialPartnerCtrl {
public:
    explicit TPariItem(TInspList* owner) : TSerialPartnerCtrl(owner) {}
    [[nodiscard]] std::string_view className() const override;
    void check() override;
};

// Whether a word width 0..5 (4..9 bits) with parity p can be judged on the channel's features:
// p 1, 2 need the width's hardware parity; p 3, 4 a width with a hardware parity feature, and
// either that feature or the width's feature with the next wider one.
[[nodiscard]] bool WidthSupportsParity(int width, int parity, const TDeviceFeatureSet& features);
// Whether the channel has one of the features of parity 0..7 (none, odd, even, odd and even in
// software, the wake-up variants); any other index is judged as no parity.
[[nodiscard]] bool ChannelSupportsParity(int parity, const TDeviceFeatureSet& features);
// Whether the channel has the feature of word width 0..5 (4..9 bits).
[[nodiscard]] bool ChannelHasWidth(int width, const TDeviceFeatureSet& features);

} // namespace ds
