/*
 * Decides which menu items are enabled, checked and captioned, and carries out or refuses the
 * commands chosen from them. When a menu opens, MenuOpening takes a snapshot of the model's facts
 * and hands it to the update method of that menu, which pushes states to the view. A chosen item
 * goes through Choose, which runs the logic here or passes the item on to the file commands, the
 * build commands or the services. Item states are as old as the last menu opening, so several
 * commands check busy, frozen or debugger state again before they act. The free functions build
 * texts and lists from their arguments alone and touch no presenter state.
 */
#include "shell/main_menu_presenter.h"

#include "shell/palette_click.h"

#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"
#include "foundation/program_messages.h"

#include <algorithm>
#include <exception>

namespace ds {

// The header only declares these destructors; an implementing class needs the definitions to link.
IFileWindowCommands::~IFileWindowCommands() = default;
IMainMenuServices::~IMainMenuServices() = default;
IMainMenuView::~IMainMenuView() = default;

namespace {

// Relies on the numeric order of the debug states: whatever lies at or above DebugStateReset
// counts as a started session. A new state has to be placed with this comparison and the range in
// NotRunning in mind.
bool Initialized(int state) {
    return state >= DebugStateReset;
}
bool Halted(int state) {
    return state == DebugStateLoaded || state == DebugStateStopped;
}
bool Running(int state) {
    return state == DebugStateRunning;
}
// A closed range, so it holds for Reset, Stopped and whatever is numbered between them. A state
// below Reset is not "not running" here, it is no session at all.
bool NotRunning(int state) {
    return state >= DebugStateReset && state <= DebugStateStopped;
}

// Adds nothing for a count of zero or less. Each entry starts with a space and ends with a comma,
// and CheckResultText relies on that comma being the last character.
void AppendCount(std::string& list, int count, std::string_view one, std::string_view many) {
    if (count == 1) {
        list += " 1 " + std::string(one) + ",";
    } else if (count > 1) {
        list += " " + std::to_string(count) + " " + std::string(many) + ",";
    }
}

} // namespace

// Keeps the order of the names, because the position of an item is the index later passed to
// ActivateWindow.
std::vector<std::string> WindowItemCaptions(const std::vector<std::string>& names) {
    std::vector<std::string> captions;
    captions.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Just the first nine get a digit as accelerator, since one key can name no more: index 0
        // with "main.c" gives "&1. main.c", while index 9 gives the bare name.
        captions.push_back(i < 9 ? "&" + std::to_string(i + 1) + ". " + names[i] : names[i]);
    }
    return captions;
}

// One error and two warnings give "There are 1 error, 2 warnings.", a single hint gives "There is
// 1 hint.", and no entries at all give "There are no errors.". The verb follows the total, not the
// first count in the list.
std::string CheckResultText(const TErrorCounts& added) {
    std::string list;
    AppendCount(list, added.errors, "error", "errors");
    AppendCount(list, added.warnings, "warning", "warnings");
    AppendCount(list, added.hints, "hint", "hints");
    const int total = added.errors + added.warnings + added.hints;
    std::string text = "The current project was checked. There ";
    text += total == 1 ? "is" : "are";
    if (list.empty()) {
        return text + " no errors.";
    }
    // Turns the comma left by the last AppendCount into the full stop. The list is known to be
    // non-empty here, which back() requires.
    list.back() = '.';
    return text + list;
}

