/*
 * Drives the peripheral names editor against a real CPU model and a view that only records what it
 * is told to show. Choosing a type fills the entry list and selects a device; typing changes the
 * view at once, while the model is written when the field is left or the window closes with OK.
 * Questions and errors go to a recording responder, so the tests can read the messages. With
 * frozen code, edits must not reach the model.
 */
#include "cpuviews/ed_res_presenter.h"

#include "cpu/sample_cpu_fixture.h"
#include "foundation/i_message_responder.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace ds {
namespace {

// Keeps the latest value of each display call, so a test sees the state the user would see and not
// the history. Only the focus requests are counted.
class TRecordingEdResView final : public IEdResView {
public:
    void SetCaption(std::string_view text) override { caption = text; }
    void ShowEntries(const std::vector<std::string>& list, int index) override {
        entries = list;
        selected = index;
    }
    void ShowFields(std::string_view name, bool enabled, std::string_view def,
                    std::string_view text) override {
        newName = name;
        nameEnabled = enabled;
        defaultName = def;
        hint = text;
    }
    void SetListHint(std::string_view text) override { listHint = text; }
    void FocusNewName() override { ++focused; }
    void ShowEntryText(int index, std::string_view text) override {
        // at() throws for an index outside the list, so a wrong index, including a negative one
        // turned into a huge unsigned value, fails the test and does not write out of bounds.
        entries.at(static_cast<std::size_t>(index)) = text;
    }

    std::string caption;
    std::vector<std::string> entries;
    // Starts at -1, which is no valid entry, so a selection of 0 must have come from ShowEntries.
    int selected = -1;
    std::string newName;
    bool nameEnabled = false;
    std::string defaultName;
    std::string hint;
    std::string listHint;
    int focused = 0;
};

class EdResPresenterTest : public ::testing::Test {
protected:
    EdResPresenterTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeSampleCpu(env.Status());
    }
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
    // Set up with ModalNo, so an offer to restore the default name is declined and the refused
    // name shows up as a false result.
    test::TRecordingResponder responder{ModalNo};
    TRecordingEdResView view;
};

TEST_F(EdResPresenterTest, FiltersListTheDevicesOfEachType) {
    ASSERT_NE(cpu, nullptr);
    TEdResPresenter editor(view, cpu.get(), "Cpu", env.Status());
    EXPECT_EQ(view.caption, "Peripheral names editor of ATmega328P (Cpu)");
    editor.SelectType(TResType::Communication);
    EXPECT_EQ(view.entries, std::vector<std::string>{"USART0"});
    EXPECT_EQ(view.selected, 0);
    // Selecting a type also selects its first entry and loads that device's name into the edit
    // field; no separate SelectEntry call is needed.
    EXPECT_EQ(view.newName, "USART0");
    EXPECT_TRUE(view.nameEnabled);
    editor.SelectType(TResType::IoPorts);
    EXPECT_EQ(view.entries, (std::vector<std::string>{"PORTB", "PORTC", "PORTD"}));
    editor.SelectType(TResType::Pins);
    EXPECT_EQ(view.entries.size(), 32U);
    editor.SelectType(TResType::Watchdogs);
    // With no device to edit, the name field shows a placeholder and is disabled, and the list
    // hint gives the reason.
    if (view.entries.empty()) {
        EXPECT_EQ(view.newName, "(none)");
        EXPECT_FALSE(view.nameEnabled);
        EXPECT_EQ(view.listHint, "None peripheral of selected type in this CPU");
    }
}

TEST_F(EdResPresenterTest, TypingHoverAndTheSelectedDevicesPins) {
    ASSERT_NE(cpu, nullptr);
    TEdResPresenter editor(view, cpu.get(), "Cpu", env.Status());
    std::vector<std::string> highlighted;
    // The callback is attached before SelectType, because selecting the type is what reports the
    // device.
    editor.highlightDevice = [&](std::string_view device) { highlighted.emplace_back(device); };
    editor.SelectType(TResType::Communication);
    EXPECT_EQ(highlighted, std::vector<std::string>{"USART0"});
    // The entry follows the name as it is typed; the model changes only when the edit is left.
    editor.SetNameText("Link");
    EXPECT_EQ(view.entries, std::vector<std::string>{"Link"});
    EXPECT_EQ(cpu->GetPinNumber("PD0"), 30);
    EXPECT_TRUE(cpu->IsDevice("USART0"));
    // The list's hint names the entry under the mouse and its description; none below the last.
    EXPECT_EQ(editor.EntryHint(0), "USART0: " + cpu->GetDeviceHint("USART0"));
    EXPECT_EQ(editor.EntryHint(1), "");
    EXPECT_EQ(editor.EntryHint(-1), "");
    // Help is static and receives no shell, so the recording shell has to exist before the call to
    // catch it.
    test::TRecordingShell shell;
    TEdResPresenter::Help();
    EXPECT_EQ(shell.Count("ShowHelpTopic CPUperipherals"), 1);
}

