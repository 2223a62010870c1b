/*
 * Turns the palette's text file into pages of buttons and back, and keeps the program's single set
 * of pages. Loading picks a file, parses it line by line and asks the catalogue about each type
 * name, so the catalogue must be filled before the parse. Names that fail the check are left out
 * and the set is marked changed. Saving writes the same line layout that the parser reads. The
 * remaining functions clean names, list the types that can be offered and add one bean to a page,
 * all working on that shared set or the catalogue.
 */
#include "environment/palette_pages.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/templates.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/message_box.h"
#include "platform/path_resolver.h"
#include "project/comp.h"

#include <algorithm>
#include <exception>

namespace ds {

static constexpr std::string_view DefaultPagesFile = "KS.pgs";
static constexpr std::string_view PagesFolder = "Config\\KS\\";

// The empty test comes first so that front() has a character to read. Callers rely on this too: a
// line that passed here is not empty.
static bool EndsBlock(std::string_view line) {
    return line.empty() || line.front() == '[';
}

// One index runs through the whole file, and blocks are matched to pages purely by position. For
// "A", "B", "[A]", "x", "[B]", "y", the list ends at "[A]", page A takes "x" up to "[B]", and page
// B takes "y". When the lines run out early, the remaining pages stay empty.
TPalettePages ParsePalettePages(TLinesView lines, const TPaletteEntryCheck& check) {
    TPalettePages result;
    std::size_t i = 0;
    for (; i < lines.size() && !EndsBlock(lines[i]); ++i) {
        result.pages.push_back(TPalettePage{std::string(lines[i]), {}});
    }
    ++i; // the line that ended the page list
    const auto addChecked = [&](std::vector<std::string>& list, std::string_view name) {
        // The separator is tested before the check, since it is no type name and the check could
        // drop it with a message.
        if (name == PaletteSeparator || check(name)) {
            list.emplace_back(name);
            return;
        }
        result.changed = true;
    };
    for (TPalettePage& page : result.pages) {
        for (; i < lines.size() && !EndsBlock(lines[i]); ++i) {
            const std::string_view line = lines[i];
            if (line.front() == ']') {
                TPaletteEntry group{std::string(line.substr(1)), std::vector<std::string>{}};
                // Only a line "]" closes a group, so an empty or "[" line inside it goes through
                // the name check like any member. The index stops on the "]", which the outer loop
                // then steps over.
                for (++i; i < lines.size() && lines[i] != "]"; ++i) {
                    addChecked(*group.members, lines[i]);
                }
                page.entries.push_back(std::move(group));
                continue;
            }
            if (line == PaletteSeparator || check(line)) {
                page.entries.push_back(TPaletteEntry{std::string(line), std::nullopt});
                continue;
            }
            result.changed = true;
        }
        ++i; // the line that ended the block
    }
    return result;
}

bool CheckPaletteEntry(std::string_view typeName) {
    int index = -1;
    std::optional<TCompTypeInfo> descr;
    const int kind = CompCatalogue().FindCompType(typeName, index, descr);
    if (kind == CompClassCpu) {
        // A CPU whose built-in model is not installed has no button.
        const int row = FindCpuModelIndex(typeName);
        // A CPU outside the built-in models stays; the range tests also guard the index into the
        // state table. A CPU dropped here shows no message, unlike an unknown name.
        return row < 0 || row >= BuiltinCpuModelCount ||
               Environment().CpuModelStates[static_cast<std::size_t>(row)] != CpuModelNotInstalled;
    }
    if (kind >= CompClassBean && kind < CompClassNone) {
        return true;
    }
    (void)ShowMessageBox(ERROR, "Bean or Template not found: \"" + std::string(typeName) +
                                    "\", button was deleted from the beans palette");
    return false;
}

// Created on the first call and shared by all callers. A load assigns new contents to the same
// object, so references to its pages or entries do not survive it.
TPalettePages& PalettePages() {
    static TPalettePages pages;
    return pages;
}

bool LoadPalettePages(std::string_view fileName, bool rescan, TKS_Sts* owner) {
    // The rescan has to precede the parse, because CheckPaletteEntry looks up every type name in
    // the catalogue.
    if (rescan) {
        ScanInstalledBeans(owner);
        ScanInstalledCpus(owner);
        RescanTemplates(owner);
        BuildPeripheralInitBeans(owner);
    }
    TPalettePages& pages = PalettePages();
    // Cleared before the file is looked for, so each failing return leaves no pages and changed
    // false.
    pages = TPalettePages{};
    const std::string name(fileName.empty() ? DefaultPagesFile : fileName);
    std::string relative = std::string(PagesFolder) + name;
    TDataFiles& files = DataFiles();
    if (!files.DataFileExistsInRoots(relative)) {
        // For the default name the fallback is "Config\KS\DefaultKS.pgs".
        relative = std::string(PagesFolder) + "Default" + name;
        if (!files.DataFileExistsInRoots(relative)) {
            return false;
        }
    }
    try {
        pages = ParsePalettePages(files.LoadStringsFromDataRoot(relative), CheckPaletteEntry);
    } catch (const std::exception&) {
        return false; // an unreadable file leaves the palette without pages
    }
    return true;
}

// "_CPU" is shown as "CPU" and "__X" as "_X", while a lone "_" stays, so the caption does not
// become empty.
std::string ShownPageName(std::string_view pageName) {
    if (pageName.size() >= 2 && pageName.front() == '_') {
        return std::string(pageName.substr(1));
    }
    return std::string(pageName);
}

// All names come first, then the blocks in the same order, because the parser pairs them by
// position. Page "_CPU" with entry "X" and group "G" holding "Y" gives "_CPU", "[CPU]", "X", "]G",
// "Y", "]". The full name survives only in the list, as the header drops the "_".
TLines PalettePagesLines(const TPalettePages& pages) {
    TLines lines;
    for (const TPalettePage& page : pages.pages) {
        lines.push_back(page.name);
    }
    for (const TPalettePage& page : pages.pages) {
        lines.push_back("[" + ShownPageName(page.name) + "]");
        for (const TPaletteEntry& entry : page.entries) {
            if (!entry.IsGroup()) {
                lines.push_back(entry.name);
                continue;
            }
            lines.push_back("]" + entry.name);
            lines.insert(lines.end(), entry.members->begin(), entry.members->end());
            lines.emplace_back("]");
        }
    }
    return lines;
}

// Writes under the plain name, not the "Default" one a load may have fallen back to. The changed
// flag is left as it is, so resetting it is up to the caller.
bool SavePalettePages(std::string_view fileName) {
    const std::string name(fileName.empty() ? DefaultPagesFile : fileName);
    return SaveStringsAsking(
        PalettePagesLines(PalettePages()),
        ResolveUnderRoot(DataFiles().UserRoot(), std::string(PagesFolder) + name));
}

// Brackets are not accepted: in the file a leading "[" ends a block and a leading "]" opens a
// group.
bool IsPaletteNameChar(char c) noexcept {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view(" !#$%&+,-./:;?@\\^_").find(c) != std::string_view::npos;
}

// Replaces char by char, so the length is kept: "a[b]" becomes "a_b_". A character stored as
// several bytes gives one "_" per byte, and an empty name stays empty.
std::string CleanPaletteName(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        if (!IsPaletteNameChar(c)) {
            c = '_';
        }
    }
    return out;
}