// Joins the lines of the file, strips the line ends at its tail and then replaces the character
// codes. The default patterns are returned as they are, without that replacement.
std::string PdfChapterPattern(const std::optional<std::vector<std::string>>& rge,
                              std::string_view cpuName) {
    std::string text;
    if (rge) {
        for (const std::string& line : *rge) {
            text += line + "\r\n";
        }
        // Without this, a file holding nothing but blank lines would count as a pattern and the
        // default below would not be used. Line ends between lines stay as "\r\n".
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
            text.pop_back();
        }
    }
    if (text.empty()) {
        if (cpuName.find("AZ60") != std::string_view::npos) {
            return "\\A(.{0,100})(?###)([\\w\\d\\)\\-]{0,4})$\r\\((?###)[\\d\\-]{0,2}\\)$";
        }
        return "\\A[\\s\\d]*section \\d+\\s*$\\s+[\\w\\s\\(/\\-]*(?###)\r"
               "[\\d]+\\.[\\d\\s\\w\\-\\(\\)]+(?###)[\\s\\)$]";
    }
    std::string pattern;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bounds test comes first, so a code cut off at the end of the text is not read past
        // its end.
        const auto digit = [&](std::size_t at) {
            return at < text.size() && text[at] >= '0' && text[at] <= '9';
        };
        // Exactly two digits are accepted: "&#65;" becomes "A", while "&#123;" has a digit where
        // the semicolon is expected and is copied unchanged.
        if (text.compare(i, 2, "&#") == 0 && digit(i + 2) && digit(i + 3) && i + 4 < text.size() &&
            text[i + 4] == ';') {
            pattern += static_cast<char>((text[i + 2] - '0') * 10 + (text[i + 3] - '0'));
            // Together with the loop's own increment this skips all five characters of the code.
            // The result is not scanned again, so "&#38;#65;" yields the text "&#65;" and not "A".
            i += 4;
            continue;
        }
        pattern += text[i];
    }
    return pattern;
}

// Walks the candidates once and keeps their order. The requested name is both read and changed, so
// a caller must use it after this call to get the name that matches the offered list.
std::vector<TManualPeripheral>
PdfPeripherals(const std::vector<TPdfPeripheral>& candidates, std::string& requested,
               const std::function<bool(std::string_view)>& manualExists,
               std::string_view defaultManual) {
    std::vector<TManualPeripheral> offered;
    for (const TPdfPeripheral& peripheral : candidates) {
        if (peripheral.group && peripheral.name.find('_') != std::string::npos) {
            // A request for "TIM_A" becomes "TIM" when that group is dropped. The name was just
            // found to contain an underscore, so the search cannot fail and the erase position is
            // valid.
            if (requested == peripheral.name) {
                requested.erase(requested.find('_'));
            }
            continue;
        }
        // The peripheral's own manual wins if it exists; otherwise the default manual is offered
        // with the same chapter. With neither, the peripheral is left out.
        if (!peripheral.manual.empty() && manualExists(peripheral.manual)) {
            offered.push_back({peripheral.name, peripheral.manual, peripheral.chapter});
        } else if (!defaultManual.empty()) {
            offered.push_back({peripheral.name, std::string(defaultManual), peripheral.chapter});
        }
    }
    return offered;
}

// The hint carries the bare template name, because TemplateItem receives the hint and passes it to
// AddBean; the caption with its description is for display.
std::vector<TTemplateMenuItem> TemplateMenuItems(const std::vector<TBeanTemplate>& first,
                                                 const std::vector<TBeanTemplate>& second) {
    std::vector<TTemplateMenuItem> items;
    for (const TBeanTemplate& item : first) {
        std::string caption = item.name;
        if (!item.description.empty()) {
            caption += "  (" + item.description + ")";
        }
        items.push_back({caption, item.name});
    }
    if (second.empty()) {
        return items;
    }
    // Added only when the second list has entries. If the first list is empty, the separator still
    // comes, directly after the popup's own first item.
    items.push_back({"-", {}});
    for (const TBeanTemplate& item : second) {
        items.push_back({item.name + " (" + item.description + ")", item.name});
    }
    return items;
}

// The view, the services and the file commands are held by reference, so they must outlive the
// presenter.
TMainMenuPresenter::TMainMenuPresenter(IMainMenuView& view, IMainMenuServices& services,
                                       IBuildServices& build, IFileWindowCommands& files)
    : m_view(view), m_services(services), m_files(files), m_build(build) {}

