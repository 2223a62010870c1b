/*
 * Checks the property items that connect a bean to a HIS driver, from listing platforms and
 * drivers to turning a driver's CNF description into settings, groups and methods. The fixture
 * writes bean and driver descriptions below the user data root, and the tests read the resulting
 * items back by symbol. The drivers offered depend on the platform named by the project's CPU
 * model, so the target CPU has to be in place before one can be chosen. A fault in a description
 * is handed back as text and also reported in the project's status with its line.
 */
#include "project/his_items.h"

#include "project/bean.h"
#include "project/cpu_items.h"

#include "items/grup_items.h"
#include "items/numeric_items.h"
#include "items/type_spec.h"

#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"

#include "items/items_test_support.h"
#include "project/project_test_support.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// A HIS bean: its driver item, then a setting the driver's description replaces.
std::string HisBeanText(bool driverFirst) {
    const std::string driver = "[Property]\nType=T_HIS_CNFItem\nName=Driver\nSymbol=DeviceName\n";
    // Extra is no part of the driver's description, so its disappearance shows that the bean's own
    // settings were replaced.
    const std::string extra = "[Property]\nType=TStrgItem\nName=Extra\nSymbol=Extra\n";
    return "[HisLink]\nDescription=A HIS driver bean\nVersion=01.00\n[Options]\n"
           "[Properties]\nPropertyCount=2\n" +
           (driverFirst ? driver + extra : extra + driver) +
           "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";
}

class HisItemsTest : public ::testing::Test {
protected:
    HisItemsTest() {
        // The bean description names its items by class, so the classes are registered before a
        // bean is created.
        RegisterCpuItemClasses();
        env.catalogue.beans.insert("HisLink");
    }

    // The bean made from the description in the user data root.
    std::unique_ptr<TBean> MakeBean(bool driverFirst) {
        const std::string folder = JoinPath(DataFiles().UserRoot(), "Beans/HisLink");
        MakeDirectories(folder);
        // The description is written anew on each call and must be on disk before Create, so
        // driverFirst decides the layout of this bean.
        WriteFileAtomic(JoinPath(folder, "HisLink.bean"), HisBeanText(driverFirst));
        return TBean::Create("HisLink", &project.Status());
    }

    // A driver description of the platform TEST in the user data root; its folder.
    static std::string WriteDriver(std::string_view name, std::string_view cnf) {
        const std::string folder =
            JoinPath(DataFiles().UserRoot(), "HIS/DRIVERS/TEST/" + std::string(name));
        MakeDirectories(folder);
        WriteFileAtomic(JoinPath(folder, std::string(name) + ".CNF"), cnf);
        // The folder is taken from the listing, so the listing is tested along with it. A line has
        // the form NAME=folder: for BAD the match is "BAD=" at position 0 and the folder starts at
        // position 4. A driver that is not listed fails the test without stopping it, and the
        // result is then empty.
        const std::vector<std::string> drivers = ListHisDrivers("TEST");
        for (const std::string& line : drivers) {
            if (line.rfind(std::string(name) + "=", 0) == 0) {
                return line.substr(name.size() + 1);
            }
        }
        ADD_FAILURE() << "driver " << name << " not listed";
        return {};
    }

    // Gives the top level only; the members of a group are seen by passing the group's child list.
    [[nodiscard]] static std::vector<std::string> Symbols(const TInspList& list) {
        std::vector<std::string> symbols;
        for (int i = 0; i < list.GetCount(); ++i) {
            symbols.push_back(list.GetItem(i)->symbol());
        }
        return symbols;
    }

    test::TProjectEnv env;
    test::TTestProject project;
};

