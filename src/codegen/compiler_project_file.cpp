#include "codegen/compiler_project_file.h"

#include "codegen/generated_file_ops.h"
#include "codegen/generation_undo.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace ds {

namespace {

[[nodiscard]] bool Matches(std::string_view line, std::string_view pattern,
                           TLineCaptures& captures) {
    captures = {};
    return !pattern.empty() && MatchLinePattern(line, pattern, captures);
}

// The section name of a header line; nullopt for any other line.
[[nodiscard]] std::optional<std::string> SectionOf(const TCompilerDesc& compiler,
                                                   std::string_view line) {
    TLineCaptures captures;
    if (!Matches(line, compiler.ProjectSectionSyntax, captures)) {
        return std::nullopt;
    }
    return captures.first;
}

[[nodiscard]] bool Owned(const TCompilerDesc& compiler, std::string_view section) {
    const std::vector<std::string>& names = compiler.ProjectUpdateSectionName;
    return names.empty() || std::any_of(names.begin(), names.end(), [&](const std::string& name) {
               return SameText(name, section);
           });
}

// Removes the old block of owned sections: from the first owned header up to the header of the
// next section generation does not own. Returns where the generated sections go.
[[nodiscard]] std::size_t ClearOwnedBlock(const TCompilerDesc& compiler, TLines& lines) {
    std::size_t first = 0;
    while (first < lines.size()) {
        const std::optional<std::string> section = SectionOf(compiler, lines[first]);
        if (section && Owned(compiler, *section)) {
            break;
        }
        ++first;
    }
    std::size_t end = first < lines.size() ? first + 1 : first;
    while (end < lines.size()) {
        const std::optional<std::string> section = SectionOf(compiler, lines[end]);
        if (section && !Owned(compiler, *section)) {
            break;
        }
        ++end;
    }
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                lines.begin() + static_cast<std::ptrdiff_t>(end));
    return first;
}

// Without sections the file's source lines go; the generated ones take the place of the first.
[[nodiscard]] std::size_t RemoveSourceLines(const TCompilerDesc& compiler, TLines& lines) {
    std::optional<std::size_t> first;
    TLines kept;
    kept.reserve(lines.size());
    for (std::string& line : lines) {
        TLineCaptures captures;
        if (Matches(line, compiler.ProjectFileSyntax, captures)) {
            first = first.value_or(kept.size());
            continue;
        }
        kept.push_back(std::move(line));
    }
    lines = std::move(kept);
    return first.value_or(lines.size());
}

void RenameProject(const TCompilerDesc& compiler, TLines& lines, std::string_view oldName,
                   std::string_view newName) {
    for (std::string& line : lines) {
        TLineCaptures captures;
        if (!Matches(line, compiler.ProjectRenameProjectSyntax, captures) ||
            captures.first != oldName) {
            continue;
        }
        const std::size_t at = line.find(oldName);
        if (at != std::string::npos) {
            line.replace(at, oldName.size(), newName);
        }
    }
}

void Remember(TKS_Sts& sts, const std::string& file) {
    sts.ExternalProjectFile = ResolveStoredPath(file);
    sts.ExternalProjectAge = FileDateOf(sts.ExternalProjectFile);
}

void Forget(TKS_Sts& sts) {
    sts.ExternalProjectFile.clear();
    sts.ExternalProjectAge = NoFileDate;
}

void RemoveStoredFile(const std::string& name) {
    const std::string native = ResolveStoredPath(name);
    if (RemoveFile(native)) {
        NotePathRemoved(native);
    }
}

[[nodiscard]] bool SameFile(const std::string& a, const std::string& b) {
    const auto first = CanonicalPath(ResolveStoredPath(a));
    return first && first == CanonicalPath(ResolveStoredPath(b));
}

