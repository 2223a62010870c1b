#include "project/project.h"

#include "project/bean.h"
#include "project/bean_templates.h"
#include "project/comp.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_environment.h"
#include "project/i_project_windows.h"

#include "items/insp_item.h"

#include "template/macro_processor.h"
#include "template/macro_records.h"
#include "template/text_lines.h"

#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "foundation/undo_queue.h"
#include "foundation/xml_storage.h"
#include "platform/file_system.h"

#include "project/project_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

// The beep handler is a plain function without an object, so its count lives in a static here. The
// fixture sets it back to 0 for each test.
int& Beeps() {
    static int count = 0;
    return count;
}

void CountBeep() {
    ++Beeps();
}

// A description of a bean type with one name item (its section header is the type).
std::string BeanDescription(std::string_view type, std::string_view options) {
    // The options land inside [Options], just before [Properties], so each must be a whole line
    // with its "\n"; an empty string adds none. The DefaultValue "Tb" gives the first such bean
    // the device name "Tb1".
    return "[" + std::string(type) +
           "]\nDescription=A bean of the tests\nVersion=01.00\n[Options]\nShortcut=Tb\n" +
           std::string(options) +
           "[Properties]\nPropertyCount=1\n"
           "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\nDefaultValue=Tb\n"
           "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";
}

// Classes some names as catalogue templates; everything else as the stand-in does.
class TTestEnvironment final : public TStandInProjectEnvironment {
public:
    // A name entered by the test wins over the answer of the base class. A test that adds a bean
    // through a template enters the template's name here first.
    [[nodiscard]] int FindCompType(std::string_view name) const override {
        const auto it = classes.find(std::string(name));
        return it != classes.end() ? it->second : TStandInProjectEnvironment::FindCompType(name);
    }
    std::map<std::string, int, TextLess> classes;
};

// Answers the template dialog with a name of the test's choice.
class TNamingTemplateDialog final : public ITemplateDialog {
public:
    [[nodiscard]] bool RunBeanTemplateDialog(TBeanTemplateRequest& request) override {
        // The request is copied before the name is replaced, so asked.name and proposed hold what
        // the project offered. An empty answer stands for a cancelled dialog: the request stays as
        // it was and the result is false.
        asked = request;
        proposed = request.name;
        peripherals = request.peripherals;
        templates = request.templates;
        if (!answer.empty()) {
            request.name = answer;
        }
        return !answer.empty();
    }
    std::string answer;
    TBeanTemplateRequest asked;
    std::string proposed;
    std::vector<std::string> peripherals;
    std::vector<std::string> templates;
};

class ProjectAddBeansTest : public ::testing::Test {
protected:
    // The registered pointers refer to members, which are constructed before this body runs. The
    // destructor body clears the registrations before the members are destroyed, so none of them
    // outlasts its object.
    ProjectAddBeansTest() {
        SetProjectEnvironment(&environment);
        SetTemplateDialog(&dialog);
        SetWarningBeepHandler(&CountBeep);
        Beeps() = 0;
        WriteUserFile("Beans/Solo/Solo.bean", BeanDescription("Solo", "OneBeanInstance=!yes\n"));
        env.catalogue.beans.insert("Solo");
    }
    ~ProjectAddBeansTest() override {
        SetWarningBeepHandler(nullptr);
        SetTemplateDialog(nullptr);
        SetProjectEnvironment(nullptr);
    }

    // The folder is everything before the last "/", so "Beans/Solo/Solo.bean" first creates
    // Beans/Solo and then the file in it.
    static void WriteUserFile(std::string_view relative, std::string_view text) {
        const std::string path = JoinPath(UserDataRoot(), relative);
        MakeDirectories(path.substr(0, path.rfind('/')));
        WriteFileAtomic(path, text);
    }
    static std::string UserFile(std::string_view relative) {
        return JoinPath(UserDataRoot(), relative);
    }
    // Covers the plain case with all three flags false, where a CPU bean takes the argument as its
    // variant name. Tests that pass a list of devices call AddBean directly with the first flag
    // true.
    TComp* Add(std::string_view type, std::string_view argument = {}) {
        return project.AddBean(type, argument, false, false, false);
    }
    // The bean must not be null. A bean of another class makes the reference cast throw, which
    // fails the test at this point.
    [[nodiscard]] test::TFakeCpuModel& ModelOf(TComp* cpu) const {
        return dynamic_cast<test::TTestCpuBean&>(*cpu).Model();
    }

