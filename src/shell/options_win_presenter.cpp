/*
 * Holds the options dialog's state as named controls and moves values between them and the
 * program's options and the project's status. Load fills the controls and shows them in the view;
 * the Set and Browse methods then change only the controls. Validate checks the directories and
 * makes them on disk, and Store writes the values back. Store does not validate, so the caller has
 * to get true from Validate first. Without a project the project sheet shows a default status
 * record, which Store leaves unwritten.
 */
#include "shell/options_win_presenter.h"

#include "shell/settings_files.h"

#include "environment/env_config.h"
#include "environment/project_options.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/undo_queue.h"
#include "items/glbl_item.h"
#include "items/i_shell.h"
#include "platform/file_system.h"
#include "project/program_options.h"
#include "project/project.h"
#include "project/project_std.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ds {

IOptionsWinView::~IOptionsWinView() = default;

// Accepts an empty text, meaning no subdirectory, and one name with at most a closing backslash:
// "Drv" and "Drv\" pass, "A\B", "C:Drv" and "A/B" do not.
bool IsDirectSubdirName(std::string_view text) {
    if (text.empty()) {
        return true;
    }
    if (text.find_first_of(":/") != std::string_view::npos) {
        return false;
    }
    const std::size_t slash = text.find('\\');
    // The first backslash must also be the last character: in "Drv\" it is at 3 with size 4, in
    // "A\B" at 1 with size 3.
    return slash == std::string_view::npos || slash == text.size() - 1;
}

// The directory is expected with its closing backslash. The first comparison accepts the directory
// itself written without it: "C:\P\Code" matches "C:\P\Code\".
bool IsPathPrefix(std::string_view directory, std::string_view path) {
    return SameText(std::string(path) + "\\", directory) || StartsText(directory, path);
}

