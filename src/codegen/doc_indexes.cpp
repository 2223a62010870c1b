#include "codegen/doc_indexes.h"

#include "codegen/readme_html.h"

#include "cpu/i_debugger_descs.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/saved_descr.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/html_text.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/program_options.h"
#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"
#include "template/symbol_list.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view Undefined = "undef";

constexpr std::string_view CpuIndexTemplate = "Config\\KS\\CPUindex.tmplt";
constexpr std::string_view BeanIndexTemplate = "Config\\KS\\BEANindex.tmplt";
constexpr std::string_view FamilyVariantsTemplate = "Config\\KS\\FamilyVariants.tmplt";
constexpr std::string_view CategoriesTemplate = "Config\\KS\\BeanCategories.tmplt";
constexpr std::string_view KeywordsTemplate = "Config\\KS\\BeanKeywords.tmplt";
constexpr std::string_view VersionSpecificTemplate = "Config\\KS\\VerSpecificIndex.tmplt";
constexpr std::string_view KsslTemplate = "Config\\KS\\KSSL.tmplt";
constexpr std::string_view ReadmeTemplate = "Config\\KS\\Readme.tmplt";

// The generator's own symbol table and, for the bean pages, its table of lists. They are attached
// to the processor while the generator runs and detached on every way out, a thrown error
// included, so that the processor never keeps pointers to tables that are gone.
class TPageTables final {
public:
    TPageTables(TMacroProcessor& mp, bool withLists) : m_mp(mp), m_withLists(withLists) {
        m_symbols.SetSorted(true);
        Attach();
    }
    ~TPageTables() { m_mp.ClearCurrentLists(); }
    TPageTables(const TPageTables&) = delete;
    TPageTables& operator=(const TPageTables&) = delete;

    // Empties the processor's temporary tables for the next page; the generator's tables are
    // detached meanwhile, so they keep what the earlier pages defined.
    void ResetProcessor() {
        m_mp.ClearCurrentLists();
        m_mp.ResetTables();
        Attach();
    }

private:
    void Attach() noexcept {
        m_mp.ClearCurrentLists();
        m_mp.SetPrgDefines(&m_symbols);
        if (m_withLists) {
            m_mp.SetPrgLists(&m_lists);
        }
    }

    TMacroProcessor& m_mp;
    bool m_withLists;
    TSymbolList m_symbols;
    TListTable m_lists;
};

[[nodiscard]] bool TemplateExists(std::string_view name) {
    return DataFiles().DataFileExistsInRoots(name);
}

void DefineRoots(TMacroProcessor& mp, bool withUserRoot) {
    mp.Define("SystemDirectory", DataFiles().InstallRoot());
    if (withUserRoot) {
        mp.Define("UserSystemDirectory", DataFiles().UserRoot());
    }
}

// The page's path in the data root that holds it (the user root first), or nullopt.
[[nodiscard]] std::optional<std::string> FoundPage(std::string_view relative) {
    const std::optional<std::string> root = DataFiles().FindDataRoot(relative);
    if (!root) {
        return std::nullopt;
    }
    return ResolveUnderRoot(*root, relative);
}

[[nodiscard]] std::string PageOrUndefined(std::string_view relative) {
    return FoundPage(relative).value_or(std::string(Undefined));
}

// A hint is plain text: "<" or "&" in it must not break the page it goes into.
[[nodiscard]] std::string HintHtml(std::string_view hint) {
    return XmlEscapeText(hint, false);
}

void RunPageTemplate(TMacroProcessor& mp, std::string_view name, TTextLines& output) {
    TMacroProcParam param;
    param.sourceName = std::string(name);
    param.groupText = std::string(ProductName);
    param.destination = &output;
    mp.ProcessDriverFile(param);
}

// Pages go below the user data root: the installation is read only.
void WritePage(const TTextLines& lines, std::string_view relative) {
    // A failed write has asked the user already; the other pages are written all the same. A
    // page that holds the text already (the usual case at a start) is left alone.
    (void)SaveStringsIfChanged(lines, ResolveUnderRoot(DataFiles().UserRoot(), relative));
}

