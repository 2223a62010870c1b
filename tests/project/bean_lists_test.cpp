/*
 * Tests a bean's name item, CPU conditional group, speed switch and method and event lists against
 * a recording project and a fake CPU model. Each test builds its items by hand in lists that
 * belong to a test bean or module. The items are never handed the project, yet its cpu pointer and
 * naming option change their answers, and its calls log shows what they asked of it. So a test
 * sets the project's fields before it triggers a check, and clears the log just before the step
 * whose calls it compares.
 */
#include "project/bean_lists.h"

#include "items/numeric_items.h"
#include "items/type_spec.h"

#include "project/comp.h"

#include "items/item_class_registry.h"

#include "foundation/ks_sts.h"

#include "support/fake_cpu_model.h"
#include "support/recording_bean_project.h"
#include "support/test_comp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ds {
namespace {

using test::TTestComp;

// A program module as its name item sees it.
class TTestModule final : public TPrjNamedNodeNoId, public IProgramNameOwner {
public:
    explicit TTestModule(TKS_Sts* owner) : TPrjNamedNodeNoId(owner) {}
    // With these four answers the name item treats the owner as an enabled user module whose file
    // is already there and is not generated.
    bool ProgramEnabled() const override { return true; }
    bool IsUserModule() const override { return true; }
    bool ModuleFileExists() const override { return true; }
    bool GeneratesUserModule() const override { return false; }
};

class BeanListsTest : public ::testing::Test {
protected:
    // A bean of the type with its name item, named as given.
    TCompNameItem& NameItem(TTestComp& bean, TPropList& list, std::string_view name) {
        // The reference is taken before the move. The list then owns the item, and the reference
        // holds only as long as the list keeps it, so the list must outlive every use of the
        // result.
        auto item = std::make_unique<TCompNameItem>(&list);
        item->setSymbol("DeviceName");
        TCompNameItem& raw = *item;
        list.Add(std::move(item));
        // The bean takes the name first, so the item's rename finds nothing left to do.
        bean.SetName(name);
        raw.setText(name);
        return raw;
    }

    // Declared before cpu, which is built from this pointer. Members are destroyed in reverse
    // order, so the record also outlives the model.
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    test::TRecordingBeanProject project;
    test::TFakeCpuModel cpu{sts.get()};
};

TEST_F(BeanListsTest, ComponentNameChecks) {
    struct TCase {
        const char* what;
        std::string type;
        std::string name;
        bool withCpu;
        bool assignToPrph;
        std::string expectedError;
        bool warning;
    };
    const std::string reserved = "Prefix \"KS_\" is reserved for internal usage only";
    const std::vector<TCase> cases = {
        {"reserved prefix in any case", "Timer", "ks_Timer", false, false, reserved, false},
        {"KSX is not the prefix", "Timer", "KSX", false, false, "", false},
        {"peripheral name: a warning", "Timer", "TMR0", true, false, "", true},
        {"peripheral name given to peripherals", "Timer", "TMR0", true, true, "", false},
        {"peripheral name on a virtual peripheral bean", "RTIshared", "TMR0", true, false,
         "Bean name is duplicated with a peripheral name. It's not allowed for beans creating "
         "virtual peripherals.",
         false},
    };
    // Every case gets its own status record, bean and list, so no earlier bean can add a duplicate
    // name. The project is shared, so both of its settings are written anew on each pass.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto status = NewStatusRecord();
        project.cpu = c.withCpu ? &cpu : nullptr;
        project.assignBeanNameToPrph = c.assignToPrph;
        TTestComp bean(status.get());
        bean.SetTypeName(c.type);
        TPropList list(status.get(), &bean);
        TCompNameItem& item = NameItem(bean, list, c.name);
        item.check();
        EXPECT_EQ(item.hasError(), !c.expectedError.empty());
        if (!c.expectedError.empty()) {
            EXPECT_EQ(item.errorText(), c.expectedError);
        } else {
            // A warning leaves hasError() false and shows only in the text. TMR0 with a CPU gives
            // a text containing "duplicated", and the same name with assignToPrph set does not.
            EXPECT_EQ(item.errorText().find("duplicated") != std::string::npos, c.warning)
                << item.errorText();
        }
    }
}

