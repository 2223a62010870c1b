// The standard project shows generated code in the editor: the code of a bean's method, event or
// init code (it finds the file of the last generation and the line that declares the method or
// handler, or that names the init code), and the generated sources, main and event modules.

#include "project/project_std.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/evnt_item.h"
#include "project/i_generation_driver.h"
#include "project/program.h"
#include "project/project_std_internal.h"

#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "items/insp_item.h"
#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/program_messages.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"
#include "project/program_options.h"

namespace ds {

namespace {

// A line counts only when the pattern fits it and what the pattern captured is the name searched
// for. An empty pattern fits no line, so a search by text alone is left entirely to the text test
// in ScanLines.
[[nodiscard]] bool PatternMatches(const std::string& line, const TCodeSearch& search) {
    if (search.pattern.empty()) {
        return false;
    }
    // The line and the pattern are matched as written: spreading blanks around "#" and the
    // punctuation would break the pattern's "#S#" into plain characters.
    TLineCaptures captures;
    // The first capture goes in holding the wanted module and is compared with it again after the
    // match.
    captures.first = search.module;
    if (!MatchLinePattern(line, search.pattern, captures)) {
        return false;
    }
    // The name must agree in any case, the module only when both sides have one. With "AS1"
    // wanted, a captured "AS2" rejects the line, while an empty capture lets the name decide
    // alone.
    return SameText(captures.second, search.name) &&
           (captures.first.empty() || search.module.empty() ||
            SameText(captures.first, search.module));
}

// Answers the zero-based index of the first line that holds the text or fits the pattern, or -1.
// Both tests run on each line before the next one is looked at, so the earlier line wins,
// whichever test it passes.
[[nodiscard]] int ScanLines(const std::vector<std::string>& lines, const std::string& text,
                            const TCodeSearch& search) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The check for an empty text is needed because find() reports an empty string at position
        // 0 of any line, which would make the first line a hit.
        if ((!text.empty() && lines[i].find(text) != std::string::npos) ||
            PatternMatches(lines[i], search)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Opens the file at the found line; false when the file is missing or nothing matches.
bool OpenAtCode(const std::string& file, const TCodeSearch& search) {
    if (!FileExists(file)) {
        return false;
    }
    const int line = FindCodeLine(LoadStringsFromFile(file), search);
    if (line < 0) {
        return false;
    }
    (void)SourceEditor().OpenFileAtLine(file, line + 1);
    return true;
}

// Relies on the order of TSelection: each value above No counts as selected, so a new value must
// be placed on the proper side of No.
[[nodiscard]] bool IsSelected(TSelection selection) {
    return selection > TSelection::No;
}

// Opens the bean's generated code module and answers its file. After a failed generation a
// module missing at its generated place is taken from the last generation's temporary place;
// empty, after a beep, when it is in neither.
std::string OpenBeanModule(TBean& bean, bool lastGenerationFailed, TKS_Sts& sts) {
    const std::string file = bean.GetModuleFileName(ModuleKindCode, false, false);
    // After a successful generation the generated place is taken without looking at the disk, so
    // the answered name need not exist. OpenAtCode tests for the file again before it reads it.
    if (!lastGenerationFailed || FileExists(file)) {
        (void)bean.OpenGeneratedModule(false, true, ModuleKindCode, false, false);
        return file;
    }
    // The last argument selects the temporary place here, and the first argument of
    // OpenGeneratedModule below has to agree with it, so that the file opened is the one whose
    // name is answered.
    const std::string temporary = bean.GetModuleFileName(ModuleKindCode, false, true);
    if (!FileExists(temporary)) {
        ItemBeep(&sts);
        return {};
    }
    (void)bean.OpenGeneratedModule(true, true, ModuleKindCode, false, false);
    return temporary;
}

// Searches from the back, so of several init codes with the same symbol the last one is found.
// Items of other types fail the cast and are passed over; nullptr means that no init code has the
// symbol.
[[nodiscard]] TInitCodeItem* FindInitCode(const TBean& bean, std::string_view symbol) {
    const std::vector<TInspItem*>& items = bean.InitCodeItems();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* const code = dynamic_cast<TInitCodeItem*>(*it);
        if (code != nullptr && SameText(code->symbol(), symbol)) {
            return code;
        }
    }
    return nullptr;
}

} // namespace

namespace {

// A method's or event's own declaration as the pattern of its code: the code form has no final
// ";".
[[nodiscard]] std::string OwnCodePattern(std::string_view declaration) {
    // Trimming comes first so that a blank after the ";" cannot hide it: "void Run(void); "
    // becomes "void Run(void)". Just one ";" is taken off, and an empty declaration gives an empty
    // pattern, which matches nothing.
    std::string pattern(TrimText(declaration));
    if (!pattern.empty() && pattern.back() == ';') {
        pattern.pop_back();
    }
    return pattern;
}

} // namespace

// Prepares the search that FindCodeLine carries out. With showMethodCode the code's declaration is
// looked for first and the method's header comment is only the second try. Otherwise the header
// comment is the text of the first pass, and the method's own declaration is tested in the same
// pass, so the one that stands first in the file is shown.
TCodeSearch MethodCodeSearch(const TCompilerDesc& compiler, bool showMethodCode,
                             std::string_view deviceName, std::string_view method,
                             std::string_view declaration) {
    // The blanks are part of the searched text and must stay as they are. The one at the end
    // closes the name: a search for "Send" does not stop at the header of "SendBlock".
    const std::string header = "Method      :  " + std::string(deviceName) +
                               compiler.ModuleSeparator + std::string(method) + " ";
    TCodeSearch search;
    search.name = method;
    search.module = deviceName;
    if (showMethodCode) {
        search.pattern = compiler.MethodCodeDecl;
        search.secondText = header;
    } else {
        search.text = header;
    }
    // Reached with an empty pattern in two cases: the method code was not asked for, or the
    // compiler description has no MethodCodeDecl. The method's own declaration then stands in.
    if (search.pattern.empty()) {
        search.pattern = OwnCodePattern(declaration);
    }
    return search;
}

// Prepares the search for an event handler. The compiler's EventCodeDecl is preferred; the event's
// own declaration is used only when that is empty, and only then is there a second text to fall
// back on.
TCodeSearch EventCodeSearch(const TCompilerDesc& compiler, std::string_view handler,
                            std::string_view module, std::string_view declaration) {
    TCodeSearch search;
    search.name = handler;
    search.module = module;
    search.pattern = compiler.EventCodeDecl;
    if (search.pattern.empty()) {
        search.pattern = OwnCodePattern(declaration);
        // A declaration that does not name the handler ("#C#") matches no line: the handler's
        // name then shows where the handler is met first.
        search.secondText = handler;
    }
    return search;
}

// Makes up to two passes over the lines. The second runs only after the first found nothing, so
// the pattern has already failed on every line and a hit there comes from secondText. This keeps a
// loose text, such as a bare handler name, from winning over a real declaration further down.
int FindCodeLine(const std::vector<std::string>& lines, const TCodeSearch& search) {
    const int first = ScanLines(lines, search.text, search);
    if (first >= 0 || search.secondText.empty()) {
        return first;
    }
    return ScanLines(lines, search.secondText, search);
}

// Looks for the symbol among the bean's methods, then its events, then its init codes, and stops
// at the first kind that has it. Methods and events are walked from the end, so the last of equal
// names is taken. A component that is not a bean is ignored without a message.
void TProjectStd::ShowItemCode(TComp& comp, std::string_view symbol) {
    auto* bean = dynamic_cast<TBean*>(&comp);
    if (bean == nullptr) {
        return;
    }
    TKS_Sts& sts = Status();
    if (!bean->Generated()) {
        ShowMessageBox(ERROR, bean->GetEnabled()
                                  ? "The code from the bean is not generated yet. It's necesary "
                                    "to generate the project to see generated code of the bean."
                                  : "The code from this bean is not generated yet. Enable the "
                                    "bean and re-generate your project to see generated code of "
                                    "the bean.");
        return;
    }
    const TCompilerDesc* compiler = sts.Compiler;
    if (compiler == nullptr) {
        return;
    }
    for (int i = bean->GetMethodCount() - 1; i >= 0; --i) {
        // The symbol is compared with GetMethodName, but the search in the file uses
        // GetUserMethodName, so the two names must not be swapped.
        if (!SameText(bean->GetMethodName(i), symbol)) {
            continue;
        }
        // A generated bean can still have methods without code. The message depends on the
        // selection: a selected method only needs a generation, an unselected one must be enabled
        // first.
        if (!bean->IsMethodGenerated(i)) {
            ShowMessageBox(INFO, IsSelected(bean->GetMethodSelected(i))
                                     ? "The method was not generated yet. Start code generation "
                                       "to see the generated code of this method."
                                     : "The method is not selected for code generation. It's "
                                       "necessary to enable it and regenerate code first.");
            return;
        }
        const std::string file = OpenBeanModule(*bean, LastGenerationFailed(), sts);
        // OpenBeanModule has already beeped when it answers an empty name, so nothing more is told
        // here.
        if (file.empty()) {
            return;
        }
        (void)OpenAtCode(file, MethodCodeSearch(*compiler, ProgramOptions().ShowMethodCode,
                                                bean->GetDeviceName(), bean->GetUserMethodName(i),
                                                bean->GetMethodDeclaration(i)));
        return;
    }
    for (int i = bean->GetEventCount() - 1; i >= 0; --i) {
        if (!SameText(bean->GetEventName(i), symbol)) {
            continue;
        }
        if (!bean->GetGeneratedEventFlag(i)) {
            ShowMessageBox(INFO, IsSelected(bean->GetEventSelected(i))
                                     ? "The event was not generated yet. Start code generation "
                                       "to see the generated code of this event."
                                     : "The event is not selected for code generation. It's "
                                       "necessary to enable it and regenerate code first.");
            return;
        }
        const std::string ext = compiler->Ext(TModuleKind::Code);
        // A handler in the bean's own event module is where the last generation wrote it: under
        // the module's name then, which a rename since has not changed on disk.
        std::string module = bean->GetEventHandlerModule(i);
        if (SameText(module, bean->GetEventModuleName()) && !bean->GenEventModule().empty()) {
            module = bean->GenEventModule();
        }
        // The folder is joined without a separator and so has to end with one: "C:\P\Code\" with
        // module "Events" and extension "c" gives "C:\P\Code\Events.c".
        std::string file = sts.GenerationInfo.LastGenEventsDir + module + "." + ext;
        // The temporary folder is tried only after a failed generation and only when the regular
        // file is missing. Whether the file exists there is left to the test below.
        if (LastGenerationFailed() && !FileExists(file)) {
            file = sts.TempDirAbs + module + "." + ext;
        }
        // Uses the handler name and the module as the last generation wrote them, since the file
        // on disk still holds those after a rename in the project.
        const TCodeSearch search = EventCodeSearch(*compiler, bean->GetGeneratedEventHandlerName(i),
                                                   module, bean->GetEventDeclaration(i));
        // Tested before the event module is opened, so a missing file gives a beep and leaves the
        // editor as it was.
        if (!FileExists(file)) {
            ItemBeep(&sts);
            return;
        }
        (void)bean->OpenEventModule();
        (void)OpenAtCode(file, search);
        return;
    }
    // Reached only when no method or event has the symbol. A symbol that is no init code either
    // ends here without a message.
    if (const TInitCodeItem* const code = FindInitCode(*bean, symbol)) {
        ShowInitCode(*bean, *code, *compiler);
    }
}

void TProjectStd::ShowInitCode(TBean& bean, const TInitCodeItem& code,
                               const TCompilerDesc& compiler) {
    TKS_Sts& sts = Status();
    TCodeSearch search;
    // Only the text is set. The pattern and the second text stay empty, so FindCodeLine makes a
    // single pass for the expanded id.
    search.text = code.getExpandedCodeId();
    const std::string module = code.codeModule();
    if (module.empty()) {
        const std::string file = OpenBeanModule(bean, LastGenerationFailed(), sts);
        if (!file.empty()) {
            (void)OpenAtCode(file, search);
        }
        return;
    }
    // The code named in a module of its own: the module's code file, else its header.
    const std::string base = sts.GenerationInfo.LastGenEventsDir + module + ".";
    const std::string file = base + compiler.Ext(TModuleKind::Code);
    const std::string header = base + compiler.Ext(TModuleKind::Header);
    if (!FileExists(file) && !FileExists(header)) {
        ItemBeep(&sts);
        return;
    }
    // OpenAtCode also answers false when the file exists without the id, so the header is tried in
    // that case too. Comparing the names avoids searching one file twice when both kinds have the
    // same extension.
    if (!OpenAtCode(file, search) && header != file) {
        (void)OpenAtCode(header, search);
    }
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
    // Even when the user agrees to a generation the answer stays false, so the caller opens
    // nothing on this call and the files have to be asked for again.
    if (ShowMessageBox(YN_CNFRM, question) == ModalYes) {
        Shell().GenerateCode();
    }
    return false;
}

// The file with the extension of the kind in place of its own.
[[nodiscard]] std::string WithKindExt(const std::string& file, const std::string& ext) {
    // The directory part keeps its final separator, so the pieces are simply joined:
    // "C:\P\Code\Events.c" with "h" becomes "C:\P\Code\Events.h".
    const TSplitFileName split = SplitFileName(file);
    return split.directory + FileNameNoExt(split.name) + "." + ext;
}

} // namespace

