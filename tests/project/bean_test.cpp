/*
 * Exercises TBean from its description text to its saved form. A typical test writes a
 * description, and where needed change scripts or drivers, under a data root, lets TBean::Create
 * build the bean, and then reads the outcome from the bean's accessors, the error list, the macro
 * processor and the calls noted by recording helpers. All beans of a test share one status object,
 * so running flags, compiler pointer and symbols set by one step are seen by the next. The
 * recording project holds plain pointers to beans and CPU models that are locals of the tests, and
 * these are set back before the locals go. The last test runs two sample beans through check, test
 * run, save and load.
 */
#include "project/bean.h"

#include "project/evnt_item.h"
#include "project/inhr_item.h"
#include "project/mthd_item.h"

#include "items/grup_items.h"
#include "items/hw_item_stand_ins.h"
#include "items/item_class_registry.h"
#include "items/strg_items.h"

#include "foundation/english_string_list.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/strings_storage.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "items/items_test_support.h"
#include "support/list_catalogue.h"
#include "support/recording_bean_project.h"
#include "support/recording_project_windows.h"
#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/scripted_cpu_views.h"
#include "support/test_cpu_bean.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ds {
namespace {} // namespace
// A bean description with a name item, a speed switch, one method and one event.
std::string Description(std::string_view header, std::string_view options = "",
                        std::string_view extra = "") {
    // The extra text lands before [Options], so it belongs to the header section, while the
    // options text lands inside [Options]. The counts must match the blocks that follow: a test
    // that inserts a property before [EndOfProperty] also raises PropertyCount, for example from 4
    // to 5. EventCount is 2 because the string item holding the event module name is stored as an
    // event block too.
    return "[" + std::string(header) + "]\nDescription=A test bean\nVersion=01.02\n" +
           std::string(extra) + "[Options]\n" + std::string(options) +
           "[Properties]\nPropertyCount=4\n"
           "[Property]\nType=TCompNameItem\nName=Bean Name\nSymbol=DeviceName\nDefaultValue=Tst\n"
           "[Property]\nType=TSpeedItem\nName=High speed\nSymbol=HighSpeed\nDefaultValue=yes\n"
           "[Property]\nType=TSpeedItem\nName=Low speed\nSymbol=LowSpeed\n"
           "[Property]\nType=TSpeedItem\nName=Slow speed\nSymbol=SlowSpeed\n"
           "[EndOfProperty]\n"
           "[Methods]\nMethodCount=1\n"
           "[Method]\nType=TMthdItem\nName=Enable\nSymbol=Enable\nTypeSpec=typeMethod\n"
           "[EndOfMethod]\n"
           "[Declarations]\n"
           "  void %'ModuleName'_Enable(void);   // the declaration\n"
           "%if defined(Nothing)\n"
           "%endif\n"
           "[EndOfMethod]\n"
           "[Events]\nEventCount=2\n"
           "[Event]\nType=TStrgItem\nName=Event module\nSymbol=EventModule\nDefaultValue=Events\n"
           "[Event]\nType=TEvntItem\nName=OnTick\nSymbol=OnTick\n"
           "[EndOfEvent]\n"
           "[_end_]\n";
}

namespace {
// Common ground for the tests that write their own descriptions. A test calls Install and then
// Make, and reads the messages back through Reported.
class BeanTest : public ::testing::Test {
protected:
    // The item classes have to be registered before a description that names them is loaded. The
    // catalogue must list "Tst", since Make gives null for a type that is not in it, and the
    // "typeMethod" list is the one the method block of Description refers to by TypeSpec.
    BeanTest() {
        RegisterBeanItemClasses();
        RegisterInheritanceItemClasses();
        catalogue.beans = {"Tst"};
        test::AddEnumSpec("typeMethod", {"yes", "no"});
    }

    // For type "Tst" the path becomes Beans/Tst/Tst.bean. Tests that loop over rows write the same
    // path again and rely on the next Make reading the new text.
    void Install(std::string_view type, std::string_view text) const {
        roots.WriteInstalled("Beans/" + std::string(type) + "/" + std::string(type) + ".bean",
                             text);
    }

    // The error list holds an entry of that text (in any group).
    [[nodiscard]] bool Reported(std::string_view text) const {
        // Compares only the end of each entry, so callers can leave out the leading group or bean
        // name: "ERROR: x" is found in "Tst: ERROR: x". The length test comes first because the
        // subtraction would wrap around for an entry shorter than the text.
        for (const std::string& entry : env.Reported()) {
            if (entry.size() >= text.size() &&
                entry.compare(entry.size() - text.size(), text.size(), text) == 0) {
                return true;
            }
        }
        return false;
    }

    // Gathers "symbol: error" lines from the items that stand directly in the three lists. The
    // tests use it as the failure message of a CheckRules expectation, so that a failing run names
    // the item at fault.
    [[nodiscard]] static std::string ItemErrors(const TBean& bean) {
        std::string text;
        for (TInspList* list : {bean.PropertyList(), bean.MethodList(), bean.EventList()}) {
            for (int i = 0; i < list->GetCount(); ++i) {
                if (list->GetItem(i)->hasError()) {
                    text +=
                        list->GetItem(i)->symbol() + ": " + list->GetItem(i)->errorText() + "\n";
                }
            }
        }
        return text;
    }

    // What the beans asked of the project, without the identifier checks of their name items.
    [[nodiscard]] std::vector<std::string> ProjectCalls() const {
        std::vector<std::string> calls;
        // Calling rfind with position 0 tries a match at the start only, which makes it a prefix
        // test: a call is kept unless it begins with "Identifier ".
        std::copy_if(project.calls.begin(), project.calls.end(), std::back_inserter(calls),
                     [](const std::string& call) { return call.rfind("Identifier ", 0) != 0; });
        return calls;
    }

    // The result has three forms: a loaded bean, a placeholder bean when the type has no
    // description file, and null when the header or the catalogue does not accept the type. Tests
    // therefore assert that it is not null before using it.
    [[nodiscard]] std::unique_ptr<TBean> Make(std::string_view type = "Tst") const {
        return TBean::Create(type, &env.Status());
    }