void TMainMenuPresenter::MenuOpening(TMenu menu) {
    if (Busy()) {
        return;
    }
    // Taken once, so that all items of the menu are judged by the same state even though several
    // conditions are combined.
    const TMenuFacts facts = m_services.Facts();
    switch (menu) {
    case TMenu::File:
        m_view.SetEnabled(TMenuItem::SaveProjectAs, !facts.frozen);
        m_view.SetEnabled(TMenuItem::SaveAsTemplate, !facts.frozen);
        return;
    case TMenu::Edit:
        m_view.SetEnabled(TMenuItem::ClearProject, !facts.frozen);
        return;
    case TMenu::View:
        UpdateView(facts);
        return;
    case TMenu::Code:
        UpdateCode(facts);
        return;
    case TMenu::Tools:
        UpdateTools();
        return;
    case TMenu::Debug:
        UpdateDebug(facts);
        return;
    case TMenu::Options:
        UpdateOptions(facts);
        return;
    case TMenu::Window:
        UpdateWindow(facts);
        return;
    case TMenu::Help:
        UpdateHelp(facts);
        return;
    case TMenu::Developer:
        m_view.SetEnabled(TMenuItem::TargetCpuSubmenu,
                          facts.hasCpuBean && !facts.projectLoadingOrExpanding);
        return;
    }
}

void TMainMenuPresenter::UpdateView(const TMenuFacts& facts) {
    const bool initialized = Initialized(facts.debugState);
    m_view.SetEnabled(TMenuItem::TargetCpuPackage, facts.hasCpuBean);
    m_view.SetEnabled(TMenuItem::TargetCpuBlockDiagram, facts.cpuHasBlockDiagram);
    m_view.SetEnabled(TMenuItem::CpuStructure, facts.hasCpuBean);
    m_view.SetEnabled(TMenuItem::PeripheralInit, facts.hasCpuComponent);
    m_view.SetEnabled(TMenuItem::PeripheralsUsage, facts.hasCpuBean);
    // These two overviews are the only items of this menu that a debug session greys; they come
    // back at the first opening after it ends.
    m_view.SetEnabled(TMenuItem::CpuTypesOverview, !initialized);
    m_view.SetEnabled(TMenuItem::CpuParametersOverview, !initialized);
    m_view.SetEnabled(TMenuItem::ViewAllSources, facts.codeGenerated);
    m_view.SetEnabled(TMenuItem::ViewEventCode, facts.codeGenerated);
    m_view.SetEnabled(TMenuItem::ViewListOfMethods, facts.codeGenerated);
    m_view.SetEnabled(TMenuItem::ViewMapFile, facts.generatedCpuFileExists);
    m_view.SetEnabled(TMenuItem::ViewSignalList, facts.signalListExists);
}

// A grey item alone does not say why; the user reads the missing step in its hint.
std::string_view StartDebugHint(const TMenuFacts& facts) {
    // During a session the item reads "End Debug" and needs no explanation, so the hint is
    // cleared.
    if (Initialized(facts.debugState)) {
        return {};
    }
    // The start refuses code that is not made; its message does not say what to do.
    if (facts.debuggerSelected) {
        // Both conditions matter: a successful make is outdated as soon as the code is. The item
        // stays enabled in this case, and only the hint tells what is missing.
        return facts.built && !facts.codeOutOfDate
                   ? std::string_view()
                   : "Start Debug loads the made program: make the project first (Tools > Make, "
                     "F9)";
    }
    // Asked before the missing debugger is reported, so that a project without a CPU is sent to
    // the first step and not to the debugger choice.
    if (!facts.hasCpuBean) {
        return "Start Debug needs a project with a target CPU";
    }
    return "Start Debug needs a debugger: choose one in Options > Application Options "
           "(Ctrl+F12)";
}

void TMainMenuPresenter::UpdateCode(const TMenuFacts& facts) {
    // Freezing blocks generation but has no influence on the undo item, whose state comes from its
    // own fact.
    m_view.SetEnabled(TMenuItem::GenerateCode, !facts.frozen);
    m_view.SetEnabled(TMenuItem::UndoGeneration, facts.canUndoGeneration);
    m_view.SetChecked(TMenuItem::FreezeCode, facts.frozen);
}

