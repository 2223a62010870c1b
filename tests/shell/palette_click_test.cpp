#include "shell/palette_click.h"

#include "projectui/project_tree_fixture.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class PaletteClick : public ::testing::Test, public test::TTreeFixture {
protected:
    PaletteClick() { Build(); }
};

TEST_F(PaletteClick, ButtonAddsTheBeanAndTheTreeSelectsIt) {
    const int before = project.GetBeanCount();
    const TPaletteClick click = ComponentBtnClick(&project, "&NoticeLamp", false, false);
    ASSERT_EQ(click.result, TPaletteClick::TResult::Added);
    ASSERT_NE(click.bean, nullptr);
    EXPECT_EQ(click.bean->GetTypeName(), "NoticeLamp");
    EXPECT_EQ(project.GetBeanCount(), before + 1);
    EXPECT_EQ(tree.FocusedNode(), click.bean);
    EXPECT_TRUE(UndoCaption().find("Add bean to project") != std::string::npos) << UndoCaption();
    EXPECT_TRUE(responder.texts.empty());
}

TEST_F(PaletteClick, RefusedWhileFrozenOrBusyOrWithoutProject) {
    const int before = project.GetBeanCount();
    EXPECT_EQ(ComponentBtnClick(&project, "NoticeLamp", true, false).result,
              TPaletteClick::TResult::Refused);
    EXPECT_EQ(ComponentBtnClick(nullptr, "NoticeLamp", false, false).result,
              TPaletteClick::TResult::Refused);
    EXPECT_TRUE(responder.texts.empty());
    project.Status().Frozen = true;
    EXPECT_EQ(ComponentBtnClick(&project, "NoticeLamp", false, true).result,
              TPaletteClick::TResult::Frozen);
    EXPECT_EQ(TemplateMnuClick(&project, "NoticeLamp", false), nullptr);
    project.Status().Frozen = false;
    EXPECT_EQ(project.GetBeanCount(), before);
    const std::string frozen(FrozenProjectMessage);
    EXPECT_EQ(responder.texts, (std::vector<std::string>{frozen, frozen}));
}

TEST_F(PaletteClick, SavedTemplatesAreOfferedFirst) {
    environment.templateListings["NoticeLamp"] =
        TTemplateListing{{{"Dim", "dim lamp"}}, {{"Bright", ""}, {"Warm", "warm light"}}};
    const int before = project.GetBeanCount();
    const TPaletteClick click = ComponentBtnClick(&project, "NoticeLamp", false, true);
    ASSERT_EQ(click.result, TPaletteClick::TResult::TemplateMenu);
    EXPECT_EQ(environment.lastTemplateQuery, "NoticeLamp||*|bean");
    EXPECT_EQ(click.menu, (std::vector<TTemplateMenuItem>{{"Default", "NoticeLamp"},
                                                          {"Bright", "Bright"},
                                                          {"Warm  (warm light)", "Warm"},
                                                          {"-", ""},
                                                          {"Dim (dim lamp)", "Dim"}}));
    EXPECT_EQ(project.GetBeanCount(), before);
    // "Default" adds the plain bean.
    TComp* added = TemplateMnuClick(&project, click.menu[0].hint, false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetTypeName(), "NoticeLamp");
    EXPECT_EQ(project.GetBeanCount(), before + 1);
}

TEST_F(PaletteClick, WithoutTemplatesTheBeanIsAddedAtOnce) {
    const TPaletteClick click = ComponentBtnClick(&project, "PulseTally", false, true);
    EXPECT_EQ(click.result, TPaletteClick::TResult::Added);
    EXPECT_TRUE(click.menu.empty());
}

TEST(PaletteBeanName, AcceleratorMarksGo) {
    struct TRow {
        const char* name;
        const char* caption;
        const char* bean;
    };
    for (const TRow& row : {TRow{"plain", "BitIO", "BitIO"}, TRow{"marked", "&BitIO", "BitIO"},
                            TRow{"doubled", "A&&B", "A&B"}, TRow{"trailing", "Bit&", "Bit"}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PaletteBeanName(row.caption), row.bean);
    }
}

} // namespace
} // namespace ds
