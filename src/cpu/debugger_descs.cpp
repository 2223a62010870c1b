/*
 * Reads debugger description files by moving one cursor forward through their lines, so sections
 * and keys are matched in a fixed order. Load scans the folder once and keeps a sorted list of
 * descriptions, which the lookups search. The properties are not kept: LoadDebuggerProperties
 * reads the file again through the TDataFiles remembered by Load, which therefore has to outlive
 * this object's use.
 */
#include "cpu/debugger_descs.h"

#include "cpu/cpu_bean.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/input_error.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "items/insp_list.h"

#include <algorithm>
#include <optional>

namespace ds {

namespace {

constexpr std::string_view DebuggerFolder = "Config\\KS\\Debugger\\";

std::string DescFile(std::string_view name) {
    return std::string(DebuggerFolder) + std::string(name) + ".dbgr";
}

// Looks only at the next header after the cursor; passes it when it is the one asked for.
bool PassHeader(TLinesView lines, int& cursor, std::string_view name) {
    // The search runs on a copy, so a mismatch leaves the cursor in place and the caller can try
    // another header. This is what lets callers treat a section as optional.
    int at = cursor;
    if (NextSectionName(lines, at) != name) {
        return false;
    }
    cursor = at;
    return true;
}

// The value after "=" of the field searched forward in the section, verbatim; the cursor moves
// past it. nullopt leaves the cursor.
std::optional<std::string> FindValue(TLinesView lines, int& cursor, std::string_view name) {
    int at = cursor;
    if (!FindField(lines, at, name)) {
        return std::nullopt;
    }
    const std::string line(lines[static_cast<std::size_t>(at)]);
    cursor = at + 1;
    // Skips the name and its "=": for "Description=ABC" the value starts at 11 + 1 = 12 and is
    // "ABC".
    return line.substr(name.size() + 1);
}

// The run of "name=" lines starting at the next line; each value is added to list when given.
bool ReadRun(TLinesView lines, int& cursor, std::string_view name, std::vector<std::string>* list) {
    bool any = false;
    while (IsFieldAt(lines, cursor, name)) {
        SkipCommentLines(lines, cursor, true);
        std::string value(lines[static_cast<std::size_t>(cursor)].substr(name.size() + 1));
        ++cursor;
        any = true;
        // Without a list the lines are still consumed, so the cursor stands behind the run when
        // the next key is read.
        if (list == nullptr) {
            continue;
        }
        // The list stays sorted and free of duplicates, both ignoring case; of two spellings such
        // as "Abc" and "ABC" the one read first is kept.
        const auto at = std::lower_bound(
            list->begin(), list->end(), value,
            [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
        if (at == list->end() || !SameText(*at, value)) {
            list->insert(at, std::move(value));
        }
    }
    return any;
}

// An unset list accepts every text, while a set list accepts just its own entries, ignoring case.
bool InOptionalList(const std::optional<std::vector<std::string>>& list, std::string_view text) {
    return !list || std::any_of(list->begin(), list->end(),
                                [&](const std::string& e) { return SameText(e, text); });
}

// Another text reads false, as in the field reader.
bool NeedGeneration(std::string_view value) {
    return TryStrToBool(TrimText(value)).value_or(false);
}

} // namespace

// Each search starts where the previous one ended, so a key placed before one already found is not
// seen. A key that is not found leaves the cursor, and the next search starts from the same line.
TDebuggerDesc ReadDebuggerDesc(TLinesView lines, int& cursor) {
    TDebuggerDesc desc;
    desc.Name = FindValue(lines, cursor, "Description").value_or("");
    const std::optional<std::string> dll = FindValue(lines, cursor, "DbgDllName");
    desc.DbgDllName = dll.value_or("");
    // The family lines count only right after the library's name.
    std::vector<std::string> families;
    if (dll && ReadRun(lines, cursor, "TargetFamily", &families)) {
        desc.Families = std::move(families);
    }
    (void)ReadRun(lines, cursor, "DbgTargetFamily", nullptr);
    std::vector<std::string> variants;
    if (ReadRun(lines, cursor, "TargetVariant", &variants)) {
        desc.Variants = std::move(variants);
    }
    (void)ReadRun(lines, cursor, "DbgTargetVariant", nullptr);
    const std::optional<std::string> generation =
        FindValue(lines, cursor, "PropertyChangeNeedGeneration");
    // The two defaults differ: a missing key gives true, but a key whose text is no boolean gives
    // false.
    desc.PropertyChangeNeedGeneration = !generation || NeedGeneration(*generation);
    return desc;
}

TDebuggerDescs::~TDebuggerDescs() = default;

void TDebuggerDescs::Load(TDataFiles& files) {
    m_files = &files;
    m_descs.clear();
    try {
        for (const std::string& found : files.FindDataFiles(DescFile("*"), 0, true)) {
            const std::string name = FileNameNoExt(found);
            const std::optional<TLines> lines = files.LoadDataFile(DescFile(name));
            if (!lines) {
                continue;
            }
            int cursor = 0;
            // The first header has to repeat the file's own name: "abc.dbgr" is accepted when it
            // starts with the section "Debugger=abc".
            if (!PassHeader(*lines, cursor, "Debugger=" + name)) {
                continue;
            }
            (void)PassHeader(*lines, cursor, "Options");
            if (!PassHeader(*lines, cursor, "DebuggerDescription")) {
                continue;
            }
            TDebuggerDesc desc = ReadDebuggerDesc(*lines, cursor);
            desc.FileName = name;
            m_descs.push_back(std::move(desc));
        }
    } catch (const std::exception&) {
        // A broken scan offers no debugger rather than a partial list.
        m_descs.clear();
    }
    // FindDebuggerDesc relies on this order to choose between equal names, and
    // GetDebuggersForTarget offers the debuggers in it.
    std::stable_sort(m_descs.begin(), m_descs.end(),
                     [](const TDebuggerDesc& a, const TDebuggerDesc& b) {
                         return CompareText(a.FileName, b.FileName) < 0;
                     });
}

// The result points into m_descs, so the next Load makes it invalid.
const TDebuggerDesc* TDebuggerDescs::FindDebuggerDesc(std::string_view name) const {
    const auto found = std::find_if(m_descs.rbegin(), m_descs.rend(),
                                    [&](const TDebuggerDesc& d) { return d.Name == name; });
    return found == m_descs.rend() ? nullptr : &*found;
}

// An empty family or variant switches that test off, and "none" is offered first whatever the
// arguments. The other entries are Name texts, as FindDebuggerDesc expects, whereas
// LoadDebuggerProperties takes the file name.
std::vector<std::string> TDebuggerDescs::GetDebuggersForTarget(std::string_view family,
                                                               std::string_view variant) const {
    std::vector<std::string> names{"none"};
    for (const TDebuggerDesc& desc : m_descs) {
        if ((family.empty() || InOptionalList(desc.Families, family)) &&
            (variant.empty() || InOptionalList(desc.Variants, variant))) {
            names.push_back(desc.Name);
        }
    }
    return names;
}

std::unique_ptr<TInspList> TDebuggerDescs::LoadDebuggerProperties(TCpu& cpu,
                                                                  std::string_view fileName) const {
    const auto desc = std::find_if(m_descs.begin(), m_descs.end(), [&](const TDebuggerDesc& d) {
        return SameText(d.FileName, fileName);
    });
    if (desc == m_descs.end() || m_files == nullptr) {
        return nullptr;
    }
    const std::string file = DescFile(desc->FileName);
    const std::optional<TLines> lines = m_files->LoadDataFile(file);
    if (!lines) {
        return nullptr;
    }
    int cursor = 0;
    // Load accepted this header earlier, so a mismatch means the file has changed since then and
    // is reported instead of skipped.
    if (!PassHeader(*lines, cursor, "Debugger=" + desc->FileName)) {
        ThrowInputError(file, cursor, "Error in debugger description format");
    }
    // Each header is passed if it comes next, so a file may leave out some of them but has to keep
    // this order.
    for (const std::string_view section : {"Options", "DebuggerDescription", "Properties"}) {
        (void)PassHeader(*lines, cursor, section);
    }
    auto items = std::make_unique<TInspList>(cpu.Owner());
    items->LoadItems(*lines, cursor, file);
    // The links are loaded before CheckItems runs, so the check sees the items with their links in
    // place.
    if (PassHeader(*lines, cursor, "Links")) {
        items->LoadLinks(*lines, cursor);
    }
    (void)items->CheckItems();
    return items;
}

} // namespace ds