    // Beans are given the address of this status object. Members are destroyed in reverse order,
    // so env, declared first, is still there while the other members go, and beans held in locals
    // of a test are gone before any of them.
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::TListCatalogue catalogue;
    // Keeps raw pointers in cpu, cpuBean, beans and oneInstanceBeans. A test that points them at
    // its own locals clears them at its end, because this member outlives those locals.
    test::TRecordingBeanProject project;
    test::TRecordingResponder responder;
};

// The header is written "TST" while the type is "Tst", so this also shows that the case of the
// header name does not matter.
TEST_F(BeanTest, DescriptionLoadsItemsOptionsAndDefaults) {
    Install("Tst", Description("TST", "Shortcut=ABCDEFGH\nOneBeanInstance=!YES\n"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    EXPECT_FALSE(bean->IsPlaceholder());
    EXPECT_EQ(bean->Description(), "A test bean");
    EXPECT_EQ(bean->Version(), "01.02");
    // The option gives eight letters, ABCDEFGH, and the bean keeps the first six.
    EXPECT_EQ(bean->GetShortcut(), "ABCDEF");
    // The value "!YES" is not a message of its own: it makes the type name the key under which the
    // project allows a single bean.
    EXPECT_EQ(bean->OneInstanceKey(), "Tst");
    // No Category option was given, so the bean falls into the default category.
    EXPECT_EQ(bean->Categories(), std::vector<std::string>{"SW"});
    EXPECT_EQ(bean->GetDeviceName(), "Tst");
    EXPECT_EQ(bean->GetMethodCount(), 1);
    // The description holds two event blocks, but the module name item is not counted as an event,
    // which leaves OnTick.
    EXPECT_EQ(bean->GetEventCount(), 1);
    EXPECT_EQ(bean->GetEventModuleName(), "Events");
    // A good description must load without any entry in the error list; the joined list shows what
    // was reported if it did not.
    EXPECT_TRUE(env.Reported().empty()) << test::Joined(env.Reported());
}

TEST_F(BeanTest, HeaderMustNameAnInstalledTypeFirst) {
    // Another section in front of the type header makes the description unacceptable, even though
    // the right header follows it.
    Install("Tst", "[Options]\n" + Description("Tst"));
    EXPECT_EQ(Make(), nullptr);
    Install("Tst", Description("Tst"));
    // Now the text is good and only the catalogue lacks the type. The load must fail for that
    // reason alone, which is why the correct description is installed first.
    catalogue.beans.clear();
    EXPECT_EQ(Make(), nullptr);
}

TEST_F(BeanTest, CategoriesFollowEachOther) {
    struct TRow {
        const char* options;
        std::vector<std::string> categories;
    };
    // The numbered options must follow one another without a gap. In the first row Category1 is
    // absent, so Category2=Ports is not reached and only Timers stays; in the second row 1 and 2
    // both exist and all three names arrive in order. Without any option the default is SW.
    const TRow rows[] = {
        {"Category=Timers\nCategory2=Ports\n", {"Timers"}},
        {"Category=Timers\nCategory1=Ports\nCategory2=Misc\n", {"Timers", "Ports", "Misc"}},
        {"", {"SW"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.options);
        Install("Tst", Description("Tst", row.options));
        const auto bean = Make();
        ASSERT_NE(bean, nullptr);
        EXPECT_EQ(bean->Categories(), row.categories);
    }
}

TEST_F(BeanTest, MissingMethodsSectionStillLoadsEvents) {
    std::string text = Description("Tst");
    // Cuts from the [Methods] header up to, but not including, [Events]. The method's declaration
    // lines lie between the two and go as well, so the loader has to find the event section with
    // nothing of the method part before it.
    const std::size_t from = text.find("[Methods]");
    const std::size_t to = text.find("[Events]");
    text.erase(from, to - from);
    Install("Tst", text);
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(bean->GetMethodCount(), 0);
    EXPECT_EQ(bean->GetEventCount(), 1);
}

TEST_F(BeanTest, NewerFileVersionWarnsAndLoads) {
    // The version line goes through the extra argument, because it belongs to the header section
    // and not to [Options].
    Install("Tst", Description("Tst", "", "FileVersion=6\n"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // Exactly one message is expected, and the bean is returned all the same: a newer format is a
    // warning for the user, not a reason to refuse the file.
    ASSERT_EQ(responder.texts.size(), 1u);
    EXPECT_EQ(responder.texts[0], "Unknown file version of the bean format, bean \"Tst\" may not "
                                  "be loaded correctly.");
}

TEST_F(BeanTest, EventModuleStringItemIsUpgraded) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // The file declares this item as TStrgItem. Loading replaces it with the dedicated class but
    // keeps its symbol and its value, so existing descriptions go on working.
    TInspItem* const first = bean->EventList()->GetItem(0);
    EXPECT_EQ(first->className(), "TEvntMdleNameItem");
    EXPECT_EQ(first->symbol(), "EventModule");
    EXPECT_EQ(first->getTextValue(), "Events");
}

TEST_F(BeanTest, DeclarationLinesReachTheProcessorPrepared) {
    // The declaration in the description has leading blanks, a trailing comment and an empty %if
    // block. What comes back is the bare prototype, with the module name reference still
    // unexpanded.
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // "%" doubled outside directives survives expansion as one; the comment is gone.
    EXPECT_EQ(bean->GetMethodDeclaration(0), "void %'ModuleName'_Enable(void);");
    // Both the plain and the HTML form of the hint are accepted; only the start of the text
    // matters here.
    EXPECT_EQ(bean->GetMethodHintText(0).rfind("Method: ", 0) == 0 ||
                  bean->GetMethodHintText(0).rfind("<HTML>Method: ", 0) == 0,
              true);
    // Index 5 lies beyond the single method and index 7 beyond the single event. Such indexes
    // yield an empty text and TSelection::Never instead of an error.
    EXPECT_EQ(bean->GetMethodDeclaration(5), "");
    EXPECT_EQ(bean->GetEventSelected(7), TSelection::Never);
    // Loading expands declarations through the shared macro processor, and it must leave no driver
    // extension text behind for whoever runs next.
    EXPECT_EQ(env.Status().MacroProcessor->DriverExtension(), "");
}

TEST_F(BeanTest, DeclarationsAreReadWithLanguageUnknownThenTheProjectLanguage) {
    Install("Tst", Description("Tst"));
    ASSERT_NE(Make(), nullptr);
    // With no compiler and no language in the status, loading still defines the symbol, so that
    // declaration lines can test it.
    EXPECT_EQ(env.Status().MacroProcessor->SymbolValue("Language"), "unknown");
    TCompilerDesc compiler;
    compiler.Language = "ANSIC";
    // The status keeps only a pointer to this local description. It is set before the second load,
    // which then has to define Language as ANSIC, and cleared again at the end of the test.
    env.Status().Compiler = &compiler;
    env.Status().Language = TLanguageDesc{"ANSIC", "ANSI C"};
    ASSERT_NE(Make(), nullptr);
    EXPECT_EQ(env.Status().MacroProcessor->SymbolValue("Language"), "ANSIC");
    env.Status().Compiler = nullptr;
    env.Status().Language.reset();
}

TEST_F(BeanTest, RefusedStatusOnlyForAPackagedDescription) {
    Install("Tst", Description("Tst", "BeanStatus=BETA\n"));
    EXPECT_NE(Make(), nullptr); // a plain file in the installation is accepted
}

// --- placeholder ---------------------------------------------------------------------------

TEST_F(BeanTest, MissingDescriptionGivesPlaceholder) {
    // The type "Gone" has no description file at all. That is a different case from a bad header:
    // a bean object is returned, so that a project using the type can still be opened and saved.
    const auto bean = Make("Gone");
    ASSERT_NE(bean, nullptr);
    EXPECT_TRUE(bean->IsPlaceholder());
    EXPECT_EQ(bean->GetTypeName(), "Gone");
    // The qualified call takes TComp's own answer. TBean reports the wanted type name, "Gone",
    // while the base keeps the text that marks the bean as unsupported.
    EXPECT_EQ(bean->TComp::GetTypeName(), "@ Unsupported Bean @");
    EXPECT_EQ(bean->GetIconIndex(), 76);
    EXPECT_EQ(bean->Description(), "The bean is not supported in this version of Dadarev Studio");
    EXPECT_FALSE(bean->GetEnabled());
    EXPECT_EQ(bean->PropertyList()->GetCount(), 0);
    // There is no name item to store the name in, as the property list is empty, yet the name must
    // be accepted and given back.
    EXPECT_TRUE(bean->SetDeviceName("Kept"));
    EXPECT_EQ(bean->GetDeviceName(), "Kept");
}

TEST_F(BeanTest, PlaceholderKeepsItsLinesUpToTheNextProjectSection) {
    // Headers that end the placeholder's part of a project text: the next bean, the fixed project
    // sections and the end mark. They are written here in lower, upper and mixed case, and each
    // must stop the reading.
    const char* const stops[] = {"[Other:Bean]",    "[Program]",    "[documentation]",
                                 "[CONFIGURATION]", "[testconfig]", "[_end_]"};
    for (const char* stop : stops) {
        SCOPED_TRACE(stop);
        // These lines contain section headers that belong to the bean itself, such as [Properties]
        // and [Events], which must not stop the reading. The empty second line lies inside the
        // text and has to be kept, unlike the blanks at the end.
        const TLines body = {
            "Template=",    "",        "[Properties]", "List=Property", "[ItemState]",
            "ItemSymbol=X", "Value=1", "[Methods]",    "[Events]"};
        TLines lines = body;
        // The blank lines before the next header are the file's layout, written anew on save.
        lines.emplace_back("");
        lines.emplace_back("");
        lines.emplace_back(stop);
        lines.emplace_back("After=1");
        auto bean = Make("Gone");
        int cursor = 0;
        ASSERT_TRUE(bean->LoadFromText(lines, cursor));
        // The cursor is left on the stopping header and not behind it, so the caller can carry on
        // with that section.
        EXPECT_EQ(lines[static_cast<std::size_t>(cursor)], stop);
        TLines saved;
        ASSERT_TRUE(bean->SaveToText(saved));
        // On save a Comment line is put first, followed by the nine stored lines unchanged. The
        // two blank lines that were added before the stop header do not return.
        TLines expected = {"Comment=0"};
        expected.insert(expected.end(), body.begin(), body.end());
        EXPECT_EQ(saved, expected);
        int again = 0;
        // The bean already holds its lines. A second load into the same object must throw instead
        // of mixing two texts.
        EXPECT_THROW((void)bean->LoadFromText(lines, again), std::exception);
    }
}

// --- rules ---------------------------------------------------------------------------------

TEST_F(BeanTest, BeanDisabledInAllSpeedModesIsReported) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // Modes 0, 1 and 2 belong to the HighSpeed, LowSpeed and SlowSpeed items. All three have to be
    // off for the rule to apply.
    bean->SetSpeedModeEnabled(0, false);
    bean->SetSpeedModeEnabled(1, false);
    bean->SetSpeedModeEnabled(2, false);
    bean->SetKindFlag(true); // an inherited bean follows its owner's modes
    EXPECT_TRUE(bean->CheckRules());
    EXPECT_FALSE(Reported("Bean is disabled in all speed modes"));
    // Only the inheritance flag changes here, while the modes stay off. The same state that passed
    // a moment ago now has to fail.
    bean->SetKindFlag(false);
    EXPECT_FALSE(bean->CheckRules());
    EXPECT_TRUE(Reported("ERROR: Bean is disabled in all speed modes"));
}

TEST_F(BeanTest, OneInstanceKeysAreReportedForTheSecondBean) {
    struct TRow {
        const char* option;
        const char* message;
    };
    // An option of "!yes" gives the standard message with the type name filled in. Any other text
    // is itself the message, as the second row shows.
    const TRow rows[] = {
        {"OneBeanInstance=!yes\n", "Only one instance of bean Tst is supported in the project."},
        {"OneBeanInstance=Only one timer may run\n", "Only one timer may run"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.option);
        Install("Tst", Description("Tst", row.option));
        const auto first = Make();
        ASSERT_NE(first, nullptr);
        // Two beans of one type need different names, so that a name clash does not make
        // CheckRules fail for another reason.
        first->SetDeviceName("Tst1");
        const auto second = Make();
        ASSERT_NE(second, nullptr);
        second->SetDeviceName("Tst2");
        // The registry holds the first bean; with no holder nobody is reported.
        EXPECT_TRUE(second->CheckRules()) << ItemErrors(*second);
        EXPECT_FALSE(Reported(row.message));
        // Enters the first bean as the holder of the key. From here the holder itself still passes
        // its check, and another bean with the same key is reported.
        project.oneInstanceBeans[first->OneInstanceKey()] = first.get();
        EXPECT_TRUE(first->CheckRules()) << ItemErrors(*first);
        EXPECT_FALSE(Reported(row.message));
        (void)second->CheckRules();
        EXPECT_TRUE(Reported(std::string("ERROR: ") + row.message));
        EXPECT_EQ(second->ErrorFlags() & TBeanError::Error, TBeanError::Error);
        // The map holds a plain pointer to a bean that ends with this pass of the loop, and the
        // next row must start again with no holder.
        project.oneInstanceBeans.clear();
    }
}

// --- symbols and runs ----------------------------------------------------------------------

TEST_F(BeanTest, SymbolsAreDefinedOnceUntilAnItemChanges) {
    Install("Tst", Description("Tst"));
    const auto a = Make();
    const auto b = Make();
    const auto c = Make();
    // The symbol KSPrj_Tst_Count is taken from the beans in the project, so three beans of the
    // type are entered to give "3".
    project.beans = {a.get(), b.get(), c.get()};
    a->InvalidateSymbols();
    // Loading may already have defined symbols, so the counter is compared with its value at this
    // point and not with a fixed number.
    const int before = a->OwnSymbolDefinitions();
    a->DefineSymbols(true);
    // The second call finds the symbols still valid and must not build them again; the counter
    // moves by one for both calls.
    a->DefineSymbols(true);
    EXPECT_EQ(a->OwnSymbolDefinitions(), before + 1);
    EXPECT_EQ(env.Status().MacroProcessor->SymbolValue("KSPrj_Tst_Count"), "3");
    EXPECT_EQ(env.Status().MacroProcessor->SymbolValue("BeanVersion"), "01.02");
    TInspItem* const item = a->FindItem("HighSpeed");
    // A changed item makes the stored symbols invalid. The next DefineSymbols builds them anew,
    // which brings the counter to before + 2.
    a->ItemChanged(item, item);
    a->DefineSymbols(true);
    EXPECT_EQ(a->OwnSymbolDefinitions(), before + 2);
    project.beans.clear();
}

TEST_F(BeanTest, OptionalOwnSymbolsAreDefinedOnlyWhenDue) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // Searches the bean's own symbol list by exact name. The macro processor is not asked, because
    // symbols defined there by earlier steps could hide a missing one.
    const auto defined = [&bean](std::string_view name) {
        const TSymbolList& symbols = bean->Symbols();
        for (int i = 0; i < symbols.Count(); ++i) {
            if (symbols.Name(i) == name) {
                return true;
            }
        }
        return false;
    };
    // With files always written and no template set, neither optional symbol has a reason to
    // exist, while the bean's version is defined regardless.
    bean->SetGenCodeMode(TGenCodeMode::AlwaysWrite);
    bean->InvalidateSymbols();
    bean->DefineSymbols(false);
    EXPECT_FALSE(defined("BeanTemplate"));
    EXPECT_FALSE(defined("BeanGen_Preserve_User_Changes"));
    EXPECT_TRUE(defined("BeanVersion"));

    bean->SetTemplateName("Fast.dev");
    // Two conditions are switched on together: a template name for BeanTemplate, and a mode that
    // checks before writing for the symbol about preserving user changes. The symbols are
    // invalidated afterwards, since otherwise the earlier list would be reused.
    bean->SetGenCodeMode(TGenCodeMode::CheckAndWrite);
    bean->InvalidateSymbols();
    bean->DefineSymbols(false);
    EXPECT_TRUE(defined("BeanTemplate"));
    EXPECT_TRUE(defined("BeanGen_Preserve_User_Changes"));
    EXPECT_TRUE(defined("KSPrj_Tst_Count"));
    EXPECT_TRUE(defined("DeviceName") && defined("Enable") && defined("EventModule"));
}

TEST_F(BeanTest, GeneratingSymbolOnlyInASecondTestRunWhileGeneratingOrShowingRegisters) {
    Install("Tst", Description("Tst"));
    // The driver turns the presence of KS_GENERATING into an error. The error bit of the test run
    // then tells whether the symbol was defined, without looking into the run.
    roots.WriteInstalled("Drivers/Tst.src",
                         "%if defined(KS_GENERATING)\n%error generating\n%endif\n");
    test::TScriptedCpuViews views;
    TCompilerDesc compiler;
    env.Status().Compiler = &compiler;
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    struct TRow {
        const char* name;
        int mode;
        bool registers;
        bool generating;
        bool defined;
    };
    // Mode 3 is the second test run and mode 2 the first. In the second run either register mode
    // or a pending generation is enough; in the last row both are on, and the symbol must still be
    // absent because it is a first run.
    const TRow rows[] = {
        {"second_run_plain", 3, false, false, false},
        {"second_run_register_mode", 3, true, false, true},
        {"second_run_generating", 3, false, true, true},
        {"first_run_register_mode", 2, true, true, false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        views.registerMode = row.registers;
        env.Status().TemplateRun.PendingGeneration = row.generating;
        (void)bean->TestRun(row.mode);
        // The two runs report into different flags, so the bit to read depends on the mode: 2 sets
        // TestRun and 3 sets SecondTestRun.
        const std::uint8_t bit = row.mode == 2 ? TBeanError::TestRun : TBeanError::SecondTestRun;
        EXPECT_EQ((bean->ErrorFlags() & bit) != 0, row.defined);
    }
    // The last row leaves its value in the shared status, so the flag is put back along with the
    // compiler pointer to the local above.
    env.Status().TemplateRun.PendingGeneration = false;
    env.Status().Compiler = nullptr;
}

TEST_F(BeanTest, FamilyScriptNameUsesCop8ForEveryCop8Family) {
    // The family is placed between the file name and its extension. KX8 is used as it stands,
    // whereas COP8SGx is shortened, so that one _COP8 script serves that whole group of families.
    EXPECT_EQ(TBean::FamilyScriptName("Beans\\T\\T.chg", "KX8"), "Beans\\T\\T_KX8.chg");
    EXPECT_EQ(TBean::FamilyScriptName("Beans\\T\\T.chg", "COP8SGx"), "Beans\\T\\T_COP8.chg");
}

TEST_F(BeanTest, ChangeScriptRunsWithItsFamilyScriptAndRestoresTheRunText) {
    Install("Tst", Description("Tst"));
    roots.WriteInstalled("Beans/Tst/Tst.chg", "%if %CHG_BeanIsEnabled == \"yes\"\n%warning "
                                              "enabled %'DriverExtension'\n%endif\n");
    // The test CPU's family is FAKE, so this script is picked in addition to Tst.chg. Its error
    // text is what shows below that it really ran.
    roots.WriteInstalled("Beans/Tst/Tst_FAKE.chg", "%error family\n");
    test::TTestCpuBean cpu(&env.Status());
    project.cpu = &cpu.Model();
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // The driver extension is the macro processor's text for the run in progress. A run puts its
    // own text there and must restore "before", or an enclosing run would go on with the wrong
    // one.
    env.Status().MacroProcessor->SetDriverExtension("before");
    (void)bean->RunChangeScriptFile(nullptr, {}, std::nullopt);
    EXPECT_EQ(env.Status().MacroProcessor->DriverExtension(), "before");
    EXPECT_EQ(env.Status().RunningChangeScript, 0);
    EXPECT_TRUE(Reported("family")) << test::Joined(env.Reported());
    // The error came from the family script, yet it is the bean's ChangeScript bit that is set.
    EXPECT_EQ(bean->ErrorFlags() & TBeanError::ChangeScript, TBeanError::ChangeScript);
    project.cpu = nullptr;
}

// A count item whose maximum follows the symbol "TestMaxCount" of the run in progress, as a
// compare channel's follows the device a script gives it.
class TTestCountItem final : public TIntgItem, public ICountItem {
public:
    explicit TTestCountItem(TInspList* owner) : TIntgItem(owner) {}
    // The answer depends only on whether the symbol is defined, not on its value: 255 with it and
    // 65535 without it. Without a status or a macro processor the larger limit applies.
    [[nodiscard]] std::int64_t GetMaxCount() const override {
        const TMacroProcessor* mp = status() != nullptr ? status()->MacroProcessor.get() : nullptr;
        return mp != nullptr && mp->SymbolValue("TestMaxCount") ? 255 : 65535;
    }
    [[nodiscard]] std::int64_t GetMinCount() const override { return 1; }
    // The setters do nothing, so the limits cannot be changed from outside and the maximum moves
    // with the symbol alone.
    void SetMinCount(std::int64_t) override {}
    void SetMaxCount(std::int64_t) override {}
};

TEST_F(BeanTest, ChangeScriptThatChangesACountLeavesTheBeanToBeChecked) {
    // The class has to be known by name before Make, as the description below asks for it in a
    // Type line.
    RegisterItemClass("TTestCountItem", MakeItemOfClass<TTestCountItem>);
    std::string text = Description("Tst");
    // The number 15 is the length of "PropertyCount=4". Raising the count to 5 is needed for the
    // block that is inserted just before [EndOfProperty].
    text.replace(text.find("PropertyCount=4"), 15, "PropertyCount=5");
    text.insert(text.find("[EndOfProperty]"),
                "[Property]\nType=TTestCountItem\nName=Channel\nSymbol=Channel\n");
    Install("Tst", text);
    struct TRow {
        std::string name;
        std::string script;
        bool checkDue;
    };
    // In the first row the script defines the symbol and the maximum drops from 65535 to 255, so
    // the bean has to be checked again. In the second row the script defines something unrelated,
    // the limits stay as they were and no check is due.
    const std::vector<TRow> rows = {
        {"count_changed", "%define TestMaxCount 1\n", true},
        {"counts_kept", "%define Other 1\n", false},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        roots.WriteInstalled("Beans/Tst/Tst.chg", row.script);
        const auto bean = Make();
        ASSERT_NE(bean, nullptr);
        // Makes sure the item really offers ICountItem. Without it the run would have no limits to
        // compare, and the second row would pass for the wrong reason.
        ASSERT_NE(dynamic_cast<ICountItem*>(bean->FindItem("Channel")), nullptr);
        // Clears the mark left by loading, so that what is read after the run comes from the run.
        bean->SetNeedsCheck(false);
        (void)bean->RunChangeScriptFile(nullptr, {}, std::nullopt);
        EXPECT_EQ(bean->NeedsCheck(), row.checkDue);
    }
}

// A count item whose maximum is the number of lines the running change script has put out so far,
// and which keeps the lines it saw last.
class TScriptOutputCountItem final : public TIntgItem, public ICountItem {
public:
    explicit TScriptOutputCountItem(TInspList* owner) : TIntgItem(owner) {}
    // Each query replaces the record, so seen shows the message list as it was at the latest
    // query. The maximum equals the number of lines, which makes it change as soon as a script
    // puts out text.
    [[nodiscard]] std::int64_t GetMaxCount() const override {
        seen.clear();
        const TEnglishStringList& messages = status()->ChangeScriptMessages;
        for (int i = 0; i < messages.Count(); ++i) {
            seen.push_back(messages[i]);
        }
        return messages.Count();
    }
    [[nodiscard]] std::int64_t GetMinCount() const override { return 0; }
    void SetMinCount(std::int64_t) override {}
    void SetMaxCount(std::int64_t) override {}
    mutable std::vector<std::string> seen; // written by a const query: the test's record
};

TEST_F(BeanTest, ChangeScriptOutputIsCollectedForTheRunOnly) {
    RegisterItemClass("TScriptOutputCountItem", MakeItemOfClass<TScriptOutputCountItem>);
    std::string text = Description("Tst");
    text.replace(text.find("PropertyCount=4"), 15, "PropertyCount=5");
    text.insert(text.find("[EndOfProperty]"),
                "[Property]\nType=TScriptOutputCountItem\nName=Lines\nSymbol=Lines\n");
    Install("Tst", text);
    // The %define line produces no output, so the script adds exactly one line to the messages.
    roots.WriteInstalled("Beans/Tst/Tst.chg", "%define Unused 1\nA line of output\n");
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    auto* const lines = dynamic_cast<TScriptOutputCountItem*>(bean->FindItem("Lines"));
    ASSERT_NE(lines, nullptr);
    // As the run must set this mark by itself, it is cleared beforehand.
    bean->SetNeedsCheck(false);
    (void)bean->RunChangeScriptFile(nullptr, {}, std::nullopt);
    // The counts noted after the script saw its line; the list is empty again after the run.
    EXPECT_EQ(lines->seen, std::vector<std::string>{"A line of output"});
    // The maximum went from 0 before the script to 1 after it, which counts as a changed limit.
    EXPECT_TRUE(bean->NeedsCheck());
    // The messages belong to one run. If they stayed in the shared status, the next script's
    // output would be added to them.
    EXPECT_EQ(env.Status().ChangeScriptMessages.Count(), 0);
}

TEST_F(BeanTest, TestRunNeverNestsAndRestoresTheRunText) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // Marks a change script as being in progress. In that state a test run is expected to answer
    // false.
    env.Status().RunningChangeScript = 1;
    EXPECT_FALSE(bean->TestRun(2));
    env.Status().RunningChangeScript = 0;
    TCompilerDesc compiler;
    env.Status().Compiler = &compiler;
    // The driver puts the current run text into its error message and fails, so this run ends with
    // the error bit set and still has to clean up.
    roots.WriteInstalled("Drivers/Tst.src", "%error in %'DriverExtension'\n");
    env.Status().MacroProcessor->SetDriverExtension("before");
    EXPECT_FALSE(bean->TestRun(2));
    EXPECT_EQ(bean->ErrorFlags() & TBeanError::TestRun, TBeanError::TestRun);
    // Both the run text and the running counter must be back at their earlier values even though
    // the driver reported an error.
    EXPECT_EQ(env.Status().MacroProcessor->DriverExtension(), "before");
    EXPECT_EQ(env.Status().RunningChangeScript, 0);
    env.Status().Compiler = nullptr;
}

// A bean's test run makes the target CPU's first, with the same mode: what the CPU's driver
// defines for the project is there when the bean's driver runs.
TEST_F(BeanTest, TestRunMakesTheTargetCpusTestRunFirst) {
    Install("Tst", Description("Tst"));
    // A minimal CPU description: the name item is its only property, and the method and event
    // sections are empty. Its default value "Cpu" is the name that appears in front of the CPU's
    // messages below.
    roots.WriteInstalled("CPUs/Davez/Davez.bean",
                         "[Davez]\nDescription=CPU\nVersion=01.00\n[Options]\n[Properties]\n"
                         "PropertyCount=1\n[Property]\nType=TCompNameItem\nName=CPU Name\n"
                         "Symbol=DeviceName\nDefaultValue=Cpu\n[EndOfProperty]\n[Methods]\n"
                         "MethodCount=0\n[Events]\nEventCount=0\n[_end_]\n");
    // The CPU's driver stores its own run text in the project symbol CpuRun and then reports an
    // error, which makes both the order and the mode of its run visible.
    roots.WriteInstalled("Drivers/Davez.src",
                         "%define_prj CpuRun %'DriverExtension'\n%error CPU driver\n");
    // Two different messages tell whether CpuRun was there when this driver ran, that is, whether
    // the CPU's driver had gone first.
    roots.WriteInstalled("Drivers/Tst.src", "%ifdef CpuRun\n%error bean driver after "
                                            "%'CpuRun'\n%else\n%error bean driver alone\n"
                                            "%endif\n");
    catalogue.cpus = {"Davez"};
    test::TTestCpuBean cpu(&env.Status());
    // This bean is built directly and not through Create, so its description is loaded by hand,
    // after the catalogue has learnt the CPU type.
    ASSERT_TRUE(cpu.LoadDescription()) << test::Joined(responder.texts);
    project.cpuBean = &cpu;
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    TCompilerDesc compiler;
    env.Status().Compiler = &compiler;
    EXPECT_FALSE(bean->TestRun(3));
    EXPECT_EQ(cpu.ErrorFlags() & TBeanError::SecondTestRun, TBeanError::SecondTestRun);
    EXPECT_TRUE(Reported("Cpu: ERROR: CPU driver")) << test::Joined(env.Reported());
    // Mode 3 gives the run text "ts2". The CPU's driver saved it in CpuRun and the bean's driver
    // prints it, so the message proves that the CPU ran first and with the same mode.
    EXPECT_TRUE(Reported("Tst: ERROR: bean driver after ts2")) << test::Joined(env.Reported());
    // The CPU bean's own run does not start with itself.
    EXPECT_FALSE(cpu.TestRun(3));
    env.Status().Compiler = nullptr;
    project.cpuBean = nullptr;
}

// --- re-check ------------------------------------------------------------------------------

// A bean whose change script answers as the test says and counts its runs.
class TScriptedBean final : public TBean {
public:
    using TBean::RunChangeScriptFile;
    using TBean::TBean;
    // Replaces the real script by a fixed answer and a counter, so tests can see how often the
    // bean's own loops call it and what they do with the result.
    std::uint8_t RunChangeScriptFile(TInspItem*, std::string_view,
                                     std::optional<std::string_view>) override {
        ++runs;
        runKindText = Owner()->MacroProcessor->DriverExtension();
        return answer;
    }
    // Compares addresses, so exactly the one bean the test named counts as a dependency; with the
    // null default there is none.
    [[nodiscard]] bool DependsOn(const TComp& other) const override { return &other == dependsOn; }
    // Has to agree with DependsOn: it returns the same single bean, or an empty list while
    // dependsOn is null.
    [[nodiscard]] std::vector<const TComp*> DependencyTargets() const override {
        return dependsOn != nullptr ? std::vector<const TComp*>{dependsOn}
                                    : std::vector<const TComp*>{};
    }
    int runs = 0;
    std::uint8_t answer = 0;
    std::string runKindText;
    const TComp* dependsOn = nullptr;
};

TEST_F(BeanTest, CheckRepeatsTheScriptWithinItsPasses) {
    Install("Tst", Description("Tst"));
    struct TRow {
        std::uint8_t answer;
        int checkRuns;
        int repeatedRuns;
    };
    // An answer of 3 keeps asking for another pass, so both loops end only at their limits, 8 runs
    // in Check and 16 in RunChangeScriptRepeated. With 2 or 1 a single run is enough.
    const TRow rows[] = {{3, 8, 16}, {2, 1, 1}, {1, 1, 1}};
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.answer);
        // A direct construction leaves the description unread, hence the separate LoadDescription.
        // The answer is set after it, so loading still works with the default of 0.
        TScriptedBean bean("Tst", &env.Status());
        ASSERT_TRUE(bean.LoadDescription());
        bean.answer = row.answer;
        bean.Check(true, nullptr);
        EXPECT_EQ(bean.runs, row.checkRuns);
        // The mark that a check is in progress must be gone afterwards, also when the loop ended
        // at its limit.
        EXPECT_FALSE(bean.Checking());
        bean.runs = 0;
        // The caller receives the last answer of the script, even when the passes ran out.
        EXPECT_EQ(bean.RunChangeScriptRepeated(nullptr, {}), row.answer);
        EXPECT_EQ(bean.runs, row.repeatedRuns);
    }
}

// The target CPU test-runs its main module before each check of a bean, except while the project
// loads or a template runs.
TEST_F(BeanTest, CheckRunsTheMainModuleTestOfTheTargetCpu) {
    Install("Tst", Description("Tst"));
    test::TTestCpuBean cpu(&env.Status());
    project.cpu = &cpu.Model();
    TScriptedBean bean("Tst", &env.Status());
    ASSERT_TRUE(bean.LoadDescription());
    bean.Check(true, nullptr);
    EXPECT_EQ(cpu.Model().mainModuleTests, 1);

    // Loading and a running script are tried one after the other, each with its own flag. Neither
    // check may add a main module test, so the counter still reads 1 at the end.
    env.Status().LoadingBeans = true;
    bean.Check(true, nullptr);
    env.Status().LoadingBeans = false;
    env.Status().RunningChangeScript = 1;
    bean.Check(true, nullptr);
    env.Status().RunningChangeScript = 0;
    EXPECT_EQ(cpu.Model().mainModuleTests, 1);
    project.cpu = nullptr;
}

TEST_F(BeanTest, DisabledBeanLosesItsEntriesAndShowsImage16) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // Puts an entry in the error list that no check would produce by itself, so its disappearance
    // is due to the bean being disabled.
    bean->ReportGenerationMessage(0, "old problem");
    ASSERT_TRUE(Reported("old problem"));
    bean->SetEnabled(false);
    // Checking a disabled bean removes its entries and clears its error flags instead of looking
    // for new problems.
    bean->Check(true, nullptr);
    EXPECT_FALSE(Reported("old problem"));
    EXPECT_EQ(bean->ErrorFlags(), 0);
    EXPECT_EQ(bean->GetImageIndex(), 16);
}