namespace {

using TBoolOption = bool& (*)(TOptionsHomes&);

// A check box of the environment sheet, its hint and its option.
struct TBoolBinding {
    // The key of the control in m_controls; At throws for a name that Set has not registered.
    std::string_view control;
    std::string_view hint;
    // Returns a reference, so one entry serves both LoadEnvironment, which reads through it, and
    // StoreEnvironment, which writes through it.
    TBoolOption option;
};

// The size must equal the number of entries: a larger one would leave entries with a null option,
// which LoadEnvironment would then call. A new check box of this sheet needs only an entry here,
// as loading and storing both run over the table.
constexpr std::array<TBoolBinding, 27> BoolBindings = {{
    {"AutoSaveDesktop", "Autosave desktop file on saving or closing project.",
     [](TOptionsHomes& h) -> bool& { return h.options->AutoSaveDesktop; }},
    {"WinPos4MultiPrj",
     "Window layout is restored from desktop file, when project is selected in Project Panel",
     [](TOptionsHomes& h) -> bool& { return h.options->DskFormsWithMultiProject; }},
    {"SelectTemplate", "On creating new bean from beans palette allow selecting from its templates",
     [](TOptionsHomes& h) -> bool& { return h.options->SelectTemplate; }},
    {"AutoOpenPropEdit", "On create new bean open its inspector",
     [](TOptionsHomes& h) -> bool& { return h.options->AutoOpenPropEdit; }},
    {"AutoConnectDevices", "On create new bean run autoconnection into target CPU",
     [](TOptionsHomes& h) -> bool& { return h.options->AutoConnectDevice; }},
    {"StartupPanel", "On start Dadarev Studio show startup panel",
     [](TOptionsHomes& h) -> bool& { return h.options->ShowStartPanel; }},
    {"MethodCode",
     "On doubleclick into method in project panel go to method code instead of method comment "
     "and description",
     [](TOptionsHomes& h) -> bool& { return h.options->ShowMethodCode; }},
    {"RenamePrph", "Ask me for renaming periphery if unknown name is selected in Bean Inspector",
     [](TOptionsHomes& h) -> bool& { return h.options->RenamePeripheries; }},
    {"FocusErrWinOnError",
     "Set focus on Error window on error. Otherwise Resource Meter window and BreakPoint window "
     "are automatically closed on error.",
     [](TOptionsHomes& h) -> bool& { return h.options->FocusErrorWindowOnError; }},
    {"AutosaveBeforeTool",
     "Autosave changed files in internal editor before running code generation or compilation "
     "or another external tool",
     [](TOptionsHomes& h) -> bool& { return h.options->AutosaveBeforeTool; }},
    {"AutoSaveFilesWithPrj", "Autosave changed files in internal editor whenever saving project",
     [](TOptionsHomes& h) -> bool& { return h.options->AutosaveWithProject; }},
    {"Autodependency", "Make and build  performs auto-dependency checks for include files",
     [](TOptionsHomes& h) -> bool& { return h.options->Autodependency; }},
    {"CodesignIfNeeded",
     "Make command automatically starts code generation if the project is changed",
     [](TOptionsHomes& h) -> bool& { return h.options->CodesignBeforeMakeBuildIfNeeded; }},
    {"BuildWithCodesign", "Build command always start the code generation",
     [](TOptionsHomes& h) -> bool& { return h.options->BuildAlwaysCausesCodesign; }},
    {"AutoStartDebug", "KS Debug automatically start if make or build proceeded without errors",
     [](TOptionsHomes& h) -> bool& { return h.options->AutoStartDebugAfterMakeBuild; }},
    {"ShowSourceLineAfterInit", "",
     [](TOptionsHomes& h) -> bool& { return h.options->ShowSourceLinAfterDbgInit; }},
    {"StartApplication", "",
     [](TOptionsHomes& h) -> bool& { return h.options->AutoStartApplicationCode; }},
    {"RestoreFileAndPos",
     "After End-Debug restore selested files and positions in internal editor and viewer",
     [](TOptionsHomes& h) -> bool& { return h.options->RestoreFilesAfterDebug; }},
    {"BeanNameToPrph",
     "When the selected peripheral is changed in the bean, assign bean name to the peripheral "
     "name",
     [](TOptionsHomes& h) -> bool& { return h.options->AssignBeanNameToPrph; }},
    {"TileCpuPanelAndInspector",
     "If selected command \"Arrange all\" tiles Cpu Panel and Bean Inpector windows.",
     [](TOptionsHomes& h) -> bool& { return h.options->TileCpuPanelAndInspector; }},
    {"GenProgress", "During code generation show progress bar",
     [](TOptionsHomes& h) -> bool& { return h.options->ShowGenProgress; }},
    {"AutoShowGeneratedSrc", "Show all generated sources after code generation",
     [](TOptionsHomes& h) -> bool& { return h.options->AutoShowGeneratedSrc; }},
    {"AutoShowEventModules", "Show main and event modules after code generation",
     [](TOptionsHomes& h) -> bool& { return h.options->AutoShowEventModules; }},
    {"DelUnusedGenrtedFiles", "Delete unused files from previous code generation",
     [](TOptionsHomes& h) -> bool& { return h.options->DelUnusedPreviouslyGenFiles; }},
    {"ShowProducerLogo", "Show producer logo as background in Target CPU Window",
     [](TOptionsHomes& h) -> bool& { return h.options->ShowProducerLogo; }},
    {"SynchrSelBeanIntoPrjTree", "",
     [](TOptionsHomes& h) -> bool& { return h.options->SynchrSelBeanInInspAndProjectTree; }},
    {"DragNDropMethodWithParams",
     "Drag'n'drop method declaration into editor (including method parameters and return type) "
     "instead of method invocation template",
     [](TOptionsHomes& h) -> bool& { return h.options->DragNDropMethodWithParams; }},
}};

// A destination directory edit and the project option it shows.
struct TDirBinding {
    std::string_view control;
    // A pointer to a member rather than to a string, so the entry works on whichever status record
    // is shown, the project's or the default one.
    std::string TKS_Sts::*option;
};

// LoadProject and StoreProject both run over this table. Each control named here has to be
// registered with Set before its text is filled in.
constexpr std::array<TDirBinding, 5> DirBindings = {{
    {"DestDrivers", &TKS_Sts::DriversDir},
    {"DestEvents", &TKS_Sts::CodeDir},
    {"DestDocumentation", &TKS_Sts::DocDir},
    {"DestBinary", &TKS_Sts::BinaryDir},
    {"DestTemporary", &TKS_Sts::TempDir},
}};

// The undo text given for both a new undo depth and changed project settings.
constexpr std::string_view ChangeOptionsUndo = "Change Project Options";
constexpr std::string_view DriversMessage =
    "Drivers directory can be set only as subdirectory of the default destination directory";
constexpr std::string_view BinaryMessage =
    "Directory for compiled files can be set only as subdirectory of the default destination "
    "directory";
constexpr std::string_view TempSameMessage =
    "Temporary directory is same as any other directory for code";
constexpr std::string_view SmartQuestion =
    "Smart detection of user changes in the bean drivers help you to preserve changes in the "
    "generated code.\r"
    "It's necessary to generate code prior to any modification of generated sources.\r\r"
    "Generate code now?";
constexpr int MaxBackupCopies = 16;
// Index in the "OverWriteEvent" list; also the highest one that LoadProject shows.
constexpr int SmartUpdate = 3;
constexpr int DoNotChange = 0;

// A copy of the status record for the project sheet without a project.
TKS_Sts& DefaultStatus() {
    // Created at first use and shared by all presenters. It is only read here, so a dialog without
    // a project starts from the same defaults each time.
    static TKS_Sts status;
    return status;
}

} // namespace