TEST_F(HisItemsTest, SampleDataHasOnePlatformWithOneDriver) {
    // "*" matches every platform, and a name matches in any letter case. Only the part up to the
    // equals sign is compared, as the rest depends on where the data lies.
    const std::vector<std::string> platforms = ListHisPlatforms("*");
    ASSERT_EQ(platforms.size(), 1U);
    EXPECT_EQ(platforms[0].substr(0, 6), "DAVEZ=");
    EXPECT_EQ(ListHisPlatforms("davez"), platforms);
    EXPECT_TRUE(ListHisPlatforms("OTHER").empty());
    const std::vector<std::string> drivers = ListHisDrivers("DAVEZ");
    ASSERT_EQ(drivers.size(), 1U);
    EXPECT_EQ(drivers[0].substr(0, 8), "SERLINK=");

    auto bean = MakeBean(true);
    auto* driver = dynamic_cast<T_HIS_CNFItem*>(bean->PropertyList()->GetItem(0));
    ASSERT_NE(driver, nullptr);
    // The project has no CPU bean yet, so there is no platform to take drivers from.
    EXPECT_EQ(GetDriverChoices(*driver), std::vector<std::string>{"!not-defined"});
    driver->recheck();
    EXPECT_EQ(driver->errorText(),
              "HIS is not supported, check \"Build Options\" of the target CPU bean");

    auto* cpu = dynamic_cast<test::TTestCpuBean*>(
        project.AddNode(CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status())));
    ASSERT_NE(cpu, nullptr);
    // The item was made before the CPU was added, yet it offers the driver at once: the choices
    // are worked out from the CPU model on each request.
    cpu->Model().hisPlatform = "DAVEZ";
    EXPECT_EQ(GetDriverChoices(*driver),
              (std::vector<std::string>{"!not-defined", "DAVEZ\\SERLINK"}));
    driver->recheck();
    EXPECT_EQ(driver->errorText(), "HIS driver is not selected");
    // A driver name without its platform, in any letter case, is completed to platform and driver.
    // getText gives the full form and getTextValue just the driver name.
    driver->setText("serlink");
    EXPECT_EQ(driver->getText(), "DAVEZ\\SERLINK");
    EXPECT_EQ(driver->getTextValue(), "SERLINK");
    driver->recheck();
    EXPECT_FALSE(driver->hasError()) << driver->errorText();

    // The platform that fits the CPU: its type name when no variant name matches.
    TInspList& cpuList = *cpu->PropertyList();
    auto* platform = static_cast<T_HIS_PlatformItem*>(
        cpuList.GetItem(cpuList.Add(std::make_unique<T_HIS_PlatformItem>(&cpuList))));
    EXPECT_EQ(platform->getText(), "Not supported");
    EXPECT_EQ(GetPlatformChoices(*platform, true), std::vector<std::string>{"DAVEZ"});
    EXPECT_EQ(platform->getItems().values, (std::vector<std::string>{"Not supported", "DAVEZ"}));
    // Connecting replaces "Not supported" by the platform that fits the CPU.
    EXPECT_TRUE(platform->autoconnect(0, 0, 0, 0));
    EXPECT_EQ(platform->getText(), "DAVEZ");
    // An unknown name is accepted as text; it is recheck that marks it as an error.
    platform->setText("ELSEWHERE");
    platform->recheck();
    EXPECT_EQ(platform->errorText(), "Invalid HIS platform");
}

TEST_F(HisItemsTest, DriverFillsTheBeansSettingsAndMethods) {
    auto bean = MakeBean(true);
    TInspList& list = *bean->PropertyList();
    auto* driver = dynamic_cast<T_HIS_CNFItem*>(list.GetItem(0));
    ASSERT_NE(driver, nullptr);
    // Setting the text loads the driver's description and rebuilds the list around this item, so
    // the pointer has to stay valid afterwards.
    driver->setText("DAVEZ\\SERLINK");
    ASSERT_EQ(driver->getText(), "DAVEZ\\SERLINK");
    // An entry that mentions a CNF file would mean that the sample description has a fault.
    for (const std::string& entry : test::TProjectEnv::Reported(project.Status())) {
        EXPECT_EQ(entry.find(".CNF"), std::string::npos) << entry;
    }

    // DeviceName is the symbol of the driver item itself; the settings sit below the group tab0
    // and their symbols start with an underscore.
    EXPECT_EQ(Symbols(list), (std::vector<std::string>{"DeviceName", "tab0"}));
    EXPECT_EQ(Symbols(list.GetItem(1)->childList()[0]),
              (std::vector<std::string>{"_Line", "_Echo", "_Mode", "_Prefix"}));
    // The search goes down through nested groups: _Baud is neither at the top level nor directly
    // below tab0.
    auto* baud = dynamic_cast<TIntgItem*>(list.FindBySymbol("_Baud"));
    ASSERT_NE(baud, nullptr);
    EXPECT_EQ(baud->minValue(), 1);
    EXPECT_EQ(baud->maxValue(), 8);
    EXPECT_EQ(baud->value(), 4);
    EXPECT_EQ(baud->valueRadix(), TIntgBase::radix16);
    EXPECT_TRUE(baud->enabledRadix().Contains(TIntgBase::radix16));
    EXPECT_NE(baud->storedHint().find("range from 1 to 8"), std::string::npos);
    const auto* parity = dynamic_cast<TBoolItem*>(list.FindBySymbol("_Parity"));
    const auto* echo = dynamic_cast<TBoolItem*>(list.FindBySymbol("_Echo"));
    ASSERT_NE(parity, nullptr);
    ASSERT_NE(echo, nullptr);
    // Two settings with the same value list share one type spec object but keep their own values,
    // here off and on.
    EXPECT_EQ(parity->typeSpec(), echo->typeSpec());
    EXPECT_EQ(GetTypeSpecKey(parity->typeSpec()).substr(0, 5), "#HIS@");
    EXPECT_EQ(parity->getText(), "off");
    EXPECT_EQ(echo->getText(), "on");
    EXPECT_EQ(list.FindBySymbol("_Mode")->getText(), "interrupt");
    EXPECT_EQ(list.FindBySymbol("_Prefix")->className(), "TEvntName");
    EXPECT_EQ(Symbols(*bean->MethodList()), (std::vector<std::string>{"SendByte", "RecvByte"}));

    // Deselecting the driver takes away its settings and methods and leaves the driver item alone
    // in the list. Extra does not come back.
    driver->setText("!not-defined");
    EXPECT_EQ(Symbols(list), std::vector<std::string>{"DeviceName"});
    EXPECT_EQ(bean->MethodList()->GetCount(), 0);
}

