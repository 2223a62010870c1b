/*
 * Fills the catalogue's template lists from template files and answers lookups on the catalogue. A
 * rescan makes sure the installed CPUs and beans are known, finds the files, and loads each into a
 * description that borrows missing details from its installed base type; a template whose base is
 * not installed is left out. The category and keyword files are read into sorted lists that refuse
 * duplicates. The state shared by all of this is the one object returned by Catalogue(), so
 * pointers handed out into its lists last no longer than the entries there.
 */
#include "environment/templates.h"

#include "environment/env_config.h"
#include "foundation/data_files.h"
#include "foundation/input_error.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace ds {

static constexpr std::string_view TemplateSection = "_TEMPLATE_";
static constexpr std::string_view DroppedCategoryMark = "-Korvan-";

// The cursor is a local copy, so each header field is looked up from the section start and the
// fields may stand in any order. The caller's position does not move.
static std::string FieldFromSectionStart(const TLines& lines, int start, std::string_view name,
                                         std::string_view def) {
    int cursor = start;
    return ReadStrField(lines, cursor, name, def);
}

static void ReadTemplateHeader(const TLines& lines, int start, TSavedTemplDescr& d) {
    d.Author = FieldFromSectionStart(lines, start, "Author", d.Author);
    d.Description = FieldFromSectionStart(lines, start, "Description", d.Description);
    d.IconName = FieldFromSectionStart(lines, start, "Icon", d.IconName);
    d.PrphSettingsForCpu =
        FieldFromSectionStart(lines, start, "PrphSettings4Cpu", d.PrphSettingsForCpu);
    const std::string category = FieldFromSectionStart(lines, start, "Category", "");
    // A category holding the mark is treated like a missing one. The list then stays empty, and
    // LoadTemplateDescr takes the categories of the base type instead.
    if (!category.empty() && category.find(DroppedCategoryMark) == std::string::npos) {
        d.Categories.push_back(category);
    }
    d.PrphMode = FieldFromSectionStart(lines, start, "PrphMode", d.PrphMode);
    d.Shortcut = FieldFromSectionStart(lines, start, "Shortcut", d.Shortcut);
    int cursor = start;
    d.OnlyForInheritanceSharing = ReadBoolField(lines, cursor, "OnlyForInheritanceSharing", false);
}

// Gives null both when the list has not been scanned yet and when the name is not in it. The
// catalogue keeps ownership of the result.
static const TSavedCompDescr* InstalledDescr(bool isCpu, std::string_view name) {
    const auto& list = isCpu ? Catalogue().InstalledCpus : Catalogue().InstalledBeans;
    if (!list) {
        return nullptr;
    }
    const int i = FindCatalogueEntry(*list, name);
    return i < 0 ? nullptr : (*list)[static_cast<std::size_t>(i)].Descr.get();
}

// Expects the template section first and takes the name of the section after it as the base type.
// That name is brought up to date for renamed beans before it is looked up, stored and returned.
// Throws when the first section is a different one or descr is null.
std::string LoadTemplateDescr(TKS_Sts* /*owner*/, const TLines& lines, int& cursor,
                              TSavedTemplDescr* descr, bool isCpu, std::string_view cpuFamily) {
    if (NextSectionName(lines, cursor) != TemplateSection) {
        throw std::runtime_error("Template file configuration error");
    }
    if (descr == nullptr) {
        throw std::runtime_error("parameter Descr not assigned");
    }
    ReadTemplateHeader(lines, cursor, *descr);
    std::string base = NextSectionName(lines, cursor);
    (void)ResolveRenamedBean(isCpu ? 1 : 0, base);
    const TSavedCompDescr* merged = isCpu ? nullptr : InstalledDescr(false, base);
    if (merged != nullptr && merged->PeripheralFamilies && !merged->PeripheralFamilies->empty()) {
        // A merged bean stands for several families, so the template has to be tied to one of
        // them. With base "Init" and families A and B, a project CPU of family B gives "Init_B";
        // an unknown family, or no CPU at all, gives "Init_A". The new name may itself have been
        // renamed, hence the second lookup.
        const auto& families = *merged->PeripheralFamilies;
        const bool known = !cpuFamily.empty() &&
                           std::find(families.begin(), families.end(), cpuFamily) != families.end();
        base += "_" + (known ? std::string(cpuFamily) : families.front());
        (void)ResolveRenamedBean(0, base);
    }
    descr->BaseDevice = base;
    if (!descr->Comment) {
        descr->Comment.emplace();
    }
    ReadLinesField(lines, cursor, "Comment", *descr->Comment);
    // Categories and keywords are inherited together. A template that names its own category
    // therefore gets no keywords from its base.
    if (descr->Categories.empty()) {
        if (const TSavedCompDescr* baseDescr = InstalledDescr(isCpu, base)) {
            descr->Categories = baseDescr->Categories;
            descr->Keywords = baseDescr->Keywords;
        }
    }
    return base;
}

