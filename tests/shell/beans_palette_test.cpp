/*
 * Checks how palette pages, the bean catalogue and the remembered page name become tabs with
 * buttons. BuildBeansPalette gets the pages and the catalogue as arguments, while icon indexes
 * come from a shell that registers itself globally. The fixture therefore keeps a fake shell alive
 * during each test and fills both fakes in SetUp. The tests then compare images, hints,
 * separators, the error text and the active tab.
 */
#include "shell/beans_palette.h"

#include "items/i_shell.h"
#include "project/comp.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ds {
namespace {

// Answers each icon name with its own image index.
class TIconShell final : public IShell {
public:
    // Registers itself as the global shell for as long as it lives, so one instance at a time is
    // enough and the destructor must clear the pointer.
    TIconShell() { SetShell(this); }
    ~TIconShell() override { SetShell(nullptr); }
    // The transparent comparison lets find() take a string_view without building a string.
    std::map<std::string, int, std::less<>> icons;
    // Ignores the folder and gives 70 for an unknown icon, a value that no icon of the fixture
    // uses.
    int GetBeanImageIndex(std::string_view, std::string_view icon) override {
        const auto it = icons.find(icon);
        return it == icons.end() ? 70 : it->second;
    }
    // From here on the overrides do nothing and are present because the interface demands them.
    std::string GetBeanImageName(int) const override { return {}; }
    void ActivateProject(TProject*) override {}
    void GenerateCode() override {}
    bool SaveProjectAs(TProject*) override { return false; }
    void ShowProjectOptions(TProject*) override {}
    void UpdateCaption() override {}
    void DefineLanguageSymbols() override {}
    void RefreshEditCommands() override {}
    void UpdateFreezeState() override {}
    void PostCommand(TShellCommand) override {}
    std::string ExecuteOpenDialog(const TFileDialogRequest&) override { return {}; }
    std::string ExecuteSaveDialog(const TFileDialogRequest&) override { return {}; }
    bool BrowseForFolder(std::string_view, bool, std::string&, std::string_view) override {
        return false;
    }
    void BeginBusy(std::string_view) override {}
    void EndBusy() override {}
    void SetBusyFocus(std::function<bool()>) override {}
    [[nodiscard]] void* MainWindowHandle() const override { return nullptr; }
    void ProjectOpened(TProject*) override {}
    void RemoveProject(TProject*) override {}
    void ShowHelpTopic(std::string_view) override {}
    void BuildHelpPage(std::string_view, std::string_view) override {}
    void ShowHelpPageAt(std::string_view, std::string_view) override {}
    void BuildQuickHelpPage(std::string_view, std::string_view, std::string_view) override {}
};

// Installed beans with their icons.
class TBeanCatalogue final : public ICompCatalogue {
public:
    std::map<std::string, std::string, std::less<>> beans; // type -> icon
    int FindCompType(std::string_view name, int& index,
                     std::optional<TCompTypeInfo>& descr) const override {
        const auto it = beans.find(name);
        if (it == beans.end()) {
            // A miss resets both outputs, so a caller that reuses its variables cannot keep the
            // values of an earlier type.
            index = -1;
            descr.reset();
            return CompClassNone;
        }
        index = 0;
        // The description is derived from the type name, so the hint for Key can be predicted as
        // "desc Key".
        descr = TCompTypeInfo{"desc " + it->first, "", it->second};
        return 1;
    }
};

TPaletteEntry Group(std::string name, std::vector<std::string> members) {
    return TPaletteEntry{std::move(name), std::move(members)};
}
// The absent member list marks a plain entry; a group has a list, even if it is empty.
TPaletteEntry Plain(std::string name) {
    return TPaletteEntry{std::move(name), std::nullopt};
}

class BeansPalette : public ::testing::Test {
protected:
    TIconShell shell;
    TBeanCatalogue catalogue;
    void SetUp() override {
        // LedA and LedB share the icon LED and so the image 73, while Key has 74. The group test
        // relies on this to get one common and one mixed group.
        shell.icons = {{"LED", 73}, {"KEY", 74}};
        catalogue.beans = {{"LedA", "LED"}, {"LedB", "LED"}, {"Key", "KEY"}, {"Plain", ""}};
    }
};

TEST_F(BeansPalette, GroupsShowTheirCommonIconOrMore) {
    TPalettePages pages;
    // Same has 73 twice, and its separator does not count against the common icon. Mixed has 73
    // and 74 and gets the general group image. None has no known member, so its button is
    // disabled. The page name loses its leading underscore in the caption.
    pages.pages.push_back({"_Internal",
                           {Group("Same", {"LedA", "_", "LedB"}), Group("Mixed", {"LedA", "Key"}),
                            Group("None", {"Gone", "Lost"}), Plain("_"), Plain("Key")}});
    const TBeansPalette palette = BuildBeansPalette(pages, catalogue, "");
    ASSERT_EQ(palette.tabs.size(), 1u);
    const TPaletteTab& tab = palette.tabs[0];
    EXPECT_EQ(tab.caption, "Internal");
    ASSERT_EQ(tab.buttons.size(), 5u);
    EXPECT_EQ(tab.buttons[0].image, 73);
    // The separator inside the group is counted as a member of its own.
    EXPECT_EQ(tab.buttons[0].members.size(), 3u);
    EXPECT_TRUE(tab.buttons[0].members[1].separator);
    EXPECT_EQ(tab.buttons[0].hint, GroupHint);
    EXPECT_EQ(tab.buttons[1].image, GroupImage);
    EXPECT_TRUE(tab.buttons[1].enabled);
    EXPECT_FALSE(tab.buttons[2].enabled);
    EXPECT_EQ(tab.buttons[3].kind, TPaletteButton::TKind::Separator);
    EXPECT_EQ(tab.buttons[4].image, 74);
    EXPECT_EQ(tab.buttons[4].hint, "Bean \"Key\": desc Key");
    EXPECT_FALSE(palette.error);
    EXPECT_EQ(PaletteButtonWidth(20), 40);
    EXPECT_EQ(PaletteButtonWidth(50), 58);
}

TEST_F(BeansPalette, UnknownPlainTypeEndsTheRebuild) {
    TPalettePages pages;
    // Key gets a button, then the unknown type Gone stops the whole rebuild: LedA and the page
    // Second are not reached. In a group an unknown member merely goes without effect on the other
    // entries.
    pages.pages.push_back({"First", {Plain("Key"), Plain("Gone"), Plain("LedA")}});
    pages.pages.push_back({"Second", {Plain("Key")}});
    const TBeansPalette palette = BuildBeansPalette(pages, catalogue, "Second");
    ASSERT_EQ(palette.tabs.size(), 1u);
    EXPECT_EQ(palette.tabs[0].buttons.size(), 1u);
    EXPECT_EQ(palette.error, "Unknown component type");
    // The remembered page was never built, so the first tab is active instead.
    EXPECT_EQ(palette.activeTab, 0);
}

TEST_F(BeansPalette, RememberedPageStaysActive) {
    TPalettePages pages;
    pages.pages.push_back({"A", {}});
    pages.pages.push_back({"B", {Plain("Key")}});
    EXPECT_EQ(BuildBeansPalette(pages, catalogue, "B").activeTab, 1);
    // The name is compared with case, so "b" does not match B and the first tab is chosen.
    EXPECT_EQ(BuildBeansPalette(pages, catalogue, "b").activeTab, 0);
    // A page without entries still gets its tab, but the toolbar on it is hidden.
    EXPECT_FALSE(BuildBeansPalette(pages, catalogue, "").tabs[0].toolbarVisible);
    // With no tabs there is nothing to activate, which is shown as -1.
    EXPECT_EQ(BuildBeansPalette(TPalettePages{}, catalogue, "B").activeTab, -1);
}

} // namespace
} // namespace ds
