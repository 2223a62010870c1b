// The standard project's file-level services: user modules and documentation added by the user,
// event modules kept in step with the beans, and the copy of the project's own files when it is
// saved into another folder.

#include "project/project_std.h"

#include "project/bean.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/documentation.h"
#include "project/i_cpu_bean.h"
#include "project/i_generation_driver.h"
#include "project/i_project_windows.h"
#include "project/program.h"

#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/symbol_list.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view CrLf = "\r\n";

[[nodiscard]] bool IsAbsoluteName(std::string_view name) {
    return (!name.empty() && IsPathSeparator(name.front())) || (name.size() > 1 && name[1] == ':');
}

// path moved from below oldDir to below newDir; unchanged when it lies elsewhere.
[[nodiscard]] std::string MovedPath(const std::string& path, const std::string& oldDir,
                                    const std::string& newDir) {
    if (oldDir.empty() || !StartsText(oldDir, path)) {
        return path;
    }
    return newDir + path.substr(oldDir.size());
}

// A folder below a native base uses the native separator throughout.
[[nodiscard]] std::string NativeDir(std::string dir) {
    if (!dir.empty() && dir.front() == '/') {
        std::replace(dir.begin(), dir.end(), '\\', '/');
    }
    return dir;
}

[[nodiscard]] std::string ModuleExt(const TKS_Sts& sts, TModuleKind kind) {
    return sts.Compiler != nullptr ? sts.Compiler->Ext(kind) : std::string();
}

void SetDirectoryText(TUserProgram& module, std::string_view text) {
    if (TInspItem* item = module.Items().FindBySymbol("ProgDir")) {
        item->setText(text);
    }
}

void AddOnce(std::vector<std::string>& names, const std::string& name) {
    if (name.empty()) {
        return;
    }
    const bool known = std::any_of(names.begin(), names.end(),
                                   [&](const std::string& n) { return SameText(n, name); });
    if (!known) {
        names.push_back(name);
    }
}

[[nodiscard]] bool UsesEvents(const TComp* comp) {
    const auto* bean = dynamic_cast<const TBean*>(comp);
    return bean != nullptr && bean->HasUsedEvents(false);
}

struct TDocType {
    std::string_view description;
    std::string_view ext;
};
constexpr std::array<TDocType, 3> DocTypes = {{{"text documentation file", "txt"},
                                               {"HTML documentation file", "html"},
                                               {"documentation file", "txt"}}};
constexpr std::string_view AnyDocumentFilter =
    "Text file (*.txt)|*.txt|HTML document (*.html)|*.html;*.htm|PDF file (*.pdf)|*.pdf|Rich "
    "Text File (*.rtf)|*.rtf|Document (*.doc)|*.doc|Any file (*.*)|*.*";

// 1 create the file, 0 use it as it is, -1 the user cancelled.
[[nodiscard]] int AskAboutFile(std::string_view what, const std::string& file, bool create) {
    if (FileExists(file)) {
        if (!create) {
            return 0;
        }
        const int answer =
            ShowMessageBox(YNC_CNFRM, std::string(what) + " already exists on the disk: \"" + file +
                                          "\". Do you want to delete it and "
                                          "create a new one?");
        return answer == ModalYes ? 1 : answer == ModalNo ? 0 : -1;
    }
    if (create) {
        return 1;
    }
    const int answer =
        ShowMessageBox(YNC_CNFRM, std::string(what) + " does not exist on the disk: \"" + file +
                                      "\". Do you want to create it?");
    return answer == ModalYes ? 1 : answer == ModalNo ? 0 : -1;
}

} // namespace

// --- event modules -------------------------------------------------------------------------

std::vector<std::string> TProjectStd::CollectEventModuleNames() const {
    std::vector<std::string> names;
    bool anyEventNames = false;
    for (TComp* comp : BeanWalk(true)) {
        if (UsesEvents(comp)) {
            AddOnce(names, comp->GetEventModuleName());
        }
        if (const auto* bean = dynamic_cast<const TBean*>(comp);
            bean != nullptr && !bean->GetEventNameItems().empty()) {
            anyEventNames = true;
        }
    }
    if (TComp* cpu = TargetCpuBean();
        cpu != nullptr && (UsesEvents(cpu) || (Status().GenerateISRs && anyEventNames))) {
        AddOnce(names, cpu->GetEventModuleName());
    }
    return names;
}