TEST_F(BeanTest, SpeedModesOfBeansWithoutSwitches) {
    std::string text = Description("Tst");
    // The description has no speed items at all. The bean then counts as enabled in the modes 0 to
    // 2, and 3 is outside the range and answers false.
    Install("Tst", "[Tst]\n[Properties]\nPropertyCount=0\n[EndOfProperty]\n[_end_]\n");
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    EXPECT_TRUE(bean->IsSpeedModeEnabled(0) && bean->IsSpeedModeEnabled(2));
    EXPECT_FALSE(bean->IsSpeedModeEnabled(3));
    test::TTestCpuBean cpu(&env.Status());
    // The CPU bean has no description loaded here, and unlike the ordinary bean it does not count
    // as enabled.
    EXPECT_FALSE(cpu.IsSpeedModeEnabled(0));
}

TEST_F(BeanTest, MethodAndEventAccessorsAnswerNothingOutOfRange) {
    std::string text = Description("Tst");
    // Two handler name items are added, one with the name Tst_Isr and one left empty.
    // ErrorIfNotSet=no keeps the empty name from being an error.
    text.replace(text.find("PropertyCount=4"), 15, "PropertyCount=6");
    text.insert(text.find("[EndOfProperty]"),
                "[Property]\nType=TEvntName\nName=ISR\nSymbol=Isr\nDefaultValue=Tst_Isr\n"
                "IdentType=INTR\n"
                "[Property]\nType=TEvntName\nName=Unnamed\nSymbol=NoIsr\nDefaultValue=\n"
                "ErrorIfNotSet=no\nIdentType=INTR\n");
    Install("Tst", text);
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(bean->GetAllMethodName(0), "Enable");
    EXPECT_TRUE(bean->IsMethodVisible(0));
    EXPECT_FALSE(bean->IsMethodVisible(3));
    EXPECT_FALSE(bean->IsEventVisible(3));
    EXPECT_EQ(bean->GetAllMethodName(3), "");
    EXPECT_EQ(bean->GetEventHandlerModule(3), "");
    // Calls that change something must accept an index past the end as well and do nothing.
    bean->EnableMethod(3);
    bean->SetEventPriority(3, "high");

    // The result points at the lines the event itself keeps, so adding to it changes the bean; the
    // copy read below shows the added line.
    TLines* const lines = bean->GetEventImplementation("OnTick", 1);
    ASSERT_NE(lines, nullptr);
    lines->push_back("  count++;");
    // Null is the answer for an index past the event's bodies as well as for an unknown event
    // name.
    EXPECT_EQ(bean->GetEventImplementation("OnTick", 2), nullptr);
    EXPECT_EQ(bean->GetEventImplementation("Nothing", 0), nullptr);
    TLines copy = {"old"};
    // The event already has lines, so these go into the argument and the text "old" is lost; the
    // stored body is not replaced by it.
    bean->SetEventImplementation("OnTick", 1, copy);
    EXPECT_EQ(copy, TLines{"  count++;"});
    bean->SetEventImplementation("Nothing", 1, copy);
    // For an unknown event the argument is emptied, so the caller cannot mistake its former lines
    // for those of the event.
    EXPECT_TRUE(copy.empty());
    bean->ClearEventImplementations();
    EXPECT_TRUE(bean->GetEventImplementation("OnTick", 1)->empty());

    // The list holds only items with a handler name, so NoIsr, whose name is empty, is left out.
    const std::vector<TEvntName*> handlers = bean->GetEventNameItems();
    ASSERT_EQ(handlers.size(), 1U);
    EXPECT_EQ(handlers.front()->symbol(), "Isr");
}

