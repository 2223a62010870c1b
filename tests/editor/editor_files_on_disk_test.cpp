// The editor presenter's check against the disk, renames and re-sorting, on a fake disk whose
// file times the tests set.

#include "editor/editor_settings.h"
#include "editor/editor_win_presenter.h"
#include "editor/fake_editor_disk.h"
#include "editor/i_external_text_editor.h"
#include "editor/recording_editor_view.h"
#include "foundation/message_box.h"
#include "support/scripted_responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

using test::TFakeEditorDisk;
using test::TRecordingEditorView;
using test::TScriptedResponder;

// Gives the full path in the common test folder, whose name has a space in it: At("main.c") is
// "/Prj Dir/Code/main.c".
std::string At(std::string_view name) {
    return "/Prj Dir/Code/" + std::string(name);
}

// The presenter comes last because it keeps references to the view, settings, context, disk and
// external editor above it.
struct DiskEditor {
    TRecordingEditorView view;
    TEditorSettings settings;
    test::TEditorTestContext context;
    TFakeEditorDisk disk;
    TNoExternalTextEditor external;
    TScriptedResponder responder{ModalYes};
    TEditorWinPresenter p{view, settings, context, disk, external};
};

// The question expected for a file that was changed outside the editor.
std::string Reload(std::string_view name) {
    return "File was changed \"" + At(name) + "\", reload?";
}

