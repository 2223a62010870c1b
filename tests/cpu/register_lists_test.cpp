// The model's register lists and serial information lines on a fixture model and the sample
// chip, and the model actions run by name.
#include "cpu/register_lists.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cpu_model.h"
#include "cpu/cpu_universal.h"
#include "cpu/model_actions.h"
#include "devices/control_reg_device.h"
#include "devices/prescaler_device.h"
#include "devices/serial_device.h"
#include "items/items_test_support.h"
#include "project/cpu_items.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// Takes the model index of "Davez" but is filled by hand: the fixture loads the name tables and
// places the devices, so the expected strings depend on the values set below and not on a
// database.
class TFixtureModel final : public TCpuModel {
public:
    explicit TFixtureModel(TKS_Sts* owner) : TCpuModel(FindCpuModelIndex("Davez"), owner) {}
};

// Pins, three control registers and two serial channels, the second one hidden.
const std::vector<std::string> RegisterNameLines = {
    "3", "1", "P1", "", "3", "RA", "", "RB", "", "RC", "", "2", "SCI0", "", "SCI1", "",
};

// Builds a register with the full 8-bit mask, so that in the tests the rows differ in name,
// address and reset state.
std::unique_ptr<TControlRegDevice> Register(std::string name, std::int64_t address,
                                            std::uint8_t afterResetKind) {
    auto reg = std::make_unique<TControlRegDevice>();
    reg->Name = std::move(name);
    reg->Address = address;
    reg->Width = 8;
    reg->BitMask = 255;
    // The kind decides what the lists print as reset value: kind 0 prints AfterResetValue, kind 1
    // prints -1 and kind 2 prints -3.
    reg->AfterResetKind = afterResetKind;
    return reg;
}

// Without FeatVIS the device still exists by name, but GetDeviceInfo refuses its serial keys. SCI1
// is built that way.
std::unique_ptr<TSerialDevice> Serial(bool visible) {
    auto serial = std::make_unique<TSerialDevice>();
    serial->Features =
        visible ? TDeviceFeatureSet{FeatSERIAL, FeatVIS} : TDeviceFeatureSet{FeatSERIAL};
    serial->AsynchroConstant = 16;
    serial->SynchroConstant = 2;
    // Address 0x20 comes back as CARDINAL=32 although RegBase is 0x100, so the serial lines do not
    // add the base that the register lists add.
    serial->ControlRegister = MakeDeviceRegister(0x20, "SCICR");
    serial->BaudRegister = MakeDeviceRegister(0x22, "SCIBD");
    return serial;
}

class RegisterListsTest : public ::testing::Test {
protected:
    // The name tables come first, because PlaceDevice addresses a device by section and position,
    // both counted from 1, and the names at those places come from the tables.
    RegisterListsTest() {
        int cursor = 0;
        // The lines open with the number of sections, 3. Each section then gives its own count and
        // two strings for each name, here the name and an empty string.
        EXPECT_TRUE(cpu.Core().LoadNameTables(RegisterNameLines, cursor));
        TCpuModelData& data = cpu.Data();
        // Address -1 is printed as it stands, while the other two get RegBase added: RB 0 + 256 =
        // 256, RC 2 + 256 = 258.
        data.PlaceDevice(2, 1, Register("RA", -1, 2), false);
        auto rb = Register("RB", 0, 0);
        rb->AfterResetValue = 16;
        // The prefix is set before the decimal digits without converting them: the extended lists
        // show 0x16 for the value 16, the plain list shows 16.
        rb->Prefix = "0x";
        // The reset pattern agrees with AfterResetValue: the rightmost character is bit 0, so
        // 00010000 has bit 4 set, which is 16.
        EXPECT_TRUE(rb->SetBitInformation("00010000", "11111111", "11110000",
                                          {"0;EN;Enable", "1-3;MODE;Mode select"}));
        data.PlaceDevice(2, 2, std::move(rb), false);
        data.PlaceDevice(2, 3, Register("RC", 2, 1), false);
        data.PlaceDevice(3, 1, Serial(true), false);
        data.PlaceDevice(3, 2, Serial(false), false);
        // Selects the section the register lists walk. The pins and serial channels in sections 1
        // and 3 therefore do not appear in them.
        data.RegisterSection = 2;
        cpu.Core().RegBase = 0x100;
    }