TEST_F(HisItemsTest, DriverItemThatIsNotFirstSurvivesAndIsReported) {
    auto bean = MakeBean(false);
    TInspList& list = *bean->PropertyList();
    auto* driver = dynamic_cast<T_HIS_CNFItem*>(list.GetItem(1));
    ASSERT_NE(driver, nullptr);
    driver->setText("DAVEZ\\SERLINK");
    // The item moved from index 1 to the front and is still the same object. The settings are
    // loaded in spite of the wrong position, which is reported exactly once.
    EXPECT_EQ(list.GetItem(0), driver);
    EXPECT_EQ(list.FindBySymbol("Extra"), nullptr);
    EXPECT_NE(list.FindBySymbol("_Baud"), nullptr);
    const std::vector<std::string> reported = test::TProjectEnv::Reported(project.Status());
    EXPECT_EQ(std::count_if(reported.begin(), reported.end(),
                            [](const std::string& entry) {
                                return entry.find("HisLink.bean") != std::string::npos &&
                                       entry.ends_with("The HIS driver item \"Driver\" must be "
                                                       "the first item of the property list");
                            }),
              1)
        << ::testing::PrintToString(reported);
}

TEST_F(HisItemsTest, BrokenDescriptionsAreReportedWithTheirLine) {
    struct TCase {
        std::string name;
        std::string cnf;
        std::string error;
        int line;
        // Top-level symbols left after the failed load, as nothing is rolled back. In
        // blank_in_group_list A has already moved into _G, while _B stays outside because a blank
        // precedes its name. The group stands before its variables in the text, so groups are
        // filled once the variables are known.
        std::vector<std::string> kept;
    };
    const std::vector<TCase> cases = {
        {"three_checkbox_entries",
         "NAME=BAD\nVAR.A.DISPLAY=TEXT\nVAR.B.DISPLAY=CHECKBOX:x,y,z\n",
         "Unexpected number of items in the list",
         2,
         {"_A"}},
        {"blank_in_group_list",
         "NAME=BAD\nGROUP.G=A, B\nVAR.A.DISPLAY=TEXT\nVAR.B.DISPLAY=TEXT\n",
         "Invalid syntax in GROUP content definition",
         1,
         {"_G", "_B"}},
        {"name_of_another_file",
         "# comment\nNAME=OTHER\n",
         "NAME does not match with file name",
         1,
         {}},
        {"unknown_command", "NAME=BAD\n\n# note\nPLAIN=1\n", "Unknown command: PLAIN=1", 3, {}},
        {"unknown_key_in_second_pass",
         "NAME=BAD\nVAR.A.DISPLAY=TEXT\nVAR.A.COLOR=red\n",
         "Unknown command: VAR.A.COLOR=red",
         2,
         {"_A"}},
        {"unknown_type",
         "NAME=BAD\nVAR.A.DISPLAY=SLIDER\n",
         "Unknown property type: SLIDER",
         1,
         {}},
        {"duplicate",
         "NAME=BAD\nVAR.A.DISPLAY=TEXT\nVAR.A.DISPLAY=TEXT\n",
         "Duplicated identifier: A",
         2,
         {"_A", "_A"}},
        {"group_of_nothing", "NAME=BAD\nGROUP.G=Z\n", "Item for group not found: Z", 1, {"_G"}},
        {"bad_var",
         "NAME=BAD\nVAR.A-B.DISPLAY=TEXT\n",
         "Invalid VAR syntax: VAR.A-B.DISPLAY=TEXT",
         1,
         {}},
    };
    for (const TCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The status keeps the reports of earlier rows, so they are noted here and removed below.
        // Removal goes by equal text: a new row must differ from the others in its error or line,
        // or its own report is filtered out too.
        const std::vector<std::string> before = test::TProjectEnv::Reported(project.Status());
        // Every row overwrites the same BAD.CNF, so each description has to be loaded before the
        // next one is written.
        const std::string folder = WriteDriver("BAD", row.cnf);
        TInspList list(&project.Status());
        std::string error;
        EXPECT_FALSE(LoadHisDriverCnf(folder, list, error));
        EXPECT_EQ(error, row.error);
        EXPECT_EQ(Symbols(list), row.kept);
        std::vector<std::string> reported = test::TProjectEnv::Reported(project.Status());
        std::erase_if(reported, [&before](const std::string& entry) {
            return std::find(before.begin(), before.end(), entry) != before.end();
        });
        ASSERT_EQ(reported.size(), 1U);
        EXPECT_NE(reported[0].find("BAD.CNF: "), std::string::npos) << reported[0];
        EXPECT_TRUE(reported[0].ends_with("at line " + std::to_string(row.line) + ": " + row.error))
            << reported[0];
    }
}