// Runs the template into a fresh output and writes the page.
void MakePage(TMacroProcessor& mp, std::string_view templateName, std::string_view page) {
    TTextLines output;
    RunPageTemplate(mp, templateName, output);
    WritePage(output, page);
}

// Entries of a catalogue list that carry a description, ordered by name.
[[nodiscard]] std::vector<const TCatalogueEntry*>
SortedEntries(const std::optional<TCatalogueList>& list) {
    std::vector<const TCatalogueEntry*> entries;
    if (!list) {
        return entries;
    }
    for (const TCatalogueEntry& entry : *list) {
        if (entry.Descr != nullptr) {
            entries.push_back(&entry);
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TCatalogueEntry* a, const TCatalogueEntry* b) {
                         return CompareText(a->Name, b->Name) < 0;
                     });
    return entries;
}

// Native paths of the sub-folders of an installation folder (a stored name), each with its name.
// The folder is listed by its absolute path: the process current directory is shared by every
// thread and never changes.
[[nodiscard]] std::vector<std::pair<std::string, std::string>>
InstalledSubFolders(std::string_view folder) {
    const std::string path = ResolveUnderRoot(DataFiles().InstallRoot(), folder);
    std::vector<std::pair<std::string, std::string>> folders;
    for (const TDirEntry& entry : ListDirectory(path)) {
        if (entry.isDirectory) {
            folders.emplace_back(JoinPath(path, entry.name), entry.name);
        }
    }
    return folders;
}

[[nodiscard]] bool FolderHolds(std::string_view folder, std::string_view relative) {
    return FileExists(ResolveUnderRoot(folder, relative));
}

// --- CPU index -----------------------------------------------------------------------------------

// Files CPUs and CPU templates under their producers and families, each producer and each family
// listed once.
class TCpuFiling final {
public:
    explicit TCpuFiling(TMacroProcessor& mp) : m_mp(mp) {}

    void File(const std::string& producer, const std::string& family) {
        if (m_producers.insert(producer).second) {
            m_mp.AddToListSymbol("CpuProducers", producer);
        }
        if (m_families.insert(family).second) {
            m_mp.AddToListSymbol(producer + "families", family);
        }
    }

private:
    TMacroProcessor& m_mp;
    std::set<std::string, TextLess> m_producers;
    std::set<std::string, TextLess> m_families;
};

void FileCpuTemplates(TMacroProcessor& mp, TCpuFiling& filing) {
    const std::optional<TCatalogueList>& list = Catalogue().CpuTemplates;
    if (!list) {
        return;
    }
    const std::string_view listSuffix =
        ProgramOptions().PreferTemplatesToBeans ? "templates" : "items";
    for (auto entry = list->rbegin(); entry != list->rend(); ++entry) {
        if (entry->Descr == nullptr) {
            continue;
        }
        const std::string& name = entry->Name;
        const TSavedCompDescr& descr = *entry->Descr;
        const auto* cpu = dynamic_cast<const TSavedCpuDescr*>(&descr);
        const bool filed = cpu != nullptr && !cpu->Producer.empty() && !cpu->Family.empty();
        const std::string family = filed ? cpu->Family : "???";
        filing.File(filed ? cpu->Producer : "CPUs", family);
        mp.AddToListSymbol(family + std::string(listSuffix), name);
        std::optional<std::string> page = FoundPage("Templts\\" + name + "\\" + name + ".html");
        if (!page && !descr.BaseDevice.empty()) {
            const std::string& base = descr.BaseDevice;
            page = FoundPage("CPUs\\" + base + "\\" + base + ".html");
        }
        mp.Define(name + "_htmlFileName", page.value_or(std::string(Undefined)));
        mp.Define(name + "_hint", HintHtml(descr.Description));
    }
}

