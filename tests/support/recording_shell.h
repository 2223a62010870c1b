/*
 * Model code calls the installed shell, which appends a line to calls for its actions and returns
 * values from public fields. Plain state queries such as the active window or the screen
 * rectangles leave no line. Dialogs share one answer, dialogAnswer, where an empty string stands
 * for a dialog that gave nothing. The options dialogs can run a test's hook to play the user's
 * changes, and the busy calls are tracked in counters of their own and not in calls.
 */
#pragma once
// A shell stand-in that records what the model asked of it, one line per call, and answers with
// values the test sets. Installed for its own life.

#include "items/i_shell.h"

#include <algorithm>
#include <functional>

#include <string>
#include <string_view>
#include <vector>

namespace ds::test {

class TRecordingShell final : public IShell {
public:
    TRecordingShell() { SetShell(this); }
    ~TRecordingShell() override { SetShell(nullptr); }
    TRecordingShell(const TRecordingShell&) = delete;
    TRecordingShell& operator=(const TRecordingShell&) = delete;

    // How many calls of that line (a name alone, or with its argument) were recorded.
    [[nodiscard]] int Count(std::string_view line) const {
        // The whole line must match: after "PostCommand 2" was recorded, asking for "PostCommand
        // 2" gives 1 and for "PostCommand" gives 0.
        return static_cast<int>(std::count(calls.begin(), calls.end(), line));
    }

    std::vector<std::string> calls;
    std::string dialogAnswer;
    // Set by the open dialog only; a save dialog's request is found in requests.
    TFileDialogRequest lastRequest;
    // Every file dialog asked for, in order.
    std::vector<TFileDialogRequest> requests;
    // Runs when the project options dialog is shown (the user's changes in it).
    std::function<void()> onOptions;
    std::function<void()> onCpuOptions;
    // The CPU bean of the last ShowCpuOptions.
    TComp* cpuOptionsBean = nullptr;
    // Depth is the number of states open now, busyCount the number ever begun. Two nested begins,
    // two ends and one more begin leave a depth of 1, a count of 3 and 2 spans.
    int busyDepth = 0;
    int busyCount = 0;
    // The outermost busy states begun.
    int busySpans = 0;
    std::vector<std::string> busyCaptions;
    // The registered name of the active window.
    std::string activeWindow;
    TScreenRect workArea;
    TScreenRect mainWindow;
    bool bitmapAnswer = false;

