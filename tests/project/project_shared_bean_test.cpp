/*
 * Checks how a link item such as "SharedLamp" gets its shared bean, keeps it through a rename, and
 * brings the linked interface onto that bean's methods. The fixtures write a bean description and
 * an interface file below the user data root and enter the type in the test catalogue before they
 * create a "Sharer". The chooser tests replace the candidate list and the dialog with scripted
 * ones, while the others use the project's own lookup. Whether an interface is applied is read
 * from the mode that the lamp's "Notify" method has for the sharing bean.
 */
#include "project/project.h"

#include "project/bean.h"
#include "project/inhr_item.h"
#include "project/mthd_item.h"
#include "project/shared_bean_chooser.h"

#include "items/items_test_support.h"
#include "platform/path_resolver.h"
#include "project/project_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// The second property is the link under test: TypeSpec=Lone names the interface that the fixtures
// store as Lone.int, and its name "Shared lamp" comes back in the dialog's header. PropertyCount=2
// covers the two [Property] blocks, so a further property needs a higher count.
constexpr std::string_view SharerDescription =
    "[Sharer]\nDescription=Uses a shared bean\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=2\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Sharer\n"
    "[Property]\nType=TInhrLinkItem\nName=Shared lamp\nSymbol=SharedLamp\nTypeSpec=Lone\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

// Notify is the method whose mode the link tests watch. TemplateCount=0 registers no bean for the
// interface, so the dialog's rows are just the existing candidates: row 0 is Lamp1 and row 1 is
// Lamp2.
constexpr std::string_view LoneInterface =
    "[Lone]\nDescription=A lamp service\n[Methods]\n[Method]\nName=Notify\n"
    "Mode=meiOptReq_!Exist\nScope=PRIVATE\n[EndOfMethod]\n[Registration]\nTemplateCount=0\n"
    "[_end_]\n";

// The project offers the beans the test names for every interface.
class TChooserProject final : public TProject {
public:
    // The registered project is a plain pointer to this object, so it is set for exactly the
    // object's lifetime and cleared again by the destructor.
    TChooserProject() { SetBeanProject(this); }
    ~TChooserProject() override { SetBeanProject(nullptr); }
    // A copy would clear the registration of the original when it is destroyed, hence no copying.
    TChooserProject(const TChooserProject&) = delete;
    TChooserProject& operator=(const TChooserProject&) = delete;

    // Ignores folder, names and owner and returns the scripted list, so these tests look at the
    // choice alone; the real filtering is tested with ProjectInterfaceBeansTest.
    [[nodiscard]] std::vector<std::string> ListBeansForInterface(std::string_view,
                                                                 const std::vector<std::string>&,
                                                                 const TComp*) const override {
        return candidates;
    }
    std::vector<std::string> candidates;
};

class ProjectSharedBeanTest : public ::testing::Test {
protected:
    ProjectSharedBeanTest() : ProjectSharedBeanTest(LoneInterface) {}
    // Takes the interface text as a parameter so that a derived fixture can change what "Lone"
    // registers. Both files and the catalogue entry have to be in place before the "Sharer" bean
    // is created further down.
    explicit ProjectSharedBeanTest(std::string_view loneInterface) {
        const std::string beans = JoinPath(DataFiles().UserRoot(), "Beans");
        MakeDirectories(JoinPath(beans, "Sharer"));
        WriteFileAtomic(JoinPath(beans, "Sharer/Sharer.bean"), SharerDescription);
        WriteFileAtomic(JoinPath(beans, "Lone.int"), loneInterface);
        env.catalogue.beans.insert("Sharer");
        SetSharedBeanChooserDialog(&chooser);
        for (std::string_view name : {"Lamp1", "Lamp2"}) {
            auto lamp = TBean::Create("NoticeLamp", &project.Status());
            // EXPECT is used because the ASSERT macros return from the function and cannot be used
            // in a constructor.
            EXPECT_TRUE(lamp->SetDeviceName(name));
            // One lamp gets a template so that its dialog row has more to it than the bare bean
            // name.
            if (name == "Lamp2") {
                lamp->SetTemplateName("Warm");
            }
            project.AddNode(std::move(lamp));
        }
        auto sharer = TBean::Create("Sharer", &project.Status());
        // The plain pointer is taken before ownership moves to the project; it is valid for as
        // long as the project keeps the bean.
        owner = sharer.get();
        project.AddNode(std::move(sharer));
    }
    ~ProjectSharedBeanTest() override { SetSharedBeanChooserDialog(nullptr); }