    // Declared before cpu, which keeps a pointer to the status record of env from its construction
    // on. Members are destroyed in reverse order, so the record outlives the model.
    test::TItemsEnv env;
    TFixtureModel cpu{&env.Status()};
};

TEST_F(RegisterListsTest, ListsTheControlRegistersInEveryForm) {
    using V = std::vector<std::string>;
    // A row is name=address,width,reset value,mask. For RB that is 256, 8 bits, 16 and 255.
    EXPECT_EQ(cpu.GetRegisterList(), (V{"RA=-1,8,-3,255", "RB=256,8,16,255", "RC=258,8,-1,255"}));
    EXPECT_EQ(cpu.GetRegisterListEx(),
              (V{"RA=-1,8,-3,255", "RB=256,8,0x16,255", "RC=258,8,-1,255"}));
    // Registers without bit information keep their place with empty fields, so the number of
    // commas stays the same for each row.
    EXPECT_EQ(cpu.GetResourceList(),
              (V{"RA=-1,,,", "RB=256,00010000,11111111,11110000", "RC=258,,,"}));
    EXPECT_EQ(cpu.GetResourceListEx(),
              (V{"RA=-1,-3,,,", "RB=256,0x16,00010000,11111111,11110000", "RC=258,-1,,,"}));
    // The bit descriptions of one register are joined with #, and a register without them still
    // gets a row that ends at the equals sign.
    EXPECT_EQ(cpu.GetRegisterBitList(), (V{"RA=", "RB=0;EN;Enable#1-3;MODE;Mode select", "RC="}));
    // The template language reads the bits through the CPU bean.
    const ITemplateCpu& templ = cpu;
    EXPECT_EQ(templ.GetRegisterInfo("RB", TRegisterQuery::BitReset, 4, ""), "1");
    // Bit 2 lies in the field 1-3 named MODE. Bits inside a field are numbered from 0, so bit 1 is
    // MODE0 and bit 2 is MODE1.
    EXPECT_EQ(templ.GetRegisterInfo("RB", TRegisterQuery::BitName, 2, ""), "MODE1");
    EXPECT_EQ(templ.RegisterNames(), (V{"RA", "RB", "RC"}));

    // Section 0 means no register section. The answer is then a list that is present but empty,
    // not nullopt.
    cpu.Data().RegisterSection = 0;
    EXPECT_EQ(cpu.GetRegisterList(), V{});
}

TEST_F(RegisterListsTest, AnswersSerialInformationLinesKeyByKey) {
    // One line comes back for each key, in the order asked. Keys match without regard to case, and
    // an unrecognised key yields an error line in its place instead of ending the query.
    const auto lines = cpu.GetDeviceInfo(
        "SCI0",
        {"serialcontrolregister", "TimingBuild", "SerialAsynchronousModeDivisor", "SerialNothing",
         "SerialSpecialRegisters", "SerialSynchronousModeDivisor", "SerialOdeRegister"});
    // Must be an ASSERT, since the next statement dereferences the optional.
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines,
              (std::vector<std::string>{
                  "SCI0.CONTROL_REG:CARDINAL=32;SCI0.CONTROL_REG_NAME:STRING=SCICR",
                  "ERROR - action not recognized",
                  "SCI0.ASYN:WORD=16",
                  "ERROR - action not recognized",
                  "SCI0.ODE_REG:CARDINAL=-1;SCI0.ODE_REG_NAME:STRING=;"
                  "SCI0.BAUDE_FRACTIONAL_REG:CARDINAL=-1;SCI0.BAUDE_FRACTIONAL_REG_NAME:STRING=",
                  "SCI0.SYN:WORD=2",
                  "SCI0.ODE_REG:CARDINAL=-1;SCI0.ODE_REG_NAME:STRING=",
              }));
    const std::string refused = "ERROR - required action cannot be satisfied for the given device";
    // The two errors are told apart on a hidden device: a known key is refused, while an unknown
    // one is still reported as not recognised.
    EXPECT_EQ(cpu.GetDeviceInfo("SCI1", {"SerialBaudeRegister", "Other"}),
              (std::vector<std::string>{refused, "ERROR - action not recognized"}));
    // RA exists but is a control register, so it gets the same refusal as a hidden serial channel.
    EXPECT_EQ(cpu.GetDeviceInfo("RA", {"SerialBaudeRegister"}), std::vector<std::string>{refused});
    // An empty key list gives nullopt, as does an unknown device name in the next check. Neither
    // gives an empty list.
    EXPECT_EQ(cpu.GetDeviceInfo("SCI0", {}), std::nullopt);
    EXPECT_EQ(cpu.GetDeviceInfo("nothing", {"SerialBaudeRegister"}), std::nullopt);
    // Returns the number behind the equals sign of SCI0.ASYN:WORD=16, not the -1 passed as last
    // argument.
    EXPECT_EQ(cpu.GetDeviceInfoIntDef("SCI0", "SerialAsynchronousModeDivisor", -1), 16);

    auto* serial = dynamic_cast<TSerialDevice*>(cpu.Core().LocateExistingDevice("SCI0"));
    // 0x100000000 is 2^32, one more than 32 bits can hold, so formatting it as a CARDINAL throws
    // instead of wrapping to 0.
    serial->ControlRegister = MakeDeviceRegister(0x100000000, "FAR");
    EXPECT_THROW((void)cpu.GetDeviceInfo("SCI0", {"SerialControlRegister"}), std::out_of_range);
}

