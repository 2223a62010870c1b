// The project file commands on the shipped data tree with the user folders in a test folder:
// the load flags, failures, several projects in tabs, Save As with its questions, closing, the
// remembered dialog folders and the File menu's lists.

#include "shell/project_file_commands.h"

#include "shell/i_multi_project_panel.h"
#include "shell/shell_services.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_message_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/documentation.h"
#include "project/i_debugger.h"
#include "project/program.h"
#include "project/project_std.h"

#include "support/recording_shell.h"
#include "support/recording_source_editor.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Answers the questions in order (No once the script is used up) and records every text.
class TScriptedAnswers final : public IMessageResponder {
public:
    // The call returns the responder it replaces. It is kept in m_previous so that the destructor
    // can put it back, which means that nested instances must end in the reverse order of their
    // making.
    TScriptedAnswers() : m_previous(SetMessageResponder(this)) {}
    ~TScriptedAnswers() override { (void)SetMessageResponder(m_previous); }
    // The responder is registered by its address and the destructor restores the previous one, so
    // a copy would restore it a second time without ever having been registered.
    TScriptedAnswers(const TScriptedAnswers&) = delete;
    TScriptedAnswers& operator=(const TScriptedAnswers&) = delete;

    // The text is recorded before an answer is picked, so a question that the script did not
    // foresee still shows up in texts. Such a question gets ModalNo, and the test goes on instead
    // of waiting for input.
    TMessageAnswer Respond(const TMessageRequest& request) override {
        texts.push_back(request.text);
        int answer = ModalNo;
        if (!script.empty()) {
            answer = script.front();
            script.pop_front();
        }
        return {answer, false};
    }

    // Answers are taken from the front, one for each question. A test assigns a whole new list,
    // which also drops what an earlier step left unused.
    std::deque<int> script;
    // Grows over the whole test. Tests therefore look at back() for the latest question, or clear
    // it before they compare the complete list.
    std::vector<std::string> texts;

private:
    IMessageResponder* m_previous;
};

// Stands in for the windows of the commands. The open, save and folder dialogs all take their
// result from the one queue answers, in the order in which the commands run them, and leave what
// they were given in runs or folderStarts for the test to check.
class TRecordingFileView final : public IProjectFileView {
public:
    std::string RunOpenDialog(const TFileDialogRun& run) override { return Answer(run); }
    std::string RunSaveDialog(const TFileDialogRun& run) override {
        // Thrown before Answer is reached, so a failing dialog neither adds to runs nor uses up an
        // answer.
        if (throwOnSave) {
            throw std::runtime_error("Disk full");
        }
        return Answer(run);
    }
    // Keeps only the start directory. The empty run passed to Answer takes the next entry of the
    // shared queue, but it also leaves a default entry in runs, so a test that mixes both kinds of
    // dialog must count it.
    std::string RunFolderDialog(std::string_view, std::string_view directory, bool) override {
        folderStarts.emplace_back(directory);
        return Answer({});
    }
    void ArrangeWindows() override {}
    void SetCaption(std::string_view text) override { caption = text; }
    void ShowProjectWindows() override { ++windowsShown; }
    void ErrorWindowToFront() override {}
    void ClearToolMessages() override {}
    std::string RunNewProjectDialog() override { return newProject; }
    // The result is the tab and text receives the choice on it. Both come from newItem, whose
    // default tab of -1 stands for a cancelled dialog.
    int RunNewItemDialog(const TNewItemContext& context, std::string& text) override {
        itemContext = context;
        text = newItem.second;
        return newItem.first;
    }
    // The three strings go in as proposals and come out as the answer. The proposed file name is
    // noted first, so a test sees it even when the dialog is cancelled, in which case the strings
    // stay as they were.
    bool RunProjectTemplateDialog(std::string& fileName, std::string& name,
                                  std::string& description) override {
        templateFileShown = fileName;
        if (!templateAnswer) {
            return false;
        }
        fileName = templateAnswer->at(0);
        name = templateAnswer->at(1);
        description = templateAnswer->at(2);
        return true;
    }