    // Dereferences the lookup without a check, so the tests that use it first assert that the item
    // exists.
    [[nodiscard]] TInspItem& Link() const { return *owner->FindItem("SharedLamp"); }

    // Declared first and therefore destroyed last: the project and its beans go before the
    // environment they were made in.
    test::TProjectEnv env;
    TChooserProject project;
    TScriptedSharedBeanChooser chooser;
    TBean* owner = nullptr;
};

// The result is false although the link was set, so false does not mean that nothing changed; it
// also comes back after a cancel and after the error for no candidate.
TEST_F(ProjectSharedBeanTest, SingleCandidateIsLinkedWithoutTheDialog) {
    ASSERT_NE(owner->FindItem("SharedLamp"), nullptr);
    project.candidates = {"Lamp1"};
    EXPECT_FALSE(project.ChooseSharedBean(Link(), true));
    EXPECT_EQ(Link().getText(), "Lamp1");
    EXPECT_TRUE(chooser.headers.empty());
}

TEST_F(ProjectSharedBeanTest, DialogStaysOpenWithoutSelectionAndCutsTheTemplatePart) {
    ASSERT_NE(owner->FindItem("SharedLamp"), nullptr);
    project.candidates = {"Lamp1", "Lamp2"};
    // The first press is OK with nothing selected, which is refused and leaves the dialog open;
    // the second takes row 1. With the script used up, the next dialog is cancelled.
    chooser.presses = {-1, 1};
    EXPECT_TRUE(project.ChooseSharedBean(Link(), true));
    EXPECT_EQ(chooser.refusedOks, 1);
    // The lamp's template "Warm" must not end up in the link text, which holds the bare bean name.
    EXPECT_EQ(Link().getText(), "Lamp2");
    ASSERT_EQ(chooser.headers.size(), 1U);
    EXPECT_EQ(chooser.headers.front(),
              "The bean \"Sharer\" uses shared bean for item \"Shared lamp\".\r\n"
              "You may choose existing or add new appropriate bean just now.");
    // Cancel changes nothing.
    EXPECT_FALSE(project.ChooseSharedBean(Link(), true));
    EXPECT_EQ(Link().getText(), "Lamp2");
}

// The candidate list stays empty here, so the choice ends with a message and without opening the
// dialog.
TEST_F(ProjectSharedBeanTest, NoCandidateShowsTheError) {
    ASSERT_NE(owner->FindItem("SharedLamp"), nullptr);
    EXPECT_FALSE(project.ChooseSharedBean(Link(), true));
    ASSERT_FALSE(env.responder.texts.empty());
    EXPECT_NE(env.responder.texts.back().find(
                  "This item does not support any other bean from your version of"),
              std::string::npos);
    EXPECT_TRUE(chooser.headers.empty());
}

// The Lone interface served by new Sharer beans, which need a Lone bean of their own.
constexpr std::string_view LoneBySharerInterface =
    "[Lone]\nDescription=A lamp service\n[Methods]\n[Method]\nName=Notify\n"
    "Mode=meiOptReq_!Exist\nScope=PRIVATE\n[EndOfMethod]\n[Registration]\nTemplateCount=1\n"
    "Template=Sharer\n[_end_]\n";

class ProjectSharedBeanChainTest : public ProjectSharedBeanTest {
protected:
    ProjectSharedBeanChainTest() : ProjectSharedBeanTest(LoneBySharerInterface) {}
};

// A bean created from the chooser is asked for its own shared bean only when the caller asks
// to choose further.
TEST_F(ProjectSharedBeanChainTest, ABeanCreatedFromTheChooserChoosesFurtherOnlyWhenAsked) {
    ASSERT_NE(owner->FindItem("SharedLamp"), nullptr);
    for (const bool further : {false, true}) {
        SCOPED_TRACE(further);
        chooser.headers.clear();
        // The round before left a link to the bean it created; emptying the text makes both rounds
        // start from an unlinked item.
        Link().setText("");
        chooser.presses = {0}; // "Add new shared bean: Sharer", then Cancel for the new one
        EXPECT_TRUE(project.ChooseSharedBean(Link(), further));
        ASSERT_NE(dynamic_cast<TInhrLinkItem&>(Link()).findLinkedBean(), nullptr);
        // With further set, the second header belongs to the new Sharer, which has a shared bean
        // of its own to choose. Cancelling that inner dialog neither undoes the outer link nor
        // changes the true result.
        EXPECT_EQ(chooser.headers.size(), further ? 2U : 1U);
    }
}

