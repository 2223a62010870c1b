#pragma once
// Small declarations that many subsystems share: the four-valued selection of methods and events,
// the holder of an event's implementation lines, configured target languages, and the fixed name
// tables that give enumerated settings their file texts. Lookups in the tables are exact, letter
// case included. (The parameter object of a template run lives with the template language, in
// template/macro_records.h.)

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// A method's or event's generation state: off or on, each either fixed (never/always) or free
// (no/yes). The macro language reads and sets it through SelectionNames.
enum class TSelection : std::uint8_t { selNEVER = 0, selNO = 1, selALWAYS = 2, selYES = 3 };

constexpr std::array<std::string_view, 4> SelectionNames = {"never", "no", "always", "yes"};

// The selection of that exact text ("Always" is none).
[[nodiscard]] std::optional<TSelection> SelectionFromText(std::string_view text) noexcept;
[[nodiscard]] std::string_view SelectionText(TSelection selection) noexcept;
// The selection of a method or event item: its value, fixed when read-only.
[[nodiscard]] TSelection SelectionOf(bool value, bool readOnly) noexcept;

// The implementation text of an event handler: two line lists, handed out by index.
struct TEventImplement {
    std::array<std::vector<std::string>, 2> implementLines;
};

// One configured target language: its "Define" symbol and its "Description", by which it is
// found (compared exactly). The environment keeps them in file order.
struct TLanguageDesc {
    std::string define;
    std::string description;
};

// The language of that exact description, or nullptr.
[[nodiscard]] const TLanguageDesc* FindLanguage(const std::vector<TLanguageDesc>& languages,
                                                std::string_view description) noexcept;

// Error texts of the variant items.
using TVrntsErrors = std::array<std::string, 3>;

// Boolean texts with which the hardware resource items write symbol values.
constexpr std::array<std::string_view, 2> YesNoNames = {"no", "yes"};

// The number formats a project can choose for generated numbers.
constexpr std::array<std::string_view, 3> NumberFormatNames = {"DEC", "HEX", "BIN"};
// Index of a stored number format, looked up from the last entry to the first; 0 ("DEC") for an
// unrecognised text.
[[nodiscard]] int NumberFormatFromText(std::string_view text) noexcept;

// Kinds of program files, stored under "ExtProgramType" of a program module.
constexpr std::array<std::string_view, 12> ProgramFileKindNames = {
    "Header", "Code",   "Asembl", "ManifestConsts", "Listing", "Map",
    "Java",   "Linker", "Maker",  "Library",        "Project", "TextDoc"};
// Index of the kind; nullopt for an unrecognised text, so the caller keeps its kind.
[[nodiscard]] std::optional<int> ProgramFileKindFromText(std::string_view text) noexcept;

} // namespace ds
