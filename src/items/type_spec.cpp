/*
 * Keeps one process-wide registry of type specifications and fills it from type files.
 * LoadTypeFiles splits a list of names and passes each to LoadTypeFile, which compares the file's
 * age with the one recorded in the status; when the file is new or changed, it hands type sections
 * to LoadTypeSpecs and global items to the status's list. Loading updates specifications in place,
 * renames them or retires them, but does not free registered ones, because items refer to them by
 * pointer. They live until FreeTypeSpecs or program exit.
 */
#include "items/type_spec.h"

#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/items_internal.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"

#include <exception>
#include <map>
#include <stdexcept>

namespace ds {

namespace {

struct TTypeSpecRegistry {
    // The map owns its specifications, so erasing an entry frees the object unless it was moved
    // out first.
    std::map<std::string, std::unique_ptr<TTypeSpec>, TextLess> byKey;
    // Specifications pushed out of their key while items still use them; they live on until
    // FreeTypeSpecs, because reloading never frees a specification.
    std::vector<std::unique_ptr<TTypeSpec>> retired;
};

// Built on first use, so code that registers during static initialization finds it ready.
TTypeSpecRegistry& Registry() {
    static TTypeSpecRegistry registry;
    return registry;
}

} // namespace

TTypeSpec::~TTypeSpec() = default;
std::string_view TTypeSpec::ClassName() const {
    return "TTypeSpec";
}
bool TTypeSpec::AcceptsItem(const TInspItem&) const {
    return true;
}
// The base reads nothing and leaves the cursor where it is; TVrntSpec inherits this.
void TTypeSpec::LoadSpec(const TLines&, int&) {}
void TTypeSpec::SaveSpec(TLines&) const {}

std::string_view TEnumSpec::ClassName() const {
    return "TEnumSpec";
}

// Reads the fields in the order SaveSpec writes them. Hints and Defines are optional, while Items
// is replaced on each load.
void TEnumSpec::LoadSpec(const TLines& lines, int& cursor) {
    Items.clear();
    ReadLinesField(lines, cursor, "Items", Items);
    if (IsFieldAt(lines, cursor, "Hints")) {
        Hints.clear();
        ReadLinesField(lines, cursor, "Hints", Hints);
        HasHints = true;
    }
    if (IsFieldAt(lines, cursor, "Defines")) {
        Defines.clear();
        ReadLinesField(lines, cursor, "Defines", Defines);
        HasDefines = true;
    }
    // Symbol values that do not pair up with the values would define the wrong symbols.
    if (HasDefines && Defines.size() != Items.size()) {
        // Three Items with two Defines lose both defines. The test stands outside the branch
        // above, so it also catches defines kept from an earlier load when a reload changes only
        // the number of Items.
        Defines.clear();
        HasDefines = false;
    }
}

void TEnumSpec::SaveSpec(TLines& lines) const {
    WriteLinesField(lines, "Items", Items);
    if (HasHints) {
        WriteLinesField(lines, "Hints", Hints);
    }
    if (HasDefines) {
        WriteLinesField(lines, "Defines", Defines);
    }
}

std::string_view TBoolSpec::ClassName() const {
    return "TBoolSpec";
}
std::string_view TVrntSpec::ClassName() const {
    return "TVrntSpec";
}
std::vector<std::string> TVrntSpec::GetItems(const TInspItem&) const {
    return {};
}

std::int32_t TDataFilesTypeSource::Age(std::string_view relativeName) {
    return m_files.DataFileAge(relativeName);
}

std::optional<std::int32_t> TDataFilesTypeSource::PlainAge(std::string_view relativeName) {
    const std::optional<std::string> root = m_files.FindDataRootPlain(relativeName);
    if (!root) {
        return std::nullopt;
    }
    std::string fullName = *root;
    // A root without a closing separator gets one, so the name is not glued to the last directory;
    // an empty root leaves the name relative.
    if (!fullName.empty() && fullName.back() != '\\' && fullName.back() != '/') {
        fullName += '\\';
    }
    return m_files.DataFileDate(fullName + std::string(relativeName));
}

std::optional<TLines> TDataFilesTypeSource::Load(std::string_view relativeName) {
    return m_files.LoadDataFile(relativeName);
}

// --- registry --------------------------------------------------------------------------------

TTypeSpec* FindTypeSpec(std::string_view key) {
    auto& byKey = Registry().byKey;
    const auto it = byKey.find(key);
    return it != byKey.end() ? it->second.get() : nullptr;
}

bool RegisterTypeSpec(std::string_view key, std::unique_ptr<TTypeSpec> spec) {
    assert(spec != nullptr && "the registry holds no null specifications");
    auto& byKey = Registry().byKey;
    if (byKey.find(key) != byKey.end()) {
        return false;
    }
    byKey.emplace(std::string(key), std::move(spec));
    return true;
}

bool RekeyTypeSpec(std::string_view oldKey, std::string_view newKey) {
    auto& registry = Registry();
    const auto it = registry.byKey.find(oldKey);
    if (it == registry.byKey.end()) {
        return false;
    }
    // Ownership leaves the map before the erase, so the object keeps its address and pointers to
    // it stay valid. Erasing before newKey is looked up also lets a change to the same key put the
    // entry back instead of retiring it.
    std::unique_ptr<TTypeSpec> spec = std::move(it->second);
    registry.byKey.erase(it);
    const auto taken = registry.byKey.find(newKey);
    if (taken != registry.byKey.end()) {
        // The key is held by an earlier clash; that one keeps living for its items.
        registry.retired.push_back(std::move(taken->second));
        registry.byKey.erase(taken);
    }
    registry.byKey.emplace(std::string(newKey), std::move(spec));
    return true;
}

std::string GetTypeSpecKey(const TTypeSpec* spec) {
    if (spec == nullptr) {
        return {};
    }
    // The map is ordered by key, so finding a pointer takes a full walk. Retired specifications
    // are not in it and give an empty key.
    for (const auto& [key, value] : Registry().byKey) {
        if (value.get() == spec) {
            return key;
        }
    }
    return {};
}

void FreeTypeSpecs() {
    auto& registry = Registry();
    registry.byKey.clear();
    registry.retired.clear();
}

// --- type files ------------------------------------------------------------------------------

void LoadTypeSpecs(const TLines& lines, int& cursor, std::string_view prefix,
                   std::string_view sourceName) {
    if (const int bad = BadNumberFieldLine(lines, cursor, "TypeSpecCount"); bad > 0) {
        ThrowInputError(sourceName, bad, "Bad number in TypeSpecCount");
    }
    std::int64_t n = ReadInt64Field(lines, cursor, "TypeSpecCount", 0);
    std::exception_ptr first;
    // A positive count limits how many sections are read, and -1 reads until no further one is
    // found. With a count of 3 and only two sections, the break ends the loop.
    while (n > 0 || n == -1) {
        if (!FindSection(lines, cursor, "Type")) {
            break;
        }
        // Kept before the fields move the cursor, so an error names the line where the section
        // starts.
        const int sectionLine = cursor;
        const std::string className = ReadStrField(lines, cursor, "Type", "");
        const std::string name = ReadStrField(lines, cursor, "Name", "");
        // Counted before the check below, so a section without a class or name still uses up one
        // of the count.
        if (n > 0) {
            --n;
        }
        if (className.empty() || name.empty()) {
            continue;
        }
        const std::string key = std::string(prefix) + name;
        TTypeSpec* existing = FindTypeSpec(key);
        // The same key with another class cannot be updated in place. If "A@Color" is a TBoolSpec
        // and the file now says TEnumSpec, the old object moves to "Dupl@@A@Color", where its
        // items keep it, and the new one takes the freed key.
        if (existing != nullptr && !SameText(existing->ClassName(), className)) {
            RekeyTypeSpec(key, "Dupl@@" + key);
            existing = nullptr;
        }
        if (existing != nullptr) {
            // A reload updates the type specification in place for every item that uses it.
            existing->LoadSpec(lines, cursor);
            continue;
        }
        // A bad section is reported once the rest of the file has loaded.
        try {
            std::unique_ptr<TTypeSpec> spec = CreateTypeSpecByClassName(className);
            spec->LoadSpec(lines, cursor);
            RegisterTypeSpec(key, std::move(spec));
        } catch (const std::exception& e) {
            // Only the first failure is kept. The inner throw and catch lets ThrowInputError add
            // the source name and line to the message, and the result is stored for the rethrow
            // after the loop.
            if (!first) {
                try {
                    ThrowInputError(sourceName, sectionLine, e.what());
                } catch (const std::exception&) {
                    first = std::current_exception();
                }
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

namespace {

// Reads the global items of a type file into the status record's global list: they are
// read-only settings shared by everything in the project.
void LoadGlobalItems(const TLines& lines, int& cursor, TKS_Sts& status,
                     std::string_view sourceName) {
    TInspList* const globals = StatusGlobalItems(status);
    if (globals == nullptr) {
        return;
    }
    // Marks where the new items start: with 4 items present and 2 loaded, only indexes 4 and 5
    // become read-only.
    const int before = globals->GetCount();
    globals->LoadItems(lines, cursor, sourceName);
    for (int i = before; i < globals->GetCount(); ++i) {
        TInspItem* const item = globals->GetItem(i);
        item->setReadOnly(true);
        item->setDefinedReadOnly(true);
        item->check();
    }
}

} // namespace

void LoadTypeFile(std::string_view name, std::string_view prefix, TKS_Sts& status) {
    const std::string fileName = std::string(name) + ".tps";
    const std::int32_t age = TypeFileAge(fileName);
    bool reload = false;
    if (const auto record = FindTypeFileRecord(status, name); !record) {
        // The age is recorded before the file is read, so a missing or unreadable file is not
        // tried again until its age changes.
        AddTypeFileRecord(status, name, prefix, age);
    } else if (record->Age == age || age < 0) {
        // A file that went missing keeps the age it was read with, so the stored age stays -1
        // only while the file has never been read.
        return;
    } else {
        SetTypeFileAge(status, name, age);
        // A file that was missing when it was first asked for has not given its global items
        // yet; passing them over now would lose them for the rest of the session.
        reload = record->Age >= 0;
    }
    const std::optional<TLines> lines = LoadTypeFileLines(fileName);
    if (!lines) {
        return;
    }
    int cursor = 0;
    std::exception_ptr first;
    for (;;) {
        const std::string section = NextSectionName(*lines, cursor);
        if (section.empty() || section == "_end_") {
            break;
        }
        if (section == "Types") {
            try {
                LoadTypeSpecs(*lines, cursor, prefix, fileName);
            } catch (const std::exception&) {
                if (!first) {
                    first = std::current_exception();
                }
            }
        } else if (section == "GlobalItems" && !reload) {
            LoadGlobalItems(*lines, cursor, status, fileName);
        }
    }
    // Thrown only after the remaining sections were read. Since the age is already recorded, the
    // same error does not return on the next call with an unchanged file.
    if (first) {
        std::rethrow_exception(first);
    }
}

void LoadTypeFiles(std::string_view listText, std::string_view baseDirectory,
                   std::string_view prefixName, TKS_Sts& status) {
    for (const std::string& entry : SplitCommaList(listText)) {
        // An empty entry ends the list, so names after it are not loaded.
        if (entry.empty()) {
            break;
        }
        // With base "Dir\" and prefix name "P", entry "Sub\Colors" loads "Dir\Sub\Colors" under
        // "P@", while plain "Colors" loads "Beans\Colors" with no prefix. The base is joined as
        // given, so it must bring its own closing separator.
        if (entry.find('\\') != std::string::npos) {
            LoadTypeFile(std::string(baseDirectory) + entry, std::string(prefixName) + "@", status);
        } else {
            LoadTypeFile("Beans\\" + entry, "", status);
        }
    }
}

void ReloadChangedTypeFiles(TKS_Sts& status) {
    // Works on a copy, because LoadTypeFile changes the ages in the status during the loop.
    const std::vector<TTypeFileRecord> records = TypeFileRecords(status);
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const std::optional<std::int32_t> age = PlainTypeFileAge(it->Name + ".tps");
        // Only a plain file newer than the recorded age counts. A record of -1 is below any real
        // age, so a file that has since appeared is picked up too. LoadTypeFile then makes its own
        // age check before reading.
        if (age && *age > it->Age) {
            LoadTypeFile(it->Name, it->Prefix, status);
        }
    }
}

} // namespace ds