// --- hardware items ------------------------------------------------------------------------

// An item that connects itself automatically and counts how often it was asked.
class TAutoItem final : public TStrgItem {
public:
    using TStrgItem::TStrgItem;
    // Always succeeds, so one pass over the items is sufficient, and the counter shows whether a
    // second one was made.
    int autoconnect(int, int, int, int) override {
        ++asked;
        return true;
    }
    int asked = 0;
};

TEST_F(BeanTest, AutomaticSettingsAskTheItemsAndKeepTheKeptItem) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    auto owned = std::make_unique<TAutoItem>(bean->PropertyList());
    // The plain pointer is taken before the item is moved into the list, which then owns it; the
    // test needs it to read the counter.
    TAutoItem* const item = owned.get();
    bean->PropertyList()->Add(std::move(owned));
    TInspItem* const kept = bean->FindItem("DeviceName");

    // Lists without errors are left alone unless all lists are asked for.
    EXPECT_EQ(bean->ApplySettings(TAutoconnectArgs{}), 0);
    EXPECT_EQ(item->asked, 0);

    // Makes the symbols valid first. Otherwise finding them invalid after the pass would prove
    // nothing.
    bean->DefineSymbols(true);
    TAutoconnectArgs all;
    // The kept item is one the user has just set, in the sense that the pass must not alter it:
    // its text is still "Tst" afterwards.
    all.keepItem = kept;
    all.allLists = 1;
    EXPECT_EQ(bean->ApplySettings(all), 1);
    EXPECT_EQ(item->asked, 1); // no item error left: one pass
    EXPECT_FALSE(bean->SymbolsValid());
    EXPECT_EQ(kept->getText(), "Tst");
    EXPECT_FALSE(env.Status().Rebuilding);
}

