/*
 * Checks the presenter of the generation window by comparing the exact series of calls it makes on
 * its view. A recording view turns each call into one line of text, and the fixture ties a
 * presenter to that view and to a fresh status record. Tests drive the presenter, then take the
 * notes and compare them whole, so an extra call, a missing one or a changed order fails. Taking
 * the notes empties them, so each comparison covers just the calls since the last one. The cancel
 * request and the count of generated lines travel through the status record, which the tests read
 * or feed directly.
 */
#include "codegen/generation_win_presenter.h"

#include "foundation/ks_sts.h"
#include "template/status_macro_owner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// Notes every request of the presenter as one line.
class TRecordingView final : public IGenerationWinView {
public:
    void ShowProject(std::string_view text) override { Note("project", text); }
    void ShowModule(std::string_view text) override { Note("module", text); }
    void ShowCurrentLine(std::string_view text) override { Note("line", text); }
    void ShowTotalLines(std::string_view text) override { Note("total", text); }
    void ShowCounter(int kind, std::string_view text) override {
        // The kind is part of the label, so a right text sent to the wrong counter still fails:
        // kind 2 gives "counter2: Warnings: 1".
        Note("counter" + std::to_string(kind), text);
    }
    void SetProgress(int position, int maximum) override {
        Note("progress", std::to_string(position) + "/" + std::to_string(maximum));
    }
    void Repaint() override { Note("repaint", ""); }
    void SetButton(bool cancel, bool enabled) override {
        // Only the disabled state is spelled out: an enabled cancel button reads "button: cancel",
        // a disabled one "button: cancel disabled".
        Note("button", std::string(cancel ? "cancel" : "ok") + (enabled ? "" : " disabled"));
    }
    void SetErrorHighlight(bool on) override { Note("highlight", on ? "on" : "off"); }
    void SetVisible(bool visible) override { Note("visible", visible ? "yes" : "no"); }
    // Returns as soon as the callback is done. The callback runs while the presenter is still
    // inside its modal call, which lets a test act as the user at that moment.
    void ShowModal() override {
        Note("modal", "");
        if (onModal) {
            onModal();
        }
    }

    std::vector<std::string> Take() { return std::exchange(notes, {}); }

    std::vector<std::string> notes;
    std::function<void()> onModal;

private:
    void Note(const std::string& what, std::string_view text) {
        // An empty text leaves out the colon too, so a repaint is noted as plain "repaint".
        notes.push_back(what + (text.empty() ? "" : ": " + std::string(text)));
    }
};

class GenerationWinPresenterTest : public ::testing::Test {
protected:
    GenerationWinPresenterTest() {
        presenter.SetStatus(status.get());
        // Drops whatever was noted while the presenter was built and given its record, so each
        // test starts from an empty list.
        view.notes.clear();
    }

    std::unique_ptr<TKS_Sts> status = NewStatusRecord();
    TRecordingView view;
    // Must stay below the view: members are built in order of declaration and destroyed in
    // reverse, so the view exists for the whole life of the presenter.
    TGenerationWinPresenter presenter{view};
};

TEST_F(GenerationWinPresenterTest, LinesOneByOneShowEverySixteenthAndRepaintAfter384) {
    presenter.SetCurrentLine(0);
    EXPECT_EQ(view.Take(), std::vector<std::string>{"line: Preparing for code gener."});
    for (int line = 1; line <= 100; ++line) {
        presenter.SetCurrentLine(line);
    }
    std::vector<std::string> expected;
    for (int line = 16; line <= 96; line += 16) {
        expected.push_back("line:  Current line: " + std::to_string(line));
    }
    EXPECT_EQ(view.Take(), expected);
    for (int line = 101; line <= 400; ++line) {
        presenter.SetCurrentLine(line);
    }
    const std::vector<std::string> later = view.Take();
    const auto repaint = std::find(later.begin(), later.end(), "repaint");
    ASSERT_NE(repaint, later.end());
    EXPECT_EQ(*(repaint - 1), "line:  Current line: 400"); // the first shown beyond line 384
    EXPECT_EQ(std::count(later.begin(), later.end(), "repaint"), 1);
    // A new template run starts at 0 again.
    presenter.SetCurrentLine(0);
    presenter.SetCurrentLine(16);
    EXPECT_EQ(view.Take(), (std::vector<std::string>{"line: Preparing for code gener.",
                                                     "line:  Current line: 16"}));
}

