/*
 * Checks how debugger description files are found, read, offered for a target and turned into
 * property items. The fixtures copy .dbgr files into a test data root, Load() reads their headers
 * and keys into one description store, and the tests then query that store. Files therefore have
 * to be installed before Load() is called. The properties are read from the file later, on
 * request, and need a CPU bean, which the derived fixture adds.
 */
#include "cpu/debugger_descs.h"

#include "foundation/data_files.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/cpu_items.h"

#include "cpu/sample_cpu_fixture.h"
#include "items/items_test_support.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// File names without their extension. Three of the nine, Mismatch, Case and NoDesc, have headers
// that keep them out of the store, and the two twins share one description text. The mixed case of
// the names tests the sorting.
const char* const AllFixtures[] = {"Sim",    "Any",    "Separated", "Mismatch", "Case",
                                   "NoDesc", "a_twin", "Z_twin",    "Mega"};

class DebuggerDescsTest : public ::testing::Test {
protected:
    void Install(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            Install(name);
        }
    }
    // Copies the fixture byte for byte to the place where Load() looks for descriptions. A file
    // installed after Load() is not known to the store until it is loaded again.
    void Install(const char* name) {
        const std::string file = std::string(name) + ".dbgr";
        roots.WriteInstalled(
            "Config/KS/Debugger/" + file,
            ReadFileBytes(std::string(DS_FIXTURES_DIR) + "/debugger/descs/" + file));
    }
    void InstallAll() {
        for (const char* name : AllFixtures) {
            Install(name);
        }
    }
    // Kept apart from installing, so that a test can load an empty folder or change a file after
    // the headers were read.
    void Load() { descs.Load(DataFiles()); }

    test::TTestDataRoots roots;
    TDebuggerDescs descs;
};

TEST_F(DebuggerDescsTest, WithoutFilesOnlyNoneIsOffered) {
    Load();
    // "none" is an entry of the offered list without a description behind it, so looking it up
    // gives a null pointer that callers have to expect.
    EXPECT_EQ(descs.GetDebuggersForTarget("AVR", "ATmega8"), std::vector<std::string>{"none"});
    EXPECT_EQ(descs.FindDebuggerDesc("none"), nullptr);
}

TEST_F(DebuggerDescsTest, HeadersDecideWhichFilesCount) {
    InstallAll();
    Load();
    // By plain character codes "a_twin" would come after "Z_twin"; ignoring case it comes before
    // "Mega".
    std::vector<std::string> files;
    for (const TDebuggerDesc& d : descs.Descriptions()) {
        files.push_back(d.FileName);
    }
    // [Debugger=Other] in Mismatch, "[debugger=" in Case and a missing [DebuggerDescription]
    // leave those files out; the list sorts ignoring case.
    EXPECT_EQ(files,
              (std::vector<std::string>{"Any", "a_twin", "Mega", "Separated", "Sim", "Z_twin"}));
}

TEST_F(DebuggerDescsTest, ReadsTheDescriptionKeys) {
    InstallAll();
    Load();
    const TDebuggerDesc* const sim = descs.FindDebuggerDesc("Sim debugger");
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->FileName, "Sim");
    EXPECT_EQ(sim->DbgDllName, "ksdbg_fake");
    // The names keep the spelling of the file; case is ignored later, when a target is matched.
    EXPECT_EQ(sim->Families, (std::vector<std::string>{"AVR", "davez"}));
    EXPECT_EQ(sim->Variants, std::vector<std::string>{"ATmega8"});
    EXPECT_FALSE(sim->PropertyChangeNeedGeneration);

    const TDebuggerDesc* const any = descs.FindDebuggerDesc("Any target");
    ASSERT_NE(any, nullptr);
    // No value means that the file limits no family, so the description fits every one of them.
    EXPECT_FALSE(any->Families.has_value());
    EXPECT_FALSE(any->PropertyChangeNeedGeneration); // "maybe" is not a yes

    // A key between the library's name and the family lines hides the families.
    const TDebuggerDesc* const separated = descs.FindDebuggerDesc("Separated");
    ASSERT_NE(separated, nullptr);
    EXPECT_FALSE(separated->Families.has_value());
    EXPECT_TRUE(separated->PropertyChangeNeedGeneration);

    // The lookup by description text respects case, unlike the matching of families and variants.
    EXPECT_EQ(descs.FindDebuggerDesc("sim debugger"), nullptr);
    // Two files with one text: the one whose file name sorts last.
    ASSERT_NE(descs.FindDebuggerDesc("Twin"), nullptr);
    EXPECT_EQ(descs.FindDebuggerDesc("Twin")->DbgDllName, "last");
}

