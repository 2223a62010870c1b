/*
 * Builds small CPU databases, loads them through TUniversalModel and checks the TCpuModelData that
 * results. A TDatabase holds device sections from which it produces the lines of NAME.ini and
 * NAME.dat. Tests change its sections, header, memory map or final lines, then write both files
 * into the test data roots and load. TLoaded bundles roots, data, host and model, and LoadError
 * reduces a load to its message. Errors name a line of NAME.dat, so many tests compute the
 * expected position from the same lines that were written.
 */
#include "devices/universal_model.h"

#include "devices/ad_devices.h"
#include "devices/ccf_device.h"
#include "devices/control_reg_device.h"
#include "devices/interrupt_device.h"
#include "devices/pattern_generator_device.h"
#include "devices/pin_device.h"
#include "devices/port_devices.h"
#include "devices/prescaler_device.h"
#include "devices/register_group_devices.h"
#include "devices/serial_device.h"
#include "devices/simple_timing_device.h"
#include "devices/timer_device.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using TLineList = std::vector<std::string>;

// One device section: its header, the device names NAME.ini gives and the record lines.
struct TSection {
    // Kept without the brackets that DatLines puts around it.
    std::string Header;
    // Their number goes into both files, but the names themselves, each with a hint, go only into
    // NAME.ini.
    std::vector<std::string> Names;
    // The records of the section's devices one after another, with nothing between them.
    TLineList Body;
    // The count NAME.dat gives, when it differs from NAME.ini's.
    int DatCount = -1;
};

// One variant's record in NAME.dat. With a PLL it is four lines longer than without, so a reader
// can't skip a record by a fixed count; it has to follow the contents.
TLineList VariantRecord(const std::string& name, const std::string& flash, bool pll,
                        const std::string& special) {
    TLineList lines = {name, "FAM", "..@subFamily", "SUB", "Maker", "256.0", "0",
                       "0",  "0",   flash,          "1.0", "20.0",  "0",     "0"};
    if (pll) {
        // The highest PLL frequency, the multiplier's field width, the multiplier, the divider's
        // field width and one more value. Tests find these by their distance from "100.0".
        lines.insert(lines.end(), {"100.0", "4", "5", "4", "1"});
    } else {
        lines.emplace_back("0");
    }
    lines.insert(lines.end(), {"-40", "125", "-40", "85", "1.8", "5.5", "v1"});
    // Loaded for the current variant, this becomes one CPU special: "KS_SPEC_SIG" at 10H is kept
    // as "SIG=16".
    lines.insert(lines.end(), {"..@specialRegisters", "1", "KS_SPEC_" + special, "10H", "-"});
    // The package: 19 values, then the package type behind its marker. Tests reach single values
    // by position, such as the pin count at offset 6 and the side of pin 1 at offset 15, so the
    // order and number of lines must stay.
    lines.insert(lines.end(),
                 {"7.0", "7.0", "0",   "0", "0", "0", "8", "8",   "1.0",       "0.3", "0.8",
                  "0.8", "1.0", "1.0", "0", "0", "0", "0", "1.0", "..@pkType", "3"});
    return lines;
}

// Four pins that differ on purpose: the second has a special register, the third gives its place
// as a ball grid coordinate, and the fourth has serial functions.
TSection PinSection() {
    return {"PIN",
            {"P1", "P2", "P3", "P4"},
            {"PORT PIN", "1", "0", "PORT PIN INTERRUPT", "1", "1", "..@specialRegisters", "1",
             "PB1", "1H", "Bit", "ADC", "0", "0", "..@BGACoor", "B3", "TXD RXD", "0", "0"}};
}

// An 8-bit port with two registers and two pins. The register count stands second and the bit of
// the last pin stands last, where tests put values that are out of range.
TSection PortSection(const std::string& header = "PORT-8") {
    return {header,
            {"PTA"},
            {"8", "2", "PORT", "10H", "PTA", "1", "RW", "P_CON", "11H", "DDRA", "2", "W", "2", "1",
             "1", "2", "2"}};
}

// The argument is the list of devices this prescaler feeds, its count first, so the default "0"
// feeds none.
TSection SysPrescaler(const TLineList& connected = {"0"}) {
    TSection s{
        "PRESCALER", {"SysDiv"}, {"SYSPRESC", "61H", "CLKPR", "1", "0", "2", "1", "1", "8", "8"}};
    s.Body.insert(s.Body.end(), connected.begin(), connected.end());
    return s;
}

class TDatabase {
public:
    // Tests address these by index: 0 pins, 1 port, 2 system prescaler. After a call to Add, index
    // 2 is the added section and the prescaler has moved on.
    TDatabase() { sections = {PinSection(), PortSection(), SysPrescaler()}; }

    void Write(const test::TTestDataRoots& roots) const {
        roots.WriteInstalled("CPUs/Test.ini", Join(IniLines()));
        // The letter case differs from the name "Test" that is loaded, so on a file system that
        // tells case apart the load has to look the file up without regard to it.
        roots.WriteInstalled("CPUs/test.DAT", Join(DatLines()));
    }

    [[nodiscard]] TLineList IniLines() const {
        // The variant count, then for each variant its name and two clocks; for A these are read
        // as Xtal 8 and LowClock 32. Lines for the sections follow.
        TLineList ini = {"2", "A", "8.0", "32.0", "B", "4.0", "0.0"};
        ini.push_back(std::to_string(sections.size()));
        for (const TSection& s : sections) {
            // No header is written here. Sections of the two files belong together by their order
            // alone.
            ini.push_back(std::to_string(s.Names.size()));
            for (const std::string& name : s.Names) {
                ini.push_back(name);
                ini.push_back("hint of " + name);
            }
        }
        ini.insert(ini.end(), iniTail.begin(), iniTail.end());
        return ini;
    }