    void ActivateProject(TProject*) override { calls.emplace_back("ActivateProject"); }
    void GenerateCode() override { calls.emplace_back("GenerateCode"); }
    [[nodiscard]] bool SaveProjectAs(TProject*) override {
        calls.emplace_back("SaveProjectAs");
        // No file is written; success depends only on whether the test gave a dialog answer.
        return !dialogAnswer.empty();
    }
    void ShowProjectOptions(TProject*) override {
        calls.emplace_back("ShowProjectOptions");
        if (onOptions) {
            onOptions();
        }
    }
    void ShowCpuOptions(TProject*, TComp* cpu) override {
        calls.emplace_back("ShowCpuOptions");
        // Stored before the hook runs, so onCpuOptions can work on the bean through this field.
        cpuOptionsBean = cpu;
        if (onCpuOptions) {
            onCpuOptions();
        }
    }
    void UpdateCaption() override { calls.emplace_back("UpdateCaption"); }
    void DefineLanguageSymbols() override { calls.emplace_back("DefineLanguageSymbols"); }
    void RefreshEditCommands() override { calls.emplace_back("RefreshEditCommands"); }
    void UpdateFreezeState() override { calls.emplace_back("UpdateFreezeState"); }
    [[nodiscard]] std::string ActiveWindowName() const override { return activeWindow; }
    [[nodiscard]] TScreenRect WorkArea() const override { return workArea; }
    [[nodiscard]] TScreenRect MainWindowRect() const override { return mainWindow; }
    bool AddBitmapResource(std::string_view imageList, std::string_view resourceName) override {
        calls.push_back("AddBitmapResource " + std::string(imageList) + " " +
                        std::string(resourceName));
        return bitmapAnswer;
    }
    void BringWindowToFront(std::string_view name) override {
        calls.push_back("BringWindowToFront " + std::string(name));
    }
    void PostCommand(TShellCommand command) override {
        calls.push_back("PostCommand " + std::to_string(static_cast<int>(command)));
    }
    [[nodiscard]] std::string ExecuteOpenDialog(const TFileDialogRequest& request) override {
        calls.push_back("ExecuteOpenDialog " + request.purpose);
        lastRequest = request;
        requests.push_back(request);
        return dialogAnswer;
    }
    [[nodiscard]] std::string ExecuteSaveDialog(const TFileDialogRequest& request) override {
        calls.push_back("ExecuteSaveDialog " + request.purpose);
        requests.push_back(request);
        return dialogAnswer;
    }
    [[nodiscard]] bool BrowseForFolder(std::string_view purpose, bool, std::string& path,
                                       std::string_view) override {
        calls.push_back("BrowseForFolder " + std::string(purpose));
        // With no answer set, path keeps what the caller had in it.
        if (dialogAnswer.empty()) {
            return false;
        }
        path = dialogAnswer;
        return true;
    }
    [[nodiscard]] int GetBeanImageIndex(std::string_view, std::string_view iconName) override {
        calls.push_back("GetBeanImageIndex " + std::string(iconName));
        // The same index for every icon, so a test can tell icons apart only by the recorded
        // names.
        return 100;
    }
    [[nodiscard]] std::string GetBeanImageName(int) const override { return {}; }
    void BeginBusy(std::string_view caption) override {
        // Tested before the increment, so a nested begin does not count as a new span.
        if (busyDepth == 0) {
            ++busySpans;
        }
        ++busyDepth;
        ++busyCount;
        busyCaptions.emplace_back(caption);
    }
    // Calls must pair with BeginBusy. There is no floor at zero, so an extra end shows as a depth
    // of -1, and the next begin then does not count as a span.
    void EndBusy() override { --busyDepth; }
    // A focus function set is asked at once when answerFocus is set; its answers are kept.
    void SetBusyFocus(std::function<bool()> focus) override {
        // An empty function resets the flag to false. The cast is needed because std::function
        // converts to bool only explicitly.
        busyFocusSet = static_cast<bool>(focus);
        if (focus && answerFocus) {
            // The function is called here and not stored, so it is asked at most once for each
            // call of SetBusyFocus, and whatever it refers to need not live longer.
            focusAnswers.push_back(focus());
        }
    }
    [[nodiscard]] void* MainWindowHandle() const override { return mainWindowHandle; }
    bool answerFocus = false;
    bool busyFocusSet = false;
    std::vector<bool> focusAnswers;
    void* mainWindowHandle = nullptr;
    void ProjectOpened(TProject*) override { calls.emplace_back("ProjectOpened"); }
    void RemoveProject(TProject*) override { calls.emplace_back("RemoveProject"); }
    void ShowHelpTopic(std::string_view name) override {
        calls.push_back("ShowHelpTopic " + std::string(name));
    }
    void BuildHelpPage(std::string_view file, std::string_view) override {
        calls.push_back("BuildHelpPage " + std::string(file));
    }
    void ShowHelpPageAt(std::string_view page, std::string_view anchor) override {
        calls.push_back("ShowHelpPageAt " + std::string(page) + " " + std::string(anchor));
    }
    void BuildQuickHelpPage(std::string_view file, std::string_view kindWord,
                            std::string_view data) override {
        calls.push_back("BuildQuickHelpPage " + std::string(file) + " " + std::string(kindWord) +
                        " " + std::string(data));
    }
};

} // namespace ds::test
