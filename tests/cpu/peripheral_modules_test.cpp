// Timer groups, the peripheral inspector's list and the peripheral module table of the CPU bean,
// on a scripted model of a few made-up peripherals.
#include "cpu/peripheral_modules.h"

#include "cpu/scripted_cpu_model.h"
#include "devices/device_feature_set.h"
#include "items/items_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// A register listed under this feature gets the role Control in the module table, the same text
// that FeatControlRegister gives.
constexpr int FeatP_CON = 20;
constexpr int FeatBITS12 = 113;

// Tests change single devices through their position in cpu.devices: 0 is SCI, 2 MOD, 6 TPM1, 8
// TPM2, 9 TPM2L and 10 IOM. A device added anywhere but at the end shifts these numbers, and the
// tests would then change the wrong one.
class PeripheralModulesTest : public ::testing::Test {
protected:
    PeripheralModulesTest() {
        // Of the four specials only SCIX reaches the table: NOTREG is in no resource line, and the
        // value of SCIY is not a number. The key becomes 30=SCI1, from the lowest register address
        // and the default name, though SCICR at 32 is listed first.
        cpu.Add(
            {.Name = "SCI",
             .Features = {FeatVIS, FeatSERIAL},
             .Specials = {"SCIX(Extra)=40", "KS_PRPHREQ_X(r)=41", "NOTREG(r)=42", "SCIY(Text)=abc"},
             .Registers = {{FeatControlRegister, {"SCICR", 32}}, {FeatBaudRegister, {"SCIBD", 30}}},
             .Hint = "serial",
             .DefaultName = "SCI1"});
        // Without registers the key starts with address 0.
        cpu.Add({.Name = "EMPTY", .Features = {FeatVIS}, .DefaultName = "EMPTY"});
        // MOD_B lacks FeatVIS and drops out of the cooperatives. The module still takes in MOD_A's
        // register at 50, which is below its own at 51, so its key is 50=MOD. PTXD of the port PTX
        // is not among its registers.
        cpu.Add({.Name = "MOD",
                 .Features = {FeatVIS, FeatMODULE},
                 .Cooperatives = std::vector<std::string>{"MOD_A", "MOD_B", "PTX"},
                 .Registers = {{FeatP_CON, {"MODC", 51}}}});
        cpu.Add({.Name = "MOD_A", .Features = {FeatVIS}, .Registers = {{FeatPORT, {"MODD", 50}}}});
        cpu.Add({.Name = "MOD_B", .Features = {}});
        cpu.Add({.Name = "PTX",
                 .Features = {FeatVIS, FeatPORT},
                 .Registers = {{FeatPORT, {"PTXD", 60}}}});
        cpu.Add({.Name = "TPM1",
                 .Features = {FeatVIS, FeatTCOUNTER, FeatBITS16},
                 .Dependants = {"TPM1_A"},
                 .Registers = {{FeatTCOUNTER, {"TPM1CNT", 70}}}});
        cpu.Add({.Name = "TPM1_A",
                 .Features = {FeatVIS, FeatTCOUNTER, FeatBITS16},
                 .Registers = {{FeatTIMER, {"TPM1C0", 72}}}});
        // The 8-bit dependant makes this 16-bit counter splittable, so it forms no group of modes,
        // and it gets no row in the module table either.
        cpu.Add({.Name = "TPM2",
                 .Features = {FeatVIS, FeatTCOUNTER, FeatBITS16},
                 .Dependants = {"TPM2L"},
                 .Registers = {{FeatTCOUNTER, {"TPM2CNT", 74}}}});
        cpu.Add({.Name = "TPM2L", .Features = {FeatTCOUNTER, FeatBITS8}});
        // This module has a row in the table although it lacks FeatVIS. Its registers come from
        // the bunch, where the entry with address -1 is left out.
        cpu.Add({.Name = "IOM",
                 .Features = {FeatMODULE},
                 .Specials = {"KS_PRPHREQ_IOMAP(x)=1"},
                 .Bunch = std::vector<TDeviceRegister>{{80, "IOR1", 0}, {-1, "IOR2", 0}}});
        // IOR1 at 80 goes to IOM, so the key here is taken from the next register: 90=OTHER, not
        // 80=OTHER.
        cpu.Add({.Name = "OTHER",
                 .Features = {FeatVIS},
                 .Registers = {{FeatPORT, {"IOR1", 80}}, {FeatP_CON, {"OTH", 90}}}});
        cpu.Add({.Name = "PTA16",
                 .Features = {FeatVIS, FeatPORT, FeatBITS16},
                 .Registers = {{FeatPORT, {"PTAD", 100}}}});
        cpu.Add({.Name = "PTAH",
                 .Features = {FeatVIS, FeatPORT, FeatBITS8},
                 .Registers = {{FeatPORT, {"PTAHD", 101}}},
                 .Port16 = "PTA16"});
        cpu.Add({.Name = "INT", .Features = {FeatVIS, FeatINTERRUPT}});
        cpu.Add({.Name = "PIN", .Features = {FeatVIS, FeatISPIN}});
        cpu.resourceLines = {"SCIX=40,,,", "SCIY=41,,,"};
    }