void TMainMenuPresenter::UpdateTools() {
    // Asked once and used for Make, its tool button and Build, so these three cannot disagree.
    // Clean asks separately with the other argument.
    const bool make = m_build.CanMake(false);
    m_view.SetEnabled(TMenuItem::Compile, m_build.CanCompile());
    m_view.SetEnabled(TMenuItem::Make, make);
    m_view.SetEnabled(TMenuItem::MakeButton, make);
    m_view.SetEnabled(TMenuItem::Build, make);
    m_view.SetEnabled(TMenuItem::Clean, m_build.CanMake(true));
}

void TMainMenuPresenter::UpdateDebug(const TMenuFacts& facts) {
    const int state = facts.debugState;
    const bool initialized = Initialized(state);
    // True from Reset through Stopped; Run, Go To Cursor and the four steps hang on it.
    const bool run = initialized && NotRunning(state);
    const bool selected = facts.debuggerSelected;
    m_view.SetEnabled(TMenuItem::Run, run);
    m_view.SetEnabled(TMenuItem::GoToCursor, run && facts.editorActive);
    m_view.SetEnabled(TMenuItem::Stop, initialized && Running(state));
    m_view.SetEnabled(TMenuItem::Reset, initialized);
    for (const TMenuItem step : {TMenuItem::StepInto, TMenuItem::StepOver, TMenuItem::StepIntoAsm,
                                 TMenuItem::StepOverAsm}) {
        m_view.SetEnabled(step, run);
    }
    // Needs a selected debugger and not a started session, so breakpoints can be toggled before
    // debugging begins. The breakpoint window follows the same rule.
    m_view.SetEnabled(TMenuItem::ToggleBreak, selected && facts.editorActive);
    // Narrower than the condition for Run: a session that is only reset has no loaded or stopped
    // program yet.
    m_view.SetEnabled(TMenuItem::EvaluateModify, initialized && Halted(state));
    for (const TMenuItem item :
         {TMenuItem::AddWatch, TMenuItem::ViewDisassembler, TMenuItem::ViewWatches,
          TMenuItem::ViewBrowser, TMenuItem::ViewMemoryDump, TMenuItem::ViewRegisters,
          TMenuItem::ViewIntVectors, TMenuItem::ReloadCode}) {
        m_view.SetEnabled(item, initialized);
    }
    m_view.SetEnabled(TMenuItem::ViewBreakpoints, selected);
    m_view.SetEnabled(TMenuItem::DebugMemoryMap, facts.hasCpuBean || facts.memoryMapWindowExists);
    m_view.SetEnabled(TMenuItem::VerifyCode, initialized && Halted(state));
    // One item serves both directions. Caption and StartEndDebug use the same test, so the text
    // agrees with what choosing it does as long as the state has not changed since the menu
    // opened.
    m_view.SetCaption(TMenuItem::StartEndDebug, initialized ? "End Debug" : "Start Debug");
    m_view.SetEnabled(TMenuItem::StartEndDebug, initialized || selected);
    m_view.SetHint(TMenuItem::StartEndDebug, StartDebugHint(facts));
}

void TMainMenuPresenter::UpdateOptions(const TMenuFacts& facts) {
    m_view.SetEnabled(TMenuItem::ApplicationOptions, facts.hasCpuBean);
    m_view.SetEnabled(TMenuItem::BuildOptions, facts.cpuHasBuildOptions);
}

void TMainMenuPresenter::UpdateWindow(const TMenuFacts& facts) {
    m_view.SetEnabled(TMenuItem::RestoreUserLayout, facts.userLayoutExists);
    // Read from the file commands at each opening, so windows opened or closed in the meantime are
    // listed correctly.
    m_view.ShowWindowItems(WindowItemCaptions(m_files.WindowNames()));
}

void TMainMenuPresenter::UpdateHelp(const TMenuFacts& facts) {
    m_view.SetEnabled(TMenuItem::WebUpdate, facts.webUpdateKnown);
    m_view.SetEnabled(TMenuItem::PdfSearch, facts.hasPdfDocumentation);
}

void TMainMenuPresenter::RebuildToolsMenu() {
    m_view.ShowToolItems(m_build.ToolMenuItems());
}

