#pragma once
// The process-wide registry of bean interfaces: for each interface name the methods and events
// it governs, each with its interface mode (low byte) and scope (high byte), its description
// and the age of its file. Interfaces stay registered for the whole run.

#include "foundation/ascii.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TInspItem;

// Method or event name -> mode | scope << 8, names compared ignoring case.
using TInterfaceEntries = std::map<std::string, std::uint16_t, TextLess>;

struct TInterfaceObject {
    bool HasOwnerModes = false;
    bool HasOptionalModes = false;
    std::int32_t Age = 0;
    std::string Description;
    TInterfaceEntries Events;
    TInterfaceEntries Methods;

    // Sets both flags from the modes of the methods and events.
    void ComputeModeFlags();
};

// The registered interface, nullptr when none has that name.
[[nodiscard]] TInterfaceObject* FindInterface(std::string_view name);
// Registers an interface; false when the name is taken.
bool RegisterInterface(std::string_view name, std::unique_ptr<TInterfaceObject> object);
// Forgets every interface (tests).
void ClearInterfaces();

// The interface's events, nullptr when it is not registered.
[[nodiscard]] const TInterfaceEntries* GetInterfaceEvents(std::string_view name);
[[nodiscard]] std::string GetInterfaceDescription(std::string_view name);
// The entry of an event in the interface an inheritance item names (its type specification).
[[nodiscard]] std::optional<std::uint16_t> InterfaceEventOfItem(const TInspItem& inheritItem,
                                                                std::string_view event);

} // namespace ds