// The generated lines replace the file; with undo its previous content becomes target +
// ".undo": the last generation's copy (under the last project name), else the file in place,
// which may be the user's own before the first generation. Without that copy nothing changes.
void Rewrite(TKS_Sts& sts, const std::string& target, const std::string& lastFile,
             const TLines& generated) {
    const std::string previous = StoredFileExists(lastFile) ? lastFile : target;
    // Copied, not moved: the old file goes only once its successor is in place, so a failed
    // write leaves the user with the old project file.
    if (!KeepUndoCopy(sts, target, previous)) {
        return;
    }
    const bool undoTaken = sts.UndoCodeGeneration && StoredFileExists(previous);
    bool replaced = false;
    if (generated.empty()) {
        RemoveStoredFile(target);
        Forget(sts);
        replaced = true;
    } else if (SaveStringsAsking(generated, target)) {
        Remember(sts, target);
        replaced = true;
    }
    if (undoTaken && replaced && StoredFileExists(lastFile) && !SameFile(lastFile, target)) {
        RemoveStoredFile(lastFile);
    }
}

} // namespace

TLines MergeCompilerProjectLines(const TCompilerDesc& compiler, TLines existing,
                                 const TLines& generated, std::string_view renamedFrom,
                                 std::string_view projectName) {
    const bool sections = !compiler.ProjectSectionSyntax.empty();
    std::size_t insertAt = existing.size();
    if (!sections && !compiler.ProjectFileSyntax.empty()) {
        insertAt = RemoveSourceLines(compiler, existing);
    }
    if (!renamedFrom.empty()) {
        RenameProject(compiler, existing, renamedFrom, projectName);
    }
    bool open = false;
    bool cleared = false;
    const auto insert = [&](const std::string& line) {
        existing.insert(existing.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
        ++insertAt;
    };
    for (const std::string& line : generated) {
        if (!sections) {
            TLineCaptures captures;
            if (Matches(line, compiler.ProjectFileSyntax, captures)) {
                insert(line);
            }
            continue;
        }
        if (const std::optional<std::string> section = SectionOf(compiler, line)) {
            open = Owned(compiler, *section);
            // Only the first owned section clears the old block; a later one, after a section
            // generation does not own, continues where the first left off.
            if (open && !cleared) {
                insertAt = ClearOwnedBlock(compiler, existing);
                cleared = true;
            }
        }
        if (open) {
            insert(line);
        }
    }
    return existing;
}

void WriteCompilerProjectFile(TKS_Sts& sts, const TLines& generated) {
    const TCompilerDesc* const compiler = sts.Compiler;
    if (compiler == nullptr || compiler->Ext(TModuleKind::Project).empty()) {
        return;
    }
    const std::string ext = "." + compiler->Ext(TModuleKind::Project);
    const std::string target = sts.ProjectDir + sts.ProjectName + ext;
    const TGenerationInfo& last = sts.GenerationInfo;
    const std::string lastFile = last.LastGenProjectName.empty()
                                     ? std::string()
                                     : last.LastGenProjectDir + last.LastGenProjectName + ext;
    if (compiler->UpdateProjectFile) {
        std::string existing;
        std::string renamedFrom;
        if (StoredFileExists(lastFile)) {
            existing = lastFile;
            if (last.LastGenProjectName != sts.ProjectName) {
                renamedFrom = last.LastGenProjectName;
            }
        } else if (StoredFileExists(target)) {
            existing = target;
        }
        if (!existing.empty()) {
            // Nothing generated for the file: the user's file stays as it is, and a copy of an
            // older generation would take back another one than the last.
            if (generated.empty()) {
                RemoveStoredFile(target + ".undo");
                return;
            }
            const TLines lines = LoadStringsFromFile(existing);
            // The user's file is kept whole beside itself before anything replaces it; without
            // that copy it is not touched.
            if (!SaveStringsAsking(lines, existing + ".bup")) {
                return;
            }
            if (!KeepUndoCopy(sts, target, existing)) {
                return;
            }
            const TLines merged = MergeCompilerProjectLines(*compiler, lines, generated,
                                                            renamedFrom, sts.ProjectName);
            if (SaveStringsAsking(merged, target)) {
                Remember(sts, target);
            }
            return;
        }
    }
    Rewrite(sts, target, lastFile, generated);
}

} // namespace ds