    // Members are destroyed in reverse order, so the project goes first and env last.
    test::TProjectEnv env;
    TTestEnvironment environment;
    TNamingTemplateDialog dialog;
    test::TTestProject project;
};

TEST_F(ProjectAddBeansTest, AddsTheSampleBeansAndTheProjectReadsThemBack) {
    ASSERT_NE(Add("Davez"), nullptr);
    TComp* tally = Add("PulseTally");
    TComp* lamp = Add("NoticeLamp");
    // A link item's shared bean from a local template goes the same way.
    TComp* quiet = project.AddSharedBean("Quiet", "Beans\\PulseTally\\Quiet.dev", false);
    ASSERT_NE(tally, nullptr);
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(quiet, nullptr);
    // Four components were added, but the CPU bean is counted by GetCpuCount and not here.
    EXPECT_EQ(project.GetBeanCount(), 3);
    EXPECT_EQ(tally->GetDeviceName(), "Tally1");
    EXPECT_TRUE(tally->GetEnabled());
    EXPECT_EQ(lamp->GetDeviceName(), "Lamp1");
    EXPECT_EQ(quiet->GetTypeName(), "NoticeLamp");
    EXPECT_NE(quiet->GetDeviceName(), lamp->GetDeviceName());
    EXPECT_NE(quiet->GetId(), lamp->GetId());
    EXPECT_EQ(dynamic_cast<TBean&>(*quiet).TemplateName(), "PulseTally\\Quiet");
    EXPECT_TRUE(project.Modified());
    EXPECT_TRUE(env.responder.texts.empty());

    TLines text;
    project.WriteProjectText(text, nullptr);
    test::TTestProject reread;
    int cursor = 0;
    TTemplateInfo info;
    // A true result is not enough, since loading also succeeds when sections were passed over. The
    // list of skipped sections has to be empty as well.
    ASSERT_TRUE(reread.LoadFromText(text, cursor, 0, info));
    EXPECT_TRUE(reread.SkippedSections().empty());
    TLines again;
    reread.WriteProjectText(again, nullptr);
    EXPECT_EQ(again, text);

    TXML_Storage storage(1);
    project.WriteStorage(storage, nullptr);
    TXML_Storage reader(0);
    reader.SetText(storage.Output());
    test::TTestProject structured;
    ASSERT_TRUE(structured.LoadFromStorage(reader, info, 0));
    EXPECT_TRUE(structured.SkippedSections().empty());
    EXPECT_EQ(structured.GetCpuCount(), 1);
    EXPECT_EQ(structured.GetBeanCount(), 3);
    EXPECT_TRUE(env.responder.texts.empty());
}