TEST_F(GenerationWinPresenterTest, TotalShownWhenItFallsOrGrowsByMoreThan32) {
    presenter.SetTotalLines(100);
    presenter.SetTotalLines(132); // 32 more: not shown
    presenter.SetTotalLines(90);  // falls: shown
    // 123 is 33 more than 90, one beyond the step of 32 that stayed hidden above.
    presenter.SetTotalLines(123);
    EXPECT_EQ(view.Take(),
              (std::vector<std::string>{"total:  Total lines: 100", "total:  Total lines: 90",
                                        "total:  Total lines: 123"}));
}

TEST_F(GenerationWinPresenterTest, GeneratedLinesOfTheRecordReachTheWindow) {
    TStatusMacroOwner owner(*status);
    owner.SetLineSink(&presenter);
    presenter.SetCurrentLine(0); // the run starts
    view.Take();
    // The first fifteen counts leave no note; the sixteenth reaches the window through the sink.
    for (int i = 0; i < 16; ++i) {
        owner.CountGeneratedLine();
    }
    EXPECT_EQ(view.Take(), std::vector<std::string>{"line:  Current line: 16"});
}

TEST_F(GenerationWinPresenterTest, CancelSetsTheRecordsFlagUntilTheNextReset) {
    presenter.Reset("Blink");
    presenter.Show();
    view.Take();
    presenter.CancelClick();
    EXPECT_TRUE(status->TemplateRun.CancelRequested);
    EXPECT_FALSE(presenter.CancelEnabled());
    EXPECT_EQ(view.Take(), std::vector<std::string>{"button: cancel disabled"});
    // A new module within the same run must not make the button usable again; only the reset below
    // does.
    presenter.SetModule("Lamp");
    EXPECT_FALSE(presenter.CancelEnabled());
    presenter.Reset("Blink");
    EXPECT_FALSE(status->TemplateRun.CancelRequested);
    EXPECT_TRUE(presenter.CancelEnabled());
}

TEST_F(GenerationWinPresenterTest, ResetClearsCountersModuleAndProgress) {
    // The maximum of 4 outlives the reset, which takes just the position back: "progress: 0/4".
    presenter.SetProgressMax(4);
    presenter.StepProgress();
    presenter.IncMessageCount(0);
    view.Take();
    presenter.Reset("Blink");
    EXPECT_EQ(view.Take(), (std::vector<std::string>{
                               "highlight: off", "button: cancel", "counter0: Errors: 0",
                               "counter2: Warnings: 0", "counter3: Hints: 0",
                               "module:  Module: ", "progress: 0/4", "project:  Project: Blink"}));
    EXPECT_EQ(presenter.MessageCount(0), 0);
    presenter.SetModule("Lamp");
    presenter.StepProgress();
    EXPECT_EQ(view.Take(),
              (std::vector<std::string>{"module:  Module: Lamp", "repaint", "progress: 1/4"}));
}

TEST_F(GenerationWinPresenterTest, WarningsCountedAndKindOneShowsNothing) {
    presenter.IncMessageCount(2);
    presenter.IncMessageCount(2);
    // Kind 1 is counted but makes no call on the view, so only the count at the end shows that it
    // arrived.
    presenter.IncMessageCount(1);
    presenter.DecMessageCount(2);
    presenter.IncMessageCount(3);
    EXPECT_EQ(view.Take(),
              (std::vector<std::string>{"counter2: Warnings: 1", "counter2: Warnings: 2",
                                        "counter2: Warnings: 1", "counter3: Hints: 1"}));
    EXPECT_EQ(presenter.MessageCount(1), 1);
}

TEST_F(GenerationWinPresenterTest, FailedGenerationShowsTheErrorsModallyWithAnOkButton) {
    presenter.Reset("Blink");
    view.Take();
    // Set before the modal call, because the checks inside must run while the window counts as
    // visible. The click leaves no note, so the button stays as it was.
    view.onModal = [this] {
        EXPECT_TRUE(presenter.IsVisible());
        presenter.CancelClick(); // the OK button only closes
        EXPECT_FALSE(status->TemplateRun.CancelRequested);
    };
    presenter.ShowFailedModal();
    EXPECT_FALSE(presenter.IsVisible());
    // Highlight and button are put back after the modal call returns, ready for the next run.
    EXPECT_EQ(view.Take(), (std::vector<std::string>{"highlight: on", "button: ok", "modal",
                                                     "highlight: off", "button: cancel"}));
}

} // namespace
} // namespace ds