TOptionsWinPresenter::TOptionsWinPresenter(TOptionsHomes homes, IOptionsWinView& view)
    : m_homes(homes), m_view(view) {
    // The options are used without further checks, while the project may be null and is tested
    // where it matters.
    assert(m_homes.options != nullptr && "the program's options given");
}

std::string_view TOptionsWinPresenter::HelpTopic(int sheet) {
    constexpr std::string_view EnvironmentTopic = "EnvironmentOptions";
    constexpr std::string_view ProjectTopic = "ProjectOptions";
    // Sheet 0 is the environment sheet; any other number gets the project topic.
    return sheet == 0 ? EnvironmentTopic : ProjectTopic;
}

TOptionControl& TOptionsWinPresenter::At(std::string_view name) {
    auto found = m_controls.find(name);
    if (found == m_controls.end()) {
        // An unknown name fails loudly instead of creating an empty control, so calls made before
        // Load throw as well.
        throw std::runtime_error("Unknown control " + std::string(name));
    }
    return found->second;
}

const TOptionControl& TOptionsWinPresenter::Control(std::string_view name) const {
    auto found = m_controls.find(name);
    if (found == m_controls.end()) {
        throw std::runtime_error("Unknown control " + std::string(name));
    }
    return found->second;
}

void TOptionsWinPresenter::Set(std::string_view name, TOptionControlKind kind,
                               std::string_view hint) {
    // Creates the control when it is new. For one that exists only the kind and the hint are
    // replaced, while its value and its enabled and visible states stay.
    TOptionControl& control = m_controls[std::string(name)];
    control.kind = kind;
    control.hint = hint;
}

void TOptionsWinPresenter::Show(std::string_view name) {
    m_view.ShowControl(name, At(name));
}

// Gives the loading code one status to read in both cases. Code that writes must test the project
// itself, or it would change the shared defaults.
static TKS_Sts& StatusOf(const TOptionsHomes& homes) {
    return homes.project != nullptr ? homes.project->Status() : DefaultStatus();
}

void TOptionsWinPresenter::LoadEnvironment() {
    for (const TBoolBinding& b : BoolBindings) {
        Set(b.control, TOptionControlKind::Check, b.hint);
        At(b.control).checked = b.option(m_homes);
    }
    const TProgramOptions& s = *m_homes.options;
    Set("NewBeanInCnfgrtns", TOptionControlKind::Choice);
    // A stored number above the list's last index is shown as that index: 5 becomes 2. Storing
    // then writes the 2 back.
    At("NewBeanInCnfgrtns").number = std::min<int>(s.NewBeanInCnfgrtns, 2);
    Set("BackupCopies", TOptionControlKind::Number,
        "Number of backup copies of files saved from internal editor");
    At("BackupCopies").number = std::min<int>(s.NumberOfBackupCopies, MaxBackupCopies);
    Set("EncodeDesktop", TOptionControlKind::Choice,
        "Desktop file will be saved: for each project, one for each directory or only one.");
    At("EncodeDesktop").number = std::min(static_cast<int>(s.EncodeDesktopFile), 2);
    Set("BitmapCPU", TOptionControlKind::Text,
        "Filename of the picture used as background under target CPU in Target CPU Windows (BMP "
        "format)");
    At("BitmapCPU").text = m_homes.options->CpuBitmapFileName;
    Set("BitmapStrTill", TOptionControlKind::Choice, "Bitmap display style");
    // The bool is shown as a list index, 1 for tilled and 0 for not; StoreEnvironment turns only 1
    // back into true.
    At("BitmapStrTill").number = s.CpuBitmapTilled ? 1 : 0;
    const TKS_Sts& sts = StatusOf(m_homes);
    Set("UndoCodesign", TOptionControlKind::Check, "Enable undo for code generation");
    At("UndoCodesign").checked = sts.UndoCodeGeneration;
    Set("KSprjUndo", TOptionControlKind::Number,
        "Number of steps of UNDO operations for project settings (Dadarev Studio project only)");
    At("KSprjUndo").number = std::min(sts.UndoQueue->GetDepth(), MaxUndoDepth);
    // Kept so that StoreEnvironment can tell an untouched edit from one the user changed, even
    // where the shown depth was cut to the bound.
    m_undoDepthShown = At("KSprjUndo").number;
}

