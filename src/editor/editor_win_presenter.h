#pragma once
// The source editor's tabs and files without a widget: which files are open in which tab (a
// module shows up to six companion files that share folder and base name), reading, saving with
// backups, closing, captions and status texts, the file history, string-list documents, the
// check against the disk, and the compare with other contents. TEditorWin shows it.

#include "editor/i_editor_win_view.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IEditorContext;
class IEditorDisk;
class IExternalTextEditor;
class TFileCompare;
struct TEditorSettings;

inline constexpr int CompanionKinds = 6; // code, header, manifest constants, asm, listing, Java
inline constexpr int KindOtherFile = 6;
inline constexpr int KindStringList = 7;
inline constexpr int KindDisassembly = 8;
// The module name of the whole program's disassembly.
inline constexpr std::string_view WholeProgramName = " MCU ";

// One open tab. Slot k of the arrays belongs to companion kind k; tabs of kinds 6-8 use slot 0.
struct TEditorFileInfo {
    std::uint64_t serial = 0; // names the tab's documents in the widget
    std::string Dir;          // with a trailing "/"
    std::string Caption;
    int Kind = KindOtherFile;
    bool ReadOnly = false;
    std::array<bool, CompanionKinds> Exists{};
    std::array<std::string, CompanionKinds> Exts;
    std::array<TViewPos, CompanionKinds> Pos{};
    std::array<std::optional<std::string>, CompanionKinds> Lines; // the text, once shown
    std::array<bool, CompanionKinds> Modified{};
    std::array<TBookmarks, CompanionKinds> Bookmarks{};
    // Modification time when read or saved; RemovalAccepted once the user kept a removed file.
    std::array<std::int64_t, CompanionKinds> FileAge{};
    // A string-list tab: the owner's list (not owned) and its notification on close.
    std::vector<std::string>* List = nullptr;
    std::string ListNote;
    std::function<void(std::vector<std::string>&)> OnListClose;

    [[nodiscard]] int CurKind() const noexcept { return Kind <= 5 ? Kind : 0; }
};

inline constexpr std::int64_t RemovalAccepted = -1;

class TEditorWinPresenter final {
public:
    TEditorWinPresenter(IEditorWinView& view, TEditorSettings& settings, IEditorContext& context,
                        IEditorDisk& disk, IExternalTextEditor& externalEditor);
    ~TEditorWinPresenter();
    TEditorWinPresenter(const TEditorWinPresenter&) = delete;
    TEditorWinPresenter& operator=(const TEditorWinPresenter&) = delete;

    // --- companion kinds -------------------------------------------------------------------
    [[nodiscard]] std::string ExtOfKind(int kind) const;
    [[nodiscard]] int KindOfExt(std::string_view ext) const;

    // --- tabs ----------------------------------------------------------------------------
    [[nodiscard]] int TabCount() const noexcept { return static_cast<int>(m_tabs.size()); }
    [[nodiscard]] int CurrentTab() const noexcept { return m_current; }
    [[nodiscard]] const TEditorFileInfo& Tab(int index) const {
        return *m_tabs.at(static_cast<std::size_t>(index));
    }
    [[nodiscard]] std::string FileNameOfTab(int tab, int kind) const;
    [[nodiscard]] std::string CurrentFileName() const;
    [[nodiscard]] int FindTab(std::string_view fullName, bool disassembly) const;
    // Returns the tab index or -1 (nothing to open).
    int OpenFile(std::string_view name, bool readOnly, bool addToHistory, bool activate);
    // The user's "External Text Editor" tool takes the files instead of the tabs.
    [[nodiscard]] bool ExternalEditorDefined() const;
    // The entry of the rest of the program; false when nothing opened.
    bool OpenInEditor(std::string_view name, int line, bool readOnly, bool activate,
                      bool addToHistory);
    [[nodiscard]] std::string ResolveModuleFileName(std::string_view name) const;
    // The file the "External Text Editor" tool gets for a name the program opens.
    [[nodiscard]] std::string ExternalEditorFileName(std::string_view name) const;
    // A disassembly tab of the module (its full name) or of the whole program (" MCU ", whose
    // lines are codeAreas); -1 when the module's file does not exist.
    int OpenDisassembly(std::string_view name, const std::vector<std::string>& codeAreas,
                        bool activate);
    [[nodiscard]] bool CurrentIsDisassembly() const;
    // Closes every disassembly tab without asking (the run ended).
    void CloseDisassemblyTabs();
    // The disassembly reads op-codes from the target rather than from the object file.
    bool OpcodesFromTarget = false;
    // Called after each refresh of the shown tab (the debug display shows the execution point,
    // moving the caret to it when asked).
    std::function<void(bool goToExecPoint)> onRefreshed;
    // The user picked another tab.
    void TabSelected(int index);
    void SwitchCompanion(int kind);
    // Switch Module Extension: a module tab shows the next companion kind (after the last the
    // first) whose file exists on disk.
    void SwitchToNextCompanion();
    void StoreCurrentState(bool keepTextInControl);
    // goToExecPoint: a file opened or a companion switched to shows the caret on the execution
    // line of a halted target.
    void RefreshEditor(bool closeCompare, bool goToExecPoint = false);
    bool GotoLine(int line);
    // The caret line, 1-based; -1 without a tab.
    [[nodiscard]] int CaretLine() const;

