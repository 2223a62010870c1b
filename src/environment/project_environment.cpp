/*
 * Answers the project's questions by passing them to the environment's free functions, the
 * catalogue, the program options and the compiler descriptions, and converts between their types
 * and the project's. The object itself holds only a reference to the compiler descriptions; other
 * state lives in the TKS_Sts record handed in or in the shared ProgramOptions() and Catalogue().
 * Project options carry the record's node counter out and back through TProjectCounters.
 * Generation information is brought in line with the record before it is written. Questions about
 * a CPU's languages and compilers go from its name to its description and from there to its
 * family.
 */
#include "environment/project_environment.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/generation_info.h"
#include "environment/predefined_symbols.h"
#include "environment/project_options.h"
#include "environment/templates.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "project/program_options.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace ds {

TProjectEnvironment::TProjectEnvironment(const TCompilerDescriptions& compilers)
    : m_compilers(compilers) {}

TProjectEnvironment::~TProjectEnvironment() = default;

// --- project options ---------------------------------------------------------------------------

// The option ProjectCompNumb is the record's node counter, which counts from 1 in 32 signed bits.
static TProjectCounters CountersOf(const TKS_Sts& sts) {
    // A zero or negative counter goes out as 1; without the lower bound, -1 would turn into
    // 4294967295 in the unsigned field.
    return TProjectCounters{static_cast<std::uint32_t>(std::max(sts.NodeIdCounter, 1))};
}

static void TakeCounters(TKS_Sts& sts, const TProjectCounters& counters) {
    // The reader accepts the full unsigned 32-bit range, so 0 and values above 2147483647 can
    // arrive here. They are refused before the cast, which would make 2147483648 a negative
    // counter.
    if (counters.ProjectCompNumb < 1 ||
        counters.ProjectCompNumb > static_cast<std::uint32_t>(INT32_MAX)) {
        throw std::runtime_error("Range check error");
    }
    sts.NodeIdCounter = static_cast<std::int32_t>(counters.ProjectCompNumb);
}

void TProjectEnvironment::WriteProjectOptions(TLines& lines, const TKS_Sts& sts) {
    // The ds:: qualifier is needed: inside the class the plain name finds this member, which hides
    // the free function. The same holds for the other forwarding methods that share a name with
    // their target.
    ds::WriteProjectOptions(lines, sts, CountersOf(sts));
}

void TProjectEnvironment::WriteProjectOptionsToStorage(TAbstractStorage& storage,
                                                       const TKS_Sts& sts) {
    ds::WriteProjectOptionsToStorage(storage, sts, CountersOf(sts));
}

// The result is true when at least one destination directory was declined or could not be resolved
// and fell back to its base folder; the other options are read all the same.
bool TProjectEnvironment::ReadProjectOptions(const TLines& lines, int& cursor, bool offerCreate,
                                             TKS_Sts& sts) {
    TProjectCounters counters = CountersOf(sts);
    const bool reset = ds::ReadProjectOptions(lines, cursor, offerCreate, sts,
                                              ProgramOptions().AskToCreateSubDir, counters);
    // Comes after the reader, which replaces the counter with the stored number or with 1 when the
    // field is missing. If the range check throws, the other options are already in the record and
    // the cursor has moved.
    TakeCounters(sts, counters);
    return reset;
}

bool TProjectEnvironment::ReadProjectOptionsFromStorage(TAbstractStorage& storage, bool offerCreate,
                                                        TKS_Sts& sts) {
    TProjectCounters counters = CountersOf(sts);
    // The two flags stand side by side in this form, creation first and the question second, while
    // the line form has the record between them. Swapping them would still compile.
    const bool reset = ds::ReadProjectOptionsFromStorage(
        storage, offerCreate, ProgramOptions().AskToCreateSubDir, sts, counters);
    TakeCounters(sts, counters);
    return reset;
}

// --- generation information --------------------------------------------------------------------

