/*
 * Checks events of beans: their selection, the name of the handler kept in a child item, and the
 * links by which an event of an ancestor bean is taken over by events of descendant beans. The
 * tests build recording beans, give them events through AddEvent and join them with
 * linkDescendant; names, modules and requirements are then read from either end of the link.
 * Handler names and interrupt vectors are registered in the status record that the beans share, so
 * an item in one bean can cause an error in another. Because of this the tests also check that
 * entries leave the registry when an item is renamed, retyped or destroyed. Code identifiers,
 * hints and priorities are checked at the end.
 */
#include "project/evnt_item.h"

#include "project/bean_lists.h"
#include "project/his_items.h"
#include "project/interface_registry.h"

#include "foundation/name_registry.h"
#include "items/i_hw_resource_item.h"
#include "template/macro_processor.h"

#include "items/items_test_support.h"
#include "support/recording_bean.h"
#include "support/recording_bean_project.h"
#include "support/recording_item_owner.h"

#include <gtest/gtest.h>

#include <functional>

namespace ds {
namespace {

using test::TRecordingBean;

// Beans with an event "OnEnd" whose child "Name" holds the handler name.
class EvntItemTest : public ::testing::Test {
protected:
    // Makes the enum known by name, so that a test can refer to it with setTypeSpecName.
    EvntItemTest() { test::AddEnumSpec("typeMethod", {"yes", "no"}); }

    // The event joins the bean before it is switched on, and the name item joins the event before
    // it gets its text, so the handler name is set on an item that already has its place in a
    // bean. The returned pointer is borrowed from the bean's event list and must not be used after
    // the bean is gone.
    static TEvntItem* AddEvent(TRecordingBean& bean, std::string_view symbol,
                               std::string_view handler) {
        auto item = std::make_unique<TEvntItem>(&bean.Events());
        item->setSymbol(symbol);
        item->setItemName(symbol);
        TEvntItem* const raw = item.get();
        bean.Events().Add(std::move(item));
        raw->setValue(true);
        auto name = std::make_unique<TEvntName>(&raw->children());
        name->setSymbol("Name");
        TEvntName* const nameItem = name.get();
        raw->children().Add(std::move(name));
        nameItem->setText(handler);
        return raw;
    }
    // Gives null when the event has no name item or when that item is of another class.
    static TEvntName* NameOf(const TEvntItem& event) {
        return dynamic_cast<TEvntName*>(event.getNameItem());
    }