void TOptionsWinPresenter::LoadProject() {
    const TKS_Sts& sts = StatusOf(m_homes);
    Set("OverWriteEvent", TOptionControlKind::Choice,
        "Options for code generation of main and event modules and external user modules");
    At("OverWriteEvent").number = std::min<int>(sts.OverwriteEvents, SmartUpdate);
    Set("PrjDirectory", TOptionControlKind::Text,
        "Project directory (use File|Save as from Main Windows for changing project directory)");
    At("PrjDirectory").text = sts.ProjectDir;
    // Disabled controls ignore SetText, so the project directory is for display only.
    At("PrjDirectory").enabled = false;
    Set("DestEvents", TOptionControlKind::Text,
        "Destination directory for generated drivers and user modules (main and events) and for "
        "external modules");
    Set("DestDrivers", TOptionControlKind::Text);
    Set("DestDocumentation", TOptionControlKind::Text,
        "Destination directory for documentation generated by Dadarev Studio");
    Set("DestBinary", TOptionControlKind::Text,
        "Optional destination subdirectory for binary files generated by Dadarev Studio and by "
        "external compilers and linkers (relative path from Main and Events Directory)");
    Set("DestTemporary", TOptionControlKind::Text,
        "Temporary directory for temporary files used by Dadarev Studio (use %TEMP% for system "
        "temporary directory)");
    for (const TDirBinding& d : DirBindings) {
        // Runs after the Set calls for all five edits, since At throws for a control not yet
        // registered.
        At(d.control).text = sts.*d.option;
    }
    // The drivers subdirectory is shown only while its edit is enabled, which it never is here.
    At("DestDrivers").text.clear();
    // Being disabled also makes StoreProject skip this edit, so the stored drivers subdirectory
    // survives the cleared text.
    At("DestDrivers").enabled = false;
    Set("DestFpga", TOptionControlKind::Text);
    At("DestFpga").text = sts.FpgaDir;
    // Hidden and not in DirBindings: the value is loaded but never written back.
    At("DestFpga").visible = false;
    Set("AskToCreateSubDir", TOptionControlKind::Check,
        "If the selected subdirectory does not exist, ask the user before creation.");
    At("AskToCreateSubDir").checked = m_homes.options->AskToCreateSubDir;
    Set("UseExistingModules", TOptionControlKind::Check,
        "Automatically use main and event modules if file exists on the disk (skip the question "
        "dialog)");
    At("UseExistingModules").checked = sts.UseExistingModules;
    Set("ReviewCodeGenChanges", TOptionControlKind::Check,
        "Allow reviewing of modifications caused by code generation.");
    At("ReviewCodeGenChanges").checked = sts.ReviewCodeGenChanges;
    Set("GenerateISRs", TOptionControlKind::Check,
        "Generate Interrupt Service Routines to event module (specified in the target CPU bean)");
    At("GenerateISRs").checked = sts.GenerateISRs;
    Set("GenBeanModulesGrp", TOptionControlKind::Button);
    Set("GenCHfile", TOptionControlKind::Check);
    Set("SmartBeanGen", TOptionControlKind::Check);
    // One stored number is split over two boxes: 0 leaves both off, 1 ticks "GenCHfile" only, and
    // 2 ticks "SmartBeanGen" and, through SmartBeanGenClick, "GenCHfile" as well. StoreProject
    // joins them again.
    At("GenCHfile").checked = sts.OverwriteBeanDrv != 0;
    At("SmartBeanGen").checked = sts.OverwriteBeanDrv == 2;
    SmartBeanGenClick();
    // Must come after SmartBeanGenClick, which would enable "GenCHfile" again. A project that
    // already uses the setting keeps its boxes enabled even when the CPU does not support it, so
    // it can still be switched off.
    if (!At("GenCHfile").checked && !m_homes.beanModuleSettingsSupported) {
        At("GenCHfile").enabled = false;
        At("SmartBeanGen").enabled = false;
        At("GenBeanModulesGrp").hint = "Settings is not supported for the target CPU";
    }
    // Needs both dependent boxes registered and filled, so it comes last.
    OverWriteEventClick();
}

