// Where the CPU bean differs from other beans, on the sample chip: enabling needs a model, the
// main module's test run and its mark, the routing of timing problems, and the change scripts
// of the compiler's property list.
#include "cpu/cpu_bean.h"

#include "cpu/cpu_universal.h"
#include "cpu/i_cpu_gen_services.h"
#include "cpu/unsupported_cpu.h"
#include "items/insp_list.h"
#include "items/strg_items.h"
#include "project/cpu_items.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "items/items_test_support.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace ds {
namespace {

std::string ReadAll(const std::string& path) {
    std::string text;
    if (FILE* const f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
            text.append(buffer, n);
        }
        std::fclose(f);
    }
    return text;
}

class CpuOverridesTest : public ::testing::Test {
protected:
    CpuOverridesTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        const std::string data = test::TTestDataRoots::RepositoryData();
        for (const char* file : {"CPUs/_Davez.ini", "CPUs/_Davez.dat", "CPUs/Davez/Davez.bean",
                                 "Beans/KS_Common.tps"}) {
            roots.WriteInstalled(file, ReadAll(data + "/" + file));
        }
        cpu = TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &env.Status());
        std::string reason;
        if (cpu == nullptr || !cpu->InitModel(reason)) {
            ADD_FAILURE() << "no sample CPU: " << reason;
        }
    }

    // A text item in a list of its own.
    TStrgItem* AddItem(TInspList& list, std::string_view symbol) {
        auto item = std::make_unique<TStrgItem>(&list);
        item->setSymbol(std::string(symbol));
        TStrgItem* const raw = item.get();
        list.Add(std::move(item));
        return raw;
    }

    [[nodiscard]] IErrorReport& Errors() const { return env.Status().ErrorReport(); }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
    std::unique_ptr<tCPUUniversal_GDN> cpu;
};

TEST_F(CpuOverridesTest, EnablingNeedsALoadedModel) {
    ASSERT_NE(cpu, nullptr);
    cpu->SetEnabled(true);
    EXPECT_TRUE(cpu->GetEnabled());
    // The null model of a CPU this installation lacks cannot load: the bean stays disabled.
    TUnsupportedCpu null(&env.Status(), "MC9S08XY");
    null.SetEnabled(true);
    EXPECT_FALSE(null.GetEnabled());
}

TEST_F(CpuOverridesTest, TheMainModuleTestMarkFollowsTheTemplatesMessages) {
    ASSERT_NE(cpu, nullptr);
    TMacroProcessor& mp = *env.Status().MacroProcessor;
    const std::string extension = mp.DriverExtension();
    struct Row {
        const char* name;
        const char* mainTemplate; // nullptr: none installed
        bool marked;
    };
    const Row rows[] = {
        {"no_template", nullptr, true},
        {"template_error", "%- the main module\n%error Broken main module\n", false},
        {"warning", "%warning Take care\n", false},
        {"clean", "%- the main module\nint main(void) { return 0; }\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.mainTemplate != nullptr) {
            roots.WriteInstalled("Drivers/Main.src", row.mainTemplate);
        }
        cpu->DefineCpuSymbols();
        EXPECT_FALSE(cpu->MainSourceChecked());
        cpu->RunMainModuleTest();
        EXPECT_EQ(cpu->MainSourceChecked(), row.marked);
        EXPECT_EQ(mp.DriverExtension(), extension);
        EXPECT_EQ(env.Status().RunningChangeScript, 0);
    }
    // A set mark skips the run; the next generation's symbols clear it.
    roots.WriteInstalled("Drivers/Main.src", "%error Not run\n");
    const int errors = Errors().ErrorCount();
    cpu->RunMainModuleTest();
    EXPECT_EQ(Errors().ErrorCount(), errors);
    EXPECT_TRUE(cpu->MainSourceChecked());
    cpu->ClearSymbols();
    EXPECT_FALSE(cpu->MainSourceChecked());

    // The peripheral inspector's expansion reads the CPU bean's own symbols.
    roots.WriteInstalled("Drivers/Main.src", "/* %CPUvariant */\n");
    TLines expanded;
    cpu->ExpandMainModule(expanded);
    EXPECT_EQ(expanded, TLines{"/* ATmega328P */"});
    EXPECT_EQ(env.Status().RunningChangeScript, 0);
}

