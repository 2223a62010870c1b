// The stand-ins of the services the project asks of the levels above it, and their registries.

#include "project/i_generation_driver.h"
#include "project/i_ks_project_events.h"
#include "project/i_project_environment.h"
#include "project/project.h"

#include "items/i_catalogue_services.h"

#include "template/macro_processor.h"

#include "foundation/abstract_storage.h"
#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"

#include <algorithm>

namespace ds {

IKSProjectEvents::~IKSProjectEvents() = default;
IProjectEnvironment::~IProjectEnvironment() = default;
IGenerationDriver::~IGenerationDriver() = default;

namespace {

// The option keys in their order, through either form's writer.
template <class TWriter>
void WriteOptionKeys(const TKS_Sts& sts, bool rename, bool autodep, bool delUnused, TWriter&& w) {
    w.str("EventsDirectory", sts.CodeDir);
    w.str("DestinationSubDir", sts.DriversDir);
    w.str("DocumentationDir", sts.DocDir);
    w.str("CompiledFilesSubDir", sts.BinaryDir);
    w.str("FPGAsubdirectory", sts.FpgaDir);
    w.str("TemporaryDir", sts.TempDir);
    w.num("OverwriteEvents", sts.OverwriteEvents);
    w.flag("GenerateISRs", sts.GenerateISRs);
    w.num("OverwriteBeanDrv", sts.OverwriteBeanDrv);
    w.flag("ReviewCodeGenChanges", sts.ReviewCodeGenChanges);
    w.flag("UseExistingModules", sts.UseExistingModules);
    w.flag("RenamePeripheries", rename);
    w.flag("Autodependency", autodep);
    w.num("ProjectCompNumb", sts.NodeIdCounter);
    w.flag("DelUnusedPreviouslyGenFiles", delUnused);
    w.flag("GeneratedCodeFrozen", sts.Frozen);
}

struct TTextWriter {
    TLines& lines;
    void str(std::string_view name, std::string_view value) { WriteStrField(lines, name, value); }
    void num(std::string_view name, std::int64_t value) { WriteInt64Field(lines, name, value); }
    void flag(std::string_view name, bool value) { WriteBoolField(lines, name, value); }
};

struct TStorageWriter {
    TAbstractStorage& storage;
    void str(std::string_view name, std::string_view value) { storage.WriteString(name, value); }
    void num(std::string_view name, std::int64_t value) { storage.WriteInt64(name, value); }
    void flag(std::string_view name, bool value) { storage.WriteBool(name, value); }
};

struct TTextReader {
    const TLines& lines;
    int& cursor;
    std::string str(std::string_view name, const std::string& def) {
        return ReadStrField(lines, cursor, name, def);
    }
    std::int64_t num(std::string_view name, std::int64_t def) {
        return ReadInt64Field(lines, cursor, name, def);
    }
    bool flag(std::string_view name, bool def) { return ReadBoolField(lines, cursor, name, def); }
};

struct TStorageReader {
    TAbstractStorage& storage;
    std::string str(std::string_view name, const std::string& def) {
        return storage.ReadString(name, def);
    }
    std::int64_t num(std::string_view name, std::int64_t def) {
        return storage.ReadInt64(name, def);
    }
    bool flag(std::string_view name, bool def) { return storage.ReadBool(name, def); }
};

template <class TReader>
void ReadOptionKeys(TKS_Sts& sts, TStandInProjectEnvironment& env, TReader&& r) {
    sts.CodeDir = r.str("EventsDirectory", sts.CodeDir);
    sts.DriversDir = r.str("DestinationSubDir", sts.DriversDir);
    sts.DocDir = r.str("DocumentationDir", sts.DocDir);
    sts.BinaryDir = r.str("CompiledFilesSubDir", sts.BinaryDir);
    sts.FpgaDir = r.str("FPGAsubdirectory", sts.FpgaDir);
    sts.TempDir = r.str("TemporaryDir", sts.TempDir);
    sts.OverwriteEvents =
        static_cast<std::uint8_t>(std::clamp<std::int64_t>(r.num("OverwriteEvents", 3), 0, 255));
    sts.GenerateISRs = r.flag("GenerateISRs", sts.GenerateISRs);
    sts.OverwriteBeanDrv =
        static_cast<std::uint8_t>(std::clamp<std::int64_t>(r.num("OverwriteBeanDrv", 0), 0, 2));
    sts.ReviewCodeGenChanges = r.flag("ReviewCodeGenChanges", sts.ReviewCodeGenChanges);
    sts.UseExistingModules = r.flag("UseExistingModules", false);
    env.renamePeripheries = r.flag("RenamePeripheries", true);
    env.autodependency = r.flag("Autodependency", env.autodependency);
    const std::int64_t counter = r.num("ProjectCompNumb", 1);
    if (counter < 1 || counter > INT32_MAX) {
        throw std::runtime_error("Range check error");
    }
    sts.NodeIdCounter = static_cast<std::int32_t>(counter);
    env.delUnusedPreviouslyGenFiles =
        r.flag("DelUnusedPreviouslyGenFiles", env.delUnusedPreviouslyGenFiles);
    sts.Frozen = r.flag("GeneratedCodeFrozen", sts.Frozen);
}

} // namespace

void TStandInProjectEnvironment::WriteProjectOptions(TLines& lines, const TKS_Sts& sts) {
    WriteSection(lines, "Options", true);
    WriteOptionKeys(sts, renamePeripheries, autodependency, delUnusedPreviouslyGenFiles,
                    TTextWriter{lines});
}

void TStandInProjectEnvironment::WriteProjectOptionsToStorage(TAbstractStorage& storage,
                                                              const TKS_Sts& sts) {
    storage.BeginSection("Options", true);
    WriteOptionKeys(sts, renamePeripheries, autodependency, delUnusedPreviouslyGenFiles,
                    TStorageWriter{storage});
    storage.EndSection("", "Options", false);
}

bool TStandInProjectEnvironment::ReadProjectOptions(const TLines& lines, int& cursor, bool,
                                                    TKS_Sts& sts) {
    ReadOptionKeys(sts, *this, TTextReader{lines, cursor});
    return false; // no directory is resolved here, so none can be unusable
}

bool TStandInProjectEnvironment::ReadProjectOptionsFromStorage(TAbstractStorage& storage, bool,
                                                               TKS_Sts& sts) {
    ReadOptionKeys(sts, *this, TStorageReader{storage});
    return false;
}

void TStandInProjectEnvironment::WriteGenerationOptions(TLines& lines, const TKS_Sts& sts) {
    const TGenerationInfo& g = sts.GenerationInfo;
    WriteSection(lines, "Options", false);
    WriteStrField(lines, "ProjectName", g.LastGenProjectName);
    WriteStrField(lines, "ProjectDirectory", g.LastGenProjectDir);
    WriteStrField(lines, "DestEventsDirectory", g.LastGenEventsDir);
    WriteStrField(lines, "DestDriversSubDirectory", g.LastGenDriversDir);
    WriteStrField(lines, "DestDocumentationDirectory", g.LastGenDocDir);
    WriteStrField(lines, "DestCompiledFilesSubDirectory", g.LastGenCompiledDir);
    WriteStrField(lines, "DestFpgaSubDirectory", "");
    WriteStrField(lines, "DestTemporaryDirectory", "");
    WriteSection(lines, "GenFiles", false);
    WriteBoolField(lines, "LinkerFileGenerated", g.LinkerFileGenerated);
    WriteBoolField(lines, "MakefileGenerated", g.MakefileGenerated);
}

void TStandInProjectEnvironment::ReadGenerationOptions(const TLines& lines, int& cursor,
                                                       TKS_Sts& sts) {
    TGenerationInfo& g = sts.GenerationInfo;
    g.LastGenProjectName = ReadStrField(lines, cursor, "ProjectName", sts.ProjectName);
    g.LastGenProjectDir = ReadStrField(lines, cursor, "ProjectDirectory", sts.ProjectDir);
    g.LastGenEventsDir = ReadStrField(lines, cursor, "DestEventsDirectory", "");
    g.LastGenDriversDir = ReadStrField(lines, cursor, "DestDriversSubDirectory", "");
    g.LastGenDocDir = ReadStrField(lines, cursor, "DestDocumentationDirectory", "");
    g.LastGenCompiledDir = ReadStrField(lines, cursor, "DestCompiledFilesSubDirectory", "");
    if (NextSectionName(lines, cursor) == "GenFiles") {
        g.LinkerFileGenerated = ReadBoolField(lines, cursor, "LinkerFileGenerated", false);
        g.MakefileGenerated = ReadBoolField(lines, cursor, "MakefileGenerated", false);
    }
}

int TStandInProjectEnvironment::FindCompType(std::string_view name) const {
    const ICatalogueServices& catalogue = CatalogueServices();
    if (catalogue.IsInstalledBean(name, true)) {
        return 0;
    }
    if (catalogue.IsInstalledBean(name, false)) {
        return 1;
    }
    if (catalogue.TemplateCategories(name, true)) {
        return 2;
    }
    if (catalogue.TemplateCategories(name, false)) {
        return 3;
    }
    return 4;
}

bool TStandInProjectEnvironment::ResolveRenamedBean(std::string& name) const {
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

std::vector<std::string> TStandInProjectEnvironment::LanguagesForCpu(std::string_view cpu) const {
    const auto it = cpuLanguages.find(std::string(cpu));
    return it != cpuLanguages.end() ? it->second : std::vector<std::string>{};
}

std::vector<std::string> TStandInProjectEnvironment::CompilersForCpu(std::string_view language,
                                                                     std::string_view cpu) const {
    const auto it = cpuCompilers.find(std::string(language) + "|" + std::string(cpu));
    return it != cpuCompilers.end() ? it->second : std::vector<std::string>{};
}

TCompilerHexNotation
TStandInProjectEnvironment::CompilerHexNotation(std::string_view compiler) const {
    const auto it = hexNotations.find(std::string(compiler));
    return it != hexNotations.end() ? it->second : TCompilerHexNotation{};
}

void TStandInProjectEnvironment::RemoveTemplate(std::string_view name, bool isCpu) {
    std::erase_if(isCpu ? cpuTemplates : beanTemplates,
                  [name](const std::string& entry) { return SameText(entry, name); });
}

void TStandInProjectEnvironment::DefinePredefinedSymbols(TKS_Sts& sts,
                                                         std::string_view operatingSystemId) {
    ++predefinedSymbolRuns;
    if (sts.MacroProcessor == nullptr) {
        return;
    }
    sts.MacroProcessor->DefineGlobal("ProjectName", sts.ProjectName);
    if (!operatingSystemId.empty()) {
        sts.MacroProcessor->DefineGlobal("OperatingSystemId", operatingSystemId);
    }
}

namespace {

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
    project.SetLastGenerationFailed(generateResult != S_OK);
    project.NotifyGenerated(generateResult);
}

std::vector<std::string> TRecordingGenerationDriver::getGeneratedFiles(const TProject&,
                                                                       unsigned flags) {
    calls.push_back("getGeneratedFiles " + std::to_string(flags));
    return generatedFiles;
}

bool TRecordingGenerationDriver::RunTemplate(TProject& project, std::string_view templateName,
                                             std::vector<std::string>& output,
                                             std::vector<std::string>* headerOutput) {
    calls.push_back("RunTemplate " + std::string(templateName));
    if (const TMacroProcessor* mp = project.Status().MacroProcessor.get()) {
        templateModuleName = mp->SymbolValue("ModuleName").value_or("");
    }
    output = templateOutput;
    if (headerOutput != nullptr) {
        *headerOutput = templateHeaderOutput;
    }
    return templateAnswer;
}

bool TRecordingGenerationDriver::GeneratedFilesChanged(std::string_view entry) {
    return std::find(changedSources.begin(), changedSources.end(), entry) != changedSources.end();
}

IGenerationDriver& GenerationDriver() {
    static TRecordingGenerationDriver standIn;
    IGenerationDriver* registered = RegisteredDriver();
    return registered != nullptr ? *registered : standIn;
}

void SetGenerationDriver(IGenerationDriver* driver) {
    RegisteredDriver() = driver;
}

} // namespace ds