void TProjectStd::SyncEventModules() {
    if (Loading() || Clearing() || Status().ClearingProject) {
        return;
    }
    std::vector<std::string> names = CollectEventModuleNames();
    const auto& modules = NodeList(11);
    for (auto i = modules.size(); i-- > 0;) {
        auto* module = dynamic_cast<TEventProgram*>(modules[i].get());
        if (module == nullptr) {
            continue;
        }
        const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
            return SameText(n, module->GetName());
        });
        if (found != names.end()) {
            names.erase(found);
            module->SetEnabled(true);
        } else if (module->ModuleFileExists(false)) {
            // The user may have written code into it: it stays, out of the generation.
            module->SetEnabled(false);
        } else {
            (void)DeleteAndFree(module);
        }
    }
    for (auto i = names.size(); i-- > 0;) {
        std::unique_ptr<TProgram> module = CreateProgramOfType("event", &Status());
        if (module == nullptr) {
            return;
        }
        module->SetName(names[i]);
        AddNode(std::move(module));
    }
}

// --- user modules and documentation ---------------------------------------------------------

TProgram* TProjectStd::AddUserModule(int fileKind, bool create) {
    if (TargetCpuBean() == nullptr) {
        return nullptr;
    }
    TKS_Sts& sts = Status();
    const std::string ext = ModuleExt(sts, static_cast<TModuleKind>(fileKind));
    TFileDialogRequest request;
    request.purpose = "ExtPrg@";
    request.title = create ? "Save new user module as" : "Select existing user module";
    request.defaultExtension = ext;
    request.filter = "User Module (*." + ext + ")|*." + ext;
    request.baseDirectory = sts.EventsDirAbs;
    request.startDirectory = sts.EventsDirAbs;
    const std::string file =
        create ? Shell().ExecuteSaveDialog(request) : Shell().ExecuteOpenDialog(request);
    if (file.empty()) {
        return nullptr;
    }
    const int make = AskAboutFile("Module", file, create);
    if (make < 0) {
        return nullptr;
    }
    const TSplitFileName split = SplitFileName(file);
    std::string dirText = split.directory;
    if (StartsText(GetProjectDir(), split.directory) &&
        ShowMessageBox(YN_CNFRM,
                       "Do you want to use relative path to the module?" + std::string(CrLf) +
                           "(Absolute path allows to share files between projects;" +
                           std::string(CrLf) +
                           "external modules with relative path will be copied if project is "
                           "save-as to new directory)") == ModalYes) {
        dirText = split.directory.substr(GetProjectDir().size());
    }
    auto* module =
        dynamic_cast<TUserProgram*>(AddExternalModule(fileKind == 0 ? "header" : "user"));
    if (module == nullptr) {
        return nullptr;
    }
    module->Setup(fileKind, FileNameNoExt(split.name), {});
    SetDirectoryText(*module, dirText);
    NotifyProgramsChanged(module);
    if (make == 1) {
        std::vector<std::string> header;
        const std::vector<std::string> lines =
            ExpandModuleDescription(ext, FileNameNoExt(split.name), fileKind == 1, header);
        const std::string headerExt = ModuleExt(sts, TModuleKind::Header);
        const std::string headerFile =
            split.directory + FileNameNoExt(split.name) + "." + headerExt;
        if (!header.empty() && !SaveStringsWithRetry(header, headerFile, false, true)) {
            sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                              "Cannot create file \"" + headerFile + "\"");
        }
        if (!SaveStringsWithRetry(lines, file, false, true)) {
            sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                              "Cannot create file \"" + file + "\"");
        }
    }
    (void)module->UpdateState();
    module->Open();
    InspectorWindow().Refresh();
    return module;
}

namespace {

// Fresh symbol and list tables for the template runs of a new file, detached again whatever
// happens, so the runs leave no trace in the tables of the project.
class TFreshTemplateTables final {
public:
    explicit TFreshTemplateTables(TMacroProcessor& mp) : m_mp(mp) {
        m_symbols.SetSorted(true);
        mp.SetPrgDefines(&m_symbols);
        mp.SetPrgLists(&m_lists);
    }
    ~TFreshTemplateTables() { m_mp.ClearCurrentLists(); }
    TFreshTemplateTables(const TFreshTemplateTables&) = delete;
    TFreshTemplateTables& operator=(const TFreshTemplateTables&) = delete;

private:
    TMacroProcessor& m_mp;
    TSymbolList m_symbols;
    TListTable m_lists;
};

} // namespace

