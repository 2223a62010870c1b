/*
 * Checks a project configuration: its properties, its identifier, its per-node on/off lists and
 * its two stored forms. The properties come from a data file found through the test data roots,
 * and problems end up in the status record's error list. The lists are keyed by node id and
 * brought up to date from a project's node lists. Round trips write, read into a second
 * configuration and write again, comparing the two outputs.
 */
#include "project/configuration.h"

#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"

#include "foundation/ks_sts.h"
#include "foundation/xml_storage.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "support/recording_project_windows.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// Flattens the grouped error list into plain texts, so a test can check that nothing, or exactly
// one thing, was reported.
std::vector<std::string> Reported(TKS_Sts& status) {
    std::vector<std::string> out;
    for (const auto& group : status.ErrorAdapter->List().Groups()) {
        for (const auto& entry : group->entries) {
            out.push_back(entry.text);
        }
    }
    return out;
}

// A project with three beans (ids 1 to 3 drawn before the configuration) and no other nodes.
class TBeans final : public IProjectNodeLists {
public:
    explicit TBeans(TKS_Sts* status) {
        // Ids come from the record's counter in order of creation, so this object must be made
        // before the configuration for its beans to get 1 to 3.
        for (int i = 0; i < 3; ++i) {
            beans.push_back(std::make_unique<TPrjNamedNodeWithId>(status));
        }
    }
    [[nodiscard]] std::vector<TPrjNode*> NodesOfList(int index) const override {
        std::vector<TPrjNode*> out;
        // Index 4 is the bean list, and every other index answers empty. The pointers handed out
        // stay owned by this object and end with the bean.
        if (index == 4) {
            for (const auto& bean : beans) {
                out.push_back(bean.get());
            }
        }
        return out;
    }
    std::vector<std::unique_ptr<TPrjNamedNodeWithId>> beans;
};

class ConfigurationTest : public ::testing::Test {
protected:
    // The item classes must be registered before a configuration is created, since it builds its
    // properties from the data file.
    ConfigurationTest() { RegisterItemClasses(); }
    // Declared before the record, so the data roots are in place first and are removed last.
    test::TTestDataRoots m_roots{test::TTestDataRoots::RepositoryData()};
    std::unique_ptr<TKS_Sts> m_status = NewStatusRecord();
};

TEST_F(ConfigurationTest, PropertiesComeFromTheDataFile) {
    TConfiguration configuration(m_status.get());
    TInspList& items = configuration.ConfigItems();
    ASSERT_EQ(items.GetCount(), 2);
    EXPECT_NE(items.FindBySymbol("CfgDescription"), nullptr);
    EXPECT_NE(items.FindBySymbol("CfgBuildVariant"), nullptr);
    EXPECT_TRUE(Reported(*m_status).empty());
    EXPECT_EQ(configuration.NodeKind(), TNodeKind::Configuration);
    // A new configuration starts disabled and shows the matching image.
    EXPECT_FALSE(configuration.IsEnabled());
    EXPECT_EQ(configuration.GetImageIndex(), TNodeImage::Disabled);
    ASSERT_NE(configuration.GetBoolList(4), nullptr);
    EXPECT_EQ(configuration.GetBoolList(4)->Name(), "BeanConfig");
    // An index without a list gives null, so callers have to check before using the result.
    EXPECT_EQ(configuration.GetBoolList(0), nullptr);
    EXPECT_EQ(configuration.GetBoolList(17), nullptr);
}

TEST_F(ConfigurationTest, IdentifierKeepsIdentifierCharacters) {
    TConfiguration configuration(m_status.get());
    configuration.SetName("Release 1.0-A");
    // Characters that do not fit an identifier are dropped, not replaced, so "Release 10A" would
    // give the same identifier.
    EXPECT_EQ(configuration.GetIdentifier(), "Release10A");
    EXPECT_EQ(ActiveConfigIdentifier(configuration), "KScfg_Release10A");
    EXPECT_EQ(ActiveConfigurationName(configuration), "Release 1.0-A");
}

TEST_F(ConfigurationTest, SyncDropsGoneNodesAndAddsNewOnes) {
    TBeans project(m_status.get());
    TConfiguration configuration(m_status.get());
    configuration.SyncBoolLists(project);
    TItemBoolList& beans = *configuration.GetBoolList(4);
    EXPECT_EQ(beans.Count(), 3);
    // Bean 1 is changed and then removed, so the next sync has to discard an entry the user had
    // touched.
    beans.SetValue(1, false);
    project.beans.erase(project.beans.begin());
    project.beans.push_back(std::make_unique<TPrjNamedNodeWithId>(m_status.get()));
    configuration.SyncBoolLists(project);
    // One bean left and one was added, so the count is 3 again and proves little alone; the next
    // two checks show which entry went and that a new node starts switched on.
    ASSERT_EQ(beans.Count(), 3);
    EXPECT_EQ(beans.IndexOf(1), -1);
    EXPECT_TRUE(beans.GetValue(project.beans.back()->GetId()));
}