    [[nodiscard]] TLineList DatLines() const {
        TLineList dat = header;
        dat.insert(dat.end(), {"[CPU]", "2"});
        // NAME.dat holds B before A while NAME.ini lists A first. Loading A therefore means
        // skipping B's record and finding the variant by name, not by place.
        const TLineList b = VariantRecord("B", "16384.0", true, "B_ONLY");
        const TLineList a = VariantRecord("A", "32768.0", false, "SIG");
        dat.insert(dat.end(), b.begin(), b.end());
        dat.insert(dat.end(), memoryMap.begin(), memoryMap.end());
        dat.insert(dat.end(), a.begin(), a.end());
        dat.insert(dat.end(), memoryMap.begin(), memoryMap.end());
        // Stands between the last variant and the first section header; databases load with it in
        // place.
        dat.emplace_back("anything");
        for (const TSection& s : sections) {
            dat.push_back("[" + s.Header + "]");
            // A count of 0 or more replaces the number of names, which lets a test make the two
            // files disagree.
            dat.push_back(std::to_string(s.DatCount >= 0 ? s.DatCount : int(s.Names.size())));
            dat.insert(dat.end(), s.Body.begin(), s.Body.end());
        }
        // Runs each time the lines are produced, for writing as well as for CursorOf, so an edit
        // has to give the same result every time.
        if (editDat) {
            editDat(dat);
        }
        return dat;
    }

    // The index of the only line holding the text, as the error cursor shows it.
    [[nodiscard]] std::string CursorOf(const std::string& text, int shift = 0) const {
        const TLineList dat = DatLines();
        const auto it = std::find(dat.begin(), dat.end(), text);
        // The text must be unique or the index would mean nothing. This is why rows write values
        // such as "09" or "02" with a leading zero: no other line reads the same.
        EXPECT_EQ(std::count(dat.begin(), dat.end(), text), 1) << text;
        // The index counts from 0, unlike the errors that name the file and count lines from 1.
        return "Cannot load CPU model (" + std::to_string(it - dat.begin() + shift) + ")";
    }

    // Inserts before the system prescaler, which stays last.
    void Add(TSection section) { sections.insert(sections.end() - 1, std::move(section)); }

    std::vector<TSection> sections;
    TLineList header;
    // An optional memory map block after each variant's package.
    TLineList memoryMap;
    // Changes NAME.dat's lines last, when given.
    std::function<void(TLineList&)> editDat;
    // The empty line between the aliases must not become an alias.
    TLineList iniTail = {"[ALIASES]", "PTA=PORTA", "", "P1=PIN1"};

private:
    static std::string Join(const TLineList& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        return text;
    }
};

// The order of members matters: the host is built on the data, and the model on both, so the data
// has to be declared before them and is destroyed after them.
struct TLoaded {
    test::TTestDataRoots roots;
    TCpuModelData data;
    TNullCpuModelHost host{data};
    TUniversalModel model{data, host};
};

// Loads the database into a fresh model and returns the error text, or "(loaded)" on success. On
// failure it also checks that the data is not marked as loaded and holds no groups, so every row
// using it tests the cleanup too.
std::string LoadError(const TDatabase& db) {
    TLoaded loaded;
    db.Write(loaded.roots);
    try {
        loaded.model.LoadFullModel("Test");
    } catch (const std::runtime_error& e) {
        EXPECT_FALSE(loaded.data.Loaded);
        EXPECT_TRUE(loaded.data.Groups.empty()); // no half-built model
        return e.what();
    }
    return "(loaded)";
}

// Group and index both count from 1, so (1, 1) is the first pin. The cast also proves that the
// section was built as the expected class.
template <typename T> T& DeviceAs(TCpuModelData& data, std::uint16_t group, std::uint16_t index) {
    auto* device = dynamic_cast<T*>(data.Device(group, index));
    EXPECT_NE(device, nullptr) << group << "," << index;
    return *device;
}

// A database with many kinds of section linked to each other. A link may only name a device that
// has been read already, so the order of the calls to Add matters: the channel comes before its
// counter, results and mode before the converter, and DMA before the devices using it. The
// prescalers, which feed the counter, stay last.
TDatabase EveryKind() {
    TDatabase db;
    db.sections[2] = {
        "PRESCALER",
        {"KS_PLLMultiply", "WdtOsc", "SysDiv"},
        {"SYSPRESC", "0H", "-",      "1", "0", "1", "1", "4",         "0", "D_X INTERN",    "0H",
         "-",        "1",  "128000", "1", "1", "1", "1", "COUNTER-8", "1", "SYSPRESC BOTH", "61H",
         "CLKPR",    "1",  "0",      "1", "1", "8", "2", "COUNTER-8", "1", "PRESCALER",     "2"}};
    db.Add({"PORT-16", {"PTB"}, {"16", "1", "PORT", "20H", "PTB", "1", "RW", "0"}});
    db.Add({"PORT-16d", {"PAB"}, {"16", "D_X16", "PORT-8", "1", "PORT-16", "1"}});
    db.Add({"CCF-8", {"CH1"}, {"8", "TIMER T_FF", "30H", "OCR", "31H", "TCCR", "1", "1",
                               "0", "T_CAP RISE", "32H", "ICR", "33H", "TCCR", "1", "PIN",
                               "2", "PWM",        "34H", "FR",  "3",   "5-",   "9", "7"}});
    // A counter record whose features do not name "TCOUNTER".
    db.Add({"COUNTER-8", {"TC0"}, {"8",     "NONE", "40H",   "TCNT", "41H", "TCCRB", "42H",
                                   "TCCRA", "41H",  "TCCRB", "2",    "1",   "1",     "8",
                                   "8",     "1",    "PIN",   "3",    "0",   "1",     "1",
                                   "1",     "1",    "CCF-8", "1",    "0",   "0"}});
    db.Add(
        {"SERIAL_CHANNEL", {"SCI"}, {"ASYNCHRO", "16",  "2",    "C6H",     "UDR",
                                     "C6H",      "UDR", "C1H",  "UCSRB",   "C2H",
                                     "UCSRC",    "C4H", "UBRR", "0H",      "-",
                                     "0H",       "-",   "1",    "4",       "1",
                                     "3",        "1",   "1",    "4096",    "..@externalClockInput",
                                     "1",        "PIN", "3",    "skipped", "1",
                                     "1",        "1"}});
    db.Add({"ADCResult",
            {"ADR"},
            {"10", "1", "ADC", "78H", "ADC", "1", "R", "2", "3", "1", "2", "2"}});
    db.Add({"ADCMode",
            {"ADM"},
            {"8", "1", "ADCM", "7AH", "ADCSRA", "1", "RW", "0", "2", "2", "4", "8", "8", "50000"}});
    db.Add({"ADC",
            {"AD"},
            {"ADC_C", "1", "ADCResult", "1", "1", "ADCMode", "1", "..@cooperativeDevices", "1",
             "SERIAL_CHANNEL", "1"}});
    db.Add({"PPG",
            {"PG1"},
            {"NONE", "8", "50H", "PPGR", "1", "skipped", "51H", "GEN1", "1", "PIN", "1"}});
    db.Add({"DMA", {"D1"}, {"NONE", "2", "R1", "60H", "R2", "61H", "..@VM", "3H"}});
    db.Add({"AnalogCompare", {"AC"}, {"ACOMP", "1", "ACSR", "50H", "2", "1", "2"}});
    db.Add({"UNIVERSAL",
            {"UNI"},
            {"MODULE", "0", "1", "PPG", "1", "..@cooperativeDevices", "1", "DMA", "1",
             "..@specialRegisters", "1", "S", "1H", "R"}});
    db.Add({"TIMED_UNIVERSAL", {"TU"}, {"NONE", "0", "0", "1", "1", "16"}});
    db.Add({"INTERRUPT",
            {"IRQ"},
            {"0H", "-", "0", "INTERRUPT", "6EH", "TIMSK", "..@VM", "02H", "35H", "TIFR", "0H", "-",
             "1", "2", "skipped", "1", "CCF-8", "1"}});
    db.Add({"REGISTER",
            {"rTIMSK", "rSREG"},
            {"TIMSK", "6EH", "07H", "0", "8", "..@bitInformation", "00000000", "rrrrrrrr",
             "uuuuuuuu", "1", "bit0 hint", "SREG", "P'IO'5FH", "FFH", "-3", "8"}});
    db.Add({"BLOCK",
            {"B1", "B2"},
            {"3", "1", "2", "1", "PIN", "1", "PIN", "2", "PIN", "3", "PIN", "4", "2", "1", "1",
             "DMA", "1", "PIN", "1"}});
    db.Add({"PRIORITY",
            {"GlobalInt"},
            {"PRIORITY", "5FH", "SREG", "..@VM", "80H", "0", "0", "1", "0", "1", "0"}});
    return db;
}

