// The compiler's own build project next to the project: beans whose modules the user took out
// of it or put back are disabled or enabled, and source files the user added become user modules.

#include "project/comp.h"
#include "project/configuration.h"
#include "project/i_generation_driver.h"
#include "project/item_bool_list.h"
#include "project/program.h"
#include "project/project.h"

#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_message_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace ds {

namespace {

// The source kind (0 header, 1 code, 2 assembler) of an extension; -1 for any other.
int SourceKindOf(const TCompilerDesc& compiler, std::string_view extension) {
    if (extension.empty()) {
        return -1;
    }
    for (const int kind : {ModuleKindCode, ModuleKindHeader, ModuleKindAsembl}) {
        const std::string& ext = compiler.Ext(static_cast<TModuleKind>(kind));
        if (!ext.empty() && SameText(ext, extension)) {
            return kind;
        }
    }
    return -1;
}

std::string FileOfProject(std::string_view dir, std::string_view name, std::string_view extension) {
    return ResolveStoredPath(std::string(dir) + std::string(name) + "." + std::string(extension));
}

// A folder named in the build project, ending with a separator: relative ones are below the
// project folder; one with a drive letter is kept as it stands.
std::string FolderOfEntry(std::string_view projectDir, std::string_view dir) {
    return AsNativeFolder(StoredFolderPath(projectDir, dir).value_or(ResolveStoredPath(dir)));
}

struct TDeclined {};

} // namespace

// Asks once whether the changes found in the build project may be applied; a refusal holds for
// the rest of the run.
class TExternalChangeQuestion {
public:
    explicit TExternalChangeQuestion(std::string_view fileName) : m_fileName(fileName) {}

    bool Confirm() {
        if (!m_asked) {
            m_asked = true;
            m_agreed =
                ShowMessageBox(YN_CNFRM, "There are some changes in external project file: \"" +
                                             m_fileName +
                                             "\", do you want to apply them into Dadarev Studio "
                                             "project?") == ModalYes;
        }
        return m_agreed;
    }
    [[nodiscard]] bool Agreed() const { return m_agreed; }

private:
    std::string m_fileName;
    bool m_asked = false;
    bool m_agreed = false;
};

void TProject::CheckExternalProjectFile() {
    const TCompilerDesc* compiler = m_status->Compiler;
    if (m_targetCpu.Bean() == nullptr || compiler == nullptr || !compiler->AnalyzeProjectFile) {
        return;
    }
    const std::string& projectExt = compiler->Ext(TModuleKind::Project);
    std::string external = FileOfProject(m_status->ProjectDir, GetName(), projectExt);
    if (!FileExists(external)) {
        const TGenerationInfo& last = m_status->GenerationInfo;
        external = FileOfProject(last.LastGenProjectDir, last.LastGenProjectName, projectExt);
    }
    if (!FileExists(external)) {
        m_status->ExternalProjectFile.clear();
        m_status->ExternalProjectAge = NoFileDate;
        return;
    }
    m_status->ExternalProjectFile = external;
    m_status->ExternalProjectAge = FileDateOf(external);
    // A build project older than the generation information was written by that generation.
    const std::int32_t generated =
        FileDateOf(FileOfProject(m_status->ProjectDir, GetName(), compiler->GenerationInfoFileExt));
    if (generated != NoFileDate && generated > m_status->ExternalProjectAge) {
        m_status->ExternalProjectAge = generated;
        return;
    }
    const std::int32_t project = FileDateOf(ResolveStoredPath(GetFileName()));
    if (project != NoFileDate && project < m_status->ExternalProjectAge) {
        SyncExternalProject();
    }
}

void TProject::CheckFileChangedOnDisk() {
    if (m_file.Loading() || m_status->ExternalProjectFile.empty() ||
        m_status->GenerationInfo.LastGenProjectName.empty()) {
        return;
    }
    if (FileDateOf(m_status->ExternalProjectFile) > m_status->ExternalProjectAge) {
        SyncExternalProject();
    }
}

void TProject::SyncExternalProject() {
    const TCompilerDesc* compiler = m_status->Compiler;
    if (m_syncingExternal || compiler == nullptr || m_targetCpu.Bean() == nullptr) {
        return;
    }
    m_syncingExternal = true;
    const std::string external = m_status->ExternalProjectFile;
    TExternalChangeQuestion question(external);
    try {
        ApplyExternalProjectLines(*compiler, LoadStringsFromFile(external), question);
    } catch (const TDeclined&) {
        // The user declined: what was found is not applied.
    } catch (const std::exception&) {
        // An unreadable build project changes nothing; it is read again when it changes.
    }
    m_status->ExternalProjectAge = FileDateOf(external);
    m_syncingExternal = false;
}

