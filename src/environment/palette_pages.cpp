#include "environment/palette_pages.h"

#include "environment/env_config.h"
#include "foundation/data_files.h"
#include "foundation/message_box.h"
#include "project/comp.h"

#include <exception>

namespace ds {

static constexpr std::string_view DefaultPagesFile = "KS.pgs";
static constexpr std::string_view PagesFolder = "Config\\KS\\";

static bool EndsBlock(std::string_view line) {
    return line.empty() || line.front() == '[';
}

TPalettePages ParsePalettePages(TLinesView lines, const TPaletteEntryCheck& check) {
    TPalettePages result;
    std::size_t i = 0;
    for (; i < lines.size() && !EndsBlock(lines[i]); ++i) {
        result.pages.push_back(TPalettePage{std::string(lines[i]), {}});
    }
    ++i; // the line that ended the page list
    const auto addChecked = [&](std::vector<std::string>& list, std::string_view name) {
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
    if (kind == 0) {
        // A CPU whose built-in model is not installed has no button.
        const int row = FindCpuModelIndex(typeName);
        return row < 0 || row >= BuiltinCpuModelCount ||
               Environment().CpuModelStates[static_cast<std::size_t>(row)] != CpuModelNotInstalled;
    }
    if (kind >= 1 && kind < CompClassNone) {
        return true;
    }
    (void)ShowMessageBox(ERROR, "Bean or Template not found: \"" + std::string(typeName) +
                                    "\", button was deleted from the beans palette");
    return false;
}

TPalettePages& PalettePages() {
    static TPalettePages pages;
    return pages;
}

bool LoadPalettePages(std::string_view fileName) {
    TPalettePages& pages = PalettePages();
    pages = TPalettePages{};
    const std::string name(fileName.empty() ? DefaultPagesFile : fileName);
    std::string relative = std::string(PagesFolder) + name;
    TDataFiles& files = DataFiles();
    if (!files.DataFileExistsInRoots(relative)) {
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

std::string ShownPageName(std::string_view pageName) {
    if (pageName.size() >= 2 && pageName.front() == '_') {
        return std::string(pageName.substr(1));
    }
    return std::string(pageName);
}

} // namespace ds