    // The dialogs' answers: the template chosen, the tab and text of "New ...", and the file,
    // name and description of a new template (none: cancelled).
    std::string newProject;
    // The first part is the tab, the second the text chosen on it. A tab of -1 means cancelled.
    std::pair<int, std::string> newItem{-1, ""};
    std::optional<std::array<std::string, 3>> templateAnswer;
    TNewItemContext itemContext;
    std::string templateFileShown;
    // Shared by the file and folder dialogs. An empty string in it, like an empty queue, means
    // that the dialog was cancelled.
    std::deque<std::string> answers;
    std::vector<TFileDialogRun> runs;
    std::vector<std::string> folderStarts;
    std::string caption;
    int windowsShown = 0;
    bool throwOnSave = false;

private:
    // The run is recorded before the queue is looked at, so a cancelled dialog counts in runs too.
    // A test that gives one answer therefore sees its first dialog succeed and each later one
    // cancelled.
    std::string Answer(const TFileDialogRun& run) {
        runs.push_back(run);
        if (answers.empty()) {
            return {};
        }
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// Tabs as the multi-project panel keeps them: adding one makes its project current.
class TRecordingPanel final : public IMultiProjectPanel {
public:
    // The services are held by reference and are called on each tab change, so they must outlive
    // the panel. The fixture declares them before it for that reason.
    explicit TRecordingPanel(TShellServices& services) : m_services(services) {}
    int ProjectCount() const override { return static_cast<int>(tabs.size()); }
    // An index outside the tabs gives an empty name instead of an error, unlike SelectProject,
    // which needs a valid index.
    std::string GetProjectFile(int index) const override {
        return index >= 0 && index < ProjectCount() ? tabs[index]->GetFileName() : std::string();
    }
    int FindProject(std::string_view fileName) const override {
        // Counts down from the last tab: with two tabs i is 1, then 0, and with none the body
        // never runs. If two tabs have the same file, such as two untitled projects, the later one
        // is found.
        for (int i = ProjectCount(); i-- > 0;) {
            if (FileNameNoExtDir(GetProjectFile(i)) == FileNameNoExtDir(std::string(fileName))) {
                return i;
            }
        }
        return -1;
    }
    int SelectedTab() const override { return selected; }
    // The index must name an existing tab, as it is not checked here. The selection is set before
    // the project is activated, so code that asks for the selected tab during the activation gets
    // the new one.
    void SelectProject(int index) override {
        selected = index;
        m_services.ActivateProject(tabs[index]);
    }
    void AddProject(std::shared_ptr<TProjectStd> project) override {
        tabs.push_back(project);
        SelectProject(ProjectCount() - 1);
    }
    // The last remaining tab is never removed, so there is always a project to be current.
    // Otherwise the left neighbour is selected: closing tab 1 of two selects 0, and closing tab 0
    // selects 0 again, which is then the former tab 1.
    void CloseSelectedTab() override {
        if (ProjectCount() > 1) {
            tabs.erase(tabs.begin() + selected);
            SelectProject(selected > 0 ? selected - 1 : 0);
        }
    }
    void ReadMultiProjects() override {}
    void WriteMultiProjects() override {}
    bool AskSaveUntitledProjects() override { return true; }
    bool CloseAllProjects() override { return true; }

    // The tabs share the ownership of their projects, so a raw pointer taken from a tab stays good
    // while that tab is open.
    std::vector<std::shared_ptr<TProjectStd>> tabs;
    int selected = -1;

private:
    // Cuts from the last dot on and keeps the directory: "/p/Motor/Motor.ks" becomes
    // "/p/Motor/Motor". Files of the same name in different folders thus stay different projects.
    // A name without a dot is returned whole, because rfind then gives npos.
    static std::string FileNameNoExtDir(const std::string& file) {
        return file.substr(0, file.rfind('.'));
    }
    TShellServices& m_services;
};

// Gives each test its own services, user folders and untitled project. The order of the members
// matters: the services are built from paths in m_folder, the panel refers to the services, and
// the responder is in place before the constructor's body runs, so that a question asked there
// finds an answer.
class ProjectFileCommands : public ::testing::Test {
protected:
    ProjectFileCommands()
        : m_services(TModelStartInputs{{std::string(DS_FIXTURES_DIR) + "/../../data",
                                        m_folder.File("Xdg"), m_folder.File("Home")}}) {
        m_services.ReadEnvironmentConfiguration();
        // New and closed projects get their untitled name in this folder, so it has to exist
        // before the first project is made. One test removes it again to see what happens without
        // it.
        MakeDirectories(Projects());
        // The panel must be set before the initial project is made, because that project is
        // expected to have the first tab. The view follows only afterwards, so nothing the start
        // does appears in its records.
        m_services.SetProjectPanel(&panel);
        m_services.CreateInitialProject();
        files().SetView(&view);
        m_services.Desktop().Register(&m_errorSection);
    }
    // The view, the panel and the section are declared after the services and are therefore
    // destroyed before them. Their pointers are taken back here, while all of them still live, so
    // that the services do not end with pointers to destroyed objects.
    ~ProjectFileCommands() override {
        m_services.Desktop().Unregister(&m_errorSection);
        files().SetView(nullptr);
        m_services.SetProjectPanel(nullptr);
    }

    TProjectFileCommands& files() { return m_services.Files(); }
    // Looked up anew at each call, so it follows every change of tab. A reference kept from it
    // still means the project that was current when it was taken.
    TProjectStd& current() { return *m_services.CurrentProject(); }
    // Ends with a slash, as the expected directories do, so that names can be appended directly.
    [[nodiscard]] std::string Projects() const {
        return m_folder.File("Xdg/dadarev-studio/Projects") + "/";
    }
    // The sample project copied below the projects folder under the name.
    std::string Sample(const std::string& name) {
        const std::string file = Projects() + name + "/" + name + ".ks";
        m_folder.Write("Xdg/dadarev-studio/Projects/" + name + "/" + name + ".ks",
                       ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                     "/../../data/Projects/TimerUart/TimerUart.ks"));
        // Every sample has a desktop with the one section that m_errorSection handles. Reading
        // that desktop therefore raises desktopsRead by exactly one, whatever the line in the
        // section says.
        m_folder.Write("Xdg/dadarev-studio/Projects/" + name + "/" + name + ".dsk",
                       "[ErrorPanel]\nStatus=hiden\n[_end_]\n");
        return file;
    }

    // Must stay the first member: the initializer of m_services already asks it for paths.
    test::TTestFolder m_folder;
    TShellServices m_services;
    TRecordingPanel panel{m_services};
    TRecordingFileView view;
    TScriptedAnswers answers;
    // Counts the desktops read: each sample project has its own.
    class TCountingSection final : public IDesktopSection {
    public:
        explicit TCountingSection(int& count) : m_count(count) {}
        std::string_view SectionName() const override { return "ErrorPanel"; }
        void SaveDesktop(TLines&, bool) const override {}
        // Only counts. The lines and the index are left alone, since no test needs the section's
        // content.
        void LoadDesktop(TLinesView, int&, bool) override { ++m_count; }

    private:
        int& m_count;
    };
    // Counted up through the reference in m_errorSection. A test sets it back to 0 before the load
    // it wants to watch.
    int desktopsRead = 0;
    TCountingSection m_errorSection{desktopsRead};
};

TEST_F(ProjectFileCommands, LoadFlagsDecideNameHistoryAndDesktop) {
    struct TRow {
        const char* name;
        // Passed to LoadProject unchanged. The three fields below it say what is expected from
        // these flags.
        std::uint16_t flags;
        const char* fileName; // relative to the projects folder
        bool history;
        bool desktop;
    };
    // A flag value of 0 keeps the name and reads the desktop but leaves the history alone, while
    // 0x180 does the opposite with the last two: the file enters the history and the desktop is
    // not read. Templates and imports lose all three.
    const TRow rows[] = {
        {"open", TProjectLoadFlags::Open, "Motor/Motor.ks", true, true},
        {"start_up", 0, "Motor/Motor.ks", false, true},
        // A project made from a template stays untitled in the folder it had.
        {"template", TProjectLoadFlags::NewFromTemplate, "Untitled.ks", false, false},
        {"import", TProjectLoadFlags::Import, "Untitled.ks", false, false},
        {"no_desktop_history", 0x180, "Motor/Motor.ks", true, false},
    };
    const std::string sample = Sample("Motor");
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an untitled project, an empty history and a zero counter, so that
        // no row can profit from what the one before it left behind.
        ASSERT_TRUE(files().CloseProject(false));
        m_services.History() = TOpenHistory();
        desktopsRead = 0;
        EXPECT_TRUE(files().LoadProject(sample, nullptr, row.flags));
        EXPECT_EQ(current().GetFileName(), Projects() + row.fileName);
        // Compares two truth values. With history false the row only demands that the list is not
        // exactly the sample, which is enough here because the history was emptied just before.
        EXPECT_EQ(m_services.History().Entries() == std::vector<std::string>{sample}, row.history);
        EXPECT_EQ(desktopsRead, row.desktop ? 1 : 0);
        EXPECT_GT(current().GetBean(0) != nullptr ? 1 : 0, 0) << "the beans were read";
        EXPECT_FALSE(files().Loading());
    }
    // Had a load opened a tab of its own, the count would have grown with the rows.
    EXPECT_EQ(panel.ProjectCount(), 1) << "each load went into the untitled project";
}

TEST_F(ProjectFileCommands, AFailedLoadEmptiesTheProjectAndNamesItUntitled) {
    const std::string gone = Projects() + "Gone/Gone.ks";
    EXPECT_FALSE(files().LoadProject(gone, nullptr, TProjectLoadFlags::Open));
    ASSERT_EQ(answers.texts.size(), 1U);
    // rfind with the start position 0 can only match at the very beginning, so this checks a
    // prefix. The reason in the parentheses depends on the system, which is why only its closing
    // bracket is checked after this.
    EXPECT_EQ(answers.texts[0].rfind("Cannot load project from file: \"" + gone + "\"\r (", 0), 0U)
        << answers.texts[0];
    EXPECT_EQ(answers.texts[0].back(), ')');
    // The failed load does not leave the name of the missing file behind, so a later save cannot
    // go to that path by mistake.
    EXPECT_EQ(current().GetFileName(), Projects() + "Untitled.ks");
    EXPECT_TRUE(m_services.History().Entries().empty());

    // A file named "Untitled" is refused without a word.
    EXPECT_FALSE(files().LoadProject(Projects() + "untitled.KS", nullptr, TProjectLoadFlags::Open));
    // Still only the message of the first load. The name was given as "untitled.KS", so the
    // refusal does not depend on upper and lower case.
    EXPECT_EQ(answers.texts.size(), 1U);
}

