// The standard project's user modules and documentation added by the user, each made from the
// compiler's module description or a document template when the user asks for a new file.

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
#include "foundation/error_display_suspension.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "platform/file_system.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

#include "project/project_std_internal.h"

namespace ds {

namespace {

// Both members are views of string literals, which live as long as the program, so the table owns
// no text.
struct TDocType {
    std::string_view description;
    std::string_view ext;
};
// The position is the docType of AddDocumentation: 0 text, 1 HTML, 2 any existing document. The
// order must not change without the tests for 0 and 2 there.
constexpr std::array<TDocType, 3> DocTypes = {{{"text documentation file", "txt"},
                                               {"HTML documentation file", "html"},
                                               {"documentation file", "txt"}}};
// Pairs of label and mask separated by "|"; a ";" inside a mask joins several extensions. It
// replaces the one-extension filter when an existing document of type 2 is selected.
constexpr std::string_view AnyDocumentFilter =
    "Text file (*.txt)|*.txt|HTML document (*.html)|*.html;*.htm|PDF file (*.pdf)|*.pdf|Rich "
    "Text File (*.rtf)|*.rtf|Document (*.doc)|*.doc|Any file (*.*)|*.*";

// 1 create the file, 0 use it as it is, -1 the user cancelled.
[[nodiscard]] int AskAboutFile(std::string_view what, const std::string& file, bool create) {
    // The user is asked only when the disk contradicts the request: a new file that already
    // exists, or an existing file that is missing. In the two plain cases the answer follows from
    // create alone.
    if (FileExists(file)) {
        if (!create) {
            return 0;
        }
        const int answer =
            ShowMessageBox(YNC_CNFRM, std::string(what) + " already exists on the disk: \"" + file +
                                          "\". Do you want to delete it and "
                                          "create a new one?");
        // Nothing is deleted here. The answer 1 only makes the caller write the file anew, and any
        // button other than Yes and No counts as cancelled.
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

// --- user modules and documentation ---------------------------------------------------------

TProgram* TProjectStd::AddUserModule(int fileKind, bool create) {
    // Without a target CPU no module is added, and the caller gets nullptr without a message.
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
    // Asked before the project is touched, so that cancelling leaves neither a node nor a file
    // behind.
    const int make = AskAboutFile("Module", file, create);
    if (make < 0) {
        return nullptr;
    }
    const TSplitFileName split = SplitFileName(file);
    std::string dirText = split.directory;
    // The question is put only for a file at or below the project folder, since only there can the
    // path be shortened. Otherwise the absolute folder is kept.
    if (StartsText(GetProjectDir(), split.directory) &&
        ShowMessageBox(YN_CNFRM,
                       "Do you want to use relative path to the module?" + std::string(CrLf) +
                           "(Absolute path allows to share files between projects;" +
                           std::string(CrLf) +
                           "external modules with relative path will be copied if project is "
                           "save-as to new directory)") == ModalYes) {
        // With the project in "C:\P\" a module in "C:\P\Src\" is stored as "Src\", and one
        // directly in the project folder as an empty text.
        dirText = split.directory.substr(GetProjectDir().size());
    }
    auto* module =
        dynamic_cast<TUserProgram*>(AddExternalModule(fileKind == 0 ? "header" : "user"));
    // The node has to exist before anything is written, so a refused module leaves no new file on
    // the disk.
    if (module == nullptr) {
        return nullptr;
    }
    module->Setup(fileKind, FileNameNoExt(split.name), {});
    SetDirectoryText(*module, dirText);
    NotifyProgramsChanged(module);
    if (make == 1) {
        std::vector<std::string> header;
        // Only file kind 1 asks for a header as well. The header lines come back through the last
        // argument and stay empty when there are none.
        const std::vector<std::string> lines =
            ExpandModuleDescription(ext, FileNameNoExt(split.name), fileKind == 1, header);
        const std::string headerExt = ModuleExt(sts, TModuleKind::Header);
        const std::string headerFile =
            split.directory + FileNameNoExt(split.name) + "." + headerExt;
        // A file that cannot be written is reported, but the module stays in the project and the
        // other file is still tried.
        if (!header.empty() && !SaveStringsWithRetry(header, headerFile, false, true)) {
            sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                              "Cannot create file \"" + headerFile + "\"");
        }
        // When no description was found the list is empty, and it is still passed on to be saved
        // under the chosen name.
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
    // The processor is given the addresses of the two members, so this object must outlive every
    // template run that uses them.
    explicit TFreshTemplateTables(TMacroProcessor& mp) : m_mp(mp) {
        m_symbols.SetSorted(true);
        mp.SetPrgDefines(&m_symbols);
        mp.SetPrgLists(&m_lists);
    }
    // The body of a destructor runs before the members are destroyed, so the processor drops the
    // tables while they still exist.
    ~TFreshTemplateTables() { m_mp.ClearCurrentLists(); }
    // A copy would have tables the processor does not know, and its destructor would detach those
    // of the original too early.
    TFreshTemplateTables(const TFreshTemplateTables&) = delete;
    TFreshTemplateTables& operator=(const TFreshTemplateTables&) = delete;

private:
    TMacroProcessor& m_mp;
    TSymbolList m_symbols;
    TListTable m_lists;
};

} // namespace

// Makes the text of a new module in two template runs: the main module's, for the symbols it
// defines, then the module description's, for the lines. Both results are empty when there is no
// macro processor, when no description exists or when the second run fails.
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
        // For a compiler named "X" and extension "c" this is "Config\Compiler\X_c.prog". If it
        // does not exist, or no compiler is set, "_default_c.prog" in the same folder is tried.
        description = "Config\\Compiler\\" + sts.Compiler->Name + "_" + std::string(ext) + ".prog";
    }
    if (description.empty() || !DataFiles().DataFileExistsInRoots(description)) {
        description = "Config\\Compiler\\_default_" + std::string(ext) + ".prog";
        if (!DataFiles().DataFileExistsInRoots(description)) {
            return lines;
        }
    }
    // The object needs its name: an unnamed one would be destroyed at the end of this statement
    // and detach the tables before the first run.
    const TFreshTemplateTables tables(*mp);
    // Both runs are driver runs, whatever kind of run the processor served last.
    mp->SetDriverExtension("drv");
    // Has to follow the change of tables, because the fresh ones start without any symbols.
    UpdateGlobalSymbols(true);
    if (ICpuBean* const cpu = TargetCpu()) {
        cpu->UpdateToolProperties();
    }
    // The main module's run only leaves its symbols behind for the description: what it
    // reports is no problem of the new module, and the Errors window does not show it.
    {
        const TErrorDisplaySuspension quiet(&sts);
        mp->Define("ModuleName", "main");
        std::vector<std::string> dropped;
        (void)GenerationDriver().RunTemplate(*this, MainModuleTemplate, dropped, nullptr);
    }
    // Stands between the two runs, and ModuleName is defined again after it, as the first run was
    // made under the name "main".
    mp->ResetTables();
    mp->Define("ModuleName", moduleName);
    // A compiler description without a header extension gives no name for a header file, so none
    // is requested even when the caller wants one.
    const bool headerWanted = withHeader && !ModuleExt(sts, TModuleKind::Header).empty();
    if (!GenerationDriver().RunTemplate(*this, description, lines,
                                        headerWanted ? &header : nullptr)) {
        // A failed run may have left some lines behind; they are dropped so that no half-made
        // module is written.
        lines.clear();
        header.clear();
    }
    return lines;
}

// The two kinds of empty result differ. An empty list means there is no template or no processor,
// and the document is still created; nullopt means that the template failed, and the caller gives
// up.
std::optional<std::vector<std::string>> TProjectStd::ExpandDocumentTemplate(std::string_view ext,
                                                                            std::string_view file) {
    // For the extension "txt" the name is "Config\KS\doc.txt.tmplt".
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
        return std::nullopt;
    }
    return lines;
}

