/*
 * Exercises an item that creates and holds a bean from a template an interface registers, and a
 * link item that points at a bean existing elsewhere in the project. The tests write interface and
 * template files under temporary roots, describe the same types in the recording project, attach
 * an item to an owner bean and set its text. They then look at the resulting bean, at the ancestor
 * pointers of the owner's overriding methods and events, and at the messages the responder
 * collected. Interfaces live in a registry shared by the whole process, so the fixture empties it
 * before and after a test.
 */
#include "project/inhr_item.h"

#include "project/evnt_item.h"
#include "project/interface_registry.h"
#include "project/mthd_item.h"

#include "items/i_inspector_box.h"
#include "items/item_level.h"
#include "items/items_test_support.h"
#include "support/recording_bean.h"
#include "support/recording_bean_project.h"
#include "support/recording_item_owner.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ds {
namespace {

using test::TRecordingBean;

// Joins the pieces in the order interface files use: name section, methods, optional events,
// registration. The templates argument must consist of whole lines ending in a newline, such as
// "TemplateCount=1\nTemplate=TimerBean\n", because the closing marker is appended right behind it.
std::string InterfaceFile(std::string_view name, std::string_view methodMode,
                          std::string_view templates, bool withEvent = false) {
    std::string text = "[" + std::string(name) + "]\nDescription=Timer service\n[Methods]\n";
    text += "[Method]\nName=Enable\nMode=" + std::string(methodMode) + "\nScope=PRIVATE\n";
    text += "[EndOfMethod]\n";
    // The event's mode is fixed to one that tolerates a missing event, so methodMode alone decides
    // whether a template is refused.
    if (withEvent) {
        text += "[Events]\n[Event]\nType=TEvntItem\nName=OnEnd\nMode=meiAlwReq_?Exist\n"
                "[EndOfEvent]\n";
    }
    return text + "[Registration]\n" + std::string(templates) + "[_end_]\n";
}

// Holds an owner bean and a project whose factory builds beans on demand. Member order matters:
// owner is initialised from env.Status(), so env has to come first, and reverse destruction frees
// owner with its items before the project and env they were used with.
class InhrItemTest : public ::testing::Test {
protected:
    InhrItemTest() {
        // Interfaces registered by an earlier test in the same process would otherwise still be
        // found under the same name.
        ClearInterfaces();
        test::AddEnumSpec("typeMethod", {"yes", "no"});
        // TimerBean is made known twice, as a bean file on disk and as a type in the project; the
        // template names that lack such backing are left out of the lists offered below.
        roots.WriteInstalled("Beans/TimerBean/TimerBean.bean", "[TimerBean]\n");
        project.beanTypes["TimerBean"] = {};
        // The lambda reads withMethod at the moment a bean is created, not when the factory is
        // installed. A test can therefore flip the flag between two setText calls and get first a
        // bean with "Enable" and "OnEnd", then one without them.
        project.beanFactory = [this](const std::string& type) -> std::unique_ptr<TComp> {
            auto bean = std::make_unique<TRecordingBean>(&env.Status(), "$_Inhr");
            bean->SetTypeName(type);
            if (withMethod) {
                AddMethod(*bean, TMthdEvntScope::mePRIVATE);
                AddEvent(*bean, TMthdEvntScope::mePRIVATE);
            }
            return bean;
        };
        owner.SetTypeName("Owner");
    }
    ~InhrItemTest() override { ClearInterfaces(); }

    // The reference is taken before the pointer is moved into the bean's list, and it stays usable
    // only as long as that list keeps the method. Tests pass mePRIVATE for a bean that provides
    // the method and meOVERRIDE for the owner that overrides it.
    static TMthdItem& AddMethod(TRecordingBean& bean, TMthdEvntScope scope) {
        auto method = std::make_unique<TMthdItem>(&bean.Methods());
        method->setSymbol("Enable");
        method->setItemName("Enable");
        method->setMethodScope(scope);
        method->setValue(true);
        TMthdItem& raw = *method;
        bean.Methods().Add(std::move(method));
        return raw;
    }
    // Counterpart of AddMethod for the Events list, with the same lifetime rule for the returned
    // reference.
    static TEvntItem& AddEvent(TRecordingBean& bean, TMthdEvntScope scope) {
        auto event = std::make_unique<TEvntItem>(&bean.Events());
        event->setSymbol("OnEnd");
        event->setItemName("OnEnd");
        event->setEventScope(scope);
        event->setValue(true);
        TEvntItem& raw = *event;
        bean.Events().Add(std::move(event));
        return raw;
    }
    // An interface whose method "Enable" and event "OnEnd" the owner overrides.
    static std::string OverrideInterface(std::string_view name, std::string_view mode,
                                         std::string_view templates) {
        // One mode serves both entries, so a required mode demands the event as well as the
        // method. The names match those AddMethod and AddEvent give, which is how the owner's
        // overriding items find their ancestors in the other bean.
        return "[" + std::string(name) +
               "]\n[Methods]\n[Method]\nName=Enable\nMode=" + std::string(mode) +
               "\nScope=OVERRIDE\n[EndOfMethod]\n[Events]\n[Event]\n" +
               "Type=TEvntItem\nName=OnEnd\nMode=" + std::string(mode) +
               "\nScope=OVERRIDE\n[EndOfEvent]\n[Registration]\n" + std::string(templates) +
               "[_end_]\n";
    }