TEST_F(ProjectFileCommands, AnotherFileGetsATabAndAnOpenOneIsReloadedOnlyAfterYes) {
    const std::string motor = Sample("Motor");
    const std::string pump = Sample("Pump");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    EXPECT_EQ(panel.ProjectCount(), 1) << "the untitled project took the first file";
    ASSERT_TRUE(files().OpenProjectFile(pump));
    ASSERT_EQ(panel.ProjectCount(), 2);
    EXPECT_EQ(current().GetName(), "Pump");
    EXPECT_EQ(view.caption.rfind("Dadarev Studio [Pump], ", 0), 0U) << view.caption;

    // No: only the tab changes.
    TProjectStd* const motorProject = panel.tabs[0].get();
    // Reading the file again would clear this flag, so it shows below whether the project was
    // really reloaded. It is also what makes the save question appear in the second round.
    motorProject->SetModifiedFlag(true);
    // The script is empty, so the question gets No. The result is false although the tab was
    // switched, because it tells whether the file was read.
    EXPECT_FALSE(files().OpenProjectFile(motor));
    EXPECT_EQ(answers.texts.back(), "Reload current project?\r(" + motor + ")");
    EXPECT_EQ(panel.selected, 0);
    EXPECT_TRUE(motorProject->Modified());

    // Yes: the project of the tab reads its file again (after the save question, answered No).
    answers.script = {ModalYes, ModalNo};
    // The two answers are used in the order of the questions: Yes to reloading, then No to saving
    // the modified project, which gives up its changes.
    EXPECT_TRUE(files().OpenProjectFile(motor));
    EXPECT_EQ(panel.ProjectCount(), 2);
    // The reload fills the existing project object again instead of making a new one, so pointers
    // to it remain usable.
    EXPECT_EQ(m_services.CurrentProject(), motorProject);
    EXPECT_FALSE(motorProject->Modified());
    EXPECT_EQ(answers.texts.back(), "Save current project before closing?\r(" + motor + ")");

    // The File menu lists both tabs and both history entries, most recent first.
    const std::vector<TNumberedItem> opened = files().OpenedProjectItems();
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[0].caption, "&1. " + motor);
    EXPECT_EQ(opened[1].caption, "&2. " + pump);
    // A menu entry carries the file and not the tab number. Choosing it only switches the tab,
    // with no question about reloading.
    files().OpenedProjectChosen(opened[1].file);
    EXPECT_EQ(panel.selected, 1);
    const std::vector<TNumberedItem> recent = files().RecentProjectItems();
    // The two lists are ordered differently. Opened projects follow their tabs, while here Motor
    // comes first because it was read last. Reading it again moved its entry to the front and did
    // not add a third.
    ASSERT_EQ(recent.size(), 2U);
    EXPECT_EQ(recent[0].file, motor);

    // Closing the current project empties it and removes its tab.
    EXPECT_TRUE(files().CloseProject(true));
    // Pump was in tab 1 of two, so its tab goes and the left neighbour, Motor, becomes current.
    EXPECT_EQ(panel.ProjectCount(), 1);
    EXPECT_EQ(current().GetName(), "Motor");
}

TEST_F(ProjectFileCommands, NumberedCaptionsAndRecentListWithoutMissingFiles) {
    // Only the numbers with a single digit get the ampersand that makes them a menu key: 9 gives
    // "&9.", while 10 gives a plain "10.".
    EXPECT_EQ(NumberedCaption(9, "a.ks"), "&9. a.ks");
    EXPECT_EQ(NumberedCaption(10, "b.ks"), "10. b.ks");
    EXPECT_EQ(NumberedCaption(2, "R&D/c.ks"), "&2. R&&D/c.ks") << "the file's & shows as itself";
    const std::string motor = Sample("Motor");
    // The missing file is added first, so that it would be the second entry of the menu. The list
    // is expected to leave it out and to number the rest from 1.
    m_services.History().Add(Projects() + "Gone/Gone.ks");
    m_services.History().Add(motor);
    const std::vector<TNumberedItem> recent = files().RecentProjectItems();
    ASSERT_EQ(recent.size(), 1U);
    EXPECT_EQ(recent[0].caption, "&1. " + motor);
    // Asking for the menu's list changes the history itself: entries whose file is gone are
    // removed for good, not merely hidden.
    EXPECT_EQ(m_services.History().Entries(), std::vector<std::string>{motor})
        << "a file that no longer exists leaves the history";
    EXPECT_TRUE(files().HistoryItemChosen(recent[0].file));
    EXPECT_EQ(current().GetFileName(), motor);
}

TEST_F(ProjectFileCommands, SaveAsAsksForASeparateFolder) {
    struct TRow {
        const char* name;
        // Whether the folder named after the project exists before saving, and in the next field
        // whether it already holds a project file of that name.
        bool subfolder;
        bool projectInIt;
        int answer;
        const char* middle; // the question's words after the subfolder's name
        bool saved;
        bool inSubfolder;
    };
    // The answer decides the place. Yes saves into the subfolder, No saves the file exactly as
    // chosen even if the subfolder exists, and Cancel saves nothing. Whether the subfolder exists
    // changes only the wording of the question.
    const TRow rows[] = {
        {"new_subfolder_yes", false, false, ModalYes, "create new subdirectory", true, true},
        {"existing_subfolder_no", true, false, ModalNo, "use existing subdirectory", true, false},
        {"existing_project_yes", true, true, ModalYes, "use existing subdirectory", true, true},
        {"cancel", false, false, ModalCancel, "create new subdirectory", false, false},
    };
    int round = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Every round gets a name of its own, so that files of earlier rounds cannot change the
        // question. In the first round the chosen file is Motor1.ks in the projects folder and the
        // alternative is Motor1/Motor1.ks below it.
        const std::string name = "Motor" + std::to_string(++round);
        const std::string chosen = Projects() + name + ".ks";
        const std::string inSub = Projects() + name + "/" + name + ".ks";
        if (row.subfolder) {
            MakeDirectories(Projects() + name);
        }
        if (row.projectInIt) {
            m_folder.Write("Xdg/dadarev-studio/Projects/" + name + "/" + name + ".ks", "old");
        }
        // Makes the project untitled again. Only then does SaveProject have no file to write to
        // and run the Save As dialog, which the test relies on.
        ASSERT_TRUE(files().CloseProject(false));
        view.answers = {chosen};
        answers.script = {row.answer};
        answers.texts.clear();
        EXPECT_EQ(files().SaveProject(), row.saved);
        ASSERT_EQ(answers.texts.size(), 1U);
        const std::string& question = answers.texts[0];
        EXPECT_EQ(question.rfind("It is recommended to save project into separate directory. "
                                 "Do you want to " +
                                     std::string(row.middle) + " \"" + name + "\"",
                                 0),
                  0U)
            << question;
        EXPECT_NE(question.find("\"" + inSub +
                                "\"?\r\nIf you select NO, the project will be "
                                "saved as \"" +
                                chosen + "\"."),
                  std::string::npos)
            << question;
        // The question warns about overwriting exactly when the subfolder already has a project
        // file. An empty subfolder is not enough.
        EXPECT_EQ(question.find("overwrite the project") != std::string::npos, row.projectInIt);
        if (row.saved) {
            EXPECT_EQ(current().GetFileName(), row.inSubfolder ? inSub : chosen);
            EXPECT_TRUE(FileExists(current().GetFileName()));
            // A successful Save As puts the new file at the front of the history, in whichever of
            // the two places it was written.
            EXPECT_EQ(m_services.History().Entries().front(), current().GetFileName());
        } else {
            EXPECT_EQ(current().GetFileName(), Projects() + "Untitled.ks");
            // After Cancel the project keeps its untitled name and neither of the two possible
            // files may exist, so the question has to come before anything is written.
            EXPECT_FALSE(FileExists(chosen));
            EXPECT_FALSE(FileExists(inSub));
        }
    }
    // Only the dialog of the first round is checked, since at that time no earlier use could have
    // left a remembered folder.
    ASSERT_FALSE(view.runs.empty());
    EXPECT_EQ(view.runs[0].title, "Save Project As");
    EXPECT_EQ(view.runs[0].directory, Projects());
    EXPECT_EQ(view.runs[0].filter, SaveProjectFilter);
}