TEST_F(BeanListsTest, TwoBeansOfOneNameAreBothInError) {
    TTestComp first(sts.get());
    TTestComp second(sts.get());
    TPropList firstList(sts.get(), &first);
    TPropList secondList(sts.get(), &second);
    TCompNameItem& a = NameItem(first, firstList, "TI1");
    TCompNameItem& b = NameItem(second, secondList, "TI1");
    // Both beans carry TI1 before either check runs, so the first item checked already meets the
    // clash.
    a.check();
    b.check();
    EXPECT_EQ(a.errorText(), "Bean name is duplicated with another module");
    EXPECT_EQ(b.errorText(), "Bean name is duplicated with another module");
    // Renaming tells the project and goes through its interface links.
    project.calls.clear();
    second.SetName("TI2");
    b.setText("TI2");
    // Identifier checks are dropped from the log, which leaves the rename steps to be compared in
    // their exact order.
    std::erase_if(project.calls, [](const std::string& c) { return c.starts_with("Identifier"); });
    EXPECT_EQ(project.calls, (std::vector<std::string>{"Renamed TI1 TI2", "RemoveLinks",
                                                       "ApplyInterfaces", "RecheckLinks"}));
    // The earlier check of this item ran while the other bean was still TI1. Now that it is TI2, a
    // second check finds no duplicate.
    a.checkIt_Ex();
    EXPECT_FALSE(a.hasError());
    // An empty name is refused.
    b.setText("");
    // The refused text leaves the last accepted name in place.
    EXPECT_EQ(b.getText(), "TI2");
}

TEST_F(BeanListsTest, UserModuleStartingWithADigitIsCheckedAsAnIdentifier) {
    TTestModule module(sts.get());
    TNodeList list(sts.get(), &module);
    auto item = std::make_unique<TCompNameItem>(&list);
    TCompNameItem& raw = *item;
    list.Add(std::move(item));
    raw.setText("1st");
    project.cpu = &cpu;
    TCompilerDesc* const noCompiler = nullptr;
    sts->Compiler = noCompiler;
    // Setting the text may already have logged calls. Clearing here leaves only those made by
    // check().
    project.calls.clear();
    raw.check();
    // The name handed over for checking has U in place of the leading digit, so 1st goes out as
    // Ust, while the item's own text stays 1st.
    EXPECT_EQ(project.calls, (std::vector<std::string>{"Identifier Ust 0"}));
    EXPECT_EQ(raw.getText(), "1st");
    EXPECT_EQ(raw.errorText(), "Target compiler is not selected");
}

TEST_F(BeanListsTest, CpuConditionalGroupWithEmptyLists) {
    TTestComp bean(sts.get());
    TPropList list(sts.get(), &bean);
    TCpuCondGrupItem group(&list);
    // With both lists empty the answer follows the flag alone: false gives not selected and true
    // gives selected, with or without a CPU.
    for (const bool withCpu : {false, true}) {
        project.cpu = withCpu ? &cpu : nullptr;
        group.SetDisableSelectedCpus(false);
        EXPECT_FALSE(group.isCpuSelected()) << withCpu;
        group.SetDisableSelectedCpus(true);
        EXPECT_TRUE(group.isCpuSelected()) << withCpu;
    }
    // A listed family selects the group for that CPU only.
    group.SetDisableSelectedCpus(false);
    // The loop's last pass left the fake CPU in place, so the family added here has a CPU to
    // match.
    group.CpuFamilies().Add("FAKE");
    EXPECT_TRUE(group.isCpuSelected());
    group.itemChanged(nullptr);
    EXPECT_TRUE(group.childrenActive());
    // Without a CPU the listed family matches nothing, so the next itemChanged turns the children
    // inactive.
    project.cpu = nullptr;
    group.itemChanged(nullptr);
    EXPECT_FALSE(group.childrenActive());

    // Definitions round trip with their lists.
    TLines lines;
    group.saveItem(lines);
    lines.emplace_back("[_end_]");
    // A second, fresh group does the reading, so the family it reports can only have come from the
    // saved lines.
    TCpuCondGrupItem read(&list);
    int cursor = 0;
    read.loadItem(lines, cursor);
    EXPECT_EQ(read.CpuFamilies().Lines(), std::vector<std::string>{"FAKE"});

    group.setExpanded(TExpanded::expNO);
    // The group can't be collapsed: a request for expNO still reads back as expALWAYS.
    EXPECT_EQ(group.expanded(), TExpanded::expALWAYS);
}