void TOptionsWinPresenter::Load() {
    // Drops edits not yet stored: a second Load shows the stored values again.
    m_controls.clear();
    LoadEnvironment();
    LoadProject();
    // Every control is shown after both sheets are complete, so the view ends with the final
    // states, whatever the click handlers showed on the way.
    for (const auto& [name, control] : m_controls) {
        m_view.ShowControl(name, control);
    }
}

// Mode 3 enables both boxes, modes 1 and 2 only "GenerateISRs", and mode 0 neither. The ticks
// themselves are kept, so returning to a mode brings them back as they were.
void TOptionsWinPresenter::OverWriteEventClick() {
    const int mode = At("OverWriteEvent").number;
    At("UseExistingModules").enabled = mode == SmartUpdate;
    At("GenerateISRs").enabled = mode != DoNotChange;
    Show("UseExistingModules");
    Show("GenerateISRs");
}

void TOptionsWinPresenter::SmartBeanGenClick() {
    TOptionControl& header = At("GenCHfile");
    // Smart generation includes the plain one, so "GenCHfile" is ticked and locked. Unticking the
    // smart box unlocks it but leaves it ticked.
    if (At("SmartBeanGen").checked) {
        header.checked = true;
        header.enabled = false;
    } else {
        header.enabled = true;
    }
    Show("GenCHfile");
}

void TOptionsWinPresenter::SetChecked(std::string_view name, bool checked) {
    TOptionControl& control = At(name);
    // A click on a locked box changes nothing; "GenCHfile", for one, stays ticked while
    // "SmartBeanGen" is.
    if (!control.enabled) {
        return;
    }
    control.checked = checked;
    // The dependent box has to follow at once, since StoreProject reads both.
    if (name == "SmartBeanGen") {
        SmartBeanGenClick();
    }
}

void TOptionsWinPresenter::SetNumber(std::string_view name, int number) {
    TOptionControl& control = At(name);
    // Only number edits are limited here; a list's index is taken as given.
    if (control.kind == TOptionControlKind::Number) {
        // For "BackupCopies" 20 becomes 16 and -1 becomes 0. The other number edit, "KSprjUndo",
        // is bounded by MaxUndoDepth.
        number = std::clamp(number, 0, name == "BackupCopies" ? MaxBackupCopies : MaxUndoDepth);
    }
    control.number = number;
    // Runs after the number is stored, because the handler reads the mode from the control.
    if (name == "OverWriteEvent") {
        OverWriteEventClick();
    }
}

void TOptionsWinPresenter::SetText(std::string_view name, std::string_view text) {
    TOptionControl& control = At(name);
    if (!control.enabled) {
        return;
    }
    control.text = text;
}

bool TOptionsWinPresenter::ProjectSaved() const {
    // Judged by the project's name alone, ignoring case; unsaved changes play no part.
    return m_homes.project != nullptr && !SameText(m_homes.project->GetName(), "Untitled");
}

bool TOptionsWinPresenter::Refuse(std::string_view message, std::string_view control) {
    // Returns false so that a check can report, set the focus and fail in one return statement.
    ShowMessageBox(ERROR, message);
    m_view.FocusControl(control);
    return false;
}

