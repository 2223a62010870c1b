/*
 * Builds and queries the one shared catalogue of installed CPUs and beans. A scan lists the bean
 * files, and LoadCatalogueEntry turns each new one into a description, for a CPU from its cache
 * file if that still holds. ScanInstalledCpus should run before ScanInstalledBeans: it fills the
 * CPU family index, and without that index peripheral initialization beans are not merged into one
 * entry per base name. After a change the scans call the registered listeners. The lookups read
 * the same shared lists and treat a list that was not scanned yet as empty.
 */
#include "environment/catalogue.h"

#include "environment/env_config.h"
#include "environment/templates.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "items/i_catalogue_services.h"
#include "platform/file_system.h"
#include "project/comp.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

ICpuCatalogueInfo::~ICpuCatalogueInfo() = default;

// The catalogue is made on first use and held through a pointer, so that ResetCatalogue can swap
// in a fresh one. A reference taken from Catalogue() before a reset dangles after it.
static std::unique_ptr<TCatalogue>& CatalogueSlot() {
    static std::unique_ptr<TCatalogue> slot = std::make_unique<TCatalogue>();
    return slot;
}

TCatalogue& Catalogue() {
    return *CatalogueSlot();
}

// The listeners live in the catalogue too, so a reset drops them along with the lists and the
// family index. Whoever still wants notices must call SetCatalogueListener again.
void ResetCatalogue() {
    CatalogueSlot() = std::make_unique<TCatalogue>();
}