// Empty when the project has no target CPU; LoadTemplateDescr then falls back to the first family.
static std::string ProjectCpuFamily() {
    const ICpuBean* cpu = BeanProject().TargetCpu();
    return cpu == nullptr ? std::string() : cpu->FamilyName();
}

// For an absolute path the key is the bare file name. For a relative name the folder stays in the
// key: "Sub\Name.dev" loses the extension and its dot, four characters, and becomes "Sub\Name".
static std::string TemplateKey(std::string_view fileName) {
    if (!fileName.empty() && IsPathSeparator(fileName.front())) {
        return FileNameNoExt(SplitFileName(fileName).name);
    }
    const std::string ext = FileExtNoDot(fileName);
    return std::string(fileName.substr(0, fileName.size() - (ext.empty() ? 0 : ext.size() + 1)));
}

// A leading path separator decides whether the name is opened directly or looked up below
// "Templts\" through the data files. A missing file adds nothing and raises no error.
void LoadTemplate(bool isCpu, TCatalogueList& list, std::string_view fileName, TKS_Sts* owner) {
    const bool absolute = !fileName.empty() && IsPathSeparator(fileName.front());
    const std::string shown =
        absolute ? std::string(fileName) : "Templts\\" + std::string(fileName);
    std::optional<TLines> lines;
    if (absolute) {
        if (FileExists(fileName)) {
            lines = SplitLines(ReadFileBytes(fileName));
        }
    } else {
        lines = DataFiles().LoadDataFile(shown);
    }
    if (!lines) {
        return;
    }
    std::unique_ptr<TSavedTemplDescr> descr;
    if (isCpu) {
        descr = std::make_unique<TSavedCpuDescr>(owner);
    } else {
        descr = std::make_unique<TSavedTemplDescr>(owner);
    }
    descr->DeviceName = TemplateKey(fileName);
    int cursor = 0;
    std::string base;
    try {
        base = LoadTemplateDescr(owner, *lines, cursor, descr.get(), isCpu, ProjectCpuFamily());
    } catch (const std::runtime_error& e) {
        ThrowInputError(shown, 1, e.what());
    }
    const TSavedCompDescr* baseDescr = InstalledDescr(isCpu, base);
    // A template without an installed base is dropped silently, although its description has
    // already drawn a number from the owner.
    if (baseDescr == nullptr) {
        return;
    }
    if (isCpu) {
        auto& cpu = static_cast<TSavedCpuDescr&>(*descr);
        // The casts are unchecked: descr was created as a CPU description above, and the installed
        // CPU list has to hold CPU descriptions too. Family, subfamily and producer are not read
        // from the template header, so they come from the base.
        const auto& baseCpu = static_cast<const TSavedCpuDescr&>(*baseDescr);
        cpu.Family = baseCpu.Family;
        cpu.SubFamily = baseCpu.SubFamily;
        cpu.Producer = baseCpu.Producer;
    }
    // Copied before descr is moved into the entry, since the name lives inside the description.
    std::string key = descr->DeviceName;
    list.push_back({std::move(key), std::move(descr)});
}

// The template files, as LoadTemplate takes their names.
static std::vector<std::string> ScanTemplateFiles(const std::optional<std::string>& root,
                                                  std::string_view extension) {
    std::vector<std::string> names;
    // With a root, just the files directly in its "Templts" folder are taken, as full paths. The
    // root must begin with a path separator, or LoadTemplate would treat these names as relative
    // ones.
    if (root) {
        const std::string folder = JoinPath(*root, "Templts");
        for (const TDirEntry& entry : ListDirectory(folder)) {
            if (!entry.isDirectory && SameText(FileExtNoDot(entry.name), extension)) {
                names.push_back(JoinPath(folder, entry.name));
            }
        }
        return names;
    }
    for (const std::string& file :
         DataFiles().FindDataFiles("Templts\\*." + std::string(extension), 0, true)) {
        // The name below "Templts\".
        names.push_back(file.substr(std::min(file.size(), std::string_view("Templts\\").size())));
    }
    return names;
}

static void LoadTemplates(bool isCpu, TCatalogueList& list, const std::vector<std::string>& names,
                          TKS_Sts* owner) {
    // Loading runs from the last name to the first, so files found as A, B, C are appended as C,
    // B, A.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        try {
            LoadTemplate(isCpu, list, *it, owner);
        } catch (const std::runtime_error& e) {
            // One broken template must not hide the templates after it.
            Catalogue().TemplateProblems.emplace_back(e.what());
        }
    }
}