// Makes the directories the edits name, asking as the options say. The edits keep their texts;
// false when the user declined the code directory or a name cannot be a folder here.
bool TOptionsWinPresenter::ResolveDirectories() {
    const bool saved = ProjectSaved();
    const bool ask = m_homes.options->AskToCreateSubDir;
    const std::string projectDir = StatusOf(m_homes).ProjectDir;
    // The base for the drivers and compiled files: the project folder, unless a code directory is
    // given.
    std::string codeBase = projectDir;
    std::string absolute;
    auto resolve = [&](std::string_view control, const std::string& base, bool askAlways) {
        std::string option = At(control).text;
        // An empty edit means nothing to make and counts as success. In that case absolute is left
        // unset, which is why the caller tests the text before using it.
        if (option.empty()) {
            return true;
        }
        try {
            // True from EnsureDirectory is treated as a refusal, hence the negation. The option is
            // a local copy, so the edit keeps what the user typed.
            return !EnsureDirectory(base, option, true, absolute, askAlways || ask);
        } catch (const std::exception& e) {
            (void)ShowCaughtError(e);
            // A name that cannot become a folder is shown to the user as an error and does not
            // leave this method as an exception.
            m_view.FocusControl(control);
            return false;
        }
    };
    // Folders are made only for a saved project; an untitled one has no project folder to put them
    // in. The checks of the names below run either way.
    if (saved) {
        if (!resolve("DestEvents", projectDir, false)) {
            m_view.FocusControl("DestEvents");
            return false;
        }
        if (!At("DestEvents").text.empty()) {
            // With "Code" as the code directory, the two subdirectories are made below that folder
            // and no longer directly below the project folder.
            codeBase = absolute;
        }
    }
    if (!IsDirectSubdirName(At("DestDrivers").text)) {
        return Refuse(DriversMessage, "DestDrivers");
    }
    if (saved && !resolve("DestDrivers", codeBase, false)) {
        return false;
    }
    if (saved && !resolve("DestDocumentation", projectDir, false)) {
        return false;
    }
    // Checked before the folder is made, so a refused name leaves nothing on disk.
    if (!IsDirectSubdirName(At("DestBinary").text)) {
        return Refuse(BinaryMessage, "DestBinary");
    }
    if (saved && !resolve("DestBinary", codeBase, false)) {
        return false;
    }
    // The temporary folder lies against the project's folder, never the process's current one;
    // an untitled project has none, so there only an absolute folder or "%VAR%" is made.
    (void)resolve("DestTemporary", saved ? projectDir : std::string(), true);
    return true;
}

bool TOptionsWinPresenter::Validate() {
    // Comes first, so folders may already have been made when the comparison below refuses the
    // input.
    if (!ResolveDirectories()) {
        return false;
    }
    // Only folders that are set can clash: the drivers edit, for one, is always empty.
    const std::string& temp = At("DestTemporary").text;
    const auto same = [&temp](const std::string& other) {
        return !temp.empty() && !other.empty() && SameText(other, temp);
    };
    // The texts are compared as typed, ignoring case: "Code" and "code" clash. Only the code and
    // drivers directories are compared with the temporary one.
    if (same(At("DestEvents").text) || same(At("DestDrivers").text)) {
        return Refuse(TempSameMessage, "DestTemporary");
    }
    return true;
}

void TOptionsWinPresenter::StoreEnvironment() {
    for (const TBoolBinding& b : BoolBindings) {
        // Assigns through the reference the binding returns, straight into the program's options.
        b.option(m_homes) = At(b.control).checked;
    }
    TProgramOptions& s = *m_homes.options;
    s.NewBeanInCnfgrtns = static_cast<std::uint8_t>(At("NewBeanInCnfgrtns").number);
    s.NumberOfBackupCopies = static_cast<std::uint8_t>(At("BackupCopies").number);
    // Limited again before the cast, since SetNumber does not bound a list's index and the
    // enumeration must not get an unknown value.
    s.EncodeDesktopFile = static_cast<TDesktopMode>(std::min(At("EncodeDesktop").number, 2));
    m_homes.options->CpuBitmapFileName = At("BitmapCPU").text;
    s.CpuBitmapTilled = At("BitmapStrTill").number == 1;
    // The rest of the sheet belongs to the project's status, so without a project it is dropped.
    if (m_homes.project == nullptr) {
        return;
    }
    // The target CPU window draws the bitmap: it shows the new one at once.
    m_homes.project->RefreshAfterChange(false);
    TKS_Sts& sts = m_homes.project->Status();
    sts.UndoCodeGeneration = At("UndoCodesign").checked;
    const int depth = At("KSprjUndo").number;
    // A depth above the edit's bound (from the desktop) shows as the bound: untouched, it stays.
    if (depth != m_undoDepthShown && depth != sts.UndoQueue->GetDepth()) {
        sts.UndoQueue->SetDepth(depth);
        m_homes.project->SetModified(ChangeOptionsUndo);
    }
}

