// The CPU bean's device symbols in the macro processor on the sample chip and the null model,
// freeing and reloading the model, and the re-check of beans that share a device.
#include "cpu/cpu_bean.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cpu_universal.h"
#include "cpu/time_symbols.h"
#include "cpu/unsupported_cpu.h"
#include "items/hw_item_stand_ins.h"
#include "items/insp_list.h"
#include "project/cpu_items.h"
#include "template/macro_processor.h"
#include "template/macro_text.h"
#include "template/symbol_list.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

namespace Opt = TimeSymbolOption;

// Turns "no list" into an empty list, so that callers can append and compare without a test. The
// difference between a missing and an empty list is lost here; tests that care about it compare
// with std::nullopt instead.
std::vector<std::string> ListOrEmptyOf(TNewList list) {
    return list.value_or(std::vector<std::string>());
}

// PropertyCount has to match the two [Property] blocks that follow. The name property carries the
// symbol DeviceName, and the pin property has no default, so a bean loaded from this text starts
// without a pin from its description.
constexpr std::string_view SymbolsUserBean =
    "[USR]\nDescription=A user bean\n[Options]\n[Properties]\nPropertyCount=2\n"
    "[Property]\nType=TCompNameItem\nName=Bean Name\nSymbol=DeviceName\nDefaultValue=Usr\n"
    "[Property]\nType=TPortItem\nName=Pin\nSymbol=Pin\n"
    "[EndOfProperty]\n[_end_]\n";

// A bean that records the device checks it is asked for.
class TRecordingBean final : public TBean {
public:
    using TBean::TBean;
    // The check is recorded before the base class handles it, so it is listed whatever the base
    // answers. The base result is passed on unchanged, which keeps the bean's error handling the
    // same as that of a plain TBean.
    bool ReportResourceMessage(int kind, std::string_view device, std::string& text,
                               std::string_view message) override {
        // Kind and device are joined by a colon: kind 8 on PD3 is stored as "8:PD3".
        checks.push_back(std::to_string(kind) + ":" + std::string(device));
        return TBean::ReportResourceMessage(kind, device, text, message);
    }
    // Entries stay in call order and are not cleared between calls, so a test sees the whole
    // history of the bean.
    std::vector<std::string> checks;
};

// Holds one sample CPU and the symbol list its definitions end up in. The CPU is the last member,
// so it is destroyed first, while the status record it was created with still exists.
class CpuSymbolsTest : public ::testing::Test {
protected:
    // The order matters: item classes are registered and the sample files written before
    // MakeSampleCpu runs, since it builds the CPU from them. The CPU may come back null, which is
    // why the tests that use it begin with ASSERT_NE.
    CpuSymbolsTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        catalogue.beans = {"Usr"};
        test::InstallSampleCpu(roots);
        roots.WriteInstalled("Beans/Usr/Usr.bean", SymbolsUserBean);
        cpu = test::MakeSampleCpu(env.Status());
        // The macro processor gets the address of the fixture's list, so a symbol defined through
        // the CPU can be read back with Value().
        Mp().SetPrgDefines(&symbols);
    }

    [[nodiscard]] TMacroProcessor& Mp() const { return *env.Status().MacroProcessor; }
    // The symbol's value; "<none>" when it is not defined.
    [[nodiscard]] std::string Value(std::string_view name) const {
        return Mp().SymbolValue(name).value_or("<none>");
    }
    // Builds the expected text of a packed list: two items a and b give PackOpen, a, PackSep, b,
    // PackClose. Call it with at least one item, because the last character is overwritten.
    [[nodiscard]] static std::string Packed(std::initializer_list<std::string_view> items) {
        std::string text(1, PackOpen);
        for (const std::string_view item : items) {
            text += std::string(item) + PackSep;
        }
        // Each item was followed by a separator; the one after the last item becomes the closing
        // mark.
        text.back() = PackClose;
        return text;
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    TSymbolList symbols;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
};