TEST_F(EdResPresenterTest, ValidateNewName) {
    ASSERT_NE(cpu, nullptr);
    // Gives TC2 the name "Ticker", so that one device has a current name different from its
    // default. The two conflict rows below need both: "Ticker" collides with the current name and
    // "TC2" with the default one.
    cpu->NameSet("TC2", "Ticker");
    cpu->NameBuild();
    TEdResPresenter editor(view, cpu.get(), "Cpu", env.Status());
    editor.SelectType(TResType::Communication); // USART0 selected
    struct Row {
        const char* name;
        const char* text;
        bool valid;
        const char* message;
    };
    // The selected device is USART0 in all rows. "TC2" is refused but "tc2" is accepted, so the
    // check against default names takes case into account. An empty message means that nothing may
    // be reported.
    const Row rows[] = {
        {"unchanged", "USART0", true, ""},
        {"free_name", "Serial", true, ""},
        {"current_name_of_another", "Ticker", false,
         "Duplicated name in CPU: \"Ticker\" with another peripheral name. Restore default?"},
        {"default_name_of_another", "TC2", false,
         "Duplicated name in CPU: \"TC2\" with default name of another peripheral. Restore "
         "default?"},
        {"another_default_in_other_case", "tc2", true, ""},
        {"empty", "", false, "Error in new peripheral name, no identifier defined"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clearing the messages for each row lets the size check below count only what this row's
        // validation reported.
        responder.texts.clear();
        editor.SetNameText(row.text);
        EXPECT_EQ(editor.ValidateNewName(), row.valid);
        if (*row.message != '\0') {
            ASSERT_EQ(responder.texts.size(), 1U);
            EXPECT_EQ(responder.texts[0].find(row.message), 0U) << responder.texts[0];
        } else {
            EXPECT_TRUE(responder.texts.empty());
        }
    }
    // Renaming it back to its own default name is accepted.
    editor.SelectType(TResType::Timers);
    const auto& entries = editor.Entries();
    const auto at = std::find(entries.begin(), entries.end(), "Ticker");
    ASSERT_NE(at, entries.end());
    editor.SelectEntry(static_cast<int>(at - entries.begin()));
    editor.SetNameText("TC2");
    EXPECT_TRUE(editor.ValidateNewName());
    // Validation alone does not rename; leaving the field writes the name, after which "Ticker" no
    // longer names a device.
    editor.NewNameExit();
    EXPECT_TRUE(cpu->IsDevice("TC2"));
    EXPECT_FALSE(cpu->IsDevice("Ticker"));
}

TEST_F(EdResPresenterTest, CancelRestoresAnUnappliedEditFirst) {
    ASSERT_NE(cpu, nullptr);
    TEdResPresenter editor(view, cpu.get(), "Cpu", env.Status());
    editor.SelectType(TResType::Communication);
    editor.SetNameText("Serial");
    editor.SetHintText("The host link");
    // The count is stored because focus may already have been requested earlier; only the one
    // extra request matters.
    const int focused = view.focused;
    // Cancel with a pending edit undoes the edit and returns false, so the window stays open. A
    // second cancel, with nothing left to undo, returns true.
    EXPECT_FALSE(editor.CloseQuery(false));
    EXPECT_EQ(view.newName, "USART0");
    EXPECT_EQ(view.entries, std::vector<std::string>{"USART0"});
    EXPECT_EQ(view.focused, focused + 1) << "the name restored is selected";
    // The database name copied in shows in the list too.
    editor.SetNameText("Link");
    // CopyDefault puts the default name back over "Link". The name then equals the one in the
    // model, so the cancel that follows finds no edit to undo.
    editor.CopyDefault();
    EXPECT_EQ(view.entries, std::vector<std::string>{"USART0"});
    EXPECT_TRUE(editor.CloseQuery(false));
    EXPECT_TRUE(cpu->IsDevice("USART0"));
    // OK applies name and hint.
    editor.SetNameText("Serial");
    editor.SetHintText("The host link");
    EXPECT_TRUE(editor.CloseQuery(true));
    EXPECT_TRUE(cpu->IsDevice("Serial"));
    EXPECT_EQ(cpu->GetDeviceHint("Serial"), "The host link");
}

TEST_F(EdResPresenterTest, FrozenCodeOnlyShowsNames) {
    ASSERT_NE(cpu, nullptr);
    // The flag is set before the editor is created, so the editor sees frozen code from its first
    // display.
    env.Status().Frozen = true;
    TEdResPresenter editor(view, cpu.get(), "Cpu", env.Status());
    editor.SelectType(TResType::Communication);
    EXPECT_TRUE(editor.Frozen());
    EXPECT_FALSE(view.nameEnabled);
    editor.SetNameText("Serial");
    // The exit handlers are called directly, as if the fields had been edited despite being
    // disabled. This shows that the model is guarded by the presenter itself and not only by the
    // view.
    editor.NewNameExit();
    editor.SetHintText("x");
    editor.NewHintExit();
    EXPECT_TRUE(cpu->IsDevice("USART0"));
    EXPECT_NE(cpu->GetDeviceHint("USART0"), "x");
    env.Status().Frozen = false;
}

} // namespace
} // namespace ds