TEST_F(ProjectAddBeansTest, AsksBeforeASecondInstanceOfAOneInstanceGroup) {
    struct TRow {
        std::string name;
        std::string type;
        int answer;
        std::string question;
    };
    // PulseTally brings a question of its own, while Solo, whose option is just "!yes", gets the
    // general wording with its type name filled in.
    const TRow rows[] = {
        {"own_key_no", "PulseTally", ModalNo,
         "Only one pulse tally may count in a project\rDo you realy want to add new instance "
         "of the bean PulseTally?"},
        {"type_key_no", "Solo", ModalNo,
         "Only one instance of bean Solo is supported in the project. \rDo you realy want to "
         "add new instance?"},
        {"type_key_yes", "Solo", ModalYes,
         "Only one instance of bean Solo is supported in the project. \rDo you realy want to "
         "add new instance?"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTestProject fresh;
        env.responder.texts.clear();
        env.responder.answer = row.answer;
        ASSERT_NE(fresh.AddBean(row.type, "", false, false, false), nullptr);
        TLines before;
        fresh.WriteProjectText(before, nullptr);
        TComp* second = fresh.AddBean(row.type, "", false, false, false);
        // The list was cleared before the first addition, so a single text shows that the first
        // one asked nothing and the second asked once.
        ASSERT_EQ(env.responder.texts.size(), 1U);
        EXPECT_EQ(env.responder.texts.front(), row.question);
        EXPECT_EQ(second != nullptr, row.answer == ModalYes);
        EXPECT_EQ(fresh.GetBeanCount(), row.answer == ModalYes ? 2 : 1);
        if (row.answer == ModalNo) {
            TLines after;
            fresh.WriteProjectText(after, nullptr);
            // A refused addition must leave no trace, such as a used-up number or name that would
            // show in the text.
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(ProjectAddBeansTest, ADisabledFirstInstanceAsksNothing) {
    TComp* first = Add("PulseTally");
    ASSERT_NE(first, nullptr);
    // A disabled instance does not count towards the limit, so the next addition goes through
    // without a question, although GetBeanCount still includes both.
    project.EnableDisableBean(*first, false);
    EXPECT_NE(Add("PulseTally"), nullptr);
    EXPECT_TRUE(env.responder.texts.empty());
    EXPECT_EQ(project.GetBeanCount(), 2);
}

// Disabling the first instance of a one-instance group checks the other instances in use again:
// an active second one loses its complaint about the first; one that runs in no speed mode is
// not in use and is left as it was.
TEST_F(ProjectAddBeansTest, DisablingTheFirstInstanceChecksTheActiveOthers) {
    WriteUserFile("Beans/Pace/Pace.bean",
                  "[Pace]\nDescription=A bean of the tests\nVersion=01.00\n[Options]\n"
                  "Shortcut=Pc\nOneBeanInstance=!yes\n[Properties]\nPropertyCount=4\n"
                  "[Property]\nType=TCompNameItem\nName=Bean name\nSymbol=DeviceName\n"
                  "DefaultValue=Pc\n"
                  "[Property]\nType=TSpeedItem\nName=High speed\nSymbol=HighSpeed\n"
                  "DefaultValue=yes\n"
                  "[Property]\nType=TSpeedItem\nName=Low speed\nSymbol=LowSpeed\n"
                  "[Property]\nType=TSpeedItem\nName=Slow speed\nSymbol=SlowSpeed\n"
                  "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n"
                  "[_end_]\n");
    env.catalogue.beans.insert("Pace");
    const std::string complaint = "Only one instance of bean Pace is supported in the project.";
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "active" : "in_no_speed_mode");
        test::TTestProject fresh;
        // The second addition asks about the one-instance limit, and Yes is needed to get the bean
        // at all.
        env.responder.answer = ModalYes;
        TComp* first = fresh.AddBean("Pace", "", false, false, false);
        TComp* second = fresh.AddBean("Pace", "", false, false, false);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // The loop runs only in the second case. High speed is on by default, and with all three
        // modes switched off the bean is enabled but no longer active.
        for (int mode = 0; mode < 3 && !active; ++mode) {
            second->SetSpeedModeEnabled(mode, false);
        }
        // Checked by hand after the modes changed, so both cases start with the complaint on
        // record.
        dynamic_cast<TBean&>(*second).Check();
        ASSERT_EQ(second->IsActive(), active);
        // Counts only messages that begin with the second bean's own name, because the first
        // instance may have reports too.
        const auto complained = [&] {
            const std::vector<std::string> texts = test::TProjectEnv::Reported(fresh.Status());
            return std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
                return text.starts_with(second->GetDeviceName() + ":") &&
                       text.find(complaint) != std::string::npos;
            });
        };
        EXPECT_TRUE(complained());
        fresh.EnableDisableBean(*first, false);
        // The active bean was checked again and lost its complaint. The inactive one was not, so
        // its old complaint must still be there; this line fails if it is checked after all.
        EXPECT_EQ(complained(), !active)
            << ::testing::PrintToString(test::TProjectEnv::Reported(fresh.Status()));
    }
}

