/*
 * Covers adding a bean from the palette, listing its saved templates as menu items, and turning a
 * button caption into a bean name. The fixture builds the project and its tree first, since adding
 * a bean also moves the tree's focus to it.
 */
#include "shell/palette_click.h"

#include "shell/build_commands.h"

#include "projectui/project_tree_fixture.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class PaletteClick : public ::testing::Test, public test::TTreeFixture {
protected:
    PaletteClick() { Build(); }
};

TEST_F(PaletteClick, TheBeanJoinsTheProjectAndTheTreeSelectsIt) {
    const int before = project.GetBeanCount();
    TComp* bean = AddPaletteBean(project, "NoticeLamp", false);
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(bean->GetTypeName(), "NoticeLamp");
    EXPECT_EQ(project.GetBeanCount(), before + 1);
    EXPECT_EQ(tree.FocusedNode(), bean);
    EXPECT_TRUE(UndoCaption().find("Add bean to project") != std::string::npos) << UndoCaption();
    // This bean lacks no shared bean, so the call must ask nothing.
    ChooseMissingSharedBeansOf(*bean);
    EXPECT_TRUE(responder.texts.empty());
}

TEST_F(PaletteClick, SavedTemplatesComeFromTheEnvironmentOthersFirst) {
    // The first list holds the matching templates, the second the others. The menu reverses that
    // order and puts a "-" separator between them.
    environment.templateListings["NoticeLamp"] =
        TTemplateListing{{{"Dim", "dim lamp"}}, {{"Bright", ""}, {"Warm", "warm light"}}};
    std::vector<TBeanTemplate> others;
    std::vector<TBeanTemplate> matching;
    ListPaletteTemplates("NoticeLamp", others, matching);
    EXPECT_EQ(environment.lastTemplateQuery, "NoticeLamp||*|bean");
    EXPECT_EQ(TemplateMenuItems(others, matching),
              (std::vector<TTemplateMenuItem>{{"Bright", "Bright"},
                                              {"Warm  (warm light)", "Warm"},
                                              {"-", ""},
                                              {"Dim (dim lamp)", "Dim"}}));
    others.clear();
    matching.clear();
    ListPaletteTemplates("PulseTally", others, matching);
    EXPECT_TRUE(others.empty() && matching.empty());
}

TEST(WithoutAccelerators, AcceleratorMarksGo) {
    struct TRow {
        const char* name;
        const char* caption;
        const char* bean;
    };
    // A single mark disappears even at the end, while a doubled one stands for a literal
    // ampersand: "A&&B" gives "A&B".
    for (const TRow& row : {TRow{"plain", "BitIO", "BitIO"}, TRow{"marked", "&BitIO", "BitIO"},
                            TRow{"doubled", "A&&B", "A&B"}, TRow{"trailing", "Bit&", "Bit"}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WithoutAccelerators(row.caption), row.bean);
    }
}

} // namespace
} // namespace ds