// The menu's own Generate item is not touched, because UpdateCode sets it when the menu opens. The
// tool button has no such moment and must be updated at the change itself.
void TMainMenuPresenter::UpdateFreezeDisplay(bool frozen) {
    m_view.SetChecked(TMenuItem::FreezeCode, frozen);
    m_view.SetEnabled(TMenuItem::GenerateButton, !frozen);
}

// The cases name every item and there is no default, so a compiler that checks switches over
// enumerations can point out a new item that nobody handles.
void TMainMenuPresenter::Choose(TMenuItem item, bool extended) {
    switch (item) {
    case TMenuItem::NewDocument:
    case TMenuItem::NewProject:
    case TMenuItem::OpenProject:
    case TMenuItem::OpenReferenceProject:
    case TMenuItem::SaveProject:
    case TMenuItem::SaveProjectAs:
    case TMenuItem::SaveAsTemplate:
    case TMenuItem::CloseProject:
    case TMenuItem::Exit:
    case TMenuItem::NextWindow:
    case TMenuItem::PreviousWindow:
    case TMenuItem::CloseAllWindows:
    case TMenuItem::ArrangeAll:
    case TMenuItem::SaveUserLayout:
    case TMenuItem::RestoreUserLayout:
    case TMenuItem::WindowList:
    case TMenuItem::SaveDesktop:
        m_files.Run(item);
        return;
    case TMenuItem::ClearProject:
        ClearProject();
        return;
    case TMenuItem::GenerateCode:
    case TMenuItem::GenerateButton:
        GenerateCode();
        return;
    case TMenuItem::UndoGeneration:
        // The edit commands are refreshed only after an undo was really requested.
        if (!Busy()) {
            m_services.UndoGeneration();
            m_services.RefreshEditCommands();
        }
        return;
    case TMenuItem::FreezeCode:
        ToggleFreeze();
        return;
    case TMenuItem::CheckButton:
        Check();
        return;
    case TMenuItem::Compile:
        m_build.Compile();
        return;
    case TMenuItem::Make:
        m_build.Make(TMakeSender::MenuItem);
        return;
    case TMenuItem::MakeButton:
        m_build.Make(TMakeSender::ToolButton);
        return;
    case TMenuItem::Build:
        m_build.Build();
        return;
    case TMenuItem::Clean:
        m_build.Clean();
        return;
    // These go through RunDebugCommand, which may first start a session; the two editor commands
    // below go straight to the services.
    case TMenuItem::Run:
    case TMenuItem::Stop:
    case TMenuItem::Reset:
    case TMenuItem::StepInto:
    case TMenuItem::StepOver:
    case TMenuItem::StepIntoAsm:
    case TMenuItem::StepOverAsm:
    case TMenuItem::ViewDisassembler:
        RunDebugCommand(item);
        return;
    case TMenuItem::GoToCursor:
    case TMenuItem::ToggleBreak:
        m_services.DebugCommand(item);
        return;
    case TMenuItem::VerifyCode: {
        // The state is read anew, since it may have changed after the menu was drawn; outside
        // Loaded and Stopped the command does nothing.
        const int state = m_services.Facts().debugState;
        if (state == DebugStateLoaded || state == DebugStateStopped) {
            m_services.DebugCommand(item);
        }
        return;
    }
    case TMenuItem::ReloadCode:
        ReloadCode();
        return;
    case TMenuItem::StartEndDebug:
        StartEndDebug();
        return;
    case TMenuItem::EnvironmentOptions:
        Options(false);
        return;
    case TMenuItem::ToolsSetup:
        m_services.Show(item, false);
        m_services.RefreshEditCommands();
        // The services rebuild their side first; the call after it then reads the tool items again
        // and shows them in the menu.
        m_services.RebuildToolsMenu();
        RebuildToolsMenu();
        return;
    case TMenuItem::About:
        About();
        return;
    case TMenuItem::PdfSearch:
        SearchPdfDocumentation();
        return;
    case TMenuItem::EditEventCode:
    case TMenuItem::ProjectPanel:
    case TMenuItem::Inspector:
    case TMenuItem::BeanSelector:
    case TMenuItem::FileEditor:
    case TMenuItem::TargetCpuPackage:
    case TMenuItem::TargetCpuBlockDiagram:
    case TMenuItem::ErrorWindow:
    case TMenuItem::CpuStructure:
    case TMenuItem::PeripheralInit:
    case TMenuItem::PeripheralsUsage:
    case TMenuItem::ResourceMeter:
    case TMenuItem::MemoryMap:
    case TMenuItem::BeansOverview:
    case TMenuItem::CpuTypesOverview:
    case TMenuItem::CpuParametersOverview:
    case TMenuItem::ViewAllSources:
    case TMenuItem::ViewEventCode:
    case TMenuItem::ViewListOfMethods:
    case TMenuItem::ViewMapFile:
    case TMenuItem::ViewSignalList:
    case TMenuItem::AddWatch:
    case TMenuItem::EvaluateModify:
    case TMenuItem::ViewBreakpoints:
    case TMenuItem::ViewWatches:
    case TMenuItem::ViewBrowser:
    case TMenuItem::ViewMemoryDump:
    case TMenuItem::DebugMemoryMap:
    case TMenuItem::ViewRegisters:
    case TMenuItem::ViewIntVectors:
    case TMenuItem::ApplicationOptions:
    case TMenuItem::BuildOptions:
    case TMenuItem::PaletteEditor:
    case TMenuItem::HelpMenuSetup:
    case TMenuItem::UpdateFromPackage:
    case TMenuItem::PrinterSetup:
    case TMenuItem::HelpIndex:
    case TMenuItem::HelpConcepts:
    case TMenuItem::HelpBenefits:
    case TMenuItem::HelpUserInterface:
    case TMenuItem::HelpTutorial:
    case TMenuItem::HelpQuickStart:
    case TMenuItem::HelpBeans:
    case TMenuItem::HomePage:
    case TMenuItem::WebUpdate:
    case TMenuItem::OnlineSupport:
    case TMenuItem::TargetCpuSubmenu:
    case TMenuItem::TestAllProjects:
        // The one place where the extended flag is passed on; the other commands ignore it.
        m_services.Show(item, extended);
        return;
    }
}