bool RescanTemplateList(bool isCpu, std::optional<TCatalogueList>& list,
                        const std::optional<std::string>& root, TKS_Sts* owner,
                        std::string_view extension) {
    TCatalogue& cat = Catalogue();
    bool changed = false;
    // The installed lists have to exist before any template is loaded, because LoadTemplate drops
    // a template whose base type it cannot find in them.
    if (!cat.InstalledCpus) {
        ScanInstalledCpus(owner);
        changed = true;
    }
    if (!cat.InstalledBeans) {
        ScanInstalledBeans(owner);
        BuildPeripheralInitBeans(owner);
        changed = true;
    }
    std::optional<TCatalogueList> previous;
    if (list && !changed) {
        // The old entries are kept aside for the comparison below. Clearing after the move
        // guarantees an empty list, which a moved-from vector does not promise.
        previous = std::move(*list);
        list->clear();
    }
    if (!list) {
        list.emplace();
        changed = true;
    }
    LoadTemplates(isCpu, *list, ScanTemplateFiles(root, extension), owner);
    if (!previous) {
        return changed;
    }
    // The size reveals removed templates and the loop reveals new names; a rename keeps the size
    // but fails the lookup. Contents are not compared, so an edited template with the same name
    // does not count as a change.
    changed = changed || previous->size() != list->size();
    for (TCatalogueEntry& entry : *list) {
        const int old = FindCatalogueEntry(*previous, entry.Name);
        if (old < 0) {
            changed = true;
            continue;
        }
        // Numbers stay stable across rescans.
        entry.Descr->Number = (*previous)[static_cast<std::size_t>(old)].Descr->Number;
    }
    return changed;
}

void RescanTemplates(TKS_Sts* owner) {
    Catalogue().TemplateProblems.clear();
    TCatalogue& cat = Catalogue();
    // Both results are stored before they are combined. Calling the functions inside the condition
    // would skip the CPU templates whenever the bean templates had changed.
    const bool beans = RescanTemplateList(false, cat.BeanTemplates, std::nullopt, owner, "dev");
    const bool cpus = RescanTemplateList(true, cat.CpuTemplates, std::nullopt, owner, "cpu");
    if (beans || cpus) {
        NotifyCatalogueListeners();
    }
    // The broken files were passed over so that the good ones are offered; the user still
    // learns which ones are missing and why.
    for (const std::string& problem : cat.TemplateProblems) {
        (void)ShowMessageBox(ERROR, problem);
    }
}

// Appends to the given lists without clearing them. The stored pointers lead into the catalogue
// and become invalid when a rescan replaces the entries.
void ListTemplates(std::string_view baseType, std::string_view authorMask,
                   std::string_view settingsFilter, TTemplateRefs& first, TTemplateRefs* second,
                   bool acceptUnset, bool isCpu) {
    const auto& list = isCpu ? Catalogue().CpuTemplates : Catalogue().BeanTemplates;
    if (!list) {
        return;
    }
    for (const TCatalogueEntry& entry : *list) {
        const auto& d = static_cast<const TSavedTemplDescr&>(*entry.Descr);
        if (d.BaseDevice != baseType || entry.Name.empty()) {
            continue;
        }
        // "*" accepts any setting. Otherwise the setting must be equal, or be empty while
        // acceptUnset is set: with filter "X", a template set to "Y" is passed over and an unset
        // one depends on the flag.
        if (settingsFilter != "*" && d.PrphSettingsForCpu != settingsFilter &&
            !(acceptUnset && d.PrphSettingsForCpu.empty())) {
            continue;
        }
        // A template goes to the second list when its author fits the mask. Without a mask or a
        // second list everything goes to the first.
        const bool toSecond =
            !authorMask.empty() && second != nullptr && MatchesMask(d.Author, authorMask);
        (toSecond ? *second : first).emplace_back(entry.Name, &d);
    }
}

// Adds to a sorted list; a repeated entry is an error naming the file and the line.
static void InsertSortedEntry(std::vector<std::string>& list, std::string entry,
                              std::string_view file, int line) {
    // The list must already be sorted by the same comparison, since then an equal entry can stand
    // just at the insertion point. Letter case is ignored by the duplicate test.
    const auto at = std::lower_bound(list.begin(), list.end(), entry, TextLess{});
    if (at != list.end() && SameText(*at, entry)) {
        ThrowInputError(file, line, "Duplicate entry: " + entry);
    }
    list.insert(at, std::move(entry));
}

static constexpr std::string_view CategoriesFile = "Config\\Categories.ini";
static constexpr std::string_view KeywordsFile = "Config\\Keywords.ini";