TEST_F(CpuSymbolsTest, DefinesRegisterAndSpecialSymbolsOfTheSampleChip) {
    ASSERT_NE(cpu, nullptr);
    cpu->DefineDeviceFeatureSymbol("P", "PORTB", FeatPORT);
    cpu->DefineDeviceFeatureSymbol("Q", "PORTB", FeatTIMER);
    // An index of 2 is appended to the symbol names as "_2", while -1 leaves the names without a
    // suffix. The two calls with prefix L therefore share their names, and both registers are
    // gathered in LRegs and LAddrs.
    cpu->DefineRegisterSymbols(2, "T", 70, "TCNT0");
    cpu->DefineRegisterSymbols(-1, "L", 70, "TCNT0");
    cpu->DefineRegisterSymbols(-1, "L", 71, "TCNT1");
    cpu->DefineDeviceSpecialSymbols("PD3", "S");
    // The value is asked from the CPU instead of being written down, so the rows compare the
    // symbols with the query.
    const std::string pd3Value = cpu->GetDeviceSpecialValue("PD3", "PD3");
    struct Row {
        const char* symbol;
        std::string value;
    };
    const Row rows[] = {
        {"PReg", "PORTB"},
        {"PAddr", "37"},
        {"QReg", "<none>"}, // PORTB has no timer register
        {"TReg_2", "TCNT0"},
        {"TAddr_2", "70"},
        {"LRegs", Packed({"TCNT0", "TCNT1"})},
        {"LAddrs", Packed({"70", "71"})},
        {"SSpec0Reg", "PD3"},
        {"SSpec0Addr", pd3Value},
        {"SSpecBitReg", "PD3"},
        {"SSpecBitAddr", pd3Value},
    };
    // The symbols are read after all definitions are made, so a later definition that disturbed an
    // earlier one would show up here.
    for (const Row& row : rows) {
        EXPECT_EQ(Value(row.symbol), row.value) << row.symbol;
    }
    // Without this check the rows for PD3 would also pass if symbol and query were both empty.
    EXPECT_FALSE(pd3Value.empty());
    EXPECT_EQ(cpu->GetDeviceSpecialArgument("PD3", "PD3"), "Bit");
    // PD4 is no special entry of PD3, and the answer is an empty text instead of an error.
    EXPECT_EQ(cpu->GetDeviceSpecialValue("PD3", "PD4"), "");
    EXPECT_EQ(cpu->GetRegisterSymbolText("PORTB", {FeatPORT}), "PORTB");
    // A pin's register has no name of its own: its port's address stands in.
    EXPECT_EQ(cpu->GetRegisterSymbolText("PD3", {FeatPORT}), "Reg43");
}

TEST_F(CpuSymbolsTest, DefinesTimeSymbolsAtTheModelsClock) {
    ASSERT_NE(cpu, nullptr);
    ASSERT_GT(cpu->GetClock(), 0);
    // 1.5 microseconds become "2" in T_us and "0" in T_ms, as the symbols hold whole numbers.
    cpu->DefineTimeValueSymbols(-1, false, Opt::PlainTime, "T", 1.5L);
    // Rounded to the nearest whole number 1.25 would give 1; the expected "2" shows that RoundUp
    // takes effect.
    cpu->DefineTimeValueSymbols(-1, false, Opt::PlainTime | Opt::RoundUp, "U", 1.25L);
    cpu->DefineScaledValueSymbols(false, "V", "_Hz", false, true, 1000);
    // A value of 3e9 is answered with the text "toobig" instead of a wrapped or cut number. For
    // 1000 the VR_Hz symbol holds 1000 * 65536 = 65536000.
    cpu->DefineScaledValueSymbols(false, "W", "_Hz", true, true, 3e9L);
    // Ticks of one crystal period each: the time is ticks / crystal, whatever the clock.
    const double xtal = cpu->GetXtal();
    ASSERT_GT(xtal, 0);
    cpu->DefineTicksSymbols(-1, false, Opt::Ticks | Opt::PlainTime, "K",
                            static_cast<TExtended>(xtal) * 3);
    const std::pair<const char*, const char*> rows[] = {
        {"T_us", "2"},  {"T_ms", "0"},      {"U_us", "2"},       {"VR_Hz", "65536000"},
        {"VE_Hz", "2"}, {"W_Hz", "toobig"}, {"WR_Hz", "toobig"}, {"K_us", "3"},
    };
    for (const auto& [symbol, value] : rows) {
        EXPECT_EQ(Value(symbol), value) << symbol;
    }
    // The tick count depends on the chip's crystal, so the test asks just that the symbol is
    // defined and known.
    EXPECT_NE(Value("K_ticks"), "<none>");
    EXPECT_NE(Value("K_ticks"), "undef");
}