// The project's own answers about the beans that serve an interface and their links.
class ProjectInterfaceBeansTest : public ::testing::Test {
protected:
    ProjectInterfaceBeansTest() {
        const std::string beans = JoinPath(DataFiles().UserRoot(), "Beans");
        MakeDirectories(JoinPath(beans, "Sharer"));
        WriteFileAtomic(JoinPath(beans, "Sharer/Sharer.bean"), SharerDescription);
        WriteFileAtomic(JoinPath(beans, "Lone.int"), LoneInterface);
        env.catalogue.beans.insert("Sharer");
    }

    // Name, template and enabled state are set before the bean joins the project. The returned
    // reference points to the node the project owns.
    TBean& AddLamp(std::string_view name, std::string_view templateName, bool enabled = true) {
        auto lamp = TBean::Create("NoticeLamp", &project.Status());
        EXPECT_TRUE(lamp->SetDeviceName(name));
        lamp->SetTemplateName(templateName);
        lamp->SetEnabled(enabled);
        return dynamic_cast<TBean&>(*project.AddNode(std::move(lamp)));
    }

    test::TProjectEnv env;
    test::TTestProject project;
};

TEST_F(ProjectInterfaceBeansTest, BeansServeByTheirTemplateOrTheirType) {
    TBean& plain = AddLamp("Lamp1", "");
    (void)AddLamp("Lamp2", "Warm");
    (void)AddLamp("Lamp3", "", false);
    (void)AddLamp("Lamp4", "Bright");
    (void)AddLamp("Lamp5", "LAMPS\\Glow");
    project.AddNode(TBean::Create("Sharer", &project.Status()));
    using TNames = std::vector<std::string>;
    struct TRow {
        std::string name;
        std::string folder;
        TNames names;
        const TComp* owner;
        TNames expected;
    };
    // All five lamps are of type NoticeLamp, so Lamp2 and Lamp5 match by type whatever their
    // template. Lamp3 is left out because it is disabled, and Lamp4 appears once although both
    // names fit it. In the third row the folder and the name join to "LAMPS\Glow", the template of
    // Lamp5.
    const std::vector<TRow> rows = {
        {"by_type_and_by_catalogue_template",
         "",
         {"NoticeLamp", "Bright"},
         nullptr,
         {"Lamp1", "Lamp2", "Lamp4", "Lamp5"}},
        {"not_the_owner", "", {"NoticeLamp", "Bright"}, &plain, {"Lamp2", "Lamp4", "Lamp5"}},
        {"local_template_of_the_folder", "LAMPS\\", {"Glow"}, nullptr, {"Lamp5"}},
        {"unregistered_type", "", {"PulseTally"}, nullptr, {}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(project.ListBeansForInterface(row.folder, row.names, row.owner), row.expected);
    }
    // A local template named like the type serves in its place.
    const std::string lamps = JoinPath(DataFiles().UserRoot(), "Beans/LAMPS");
    MakeDirectories(lamps);
    WriteFileAtomic(JoinPath(lamps, "NoticeLamp.dev"), "[_TEMPLATE_]\n[NoticeLamp]\n");
    // The template file was created after earlier lookups, so the cached paths are dropped before
    // the project is asked again.
    InvalidatePathCache();
    // With the folder given, "NoticeLamp" now means the local template, which none of the lamps
    // uses, so the match by type no longer applies.
    EXPECT_EQ(project.ListBeansForInterface("LAMPS\\", {"NoticeLamp"}, nullptr), TNames{});
}

TEST_F(ProjectInterfaceBeansTest, LinkedInterfacesAreWithdrawnAndAppliedAgain) {
    TBean& lamp = AddLamp("Lamp1", "");
    TBean& other = AddLamp("Lamp2", "");
    auto& sharer =
        dynamic_cast<TBean&>(*project.AddNode(TBean::Create("Sharer", &project.Status())));
    auto* link = dynamic_cast<TInhrLinkItem*>(sharer.FindItem("SharedLamp"));
    ASSERT_NE(link, nullptr);
    link->setText("Lamp1");
    auto* notify = dynamic_cast<TMthdItem*>(lamp.MethodList()->FindBySymbol("Notify"));
    ASSERT_NE(notify, nullptr);
    ASSERT_NE(notify->getModeForBean(&sharer), ModeUndefined);
    // Withdrawing for the unrelated lamp must leave the link to Lamp1 untouched; the apply call
    // for that lamp below is the same check in the other direction.
    project.RemoveSharedInterfaceLinks(other);
    EXPECT_NE(notify->getModeForBean(&sharer), ModeUndefined);
    project.RemoveSharedInterfaceLinks(lamp);
    EXPECT_EQ(notify->getModeForBean(&sharer), ModeUndefined);
    project.ApplySharedBeanInterfaces(&other);
    EXPECT_EQ(notify->getModeForBean(&sharer), ModeUndefined);
    project.ApplySharedBeanInterfaces(&lamp);
    EXPECT_NE(notify->getModeForBean(&sharer), ModeUndefined);
    project.RemoveSharedInterfaceLinks(lamp);
    // Null names no particular shared bean, and the link to Lamp1 is applied again.
    project.ApplySharedBeanInterfaces(nullptr);
    EXPECT_NE(notify->getModeForBean(&sharer), ModeUndefined);
}

// A renamed shared bean stays the one its link items name, with their interface on it.
TEST_F(ProjectInterfaceBeansTest, LinkItemsFollowTheirRenamedSharedBean) {
    TBean& lamp = AddLamp("Lamp1", "");
    auto& sharer =
        dynamic_cast<TBean&>(*project.AddNode(TBean::Create("Sharer", &project.Status())));
    auto* link = dynamic_cast<TInhrLinkItem*>(sharer.FindItem("SharedLamp"));
    ASSERT_NE(link, nullptr);
    link->setText("Lamp1");
    ASSERT_EQ(link->findLinkedBean(), &lamp);

    ASSERT_TRUE(lamp.SetDeviceName("Beacon"));
    EXPECT_EQ(link->getText(), "Beacon");
    EXPECT_EQ(link->findLinkedBean(), &lamp);
    auto* notify = dynamic_cast<TMthdItem*>(lamp.MethodList()->FindBySymbol("Notify"));
    ASSERT_NE(notify, nullptr);
    EXPECT_NE(notify->getModeForBean(&sharer), ModeUndefined);
    // A new bean that takes the old name is no shared bean of the link.
    TBean& newcomer = AddLamp("Lamp1", "");
    // The link holds on to the bean rather than to a name, so a newcomer called "Lamp1" does not
    // capture it.
    EXPECT_EQ(link->findLinkedBean(), &lamp);
    EXPECT_NE(link->findLinkedBean(), &newcomer);
}

// A bean read before the shared bean its link item names gets the interface on that bean once
// the whole project is read.
TEST_F(ProjectInterfaceBeansTest, AReadProjectAppliesTheInterfacesOfItsLinkItems) {
    // The sharer is added before the lamp, so its section is written and read first, while the
    // bean named by its link does not exist yet.
    auto& sharer =
        dynamic_cast<TBean&>(*project.AddNode(TBean::Create("Sharer", &project.Status())));
    (void)AddLamp("Lamp1", "");
    sharer.FindItem("SharedLamp")->setText("Lamp1");
    TLines lines;
    project.WriteSections(NodeListMask(4), lines);
    // WriteSections gives the bean sections alone; the end mark that closes a project text is
    // added by hand.
    lines.emplace_back("");
    lines.emplace_back("[_end_]");
    ASSERT_TRUE(project.Clear(false));

    int cursor = 0;
    TTemplateInfo info;
    ASSERT_TRUE(project.LoadFromText(lines, cursor, 0, info));
    // Clear has freed the beans made above, so their references are dead and the new ones are
    // looked up by name. A failed lookup gives null, which the assertions catch.
    const auto bean = [this](std::string_view name) {
        return dynamic_cast<TBean*>(project.FindNodeByName(name, NodeListMask(4), 0));
    };
    ASSERT_NE(bean("Sharer"), nullptr);
    ASSERT_NE(bean("Lamp1"), nullptr);
    auto* notify = dynamic_cast<TMthdItem*>(bean("Lamp1")->MethodList()->FindBySymbol("Notify"));
    ASSERT_NE(notify, nullptr);
    EXPECT_NE(notify->getModeForBean(bean("Sharer")), ModeUndefined);
}

} // namespace
} // namespace ds