    // The interface "Tmr" registering Ta, Tb (for another CPU, so left out of its list) and
    // TimerBean.
    void InstallTemplatesWithOneForAnotherCpu() {
        // Registered positions are Ta 0, Tb 1 and TimerBean 2. With Tb left out, the offered
        // positions are Ta 0 and TimerBean 1, so a test can tell which of the two numberings a
        // method uses.
        roots.WriteInstalled("Beans/Tmr.int",
                             InterfaceFile("Tmr", "meiAlwReq_?Exist",
                                           "TemplateCount=3\nTemplate=Ta\nTemplate=Tb\n"
                                           "Template=TimerBean\n"));
        roots.WriteInstalled("Templts/Ta.dev", "[_TEMPLATE_]\n[TimerBean]\n");
        roots.WriteInstalled("Templts/Tb.dev", "[_TEMPLATE_]\n[TimerBean]\n");
        project.templates["Ta"] = {"TimerBean", ""};
        // The second field is what separates Tb from Ta: it names a CPU, while the empty one of Ta
        // sets no restriction.
        project.templates["Tb"] = {"TimerBean", "MCU2"};
    }

    // Hands the item to the owner's list before naming the interface, and returns a reference that
    // is valid until Props().Clear(). An interface that cannot be loaded does not stop this
    // helper; the item then has an empty type spec name.
    TInhrItem& AddInhrItem(std::string_view interfaceName) {
        auto item = std::make_unique<TInhrItem>(&owner.Props());
        item->setSymbol("Timer");
        TInhrItem& raw = *item;
        owner.Props().Add(std::move(item));
        raw.setTypeSpecName(interfaceName);
        return raw;
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TRecordingBeanProject project;
    test::TRecordingItemOwner itemOwner;
    test::TRecordingResponder responder;
    TRecordingBean owner{&env.Status(), "Owner1"};
    // Decides whether beans made by the factory carry "Enable" and "OnEnd"; beans that already
    // exist are not affected.
    bool withMethod = true;
};

// Combines the interface's mode with the presence of the method in the new bean. A mode ending in
// "!Exist" needs the method, so the first row loses its bean, while "?Exist" lets the second row
// keep a bean without it.
TEST_F(InhrItemTest, TemplateMustOfferTheMethodsTheInterfaceRequires) {
    struct TRow {
        const char* name;
        std::string mode;
        bool withMethod;
        bool created;
        // Compared only when the bean was created with its method: 1 for the meiAlwReq mode, 2 for
        // the meiOptReq mode. The zeros in the first two rows are placeholders.
        int requirement;
    };
    const TRow rows[] = {
        {"optional_required_missing_drops_the_bean", "meiOptReq_!Exist", false, false, 0},
        {"always_may_be_missing", "meiAlwReq_?Exist", false, true, 0},
        {"always_required_present", "meiAlwReq_!Exist", true, true, 1},
        {"optional_required_present", "meiOptReq_!Exist", true, true, 2},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Tmr.int is rewritten for each row. An interface already in the registry is read again
        // only if the file's age differs, so without this call a quick rewrite could leave the
        // previous row's mode in force.
        ClearInterfaces();
        FreeTypeSpecs();
        // Freeing the type specs also removes the enum spec added by the fixture's constructor, so
        // it is put back before any method is built.
        test::AddEnumSpec("typeMethod", {"yes", "no"});
        responder.texts.clear();
        responder.kinds.clear();
        withMethod = row.withMethod;
        roots.WriteInstalled(
            "Beans/Tmr.int",
            InterfaceFile("Tmr", row.mode, "TemplateCount=1\nTemplate=TimerBean\n"));
        TInhrItem& item = AddInhrItem("Tmr");
        ASSERT_EQ(item.typeSpecName(), "Tmr");
        // Setting the text does the whole job at once: the bean is created, compared with the
        // interface, and either kept or dropped with a message.
        item.setText("TimerBean");
        EXPECT_EQ(item.inheritedBean() != nullptr, row.created);
        if (!row.created) {
            ASSERT_EQ(responder.texts.size(), 1U);
            EXPECT_EQ(responder.texts[0],
                      "Internal error: Bean template TimerBean [TimerBean] does not support the "
                      "interface (Tmr). "
                      "Method \"Enable\" not found.");
            EXPECT_EQ(responder.kinds[0], TMsgKind::InternalError);
            // Refusal also undoes the selection; the item does not go on naming a template it has
            // no bean for.
            EXPECT_EQ(item.index(), -1);
        } else {
            EXPECT_TRUE(responder.texts.empty());
            EXPECT_TRUE(item.inheritedBean()->KindFlag());
            // The bean points back to the item that holds it, so the link can be followed in both
            // directions.
            EXPECT_EQ(item.inheritedBean()->InheritItem(), &item);
            // The value shown is the device name of the created bean, not the template name that
            // was set.
            EXPECT_EQ(item.getTextValue(), item.inheritedBean()->GetDeviceName());
        }
        if (row.withMethod && row.created) {
            auto* method = dynamic_cast<TMthdItem*>(FindBeanMethod(item.inheritedBean(), "Enable"));
            ASSERT_NE(method, nullptr);
            EXPECT_EQ(method->interfaceRequirement(), row.requirement);
        }
        // Removes the item before the next row frees the type specs it was set up with.
        owner.Props().Clear();
    }
}

// The interface's methods are examined from the last one in the file: the refusal names the
// last missing one, whatever the alphabet says.
TEST_F(InhrItemTest, MissingMethodsAreExaminedFromTheLastOfTheFile) {
    // Has to be set before setText, since that call runs the factory.
    withMethod = false;
    roots.WriteInstalled("Beans/Tmr.int",
                         "[Tmr]\n[Methods]\n[Method]\nName=Zeta\nMode=meiOptReq_!Exist\n"
                         "[Method]\nName=Alpha\nMode=meiOptReq_!Exist\n[EndOfMethod]\n"
                         "[Registration]\nTemplateCount=1\nTemplate=TimerBean\n[_end_]\n");
    TInhrItem& item = AddInhrItem("Tmr");
    item.setText("TimerBean");
    EXPECT_EQ(item.inheritedBean(), nullptr);
    // Both methods are missing, yet there is one message, so the search stops at the first gap it
    // meets. Alpha is last in the file but first in the alphabet: a search from the front, or one
    // in reverse alphabetical order, would have named Zeta.
    EXPECT_EQ(responder.texts, std::vector<std::string>{
                                   "Internal error: Bean template TimerBean [TimerBean] does not "
                                   "support the interface (Tmr). Method \"Alpha\" not found."});
    owner.Props().Clear();
}

// The owner's overriding items point into the inherited bean, and choosing another template frees
// that bean. The pointers have to be reset during the change, or a later setValue on the owner's
// items would reach into freed memory.
TEST_F(InhrItemTest, AncestorFreedWithTheInheritedBeanIsForgotten) {
    roots.WriteInstalled("Beans/Plain/Plain.bean", "[Plain]\n");
    project.beanTypes["Plain"] = {};
    // The "?Exist" mode is needed here: it lets Plain be accepted although it has neither the
    // method nor the event. With a required mode the second setText would end in a refusal instead
    // of a replacement.
    roots.WriteInstalled("Beans/Tmr.int", OverrideInterface("Tmr", "meiAlwReq_?Exist",
                                                            "TemplateCount=2\nTemplate=TimerBean\n"
                                                            "Template=Plain\n"));
    TMthdItem& method = AddMethod(owner, TMthdEvntScope::meOVERRIDE);
    TEvntItem& event = AddEvent(owner, TMthdEvntScope::meOVERRIDE);
    TInhrItem& item = AddInhrItem("Tmr");
    item.setText("TimerBean");
    ASSERT_NE(item.inheritedBean(), nullptr);
    EXPECT_EQ(method.ancestorItem(), FindBeanMethod(item.inheritedBean(), "Enable"));
    EXPECT_EQ(event.ancestorItem(), FindBeanEvent(item.inheritedBean(), "OnEnd"));

    // The template without the method and event replaces the bean that had them.
    withMethod = false;
    item.setText("Plain");
    ASSERT_NE(item.inheritedBean(), nullptr);
    EXPECT_EQ(method.ancestorItem(), nullptr);
    EXPECT_EQ(event.ancestorItem(), nullptr);
    // Changing the values after the swap proves that the owner's items work alone, without the
    // ancestor they used to have.
    method.setValue(false);
    event.setValue(false);
    EXPECT_FALSE(method.isTrue());
    owner.Props().Clear();
}

// A link item does not own the bean it names, so the connection can end in two ways: the link is
// emptied while the bean lives on, or the bean is destroyed while the link still names it. Both
// have to clear the ancestor pointers of the owner's method and event.
TEST_F(InhrItemTest, SharedBeanLeftOrDeletedIsNoLongerAnAncestor) {
    roots.WriteInstalled("Beans/Tmr.int",
                         OverrideInterface("Tmr", "meiOptReq_!Exist", "TemplateCount=0\n"));
    TMthdItem& method = AddMethod(owner, TMthdEvntScope::meOVERRIDE);
    TEvntItem& event = AddEvent(owner, TMthdEvntScope::meOVERRIDE);
    auto shared = std::make_unique<TRecordingBean>(&env.Status(), "Shared1");
    TMthdItem& sharedMethod = AddMethod(*shared, TMthdEvntScope::mePRIVATE);
    TEvntItem& sharedEvent = AddEvent(*shared, TMthdEvntScope::mePRIVATE);
    owner.dependsOn.insert(shared.get());
    // The link finds its target by name among these beans, so the shared bean must be listed
    // before "Shared1" is set.
    project.beans = {shared.get()};
    auto created = std::make_unique<TInhrLinkItem>(&owner.Props());
    TInhrLinkItem& link = *created;
    owner.Props().Add(std::move(created));
    link.setTypeSpecName("Tmr");

    link.setText("Shared1");
    EXPECT_EQ(method.ancestorItem(), &sharedMethod);
    EXPECT_EQ(event.ancestorItem(), &sharedEvent);
    // The link leaves the bean: the owner's next change does not enter it there again.
    link.setText("");
    EXPECT_EQ(method.ancestorItem(), nullptr);
    EXPECT_EQ(event.ancestorItem(), nullptr);
    method.setValue(false);
    event.setValue(false);
    // A shared method keeps a mode per using bean. ModeUndefined after the owner's change means
    // that the owner's entry was withdrawn with the link and that setValue did not put it back.
    EXPECT_EQ(sharedMethod.getModeForBean(&owner), ModeUndefined);
    EXPECT_EQ(sharedEvent.getModeForBean(&owner), ModeUndefined);
    EXPECT_NE(sharedMethod.getSelected(), TSelection::Always);

    // Linked again, then the shared bean is deleted from the project.
    link.setText("Shared1");
    EXPECT_EQ(method.ancestorItem(), &sharedMethod);
    // The project's raw pointer goes first, so that nothing can look up the bean by name while it
    // is being destroyed.
    project.beans.clear();
    shared.reset();
    EXPECT_EQ(method.ancestorItem(), nullptr);
    EXPECT_EQ(event.ancestorItem(), nullptr);
    // The link's text was not emptied this time; the destruction of the bean alone must have
    // detached the owner's items for these calls to work.
    method.setValue(true);
    event.setValue(true);
    owner.Props().Clear();
}

// The project offers the owner as a candidate for its own link. If it were accepted, the owner's
// "Enable" would become its own ancestor and descendant, so the link is refused with the text
// emptied, one beep and one message.
TEST_F(InhrItemTest, LinkItemRefusesItsOwnBean) {
    roots.WriteInstalled("Beans/Tmr.int",
                         OverrideInterface("Tmr", "meiOptReq_!Exist", "TemplateCount=0\n"));
    TMthdItem& method = AddMethod(owner, TMthdEvntScope::meOVERRIDE);
    project.beans = {&owner};
    project.beansForInterface = {"Owner1"};
    auto created = std::make_unique<TInhrLinkItem>(&owner.Props());
    TInhrLinkItem& link = *created;
    owner.Props().Add(std::move(created));
    link.setTypeSpecName("Tmr");
    // The beep counter is shared between tests, so the test compares with a starting value instead
    // of an absolute number.
    const int beeps = test::BeepCount();
    link.setText("Owner1");
    EXPECT_EQ(link.getText(), "");
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    EXPECT_EQ(responder.texts, std::vector<std::string>{"Bean inherits itself (Owner1)"});
    EXPECT_EQ(link.findLinkedBean(), nullptr);
    EXPECT_EQ(method.ancestorItem(), nullptr);
    // The ancestor relation is recorded at both ends, so both have to be empty after the refusal.
    EXPECT_TRUE(method.descendants().empty());
    // Checks do not report it again.
    link.checkIt_Ex();
    link.checkIt_Ex();
    EXPECT_EQ(responder.texts.size(), 1U);
    owner.Props().Clear();
}

// Four of six registered names drop out, each for a different reason: Tb belongs to another CPU,
// Gone has neither a file nor an entry in the project, the key of Single is already held, and
// Uncatalogued has a file but no project entry. Ta and TimerBean remain, in the order of
// registration.
TEST_F(InhrItemTest, OffersOnlyTemplatesUsableInTheProject) {
    roots.WriteInstalled("Beans/Tmr.int",
                         InterfaceFile("Tmr", "meiAlwReq_?Exist",
                                       "TemplateCount=6\nTemplate=Ta\nTemplate=Tb\n"
                                       "Template=Gone\nTemplate=TimerBean\nTemplate=Single\n"
                                       "Template=Uncatalogued\n"));
    roots.WriteInstalled("Templts/Ta.dev", "[_TEMPLATE_]\n[TimerBean]\n");
    roots.WriteInstalled("Templts/Tb.dev", "[_TEMPLATE_]\n[TimerBean]\n");
    roots.WriteInstalled("Templts/Uncatalogued.dev", "[_TEMPLATE_]\n[TimerBean]\n");
    roots.WriteInstalled("Beans/Single/Single.bean", "[Single]\n");
    project.templates["Ta"] = {"TimerBean", ""};
    project.templates["Tb"] = {"TimerBean", "MCU2"};
    project.beanTypes["Single"] = {"OneOnly", false};
    // Without this held key nothing would set Single apart from TimerBean, which is also a bean
    // type with its own file.
    project.heldKeys.insert("OneOnly");
    TInhrItem& item = AddInhrItem("Tmr");
    EXPECT_EQ(item.getItems().values, (std::vector<std::string>{"Ta", "TimerBean"}));

    // This link is never added to the owner's list, so the local pointer frees it. It filters the
    // templates just as the inheritance item does.
    auto link = std::make_unique<TInhrLinkItem>(&owner.Props());
    link->setTypeSpecName("Tmr");
    EXPECT_EQ(link->getTemplates(), (std::vector<std::string>{"Ta", "TimerBean"}));
}

// Answers a value list with the entry of a given text and keeps what the list was given.
class TTemplatePickBox final : public IInspectorBox {
public:
    void InvalidateItem(const TInspItem&) override {}
    int RowIndexOf(const TInspItem&) const override { return -1; }
    void RebuildRows() override {}
    void Repaint() override {}
    void ClearRows() override {}
    TInspList* ShownList() const override { return nullptr; }
    void ForgetList(const TInspList&) override {}
    // Plays the user's choice: it returns the position of pick among the values shown, or -1 if
    // pick is not there. That position counts the offered entries, not the registered templates,
    // and the caller has to translate it.
    int ShowValuePopup(int, const std::vector<std::uint16_t>&, bool,
                       const std::vector<std::string>*, const std::vector<std::string>& values,
                       int current) override {
        shownCurrent = current;
        const auto at = std::find(values.begin(), values.end(), pick);
        return at == values.end() ? -1 : static_cast<int>(at - values.begin());
    }
    bool ExecuteDateEditor(double&, int, int, double, double) override { return false; }
    [[nodiscard]] std::pair<int, int> ScreenPoint(int x, int y) const override { return {x, y}; }