TEST_F(BeanTest, DisconnectingEmptiesThePeripheralItems) {
    RegisterHwItemStandIns();
    std::string text = Description("Tst");
    text.replace(text.find("PropertyCount=4"), 15, "PropertyCount=6");
    text.insert(text.find("[EndOfProperty]"),
                "[Property]\nType=TCntrItem\nName=Timer\nSymbol=Timer\nDefaultValue=TMR0\n"
                "[Property]\nType=TShrdItem\nName=Shared\nSymbol=Shared\n");
    Install("Tst", text);
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    ASSERT_NE(bean->FindItem("Timer"), nullptr);
    // The timer must hold a device to begin with, or finding it empty later would say nothing
    // about the call.
    ASSERT_EQ(bean->FindItem("Timer")->getText(), "TMR0");
    bean->DisconnectPeripherals();
    EXPECT_EQ(bean->FindItem("Timer")->getText(), "");
    EXPECT_FALSE(bean->FindItem("Timer")->isSettingText());
    // The disconnecting works under this guard and has to release it, since the flag is shared by
    // all beans of the status.
    EXPECT_FALSE(env.Status().ReallocGuard);
    EXPECT_EQ(bean->GetSharedItem(), bean->FindItem("Shared"));
    ASSERT_NE(bean->GetSharedNames(), nullptr);
    EXPECT_FALSE(bean->ShowTimingErrors());
}

// The device items a bean keeps for its checks follow its list: one added later counts as
// soon as it holds a device, also inside a group, and one removed no longer does.
TEST_F(BeanTest, TheKeptDeviceItemsFollowTheList) {
    RegisterHwItemStandIns();
    std::string text = Description("Tst");
    text.replace(text.find("PropertyCount=4"), 15, "PropertyCount=5");
    // The group starts without children, so the bean holds no device item at the beginning and the
    // first query answers false.
    text.insert(text.find("[EndOfProperty]"),
                "[Property]\nType=TGrupItem\nName=Group\nSymbol=Group\nItemsCount=0\n");
    Install("Tst", text);
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    auto* const group = dynamic_cast<TGrupPrev*>(bean->FindItem("Group"));
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(bean->HasUsedPeripheral());
    // Runs the same steps on the bean's own list and then on the group's list. The first pass
    // removes its timer again, so the second starts without any device.
    for (TInspList* list : {bean->PropertyList(), &group->children()}) {
        SCOPED_TRACE(list == bean->PropertyList() ? "top" : "group");
        std::unique_ptr<TInspItem> made = CreateItemByClassName("TCntrItem", list);
        ASSERT_NE(made, nullptr);
        TInspItem* const timer = made.get();
        list->Add(std::move(made));
        // The item is already in the list when it gets its device. The bean must notice the new
        // text too, not just the new item.
        timer->setText("TMR0");
        ASSERT_EQ(timer->getText(), "TMR0");
        EXPECT_TRUE(bean->HasUsedPeripheral());
        // Delete hands the item back and gone keeps it alive, still holding TMR0. The answer turns
        // false because the item has left the list, not because it was destroyed.
        const std::unique_ptr<TInspItem> gone = list->Delete(list->IndexOf(timer));
        EXPECT_FALSE(bean->HasUsedPeripheral());
    }
}

