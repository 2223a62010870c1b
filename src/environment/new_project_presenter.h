#pragma once
// The lists of the "New project" and "New ..." dialogs (project templates, documents, user
// modules) and the check of the "New Project Template" dialog. A project template is a project
// file "Config\KS\PrjTempl\" + name + ".ks" with a section "Template" and an optional pair of
// icons beside it.

#include <string>
#include <string_view>
#include <vector>

namespace ds {

struct TKS_Sts;

// The text of the entry that stands for "no template".
inline constexpr std::string_view EmptyProjectMarker = "./%empty%\\.";

// One entry of a list: its caption, the text the dialog answers with (a template's file, or an
// extension), its hint, and for a template its two icon files when both exist.
struct TNewItemEntry {
    std::string caption;
    std::string text;
    std::string hint;
    bool hasInfo = false;
    std::string smallIcon;
    std::string largeIcon;
};

// The target compiler's extensions and the project's language for the "User Module" tab.
struct TNewItemContext {
    std::string codeExt;   // kind 1, empty: none
    std::string asmExt;    // kind 2
    std::string headerExt; // kind 0
    std::string language;
    bool headersAllowed = false;
};

// The context of the record's target compiler: its code, assembler and header extensions, its
// language, and whether it keeps header files apart. Without a compiler every extension is empty.
[[nodiscard]] TNewItemContext NewItemContextOf(const TKS_Sts& status);

// Tab 0: "Empty project" first, then each template file of both data roots that has the
// section "Template", by its Description (default: the file name without folder). Tab 1: the
// documents; tab 2: the user modules. Throws "Unknown content" for any other tab.
[[nodiscard]] std::vector<TNewItemEntry> BuildContentList(int tab, const TNewItemContext& context);
// The "User Module" tab is offered only with a code or an assembler extension.
[[nodiscard]] bool OffersUserModules(const TNewItemContext& context);
// The "New Project Template" dialog's OK: empty when both names are given, otherwise the
// message, and focus names the field to focus.
[[nodiscard]] std::string CheckProjectTemplateFields(std::string_view fileName,
                                                     std::string_view templateName,
                                                     std::string& focus);

} // namespace ds