void FileCpus(TMacroProcessor& mp, TCpuFiling& filing) {
    for (const TCatalogueEntry* entry : SortedEntries(Catalogue().InstalledCpus)) {
        const std::string& name = entry->Name;
        const auto* cpu = dynamic_cast<const TSavedCpuDescr*>(entry->Descr.get());
        const bool hasProducer = cpu != nullptr && !cpu->Producer.empty();
        const bool hasFamily = cpu != nullptr && !cpu->Family.empty();
        const std::string family = hasFamily ? cpu->Family : "???";
        filing.File(hasProducer ? cpu->Producer : "CPUs", family);
        mp.AddToListSymbol(family + "items", name);
        mp.Define(name + "_htmlFileName", PageOrUndefined("CPUs\\" + name + "\\" + name + ".html"));
        mp.Define(name + "_hint", HintHtml(entry->Descr->Description));
    }
}

void ListCompilers(TMacroProcessor& mp, const TCompilerDescriptions& compilers) {
    for (std::size_t i = 0; i < compilers.Count(); ++i) {
        const TCompilerDesc& desc = compilers.At(i);
        // Descriptions that only colour the editor are no compilers of their own.
        if (SameText(desc.Language, "_syntax_highlight_")) {
            continue;
        }
        mp.AddToListSymbol("Compilers", desc.Description);
        mp.AddToListSymbol("Compilers_htmlFileName",
                           PageOrUndefined("Config\\Compiler\\" + desc.Name + ".html"));
    }
}

void ListDebuggers(TMacroProcessor& mp) {
    const IDebuggerDescs& debuggers = DebuggerDescs();
    for (const std::string& name : debuggers.GetDebuggersForTarget({}, {})) {
        if (name == "none") {
            continue;
        }
        const TDebuggerDesc* desc = debuggers.FindDebuggerDesc(name);
        // A description has no text of its own beside the name it is chosen by.
        mp.AddToListSymbol("Debuggers", desc != nullptr ? desc->Name : name);
        const bool hasFile = desc != nullptr && !desc->FileName.empty();
        mp.AddToListSymbol(
            "Debuggers_htmlFileName",
            hasFile ? PageOrUndefined("Config\\KS\\Debugger\\" + desc->FileName + ".html")
                    : std::string(Undefined));
    }
}

// --- Bean indexes --------------------------------------------------------------------------------

// "A\B" gives "A_B": template names hold folders, symbol names may not.
[[nodiscard]] std::string PathToSymbolName(std::string_view path) {
    std::string name(path);
    std::replace(name.begin(), name.end(), '\\', '_');
    return name;
}

// The hint of a "NAME=HINT" line whose name is the key (letter case ignored); empty when there
// is none.
[[nodiscard]] std::string HintOf(const std::optional<std::vector<std::string>>& lines,
                                 std::string_view key) {
    if (!lines) {
        return {};
    }
    for (const std::string& line : *lines) {
        const std::size_t eq = line.find('=');
        const std::string_view name = std::string_view(line).substr(0, eq);
        if (SameText(name, key)) {
            return eq == std::string::npos ? std::string() : line.substr(eq + 1);
        }
    }
    return {};
}

[[nodiscard]] bool IsKnownKeyword(std::string_view keyword) {
    const auto& keywords = Catalogue().BeanKeywords;
    return keywords && std::any_of(keywords->begin(), keywords->end(), [&](const std::string& l) {
               return SameText(std::string_view(l).substr(0, l.find('=')), keyword);
           });
}

// The categories and keywords of the indexed beans as a tree: every level of a category path
// ("Timers-Capture") gets an identifier, and lists name the sub-levels and the beans of each.
class TCategoryTree final {
public:
    explicit TCategoryTree(TMacroProcessor& mp) : m_mp(mp) {}