TEST_F(ProjectAddBeansTest, ACatalogueCpuTakesItsOnlyLanguageCompilerAndHexFormats) {
    struct TRow {
        std::string name;
        bool preferHex;
        std::vector<std::string> compilers;
        std::string compiler;
        std::uint8_t flags;
    };
    // With one compiler offered it is chosen, and its notations {true, false} leave only the
    // high-level flag. With two, none is chosen, so no notation can be ruled out and all flags
    // stay. When hex numbers are not preferred the flags are 0 whatever the compiler offers.
    const TRow rows[] = {
        {"hex_not_preferred", false, {"AvrGcc"}, "AvrGcc", 0},
        {"high_level_notation_only", true, {"AvrGcc"}, "AvrGcc", THexFormat::HighLevel},
        {"two_compilers_none_chosen", true, {"AvrGcc", "Other"}, "", THexFormat::All},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        environment.preferHexNumberFormat = row.preferHex;
        environment.cpuLanguages["FakeCpu64"] = {"ANSIC"};
        environment.cpuCompilers["ANSIC|FakeCpu64"] = row.compilers;
        environment.hexNotations["AvrGcc"] = {true, false};
        // A project of its own for each row, since a CPU bean becomes the target by itself only
        // when there is none yet.
        test::TTestProject fresh;
        TComp* cpu = fresh.AddBean("Davez", "", false, false, false);
        ASSERT_NE(cpu, nullptr);
        const test::TFakeCpuModel& model = ModelOf(cpu);
        EXPECT_EQ(fresh.TargetCpuBean(), cpu);
        EXPECT_TRUE(model.FullModelLoaded());
        EXPECT_EQ(model.destLanguage, "ANSIC");
        EXPECT_EQ(model.Compiler(), row.compiler);
        EXPECT_EQ(model.hexFlags, row.flags);
        EXPECT_EQ(model.compilerChecks, 1);
        EXPECT_EQ(model.Debugger(), "none");
    }
}

TEST_F(ProjectAddBeansTest, ACpuWhoseDatabaseFailsIsAddedAfterTheMessage) {
    const std::string reasons[] = {"", "no file"};
    // The failure with an empty reason is still a failure; its message then shows "no detailed
    // info" in the brackets.
    const std::string shown[] = {"no detailed info", "no file"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(reasons[i]);
        // Replaces the factory of the test CPU for one pass. The lambda refers to the reasons and
        // to the loop counter, so it is of use only inside the loop; the call after the loop puts
        // the usual factory back.
        RegisterCpuBeanFactory(test::TTestCpuBean::Row,
                               [&](int, bool, TKS_Sts* owner) -> std::unique_ptr<TComp> {
                                   auto bean = std::make_unique<test::TTestCpuBean>(owner);
                                   bean->Model().initFailure = reasons[i];
                                   return bean->LoadDescription() ? std::move(bean) : nullptr;
                               });
        env.responder.texts.clear();
        test::TTestProject fresh;
        TComp* cpu = fresh.AddBean("Davez", "", false, false, false);
        ASSERT_NE(cpu, nullptr);
        EXPECT_EQ(fresh.GetCpuCount(), 1);
        EXPECT_EQ(
            env.responder.texts,
            std::vector<std::string>{"Internal error: Davez: CPU database initialization failed (" +
                                     shown[i] + ")"});
    }
    test::RegisterTestCpuBean();
}

TEST_F(ProjectAddBeansTest, ASecondCpuBeanComesInDisabledWithoutItsModel) {
    TComp* first = Add("Davez");
    TComp* second = Add("Davez", "48-pin");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(project.GetCpuCount(), 2);
    EXPECT_EQ(project.TargetCpuBean(), first);
    EXPECT_FALSE(second->GetEnabled());
    EXPECT_FALSE(ModelOf(second).FullModelLoaded());
    // The variant name is set even though the model has not been loaded.
    EXPECT_EQ(ModelOf(second).GetVariantName(), "48-pin");
}

