#pragma once
// The process-wide registry of bean interfaces: for each interface name the methods and events
// it governs, each with its interface mode (low byte) and scope (high byte), its description
// and the age of its file. Interfaces stay registered for the whole run.

#include "items/type_spec.h"

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;

// One method or event of an interface: its name and mode | scope << 8.
struct TInterfaceEntry {
    std::string name;
    std::uint16_t value = 0;

    bool operator==(const TInterfaceEntry&) const = default;
};
// The methods or events in the order of the file, a repeated name kept as often as it appears:
// the inheritance items walk them from the last, so the order decides which missing method is
// reported and in which order the owners' messages come.
using TInterfaceEntries = std::vector<TInterfaceEntry>;

// The value of the first entry of the name (letter case ignored); nullopt when none has it.
[[nodiscard]] std::optional<std::uint16_t> FindInterfaceEntry(const TInterfaceEntries& entries,
                                                              std::string_view name);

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

// The type specification of an interface: its values are the registered templates and bean
// types. Registered under the interface's name.
class TInhrSpec final : public TEnumSpec {
public:
    [[nodiscard]] std::string_view ClassName() const override;
};

// What an interface file holds.
struct TInterfaceFile {
    TInterfaceObject object; // Age is left 0
    std::vector<std::string> templates;
    bool registration = false; // the file has a "Registration" section
};

// Reads the lines of an interface file. Throws "Error in interface format: ..." when the first
// section is neither name nor its short name, "Unknown interface file format: ..." for a file
// version above 2; fileName names the file in both.
[[nodiscard]] TInterfaceFile ParseInterfaceFile(const TLines& lines, std::string_view name,
                                                std::string_view fileName);

// Loads "Beans\NAME.int" into the registry, or reads it again when its file changed. Throws
// the interface errors ("Interface not found: ...", "Error in interface format: ...", ...).
void LoadInterfaceFile(std::string_view name);
// The folder part of an interface name with its trailing backslash ("TIMER\" of
// "TIMER\Basic"); empty without one.
[[nodiscard]] std::string InterfaceFolder(std::string_view name);
// The registered templates of the interface whose template or bean file exists; nullopt unless
// the interface is registered with its specification.
[[nodiscard]] std::optional<std::vector<std::string>>
GetInterfaceImplementors(std::string_view name, bool withBeanFiles);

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