    // The keys stay in the table's order, which is the order of their texts and not of the
    // addresses: 100=PTA16 comes before 30=SCI1.
    [[nodiscard]] std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const TPeripheralModule& module : cpu.GetPeripheralModules()) {
            keys.push_back(module.Key);
        }
        return keys;
    }

    // Must stay declared before cpu, which is built with a pointer to its status and has to be
    // destroyed first.
    test::TItemsEnv env;
    test::TScriptedCpuModel cpu{&env.Status()};
};

TEST_F(PeripheralModulesTest, GroupsATimerWithTheCountersItSplitsInto) {
    // A counter without modes of its own carries no list at all, which differs from an empty list
    // in the comparison.
    const std::vector<TTimerGroup> expected = {
        {"TPM2L", std::nullopt},
        {"TPM1", std::vector<std::string>{"TPM1", "TPM1_A"}},
        {"TPM2", std::nullopt},
    };
    EXPECT_EQ(cpu.GetTimerModeGroups(), expected);
    EXPECT_EQ(cpu.GetSplittableTimers(), std::vector<std::string>{"TPM2"});
}

TEST_F(PeripheralModulesTest, ListsInspectorPeripheralsWithModulesAndTimerGroupsAside) {
    cpu.devices[10].Specials.push_back("KS_PRPHREQ_PRPHINSP(x)=1"); // IOM
    std::vector<TModuleCooperatives> modules;
    std::vector<TTimerGroup> groups;
    const std::vector<std::string> list = cpu.GetInspectorPeripherals(modules, groups);
    // MOD_A and PTX are missing because MOD holds them, and TPM1 comes last as a timer group
    // instead of in its device position. IOM follows the visible devices although it was added
    // before OTHER.
    EXPECT_EQ(list, (std::vector<std::string>{"SCI", "EMPTY", "MOD", "TPM2", "OTHER", "PTA16",
                                              "PTAH", "IOM", "TPM1"}));
    ASSERT_EQ(modules.size(), 1u);
    EXPECT_EQ(modules[0].Module, "MOD");
    EXPECT_EQ(modules[0].Cooperatives, (std::vector<std::string>{"MOD_A", "PTX"}));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].Name, "TPM1");

    struct Row {
        const char* name;
        bool expected;
    };
    // A device counts when it is listed itself, as SCI is, or when it is reached through a listed
    // module (MOD_A) or timer group (TPM1_A). MOD_B belongs to MOD but was dropped from its
    // cooperatives, so it does not count.
    const Row rows[] = {{"SCI", true},  {"MOD_A", true}, {"TPM1_A", true},  {"MOD_B", false},
                        {"PIN", false}, {"INT", false},  {"nothing", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cpu.IsDeviceInShareGroup(row.name), row.expected);
    }
}

TEST_F(PeripheralModulesTest, BuildsTheModuleTableWithRegistersInAddressOrder) {
    EXPECT_EQ(Keys(), (std::vector<std::string>{"0=EMPTY", "100=PTA16", "101=PTAH", "30=SCI1",
                                                "50=MOD", "70=TPM1", "80=IOM", "90=OTHER"}));
    const std::vector<TPeripheralModule> table = cpu.GetPeripheralModules();
    // The positions used below follow the key order checked above, so a new key in the fixture can
    // move them.
    const TPeripheralModuleInfo& sci = table[3].Info;
    EXPECT_EQ(sci.Hint, "serial");
    EXPECT_EQ(sci.RegisterNames, (std::vector<std::string>{"SCIBD", "SCICR", "SCIX"}));
    EXPECT_EQ(sci.RegisterAddresses, (std::vector<std::string>{"30", "32", "40"}));
    EXPECT_EQ(sci.RegisterRoles, (std::vector<std::string>{"BaudRate", "Control", "Extra"}));
    const TPeripheralModuleInfo& mod = table[4].Info;
    EXPECT_EQ(mod.RegisterNames, (std::vector<std::string>{"MODD", "MODC"}));
    EXPECT_EQ(mod.RegisterRoles, (std::vector<std::string>{"Data", "Control"}));
    const TPeripheralModuleInfo& tpm = table[5].Info;
    // The device has no hint of its own; this text is made from the group's name and its modes.
    // The registers of both modes are merged below, the counter at 70 and the compare register at
    // 72.
    EXPECT_EQ(tpm.Hint, "Timer TPM1 operates in the following modes: TPM1,TPM1_A.");
    EXPECT_EQ(tpm.RegisterNames, (std::vector<std::string>{"TPM1CNT", "TPM1C0"}));
    EXPECT_EQ(tpm.RegisterRoles, (std::vector<std::string>{"Counter", "Compare"}));
    EXPECT_EQ(table[6].Info.RegisterNames, std::vector<std::string>{"IOR1"});
    EXPECT_EQ(table[6].Info.RegisterRoles, std::vector<std::string>{"bunch"});
    // The IOMAP module's register belongs to it alone.
    EXPECT_EQ(table[7].Info.RegisterNames, std::vector<std::string>{"OTH"});
}

