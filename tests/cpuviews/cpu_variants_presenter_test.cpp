/*
 * Builds the producer, family and variant tree from CPU beans and checks what focusing, adding and
 * closing send out. The presenter reports to two places: a recording preview, which logs its calls
 * as strings, and a callback, which stores the type and variant to add. The tests build the tree,
 * move the focus and then compare the log, so the order of calls matters as much as their content.
 */
#include "cpuviews/cpu_variants_presenter.h"

#include "project/bean_lists.h"
#include "project/cpu_items.h"

#include "items/items_test_support.h"
#include "support/test_data_roots.h"
#include "support/two_space_cpu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// Turns each preview call into a short string so that a whole sequence can be compared at once. A
// null CPU is a valid argument and is logged as "no CPU".
class TRecordingPreview final : public ICpuPreview {
public:
    void PreviewCpu(TCpu* cpu) override {
        calls.push_back(cpu != nullptr ? "preview " + cpu->GetVariantName() : "no CPU");
    }
    void EndCpuPreview() override { calls.emplace_back("end"); }
    std::vector<std::string> calls;
};

class CpuVariants : public ::testing::Test {
protected:
    CpuVariants() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        // The CPU is made in the body, not in an initializer, because the classes must be
        // registered and the data installed first.
        cpu = test::MakeTwoSpaceCpu(env.Status());
    }
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    std::unique_ptr<test::TTwoSpaceCpu> cpu;
    TRecordingPreview preview;
    std::vector<std::pair<std::string, std::string>> added;
    // The presenter is given preview and a lambda that writes to added through this, so it is
    // declared after both: they exist before it and outlive it.
    TCpuVariantsPresenter presenter{preview,
                                    [this](const std::string& type, const std::string& variant) {
                                        added.emplace_back(type, variant);
                                    }};
};

TEST_F(CpuVariants, ASingleProducerIsExpandedAndVariantsPreview) {
    ASSERT_NE(cpu, nullptr);
    // Two beans of one producer and family share their items.
    presenter.Build({cpu.get(), cpu.get()});
    ASSERT_EQ(presenter.Roots().size(), 1U);
    TVariantNode& producer = *presenter.Roots()[0];
    EXPECT_EQ(producer.text, cpu->Producer());
    EXPECT_TRUE(producer.expanded);
    ASSERT_EQ(producer.children.size(), 1U);
    TVariantNode& family = *producer.children[0];
    EXPECT_TRUE(family.expanded);
    // The same bean was passed twice, yet the family holds its two variants once, not four
    // entries.
    ASSERT_EQ(family.children.size(), 2U);
    TVariantNode& variant = *family.children[1];

    presenter.Focus(&variant);
    EXPECT_EQ(presenter.CaptionText(), "CPU Types Overview [" + variant.text + "]");
    presenter.Focus(&family);
    EXPECT_EQ(presenter.CaptionText(), "CPU Types Overview");
    // Moving from a variant to a family sends a null CPU to the preview; it does not send "end".
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"preview " + variant.text, "no CPU"}));

    // Adding ends the preview first.
    presenter.Focus(&variant);
    // The log is cleared after focusing, so what follows comes from AddFocused alone.
    preview.calls.clear();
    presenter.AddFocused();
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"end"}));
    ASSERT_EQ(added.size(), 1U);
    EXPECT_EQ(added[0].second, variant.text);
    presenter.Close();
    EXPECT_EQ(preview.calls.back(), "end");
}

TEST_F(CpuVariants, AVariantWhoseModelCannotLoadShowsNoCpu) {
    auto bare = TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &env.Status());
    ASSERT_NE(bare, nullptr);
    presenter.Build({bare.get()});
    // The file is spoiled only after Build, so the tree still has its variant node and the failure
    // shows up when that variant is focused.
    roots.WriteInstalled("CPUs/_Davez.dat", "broken");
    // The path runs from the first producer to its first family and then to its first variant.
    TVariantNode& variant = *presenter.Roots()[0]->children[0]->children[0];
    presenter.Focus(&variant);
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"no CPU"}));
}

} // namespace
} // namespace ds
