// Where the CPU bean differs from other beans, on the sample chip: enabling needs a model, the
// main module's test run and its mark, the routing of timing problems, the change scripts of the
// compiler's property list, and, in a project, its reaction to changed items, its rules and the
// tool property lists it carries.
#include "cpu/cpu_bean.h"
#include "cpu/sample_cpu_fixture.h"

#include "cpu/cpu_universal.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/unsupported_cpu.h"
#include "items/glbl_item.h"
#include "items/grup_items.h"
#include "items/insp_list.h"
#include "items/strg_items.h"
#include "project/cpu_items.h"
#include "template/compiler_desc.h"
#include "template/list_info.h"
#include "template/macro_processor.h"

#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "items/items_test_support.h"
#include "project/project_test_support.h"
#include "support/recording_bean_project.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
    TUnsupportedCpu null(&env.Status(), "Vostan7X");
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
    EXPECT_TRUE(cpu->ReportResourceMessage(6, "TC0", text, "Timing settings failed"));
    EXPECT_TRUE(timing->hasError());
    EXPECT_FALSE(clocked->hasError());
    cpu->SetCurrentTimingItem(nullptr);

    ASSERT_TRUE(cpu->SetForeignClockUser("TC1", "TC0", clocked, 0, -1));
    EXPECT_TRUE(cpu->ReportResourceMessage(6, "TC0", text, "Invalid source clock"));
    EXPECT_TRUE(clocked->hasError());
    // Kind 8 goes to the owning beans; an item without a bean is passed over.
    EXPECT_TRUE(cpu->ReportResourceMessage(8, "TC0", text, {}));

    // An A/D problem without requesters is listed under the timing group.
    const int errors = Errors().ErrorCount();
    text = "kept";
    EXPECT_FALSE(cpu->ReportResourceMessage(6, "ADC", text, "Conversion too fast"));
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
    EXPECT_TRUE(davez->ReportResourceMessage(6, "ADC", text, "Conversion too fast"));
    EXPECT_TRUE(first->hasError());
    EXPECT_TRUE(second->hasError());
    EXPECT_FALSE(met->hasError());
    EXPECT_EQ(text, "");
    EXPECT_EQ(Errors().ErrorCount(), errors);

    // A text given ends with the names of the lowest record that had unmet requesters (items
    // without a bean give empty names).
    text = "caller";
    EXPECT_TRUE(davez->ReportResourceMessage(6, "ADC", text, "Conversion too fast"));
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

// --- the CPU bean in a project -----------------------------------------------------------------

// An option whose check always finds it wrong.
class TRejectedOption final : public TStrgItem {
public:
    using TStrgItem::TStrgItem;
    void check() override { setError("Option not supported"); }
};

// An option the compiler refuses while it is set so.
class TSwitchedOption final : public TStrgItem {
public:
    using TStrgItem::TStrgItem;
    void check() override {
        if (refused) {
            setError("Option not supported");
        }
    }
    bool refused = true;
};

// An option that counts the notifications of its list.
class TNotifiedOption final : public TStrgItem {
public:
    using TStrgItem::TStrgItem;
    void itemChanged(TInspItem* item) override {
        TStrgItem::itemChanged(item);
        notified += item == nullptr ? 1 : 0;
    }
    int notified = 0;
};

class CpuInProjectTest : public CpuOverridesTest {
protected:
    CpuInProjectTest() { env.Status().ProjectName = "Blink"; }

    [[nodiscard]] std::string Symbol(std::string_view name) const {
        return env.Status().MacroProcessor->SymbolValue(name).value_or("<none>");
    }
    [[nodiscard]] std::vector<std::string> List(std::string_view name) const {
        std::vector<std::string> items;
        if (const TListInfo* const list = env.Status().MacroProcessor->FindList(name)) {
            for (int i = 0; i < list->Count(); ++i) {
                items.push_back(list->Item(i));
            }
        }
        return items;
    }
    [[nodiscard]] bool Reported(std::string_view text) const {
        const std::vector<std::string> entries = env.Reported();
        return std::any_of(entries.begin(), entries.end(), [text](const std::string& entry) {
            return entry.find(text) != std::string::npos;
        });
    }

