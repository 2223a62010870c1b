#include "project/project.h"

#include "project/bean.h"
#include "project/inhr_item.h"
#include "project/shared_bean_chooser.h"

#include "items/items_test_support.h"
#include "project/project_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

constexpr std::string_view SharerDescription =
    "[Sharer]\nDescription=Uses a shared bean\nVersion=01.00\nTypesFiles=KS_Common\n[Options]\n"
    "[Properties]\nPropertyCount=2\n"
    "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Sharer\n"
    "[Property]\nType=TInhrLinkItem\nName=Shared lamp\nSymbol=SharedLamp\nTypeSpec=Lone\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

constexpr std::string_view LoneInterface =
    "[Lone]\nDescription=A lamp service\n[Methods]\n[Method]\nName=Notify\n"
    "Mode=meiOptReq_!Exist\nScope=PRIVATE\n[EndOfMethod]\n[Registration]\nTemplateCount=0\n"
    "[_end_]\n";

// The project offers the beans the test names for every interface.
class TChooserProject final : public TProject {
public:
    TChooserProject() { SetBeanProject(this); }
    ~TChooserProject() override { SetBeanProject(nullptr); }
    TChooserProject(const TChooserProject&) = delete;
    TChooserProject& operator=(const TChooserProject&) = delete;

    [[nodiscard]] std::vector<std::string> ListBeansForInterface(std::string_view,
                                                                 const std::vector<std::string>&,
                                                                 const TComp*) const override {
        return candidates;
    }
    std::vector<std::string> candidates;
};

class ProjectSharedBeanTest : public ::testing::Test {
protected:
    ProjectSharedBeanTest() {
        const std::string beans = JoinPath(DataFiles().UserRoot(), "Beans");
        MakeDirectories(JoinPath(beans, "Sharer"));
        WriteFileAtomic(JoinPath(beans, "Sharer/Sharer.bean"), SharerDescription);
        WriteFileAtomic(JoinPath(beans, "Lone.int"), LoneInterface);
        env.catalogue.beans.insert("Sharer");
        SetSharedBeanChooserDialog(&chooser);
        for (std::string_view name : {"Lamp1", "Lamp2"}) {
            auto lamp = TBean::Create("NoticeLamp", &project.Status());
            EXPECT_TRUE(lamp->SetDeviceName(name));
            if (name == "Lamp2") {
                lamp->SetTemplateName("Warm");
            }
            project.AddNode(std::move(lamp));
        }
        auto sharer = TBean::Create("Sharer", &project.Status());
        owner = sharer.get();
        project.AddNode(std::move(sharer));
    }
    ~ProjectSharedBeanTest() override { SetSharedBeanChooserDialog(nullptr); }

    [[nodiscard]] TInspItem& Link() const { return *owner->FindItem("SharedLamp"); }

    test::TProjectEnv env;
    TChooserProject project;
    TScriptedSharedBeanChooser chooser;
    TBean* owner = nullptr;
};

TEST_F(ProjectSharedBeanTest, SingleCandidateIsLinkedWithoutTheDialog) {
    ASSERT_NE(owner->FindItem("SharedLamp"), nullptr);
    project.candidates = {"Lamp1"};
    EXPECT_FALSE(project.ChooseSharedBean(Link()));
    EXPECT_EQ(Link().getText(), "Lamp1");
    EXPECT_TRUE(chooser.headers.empty());
}

TEST_F(ProjectSharedBeanTest, DialogStaysOpenWithoutSelectionAndCutsTheTemplatePart) {
    ASSERT_NE(owner->FindItem("SharedLamp"), nullptr);
    project.candidates = {"Lamp1", "Lamp2"};
    chooser.presses = {-1, 1};
    EXPECT_TRUE(project.ChooseSharedBean(Link()));
    EXPECT_EQ(chooser.refusedOks, 1);
    EXPECT_EQ(Link().getText(), "Lamp2");
    ASSERT_EQ(chooser.headers.size(), 1U);
    EXPECT_EQ(chooser.headers.front(),
              "The bean \"Sharer\" uses shared bean for item \"Shared lamp\".\r\n"
              "You may choose existing or add new appropriate bean just now.");
    // Cancel changes nothing.
    EXPECT_FALSE(project.ChooseSharedBean(Link()));
    EXPECT_EQ(Link().getText(), "Lamp2");
}

TEST_F(ProjectSharedBeanTest, NoCandidateShowsTheError) {
    ASSERT_NE(owner->FindItem("SharedLamp"), nullptr);
    EXPECT_FALSE(project.ChooseSharedBean(Link()));
    ASSERT_FALSE(env.responder.texts.empty());
    EXPECT_NE(env.responder.texts.back().find(
                  "This item does not support any other bean from your version of"),
              std::string::npos);
    EXPECT_TRUE(chooser.headers.empty());
}

} // namespace
} // namespace ds
