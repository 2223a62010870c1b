/*
 * Fills the presenter with CPU models and checks the tree of text nodes it builds. The fixture
 * registers the item classes and installs the sample CPU data; a test then makes a CPU, passes it
 * to Fill and reads captions, texts, descriptions and icons back from the nodes. Tests that change
 * the model call Fill or Refresh again before they look, because the nodes hold the texts of the
 * last build. A model that cannot be loaded must leave the presenter empty.
 */
#include "cpuviews/cpu_structure_presenter.h"

#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/test_data_roots.h"
#include "support/two_space_cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds {
namespace {

// The members are built before the constructor body runs, so roots already exists when the sample
// CPU data is installed into it. The tests create their CPU after that, once the classes are
// registered and the files are in place.
class CpuStructure : public ::testing::Test {
protected:
    CpuStructure() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
    }
    // The first node of the text, nullptr when none.
    [[nodiscard]] TStructNode* Find(std::string_view text) const {
        // The search covers the whole tree, not just the top level, so a text used twice yields
        // the earlier node in AllNodes order. The pointer belongs to the presenter, and Refresh
        // can drop nodes, so look the node up again after each rebuild.
        for (TStructNode* node : presenter.AllNodes()) {
            if (node->text == text) {
                return node;
            }
        }
        return nullptr;
    }
    [[nodiscard]] std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const TStructNode* node : presenter.AllNodes()) {
            texts.push_back(node->text);
        }
        return texts;
    }
    [[nodiscard]] std::vector<std::string> RootChildren() const {
        std::vector<std::string> texts;
        // This takes the first root without a check, so it may only be called after a Fill that
        // produced one.
        for (const auto& child : presenter.Roots().front()->children) {
            texts.push_back(child->text);
        }
        return texts;
    }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    TCpuStructurePresenter presenter;
};

TEST_F(CpuStructure, TheSampleChipShowsItsClockPortsAndNotes) {
    const auto cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    presenter.Fill(cpu.get());
    EXPECT_EQ(presenter.Caption(), "Cpu Structure [" + cpu->GetDeviceName() + ":ATmega328P]");
    ASSERT_EQ(presenter.Roots().size(), 1U);
    const TStructNode& root = *presenter.Roots().front();
    EXPECT_EQ(root.text, "CPU=ATmega328P");
    EXPECT_TRUE(root.expanded);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The family name that follows is left open.
    EXPECT_EQ(root.description.rfind("CPU ATmega328P from family ", 0), 0U) << root.description;
    EXPECT_NE(root.description.find("possible CPU variants: "), std::string::npos);
    const std::vector<std::string> children = RootChildren();
    // The size is asserted first because children[0] and children.back() are read below without a
    // further check.
    ASSERT_GE(children.size(), 3U);
    // The system prescaler comes first, with its value.
    EXPECT_EQ(children[0].rfind("SysClkDiv", 0), 0U) << children[0];
    EXPECT_EQ(
        Find(children[0])
            ->description.rfind(
                "System prescaler. Possible prescaler values: 1, 2, 4, 8, 16, 32, 64, 128, 256\r",
                0),
        0U)
        << Find(children[0])->description;
    EXPECT_NE(std::find(children.begin(), children.end(), "I/O ports"), children.end());
    // A CPU without DMA channels gets a note in place of the channel group, and that note closes
    // the list of the root's children.
    EXPECT_EQ(children.back(), "no DMA channels");
    EXPECT_EQ(Find("no DMA channels")->icon, TCpuStructurePresenter::NoteIcon);
    EXPECT_EQ(Find("no DMA channels")->description, "there are no DMA channels on this CPU");
    ASSERT_NE(Find("PORTB"), nullptr);
    EXPECT_FALSE(Find("PORTB")->children.empty());
}

