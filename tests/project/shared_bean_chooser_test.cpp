#include "project/shared_bean_chooser.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(SharedBeanChooser, BuildsLinesHeaderAndHint) {
    EXPECT_EQ(SharedBeanLabel("", "TimerInt"), "TimerInt");
    EXPECT_EQ(SharedBeanLabel("FastTick", "TimerInt"), "FastTick[TimerInt]");
    // The first list pairs an existing bean with its template, which may be empty; the second
    // pairs an installable name with a flag that marks a template. Existing beans come first in
    // the lines.
    const TSharedBeanChoices choices = BuildSharedBeanChoices(
        {{"TI1", ""}, {"TI2", "FastTick"}}, {{"TimerUnit", false}, {"SlowTick", true}});
    EXPECT_EQ(choices.lines,
              (std::vector<std::string>{"Use existing bean: TI1",
                                        "Use existing bean: TI2 [template:FastTick]",
                                        "Add new shared bean: TimerUnit",
                                        "Add new shared bean from template: SlowTick"}));
    EXPECT_TRUE(choices.showTemplateHint);
    EXPECT_FALSE(BuildSharedBeanChoices({}, {{"TimerUnit", false}}).showTemplateHint);
    EXPECT_EQ(SharedBeanHeader("TI3", "Timer", false),
              "The bean \"TI3\" uses shared bean for item \"Timer\".\r\nCurrently you have no "
              "appropriate bean in your project, you can add new one just now.");
    EXPECT_EQ(NoSharedBeanMessage("TI3", "Timer"),
              "The bean \"TI3\" uses shared bean for item \"Timer\". This item does not support "
              "any other bean from your version of Dadarev Studio.");
}

TEST(SharedBeanChooser, ReadsChoiceLinesBack) {
    struct TRow {
        std::string name;
        std::string line;
        TSharedChoiceKind kind;
        std::string chosen;
    };
    const TRow rows[] = {
        {"existing", "Use existing bean: TI1", TSharedChoiceKind::UseExisting, "TI1"},
        {"existing_template_cut", "Use existing bean: TI2 [template:FastTick]",
         TSharedChoiceKind::UseExisting, "TI2"},
        {"installed_type", "Add new shared bean: TimerUnit", TSharedChoiceKind::AddBean,
         "TimerUnit"},
        {"template", "Add new shared bean from template: SlowTick", TSharedChoiceKind::AddTemplate,
         "SlowTick"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const TSharedChoice choice = ReadSharedChoiceLine(row.line);
        EXPECT_EQ(choice.kind, row.kind);
        EXPECT_EQ(choice.name, row.chosen);
    }
    // Reading is exact: a lower-case first letter, a missing blank after the colon and an empty
    // line each throw instead of falling back to some choice.
    for (const std::string_view bad : {"use existing bean: TI1", "Add new shared bean:X", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)ReadSharedChoiceLine(bad), std::runtime_error);
    }
}

TEST(SharedBeanChooser, ScriptedDialogKeepsOpenOnOkWithoutSelection) {
    TScriptedSharedBeanChooser dialog;
    const TSharedBeanChoices choices = BuildSharedBeanChoices({{"TI1", ""}, {"TI2", ""}}, {});
    // Each press is the row selected when OK is pressed. The -1 is refused and counted, and the
    // same Choose call goes on to the next press, 1.
    dialog.presses = {-1, 1};
    EXPECT_EQ(dialog.Choose("header", choices), 1);
    EXPECT_EQ(dialog.refusedOks, 1);
    EXPECT_EQ(dialog.Choose("header", choices), std::nullopt); // script ran out: Cancel
    EXPECT_EQ(dialog.headers.size(), 2U);
}

} // namespace
} // namespace ds
