/*
 * Calls that act on the editor become lines of text in calls, made of a short word and those
 * arguments a test is likely to compare. The answers come from public fields, and the plain
 * queries leave no line. No file is opened, saved or renamed; the one piece of state carried from
 * a call to a later one is the default directory.
 */
#pragma once
// A source editor stand-in that records what the model asked of it, one line per call, and
// opens the files the test lists. Installed for its own life.

#include "items/i_source_editor.h"

#include <string>
#include <vector>

namespace ds::test {

class TRecordingSourceEditor final : public ISourceEditor {
public:
    TRecordingSourceEditor() { SetSourceEditor(this); }
    ~TRecordingSourceEditor() override { SetSourceEditor(nullptr); }
    TRecordingSourceEditor(const TRecordingSourceEditor&) = delete;
    TRecordingSourceEditor& operator=(const TRecordingSourceEditor&) = delete;

    std::vector<std::string> calls;
    // Answers both OpenInEditor and OpenDocumentReadOnly, so a test cannot make just one of them
    // fail without changing it in between.
    bool opens = true;
    bool hooks = false;
    // Shared by both save methods; their recorded lines differ, "Save" against "Save before
    // closing".
    int saveAnswer = 0;
    bool hasWindow = false;
    std::string activeFile;
    bool debuggable = false;

    bool OpenInEditor(std::string_view file, int line, bool focus) override {
        calls.push_back("Open " + std::string(file) + " " + std::to_string(line) +
                        (focus ? " focus" : ""));
        return opens;
    }
    bool OpenDocumentReadOnly(std::string_view file) override {
        calls.push_back("Document " + std::string(file));
        return opens;
    }
    int SaveModifiedEditorFiles(std::string_view purpose, bool) override {
        calls.push_back("Save " + std::string(purpose));
        return saveAnswer;
    }
    int SaveModifiedBeforeClosing(std::string_view purpose) override {
        calls.push_back("Save before closing " + std::string(purpose));
        return saveAnswer;
    }
    void CheckEditorFilesOnDisk(int mode) override {
        calls.push_back("Check " + std::to_string(mode));
    }
    void CloseEditorWindow(bool) override { calls.emplace_back("Close"); }
    void RenameFileInEditor(std::string_view oldName, std::string_view newName) override {
        calls.push_back("Rename " + std::string(oldName) + " " + std::string(newName));
    }
    void UpdateEditorFileKinds() override { calls.emplace_back("FileKinds"); }
    void ShowTextModal(std::string_view file, const std::vector<std::string>& lines) override {
        // Only the number of lines is recorded, not their text: three lines for a.txt give
        // "TextModal a.txt 3".
        calls.push_back("TextModal " + std::string(file) + " " + std::to_string(lines.size()));
    }
    void SetDefaultDirectory(std::string_view directory) override {
        calls.push_back("DefaultDirectory " + std::string(directory));
        // Kept as well as recorded, so that GetDefaultDirectory returns what was last set. The
        // text is copied, because the view may not outlive the call.
        defaultDirectory = directory;
    }
    [[nodiscard]] std::string GetDefaultDirectory() const override { return defaultDirectory; }
    std::string defaultDirectory;
    void ShowFileModal(std::string_view file, std::string_view compareWith) override {
        calls.push_back("FileModal " + std::string(file) + " " + std::string(compareWith));
    }
    [[nodiscard]] bool HasEditorWindow() const override { return hasWindow; }
    void PlaceEditorWindow(int left, int top, int width, int height) override {
        calls.push_back("Place " + std::to_string(left) + " " + std::to_string(top) + " " +
                        std::to_string(width) + " " + std::to_string(height));
    }
    void SetViewFileShown(bool shown) override {
        calls.push_back(shown ? "ViewFileShown" : "ViewFileHidden");
    }
    std::string GetActiveEditorFile() const override { return activeFile; }
    [[nodiscard]] bool DebuggablePositionActive() const override { return debuggable; }
    void RunToCursor() override { calls.emplace_back("RunToCursor"); }
    void ToggleBreakpoint() override { calls.emplace_back("ToggleBreakpoint"); }
    bool ShowModuleDisassembly(std::string_view module, int line) override {
        calls.push_back("Disassembly " + std::string(module) + " " + std::to_string(line));
        // Succeeds for every module and does not depend on opens.
        return true;
    }
    bool ListHooksInstalled() const override { return hooks; }
    // Only the title is recorded. The list is left unchanged, and the closing callback is neither
    // kept nor called, so a test that needs the closing step must trigger it itself.
    void OpenListInEditor(std::string_view title, std::vector<std::string>&, bool,
                          TListDocumentClosed, TInspItem*) override {
        calls.push_back("OpenList " + std::string(title));
    }
    // The caller's list is not touched, so syncing brings no edits back into it.
    void SyncListFromEditor(std::vector<std::string>&) override { calls.emplace_back("SyncList"); }
    void CloseListInEditor(std::vector<std::string>&) override { calls.emplace_back("CloseList"); }
};

} // namespace ds::test
