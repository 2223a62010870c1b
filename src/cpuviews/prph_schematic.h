#pragma once
// The Peripheral Inspector's schematic of a peripheral: where its picture and area list lie
// (per CPU, else per CPU family, each possibly redirected to another peripheral's files), the
// areas of a map file, and the bit layout of a register row that the "Control Registers" window
// draws with the register control.

#include "cpuviews/registers_control.h"

#include "foundation/sectioned_text.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TRegsGrupBitsItem;

// One clickable area of a map file, in picture pixels with right and bottom inclusive.
struct TSchematicArea {
    std::string caption;
    std::vector<std::string> names;
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    friend bool operator==(const TSchematicArea&, const TSchematicArea&) = default;
};

// The areas of a map file's lines; "RECT" lines of an empty area give none.
[[nodiscard]] std::vector<TSchematicArea> ParseSchematicMap(const TLines& lines);

// Where a found file lies: its folder ("CPUs\CPU\BlckDiag\") and the name actually used.
struct TSchematicFile {
    std::string folder;
    std::string name;
};

// The data files as the search sees them (user root first, then the installation).
struct TSchematicFiles {
    std::function<bool(std::string_view name)> exists;
    std::function<std::optional<TLines>(std::string_view name)> load;
};

// Searches the file of the extension ("jpg", "map") for a peripheral: the CPU's folder, then the
// family's, each first through a ".fwd" redirect. A redirect that returns to a peripheral already
// on the way fails like a missing target, so a cycle ends. nullopt when not found.
[[nodiscard]] std::optional<TSchematicFile>
FindSchematicFile(const TSchematicFiles& files, std::string_view cpu, std::string_view family,
                  std::string_view extension, std::string_view name);

// The text of one access character: "?mode?", "R", "W", "??", "R/W", or empty.
[[nodiscard]] std::string AccessCodeToText(char code);

// The register of a row for the register control: its fields from the most significant, with
// "Unused" fields in the gaps between them unless unused bits are shown.
[[nodiscard]] std::unique_ptr<TRegisterInfo>
ControlRegisterInfo(const TRegsGrupBitsItem& row, bool showUnusedBits, bool bitNumbersInversed);

// The "Control Registers" window's caption for the registers of an area: with one register
// "Control Register: NAME at address 0x" and at least four hexadecimal digits.
[[nodiscard]] std::string ControlRegistersCaption(const std::vector<TRegsGrupBitsItem*>& rows);

} // namespace ds
