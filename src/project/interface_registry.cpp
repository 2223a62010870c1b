/*
 * Reads interface files into one map shared by the whole process and answers lookups from it.
 * LoadInterfaceFile drives the work: it compares the registered state with the file's age, parses
 * the lines and stores the result twice under one name, as a TInterfaceObject in the map and as a
 * TInhrSpec among the type specifications. ParseInterfaceFile walks the sections with one cursor
 * that its helpers advance, so the order of the reads follows the order of the fields in the file.
 * Lookups return pointers into the map, which survive a reload and end with ClearInterfaces.
 */
#include "project/interface_registry.h"

#include "project/mthd_item.h"

#include "items/insp_item.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/sectioned_text.h"
#include "platform/quoted.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace ds {

namespace {

std::map<std::string, std::unique_ptr<TInterfaceObject>, TextLess>& InterfaceObjects() {
    static std::map<std::string, std::unique_ptr<TInterfaceObject>, TextLess> registry;
    return registry;
}

} // namespace

void TInterfaceObject::ComputeModeFlags() {
    HasOwnerModes = false;
    HasOptionalModes = false;
    for (const TInterfaceEntries* entries : {&Methods, &Events}) {
        for (const TInterfaceEntry& entry : *entries) {
            // The low byte is the mode and the high byte the scope: 0x0204 gives mode 4, which
            // sets HasOwnerModes. Modes 0, 1 and 7 set neither flag.
            const int mode = entry.value & 0xFF;
            HasOwnerModes = HasOwnerModes || (mode >= 4 && mode <= 6);
            HasOptionalModes = HasOptionalModes || mode == 2 || mode == 3;
        }
    }
}

std::optional<std::uint16_t> FindInterfaceEntry(const TInterfaceEntries& entries,
                                                std::string_view name) {
    const auto it = std::find_if(entries.begin(), entries.end(), [name](const TInterfaceEntry& e) {
        return SameText(e.name, name);
    });
    return it != entries.end() ? std::optional<std::uint16_t>(it->value) : std::nullopt;
}

TInterfaceObject* FindInterface(std::string_view name) {
    const auto it = InterfaceObjects().find(std::string(name));
    return it != InterfaceObjects().end() ? it->second.get() : nullptr;
}

bool RegisterInterface(std::string_view name, std::unique_ptr<TInterfaceObject> object) {
    // emplace leaves an existing entry as it is; the rejected object is destroyed, since its
    // ownership was passed in.
    return InterfaceObjects().emplace(std::string(name), std::move(object)).second;
}

void ClearInterfaces() {
    InterfaceObjects().clear();
}

const TInterfaceEntries* GetInterfaceEvents(std::string_view name) {
    const TInterfaceObject* const object = FindInterface(name);
    return object != nullptr ? &object->Events : nullptr;
}

std::string GetInterfaceDescription(std::string_view name) {
    const TInterfaceObject* const object = FindInterface(name);
    return object != nullptr ? object->Description : std::string();
}

std::optional<std::uint16_t> InterfaceEventOfItem(const TInspItem& inheritItem,
                                                  std::string_view event) {
    const TInterfaceEntries* const events = GetInterfaceEvents(inheritItem.typeSpecName());
    if (events == nullptr) {
        return std::nullopt;
    }
    return FindInterfaceEntry(*events, event);
}

} // namespace ds