// The contents as the record's last-generation fields now say: the project and the generation
// driver set those (a project copied elsewhere moves them), the contents add the texts as stored
// and the lists.
static TGenerationContents FollowRecord(const TKS_Sts& sts) {
    // Works on a copy because the record is const here. A record without contents starts from
    // empty ones, so the names and folders below are still written.
    TGenerationContents gen =
        sts.GenerationContents ? *sts.GenerationContents : TGenerationContents();
    const TGenerationInfo& record = sts.GenerationInfo;
    gen.GenProjectName = record.LastGenProjectName;
    // The text as stored is replaced only when the directory really differs; for an unchanged
    // project folder the earlier spelling survives a read and a write.
    if (record.LastGenProjectDir != gen.GenProjectDir) {
        gen.GenProjectDir = record.LastGenProjectDir;
        gen.GenProjectDirText = record.LastGenProjectDir;
    }
    const std::pair<TGenDir, const std::string*> dirs[] = {
        {TGenDir::Events, &record.LastGenEventsDir},
        {TGenDir::Drivers, &record.LastGenDriversDir},
        {TGenDir::Documentation, &record.LastGenDocDir},
        {TGenDir::Binary, &record.LastGenCompiledDir},
    };
    // The enumerator selects the slot in GenAbs, so the order of the rows above is free, but each
    // value must be a valid index. The pointers refer to strings in the record and are used only
    // within this call.
    for (const auto& [dir, absolute] : dirs) {
        gen.GenAbs[static_cast<std::size_t>(dir)] = *absolute;
    }
    gen.LinkerFileGenerated = record.LinkerFileGenerated;
    gen.MakefileGenerated = record.MakefileGenerated;
    return gen;
}

void TProjectEnvironment::WriteGenerationOptions(TLines& lines, const TKS_Sts& sts) {
    WriteGenerationInfo(lines, sts, FollowRecord(sts));
}

void TProjectEnvironment::ReadGenerationOptions(const TLines& lines, int& cursor, TKS_Sts& sts) {
    // With no contents to read into, nothing is consumed: the cursor stays where it was.
    if (!sts.GenerationContents) {
        return;
    }
    ReadGenerationInfo(lines, cursor, sts, *sts.GenerationContents);
}

void TProjectEnvironment::ClearGenerationData(TKS_Sts& sts) {
    if (sts.GenerationContents) {
        ClearGenerationInfo(sts, *sts.GenerationContents);
    }
}

void TProjectEnvironment::UpdateDestinationDirs(TKS_Sts& sts) {
    ds::UpdateDestinationDirs(sts);
}

bool TProjectEnvironment::EnsureDirectory(std::string_view base, std::string& option, bool ask,
                                          std::string& absolute) {
    // Creation is fixed to true here, so a missing folder is made, after a question where one is
    // due. True comes back only when the user declines; the option is then cleared and absolute is
    // set to the base. An option that cannot be resolved to a path throws.
    return ds::EnsureDirectory(base, option, true, absolute, ask);
}

// --- identifiers and options -------------------------------------------------------------------

int TProjectEnvironment::CheckIdentifier(int kind, std::string_view text, std::string& message,
                                         const TKS_Sts& sts) const {
    return ds::CheckIdentifier(kind, text, message, sts);
}

bool TProjectEnvironment::AssignBeanNameToPrph() const {
    return ProgramOptions().AssignBeanNameToPrph;
}

bool TProjectEnvironment::RenamePeripheries() const {
    return ProgramOptions().RenamePeripheries;
}

void TProjectEnvironment::SetRenamePeripheries(bool on) {
    // This option is shared by the whole program, not kept per record: reading a project's options
    // later replaces it with the value stored there, or with true when the field is missing.
    ProgramOptions().RenamePeripheries = on;
}

bool TProjectEnvironment::AutoConnectBean() const {
    return ProgramOptions().AutoConnectDevice;
}

bool TProjectEnvironment::EventFromSharedBeansEnabled() const {
    return ProgramOptions().EventFromSharedBeansEnabled;
}

