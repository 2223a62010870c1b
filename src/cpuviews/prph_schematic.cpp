/*
 * Finds the diagram file for a peripheral, turns map text into captioned rectangles, and turns
 * register rows into a tree of cells for a register and its bit fields. These parts share no state
 * and can be called on their own. The file search recurses between Find and ReadForwardFile, with
 * TSearch carrying the names on the current path. The register part walks the fields in bit order
 * and takes access and reset texts from the row's masks, which hold the highest bit first.
 */
#include "cpuviews/prph_schematic.h"

#include "cpuviews/regs_grup_bits_item.h"
#include "foundation/ascii.h"
#include "foundation/number_conv.h"
#include "items/insp_list.h"
#include "project/cpu_items.h"
#include "template/text_lines.h"

#include <algorithm>
#include <set>

namespace ds {

namespace {

bool IsListSeparator(char c) {
    return c == ' ' || c == '\t' || c == ',' || c == ';';
}

// A run of digits after separators; def when there is none.
int ReadNumber(std::string_view line, std::size_t& pos, int def) {
    while (pos < line.size() && IsListSeparator(line[pos])) {
        ++pos;
    }
    // A sign is not part of a number: at "-5" the default is returned and pos stays on the '-', so
    // the reads that follow on this line return their defaults too.
    if (pos >= line.size() || line[pos] < '0' || line[pos] > '9') {
        return def;
    }
    long long value = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
        // Capped at every step, so a long run of digits can overflow neither the long long nor the
        // int returned, while pos still moves past the whole run.
        value = std::min<long long>(value * 10 + (line[pos] - '0'), 1000000000);
        ++pos;
    }
    return static_cast<int>(value);
}

// A comma text: entries separated by ",", each possibly in quotation marks.
std::vector<std::string> CommaText(std::string_view text) {
    std::vector<std::string> names;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::string name;
        if (text[pos] == '"') {
            const std::size_t close = text.find('"', pos + 1);
            // A missing closing quote makes the rest of the text one name. A comma inside quotes
            // belongs to the name.
            name = std::string(text.substr(pos + 1, close == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : close - pos - 1));
            pos = close == std::string_view::npos ? text.size() : close + 1;
        } else {
            const std::size_t comma = std::min(text.find(',', pos), text.size());
            name = std::string(text.substr(pos, comma - pos));
            pos = comma;
        }
        // Empty entries are dropped, so "A,,B" gives A and B. The comma is skipped below even
        // after an empty entry, which keeps the loop moving.
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
        if (pos < text.size() && text[pos] == ',') {
            ++pos;
        }
    }
    return names;
}

// The state of one search, passed by reference through the recursion. It only refers to the file
// access, which must outlive the search.
struct TSearch {
    const TSchematicFiles& files;
    std::string cpu;
    std::string family;
    std::string extension;
    std::set<std::string> visited; // upper-cased names on the way
};

std::optional<TSchematicFile> Find(TSearch& search, const std::string& name);

// The redirect file's target when it resolves; nullopt otherwise.
std::optional<TSchematicFile> ReadForwardFile(TSearch& search, const std::string& path,
                                              const std::string& name) {
    const std::optional<TLines> lines = search.files.load(path);
    if (!lines) {
        return std::nullopt;
    }
    int cursor = 0;
    if (!FindSection(*lines, cursor, "PRPH_SCHEME")) {
        return std::nullopt;
    }
    // The file extension is the field's name, so one redirect file can send each extension to a
    // different target.
    const std::string target = ReadStrField(*lines, cursor, search.extension, "");
    // A redirect without a target, or to its own name, counts as unresolved; the caller then looks
    // for the diagram itself in the same folder.
    if (target.empty() || SameText(target, name)) {
        return std::nullopt;
    }
    return Find(search, target);
}

std::optional<TSchematicFile> Find(TSearch& search, const std::string& name) {
    // A chain of redirects that comes back to a name on the way fails here instead of recursing
    // for ever.
    if (!search.visited.insert(UpperCase(name)).second) {
        return std::nullopt;
    }
    // The CPU's folder comes before the family's, and within a folder a redirect that resolves
    // comes before the file. A redirect's target is searched from the CPU's folder again, and the
    // result carries the target's name, not the one asked for.
    const std::string folders[] = {"CPUs\\" + search.cpu + "\\BlckDiag\\",
                                   "Config\\KS\\BlckDiag\\" + search.family + "\\"};
    for (const std::string& folder : folders) {
        const std::string forward = folder + name + ".fwd";
        if (search.files.exists(forward)) {
            if (auto found = ReadForwardFile(search, forward, name)) {
                return found;
            }
        }
        if (search.files.exists(folder + name + "." + search.extension)) {
            return TSchematicFile{folder, name};
        }
    }
    // Only names on the current path may block a visit, so a name that failed is released and
    // another redirect may try it again.
    search.visited.erase(UpperCase(name));
    return std::nullopt;
}