    test::TItemsEnv env;
    test::TRecordingBeanProject project;
    test::TRecordingItemOwner owner;
};

TEST_F(EvntItemTest, SelectionLocksTheGroupAndShowsItsSign) {
    TRecordingBean bean(&env.Status());
    TEvntItem* const event = AddEvent(bean, "OnEnd", "Bean1_OnEnd");
    EXPECT_EQ(event->statusSign(), 11);
    // Never switches the event off and closes its children, but lastSelection() still remembers
    // that it was on. enableEvent() below then brings it back to Yes.
    event->setSelected(TSelection::Never);
    EXPECT_FALSE(event->value());
    EXPECT_FALSE(event->childrenActive());
    EXPECT_TRUE(event->lastSelection());
    EXPECT_EQ(event->groupSign(), 14);
    EXPECT_EQ(event->statusSign(), 14);
    event->enableEvent();
    EXPECT_EQ(event->getSelected(), TSelection::Yes);
    EXPECT_EQ(event->statusSign(), 11);
}

TEST_F(EvntItemTest, InterfaceSequencesWhereEventsDifferFromMethods) {
    TRecordingBean anc(&env.Status(), "Anc");
    TRecordingBean desc(&env.Status(), "Desc");
    TEvntItem* const event = AddEvent(anc, "OnEnd", "Anc_OnEnd");
    TEvntItem* const descendant = AddEvent(desc, "OnEnd", "Desc_OnEnd");

    // No dependency is asked: an enabled ancestor bean links the descendant.
    event->setInterfaceRequirement(2);
    // The partner is found in the other bean through the event symbol, OnEnd in both. The link is
    // visible from both ends: the descendant knows its ancestor item, and the ancestor is forced
    // on.
    event->linkDescendant(&desc, TMthdEvntScope::mePUBLISHED);
    EXPECT_EQ(descendant->ancestorItem(), event);
    EXPECT_EQ(event->getSelected(), TSelection::Always);

    // Setting the same mode again still re-applies the requirement.
    event->setModeForBean(&desc, 3);
    // In mode 3 the descendant says whether it needs the event. With false the requirement becomes
    // free and the forced Always relaxes to Yes, so the user may choose again.
    event->setOptionalValue(&desc, false);
    EXPECT_EQ(event->isEventRequiredByInterface(), TRequirement::Free);
    EXPECT_EQ(event->getSelected(), TSelection::Yes);
    event->setSelected(TSelection::No);
    // The requirement is free at this point, so applying it once more must leave the user's No
    // alone.
    event->setModeForBean(&desc, 3);
    EXPECT_EQ(event->getSelected(), TSelection::No);

    // A published event turned off in its only descendant is an error while it is on.
    event->setSelected(TSelection::Yes);
    // The optional value of desc is still false from above, so only the selection of the ancestor
    // had to change to bring out the conflict.
    EXPECT_TRUE(event->isEventDisabledByInterface());
    EXPECT_EQ(event->errorText(), "Event is PUBLISHED, but is disabled in descendant/s");

    // Mode 6 entries steer the selection before the bean's own entry is looked for.
    TRecordingBean other(&env.Status(), "Other");
    event->setModeForBean(&other, 6);
    // anc has no entry among the descendants, so the call throws. The mode 6 entry of other has
    // already switched the event to No by then: the exception does not mean that nothing changed.
    EXPECT_THROW((void)event->setOptionalValue(&anc, false), std::runtime_error);
    EXPECT_EQ(event->getSelected(), TSelection::No);
    // ModeUndefined removes the entry of a bean, so after both calls the list of descendants is
    // empty.
    event->setModeForBean(&desc, ModeUndefined);
    event->setModeForBean(&other, ModeUndefined);
    EXPECT_TRUE(event->descendants().empty());
    EXPECT_THROW(event->setInterfaceRequirement(5), std::runtime_error);
}

TEST_F(EvntItemTest, PublishedNamesAndHandlersOfDescendants) {
    // The next bean takes its number from this counter, so anc has to be the first one created. 26
    // is 1A in hexadecimal, which gives the ending 00001A of the shared name below.
    env.Status().NodeIdCounter = 26;
    TRecordingBean anc(&env.Status(), "Anc");
    ASSERT_EQ(anc.CompNumb(), 26U);
    TRecordingBean first(&env.Status(), "First");
    TRecordingBean second(&env.Status(), "Second");
    TEvntItem* const event = AddEvent(anc, "OnEnd", "Anc_OnEnd");
    AddEvent(first, "OnEnd", "First_OnEnd");
    AddEvent(second, "OnEnd", "Second_OnEnd");
    event->setInterfaceRequirement(2);

    event->linkDescendant(&first, TMthdEvntScope::mePUBLISHED);
    // With one descendant no name in between is needed: the ancestor uses the handler of the
    // descendant directly. Its own name item shows that name and is locked, as it is no longer the
    // user's to edit.
    EXPECT_EQ(event->getPublishedName(), "First_OnEnd");
    EXPECT_EQ(NameOf(*event)->getTextValue(), "First_OnEnd");
    EXPECT_TRUE(NameOf(*event)->isDisabled());

    event->linkDescendant(&second, TMthdEvntScope::mePUBLISHED);
    // With two descendants one name cannot stand for both, so a common one is built from the event
    // symbol and the number of the ancestor bean. Each descendant keeps its own handler name.
    EXPECT_EQ(event->getPublishedName(), "KS_SEvnt_OnEnd_00001A");
    EXPECT_EQ(event->getEventNameForBean(&second), "Second_OnEnd");

    std::vector<std::pair<std::string, TLines>> shared;
    event->defineSharedEventHandlers(shared);
    ASSERT_EQ(shared.size(), 1U);
    // The handlers come in the reverse order of linking: the bean linked last is listed first.
    EXPECT_EQ(shared[0].second, (TLines{"Second_OnEnd", "First_OnEnd"}));
}

TEST_F(EvntItemTest, HandlerNamesWhileAComponentLoads) {
    TRecordingBean bean(&env.Status(), "Bean1");
    TRecordingBean other(&env.Status(), "Bean2");
    // Occupies the name "Used" in another bean, so that loading the same name has to give way.
    AddEvent(other, "OnRun", "Used");
    TEvntItem* const event = AddEvent(bean, "OnEnd", "Bean1_OnEnd");
    TEvntName* const name = NameOf(*event);

    // While a component loads, names are resolved quietly instead of being reported. The prefix is
    // the name under which the bean was saved, so "OldOnEnd" and "Old_OnEnd" are recognised as
    // default names.
    env.Status().LoadingComponent = true;
    env.Status().EventNamePrefix = "Old";
    struct TRow {
        const char* name;
        std::string loaded;
        std::string expected;
    };
    // The rows run in order on the same item, and each starts with the name left by the one
    // before. The first three leave Bean1_OnEnd in place, "Used" is taken and becomes "Used0", and
    // "Mine" is free.
    const TRow rows[] = {
        {"empty_ignored", "", "Bean1_OnEnd"},
        {"default_name_kept", "OldOnEnd", "Bean1_OnEnd"},
        {"default_with_underscore_kept", "Old_OnEnd", "Bean1_OnEnd"},
        {"used_name_numbered", "Used", "Used0"},
        {"free_name_taken", "Mine", "Mine"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        name->setText(row.loaded);
        EXPECT_EQ(name->getText(), row.expected);
    }
    env.Status().LoadingComponent = false;
    // The move from "Used0" to "Mine" must give the old name back. A count left at 1 would block a
    // name that nobody holds.
    EXPECT_EQ(CountEventName(&env.Status(), "Used0"), 0);
    EXPECT_EQ(CountEventName(&env.Status(), "Mine"), 1);

    // A rename in letter case only leaves the registry as it was.
    name->setText("MINE");
    EXPECT_EQ(name->getText(), "MINE");
    // The lookup still finds "Mine", and the next line shows that the entry kept its old spelling
    // although the item now reads "MINE".
    EXPECT_EQ(env.Status().EventNames.IndexOf("Mine") >= 0, true);
    EXPECT_EQ(env.Status().EventNames[env.Status().EventNames.IndexOf("Mine")], "Mine");
}

TEST_F(EvntItemTest, DuplicatedHandlersAndInterruptVectors) {
    TRecordingBean first(&env.Status(), "First");
    TRecordingBean second(&env.Status(), "Second");
    TEvntItem* const a = AddEvent(first, "OnEnd", "Same");
    TEvntItem* const b = AddEvent(second, "OnEnd", "Same");
    // The status is worked out by the check, so it has to be called before the text is read.
    NameOf(*a)->checkIt_Ex();
    EXPECT_EQ(NameOf(*a)->errorText(), "Event name is duplicated");

    // Interrupt routines may share a name; one vector needs one name in all beans.
    TStrgItem vectorA(&first.Props());
    TStrgItem vectorB(&second.Props());
    vectorA.setText("Vtpm0");
    vectorB.setText("Vtpm1");
    // The type and the vector are both set before itemChanged() is called, so that each name is
    // entered under its final vector.
    for (auto [event, vector] : {std::pair{a, &vectorA}, std::pair{b, &vectorB}}) {
        NameOf(*event)->setIdentifierType(TIdentType::itINTERRUPT_HANDLER);
        NameOf(*event)->setInterruptVector(vector);
        NameOf(*event)->itemChanged(nullptr);
    }
    NameOf(*a)->checkIt_Ex();
    // The names are equal but the vectors differ, Vtpm0 and Vtpm1, so the message is only a notice
    // and not an error.
    EXPECT_FALSE(NameOf(*a)->hasError());
    EXPECT_NE(NameOf(*a)->errorText().find("Name of interrupt service routine is duplicated"),
              std::string::npos);

    vectorB.setText("Vtpm0");
    // Passes the item that changed, so that the name moves from Vtpm1 to Vtpm0. Both routines then
    // serve one vector.
    NameOf(*b)->itemChanged(&vectorB);
    NameOf(*b)->setText("Other");
    // The check runs on a although it was b that changed: the conflict has to be found from either
    // side.
    NameOf(*a)->checkIt_Ex();
    EXPECT_EQ(NameOf(*a)->errorText(), "Name of interrupt service routine for interrupt vector: "
                                       "Vtpm0 must be exactly same in all beans");
    // The vector items go before the beans whose names link them.
    NameOf(*a)->setInterruptVector(nullptr);
    NameOf(*b)->setInterruptVector(nullptr);
}

TEST_F(EvntItemTest, NameRetypedAfterItsDefaultLeavesTheRegistry) {
    // LoadItems creates items from the class name in the Type line, so the classes have to be
    // registered first.
    RegisterBeanItemClasses();
    // Both descriptions give the name its value while it is still a handler name, and only
    // then say that it is something else.
    struct TRow {
        const char* name;
        const char* symbol;
        std::function<void(TInspList&)> load;
    };
    const TRow rows[] = {
        {"definition", "Mod",
         [](TInspList& list) {
             int cursor = 0;
             list.LoadItems(test::Lines("PropertyCount=1\n[Property]\nType=TEvntName\n"
                                        "Name=Module\nSymbol=Mod\nDefaultValue=Alpha\n"
                                        "IdentType=MODULE\n[EndOfProperty]\n"),
                            cursor, "retyped.bean");
         }},
        {"driver_description", "_Pre",
         [](TInspList& list) {
             int line = 0;
             ReadHisDriverCnf(test::Lines("NAME=X\nVAR.Pre.DISPLAY=TEXT\nVAR.Pre.DEFAULT=Alpha\n"
                                          "VAR.Pre.COMMENT=Prefix. It is an identifier\n"
                                          "TABS=Pre\n"),
                              "X", list, line);
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        {
            // The list has a scope of its own, so the retyped item is destroyed before another
            // bean asks for the name.
            TInspList list(&env.Status());
            row.load(list);
            const auto* retyped = dynamic_cast<const TEvntName*>(list.FindBySymbol(row.symbol));
            ASSERT_NE(retyped, nullptr);
            EXPECT_FALSE(retyped->isHandlerType());
            EXPECT_EQ(retyped->getText(), "Alpha");
            // The default was set while the item still counted as a handler name. Retyping has to
            // take that entry out, although the text itself stays "Alpha".
            EXPECT_EQ(CountEventName(&env.Status(), "Alpha"), 0);
        }
        // The next holder of the name is alone with it.
        TRecordingBean bean(&env.Status());
        TEvntItem* const event = AddEvent(bean, "OnEnd", "Alpha");
        NameOf(*event)->checkIt_Ex();
        // An entry left by the retyped item would show up here as a duplicate, and as a count of 2
        // in the next line.
        EXPECT_FALSE(NameOf(*event)->hasError()) << NameOf(*event)->errorText();
        EXPECT_EQ(CountEventName(&env.Status(), "Alpha"), 1);
    }
}

TEST_F(EvntItemTest, VectorAssignmentsGoWithTheirNameItem) {
    TRecordingBean first(&env.Status(), "First");
    TStrgItem vectorA(&first.Props());
    vectorA.setText("Vtpm0");
    TEvntItem* const a = AddEvent(first, "OnEnd", "IsrA");
    NameOf(*a)->setIdentifierType(TIdentType::itINTERRUPT_HANDLER);
    NameOf(*a)->setInterruptVector(&vectorA);
    NameOf(*a)->itemChanged(nullptr);
    {
        // The second bean lives only inside this block, so its end is what removes the conflict.
        TRecordingBean second(&env.Status(), "Second");
        TStrgItem vectorB(&second.Props());
        vectorB.setText("Vtpm0");
        TEvntItem* const b = AddEvent(second, "OnEnd", "IsrB");
        NameOf(*b)->setIdentifierType(TIdentType::itINTERRUPT_HANDLER);
        NameOf(*b)->setInterruptVector(&vectorB);
        NameOf(*b)->itemChanged(nullptr);
        NameOf(*a)->checkIt_Ex();
        EXPECT_EQ(NameOf(*a)->errorText(), "Name of interrupt service routine for interrupt "
                                           "vector: Vtpm0 must be exactly same in all beans");
    }
    // The other bean is gone: the conflict goes with it, at once and at the next check.
    EXPECT_FALSE(NameOf(*a)->hasError()) << NameOf(*a)->errorText();
    // Only the entry of the first bean is left for the vector; the one of IsrB went with its name
    // item.
    EXPECT_EQ(CountEventNameAssignments(&env.Status(), "Vtpm0"), 1);
    NameOf(*a)->checkIt_Ex();
    EXPECT_FALSE(NameOf(*a)->hasError()) << NameOf(*a)->errorText();
}

TEST_F(EvntItemTest, HandlerSharedByBeansGoesToTheCpuBeansModule) {
    TRecordingBean cpu(&env.Status(), "Cpu");
    cpu.SetTypeName("Davez");
    // Tells the project which bean is its CPU, since a shared handler belongs to the module of
    // that bean.
    project.cpuBean = &cpu;
    TRecordingBean anc(&env.Status(), "Anc");
    TRecordingBean first(&env.Status(), "First");
    TRecordingBean second(&env.Status(), "Second");
    TEvntItem* const event = AddEvent(anc, "OnEnd", "Anc_OnEnd");
    AddEvent(first, "OnEnd", "First_OnEnd");
    AddEvent(second, "OnEnd", "Second_OnEnd");
    event->linkDescendant(&first, TMthdEvntScope::mePRIVATE);
    event->linkDescendant(&second, TMthdEvntScope::mePRIVATE);
    // A private link alone does not decide about use. Here both descendants ask for the event,
    // which makes it shared.
    event->setOptionalValue(&first, true);
    event->setOptionalValue(&second, true);
    ASSERT_TRUE(event->isEventShared(1));
    // The module is called by the bean's name, "Cpu", and not by its type name, "Davez".
    EXPECT_EQ(event->getEventModuleName(), "Cpu");
    // Without a CPU bean there is no module to name, and the result is empty.
    project.cpuBean = nullptr;
    EXPECT_EQ(event->getEventModuleName(), "");
}

TEST_F(EvntItemTest, WalksAlongLinksStopWhereTheyComeRound) {
    // Fixes the number of bean a at 26, so the generated name below can be compared as a whole.
    env.Status().NodeIdCounter = 26;
    TRecordingBean a(&env.Status(), "A");
    TRecordingBean b(&env.Status(), "B");
    ASSERT_EQ(a.CompNumb(), 26U);
    TEvntItem* const own = AddEvent(a, "OnEnd", "A_OnEnd");
    TEvntItem* const other = AddEvent(b, "OnEnd", "B_OnEnd");
    struct TRow {
        const char* name;
        std::vector<std::pair<TEvntItem*, TComp*>> links;
    };
    // The first row links an event to its own bean. In the second, A leads to B and B back to A,
    // so a walk that only follows links would not end.
    const TRow rows[] = {
        {"published_in_its_own_bean", {{own, &a}}},
        {"two_beans_published_in_each_other", {{own, &b}, {other, &a}}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        for (auto [event, bean] : row.links) {
            event->linkDescendant(bean, TMthdEvntScope::mePUBLISHED);
        }
        EXPECT_NE(own->ancestorItem(), own) << "no item is its own ancestor";
        // A loop has no last descendant that could supply a name, so one is generated from the
        // symbol and the number of bean a, 26 or 00001A.
        EXPECT_EQ(NameOf(*own)->getTextValue(), "KS_1Evnt_OnEnd_00001A");
        (void)own->getEventModuleName();
        (void)own->needsOwnHandler();
        (void)own->isSinglePublishedChain();
        // The results of these calls do not matter. The test is that each one returns at all on
        // links that form a loop.
        TLines code;
        own->copyImplementation(0, &code);
        TLines saved;
        own->saveState(saved);
        // Takes the links off again, because both rows use the same events and the second must not
        // start from those of the first.
        for (auto [event, bean] : row.links) {
            event->setModeForBean(bean, ModeUndefined);
        }
    }
}

TEST_F(EvntItemTest, UserModuleNameOfTheProjectIsNoDuplicate) {
    TRecordingBean bean(&env.Status());
    TEvntItem* const event = AddEvent(bean, "OnEnd", "H");
    TEvntName* const name = NameOf(*event);
    name->setIdentifierType(TIdentType::itUSER_MODULE);
    name->setText("Events");
    // Adds the name to the project's symbols beside the item's own use of it, which the check
    // takes for another module.
    env.Status().SymbolNames.Add("Events");
    name->checkIt_Ex();
    EXPECT_EQ(name->errorText(), "User module name is duplicated with another module in the "
                                 "project");
    // The symbol stays registered; what changes the result is that the project now knows Events as
    // a user module.
    project.userModules.insert("Events");
    name->checkIt_Ex();
    EXPECT_FALSE(name->hasError());
}

TEST_F(EvntItemTest, DefinitionHintsAndDeclaration) {
    TRecordingBean bean(&env.Status());
    auto list = std::make_unique<TEvntItem>(&bean.Events());
    TEvntItem& event = *list;
    // Moving the pointer hands over ownership but not the object itself, so the reference taken
    // above stays valid.
    bean.Events().Add(std::move(list));
    int cursor = 0;
    event.loadItem(test::Lines("Name=AfterNewSpeed\nSymbol=AfterNewSpeed\nScope=OVERRIDE\n"),
                   cursor);
    // The definition has no hint of its own. The text is supplied for this event symbol.
    EXPECT_EQ(event.storedHint(), "This event is called when the CPU speed mode is being changed "
                                  "(using CPU methods) - after the change.");
    EXPECT_EQ(event.eventScope(), TMthdEvntScope::meOVERRIDE);

    // The cursor was advanced by the first load and has to start again at the first line of the
    // new text.
    cursor = 0;
    event.loadDeclaration(test::Lines("void #C#(byte %'ModuleName'x);\n;###HINT a&b\n"), cursor);
    // The markers #C# and %'ModuleName' are removed from the displayed declaration, and the HINT
    // line after it becomes the text of the first parameter.
    EXPECT_EQ(event.getDeclarationHint(false), "void (byte x);\r - 1. parameter: a&b");
    // The same content in its HTML form, where the ampersand of the hint has to be escaped.
    EXPECT_EQ(event.getDeclarationHint(true),
              "<TT>void (byte x);</TT><UL><BR/><LI>1. parameter: a&amp;b</LI></UL>");
}

TEST_F(EvntItemTest, ImplementationOfAnAncestorTakesTheDescendantsName) {
    TRecordingBean anc(&env.Status(), "Anc");
    TRecordingBean desc(&env.Status(), "Desc");
    TEvntItem* const event = AddEvent(anc, "OnEnd", "Anc_OnEnd");
    TEvntItem* const descendant = AddEvent(desc, "OnEnd", "Desc_OnEnd");
    // The handler name appears three times: as code, in a comment and inside a string literal.
    event->getImplementation(0) = {"Anc_OnEnd(); /* Anc_OnEnd */ s = \"Anc_OnEnd\";"};
    event->linkDescendant(&desc, TMthdEvntScope::meOVERRIDE);
    TLines out;
    descendant->copyImplementation(0, &out);
    // The name is replaced in the code and in the comment, but the string literal stays as it was
    // written. The text comes from the ancestor although the copy is asked of the descendant.
    EXPECT_EQ(out, (TLines{"Desc_OnEnd(); /* Desc_OnEnd */ s = \"Anc_OnEnd\";"}));
}

TEST_F(EvntItemTest, InitCodeIdIsExpandedWithTheBeanSymbols) {
    TSymbolList symbols;
    env.Status().MacroProcessor->SetPrgDefines(&symbols);
    env.Status().MacroProcessor->Define("DeviceName", "Tmr1");
    TRecordingBean bean(&env.Status());
    auto created = std::make_unique<TInitCodeItem>(&bean.Props());
    TInitCodeItem& item = *created;
    bean.Props().Add(std::move(created));
    int cursor = 0;
    item.loadItem(test::Lines("Name=Init\nSymbol=Init\nCodeId=Init_%DeviceName\n"), cursor);
    // Init_%DeviceName becomes Init_Tmr1, because DeviceName was defined as Tmr1 above.
    EXPECT_EQ(item.getExpandedCodeId(), "Init_Tmr1");
    // Expanding asks the bean to define its symbols, which the recording bean notes as its latest
    // call.
    EXPECT_EQ(bean.calls.back(), "DefineSymbols");

    cursor = 0;
    item.loadItem(test::Lines("Name=Init\nSymbol=Init\nCodeId=Plain\n"), cursor);
    EXPECT_EQ(item.getExpandedCodeId(), "Plain");
    EXPECT_EQ(item.statusSign(), 12);
    item.setTypeSpecName("typeMethod");
    // Always changes the sign from 12 to 13, so a forced item can be told from a selectable one.
    item.applySelection(TSelection::Always);
    EXPECT_EQ(item.statusSign(), 13);
}

// An event priority as the hardware items give it: a level of its own beside its text.
class TPriorityDouble final : public TVrntItem, public IEventPriorityItem {
public:
    using TVrntItem::TVrntItem;
    [[nodiscard]] bool IsMainPriority() const override { return main; }
    [[nodiscard]] std::string PrioritySymbolValue() const override { return "6"; }
    // Set by the test to switch between the two kinds of priority that a reset distinguishes.
    bool main = false;
};

TEST_F(EvntItemTest, ThePriorityChildGivesItsLevelAndIsReset) {
    TSymbolList symbols;
    env.Status().MacroProcessor->SetPrgDefines(&symbols);
    TRecordingBean bean(&env.Status());
    TEvntItem* const event = AddEvent(bean, "OnEnd", "Tmr_OnEnd");
    auto made = std::make_unique<TPriorityDouble>(&event->children());
    TPriorityDouble& priority = *made;
    priority.setSymbol("Priority");
    event->children().Add(std::move(made));
    priority.setText("high priority");
    event->makeDefines();
    // The symbol is the event's own with Prior added. Its value is the level that the item
    // reports, 6, and not its text; getPriority() returns the text.
    EXPECT_EQ(env.Status().MacroProcessor->SymbolValue("OnEndPrior"), "6");
    EXPECT_EQ(event->getPriority(), "high priority");

    // The reset text depends on IsMainPriority(): "interrupts disabled" while it is false and
    // "same as interrupt" once it is true.
    event->resetPriority();
    EXPECT_EQ(priority.getText(), "interrupts disabled");
    priority.main = true;
    event->resetPriority();
    EXPECT_EQ(priority.getText(), "same as interrupt");
}

} // namespace
} // namespace ds
