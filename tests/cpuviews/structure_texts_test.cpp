/*
 * Checks the texts that describe what a peripheral consists of. TPrphStructure turns a device
 * name, a list of modes or a list of choices into lines and a caption, and each Show call replaces
 * what was there. AddTimerStructure hands its lines to a callback instead, and the feature set
 * functions supply wording and decide whether a device has a structure view. Tests that need a
 * chip share a fixture holding the sample CPU.
 */
#include "cpuviews/structure_texts.h"

#include "cpu/sample_cpu_fixture.h"
#include "devices/device_feature_set.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include <string>
#include <vector>

namespace ds {
namespace {

class StructureTextsTest : public ::testing::Test {
protected:
    // The item classes are registered and the sample CPU installed before it is made. A failed
    // build leaves cpu null, which is why each test of this fixture asserts it before Lines or a
    // structure dereferences it.
    StructureTextsTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeSampleCpu(env.Status());
    }
    // The lines as "display | description".
    std::vector<std::string> Lines(std::string_view device) const {
        // A new structure for each call keeps one device's lines from reaching the next.
        TPrphStructure structure(*cpu);
        structure.ShowStructureOf(device);
        std::vector<std::string> lines;
        for (const TStructureLine& line : structure.Lines()) {
            lines.push_back(line.display + " | " + line.descriptionHint);
        }
        return lines;
    }

    // Members are destroyed in reverse order, so cpu goes first, while env and roots still exist.
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
};

TEST_F(StructureTextsTest, PeripheralsOfTheSampleChip) {
    ASSERT_NE(cpu, nullptr);
    const std::vector<std::string> port = Lines("PORTD");
    ASSERT_EQ(port.size(), 8U);
    // The display gives the package pin and its port name; after the semicolon the description
    // repeats the pin with its alternate functions.
    EXPECT_EQ(port[0], "pin 30: PD0 | I/O pin 30 \"PD0\" with no pull, pull up; pin 30: PD0 / RXD "
                       "/ PCINT16");
    // Just the start is compared, because the list of edges goes on after "rising edge".
    EXPECT_EQ(port[2].rfind("pin 32: PD2 | I/O pin 32 \"PD2\" with no pull, pull up, external "
                            "interrupt on edges: rising edge, ",
                            0),
              0U);
    // Compare channels first, then capture.
    EXPECT_EQ(Lines("TC1"),
              (std::vector<std::string>{
                  "compare TC1_OCA | 16-bit compare register \"TC1_OCA\"; Timer/Counter1 output "
                  "compare A (OCR1A)",
                  "compare TC1_OCB | 16-bit compare register \"TC1_OCB\"; Timer/Counter1 output "
                  "compare B (OCR1B)",
                  "capture TC1_IC | 16-bit capture register \"TC1_IC\"; Timer/Counter1 input "
                  "capture (ICR1)"}));
    EXPECT_EQ(Lines("USART0"), (std::vector<std::string>{
                                   "input PD0 | input pin PD0; pin 30: PD0 / RXD / PCINT16",
                                   "output PD1 | output pin PD1; pin 31: PD1 / TXD / PCINT17"}));
    // The eight inputs run from port pin PC0 to ADC7, which goes by its channel name.
    const std::vector<std::string> converter = Lines("ADC");
    ASSERT_EQ(converter.size(), 8U);
    EXPECT_EQ(
        converter.front().rfind("input A/D pin PC0 | A/D converter input pin (channel) PC0", 0),
        0U);
    EXPECT_EQ(converter.back().rfind("input A/D pin ADC7 |", 0), 0U);
}

TEST_F(StructureTextsTest, TimerPinsAreSubLines) {
    ASSERT_NE(cpu, nullptr);
    std::vector<std::string> lines;
    AddTimerStructure(
        *cpu, "TC1", true,
        [&](int parent, const std::string&, const std::string& description,
            const std::string& display) {
            // The value returned is the new line's number, counted from 1, and comes back as
            // parent for the lines below it. The first line has parent 0, the root passed in at
            // the end, and gets number 1; its sub-lines then start with "1 ".
            lines.push_back(std::to_string(parent) + " " + display + " | " + description);
            return static_cast<int>(lines.size());
        },
        0);
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines[0].rfind("0 compare TC1_OCA", 0), 0U);
    // Searches all lines, since the position of the output pin under the first compare channel is
    // not fixed here.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& line) {
                               return line.rfind("1 output ", 0) == 0 &&
                                      line.find("flip-flop output ") != std::string::npos;
                           }),
              lines.end());
}

