#pragma once
// The signal names of a pin or port as beans see them: a signal-name item of the hardware item
// unit implements it, so the bean's signal list and the pin hints reach it without knowing the
// hardware items.

#include <string>
#include <utility>
#include <vector>

namespace ds {

class ISignalNameItem {
public:
    virtual ~ISignalNameItem();
    // The number of names the item's value gives.
    [[nodiscard]] virtual int GetSignalCount() const = 0;
    // The name of one bit of the pin or port; empty when it has none.
    [[nodiscard]] virtual std::string GetSignalName(int bit) const = 0;
    // The value of the linked pin or port item; empty without one.
    [[nodiscard]] virtual std::string GetSignalPinText() const = 0;
    // The pins the names stand for, each with its signal, for the project's signal list: the
    // pins of a whole port in turn, else the linked item's value with the first name.
    [[nodiscard]] virtual std::vector<std::pair<std::string, std::string>>
    GetSignalPins() const = 0;
};

} // namespace ds
