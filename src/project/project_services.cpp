// The stand-ins of the services the project asks of the levels above it, and their registries.

#include "project/comp.h"
#include "project/i_generation_driver.h"
#include "project/i_ks_project_events.h"
#include "project/i_project_environment.h"
#include "project/project.h"

#include "items/i_catalogue_services.h"

#include "template/macro_processor.h"

#include "foundation/abstract_storage.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "foundation/sectioned_text.h"

#include <algorithm>
#include <optional>

namespace ds {

// Gives a project default implementations of the services it needs from outside, and lets other
// code swap them. ProjectEnvironment() and GenerationDriver() return the registered object, or a
// function-local default when the registered pointer is null. The default environment answers from
// lookup tables it holds and from CatalogueServices(), and reads or writes next to no options. The
// default driver generates nothing: it logs calls, hands back preset results and passes the
// outcome of a generation to the project. Both registries are plain pointers without locking or
// ownership.
IKSProjectEvents::~IKSProjectEvents() = default;
IProjectEnvironment::~IProjectEnvironment() = default;
IGenerationDriver::~IGenerationDriver() = default;

// The stand-in keeps no option of its own: a test that needs them registers the environment.
void TStandInProjectEnvironment::WriteProjectOptions(TLines& lines, const TKS_Sts&) {
    WriteSection(lines, "Options", true);
}

void TStandInProjectEnvironment::WriteProjectOptionsToStorage(TAbstractStorage& storage,
                                                              const TKS_Sts&) {
    storage.BeginSection("Options", true);
    storage.EndSection("", "Options", false);
}

// Consumes nothing: the position in the lines and the settings stay as the caller passed them.
bool TStandInProjectEnvironment::ReadProjectOptions(const TLines&, int&, bool, TKS_Sts&) {
    return false;
}

bool TStandInProjectEnvironment::ReadProjectOptionsFromStorage(TAbstractStorage&, bool, TKS_Sts&) {
    return false;
}

void TStandInProjectEnvironment::WriteGenerationOptions(TLines& lines, const TKS_Sts&) {
    WriteSection(lines, "Options", false);
    WriteSection(lines, "GenFiles", false);
}

void TStandInProjectEnvironment::ReadGenerationOptions(const TLines&, int&, TKS_Sts&) {}

void TStandInProjectEnvironment::ClearGenerationData(TKS_Sts& sts) {
    sts.GenerationInfo = TGenerationInfo{};
}

bool TStandInProjectEnvironment::EnsureDirectory(std::string_view base, std::string& option, bool,
                                                 std::string& absolute) {
    // When no stored path can be formed from base and option, base itself becomes the result. The
    // option is only read, and no folder is created on disk.
    absolute = AsNativeFolder(StoredFolderPath(base, option).value_or(std::string(base)));
    return false;
}

// Order decides the answer when a name fits several classes: installed entries come before
// templates, and an installed CPU before an installed bean. A name that is both an installed CPU
// and a bean template therefore gives CompClassCpu.
int TStandInProjectEnvironment::FindCompType(std::string_view name) const {
    const ICatalogueServices& catalogue = CatalogueServices();
    if (catalogue.IsInstalledBean(name, true)) {
        return CompClassCpu;
    }
    if (catalogue.IsInstalledBean(name, false)) {
        return CompClassBean;
    }
    // A bean template answers before a CPU template of the same name, as in the catalogue.
    if (catalogue.TemplateCategories(name, false)) {
        return CompClassBeanTemplate;
    }
    if (catalogue.TemplateCategories(name, true)) {
        return CompClassCpuTemplate;
    }
    return CompClassNone;
}

std::optional<TCatalogueTemplate>
TStandInProjectEnvironment::FindCatalogueTemplate(std::string_view name) const {
    const auto it = catalogueTemplates.find(name);
    return it != catalogueTemplates.end() ? std::optional(it->second) : std::nullopt;
}

std::optional<TCatalogueBean>
TStandInProjectEnvironment::FindCatalogueBean(std::string_view type) const {
    const ICatalogueServices& catalogue = CatalogueServices();
    if (!catalogue.IsInstalledBean(type, false)) {
        return std::nullopt;
    }
    // Reached only for a type installed as a bean; one installed just as a CPU has already
    // returned nullopt.
    return TCatalogueBean{"", catalogue.IsFamilyVariant(type)};
}

bool TStandInProjectEnvironment::ResolveRenamedBean(std::string& name) const {
    // The local table wins over the catalogue, and the name is overwritten in place. Only one step
    // is followed: with A to B and B to C in the table, A becomes B.
    if (const auto it = renamedBeans.find(name); it != renamedBeans.end()) {
        name = it->second;
        return true;
    }
    return CatalogueServices().ResolveRenamedBean(2, name);
}

std::vector<std::string> TStandInProjectEnvironment::CpuVariants(std::string_view type) const {
    const auto it = cpuVariants.find(std::string(type));
    return it != cpuVariants.end() ? it->second : std::vector<std::string>{};
}

std::optional<TLanguageDesc>
TStandInProjectEnvironment::FindLanguage(std::string_view description) const {
    // If several languages share a description, the first in the list is returned, as a copy.
    const auto it =
        std::find_if(languages.begin(), languages.end(), [description](const TLanguageDesc& l) {
            return l.Description == description;
        });
    return it != languages.end() ? std::optional<TLanguageDesc>(*it) : std::nullopt;
}

std::vector<std::string> TStandInProjectEnvironment::LanguagesForCpu(std::string_view cpu) const {
    const auto it = cpuLanguages.find(std::string(cpu));
    return it != cpuLanguages.end() ? it->second : std::vector<std::string>{};
}

std::vector<std::string> TStandInProjectEnvironment::CompilersForCpu(std::string_view language,
                                                                     std::string_view cpu) const {
    // The table is keyed by language, a bar, then CPU: language "C" with CPU "X" looks up "C|X".
    // Entries must be stored in that order to be found.
    const auto it = cpuCompilers.find(std::string(language) + "|" + std::string(cpu));
    return it != cpuCompilers.end() ? it->second : std::vector<std::string>{};
}

TCompilerHexNotation
TStandInProjectEnvironment::CompilerHexNotation(std::string_view compiler) const {
    const auto it = hexNotations.find(std::string(compiler));
    return it != hexNotations.end() ? it->second : TCompilerHexNotation{};
}

void TStandInProjectEnvironment::RemoveTemplate(std::string_view name, bool isCpu) {
    // The conditional picks the member list itself, not a copy, so the erase is lasting. Every
    // entry matching under SameText goes; the other list is untouched, and an unknown name changes
    // nothing.
    std::erase_if(isCpu ? cpuTemplates : beanTemplates,
                  [name](const std::string& entry) { return SameText(entry, name); });
}

void TStandInProjectEnvironment::DefinePredefinedSymbols(TKS_Sts& sts,
                                                         std::string_view operatingSystemId) {
    // Counted before the null check, so runs without a macro processor are included.
    ++predefinedSymbolRuns;
    if (sts.MacroProcessor == nullptr) {
        return;
    }
    sts.MacroProcessor->DefineGlobal("ProjectName", sts.ProjectName);
    // An empty id defines nothing, and a value defined by an earlier run is not cleared here.
    if (!operatingSystemId.empty()) {
        sts.MacroProcessor->DefineGlobal("OperatingSystemId", operatingSystemId);
    }
}

namespace {

// Returning a reference to the pointer lets one function serve both reading and registering. The
// local static is null until set, whatever order other statics are initialised in.
IProjectEnvironment*& RegisteredEnvironment() {
    static IProjectEnvironment* environment = nullptr;
    return environment;
}

IGenerationDriver*& RegisteredDriver() {
    static IGenerationDriver* driver = nullptr;
    return driver;
}

} // namespace

IProjectEnvironment& ProjectEnvironment() {
    static TStandInProjectEnvironment standIn;
    IProjectEnvironment* registered = RegisteredEnvironment();
    return registered != nullptr ? *registered : standIn;
}

// Ownership stays with the caller, who must keep the object alive while it is registered. Passing
// null brings the default back, with whatever state it had gathered; references fetched earlier
// still point to the previous object.
void SetProjectEnvironment(IProjectEnvironment* environment) {
    RegisteredEnvironment() = environment;
}

// --- generation driver -------------------------------------------------------------------------

bool TRecordingGenerationDriver::prepareGeneration(TProject&) {
    calls.emplace_back("prepareGeneration");
    return prepareAnswer;
}

void TRecordingGenerationDriver::generateCode(TProject& project) {
    calls.emplace_back("generateCode");
    // The flag is set before the notification, so whatever reacts to it already sees the outcome
    // of this run. Any result other than S_OK counts as failed, even a success code such as
    // S_FALSE.
    project.SetLastGenerationFailed(generateResult != S_OK);
    project.NotifyGenerated(generateResult);
}

std::vector<std::string> TRecordingGenerationDriver::getGeneratedFiles(const TProject&,
                                                                       unsigned flags) {
    // The flags are logged in decimal, so a call with 3 is recorded as "getGeneratedFiles 3".
    calls.push_back("getGeneratedFiles " + std::to_string(flags));
    return generatedFiles;
}

bool TRecordingGenerationDriver::RunTemplate(TProject& project, std::string_view templateName,
                                             std::vector<std::string>& output,
                                             std::vector<std::string>* headerOutput) {
    calls.push_back("RunTemplate " + std::string(templateName));
    // Sampled during the call, because the display setting may differ once the run is over.
    templateRunsShown.push_back(project.Status().ErrorReport().DisplayEnabled());
    // Without a macro processor the module name keeps its value from the previous run and no
    // driver kind is added, so templateDriverKinds can be shorter than templateRunsShown. An
    // undefined ModuleName is stored as empty text.
    if (const TMacroProcessor* mp = project.Status().MacroProcessor.get()) {
        templateModuleName = mp->SymbolValue("ModuleName").value_or("");
        templateDriverKinds.push_back(mp->DriverExtension());
    }
    // Replaces what the caller had in output, even when the preset answer is false.
    output = templateOutput;
    if (headerOutput != nullptr) {
        *headerOutput = templateHeaderOutput;
    }
    return templateAnswer;
}

bool TRecordingGenerationDriver::GeneratedFilesChanged(std::string_view entry) {
    // Needs an exact match with a listed entry, and unlike the other driver methods leaves no
    // trace in calls.
    return std::find(changedSources.begin(), changedSources.end(), entry) != changedSources.end();
}

IGenerationDriver& GenerationDriver() {
    // One recorder is shared by all callers while nothing is registered, so its log keeps growing
    // across projects.
    static TRecordingGenerationDriver standIn;
    IGenerationDriver* registered = RegisteredDriver();
    return registered != nullptr ? *registered : standIn;
}

void SetGenerationDriver(IGenerationDriver* driver) {
    RegisteredDriver() = driver;
}

} // namespace ds
