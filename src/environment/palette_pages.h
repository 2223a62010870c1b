#pragma once
// The pages of the beans palette as "Config\KS\KS.pgs" keeps them: page names in palette order,
// and per page its buttons in order (type names, "_" separators and groups of type names folded
// into one drop-down button).

#include "foundation/sectioned_text.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TKS_Sts;

inline constexpr std::string_view PaletteSeparator = "_";

struct TPaletteEntry {
    std::string name;                                // type name, "_", or the group's name
    std::optional<std::vector<std::string>> members; // a group: type names and "_"

    [[nodiscard]] bool IsGroup() const noexcept { return members.has_value(); }
    [[nodiscard]] bool IsSeparator() const noexcept { return !members && name == PaletteSeparator; }
};

struct TPalettePage {
    std::string name;
    std::vector<TPaletteEntry> entries;
};

struct TPalettePages {
    std::vector<TPalettePage> pages;
    // The pages differ from the file (entries were dropped); the desktop writer saves them.
    bool changed = false;
};

// Whether a type name stays on the palette; false drops it and marks the pages changed.
using TPaletteEntryCheck = std::function<bool(std::string_view typeName)>;

// The pages of the file's lines: the page list up to an empty line or a "[" line, then one block
// per page in that order (headers are not compared with the names), each up to the next empty or
// "[" line; "]NAME" opens a group that runs to a line "]" or the end.
[[nodiscard]] TPalettePages ParsePalettePages(TLinesView lines, const TPaletteEntryCheck& check);

// The check of the catalogue: installed beans and templates stay; an installed CPU stays when its
// built-in CPU model is installed; an unknown name is dropped with the message "Bean or Template
// not found: "NAME", button was deleted from the beans palette".
[[nodiscard]] bool CheckPaletteEntry(std::string_view typeName);

// The program's pages.
[[nodiscard]] TPalettePages& PalettePages();
// Reads "Config\KS\" + name ("KS.pgs" when empty), else "Config\KS\Default" + name, from the data
// roots into PalettePages(). With rescan the catalogue is read again from the data roots first
// (its new descriptions numbered from owner). False, and no pages, when neither file exists or it
// cannot be read.
bool LoadPalettePages(std::string_view fileName = {}, bool rescan = false,
                      TKS_Sts* owner = nullptr);

// The tab caption of a page: a name of 2 or more characters loses a leading "_".
[[nodiscard]] std::string ShownPageName(std::string_view pageName);

// The file's lines of the pages: the page list, then per page "[" + name (a leading "_" dropped
// as on the tab) + "]", its entries, a group as "]NAME", its members and "]".
[[nodiscard]] TLines PalettePagesLines(const TPalettePages& pages);
// Writes PalettePages() to the user data root's "Config\KS\" + name ("KS.pgs" when empty),
// asking whether to repeat a failed write. True when written.
bool SavePalettePages(std::string_view fileName = {});

// The name with every character outside the blank, letters, digits and
// !#$%&+,-./:;?@\^_ replaced by "_".
[[nodiscard]] std::string CleanPaletteName(std::string_view name);
[[nodiscard]] bool IsPaletteNameChar(char c) noexcept;

// The most top-level entries a page takes.
inline constexpr std::size_t PaletteMaxEntries = 64;

struct TPaletteCandidateKinds {
    bool cpuKinds = true;
    bool beanKinds = true;
    bool beans = true;
    bool inheritanceOnly = false; // types meant only for inheritance and sharing
    bool templates = true;
};
// The sorted type names the palette can show: CPU and bean templates, installed beans (not the
// family variants merged into a peripheral-initialization entry) and the installed built-in CPU
// models, as the switches ask.
[[nodiscard]] std::vector<std::string> ListPaletteCandidates(const TPaletteCandidateKinds& kinds);

// For a bean an update package installed: appends the page when missing and the type to it when
// missing, marking the pages changed. A type that is no candidate is refused with "Cannot
// automatically install unknown component "NAME" into Beans Palette, bean not found.".
void AddBeanToPalettePage(std::string_view pageName, std::string_view typeName);

} // namespace ds