bool TProjectEnvironment::PreferHexNumberFormat() const {
    return ProgramOptions().PreferHexNumberFormat;
}

std::string TProjectEnvironment::ProductVersion() const {
    return GetProductVersion();
}

// --- the catalogue -----------------------------------------------------------------------------

int TProjectEnvironment::FindCompType(std::string_view name) const {
    // The index and the description are outputs the lookup requires; only the returned
    // classification is passed on.
    int index = -1;
    std::optional<TCompTypeInfo> descr;
    return CatalogueCompTypes().FindCompType(name, index, descr);
}

// Returns a reference to the catalogue's own list, which may hold no value, so callers test it
// before iterating.
static const std::optional<TCatalogueList>& TemplatesOfKind(bool isCpu) {
    return isCpu ? Catalogue().CpuTemplates : Catalogue().BeanTemplates;
}

std::optional<TCatalogueTemplate>
TProjectEnvironment::FindCatalogueTemplate(std::string_view name) const {
    const TCatalogueEntry* entry = CatalogueEntryNamed(Catalogue().BeanTemplates, name);
    // An entry without a description is treated like an unknown name. Only bean templates are
    // searched, so the name of a CPU template alone finds nothing.
    if (entry == nullptr || entry->Descr == nullptr) {
        return std::nullopt;
    }
    return TCatalogueTemplate{entry->Descr->BaseDevice, entry->Descr->PrphSettingsForCpu};
}

std::optional<TCatalogueBean> TProjectEnvironment::FindCatalogueBean(std::string_view type) const {
    const TSavedCompDescr* descr = FindInstalledBean(type);
    if (descr == nullptr) {
        return std::nullopt;
    }
    return TCatalogueBean{descr->OneBeanInstance, IsBeanFamilyVariant(type)};
}

bool TProjectEnvironment::ResolveRenamedBean(std::string& name) const {
    return ds::ResolveRenamedBean(2, name);
}

std::vector<std::string> TProjectEnvironment::CpuVariants(std::string_view type) const {
    return BeanCpuFamilies(type);
}

std::vector<std::string> TProjectEnvironment::CpuNames() const {
    std::vector<std::string> names;
    // Installed CPUs come first, then the CPU templates; a list that holds no value is skipped.
    // Names are not compared, so one present in both lists appears twice.
    for (const auto* list : {&Catalogue().InstalledCpus, &Catalogue().CpuTemplates}) {
        if (!*list) {
            continue;
        }
        for (const TCatalogueEntry& entry : **list) {
            names.push_back(entry.Name);
        }
    }
    return names;
}

const TSavedCpuDescr* TProjectEnvironment::CpuDescription(std::string_view cpu) {
    // An installed entry takes precedence and ends the search: if its description is missing or is
    // not a CPU description, the result is nullptr and the built-in models are not tried. The
    // pointer stays owned by the catalogue and is valid only as long as the description it points
    // to.
    if (const TCatalogueEntry* entry = CatalogueEntryNamed(Catalogue().InstalledCpus, cpu)) {
        return dynamic_cast<const TSavedCpuDescr*>(entry->Descr.get());
    }
    const auto& builtin = Catalogue().BuiltinCpuDescrs;
    const auto it = builtin.find(cpu);
    return it != builtin.end() ? it->second.get() : nullptr;
}

std::vector<std::string> TProjectEnvironment::LanguagesForCpu(std::string_view cpu) const {
    const TSavedCpuDescr* descr = CpuDescription(cpu);
    if (descr == nullptr) {
        return {};
    }
    return GetLanguagesForCpuFamily(descr->Family, m_compilers);
}

std::optional<TLanguageDesc> TProjectEnvironment::FindLanguage(std::string_view description) const {
    const TLanguageDesc* const language = FindLanguageDesc(description);
    // Hands out a copy, so the caller does not depend on the lifetime of the language table.
    return language != nullptr ? std::optional<TLanguageDesc>(*language) : std::nullopt;
}