// --- look-up ---------------------------------------------------------------------------------

std::string ManyItems(int count, std::string_view duplicate = {}) {
    // Builds count string items plus one list item, hence count + 1 in the header. A duplicate
    // symbol, if given, takes the place of the last but one string item, so that one string item
    // still follows it.
    std::string text = "[Tst]\n[Properties]\nPropertyCount=" + std::to_string(count + 1) + "\n";
    for (int i = 0; i < count; ++i) {
        const std::string symbol =
            !duplicate.empty() && i == count - 2 ? std::string(duplicate) : "P" + std::to_string(i);
        text += "[Property]\nType=TStrgItem\nName=" + symbol + "\nSymbol=" + symbol +
                "\nDefaultValue=v" + std::to_string(i) + "\n";
    }
    return text + "[Property]\nType=TListItem\nName=Steps\nSymbol=Steps\nItemsType=TIntgItem\n"
                  "ItemsName=Step\nItemsSymb=Step\nMinItems=2\nMaxItems=4\n"
                  "[EndOfProperty]\n[_end_]\n";
}

TEST_F(BeanTest, LookUpWalksSmallBeansAndTablesLargeOnes) {
    Install("Tst", ManyItems(61)); // with the list item and its two elements: 64 items
    // A bean of 64 items is still searched by walking its lists, which compares symbols with their
    // exact case; "p3" therefore finds nothing where "P3" does.
    const auto small = Make();
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->FindItem("NULL"), nullptr);
    EXPECT_NE(small->FindItem("P3"), nullptr);
    EXPECT_EQ(small->FindItem("p3"), nullptr);
    EXPECT_FALSE(small->HasSymbolTable());

    // One more string item makes 65 items, and the bean changes to a table. The table ignores
    // case, so "p3" now finds P3.
    Install("Tst", ManyItems(62));
    const auto large = Make();
    ASSERT_NE(large, nullptr);
    // A list element is not in the table: its list item finds it.
    ASSERT_NE(large->FindItem("Step1"), nullptr);
    EXPECT_EQ(large->FindItem("Step1")->symbol(), "Step1");
    ASSERT_NE(large->FindItem("p3"), nullptr);
    EXPECT_EQ(large->FindItem("p3")->symbol(), "P3");
    EXPECT_TRUE(large->HasSymbolTable());
    // Dropping the table must leave the bean in the state before the first look-up.
    large->DropSymbolTable();
    EXPECT_FALSE(large->SymbolTableBuilt());
}