    // Registers every level of the text below the parent and gives the identifier of the
    // deepest one; empty for an empty text. A keyword is one level whatever it holds.
    std::string Register(std::string_view parentId, std::string_view parentPath,
                         std::string_view text, bool keyword) {
        std::string id;
        std::string parent(parentId);
        std::string path(parentPath);
        bool whole = keyword;
        // One level per pass, so a long path costs no stack.
        while (!text.empty()) {
            const std::size_t dash = whole ? std::string_view::npos : text.find('-');
            const std::string_view level = text.substr(0, dash);
            path = path.empty() ? std::string(level) : path + "-" + std::string(level);
            const auto [levelId, isNew] = CategoryId(path);
            if (isNew) {
                m_mp.Define(levelId + "_CatName", level);
                const std::string hint =
                    HintOf(keyword ? Catalogue().BeanKeywords : Catalogue().BeanCategories, path);
                if (!hint.empty()) {
                    m_mp.Define(levelId + "_category_hint", HintHtml(hint));
                }
            }
            AddOnce(parent.empty() ? std::string("Categories") : parent + "_SubCategories",
                    levelId);
            id = levelId;
            parent = levelId;
            text = dash == std::string_view::npos ? std::string_view() : text.substr(dash + 1);
            whole = false;
        }
        return id;
    }

    void AddOnce(const std::string& listName, std::string_view item) {
        auto list = std::find_if(m_lists.begin(), m_lists.end(),
                                 [&](const auto& l) { return SameText(l.first, listName); });
        if (list == m_lists.end()) {
            m_lists.emplace_back(listName, std::vector<std::string>());
            list = std::prev(m_lists.end());
        }
        std::vector<std::string>& items = list->second;
        if (std::none_of(items.begin(), items.end(),
                         [&](const std::string& i) { return SameText(i, item); })) {
            items.emplace_back(item);
        }
    }

    // Bean lists sorted by name, identifier lists in the order of their paths; every list becomes
    // a named list of the processor and leaves the tree.
    void DefineLists() {
        std::map<std::string, std::size_t, TextLess> rank;
        std::size_t next = 0;
        for (const auto& [path, id] : m_ids) {
            rank.emplace(id, next++);
        }
        for (auto& [name, items] : m_lists) {
            if (EndsText("_KeywordBeans", name) || EndsText("_CategoryBeans", name)) {
                std::stable_sort(items.begin(), items.end(), TextLess{});
            } else {
                std::stable_sort(
                    items.begin(), items.end(),
                    [&](const std::string& a, const std::string& b) { return rank[a] < rank[b]; });
            }
            m_mp.DefineList(name, std::make_unique<TListInfo>(std::move(items)));
        }
        m_lists.clear();
    }

private:
    // The identifier of the path and whether it was made just now.
    std::pair<std::string, bool> CategoryId(const std::string& path) {
        const auto found = m_ids.find(path);
        if (found != m_ids.end()) {
            return {found->second, false};
        }
        ++m_counter;
        std::array<char, 24> digits{};
        const auto end =
            std::to_chars(digits.data(), digits.data() + digits.size(), m_counter, 16).ptr;
        std::string hex = UpperCase(std::string_view(digits.data(), end - digits.data()));
        if (hex.size() < 2) {
            hex.insert(0, 2 - hex.size(), '0');
        }
        std::string id = "CatgrId" + hex;
        m_ids.emplace(path, id);
        return {std::move(id), true};
    }

    TMacroProcessor& m_mp;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_lists;
    std::map<std::string, std::string, TextLess> m_ids; // category path -> identifier
    std::uint64_t m_counter = 0;
};

void AddToCategories(TCategoryTree& tree, const std::vector<std::string>& categories,
                     std::string_view name) {
    for (const std::string& category : categories) {
        const std::string id = tree.Register({}, {}, category, false);
        if (!id.empty()) {
            tree.AddOnce(id + "_CategoryBeans", name);
        }
    }
}

void AddToKeywords(TCategoryTree& tree, const std::vector<std::string>& keywords,
                   std::string_view name) {
    for (const std::string& keyword : keywords) {
        if (!IsKnownKeyword(keyword)) {
            continue;
        }
        const std::string id = tree.Register("_Bean_Keywords", {}, keyword, true);
        if (!id.empty()) {
            tree.AddOnce(id + "_KeywordBeans", name);
        }
    }
}