// True when a project option changed.
bool TOptionsWinPresenter::StoreProject(int& result) {
    // Needs a project; Store calls it only after testing for one.
    TKS_Sts& sts = m_homes.project->Status();
    bool changed = false;
    bool dirsChanged = false;
    for (const TDirBinding& d : DirBindings) {
        const TOptionControl& edit = At(d.control);
        // A disabled edit shows no option (the drivers subdirectory): it must not empty it.
        if (!edit.enabled || edit.text == sts.*d.option) {
            continue;
        }
        // Only edits that differ are copied, so a dialog closed without changes does not count as
        // a change.
        sts.*d.option = edit.text;
        dirsChanged = true;
    }
    if (dirsChanged) {
        // Called once, after all edits are copied, so it works from the complete new set of
        // directories.
        UpdateDestinationDirs(sts);
        changed = true;
    }
    const auto mode = static_cast<std::uint8_t>(At("OverWriteEvent").number);
    if (mode != sts.OverwriteEvents) {
        sts.OverwriteEvents = mode;
        changed = true;
    }
    if (At("GenerateISRs").checked != sts.GenerateISRs) {
        sts.GenerateISRs = At("GenerateISRs").checked;
        // In mode 0 the box has no say, so its new value is stored without counting as a change.
        // Example: from stored mode 0 the user picks 3, ticks the box and picks 0 again; the tick
        // is kept, but changed stays false.
        changed = changed || mode != DoNotChange;
    }
    // The reverse of the split in LoadProject: the smart box gives 2 whatever the other one shows,
    // "GenCHfile" alone gives 1, and neither gives 0.
    const std::uint8_t beanDrv = At("SmartBeanGen").checked ? 2 : (At("GenCHfile").checked ? 1 : 0);
    if (beanDrv != sts.OverwriteBeanDrv) {
        sts.OverwriteBeanDrv = beanDrv;
        changed = true;
        // Asked only when the setting has just become 2, not each time the dialog is stored with
        // it on. Yes changes only the result, so starting the generation is left to the caller of
        // Store.
        if (beanDrv == 2 && ShowMessageBox(YN_CNFRM, SmartQuestion) == ModalYes) {
            result = OptionsResultGenerate;
        }
    }
    // Stored without setting changed, so this box alone does not report a project change.
    sts.ReviewCodeGenChanges = At("ReviewCodeGenChanges").checked;
    if (At("UseExistingModules").checked != sts.UseExistingModules) {
        sts.UseExistingModules = At("UseExistingModules").checked;
        changed = true;
    }
    // A program option, but on this sheet changing it counts as a project change too.
    if (At("AskToCreateSubDir").checked != m_homes.options->AskToCreateSubDir) {
        m_homes.options->AskToCreateSubDir = At("AskToCreateSubDir").checked;
        changed = true;
    }
    return changed;
}

int TOptionsWinPresenter::Store() {
    int result = OptionsResultOk;
    // Runs with or without a project, as the environment sheet is mostly about the program's own
    // options.
    StoreEnvironment();
    if (m_homes.project == nullptr) {
        // This box sits on the project sheet but belongs to the program, so it is kept even
        // without a project, where StoreProject is not reached.
        m_homes.options->AskToCreateSubDir = At("AskToCreateSubDir").checked;
        return result;
    }
    if (StoreProject(result)) {
        // One call for all changes, made after the last of them is in the status.
        m_homes.project->ProjectChanged(ChangeOptionsUndo);
    }
    return result;
}

// The folder dialog of a directory given relative to the project's folder.
void TOptionsWinPresenter::BrowseRelative(std::string_view control, std::string_view title) {
    const std::string projectDir = StatusOf(m_homes).ProjectDir;
    // An absolute folder in the edit is kept as it is.
    std::string folder = StoredFolderPath(projectDir, At(control).text).value_or(At(control).text);
    // Cancelling leaves the edit as it was; the text is replaced only at the end.
    if (!Shell().BrowseForFolder("", true, folder, title)) {
        return;
    }
    // The closing separator lets the project folder itself match the prefix below: "C:\P" becomes
    // "C:\P\".
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') {
        folder += '\\';
    }
    if (!projectDir.empty() && StartsText(projectDir, folder) &&
        ShowMessageBox(YN_CNFRM, "Do you want to use relative path?") == ModalYes) {
        // With the project in "C:\P\", "C:\P\Code\" becomes "Code\", and choosing the project
        // folder itself gives an empty text. On No the absolute path stays.
        folder.erase(0, projectDir.size());
    }
    At(control).text = folder;
    Show(control);
}