TEST_F(ProjectFileCommands, SaveAsUntitledRepeatsTheDialogAfterTheMessage) {
    // A single answer is given on purpose. The dialog is repeated after the refusal, and the
    // second run then finds the queue empty, which cancels it and ends the repetition.
    view.answers = {Projects() + "Untitled.ks"};
    EXPECT_FALSE(files().SaveProjectAs(false, true));
    ASSERT_GE(answers.texts.size(), 1U);
    EXPECT_EQ(answers.texts[0],
              "Project can't be saved as \"Untitled\", plase choose another name ...");
    EXPECT_EQ(view.runs.size(), 2U) << "the dialog came back and was cancelled";
}

TEST_F(ProjectFileCommands, SaveAsCopyKeepsTheProjectItsNameAndItsRecoveryCopy) {
    const std::string motor = Sample("Motor");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    // A saved project would have nothing to lose. The flag lets the test see that writing the copy
    // does not count as saving the project itself.
    current().SetModifiedFlag(true);
    const std::string recovery = current().RecoveryCopyName();
    m_folder.Write("Xdg/dadarev-studio/Projects/Motor/Motor.~ks", "recovery");
    // Proves that the file written by hand has the very name the project uses for its recovery
    // copy. Otherwise the check at the end would look at an unrelated file.
    ASSERT_TRUE(FileExists(recovery));
    const std::string copy = Projects() + "Motor/Spare.ks";
    view.answers = {copy};
    // More answers than may be needed do no harm: what is left over is also No, the same as the
    // answer of an empty script.
    answers.script = {ModalNo, ModalNo, ModalNo, ModalNo};
    EXPECT_TRUE(files().SaveProjectAs(true, false));
    EXPECT_TRUE(FileExists(copy));
    // In copy mode the new file is only written. The project keeps its name and its modified
    // state, so its recovery copy must not be deleted either, as the changes are still not in its
    // own file.
    EXPECT_EQ(current().GetFileName(), motor);
    EXPECT_TRUE(current().Modified());
    EXPECT_TRUE(FileExists(recovery)) << "the project stays modified under its name";

    // Copy mode refuses an untitled project.
    ASSERT_TRUE(files().CloseProject(false));
    // Emptied so that the check below shows that the refusal comes before the dialog and not after
    // it.
    view.runs.clear();
    EXPECT_FALSE(files().SaveProjectAs(true, false));
    EXPECT_TRUE(view.runs.empty());
}

// A copy saved elsewhere leaves the open project's code as it was: up to date stays up to date,
// out of date stays out of date.
TEST_F(ProjectFileCommands, SaveAsCopyKeepsTheCodeStateOfTheProject) {
    const std::string motor = Sample("Motor");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    // Both states are tried, because a copy that always set or always cleared the flag would pass
    // one of the two rounds.
    for (const bool outOfDate : {false, true}) {
        SCOPED_TRACE(outOfDate ? "out_of_date" : "up_to_date");
        current().SetNeedsGeneration(outOfDate);
        // Each round writes to a new folder, so the second copy does not meet the files of the
        // first.
        const std::string copy = Projects() + (outOfDate ? "Stale/Stale.ks" : "Spare/Spare.ks");
        view.answers = {copy};
        answers.script = {ModalNo, ModalNo, ModalNo, ModalNo};
        EXPECT_TRUE(files().SaveProjectAs(true, false));
        EXPECT_TRUE(FileExists(copy));
        EXPECT_EQ(current().GetFileName(), motor);
        EXPECT_EQ(current().GetNeedsGeneration(), outOfDate);
    }
}

// After "Copy Project To" the project that stays open reads and opens its own files: its folders
// and its record of the last generation are those it had, not the copy's.
TEST_F(ProjectFileCommands, ACopyLeavesTheOpenProjectWithItsOwnFolders) {
    const std::string motor = Sample("Motor");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    // Refers to the status inside the open project and not to a copy of it. What is read through
    // it after Save As is thus the state the project really has then.
    TKS_Sts& status = current().Status();
    const std::string events = status.EventsDirAbs;
    // Makes sure that the events folder lies in the project's own folder at the start. Otherwise
    // the comparisons after the copy would prove nothing.
    ASSERT_NE(events.find("/Motor/"), std::string::npos) << events;
    // A generation of the original: its modules are copied along, and its record moves with them.
    status.GenerationInfo.LastGenProjectName = "Motor";
    status.GenerationInfo.LastGenProjectDir = current().GetProjectDir();
    status.GenerationInfo.LastGenEventsDir = events;
    // A copy by value, taken before Save As, as the live record could be changed by it. The
    // folders below are saved in the same way.
    const TGenerationInfo generated = status.GenerationInfo;
    const std::array<std::string, 5> folders = {status.DriversDirAbs, status.EventsDirAbs,
                                                status.DocDirAbs, status.BinaryDirAbs,
                                                status.TempDirAbs};
    // This module has the project's name, so in the copy it is expected as Spare.c. Events.c keeps
    // its name, and that makes it possible to confuse the two folders.
    m_folder.Write("Xdg/dadarev-studio/Projects/Motor/CODE/Motor.c", "int main(void) {}\n");
    m_folder.Write("Xdg/dadarev-studio/Projects/Motor/CODE/Events.c", "/* Motor */\n");
    view.answers = {Projects() + "Spare/Spare.ks"};
    answers.script = {ModalYes}; // the copy's code folder is made
    ASSERT_TRUE(files().SaveProjectAs(true, false));
    // The whole list is compared, so this must be the only question asked. The folder in it is
    // that of the copy, which shows that the copy's own folders are used while it is written.
    EXPECT_EQ(answers.texts, std::vector<std::string>{"Destination directory not found. Do you "
                                                      "want to create it? (" +
                                                      Projects() + "Spare/CODE)"});
    ASSERT_TRUE(FileExists(Projects() + "Spare/CODE/Spare.c")) << "the copy took the modules";
    // Now both projects have an Events.c. Opening the wrong one would succeed as well, so only the
    // path recorded by the editor can tell them apart.
    m_folder.Write("Xdg/dadarev-studio/Projects/Spare/CODE/Events.c", "/* Spare */\n");

    EXPECT_EQ(current().GetFileName(), motor);
    EXPECT_EQ(
        (std::array<std::string, 5>{status.DriversDirAbs, status.EventsDirAbs, status.DocDirAbs,
                                    status.BinaryDirAbs, status.TempDirAbs}),
        folders);
    EXPECT_EQ(status.GenerationInfo.LastGenProjectDir, generated.LastGenProjectDir);
    EXPECT_EQ(status.GenerationInfo.LastGenEventsDir, generated.LastGenEventsDir);
    EXPECT_EQ(status.GenerationInfo.LastGenProjectName, "Motor");
    test::TRecordingSourceEditor editor;
    int opened = 0;
    // GetBean returns null past the last bean, which ends the loop. Beans without an event module
    // to open simply do not count.
    for (int i = 0; current().GetBean(i) != nullptr; ++i) {
        opened += current().GetBean(i)->OpenEventModule() ? 1 : 0;
    }
    // Without at least one opened module the loop over the calls could run zero times and pass
    // without checking anything.
    ASSERT_GT(opened, 0);
    for (const std::string& call : editor.calls) {
        // Only the beginning is compared, so whatever the editor records after the file name does
        // not matter.
        EXPECT_EQ(call.rfind("Open " + events + "Events.c", 0), 0U) << call;
    }
}