void TProject::ApplyExternalProjectLines(const TCompilerDesc& compiler, const TLines& lines,
                                         TExternalChangeQuestion& question) {
    const auto confirm = [&] {
        if (!question.Confirm()) {
            throw TDeclined{};
        }
    };
    std::vector<TComp*> beans;
    for (const auto& node : NodeList(static_cast<int>(TNodeKind::Bean))) {
        if (auto* comp = dynamic_cast<TComp*>(node.get())) {
            beans.push_back(comp);
        }
    }
    std::vector<TUserProgram*> modules;
    for (const auto& node : NodeList(static_cast<int>(TNodeKind::ProgramModule))) {
        if (auto* module = dynamic_cast<TUserProgram*>(node.get())) {
            modules.push_back(module);
        }
    }
    std::vector<bool> beanMarks(beans.size(), false);
    std::vector<bool> moduleMarks(modules.size(), false);
    std::vector<std::string> lastFiles;
    bool lastFilesRead = false;
    const std::string cpuName = m_targetCpu.Bean()->GetDeviceName();
    const std::string cpuEvents = m_targetCpu.Bean()->GetEventModuleName();
    const std::string& lastDir = m_status->GenerationInfo.LastGenProjectDir;

    bool inSection = compiler.ProjectSectionSyntax.empty();
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string& line = lines[index];
        TLineCaptures captures;
        if (index == 0 && !compiler.ProjectFirstLineSyntax.empty() &&
            !MatchLinePattern(line, compiler.ProjectFirstLineSyntax, captures)) {
            return;
        }
        if (!compiler.ProjectSectionSyntax.empty()) {
            captures = {};
            if (MatchLinePattern(line, compiler.ProjectSectionSyntax, captures)) {
                inSection = compiler.ProjectFileSectionName.empty() ||
                            SameText(captures.first, compiler.ProjectFileSectionName);
                continue;
            }
        }
        captures = {};
        if (!inSection || compiler.ProjectFileSyntax.empty() ||
            !MatchLinePattern(line, compiler.ProjectFileSyntax, captures)) {
            continue;
        }
        const std::string& dir = captures.skip;
        const std::string& file = captures.first;
        if (!FileExists(FolderOfEntry(m_status->ProjectDir, dir) + file) &&
            (lastDir.empty() || !FileExists(ResolveStoredPath(lastDir + file)))) {
            continue;
        }
        const std::string name = FileNameNoExt(file);
        const std::string extension = FileExtNoDot(file);
        if (SameText(name, GetName()) || SameText(name, cpuName) ||
            (!cpuEvents.empty() && SameText(name, cpuEvents))) {
            continue;
        }
        // An active bean of that name, or one whose event module it is.
        bool handled = false;
        for (std::size_t i = 0; i < beans.size() && !handled; ++i) {
            if (beans[i]->GetEnabled() && SameText(beans[i]->GetDeviceName(), name)) {
                beanMarks[i] = true;
                handled = true;
            } else if (SameText(beans[i]->GetEventModuleName(), name)) {
                handled = true;
            }
        }
        for (std::size_t i = beans.size(); i-- > 0 && !handled;) {
            if (!beans[i]->GetEnabled() && SameText(beans[i]->GetDeviceName(), name)) {
                confirm();
                beanMarks[i] = true;
                handled = true;
            }
        }
        const int kind = SourceKindOf(compiler, extension);
        for (std::size_t i = 0; i < modules.size() && !handled; ++i) {
            TUserProgram& module = *modules[i];
            const bool kindFits = module.FileKind() == kind ||
                                  (module.FileKind() == ModuleKindCode && kind == ModuleKindHeader);
            if (!SameText(module.GetName(), name) || !kindFits) {
                continue;
            }
            if (!module.IsEnabled()) {
                confirm();
            }
            moduleMarks[i] = true;
            if (!dir.empty()) {
                module.SetDirectory(FolderOfEntry(m_status->ProjectDir, dir));
            }
            handled = true;
        }
        if (!handled && m_targetCpu.Bean()->Generated()) {
            if (!lastFilesRead) {
                lastFiles = GenerationDriver().getGeneratedFiles(*this, 0x7006);
                lastFilesRead = true;
            }
            handled = std::any_of(lastFiles.begin(), lastFiles.end(), [&](const std::string& f) {
                return SameText(FileNameNoExt(f), name);
            });
        }
        if (handled || kind < 0) {
            continue;
        }
        confirm();
        TProgram* added = AddExternalModule(kind == ModuleKindHeader ? "header" : "user");
        if (auto* module = dynamic_cast<TUserProgram*>(added)) {
            module->Setup(kind, name,
                          dir.empty() ? std::string() : FolderOfEntry(m_status->ProjectDir, dir));
            modules.push_back(module);
            moduleMarks.push_back(true);
        }
    }

    // The project may disable what the build project lacks only while both sit where the last
    // generation left them.
    const bool notMoved = lastDir.empty() || SameText(WithTrailingBackslash(lastDir),
                                                      WithTrailingBackslash(m_status->ProjectDir));
    for (std::size_t i = 0; i < beans.size(); ++i) {
        if (beans[i]->GetEnabled() != beanMarks[i] && (beanMarks[i] || notMoved)) {
            confirm();
            EnableDisableBean(*beans[i], beanMarks[i]);
        }
    }
    for (std::size_t i = 0; i < modules.size(); ++i) {
        TUserProgram& module = *modules[i];
        const bool keep = !moduleMarks[i] && (module.FileKind() == ModuleKindHeader || !notMoved);
        if (module.IsEnabled() != moduleMarks[i] && !keep) {
            confirm();
            module.SetEnabled(moduleMarks[i]);
        }
    }
    if (question.Agreed()) {
        Changed("Update project according to external project file");
    }
}