// The folder dialog of a direct subdirectory of the code directory.
void TOptionsWinPresenter::BrowseSubdir(std::string_view control, std::string_view title) {
    // The base is the code directory in the status, so a new text in "DestEvents" does not count
    // here until it has been stored.
    const std::string codeDir = StatusOf(m_homes).EventsDirAbs;
    std::string folder = StoredFolderPath(codeDir, At(control).text).value_or(At(control).text);
    if (!Shell().BrowseForFolder("", true, folder, title)) {
        return;
    }
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') {
        folder += '\\';
    }
    // With the code directory "C:\P\Code\", the choice "C:\P\Code\Bin\" is cut to "Bin\". A folder
    // elsewhere keeps its full path and fails the next check by its colon.
    if (IsPathPrefix(codeDir, folder)) {
        folder.erase(0, std::min(codeDir.size(), folder.size()));
    }
    // Applies the same rule as ResolveDirectories, so a folder accepted here is not refused there.
    // "A\B\" is too deep and leaves the edit unchanged.
    if (!IsDirectSubdirName(folder)) {
        ShowMessageBox(ERROR, "This directory can be set only as the direct subdirectory of the "
                              "default destination path");
        return;
    }
    At(control).text = folder;
    Show(control);
}

void TOptionsWinPresenter::BrowseCodeDir() {
    BrowseRelative("DestEvents", "Select directory for code (main and events modules)");
}

void TOptionsWinPresenter::BrowseDocDir() {
    BrowseRelative("DestDocumentation", "Select directory for documentation");
}

void TOptionsWinPresenter::BrowseDriversDir() {
    BrowseSubdir("DestDrivers", "Select subdirectory for generated drivers");
}

void TOptionsWinPresenter::BrowseBinaryDir() {
    BrowseSubdir("DestBinary", "Select directory for binary files");
}

void TOptionsWinPresenter::BrowseTempDir() {
    std::string folder = At("DestTemporary").text;
    // A text that is wholly one "%NAME%" is replaced by the variable's value, so the dialog opens
    // at a real folder. The size test leaves out "%" and "%%", which hold no name; an unset
    // variable gives an empty start.
    if (folder.size() > 2 && folder.front() == '%' && folder.back() == '%') {
        folder = GetEnv(folder.substr(1, folder.size() - 2).c_str()).value_or("");
    }
    if (!Shell().BrowseForFolder("TMP\\", true, folder, "Select directory for temporary files")) {
        return;
    }
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') {
        folder += '\\';
    }
    // Strips closing separators, so "C:\Temp\" and "C:\Temp" count as the same folder.
    const auto bare = [](std::string_view path) {
        while (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
            path.remove_suffix(1);
        }
        return std::string(path);
    };
    if (SameText(bare(folder), bare(ProgramTempDir())) &&
        ShowMessageBox(YN_CNFRM, "Do you want to use system TEMP environment variable?") ==
            ModalYes) {
        // Storing the variable instead of its present value keeps the project usable where the
        // temporary folder lies elsewhere.
        folder = "%TEMP%";
    }
    At("DestTemporary").text = folder;
    Show("DestTemporary");
}

void TOptionsWinPresenter::BrowseBitmap() {
    TFileDialogRequest request;
    request.defaultExtension = "bmp";
    request.filter = "Bitmaps (*.bmp)|*.bmp";
    request.mustExist = true;
    // Opens at the picture already chosen.
    request.startFileName = At("BitmapCPU").text;
    const std::string file = Shell().ExecuteOpenDialog(request);
    if (file.empty()) {
        return;
    }
    // The dialog's filter does not bind the user, so the extension is checked again, ignoring
    // case: "Logo.BMP" passes. A refused file leaves the edit as it was.
    if (!SameText(FileExtNoDot(file), "bmp")) {
        ShowMessageBox(ERROR, "Unknown picture extension");
        return;
    }
    At("BitmapCPU").text = file;
    Show("BitmapCPU");
}

void TOptionsWinPresenter::DeleteDefaultValues() {
    if (ShowMessageBox(YN_CNFRM, "Do you really want to remove all default values and permanent "
                                 "settings for the properties?") == ModalYes) {
        // Takes effect as soon as the user confirms and does not wait for Store, so closing the
        // dialog without storing does not bring the values back.
        ClearDefaultAnswers();
    }
}

void TOptionsWinPresenter::DeletePermanentSettings() {
    if (ShowMessageBox(YN_CNFRM, "Do you really want to remove permanent settings for default "
                                 "values of the selected properties?") == ModalYes) {
        // Also immediate, but a separate call from the one in DeleteDefaultValues, so the two
        // commands can be used independently.
        ForgetAlwaysDefaultAnswers();
    }
}

} // namespace ds
