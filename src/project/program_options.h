#pragma once
// The program-wide options: one record with one field per option of the configuration's presets,
// the environment file "KS_last.ini" and the desktop's section "Options". The shell owns the
// record and registers it; the file readers and writers, the Options window, the build commands
// and the model all read and change this one record.

#include <cstdint>
#include <string>

namespace ds {

// Stored in "EncodeDesktopFile" as the index of its text.
enum class TDesktopMode : std::uint8_t {
    ForProject = 0,
    ForDirectory = 1,
    OneGlobal = 2,
    None = 3,
};

// The most undo steps a project keeps: each step holds a copy of the project, so neither the
// Options window nor a damaged desktop may ask for more.
inline constexpr int MaxUndoDepth = 16;

// Each field holds its value at program start.
struct TProgramOptions {
    // The configuration's presets (section "OPTIONS" of "Config\KS.cfg").
    bool PreferTemplatesToBeans = false;
    bool EventFromSharedBeansEnabled = false;
    bool PeripheralInitialization = true;
    bool DisableTicksUnit = false;
    bool AskToCreateSubDir = false;
    bool PreferHexNumberFormat = false;
    // Options a project file also stores.
    bool RenamePeripheries = true;
    bool Autodependency = true;
    bool DelUnusedPreviouslyGenFiles = true;
    // The environment file's options.
    bool AssignBeanNameToPrph = false;
    bool ShowStartPanel = true;
    bool TileCpuPanelAndInspector = false;
    bool FocusErrorWindowOnError = true;
    // 0 a new bean is enabled in all configurations, 1 only in the current one, 2 ask.
    std::uint8_t NewBeanInCnfgrtns = 2;
    bool CodesignBeforeMakeBuildIfNeeded = false;
    bool BuildAlwaysCausesCodesign = false;
    bool AutoStartDebugAfterMakeBuild = false;
    TDesktopMode EncodeDesktopFile = TDesktopMode::ForProject;
    bool DskFormsWithMultiProject = false;
    bool SynchrSelBeanInInspAndProjectTree = false;
    // The environment file's date of the last web update (day number with fraction); 0 when
    // none was recorded for the configured address.
    double LastDateOfWebUpdate = 0;
    // The desktop's workspace options, at the values a desktop file without them reads: a project
    // opened without a desktop file keeps one backup copy of each file saved from the editor.
    bool AutosaveWithProject = true;
    bool AutosaveBeforeTool = false;
    std::uint8_t NumberOfBackupCopies = 1;
    bool AutoSaveDesktop = true;
    bool AutoOpenPropEdit = false;
    bool AutoConnectDevice = false;
    bool SelectTemplate = false;
    bool ShowGenProgress = true;
    bool AutoShowGeneratedSrc = false;
    bool AutoShowEventModules = false;
    // A method's code is found by the compiler's declaration pattern before its header comment.
    bool ShowMethodCode = true;
    bool DragNDropMethodWithParams = false;
    std::string CpuBitmapFileName = "Config\\KS\\CPUbckgr.bmp";
    bool CpuBitmapTilled = false;
    bool ShowProducerLogo = false;
    bool AutoStartApplicationCode = false;
    bool ShowSourceLinAfterDbgInit = false;
    bool RestoreFilesAfterDebug = false;

    friend bool operator==(const TProgramOptions&, const TProgramOptions&) = default;
};

// The registered record, else one kept for the program's life (tests, the batch program).
[[nodiscard]] TProgramOptions& ProgramOptions();
// Registers the shell's record (nullptr: back to the kept one); the caller keeps it.
void SetProgramOptions(TProgramOptions* options);
// The kept record back at its start values (tests; the program's end).
void ResetProgramOptions();

} // namespace ds