char AccessOf(const TRegsGrupBitsItem& row, int bit) {
    const std::string& access = row.RegRegisterMask();
    const int width = row.Width();
    // The mask's first character is the highest bit: with width 8, bit 7 is at index 0 and bit 0
    // at index 7. A mask whose length differs from the width cannot be matched to bits and gives
    // '\0', which becomes an empty access text.
    const int index = width - 1 - bit;
    return index >= 0 && index < static_cast<int>(access.size()) &&
                   access.size() == static_cast<std::size_t>(width)
               ? access[static_cast<std::size_t>(index)]
               : '\0';
}

// The after-reset characters of the bits from lo to hi, the highest first.
std::string AfterResetOf(const TRegsGrupBitsItem& row, int lo, int hi) {
    std::string text;
    const std::string& reset = row.RegAfterResetMask();
    for (int bit = hi; bit >= lo; --bit) {
        const int index = row.Width() - 1 - bit;
        // A bit the mask does not reach shows as '?', so the text has one character for each bit
        // asked for.
        text += index >= 0 && index < static_cast<int>(reset.size()) ? reset[index] : '?';
    }
    return text;
}

// A cell for width bits from bit lo upwards that no field covers. The access of bit lo stands for
// the whole gap. The used argument counts the bits already placed and becomes FirstBit, which is
// therefore a position in the walk and not a bit number.
std::unique_ptr<TRegisterInfo> GapField(const TRegsGrupBitsItem& row, int lo, int width, int used) {
    auto gap = std::make_unique<TRegisterInfo>();
    gap->Name = "Unused";
    gap->Description = "Unused bits";
    gap->Width = static_cast<std::uint8_t>(width);
    gap->AfterReset = AfterResetOf(row, lo, lo + width - 1);
    gap->Access = AccessCodeToText(AccessOf(row, lo));
    gap->ReadOnly = gap->Access == "??";
    gap->FirstBit = static_cast<std::uint8_t>(used);
    return gap;
}

} // namespace

std::vector<TSchematicArea> ParseSchematicMap(const TLines& lines) {
    std::vector<TSchematicArea> areas;
    std::optional<std::string> caption;
    for (const std::string& line : lines) {
        if (line.empty()) {
            continue;
        }
        if (line[0] == '#' && line.size() > 1) {
            const std::size_t text = line.find_first_not_of(" \t", 1);
            // A '#' line with only blanks after it sets an empty caption, which still counts as
            // set, so the next area does not fall back to its names.
            caption = text == std::string::npos ? std::string() : line.substr(text);
            continue;
        }
        if (line.size() <= 5 || !StartsText("RECT", line)) {
            // A caption holds only for the next RECT line: another kind of line in between
            // discards it, an empty line does not.
            caption.reset();
            continue;
        }
        // The names end at the first blank. "RECT ADC,DAC 10 20 110 60" gives the names "ADC,DAC"
        // with end at 12, then left 10, top 20, right 110 and bottom 60; without a caption line
        // the area is captioned "ADC,DAC".
        const std::size_t end = std::min(line.find_first_of(" \t", 5), line.size());
        const std::string names = line.substr(5, end - 5);
        std::size_t pos = end;
        TSchematicArea area;
        area.left = ReadNumber(line, pos, 0);
        area.top = ReadNumber(line, pos, 0);
        area.right = ReadNumber(line, pos, -1);
        area.bottom = ReadNumber(line, pos, -1);
        area.names = CommaText(names);
        area.caption = caption.value_or(names);
        caption.reset();
        // Right and bottom may equal left and top. A missing one is -1, and as left and top are at
        // least 0, such an area is dropped here.
        if (area.top < area.bottom + 1 && area.left < area.right + 1) {
            areas.push_back(std::move(area));
        }
    }
    return areas;
}

std::optional<TSchematicFile> FindSchematicFile(const TSchematicFiles& files, std::string_view cpu,
                                                std::string_view family, std::string_view extension,
                                                std::string_view name) {
    TSearch search{files, std::string(cpu), std::string(family), std::string(extension), {}};
    return Find(search, std::string(name));
}

std::string AccessCodeToText(char code) {
    switch (code) {
    case 'M':
        return "?mode?";
    case 'R':
        return "R";
    case 'W':
        return "W";
    case 'U':
        return "??";
    case 'X':
        return "R/W";
    default:
        return {};
    }
}

std::string ControlRegistersCaption(const std::vector<TRegsGrupBitsItem*>& rows) {
    // An empty list takes the plural text as well, so front() is reached with exactly one row.
    if (rows.size() != 1) {
        return "Control Registers";
    }
    return "Control Register: " + std::string(TrimBlanks(rows.front()->itemName())) +
           " at address 0x" + HexAtLeast(static_cast<std::uint64_t>(rows.front()->RegAddress()), 4);
}