TEST_F(PeripheralModulesTest, PortHalvesOfA16BitPortAreNoModulesOnWideAccess) {
    // With the fixture's own setting both PTA16 and PTAH are modules; only the half that names a
    // Port16 goes away here.
    cpu.addressingUnit = 16;
    const std::vector<std::string> keys = Keys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "100=PTA16"), keys.end());
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "101=PTAH"), keys.end());
}

TEST_F(PeripheralModulesTest, ATimerModeInsideAnotherModuleIsAnError) {
    cpu.devices[2].Cooperatives->push_back("TPM1_A"); // MOD takes one mode of TPM1
    try {
        (void)cpu.GetPeripheralModules();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Timer TPM1_A was not found in list of peripherals of timer mode: TPM1. It may "
                  "be part of another module while another mode of the timer is not");
    }
}

// A timer splits when a dependent counter is narrower by the counters' width rule: a counter
// marked for a single free-running channel has no width (0), one without a width bit of the
// rule's own has -1.
TEST_F(PeripheralModulesTest, ATimerSplitsIntoANarrowerCounterByTheCounterWidth) {
    struct Row {
        const char* name;
        TDeviceFeatureSet timer;
        TDeviceFeatureSet dependant;
        bool splits;
    };
    // The dependant's width must be below the timer's. 8 against 16 splits and 16 against 16 does
    // not. The marked counter counts as 0 in spite of FeatBITS16, so it splits. A timer with only
    // FeatBITS12 counts as -1, and 8 is not below that.
    const Row rows[] = {
        {"narrower", {FeatVIS, FeatTCOUNTER, FeatBITS16}, {FeatTCOUNTER, FeatBITS8}, true},
        {"as_wide", {FeatVIS, FeatTCOUNTER, FeatBITS16}, {FeatTCOUNTER, FeatBITS16}, false},
        {"free_running_mark",
         {FeatVIS, FeatTCOUNTER, FeatBITS16},
         {FeatTCOUNTER, FeatPinMark, FeatBITS16},
         true},
        {"timer_without_its_width",
         {FeatVIS, FeatTCOUNTER, FeatBITS12},
         {FeatTCOUNTER, FeatBITS8},
         false},
    };
    // Each pass replaces the features on the same model, so the answer has to be worked out again
    // at every call.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cpu.devices[8].Features = row.timer;     // TPM2
        cpu.devices[9].Features = row.dependant; // TPM2L
        EXPECT_EQ(cpu.GetSplittableTimers(),
                  row.splits ? std::vector<std::string>{"TPM2"} : std::vector<std::string>{});
    }
}

// A timer group whose counter the user renamed is keyed by the counter's database name, as
// every other module is.
TEST_F(PeripheralModulesTest, ATimerGroupIsKeyedByItsDatabaseName) {
    cpu.devices[6].DefaultName = "TMR1"; // TPM1
    const std::vector<std::string> keys = Keys();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "70=TMR1"), keys.end());
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "70=TPM1"), keys.end());
}

// A special entry joins the module table when its name is a register of the sorted register
// list, matched with case as the list is sorted.
TEST_F(PeripheralModulesTest, ASpecialEntryJoinsWhenItNamesAListedRegister) {
    struct Row {
        const char* name;
        const char* special;
        std::vector<std::string> registers; // of SCI1, in address order
    };
    const std::vector<std::string> own = {"SCIBD", "SCICR"};
    const auto with = [&own](const char* name) {
        std::vector<std::string> names = own;
        names.emplace_back(name);
        return names;
    };
    // SCI is the beginning of the listed SCIX and SCIXY continues it, so these two rows fail if
    // the search accepts a partial match. SCIXY also sorts between SCIX and SCIY, the two listed
    // names.
    const Row rows[] = {
        {"same_case", "SCIX(Extra)=40", with("SCIX")},
        {"lower_case", "scix(Extra)=40", own},
        {"mixed_case", "ScIx(Extra)=40", own},
        {"prefix_of_a_register", "SCI(Extra)=40", own},
        {"longer_than_a_register", "SCIXY(Extra)=40", own},
        {"no_register", "NOTREG(Extra)=40", own},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cpu.devices[0].Specials = {row.special};
        const std::vector<TPeripheralModule> table = cpu.GetPeripheralModules();
        // The key is the same in every row, because SCIBD at 30 stays the lowest register whatever
        // the special adds.
        const auto sci = std::find_if(table.begin(), table.end(), [](const TPeripheralModule& m) {
            return m.Key == "30=SCI1";
        });
        ASSERT_NE(sci, table.end());
        EXPECT_EQ(sci->Info.RegisterNames, row.registers);
    }
}

TEST(PeripheralModules, NamesRegisterRoles) {
    // The numbers are feature numbers as used for the registers above; one without a role gives an
    // empty text, not an error.
    EXPECT_EQ(RegisterRoleName(61), "BaudRate");
    EXPECT_EQ(RegisterRoleName(100), "ODE_Enable");
    EXPECT_EQ(RegisterRoleName(9), "");
}

} // namespace
} // namespace ds