// Opens the modules of one kind for the target CPU, for the enabled beans that have been
// generated, and for the files the generation driver lists. The answer is true as soon as one of
// them was opened.
bool TProjectStd::OpenGeneratedFiles(int kind) {
    TComp* cpu = TargetCpuBean();
    if (cpu == nullptr) {
        ShowProgramMessage(ERROR, MsgTargetCpuNotSelected);
        return false;
    }
    const TKS_Sts& sts = Status();
    if (!GeneratedHere(*cpu, sts, GetProjectDir())) {
        return false;
    }
    bool opened = cpu->OpenGeneratedModule(false, kind == 1, kind, false, true);
    TComp* comp = nullptr;
    // The walk starts from nullptr, and NextEnabledBean moves comp on until it answers false.
    while (NextEnabledBean(comp)) {
        if (comp->Generated()) {
            // The call stands left of "||" on purpose: the other way round, the first success
            // would keep the remaining modules from being opened.
            opened = comp->OpenGeneratedModule(false, kind == 1, kind, false, true) || opened;
        }
    }
    const std::string ext = ModuleExt(sts, static_cast<TModuleKind>(kind));
    const std::string codeDir = sts.GenerationInfo.LastGenEventsDir;
    for (const std::string& entry : GenerationDriver().getGeneratedFiles(*this, 0x3000)) {
        // A recorded name may be relative, and then belongs below the code folder of the last
        // generation, not below the current one.
        const std::string recorded = IsAbsoluteName(entry) ? entry : codeDir + entry;
        const std::string file = kind == 1 ? recorded : WithKindExt(recorded, ext);
        // For kind 1 the recorded names are taken as they are, and after a successful generation
        // they are opened without a look at the disk. For other kinds the name is only derived by
        // changing the extension, so the file must be shown to exist.
        if ((kind == 1 && !LastGenerationFailed()) || FileExists(file)) {
            opened = SourceEditor().OpenFileInEditor(file) || opened;
        }
    }
    return opened;
}