    test::TSampleCpuProject project{env.Status()};
};

constexpr std::string_view NoCompilerText = "Compiler is not selected. Use \"main menu | Options | "
                                            "Application options | Compiler\" to select it.";

TEST_F(CpuInProjectTest, TheTargetCpuPassesItsTimingEvaluation) {
    tCPUUniversal_GDN* const davez = project.AddSampleCpu();
    ASSERT_NE(davez, nullptr);
    EXPECT_TRUE(project.ChooseTimingSpeedMode());
    EXPECT_EQ(davez->ErrorFlags() & 0x80, 0);
    EXPECT_EQ(env.Status().SpeedModeIndex, 0);
}

TEST_F(CpuInProjectTest, AChangedClockSourceChangesTheClockAndItsSymbols) {
    const TOneCompiler compiler;
    tCPUUniversal_GDN* const davez = project.AddSampleCpu();
    ASSERT_NE(davez, nullptr);
    davez->SetDestCompiler("GNU C for AVR");
    EXPECT_TRUE(project.RecheckAll());
    EXPECT_DOUBLE_EQ(davez->GetTickClock(), 16e6);
    EXPECT_EQ(Symbol("HighClock_kHz"), "16000");

    TVrntItem* const clock = davez->SpeedClockItem(TSpeedMode::High);
    ASSERT_NE(clock, nullptr);
    clock->setText("Main clock frequency / 8");
    ASSERT_EQ(clock->getText(), "Main clock frequency / 8");
    davez->ItemChanged(clock, clock);
    EXPECT_DOUBLE_EQ(davez->GetTickClock(), 2e6);
    EXPECT_DOUBLE_EQ(dynamic_cast<TCpuSpeedModeItem&>(*clock).Frequency(), 2);
    EXPECT_EQ(Symbol("HighSpeedClock"), "Main clock frequency / 8");
    // The mode's clock symbols name the clock the CPU runs at, after the system prescaler: a
    // template that derives its delays from them must not be eight times off.
    EXPECT_EQ(Symbol("HighClock_kHz"), "2000");
    EXPECT_EQ(Symbol("HighClock_kHz_real"), "2000");
    EXPECT_EQ(List("CPUsystem_ticks"), (std::vector<std::string>{"8", "undef", "undef"}));
    EXPECT_FALSE(davez->NeedsCheck());
    EXPECT_EQ(davez->ErrorFlags() & 0x80, 0);
}

// The bean shows an error while an item of its compiler's or its debugger's property list is in
// error, and no longer once the item is right again.
TEST_F(CpuInProjectTest, AToolOptionInErrorKeepsTheBeanInErrorUntilItIsRight) {
    const TOneCompiler compiler;
    tCPUUniversal_GDN* const davez = project.AddSampleCpu();
    ASSERT_NE(davez, nullptr);
    davez->SetDestCompiler("GNU C for AVR");
    for (const bool debugger : {false, true}) {
        SCOPED_TRACE(debugger ? "debugger" : "compiler");
        auto options = std::make_unique<TInspList>(&env.Status());
        auto made = std::make_unique<TSwitchedOption>(options.get());
        made->setSymbol("Optimize");
        TSwitchedOption* const option = made.get();
        options->Add(std::move(made));
        if (debugger) {
            davez->SetToolPropertyLists(nullptr, std::move(options));
        } else {
            davez->SetToolPropertyLists(std::move(options), nullptr);
        }

        davez->Check(true, nullptr);
        EXPECT_TRUE(option->hasError());
        EXPECT_TRUE(davez->HasItemErrors());
        EXPECT_NE(davez->ErrorFlags() & 0x20, 0);
        EXPECT_EQ(davez->GetImageIndex(), 1);

        option->refused = false;
        davez->Check(true, nullptr);
        EXPECT_FALSE(option->hasError());
        EXPECT_FALSE(davez->HasItemErrors());
        EXPECT_EQ(davez->ErrorFlags() & 0x20, 0);
        EXPECT_NE(davez->GetImageIndex(), 1);
    }
}