TEST_F(HisItemsTest, GroupsNestOnlySoDeep) {
    // N1 holds G1, N2 holds N1 and so on: N16 would be the seventeenth level.
    std::string cnf = "NAME=DEEP\nVAR.V.DISPLAY=TEXT\nGROUP.G=V\n";
    // The first pass gives GROUP.N1=G and the second GROUP.N2=N1, so each group wraps the one
    // before it.
    for (int i = 1; i <= 16; ++i) {
        cnf += "GROUP.N" + std::to_string(i) + "=" + (i == 1 ? "G" : "N" + std::to_string(i - 1)) +
               "\n";
    }
    const std::string folder = WriteDriver("DEEP", cnf);
    TInspList list(&project.Status());
    std::string error;
    EXPECT_FALSE(LoadHisDriverCnf(folder, list, error));
    EXPECT_EQ(error, "Groups are nested too deeply");
    // G is level 1 and N1 level 2, which makes N15 level 16, the deepest nesting allowed. N16
    // exists but may not take N15 in, so both remain at the top.
    EXPECT_EQ(Symbols(list), (std::vector<std::string>{"_N15", "_N16"}));
}

TEST_F(HisItemsTest, ValueListsAreSharedAndChecked) {
    // The second argument is the expected number of entries, and -1 accepts any number. A trailing
    // comma adds no entry, so this list has two and passes.
    TEnumSpec* const first = GetHisEnumSpec("on,off,", 2);
    EXPECT_EQ(first->Items, (std::vector<std::string>{"on", "off"}));
    // A list of two entries gives a boolean spec.
    EXPECT_NE(dynamic_cast<TBoolSpec*>(first), nullptr);
    // Sharing goes by the resulting entries and their order, not by the text: the missing comma
    // makes no difference, but swapped entries give another spec.
    EXPECT_EQ(GetHisEnumSpec("on,off", -1), first);
    EXPECT_NE(GetHisEnumSpec("off,on", -1), first);
    // An empty entry between two commas counts, so the list has three entries.
    EXPECT_EQ(GetHisEnumSpec("a,,b", 3)->Items, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_THROW((void)GetHisEnumSpec("", -1), std::runtime_error);
    EXPECT_THROW((void)GetHisEnumSpec("a,b,c", 2), std::runtime_error);
}

// The HisItemsTest fixture is not used, because its sample data includes a HIS folder. The item
// classes therefore have to be registered here.
TEST(HisItems, WithoutAHisFolderOnlyNotSupportedIsOffered) {
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    RegisterCpuItemClasses();
    EXPECT_EQ(HisFolder(), "");
    TInspList list(&env.Status());
    auto* platform = static_cast<T_HIS_PlatformItem*>(
        list.GetItem(list.Add(std::make_unique<T_HIS_PlatformItem>(&list))));
    EXPECT_EQ(platform->getItems().values, std::vector<std::string>{"Not supported"});
    platform->setText("");
    EXPECT_TRUE(platform->autoconnect(0, 0, 0, 0));
    EXPECT_EQ(platform->getText(), "Not supported");
    // Connecting again still succeeds and changes nothing, and the recheck below accepts "Not
    // supported" as a valid choice.
    EXPECT_TRUE(platform->autoconnect(0, 0, 0, 0));
    EXPECT_EQ(platform->getText(), "Not supported");
    platform->recheck();
    EXPECT_FALSE(platform->hasError());
}

} // namespace
} // namespace ds