// Passes three gates in order: busy state, saving of edited files, and preparation. If one
// refuses, nothing is generated and the editor is not reloaded.
void TMainMenuPresenter::GenerateCode(bool fromAutoTest) {
    if (Busy() && !fromAutoTest) {
        return;
    }
    if (!m_services.SaveModifiedEditorFiles("code generation",
                                            m_services.Options().autosaveBeforeTool)) {
        return;
    }
    if (!m_services.PrepareGeneration()) {
        return;
    }
    m_services.GenerateCode();
    // Must follow the generation, or the editor would take in the files as they were before it.
    m_services.ReloadEditorFiles();
    m_services.RefreshEditCommands();
}

void TMainMenuPresenter::ToggleFreeze() {
    if (Busy()) {
        return;
    }
    const TMenuFacts facts = m_services.Facts();
    // The question comes only on the way into the frozen state and with outdated code. Any answer
    // but Yes freezes the code as it stands.
    if (!facts.frozen && facts.codeOutOfDate &&
        ShowProgramMessage(YN_CNFRM_N, MsgRegenerateBeforeFreezing) == ModalYes) {
        GenerateCode();
    }
    // The new value comes from the snapshot taken before the question, so the model and the
    // display both get the opposite of the state the user saw.
    m_services.SetFrozen(!facts.frozen);
    m_services.UpdateFreezeState();
    UpdateFreezeDisplay(!facts.frozen);
    m_services.MarkModified();
}