std::vector<std::string> TProjectStd::ExpandModuleDescription(std::string_view ext,
                                                              std::string_view moduleName,
                                                              bool withHeader,
                                                              std::vector<std::string>& header) {
    header.clear();
    std::vector<std::string> lines;
    TKS_Sts& sts = Status();
    TMacroProcessor* const mp = sts.MacroProcessor.get();
    if (mp == nullptr) {
        return lines;
    }
    std::string description;
    if (sts.Compiler != nullptr) {
        description = "Config\\Compiler\\" + sts.Compiler->Name + "_" + std::string(ext) + ".prog";
    }
    if (description.empty() || !DataFiles().DataFileExistsInRoots(description)) {
        description = "Config\\Compiler\\_default_" + std::string(ext) + ".prog";
        if (!DataFiles().DataFileExistsInRoots(description)) {
            return lines;
        }
    }
    const TFreshTemplateTables tables(*mp);
    UpdateGlobalSymbols(true);
    if (ICpuBean* const cpu = TargetCpu()) {
        cpu->UpdateToolProperties();
    }
    // The main module's run only leaves its symbols behind for the description.
    mp->Define("ModuleName", "main");
    std::vector<std::string> dropped;
    (void)GenerationDriver().RunTemplate(*this, "Drivers\\main.src", dropped, nullptr);
    mp->ResetTables();
    mp->Define("ModuleName", moduleName);
    const bool headerWanted = withHeader && !ModuleExt(sts, TModuleKind::Header).empty();
    if (!GenerationDriver().RunTemplate(*this, description, lines,
                                        headerWanted ? &header : nullptr)) {
        lines.clear();
        header.clear();
    }
    return lines;
}

std::vector<std::string> TProjectStd::ExpandDocumentTemplate(std::string_view ext,
                                                             std::string_view file) {
    const std::string templateName = "Config\\KS\\doc." + std::string(ext) + ".tmplt";
    std::vector<std::string> lines;
    TMacroProcessor* const mp = Status().MacroProcessor.get();
    if (mp == nullptr || !DataFiles().DataFileExistsInRoots(templateName)) {
        return lines;
    }
    const TFreshTemplateTables tables(*mp);
    UpdateGlobalSymbols(true);
    mp->Define("ModuleName", file);
    if (!GenerationDriver().RunTemplate(*this, templateName, lines, nullptr)) {
        lines.clear();
    }
    return lines;
}

TDocumentation* TProjectStd::AddDocumentation(bool create, int docType) {
    if (docType < 0 || docType >= static_cast<int>(DocTypes.size()) || (create && docType == 2)) {
        throw std::runtime_error("Error in documentation type");
    }
    TKS_Sts& sts = Status();
    const std::string base = sts.DocDirAbs.empty() ? GetProjectDir() : sts.DocDirAbs;
    const TDocType& type = DocTypes[static_cast<std::size_t>(docType)];
    std::string ext(type.ext);
    if (docType == 0 && !ModuleExt(sts, TModuleKind::TextDoc).empty()) {
        ext = ModuleExt(sts, TModuleKind::TextDoc);
    }
    TFileDialogRequest request;
    request.purpose = "DOC@";
    request.defaultExtension = ext;
    request.filter = std::string(type.description) + " (*." + ext + ")|*." + ext;
    request.baseDirectory = base;
    request.startDirectory = base;
    if (create) {
        request.title = "Save new " + std::string(type.description) + " as";
    } else {
        request.title = "Select " + std::string(type.description);
        if (docType == 2) {
            request.filter = AnyDocumentFilter;
        }
    }
    const std::string file =
        create ? Shell().ExecuteSaveDialog(request) : Shell().ExecuteOpenDialog(request);
    if (file.empty()) {
        return nullptr;
    }
    const int make = AskAboutFile("Documentation file", file, create);
    if (make < 0) {
        return nullptr;
    }
    const std::string name = StartsText(base, file) ? file.substr(base.size()) : file;
    if (make == 1 && !SaveStringsWithRetry(ExpandDocumentTemplate(ext, file), file, false, true)) {
        sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                          "Cannot create file \"" + file + "\"");
    }
    if (auto* existing = dynamic_cast<TDocumentation*>(FindNodeByName(name, NodeListMask(15), 1))) {
        if (ProjectTree() != nullptr) {
            (void)ProjectTree()->SelectNode(*existing);
        }
        return existing;
    }
    auto doc = std::make_unique<TDocumentation>(&sts);
    doc->SetName(name);
    auto* added = dynamic_cast<TDocumentation*>(AddNode(std::move(doc)));
    Changed("Add documentation to the project " + file);
    return added;
}