TEST_F(RegisterListsTest, RunsModelActionsByName) {
    // The type stored in Value matters as much as the number: the main clock is passed as a
    // double, the low clock as a 64-bit integer.
    TActionParams eight{.Value = 8.0};
    EXPECT_TRUE(cpu.ExecuteAction("clockmainset", "", &eight, nullptr));
    EXPECT_DOUBLE_EQ(cpu.GetXtal(), 8);
    // Setting the value that is already set still answers true, and the action name is matched in
    // either spelling of case.
    EXPECT_TRUE(cpu.ExecuteAction("ClockMainSet", "", &eight, nullptr));
    TActionParams lowClock{.Value = std::int64_t{32}};
    EXPECT_TRUE(cpu.ExecuteAction("CLOCKLOWSET", "", &lowClock, nullptr));
    EXPECT_DOUBLE_EQ(cpu.GetLowClock(), 32);

    TActionParams renamed{.Text = "Serial"};
    // Without parameters there is no new name to take, so the action fails and SCI0 keeps its name
    // for the next call.
    EXPECT_FALSE(cpu.ExecuteAction("NameSet", "SCI0", nullptr, nullptr));
    EXPECT_TRUE(cpu.ExecuteAction("NameSet", "SCI0", &renamed, nullptr));
    EXPECT_TRUE(cpu.ExecuteAction("NameBuild", "", nullptr, nullptr));
    EXPECT_TRUE(cpu.IsDevice("Serial"));
    TActionParams hint{.Text = "the serial channel"};
    // The hint is set under the new name, which works because the rename above has already taken
    // effect.
    EXPECT_TRUE(cpu.ExecuteAction("HintSet", "Serial", &hint, nullptr));
    EXPECT_EQ(cpu.GetDeviceHint("Serial"), "the serial channel");
    EXPECT_FALSE(cpu.ExecuteAction("HintSet", "nothing", &hint, nullptr));

    struct Row {
        const char* name;
        const char* action;
        const TActionParams* params;
        bool expected;
    };
    const TActionParams real{.Value = 1.5};
    // The rows run in order on the same model. Most refusals pair a known action with a missing
    // value, a value of the wrong type or no owner. The last row puts back the default names,
    // which the check after the loop relies on.
    const Row rows[] = {
        {"unknown_word", "ClockFaster", &eight, false},
        {"group_word_alone", "CLOCK", &eight, false},
        {"clock_without_value", "ClockMainSet", nullptr, false},
        {"index_needs_integer", "ClockSystemPrescalerSet", &real, false},
        {"prescaler_needs_owner", "PrescalerSet", &lowClock, false},
        {"timing_needs_request", "TimingAdvancedSet", &eight, false},
        {"rename_needs_cpu", "CPURename", &eight, false},
        {"release_all", "resourceallrelease", nullptr, true},
        {"names_back", "NameDefault", nullptr, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cpu.ExecuteAction(row.action, "", row.params, nullptr), row.expected);
    }
    // SCI0 was renamed to Serial above, so finding it again shows that NameDefault undid the
    // rename.
    EXPECT_TRUE(cpu.IsDevice("SCI0"));
    // A refused prescaler is reported to the CPU bean.
    EXPECT_FALSE(cpu.ExecuteAction("PrescalerSet", "nothing", &lowClock, &cpu));
    TFixtureModel other(&env.Status());
    // The cast to the base pointer gives Value the CPU type the rename action looks for. A derived
    // pointer would not be that exact type.
    const TActionParams otherCpu{.Value = static_cast<const TCpu*>(&other)};
    EXPECT_TRUE(cpu.ExecuteAction("CpuRename", "", &otherCpu, nullptr));
}