TEST_F(BeanTest, DuplicateSymbolKeepsTheFirstItemAndFillsTheRestOfTheTable) {
    // The symbol "p0" differs from "P0" in case only, which is a duplicate for the table because
    // it ignores case.
    Install("Tst", ManyItems(66, "p0"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    // The value v0 belongs to the very first item. Had the later item taken its place, v64 would
    // come back.
    EXPECT_EQ(bean->FindItem("P0")->getTextValue(), "v0");
    // The item after the duplicate is in the table, not lost behind it.
    ASSERT_NE(bean->FindItem("P65"), nullptr);
    EXPECT_TRUE(bean->SymbolTableBuilt());
    EXPECT_TRUE(Reported("item symbol \"p0\" is used more than once; the first item keeps it"));
}

TEST_F(BeanTest, SpecialSymbolsOfTheWrongClassAreReportedAndNotUsed) {
    // The names DeviceName, HighSpeed and EventModule have a special meaning to the bean, and here
    // each belongs to an item of the wrong class. The bean has to behave as if it had no such
    // items, and to say so.
    Install("Tst", "[Tst]\n[Properties]\nPropertyCount=2\n"
                   "[Property]\nType=TSpeedItem\nName=N\nSymbol=DeviceName\n"
                   "[Property]\nType=TStrgItem\nName=S\nSymbol=HighSpeed\nDefaultValue=no\n"
                   "[EndOfProperty]\n[Events]\nEventCount=2\n"
                   "[Event]\nType=TSpeedItem\nName=M\nSymbol=EventModule\n"
                   "[Event]\nType=TEvntItem\nName=OnTick\nSymbol=OnTick\n"
                   "[EndOfEvent]\n[_end_]\n");
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(bean->GetDeviceName(), "");
    EXPECT_EQ(bean->GetEventModuleName(), "");
    // The string item holds "no", but as the bean does not use it, mode 0 counts as enabled, as in
    // a bean without switches.
    EXPECT_TRUE(bean->IsSpeedModeEnabled(0));
    // There is no usable switch to write to, so the text of the string item must stay as it was.
    bean->SetSpeedModeEnabled(0, false);
    EXPECT_EQ(bean->FindItem("HighSpeed")->getTextValue(), "no");
    EXPECT_TRUE(Reported("Bean \"Tst\": item \"DeviceName\" is of class TSpeedItem, not a string "
                         "item; the bean does not use it"));
    EXPECT_TRUE(Reported("item \"EventModule\" is of class TSpeedItem, not a string item; the "
                         "bean does not use it"));
    EXPECT_TRUE(Reported("item \"HighSpeed\" is of class TStrgItem, not a Boolean or Boolean "
                         "group item; the bean does not use it"));
}

// The name is kept between searches for the name item: every change to the item lists or the
// symbols must show in the next answer.
TEST_F(BeanTest, NameFollowsTheNameItemThroughChangesOfItemsAndSymbols) {
    Install("Tst", Description("TST", ""));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    TInspList& list = *bean->PropertyList();
    // The item pointer is kept, because after the renaming the item can no longer be found under
    // "DeviceName".
    TInspItem* const nameItem = bean->FindItem("DeviceName");
    ASSERT_NE(nameItem, nullptr);
    EXPECT_EQ(bean->GetDeviceName(), "Tst");
    // Changing only the symbol, with the list untouched, must already make the kept name out of
    // date.
    nameItem->setSymbol("Renamed");
    EXPECT_EQ(bean->GetDeviceName(), "");
    nameItem->setSymbol("DeviceName");
    EXPECT_EQ(bean->GetDeviceName(), "Tst");
    // Delete returns the item to the test, which puts the same object back further down.
    std::unique_ptr<TInspItem> removed = list.Delete(list.IndexOf(nameItem));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(bean->GetDeviceName(), "");
    // An item put before the old one answers first; the old one again once the new one goes.
    auto first = std::make_unique<TStrgPrev>(&list);
    first->setSymbol("DeviceName");
    first->setText("First");
    list.Insert(0, std::move(first));
    // The old item returns behind the new one. Two items now carry the symbol, and the one nearer
    // to the start of the list gives the name.
    list.Insert(1, std::move(removed));
    EXPECT_EQ(bean->GetDeviceName(), "First");
    (void)list.Delete(0);
    EXPECT_EQ(bean->GetDeviceName(), "Tst");
}

// --- project, shell and windows -------------------------------------------------------------

[[nodiscard]] bool Has(const std::vector<std::string>& calls, std::string_view call) {
    // The whole text of a recorded call has to match, arguments included; a beginning is not
    // enough.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST_F(BeanTest, RevalidateSolvesTimingThroughTheProjectOnlyWithATargetCpu) {
    Install("Tst", Description("Tst"));
    const auto alone = Make();
    ASSERT_NE(alone, nullptr);
    // Loading a bean already makes calls to the project. They are dropped, so the list shows only
    // what Revalidate does.
    project.calls.clear();
    alone->Revalidate(nullptr);
    // Without a target CPU there is no timing to solve, so apart from identifier checks the
    // project hears nothing.
    EXPECT_TRUE(ProjectCalls().empty()) << test::Joined(project.calls);

    test::TTestCpuBean cpu(&env.Status());
    project.cpu = &cpu.Model();
    project.cpuType = "Davez";
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    project.calls.clear();
    env.Status().ReallocGuard = true; // cleared by the pass, not restored
    bean->Revalidate(nullptr);
    // The order counts as well: old timing errors are cleared, a speed mode is chosen, and only
    // then are the error states of the bean brought up to date.
    EXPECT_EQ(ProjectCalls(),
              (std::vector<std::string>{"ClearTimingErrors", "ChooseTimingSpeedMode",
                                        "UpdateBeanErrorStates Tst report clear"}));
    EXPECT_FALSE(env.Status().ReallocGuard);
    project.calls.clear();
    cpu.Revalidate(nullptr);
    ASSERT_FALSE(project.calls.empty());
    // For the CPU's own bean the pass ends with the project's global symbols; just this last call
    // is fixed here, not those before it.
    EXPECT_EQ(project.calls.back(), "UpdateGlobalSymbols project");
    project.cpu = nullptr;
}

TEST_F(BeanTest, ChangedItemsSyncEventModulesAndCheckTheDependentBeans) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    TScriptedBean dependent("Tst", &env.Status());
    ASSERT_TRUE(dependent.LoadDescription());
    dependent.dependsOn = bean.get();
    TScriptedBean unrelated("Tst", &env.Status());
    ASSERT_TRUE(unrelated.LoadDescription());
    // The changed bean finds its dependents among the beans of the project, so all three must be
    // listed.
    project.beans = {bean.get(), &dependent, &unrelated};

    project.calls.clear();
    TInspItem* const module = bean->FindItem("EventModule");
    // A change of the event module's name affects the project's modules, so they are brought in
    // line. The dependent bean's script runs once, and the unrelated bean is left alone.
    bean->ItemChanged(module, module);
    EXPECT_TRUE(Has(project.calls, "SyncEventModules"));
    EXPECT_EQ(dependent.runs, 1);
    EXPECT_EQ(unrelated.runs, 0);

    project.calls.clear();
    TInspItem* const speed = bean->FindItem("HighSpeed");
    bean->ItemChanged(speed, speed);
    EXPECT_FALSE(Has(project.calls, "SyncEventModules"));
    // The counter was not reset, so 2 means one more run: a dependent is checked for any changed
    // item, whereas the modules are synchronised only for the module name.
    EXPECT_EQ(dependent.runs, 2);
    project.beans.clear();
}

TEST_F(BeanTest, ChangeScriptAsksForARecheckAndDropsTheBeansOwnDependencies) {
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    project.calls.clear();
    (void)bean->RunChangeScriptFile(nullptr, {}, std::nullopt);
    // No change script is installed yet. The recheck is requested even so, and nothing else
    // happens.
    EXPECT_EQ(project.calls, std::vector<std::string>{"requestCheck"});

    roots.WriteInstalled("Beans/Tst/Tst.chg", "\n");
    project.calls.clear();
    (void)bean->RunChangeScriptFile(nullptr, {}, std::nullopt);
    // With a script file present, even an empty one, the bean's own dependencies are dropped, as
    // the script is what sets them up anew.
    EXPECT_EQ(project.calls,
              (std::vector<std::string>{"requestCheck", "RemoveDependencies Tst own"}));

    // Pretends that scripts are already running, two deep. In that state the call makes no request
    // to the project at all.
    env.Status().RunningChangeScript = 2;
    project.calls.clear();
    (void)bean->RunChangeScriptFile(nullptr, {}, std::nullopt);
    EXPECT_TRUE(project.calls.empty());
    env.Status().RunningChangeScript = 0;
}

TEST_F(BeanTest, SecondOperatingSystemIsReported) {
    Install("Tst", Description("Tst", "OperatingSystemId=RTOS\n"));
    const auto first = Make();
    ASSERT_NE(first, nullptr);
    first->SetDeviceName("Os1");
    const auto second = Make();
    ASSERT_NE(second, nullptr);
    second->SetDeviceName("Os2");
    // The order in the list decides who is at fault: the first bean with the identifier passes,
    // and the second is reported.
    project.beans = {first.get(), second.get()};
    (void)first->CheckRules();
    EXPECT_FALSE(Reported("Project already contains another Operating System"));
    (void)second->CheckRules();
    EXPECT_TRUE(Reported("ERROR: Project already contains another Operating System"));
    project.beans.clear();
}

// An item whose automatic setting fails.
class TFailingAutoItem final : public TStrgItem {
public:
    using TStrgItem::TStrgItem;
    // Throws from inside the pass, which makes ApplySettings leave by an exception while its
    // guards are still held.
    int autoconnect(int, int, int, int) override { throw std::runtime_error("no device"); }
};

TEST_F(BeanTest, AutomaticSettingsHoldTheTreeAndTheBusyIndicatorWhateverHappens) {
    test::TRecordingShell shell;
    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    bean->PropertyList()->Add(std::make_unique<TAutoItem>(bean->PropertyList()));
    TAutoconnectArgs all;
    all.allLists = 1;
    project.calls.clear();
    EXPECT_EQ(bean->ApplySettings(all), 1);
    ASSERT_FALSE(project.calls.empty());
    // The tree is frozen before anything else reaches the project and released last, so it is not
    // redrawn between the single changes.
    EXPECT_EQ(project.calls.front(), "BeginUpdate");
    EXPECT_EQ(project.calls.back(), "EndUpdate");
    EXPECT_EQ(shell.busyCount, 1);

    // The item that succeeds comes before the failing one, so the pass has already done some work
    // when the exception arrives.
    bean->PropertyList()->Add(std::make_unique<TFailingAutoItem>(bean->PropertyList()));
    EXPECT_THROW((void)bean->ApplySettings(all), std::runtime_error);
    // The exception reaches the caller, but the update depth, the busy indicator and the
    // Rebuilding flag must all be back at rest, or the windows would stay blocked.
    EXPECT_EQ(project.updateDepth, 0);
    EXPECT_EQ(shell.busyDepth, 0);
    EXPECT_FALSE(env.Status().Rebuilding);
}

TEST_F(BeanTest, DestroyedBeanLeavesTheInspectorTheCpuAndItsDependencies) {
    Install("Tst", Description("Tst"));
    test::TTestCpuBean cpu(&env.Status());
    project.cpu = &cpu.Model();
    test::TRecordingInspectorWindow inspector;
    auto shown = Make();
    ASSERT_NE(shown, nullptr);
    shown->SetDeviceName("Gone");
    // Enters the bean as a user of TMR0, so that there is an entry the destructor has to remove.
    cpu.Model().ResourceUse("TMR0", *shown);
    inspector.mode = TInspectMode::Bean;
    inspector.node = shown.get();
    // Setting up may have caused recalculations already, so the counter is read just before the
    // bean goes.
    const int recalculations = cpu.Model().recalculations;
    project.calls.clear();
    // Destroying the bean has to undo every reference to it: the inspector shows nothing, the CPU
    // model lists no user of TMR0 and recalculates once, and the project drops the dependencies
    // that refer to it.
    shown.reset();
    EXPECT_EQ(inspector.mode, TInspectMode::Nothing);
    EXPECT_EQ(inspector.node, nullptr);
    EXPECT_TRUE(cpu.Model().GetResourceUserBeans("TMR0", nullptr).empty());
    EXPECT_EQ(cpu.Model().recalculations, recalculations + 1);
    EXPECT_TRUE(Has(project.calls, "RemoveDependencies Gone referring"));
    // The guard used during the removal is shared by all beans and must be released, or later
    // recalculations would be held back.
    EXPECT_FALSE(env.Status().CpuRecalcGuard);

    // A bean the inspector does not show leaves it alone.
    auto other = Make();
    ASSERT_NE(other, nullptr);
    inspector.mode = TInspectMode::Bean;
    // The mode is still Bean, but the node is null since the first part. Destroying a bean that is
    // not shown must not touch the window.
    inspector.calls.clear();
    other.reset();
    EXPECT_TRUE(inspector.calls.empty());
    project.cpu = nullptr;
}

TEST_F(BeanTest, IconNamedByTheDescriptionTakesTheShellsImage) {
    test::TRecordingShell shell;
    Install("Tst", Description("Tst", "", "Icon=Timer\n"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(bean->IconName(), "Timer");
    // The index comes from the shell, which was asked for the name "Timer" without any path or
    // extension.
    EXPECT_EQ(bean->GetIconIndex(), 100);
    EXPECT_TRUE(Has(shell.calls, "GetBeanImageIndex Timer"));
}

TEST_F(BeanTest, InheritedBeanInErrorMarksItsOwningItemAndRefreshesTheInspector) {
    Install("Tst", Description("Tst"));
    const auto owner = Make();
    ASSERT_NE(owner, nullptr);
    const auto inherited = Make();
    ASSERT_NE(inherited, nullptr);
    inherited->SetDeviceName("Inner");
    inherited->Check(true, nullptr);
    // The flags must start at zero, so that the ItemError bit seen later can only come from the
    // error set below.
    ASSERT_EQ(inherited->ErrorFlags(), 0) << ItemErrors(*inherited);
    TInspItem* const owningItem = owner->FindItem("DeviceName");
    inherited->SetKindFlag(true);
    // Links the inherited bean to the item of the owner that stands for it. Errors inside the
    // inherited bean are shown on that item.
    inherited->SetInheritItem(owningItem);
    test::TRecordingInspectorWindow inspector;
    inspector.node = inherited.get();

    TInspItem* const item = inherited->FindItem("DeviceName");
    item->setError("bad name");
    // The test announces the change to the list itself. From there it passes to the bean, which
    // sets its flag and its image, writes the message on the owning item and refreshes the
    // inspector that shows it.
    inherited->PropertyList()->ErrorsChanged();
    EXPECT_EQ(owningItem->errorText(), "Error in inherited bean settings");
    EXPECT_NE(inherited->ErrorFlags() & TBeanError::ItemError, 0);
    EXPECT_EQ(inherited->GetImageIndex(), 1);
    EXPECT_TRUE(Has(inspector.calls, "Refresh"));

    item->clearError();
    // The same path must work backwards: once the error is gone, the owning item loses its message
    // too, and the image changes from 1 to 5.
    inherited->PropertyList()->ErrorsChanged();
    EXPECT_FALSE(owningItem->hasError());
    EXPECT_EQ(inherited->ErrorFlags() & TBeanError::ItemError, 0);
    EXPECT_EQ(inherited->GetImageIndex(), 5);
    // Cuts the link before the two beans are destroyed, so that the inherited one no longer points
    // at an item of the other.
    inherited->SetInheritItem(nullptr);
}

TEST_F(BeanTest, HelpPagesPreferTheTemplateThenTheFamilyPage) {
    test::TRecordingShell shell;
    test::TTestCpuBean cpu(&env.Status());
    // Tmr knows two families and One a single one. With several, the target CPU is needed to
    // choose; with just one, its page can be used without a CPU.
    catalogue.families["Tmr"] = {"KX8", "FAKE"};
    catalogue.families["One"] = {"KX8"};
    roots.WriteInstalled("Beans/Tmr/Tmr.html", "");
    roots.WriteInstalled("Beans/Tmr_FAKE/Tmr_FAKE.html", "");
    roots.WriteInstalled("Beans/One_KX8/One_KX8.html", "");
    roots.WriteInstalled("Templts/Sub/My.dev/My.html", "");
    struct TRow {
        const char* name;
        const char* type;
        const char* templateName;
        bool withCpu;
        const char* page; // empty: none shown
    };
    // The order of preference is the template's page, the family's page and the plain type's page.
    // For a template "Sub\My.dev" the page is My inside that folder, without the extension. A
    // template without a page, like Other.dev, falls back to the family page.
    const TRow rows[] = {
        {"type_without_target_family", "Tmr", "", false, "Beans\\Tmr\\Tmr"},
        {"target_family_among_several", "Tmr", "", true, "Beans\\Tmr_FAKE\\Tmr_FAKE"},
        {"only_family", "One", "", false, "Beans\\One_KX8\\One_KX8"},
        {"template_first", "Tmr", "Sub\\My.dev", true, "Templts\\Sub\\My.dev\\My"},
        {"missing_template_falls_back", "One", "Other.dev", false, "Beans\\One_KX8\\One_KX8"},
        {"no_page", "Nope", "", false, ""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        project.cpu = row.withCpu ? &cpu.Model() : nullptr;
        shell.calls.clear();
        const bool shown = TBean::ShowComponentHelp("Beans\\", row.type, row.templateName, "");
        // An empty page text in the row stands for "nothing shown", so its first character gives
        // the expected answer.
        EXPECT_EQ(shown, *row.page != '\0');
        EXPECT_EQ(shell.calls,
                  shown ? std::vector<std::string>{std::string("BuildHelpPage ") + row.page}
                        : std::vector<std::string>{});
    }
    project.cpu = nullptr;
}

TEST_F(BeanTest, QuickHelpTitlesTheTemplateOrTheTypeAndShowHelpUsesTheBeansOwnPage) {
    test::TRecordingShell shell;
    roots.WriteInstalled("Templts/My.dev/My.html", "");
    roots.WriteInstalled("CPUs/Davez/Davez.html", "");
    roots.WriteInstalled("Beans/Tst/Tst.html", "");
    // This text has to take the place of the "data" argument when the help is for a template.
    catalogue.templateDescriptions["My.dev"] = "saved description";
    std::string title;
    EXPECT_TRUE(TBean::ShowComponentQuickHelp("Beans\\", "Tst", title, "", "data", "My.dev"));
    // The title is written into the caller's string. A template gives its own name, and the bean
    // type "Tst" does not appear.
    EXPECT_EQ(title, "Bean Template: My.dev");
    EXPECT_TRUE(TBean::ShowComponentQuickHelp("CPUs\\", "Davez", title, "", "data", ""));
    EXPECT_EQ(title, "CPU: Davez");
    EXPECT_FALSE(TBean::ShowComponentQuickHelp("CPUs\\", "Nope", title, "", "data", ""));
    // The third request found no page, so it left no call. The first call carries the template's
    // saved description, and the second the data text as it was passed in.
    EXPECT_EQ(shell.calls, (std::vector<std::string>{
                               "BuildQuickHelpPage Templts\\My.dev\\My Bean saved description",
                               "BuildQuickHelpPage CPUs\\Davez\\Davez CPU data"}));

    Install("Tst", Description("Tst"));
    const auto bean = Make();
    ASSERT_NE(bean, nullptr);
    shell.calls.clear();
    EXPECT_TRUE(bean->ShowHelp(""));
    // The suffix is added to the page name, and as no page with "_x" exists, the answer is false
    // and the shell is not called.
    EXPECT_FALSE(bean->ShowHelp("_x"));
    // The bean's own template now comes first, so the same call that showed the type's page before
    // shows the template's page.
    bean->SetTemplateName("My.dev");
    EXPECT_TRUE(bean->ShowHelp(""));
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"BuildHelpPage Beans\\Tst\\Tst",
                                                     "BuildHelpPage Templts\\My.dev\\My"}));
}

// --- sample data ---------------------------------------------------------------------------

std::string ItemErrorsOf(const TBean& bean) {
    std::string text;
    for (TInspList* list : {bean.PropertyList(), bean.MethodList(), bean.EventList()}) {
        std::vector<TInspItem*> items;
        // Takes the items through CollectItems instead of stepping through the lists by index, and
        // is a free function because the sample test does not use the fixture.
        list->CollectItems(items, true);
        for (const TInspItem* item : items) {
            if (item->hasError()) {
                text += item->symbol() + ": " + item->errorText() + "\n";
            }
        }
    }
    return text;
}

// Uses the plain TEST macro and builds its own surroundings, because it reads the sample data of
// the repository and not descriptions written by the test.
TEST(BeanSamples, EachSampleBeanSurvivesCheckSaveAndLoad) {
    test::TItemsEnv env;
    test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    test::TListCatalogue catalogue;
    test::TRecordingBeanProject project;
    test::TRecordingResponder responder;
    RegisterBeanItemClasses();
    RegisterInheritanceItemClasses();
    catalogue.beans = {"PulseTally", "NoticeLamp"};
    project.beanTypes["NoticeLamp"] = {};
    // Lets the project build a bean by type name, which is how a sample bean gets the bean it
    // inherits. The factory refers to env, which is declared before the project and so outlives
    // it.
    project.beanFactory = [&env](const std::string& type) -> std::unique_ptr<TComp> {
        return TBean::Create(type, &env.Status());
    };
    test::TTestCpuBean cpu(&env.Status());
    project.cpu = &cpu.Model();
    for (const char* type : {"PulseTally", "NoticeLamp"}) {
        SCOPED_TRACE(type);
        auto bean = TBean::Create(type, &env.Status());
        ASSERT_NE(bean, nullptr);
        ASSERT_FALSE(bean->IsPlaceholder());
        bean->Check(true, nullptr);
        TCompilerDesc compiler;
        env.Status().Compiler = &compiler;
        // The run needs a compiler in the status, and the driver output is collected while it is
        // still set; only then is the pointer cleared.
        EXPECT_TRUE(bean->TestRun(2)) << test::Joined(env.Reported());
        TLines output;
        bean->CollectDriverOutput(output);
        env.Status().Compiler = nullptr;
        EXPECT_FALSE(output.empty());
        for (TBean* inherited : bean->InheritedBeans()) {
            // The driver reaches the inherited bean's symbols through its inheritance item.
            const std::string call = inherited->GetDeviceName() + "_Notify();";
            EXPECT_TRUE(std::any_of(output.begin(), output.end(), [&](const std::string& line) {
                return line.find(call) != std::string::npos;
            })) << test::Joined(output);
        }
        TLines saved;
        ASSERT_TRUE(bean->SaveToText(saved));
        // Errors, messages, declarations and the number of inherited beans are copied now, since
        // the bean is destroyed before they are compared.
        const std::string itemErrors = ItemErrorsOf(*bean);
        const std::vector<std::string> reported = env.Reported();
        std::vector<std::string> declarations;
        for (int i = 0; i < bean->GetMethodCount(); ++i) {
            declarations.push_back(bean->GetMethodDeclaration(i));
        }
        const std::size_t inherited = bean->InheritedBeans().size();
        if (inherited > 0) {
            // The dependency runs one way: the outer bean depends on the inherited one and not the
            // reverse, which would make a circle.
            EXPECT_TRUE(bean->DependsOn(*bean->InheritedBeans().front()));
            EXPECT_FALSE(bean->InheritedBeans().front()->DependsOn(*bean));
        }
        TStringsStorage storage(1);
        ASSERT_TRUE(bean->SaveToStorage(storage));
        bean.reset(); // its handler names leave the registry
        {
            // The inner block ends this bean before the next is created, so its names are free
            // again when the same text is loaded once more.
            const auto stored = TBean::Create(type, &env.Status());
            // Saving has moved the position to the end of the data, so it is set back for reading.
            storage.SetPosition(0);
            ASSERT_TRUE(stored->LoadFromStorage(storage));
            TLines fromStorage;
            ASSERT_TRUE(stored->SaveToText(fromStorage));
            // The storage form is compared by way of the text form: both routes must lead to the
            // same saved lines.
            EXPECT_EQ(test::Joined(fromStorage), test::Joined(saved));
        }
        // A new bean reads the saved text from its first line, and saving it again must reproduce
        // that text exactly, so nothing is lost or added in a round trip.
        const auto fresh = TBean::Create(type, &env.Status());
        int cursor = 0;
        ASSERT_TRUE(fresh->LoadFromText(saved, cursor));
        TLines again;
        ASSERT_TRUE(fresh->SaveToText(again));
        EXPECT_EQ(test::Joined(again), test::Joined(saved));
        EXPECT_EQ(itemErrors, "");
        // PulseTally is the sample that inherits another bean, and NoticeLamp inherits none.
        EXPECT_EQ(inherited, std::string(type) == "PulseTally" ? 1U : 0U);
        EXPECT_TRUE(reported.empty()) << test::Joined(reported);
        EXPECT_TRUE(responder.texts.empty()) << test::Joined(responder.texts);
        EXPECT_FALSE(declarations.empty());
        for (const std::string& declaration : declarations) {
            // The declarations are kept with the module name still unexpanded, because the bean's
            // name can change after loading.
            EXPECT_NE(declaration.find("%'ModuleName'"), std::string::npos) << declaration;
        }
    }
    // The CPU model belongs to a local that is destroyed before the project, so the pointer is
    // cleared first.
    project.cpu = nullptr;
}

} // namespace
} // namespace ds