// A document the copy leaves behind is named by its absolute path in the copy only: the project
// that stays open keeps its own name for it and writes it so.
TEST_F(ProjectFileCommands, ACopyLeavesTheOpenProjectsDocumentNames) {
    const std::string motor = Sample("Motor");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    const std::string docDir = current().Status().DocDirAbs;
    ASSERT_FALSE(docDir.empty());
    // The test folder wants a path relative to itself, so the project's folder is cut from the
    // front of the absolute one: "/p/Motor/Doc/" without "/p/Motor/" leaves "Doc/". This needs the
    // documentation folder to lie below the project's folder.
    m_folder.Write("Xdg/dadarev-studio/Projects/Motor/" +
                       docDir.substr(current().GetProjectDir().size()) + "Motor_SIGNALS.txt",
                   "signals\n");
    current().MarkGeneratedDocumentation(docDir + "Motor_SIGNALS.txt");
    ASSERT_EQ(current().GetDocumentationCount(), 1);
    TPrjNode* document = current().GetDocumentation(0);
    // The document was marked with its absolute path, but the project names it relative to its
    // documentation folder. This is the name that must survive the copy.
    ASSERT_EQ(document->GetName(), "Motor_SIGNALS.txt");
    const std::string copy = Projects() + "Spare/Spare.ks";
    view.answers = {copy};
    answers.script = {}; // No: the document stays where it is
    ASSERT_TRUE(files().SaveProjectAs(true, false));
    // Counts this one question instead of comparing the whole list, so other questions of the copy
    // do not disturb the test.
    EXPECT_EQ(std::count(answers.texts.begin(), answers.texts.end(),
                         "Do you want to copy documentation file \"Motor_SIGNALS.txt\" into new "
                         "project directory ?"),
              1);
    // The document was not taken along, so a relative name would lead to nothing in the copy's
    // folder. The copy has to name the file where it stayed.
    EXPECT_NE(ReadFileBytes(copy).find("NodeName=" + docDir + "Motor_SIGNALS.txt"),
              std::string::npos);

    EXPECT_EQ(document->GetName(), "Motor_SIGNALS.txt");
    // The node in memory was right already. Saving the project shows that the absolute name does
    // not reach its own file either.
    ASSERT_TRUE(files().SaveProject());
    EXPECT_NE(ReadFileBytes(motor).find("NodeName=Motor_SIGNALS.txt"), std::string::npos);
}