// Only a temporary CPU in force, no pending one: the new CPU bean is the one the project will
// work with, so its model is loaded at once.
TEST_F(ProjectAddBeansTest, ACpuBeanAddedOverATemporaryCpuAloneLoadsItsModel) {
    // The test keeps ownership and the project receives a plain pointer. The temporary bean is
    // destroyed when the test body ends, before the project, so ApplyPendingTargetCpu is called
    // while it still exists.
    const std::unique_ptr<TComp> temporary =
        CreateCpuBean(test::TTestCpuBean::Row, false, 1, &project.Status());
    project.SelectTemporaryCpu(temporary.get());
    ASSERT_EQ(project.PendingCpu(), nullptr);
    TComp* added = Add("Davez");
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(ModelOf(added).FullModelLoaded());
    project.ApplyPendingTargetCpu();
}

TEST_F(ProjectAddBeansTest, ABeanWithCpuVariantsTakesTheTargetCpusVariant) {
    // The order matters: without a target CPU the first entry, "Other", is taken. With FakeCpu64
    // as the target, the second is picked, so the type becomes "Varied_FakeCpu64", the bean's name
    // and the variant joined by "_".
    environment.cpuVariants["Varied"] = {"Other", "FakeCpu64"};
    for (const std::string variant : {"Varied_Other", "Varied_FakeCpu64"}) {
        WriteUserFile("Beans/" + variant + "/" + variant + ".bean", BeanDescription(variant, ""));
        env.catalogue.beans.insert(variant);
    }
    // The general name has a catalogue entry but no description file; only its variants have
    // files.
    env.catalogue.beans.insert("Varied");
    TComp* withoutCpu = Add("Varied");
    ASSERT_NE(withoutCpu, nullptr);
    EXPECT_EQ(withoutCpu->GetTypeName(), "Varied_Other");
    ASSERT_NE(Add("Davez"), nullptr);
    TComp* withCpu = Add("Varied");
    ASSERT_NE(withCpu, nullptr);
    EXPECT_EQ(withCpu->GetTypeName(), "Varied_FakeCpu64");
}

// A peripheral-initialization bean's variants are the CPU families it serves.
TEST_F(ProjectAddBeansTest, ABeanWithFamilyVariantsTakesTheTargetCpusFamily) {
    // The target CPU's family stands second, so taking simply the first entry would give
    // "Timing_OTHER" and fail.
    environment.cpuVariants["Timing"] = {"OTHER", "FAKE"};
    for (const std::string variant : {"Timing_OTHER", "Timing_FAKE"}) {
        WriteUserFile("Beans/" + variant + "/" + variant + ".bean", BeanDescription(variant, ""));
        env.catalogue.beans.insert(variant);
    }
    env.catalogue.beans.insert("Timing");
    ASSERT_NE(Add("Davez"), nullptr);
    TComp* bean = Add("Timing");
    ASSERT_NE(bean, nullptr);
    EXPECT_EQ(bean->GetTypeName(), "Timing_FAKE");
}

// The devices the user chose for a new bean reach the assignment of its peripherals.
TEST_F(ProjectAddBeansTest, ABeanAddedWithDevicesIsAssignedThem) {
    TComp* cpu = Add("Davez");
    ASSERT_NE(cpu, nullptr);
    test::TFakeCpuModel& model = ModelOf(cpu);
    // Adding the CPU may already have asked for devices; only the queries made for the new bean
    // are to be judged.
    model.fatherQueries.clear();
    ASSERT_NE(project.AddBean("PulseTally", "TMR1,PTA", true, false, false), nullptr);
    const std::vector<std::string>& asked = model.fatherQueries;
    for (const char* device : {"TMR1", "PTA"}) {
        EXPECT_NE(std::find(asked.begin(), asked.end(), device), asked.end()) << device;
    }
    // TMR0 was not in the list, so a query for it would mean that the assignment went looking
    // beyond the user's choice.
    EXPECT_EQ(std::find(asked.begin(), asked.end(), "TMR0"), asked.end());
}

TEST_F(ProjectAddBeansTest, AnUnknownTypeIsRefused) {
    try {
        (void)Add("Nope");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown component: \"Nope\"");
    }
    // The refusal comes as an exception and must leave no half-made bean behind.
    EXPECT_EQ(project.GetBeanCount(), 0);
}