TEST_F(CpuInProjectTest, AnEnabledCpuWithoutCompilerBreaksItsRules) {
    tCPUUniversal_GDN* const davez = project.AddSampleCpu();
    ASSERT_NE(davez, nullptr);
    EXPECT_FALSE(davez->CheckRules());
    EXPECT_TRUE(Reported(NoCompilerText));

    const TOneCompiler compiler;
    davez->SetDestCompiler("GNU C for AVR");
    (void)env.Status().ErrorReport().DeleteMessages(mfError, {});
    EXPECT_TRUE(davez->CheckRules());
    EXPECT_FALSE(Reported(NoCompilerText));
    // A disabled CPU bean needs no compiler.
    davez->SetEnabled(false);
    EXPECT_TRUE(davez->CheckRules());
}

TEST_F(CpuOverridesTest, RulesOfTheCompilerTheToolListsAndTheProjectName) {
    ASSERT_NE(cpu, nullptr);
    test::TRecordingBeanProject beanProject;
    TOneCompiler compiler;
    cpu->SetDestCompiler("GNU C for AVR");
    cpu->SetEnabled(true);
    env.Status().ProjectName = "Blink";
    struct Row {
        const char* name;
        bool smartCode;
        std::uint8_t beanModules;
        bool rejectedOption;
        TIdentifierCheck verdict;
        bool passes;
        const char* reported; // nullptr: nothing
    };
    const Row rows[] = {
        {"clean", false, 0, false, TIdentifierCheck::Ok, true, nullptr},
        {"preserved_user_changes", false, 2, false, TIdentifierCheck::Ok, false,
         "Target CPU does not support preserving user changes for bean modules. Turn it off in "
         "Project Options."},
        {"ch_files", false, 1, false, TIdentifierCheck::Ok, false,
         "Target CPU does not support generation of CH files for bean modules. Turn it off in "
         "Project Options."},
        {"smart_compiler", true, 2, false, TIdentifierCheck::Ok, true, nullptr},
        {"rejected_option", false, 0, true, TIdentifierCheck::Ok, false, nullptr},
        {"name_warning", false, 0, false, TIdentifierCheck::Warning, true,
         "Project name - reserved word"},
        {"name_error", false, 0, false, TIdentifierCheck::Error, false,
         "Error in project name, reserved word"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        (void)env.Status().ErrorReport().DeleteMessages(mfError, {});
        const int errors = Errors().ErrorCount();
        const int warnings = Errors().WarningCount();
        cpu->ClearErrorFlags(0xFF);
        compiler.desc.SupportsSmartBeanCodeGen = row.smartCode;
        env.Status().OverwriteBeanDrv = row.beanModules;
        auto options = std::make_unique<TInspList>(&env.Status());
        if (row.rejectedOption) {
            auto option = std::make_unique<TRejectedOption>(options.get());
            option->setSymbol("Optimize");
            options->Add(std::move(option));
        }
        cpu->SetToolPropertyLists(std::move(options), nullptr);
        beanProject.identifierVerdict = row.verdict;
        beanProject.identifierText = "reserved word";
        beanProject.calls.clear();

        EXPECT_EQ(cpu->CheckRules(), row.passes);
        // The stand-in's verdict also falls on the bean's own name item.
        if (row.verdict == TIdentifierCheck::Ok) {
            EXPECT_EQ((cpu->ErrorFlags() & 0x20) != 0, row.rejectedOption);
        }
        EXPECT_NE(
            std::find(beanProject.calls.begin(), beanProject.calls.end(), "Identifier Blink 0"),
            beanProject.calls.end());
        const std::vector<std::string> entries = env.Reported();
        if (row.reported != nullptr) {
            EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&row](const std::string& e) {
                return e.find(row.reported) != std::string::npos;
            })) << ::testing::PrintToString(entries);
        }
        const bool warned = row.verdict == TIdentifierCheck::Warning;
        EXPECT_EQ(Errors().WarningCount(), warnings + (warned ? 1 : 0));
        EXPECT_EQ(Errors().ErrorCount() > errors, row.reported != nullptr && !warned);
    }
}