TEST(StructureTexts, PinTextsAndStructureViews) {
    struct Row {
        const char* name;
        std::initializer_list<std::string_view> features;
        const char* width;
        const char* direction;
        const char* pull;
    };
    // The empty set shows the defaults: no width, no pull text, and "output" as direction, because
    // nothing marks the pin as an input. Several pulls are joined with a comma.
    const Row rows[] = {
        {"io_both_pulls",
         {"PIN", "POUT", "PUP", "PDOWN", "BITS8"},
         "8-bit",
         "I/O",
         "pull up, pull down"},
        {"input_no_pull", {"PIN", "POFF"}, "", "input", "no pull"},
        {"output_nothing", {}, "", "output", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TPinTexts texts = PinCharacterTexts(FeatureSetOf(row.features));
        EXPECT_EQ(texts.width, row.width);
        EXPECT_EQ(texts.direction, row.direction);
        EXPECT_EQ(texts.pull, row.pull);
    }
    // The prefix ends in a space so that it can stand directly before a noun, as in "16-bit
    // compare register"; the width in TPinTexts has none.
    EXPECT_EQ(RegisterWidthPrefix(FeatureSetOf({"BITS16"})), "16-bit ");
    EXPECT_TRUE(HasStructureView(FeatureSetOf({"PORT"})));
    // A feature can rule the view out: PORT alone has one, PORT together with ISPIN does not.
    EXPECT_FALSE(HasStructureView(FeatureSetOf({"PORT", "ISPIN"})));
    EXPECT_FALSE(HasStructureView(FeatureSetOf({"TCOUNTER", "WATCHDOG"})));
    EXPECT_TRUE(HasStructureView(FeatureSetOf({"SERIAL", "VIS"})));
    EXPECT_FALSE(HasStructureView(FeatureSetOf({"INTERRUPT"})));
}

TEST_F(StructureTextsTest, ListsOfAnyLengthAreKept) {
    ASSERT_NE(cpu, nullptr);
    std::vector<std::string> modes;
    for (int i = 0; i < 1000; ++i) {
        modes.push_back("mode" + std::to_string(i));
    }
    TPrphStructure structure(*cpu);
    structure.ShowModes("TC0", modes);
    EXPECT_EQ(structure.Caption(), "Periheral TC0 in modes:");
    ASSERT_EQ(structure.Lines().size(), 1000U);
    EXPECT_EQ(structure.Lines().back().display, "mode999");
    // The rows to show are not the number of lines: 1000 modes give 16 rows, and the two lines of
    // USART0 give 4.
    EXPECT_EQ(structure.VisibleRows(), 16);
    structure.ShowStructureOf("USART0");
    EXPECT_EQ(structure.Caption(), "Structure of USART0");
    EXPECT_EQ(structure.VisibleRows(), 4);
}

TEST_F(StructureTextsTest, ModesOpenTheirStructureAndChoicesStay) {
    ASSERT_NE(cpu, nullptr);
    TPrphStructure structure(*cpu);
    structure.ShowModes("TC1", {"TC1_OCA", "TC1"});
    EXPECT_FALSE(structure.OpenMode(0)); // a channel has no structure view
    // Indexes start at 0, so 2 is one past the end of this list and is refused with false.
    EXPECT_FALSE(structure.OpenMode(2));
    // Success replaces the mode list with the structure of TC1, so the same object no longer
    // accepts OpenMode afterwards.
    ASSERT_TRUE(structure.OpenMode(1));
    EXPECT_EQ(structure.Caption(), "Structure of TC1");
    EXPECT_FALSE(structure.MultiMode());
    EXPECT_FALSE(structure.OpenMode(0)); // a structure is no list of modes

    structure.ShowChoices("Select peripheral mode", {"TC1", "TC0"});
    EXPECT_TRUE(structure.Chooser());
    EXPECT_EQ(structure.Caption(), "Select peripheral mode");
    // TC1 does have a structure view, as shown above, but a chooser does not open it, and both
    // choices remain listed.
    EXPECT_FALSE(structure.OpenMode(0));
    EXPECT_EQ(structure.Lines().size(), 2U);
}

} // namespace
} // namespace ds
