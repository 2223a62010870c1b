#include "project/bean.h"

#include "project/inhr_item.h"
#include "project/mthd_item.h"

#include "items/grup_items.h"
#include "items/item_class_registry.h"

#include "foundation/i_error_report.h"
#include "template/macro_processor.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/recording_bean_project.h"
#include "support/recording_responder.h"
#include "support/scripted_cpu_views.h"
#include "support/test_cpu_bean.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ds {
namespace {} // namespace
// A bean description with a name item, a speed switch, one method and one event.
std::string Description(std::string_view header, std::string_view options = "",
                        std::string_view extra = "") {
    return "[" + std::string(header) + "]\nDescription=A test bean\nVersion=01.02\n" +
           std::string(extra) + "[Options]\n" + std::string(options) +
           "[Properties]\nPropertyCount=4\n"
           "[Property]\nType=TCompNameItem\nName=Bean Name\nSymbol=DeviceName\nDefaultValue=Tst\n"
           "[Property]\nType=TSpeedItem\nName=High speed\nSymbol=HighSpeed\n"
           "[Property]\nType=TSpeedItem\nName=Low speed\nSymbol=LowSpeed\n"
           "[Property]\nType=TSpeedItem\nName=Slow speed\nSymbol=SlowSpeed\n"
           "[EndOfProperty]\n"
           "[Methods]\nMethodCount=1\n"
           "[Method]\nType=TMthdItem\nName=Enable\nSymbol=Enable\nTypeSpec=typeMethod\n"
           "[EndOfMethod]\n"
           "[Declarations]\n"
           "  void %'ModuleName'_Enable(void);   // the declaration\n"
           "%if defined(Nothing)\n"
           "%endif\n"
           "[EndOfMethod]\n"
           "[Events]\nEventCount=2\n"
           "[Event]\nType=TStrgItem\nName=Event module\nSymbol=EventModule\nDefaultValue=Events\n"
           "[Event]\nType=TEvntItem\nName=OnTick\nSymbol=OnTick\n"
           "[EndOfEvent]\n"
           "[_end_]\n";
}

namespace {
class BeanTest : public ::testing::Test {
protected:
    BeanTest() {
        RegisterBeanItemClasses();
        RegisterInheritanceItemClasses();
        catalogue.beans = {"Tst"};
        test::AddEnumSpec("typeMethod", {"yes", "no"});
    }

    void Install(std::string_view type, std::string_view text) const {
        roots.WriteInstalled("Beans/" + std::string(type) + "/" + std::string(type) + ".bean",
                             text);
    }