    std::string pick;
    // Starts at -2 because -1 is the index an item reports without a selection; a list that was
    // never opened can thus be told from one opened with nothing marked.
    int shownCurrent = -2;
};

// The list shows Ta and TimerBean, so the pick returns 1. Taken as a registered position, 1 would
// be Tb; the item must map the shown entry back to its name to end up with TimerBean.
TEST_F(InhrItemTest, TemplatePickedInTheListIsTheOneSet) {
    InstallTemplatesWithOneForAnotherCpu();
    TInhrItem& item = AddInhrItem("Tmr");
    TTemplatePickBox box;
    box.pick = "TimerBean";
    // The result is a set of flags, so the test masks out the one it is interested in.
    EXPECT_NE(item.action(&box, TActionCode::Button1, 0, 0) & TActionResult::ValueChanged, 0);
    EXPECT_EQ(item.getText(), "TimerBean");
    ASSERT_NE(item.inheritedBean(), nullptr);
    EXPECT_EQ(item.inheritedBean()->GetTypeName(), "TimerBean");

    // Opened again, the list marks the entry of the current template.
    EXPECT_EQ(item.action(&box, TActionCode::Button1, 0, 0), TActionResult::Handled);
    // The mark follows the shown numbering too: 1 for TimerBean, although it is registered at
    // position 2.
    EXPECT_EQ(box.shownCurrent, 1);
    owner.Props().Clear();
}

// An item left without a template takes the first usable one that carries no error: entries the
// list leaves out (here Tb, for another CPU) are never taken, and the marks are those of the
// registered templates.
TEST_F(InhrItemTest, AutoconnectTakesAUsableTemplateWithoutAnError) {
    InstallTemplatesWithOneForAnotherCpu();
    struct TRow {
        const char* name;
        std::vector<int> marked; // registered templates with an error
        const char* taken;       // empty: none
    };
    // Marks use registered positions. In the first row Ta (0) is marked and Tb (1) is left out, so
    // TimerBean (2) is taken. In the second, 0 and 2 are marked; Tb carries no error but is still
    // not an option, so nothing is taken.
    const TRow rows[] = {
        {"first_usable_marked", {0}, "TimerBean"},
        {"every_usable_marked", {0, 2}, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        TInhrItem& item = AddInhrItem("Tmr");
        for (const int index : row.marked) {
            item.setValueError(index, "Not for this timer");
        }
        // Records the missing value as the item's error first, which is the state autoconnect is
        // called in here.
        item.checkIt_Ex();
        ASSERT_EQ(item.errorText(), "No value selected");
        // The return value tells whether a template was taken: 1 if so, 0 if the item stays empty.
        EXPECT_EQ(item.autoconnect(0, 1, 0, 0), *row.taken != '\0' ? 1 : 0);
        EXPECT_EQ(item.getText(), row.taken);
        owner.Props().Clear();
    }
}

// Recursion is recognised by type here: the template would create a TimerBean inside a TimerBean.
// The message therefore carries the type name, whereas the link item, which compares actual beans,
// reports the bean name "Owner1".
TEST_F(InhrItemTest, BeanThatInheritsItselfIsRefused) {
    owner.SetTypeName("TimerBean");
    roots.WriteInstalled("Beans/Tmr.int", InterfaceFile("Tmr", "meiAlwReq_?Exist",
                                                        "TemplateCount=1\nTemplate=TimerBean\n"));
    TInhrItem& item = AddInhrItem("Tmr");
    item.setText("TimerBean");
    EXPECT_EQ(item.inheritedBean(), nullptr);
    ASSERT_FALSE(responder.texts.empty());
    EXPECT_EQ(responder.texts[0], "Bean inherits itself (TimerBean)");
}

// An unknown interface leaves the type spec name empty and sends one message, without an
// exception. The later check only sets the item's error text; the message count stays at one.
TEST_F(InhrItemTest, MissingOrBrokenInterfaceIsAnErrorOfTheItem) {
    TInhrItem& item = AddInhrItem("Nowhere");
    EXPECT_EQ(item.typeSpecName(), "");
    item.checkIt_Ex();
    EXPECT_EQ(item.errorText(), "Error in interface (not specified, not found or bad format)");
    EXPECT_EQ(responder.texts,
              std::vector<std::string>{"Error: Unknown type info: Nowhere (in bean: Owner1)"});

    // A link item reports it too and, like the inheritance item, raises nothing.
    responder.texts.clear();
    auto link = std::make_unique<TInhrLinkItem>(&owner.Props());
    TInhrLinkItem& raw = *link;
    owner.Props().Add(std::move(link));
    raw.setTypeSpecName("Elsewhere");
    EXPECT_EQ(raw.typeSpecName(), "");
    EXPECT_EQ(responder.texts,
              std::vector<std::string>{"Error: Unknown type info: Elsewhere (in bean: Owner1)"});
    owner.Props().Clear();
}

// The state of the item contains the full state of its inherited bean between two marker lines.
// Loading it into an item of another owner has to create a new bean and consume exactly that
// block.
TEST_F(InhrItemTest, StateKeepsTheInheritedBeanBlock) {
    roots.WriteInstalled("Beans/Tmr.int", InterfaceFile("Tmr", "meiAlwReq_?Exist",
                                                        "TemplateCount=1\nTemplate=TimerBean\n"));
    TInhrItem& item = AddInhrItem("Tmr");
    item.setText("TimerBean");
    ASSERT_NE(item.inheritedBean(), nullptr);
    TLines state;
    item.saveState(state);
    // Stands for whatever follows in a real file. It shows that saving adds nothing behind the end
    // marker, and that loading leaves the cursor on this line and not before or past it.
    state.emplace_back("[Next]");
    const std::string text = test::Joined(state);
    // The expected text stops at "InhrBeanCompNumb=", so the number itself is left open.
    EXPECT_NE(text.find("RegCompType=TimerBean\n\n[InheritedBeanProperties]\n"
                        "TemplateNameOfInterface=TimerBean\nInhrBeanCompNumb="),
              std::string::npos);
    EXPECT_NE(text.find("[Methods]"), std::string::npos);
    EXPECT_NE(text.find("[EndOfInheritedBeanProperties]\n[Next]"), std::string::npos);

    TRecordingBean other(&env.Status(), "Owner2");
    auto loadedItem = std::make_unique<TInhrItem>(&other.Props());
    TInhrItem& loaded = *loadedItem;
    other.Props().Add(std::move(loadedItem));
    // The interface has to be known before loadState, because the saved template name is looked up
    // through it.
    loaded.setTypeSpecName("Tmr");
    int cursor = 0;
    loaded.loadState(state, cursor);
    ASSERT_NE(loaded.inheritedBean(), nullptr);
    EXPECT_EQ(state[static_cast<std::size_t>(cursor)], "[Next]");
}

// An interface with events is refused while the project forbids events from shared beans: the name
// stays empty and a beep sounds. The setting is consulted on each assignment, so the same item
// accepts the same name once it is allowed.
TEST_F(InhrItemTest, LinkItemRefusesEventsWhenSharedBeansMayNotHaveThem) {
    roots.WriteInstalled("Beans/Evt.int",
                         InterfaceFile("Evt", "meiAlwReq_?Exist", "TemplateCount=0\n", true));
    project.eventsFromSharedBeans = false;
    auto item = std::make_unique<TInhrLinkItem>(&owner.Props());
    const int beeps = test::BeepCount();
    item->setTypeSpecName("Evt");
    EXPECT_EQ(item->typeSpecName(), "");
    EXPECT_EQ(test::BeepCount(), beeps + 1);
    project.eventsFromSharedBeans = true;
    item->setTypeSpecName("Evt");
    EXPECT_EQ(item->typeSpecName(), "Evt");
}

// With an empty text and a single candidate bean, a change notification is enough to make the
// link. No template is registered, so creating a new bean is not an alternative.
TEST_F(InhrItemTest, LinkItemWithOneUsableBeanLinksItself) {
    roots.WriteInstalled("Beans/Tmr.int",
                         InterfaceFile("Tmr", "meiOptReq_!Exist", "TemplateCount=0\n"));
    TRecordingBean shared(&env.Status(), "Shared1");
    auto method = std::make_unique<TMthdItem>(&shared.Methods());
    method->setSymbol("Enable");
    method->setItemName("Enable");
    method->setValue(true);
    TMthdItem& sharedMethod = *method;
    shared.Methods().Add(std::move(method));
    project.beans = {&shared};
    project.beansForInterface = {"Shared1"};

    auto created = std::make_unique<TInhrLinkItem>(&owner.Props());
    TInhrLinkItem& item = *created;
    owner.Props().Add(std::move(created));
    item.setTypeSpecName("Tmr");
    item.itemChanged(nullptr);
    EXPECT_EQ(item.getText(), "Shared1");
    EXPECT_EQ(item.findLinkedBean(), &shared);
    // The link enters the owner in the shared method with the mode of the interface, 2 for the
    // meiOptReq mode, the same number the method's own requirement shows.
    EXPECT_EQ(sharedMethod.getModeForBean(&owner), 2);
    EXPECT_EQ(sharedMethod.interfaceRequirement(), 2);

    // Another link withdraws the owner's entries from the bean it leaves.
    item.setText("");
    EXPECT_EQ(sharedMethod.getModeForBean(&owner), ModeUndefined);
    // The link must go before shared, a local that is destroyed earlier than the fixture's owner.
    owner.Props().Clear();
}

// Local.dev lies beside the interface in Beans/TIMER rather than in Templts, and the path passed
// to AddSharedBean has to show that folder.
TEST_F(InhrItemTest, LinkItemCreatesASharedBeanFromALocalTemplate) {
    roots.WriteInstalled("Beans/TIMER/Tmr.int", InterfaceFile("TIMER\\Tmr", "meiAlwReq_?Exist",
                                                              "TemplateCount=1\nTemplate=Local\n"));
    roots.WriteInstalled("Beans/TIMER/Local.dev", "[_TEMPLATE_]\n[TimerBean]\n");
    TRecordingBean shared(&env.Status(), "Shared1");
    // The recording project hands out this bean instead of creating one. It is listed in beans as
    // well, so that the link can find it by name afterwards.
    project.sharedBeanToAdd = &shared;
    project.beans = {&shared};
    // The owner's type supplies the folder: "Tmr" is resolved to "TIMER\Tmr". It must be set
    // before the interface is named.
    owner.SetTypeName("TIMER");
    auto created = std::make_unique<TInhrLinkItem>(&owner.Props());
    TInhrLinkItem& item = *created;
    owner.Props().Add(std::move(created));
    item.setSymbol("Link");
    item.setTypeSpecName("Tmr");
    ASSERT_EQ(item.typeSpecName(), "TIMER\\Tmr");
    EXPECT_EQ(item.createBean("Local", false), &shared);
    EXPECT_EQ(item.getText(), "Shared1");
    // Creating a bean must not leave the rebuilding state switched on.
    EXPECT_FALSE(env.Status().Rebuilding);
    EXPECT_NE(std::find(project.calls.begin(), project.calls.end(),
                        "AddSharedBean Local Beans\\TIMER\\Local.dev"),
              project.calls.end());
    // The change script comes last, when the link already names the new bean; it identifies the
    // item by the symbol set above.
    EXPECT_EQ(owner.calls.back(), "RunChangeScriptForItem Link");
    owner.Props().Clear();
}

// Runs the link's checks from a missing interface up to an unsuitable bean, with a fresh item per
// row so that no error text carries over.
TEST_F(InhrItemTest, LinkItemChecks) {
    roots.WriteInstalled("Beans/Tmr.int", InterfaceFile("Tmr", "meiAlwReq_?Exist",
                                                        "TemplateCount=1\nTemplate=TimerBean\n"));
    roots.WriteInstalled("Beans/Empty.int",
                         InterfaceFile("Empty", "meiAlwReq_?Exist", "TemplateCount=0\n"));
    TRecordingBean disabled(&env.Status(), "Off1");
    disabled.SetEnabled(false);
    TRecordingBean slow(&env.Status(), "Slow1");
    slow.speedModes = {0, 1};
    project.beans = {&disabled, &slow};
    project.beansForInterface = {"Slow1"};
    struct TRow {
        const char* name;
        std::string interfaceName;
        std::string text;
        std::string error;
    };
    // An empty text has two outcomes: "Tmr" registers a template, so a selection is missing, while
    // "Empty" registers none and the interface itself is reported. Off1 is absent from
    // beansForInterface but present in beans, which is why it counts as disabled and not as
    // unknown.
    const TRow rows[] = {
        {"no_interface", "", "", "Unassigned interface"},
        {"not_selected", "Tmr", "", "Bean is not selected"},
        {"no_templates", "Empty", "", "Interface has no registered bean/template"},
        {"unknown", "Tmr", "Gone", "Unknown bean name"},
        {"disabled", "Tmr", "Off1", "Bean is disabled"},
        {"speed_mode", "Tmr", "Slow1", "Selected bean does not support slow speed mode"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        auto created = std::make_unique<TInhrLinkItem>(&owner.Props());
        TInhrLinkItem& item = *created;
        owner.Props().Add(std::move(created));
        item.setTypeSpecName(row.interfaceName);
        item.setText(row.text);
        item.checkIt_Ex();
        EXPECT_EQ(item.errorText(), row.error);
        owner.Props().Clear();
    }
}

} // namespace
} // namespace ds
