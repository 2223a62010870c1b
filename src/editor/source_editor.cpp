/*
 * Passes the program's editor requests on to the presenter, which handles tabs and documents, and
 * to the window shell, which shows, hides and places the window. A file is opened in the presenter
 * first and the window shown only on success, so a failed open leaves the window as it was. The
 * debug requests go to the display set with SetDebug and do nothing, or answer false, while there
 * is none.
 */
#include "editor/source_editor.h"

#include "editor/editor_debug.h"
#include "editor/editor_win_presenter.h"
#include "editor/i_editor_disk.h"
#include "editor/i_editor_window_shell.h"
#include "foundation/message_box.h"

#include <stdexcept>

namespace ds {

IEditorWindowShell::~IEditorWindowShell() = default;

TSourceEditor::TSourceEditor(TEditorWinPresenter& presenter, IEditorWindowShell& window,
                             IEditorDisk& disk)
    : m_presenter(presenter), m_window(window), m_disk(disk) {}

bool TSourceEditor::OpenInEditor(std::string_view file, int line, bool focus) {
    if (m_presenter.ExternalEditorDefined()) {
        // The user's own editor shows the file; the built-in window stays as it is.
        return m_presenter.OpenInEditor(file, line, false, true, false);
    }
    if (!m_presenter.OpenInEditor(file, line, false, true, false)) {
        return false;
    }
    m_window.ShowEditorWindow(focus);
    return true;
}

bool TSourceEditor::OpenDocumentReadOnly(std::string_view file) {
    // A negative result means the file was not opened; 0 and above count as success.
    if (m_presenter.OpenFile(file, true, false, true) < 0) {
        return false;
    }
    m_window.ShowEditorWindow(true);
    return true;
}

int TSourceEditor::SaveModifiedEditorFiles(std::string_view purpose, bool ask) {
    // The presenter's flag has the opposite sense: ask = true is passed as false.
    return m_presenter.SaveModified(purpose, !ask, true);
}

int TSourceEditor::SaveModifiedBeforeClosing(std::string_view purpose) {
    return m_presenter.SaveModifiedBeforeClosing(purpose);
}

void TSourceEditor::CheckEditorFilesOnDisk(int mode) {
    // Any mode other than 0, negative ones included, becomes true.
    m_presenter.CheckFilesOnDisk(mode != 0);
}

void TSourceEditor::CloseEditorWindow(bool ask) {
    if (!m_presenter.CloseAllTabs(ask, false)) {
        m_presenter.WarningBeep(); // a file the user chose to save was not saved
    }
    m_window.HideEditorWindow();
}

void TSourceEditor::RenameFileInEditor(std::string_view oldName, std::string_view newName) {
    m_presenter.RenameFileTabs(oldName, newName);
}

void TSourceEditor::UpdateEditorFileKinds() {
    m_presenter.ResortCompanions();
}

std::string TSourceEditor::GetActiveEditorFile() const {
    return m_presenter.CurrentFileName();
}

void TSourceEditor::SetDefaultDirectory(std::string_view directory) {
    m_presenter.SetDefaultDirectory(directory);
}

std::string TSourceEditor::GetDefaultDirectory() const {
    return m_presenter.DefaultDirectory();
}

void TSourceEditor::ShowFileModal(std::string_view file, std::string_view compareWith) {
    std::string other;
    // A failed read ends in an error message and no modal window; exceptions not derived from
    // std::runtime_error pass on to the caller.
    try {
        other = m_disk.Read(compareWith);
    } catch (const std::runtime_error& e) {
        ShowCaughtError(e);
        return;
    }
    m_window.ShowTextModal(std::string(file), other);
}

void TSourceEditor::ShowTextModal(std::string_view file, const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        // Line ends go between lines only: "a" and "b" give "a\nb" with none after the last, and
        // an empty list gives an empty text.
        if (i + 1 < lines.size()) {
            text += '\n';
        }
    }
    m_window.ShowTextModal(std::string(file), text);
}

bool TSourceEditor::HasEditorWindow() const {
    return m_window.EditorWindowShown();
}

void TSourceEditor::PlaceEditorWindow(int left, int top, int width, int height) {
    m_window.PlaceEditorWindow(left, top, width, height);
}

// The presenter's result is dropped, so the window is shown in either case, with bringUp deciding
// the focus.
void TSourceEditor::OpenListInEditor(std::string_view title, std::vector<std::string>& list,
                                     bool bringUp, TListDocumentClosed onClose, TInspItem*) {
    (void)m_presenter.ShowStringList(title, {}, bringUp, false, std::move(onClose), list);
    m_window.ShowEditorWindow(bringUp);
}

void TSourceEditor::SyncListFromEditor(std::vector<std::string>& list) {
    m_presenter.FlushStringList(list);
}

void TSourceEditor::CloseListInEditor(std::vector<std::string>& list) {
    m_presenter.CloseStringList(list);
}

bool TSourceEditor::DebuggablePositionActive() const {
    // The null test must come first; a hidden window then answers false without asking the debug
    // display.
    return m_debug != nullptr && m_window.EditorWindowShown() && m_debug->CanRunToCursor();
}

void TSourceEditor::RunToCursor() {
    if (m_debug != nullptr) {
        m_debug->RunToCursor();
    }
}

void TSourceEditor::ToggleBreakpoint() {
    if (m_debug != nullptr) {
        m_debug->ToggleBreak();
    }
}

bool TSourceEditor::ShowModuleDisassembly(std::string_view module, int line) {
    // Tested before the window is shown, so without a debug display nothing appears; after that
    // the window stays up even when the display answers false.
    if (m_debug == nullptr) {
        return false;
    }
    m_window.ShowEditorWindow(true);
    return m_debug->ShowModuleDisassembly(module, line);
}

} // namespace ds