// False when the file is missing or has no category section: the keyword file waits then.
static bool LoadCategories(std::vector<std::string>& categories) {
    const auto lines = DataFiles().LoadDataFile(CategoriesFile);
    int cursor = 0;
    if (!lines || !FindSectionUntil(*lines, cursor, "BeanCategory", 128, "")) {
        return false;
    }
    for (;;) {
        const std::string category = ReadStrField(*lines, cursor, "Category", "");
        if (category.empty()) {
            return true;
        }
        // The cursor is a zero-based index already past the category line, which equals that
        // line's one-based number: a field at index 4 leaves the cursor at 5. It is saved here
        // because reading the hint moves the cursor on.
        const int line = cursor;
        const std::string hint = ReadStrField(*lines, cursor, "Hint", "");
        // The hint is part of the compared text, so the same category with two different hints is
        // not a duplicate.
        InsertSortedEntry(categories, category + "=" + hint, CategoriesFile, line);
    }
}

// Needs BeanKeywords to be set already, as LoadCategoriesAndKeywords does before the call.
static void LoadKeywords(TCatalogue& cat) {
    const auto lines = DataFiles().LoadDataFile(KeywordsFile);
    if (!lines) {
        return;
    }
    int cursor = 0;
    if (FindSectionUntil(*lines, cursor, "Keywords", 128, "")) {
        // Taken out first, so that this line does not end up among the keywords.
        if (IsFieldAt(*lines, cursor, "_GENERAL_INFO_")) {
            cat.GeneralInfoText = ReadStrFieldIfAt(*lines, cursor, "_GENERAL_INFO_", "");
        }
        const int count = static_cast<int>(lines->size());
        for (; cursor < count && !IsSectionAt(*lines, cursor); ++cursor) {
            const std::string& line = (*lines)[static_cast<std::size_t>(cursor)];
            if (!line.empty() && line.front() != ';') {
                // The cursor still stands on the keyword line here, so one is added to get its
                // one-based number.
                InsertSortedEntry(*cat.BeanKeywords, line, KeywordsFile, cursor + 1);
            }
        }
    }
    // The search starts again from the top, so the two sections may stand in either order.
    cursor = 0;
    if (!FindSectionUntil(*lines, cursor, "Specifications", 128, "")) {
        return;
    }
    for (;;) {
        const std::string link = ReadStrField(*lines, cursor, "SLnk", "");
        if (link.empty()) {
            return;
        }
        // As with the categories, the cursor has passed the field and already equals its one-based
        // line number.
        InsertSortedEntry(cat.SpecificationLinks, link, KeywordsFile, cursor);
    }
}

void LoadCategoriesAndKeywords() {
    TCatalogue& cat = Catalogue();
    // A list that is set, even an empty one, marks its file as handled, so later calls do not read
    // it again. When the categories could not be loaded this call ends, and a later one goes on to
    // the keywords.
    if (!cat.BeanCategories) {
        cat.BeanCategories.emplace();
        if (!LoadCategories(*cat.BeanCategories)) {
            return;
        }
    }
    if (!cat.BeanKeywords) {
        cat.BeanKeywords.emplace();
        // Links left from before would be reported as duplicates while the file is read.
        cat.SpecificationLinks.clear();
        LoadKeywords(cat);
    }
}

namespace {

class TCatalogueCompTypes final : public ICompCatalogue {
public:
    [[nodiscard]] int FindCompType(std::string_view name, int& index,
                                   std::optional<TCompTypeInfo>& descr) const override {
        const TCatalogue& cat = Catalogue();
        // The class number is used as the index into this array, so its order must follow the
        // values of the CompClass constants, not the search order below.
        const std::optional<TCatalogueList>* lists[] = {&cat.InstalledCpus, &cat.InstalledBeans,
                                                        &cat.CpuTemplates, &cat.BeanTemplates};
        descr.reset();
        // A bean template answers before a CPU template of the same name: the class numbers
        // keep their meaning, only the search takes them in this order.
        for (const int kind :
             {CompClassCpu, CompClassBean, CompClassBeanTemplate, CompClassCpuTemplate}) {
            const auto& list = *lists[kind];
            index = list ? FindCatalogueEntry(*list, name) : -1;
            if (index < 0) {
                continue;
            }
            const TSavedCompDescr& d = *(*list)[static_cast<std::size_t>(index)].Descr;
            descr = TCompTypeInfo{d.Description, d.BaseDevice, d.IconName};
            return kind;
        }
        // For a built-in model the result says CPU while index is -1 and descr is empty, so a
        // caller has to check these before using them.
        index = -1;
        // A built-in model without a catalogue entry is still a CPU: a project naming it gets
        // the placeholder of an unsupported CPU rather than losing its section.
        return FindCpuModelIndex(name) < BuiltinCpuModelCount ? CompClassCpu : CompClassNone;
    }
};

} // namespace

const ICompCatalogue& CatalogueCompTypes() {
    // One object serves all callers. It holds no state and asks the catalogue at each lookup, so a
    // rescan shows at once.
    static const TCatalogueCompTypes types;
    return types;
}

} // namespace ds
