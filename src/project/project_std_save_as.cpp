// The standard project saved into another folder: the user modules, documentation and generated
// modules it keeps are copied along, the generation information and the absolute folders follow
// the project.

#include "project/project_std.h"

#include "project/documentation.h"
#include "project/i_project_environment.h"
#include "project/program.h"
#include "project/program_options.h"
#include "project/project_internal.h"
#include "project/project_std_internal.h"

#include "items/i_source_editor.h"
#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"

#include <optional>
#include <stdexcept>

namespace ds {

namespace {

// path moved from below oldDir to below newDir; unchanged when it lies elsewhere.
[[nodiscard]] std::string MovedPath(const std::string& path, const std::string& oldDir,
                                    const std::string& newDir) {
    if (oldDir.empty() || !StartsText(oldDir, path)) {
        return path;
    }
    return newDir + path.substr(oldDir.size());
}

} // namespace

bool TProjectStd::SaveAs(std::string_view fileName, bool copy) {
    const TFlagScope copying(m_savingCopy, copy);
    // The save at the end takes the editor's files along into the project that stays open; saved
    // before the copy is taken, they reach the copy too, so both hold the text the user sees.
    if (copy && ProgramOptions().AutosaveWithProject) {
        (void)SourceEditor().SaveModifiedEditorFiles("saving project", false);
    }
    const std::string oldDir = GetProjectDir();
    CopyToDirectory(fileName);
    SetFileName(fileName);
    if (!SameText(oldDir, GetProjectDir())) {
        MoveAbsoluteDirectories(oldDir);
    }
    return Save(true, false);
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
    const std::string editorBefore = SourceEditor().GetDefaultDirectory();
    (void)LoadGenerationInfo();
    if (m_savingCopy) {
        // The project that stays open goes on opening its own files by their bare names.
        SourceEditor().SetDefaultDirectory(editorBefore);
    } else {
        // The editor's file dialogs follow the project into its new folder.
        const std::string editorDir = SourceEditor().GetDefaultDirectory();
        SourceEditor().SetDefaultDirectory(
            editorDir.empty() ? newDir : MovedPath(editorDir, GetProjectDir(), newDir));
    }
    bool copied = CopyUserModules(newDir);
    copied = CopyDocumentation(newDir) || copied;
    copied = CopyGeneratedModules(newDir, FileNameNoExt(SplitFileName(newFileName).name)) || copied;
    // A project never generated has no generation information to move, and without a compiler
    // there is none to write.
    const TKS_Sts& sts = Status();
    if (copied && !sts.GenerationInfo.LastGenEventsDir.empty() && sts.Compiler != nullptr) {
        MoveGenerationInfo(newDir, newFileName);
    }
    SetNeedsGeneration(true);
    SourceEditor().CheckEditorFilesOnDisk(0);
}

bool TProjectStd::CopyUserModules(const std::string& newDir) {
    TKS_Sts& sts = Status();
    bool copied = false;
    const auto& modules = NodeList(11);
    for (auto i = modules.size(); i-- > 0;) {
        auto* module = dynamic_cast<TUserProgram*>(modules[i].get());
        if (module == nullptr) {
            continue;
        }
        const std::string text = module->GetProgDirText();
        const std::string oldDir = module->GetDirectory();
        const std::optional<std::string> target = StoredFolderPath(newDir, text);
        if (!target) {
            continue; // a folder on a drive names none here: there is nothing to copy it to
        }
        const std::string targetDir = AsNativeFolder(*target);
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
                copied = true;
                FollowCopiedFile(oldDir + file, targetDir + file);
                const std::string header = ModuleExt(sts, TModuleKind::Header);
                const std::string headerFile = module->GetName() + "." + header;
                if (module->FileKind() == 1 && !header.empty() && FileExists(oldDir + headerFile)) {
                    if (CopyOwnFile(oldDir + headerFile, targetDir + headerFile)) {
                        FollowCopiedFile(oldDir + headerFile, targetDir + headerFile);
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
    return copied;
}

bool TProjectStd::CopyDocumentation(const std::string& newDir) {
    TKS_Sts& sts = Status();
    bool copied = false;
    const std::string oldBase = sts.DocDirAbs.empty() ? GetProjectDir() : sts.DocDirAbs;
    const std::string newBase =
        AsNativeFolder(StoredFolderPath(newDir, sts.DocDir).value_or(newDir));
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
        const std::optional<std::string> folder = StoredFolderPath(newBase, split.directory);
        if (!folder) {
            continue;
        }
        const std::string target = AsNativeFolder(*folder) + split.name;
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
                copied = true;
                FollowCopiedFile(oldBase + name, target);
            }
        }
        if (keepOld) {
            doc->SetName(oldBase + name);
            NotifyProgramChange(doc);
        }
    }
    return copied;
}

bool TProjectStd::CopyGeneratedModules(const std::string& newDir, const std::string& newName) {
    TKS_Sts& sts = Status();
    const TGenerationInfo& info = sts.GenerationInfo;
    if (info.LastGenEventsDir.empty()) {
        return false;
    }
    // The new code folder is made, after asking, only when a module is to go there; declined,
    // no module is copied.
    std::optional<std::string> newCodeDir;
    const auto codeDirReady = [&] {
        if (!newCodeDir) {
            std::string option = sts.CodeDir;
            std::string absolute;
            const bool declined =
                ProjectEnvironment().EnsureDirectory(newDir, option, true, absolute);
            newCodeDir = declined ? std::string() : absolute;
        }
        return !newCodeDir->empty();
    };
    bool copied = false;
    const auto copyModule = [&](const std::string& oldName, const std::string& name) {
        for (const TModuleKind kind : {TModuleKind::Code, TModuleKind::Header}) {
            const std::string ext = ModuleExt(sts, kind);
            const std::string source = info.LastGenEventsDir + oldName + "." + ext;
            if (ext.empty() || !FileExists(source) || !codeDirReady()) {
                continue;
            }
            const std::string target = *newCodeDir + name + "." + ext;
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
            FollowCopiedFile(source, target);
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
    info.LastGenEventsDir = AsNativeFolder(StoredFolderPath(newDir, sts.CodeDir).value_or(newDir));
    info.LastGenDriversDir = MovedPath(info.LastGenDriversDir, oldDir, newDir);
    info.LastGenCompiledDir = MovedPath(info.LastGenCompiledDir, oldDir, newDir);
    SetFileName(newFileName);
    try {
        SaveGenerationInfo(true);
    } catch (const std::exception& e) {
        sts.ErrorReport().AddGroupMessage(mfError, GetFileName(), e.what());
    }
}

void TProjectStd::FollowCopiedFile(const std::string& source, const std::string& target) {
    if (!m_savingCopy) {
        SourceEditor().RenameFileInEditor(source, target);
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