// Finds the new messages by counting before and after the recheck. Old non-tool messages are
// deleted before the first count, so they do not hide repeated findings in the difference.
void TMainMenuPresenter::Check() {
    m_services.DeleteNonToolMessages();
    const TErrorCounts before = m_services.CountMessages();
    m_services.RecheckAll();
    // Has to run before the second count, so that messages raised by pending requests are
    // included.
    m_services.ProcessPendingRequests();
    const TErrorCounts after = m_services.CountMessages();
    // Going from 2 to 5 errors reports 3; going from 5 to 3 reports 0 and not a negative number.
    const auto added = [](int now, int then) { return std::max(0, now - then); };
    const TErrorCounts counts{added(after.errors, before.errors),
                              added(after.warnings, before.warnings),
                              added(after.hints, before.hints)};
    ShowMessageBox(INFO, CheckResultText(counts));
}

void TMainMenuPresenter::ClearProject() {
    if (Busy() || m_services.Facts().frozen) {
        return;
    }
    // An empty project is cleared without a question, as there is nothing to lose.
    if (m_services.BeanCount() > 0 &&
        ShowMessageBox(YN_CNFRM_N, "Do you really want to delete all components from the "
                                   "project?") != ModalYes) {
        return;
    }
    m_services.EmptyProject();
    m_services.ShowWindowsAfterClear();
    // Comes last, so the change is announced when the project is already empty.
    m_services.ProjectChanged("Clear project");
}

// With no session, Run starts one, downloads the code if that leaves the debugger in the reset
// state, and only then runs. A failed step ends the chain, so the command never reaches a debugger
// that is not ready.
void TMainMenuPresenter::RunDebugCommand(TMenuItem item) {
    const TMenuFacts facts = m_services.Facts();
    if (!facts.hasCpuBean) {
        return;
    }
    if (!Initialized(facts.debugState) && m_services.StartDebug() != DebugResult::Done) {
        return;
    }
    // Facts are read again here because StartDebug may have changed the state, and the snapshot
    // above would still show the old one.
    if (item == TMenuItem::Run && m_services.Facts().debugState == DebugStateReset &&
        m_services.DownloadAndVerify() != DebugResult::Done) {
        return;
    }
    if (item == TMenuItem::Reset) {
        (void)m_services.DebugReset();
        return;
    }
    if (item == TMenuItem::ViewDisassembler) {
        m_services.Show(item, false);
        return;
    }
    m_services.DebugCommand(item);
}

// Reset and Loaded download at once. Stopped and Running lose a debugging position, so they ask
// first and reset before the download. Any other state is ignored.
void TMainMenuPresenter::ReloadCode() {
    const int state = m_services.Facts().debugState;
    if (state == DebugStateReset || state == DebugStateLoaded) {
        (void)m_services.DownloadAndVerify();
        return;
    }
    if (state != DebugStateStopped && state != DebugStateRunning) {
        return;
    }
    if (ShowMessageBox(YN_CNFRM_N, "Do you really want to stop the debugging and reload the "
                                   "application code?") != ModalYes) {
        return;
    }
    (void)m_services.DebugReset();
    (void)m_services.DownloadAndVerify();
}

// Toggles by the present state: a started session is ended even without a CPU bean, while starting
// one requires it.
void TMainMenuPresenter::StartEndDebug() {
    const TMenuFacts facts = m_services.Facts();
    if (Initialized(facts.debugState)) {
        (void)m_services.DoneDebug();
        return;
    }
    if (facts.hasCpuBean) {
        (void)m_services.StartDebug();
    }
}

void TMainMenuPresenter::Options(bool projectPage) {
    const int result = m_services.RunOptionsDialog(projectPage);
    // Event modules are synchronized whatever the dialog's result was, but not for the project
    // page.
    if (!projectPage) {
        m_services.SyncEventModules();
    }
    m_services.RefreshEditCommands();
    if (result == OptionsDialogOk && !projectPage) {
        m_services.RecheckAll();
    }
    // Runs after the refresh for either page, and GenerateCode still applies its own gates, so a
    // busy program generates nothing.
    if (result == OptionsDialogGenerate) {
        GenerateCode();
    }
}

