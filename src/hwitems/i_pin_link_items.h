#pragma once
// What a pin item asks of the items it is linked to or connected with: the pull-resistor,
// open-drain and direction settings, and the watchdog, A/D converter, analog comparator and
// compare items whose pins it offers. Each of those item classes implements its interface; an
// item of the right class that does not (yet) implement it counts as giving no answer.

#include "hwitems/port_types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;

class IPullSettingItem {
public:
    virtual ~IPullSettingItem();
    // The selected choice's index; 5 (automatic) when nothing is selected.
    [[nodiscard]] virtual int GetPullIndex() const = 0;
    // The pull mode the pin gets for the selection.
    [[nodiscard]] virtual int GetResolvedPull() const = 0;
};

class IOpenDrainSettingItem {
public:
    virtual ~IOpenDrainSettingItem();
    // The selected mode 0..3; negative when nothing is selected.
    [[nodiscard]] virtual int GetOpenDrainIndex() const = 0;
    // The mode the item's last check resolved for all the pins it sets; 3 when none fits.
    [[nodiscard]] virtual int GetResolvedOpenDrain() const = 0;
};

class IDirectionSettingItem {
public:
    virtual ~IDirectionSettingItem();
    // 0 input, 1 output, 2 input/output; negative when nothing is selected.
    [[nodiscard]] virtual int GetDirectionIndex() const = 0;
};

class IWatchdogPinItem {
public:
    virtual ~IWatchdogPinItem();
    [[nodiscard]] virtual std::string GetOutputPin() const = 0;
};

class IADConverterPinItem {
public:
    virtual ~IADConverterPinItem();
    // The converter's channels (its pins when pins); false when it has none to tell.
    [[nodiscard]] virtual bool GetChannels(bool pins, bool all,
                                           std::vector<std::string>& channels) const = 0;
};

class IComparatorPinItem {
public:
    virtual ~IComparatorPinItem();
    // The comparator's pins of the type, with their popup states.
    virtual void GetComparatorPins(TPortType type, bool all, std::vector<std::string>& pins,
                                   std::vector<std::uint16_t>& states) const = 0;
    [[nodiscard]] virtual bool CheckPinOfType(TPortType type, std::string_view name) const = 0;
};

class ICompareOutputItem {
public:
    virtual ~ICompareOutputItem();
    // The pins the PPG register can drive.
    [[nodiscard]] virtual std::vector<std::string>
    GetPPGOutputPins(std::string_view ppgRegister) const = 0;
    // The second compare item of a PPG pair; nullptr when there is none.
    [[nodiscard]] virtual TInspItem* SecondCompare() const = 0;
};

} // namespace ds