    // The error list holds an entry of that text (in any group).
    [[nodiscard]] bool Reported(std::string_view text) const {
        for (const std::string& entry : env.Reported()) {
            if (entry.size() >= text.size() &&
                entry.compare(entry.size() - text.size(), text.size(), text) == 0) {
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] std::unique_ptr<TBean> Make(std::string_view type = "Tst") const {
        return TBean::Create(type, &env.Status());
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    test::TRecordingBeanProject project;
    test::TRecordingResponder responder;
};

TEST_F(BeanTest, DescriptionLoadsItemsOptionsAndDefaults) {
    Install("Tst", Description("TST", "Shortcut=ABCDEFGH\nOneBeanInstance=!YES\n"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    EXPECT_FALSE(bean->IsPlaceholder());
    EXPECT_EQ(bean->Description(), "A test bean");
    EXPECT_EQ(bean->Version(), "01.02");
    EXPECT_EQ(bean->GetShortcut(), "ABCDEF");
    EXPECT_EQ(bean->OneInstanceKey(), "Tst");
    EXPECT_EQ(bean->Categories(), std::vector<std::string>{"SW"});
    EXPECT_EQ(bean->GetDeviceName(), "Tst");
    EXPECT_EQ(bean->GetMethodCount(), 1);
    EXPECT_EQ(bean->GetEventCount(), 1);
    EXPECT_EQ(bean->GetEventModuleName(), "Events");
    EXPECT_TRUE(env.Reported().empty()) << test::Joined(env.Reported());
}

TEST_F(BeanTest, HeaderMustNameAnInstalledTypeFirst) {
    Install("Tst", "[Options]\n" + Description("Tst"));
    EXPECT_EQ(Make(), nullptr);
    Install("Tst", Description("Tst"));
    catalogue.beans.clear();
    EXPECT_EQ(Make(), nullptr);
}

TEST_F(BeanTest, CategoriesFollowEachOther) {
    struct TRow {
        const char* options;
        std::vector<std::string> categories;
    };
    const TRow rows[] = {
        {"Category=Timers\nCategory2=Ports\n", {"Timers"}},
        {"Category=Timers\nCategory1=Ports\nCategory2=Misc\n", {"Timers", "Ports", "Misc"}},
        {"", {"SW"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.options);
        Install("Tst", Description("Tst", row.options));
        const auto bean = Make();
        ASSERT_NE(bean, nullptr);
        EXPECT_EQ(bean->Categories(), row.categories);
    }
}

TEST_F(BeanTest, MissingMethodsSectionStillLoadsEvents) {
    std::string text = Description("Tst");
    const std::size_t from = text.find("[Methods]");
    const std::size_t to = text.find("[Events]");
    text.erase(from, to - from);
    Install("Tst", text);
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(bean->GetMethodCount(), 0);
    EXPECT_EQ(bean->GetEventCount(), 1);
}

TEST_F(BeanTest, NewerFileVersionWarnsAndLoads) {
    Install("Tst", Description("Tst", "", "FileVersion=6\n"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    ASSERT_EQ(responder.texts.size(), 1u);
    EXPECT_EQ(responder.texts[0], "Unknown file version of the bean format, bean \"Tst\" may not "
                                  "be loaded correctly.");
}

TEST_F(BeanTest, EventModuleStringItemIsUpgraded) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    TInspItem* const first = bean->EventList()->GetItem(0);
    EXPECT_EQ(first->className(), "TEvntMdleNameItem");
    EXPECT_EQ(first->symbol(), "EventModule");
    EXPECT_EQ(first->getTextValue(), "Events");
}

TEST_F(BeanTest, DeclarationLinesReachTheProcessorPrepared) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // "%" doubled outside directives survives expansion as one; the comment is gone.
    EXPECT_EQ(bean->GetMethodDeclaration(0), "void %'ModuleName'_Enable(void);");
    EXPECT_EQ(env.Status().MacroProcessor->DriverExtension(), "");
}

TEST_F(BeanTest, RefusedStatusOnlyForAPackagedDescription) {
    Install("Tst", Description("Tst", "BeanStatus=BETA\n"));
    EXPECT_NE(Make(), nullptr); // a plain file in the installation is accepted
}

// --- placeholder ---------------------------------------------------------------------------

TEST_F(BeanTest, MissingDescriptionGivesPlaceholder) {
    const auto bean = Make("Gone");
    ASSERT_NE(bean, nullptr);
    EXPECT_TRUE(bean->IsPlaceholder());
    EXPECT_EQ(bean->GetTypeName(), "Gone");
    EXPECT_EQ(bean->TComp::GetTypeName(), "@ Unsupported Bean @");
    EXPECT_EQ(bean->GetIconIndex(), 76);
    EXPECT_EQ(bean->Description(), "The bean is not supported in this version of Dadarev Studio");
    EXPECT_FALSE(bean->GetEnabled());
    EXPECT_EQ(bean->PropertyList()->GetCount(), 0);
    EXPECT_TRUE(bean->SetDeviceName("Kept"));
    EXPECT_EQ(bean->GetDeviceName(), "Kept");
}

TEST_F(BeanTest, PlaceholderKeepsItsLinesUpToTheNextProjectSection) {
    const char* const stops[] = {"[Other:Bean]",    "[Program]",    "[documentation]",
                                 "[CONFIGURATION]", "[testconfig]", "[_end_]"};
    for (const char* stop : stops) {
        SCOPED_TRACE(stop);
        const TLines body = {
            "Template=",    "",        "[Properties]", "List=Property", "[ItemState]",
            "ItemSymbol=X", "Value=1", "[Methods]",    "[Events]"};
        TLines lines = body;
        lines.emplace_back(stop);
        lines.emplace_back("After=1");
        auto bean = Make("Gone");
        int cursor = 0;
        ASSERT_TRUE(bean->LoadFromText(lines, cursor));
        EXPECT_EQ(lines[static_cast<std::size_t>(cursor)], stop);
        TLines saved;
        ASSERT_TRUE(bean->SaveToText(saved));
        TLines expected = {"Comment=0"};
        expected.insert(expected.end(), body.begin(), body.end());
        EXPECT_EQ(saved, expected);
        int again = 0;
        EXPECT_THROW((void)bean->LoadFromText(lines, again), std::exception);
    }
}

// --- rules ---------------------------------------------------------------------------------

TEST_F(BeanTest, BeanDisabledInAllSpeedModesIsReported) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    bean->SetSpeedModeEnabled(0, false);
    bean->SetSpeedModeEnabled(1, false);
    bean->SetSpeedModeEnabled(2, false);
    EXPECT_FALSE(bean->CheckRules());
    EXPECT_TRUE(Reported("ERROR: Bean is disabled in all speed modes"));
}

} // namespace
} // namespace ds