// The switches combine: a list is added only when both its origin (templates or beans) and its
// kind (CPU or bean) are on.
std::vector<std::string> ListPaletteCandidates(const TPaletteCandidateKinds& kinds) {
    std::vector<std::string> names;
    const auto addList = [&](const std::optional<TCatalogueList>& list, bool beans) {
        if (!list) {
            return;
        }
        for (const TCatalogueEntry& entry : *list) {
            // An entry without a description cannot carry the flag and is kept.
            if (!kinds.inheritanceOnly && entry.Descr && entry.Descr->OnlyForInheritanceSharing) {
                continue;
            }
            if (beans && IsBeanFamilyVariant(entry.Name)) {
                continue;
            }
            names.push_back(entry.Name);
        }
    };
    const TCatalogue& catalogue = Catalogue();
    if (kinds.templates) {
        if (kinds.cpuKinds) {
            addList(catalogue.CpuTemplates, false);
        }
        if (kinds.beanKinds) {
            addList(catalogue.BeanTemplates, false);
        }
    }
    if (kinds.beans) {
        if (kinds.beanKinds) {
            addList(catalogue.InstalledBeans, true);
        }
        if (kinds.cpuKinds) {
            for (int row = 0; row < BuiltinCpuModelCount; ++row) {
                if (Environment().CpuModelStates[static_cast<std::size_t>(row)] !=
                    CpuModelNotInstalled) {
                    names.push_back(GetCompTypeName(row));
                }
            }
        }
    }
    // std::unique removes only neighbours, so the sort must first bring names that SameText treats
    // as equal together.
    std::sort(names.begin(), names.end(), TextLess{});
    names.erase(
        std::unique(names.begin(), names.end(),
                    [](const std::string& a, const std::string& b) { return SameText(a, b); }),
        names.end());
    return names;
}

void AddBeanToPalettePage(std::string_view pageName, std::string_view typeName) {
    TPaletteCandidateKinds kinds;
    kinds.inheritanceOnly = false;
    const std::vector<std::string> candidates = ListPaletteCandidates(kinds);
    // Names are compared exactly here and below, so a type or page name in other letter case does
    // not match.
    const bool known = std::any_of(candidates.begin(), candidates.end(),
                                   [&](const std::string& name) { return name == typeName; });
    if (!known) {
        (void)ShowMessageBox(ERROR, "Cannot automatically install unknown component \"" +
                                        std::string(typeName) +
                                        "\" into Beans Palette, bean not found.");
        return;
    }
    TPalettePages& pages = PalettePages();
    auto page = std::find_if(pages.pages.begin(), pages.pages.end(),
                             [&](const TPalettePage& p) { return p.name == pageName; });
    if (page == pages.pages.end()) {
        pages.pages.push_back(TPalettePage{std::string(pageName), {}});
        // push_back may have moved the pages, so the iterator is taken anew.
        page = std::prev(pages.pages.end());
        pages.changed = true;
    }
    // Only top-level entries count: a type that sits inside a group still gets its own button. A
    // second call with the same names changes nothing.
    const bool present =
        std::any_of(page->entries.begin(), page->entries.end(),
                    [&](const TPaletteEntry& e) { return !e.IsGroup() && e.name == typeName; });
    if (!present) {
        page->entries.push_back(TPaletteEntry{std::string(typeName), std::nullopt});
        pages.changed = true;
    }
}

} // namespace ds