// Compares addresses, so it asks for this very device and not for an equal one.
bool Has(const std::vector<TDevHierarchy*>& list, const TDevHierarchy* device) {
    return std::find(list.begin(), list.end(), device) != list.end();
}

TEST(UniversalModel, LoadsEverySectionKindWithItsLinks) {
    TLoaded t;
    EveryKind().Write(t.roots);
    t.model.LoadFullModel("Test");
    TCpuModelData& d = t.data;
    // Finds a section's group number by its header, since the numbers shift whenever EveryKind
    // gains a section. Numbers start at 1; 0 comes back with a reported failure if the header is
    // unknown.
    const auto group = [&](std::string_view header) {
        for (std::uint16_t g = 1; g <= d.GroupCount(); ++g) {
            if (d.Group(g).SectionName == header) {
                return g;
            }
        }
        ADD_FAILURE() << header;
        return std::uint16_t{0};
    };
    auto& pin1 = DeviceAs<TPinDevice>(d, 1, 1);
    auto& pin2 = DeviceAs<TPinDevice>(d, 1, 2);
    auto& pin3 = DeviceAs<TPinDevice>(d, 1, 3);
    auto& pin4 = DeviceAs<TPinDevice>(d, 1, 4);
    EXPECT_TRUE(pin1.Features.Contains(FeatISPIN) && pin1.Features.Contains(FeatPinMark));
    EXPECT_EQ(pin2.SpecialRegisters().size(), 1u);
    // The coordinate "B3" becomes places counted from 0: the letter B gives 1 and the number 3
    // gives 2.
    EXPECT_EQ(pin3.PackageX, 1);
    EXPECT_EQ(pin3.PackageY, 2);

    auto& port = DeviceAs<TPortLikeDevice>(d, 2, 1);
    // The link is kept at both ends: the port lists the pin as a member, and the pin lists the
    // port as a father.
    EXPECT_EQ(port.Members()[0], &pin1);
    EXPECT_TRUE(Has(pin2.Fathers(), &port));
    EXPECT_TRUE(port.Register(1).Features.Contains(FeatBITS8));
    EXPECT_FALSE(port.Register(2).Features.Contains(FeatBITS8)); // base on the first only
    // A group has to have both features. The 16-bit port is left out because of its width.
    EXPECT_EQ(d.KindGroups({FeatPORT, FeatBITS8}), (std::vector<std::uint16_t>{2}));

    auto& wide = DeviceAs<THierarchyPortDevice>(d, group("PORT-16d"), 1);
    EXPECT_EQ(wide.Parts().size(), 2u);
    EXPECT_TRUE(wide.Features.Contains(FeatHierarchyPort));
    EXPECT_FALSE(wide.Features.Contains(FeatBITS16)); // taken out by D_X16

    auto& ccf = DeviceAs<TCCFDevice>(d, group("CCF-8"), 1);
    auto& irq = DeviceAs<TInterruptDevice>(d, group("INTERRUPT"), 1);
    // 7 is 1 + 2 + 4, one bit for each of the three parts that the record fills.
    EXPECT_EQ(ccf.Parts, 7);
    EXPECT_TRUE(ccf.Features.Contains(FeatTIMER) && ccf.Features.Contains(FeatT_CAP));
    EXPECT_FALSE(ccf.Features.Contains(FeatT_FREE)); // PWM channels get no T_FREE
    // The lines "5-", "9", "7": a range and a count inside it, kept as the database gives them.
    EXPECT_EQ(ccf.OverrunLimits(), (std::vector<TPrescalerRange>{{5, 9}, {7, 7}}));
    EXPECT_EQ(ccf.CaptureEdges, TDeviceFeatureSet{FeatRISE});
    EXPECT_EQ(ccf.ComparePins()[0], &pin1);
    EXPECT_EQ(ccf.CapturePins()[0], &pin2);
    // The channel's own record names no interrupt. The link comes from the interrupt's record,
    // which is read later and fills in both sides.
    EXPECT_EQ(ccf.CompareInterrupt, &irq);
    EXPECT_TRUE(Has(irq.Cooperatives(), &ccf) && Has(ccf.Cooperatives(), &irq));

    auto& counter = DeviceAs<TTimerDevice>(d, group("COUNTER-8"), 1);
    EXPECT_TRUE(Has(ccf.Fathers(), &counter));
    // Every counter has "TCOUNTER", by which its channels find it.
    EXPECT_TRUE(counter.Features.Contains(FeatTCOUNTER) && counter.Features.Contains(FeatBITS8));
    EXPECT_EQ(ccf.FindFather({FeatTCOUNTER}), &counter);
    EXPECT_EQ(counter.ExternalClocks()[0].Device, &pin3);
    EXPECT_TRUE(Has(pin3.Cooperatives(), &counter));
    // The ranges 1 to 1 and 8 to 8: single divisors are kept as ranges with equal ends.
    EXPECT_EQ(counter.PrescalerRanges().size(), 2u);

    auto& serial = DeviceAs<TSerialDevice>(d, group("SERIAL_CHANNEL"), 1);
    EXPECT_EQ(serial.Pins()[0], &pin4);
    EXPECT_TRUE(Has(pin4.Fathers(), &serial));
    EXPECT_TRUE(Has(serial.Cooperatives(), &pin3));
    EXPECT_EQ(serial.ExternalClocks().size(), 1u);
    EXPECT_TRUE(serial.Features.Contains(FeatSERIAL));

    auto& result = DeviceAs<TADResultDevice>(d, group("ADCResult"), 1);
    EXPECT_EQ(result.ChannelPins.size(), 10u);
    // Channels are placed relative to the first one given. That is 1 here, so pin 3 on channel 1
    // takes place 0 and pin 2 on channel 2 takes place 1.
    EXPECT_EQ(result.ChannelPins[0], 3);
    EXPECT_EQ(result.ChannelPins[1], 2);
    EXPECT_TRUE(Has(result.Cooperatives(), &pin3));
    EXPECT_FALSE(Has(pin3.Cooperatives(), &result)); // the converter's list only
    auto& mode = DeviceAs<TADModeDevice>(d, group("ADCMode"), 1);
    EXPECT_EQ(mode.DividerRanges, (std::vector<TPrescalerRange>{{2, 4}, {8, 8}}));
    EXPECT_EQ(mode.InitialDivider, 2);
    EXPECT_EQ(mode.MinClock, 50000);
    auto& complete = DeviceAs<TADCompleteDevice>(d, group("ADC"), 1);
    EXPECT_TRUE(Has(result.Fathers(), &complete) && Has(mode.Fathers(), &complete));
    // The converter's record names the serial channel as cooperating, and the entry appears in the
    // serial channel's list.
    EXPECT_TRUE(Has(serial.Cooperatives(), &complete));

    auto& ppg = DeviceAs<TPatternGeneratorDevice>(d, group("PPG"), 1);
    EXPECT_EQ(ppg.GeneratingRegisters()[0].Name, "GEN1");
    EXPECT_TRUE(Has(pin1.Fathers(), &ppg));
    auto& dma = DeviceAs<TBunchRegDevice>(d, group("DMA"), 1);
    EXPECT_EQ(dma.Registers()[1].Address, 0x61);
    // The "..@VM" line applies to the register just before it, here the second one.
    EXPECT_EQ(dma.Registers()[1].ValidityMask, 3);
    auto& ac = DeviceAs<TACompareDevice>(d, group("AnalogCompare"), 1);
    EXPECT_EQ(ac.Members(), (std::vector<TDevHierarchy*>{&pin1, &pin2}));
    auto& uni = DeviceAs<TUniversalDevice>(d, group("UNIVERSAL"), 1);
    EXPECT_TRUE(Has(ppg.Fathers(), &uni));
    // As with the converter above, the device that is named receives the link.
    EXPECT_TRUE(Has(dma.Cooperatives(), &uni));
    EXPECT_EQ(uni.SpecialRegisters().size(), 1u);
    auto& timed = DeviceAs<TSimpleTimingDevice>(d, group("TIMED_UNIVERSAL"), 1);
    EXPECT_EQ(timed.DividerRanges, (std::vector<TPrescalerRange>{{1, 16}}));

    EXPECT_EQ(irq.ExternalPins()[0], &pin2);
    // The mask 02H follows the enable register in the record and so belongs to it, not to the flag
    // register after it.
    EXPECT_EQ(irq.EnableRegister.ValidityMask, 2);
    auto& timsk = DeviceAs<TControlRegDevice>(d, group("REGISTER"), 1);
    EXPECT_EQ(timsk.RegisterMask, "rrrrrrrr");
    EXPECT_EQ(timsk.BitHints, (std::vector<std::string>{"bit0 hint"}));
    auto& sreg = DeviceAs<TControlRegDevice>(d, group("REGISTER"), 2);
    // The address text "P'IO'5FH" splits into the prefix between the quotes and the hexadecimal
    // number behind it.
    EXPECT_EQ(sreg.Prefix, "IO");
    EXPECT_EQ(sreg.Address, 0x5F);
    EXPECT_EQ(sreg.AfterResetKind, 2);
    EXPECT_EQ(d.RegisterSection, group("REGISTER"));

    // Blocks do not become named devices. Their records are turned into the dependency chains
    // checked below.
    EXPECT_TRUE(d.Group(group("BLOCK")).Names.empty());
    // The first block has three lists of 1, 2 and 1 pins, which gives three pairs of lists.
    ASSERT_EQ(d.DependencyChain2.size(), 3u);
    EXPECT_EQ(d.DependencyChain2[1].First.size(), 2u); // second with third
    // The second block has two lists and so gives one pair. It contains a DMA and is kept in
    // DependencyChain1, while the block made of pins went to DependencyChain2.
    ASSERT_EQ(d.DependencyChain1.size(), 1u);
    EXPECT_EQ(d.DependencyChain1[0].First.front(), std::make_pair(group("DMA"), std::uint16_t{1}));

    const std::uint16_t prescalers = group("PRESCALER");
    auto& sysDiv = DeviceAs<TPrescalerDevice>(d, prescalers, 3);
    // The first record names "SYSPRESC" as well, yet it is kept apart as the PLL multiplier, and
    // the third record becomes the system prescaler.
    EXPECT_EQ(d.SystemPrescaler, &sysDiv);
    EXPECT_EQ(d.PllMultiplierDevice, &DeviceAs<TPrescalerDevice>(d, prescalers, 1));
    EXPECT_FALSE(DeviceAs<TPrescalerDevice>(d, prescalers, 1).Fixed);
    // "BOTH" moves the fixed prescaler chain to the front.
    EXPECT_EQ(sysDiv.Connected()[0], d.Device(prescalers, 2));
    // The prescaler names the counter among the devices it feeds, and the counter finds it from
    // there.
    EXPECT_EQ(counter.SystemPredecessor(), &sysDiv);
    // A priority record is built as a prescaler device, so code looking for either feature will
    // come across it.
    auto& global = DeviceAs<TPrescalerDevice>(d, group("PRIORITY"), 1);
    EXPECT_TRUE(global.Features.Contains(FeatPriorityDevice));
    EXPECT_TRUE(global.Features.Contains(FeatPRESC));
}

