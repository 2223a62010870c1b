/*
 * Tests two ways in which one bean refers to another: an owner has a lamp of its own through an
 * inheritance item, while a user names a shared lamp in a link item. The fixture writes the bean
 * definitions and the interface "Lit" as text, and a recording project supplies beans and logs
 * calls. The tests then change selections, names, symbols or the enabled state on one side and
 * check what reaches the other side or the log.
 */
#include "project/bean.h"

#include "project/evnt_item.h"
#include "project/inhr_item.h"
#include "project/interface_registry.h"
#include "project/mthd_item.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/recording_bean_project.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ds {
namespace {

// A lamp with the methods Notify and Blink; the interface "Lit" lets the owner decide Notify
// (mode 4) and share Blink's selection (mode 6).
constexpr const char* LampBean = "[Lamp]\n[Properties]\nPropertyCount=1\n"
                                 "[Property]\nType=TCompNameItem\nName=N\nSymbol=DeviceName\n"
                                 "DefaultValue=Lamp\n[EndOfProperty]\n"
                                 "[Methods]\nMethodCount=2\n"
                                 "[Method]\nType=TMthdItem\nName=Notify\nSymbol=Notify\n"
                                 "TypeSpec=typeMethod\nDefaultValue=yes\n"
                                 "[Method]\nType=TMthdItem\nName=Blink\nSymbol=Blink\n"
                                 "TypeSpec=typeMethod\nDefaultValue=yes\n"
                                 "[EndOfMethod]\n[_end_]\n";

constexpr const char* LitInterface = "[Lit]\nDescription=Shows a state\n[Methods]\n"
                                     "[Method]\nName=Notify\nMode=meiAsOwnr_!Exist\n"
                                     "Scope=PRIVATE\n"
                                     "[Method]\nName=Blink\nMode=mei?SameAsOwner\nScope=PRIVATE\n"
                                     "[EndOfMethod]\n[Registration]\nTemplateCount=1\n"
                                     "Template=Lamp\n[_end_]\n";

// An owner of the type with the item (an inheritance or a link item of "Lit") and the two
// methods of the interface.
std::string OwnerBean(std::string_view type, std::string_view item) {
    // Starts at one for the name property written below; each "[Property]" header in the item text
    // adds one, so PropertyCount matches the definition. The fixture's "Own" passes two headers
    // and gets 3.
    int count = 1;
    for (std::size_t at = item.find("[Property]"); at != std::string_view::npos;
         at = item.find("[Property]", at + 1)) {
        ++count;
    }
    return "[" + std::string(type) + "]\n[Properties]\nPropertyCount=" + std::to_string(count) +
           "\n"
           "[Property]\nType=TCompNameItem\nName=N\nSymbol=DeviceName\nDefaultValue=" +
           std::string(type) + "\n" + std::string(item) +
           "[EndOfProperty]\n"
           "[Methods]\nMethodCount=2\n"
           "[Method]\nType=TMthdItem\nName=Notify\nSymbol=Notify\nTypeSpec=typeMethod\n"
           "DefaultValue=yes\n"
           "[Method]\nType=TMthdItem\nName=Blink\nSymbol=Blink\nTypeSpec=typeMethod\n"
           "DefaultValue=yes\n"
           "[EndOfMethod]\n[Events]\nEventCount=0\n[EndOfEvent]\n[_end_]\n";
}

class BeanLinksTest : public ::testing::Test {
protected:
    BeanLinksTest() {
        // Registered interfaces are not members of the fixture, so they are cleared here and again
        // in the destructor to keep one test's interfaces out of the next.
        ClearInterfaces();
        RegisterBeanItemClasses();
        RegisterInheritanceItemClasses();
        test::AddEnumSpec("typeMethod", {"yes", "no"});
        catalogue.beans = {"Own", "Lamp", "User"};
        project.beanTypes["Lamp"] = {};
        // Beans requested from the project are real TBean objects that report to the same status
        // as those the tests create directly. The lambda holds this, so it must not be called
        // after the fixture is gone.
        project.beanFactory = [this](const std::string& type) -> std::unique_ptr<TComp> {
            return TBean::Create(type, &env.Status());
        };
        Install("Lamp", LampBean);
        roots.WriteInstalled("Beans/Lit.int", LitInterface);
        Install("Own", OwnerBean("Own", "[Property]\nType=TInhrItem\nName=Lamp\nSymbol=Lamp\n"
                                        "TypeSpec=Lit\nDefaultValue=Lamp\n"
                                        "[Property]\nType=TInitCodeItem\nName=Init\n"
                                        "Symbol=Init\nDefaultValue=yes\n"
                                        "CodeId=%'DeviceName'_Init\n"));
        Install("User", OwnerBean("User", "[Property]\nType=TInhrLinkItem\nName=Shared\n"
                                          "Symbol=Shared\nTypeSpec=Lit\n"));
    }
    ~BeanLinksTest() override { ClearInterfaces(); }