// --- generated sources ------------------------------------------------------------------------

namespace {

// Whether the project is generated for this folder; otherwise the user may start a generation.
[[nodiscard]] bool GeneratedHere(const TComp& cpu, const TKS_Sts& sts, std::string_view dir) {
    std::string_view question;
    if (!cpu.Generated()) {
        question = "Project is not generated yet. Do you want to generate code now?";
    } else if (!SameText(sts.GenerationInfo.LastGenProjectDir, dir)) {
        question = "Project sources are not updated. Do you want to generate code now?";
    } else {
        return true;
    }
    if (ShowMessageBox(YN_CNFRM, question) == ModalYes) {
        Shell().GenerateCode();
    }
    return false;
}

// The file with the extension of the kind in place of its own.
[[nodiscard]] std::string WithKindExt(const std::string& file, const std::string& ext) {
    const TSplitFileName split = SplitFileName(file);
    return split.directory + FileNameNoExt(split.name) + "." + ext;
}

} // namespace

bool TProjectStd::OpenGeneratedFiles(int kind) {
    TComp* cpu = TargetCpuBean();
    if (cpu == nullptr) {
        ShowProgramMessage(ERROR, 4);
        return false;
    }
    const TKS_Sts& sts = Status();
    if (!GeneratedHere(*cpu, sts, GetProjectDir())) {
        return false;
    }
    bool opened = cpu->OpenGeneratedModule(false, kind == 1, kind, false, true);
    TComp* comp = nullptr;
    while (NextEnabledBean(comp)) {
        if (comp->Generated()) {
            opened = comp->OpenGeneratedModule(false, kind == 1, kind, false, true) || opened;
        }
    }
    const std::string ext = ModuleExt(sts, static_cast<TModuleKind>(kind));
    const std::string codeDir = sts.GenerationInfo.LastGenEventsDir;
    for (const std::string& entry : GenerationDriver().getGeneratedFiles(*this, 0x3000)) {
        const std::string recorded = IsAbsoluteName(entry) ? entry : codeDir + entry;
        const std::string file = kind == 1 ? recorded : WithKindExt(recorded, ext);
        if ((kind == 1 && !LastGenerationFailed()) || FileExists(file)) {
            opened = SourceEditor().OpenFileInEditor(file) || opened;
        }
    }
    return opened;
}

bool TProjectStd::OpenMainAndEventModules(int kind, bool editorFlag) {
    TComp* cpu = TargetCpuBean();
    if (cpu == nullptr) {
        ShowProgramMessage(ERROR, 4);
        return false;
    }
    const TKS_Sts& sts = Status();
    const std::string ext = ModuleExt(sts, static_cast<TModuleKind>(kind));
    const std::string codeExt = ModuleExt(sts, TModuleKind::Code);
    const std::string& codeDir = sts.EventsDirAbs;
    const std::string& lastDir = sts.GenerationInfo.LastGenEventsDir;
    bool opened = false;
    bool told = false;
    for (const auto& node : NodeList(11)) {
        const auto* module = dynamic_cast<const TEventProgram*>(node.get());
        if (module == nullptr) {
            continue;
        }
        const std::string file = codeDir + module->GetName() + "." + ext;
        if (FileExists(file)) {
            opened = SourceEditor().OpenInEditor(file, -1, false) || opened;
        } else if (!told && cpu->Generated() && !lastDir.empty() &&
                   FileExists(lastDir + module->GetName() + "." + codeExt)) {
            ShowMessageBox(INFO, "Project was saved under new name. Start code generation to "
                                 "create new event module(s).");
            told = true;
        }
    }
    if (FileExists(codeDir + GetName() + "." + ext)) {
        opened = SourceEditor().OpenInEditor(codeDir + GetName(), -1, editorFlag) || opened;
    } else if (!told && !lastDir.empty() &&
               FileExists(lastDir + sts.GenerationInfo.LastGenProjectName + "." + codeExt)) {
        ShowMessageBox(INFO, "Project was saved under new name. Start code generation to create "
                             "new main module.");
        told = true;
    }
    if (!opened && !cpu->Generated() &&
        ShowMessageBox(YN_CNFRM, "Main module (and optionally event modules) will be created "
                                 "automatically during first code generation. Do you want to "
                                 "generate code now?") == ModalYes) {
        Shell().GenerateCode();
    }
    return opened;
}