TEST(UniversalModel, HeaderWidthFromTheCharacterAfterTheFirstDash) {
    struct Row {
        const char* header;
        TDeviceFeatureSet expected;
    };
    // One character decides, so "16" counts by its 1 and "PORT-32d" by its 3. What follows is
    // ignored, and "CCF-9-8" has no width since the 9 behind the first dash means none.
    const std::vector<Row> rows = {
        {"CCF-8", {FeatBITS8}},
        {"CCF-16", {FeatBITS16}},
        {"COUNTER-24", {FeatWidth24}},
        {"PORT-32d", {FeatWidth32}},
        {"CCF-48", {FeatWidth48}},
        {"PORT-64", {FeatWidth64}},
        {"CCF-s", {FeatPinMark}},
        {"CCF", {}},
        {"CCF-9-8", {}},
        {"CCF-", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        EXPECT_EQ(HeaderWidthFeatures(row.header), row.expected);
    }
}

TEST(UniversalModel, CreationReadsTheFirstVariantOnly) {
    TLoaded t;
    TDatabase().Write(t.roots);
    ASSERT_TRUE(t.model.ReadModelInfo("Test"));
    EXPECT_EQ(t.data.Variants, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(t.data.CurrentVariant, "A");
    // A's value, though B's record comes first in NAME.dat: the first variant is the first one of
    // NAME.ini.
    EXPECT_EQ(t.data.Values.Flash, 32768);
    EXPECT_EQ(t.data.Values.SubFamily, "SUB");
    EXPECT_EQ(t.data.Values.Package.PackageType, 3);
    EXPECT_DOUBLE_EQ(t.data.Xtal, 8.0);
    EXPECT_DOUBLE_EQ(t.data.LowClock, 32.0);
    EXPECT_FALSE(t.data.Values.CpuSpecials.has_value()); // dropped at creation
    EXPECT_FALSE(t.data.Loaded);
    // Reading the info answers false for an unknown model, where a full load throws.
    EXPECT_FALSE(t.model.ReadModelInfo("Missing"));
    // Before the load a selection is only remembered.
    EXPECT_TRUE(t.model.SelectVariant("Test", "B"));
    EXPECT_EQ(t.data.RequestedVariant, "B");
    // Still A's value, as nothing was read for B.
    EXPECT_EQ(t.data.Values.Flash, 32768);
    // A load always starts at the first variant and leaves the request as it was.
    t.model.LoadFullModel("Test");
    EXPECT_EQ(t.data.CurrentVariant, "A");
    EXPECT_EQ(t.data.RequestedVariant, "B");
}

TEST(UniversalModel, LoadAndVariantChange) {
    TLoaded t;
    TDatabase().Write(t.roots);
    t.model.LoadFullModel("Test");
    EXPECT_TRUE(t.data.Loaded);
    EXPECT_EQ(t.data.Values.Flash, 32768);
    // The prefix "KS_SPEC_" is gone and the address 10H is written in decimal.
    EXPECT_EQ(t.data.Values.CpuSpecials, (std::vector<std::string>{"SIG=16"}));
    // The empty line is dropped, and the aliases do not stand in the order of the file.
    EXPECT_EQ(t.data.Aliases, (std::vector<std::string>{"P1=PIN1", "PTA=PORTA"}));
    ASSERT_NE(t.data.SystemPrescaler, nullptr);
    EXPECT_TRUE(t.data.SystemPrescaler->Fixed);

    EXPECT_TRUE(t.model.SelectVariant("Test", "B"));
    EXPECT_EQ(t.data.CurrentVariant, "B");
    EXPECT_EQ(t.data.Values.Flash, 16384);
    EXPECT_DOUBLE_EQ(t.data.Values.PllMax, 100.0);
    EXPECT_EQ(t.data.Values.PllMultiplier, 5u);
    // Replaced, not added to: the special of A is gone.
    EXPECT_EQ(t.data.Values.CpuSpecials, (std::vector<std::string>{"B_ONLY=16"}));
    // An unknown variant is answered with false, and the model can still change to another one
    // afterwards.
    EXPECT_FALSE(t.model.SelectVariant("Test", "C"));
    EXPECT_TRUE(t.model.SelectVariant("Test", "A"));
    EXPECT_EQ(t.data.Values.Flash, 32768);
    // Going back to A clears the limit that B had set, as A's record has a single 0 in place of
    // the PLL lines.
    EXPECT_DOUBLE_EQ(t.data.Values.PllMax, 0);
}

// Writes down the model's calls in order, as texts. The frequencies are cut to whole numbers, so
// only whole values should be used for exact comparison.
class TRecordingHost final : public ICpuModelHost {
public:
    [[nodiscard]] double GetSystemClock() const override { return clock; }
    void ClockPLLSet(double target, double second) override {
        calls.push_back("pll " + std::to_string(static_cast<int>(target)) + " " +
                        std::to_string(static_cast<int>(second)));
    }
    void ClockSystemPrescalerDefault() override { calls.emplace_back("default"); }
    void NameBuild() override { calls.emplace_back("names"); }
    double clock = 0;
    std::vector<std::string> calls;
};

TEST(UniversalModel, VariantChangeSetsThePllForThePreviousClock) {
    test::TTestDataRoots roots;
    TDatabase db;
    db.Add({"BLOCK", {}, {}});
    db.Write(roots);
    TCpuModelData data;
    TRecordingHost host;
    TUniversalModel model(data, host);
    model.LoadFullModel("Test");
    // The names are built before the system prescaler gets its default, and a load sets no PLL.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"names", "default"}));
    host.calls.clear();
    // The clock the host reports before the change. The PLL of the new variant is to be set so
    // that this clock is reached again.
    host.clock = 80;
    ASSERT_TRUE(model.SelectVariant("Test", "B"));
    // 80 is the clock from before the change. The 8 equals A's Xtal, where B's would be 4. Neither
    // the names nor the prescaler default are requested again.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"pll 80 8"}));
    host.calls.clear();
    ASSERT_TRUE(model.SelectVariant("Test", "B")); // already current
    // Choosing the current variant again succeeds without touching the clock settings.
    EXPECT_TRUE(host.calls.empty());
}

TEST(UniversalModel, PllFieldsWiderThanTheSearchIsBoundedForAreRefused) {
    struct Row {
        const char* name;
        // Variant B's record gives the multiplier width, then the divider width two lines on.
        const char* multiplierBits;
        const char* dividerBits;
        std::string message;
    };
    // 20 bits is the last width accepted and 21 the first refused, tried for each of the two
    // fields while the other one stays valid.
    const Row rows[] = {
        {"widest_accepted", "20", "20", ""},
        {"multiplier_too_wide", "21", "4", "the PLL multiplier field is wider than 20 bits"},
        {"divider_too_wide", "4", "21", "the PLL divider field is wider than 20 bits"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLoaded t;
        TDatabase db;
        db.Write(t.roots);
        // Loads the unchanged database first, so that A is current when the changed record of B is
        // read.
        t.model.LoadFullModel("Test");
        TLineList dat = db.DatLines();
        // Only a record with a PLL holds this text, so the search ends in B's record.
        const auto pll = std::find(dat.begin(), dat.end(), "100.0");
        ASSERT_NE(pll, dat.end());
        *(pll + 1) = row.multiplierBits;
        *(pll + 3) = row.dividerBits;
        // The line the error has to name: the multiplier's width stands one line after "100.0",
        // the divider's three.
        const auto wide = row.message.find("multiplier") != std::string::npos ? pll + 1 : pll + 3;
        std::string text;
        for (const std::string& line : dat) {
            text += line + "\n";
        }
        // Written after the load, so the variant change has to read the file again to see the new
        // widths.
        t.roots.WriteInstalled("CPUs/test.DAT", text);
        try {
            EXPECT_TRUE(t.model.SelectVariant("Test", "B"));
            EXPECT_TRUE(row.message.empty()) << "loaded";
            EXPECT_EQ(t.data.Values.PllMultiplierWidth, 20);
        } catch (const std::runtime_error& e) {
            // Here the error names the file and counts lines from 1, hence the + 1 on the index.
            EXPECT_EQ(std::string(e.what()), "CPUs\\Test.dat(" +
                                                 std::to_string(wide - dat.begin() + 1) +
                                                 "): Cannot load CPU model - " + row.message);
            // The refused change leaves the previous variant in force.
            EXPECT_EQ(t.data.CurrentVariant, "A");
        }
    }
}

TEST(UniversalModel, MissingFilesAndPackageCodes) {
    TLoaded t;
    // Nothing has been written to the roots yet. The inner catch checks the text and throws again,
    // so that the outer expectation still sees the exception.
    EXPECT_THROW(
        {
            try {
                t.model.LoadFullModel("Test");
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "cannot open CPU DB: Test");
                throw;
            }
        },
        std::runtime_error);
    TDatabase db;
    db.Write(t.roots);
    TLineList dat = db.DatLines();
    // Pin1Side of the record that is read (A, the second) becomes 4; B's is only skipped.
    const auto width = std::find(dat.rbegin(), dat.rend(), "0.3");
    ASSERT_NE(width, dat.rend());
    // Searching backwards finds the last "0.3", which is in A's package. base() points one past
    // the element found, so - 1 returns to it, and 6 further lies the side of pin 1.
    const auto side = width.base() - 1 + 6;
    // Makes sure that the offset still hits the intended value before it is replaced.
    ASSERT_EQ(*side, "0");
    *side = "4";
    std::string text;
    for (const std::string& line : dat) {
        text += line + "\n";
    }
    t.roots.WriteInstalled("CPUs/test.DAT", text);
    try {
        t.model.LoadFullModel("Test");
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cannot recognize pin-side");
    }
}

TEST(UniversalModel, FailedVariantChangeRestoresEverything) {
    TLoaded t;
    TDatabase db;
    db.Write(t.roots);
    t.model.LoadFullModel("Test");
    const TVariantValues before = t.data.Values;
    // B's record now breaks after its CPU specials were read.
    TLineList broken = VariantRecord("B", "16384.0", true, "B_ONLY");
    std::string dat = "[CPU]\n2\n";
    // The first 31 lines, indexes 0 to 30, end with the CPU specials. From there on each "0"
    // becomes "9", which damages the package, so the record fails after part of it has been read.
    for (std::size_t i = 0; i < broken.size(); ++i) {
        dat += (broken[i] == "0" && i > 30 ? std::string("9") : broken[i]) + "\n";
    }
    t.roots.WriteInstalled("CPUs/test.DAT", dat);
    EXPECT_THROW((void)t.model.SelectVariant("Test", "B"), std::runtime_error);
    EXPECT_EQ(t.data.CurrentVariant, "A");
    // Flash and specials of B were read before the failure, so these comparisons show that partly
    // read values are not left behind.
    EXPECT_EQ(t.data.Values.Flash, before.Flash);
    EXPECT_EQ(t.data.Values.CpuSpecials, before.CpuSpecials);
    EXPECT_EQ(t.data.Values.Package.Pin1Side, before.Package.Pin1Side);
}

TEST(UniversalModel, FirstHeaderVersions) {
    struct Row {
        const char* name;
        const char* header;
        bool loads;
    };
    // The version is compared as a number, so leading zeros do not matter and 12 is the newest
    // accepted. A number too large for any integer type must be refused and not wrap round to a
    // small one.
    const std::vector<Row> rows = {
        {"newest_known", "[Version_12]", true},
        {"leading_zero", "[Version_012]", true},
        {"two_leading_zeros", "[Version_0012]", true},
        {"five_digits", "[Version_00007]", true},
        {"zero", "[Version_0000]", true},
        {"too_new", "[Version_13]", false},
        {"too_new_padded", "[Version_00013]", false},
        {"beyond_any_integer", "[Version_99999999999999999999]", false},
        {"not_a_number", "[Version_x]", false},
        {"no_number", "[Version_]", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TDatabase db;
        // Placed before the "[CPU]" line. Other databases here leave it empty and load without a
        // version.
        db.header = {row.header};
        EXPECT_EQ(LoadError(db),
                  row.loads ? "(loaded)" : "Cannot load CPU model - invalid first header");
    }
}

TEST(UniversalModel, HierarchyPortMustBeWiderThanTheMainPort) {
    TDatabase db;
    // Index 1 is the main port, now 16 bits wide, so a combined port with an 8-bit header is
    // narrower than it.
    db.sections[1] = PortSection("PORT-16");
    db.Add({"PORT-8d", {"PAB"}, {"16", "D_X16", "PORT-16", "1", "PORT-16", "1"}});
    EXPECT_EQ(LoadError(db), "Cannot init CPU model - loading data");
    // Add put the new section at index 2, before the prescaler. With a width of 32 the same record
    // loads.
    db.sections[2].Header = "PORT-32d";
    EXPECT_EQ(LoadError(db), "(loaded)");
}

TEST(UniversalModel, RefusesBrokenDatabasesWithTheirMessage) {
    struct Row {
        const char* name;
        std::function<void(TDatabase&)> change;
        // The expected message, or the only line whose index the reader's error names.
        std::string expected;
        std::string cursorLine;
        // The cursor stands this many lines after cursorLine; with a cursor line, expected is
        // the suffix after the ")".
        int shift = 0;
    };
    const std::vector<Row> rows = {
        {"unknown_header",
         [](TDatabase& db) {
             db.Add({"TIMER", {}, {}});
         },
         "Cannot init CPU model - unknown header: TIMER", ""},
        {"duplicate_header",
         [](TDatabase& db) {
             // The second section is empty but still refused, as a header may occur only once.
             db.Add({"DMA", {"D1"}, {"NONE", "0"}});
             db.Add({"DMA", {}, {}});
         },
         "Cannot init CPU model - loading data", ""},
        {"count_differs",
         [](TDatabase& db) {
             // The records are there for two devices, while NAME.ini names one.
             db.Add({"DMA", {"D1"}, {"NONE", "0", "NONE", "0"}, 2});
         },
         "Cannot init CPU model - loading data", ""},
        {"no_system_prescaler", [](TDatabase& db) { db.sections[2].Body[0] = "NONE"; },
         "Cannot init CPU model - loading data", ""},
        {"twenty_sixth_section",
         [](TDatabase& db) {
             // 3 default sections and 23 more make 26, one above the limit of 25. The headers are
             // numbered so that the rule against duplicates does not strike first.
             for (int i = 0; i < 23; ++i) {
                 db.Add({"CCF-8x" + std::to_string(i), {}, {}});
             }
         },
         "Cannot init CPU model - loading data", ""},
        // The link names a later record of its own section, which has no object yet.
        {"link_to_device_not_read",
         [](TDatabase& db) {
             db.Add({"UNIVERSAL",
                     {"U1", "U2"},
                     {"NONE", "0", "1", "UNIVERSAL", "02", "NONE", "0", "0"}});
         },
         "", "02"},
        {"link_to_later_section",
         [](TDatabase& db) {
             // No DMA has been read, so the reader stops at the header name. In the row above the
             // section was known, and it stopped at the device number.
             db.Add({"UNIVERSAL", {"U1"}, {"NONE", "0", "1", "DMA", "1"}});
         },
         "", "DMA"},
        {"dma_register_count_above_1024",
         [](TDatabase& db) {
             // One more than the highest count accepted.
             db.Add({"DMA", {"D1"}, {"NONE", "1025"}});
         },
         "", "1025"},
        {"port_register_count_above_8", [](TDatabase& db) { db.sections[1].Body[1] = "09"; }, "",
         "09"},
        {"port_bit_outside_port", [](TDatabase& db) { db.sections[1].Body.back() = "09"; }, "",
         "09"},
        {"adc_channel_outside_table",
         [](TDatabase& db) {
             // Channels count from the first one, 1 here, so 9 would take place 8 in a table whose
             // places are 0 to 7.
             db.Add({"ADCResult",
                     {"R1"},
                     {"8", "1", "ADC", "78H", "ADC", "1", "R", "2", "3", "1", "4", "09"}});
         },
         "", "09"},
        {"variant_counts_differ",
         [](TDatabase& db) {
             // This header comes before the regular "[CPU]" line and is taken in its place, so its
             // 3 variants stand against the 2 of NAME.ini.
             db.header = {"[CPU]", "3"};
         },
         "Cannot load CPU model - DAT and INI different", ""},
        {"bit_information_too_short",
         [](TDatabase& db) {
             // The first bit text has seven characters for a register of 8 bits. The message gives
             // the register's address in decimal, 6EH being 110, and the cursor has moved one line
             // past the closing "00".
             db.Add({"REGISTER",
                     {"R"},
                     {"TIMSK", "6EH", "07H", "0", "8", "..@bitInformation", "0000000", "rrrrrrrr",
                      "uuuuuuuu", "00"}});
         },
         " - bit information of 110", "00", 1},
        {"ccf_compare_part_none",
         [](TDatabase& db) {
             // A compare part named "NONE" is allowed, so this row expects a successful load.
             db.Add({"CCF", {"C1"}, {"0", "NONE", "T_CAP", "-1", "-", "-1", "-", "0", ""}});
         },
         "(loaded)", ""},
        // A range whose end lies below its start holds no count.
        {"ccf_overrun_range_reversed",
         [](TDatabase& db) {
             // The end of the range, 5, is on the line after "9-", but the error names the line
             // where the range starts.
             db.Add({"CCF", {"C1"}, {"0", "", "", "T_FREE", "-1", "-", "2", "9-", "5"}});
         },
         " - PWM over", "9-"},
        {"ccf_pwm_range_start_bad",
         [](TDatabase& db) {
             db.Add({"CCF", {"C1"}, {"0", "", "", "T_FREE", "-1", "-", "2", "x-", "9"}});
         },
         " - PWM over", "x-"},
        {"adc_channel_below_base",
         [](TDatabase& db) {
             // The first channel given is 9, so 7 would fall two places before the start of the
             // table.
             db.Add({"ADCResult",
                     {"R1"},
                     {"8", "1", "ADC", "78H", "ADC", "1", "R", "2", "3", "9", "4", "07"}});
         },
         "", "07"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TDatabase db;
        row.change(db);
        std::string expected = row.expected;
        if (!row.cursorLine.empty()) {
            // Worked out after the change, since added lines shift the index.
            expected = db.CursorOf(row.cursorLine, row.shift) + row.expected;
        }
        EXPECT_EQ(LoadError(db), expected);
    }
}

// A variant's memory map: the address space, its two named spaces and the areas in ascending
// order, each value checked with the line it stands on named.
TEST(UniversalModel, MemoryMapBlockIsReadAndCheckedLineByLine) {
    // Index 1 is the size, 2 the address unit, 3 to 5 the second space's start and both names, and
    // 6 the number of areas. Each area then takes four lines: start, size, kind and description.
    // The rows below use these indexes.
    const TLineList valid = {"..@memoryMap", "1000000H", "8",  "800000H", "CODE",    "DATA", "2",
                             "0H",           "8000H",    "8H", "-",       "800100H", "800H", "1H",
                             "Internal SRAM"};
    TDatabase db;
    // The block is optional: without it the same database loads.
    EXPECT_EQ(LoadError(db), "(loaded)");
    db.memoryMap = valid;
    TLoaded t;
    db.Write(t.roots);
    t.model.LoadFullModel("Test");
    ASSERT_TRUE(t.data.Values.Memory.has_value());
    const TMemoryLayoutValues& layout = *t.data.Values.Memory;
    EXPECT_EQ(layout.SpaceSize, 0x1000000);
    EXPECT_EQ(layout.AddressUnit, 8);
    EXPECT_EQ(layout.SecondSpaceStart, 0x800000);
    EXPECT_EQ(layout.FirstSpaceName, "CODE");
    EXPECT_EQ(layout.SecondSpaceName, "DATA");
    ASSERT_EQ(layout.Areas.size(), 2U);
    EXPECT_EQ(layout.Areas[1].Start, 0x800100);
    EXPECT_EQ(layout.Areas[1].Size, 0x800);
    EXPECT_EQ(layout.Areas[1].Kind, 0x1);
    EXPECT_EQ(layout.Areas[1].Description, "Internal SRAM");
    // A single dash stands for no description.
    EXPECT_EQ(layout.Areas[0].Description, "");

    struct Row {
        const char* name;
        std::size_t line; // the index in the block of the value that is wrong
        const char* value;
        const char* message;
    };
    // Each value breaks one rule closely. 1000000H equals the size of the space and so is already
    // outside; 7000H lies within the first area, 0 to 7FFFH; and 0FFF900H + 800H is 1000100H, 100H
    // past the end.
    const Row rows[] = {
        {"no_size", 1, "0H", "the address space has no size"},
        {"odd_unit", 2, "12", "the address unit is not 8, 16, 32 or 64 bits wide"},
        {"second_space_outside", 3, "1000000H", "the second address space starts outside"},
        {"overlapping_area", 11, "7000H", "the memory area overlaps the one before it"},
        {"area_past_the_end", 11, "0FFF900H", "lies outside the address space"},
        {"unknown_kind", 13, "2000H", "the memory kind is not known"},
        {"too_many_areas", 6, "257", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TDatabase broken;
        broken.memoryMap = valid;
        broken.memoryMap[row.line] = row.value;
        const std::string error = LoadError(broken);
        // An empty message is found in any text, so for "too_many_areas" it is the position check
        // below that decides.
        EXPECT_NE(error.find(row.message), std::string::npos) << error;
        // B's record comes first: the error names its block's line.
        const TLineList dat = broken.DatLines();
        // Searching forwards finds the block in B's record. The error comes from there although A
        // is the variant loaded, so the map is also checked in a record that is being skipped.
        const auto at =
            std::search(dat.begin(), dat.end(), broken.memoryMap.begin(), broken.memoryMap.end());
        ASSERT_NE(at, dat.end());
        const auto index = static_cast<std::size_t>(at - dat.begin()) + row.line;
        // Errors with a message give the line counted from 1 after the file name, those without
        // one give the index counted from 0.
        const std::string named =
            *row.message != '\0' ? "(" + std::to_string(index + 1) + "): Cannot load CPU model - "
                                 : "Cannot load CPU model (" + std::to_string(index) + ")";
        EXPECT_NE(error.find(named), std::string::npos) << error;
    }
}

// A package size or pin count beyond any package fails the load naming its line: the drawing's
// pixel arithmetic could not hold it.
TEST(UniversalModel, PackageSizesBeyondAnyPackageAreRefused) {
    struct Row {
        const char* name;
        int offset; // from the first of the read record's 19 package lines
        const char* value;
        const char* message;
    };
    // Widths and other sizes may reach 1000 and pin counts 512. Offset 18 is the last of the 19
    // lines, just before the type marker.
    const Row rows[] = {
        {"huge_width", 0, "30000000.0", "the package size is outside 0 to 1000"},
        {"negative_corner", 2, "-1.0", "the package size is outside 0 to 1000"},
        {"too_many_pins", 6, "513", "the pin count is outside 0 to 512"},
        {"huge_sign", 18, "1e9", "the package size is outside 0 to 1000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TDatabase db;
        std::size_t line = 0;
        // Holds references to the row and to the line variable. The latter is set only when
        // LoadError writes the database, so it may be read only after that call.
        db.editDat = [&row, &line](TLineList& dat) {
            // A, the record that is read, is the second: its package ends before the last
            // "pkType".
            const auto type = std::find(dat.rbegin(), dat.rend(), "..@pkType");
            // Turns the reverse position into an index: for a marker at index 100 the distance to
            // rend() is 101, so - 1 gives 100 and - 19 gives 81, the first package line.
            const auto first = static_cast<std::size_t>(dat.rend() - type) - 1 - 19;
            line = first + static_cast<std::size_t>(row.offset);
            dat[line] = row.value;
        };
        const std::string error = LoadError(db);
        // The line is an index from 0, while the message counts from 1.
        EXPECT_NE(error.find("(" + std::to_string(line + 1) + "): Cannot load CPU model - " +
                             row.message),
                  std::string::npos)
            << error;
    }
}

} // namespace
} // namespace ds