std::vector<std::string> TProjectEnvironment::CompilersForCpu(std::string_view language,
                                                              std::string_view cpu) const {
    const TSavedCpuDescr* descr = CpuDescription(cpu);
    const TLanguageDesc* lang = FindLanguageDesc(language);
    if (descr == nullptr || lang == nullptr) {
        return {};
    }
    std::vector<std::string> compilers;
    // The caller names the language by its description, but the compilers are selected by its
    // Define and the CPU's family. An unknown CPU or language has already ended in an empty list.
    for (const TCompilerDesc* compiler :
         m_compilers.GetCompilersForTarget(lang->Define, descr->Family)) {
        compilers.push_back(compiler->Description);
    }
    return compilers;
}

// Only the exact text "no" turns a notation off; an empty prefix counts as present.
TCompilerHexNotation TProjectEnvironment::CompilerHexNotation(std::string_view compiler) const {
    const TCompilerDesc* desc = m_compilers.FindCompilerDesc(compiler);
    if (desc == nullptr) {
        return {};
    }
    // "no" marks a notation the compiler lacks.
    return TCompilerHexNotation{desc->HexHighPrefix != "no", desc->HexAsmPrefix != "no"};
}

// --- templates ---------------------------------------------------------------------------------

std::vector<std::string> TProjectEnvironment::TemplateNames(bool isCpu) const {
    std::vector<std::string> names;
    if (const auto& list = TemplatesOfKind(isCpu)) {
        for (const TCatalogueEntry& entry : *list) {
            names.push_back(entry.Name);
        }
    }
    return names;
}

void TProjectEnvironment::RemoveTemplate(std::string_view name, bool isCpu) {
    // Takes the list directly from the catalogue because TemplatesOfKind gives only const access
    // and the entry is erased below.
    auto& list = isCpu ? Catalogue().CpuTemplates : Catalogue().BeanTemplates;
    // A list without a value gives -1, and a negative index leaves the catalogue unchanged.
    // Removal affects the list in memory; this method deletes no file.
    const int at = list ? FindCatalogueEntry(*list, name) : -1;
    if (at >= 0) {
        list->erase(list->begin() + at);
    }
}

void TProjectEnvironment::RescanTemplates(TKS_Sts& sts) {
    ds::RescanTemplates(&sts);
}

std::string TProjectEnvironment::TemplateIconName(std::string_view name, bool isCpu) const {
    const TCatalogueEntry* entry = CatalogueEntryNamed(TemplatesOfKind(isCpu), name);
    // An unknown name and an entry without a description both give an empty icon name.
    return entry != nullptr && entry->Descr != nullptr ? entry->Descr->IconName : std::string();
}

TTemplateListing TProjectEnvironment::ListTemplates(std::string_view typeName,
                                                    std::string_view authorMask,
                                                    std::string_view prphMode, bool isCpu) const {
    TTemplateRefs others;
    TTemplateRefs matching;
    // Fills two lists in one pass, the matching templates through a pointer and the rest through a
    // reference.
    ds::ListTemplates(typeName, authorMask, prphMode, others, &matching, false, isCpu);
    const auto entries = [](const TTemplateRefs& refs) {
        std::vector<TTemplateListEntry> out;
        for (const auto& [name, descr] : refs) {
            out.push_back({name, descr->Description});
        }
        return out;
    };
    // The matching templates go first, the reverse of the argument order above. Both members are
    // built from the same type, so an exchange would compile unnoticed.
    return TTemplateListing{entries(matching), entries(others)};
}

// --- symbols -----------------------------------------------------------------------------------

void TProjectEnvironment::DefinePredefinedSymbols(TKS_Sts& sts,
                                                  std::string_view operatingSystemId) {
    // The free function takes the same parameters as this member, so without ds:: the call would
    // compile and recurse endlessly.
    ds::DefinePredefinedSymbols(sts, operatingSystemId);
}

} // namespace ds
