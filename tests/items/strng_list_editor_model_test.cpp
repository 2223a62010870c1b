/*
 * Runs the string list editor's model against a view that holds its lines in memory, so no dialog
 * is opened. The closing check reads the lines from the view, may ask a question through the
 * installed responder and writes cleaned lines back. Saving and loading ask the view for a path
 * and move the lines to or from real files in a temporary folder.
 */
#include "items/strng_list_editor_model.h"

#include "support/recording_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class TRecordingEditorView final : public IStrngListEditorView {
public:
    void SetCaption(std::string_view text) override { captions.emplace_back(text); }
    void SetBusyCursor(bool on) override { busy = on; }
    [[nodiscard]] std::vector<std::string> Lines() const override { return lines; }
    // Counted, so a test can tell a load that never touched the text from one that set it to an
    // empty list.
    void SetLines(const std::vector<std::string>& value) override {
        lines = value;
        ++sets;
    }
    // An empty path, the initial state of both fields, stands for a dialog the user cancelled.
    [[nodiscard]] std::string AskOpenFile() override { return openFile; }
    [[nodiscard]] std::string AskSaveFile() override { return saveFile; }

    std::vector<std::string> captions;
    bool busy = false;
    std::vector<std::string> lines;
    int sets = 0;
    std::string openFile;
    std::string saveFile;
};

TEST(StrngListEditorModel, ClosingCheckOnNonPrintableCharacters) {
    // The answer matters only where a question is expected; the other rows use ModalNo, so an
    // unexpected question could not pass as consent.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool accept;
        bool cancelled;
        int answer;
        bool closes;
        std::size_t questions;
        std::vector<std::string> after;
    };
    // The tab is a control character that passes without a question. Three offending characters on
    // two lines still lead to a single question, and "yes" removes just those characters.
    const std::vector<Case> cases = {
        {"tabs pass", {"a\tb", "\t"}, false, false, ModalNo, true, 0, {"a\tb", "\t"}},
        {"yes removes all, asking once",
         {"a\x01"
          "b\x02",
          "\x1F"
          "c",
          "d"},
         false,
         false,
         ModalYes,
         true,
         1,
         {"ab", "c", "d"}},
        {"no keeps the dialog and the text", {"a\x01"}, false, false, ModalNo, false, 1, {"a\x01"}},
        {"cancel closes without a question", {"a\x01"}, false, true, ModalNo, true, 0, {"a\x01"}},
        {"accepted characters pass", {"a\x01"}, true, false, ModalNo, true, 0, {"a\x01"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Must exist before CanClose runs, since it supplies the answer and records the question.
        test::TRecordingResponder messages(c.answer);
        TRecordingEditorView view;
        view.lines = c.lines;
        TStrngListEditorModel model(view, c.accept);
        EXPECT_EQ(model.CanClose(c.cancelled), c.closes);
        EXPECT_EQ(messages.texts.size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(messages.texts[0], NonPrintableQuestion);
            // The caption changes during the check and is put back afterwards, and the busy cursor
            // is off again by the time CanClose returns.
            EXPECT_EQ(view.captions.front(), "Checking text ...");
            EXPECT_EQ(view.captions.back(), "String List Editor");
            EXPECT_FALSE(view.busy);
        }
        EXPECT_EQ(view.lines, c.after);
    }
}

TEST(StrngListEditorModel, SaveAndLoadGoThroughTheChosenFiles) {
    test::TTestFolder folder;
    TRecordingEditorView view;
    TStrngListEditorModel model(view, true);
    view.lines = {"first", "second"};
    model.Save(); // cancelled: nothing written
    view.saveFile = folder.File("list.txt");
    model.Save();
    // Each line is written with its own line feed, the last one included, and loading the file
    // later does not turn that into an empty third line.
    EXPECT_EQ(folder.Read("list.txt"), "first\nsecond\n");
    view.lines.clear();
    model.Load(); // cancelled
    EXPECT_EQ(view.sets, 0);
    view.openFile = view.saveFile;
    model.Load();
    EXPECT_EQ(view.lines, (std::vector<std::string>{"first", "second"}));
    view.openFile = folder.File("missing.txt");
    EXPECT_THROW(model.Load(), std::exception);
}

} // namespace
} // namespace ds
