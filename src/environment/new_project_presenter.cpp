/*
 * Builds the entry lists of the dialogs for new projects and new files, and checks the fields of a
 * new project template. NewItemContextOf reduces the status record to a few extensions and flags,
 * from which OffersUserModules and the module tab of BuildContentList work without touching the
 * compiler description. Project templates are instead read from the data files on each call, so
 * that list follows what is on disk at that moment.
 */
#include "environment/new_project_presenter.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/sectioned_text.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"

#include <exception>
#include <optional>
#include <stdexcept>

namespace ds {

TNewItemContext NewItemContextOf(const TKS_Sts& status) {
    TNewItemContext context;
    if (status.Compiler == nullptr) {
        return context;
    }
    context.codeExt = GetCompilerFileExt(status, static_cast<int>(TModuleKind::Code));
    context.asmExt = GetCompilerFileExt(status, static_cast<int>(TModuleKind::Asembl));
    context.headerExt = GetCompilerFileExt(status, static_cast<int>(TModuleKind::Header));
    context.language = status.Compiler->Language;
    context.headersAllowed = status.Compiler->HeaderAlone;
    return context;
}

bool OffersUserModules(const TNewItemContext& context) {
    return !context.codeExt.empty() || !context.asmExt.empty();
}

// Cuts at the last dot, so "a.b.ks" becomes "a.b".
static std::string WithoutTemplateExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// Accepts both slash kinds, because the last of either one ends the folder part.
static std::string AfterFolder(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

static std::vector<TNewItemEntry> ProjectTemplates() {
    std::vector<TNewItemEntry> entries;
    TDataFiles& files = DataFiles();
    const std::string pattern = std::string(ProjectTemplateFolder) + "*.ks";
    for (const std::string& file : files.FindDataFiles(pattern, 0, true)) {
        std::optional<std::vector<std::string>> lines;
        try {
            lines = files.LoadDataFile(file);
        } catch (const std::exception&) {
            continue; // an unreadable template is not offered
        }
        int cursor = 0;
        // A file without a "Template" section is skipped; a found section leaves the cursor where
        // the field reads below begin.
        if (!lines || !FindSection(*lines, cursor, "Template")) {
            continue;
        }
        TNewItemEntry entry;
        const int start = cursor;
        entry.caption = ReadStrField(*lines, cursor, "Description", AfterFolder(file));
        // Back to the section's start, so that Hint is found whether it stands before or after
        // Description.
        cursor = start;
        entry.hint = ReadTextField(*lines, cursor, "Hint", "");
        entry.text = file;
        entry.hasInfo = true;
        const std::string icon =
            std::string(ProjectTemplateFolder) + WithoutTemplateExtension(AfterFolder(file));
        // Icons are used only in pairs: a list with one size missing would show no picture.
        if (files.FindDataRoot(icon + "16.bmp") && files.FindDataRoot(icon + "32.bmp")) {
            entry.smallIcon = icon + "16.bmp";
            entry.largeIcon = icon + "32.bmp";
        }
        entries.push_back(std::move(entry));
    }
    // Put in front after the loop, so the empty project leads the list even when no template was
    // found.
    entries.insert(entries.begin(),
                   {"Empty project", std::string(EmptyProjectMarker), "", false, "", ""});
    return entries;
}

static TNewItemEntry Plain(std::string caption, std::string text) {
    TNewItemEntry entry;
    entry.caption = std::move(caption);
    entry.text = std::move(text);
    return entry;
}

std::vector<TNewItemEntry> BuildContentList(int tab, const TNewItemContext& context) {
    switch (tab) {
    case 0:
        return ProjectTemplates();
    case 1:
        return {Plain("HTML document", "html"), Plain("Text document", "txt")};
    case 2: {
        std::vector<TNewItemEntry> entries;
        if (!context.codeExt.empty()) {
            // For an assembler project the code extension itself belongs to the assembler module,
            // so one entry is made from it and asmExt is not looked at. With another language,
            // codeExt "c" and asmExt "asm" give two entries, high level code first.
            if (!SameText(context.language, "ASM")) {
                entries.push_back(Plain("Module in high level code (*." + context.codeExt + ")",
                                        context.codeExt));
                if (!context.asmExt.empty()) {
                    entries.push_back(
                        Plain("Module in assembler (*." + context.asmExt + ")", context.asmExt));
                }
            } else {
                entries.push_back(
                    Plain("Module in assembler (*." + context.codeExt + ")", context.codeExt));
            }
        }
        // Independent of the language: the header entry needs both the compiler's flag and an
        // extension.
        if (context.headersAllowed && !context.headerExt.empty()) {
            entries.push_back(
                Plain("Header file (*." + context.headerExt + ")", context.headerExt));
        }
        return entries;
    }
    default:
        throw std::runtime_error("Unknown content");
    }
}

std::string CheckProjectTemplateFields(std::string_view fileName, std::string_view templateName,
                                       std::string& focus) {
    // The file name is checked first, so with both fields empty the message and the focus concern
    // that one.
    if (fileName.empty()) {
        focus = "PrjFileName";
        return "There are no value in the field \"Project File Name\".";
    }
    if (templateName.empty()) {
        focus = "PrjTemplName";
        return "There are no value in the field \"Project Template Name\".";
    }
    focus.clear();
    return {};
}

} // namespace ds
