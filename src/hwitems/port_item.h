#pragma once
// TPortItem: the bean property for one pin or port of the target CPU (a general I/O pin, a port
// or part of one, or a pin of a special function). Its port type chooses the candidate devices;
// it allocates the pin with the settings of its linked pull-resistor, open-drain and direction
// items, checks that the pin belongs to the peripheral it is connected to, and keeps its index
// equal to that of another pin item when asked. Owned by its bean's property list.

#include "hwitems/port_types.h"
#include "hwitems/prph_item.h"

#include "items/i_hw_resource_item.h"

#include <string>
#include <string_view>

namespace ds {

// How a pin or port item's symbols are named from its Symbol: "_" and a digit 1..9 give no
// prefix, the suffix "_" + digit and that index; "_" alone or before anything else gives neither;
// any other Symbol is the prefix. An empty Symbol gives no prefix, no suffix and index 0.
struct TPortSymbolNaming {
    std::string prefix;
    std::string suffix;
    int index = 0;
};
[[nodiscard]] TPortSymbolNaming NamePortSymbols(std::string_view symbol);

class TPortItem : public TPrphItem, public IPinPortItem {
public:
    // How many links of SameValueIndexAsPin are followed before the chain counts as cycling.
    static constexpr int SameIndexChainLimit = 32;

    explicit TPortItem(TInspList* owner);
    ~TPortItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    [[nodiscard]] TPopupValues true_getItems(bool withStates) const override;
    void doClearError() override;
    void checkValue(std::string_view value) override;
    void changed() override;
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] bool GetAllocate() const override;
    void allocInCpu() override;
    void deallocInCpu() override;
    void getAllAllocatedPins(int kind, int iconIndex, const TResourceCallback& callback) override;
    void getAllAllocatedPrphs(int kind, int iconIndex, const TResourceCallback& callback) override;
    int autoSelectValue(const std::vector<std::string>* preferred, bool strict) override;
    // Besides the peripheral symbols, the names, numbers, masks and registers of the pin, its
    // port and the parts of a combined port, and the pull and open-drain settings. Throws when
    // a 32-bit combined port has more than four parts.
    void makeDefines() override;
    // The item's edge setting item; none for a plain pin.
    [[nodiscard]] virtual TInspItem* getEdgeItem() const { return nullptr; }

    void SetGeneralPinWithoutAllocation() override;

    [[nodiscard]] TPortType GetPortType() const { return m_portType; }
    // Also sets the three feature sets of the type.
    void SetPortType(TPortType type);
    [[nodiscard]] bool GetHideNotConnected() const {
        return hasPrphFlag(TPrphFlag::HideNotConnected);
    }
    // On, the candidates depend on the connected item's value and are not cached.
    void SetHideNotConnected(bool on);
    // Whether the pin or port belongs to the ConnectTo peripheral; message says why not.
    [[nodiscard]] bool IsInterconnected(std::string_view name, std::string& message) const;

    [[nodiscard]] TInspItem* PullResistor() const { return m_pullResistor; }
    [[nodiscard]] TInspItem* DrainOpen() const { return m_drainOpen; }
    [[nodiscard]] TInspItem* Direction() const { return m_direction; }
    [[nodiscard]] TPrphItem* ConnectTo() const { return m_connectTo; }
    [[nodiscard]] TPortItem* SameValueIndexAsPin() const { return m_sameIndexAsPin; }
    void SetConnectTo(TPrphItem* item) { m_connectTo = item; }
    void SetSameValueIndexAsPin(TPortItem* item) { m_sameIndexAsPin = item; }
    void SetPullResistor(TInspItem* item) { m_pullResistor = item; }
    void SetDrainOpen(TInspItem* item) { m_drainOpen = item; }
    void SetDirection(TInspItem* item) { m_direction = item; }

    // The resolved pull mode of the pull item; 0 without one.
    [[nodiscard]] int ResolvedPull() const;
    // The selected pull index; 5 (automatic) without a pull item.
    [[nodiscard]] int PullIndex() const;
    // The direction index; 0 without a direction item, -1 when it selects nothing.
    [[nodiscard]] int DirectionIndex() const;

protected:
    // The pin item names an unknown value by its own kind.
    [[nodiscard]] bool ReportsUnknownName() const override { return false; }

private:
    [[nodiscard]] bool MembershipTest(std::string_view device, std::string_view name) const;
    [[nodiscard]] bool IsValidComparatorValue(std::string_view value) const;
    void CheckPortSettings(std::string_view value, const TDeviceFeatureSet& features);
    void CheckSameIndex(std::string_view value);
    void CheckSharedPull(std::string_view value);
    void FilterCompareOutputs(TPopupValues& list) const;
    void FollowSameIndexChain();
    void DefinePinSymbols(TCpu& cpu, const TPortSymbolNaming& naming,
                          const TDeviceFeatureSet& features, std::string& port);
    // The symbols of one port device; calls itself for the parts of a combined port.
    void DefinePortSymbols(int index, const std::string& device, bool isPart, bool withPins,
                           const std::string& prefix);
    void DefineCombinedPortSymbols(TCpu& cpu, const std::string& device,
                                   const TDeviceFeatureSet& features, bool withPins,
                                   const std::string& prefix, const std::string& suffix);
    void DefinePullSymbols(TCpu& cpu, const std::string& prefix, const std::string& suffix);
    void DefineOpenDrainSymbol(const std::string& prefix, const std::string& suffix);
    void DefinePortPinSymbols(TCpu& cpu, const std::string& device, bool isPart,
                              const std::string& prefix, const std::string& suffix);

    TPortType m_portType = TPortType::pt_IO_PIN;
    TInspItem* m_pullResistor = nullptr;
    TInspItem* m_drainOpen = nullptr;
    TInspItem* m_direction = nullptr;
    TPrphItem* m_connectTo = nullptr;
    TPortItem* m_sameIndexAsPin = nullptr;
};

// The external interrupt vector of a pin in the CPU of the item's status record, or a message
// that starts with "!" (callers strip it before showing the rest).
[[nodiscard]] std::string GetExternalInterruptVector(const TInspItem& item, std::string_view pin);

} // namespace ds