// A user module in the project's folder is copied along when the user says so; left behind, its
// folder is absolute in the copy only: the project that stays open keeps its relative folder
// and writes it so.
TEST_F(ProjectFileCommands, ACopyLeavesTheOpenProjectsModuleFolders) {
    test::TRecordingShell shell;
    struct TRow {
        const char* name; // also the project's
        int answer;       // to "copy external module"
    };
    // The same steps run once for each answer. The row's name is also the project's, so the two
    // rounds work in separate folders.
    for (const TRow row : {TRow{"Copied", ModalYes}, TRow{"LeftBehind", ModalNo}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(files().CloseProject(false));
        const std::string project = Sample(row.name);
        const std::string folder = Projects() + row.name + "/";
        ASSERT_TRUE(files().OpenProjectFile(project));
        MakeDirectories(folder + "Lib");
        // This is what the module's file dialog returns. The file lies below the project's folder,
        // which is why a relative folder is possible for it at all.
        shell.dialogAnswer = folder + "Lib/Util.c";
        answers.script = {ModalYes}; // relative path to the module
        auto* module = dynamic_cast<TUserProgram*>(current().AddUserModule(1, true));
        ASSERT_NE(module, nullptr);
        // The Yes to the relative path turned the absolute folder into "Lib/". The rest of the
        // test depends on this starting point.
        ASSERT_EQ(module->GetProgDirText(), "Lib/");
        ASSERT_TRUE(files().SaveProject());
        const std::string copyFolder = Projects() + row.name + "Copy/";
        view.answers = {copyFolder + "Spare.ks"};
        // Adding the module asked a question of its own. Clearing the texts here lets the
        // comparison below cover only what the copy asks.
        answers.texts.clear();
        answers.script = {row.answer};
        ASSERT_TRUE(files().SaveProjectAs(true, false));
        EXPECT_EQ(answers.texts, std::vector<std::string>{"Do you want to copy external module "
                                                          "\"Lib/Util.c\" into new project "
                                                          "directory?"});
        const std::string copied = ReadFileBytes(copyFolder + "Spare.ks");
        // If the module went along, it keeps its place below the new folder and the relative entry
        // fits there too. If it stayed, the copy must hold the full path to the original.
        if (row.answer == ModalYes) {
            EXPECT_TRUE(FileExists(copyFolder + "Lib/Util.c"));
            EXPECT_NE(copied.find("Value=Lib/"), std::string::npos);
        } else {
            EXPECT_NE(copied.find("Value=" + folder + "Lib/"), std::string::npos);
        }

        // The same for both answers: the module in the open project must neither keep the absolute
        // folder used for writing the copy nor point into the copy's folder.
        EXPECT_EQ(module->GetProgDirText(), "Lib/");
        EXPECT_EQ(module->GetFullFileName(), folder + "Lib/Util.c");
        ASSERT_TRUE(files().SaveProject());
        const std::string saved = ReadFileBytes(project);
        EXPECT_NE(saved.find("Value=Lib/"), std::string::npos);
        // Finding the relative entry is not enough, as an absolute one could stand beside it. This
        // rules out that any value in the file starts with the project's folder.
        EXPECT_EQ(saved.find("Value=" + folder), std::string::npos);
    }
}

// Saved under a new name, the project's CPU bean is checked again with its change script: an
// error a script run left on one of its items is gone (a check without the script keeps it).
TEST_F(ProjectFileCommands, SaveAsChecksTheCpuBeanAgain) {
    const std::string motor = Sample("Motor");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    auto* cpu = dynamic_cast<TBean*>(current().TargetCpuBean());
    ASSERT_NE(cpu, nullptr);
    TInspItem* item = cpu->PropertyList()->GetItem(0);
    ASSERT_NE(item, nullptr);
    // Shows that the item is free of errors by itself. If it had one from the start, its absence
    // at the end could not be expected.
    ASSERT_FALSE(item->hasError());
    item->setStickyError("Left over");
    const std::string moved = Projects() + "Moved/Moved.ks";
    view.answers = {moved};
    answers.script = {ModalNo, ModalNo, ModalNo, ModalNo};
    // With the first argument false this is a real Save As: the open project takes over the new
    // name, unlike the copies in the tests above.
    EXPECT_TRUE(files().SaveProjectAs(false, false));
    EXPECT_EQ(current().GetFileName(), moved);
    // The item pointer is still valid because saving under another name keeps the project's
    // objects. The text is printed on failure to show which error remained.
    EXPECT_FALSE(item->hasError()) << item->errorText();
}

// "Save Desktop" records the last project with the windows.
TEST_F(ProjectFileCommands, SaveDesktopAlsoWritesTheEnvironmentFile) {
    const std::string motor = Sample("Motor");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    const std::string environment = m_folder.File("Xdg/dadarev-studio/Config/KS/KS_last.ini");
    (void)RemoveFile(environment);
    // The file was removed just before, since an earlier step may have written it. Its existence
    // afterwards can then only come from this call.
    files().SaveDesktop();
    ASSERT_TRUE(FileExists(environment));
    EXPECT_NE(ReadFileBytes(environment).find("Motor.ks"), std::string::npos);
}

// "Save Desktop" also writes the remembered dialog folders, when there are any; a user layout
// does not.
TEST_F(ProjectFileCommands, SaveDesktopWritesTheRememberedFolders) {
    ASSERT_TRUE(files().OpenProjectFile(Sample("Motor")));
    const std::string folders = m_folder.File("Xdg/dadarev-studio/Config/KS/LastDirs.cnf");
    (void)RemoveFile(folders);
    files().SaveDesktop();
    EXPECT_FALSE(FileExists(folders)) << "no folder remembered yet";
    // Set directly instead of through a dialog, so that exactly one known folder is there to be
    // written.
    m_services.LastDirectories().Set("PRJ@", "/some/folder/");
    // Must come before the second SaveDesktop. Once that has written the file, its absence could
    // no longer show that a user layout leaves it out.
    files().SaveUserLayout();
    EXPECT_FALSE(FileExists(folders));
    files().SaveDesktop();
    ASSERT_TRUE(FileExists(folders));
    EXPECT_NE(ReadFileBytes(folders).find("Directory=/some/folder/"), std::string::npos);
}

// "Update From Package" starts in the project's folder until a package was chosen; then in the
// folder of that package, under its own purpose.
TEST_F(ProjectFileCommands, UpdatePackagesStartInTheProjectFolderUntilOneWasChosen) {
    const std::string motor = Sample("Motor");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    const std::string downloads = m_folder.File("Downloads") + "/";
    view.runs.clear();
    // Several chosen packages come back as one string with a line break between the paths. The
    // empty second entry cancels the next dialog, whose start folder is all that matters there.
    view.answers = {downloads + "A.KSupd\n" + downloads + "B.KSupd", ""};
    EXPECT_EQ(files().ChooseUpdatePackages(), downloads + "A.KSupd\n" + downloads + "B.KSupd");
    EXPECT_EQ(files().ChooseUpdatePackages(), "");
    ASSERT_EQ(view.runs.size(), 2U);
    // The fields not set here keep their defaults and the run is compared as a whole, so an option
    // that the command sets in addition makes the test fail as well.
    TFileDialogRun expected;
    expected.title = "Open Update Package";
    expected.directory = current().GetProjectDir();
    expected.filter = "Update package (*.KSupd)|*.KSupd|Any file (*.*)|*.*";
    expected.defaultExtension = "KSupd";
    expected.multiple = true;
    expected.mustExist = true;
    expected.previewPackages = true;
    EXPECT_EQ(view.runs[0], expected);
    // The first choice held two files, both from the downloads folder. That folder replaces the
    // project's as the start of the next dialog.
    EXPECT_EQ(view.runs[1].directory, downloads);
    // The cancelled second dialog did not erase or change what was remembered.
    EXPECT_EQ(m_services.LastDirectories().Get("UPDPCKG@"), downloads);
}

TEST_F(ProjectFileCommands, AnExceptionDuringSaveAsIsShown) {
    view.throwOnSave = true;
    // The untitled project leads to the save dialog, which throws. The exception must not leave
    // the command: its text becomes a message and the result is false, as for a cancelled save.
    EXPECT_FALSE(files().SaveProject());
    ASSERT_EQ(answers.texts.size(), 1U);
    EXPECT_EQ(answers.texts[0], "Disk full");
}

TEST_F(ProjectFileCommands, CloseAsksForAModifiedProjectAndCancelKeepsIt) {
    const std::string motor = Sample("Motor");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    current().SetModifiedFlag(true);
    answers.script = {ModalCancel};
    // Cancel stops the closing before anything is emptied, so the name and the modified flag are
    // checked as unchanged after it.
    EXPECT_FALSE(files().CloseProject(true));
    EXPECT_EQ(answers.texts.back(), "Save current project before closing?\r(" + motor + ")");
    EXPECT_EQ(current().GetFileName(), motor);
    EXPECT_TRUE(current().Modified());

    answers.script = {ModalNo};
    // The project is still modified after the cancelled attempt, so the question comes again. This
    // time No gives up the changes and the project is emptied.
    EXPECT_TRUE(files().CloseProject(true));
    EXPECT_EQ(current().GetFileName(), Projects() + "Untitled.ks");

    // An untitled project shows only its file name.
    current().SetModifiedFlag(true);
    answers.script = {ModalCancel};
    EXPECT_FALSE(files().CloseProject(true));
    // Projects with a file are named by their full path in this question, as seen above, but an
    // untitled one only by its name, since it has no file yet.
    EXPECT_EQ(answers.texts.back(), "Save current project before closing?\r(Untitled.ks)");
}

// Closing empties the project's folder; without a projects folder the untitled project stays
// where the closed one was, and so does its desktop: never in the process's current folder.
TEST_F(ProjectFileCommands, WithoutAProjectsFolderAClosedProjectKeepsItsFolder) {
    // Deliberately outside the projects folder, so that a wrong fallback to that folder would be
    // visible in the name.
    const std::string folder = m_folder.File("Work/Motor") + "/";
    m_folder.Write("Work/Motor/Motor.ks",
                   ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                 "/../../data/Projects/TimerUart/TimerUart.ks"));
    // Takes away the folder that the fixture made. Closing can then no longer move the untitled
    // project there.
    ASSERT_TRUE(RemoveTree(Projects()));
    ASSERT_TRUE(files().OpenProjectFile(folder + "Motor.ks"));
    current().SetModifiedFlag(false);
    ASSERT_TRUE(files().CloseProject(false));
    EXPECT_EQ(current().GetFileName(), folder + "Untitled.ks");
    // A second close starts from an untitled project instead of one with a file. It must stay in
    // the same folder as well, rather than lose it.
    ASSERT_TRUE(files().CloseProject(false));
    EXPECT_EQ(current().GetFileName(), folder + "Untitled.ks");
    EXPECT_TRUE(FileExists(folder + "CpuKelvn.dsk")) << "the untitled project's desktop";
}