TEST_F(CpuSymbolsTest, ModelQueriesDelegateAndTheNullModelAnswersNeutrally) {
    ASSERT_NE(cpu, nullptr);
    // PORTB has eight pins, as the next check shows, so there is no single member to name and the
    // answer is empty.
    EXPECT_EQ(cpu->GetSingleDeviceMember("PORTB", {FeatISPIN}, {}), "");
    EXPECT_EQ(cpu->GetRelatedDevices("PORTB", {FeatISPIN}, {})->size(), 8U);
    EXPECT_EQ(cpu->GetRelatedDevices("PD3", {}, {}), std::vector<std::string>{"TC2_OCB"});
    // An unknown device gives no list at all, which differs from an empty list.
    EXPECT_EQ(cpu->GetRelatedDevices("nothing", {}, {}), std::nullopt);
    EXPECT_FALSE(cpu->IsNonVectorDevice("INT0_vect"));
    EXPECT_TRUE(cpu->IsNonVectorDevice("PORTB"));
    // The sample model has no information lines yet.
    EXPECT_EQ(cpu->GetDeviceInfoValue("UART0", "BaudDivider"), "");
    // The last argument is the fallback: with no information line to read, 7 comes back unchanged.
    EXPECT_EQ(cpu->GetDeviceInfoIntDef("UART0", "BaudDivider", 7), 7);

    // The null model shares the status record, and with it the macro processor and the symbol
    // list, with the sample CPU. Prefix N is used by no other call in this test, so an N symbol
    // can come from this model alone.
    TUnsupportedCpu null(&env.Status(), "Vostan7X");
    EXPECT_EQ(null.GetSingleDeviceMember("PORTB", {}, {}), "");
    EXPECT_EQ(null.GetRelatedDevices("PORTB", {}, {}), std::nullopt);
    EXPECT_FALSE(null.IsNonVectorDevice("PORTB"));
    EXPECT_EQ(null.GetDeviceSpecialValue("PD3", "PD3"), "");
    EXPECT_EQ(null.GetDeviceInfoIntDef("UART0", "BaudDivider", -1), -1);
    // Both definitions must leave the symbol list untouched, without raising an error; NReg and
    // NSpec0Reg are looked up below.
    null.DefineDeviceFeatureSymbol("N", "PORTB", FeatPORT);
    null.DefineDeviceSpecialSymbols("PD3", "N");
    // No clock: the ticks stay, the time is unknown.
    null.DefineTicksSymbols(-1, false, Opt::Ticks | Opt::PlainTime, "N", 10);
    EXPECT_EQ(Value("NReg"), "<none>");
    EXPECT_EQ(Value("NSpec0Reg"), "<none>");
    EXPECT_EQ(Value("N_ticks"), "10");
    EXPECT_EQ(Value("N_us"), "undef");
}

TEST_F(CpuSymbolsTest, SpecialEntriesAsNumbersAndNoBaudPrescalerParts) {
    ASSERT_NE(cpu, nullptr);
    // The fallback 3 differs from the stored 16, so the first check proves that the entry was
    // read. The next two get their fallbacks back, once for the entry and once for the device.
    EXPECT_EQ(cpu->GetDeviceSpecialIntDef("USART0", "SerialAsynchronousModeDivisor", 3), 16);
    EXPECT_EQ(cpu->GetDeviceSpecialIntDef("USART0", "SerialSynchronousModeDivisor", 3), 3);
    EXPECT_EQ(cpu->GetDeviceSpecialIntDef("nothing", "SerialAsynchronousModeDivisor", -2), -2);
    // The data-driven model divides no baud-rate prescaler: the parts stay as they were.
    TBaudPrescalerParts parts;
    // A marker value: a failing call has to leave it in place and the last element of the second
    // array at zero.
    parts.first[0] = 5;
    EXPECT_FALSE(cpu->GetBaudPrescalerParts("USART0", parts));
    EXPECT_EQ(parts.first[0], 5);
    EXPECT_EQ(parts.second[15], 0);
}