[[nodiscard]] std::string FamilyBeanPage(std::string_view bean, std::string_view family) {
    const std::string name = std::string(bean) + "_" + std::string(family);
    return "Beans\\" + name + "\\" + name + ".html";
}

// Writes the page that links the per-family variants of a bean; gives its name below the user
// root, or the empty text when the template is missing.
std::string GenerateFamilyVariantsPage(TMacroProcessor& mp, const std::string& bean,
                                       const std::vector<std::string>& families) {
    if (!TemplateExists(FamilyVariantsTemplate)) {
        return {};
    }
    mp.Redefine("BaseBeanName", bean);
    mp.DefineList(bean + "_FamilyVariants", std::make_unique<TListInfo>(families));
    for (auto family = families.rbegin(); family != families.rend(); ++family) {
        mp.Redefine(*family + "_htmlFileName", PageOrUndefined(FamilyBeanPage(bean, *family)));
    }
    const std::string page = "DOCs\\" + bean + "_FamilyVariants.html";
    MakePage(mp, FamilyVariantsTemplate, page);
    return page;
}

void IndexBeanTemplates(TMacroProcessor& mp, TCategoryTree& tree, bool preferTemplates) {
    std::vector<std::string> index;
    for (const TCatalogueEntry* entry : SortedEntries(Catalogue().BeanTemplates)) {
        const std::string& name = entry->Name;
        const TSavedCompDescr& descr = *entry->Descr;
        if (preferTemplates) {
            AddToCategories(tree, descr.Categories, name);
        }
        const std::string file = FileNameNoExt(SplitFileName(name).name);
        const std::optional<std::string> page =
            FoundPage("Templts\\" + name + "\\" + file + ".html");
        if (!page) {
            continue;
        }
        const std::string symbol = PathToSymbolName(name);
        mp.Define(symbol + "_htmlFileName", *page);
        index.push_back(symbol);
        mp.Define(symbol + "_hint", HintHtml(descr.Description));
    }
    mp.DefineList("TemplateIndex", std::make_unique<TListInfo>(std::move(index)));
}

void IndexBeans(TMacroProcessor& mp, TCategoryTree& tree) {
    mp.DefineList("KeywordsLinkToSpecList",
                  std::make_unique<TListInfo>(Catalogue().SpecificationLinks));
    std::vector<std::string> index;
    const std::optional<TCatalogueList>& beans = Catalogue().InstalledBeans;
    const TCatalogueList none;
    for (const TCatalogueEntry& entry : beans ? *beans : none) {
        // A variant joined into a combined entry is indexed through that entry.
        if (entry.Descr == nullptr || IsBeanFamilyVariant(entry.Name)) {
            continue;
        }
        const std::string& name = entry.Name;
        const TSavedCompDescr& descr = *entry.Descr;
        const auto& families = descr.PeripheralFamilies;
        std::string relative = "Beans\\" + name + "\\" + name + ".html";
        if (families && families->size() == 1) {
            relative = FamilyBeanPage(name, families->front());
        } else if (families && families->size() > 1) {
            relative = GenerateFamilyVariantsPage(mp, name, *families);
        }
        const std::optional<std::string> page =
            relative.empty() ? std::nullopt : FoundPage(relative);
        if (!page) {
            continue;
        }
        AddToCategories(tree, descr.Categories, name);
        AddToKeywords(tree, descr.Keywords, name);
        index.push_back(name);
        mp.Define(name + "_htmlFileName", *page);
        mp.Define(name + "_hint", HintHtml(descr.Description));
    }
    mp.DefineList("BeanIndex", std::make_unique<TListInfo>(std::move(index)));
}

} // namespace

void GenerateCpuIndex(TMacroProcessor& mp, const TCompilerDescriptions& compilers) {
    if (!TemplateExists(CpuIndexTemplate)) {
        return;
    }
    const TPageTables tables(mp, false);
    DefineRoots(mp, false);
    TCpuFiling filing(mp);
    FileCpuTemplates(mp, filing);
    FileCpus(mp, filing);
    ListCompilers(mp, compilers);
    ListDebuggers(mp);
    MakePage(mp, CpuIndexTemplate, "DOCs\\CPUindex.html");
}