// 0 is "no crystal": the crystal item of a CPU clocked otherwise passes it, and the crystal is
// dropped.
TEST_F(RegisterListsTest, ZeroIsNoCrystal) {
    const TActionParams eight{.Value = 8.0};
    const TActionParams none{.Value = 0.0};
    // Sets a crystal first, so that the 0 read at the end can come from the second call and not
    // from a model that never had one.
    EXPECT_TRUE(cpu.ExecuteAction("ClockMainSet", "", &eight, nullptr));
    EXPECT_TRUE(cpu.ExecuteAction("ClockMainSet", "", &none, nullptr));
    EXPECT_DOUBLE_EQ(cpu.GetXtal(), 0);
}

// An action that answers "changed" but lacks its owner or parameters changes nothing and
// answers so, whatever the flag held before.
TEST_F(RegisterListsTest, AChangingActionWithoutItsArgumentsChangesNothing) {
    struct Row {
        const char* name;
        const char* action;
        const char* device;
    };
    const Row rows[] = {
        {"use_without_owner", "ResourceUse", "SCI0"},
        {"rename_without_text", "NameSet", "SCI0"},
        {"crystal_without_value", "ClockMainSet", ""},
        {"low_clock_without_value", "ClockLowSet", ""},
        {"system_prescaler_without_index", "ClockSystemPrescalerSet", ""},
        {"hint_without_text", "HintSet", "SCI0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Set to true before each row, so a flag left over from an earlier action would show up as
        // a wrong answer.
        cpu.Core().Changed = true;
        EXPECT_FALSE(cpu.ExecuteAction(row.action, row.device, nullptr, nullptr));
        EXPECT_FALSE(cpu.Core().Changed);
    }
    // ResourceUse ran with no owner, so SCI0 must not have been taken.
    EXPECT_TRUE(cpu.Core().LocateExistingDevice("SCI0")->IsFree());
}

TEST_F(RegisterListsTest, AnUnknownDeviceHasEmptySpecialLists) {
    // The answer is an empty list, whereas GetDeviceInfo gives nullopt for an unknown device.
    EXPECT_EQ(cpu.GetDeviceSpecials("nothing"), std::vector<std::string>{});
    EXPECT_EQ(cpu.GetDeviceSpecialsEx("nothing"), std::vector<std::string>{});
}

class RegisterListsSampleTest : public ::testing::Test {
protected:
    // The classes are registered and the files installed before the CPU is made, because making it
    // loads the model from the installed tree.
    RegisterListsSampleTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeSampleCpu(env.Status());
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TRecordingResponder responder;
    // Stays nullptr when the sample CPU cannot be made, so the tests assert it before use.
    std::unique_ptr<tCPUUniversal_GDN> cpu;
};

TEST_F(RegisterListsSampleTest, TheSampleChipListsItsRegistersUsartAndADChannels) {
    ASSERT_NE(cpu, nullptr);
    const std::vector<std::string> registers = *cpu->GetRegisterList();
    EXPECT_EQ(registers.size(), 68u);
    // PORTB is at 37, which is 0x25, with 8 bits, reset value 0 and mask 255.
    EXPECT_NE(std::find(registers.begin(), registers.end(), "PORTB=37,8,0,255"), registers.end());
    // The child query packs both pins into one line, joined by semicolons, so three keys still
    // give three lines.
    const auto lines = cpu->GetDeviceInfo(
        "USART0", {"SerialBaudeRegister", "SerialControlRegister", "SerialChildInfo"});
    // ADC0 to ADC5 are PC0 to PC5; ADC6 and ADC7 are pins of their own.
    EXPECT_EQ(cpu->GetADChannelsInResultOrder("ADC", false, true),
              (std::vector<std::string>{"PC0", "PC1", "PC2", "PC3", "PC4", "PC5", "ADC6", "ADC7"}));
    // UBRR0 and UCSR0B at their data-space addresses.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "USART0.BAUDE_REG:CARDINAL=196;USART0.BAUDE_REG_NAME:STRING=UBRR0",
                         "USART0.CONTROL_REG:CARDINAL=193;USART0.CONTROL_REG_NAME:STRING=UCSR0B",
                         "USART0.CHILD[0].NAME:STRING=PD0;USART0.ICON_POSITION:WORD=0;"
                         "USART0.CHILD[1].NAME:STRING=PD1;USART0.ICON_POSITION:WORD=0",
                     }));
}

