#pragma once
// Small declarations that many subsystems share: the four-valued selection of methods and events,
// the parameter object of one macro-processor run, the holder of an event's implementation
// lines, configured target languages, and the fixed name tables that give enumerated settings
// their file texts. Lookups in the tables are exact, letter case included.

#include "foundation/english_string_list.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;

// A method's or event's generation state: off or on, each either fixed (never/always) or free
// (no/yes). The macro language reads and sets it through SelectionNames.
enum class TSelection : std::uint8_t { selNEVER = 0, selNO = 1, selALWAYS = 2, selYES = 3 };

constexpr std::array<std::string_view, 4> SelectionNames = {"never", "no", "always", "yes"};

// The selection of that exact text ("Always" is none).
[[nodiscard]] std::optional<TSelection> SelectionFromText(std::string_view text) noexcept;
[[nodiscard]] std::string_view SelectionText(TSelection selection) noexcept;
// The selection of a method or event item: its value, fixed when read-only.
[[nodiscard]] TSelection SelectionOf(bool value, bool readOnly) noexcept;

// The parameter of one macro-processor run: created empty, filled by the caller, handed to the
// run and destroyed by the caller. It owns none of the lists it points to; the processor keeps a
// pointer to it for the run. How each list and flag is used belongs to the macro processor.
struct TMacroProcParam {
    // The template's data-file name ("Drivers\main.src"), read when sourceLines is not given.
    std::string sourceName;
    // The Errors window group of the run ("CPU", "KS project", ...).
    std::string groupText;
    // Manifest constants created so far in this generation, and those of the previous one not
    // created again; created by the generator only when the status record asks for them.
    TEnglishStringList* generatedConsts = nullptr;
    TEnglishStringList* obsoleteConsts = nullptr;
    // Template lines given instead of the file; the run expands a copy.
    const std::vector<std::string>* sourceLines = nullptr;

    // Output sections written by the template's section directives. destination is required:
    // a run without it throws "Destination stringlist is nil".
    std::vector<std::string>* initSection = nullptr;
    std::vector<std::string>* initAsmSection = nullptr;
    std::vector<std::string>* enableSection = nullptr;
    std::vector<std::string>* interfaceSection = nullptr;
    std::vector<std::string>* destination = nullptr;
    std::vector<std::string>* assemblerSection = nullptr;
    std::vector<std::string>* javaSection = nullptr;
    std::vector<std::string>* eventInterfaceSection = nullptr;
    std::vector<std::string>* eventImplementationSection = nullptr;
    std::vector<std::string>* commentSection = nullptr;
    std::vector<std::string>* linkerSection = nullptr;
    std::vector<std::string>* makerSection = nullptr;
    std::vector<std::string>* projectSection = nullptr;

    // Lists whose entries carry objects of the macro processor (extra files, time-stamp line
    // indexes, method positions, embedded code blocks).
    TEnglishStringList* extraFiles = nullptr;
    TEnglishStringList* timeStampLines = nullptr;
    TEnglishStringList* methodPositions = nullptr;
    TEnglishStringList* embedCodes = nullptr;

    // The bean whose driver is expanded; nullptr for project-level templates.
    TComp* component = nullptr;

    // Small flags and counters that select the run's variant.
    bool embedAllowed = false;
    // 0..3: what the run does with its extra files at its end.
    std::uint8_t extraFileMode = 0;
    // Lines outside sections go to the processor's scratch output.
    bool discardOutput = false;
    // The kind of run (3 for the main module).
    std::uint8_t runMode = 0;
};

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