TEST_F(CpuOverridesTest, TimingProblemsGoToTheItemsThatCausedThem) {
    ASSERT_NE(cpu, nullptr);
    TInspList list(&env.Status());
    TStrgItem* const timing = AddItem(list, "Timing");
    TStrgItem* const clocked = AddItem(list, "Clocked");
    std::string text;

    cpu->SetCurrentTimingItem(timing);
    EXPECT_TRUE(cpu->GenerateSettings(6, "TC0", text, "Timing settings failed"));
    EXPECT_TRUE(timing->hasError());
    EXPECT_FALSE(clocked->hasError());
    cpu->SetCurrentTimingItem(nullptr);

    ASSERT_TRUE(cpu->SetForeignClockUser("TC1", "TC0", clocked, 0, -1));
    EXPECT_TRUE(cpu->GenerateSettings(6, "TC0", text, "Invalid source clock"));
    EXPECT_TRUE(clocked->hasError());
    // Kind 8 goes to the owning beans; an item without a bean is passed over.
    EXPECT_TRUE(cpu->GenerateSettings(8, "TC0", text, {}));

    // An A/D problem without requesters is listed under the timing group.
    const int errors = Errors().ErrorCount();
    text = "kept";
    EXPECT_FALSE(cpu->GenerateSettings(6, "ADC", text, "Conversion too fast"));
    EXPECT_EQ(Errors().ErrorCount(), errors + 1);
    EXPECT_EQ(text, "kept");
}

// The sample chip with A/D requesters standing in for the timing services' request store.
class TDavezWithADRequests final : public tCPUUniversal_GDN {
public:
    std::vector<TADRequesters> GetADRequesters() override { return requesters; }
    std::vector<TADRequesters> requesters;

private:
    friend class TCPUUniversal;
    TDavezWithADRequests(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
};

TEST_F(CpuOverridesTest, AnADProblemGoesToTheUnmetRequesters) {
    auto davez =
        TCPUUniversal::Create<TDavezWithADRequests>(FindCpuModelIndex("Davez"), &env.Status());
    ASSERT_NE(davez, nullptr);
    std::string reason;
    ASSERT_TRUE(davez->InitModel(reason)) << reason;
    TInspList list(&env.Status());
    TStrgItem* const met = AddItem(list, "Met");
    TStrgItem* const first = AddItem(list, "First");
    TStrgItem* const second = AddItem(list, "Second");
    davez->requesters = {{"ADC", {{first, false}, {met, true}}}, {"ADC", {{second, false}}}};
    const int errors = Errors().ErrorCount();

    // An empty text stays empty; every unmet requester is marked.
    std::string text;
    EXPECT_TRUE(davez->GenerateSettings(6, "ADC", text, "Conversion too fast"));
    EXPECT_TRUE(first->hasError());
    EXPECT_TRUE(second->hasError());
    EXPECT_FALSE(met->hasError());
    EXPECT_EQ(text, "");
    EXPECT_EQ(Errors().ErrorCount(), errors);

    // A text given ends with the names of the lowest record that had unmet requesters (items
    // without a bean give empty names).
    text = "caller";
    EXPECT_TRUE(davez->GenerateSettings(6, "ADC", text, "Conversion too fast"));
    EXPECT_EQ(text, ", ");
}

// Knows the compiler "AvrGcc" (no tool folder).
class TOneCompiler final : public ICpuGenServices {
public:
    TOneCompiler() {
        desc.Name = "AvrGcc";
        SetCpuGenServices(this);
    }
    ~TOneCompiler() override { SetCpuGenServices(nullptr); }
    TOneCompiler(const TOneCompiler&) = delete;
    TOneCompiler& operator=(const TOneCompiler&) = delete;
    const TCompilerDesc* FindCompilerDesc(std::string_view name) const override {
        return name == desc.Name ? &desc : nullptr;
    }
    std::string ToolProgramDir(std::string_view, TKS_Sts&) const override { return {}; }
    TCompilerDesc desc;
};

TEST_F(CpuOverridesTest, ACompilerItemRunsTheCompilersScriptButNotTheBeans) {
    ASSERT_NE(cpu, nullptr);
    const TOneCompiler compiler;
    roots.WriteInstalled("CPUs/Davez/Davez.chg", "%warning own script\n");
    roots.WriteInstalled("Config/Compiler/AvrGcc.chg", "%hint compiler script\n");
    auto compilerList = std::make_unique<TInspList>(&env.Status());
    TStrgItem* const option = AddItem(*compilerList, "Optimize");
    cpu->SetToolPropertyLists(std::move(compilerList), nullptr);
    cpu->SetDestCompiler("AvrGcc");
    // A disabled bean's script messages are not shown.
    cpu->SetEnabled(true);

    const int warnings = Errors().WarningCount();
    const int hints = Errors().HintCount();
    (void)cpu->RunChangeScriptFile(option, {}, std::nullopt);
    EXPECT_EQ(Errors().WarningCount(), warnings);
    EXPECT_EQ(Errors().HintCount(), hints + 1);

    // The bean's own change runs both; the compiler script's message replaces its last one.
    (void)cpu->RunChangeScriptFile(nullptr, "Sym", "1");
    EXPECT_EQ(Errors().WarningCount(), warnings + 1);
    EXPECT_EQ(Errors().HintCount(), hints + 1);
}

} // namespace
} // namespace ds