TDocumentation* TProjectStd::AddDocumentation(bool create, int docType) {
    // Type 2 stands for any existing document, so it can be selected but not created. A wrong type
    // throws before a dialog is shown.
    if (docType < 0 || docType >= static_cast<int>(DocTypes.size()) || (create && docType == 2)) {
        throw std::runtime_error("Error in documentation type");
    }
    TKS_Sts& sts = Status();
    const std::string base = sts.DocDirAbs.empty() ? GetProjectDir() : sts.DocDirAbs;
    const TDocType& type = DocTypes[static_cast<std::size_t>(docType)];
    std::string ext(type.ext);
    // For text documents the compiler's own extension takes precedence over "txt" when it has one.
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
    // A file below the documentation folder is stored relative to it: with base "C:\P\Doc\" the
    // file "C:\P\Doc\a.txt" becomes "a.txt". Files elsewhere keep their full path.
    const std::string name = StartsText(base, file) ? file.substr(base.size()) : file;
    if (make == 1) {
        // A template that failed has reported its errors: no document and no node.
        const std::optional<std::vector<std::string>> lines = ExpandDocumentTemplate(ext, file);
        if (!lines) {
            return nullptr;
        }
        // A failed save is reported, yet the document is still added to the project.
        if (!SaveStringsWithRetry(*lines, file, false, true)) {
            sts.ErrorReport().AddGroupMessage(mfError, GetFileName(),
                                              "Cannot create file \"" + file + "\"");
        }
    }
    // The search uses the shortened name, the same form in which nodes are named below. A document
    // already in the project is selected, if there is a tree, and returned instead of a second
    // node.
    if (auto* existing = dynamic_cast<TDocumentation*>(FindNodeByName(name, NodeListMask(15), 1))) {
        if (ProjectTree() != nullptr) {
            (void)ProjectTree()->SelectNode(*existing);
        }
        return existing;
    }
    auto doc = std::make_unique<TDocumentation>(&sts);
    doc->SetName(name);
    // Ownership passes to AddNode, so from here on the document may be reached only through the
    // pointer it returns.
    auto* added = dynamic_cast<TDocumentation*>(AddNode(std::move(doc)));
    Changed("Add documentation to the project " + file);
    return added;
}

} // namespace ds