// --- copying for "save as" -------------------------------------------------------------------

namespace {

// Copies one of the project's own files; false (and the target left alone) when the source is
// missing or the copy fails. An existing target is kept: it may be the user's newer work.
[[nodiscard]] bool CopyOwnFile(const std::string& source, const std::string& target) {
    if (FileExists(target)) {
        return true;
    }
    if (!FileExists(source)) {
        return false;
    }
    try {
        MakeDirectories(ParentDirectory(target));
    } catch (const std::exception&) {
        return false;
    }
    return CopyFileTo(source, target);
}

} // namespace

void TProjectStd::CopyToDirectory(std::string_view newFileName) {
    const std::string newDir = WithTrailingBackslash(SplitFileName(newFileName).directory);
    if (SameText(newDir, GetProjectDir())) {
        return;
    }
    (void)LoadGenerationInfo();
    // The editor's file dialogs follow the project into its new folder.
    const std::string editorDir = SourceEditor().GetDefaultDirectory();
    SourceEditor().SetDefaultDirectory(
        editorDir.empty() ? newDir : MovedPath(editorDir, GetProjectDir(), newDir));
    CopyUserModules(newDir);
    CopyDocumentation(newDir);
    if (CopyGeneratedModules(newDir, FileNameNoExt(SplitFileName(newFileName).name))) {
        MoveGenerationInfo(newDir, newFileName);
    }
    SetNeedsGeneration(true);
    SourceEditor().CheckEditorFilesOnDisk(0);
}

void TProjectStd::CopyUserModules(const std::string& newDir) {
    TKS_Sts& sts = Status();
    const auto& modules = NodeList(11);
    for (auto i = modules.size(); i-- > 0;) {
        auto* module = dynamic_cast<TUserProgram*>(modules[i].get());
        if (module == nullptr) {
            continue;
        }
        const std::string text = module->GetProgDirText();
        const std::string oldDir = module->GetDirectory();
        const std::string targetDir = NativeDir(ExpandRelativePath(newDir, text, false));
        const std::string file = module->GetFileName();
        if (SameText(targetDir, oldDir) || FileExists(targetDir + file)) {
            continue;
        }
        bool keepOld = true;
        if (ShowMessageBox(YN_CNFRM, "Do you want to copy external module \"" + text + file +
                                         "\" into new project directory?") == ModalYes) {
            keepOld = !CopyOwnFile(oldDir + file, targetDir + file);
            if (keepOld) {
                // Pointing the module at a file that is not there would lose the user's code at
                // the next build: it stays where its file is.
                sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                                  "Cannot copy file \"" + oldDir + file +
                                                      "\" to \"" + targetDir + file + "\"");
            } else {
                SourceEditor().RenameFileInEditor(oldDir + file, targetDir + file);
                const std::string header = ModuleExt(sts, TModuleKind::Header);
                const std::string headerFile = module->GetName() + "." + header;
                if (module->FileKind() == 1 && !header.empty() && FileExists(oldDir + headerFile)) {
                    if (CopyOwnFile(oldDir + headerFile, targetDir + headerFile)) {
                        SourceEditor().RenameFileInEditor(oldDir + headerFile,
                                                          targetDir + headerFile);
                    } else {
                        sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                                          "Cannot copy file \"" + oldDir +
                                                              headerFile + "\" to \"" + targetDir +
                                                              headerFile + "\"");
                    }
                }
            }
        }
        if (keepOld) {
            SetDirectoryText(*module, oldDir);
            NotifyProgramsChanged(module);
        }
    }
}