TEST_F(ProjectAddBeansTest, ATemplateOnTheProjectsProcessorAddsOneBeanAndGoesOn) {
    // The bean's own script and the re-check that follow the addition run while the template
    // still runs on the same processor; the global symbols the re-check defines are the run's.
    WriteUserFile("Beans/Herald/Herald.bean", BeanDescription("Herald", ""));
    WriteUserFile("Beans/Herald/Herald.chg", "%warning Set up in %ProjectName\n");
    env.catalogue.beans.insert("Herald");
    project.Status().ProjectName = "Lamps";
    TMacroProcessor& mp = *project.Status().MacroProcessor;
    // The symbol is undefined before the run. That makes the "Lamps" in the last output line proof
    // that it was defined while the script was running.
    ASSERT_EQ(mp.SymbolValue("ProjectName"), std::nullopt);
    const TTextLines script{"a", "%createProjectItem(Bean,Herald)", "b %ProjectName"};
    TTextLines output;
    TMacroProcParam param;
    param.sourceName = "Adding.drv";
    param.sourceLines = &script;
    param.destination = &output;
    mp.ProcessDriverFile(param);
    // The macro line leaves an empty line in the output, so the three script lines still give
    // three lines.
    EXPECT_EQ(output, (TTextLines{"a", "", "b Lamps"}));
    ASSERT_EQ(project.GetBeanCount(), 1);
    EXPECT_EQ(project.GetBean(0)->GetTypeName(), "Herald");
    // The addition happens inside ProcessDriverFile, so exchanging the processor would pull it
    // away from under the running script.
    EXPECT_EQ(project.Status().MacroProcessor.get(), &mp);
    EXPECT_EQ(test::TProjectEnv::Reported(project.Status()),
              (std::vector<std::string>{"Dadarev Studio: ERROR: Target CPU is not selected",
                                        "Tb1: Warning: Set up in Lamps"}));
}

TEST_F(ProjectAddBeansTest, BrokenTemplateLinesAreRefused) {
    struct TRow {
        std::string name;
        std::string text;
        std::string error;
    };
    // Three stages of failure: no template header, a header with no bean section after it, and a
    // good header before a type that cannot be created.
    const TRow rows[] = {
        {"no_header", "[NoticeLamp]\n", "Template file configuration error"},
        {"no_bean_section", "[_TEMPLATE_]\nAuthor=x\n", "Template file configuration error"},
        {"type_not_installed", "[_TEMPLATE_]\n[Nope]\n",
         "Internal error, cannot create object named \"Nope\""},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            (void)project.AddBeanFromTemplateLines(SplitLines(row.text), false, false, "T");
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), row.error);
        }
        // Both states have to be taken back although the function was left by an exception. The
        // rows share one project, so a state left on would also carry over to the next row.
        EXPECT_FALSE(project.Loading());
        EXPECT_FALSE(project.Status().PastingBeans);
    }
}