    // The type names both the folder and the file, so "Lamp" goes to "Beans/Lamp/Lamp.bean". A
    // test that needs another definition installs it before it creates the bean.
    void Install(std::string_view type, std::string_view text) const {
        roots.WriteInstalled("Beans/" + std::string(type) + "/" + std::string(type) + ".bean",
                             text);
    }

    // The result is null when the symbol is missing or is no TMthdItem. The tests dereference it
    // unchecked, so they may ask only for methods their definitions contain.
    static TMthdItem* Method(const TBean& bean, std::string_view symbol) {
        return dynamic_cast<TMthdItem*>(bean.MethodList()->FindBySymbol(symbol));
    }

    // The optional value the method keeps for the descendant.
    static bool OptionalValue(const TMthdItem& method, const TComp& descendant) {
        // A negative index means that the method has no entry for the descendant. EXPECT_GE
        // records the failure but goes on, so the return tests the index again before using it.
        const int entry = FindDescendantEntry(method.descendants(), &descendant);
        EXPECT_GE(entry, 0);
        return entry >= 0 && method.descendants()[static_cast<std::size_t>(entry)].Value;
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    test::TRecordingBeanProject project;
    test::TRecordingResponder responder;
};

// Each round sets selections first and then runs CheckInheritedInterface. Notify is read from the
// value the lamp keeps for the owner, Blink mainly from the owner's own selection. The rounds
// build on each other: the owner's Blink enters the second as Always and the third as Yes, so
// their order matters.
TEST_F(BeanLinksTest, OwnerPassesItsSelectionsToTheInheritedBean) {
    const auto owner = TBean::Create("Own", &env.Status());
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->InheritedBeans().size(), 1U);
    TBean& lamp = *owner->InheritedBeans().front();

    Method(*owner, "Notify")->setSelected(TSelection::Never);
    Method(lamp, "Blink")->setSelected(TSelection::Always);
    owner->CheckInheritedInterface();
    EXPECT_FALSE(OptionalValue(*Method(lamp, "Notify"), *owner));
    // The lamp's locked selection wins over the owner's free one.
    EXPECT_EQ(Method(*owner, "Blink")->getSelected(), TSelection::Always);
    EXPECT_TRUE(OptionalValue(*Method(lamp, "Blink"), *owner));

    Method(*owner, "Notify")->setSelected(TSelection::Yes);
    Method(lamp, "Blink")->setSelected(TSelection::Yes);
    owner->CheckInheritedInterface();
    EXPECT_TRUE(OptionalValue(*Method(lamp, "Notify"), *owner));
    // Now the owner's lock is taken over by the lamp's free selection.
    EXPECT_EQ(Method(*owner, "Blink")->getSelected(), TSelection::Yes);