namespace ds {

namespace {

constexpr int MaxFileVersion = 2;

std::string ShortInterfaceName(std::string_view name) {
    std::string_view shortName = name.substr(InterfaceFolder(name).size());
    // Cuts at the last dot: "TIMER\Basic.V1" gives "Basic", and "A\B.C.D" gives "B.C".
    if (const auto dot = shortName.rfind('.'); dot != std::string_view::npos) {
        shortName = shortName.substr(0, dot);
    }
    return std::string(shortName);
}

void ReadEntry(const TLines& lines, int& cursor, TInterfaceEntries& entries) {
    const std::string name = ReadStrField(lines, cursor, "Name", "");
    // Without a name nothing is stored and the entry's other fields stay unread; the next
    // NextSectionName call moves on past them.
    if (name.empty()) {
        return;
    }
    (void)ReadStrField(lines, cursor, "Hint", "");
    // An unknown mode text counts as 0 and an unknown scope as private. "meiAsOwnr_!Exist" with
    // "PUBLISHED" gives 4 | 2 << 8 = 516.
    const std::uint8_t mode =
        InterfaceModeFromText(ReadStrField(lines, cursor, "Mode", "")).value_or(0);
    const TMthdEvntScope scope = ScopeFromText(ReadStrField(lines, cursor, "Scope", ""));
    entries.push_back(
        {name, static_cast<std::uint16_t>(mode | (static_cast<unsigned>(scope) << 8))});
}

// Reads the sections of a "Methods" or "Events" block; the answer is the next top-level
// section, empty at the end of the lines.
std::string ReadBlock(const TLines& lines, int& cursor, TInterfaceEntries& entries, bool events) {
    const std::string_view entryName = events ? "Event" : "Method";
    const std::string_view endName = events ? "EndOfEvent" : "EndOfMethod";
    for (;;) {
        const std::string section = NextSectionName(lines, cursor);
        if (section == "Declarations" ||
            (events && (section == "GrupItem" || section == "EndOfGrupItem"))) {
            continue;
        }
        if (section == endName) {
            return NextSectionName(lines, cursor);
        }
        // Any other section, or the empty name at the end of the lines, closes the block even
        // without its end marker and goes back to the caller to be handled there.
        if (section != entryName) {
            return section;
        }
        // Events of another type are left out; their remaining fields are passed over by the
        // search for the next section.
        if (events && ReadStrField(lines, cursor, "Type", "") != "TEvntItem") {
            continue;
        }
        ReadEntry(lines, cursor, entries);
    }
}

void ReadRegistration(const TLines& lines, int& cursor, std::vector<std::string>& templates) {
    const std::int32_t count = ReadIntField(lines, cursor, "TemplateCount", 0);
    // A negative count sets no limit: templates are then read until the field is missing.
    for (std::int32_t i = 0; count < 0 || i < count; ++i) {
        // The cursor does not move past a missing entry, so no later one can be read either; a
        // huge stated count must not spin through the rest of it.
        if (!IsFieldAt(lines, cursor, "Template")) {
            return;
        }
        const std::string entry = ReadStrFieldIfAt(lines, cursor, "Template", "");
        if (!entry.empty()) {
            templates.push_back(entry);
        }
    }
}

} // namespace

TInterfaceFile ParseInterfaceFile(const TLines& lines, std::string_view name,
                                  std::string_view file) {
    TInterfaceFile parsed;
    int cursor = 0;
    const std::string first = NextSectionName(lines, cursor);
    // For "TIMER\Basic" both [TIMER\Basic] and [Basic] are accepted, in any letter case.
    if (!SameText(first, name) && !SameText(first, ShortInterfaceName(name))) {
        throw std::runtime_error("Error in interface format: " + Quoted(file));
    }
    parsed.object.Description = ReadStrFieldIfAt(lines, cursor, "Description", "");
    if (ReadIntField(lines, cursor, "FileVersion", 0) > MaxFileVersion) {
        throw std::runtime_error("Unknown interface file format: " + Quoted(file));
    }
    std::string section = NextSectionName(lines, cursor);
    while (!section.empty() && section != "_end_") {
        if (section == "Methods" || section == "Events") {
            // ReadBlock hands back the header it stopped at, so continue skips the read below;
            // reading again would lose that section.
            section = ReadBlock(lines, cursor,
                                section == "Methods" ? parsed.object.Methods : parsed.object.Events,
                                section == "Events");
            continue;
        }
        if (section == "Registration") {
            ReadRegistration(lines, cursor, parsed.templates);
            parsed.registration = true;
            // Registration ends the reading: sections after it are ignored.
            break;
        }
        section = NextSectionName(lines, cursor);
    }
    parsed.object.ComputeModeFlags();
    return parsed;
}

namespace {} // namespace

std::string_view TInhrSpec::ClassName() const {
    return "TInhrSpec";
}

std::string InterfaceFolder(std::string_view name) {
    const auto slash = name.rfind('\\');
    return slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1));
}

void LoadInterfaceFile(std::string_view name) {
    if (name.empty()) {
        return;
    }
    const std::string file = "Beans\\" + std::string(name) + ".int";
    TInterfaceObject* const registered = FindInterface(name);
    // spec is null both for a missing specification and for one of another class; the second
    // lookup below tells the two apart.
    auto* const spec = dynamic_cast<TInhrSpec*>(FindTypeSpec(name));
    if (FindTypeSpec(name) != nullptr) {
        if (registered == nullptr || spec == nullptr) {
            throw std::runtime_error("Name " + Quoted(name) +
                                     " already used as type name, cannot be used for interface");
        }
        if (registered->Age == DataFiles().DataFileAge(file)) {
            return;
        }
    } else if (registered != nullptr) {
        throw std::runtime_error("Name " + Quoted(name) +
                                 " already used as interface bad no type name defined");
    }
    const std::optional<TLines> lines = DataFiles().LoadDataFile(file);
    if (!lines.has_value()) {
        throw std::runtime_error("Interface not found: " + Quoted(file));
    }
    const std::int32_t age = DataFiles().DataFileAge(file);
    TInterfaceFile parsed = ParseInterfaceFile(*lines, name, file);
    // Without a Registration section nothing is stored. An interface registered earlier keeps its
    // contents and its old age, so a later call that finds a different age reads the file again.
    if (!parsed.registration) {
        return;
    }
    if (registered != nullptr) {
        // Updates the existing objects in place, so pointers from FindInterface stay valid. The
        // parsed object carries Age 0, which is why the age is set after the move.
        spec->Items = std::move(parsed.templates);
        *registered = std::move(parsed.object);
        registered->Age = age;
        return;
    }
    auto newSpec = std::make_unique<TInhrSpec>();
    newSpec->Items = std::move(parsed.templates);
    // Both registrations belong together: a name found in just one of the two places makes the
    // next load throw.
    RegisterTypeSpec(name, std::move(newSpec));
    auto object = std::make_unique<TInterfaceObject>(std::move(parsed.object));
    object->Age = age;
    RegisterInterface(name, std::move(object));
}

std::optional<std::vector<std::string>> GetInterfaceImplementors(std::string_view name,
                                                                 bool withBeanFiles) {
    const auto* const spec = dynamic_cast<const TInhrSpec*>(FindTypeSpec(name));
    // nullopt means the name is no complete interface; an empty list means that none of its
    // templates has a file.
    if (FindInterface(name) == nullptr || spec == nullptr) {
        return std::nullopt;
    }
    const std::string folder = InterfaceFolder(name);
    std::vector<std::string> out;
    for (const std::string& entry : spec->Items) {
        // For "TIMER\Basic" and the entry "X" this tries Beans\TIMER\X.dev, then Templts\X.dev,
        // then, if asked, Beans\X\X.bean. One hit is enough.
        if (DataFiles().DataFileExistsInRoots("Beans\\" + folder + entry + ".dev") ||
            DataFiles().DataFileExistsInRoots("Templts\\" + entry + ".dev") ||
            (withBeanFiles &&
             DataFiles().DataFileExistsInRoots("Beans\\" + entry + "\\" + entry + ".bean"))) {
            out.push_back(entry);
        }
    }
    return out;
}

} // namespace ds