void TProjectStd::CopyDocumentation(const std::string& newDir) {
    TKS_Sts& sts = Status();
    const std::string oldBase = sts.DocDirAbs.empty() ? GetProjectDir() : sts.DocDirAbs;
    const std::string newBase = NativeDir(ExpandRelativePath(newDir, sts.DocDir, false));
    const auto& docs = NodeList(15);
    for (auto i = docs.size(); i-- > 0;) {
        auto* doc = dynamic_cast<TDocumentation*>(docs[i].get());
        if (doc == nullptr) {
            continue;
        }
        const std::string name = doc->GetName();
        if (IsAbsoluteName(name)) {
            continue;
        }
        const TSplitFileName split = SplitFileName(name);
        const std::string target =
            NativeDir(ExpandRelativePath(newBase, split.directory, false)) + split.name;
        if (FileExists(target)) {
            continue;
        }
        bool keepOld = true;
        if (ShowMessageBox(YN_CNFRM, "Do you want to copy documentation file \"" + name +
                                         "\" into new project directory ?") == ModalYes) {
            keepOld = !CopyOwnFile(oldBase + name, target);
            if (keepOld) {
                sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                                  "Cannot copy file \"" + oldBase + name +
                                                      "\" to \"" + target + "\"");
            } else {
                SourceEditor().RenameFileInEditor(oldBase + name, target);
            }
        }
        if (keepOld) {
            doc->SetName(oldBase + name);
            NotifyProgramChange(doc);
        }
    }
}

bool TProjectStd::CopyGeneratedModules(const std::string& newDir, const std::string& newName) {
    TKS_Sts& sts = Status();
    const TGenerationInfo& info = sts.GenerationInfo;
    if (info.LastGenEventsDir.empty()) {
        return false;
    }
    const std::string newCodeDir = NativeDir(ExpandRelativePath(newDir, sts.CodeDir, false));
    bool copied = false;
    const auto copyModule = [&](const std::string& oldName, const std::string& name) {
        for (const TModuleKind kind : {TModuleKind::Code, TModuleKind::Header}) {
            const std::string ext = ModuleExt(sts, kind);
            const std::string source = info.LastGenEventsDir + oldName + "." + ext;
            if (ext.empty() || !FileExists(source)) {
                continue;
            }
            const std::string target = newCodeDir + name + "." + ext;
            if (FileExists(target) &&
                ShowMessageBox(0x302, "File already exists: \"" + target + "\"." +
                                          std::string(CrLf) + "Do you want to overwrite it?") !=
                    ModalYes) {
                continue;
            }
            TLines lines = LoadStringsFromFile(source);
            if (!SameText(oldName, name)) {
                (void)ReplaceIdentifierInLines(lines, oldName, name, sts.Compiler, 0);
            }
            if (!SaveStringsWithRetry(lines, target, false, true)) {
                sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                                  "Cannot copy file \"" + source + "\" to \"" +
                                                      target + "\"");
                continue;
            }
            SourceEditor().RenameFileInEditor(source, target);
            copied = true;
        }
    };
    if (!info.LastGenProjectName.empty()) {
        copyModule(info.LastGenProjectName, newName);
    }
    for (const auto& node : NodeList(11)) {
        if (const auto* module = dynamic_cast<const TEventProgram*>(node.get())) {
            copyModule(module->GetName(), module->GetName());
        }
    }
    return copied;
}

void TProjectStd::MoveGenerationInfo(const std::string& newDir, std::string_view newFileName) {
    TKS_Sts& sts = Status();
    TGenerationInfo& info = sts.GenerationInfo;
    const std::string oldDir = info.LastGenProjectDir;
    info.LastGenProjectDir = newDir;
    info.LastGenEventsDir = NativeDir(ExpandRelativePath(newDir, sts.CodeDir, false));
    info.LastGenDriversDir = MovedPath(info.LastGenDriversDir, oldDir, newDir);
    info.LastGenCompiledDir = MovedPath(info.LastGenCompiledDir, oldDir, newDir);
    SetFileName(newFileName);
    try {
        SaveGenerationInfo(true);
    } catch (const std::exception& e) {
        sts.ErrorReport().AddGroupMessage(mfError, GetFileName(), e.what());
    }
}

void TProjectStd::MoveAbsoluteDirectories(const std::string& oldDir) {
    TKS_Sts& sts = Status();
    const std::string newDir = GetProjectDir();
    for (std::string* dir : {&sts.DriversDirAbs, &sts.EventsDirAbs, &sts.DocDirAbs,
                             &sts.BinaryDirAbs, &sts.FpgaDirAbs, &sts.TempDirAbs}) {
        *dir = MovedPath(*dir, oldDir, newDir);
    }
    sts.PrevProjectDir = oldDir;
}

} // namespace ds