// The sample chip whose watchdog oscillator is a prescaler the user may fix to 1 or 8.
class RegisterListsPrescalerTest : public ::testing::Test {
protected:
    // The edited database replaces the installed copy before the CPU is made, since the model is
    // read at that point. The repository's own file is left as it is.
    RegisterListsPrescalerTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        std::string database = test::RepositoryDataFile("CPUs/_Davez.dat");
        EXPECT_TRUE(test::MakeWatchdogOscillatorAPrescaler(database));
        roots.WriteInstalled("CPUs/_Davez.dat", database);
        cpu = test::MakeSampleCpu(env.Status());
    }
    // Looks the device up afresh on each call. The result is nullptr when WDT_OSC is not a
    // prescaler, which is why the test asserts it first.
    [[nodiscard]] const TPrescalerDevice* Oscillator() const {
        return dynamic_cast<const TPrescalerDevice*>(cpu->Core().LocateExistingDevice("WDT_OSC"));
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
};

// -1 is "Auto selected prescaler" as the item gives it, 4294967295 the same as the database
// gives it: either clears the value the user fixed, directly and through the action.
TEST_F(RegisterListsPrescalerTest, NoFixedValueClearsTheFixedPrescaler) {
    ASSERT_NE(cpu, nullptr);
    ASSERT_NE(Oscillator(), nullptr);
    const TActionParams eight{.Value = std::int64_t{8}};
    // 4294967295 is 2^32 - 1, the value -1 takes when read as an unsigned 32-bit number.
    for (const std::int64_t none : {std::int64_t{-1}, std::int64_t{4294967295}}) {
        SCOPED_TRACE(none);
        // Fixes 8 again in each round, so that the following call has a value to clear.
        ASSERT_TRUE(cpu->PrescalerSet("WDT_OSC", cpu.get(), 8));
        EXPECT_TRUE(Oscillator()->Fixed);
        EXPECT_TRUE(cpu->PrescalerSet("WDT_OSC", cpu.get(), none));
        EXPECT_FALSE(Oscillator()->Fixed);
        EXPECT_EQ(Oscillator()->FixedValue, 0);

        ASSERT_TRUE(cpu->ExecuteAction("PrescalerSet", "WDT_OSC", &eight, cpu.get()));
        EXPECT_EQ(Oscillator()->FixedValue, 8);
        const TActionParams noFixed{.Value = none};
        EXPECT_TRUE(cpu->ExecuteAction("PrescalerSet", "WDT_OSC", &noFixed, cpu.get()));
        EXPECT_FALSE(Oscillator()->Fixed);
    }
    // 4 is not among the allowed values 1 and 8, and -2 is refused too: of the negative numbers
    // tried here, -1 alone stands for no fixed value.
    EXPECT_FALSE(cpu->PrescalerSet("WDT_OSC", cpu.get(), 4));
    EXPECT_FALSE(cpu->PrescalerSet("WDT_OSC", cpu.get(), -2));
    for (const std::string& entry : env.Reported()) {
        EXPECT_EQ(entry.find("Error during setting prescaler"), std::string::npos) << entry;
    }
}

// The clock index is taken as a 16-bit number: 65538 selects the second clock source.
TEST_F(RegisterListsPrescalerTest, TheClockIndexIsTakenAsSixteenBits) {
    ASSERT_NE(cpu, nullptr);
    cpu->ClockMainSet(16);
    // 65538 is 65536 + 2, so its low 16 bits are 2.
    const TActionParams second{.Value = std::int64_t{65538}};
    EXPECT_TRUE(cpu->ExecuteAction("ClockSystemPrescalerSet", "", &second, nullptr));
    EXPECT_DOUBLE_EQ(cpu->GetTickClock(), 8e6);
}

} // namespace
} // namespace ds