std::unique_ptr<TRegisterInfo> ControlRegisterInfo(const TRegsGrupBitsItem& row,
                                                   bool showUnusedBits, bool bitNumbersInversed) {
    auto info = std::make_unique<TRegisterInfo>();
    info->Name = std::string(TrimBlanks(row.itemName()));
    info->Description = row.getHint();
    info->AfterReset = row.RegAfterResetMask();
    info->Access = row.RegRegisterMask();
    info->Width = static_cast<std::uint8_t>(row.Width());
    // The value text holds the highest bit first, and a character other than '1' counts as 0:
    // "10?1" gives 9.
    for (const char c : row.Value()) {
        info->Value = (info->Value << 1) | (c == '1' ? 1U : 0U);
    }
    std::vector<TIntgEnumItem*> fields = row.FieldRows();
    // With at most one child row the register stays a single cell without SubRegisters.
    if (row.children().GetCount() <= 1) {
        return info;
    }
    const int width = row.Width();
    const std::uint32_t changed = ChangedValueBackground();
    // The bit where the walk expects the next field, while used counts the bits placed so far.
    // With width 8 and fields on bits 0-1 and 4-7, start is 2 after the first field; the second
    // begins at 4, so a gap cell for bits 2-3 goes between them.
    int start = bitNumbersInversed ? width - 1 : 0;
    int used = 0;
    // The walk places each field after the one before it: the fields go in the order of their
    // lowest bits, the lowest first (the highest first with inverted numbering), whatever the
    // order the bit descriptions list them in.
    const auto lowestBit = [](const TIntgEnumItem* field) {
        const std::string_view digits = BitDigitsOf(field->symbol());
        // A field without bits sorts as -1 and is skipped by the walk. Fields with the same lowest
        // bit keep their listed order, as the sort is stable.
        return digits.empty() ? -1 : BitOfDigit(digits.front());
    };
    std::stable_sort(
        fields.begin(), fields.end(), [&](const TIntgEnumItem* a, const TIntgEnumItem* b) {
            return bitNumbersInversed ? lowestBit(a) > lowestBit(b) : lowestBit(a) < lowestBit(b);
        });
    // Inserting in front reverses the walk: the highest bits end up first, or the lowest first
    // with inverted numbering.
    const auto front = [&](std::unique_ptr<TRegisterInfo> cell) {
        info->SubRegisters.insert(info->SubRegisters.begin(), std::move(cell));
    };
    for (const TIntgEnumItem* field : fields) {
        const std::string_view digits = BitDigitsOf(field->symbol());
        if (digits.empty()) {
            continue;
        }
        if (bitNumbersInversed) {
            // Walking downwards, start moves from the highest free bit to the lowest bit the field
            // would have without a gap. With 3 as the highest free bit, a field of two bits gives
            // 2.
            start = start - static_cast<int>(digits.size()) + 1;
        }
        const int first = BitOfDigit(digits.front());
        if (!showUnusedBits && first != start) {
            // Fields out of bit order leave no gap to fill: only a positive gap becomes a field.
            const int gap = bitNumbersInversed ? start - first : first - start;
            if (gap > 0) {
                // In the inverted walk the gap lies above the field: a field on bits 0-1 expected
                // at 2 leaves a gap of 2 whose lowest bit is 0 + 2 = 2.
                const int lo = bitNumbersInversed ? first + static_cast<int>(digits.size()) : start;
                front(GapField(row, lo, gap, used));
                used += gap;
                start = bitNumbersInversed ? start - gap : start + gap;
            }
        }
        auto cell = std::make_unique<TRegisterInfo>();
        cell->Name = field->itemName();
        cell->Description = field->getHint();
        cell->AfterReset = field->errorText();
        cell->Width = static_cast<std::uint8_t>(digits.size());
        cell->Access = AccessCodeToText(AccessOf(row, start));
        cell->ReadOnly = cell->Access == "??";
        // The mark is read from the row's background colour, so the rows must be coloured before
        // this is called.
        cell->Changed = field->backColor() == changed;
        cell->FirstBit = static_cast<std::uint8_t>(used);
        used += cell->Width;
        start = bitNumbersInversed ? start - 1 : start + cell->Width;
        front(std::move(cell));
    }
    // The bits left after the last field. Upwards they begin at start; with inverted numbering
    // they are the lowest ones and begin at bit 0. A width of 8 with 6 bits used gives a last gap
    // of 2.
    if (!showUnusedBits && used < width) {
        if (bitNumbersInversed) {
            start = 0;
        }
        front(GapField(row, start, width - used, used));
    }
    return info;
}

} // namespace ds
