// The peripherals the PDF search offers on the sample chip, with the manuals its selection file
// names for them.
#include "cpu/pdf_documentation.h"
#include "cpu/sample_cpu_fixture.h"

#include "items/items_test_support.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

TEST(PdfPeripherals, OffersTheVisibleModulesAndPortsWithTheirManuals) {
    RegisterBeanItemClasses();
    RegisterCpuItemClasses();
    test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    roots.WriteInstalled("CPUs/Davez/Timer2.pdf", "%PDF");
    roots.WriteInstalled("CPUs/Davez/Davez.pdf", "%PDF");
    roots.WriteInstalled("CPUs/Davez/Davez_PDFsrchPrphs.cfg",
                         "[PDFsearchPeripherals]\nTC2=CPUs\\Davez\\Timer2.pdf,Timer/Counter 2\n"
                         "USART0=CPUs\\Davez\\Missing.pdf\nCpu=CPUs\\Davez\\Davez.pdf,Overview\n");
    test::TItemsEnv env;
    const std::unique_ptr<tCPUUniversal_GDN> cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);

    struct TExpected {
        std::string name;
        bool group;
        std::string manual;
        std::string chapter;
    };
    // The timers' channels come first, each one device; the timers gather their channels and
    // the ports their pins. Only a peripheral's own line names its chapter.
    const std::string chip = "CPUs\\Davez\\Davez.pdf";
    const std::vector<TExpected> expected = {
        {"TC0_OCA", false, chip, ""},
        {"TC0_OCB", false, chip, ""},
        {"TC2_OCA", false, chip, ""},
        {"TC2_OCB", false, chip, ""},
        {"TC1_OCA", false, chip, ""},
        {"TC1_OCB", false, chip, ""},
        {"TC1_IC", false, chip, ""},
        {"TC0", true, chip, ""}, // no line of its own: the CPU's manual
        {"TC2", true, "CPUs\\Davez\\Timer2.pdf", "Timer/Counter 2"}, // its own manual
        {"TC1", true, chip, ""},
        {"USART0", true, "", ""}, // its own manual is missing
        {"ADC", true, chip, ""},
        {"PORTB", true, chip, ""},
        {"PORTC", true, chip, ""},
        {"PORTD", true, chip, ""},
    };
    const std::vector<TPdfPeripheral> offered = GetPdfPeripherals(*cpu);
    ASSERT_EQ(offered.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(offered[i].name, expected[i].name);
        EXPECT_EQ(offered[i].group, expected[i].group);
        EXPECT_EQ(offered[i].manual, expected[i].manual);
        EXPECT_EQ(offered[i].chapter, expected[i].chapter);
    }
}

} // namespace
} // namespace ds
