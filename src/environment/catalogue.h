#pragma once
// The catalogue of installed bean types and CPU types, each with its saved description, built
// from the "Beans\" and "CPUs\" data trees. CPU descriptions need a CPU bean with its model,
// which is slow to make, so each is also kept in a per-CPU cache file under the user data root
// and reused while its source files keep their dates. Peripheral-initialization beans (names
// ending in "_" and a CPU family) are joined into one entry per base name.

#include "environment/saved_descr.h"
#include "foundation/ascii.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TKS_Sts;

// What the catalogue reads of a CPU bean to describe its CPU type; the CPU bean implements it.
class ICpuCatalogueInfo {
public:
    virtual ~ICpuCatalogueInfo();
    [[nodiscard]] virtual std::string Producer() const = 0;
    [[nodiscard]] virtual std::string Family() const = 0;
    [[nodiscard]] virtual std::string SubFamily() const = 0;
    // The name of the CPU database files under "CPUs\", without extension.
    [[nodiscard]] virtual std::string CpuDatabaseName() const = 0;
    [[nodiscard]] virtual std::vector<std::string> VariantList() const = 0;
    [[nodiscard]] virtual TMemorySizes MemorySizes() const = 0;
};

// One entry of a catalogue list: the type (or template key) with its description.
struct TCatalogueEntry {
    std::string Name;
    std::unique_ptr<TSavedCompDescr> Descr;
};
using TCatalogueList = std::vector<TCatalogueEntry>;

// Family name -> CPU type names of that family; both ignore letter case.
using TCpuFamilyIndex = std::map<std::string, std::set<std::string, TextLess>, TextLess>;

// Number of listener slots.
constexpr std::size_t CatalogueListenerSlots = 17;

// The process-wide catalogue; one for the program, replaced by tests.
struct TCatalogue {
    std::optional<TCatalogueList> InstalledBeans; // absent until the first scan
    std::optional<TCatalogueList> InstalledCpus;
    std::map<std::string, std::unique_ptr<TSavedCpuDescr>, TextLess> BuiltinCpuDescrs;
    std::optional<TCpuFamilyIndex> CpuFamilyIndex;
    std::optional<TCatalogueList> BeanTemplates;
    std::optional<TCatalogueList> CpuTemplates;
    // "CATEGORY=HINT", keyword lines and specification links, sorted, letter case ignored.
    std::optional<std::vector<std::string>> BeanCategories;
    std::optional<std::vector<std::string>> BeanKeywords;
    std::vector<std::string> SpecificationLinks;
    std::string GeneralInfoText;
    // Faults of template files met by the last rescan ("FILE(LINE): MESSAGE").
    std::vector<std::string> TemplateProblems;
    std::vector<std::string> ListenerNames;
    std::vector<std::function<void()>> Listeners;
};

[[nodiscard]] TCatalogue& Catalogue();
void ResetCatalogue();

// Index of the entry named so (letter case ignored), or -1.
[[nodiscard]] int FindCatalogueEntry(const TCatalogueList& list, std::string_view name);
// The entry named so (letter case ignored); nullptr when there is none or no list.
[[nodiscard]] const TCatalogueEntry* CatalogueEntryNamed(const std::optional<TCatalogueList>& list,
                                                         std::string_view name);
[[nodiscard]] bool IsBeanInstalled(std::string_view name);
[[nodiscard]] bool IsCpuInstalled(std::string_view name);

// Builds the description of the type named by the entry and attaches it; false when the type
// cannot be described. A CPU comes from its cache file while that is current.
[[nodiscard]] bool LoadCatalogueEntry(TCatalogueList& list, std::size_t index, bool isCpu,
                                      TKS_Sts* owner);
void ScanInstalledBeans(TKS_Sts* owner);
void ScanInstalledCpus(TKS_Sts* owner);
void BuildPeripheralInitBeans(TKS_Sts* owner);
// CPU type names that have a CPU bean file and are built-in models.
[[nodiscard]] std::vector<std::string> ListCpuBeanFiles();
void AddCpuToFamilyIndex(std::string_view family, std::string_view cpu);
// The name without one leading "_" (names longer than one character), as the palette shows it.
[[nodiscard]] std::string BeanTypeDisplayName(std::string_view name);
// The description of an installed bean type (letter case ignored); nullptr when not installed.
[[nodiscard]] const TSavedCompDescr* FindInstalledBean(std::string_view name);
// The installed type is the variant of a peripheral-initialization bean for one CPU family, one
// that the merge joined into its base entry.
[[nodiscard]] bool IsBeanFamilyVariant(std::string_view name);
// The CPU families a merged peripheral-initialization bean serves, in the order met; empty for
// every other name.
[[nodiscard]] std::vector<std::string> BeanCpuFamilies(std::string_view name);
// Kind 0 bean types, 1 CPU types, 2 CPU first, then bean: whether the name is usable, replaced
// by its new name when it was renamed.
[[nodiscard]] bool ResolveRenamedBean(int kind, std::string& name);

// The relative name of a CPU's cache file below the user data root.
[[nodiscard]] std::string CpuCacheFileName(std::string_view cpu);

// Reads a CPU cache file's lines: the saved description when the file is current (version 1 and
// every source file's age unchanged), else nullopt. Never throws.
[[nodiscard]] std::unique_ptr<TSavedCpuDescr> ReadCpuCache(const TLines& lines, TKS_Sts* owner);

// Listeners hear of every change of the catalogue; a name keeps one slot, no callback silences
// it. The 18th name is refused with "Range check error".
void SetCatalogueListener(std::string_view name, std::function<void()> callback);
// Calls the listeners from the highest slot down.
void NotifyCatalogueListeners();

// Registers the catalogue as the property items' catalogue services and as the project's
// component catalogue (CatalogueCompTypes).
void RegisterCatalogueServices();

} // namespace ds