TEST_F(DebuggerDescsTest, OffersTheDescriptionsFittingFamilyAndVariant) {
    InstallAll();
    Load();
    struct Row {
        const char* name;
        const char* family;
        const char* variant;
        std::vector<std::string> expected;
    };
    // The names follow the order of the files, so the first "Twin" is a_twin and the last is
    // Z_twin; equal texts are not merged. An empty family or variant switches that filter off. For
    // AVR with ATmega16, Sim is dropped because it lists ATmega8 alone, while a description
    // without variants stays.
    const Row rows[] = {
        {"no_filter",
         "",
         "",
         {"none", "Any target", "Twin", "Mega only", "Separated", "Sim debugger", "Twin"}},
        {"family_any_case_and_variant",
         "avr",
         "ATMEGA8",
         {"none", "Any target", "Twin", "Mega only", "Separated", "Sim debugger"}},
        {"variant_not_listed",
         "AVR",
         "ATmega16",
         {"none", "Any target", "Twin", "Mega only", "Separated"}},
        {"family_not_listed_whatever_variant",
         "Brellic",
         "ATmega8",
         {"none", "Any target", "Twin", "Separated"}},
        {"family_only", "Davez", "", {"none", "Any target", "Twin", "Separated", "Sim debugger"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(descs.GetDebuggersForTarget(row.family, row.variant), row.expected);
    }
}

class DebuggerPropertiesTest : public DebuggerDescsTest {
protected:
    // The sample CPU goes into the same data root as the debugger files. That root belongs to the
    // base class, so it exists before this constructor runs and outlives the CPU.
    DebuggerPropertiesTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeSampleCpu(env.Status());
    }

    test::TItemsEnv env;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
};

TEST_F(DebuggerPropertiesTest, LoadsTheItemsIntoTheCpuBeansList) {
    Install({"Sim", "Any"});
    Load();
    ASSERT_NE(cpu, nullptr);
    // The name given here is the file name, in any case, not the description text that
    // FindDebuggerDesc() takes. The caller owns the returned list.
    const std::unique_ptr<TInspList> items = descs.LoadDebuggerProperties(*cpu, "sim");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->GetCount(), 2);
    ASSERT_NE(items->FindBySymbol("Dbg_Script"), nullptr);
    EXPECT_EQ(items->FindBySymbol("Dbg_Port")->getText(), "USB");
    // An unknown debugger gives a null pointer, which callers must tell apart from the empty list
    // of a file without properties.
    EXPECT_EQ(descs.LoadDebuggerProperties(*cpu, "Unknown"), nullptr);
    // A file without properties gives an empty list.
    const std::unique_ptr<TInspList> none = descs.LoadDebuggerProperties(*cpu, "Any");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetCount(), 0);
}

TEST_F(DebuggerPropertiesTest, AFileThatLostItsHeaderIsAnError) {
    Install("Sim");
    Load();
    ASSERT_NE(cpu, nullptr);
    // The store still holds the header read before, so the error can arise just from reading the
    // file again. Its header now names Simx, which does not match Sim.
    roots.WriteInstalled("Config/KS/Debugger/Sim.dbgr", "[Debugger=Simx]\n[Properties]\n");
    try {
        (void)descs.LoadDebuggerProperties(*cpu, "Sim");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        // Part of the message is searched for, so any further text around it does not matter.
        EXPECT_NE(std::string(e.what()).find("Error in debugger description format"),
                  std::string::npos);
    }
}

} // namespace
} // namespace ds