// In each row main.c is opened with the time 1000 and written again with other text and another
// time. The row then tells which questions the check asks and which text is left in the view.
TEST(EditorFilesOnDisk, ChangedFiles) {
    struct Row {
        const char* name;
        bool afterGeneration, readOnly, modified;
        std::int64_t newAge; // 0: a fresh time
        std::vector<int> answers;
        std::vector<std::string> questions;
        std::string shown;
    };
    // The second question for a tab with unsaved edits, put after the reload itself was answered
    // with Yes.
    const std::string discard = "Are you sure, do you really want to discard changes and reload "
                                "file \"/Prj Dir/Code/main.c\"?";
    // A time of 5 is older than 1000 and still counts, so the check looks for a different time and
    // not for a later one. Unsaved edits are asked about even after a generation, where an
    // unmodified file is reloaded silently; the No to the second question keeps "mine".
    const Row rows[] = {
        {"generated_module_silently", true, false, false, 0, {}, {}, "new"},
        {"outside_editor_asks", false, false, false, 0, {ModalYes}, {Reload("main.c")}, "new"},
        {"kept_when_not_reloaded", false, false, false, 0, {ModalNo}, {Reload("main.c")}, "old"},
        {"read_only_silently", false, true, false, 0, {}, {}, "new"},
        {"older_copy_is_a_change", false, false, false, 5, {ModalYes}, {Reload("main.c")}, "new"},
        {"rewrite_within_a_second",
         false,
         false,
         false,
         1001,
         {ModalYes},
         {Reload("main.c")},
         "new"},
        {"modified_asks_twice",
         true,
         false,
         true,
         0,
         {ModalYes, ModalNo},
         {Reload("main.c"), discard},
         "mine"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DiskEditor e;
        e.disk.Put(At("main.c"), "old", 1000);
        e.p.OpenFile(At("main.c"), row.readOnly, false, true);
        if (row.modified) {
            e.view.Type("mine");
        }
        e.disk.Put(At("main.c"), "new", row.newAge);
        e.responder.answers.assign(row.answers.begin(), row.answers.end());
        e.p.CheckFilesOnDisk(row.afterGeneration);
        EXPECT_EQ(e.responder.texts, row.questions);
        EXPECT_EQ(e.view.Text(), row.shown);
        // Asked once: the same disk state is not reported again.
        e.responder.texts.clear();
        // This also holds for the rows answered with No: the refused state of the file must be
        // remembered, or the idle check would ask the same thing again and again.
        e.p.CheckFilesOnDisk(row.afterGeneration);
        EXPECT_TRUE(e.responder.texts.empty());
    }
}

// The tab was opened on main.h and has main.c as its companion. When the header is given up, the
// tab falls back to main.c; when that goes too, nothing is left to show and the tab closes.
TEST(EditorFilesOnDisk, RemovedCompanions) {
    DiskEditor e;
    e.disk.Put(At("main.c"), "c", 1000);
    e.disk.Put(At("main.h"), "h", 1000);
    e.p.OpenFile(At("main.h"), false, false, true);
    e.disk.Remove(At("main.h"));
    // No means that editing does not go on, so the shown file is dropped from the tab.
    e.responder.answers = {ModalNo};
    e.p.CheckFilesOnDisk(false);
    EXPECT_EQ(e.responder.texts,
              (std::vector<std::string>{"File \"/Prj Dir/Code/main.h\" was removed from the disk. "
                                        "Do you want to continue editing the file?"}));
    EXPECT_EQ(e.p.Tab(0).Kind, 0);
    EXPECT_EQ(e.view.tabs, (std::vector<std::string>{"main.c"}));
    EXPECT_EQ(e.view.Text(), "c");
    e.disk.Remove(At("main.c"));
    e.responder.answers = {ModalNo};
    e.p.CheckFilesOnDisk(false);
    EXPECT_EQ(e.p.TabCount(), 0);
}

// Yes keeps the text, and so does a question closed without an answer (the close box): the
// text may hold the only copy of unsaved edits.
TEST(EditorFilesOnDisk, KeptRemovedFileIsSavedAgainAndNotReported) {
    struct Row {
        const char* name;
        int answer;
    };
    const Row rows[] = {{"yes", ModalYes}, {"closed_without_a_button", ModalNone}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DiskEditor e;
        e.disk.Put(At("notes.txt"), "n", 1000);
        e.p.OpenFile(At("notes.txt"), false, false, true);
        // Unsaved text, so that keeping the tab and saving it later can be told from reading the
        // old "n" again.
        e.view.Type("mine");
        e.disk.Remove(At("notes.txt"));
        e.responder.answers = {row.answer};
        e.p.CheckFilesOnDisk(false);
        ASSERT_EQ(e.p.TabCount(), 1);
        // The marker takes the place of the file's time. It tells the later checks that this
        // removal has been answered.
        EXPECT_EQ(e.p.Tab(0).FileAge[0], RemovalAccepted);
        EXPECT_EQ(e.view.status[1], " Modified");
        e.p.CheckFilesOnDisk(false);
        // The texts are not cleared between the two checks, so a count of 1 means the second one
        // was silent.
        EXPECT_EQ(e.responder.texts.size(), 1U);
        // Saving creates the file again from the text of the tab.
        e.p.Save();
        EXPECT_EQ(e.disk.files.at(At("notes.txt")).bytes, "mine");
    }
}

// Answers a question by starting the check again, as the idle step may while a box is open.
class TReenteringResponder final : public IMessageResponder {
public:
    // Puts itself in place of the present responder and keeps that one for the destructor. It must
    // therefore go before the responder it replaced, which holds in the test below because it is
    // declared after the editor.
    explicit TReenteringResponder(TEditorWinPresenter& p)
        : m_p(p), m_prev(SetMessageResponder(this)) {}
    ~TReenteringResponder() override { SetMessageResponder(m_prev); }
    TMessageAnswer Respond(const TMessageRequest& request) override {
        texts.push_back(request.text);
        // Starts the check inside the question of the outer one. If the presenter did not refuse
        // this, the same change would be reported again and the calls would nest without end.
        m_p.CheckFilesOnDisk(false);
        return {ModalNo, false};
    }
    std::vector<std::string> texts;

private:
    TEditorWinPresenter& m_p;
    IMessageResponder* m_prev;
};

TEST(EditorFilesOnDisk, NoCheckWithinACheck) {
    DiskEditor e;
    e.disk.Put(At("a.txt"), "a", 1000);
    e.p.OpenFile(At("a.txt"), false, false, true);
    e.disk.Put(At("a.txt"), "b");
    TReenteringResponder responder(e.p);
    e.p.CheckFilesOnDisk(false);
    // One question from the outer check and none from the nested one.
    EXPECT_EQ(responder.texts.size(), 1U);
}

// The disk keeps the files under their old names here; what is tested is that the tabs take over
// the new ones.
TEST(EditorFilesOnDisk, RenamesFollowTheFiles) {
    DiskEditor e;
    e.disk.Put(At("a.txt"), "a");
    e.disk.Put(At("main.c"), "c");
    e.disk.Put("/Other/b.txt", "b");
    e.p.OpenFile(At("a.txt"), false, false, true);
    e.p.OpenFile(At("main.c"), false, false, true);
    e.p.OpenFile("/Other/b.txt", false, false, true);
    // A star stands for the file names of a whole folder: a.txt and main.c move along, while b.txt
    // in the other folder keeps its path.
    e.p.RenameFileTabs(At("*"), "/New Dir/*");
    EXPECT_EQ(e.p.FileNameOfTab(0, 0), "/New Dir/a.txt");
    EXPECT_EQ(e.p.FileNameOfTab(1, 0), "/New Dir/main.c");
    EXPECT_EQ(e.p.FileNameOfTab(2, 0), "/Other/b.txt");
    e.p.RenameFileTabs("/Other/b.txt", "/Other/c.txt");
    EXPECT_EQ(e.view.tabs, (std::vector<std::string>{"a.txt", "main.c", "c.txt"}));
    // Takes module names without extension, so the tab on main.c becomes Motor.c.
    e.p.RenameModuleTabs("main", "Motor");
    EXPECT_EQ(e.view.tabs[1], "Motor.c");
    // An empty new name means the file is gone, and its tab closes.
    e.p.RenameFileTabs("/Other/c.txt", "");
    EXPECT_EQ(e.p.TabCount(), 2);
}

// When the extension of code files changes from c to cpp, open tabs change their sort but not
// their file: main.c becomes an ordinary file and util.cpp a module's code.
TEST(EditorFilesOnDisk, ResortAfterTheCodeExtensionChanged) {
    DiskEditor e;
    e.disk.Put(At("main.c"), "c");
    e.disk.Put(At("main.h"), "h");
    e.disk.Put(At("main.cpp"), "cpp");
    e.disk.Put(At("util.cpp"), "u");
    // main.cpp lies on the disk as well, so the test would notice a tab that jumped from main.c to
    // the module's new code file.
    e.p.OpenFile(At("main.c"), false, false, true);
    e.p.OpenFile(At("util.cpp"), false, false, true);
    EXPECT_EQ(e.p.Tab(1).Kind, KindOtherFile);
    e.context.compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Code)] = "cpp";
    e.p.ResortCompanions();
    EXPECT_EQ(e.p.Tab(0).Kind, KindOtherFile);
    EXPECT_EQ(e.p.FileNameOfTab(0, 0), At("main.c"));
    EXPECT_EQ(e.p.Tab(1).Kind, 0);
    EXPECT_EQ(e.p.FileNameOfTab(1, 0), At("util.cpp"));
    // Selecting the tab again shows that its text went along with the file to its new kind.
    e.p.TabSelected(0);
    EXPECT_EQ(e.view.Text(), "c");
}

} // namespace
} // namespace ds
