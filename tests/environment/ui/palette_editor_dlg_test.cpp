#include "environment/ui/palette_editor_dlg.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace ds {
namespace {

class TDlgCatalogue {
public:
    TDlgCatalogue() {
        ResetCatalogue();
        ResetEnvironment();
        Environment().CpuModelStates.fill(CpuModelNotInstalled);
        Catalogue().InstalledBeans.emplace();
        for (const char* name : {"BitIO", "TimerInt"}) {
            Catalogue().InstalledBeans->push_back(
                TCatalogueEntry{name, std::make_unique<TSavedCompDescr>(nullptr)});
        }
        PalettePages().pages = {
            {"Timers", {{"TimerInt", std::nullopt}, {"G", std::vector<std::string>{"BitIO"}}}},
            {"Ports", {}}};
    }
    ~TDlgCatalogue() {
        ResetCatalogue();
        ResetEnvironment();
        PalettePages() = {};
    }
    TDlgCatalogue(const TDlgCatalogue&) = delete;
    TDlgCatalogue& operator=(const TDlgCatalogue&) = delete;
};

TEST(PagesEditorDlg, ControlsReachThePresenter) {
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("ports", "TimerInt");
    EXPECT_EQ(dlg.PagesTree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.PagesTree()->currentItem()->text(0), "Ports");
    EXPECT_EQ(dlg.AllDevices()->currentItem()->text(), "TimerInt");
    dlg.Button("<< A&dd")->click();
    ASSERT_EQ(dlg.DevicesTree()->topLevelItemCount(), 1);
    EXPECT_EQ(dlg.DevicesTree()->topLevelItem(0)->text(0), "TimerInt");
    dlg.Button("&Separator")->click();
    EXPECT_EQ(dlg.DevicesTree()->topLevelItem(1)->text(0), "--------");

    dlg.PagesTree()->setCurrentItem(dlg.PagesTree()->topLevelItem(0));
    ASSERT_EQ(dlg.DevicesTree()->topLevelItemCount(), 2);
    EXPECT_EQ(dlg.DevicesTree()->topLevelItem(1)->child(0)->text(0), "BitIO");
    dlg.DevicesTree()->setCurrentItem(dlg.DevicesTree()->topLevelItem(1)->child(0));
    EXPECT_TRUE(dlg.Button("Move do&wn")->isEnabled());
    dlg.Button("Move do&wn")->click(); // the last member leaves its group
    EXPECT_EQ(dlg.DevicesTree()->topLevelItemCount(), 3);

    // In-place rename of a page goes through the name rule.
    dlg.PagesTree()->topLevelItem(1)->setText(0, "x");
    EXPECT_EQ(dlg.PagesTree()->topLevelItem(1)->text(0), "x_");

    EXPECT_FALSE(dlg.Button("Create")->isEnabled());
    dlg.NewPageName()->setText("New (page)");
    dlg.Button("Create")->click();
    EXPECT_EQ(dlg.PagesTree()->topLevelItemCount(), 3);
    EXPECT_EQ(dlg.PagesTree()->topLevelItem(2)->text(0), "New _page_");
    EXPECT_TRUE(dlg.NewPageName()->text().isEmpty());

    dlg.Button("OK")->click();
    ASSERT_EQ(PalettePages().pages.size(), 3u);
    EXPECT_EQ(PalettePages().pages[1].name, "x_");
    EXPECT_EQ(PalettePages().pages[1].entries.size(), 2u);
    EXPECT_TRUE(PalettePages().changed);
}

TEST(PagesEditorDlg, CancelLeavesThePages) {
    TDlgCatalogue catalogue;
    TPagesEditorDlg dlg("", "");
    dlg.Button("<< A&dd")->click();
    dlg.Button("Cancel")->click();
    EXPECT_EQ(PalettePages().pages[0].entries.size(), 2u);
    EXPECT_FALSE(PalettePages().changed);
}

} // namespace
} // namespace ds