TEST_F(ProjectAddBeansTest, SavedTemplatesAreAddedAndRestored) {
    project.Status().UndoQueue->SetDepth(3);
    project.ProcessPendingRequests();
    TComp* tally = Add("PulseTally");
    ASSERT_NE(tally, nullptr);
    // The old value shows that a cancelled dialog empties the file name instead of leaving it
    // alone. The name offered is the bean's device name, and no file is written.
    std::string fileName = "stale";
    dialog.answer = "";
    project.SaveBeanAsTemplate("", "", fileName, tally);
    EXPECT_EQ(fileName, "");
    EXPECT_EQ(dialog.proposed, "Tally1");
    EXPECT_FALSE(FileExists(UserFile("Templts/Tally1.dev")));

    // "Counter" is already a known template. Saving under that name takes it off the list and asks
    // for one new scan, and the dialog was still shown both names beforehand.
    environment.beanTemplates = {"Counter", "Other"};
    dialog.answer = "Counter";
    tally->Comment() = {"first note", "second note"};
    project.SaveBeanAsTemplate("", "Counts", fileName, tally);
    EXPECT_EQ(fileName, "Counter");
    EXPECT_EQ(dialog.templates, (std::vector<std::string>{"Counter", "Other"}));
    EXPECT_EQ(environment.beanTemplates, std::vector<std::string>{"Other"});
    EXPECT_EQ(environment.templateRescans, 1);
    const TLines written = LoadStringsFromFile(UserFile("Templts/Counter.dev"));
    ASSERT_GE(written.size(), 4U);
    EXPECT_EQ(written.front(), "[_TEMPLATE_]");
    EXPECT_EQ(written[1], "Author=anonymous");
    EXPECT_EQ(written[2], "Description=Counts");
    EXPECT_EQ(written.back(), "[_end_]");

    // The new file is not found by itself: the catalogue entry and the class entry together make
    // Add treat "Counter" as a template and not as a bean type.
    env.catalogue.templates["Counter"] = {};
    environment.classes["Counter"] = 3;
    env.responder.answer = ModalYes; // a second pulse tally
    TComp* copy = Add("Counter");
    ASSERT_NE(copy, nullptr);
    auto& bean = dynamic_cast<TBean&>(*copy);
    EXPECT_EQ(bean.GetTypeName(), "PulseTally");
    EXPECT_EQ(bean.TemplateName(), "Counter");
    EXPECT_EQ(bean.Description(), "Counts");
    EXPECT_NE(bean.GetDeviceName(), tally->GetDeviceName());
    // The comment lines stand in the bean's own section, where the template header looks too.
    EXPECT_EQ(copy->Comment(), (TLines{"first note", "second note"}));
    // Pending requests are dealt with before the comment is changed and again after the restoring,
    // and only then is the undo caption read.
    project.ProcessPendingRequests();
    copy->Comment() = {"changed"};
    EXPECT_TRUE(project.RestoreTemplateSettings(bean));
    EXPECT_EQ(copy->Comment(), (TLines{"first note", "second note"}));
    project.ProcessPendingRequests();
    EXPECT_EQ(project.Status().UndoQueue->UndoCaption(),
              "Restore default template settings Counter");
    // Beeping is kept for a restoring that fails, so the successful one must be silent.
    EXPECT_EQ(Beeps(), 0);
}

// Saving a bean as a template asks the dialog as the edit of the saved template asks it again:
// both requests come from one header.
TEST_F(ProjectAddBeansTest, ASavedTemplateAsksTheDialogAsEditingItDoes) {
    ASSERT_NE(Add("Davez"), nullptr);
    TComp* tally = project.AddBean("PulseTally", "TMR1,PTA", true, false, false);
    ASSERT_NE(tally, nullptr);
    dialog.answer = "Tallied";
    std::string fileName;
    project.SaveBeanAsTemplate("", "Counts", fileName, tally);
    ASSERT_EQ(fileName, "Tallied");
    const TLines lines = LoadStringsFromFile(UserFile("Templts/Tallied.dev"));
    int cursor = 0;
    // Reads the header back from the saved file and builds the request an edit would show. The
    // name is not compared, because the first dialog was offered the device name and the second
    // has the name of the saved template.
    const TBeanTemplateRequest reread =
        TemplateDialogRequest(fileName, ReadBeanTemplateHeader(lines, cursor), "Beans\\");
    EXPECT_EQ(reread.prphSettingsForCpu, dialog.asked.prphSettingsForCpu);
    EXPECT_EQ(reread.description, dialog.asked.description);
    EXPECT_EQ(reread.icon, dialog.asked.icon);
    EXPECT_EQ(reread.iconFolder, dialog.asked.iconFolder);
}

TEST_F(ProjectAddBeansTest, SavingACpuTemplateDeletesTheBeanTemplateOfThatName) {
    TComp* cpu = Add("Davez");
    ASSERT_NE(cpu, nullptr);
    // The name exists as a bean template file and as a known CPU template. Saving the CPU writes
    // Mine.cpu, removes Mine.dev and takes the old entry off the CPU list, so one name does not
    // stand for both kinds.
    WriteUserFile("Templts/Mine.dev", "[_TEMPLATE_]\n[NoticeLamp]\n");
    environment.cpuTemplates = {"Mine"};
    dialog.answer = "Mine";
    std::string fileName;
    project.SaveBeanAsTemplate("", "", fileName, cpu);
    EXPECT_EQ(fileName, "Mine");
    EXPECT_TRUE(FileExists(UserFile("Templts/Mine.cpu")));
    EXPECT_FALSE(FileExists(UserFile("Templts/Mine.dev")));
    EXPECT_TRUE(environment.cpuTemplates.empty());
    const TLines written = LoadStringsFromFile(UserFile("Templts/Mine.cpu"));
    EXPECT_NE(std::find(written.begin(), written.end(), "[Davez]"), written.end());
}

