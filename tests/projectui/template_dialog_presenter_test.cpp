/*
 * Exercises the logic behind the bean template dialog and the icon chooser without opening a
 * window. The template dialog tests load a presenter from a request through Open, change its
 * fields as typing or picking would, then look at CanClose or at the request Confirm has written
 * back. Message boxes are met by a scripted responder, whose recorded texts tell what the user was
 * asked. The last test applies template marks to a bean of a built project tree.
 */
#include "projectui/template_dialog_presenter.h"

#include "project/i_project_environment.h"
#include "project/prj_user_folder.h"
#include "projectui/project_tree_fixture.h"

#include "support/recording_shell.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace ds::test {
namespace {

// Registers itself as the project environment for as long as it lives. The destructor sets null
// rather than an earlier environment, so the lifetimes of two of these must not overlap.
class TKnownNames final : public TStandInProjectEnvironment {
public:
    TKnownNames() { SetProjectEnvironment(this); }
    ~TKnownNames() override { SetProjectEnvironment(nullptr); }
    TKnownNames(const TKnownNames&) = delete;
    TKnownNames& operator=(const TKnownNames&) = delete;
    // A name not in the map gives 4. NameRules shows what the presenter makes of each code: 4 lets
    // the name through, 3 and 2 lead to the overwrite question, 1 and 0 refuse the name.
    [[nodiscard]] int FindCompType(std::string_view name) const override {
        const auto found = classes.find(std::string(name));
        return found == classes.end() ? 4 : found->second;
    }
    std::map<std::string, int> classes;
};

class TCountingView final : public ITemplateDialogView {
public:
    void ShowState() override { ++shown; }
    int shown = 0;
};

// The test sets the outcome of an editing run beforehand: confirm false plays the user's Cancel,
// cpu and peripherals are what the bean then depends on.
class TScriptedEditor final : public IBeanTemplateEditor {
public:
    [[nodiscard]] bool IsAvailable() const override { return true; }
    [[nodiscard]] bool EditTemplate(TPrjNode&) override { return confirm; }
    void CpuDependence(TPrjNode&, std::string& c, std::vector<std::string>& p) override {
        c = cpu;
        p = peripherals;
    }
    bool confirm = true;
    std::string cpu;
    std::vector<std::string> peripherals;
};

TBeanTemplateRequest Request() {
    TBeanTemplateRequest request;
    request.name = "MyTimer";
    request.author = "Ann";
    request.description = "A timer";
    request.templates = {"zeta", "MyTimer", "Alpha"};
    request.icon = "clock";
    request.iconFolder = "Beans\\TimerInt\\";
    return request;
}

TEST(TemplateDialog, NameRules) {
    TKnownNames names;
    names.classes = {{"Taken", 3}, {"TimerInt", 1}, {"Davez", 0}, {"CpuTempl", 2}};
    TCountingView view;
    TNullBeanTemplateEditor editor;
    TTemplateDialogPresenter dialog(view, editor);
    dialog.Open(Request());
    struct Row {
        const char* name;
        const char* text;
        std::deque<int> answers;
        bool closes;
        const char* message;
    };
    // A leading digit is accepted, and the overwrite question left without an answer (ModalNone)
    // counts as No. Rows with an empty message must close without asking anything.
    const Row rows[] = {
        {"empty", "", {}, false, "Enter bean template name"},
        {"digit_first", "8bitTimer", {}, true, ""},
        {"hyphen",
         "My-Timer",
         {},
         false,
         "Template name must be an identifier. Bad character \"-\"."},
        {"existing_yes",
         "Taken",
         {ModalYes},
         true,
         "Template \"Taken\" already exists. Do you want to overwrite it?"},
        {"existing_no",
         "Taken",
         {ModalNo},
         false,
         "Template \"Taken\" already exists. Do you want to overwrite it?"},
        {"existing_escape",
         "CpuTempl",
         {ModalNone},
         false,
         "Template \"CpuTempl\" already exists. Do you want to overwrite it?"},
        {"installed_bean",
         "TimerInt",
         {},
         false,
         "Bean \"TimerInt\" is already defined. Please, enter another template name."},
        {"installed_cpu",
         "Davez",
         {},
         false,
         "Bean \"Davez\" is already defined. Please, enter another template name."},
        {"new_name", "Fresh_1", {}, true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The responder is new for each row, so its texts hold that row's messages alone. The
        // dialog is shared and opened once, so each row must set its own name.
        TScriptedResponder answers(ModalOk);
        answers.answers = row.answers;
        dialog.name = row.text;
        EXPECT_EQ(dialog.CanClose(), row.closes);
        if (std::string(row.message).empty()) {
            EXPECT_TRUE(answers.texts.empty());
        } else {
            ASSERT_EQ(answers.texts.size(), 1U);
            EXPECT_EQ(answers.texts[0], row.message);
        }
    }
}

TEST(TemplateDialog, FixedAuthorWithTheOpeningNameClosesUnchecked) {
    TKnownNames names;
    // Code 3 brings the overwrite question in NameRules, so a silent close here shows that the
    // name check was passed over.
    names.classes = {{"MyTimer", 3}};
    TCountingView view;
    TNullBeanTemplateEditor editor;
    TTemplateDialogPresenter dialog(view, editor);
    auto request = Request();
    request.authorEditable = false;
    dialog.Open(request);
    TScriptedResponder answers(ModalOk);
    EXPECT_TRUE(dialog.CanClose());
    EXPECT_TRUE(answers.texts.empty());
    EXPECT_FALSE(dialog.AuthorEditable());
}

TEST(TemplateDialog, PeripheralRowAndAllPossible) {
    TRecordingShell shell;
    TCountingView view;
    TNullBeanTemplateEditor editor;
    TTemplateDialogPresenter dialog(view, editor);
    auto request = Request();
    dialog.Open(request);
    EXPECT_FALSE(dialog.PrphVisible());
    EXPECT_EQ(dialog.Height(), 328 - 52);
    EXPECT_FALSE(dialog.CustomizeVisible());
    EXPECT_EQ(dialog.Existing(), (std::vector<std::string>{"Alpha", "MyTimer", "zeta"}));
    // Sorted, the list is Alpha, MyTimer, zeta, so the request's own name sits at index 1.
    EXPECT_EQ(dialog.ExistingSelected(), 1);
    EXPECT_EQ(dialog.InfoText(),
              "Setting of the bean template is not dependent on the target CPU.");

    request.peripherals = {"TPM0", "TPM0-Compare"};
    request.prphSettingsForCpu = "Davez";
    // "old" is none of the offered entries, so Confirm without a pick replaces it with the empty
    // mode.
    request.prphMode = "old";
    dialog.Open(request);
    EXPECT_TRUE(dialog.PrphVisible());
    EXPECT_EQ(dialog.Height(), 328);
    EXPECT_EQ(dialog.PrphEntries(),
              (std::vector<std::string>{"all possible", "TPM0", "TPM0-Compare"}));
    EXPECT_TRUE(dialog.InfoIsWarning());
    EXPECT_EQ(dialog.InfoText(),
              "Warning: Setting of the bean template is dependent on the target CPU: Davez");
    dialog.Confirm(request);
    EXPECT_EQ(request.prphMode, "");
    // Entry 0 is "all possible", so the peripherals count from 1 and index 2 is TPM0-Compare.
    dialog.prphSelected = 2;
    dialog.name = "Other";
    dialog.Confirm(request);
    EXPECT_EQ(request.prphMode, "TPM0-Compare");
    EXPECT_EQ(request.name, "Other");
}

// The recording shell loads every icon as image 100 and names no image: a template keeps the
// icon name it had unless the user chose another icon.
TEST(TemplateDialog, KeepsTheIconNameUnlessAnotherIconIsChosen) {
    TRecordingShell shell;
    TCountingView view;
    TNullBeanTemplateEditor editor;
    TTemplateDialogPresenter dialog(view, editor);
    auto request = Request();
    dialog.Open(request);
    dialog.Confirm(request);
    EXPECT_EQ(request.icon, "clock");
    // 120 differs from image 100, so it counts as another icon. The unchanged case has to be
    // confirmed first, because the choice stays with the presenter.
    dialog.ChooseIcon([](std::string_view, int) { return 120; });
    dialog.Confirm(request);
    EXPECT_EQ(request.icon, "");
}

TEST(TemplateDialog, CustomizeRefillsTheModesFromTheBean) {
    TCountingView view;
    TScriptedEditor editor;
    TTemplateDialogPresenter dialog(view, editor);
    auto request = Request();
    // Any node serves: only beans carry marks to apply.
    TPrjUserFolder folder(nullptr, 0);
    request.bean = &folder;
    request.peripherals = {"TPM0", "TPM1"};
    dialog.Open(request);
    EXPECT_TRUE(dialog.CustomizeVisible());
    dialog.prphSelected = 2;
    editor.cpu = "Davez";
    editor.peripherals = {"TPM1", "UART0"};
    dialog.Customize();
    EXPECT_EQ(dialog.PrphEntries(), (std::vector<std::string>{"all possible", "TPM1", "UART0"}));
    // The selection follows the name, not the position: TPM1 was entry 2 before and is entry 1
    // now.
    EXPECT_EQ(dialog.prphSelected, 1);
    EXPECT_TRUE(dialog.PrphVisible());
    editor.peripherals = {"UART0"};
    dialog.Customize();
    EXPECT_EQ(dialog.prphSelected, -1);
    // No CPU means no dependence: the entries go although the editor still hands over UART0.
    editor.cpu.clear();
    dialog.Customize();
    EXPECT_TRUE(dialog.PrphEntries().empty());
    EXPECT_FALSE(dialog.InfoIsWarning());
    // Cancelled in the editor: nothing changes.
    editor.confirm = false;
    // The CPU is set so that reading the dependence in spite of the Cancel would turn the warning
    // on.
    editor.cpu = "Davez";
    dialog.Customize();
    EXPECT_FALSE(dialog.InfoIsWarning());
}

TEST(ChooseIcon, ListsLoadedIconsFromTheFirstBeanIcon) {
    auto nameOf = [](int index) { return index == 50 ? std::string("bell") : std::string(); };
    // 49 is the present icon and 51 the end of the range, itself not included, so 48, 49 and 50
    // are listed. Of the icons without a name, 48 becomes "Icon 1" and 49 "Icon 2".
    TChooseIconPresenter chooser("Timer1", 49, 51, nameOf);
    EXPECT_EQ(chooser.Caption(), "Choose new icon for \"Timer1\"");
    ASSERT_EQ(chooser.Choices().size(), 3U);
    EXPECT_EQ(chooser.Choices()[0].caption, "bell");
    EXPECT_EQ(chooser.Choices()[1].caption, "Icon 1");
    EXPECT_EQ(chooser.Choices()[1].index, 48);
    EXPECT_EQ(chooser.Choices()[2].caption, "Icon 2");
    // Selected is a position in the list, not an image index. The two differ, so it has to be
    // mapped through Choices.
    EXPECT_EQ(chooser.Choices()[chooser.Selected()].index, 49);
    EXPECT_EQ(chooser.Result(false), 49);
    TChooseIconPresenter unnamed("", 7, 49, nameOf);
    EXPECT_EQ(unnamed.Caption(), "Choose new icon");
    EXPECT_EQ(unnamed.Selected(), -1);
    TScriptedResponder answers(ModalOk);
    EXPECT_FALSE(unnamed.CanClose());
    EXPECT_EQ(answers.texts,
              std::vector<std::string>{"New icon is not selected, choose one from the list"});
    EXPECT_EQ(unnamed.Result(true), 7);
    unnamed.Select(0);
    EXPECT_TRUE(unnamed.CanClose());
    EXPECT_EQ(unnamed.Result(true), 48);
}

TEST(TemplateMarks, FixedItemsBecomeReadOnlyInEmbeddedBeansToo) {
    TTreeFixture fixture;
    fixture.Build();
    auto* tally = dynamic_cast<TBean*>(fixture.tally);
    ASSERT_NE(tally, nullptr);
    TInspItem* limit = tally->FindItem("Limit");
    TInspItem* wrap = tally->FindItem("WrapAround");
    ASSERT_NE(limit, nullptr);
    ASSERT_NE(wrap, nullptr);
    const auto inner = tally->InheritedBeans();
    ASSERT_EQ(inner.size(), 1U);
    TInspItem* lit = inner[0]->FindItem("LitAtStart");
    ASSERT_NE(lit, nullptr);
    // ApplyTemplateMarks turns status sign 15 into read-only and resets the sign to -1. One mark
    // is on the bean itself and one on its inherited bean; WrapAround has none and must stay
    // untouched.
    limit->setStatusSign(15);
    lit->setStatusSign(15);
    ApplyTemplateMarks(*tally);
    for (TInspItem* item : {limit, lit}) {
        EXPECT_TRUE(item->getReadOnly());
        EXPECT_TRUE(item->getUserReadOnly());
        EXPECT_EQ(item->statusSign(), -1);
    }
    EXPECT_FALSE(wrap->getUserReadOnly());
}

} // namespace
} // namespace ds::test