// The clock nodes carry the value and the frequency the model's settings give them.
TEST_F(CpuStructure, ClockNodesShowTheirFrequencies) {
    const auto cpu = test::MakeSampleCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    struct TCase {
        double xtalMHz;
        int source;
        std::string text;
    };
    // Each expected text is the main clock divided by the prescaler, in a unit that fits the size:
    // 16 MHz / 2 is 8MHz, 0.065536 MHz / 2 is 32.768kHz, and 0.001 MHz / 2 is 500Hz. The last row,
    // with divider 1, leaves 16 MHz unchanged.
    const std::vector<TCase> cases{
        {16, 2, "SysClkDiv=2: 8MHz"},
        {0.065536, 2, "SysClkDiv=2: 32.768kHz"},
        {0.001, 2, "SysClkDiv=2: 500Hz"},
        {16, 1, "SysClkDiv=1: 16MHz"},
    };
    for (const TCase& c : cases) {
        cpu->ClockMainSet(c.xtalMHz);
        cpu->ClockSystemPrescalerSet(c.source);
        // The same CPU is changed and filled again for each row, so this also shows that a second
        // Fill replaces the earlier texts.
        presenter.Fill(cpu.get());
        EXPECT_EQ(RootChildren().front(), c.text);
    }
    // The watchdog's oscillator runs on its own clock, whatever the main clock, and shows it.
    const TStructNode* oscillator = Find("WDT_OSC (clock=0.128MHz)");
    ASSERT_NE(oscillator, nullptr);
    EXPECT_EQ(oscillator->description.rfind("Internal oscilator=0.128MHz. \r", 0), 0U)
        << oscillator->description;
    // A counter without a chosen prescaler has neither value nor frequency.
    EXPECT_NE(Find("TC0 (presc not set)"), nullptr);
}

TEST_F(CpuStructure, TheFixtureShowsDmaChannelsAndItsComparator) {
    const auto cpu = test::MakeTwoSpaceCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    presenter.Fill(cpu.get());
    const TStructNode* dma = Find("DMA channels");
    ASSERT_NE(dma, nullptr);
    // Exactly two channels are required here, which also makes the reads of children[1] valid.
    ASSERT_EQ(dma->children.size(), 2U);
    EXPECT_EQ(dma->children[1]->text, "DMA1");
    EXPECT_EQ(dma->children[1]->description, "DMA channel \"DMA1\"");
    EXPECT_EQ(dma->children[1]->icon, TCpuStructurePresenter::FreeIcon);
    ASSERT_NE(Find("ACMP0"), nullptr);
    EXPECT_EQ(Find("ACMP0")->description, "Analog compare: \"ACMP0\"");
    EXPECT_EQ(Find("no DMA channels"), nullptr);
}

TEST_F(CpuStructure, ARefreshKeepsExpansionAndDropsWhatIsGone) {
    const auto cpu = test::MakeTwoSpaceCpu(env.Status());
    ASSERT_NE(cpu, nullptr);
    presenter.Fill(cpu.get());
    // The flag is set straight on the node, as if the user had opened it. Refresh has to carry it
    // over to the rebuilt tree without adding or losing nodes.
    Find("DMA channels")->expanded = true;
    const std::size_t before = presenter.AllNodes().size();
    presenter.Refresh();
    EXPECT_EQ(presenter.AllNodes().size(), before);
    EXPECT_TRUE(Find("DMA channels")->expanded);

    // Fewer nodes: the old tail goes.
    cpu->dmaChannels.clear();
    cpu->comparators.clear();
    // Refresh takes no CPU, so it works on the one given to the last Fill. That CPU must still be
    // alive here.
    presenter.Refresh();
    // A second presenter, filled from scratch with the reduced model, supplies the expected
    // result. Comparing the full lists catches leftover nodes, missing nodes and a wrong order
    // alike.
    TCpuStructurePresenter fresh;
    fresh.Fill(cpu.get());
    std::vector<std::string> expected;
    for (const TStructNode* node : fresh.AllNodes()) {
        expected.push_back(node->text);
    }
    EXPECT_EQ(Texts(), expected);
    EXPECT_EQ(Find("DMA1"), nullptr);
    EXPECT_EQ(Find("ACMP0"), nullptr);
}

TEST_F(CpuStructure, AModelThatCannotLoadShowsNothing) {
    auto cpu = TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &env.Status());
    ASSERT_NE(cpu, nullptr);
    // The data file is overwritten after the bean is created but before Fill, so it is Fill that
    // has to cope with a model that does not load. The caption then has no bracketed part and no
    // CPU is remembered.
    roots.WriteInstalled("CPUs/_Davez.dat", "broken");
    presenter.Fill(cpu.get());
    EXPECT_EQ(presenter.Caption(), "Cpu Structure");
    EXPECT_TRUE(presenter.Roots().empty());
    EXPECT_EQ(presenter.ShownCpu(), nullptr);
}

} // namespace
} // namespace ds