// Opens the event modules and the main module from the current code folder. The folder of the last
// generation is consulted only to explain a missing file: a module found there but not here means
// that the project was saved under a new name.
bool TProjectStd::OpenMainAndEventModules(int kind, bool editorFlag) {
    TComp* cpu = TargetCpuBean();
    if (cpu == nullptr) {
        ShowProgramMessage(ERROR, MsgTargetCpuNotSelected);
        return false;
    }
    const TKS_Sts& sts = Status();
    const std::string ext = ModuleExt(sts, static_cast<TModuleKind>(kind));
    // The look into the old folder uses the code extension whatever kind was asked for, as the
    // code file shows that the module was generated.
    const std::string codeExt = ModuleExt(sts, TModuleKind::Code);
    const std::string& codeDir = sts.EventsDirAbs;
    const std::string& lastDir = sts.GenerationInfo.LastGenEventsDir;
    bool opened = false;
    // Shared by the event modules and the main module, so one call shows the "saved under new
    // name" message at most once.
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
    // Asked only when nothing was opened and the CPU has never been generated. Agreeing starts the
    // generation but does not change the answer, which stays false.
    if (!opened && !cpu->Generated() &&
        ShowMessageBox(YN_CNFRM, "Main module (and optionally event modules) will be created "
                                 "automatically during first code generation. Do you want to "
                                 "generate code now?") == ModalYes) {
        Shell().GenerateCode();
    }
    return opened;
}

} // namespace ds