// A linear search that gives the first entry SameText accepts, or -1. The index holds only until
// the list is next sorted, or has entries removed.
int FindCatalogueEntry(const TCatalogueList& list, std::string_view name) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (SameText(list[i].Name, name)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The pointer leads into the list's own storage, so adding, erasing or sorting entries makes it
// invalid. It is null both for an unknown name and for a list that was not filled yet.
const TCatalogueEntry* CatalogueEntryNamed(const std::optional<TCatalogueList>& list,
                                           std::string_view name) {
    const int at = list ? FindCatalogueEntry(*list, name) : -1;
    return at < 0 ? nullptr : &(*list)[static_cast<std::size_t>(at)];
}

bool IsBeanInstalled(std::string_view name) {
    const auto& list = Catalogue().InstalledBeans;
    return list && FindCatalogueEntry(*list, name) >= 0;
}

bool IsCpuInstalled(std::string_view name) {
    const auto& list = Catalogue().InstalledCpus;
    return list && FindCatalogueEntry(*list, name) >= 0;
}

static bool IsBuiltinCpuName(std::string_view name) {
    for (int row = 0; row < BuiltinCpuModelCount; ++row) {
        if (SameText(GetCompTypeName(row), name)) {
            return true;
        }
    }
    return false;
}

// The path is relative to the user data root, which the callers put in front. A CPU named "X"
// gives "Config/KS/CpuCache/X.nfo".
std::string CpuCacheFileName(std::string_view cpu) {
    return "Config/KS/CpuCache/" + std::string(cpu) + ".nfo";
}

static constexpr std::string_view CacheSection = "CpuInfoCache";
static constexpr std::string_view CacheDescrSection = "NFO";
// ReadCpuCache accepts this number only. Raise it when the saved layout changes, so that older
// cache files are rebuilt instead of misread.
static constexpr std::int32_t CacheFileVersion = 1;

// Gives the description only if the whole cache still holds: right version, unchanged source
// files, and a readable description section. Any other outcome, exceptions included, is null,
// which sends LoadCatalogueEntry on to the bean file.
std::unique_ptr<TSavedCpuDescr> ReadCpuCache(const TLines& lines, TKS_Sts* owner) {
    try {
        int cursor = 0;
        // A cache without a version field reads as 1000000, which is not CacheFileVersion, so it
        // is refused like one of another version.
        if (!FindSection(lines, cursor, CacheSection) ||
            ReadIntField(lines, cursor, "FileVersion", 1000000) != CacheFileVersion) {
            return nullptr;
        }
        // The cursor only moves forward, so File and Age must stand in pairs, in the order
        // WriteCpuCache writes them. One file whose age differs from the recorded one is enough to
        // refuse the cache.
        while (FindField(lines, cursor, "File")) {
            const std::string file = ReadStrField(lines, cursor, "File", "");
            const std::int32_t age = ReadIntField(lines, cursor, "Age", -1);
            if (DataFiles().DataFileAge(file) != age) {
                return nullptr;
            }
        }
        if (!FindSectionUntil(lines, cursor, CacheDescrSection, 128, EndSectionName)) {
            return nullptr;
        }
        auto descr = std::make_unique<TSavedCpuDescr>(owner);
        descr->Load(lines, cursor);
        return descr;
    } catch (const std::exception&) {
        // A damaged cache is rebuilt from the bean file.
        return nullptr;
    }
}

// The catch here is for reading and splitting the file, as ReadCpuCache already handles its own
// exceptions. A cache that cannot be read counts as one that is not there.
static std::unique_ptr<TSavedCpuDescr> LoadCachedCpu(std::string_view name, TKS_Sts* owner) {
    const std::string path = JoinPath(UserDataRoot(), CpuCacheFileName(name));
    if (!FileExists(path)) {
        return nullptr;
    }
    try {
        return ReadCpuCache(SplitLines(ReadFileBytes(path)), owner);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Writes what ReadCpuCache expects, in the same order; change the two together. The description
// must be complete by now, since CPUDB_FileName names two of the files whose age is recorded.
static void WriteCpuCache(const TSavedCpuDescr& descr) {
    const std::string& name = descr.DeviceName;
    TLines lines;
    WriteSection(lines, CacheSection, false);
    WriteInt64Field(lines, "FileVersion", CacheFileVersion);
    // The description is drawn from these files, so a change to one of them must outdate the
    // cache. For a CPU "X" with the database name "Y" they are CPUs\X\X.bean, CPUs\Y.dat and
    // CPUs\Y.ini.
    for (const std::string& file :
         {"CPUs\\" + name + "\\" + name + ".bean", "CPUs\\" + descr.CPUDB_FileName + ".dat",
          "CPUs\\" + descr.CPUDB_FileName + ".ini"}) {
        WriteStrField(lines, "File", file);
        WriteInt64Field(lines, "Age", DataFiles().DataFileAge(file));
    }
    WriteSection(lines, CacheDescrSection, true);
    descr.Save(lines);
    WriteSection(lines, EndSectionName, true);
    // A cache that cannot be written is simply rebuilt at the next start.
    (void)SaveStringsWithRetry(lines, JoinPath(UserDataRoot(), CpuCacheFileName(name)), true,
                               false);
}

// A CPU bean of a built-in model that the configuration installed; nullptr otherwise.
static std::unique_ptr<TComp> MakeCatalogueCpuBean(std::string_view name, TKS_Sts* owner) {
    const int row = FindCpuModelIndex(name);
    if (row >= BuiltinCpuModelCount ||
        Environment().CpuModelStates[static_cast<std::size_t>(row)] != CpuModelInstalled) {
        return nullptr;
    }
    auto bean = CreateCpuBean(row, true, 2, owner);
    // A bean without the catalogue interface is refused here, which is what lets both callers cast
    // to ICpuCatalogueInfo by reference without a std::bad_cast.
    if (bean == nullptr || dynamic_cast<const ICpuCatalogueInfo*>(bean.get()) == nullptr) {
        return nullptr;
    }
    return bean;
}

// Fills in what the bean file does not tell, by making the CPU bean for a moment and asking it.
// When no bean can be made, the producer and family become "_unknown_" and the result is false.
static bool DescribeFromCpuBean(TSavedCpuDescr& descr, std::string_view name, TKS_Sts* owner) {
    const auto bean = MakeCatalogueCpuBean(name, owner);
    if (bean == nullptr) {
        descr.Producer = "_unknown_";
        descr.Family = "_unknown_";
        return false;
    }
    const auto& info = dynamic_cast<const ICpuCatalogueInfo&>(*bean);
    descr.Producer = info.Producer();
    descr.Family = info.Family();
    descr.SubFamily = info.SubFamily();
    descr.CPUDB_FileName = info.CpuDatabaseName();
    descr.CpuVariants = info.VariantList();
    descr.Keywords.push_back("CPU");
    descr.MemorySizes = info.MemorySizes();
    // The family must be in the index before beans are merged, because MergeVariant takes a name's
    // ending for a family only if it finds it there.
    AddCpuToFamilyIndex(descr.Family, name);
    return true;
}

// The first section's fields, each searched from just after its header: comment or empty lines
// may stand before the header, so the section does not always begin on the second line.
static void ReadHeadFields(const TLines& lines, int afterHeader, TSavedCompDescr& descr) {
    int cursor = afterHeader;
    descr.Description = ReadStrField(lines, cursor, "Description", "");
    cursor = afterHeader;
    descr.Author = ReadStrField(lines, cursor, "Author", "unknown");
    cursor = afterHeader;
    // The present icon name serves as the default, so a bean file without an Icon field keeps the
    // one the description was created with.
    descr.IconName = ReadStrField(lines, cursor, "Icon", descr.IconName);
}

// Searches from the top of the file whatever the cursor was. On success the cursor stands behind
// the header, ready for ReadOptions; an empty name means that no section is left.
static bool FindOptionsSection(const TLines& lines, int& cursor) {
    cursor = 0;
    for (;;) {
        const std::string name = NextSectionName(lines, cursor);
        if (name.empty()) {
            return false;
        }
        if (SameText(name, "Options")) {
            return true;
        }
    }
}

// Takes the option field that is the next line; false when none of them is.
static bool TakeOptionField(const TLines& lines, int& cursor, TSavedCompDescr& d) {
    // Categories must be numbered without a gap, as the count read so far forms the next field
    // name: "Category", then "Category1", then "Category2". If "Category1" is missing, a
    // "Category2" line is passed over, because "Category1" is still the name being looked for.
    const std::string category =
        d.Categories.empty() ? "Category" : "Category" + std::to_string(d.Categories.size());
    if (IsFieldAt(lines, cursor, category)) {
        d.Categories.push_back(ReadStrFieldIfAt(lines, cursor, category, ""));
        return true;
    }
    const std::pair<std::string_view, std::string*> texts[] = {
        {"OneBeanInstance", &d.OneBeanInstance},
        {"BeanLevel", &d.BeanLevel},
    };
    for (const auto& [field, target] : texts) {
        if (IsFieldAt(lines, cursor, field)) {
            *target = ReadStrFieldIfAt(lines, cursor, field, "");
            // "!yes" stands for the bean's own name: in a bean "Timer_AB" it becomes "Timer_AB".
            // MergeVariant later compares against that name, so the replacement has to happen
            // here.
            if (field == "OneBeanInstance" && SameText(*target, "!yes")) {
                *target = d.DeviceName;
            }
            return true;
        }
    }
    for (const auto& [field, target] :
         {std::pair<std::string_view, bool*>{"OnlyForInheritanceSharing",
                                             &d.OnlyForInheritanceSharing},
          std::pair<std::string_view, bool*>{"FullBean", &d.FullBean},
          std::pair<std::string_view, bool*>{"Peripheral", &d.Peripheral}}) {
        if (IsFieldAt(lines, cursor, field)) {
            const int at = cursor;
            *target = ReadBoolFieldIfAt(lines, cursor, field, false);
            // A value that is no Boolean leaves the cursor on its line.
            cursor = std::max(cursor, at + 1);
            return true;
        }
    }
    for (const auto& [field, target] :
         {std::pair<std::string_view, std::string*>{"GroupCategory", &d.GroupCategory},
          std::pair<std::string_view, std::string*>{"GroupCategoryDescr", &d.GroupCategoryDescr}}) {
        if (IsFieldAt(lines, cursor, field)) {
            *target = ReadStrFieldIfAt(lines, cursor, field, "");
            return true;
        }
    }
    // Both spellings are accepted. The list read replaces the one already there, including the
    // "CPU" keyword that DescribeFromCpuBean put in.
    for (const std::string_view field : {"Keywords", "KeyWords"}) {
        if (IsFieldAt(lines, cursor, field)) {
            d.Keywords = SplitCommaText(ReadStrFieldIfAt(lines, cursor, field, ""));
            return true;
        }
    }
    return false;
}

// Without an Options section the description stays as it is, and LoadCatalogueEntry then supplies
// a default category.
static void ReadOptions(const TLines& lines, TSavedCompDescr& descr) {
    int cursor = 0;
    if (!FindOptionsSection(lines, cursor)) {
        return;
    }
    const int count = static_cast<int>(lines.size());
    // Runs to the next section header or the end of the file and steps over lines it does not
    // know. It ends only because TakeOptionField moves the cursor whenever it returns true, so a
    // new field there must do so too.
    while (cursor < count && !IsSectionAt(lines, cursor)) {
        if (!TakeOptionField(lines, cursor, descr)) {
            ++cursor;
        }
    }
}

// Describes the entry at the index in place; an index outside the list throws. False means the
// entry must not stay listed, and the scans then remove it. Its Descr may be null at that point,
// or half filled for a CPU whose bean could not be made.
bool LoadCatalogueEntry(TCatalogueList& list, std::size_t index, bool isCpu, TKS_Sts* owner) {
    TCatalogueEntry& entry = list.at(index);
    if (isCpu) {
        if (auto cached = LoadCachedCpu(entry.Name, owner)) {
            // The cached path skips DescribeFromCpuBean, so the family has to be added to the
            // index here as well.
            AddCpuToFamilyIndex(cached->Family, entry.Name);
            entry.Descr = std::move(cached);
            return true;
        }
    }
    const std::string file =
        std::string(isCpu ? "CPUs\\" : "Beans\\") + entry.Name + "\\" + entry.Name + ".bean";
    const std::optional<TLines> lines = DataFiles().LoadDataFile(file);
    if (!lines) {
        return false;
    }
    int cursor = 0;
    const std::string header = NextSectionName(*lines, cursor);
    // The first section of a bean file must carry the name of the file. The entry then takes over
    // the spelling of the header, which may differ from the file name as far as SameText allows.
    if (!SameText(header, entry.Name)) {
        return false;
    }
    entry.Name = header;
    std::unique_ptr<TSavedCompDescr> descr;
    if (isCpu) {
        descr = std::make_unique<TSavedCpuDescr>(nullptr);
    } else {
        descr = std::make_unique<TSavedCompDescr>(nullptr);
    }
    descr->DeviceName = entry.Name;
    ReadHeadFields(*lines, cursor, *descr);
    // This runs before the options are read, so values from the bean file's Options section win
    // over those the CPU bean gave.
    if (isCpu && !DescribeFromCpuBean(static_cast<TSavedCpuDescr&>(*descr), entry.Name, owner)) {
        entry.Descr = std::move(descr);
        return false;
    }
    ReadOptions(*lines, *descr);
    if (descr->Categories.empty()) {
        descr->Categories.push_back(isCpu ? "CPU" : "SW");
    }
    descr->BaseDevice.clear();
    // Written last, when categories and options are in place, since a later start takes the cached
    // description as it stands and does not read the bean file.
    if (isCpu) {
        WriteCpuCache(static_cast<const TSavedCpuDescr&>(*descr));
    }
    entry.Descr = std::move(descr);
    return true;
}

// Only names of built-in CPU models pass. A name found in several places is listed several times;
// ScanInstalledCpus skips the repeats.
std::vector<std::string> ListCpuBeanFiles() {
    std::vector<std::string> names;
    for (const std::string& file : DataFiles().FindDataFiles("CPUs\\*\\*.bean", 0, true)) {
        std::string name = FileNameNoExt(SplitFileName(file).name);
        if (IsBuiltinCpuName(name)) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

// An empty family is ignored. The index is created on the first real one, so this may be called
// before any scan.
void AddCpuToFamilyIndex(std::string_view family, std::string_view cpu) {
    if (family.empty()) {
        return;
    }
    auto& index = Catalogue().CpuFamilyIndex;
    if (!index) {
        index.emplace();
    }
    (*index)[std::string(family)].emplace(cpu);
}

// Describes a model that the configuration installed but that has no listed bean file; null when
// no bean can be made for it. The texts come from the model table and the bean itself.
static std::unique_ptr<TSavedCpuDescr> DescribeBuiltinModel(int row, TKS_Sts* owner) {
    const std::string name = GetCompTypeName(row);
    const auto bean = MakeCatalogueCpuBean(name, owner);
    if (bean == nullptr) {
        return nullptr;
    }
    const auto& info = dynamic_cast<const ICpuCatalogueInfo&>(*bean);
    auto descr = std::make_unique<TSavedCpuDescr>(owner);
    descr->Number = -1;
    descr->DeviceName = name;
    descr->Author = "Dadarev Studio";
    descr->Description = GetCompTypeDescr(row);
    descr->IconName = bean->IconName();
    descr->Producer = info.Producer();
    descr->Family = info.Family();
    descr->SubFamily = info.SubFamily();
    // Producer "P", family "F" and subfamily "S" give "CPU-P-F-S"; with an empty subfamily it is
    // "CPU-P-F", without a trailing dash.
    std::string category = "CPU-" + descr->Producer + "-" + descr->Family;
    if (!descr->SubFamily.empty()) {
        category += "-" + descr->SubFamily;
    }
    descr->Categories = {category};
    descr->CpuVariants = info.VariantList();
    AddCpuToFamilyIndex(descr->Family, name);
    return descr;
}

// Only adds: CPUs already listed are neither loaded again nor removed, so calling it again is
// cheap. Listeners are called for new entries from bean files, not for descriptions that only went
// into BuiltinCpuDescrs.
void ScanInstalledCpus(TKS_Sts* owner) {
    TCatalogue& cat = Catalogue();
    if (!cat.InstalledCpus) {
        cat.InstalledCpus.emplace();
    }
    // Created even if no CPU turns up, because BuildPeripheralInitBeans does nothing at all while
    // the index is missing.
    if (!cat.CpuFamilyIndex) {
        cat.CpuFamilyIndex.emplace();
    }
    bool changed = false;
    const std::vector<std::string> names = ListCpuBeanFiles();
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        TCatalogueList& cpus = *cat.InstalledCpus;
        if (FindCatalogueEntry(cpus, *it) >= 0) {
            continue;
        }
        // LoadCatalogueEntry works on an entry already in the list, so the bare name goes in first
        // and is taken out again if loading fails.
        cpus.push_back({*it, nullptr});
        if (LoadCatalogueEntry(cpus, cpus.size() - 1, true, owner)) {
            changed = true;
        } else {
            cpus.pop_back();
        }
    }
    // The second pass covers built-in models that the first did not list. It must come after it,
    // as IsCpuInstalled looks at the list just filled.
    for (int row = 0; row < BuiltinCpuModelCount; ++row) {
        const std::string name = GetCompTypeName(row);
        if (IsCpuInstalled(name) || cat.BuiltinCpuDescrs.count(name) != 0) {
            continue;
        }
        if (auto descr = DescribeBuiltinModel(row, owner)) {
            cat.BuiltinCpuDescrs.emplace(name, std::move(descr));
        }
    }
    if (changed) {
        NotifyCatalogueListeners();
    }
}

// File names of "Beans\*\*.bean" without extension, each once (the later entry wins).
static std::vector<std::string> ListBeanFiles() {
    std::vector<std::string> names;
    for (const std::string& file : DataFiles().FindDataFiles("Beans\\*\\*.bean", 0, true)) {
        names.push_back(FileNameNoExt(SplitFileName(file).name));
    }
    // Going from the back, an erase moves only names already checked. "a", "b", "a" becomes "b",
    // "a". Names are compared exactly here, unlike the SameText lookups in the catalogue.
    for (std::size_t i = names.size(); i-- > 0;) {
        const bool later =
            std::any_of(names.begin() + static_cast<std::ptrdiff_t>(i) + 1, names.end(),
                        [&](const std::string& n) { return n == names[i]; });
        if (later) {
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return names;
}

// Sorting moves the entries, so pointers and indexes to them no longer fit afterwards. The
// descriptions stay where they are in memory.
static void SortCatalogueList(TCatalogueList& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const TCatalogueEntry& a, const TCatalogueEntry& b) {
                         return CompareText(a.Name, b.Name) < 0;
                     });
}

static bool LoadNewBeans(TCatalogueList& beans, const std::vector<std::string>& found,
                         TKS_Sts* owner) {
    bool changed = false;
    for (const std::string& name : found) {
        if (FindCatalogueEntry(beans, name) >= 0) {
            continue;
        }
        beans.push_back({name, nullptr});
        if (LoadCatalogueEntry(beans, beans.size() - 1, false, owner)) {
            changed = true;
        } else {
            beans.pop_back();
        }
    }
    return changed;
}

// The first call lists and loads all that was found; later calls add new files and drop entries
// whose file has gone. Entries that stay are not read again, so an edited bean file keeps its old
// description until the catalogue is reset.
void ScanInstalledBeans(TKS_Sts* owner) {
    TCatalogue& cat = Catalogue();
    const std::vector<std::string> found = ListBeanFiles();
    bool changed = false;
    if (!cat.InstalledBeans) {
        TCatalogueList& beans = cat.InstalledBeans.emplace();
        for (const std::string& name : found) {
            beans.push_back({name, nullptr});
        }
        // Runs backwards so that erasing an entry does not shift those still to be loaded.
        for (std::size_t i = beans.size(); i-- > 0;) {
            if (!LoadCatalogueEntry(beans, i, false, owner)) {
                beans.erase(beans.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        changed = true;
    } else {
        TCatalogueList& beans = *cat.InstalledBeans;
        changed = LoadNewBeans(beans, found, owner);
        // Every entry is checked, whatever the counts: bean files that cannot be described are
        // found but never listed, so fewer entries than files does not mean none is gone.
        // Merged peripheral-initialization entries have no file of their own.
        const auto gone = [&](const TCatalogueEntry& e) {
            return !e.Descr->PeripheralFamilies &&
                   std::none_of(found.begin(), found.end(),
                                [&](const std::string& n) { return SameText(n, e.Name); });
        };
        const auto removed = std::remove_if(beans.begin(), beans.end(), gone);
        changed = changed || removed != beans.end();
        beans.erase(removed, beans.end());
    }
    SortCatalogueList(*cat.InstalledBeans);
    if (!changed) {
        return;
    }
    // A bean file named like a built-in CPU model is a CPU, not a bean type.
    auto& beans = *cat.InstalledBeans;
    beans.erase(std::remove_if(beans.begin(), beans.end(),
                               [](const TCatalogueEntry& e) { return IsBuiltinCpuName(e.Name); }),
                beans.end());
    // Comes after the CPU names are removed and before the listeners are called, so they see the
    // finished list with its merged entries.
    BuildPeripheralInitBeans(owner);
    NotifyCatalogueListeners();
}

static constexpr std::string_view SingleFamilyPrefix =
    "Peripheral Initialization Bean for the CPU family ";
static constexpr std::string_view ManyFamiliesPrefix =
    "Peripheral Initialization Bean for the following CPU families:\r -";

static std::string FamilyLine(std::string_view family, const TSavedCompDescr& variant) {
    return "\r -" + std::string(family) + " - " + variant.Description;
}

// The first variant met supplies the fields that are not specific to a family. The description
// starts in the plural form; BuildPeripheralInitBeans shortens it if no second family joins.
static TSavedCompDescr MergedEntry(std::string_view base, std::string_view family,
                                   const TSavedCompDescr& variant, TKS_Sts* owner) {
    TSavedCompDescr merged(owner);
    merged.DeviceName = base;
    merged.Author = "Dadarev Studio";
    merged.Description =
        std::string(ManyFamiliesPrefix) + std::string(family) + " - " + variant.Description;
    merged.IconName = variant.IconName;
    merged.Shortcut = variant.Shortcut;
    merged.Categories = variant.Categories;
    merged.OneBeanInstance = variant.OneBeanInstance;
    merged.OnlyForInheritanceSharing = variant.OnlyForInheritanceSharing;
    merged.FullBean = variant.FullBean;
    merged.Keywords = variant.Keywords;
    merged.GroupCategory = variant.GroupCategory;
    merged.GroupCategoryDescr = variant.GroupCategoryDescr;
    merged.Peripheral = true;
    merged.PeripheralFamilies = std::vector<std::string>{std::string(family)};
    return merged;
}

// The entry must be a merged one, with PeripheralFamilies set. A family it already has changes
// nothing, so neither its line nor its keywords are added twice.
static void AddFamilyTo(TSavedCompDescr& merged, std::string_view family,
                        const TSavedCompDescr& variant) {
    auto& families = *merged.PeripheralFamilies;
    if (std::find(families.begin(), families.end(), family) != families.end()) {
        return;
    }
    // An earlier run may have put the text in the singular. Swapping the heading restores the
    // plural, so "... CPU family AB - text" becomes "... CPU families:\r -AB - text" before the
    // next line is added.
    if (merged.Description.compare(0, SingleFamilyPrefix.size(), SingleFamilyPrefix) == 0) {
        merged.Description.replace(0, SingleFamilyPrefix.size(), ManyFamiliesPrefix);
    }
    merged.Description += FamilyLine(family, variant);
    families.emplace_back(family);
    for (const std::string& keyword : variant.Keywords) {
        if (std::find(merged.Keywords.begin(), merged.Keywords.end(), keyword) ==
            merged.Keywords.end()) {
            merged.Keywords.push_back(keyword);
        }
    }
}

// Merges one peripheral-initialization variant; true when it added a new entry.
static bool MergeVariant(TCatalogueList& beans, std::size_t i, TKS_Sts* owner) {
    TSavedCompDescr& variant = *beans[i].Descr;
    const std::string name = beans[i].Name;
    const std::size_t split = name.rfind('_');
    // The part before the last underscore needs at least five characters. "Timer_AB" splits at 5
    // into the base "Timer" and the family "AB"; "Init_AB" splits at 4 and is left alone.
    if (split == std::string::npos || split < 5) {
        return false;
    }
    const std::string family = name.substr(split + 1);
    if (Catalogue().CpuFamilyIndex->count(family) == 0) {
        return false;
    }
    std::string base = name.substr(0, split);
    // A limit that named the variant itself now names the base. This must precede MergedEntry,
    // which copies the value.
    if (variant.OneBeanInstance == name) {
        variant.OneBeanInstance = base;
    }
    variant.Processed = true;
    const int found = FindCatalogueEntry(beans, base);
    if (found < 0) {
        auto merged = std::make_unique<TSavedCompDescr>(MergedEntry(base, family, variant, owner));
        // The merged entry is itself marked Peripheral, so without this a later run would take it
        // for a variant and try to split its name.
        merged->Processed = true;
        beans.push_back({std::move(base), std::move(merged)});
        return true;
    }
    TSavedCompDescr& merged = *beans[static_cast<std::size_t>(found)].Descr;
    // An ordinary bean that happens to have the base name has no family list and is left
    // unchanged.
    if (merged.PeripheralFamilies) {
        AddFamilyTo(merged, family, variant);
    }
    return false;
}

void BuildPeripheralInitBeans(TKS_Sts* owner) {
    TCatalogue& cat = Catalogue();
    if (!cat.CpuFamilyIndex || !cat.InstalledBeans) {
        return;
    }
    TCatalogueList& beans = *cat.InstalledBeans;
    bool added = false;
    // MergeVariant may append to the list. Counting down keeps the remaining indexes right and
    // leaves the appended entries unvisited.
    for (std::size_t i = beans.size(); i-- > 0;) {
        if (beans[i].Descr->Peripheral && !beans[i].Descr->Processed) {
            // The call stands before "|| added" on purpose: the other way round, no variant would
            // be merged once one had added an entry.
            added = MergeVariant(beans, i, owner) || added;
        }
    }
    // An entry serving one family says so in the singular.
    const std::size_t manyHead = ManyFamiliesPrefix.size() - 2;
    for (TCatalogueEntry& entry : beans) {
        TSavedCompDescr& d = *entry.Descr;
        // The full heading is cut off and the singular one put in front: "... families:\r -AB -
        // text" becomes "... family AB - text". The comparison leaves out the heading's last two
        // characters, so the text can be shorter than the heading, and std::min keeps substr from
        // throwing.
        if (d.PeripheralFamilies && d.PeripheralFamilies->size() == 1 &&
            d.Description.compare(0, manyHead, ManyFamiliesPrefix.substr(0, manyHead)) == 0) {
            d.Description =
                std::string(SingleFamilyPrefix) +
                d.Description.substr(std::min(d.Description.size(), ManyFamiliesPrefix.size()));
        }
    }
    // New entries were appended at the end, so the name order has to be restored.
    if (added) {
        SortCatalogueList(beans);
    }
}

// Drops one leading underscore: "_Foo" shows as "Foo", while "_" alone stays as it is.
std::string BeanTypeDisplayName(std::string_view name) {
    if (name.size() > 1 && name.front() == '_') {
        return std::string(name.substr(1));
    }
    return std::string(name);
}

// The description belongs to the catalogue; do not keep the pointer across a rescan or a reset.
const TSavedCompDescr* FindInstalledBean(std::string_view name) {
    const auto& list = Catalogue().InstalledBeans;
    const int at = list ? FindCatalogueEntry(*list, name) : -1;
    return at < 0 ? nullptr : (*list)[static_cast<std::size_t>(at)].Descr.get();
}

bool IsBeanFamilyVariant(std::string_view name) {
    const TSavedCompDescr* descr = FindInstalledBean(name);
    // The merge marks every variant it joined; the merged entry itself lists the families.
    return descr != nullptr && descr->Peripheral && descr->Processed &&
           !descr->PeripheralFamilies.has_value();
}

// Empty for an unknown name as well as for a bean that is not a merged entry, so an empty result
// does not tell the two apart.
std::vector<std::string> BeanCpuFamilies(std::string_view name) {
    const TSavedCompDescr* descr = FindInstalledBean(name);
    if (descr == nullptr || !descr->PeripheralFamilies) {
        return {};
    }
    return *descr->PeripheralFamilies;
}

// Kind 1 looks among the CPUs, kind 2 among the CPUs first and then the beans, and any other value
// among the beans.
bool ResolveRenamedBean(int kind, std::string& name) {
    if (kind == 2) {
        return ResolveRenamedBean(1, name) || ResolveRenamedBean(0, name);
    }
    if (kind == 1) {
        return ResolveRenamedName(name, [](std::string_view n) { return IsCpuInstalled(n); });
    }
    return ResolveRenamedName(name, [](std::string_view n) { return IsBeanInstalled(n); });
}

// Names and callbacks share an index in two lists, so they must grow together. A known name has
// its callback replaced; an empty callback silences it but keeps its slot, which still counts
// towards CatalogueListenerSlots. A new name beyond that limit throws.
void SetCatalogueListener(std::string_view name, std::function<void()> callback) {
    TCatalogue& cat = Catalogue();
    auto it = std::find(cat.ListenerNames.begin(), cat.ListenerNames.end(), name);
    if (it == cat.ListenerNames.end()) {
        if (!callback) {
            return;
        }
        if (cat.ListenerNames.size() >= CatalogueListenerSlots) {
            throw std::runtime_error("Range check error");
        }
        cat.ListenerNames.emplace_back(name);
        cat.Listeners.emplace_back();
        // The additions may have moved the list's storage, so the iterator from the search is no
        // longer valid and is taken anew.
        it = cat.ListenerNames.end() - 1;
    }
    cat.Listeners[static_cast<std::size_t>(it - cat.ListenerNames.begin())] = std::move(callback);
}

// Calls the listeners from the last slot to the first and passes over silenced ones.
void NotifyCatalogueListeners() {
    const auto& listeners = Catalogue().Listeners;
    for (std::size_t i = listeners.size(); i-- > 0;) {
        if (listeners[i]) {
            listeners[i]();
        }
    }
}

namespace {

// Holds no state of its own and asks the current catalogue on each call, so it goes on working
// after ResetCatalogue. The template queries look in the template lists, not among the installed
// beans and CPUs, and give nullopt for an unknown name.
class TCatalogueServices final : public ICatalogueServices {
public:
    [[nodiscard]] bool ResolveRenamedBean(int kind, std::string& name) const override {
        // The "ds::" is needed: without it the name would mean this method, which would call
        // itself without end.
        return ds::ResolveRenamedBean(kind, name);
    }
    [[nodiscard]] bool IsAppTerminating() const override { return Environment().AppTerminating; }
    [[nodiscard]] bool IsInstalledBean(std::string_view name, bool cpu) const override {
        return cpu ? IsCpuInstalled(name) : IsBeanInstalled(name);
    }
    [[nodiscard]] std::optional<std::vector<std::string>>
    TemplateCategories(std::string_view name, bool cpu) const override {
        const TSavedCompDescr* descr = TemplateDescr(name, cpu);
        return descr != nullptr ? std::optional(descr->Categories) : std::nullopt;
    }
    [[nodiscard]] std::optional<std::string> TemplateDescription(std::string_view name,
                                                                 bool cpu) const override {
        const TSavedCompDescr* descr = TemplateDescr(name, cpu);
        return descr != nullptr ? std::optional(descr->Description) : std::nullopt;
    }
    [[nodiscard]] bool IsFamilyVariant(std::string_view name) const override {
        return IsBeanFamilyVariant(name);
    }
    [[nodiscard]] std::vector<std::string> CpuFamilies(std::string_view name) const override {
        return BeanCpuFamilies(name);
    }

private:
    [[nodiscard]] static const TSavedCompDescr* TemplateDescr(std::string_view name, bool cpu) {
        const auto& list = cpu ? Catalogue().CpuTemplates : Catalogue().BeanTemplates;
        const int at = list ? FindCatalogueEntry(*list, name) : -1;
        return at < 0 ? nullptr : (*list)[static_cast<std::size_t>(at)].Descr.get();
    }
};

} // namespace

// The service object is static because only its address is handed over, and it must outlive this
// call. A second call registers the same object again.
void RegisterCatalogueServices() {
    static const TCatalogueServices services;
    SetCatalogueServices(&services);
    SetCompCatalogue(&CatalogueCompTypes());
}

} // namespace ds