TEST_F(ProjectFileCommands, PurposesWithTrailingDigitsShareOneFolder) {
    // The digits at the end are cut off, so "PRJ@12" becomes "PRJ@". If nothing is left, as with
    // "123", a fixed key is used in place of an empty one.
    EXPECT_EQ(PurposeKey("PRJ@12"), "PRJ@");
    EXPECT_EQ(PurposeKey("123"), "unknown#");
    const std::string folder = m_folder.File("Docs") + "/";
    TFileDialogRequest request;
    request.purpose = "DOC@1";
    request.title = "Open";
    request.defaultExtension = "txt";
    request.baseDirectory = Projects();
    view.answers = {folder + "a.txt"};
    EXPECT_EQ(files().ExecuteOpenDialog(request), folder + "a.txt");
    request.purpose = "DOC@2";
    // "DOC@2" leads to the same key as "DOC@1". The queue is empty, so the dialog is cancelled,
    // but its run shows the folder and file name it would have started with.
    EXPECT_EQ(files().ExecuteOpenDialog(request), "");
    ASSERT_EQ(view.runs.size(), 2U);
    EXPECT_EQ(view.runs[0].directory, Projects());
    EXPECT_EQ(view.runs[1].directory, folder) << "remembered under the shared key";
    EXPECT_EQ(view.runs[1].fileName, "a.txt") << "the name of the previous use";
    // A name given in the request goes before the remembered one and gets the default extension:
    // "notes" with "txt" becomes "notes.txt".
    request.startFileName = "notes";
    (void)files().ExecuteOpenDialog(request);
    EXPECT_EQ(view.runs[2].fileName, "notes.txt");
    request.startFileName = ":";
    (void)files().ExecuteOpenDialog(request);
    // A single colon as the start name leaves the field empty. An empty start name would not do
    // this, as it brings back the name of the previous use.
    EXPECT_EQ(view.runs[3].fileName, "");
}

TEST_F(ProjectFileCommands, TheFolderDialogKeepsPurposesWithDigitsApart) {
    const std::string chosen = m_folder.File("Out");
    std::string directory = Projects();
    view.answers = {chosen};
    // The variable is both the start folder and the place for the result, so each call below uses
    // one of its own.
    EXPECT_TRUE(files().BrowseForFolder("OUT@1", true, directory, "Output"));
    EXPECT_EQ(directory, chosen);
    std::string other = Projects();
    EXPECT_FALSE(files().BrowseForFolder("OUT@2", true, other, "Output"));
    std::string same = Projects();
    EXPECT_FALSE(files().BrowseForFolder("OUT@1", true, same, "Output"));
    // The dialog gets its start folder without the slash at the end, hence the shortened
    // Projects(). The second entry shows that "OUT@2" does not see the folder chosen for "OUT@1",
    // and the third that "OUT@1" does.
    EXPECT_EQ(view.folderStarts,
              (std::vector<std::string>{Projects().substr(0, Projects().size() - 1),
                                        Projects().substr(0, Projects().size() - 1), chosen}));
    // The variable is changed even though this dialog was cancelled, so a caller must go by the
    // result and not by whether the folder differs.
    EXPECT_EQ(same, chosen) << "the remembered folder replaced the given one";
}

TEST_F(ProjectFileCommands, CaptionFollowsTheDebuggerState) {
    EXPECT_EQ(DebugStateText(4), "Debugger: STOPPED");
    EXPECT_EQ(DebugStateText(0x85), "Debugger: RUNNING");
    // A state without a text of its own gives an empty string instead of a wrong word.
    EXPECT_EQ(DebugStateText(7), "");
    TRecordingDebugger debugger;
    debugger.state = DebugStateTracing;
    SetDebugger(&debugger);
    EXPECT_EQ(files().Caption(), "Dadarev Studio [Untitled], Debugger: TRACING");
    // The debugger is a local object that is registered globally, so it must be taken back before
    // the test ends. The check above is an EXPECT, which lets the test reach this line even when
    // it fails.
    SetDebugger(nullptr);
}

// The sample project as a template of the user's data root, under the name.
std::string WriteTemplate(const test::TTestFolder& folder, const std::string& name) {
    folder.Write("Xdg/dadarev-studio/Config/KS/PrjTempl/" + name + ".ks",
                 ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                               "/../../data/Projects/TimerUart/TimerUart.ks"));
    // The name has backslashes and starts at the data root, the form in which the New Project list
    // gives its entries. The file itself was written with forward slashes.
    return "Config\\KS\\PrjTempl\\" + name + ".ks";
}

TEST_F(ProjectFileCommands, NewProjectTakesTheChosenTemplateIntoATabOfItsOwn) {
    const std::string motor = WriteTemplate(m_folder, "Motor");
    view.newProject = motor;
    EXPECT_TRUE(files().NewProjectFromDialog());
    // The untitled project of the start stays in tab 0 even though it is empty. This differs from
    // OpenProjectFile, which puts the first file into it.
    ASSERT_EQ(panel.ProjectCount(), 2);
    EXPECT_EQ(panel.SelectedTab(), 1);
    EXPECT_NE(current().GetBean(0), nullptr) << "the template's beans were read";
    // Untitled where new projects go: never named after the template or put beside it.
    EXPECT_EQ(current().GetFileName(), Projects() + "Untitled.ks");
    EXPECT_TRUE(m_services.History().Entries().empty());
    EXPECT_EQ(desktopsRead, 0);
    EXPECT_EQ(view.windowsShown, 1);
    // Writing the desktop of the untitled project beside the template would fill the templates
    // folder with files that do not belong there.
    EXPECT_FALSE(FileExists(m_folder.File("Xdg/dadarev-studio/Config/KS/PrjTempl/CpuKelvn.dsk")));

    // The empty project adds an empty tab; Cancel adds nothing.
    view.newProject = std::string(EmptyProjectMarker);
    EXPECT_TRUE(files().NewProjectFromDialog());
    ASSERT_EQ(panel.ProjectCount(), 3);
    EXPECT_EQ(current().GetBean(0), nullptr);
    view.newProject.clear();
    EXPECT_FALSE(files().NewProjectFromDialog());
    EXPECT_EQ(panel.ProjectCount(), 3);

    // Reusing the current project (the start's empty one) makes no tab.
    view.newProject = motor;
    // The argument asks for the current project to be filled instead of a new one. The current one
    // is the empty project added above, so the beans found afterwards must come from the template.
    EXPECT_TRUE(files().NewProjectFromDialog(true));
    EXPECT_EQ(panel.ProjectCount(), 3);
    EXPECT_NE(current().GetBean(0), nullptr);
    // The message after the check is built only if the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(answers.texts.empty()) << answers.texts.front();
}