int TProject::AddUserModuleFile(std::string_view fileName, bool disableInOtherConfigurations,
                                std::int32_t& id) {
    const TCompilerDesc* compiler = m_status->Compiler;
    const std::string& codeDir = m_status->EventsDirAbs;
    std::string name(fileName);
    // Each pass either cuts the code folder off or makes the name absolute; an empty code folder
    // is a prefix of every name and cutting it changes nothing, so the name is used uncut.
    for (int pass = 0; pass < 8; ++pass) {
        if (!codeDir.empty() && name.size() >= codeDir.size() &&
            SameText(std::string_view(name).substr(0, codeDir.size()), codeDir)) {
            name.erase(0, codeDir.size());
            continue;
        }
        if (!codeDir.empty() && FileExists(ResolveStoredPath(codeDir + name))) {
            break;
        }
        // A relative name is taken in the project folder: the process's own folder means
        // nothing to the user.
        const bool relative = name.empty() || !IsPathSeparator(name.front());
        const std::string absolute =
            ResolveStoredPath(relative ? WithTrailingBackslash(m_status->ProjectDir) + name : name);
        if (!FileExists(absolute)) {
            return 2;
        }
        if (absolute == name) {
            break;
        }
        name = absolute;
    }
    const int kind = compiler != nullptr ? SourceKindOf(*compiler, FileExtNoDot(name)) : -1;
    if (kind < 0) {
        return 2;
    }
    // A module is that file when its stored folder text and file name spell the name, or when
    // both lead to the same file (modules in the code folder store it absolute).
    const std::string fullName = !codeDir.empty() && FileExists(ResolveStoredPath(codeDir + name))
                                     ? ResolveStoredPath(codeDir + name)
                                     : ResolveStoredPath(name);
    const auto& list = NodeList(static_cast<int>(TNodeKind::ProgramModule));
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        auto* module = dynamic_cast<TUserProgram*>(it->get());
        if (module != nullptr &&
            (SameText(module->GetProgDirText() + module->GetFileName(), name) ||
             ResolveStoredPath(module->GetFullFileName()) == fullName)) {
            module->SetEnabled(true);
            id = module->GetId();
            return 1;
        }
    }
    auto* module = dynamic_cast<TUserProgram*>(
        AddExternalModule(kind == ModuleKindHeader ? "header" : "user"));
    if (module == nullptr) {
        return 2;
    }
    // The folder is the file's own: a name cut from the code folder keeps only its subfolder, and
    // an empty folder would send the module to the compiled-files folder.
    const TSplitFileName parts = SplitFileName(fullName);
    module->Setup(kind, FileNameNoExt(parts.name), parts.directory);
    (void)module->UpdateState();
    id = module->GetId();
    if (disableInOtherConfigurations) {
        for (const auto& node : NodeList(static_cast<int>(TNodeKind::Configuration))) {
            auto* configuration = dynamic_cast<TConfiguration*>(node.get());
            TItemBoolList* states =
                configuration != nullptr && configuration != m_configurations.Active()
                    ? configuration->GetBoolList(static_cast<int>(TNodeKind::ProgramModule))
                    : nullptr;
            if (states == nullptr) {
                continue;
            }
            if (states->IndexOf(id) < 0) {
                states->Add(id, false);
            } else {
                states->SetValue(id, false);
            }
        }
    }
    return 0;
}

} // namespace ds