// A busy program ignores the click silently, whereas a frozen project gets a message. The bean is
// then added directly or, when templates exist for it, left to the popup.
void TMainMenuPresenter::PaletteBean(std::string_view caption) {
    if (Busy()) {
        return;
    }
    if (m_services.Facts().frozen) {
        ShowMessageBox(ERROR, FrozenProjectMessage);
        return;
    }
    // The caption doubles as the bean's name, so accelerator marks must be removed before it is
    // looked up or added.
    const std::string bean = WithoutAccelerators(caption);
    const TMenuOptions options = m_services.Options();
    if (options.selectTemplate) {
        std::vector<TBeanTemplate> first;
        std::vector<TBeanTemplate> second;
        m_services.ListTemplates(bean, first, second);
        if (!first.empty() || !second.empty()) {
            // Returns without adding anything; the bean follows when the user picks an item of the
            // popup. With both lists empty the popup is skipped and the bean is added below.
            m_view.ShowTemplatesPopup(bean, TemplateMenuItems(first, second));
            return;
        }
    }
    if (m_services.AddBean(bean, options.autoConnectDevice)) {
        m_services.ChooseMissingSharedBeans();
    }
}

void TMainMenuPresenter::TemplateItem(std::string_view hint) {
    // Checked again, because the state may have changed between opening the popup and the choice.
    if (Busy() || m_services.Facts().frozen) {
        return;
    }
    (void)m_services.AddBean(hint, false);
}

// Takes the peripheral by value because PdfPeripherals may shorten it. Without a CPU bean or a
// manual it only beeps.
void TMainMenuPresenter::SearchPdfDocumentation(std::string peripheral) {
    try {
        if (!m_services.Facts().hasCpuBean) {
            m_services.Beep();
            return;
        }
        const std::vector<std::string> manuals = m_services.PdfManuals(peripheral);
        if (manuals.empty()) {
            m_services.Beep();
            return;
        }
        std::size_t chosen = 0;
        if (manuals.size() > 1) {
            const std::optional<int> index = m_view.ChooseFromList("Select PDF", manuals);
            // Covers a cancelled dialog as well as an index outside the list, so the lookup below
            // stays within bounds.
            if (!index || *index < 0 || static_cast<std::size_t>(*index) >= manuals.size()) {
                return;
            }
            chosen = static_cast<std::size_t>(*index);
        }
        TManualSearch search;
        search.manual = manuals[chosen];
        // The CPU's first manual serves as default for peripherals without one. The list is a
        // named variable because the call below gets only a view of its text.
        const std::vector<std::string> own = m_services.PdfManuals({});
        search.peripherals = PdfPeripherals(
            m_services.PdfPeripheralCandidates(), peripheral,
            [this](std::string_view manual) { return m_services.DataFileExists(manual); },
            own.empty() ? std::string_view() : std::string_view(own.front()));
        // Swaps the ending, so "cpu.pdf" looks for "cpu.rge"; a name without a dot gets ".rge"
        // appended.
        const std::size_t dot = search.manual.rfind('.');
        const std::string rge =
            (dot == std::string::npos ? search.manual : search.manual.substr(0, dot)) + ".rge";
        search.pattern = PdfChapterPattern(m_services.ReadInstallFile(rge), m_services.CpuName());
        // Must stay after the PdfPeripherals call, which may have cut the name to the form the
        // offered list uses.
        search.searchFor = peripheral;
        m_services.OpenManualSearch(search);
    } catch (const std::exception& error) {
        // Exceptions derived from std::exception, such as a failed service call, end here as a
        // message and do not reach the menu's event handling.
        ShowMessageBox(INTERNAL_ERROR, error.what());
    }
}

void TMainMenuPresenter::About() {
    const std::string code = m_view.RunAboutDialog();
    if (code.empty()) {
        return;
    }
    const std::vector<std::string> captions = m_view.MenuCaptions();
    // Runs from the last menu to the first. The decrement sits in the condition, so the unsigned
    // index ends at 0 without wrapping, and an empty list skips the loop.
    for (std::size_t i = captions.size(); i-- > 0;) {
        if (WithoutAccelerators(captions[i]) == code) {
            m_view.RevealMenu(static_cast<int>(i));
        }
    }
}

} // namespace ds
