/*
 * Checks the list of open windows: sorted registration, stepping to the next or previous window,
 * activation, the list dialog and closing. Fake windows write what is done to them into one shared
 * log, so a test compares a single sequence across windows. Their state flags are plain fields
 * that the tests set by hand.
 */
#include "shell/window_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Shared by the fake windows of the running test; SetUp empties it, or entries of an earlier test
// would remain.
std::vector<std::string> g_log;

class TFakeWindow final : public IListedWindow {
public:
    explicit TFakeWindow(std::string name) : m_name(std::move(name)) {}
    bool active = false;
    bool visible = true;
    bool minimized = false;
    bool IsActive() const override { return active; }
    bool Visible() const override { return visible; }
    bool Minimized() const override { return minimized; }
    void RestoreNormal() override {
        minimized = false;
        g_log.push_back("restore " + m_name);
    }
    void Focus() override { g_log.push_back("focus " + m_name); }
    void Show() override { g_log.push_back("show " + m_name); }
    void Close() override { g_log.push_back("close " + m_name); }

private:
    std::string m_name;
};

class TScriptedDialog final : public IWindowListDialog {
public:
    std::vector<std::string> names;
    // Starts at -2, which is no list index, so a dialog that was not run cannot pass for one with
    // a preselected entry.
    int selected = -2;
    std::optional<int> answer;
    std::optional<int> Run(const std::vector<std::string>& n, int s) override {
        names = n;
        selected = s;
        return answer;
    }
};

class WindowList : public ::testing::Test {
protected:
    TWindowList list;
    TFakeWindow main{"main"}, editor{"editor"}, editor2{"editor2"}, selector{"selector"};
    // Registers in unsorted order; the sorted list is Bean Selector 0, Editor 1, Main Panel 2, the
    // indexes the tests use.
    void SetUp() override {
        g_log.clear();
        list.RegisterWindow("Main Panel", &main);
        list.RegisterWindow("Editor", &editor);
        list.RegisterWindow("Bean Selector", &selector);
    }
};

TEST_F(WindowList, SortedWithoutDuplicates) {
    // Differs from "Editor" only in case, so it counts as a duplicate and the first window keeps
    // the entry; the null window on the next line is not listed either.
    list.RegisterWindow("editor", &editor2);
    list.RegisterWindow("Inspector", nullptr);
    ASSERT_EQ(list.ListedWindowCount(), 3);
    EXPECT_EQ(list.ListedWindowName(0), "Bean Selector");
    EXPECT_EQ(list.ListedWindowName(1), "Editor");
    EXPECT_EQ(list.ListedWindowName(2), "Main Panel");
    EXPECT_EQ(list.ListedWindowName(-1), "");
    EXPECT_EQ(list.ListedWindowName(3), "");
    EXPECT_EQ(list.FindListedWindow("EDITOR"), &editor);
    // The second editor stays unlisted when the first goes.
    list.UnregisterWindow(&editor2);
    list.UnregisterWindow(&editor);
    EXPECT_EQ(list.FindListedWindow("Editor"), nullptr);
    EXPECT_EQ(list.GetListedWindowName(&editor2), "");
    EXPECT_EQ(list.GetListedWindowName(&main), "Main Panel");
}

TEST_F(WindowList, NextAndPreviousWrapAndSkipHiddenWindows) {
    // Focus only logs and leaves this flag alone, so every step starts from index 2: next wraps to
    // 0, then passes hidden 0 to reach 1, and previous goes to 1.
    main.active = true; // index 2
    list.ActivateNextWindow();
    selector.visible = false;
    list.ActivateNextWindow();
    list.ActivatePreviousWindow();
    editor.visible = false;
    list.ActivatePreviousWindow(); // only the active one visible: it gets the focus again
    main.active = false;
    list.ActivateNextWindow(); // nothing active: nothing happens
    EXPECT_EQ(g_log, (std::vector<std::string>{"focus selector", "focus editor", "focus editor",
                                               "focus main"}));
}

TEST_F(WindowList, ActivateRestoresAMinimisedWindowFirst) {
    editor.minimized = true;
    EXPECT_TRUE(list.ActivateListedWindow(1));
    // A hidden window is shown instead of focused, and the call still succeeds; index 3 is past
    // the end and fails without a log entry.
    selector.visible = false;
    EXPECT_TRUE(list.ActivateListedWindow(0));
    EXPECT_FALSE(list.ActivateListedWindow(3));
    EXPECT_EQ(g_log, (std::vector<std::string>{"restore editor", "focus editor", "show selector"}));
}

TEST_F(WindowList, DialogPreselectsTheActiveWindowAndActivatesTheChoice) {
    TScriptedDialog dialog;
    editor.active = true;
    dialog.answer = 0;
    list.ShowWindowListDialog(dialog);
    EXPECT_EQ(dialog.names, (std::vector<std::string>{"Bean Selector", "Editor", "Main Panel"}));
    EXPECT_EQ(dialog.selected, 1);
    // Without an answer the second run activates nothing, so the log keeps its single entry.
    dialog.answer.reset();
    list.ShowWindowListDialog(dialog);
    EXPECT_EQ(g_log, (std::vector<std::string>{"focus selector"}));
}

// Going from index 2 down to 0 skips main and closes editor before selector. In that order, an
// entry that disappears on closing does not shift the ones still to visit.
TEST_F(WindowList, CloseAllButOneFromTheLast) {
    list.CloseListedWindows(&main);
    EXPECT_EQ(g_log, (std::vector<std::string>{"close editor", "close selector"}));
}

} // namespace
} // namespace ds