void GenerateBeanIndexes(TMacroProcessor& mp) {
    if (!TemplateExists(BeanIndexTemplate)) {
        return;
    }
    TPageTables tables(mp, true);
    DefineRoots(mp, true);
    TCategoryTree tree(mp);
    const bool preferTemplates = ProgramOptions().PreferTemplatesToBeans;
    IndexBeanTemplates(mp, tree, preferTemplates);
    if (!preferTemplates) {
        IndexBeans(mp, tree);
    }
    MakePage(mp, BeanIndexTemplate, "DOCs\\BEANindex.html");
    if (!TemplateExists(CategoriesTemplate)) {
        return;
    }
    tables.ResetProcessor();
    tree.DefineLists();
    MakePage(mp, CategoriesTemplate, "DOCs\\BeanCategories.html");
    if (!TemplateExists(KeywordsTemplate)) {
        return;
    }
    tables.ResetProcessor();
    mp.Define("Keywords_GeneralInfo", Catalogue().GeneralInfoText);
    MakePage(mp, KeywordsTemplate, "DOCs\\BeanKeywords.html");
}

void GenerateVersionSpecificIndex(TMacroProcessor& mp) {
    if (!TemplateExists(VersionSpecificTemplate)) {
        return;
    }
    const TPageTables tables(mp, false);
    DefineRoots(mp, true);
    for (const auto& [path, name] : InstalledSubFolders("DOCs")) {
        for (const std::string_view index : {"index.html", "index.htm"}) {
            if (FolderHolds(path, index)) {
                mp.AddToListSymbol("VerSpecDirList", path);
                mp.AddToListSymbol("VerSpecFileList", index);
                break;
            }
        }
    }
    MakePage(mp, VersionSpecificTemplate, "DOCs\\VersionSpecificIndex.html");
}

void GenerateKsslIndex(TMacroProcessor& mp) {
    if (!TemplateExists(KsslTemplate) ||
        !DirectoryExists(ResolveUnderRoot(DataFiles().InstallRoot(), "KSSL"))) {
        return;
    }
    const TPageTables tables(mp, false);
    DefineRoots(mp, false);
    for (const auto& [path, name] : InstalledSubFolders("KSSL")) {
        if (FolderHolds(path, "Docs\\main.html")) {
            mp.AddToListSymbol("KsslFamilies", name);
        }
    }
    MakePage(mp, KsslTemplate, "KSSL\\index.html");
}

void GenerateReadme(TMacroProcessor& mp) {
    if (!TemplateExists(ReadmeTemplate) ||
        !DirectoryExists(ResolveUnderRoot(DataFiles().InstallRoot(), "DOCs"))) {
        return;
    }
    const std::optional<std::vector<std::string>> readme = DataFiles().LoadDataFile("readme.txt");
    if (!readme) {
        return;
    }
    const TPageTables tables(mp, false);
    DefineRoots(mp, false);
    for (const auto& [path, name] : InstalledSubFolders("DOCs\\VersionSpecific")) {
        if (FolderHolds(path, "readme.html")) {
            mp.AddToListSymbol("VerSpecReadmeSubDirs", name);
        }
    }
    TTextLines output;
    RunPageTemplate(mp, ReadmeTemplate, output);
    InsertReadmeText(output, *readme);
    WritePage(output, "README.html");
}

void GenerateDocIndexes(TKS_Sts& sts, const TCompilerDescriptions& compilers) {
    assert(sts.MacroProcessor && "every status record owns a macro processor");
    TMacroProcessor& mp = *sts.MacroProcessor;
    GenerateCpuIndex(mp, compilers);
    GenerateBeanIndexes(mp);
    GenerateVersionSpecificIndex(mp);
    GenerateKsslIndex(mp);
    GenerateReadme(mp);
}

} // namespace ds