TEST_F(BeanListsTest, ItemsInsideACpuConditionalGroupAreMarkedVersionSpecific) {
    TTestComp bean(sts.get());
    TPropList list(sts.get(), &bean);
    auto owned = std::make_unique<TCpuCondGrupItem>(&list);
    TCpuCondGrupItem& group = *owned;
    list.Add(std::move(owned));
    auto inner = std::make_unique<TIntgItem>(&group.children());
    TIntgItem& item = *inner;
    // The item goes into the group's own child list, and that is how its hint comes to include the
    // group's.
    group.children().Add(std::move(inner));
    item.setHint("Clock divider");
    const struct {
        const char* name;
        const char* groupHint;
        const char* plain;
        const char* html;
    } rows[] = {
        {"hint_of_the_group", " Only for the FAKE family ",
         "Clock divider.\rVersion specific item: Only for the FAKE family",
         "Clock divider.<BR/><FONT COLOR=\"#505050\">Version specific item: Only for the FAKE "
         "family</FONT>"},
        {"group_without_hint", "", "Clock divider.\rVersion specific item.",
         "Clock divider.<BR/><FONT COLOR=\"#505050\">Version specific item.</FONT>"},
    };
    // One item serves both rows, and only the group's hint changes. The blanks around the first
    // hint are trimmed, and an empty hint ends the sentence after "item" with no colon.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        group.setHint(row.groupHint);
        bool html = false;
        EXPECT_EQ(item.getFullHint(html), row.plain);
        html = true;
        EXPECT_EQ(item.getFullHint(html), row.html);
    }
}

TEST_F(BeanListsTest, DisabledSpeedSwitchReadsOn) {
    TTestComp bean(sts.get());
    TPropList list(sts.get(), &bean);
    auto speed = std::make_unique<TSpeedItem>(&list);
    TSpeedItem& item = *speed;
    list.Add(std::move(speed));
    item.setValue(false);
    EXPECT_FALSE(item.getValue());
    EXPECT_EQ(item.getText(), "Disabled");
    item.setDisabled(true);
    // The value set above was false, so this true comes from the disabled state.
    EXPECT_TRUE(item.getValue());
}

TEST_F(BeanListsTest, SpeedSwitchesShowTheirOwnValues) {
    TTestComp bean(sts.get());
    TPropList list(sts.get(), &bean);
    // Type specs are kept outside the fixture. Dropping them first shows that building a switch is
    // enough to make typeEnaDis available.
    FreeTypeSpecs();
    TSpeedItem first(&list);
    ASSERT_NE(first.typeSpec(), nullptr);
    EXPECT_EQ(first.typeSpec(), FindTypeSpec("typeEnaDis"));
    first.setValue(true);
    EXPECT_EQ(first.getText(), "Enabled");
    // An installed type file gives the switches its own texts.
    TLines types = {"TypeSpecCount=1", "[Type]", "Type=TBoolSpec", "Name=typeEnaDis"};
    // The first text stands for true, so the switch set to true above will read "on".
    WriteLinesField(types, "Items", {"on", "off"});
    types.emplace_back("[_end_]");
    int cursor = 0;
    LoadTypeSpecs(types, cursor, "");
    TSpeedItem second(&list);
    // Loading changes the existing spec in place. Both switches hold the same pointer, so the one
    // built earlier shows the new texts too.
    EXPECT_EQ(second.typeSpec(), first.typeSpec());
    EXPECT_EQ(first.getText(), "on");
}

TEST_F(BeanListsTest, ListsKnowTheirPrefixesAndBeanTypes) {
    TTestComp bean(sts.get());
    bean.SetTypeName("Timer");
    const TMthdList methods(sts.get(), &bean);
    const TEvntList events(sts.get(), &bean);
    EXPECT_EQ(methods.Prefix(), "Method");
    EXPECT_EQ(events.Prefix(), "Event");
    // The prefix is the bean's type name followed by an at sign, so it depends on the SetTypeName
    // call above.
    EXPECT_EQ(methods.GetTypeSpecPrefix(), "Timer@");
    EXPECT_EQ(methods.GetBean(), &bean);
    RegisterBeanItemClasses();
    for (const char* name :
         {"TPriorItem", "TCompNameItem", "TSpeedItem", "TCpuCondGrupItem", "TImportPropFromCpu"}) {
        EXPECT_TRUE(IsItemClass(name)) << name;
    }
    EXPECT_FALSE(IsClassRegistered("TInKSinvisibleGrup"));
}

} // namespace
} // namespace ds