TEST_F(ProjectFileCommands, NewItemAddsADocumentOrAModuleOfTheChosenExtension) {
    test::TRecordingShell shell;
    ASSERT_TRUE(files().OpenProjectFile(Sample("Motor")));
    // The extensions expected at the end come from the project's compiler, so without one the rows
    // for modules could not work.
    ASSERT_NE(current().Status().Compiler, nullptr);
    struct TRow {
        const char* name;
        int tab;
        const char* text;
        // The file also decides what is expected: a row with an empty name must be refused without
        // asking for a file or adding a node.
        const char* file; // answered by the save dialog, in the project folder; empty: none asked
        int nodeKind;     // the project's node list that gets it
        bool header;
    };
    const TRow rows[] = {
        {"text_document", 1, "txt", "Notes.txt", 15, false},
        {"html_document", 1, "HTML", "Guide.html", 15, false},
        {"unknown_document", 1, "pdf", "", 15, false},
        {"code_module", 2, "c", "Util.c", 11, false},
        {"assembler_module", 2, "S", "Fast.S", 11, false},
        {"header_module", 2, "h", "Util.h", 11, true},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The lists keep growing from row to row, so each row compares with the count it found and
        // not with a fixed number. The same holds for the requests.
        const std::size_t before = current().NodeList(row.nodeKind).size();
        const std::size_t asked = shell.requests.size();
        shell.dialogAnswer = *row.file != '\0' ? Projects() + "Motor/" + row.file : "";
        view.newItem = {row.tab, row.text};
        EXPECT_EQ(files().NewItemFromDialog(), *row.file != '\0');
        if (*row.file == '\0') {
            // The count of requests is unchanged, which shows that the unknown document type is
            // refused before the save dialog and not after it.
            EXPECT_EQ(shell.requests.size(), asked);
            EXPECT_EQ(current().NodeList(row.nodeKind).size(), before);
            continue;
        }
        EXPECT_TRUE(FileExists(shell.dialogAnswer)) << "the new file was written";
        ASSERT_EQ(current().NodeList(row.nodeKind).size(), before + 1);
        if (row.nodeKind == 11) {
            const auto* module =
                dynamic_cast<const TUserProgram*>(current().NodeList(11).back().get());
            ASSERT_NE(module, nullptr);
            // A header must have the header type and, just as important, the other modules must
            // not. Comparing both sides as truth values checks the two cases at once.
            EXPECT_EQ(dynamic_cast<const THeaderProgram*>(module) != nullptr, row.header);
            EXPECT_TRUE(SameText(module->GetFileName(), row.file)) << module->GetFileName();
        }
    }
    // The context was handed to the dialog when it was run and is still that of the last row. It
    // comes from the open project and its compiler.
    EXPECT_EQ(view.itemContext.codeExt, "c");
    EXPECT_EQ(view.itemContext.asmExt, "S");
    EXPECT_EQ(view.itemContext.language, "ANSIC");

    // Cancel adds nothing; a project chosen in "New ..." gets a tab as New Project does.
    view.newItem = {-1, ""};
    EXPECT_FALSE(files().NewItemFromDialog());
    // Tab 0 is the one for projects, so its text is a template or the marker for an empty project,
    // as in the New Project dialog.
    view.newItem = {0, std::string(EmptyProjectMarker)};
    EXPECT_TRUE(files().NewItemFromDialog());
    EXPECT_EQ(panel.ProjectCount(), 2);
}

TEST_F(ProjectFileCommands, SaveAsTemplateWritesTheUsersTemplateAfterItsChecks) {
    ASSERT_TRUE(files().OpenProjectFile(Sample("Motor")));
    const std::string file = m_folder.File("Xdg/dadarev-studio/Config/KS/PrjTempl/Timer.ks");

    // Cancel writes nothing; the dialog starts with the project's name.
    EXPECT_FALSE(files().SaveAsProjectTemplate());
    EXPECT_EQ(view.templateFileShown, "Motor");

    // Only the name of the answer counts: the template never leaves the templates folder.
    view.templateAnswer = {"../../Timer.ks", "Timer and UART", "Line one\nLine two"};
    EXPECT_TRUE(files().SaveAsProjectTemplate());
    ASSERT_TRUE(FileExists(file));
    const std::vector<TNewItemEntry> listed = BuildContentList(0, {});
    const auto made = std::find_if(listed.begin(), listed.end(), [](const TNewItemEntry& entry) {
        return entry.caption == "Timer and UART";
    });
    ASSERT_NE(made, listed.end()) << "New Project offers it";
    // The description was entered with a plain line feed and is offered with a carriage return
    // before it, as the hint's lines are separated that way.
    EXPECT_EQ(made->hint, "Line one\r\nLine two");
    EXPECT_EQ(made->text, "Config\\KS\\PrjTempl\\Timer.ks");

    // An existing template is replaced only after Yes.
    const std::string written = ReadFileBytes(file);
    view.templateAnswer = {"Timer", "Other", ""};
    // The answer "Timer" has no extension but leads to the same file as before, so the question
    // about overwriting appears. No must leave every byte of the template as it was.
    answers.script = {ModalNo};
    EXPECT_FALSE(files().SaveAsProjectTemplate());
    EXPECT_EQ(answers.texts.back(), "Project template \"" + file + "\" already exists. Overwrite?");
    EXPECT_EQ(ReadFileBytes(file), written);
    answers.script = {ModalYes};
    EXPECT_TRUE(files().SaveAsProjectTemplate());
    // The second answer has another name and no description, so a replaced template cannot be
    // equal to the first.
    EXPECT_NE(ReadFileBytes(file), written);

    // A name the project uses is refused, the project's own name is not; nor is a name of dots.
    const std::string bean = current().GetBean(0)->GetDeviceName();
    struct TRow {
        const char* name;
        std::string file;
        bool saved;
        std::string message;
    };
    // A bean's name is taken within the project and is refused. The project's own name is allowed,
    // which matters because the dialog proposes just that name. Two dots would not name a file at
    // all.
    const TRow rows[] = {
        {"bean_name", bean, false,
         "The project template name is duplicated with any name in the project"},
        {"project_name", "Motor", true, ""},
        {"dots", "..", false, "Invalid project name - \"..\""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        answers.texts.clear();
        view.templateAnswer = {row.file, "Name", ""};
        EXPECT_EQ(files().SaveAsProjectTemplate(), row.saved);
        // A row without a message must not ask or tell anything, so an empty list is compared as
        // an empty text.
        EXPECT_EQ(answers.texts.empty() ? std::string() : answers.texts.front(), row.message);
    }

    // The template made here is what New Project offers and reads.
    view.newProject = "Config\\KS\\PrjTempl\\Timer.ks";
    EXPECT_TRUE(files().NewProjectFromDialog());
    EXPECT_NE(current().GetBean(0), nullptr);
    EXPECT_EQ(current().GetFileName(), Projects() + "Untitled.ks");
}

TEST_F(ProjectFileCommands, ADesktopWrittenElsewhereNamesTheProjectsFormerFolder) {
    const std::string motor = Sample("Motor");
    // This folder is never made. The former place of a project is only taken from the desktop's
    // text, so it need not exist on this machine.
    const std::string old = m_folder.File("Old Place") + "/";
    m_folder.Write("Xdg/dadarev-studio/Projects/Motor/Motor.dsk",
                   "[Desktop]\nStartupPrj=" + old + "motor.ks\n[_end_]\n");
    ASSERT_TRUE(files().OpenProjectFile(motor));
    // The folder of the path named in the desktop, with its slash at the end. The file name in it
    // is written in lower case, which does not keep it from being recognized as this project.
    EXPECT_EQ(current().Status().FormerProjectDir, old);

    m_folder.Write("Xdg/dadarev-studio/Projects/Motor/Motor.dsk",
                   "[Desktop]\nStartupPrj=" + motor + "\n[_end_]\n");
    // Reading the project again also reads its desktop again. That now names the project where it
    // is, so the former folder from the first load must be cleared and not kept.
    ASSERT_TRUE(files().LoadProject(motor, nullptr, TProjectLoadFlags::Reload));
    EXPECT_EQ(current().Status().FormerProjectDir, "");
}

TEST_F(ProjectFileCommands, AnUntitledProjectOffersNoTemplateFileName) {
    view.templateAnswer = {"Plain", "Plain project", ""};
    EXPECT_TRUE(files().SaveAsProjectTemplate());
    // A project with a file proposes its name here. For an untitled one the field stays empty, so
    // that "Untitled" is not offered as the name of a template.
    EXPECT_EQ(view.templateFileShown, "");
    EXPECT_TRUE(FileExists(m_folder.File("Xdg/dadarev-studio/Config/KS/PrjTempl/Plain.ks")));
}

} // namespace
} // namespace ds