    // --- saving and closing --------------------------------------------------------------
    // True when written. An untitled file is saved through the Save As dialog, over its tab.
    bool SaveFile(int tab, int kind);
    void Save();
    // Save As under a new full name (the dialog's answer; empty: cancelled).
    bool SaveAs(std::string_view newName);
    void SaveAll();
    // 1 nothing saved, 0 saved, 2 cancelled.
    int SaveModified(std::string_view reason, bool withoutAsking, bool offerCancel);
    // SaveModified with Cancel, before the files close for good: the one question about each
    // file. An untitled file has no name for the question, so it is asked about as its tab's
    // own close would ask.
    int SaveModifiedBeforeClosing(std::string_view reason);
    bool AskSaveOnClose(int tab, int kind, bool offerCancel);
    bool CloseTab(int tab, bool ask, bool offerCancel);
    bool CloseAllTabs(bool ask, bool offerCancel);
    void NewFile();
    void DeleteCurrentFile();
    [[nodiscard]] bool AnyFileModified();
    // The shown file (not a disassembly) has changes that are not saved.
    [[nodiscard]] bool CurrentModified() const;
    // The control's text or modified flag changed.
    void TextChanged();
    void CaretMoved();

    // --- string lists --------------------------------------------------------------------
    int ShowStringList(std::string_view caption, std::string_view note, bool activate,
                       bool readOnly, std::function<void(std::vector<std::string>&)> onClose,
                       std::vector<std::string>& list);
    void FlushStringList(const std::vector<std::string>& list);
    void CloseStringList(const std::vector<std::string>& list);

    // --- files on disk -------------------------------------------------------------------
    void CheckFilesOnDisk(bool afterGeneration);
    void RenameModuleTabs(std::string_view oldBase, std::string_view newBase);
    void RenameFileTabs(std::string_view oldName, std::string_view newName);
    void ResortCompanions();

    // --- the file commands' dialogs (the shell's, remembered per purpose) ------------------
    // Open: the chosen file opens in a tab of its own and goes to the history.
    void OpenWithDialog();
    // Open File at Cursor with the name picked at the caret: a name without extension takes
    // the current file's, a relative one lies in the current file's folder; a file that does
    // not exist is offered in the Open dialog. An empty name beeps.
    void OpenFileAtCursor(std::string_view picked);
    // Save As: only with a current file; true when the file was written under the chosen name
    // (false when the dialog was cancelled).
    bool SaveAsWithDialog();
    // Where Open and Save As start: the last dialog's folder, else the default folder, else
    // the project's.
    [[nodiscard]] std::string DialogStartDirectory() const;
    // Compare With: a chosen existing file beside the current companion's open text.
    void CompareWithDialog();
    // The file history newest first as "&1. name", "&2. name" ...; the name of such a caption.
    [[nodiscard]] std::vector<std::string> ReopenCaptions() const;
    [[nodiscard]] static std::string ReopenName(std::string_view caption);
    // The dialogs' filter: one entry per file kind the target compiler names, then any file.
    [[nodiscard]] std::string FileFilterOfCompiler() const;

    // --- compare -------------------------------------------------------------------------
    void CompareWithLines(const std::string& otherText);
    [[nodiscard]] const TFileCompare* Compare() const noexcept { return m_compare.get(); }
    // False (and a beep) when there is no further difference.
    bool NextDifference(bool backwards);

    // --- settings ------------------------------------------------------------------------
    void SetDefaultDirectory(std::string_view dir) { m_defaultDir = dir; }
    [[nodiscard]] const std::string& DefaultDirectory() const noexcept { return m_defaultDir; }
    [[nodiscard]] TEditorSettings& Settings() noexcept { return m_settings; }
    void ApplySyntaxColouring();
    // Enables the tool buttons for the shown tab and the options.
    void UpdateToolButtons();
    void WarningBeep() { m_view.Beep(); }

private:
    [[nodiscard]] TEditorFileInfo* CurrentInfo() const;
    [[nodiscard]] TDocumentId DocumentOf(const TEditorFileInfo& info, int kind) const;
    void ShowCurrentTab();
    void UpdateEditorCaption();
    void UpdateEditorStatus();
    void UpdateCompanionMenu(TEditorFileInfo& info);
    bool ReadText(TEditorFileInfo& info, int kind);
    void FreeText(TEditorFileInfo& info, int kind);
    bool WriteWithBackups(const std::string& name, const std::string& text);
    void RemoveTabAt(int index);
    bool AskCompanionsOnClose(int tab, bool offerCancel);
    int SaveModifiedAsking(std::string_view reason, bool withoutAsking, bool offerCancel,
                           bool closing);
    [[nodiscard]] std::string SaveQuestion(int tab, int kind, std::string_view reason,
                                           bool closing) const;
    void ResortTab(TEditorFileInfo& info, const TCompilerDesc* desc);
    void DropCompanion(TEditorFileInfo& info, int tab, int kind);
    bool CheckCompanion(int tab, int kind, bool afterGeneration, const std::string& active,
                        bool& refresh, bool& stop);
    [[nodiscard]] bool MayReloadSilently(const std::string& name, int kind,
                                         const TEditorFileInfo& info, bool afterGeneration) const;

    IEditorWinView& m_view;
    TEditorSettings& m_settings;
    IEditorContext& m_context;
    IEditorDisk& m_disk;
    IExternalTextEditor& m_external;
    std::vector<std::unique_ptr<TEditorFileInfo>> m_tabs;
    int m_current = -1;
    std::uint64_t m_nextSerial = 1;
    std::string m_defaultDir;
    std::string m_lastDialogDir;
    bool m_switching = false;
    bool m_closingAll = false;
    bool m_fileCheckRunning = false;
    std::unique_ptr<TFileCompare> m_compare;
};

} // namespace ds