    // A method the lamp does not generate is never generated by the owner either.
    Method(lamp, "Blink")->setSelected(TSelection::No);
    owner->CheckInheritedInterface();
    EXPECT_EQ(Method(*owner, "Blink")->getSelected(), TSelection::Never);
    // None of the three rounds may report anything, as both methods exist on both sides.
    EXPECT_TRUE(responder.texts.empty()) << test::Joined(responder.texts);
}

TEST_F(BeanLinksTest, MissingSameAsOwnerMethodIsReported) {
    std::string text = OwnerBean("Own", "[Property]\nType=TInhrItem\nName=Lamp\nSymbol=Lamp\n"
                                        "TypeSpec=Lit\nDefaultValue=Lamp\n");
    // Blink is the last method, so its block reaches up to "[EndOfMethod]". The 13 characters
    // replaced below are the whole of "MethodCount=2", which keeps the count in step with the one
    // method left.
    const std::size_t from = text.find("[Method]\nType=TMthdItem\nName=Blink");
    text.erase(from, text.find("[EndOfMethod]") - from);
    text.replace(text.find("MethodCount=2"), 13, "MethodCount=1");
    Install("Own", text);
    const auto owner = TBean::Create("Own", &env.Status());
    ASSERT_NE(owner, nullptr);
    // Drops whatever creation reported, so the message found below must come from the check
    // itself.
    responder.texts.clear();
    owner->CheckInheritedInterface();
    ASSERT_FALSE(responder.texts.empty());
    EXPECT_EQ(responder.texts.back(),
              "Internal error: Method: Blinkof bean Lamp not found in owner bean Own(but should "
              "be Same_as_owner). The bean will not work correctly.");
}

TEST_F(BeanLinksTest, LinkedBeansAreWalkedAndFoundById) {
    const auto owner = TBean::Create("Own", &env.Status());
    ASSERT_NE(owner, nullptr);
    TBean* const lamp = owner->InheritedBeans().front();
    // Both ways of walking, by index and by predecessor, end with null after the single lamp. The
    // search by id covers the owner itself as well as its lamp.
    EXPECT_EQ(owner->CountLinkedBeans(), 1);
    EXPECT_EQ(owner->GetLinkedBean(0), lamp);
    EXPECT_EQ(owner->GetLinkedBean(1), nullptr);
    EXPECT_EQ(owner->NextLinkedComp(nullptr), lamp);
    EXPECT_EQ(owner->NextLinkedComp(lamp), nullptr);
    EXPECT_EQ(owner->FindById(lamp->GetId()), lamp);
    EXPECT_EQ(owner->FindById(owner->GetId()), owner.get());
    EXPECT_EQ(owner->FindById(-5), nullptr);
    // Defining the owner's symbols defines the lamp's too. The flag of InvalidateSymbols decides
    // whether the lamp is reached: false leaves its symbols valid, true does not.
    owner->DefineSymbols(true);
    ASSERT_TRUE(lamp->SymbolsValid());
    owner->InvalidateSymbols(false);
    EXPECT_TRUE(lamp->SymbolsValid());
    owner->InvalidateSymbols(true);
    EXPECT_FALSE(lamp->SymbolsValid());
}

// Enabling the owner checks its inherited beans, but not while the project is read.
TEST_F(BeanLinksTest, EnablingChecksTheInheritedBeansUnlessTheProjectIsRead) {
    roots.WriteInstalled("Beans/Lamp/Lamp.chg", "\n");
    for (const bool loading : {false, true}) {
        SCOPED_TRACE(loading);
        const auto owner = TBean::Create("Own", &env.Status());
        ASSERT_NE(owner, nullptr);
        const std::string checked =
            "RemoveDependencies " + owner->InheritedBeans().front()->GetDeviceName();
        // Creating the owner may already have logged calls; only those made by SetEnabled may
        // count.
        project.calls.clear();
        project.loading = loading;
        owner->SetEnabled(true);
        project.loading = false;
        // rfind with position 0 matches only at the start of a call, so text after the device name
        // does not matter.
        const auto runs = std::count_if(
            project.calls.begin(), project.calls.end(),
            [&checked](const std::string& call) { return call.rfind(checked, 0) == 0; });
        EXPECT_EQ(runs > 0, !loading) << test::Joined(project.calls);
    }
}

TEST_F(BeanLinksTest, LinkItemsFollowARenamedSharedBean) {
    const auto lamp = TBean::Create("Lamp", &env.Status());
    const auto user = TBean::Create("User", &env.Status());
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(user, nullptr);
    // The project holds plain pointers to beans owned by this test, and the link is resolved
    // through this list. It is emptied at the end because the fixture outlives both beans.
    project.beans = {lamp.get(), user.get()};
    auto* const link = dynamic_cast<TInhrLinkItem*>(user->FindItem("Shared"));
    ASSERT_NE(link, nullptr);
    link->setText(lamp->GetDeviceName());
    ASSERT_EQ(link->findLinkedBean(), lamp.get());

    // The old name has to be saved before the rename, because RenameLinkedBean is given both
    // names.
    const std::string oldName = lamp->GetDeviceName();
    ASSERT_TRUE(lamp->SetDeviceName("Beacon"));
    // The symbols are made valid first, so that finding them invalid below shows the effect of the
    // rename.
    user->DefineSymbols(true);
    user->RenameLinkedBean(lamp.get(), oldName, "Beacon");
    EXPECT_EQ(link->getText(), "Beacon");
    EXPECT_EQ(link->findLinkedBean(), lamp.get());
    EXPECT_FALSE(user->SymbolsValid());

    // While the project is read nothing follows.
    project.loading = true;
    user->RenameLinkedBean(lamp.get(), "Beacon", "Other");
    project.loading = false;
    EXPECT_EQ(link->getText(), "Beacon");
    project.beans.clear();
}

// A template of the user reads the shared bean's symbols through the link item: they are made
// current with the user's own, also after the shared bean changed.
TEST_F(BeanLinksTest, SharedBeanSymbolsAreMadeCurrentWithTheUsersOwn) {
    const auto lamp = TBean::Create("Lamp", &env.Status());
    const auto user = TBean::Create("User", &env.Status());
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(user, nullptr);
    project.beans = {lamp.get(), user.get()};
    auto* const link = dynamic_cast<TInhrLinkItem*>(user->FindItem("Shared"));
    ASSERT_NE(link, nullptr);
    link->setText(lamp->GetDeviceName());
    ASSERT_EQ(link->findLinkedBean(), lamp.get());
    // The lamp starts with invalid symbols, so the check below can pass only if defining the
    // user's symbols reaches it through the link.
    lamp->InvalidateSymbols(false);

    user->DefineSymbols(true);
    EXPECT_TRUE(lamp->SymbolsValid());
    EXPECT_TRUE(user->SymbolsValid());
    project.beans.clear();
}

TEST_F(BeanLinksTest, GenerationInfoKeepsCodeIdsAndASectionPerInheritedBean) {
    const auto owner = TBean::Create("Own", &env.Status());
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->InitCodeItems().size(), 1U);
    auto* const init = dynamic_cast<TInitCodeItem*>(owner->InitCodeItems().front());
    ASSERT_NE(init, nullptr);
    TBean* const lamp = owner->InheritedBeans().front();
    owner->SetGenerated(true);
    TLines info;
    owner->SaveGenerationInfo(info);
    // The section of an inherited bean is headed by its component number in brackets: number 7
    // would give "[7]".
    const std::string section = "[" + std::to_string(lamp->CompNumb()) + "]";
    // The definition has "%'DeviceName'_Init" as the code id; with the device name "Own" it is
    // recorded as "Own_Init".
    EXPECT_NE(std::find(info.begin(), info.end(), "Init=Own_Init"), info.end())
        << test::Joined(info);
    EXPECT_NE(std::find(info.begin(), info.end(), section), info.end()) << test::Joined(info);

    // The definition keeps its symbols; the record holds what was generated.
    init->setGeneratedCodeId("Other");
    int cursor = 0;
    EXPECT_FALSE(owner->LoadGenerationInfo(info, cursor));
    EXPECT_EQ(init->generatedCodeId(), "Own_Init");
    EXPECT_EQ(init->codeId(), "%'DeviceName'_Init");

    // An inherited bean without its record counts as changed.
    info.erase(std::find(info.begin(), info.end(), section), info.end());
    // The cursor is passed by reference and the first load may have moved it, so the second starts
    // again from the first line.
    cursor = 0;
    EXPECT_TRUE(owner->LoadGenerationInfo(info, cursor));
}

TEST_F(BeanLinksTest, LinkItemsWithoutBeanAskForOne) {
    const auto user = TBean::Create("User", &env.Status());
    ASSERT_NE(user, nullptr);
    // Calls logged during creation are dropped, so the count below covers only the request that
    // follows.
    project.calls.clear();
    user->ChooseMissingSharedBeans();
    // A bean created for the link is asked for its own shared beans in turn.
    EXPECT_EQ(std::count(project.calls.begin(), project.calls.end(), "ChooseSharedBean further"),
              1);
}

} // namespace
} // namespace ds