TEST_F(CpuSymbolsTest, FreeingAndReloadingTheModelGivesTheSameAnswers) {
    ASSERT_NE(cpu, nullptr);
    // Collects answers of different kinds in one flat list, so a single comparison covers them. It
    // reads the fixture's CPU at each call and can thus run before and after the reload.
    const auto lookups = [this] {
        std::vector<std::string> seen = ListOrEmptyOf(cpu->FindDevices({FeatISPIN}, {}, nullptr));
        const std::vector<std::string> specials = ListOrEmptyOf(cpu->GetDeviceSpecials("PD3"));
        seen.insert(seen.end(), specials.begin(), specials.end());
        seen.push_back(cpu->GetRegisterSymbolText("PD3", {FeatPORT}));
        seen.push_back(cpu->GetDeviceDefaultName("PORTB"));
        return seen;
    };
    const std::vector<std::string> before = lookups();
    // Two entries are appended in any case, so more than four means that the lists gave at least
    // three. Comparing two nearly empty results would prove little.
    ASSERT_GT(before.size(), 4U);

    // After this call device queries answer as if the chip had no devices, until LoadModel() fills
    // the tables again.
    cpu->FreeModel();
    EXPECT_FALSE(cpu->Core().IsLoaded());
    EXPECT_FALSE(cpu->IsDevice("PORTB"));
    EXPECT_EQ(cpu->Data().GroupCount(), 0);
    // The kind index outlives the tables.
    cpu->StartKindSearch({FeatISPIN});
    // A result of -1 would mean that no group of that kind was found.
    EXPECT_NE(cpu->NextKindGroup(), -1);

    cpu->LoadModel();
    EXPECT_EQ(lookups(), before);
}

TEST_F(CpuSymbolsTest, BothBeansOnOneDeviceRecheckIt) {
    ASSERT_NE(cpu, nullptr);
    // Both beans come from the same description, so they are told apart by the device names set
    // below.
    TRecordingBean first("Usr", &env.Status());
    TRecordingBean second("Usr", &env.Status());
    ASSERT_TRUE(first.LoadDescription());
    ASSERT_TRUE(second.LoadDescription());
    (void)first.SetDeviceName("First");
    (void)second.SetDeviceName("Second");
    const std::string pin = cpu->GetPinName(1);

    // The order of the two uses is the point: the first bean takes a free device, and the second
    // one's use makes both beans check it.
    cpu->ResourceUse(pin, &first);
    EXPECT_TRUE(first.checks.empty()); // a free device asks nobody
    cpu->ResourceUse(pin, &second);
    // The first bean also holds the pin's vector and port through the pin: it checks those too.
    ASSERT_EQ(pin, "PD3");
    EXPECT_EQ(first.checks, (std::vector<std::string>{"8:PD3", "8:INT1_vect", "8:PORTD"}));
    EXPECT_EQ(second.checks, std::vector<std::string>{"8:PD3"});
    // The conflict also marks both beans for a later check, not just the one that came second.
    EXPECT_TRUE(first.NeedsCheck());
    EXPECT_TRUE(second.NeedsCheck());
}

TEST_F(CpuSymbolsTest, ATimingConflictIsAnErrorOfTheBean) {
    TRecordingBean bean("Usr", &env.Status());
    ASSERT_TRUE(bean.LoadDescription());
    std::string text;
    // Kind 6 sets the Timing flag in ErrorFlags(), and GetErrorFlags() then reports the general
    // Error flag as well.
    EXPECT_TRUE(bean.ReportResourceMessage(6, "TC0", text, "Timing conflict"));
    EXPECT_NE(bean.ErrorFlags() & TBeanError::Timing, 0);
    EXPECT_NE(bean.GetErrorFlags() & TBeanError::Error, 0);
    // A kind no item answers is an error of the bean as a component reports it.
    bean.ClearErrorFlags(0xFF);
    EXPECT_TRUE(bean.ReportResourceMessage(3, "TC0", text, "other"));
    EXPECT_NE(bean.GetErrorFlags() & TBeanError::Error, 0);
}

} // namespace
} // namespace ds
