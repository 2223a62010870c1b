#pragma once
// The source editor as the rest of the program reaches it (ISourceEditor): opening files and
// string lists, saving before generation and tools, the check against the disk and renames,
// all handed to the editor presenter and its window.

#include "items/i_source_editor.h"

namespace ds {

class IEditorDisk;
class IEditorWindowShell;
class TEditorDebug;
class TEditorWinPresenter;

class TSourceEditor final : public ISourceEditor {
public:
    // Both stay the caller's and outlive this object.
    TSourceEditor(TEditorWinPresenter& presenter, IEditorWindowShell& window, IEditorDisk& disk);

    bool OpenInEditor(std::string_view file, int line, bool focus) override;
    bool OpenDocumentReadOnly(std::string_view file) override;
    int SaveModifiedEditorFiles(std::string_view purpose, bool ask) override;
    int SaveModifiedBeforeClosing(std::string_view purpose) override;
    void CheckEditorFilesOnDisk(int mode) override;
    void CloseEditorWindow(bool ask) override;
    void RenameFileInEditor(std::string_view oldName, std::string_view newName) override;
    void UpdateEditorFileKinds() override;
    [[nodiscard]] std::string GetActiveEditorFile() const override;
    void SetDefaultDirectory(std::string_view directory) override;
    [[nodiscard]] std::string GetDefaultDirectory() const override;
    void ShowFileModal(std::string_view file, std::string_view compareWith) override;
    void ShowTextModal(std::string_view file, const std::vector<std::string>& lines) override;
    [[nodiscard]] bool HasEditorWindow() const override;
    void PlaceEditorWindow(int left, int top, int width, int height) override;
    void SetViewFileShown(bool shown) override { m_viewFileShown = shown; }
    [[nodiscard]] bool ViewFileShown() const noexcept { return m_viewFileShown; }
    // The window's debug display; without one the editor offers no debuggable position.
    void SetDebug(TEditorDebug* debug) { m_debug = debug; }
    [[nodiscard]] bool DebuggablePositionActive() const override;
    void RunToCursor() override;
    void ToggleBreakpoint() override;
    bool ShowModuleDisassembly(std::string_view module, int line) override;
    [[nodiscard]] bool ListHooksInstalled() const override { return true; }
    void OpenListInEditor(std::string_view title, std::vector<std::string>& list, bool bringUp,
                          TListDocumentClosed onClose, TInspItem* item) override;
    void SyncListFromEditor(std::vector<std::string>& list) override;
    void CloseListInEditor(std::vector<std::string>& list) override;

private:
    TEditorWinPresenter& m_presenter;
    IEditorWindowShell& m_window;
    IEditorDisk& m_disk;
    bool m_viewFileShown = false;
    TEditorDebug* m_debug = nullptr;
};

} // namespace ds
