#pragma once
// What the model asks of the source editor: opening files and generated modules, saving and
// reloading its documents, following renamed files, and showing a string list as a document.
// The editor implements it; TNullSourceEditor serves headless runs and tests: it opens nothing
// and its list-document hooks count as not installed.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;

// Told when the editor closes a list document.
using TListDocumentClosed = std::function<void(std::vector<std::string>& list)>;

class ISourceEditor {
public:
    static constexpr int AfterGenerationCheck = 1;

    virtual ~ISourceEditor();
    // Opens the file (a name without extension: the first of the editor's file kinds that
    // exists); line -1 names no line; focus brings the window up. True when a document opened.
    virtual bool OpenInEditor(std::string_view file, int line, bool focus) = 0;
    // Opens exactly this file read-only in the built-in editor, a document of its own (a
    // generated listing, map or makefile; the user's external editor does not take it), and
    // brings the window up. True when it opened.
    virtual bool OpenDocumentReadOnly(std::string_view file) = 0;
    // Saves or offers to save modified documents; 2 means the user cancelled.
    virtual int SaveModifiedEditorFiles(std::string_view purpose, bool ask) = 0;
    // Asks about each modified document, Cancel offered, before they close for good; an
    // untitled one is asked about as its own close would ask. 2 means the user cancelled.
    virtual int SaveModifiedBeforeClosing(std::string_view purpose) = 0;
    // Offers to reload documents changed on disk; with mode AfterGenerationCheck, a document
    // the user did not modify that generation rewrote reloads without a question.
    virtual void CheckEditorFilesOnDisk(int mode) = 0;
    // Closes every document and hides the window. With ask, each modified document is asked
    // about first (no Cancel); without it, the caller has asked about them already and the
    // documents the user chose not to save are dropped.
    virtual void CloseEditorWindow(bool ask) = 0;
    virtual void RenameFileInEditor(std::string_view oldName, std::string_view newName) = 0;
    virtual void UpdateEditorFileKinds() = 0;
    [[nodiscard]] virtual std::string GetActiveEditorFile() const = 0;
    // The folder the editor's file dialogs start in.
    virtual void SetDefaultDirectory(std::string_view directory) = 0;
    [[nodiscard]] virtual std::string GetDefaultDirectory() const = 0;
    // Shows file beside compareWith in a modal window for comparison (nothing headless).
    virtual void ShowFileModal(std::string_view file, std::string_view compareWith) = 0;
    // Shows file beside the given lines in a modal window for comparison (nothing headless).
    virtual void ShowTextModal(std::string_view file, const std::vector<std::string>& lines) = 0;
    // Whether the editor window exists; places it on the screen; marks that it shows the
    // project's view file.
    [[nodiscard]] virtual bool HasEditorWindow() const = 0;
    virtual void PlaceEditorWindow(int left, int top, int width, int height) = 0;
    virtual void SetViewFileShown(bool shown) = 0;

    // The debugger's use of the editor: whether the editor is the active tool window with its
    // caret at a debuggable position; running to the caret; toggling a breakpoint there; the
    // disassembly of a module at a line (no module: at the execution point).
    [[nodiscard]] virtual bool DebuggablePositionActive() const = 0;
    virtual void RunToCursor() = 0;
    virtual void ToggleBreakpoint() = 0;
    virtual bool ShowModuleDisassembly(std::string_view module, int line) = 0;

    // The list-document hooks, installed by the editor at start.
    [[nodiscard]] virtual bool ListHooksInstalled() const = 0;
    virtual void OpenListInEditor(std::string_view title, std::vector<std::string>& list,
                                  bool bringUp, TListDocumentClosed onClose, TInspItem* item) = 0;
    virtual void SyncListFromEditor(std::vector<std::string>& list) = 0;
    virtual void CloseListInEditor(std::vector<std::string>& list) = 0;

    bool OpenFileInEditor(std::string_view file) { return OpenInEditor(file, -1, false); }
    bool OpenFileAtLine(std::string_view file, int line) { return OpenInEditor(file, line, true); }
};

class TNullSourceEditor final : public ISourceEditor {
public:
    bool OpenInEditor(std::string_view, int, bool) override { return false; }
    bool OpenDocumentReadOnly(std::string_view) override { return false; }
    int SaveModifiedEditorFiles(std::string_view, bool) override { return 0; }
    int SaveModifiedBeforeClosing(std::string_view) override { return 0; }
    void CheckEditorFilesOnDisk(int) override {}
    void CloseEditorWindow(bool) override {}
    void RenameFileInEditor(std::string_view, std::string_view) override {}
    void UpdateEditorFileKinds() override {}
    void ShowTextModal(std::string_view, const std::vector<std::string>&) override {}
    [[nodiscard]] std::string GetActiveEditorFile() const override { return {}; }
    void SetDefaultDirectory(std::string_view) override {}
    [[nodiscard]] std::string GetDefaultDirectory() const override { return {}; }
    void ShowFileModal(std::string_view, std::string_view) override {}
    [[nodiscard]] bool HasEditorWindow() const override { return false; }
    void PlaceEditorWindow(int, int, int, int) override {}
    void SetViewFileShown(bool) override {}
    [[nodiscard]] bool DebuggablePositionActive() const override { return false; }
    void RunToCursor() override {}
    void ToggleBreakpoint() override {}
    bool ShowModuleDisassembly(std::string_view, int) override { return false; }
    [[nodiscard]] bool ListHooksInstalled() const override { return false; }
    void OpenListInEditor(std::string_view, std::vector<std::string>&, bool, TListDocumentClosed,
                          TInspItem*) override {}
    void SyncListFromEditor(std::vector<std::string>&) override {}
    void CloseListInEditor(std::vector<std::string>&) override {}
};

// The editor registered at start-up; the null one until then. Tests replace it.
[[nodiscard]] ISourceEditor& SourceEditor();
void SetSourceEditor(ISourceEditor* editor);

} // namespace ds
