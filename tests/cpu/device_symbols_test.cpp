/*
 * Checks how text entries of the form Name(Argument)=Value, register addresses and a loaded CPU
 * model become symbol rows, each a name and a text. The first tests work on literal lists, while
 * the last loads the sample chip through the real loader and asks the same kind of questions of
 * its registers. Missing names, features and values are expected to give empty results or the
 * caller's default.
 */
#include "cpu/device_symbols.h"

#include "cpu/cpu_model_core.h"
#include "devices/universal_model.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// TCCR0A stands here twice, so lookups must choose between entries, and "(vector)=14" has no name
// at all.
const std::vector<std::string> Specials = {
    "TCCR0A(ctrl)=68", "KS_PRPHREQ_TIMER(x)=1", "TIMSK0(mask)=110",
    "(vector)=14",     "TCCR0A(other)=69",
};

TEST(DeviceSymbols, ReadsSpecialEntries) {
    const TSpecialEntry e = ParseSpecialEntry("TCCR0A(ctrl)=68");
    EXPECT_EQ(e.Name, "TCCR0A");
    EXPECT_EQ(e.Argument, "ctrl");
    EXPECT_EQ(e.Value, "68");
    EXPECT_EQ(SpecialValue(Specials, "TCCR0A"), "69"); // the last one
    EXPECT_EQ(SpecialArgument(Specials, "TCCR0A"), "other");
    // "TCCR0" is a mere prefix of "TCCR0A", so names must match whole.
    EXPECT_EQ(SpecialValue(Specials, "TCCR0"), "");
    // Names come back sorted with duplicates kept, and the nameless entry sorts first as an empty
    // string.
    EXPECT_EQ(SpecialNames(Specials),
              (std::vector<std::string>{"", "KS_PRPHREQ_TIMER", "TCCR0A", "TCCR0A", "TIMSK0"}));
}

TEST(DeviceSymbols, DefinesSpecialEntriesWithoutPeripheralRequirements) {
    const TSymbolDefs defs = DeviceSpecialSymbols(Specials, "T0");
    // Rows run from the last entry to the first, and the digit is the entry's position in
    // Specials: TCCR0A(other) at 4 gives T0Spec4Reg. The nameless entry yields one row,
    // T0Specvector, and KS_PRPHREQ_TIMER at 1 yields none.
    const std::vector<TSymbolDef> expected = {
        {"T0Spec4Reg", "TCCR0A"},  {"T0Spec4Addr", "69"},       {"T0SpecotherReg", "TCCR0A"},
        {"T0SpecotherAddr", "69"}, {"T0Specvector", "14"},      {"T0Spec2Reg", "TIMSK0"},
        {"T0Spec2Addr", "110"},    {"T0SpecmaskReg", "TIMSK0"}, {"T0SpecmaskAddr", "110"},
        {"T0Spec0Reg", "TCCR0A"},  {"T0Spec0Addr", "68"},       {"T0SpecctrlReg", "TCCR0A"},
        {"T0SpecctrlAddr", "68"},
    };
    EXPECT_FALSE(defs.AsList);
    EXPECT_EQ(defs.Rows, expected);
}

TEST(DeviceSymbols, NumbersRegisterSymbols) {
    EXPECT_EQ(RegisterSymbols(0, "T", 70, "TCNT0").Rows,
              (std::vector<TSymbolDef>{{"TReg", "TCNT0"}, {"TAddr", "70"}}));
    EXPECT_EQ(RegisterSymbols(2, "T", 70, "TCNT0").Rows,
              (std::vector<TSymbolDef>{{"TReg_2", "TCNT0"}, {"TAddr_2", "70"}}));
    // Index 0 adds no suffix, 2 adds "_2", and -1 asks for the plural list names.
    const TSymbolDefs listed = RegisterSymbols(-1, "T", 70, "TCNT0");
    EXPECT_TRUE(listed.AsList);
    EXPECT_EQ(listed.Rows, (std::vector<TSymbolDef>{{"TRegs", "TCNT0"}, {"TAddrs", "70"}}));
}

TEST(DeviceSymbols, ReadsOneDeviceInformationValue) {
    EXPECT_EQ(DeviceInfoValue({"BaudDivider=16"}), "16");
    EXPECT_EQ(DeviceInfoIntDef({"BaudDivider=16"}, -1), 16);
    // With two entries there is no single value to read, so the answer is empty.
    EXPECT_EQ(DeviceInfoValue({"A=1", "B=2"}), "");
    EXPECT_EQ(DeviceInfoIntDef({"BaudDivider=fast"}, -1), -1);
    EXPECT_EQ(DeviceInfoIntDef({}, 7), 7);
}

TEST(DeviceSymbols, NamesDeviceRegistersFromTheModel) {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TNullCpuModelCoreHost host;
    TCpuModelCore core{host};
    TNullCpuModelHost loaderHost{core.Data()};
    TUniversalModel(core.Data(), loaderHost).LoadFullModel("_Davez");
    core.ModelLoaded();
    EXPECT_EQ(RegisterSymbolText(core, "PORTB", {FeatPORT}), "PORTB");
    // A pin's register has no name of its own: its port's address stands in.
    EXPECT_EQ(RegisterSymbolText(core, "PD3", {FeatPORT}), "Reg43");
    EXPECT_EQ(DeviceFeatureSymbols(core, "P", "PORTB", FeatPORT).Rows,
              (std::vector<TSymbolDef>{{"PReg", "PORTB"}, {"PAddr", "37"}}));
    EXPECT_TRUE(DeviceFeatureSymbols(core, "P", "PORTB", FeatTIMER).Rows.empty());
    EXPECT_TRUE(DeviceFeatureSymbols(core, "P", "nothing", FeatPORT).Rows.empty());
}

} // namespace
} // namespace ds
