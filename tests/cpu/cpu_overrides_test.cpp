// Where the CPU bean differs from other beans, on the sample chip: enabling needs a model, the
// main module's test run and its mark, the routing of timing problems, the change scripts of the
// compiler's property list, and its timing in a project.
#include "cpu/cpu_bean.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cpu_universal.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/unsupported_cpu.h"
#include "items/glbl_item.h"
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

#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

class CpuOverridesTest : public ::testing::Test {
protected:
    CpuOverridesTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        test::InstallSampleCpu(roots);
        cpu = test::MakeSampleCpu(env.Status());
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

// The sample chip with its list flags open to the test.
class TDavezListFlags final : public tCPUUniversal_GDN {
public:
    using TCpu::RestoreListFlags;
    using TCpu::SaveListFlags;

private:
    friend class TCPUUniversal;
    TDavezListFlags(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
};

// A tool property list that counts its announcements.
class TCountingList final : public TInspList {
public:
    using TInspList::TInspList;
    void ErrorsChanged() override {
        ++announced;
        TInspList::ErrorsChanged();
    }
    int announced = 0;
};

TEST_F(CpuOverridesTest, ToolListsAnnounceErrorsThatChangedDuringACheck) {
    auto davez = TCPUUniversal::Create<TDavezListFlags>(FindCpuModelIndex("Davez"), &env.Status());
    ASSERT_NE(davez, nullptr);
    auto compiler = std::make_unique<TCountingList>(&env.Status());
    auto debugger = std::make_unique<TCountingList>(&env.Status());
    TStrgItem* const option = AddItem(*compiler, "Optimize");
    (void)AddItem(*debugger, "Port");
    TCountingList* const compilerList = compiler.get();
    TCountingList* const debuggerList = debugger.get();
    davez->SetToolPropertyLists(std::move(compiler), std::move(debugger));

    // The compiler's flag, the debugger's, then the bean's three lists.
    const std::vector<bool> flags = davez->SaveListFlags();
    ASSERT_EQ(flags.size(), 5U);
    EXPECT_FALSE(flags[0]);
    EXPECT_FALSE(flags[1]);
    option->setError("bad option");
    davez->RestoreListFlags(flags);
    EXPECT_EQ(compilerList->announced, 1);
    EXPECT_EQ(debuggerList->announced, 0);

    // Flags taken with both tools no longer match once the debugger is gone: the list that is
    // left announces whatever its state.
    const std::vector<bool> both = davez->SaveListFlags();
    auto replaced = std::make_unique<TCountingList>(&env.Status());
    TCountingList* const replacedList = replaced.get();
    davez->SetToolPropertyLists(std::move(replaced), nullptr);
    davez->RestoreListFlags(both);
    EXPECT_EQ(replacedList->announced, 1);
    EXPECT_EQ(davez->SaveListFlags().size(), 4U);
}

// Knows the compiler "GNU C for AVR" (file name "AvrGcc"), whose description file gives no
// properties.
class TOneCompiler final : public ICompilerDescs {
public:
    TOneCompiler() {
        desc.Name = "AvrGcc";
        desc.Description = "GNU C for AVR";
        SetCompilerDescs(this);
    }
    ~TOneCompiler() override { SetCompilerDescs(nullptr); }
    TOneCompiler(const TOneCompiler&) = delete;
    TOneCompiler& operator=(const TOneCompiler&) = delete;
    const TCompilerDesc* Description(std::string_view name) const override {
        return name == desc.Description ? &desc : nullptr;
    }
    std::unique_ptr<TInspList> LoadCompilerProperties(TCpu&, std::string_view) const override {
        return nullptr;
    }
    TCompilerDesc desc;
};

TEST_F(CpuOverridesTest, ACompilerItemRunsTheCompilersScriptButNotTheBeans) {
    ASSERT_NE(cpu, nullptr);
    const TOneCompiler compiler;
    roots.WriteInstalled("CPUs/Davez/Davez.chg", "%warning own script\n");
    roots.WriteInstalled("Config/Compiler/AvrGcc.chg", "%hint compiler script\n");
    auto compilerList = std::make_unique<TInspList>(&env.Status());
    TStrgItem* const option = AddItem(*compilerList, "Optimize");
    cpu->SetDestCompiler("GNU C for AVR");
    cpu->SetToolPropertyLists(std::move(compilerList), nullptr);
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

// Knows one compiler whose property list watches its path for a remembered value.
class TCompilerWithPath final : public ICompilerDescs {
public:
    TCompilerWithPath() {
        desc.Name = "AvrGcc";
        desc.Description = "GNU C for AVR";
        SetCompilerDescs(this);
    }
    ~TCompilerWithPath() override { SetCompilerDescs(nullptr); }
    TCompilerWithPath(const TCompilerWithPath&) = delete;
    TCompilerWithPath& operator=(const TCompilerWithPath&) = delete;
    const TCompilerDesc* Description(std::string_view name) const override {
        return name == desc.Description ? &desc : nullptr;
    }
    std::unique_ptr<TInspList> LoadCompilerProperties(TCpu& cpu, std::string_view) const override {
        auto list = std::make_unique<TInspList>(cpu.Owner());
        auto path = std::make_unique<TStrgItem>(list.get());
        path->setSymbol("Path");
        TStrgItem* const watched = path.get();
        list->Add(std::move(path));
        auto watcher = std::make_unique<TGlblItem>(list.get());
        watcher->setSymbol("GlPath");
        // Linking checks nothing yet: the CPU bean's check is the one under test.
        GlobalValueState().ProgramPasting = true;
        watcher->SetGlobalItem(watched);
        GlobalValueState().ProgramPasting = false;
        list->Add(std::move(watcher));
        return list;
    }
    TCompilerDesc desc;
};

TEST_F(CpuOverridesTest, ANewCompilersPropertiesTakeTheirRememberedValues) {
    ASSERT_NE(cpu, nullptr);
    ClearDefaultAnswers();
    GlobalValueState() = {};
    const TCompilerWithPath compiler;
    RememberedDefaults().Add("GlPath=C:\\avr");
    cpu->SetDestCompiler("GNU C for AVR");
    ASSERT_NE(cpu->CompilerProperties(), nullptr);
    EXPECT_EQ(cpu->FindCpuItem("Path")->getText(), "C:\\avr");
    ClearDefaultAnswers();
}

// --- the CPU bean in a project -----------------------------------------------------------------

class CpuInProjectTest : public CpuOverridesTest {
protected:
    CpuInProjectTest() { env.Status().ProjectName = "Blink"; }

    test::TSampleCpuProject project{env.Status()};
};

TEST_F(CpuInProjectTest, TheTargetCpuPassesItsTimingEvaluation) {
    tCPUUniversal_GDN* const davez = project.AddSampleCpu();
    ASSERT_NE(davez, nullptr);
    EXPECT_TRUE(project.ChooseTimingSpeedMode());
    EXPECT_EQ(davez->ErrorFlags() & 0x80, 0);
    EXPECT_EQ(env.Status().SpeedModeIndex, 0);
}

} // namespace
} // namespace ds