TEST_F(ProjectAddBeansTest, RestoringFromAMissingOrForeignTemplateBeeps) {
    WriteUserFile("Templts/Lampish.dev", "[_TEMPLATE_]\n[NoticeLamp]\n");
    env.catalogue.templates["Lampish"] = {};
    env.catalogue.templates["Gone"] = {};
    struct TRow {
        std::string name;
        std::string templateName;
    };
    // "Unlisted" has no catalogue entry, "Gone" has an entry but no file, and "Lampish" has both,
    // but its section is for a NoticeLamp while the bean is a PulseTally.
    const TRow rows[] = {
        {"no_template", ""},
        {"not_in_catalogue", "Unlisted"},
        {"file_missing", "Gone"},
        {"other_bean_type", "Lampish"},
    };
    TComp* tally = Add("PulseTally");
    ASSERT_NE(tally, nullptr);
    auto& bean = dynamic_cast<TBean&>(*tally);
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        Beeps() = 0;
        bean.SetTemplateName(row.templateName);
        // Taken after the template name is set, so that this change does not count as a difference
        // made by the failed restoring.
        TLines before;
        project.WriteProjectText(before, nullptr);
        EXPECT_FALSE(project.RestoreTemplateSettings(bean));
        EXPECT_EQ(Beeps(), 1);
        TLines after;
        project.WriteProjectText(after, nullptr);
        EXPECT_EQ(after, before);
    }
}

TEST_F(ProjectAddBeansTest, ACpuWhoseModelCannotBeMadeIsReadAsItsPlaceholder) {
    ASSERT_NE(Add("Davez"), nullptr);
    TLines text;
    project.WriteProjectText(text, nullptr);
    // The name must also be in the CPU catalogue, so that the section is taken for a CPU whose
    // model cannot be made and not for an unknown type.
    const std::string other = GetCompTypeName(0);
    env.catalogue.cpus.insert(other);
    for (std::string& line : text) {
        if (line.starts_with("[Davez:")) {
            // "[Davez" is six characters long, so the rest starts at the colon and "[Davez:Cpu]"
            // keeps its ":Cpu]" behind the new type name.
            line = "[" + other + line.substr(6);
        }
    }
    // The factory is registered for the whole process, so it is withdrawn by a destructor, which
    // also runs when an ASSERT leaves the test early.
    struct TFactoryReset {
        ~TFactoryReset() { RegisterUnsupportedCpuFactory(nullptr); }
    } reset;
    // The case without a placeholder has to come first, since the factory registered in the second
    // pass stays until the test ends.
    for (const bool withPlaceholder : {false, true}) {
        SCOPED_TRACE(withPlaceholder);
        std::string requested;
        if (withPlaceholder) {
            RegisterUnsupportedCpuFactory([&requested](std::string_view cpu, TKS_Sts* owner) {
                requested = cpu;
                return std::unique_ptr<TComp>(std::make_unique<test::TTestCpuBean>(owner));
            });
        }
        test::TTestProject reread;
        int cursor = 0;
        TTemplateInfo info;
        // Loading succeeds in both cases. Without a placeholder the CPU is missing and its section
        // heads the skipped list; with one, the factory is given the CPU's type name and its bean
        // is counted.
        ASSERT_TRUE(reread.LoadFromText(text, cursor, 0, info));
        EXPECT_EQ(reread.GetCpuCount(), withPlaceholder ? 1 : 0);
        const auto& skipped = reread.SkippedSections();
        const bool cpuSkipped = !skipped.empty() && skipped.front().name == other + ":Cpu";
        EXPECT_EQ(cpuSkipped, !withPlaceholder);
        EXPECT_EQ(requested, withPlaceholder ? other : "");
    }
}

} // namespace
} // namespace ds