// Fills a configuration so that every key it writes has a value of its own.
void Fill(TConfiguration& configuration) {
    configuration.SetName("Release 1.0-A");
    configuration.SetUserFolderName("Builds");
    configuration.SetEnabled(true);
    configuration.SetTargetCPU(2);
    // List 4 gets a false entry and list 11 a true one, so both values pass through the stored
    // forms.
    configuration.GetBoolList(4)->Add(5, false);
    configuration.GetBoolList(11)->Add(6, true);
    // The quote, the angle bracket and the ampersand are special in XML and must be escaped when
    // written and restored when read.
    configuration.ConfigItems().FindBySymbol("CfgDescription")->setText("Final \"<&\" build");
    configuration.ConfigItems().FindBySymbol("CfgBuildVariant")->setText("3");
}

TEST_F(ConfigurationTest, TextFormReadsBackAndWritesTheSame) {
    TConfiguration configuration(m_status.get());
    Fill(configuration);
    TLines first;
    configuration.SaveToText(first);
    EXPECT_EQ(first.front(), "CompNumb=" + std::to_string(configuration.GetId()));
    // The copy draws an id of its own from the same record; reading has to replace it with the
    // stored one, as checked below.
    TConfiguration copy(m_status.get());
    int cursor = 0;
    copy.LoadFromText(first, cursor);
    TLines second;
    copy.SaveToText(second);
    // Comparing whole outputs also catches a key that is written but not read back, as long as
    // Fill gave it a value other than the default.
    EXPECT_EQ(second, first);
    EXPECT_EQ(copy.GetId(), configuration.GetId());
    EXPECT_TRUE(copy.IsEnabled());
    EXPECT_EQ(copy.GetImageIndex(), TNodeImage::Normal);
}

TEST_F(ConfigurationTest, StorageFormReadsBackAndWritesTheSame) {
    TConfiguration configuration(m_status.get());
    Fill(configuration);
    TXML_Storage writer(1);
    configuration.SaveToStorage(writer);
    const std::string first = writer.Output();
    TXML_Storage reader(0);
    reader.SetText(first);
    TConfiguration copy(m_status.get());
    copy.LoadFromStorage(reader);
    TXML_Storage again(1);
    copy.SaveToStorage(again);
    // Equal output also shows that escaping is not applied a second time to text that was read
    // back.
    EXPECT_EQ(again.Output(), first);
}

TEST_F(ConfigurationTest, MissingKeysAndSectionsKeepDefaults) {
    TConfiguration configuration(m_status.get());
    // Puts one entry in the list, so a load that clears it despite the missing section would be
    // noticed.
    configuration.GetBoolList(4)->Add(9, true);
    int cursor = 0;
    configuration.LoadFromText(SplitLines("NodeName=Debug\n"), cursor);
    EXPECT_EQ(configuration.TargetCPU(), -1);
    EXPECT_FALSE(configuration.IsEnabled());
    EXPECT_EQ(configuration.GetBoolList(4)->Count(), 1);
}

TEST_F(ConfigurationTest, BrokenListCountIsReported) {
    TConfiguration configuration(m_status.get());
    int cursor = 0;
    // The count claims 99999 items while the text holds one. That one is kept, and the mismatch is
    // reported once, not once per missing item.
    configuration.LoadFromText(
        SplitLines("NodeName=Debug\n\n[BoolList_BeanConfig]\nCount=99999\nItemId0=2\n"), cursor);
    EXPECT_EQ(configuration.GetBoolList(4)->Count(), 1);
    ASSERT_EQ(Reported(*m_status).size(), 1U);
}

TEST_F(ConfigurationTest, DestroyingTheShownConfigurationClearsTheInspector) {
    test::TRecordingInspectorWindow window;
    auto configuration = std::make_unique<TConfiguration>(m_status.get());
    window.mode = TInspectMode::ConfigurationProperties;
    // The window holds a raw pointer to the configuration's own items, so the destructor has to
    // reset the window or it would point to freed memory.
    window.list = &configuration->ConfigItems();
    configuration.reset();
    EXPECT_EQ(window.mode, TInspectMode::Nothing);

    auto other = std::make_unique<TConfiguration>(m_status.get());
    // The inspector now shows something else, and destroying a configuration must leave that
    // alone.
    window.mode = TInspectMode::Bean;
    other.reset();
    EXPECT_EQ(window.mode, TInspectMode::Bean);
}

TEST(Configuration, WithoutTheDataFileItHasNoProperties) {
    // Created without the repository data, unlike in the fixture, so the property file is not
    // found. That gives an empty list and no error.
    test::TTestDataRoots roots;
    const auto status = NewStatusRecord();
    TConfiguration configuration(status.get());
    EXPECT_EQ(configuration.ConfigItems().GetCount(), 0);
    EXPECT_TRUE(Reported(*status).empty());
}

} // namespace
} // namespace ds