// Each speed mode the bean uses tells its clock item its clock when it becomes current.
TEST_F(CpuOverridesTest, RevalidationMakesEachUsedSpeedModeCurrentInTurn) {
    ASSERT_NE(cpu, nullptr);
    auto* const lowSpeed = dynamic_cast<TBoolGrupItem*>(cpu->FindCpuItem("LowSpeed"));
    ASSERT_NE(lowSpeed, nullptr);
    lowSpeed->setValue(true);
    cpu->SetSpeedClockText(TSpeedMode::Low, "Main clock frequency / 8");
    cpu->SetEnabled(true);
    const auto* const high =
        dynamic_cast<TCpuSpeedModeItem*>(cpu->SpeedClockItem(TSpeedMode::High));
    const auto* const low = dynamic_cast<TCpuSpeedModeItem*>(cpu->SpeedClockItem(TSpeedMode::Low));
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_NE(low->Frequency(), 2);

    cpu->Revalidate(nullptr);
    EXPECT_DOUBLE_EQ(low->Frequency(), 2);
    EXPECT_DOUBLE_EQ(high->Frequency(), 16);
    EXPECT_EQ(cpu->CurrentSpeedMode(), TSpeedMode::High);
    EXPECT_EQ(env.Status().SpeedModeIndex, 0);
    EXPECT_DOUBLE_EQ(cpu->GetTickClock(), 16e6);
}

TEST_F(CpuOverridesTest, TheCompilersListFollowsResetsAndListModes) {
    ASSERT_NE(cpu, nullptr);
    ClearDefaultAnswers();
    GlobalValueState() = {};
    auto compilerList = std::make_unique<TInspList>(&env.Status());
    auto notified = std::make_unique<TNotifiedOption>(compilerList.get());
    notified->setSymbol("Optimize");
    TNotifiedOption* const option = notified.get();
    compilerList->Add(std::move(notified));
    TStrgItem* const path = AddItem(*compilerList, "Path");
    auto watcher = std::make_unique<TGlblItem>(compilerList.get());
    watcher->setSymbol("GlPath");
    watcher->SetGlobalItem(path);
    compilerList->Add(std::move(watcher));
    cpu->SetToolPropertyLists(std::move(compilerList), nullptr);

    cpu->ResetItems();
    EXPECT_EQ(option->notified, 1);

    // Applying the list modes gives the compiler's items their remembered values.
    RememberedDefaults().Add("GlPath=C:\\avr");
    GlobalValueState().ProgramPasting = true;
    path->setText("C:\\other");
    GlobalValueState().ProgramPasting = false;
    cpu->SetListsMode(true, false);
    EXPECT_EQ(path->getText(), "C:\\avr");
    ClearDefaultAnswers();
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

// The CPU lists an A/D problem that no requester took under the timing build's group, and the
// project's timing re-check deletes that group's entries: what one writes the other must find.
TEST(CpuTimingGroupTest, TheProjectDeletesWhatTheCpuListsUnderTheTimingGroup) {
    const test::TItemsEnv items;
    RegisterBeanItemClasses();
    RegisterCpuItemClasses();
    const test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    test::TTestProject project;
    const std::unique_ptr<tCPUUniversal_GDN> cpu = test::MakeSampleCpu(project.Status());
    ASSERT_NE(cpu, nullptr);
    // The CPU bean's own entries stay; only the group's are counted.
    const auto timingEntries = [&project] {
        std::vector<std::string> entries = test::TProjectEnv::Reported(project.Status());
        std::erase_if(entries, [](const std::string& e) { return !e.starts_with("Timing"); });
        return entries;
    };
    std::string text;
    EXPECT_FALSE(cpu->ReportResourceMessage(6, "ADC", text, "Conversion too fast"));
    EXPECT_EQ(timingEntries(),
              std::vector<std::string>{
                  "Timing settings: ERROR: Conversion too fast (A/D converter: ADC)"});
    project.ClearTimingErrors();
    EXPECT_EQ(timingEntries(), std::vector<std::string>{});
}

} // namespace
} // namespace ds
