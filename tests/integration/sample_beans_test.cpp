// The sample beans and the avr-gcc description of the shipped data tree, read by the program's own
// readers after the one start-up: each file loads without an entry in the Errors window, each
// bean checks clean on a project for the sample chip and survives a save and a reload.

#include "codegen/model_services.h"

#include "cpu/cpu_bean.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/bean_lists.h"
#include "project/i_bean_project.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "support/current_project.h"
#include "support/error_entries.h"
#include "support/recording_responder.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

const std::vector<std::string> SampleBeans = {"PeriodicTimer",     "SerialPort",
                                              "DigitalPin",        "AnalogInput",
                                              "ExternalInterrupt", "WatchdogReset"};

using test::Complaints;
using test::TCurrentProject;

// A copy of data/ as the installation root, and the user folders beside it.
class SampleBeanData : public ::testing::Test {
protected:
    SampleBeanData() {
        test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", m_folder.File("Install"));
        m_model =
            StartModel({{m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")}});
    }

    [[nodiscard]] std::string Installed(std::string_view rel) const {
        return m_folder.File("Install/" + std::string(rel));
    }

    // The Davez CPU at 16 MHz in high speed mode "Main clock frequency / 1", with avr-gcc: the
    // chip has two languages, so a new CPU bean chooses neither by itself.
    static TCpu* AddDavez(TProjectStd& project) {
        auto* cpu =
            dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
        if (cpu == nullptr) {
            return nullptr;
        }
        cpu->SetDestLanguage("ANSI C");
        cpu->SetDestCompiler("AVR GCC");
        return cpu;
    }

    // The items of a project's beans that show an error, as "bean.symbol: message", so a failed
    // check names the setting at fault.
    [[nodiscard]] static std::vector<std::string> ItemErrors(const TProjectStd& project) {
        std::vector<std::string> found;
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            const auto* const bean = dynamic_cast<const TBean*>(project.GetBean(i));
            if (bean == nullptr) {
                continue;
            }
            for (const TInspList* list :
                 {bean->PropertyList(), bean->MethodList(), bean->EventList()}) {
                std::vector<TInspItem*> items;
                if (list != nullptr) {
                    list->CollectItems(items, false);
                }
                for (const TInspItem* item : items) {
                    if (item->hasError()) {
                        found.push_back(bean->GetName() + "." + item->symbol() + ": " +
                                        item->errorText());
                    }
                }
            }
        }
        return found;
    }

    test::TTestFolder m_folder;
    std::unique_ptr<TModelServices> m_model;
};

TEST_F(SampleBeanData, TheCompilerDescriptionReadsAsTheGeneratorNeedsIt) {
    EXPECT_TRUE(m_model->StartProblems().empty());
    const TCompilerDesc* gcc = m_model->CompilerDescriptions().FindByName("AvrGcc");
    ASSERT_NE(gcc, nullptr);
    EXPECT_EQ(gcc->Description, "AVR GCC");
    // The language is the configuration's Define, so the chip's C projects find the compiler.
    const auto& languages = Environment().LanguageDescs;
    EXPECT_TRUE(std::any_of(languages.begin(), languages.end(),
                            [&](const TLanguageDesc& l) { return l.Define == gcc->Language; }));
    EXPECT_EQ(gcc->Language, "ANSIC");
    EXPECT_EQ(gcc->TargetFamily, (std::vector<std::string>{"AVR"}));
    EXPECT_EQ(gcc->Ext(TModuleKind::Code), "c");
    EXPECT_EQ(gcc->Ext(TModuleKind::Header), "h");
    EXPECT_EQ(gcc->Ext(TModuleKind::Asembl), "S"); // kept: it differs from the code extension
    EXPECT_EQ(gcc->Ext(TModuleKind::Maker), "mak");
    EXPECT_FALSE(gcc->SupportsSmartBeanCodeGen);
    EXPECT_EQ(gcc->ModuleSeparator, "_");
    EXPECT_EQ(gcc->HexHighPrefix, "0x");
    EXPECT_EQ(gcc->MaxOutputLineLen, 120);
    EXPECT_NE(std::find(gcc->KeyWord.begin(), gcc->KeyWord.end(), "volatile"), gcc->KeyWord.end());

    // The CPU bean loads the compiler's items: the support switch shows, the makefile options
    // take their defaults from the global type file.
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Cc.ks"));
    TCpu* const cpu = AddDavez(project);
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->CompilerName(), "AVR GCC");
    // The project takes the compiler chosen for its new CPU at once, without a reload.
    EXPECT_EQ(project.Status().Compiler, gcc);
    ASSERT_NE(cpu->CompilerProperties(), nullptr);
    TInspItem* const support = cpu->CompilerProperties()->FindItemBySymbol("C_KSCompilerSupport");
    ASSERT_NE(support, nullptr);
    EXPECT_TRUE(support->getVisible());
    TInspItem* const optimize = cpu->CompilerProperties()->FindItemBySymbol("AvrOptimize");
    ASSERT_NE(optimize, nullptr);
    EXPECT_EQ(optimize->getText(), "-Os");
    EXPECT_NE(cpu->CompilerProperties()->FindItemBySymbol("AvrExtraCFlags"), nullptr);
    // Templates reach them through the CPU bean, as the makefile of the main module does.
    TLines script = {"[%get(@_CPU_@AvrOptimize,Text)]"};
    TTextLines output;
    TMacroProcParam param;
    param.sourceName = "Probe.src";
    param.sourceLines = &script;
    param.destination = &output;
    project.Status().MacroProcessor->ProcessDriverFile(param);
    EXPECT_EQ(output, (TTextLines{"[-Os]"}));
    EXPECT_TRUE(project.RecheckAll());
    EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
    project.SetModifiedFlag(false);
}

// Every bean description of the tree, with its type files and its items made by class name,
// loads on one project for the sample chip without an error or a warning entry.
TEST_F(SampleBeanData, EveryBeanOfTheTreeLoadsWithoutAComplaint) {
    std::vector<std::string> types;
    for (const TDirEntry& entry : ListDirectory(Installed("Beans"))) {
        if (entry.isDirectory &&
            FileExists(Installed("Beans/" + entry.name + "/" + entry.name + ".bean"))) {
            types.push_back(entry.name);
        }
    }
    for (const std::string& type : SampleBeans) {
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
        const int index =
            Catalogue().InstalledBeans ? FindCatalogueEntry(*Catalogue().InstalledBeans, type) : -1;
        EXPECT_GE(index, 0) << type << " is not in the catalogue";
    }
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Lint.ks"));
    ASSERT_NE(AddDavez(project), nullptr);
    const TBean* external = nullptr;
    for (const std::string& type : types) {
        TComp* const bean = project.AddBean(type, "", true, false, false);
        EXPECT_NE(bean, nullptr) << type;
        if (type == "ExternalInterrupt") {
            external = dynamic_cast<const TBean*>(bean);
        }
    }
    EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
    EXPECT_EQ(ItemErrors(project), std::vector<std::string>{});

    // The links of a description's "Links" section reach their items.
    ASSERT_NE(external, nullptr);
    TLines links;
    external->PropertyList()->FindItemBySymbol("Intr")->saveLinks(links);
    EXPECT_EQ(links,
              (TLines{"EnblLink=NULL", "FthrLink=NULL", "PrphLink=Pin", "PrioLink=IntPrio"}));
    project.SetModifiedFlag(false);
}

// The sample project file with its timer's section many times over, as a generated or damaged
// file may hold it: 500 copies under the timer's own name, or 1,000 each under a name of its
// own. Every copy loads under the name its section gives and is reported in error (they share
// the chip's one timer, and the copies their name), the project checks, and its save reloads to
// the same beans. Before, loading 500 copies took minutes, checking every bean of a name again
// at each copy; this test then outlived CTest's time limit.
TEST_F(SampleBeanData, AThousandCopiesOfABeanLoadCheckAndSave) {
    const std::string sample = ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks"));
    const std::size_t start = sample.find("[PeriodicTimer:PTmr1]");
    const std::size_t end = sample.find("[SerialPort:Ser1]");
    ASSERT_LT(start, end);
    const std::string section = sample.substr(start, end - start);
    struct TRow {
        const char* name;
        int copies;
        bool ownNames;
    };
    for (const TRow& row : {TRow{"one_name", 500, false}, TRow{"own_names", 1000, true}}) {
        SCOPED_TRACE(row.name);
        std::string text = sample;
        std::string more;
        for (int i = 1; i < row.copies; ++i) {
            std::string copy = section;
            for (std::size_t at = copy.find("PTmr1"); row.ownNames && at != std::string::npos;
                 at = copy.find("PTmr1", at)) {
                copy.replace(at, 5, "PT" + std::to_string(i + 1));
            }
            more += copy;
        }
        text.insert(end, more);
        const std::string file = m_folder.File(std::string("Copies/") + row.name + ".ks");
        m_folder.Write(std::string("Copies/") + row.name + ".ks", text);
        std::vector<std::string> names;
        for (int pass = 0; pass < 2; ++pass) {
            TProjectStd project;
            const TCurrentProject current(project);
            TTemplateInfo info;
            project.Load(file, info, 0);
            ASSERT_EQ(project.GetBeanCount(), row.copies + 1);
            std::vector<std::string> loaded;
            int inError = 0;
            // Each copy of one name was checked once the read had them all: each says so.
            int nameShared = 0;
            for (int i = 0; i < project.GetBeanCount(); ++i) {
                const auto* const bean = dynamic_cast<const TBean*>(project.GetBean(i));
                ASSERT_NE(bean, nullptr);
                loaded.push_back(bean->GetDeviceName());
                inError += bean->GetTypeName() == "PeriodicTimer" && bean->HasItemErrors() ? 1 : 0;
                for (int k = 0; k < bean->PropertyList()->GetCount(); ++k) {
                    const auto* const name =
                        dynamic_cast<const TCompNameItem*>(bean->PropertyList()->GetItem(k));
                    nameShared +=
                        name != nullptr &&
                        name->errorText() == "Bean name is duplicated with another module";
                }
            }
            EXPECT_EQ(nameShared, row.ownNames ? 0 : row.copies);
            EXPECT_EQ(loaded.front(), "PTmr1");
            EXPECT_EQ(loaded[static_cast<std::size_t>(row.copies) - 1],
                      row.ownNames ? "PT" + std::to_string(row.copies) : "PTmr1");
            EXPECT_EQ(inError, row.copies);
            if (pass == 0) {
                names = loaded;
                (void)project.RecheckAll();
                project.SetModifiedFlag(true);
                ASSERT_TRUE(project.Save(false, false));
                // The save joins the text a section at a time: the file holds the whole text.
                TLines whole;
                project.WriteProjectText(whole, nullptr);
                EXPECT_EQ(ReadFileBytes(file), JoinLines(whole));
            } else {
                EXPECT_EQ(loaded, names);
            }
            project.SetModifiedFlag(false);
        }
    }
}

// The sample project whose CPU bean is named by a value line of 16 MB: the name fails its own
// check and is not run through the main module's templates (before, the run expanded it for a
// minute and reported the macro processor's replacement limit), and no Errors-window entry
// carries more than a few hundred bytes of it.
// A value line of a megabyte is checked without being run through the templates whole; one
// past the project file's bound of a line is refused at the load, naming the file and line.
TEST_F(SampleBeanData, AValueLineOfMegabytesIsNotRunThroughTheTemplates) {
    const std::string sample = ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks"));
    const std::size_t at = sample.find("\nValue=Cpu\n");
    ASSERT_NE(at, std::string::npos);
    for (const std::size_t length : {std::size_t{1'000'000}, std::size_t{16} << 20}) {
        SCOPED_TRACE(length);
        std::string text = sample;
        text.insert(at + 10, std::string(length, 'A'));
        m_folder.Write("Long/Long.ks", text);
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        if (length > std::size_t{1} << 20) {
            try {
                project.Load(m_folder.File("Long/Long.ks"), info, 0);
                ADD_FAILURE() << "the load took the line";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), m_folder.File("Long/Long.ks") +
                                                     "(36): the line is longer than 1048576 bytes");
            }
            continue;
        }
        project.Load(m_folder.File("Long/Long.ks"), info, 0);
        (void)project.RecheckAll();
        const std::vector<std::string> complaints = Complaints(project.Status());
        EXPECT_FALSE(complaints.empty());
        for (const std::string& complaint : complaints) {
            EXPECT_LT(complaint.size(), 1100U);
            EXPECT_EQ(complaint.find("macro replace"), std::string::npos) << complaint;
        }
        project.SetModifiedFlag(false);
    }
}

TEST_F(SampleBeanData, EachSampleBeanChecksCleanAndReloadsToTheSameText) {
    for (const std::string& type : SampleBeans) {
        SCOPED_TRACE(type);
        const std::string file = m_folder.File(type + "Project.ks");
        TLines written;
        {
            TProjectStd project;
            const TCurrentProject current(project);
            project.SetFileName(file);
            ASSERT_NE(AddDavez(project), nullptr);
            TComp* const bean = project.AddBean(type, "", true, false, false);
            ASSERT_NE(bean, nullptr);
            EXPECT_TRUE(project.RecheckAll());
            EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
            EXPECT_EQ(ItemErrors(project), std::vector<std::string>{});
            // Adding a bean does not make the program module of its event module; a load or a
            // change of the bean's events does. Made here, so the saved text is the whole one.
            project.SyncEventModules();
            ASSERT_TRUE(project.Save(false, false));
            project.WriteProjectText(written, nullptr);
        }
        TProjectStd reopened;
        const TCurrentProject current(reopened);
        TTemplateInfo info;
        reopened.Load(file, info, 0);
        EXPECT_TRUE(reopened.SkippedSections().empty());
        TLines again;
        reopened.WriteProjectText(again, nullptr);
        EXPECT_EQ(again.size(), written.size());
        for (std::size_t i = 0; i < std::min(again.size(), written.size()); ++i) {
            if (again[i] != written[i]) {
                ADD_FAILURE() << "line " << i + 1 << " reloads as \"" << again[i]
                              << "\", saved as \"" << written[i] << "\"";
                break;
            }
        }
        EXPECT_EQ(Complaints(reopened.Status()), std::vector<std::string>{});
        EXPECT_EQ(ItemErrors(reopened), std::vector<std::string>{});
        reopened.SetModifiedFlag(false);
    }
}

// The beans of the sample project (the CPU, the timer, the serial channel) have their help page,
// a page for each of their item lists, and on it an anchor for each property and each method and
// event, where F1 on the row opens the page (an event's own fields share one anchor).
TEST_F(SampleBeanData, TheSampleProjectsBeansHaveTheirHelpPages) {
    TProjectStd project;
    const TCurrentProject current(project);
    std::vector<const TBean*> beans{AddDavez(project)};
    ASSERT_NE(beans.front(), nullptr);
    for (const char* type : {"PeriodicTimer", "SerialPort"}) {
        beans.push_back(dynamic_cast<const TBean*>(project.AddBean(type, "", true, false, false)));
        ASSERT_NE(beans.back(), nullptr) << type;
    }
    for (const TBean* bean : beans) {
        SCOPED_TRACE(bean->GetTypeName());
        EXPECT_TRUE(bean->HelpPage("").has_value());
        const std::pair<const char*, const TInspList*> sections[] = {
            {"Properties", bean->PropertyList()},
            {"Methods", bean->MethodList()},
            {"Events", bean->EventList()}};
        for (const auto& [section, list] : sections) {
            std::vector<TInspItem*> items;
            if (list != nullptr && list == bean->PropertyList()) {
                list->CollectItems(items, true);
            }
            for (int at = 0;
                 list != nullptr && list != bean->PropertyList() && at < list->GetCount(); ++at) {
                items.push_back(list->GetItem(at));
            }
            if (items.empty()) {
                continue;
            }
            const std::optional<std::string> page = bean->HelpPage(section);
            if (!page) {
                ADD_FAILURE() << "no page of its " << section;
                continue;
            }
            std::string file = Installed(*page + ".html");
            std::replace(file.begin(), file.end(), '\\', '/');
            const std::string text = ReadFileBytes(file);
            for (const TInspItem* item : items) {
                EXPECT_NE(text.find("id=\"" + item->symbol() + "\""), std::string::npos)
                    << section << ": " << item->symbol();
            }
        }
    }
}

// The timer and the serial channel of the sample project take their devices and solve 1 ms and
// 9600 baud on the chip at 16 MHz.
TEST_F(SampleBeanData, TheTimerAndTheSerialChannelSolveTheirTimings) {
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Solved.ks"));
    ASSERT_NE(AddDavez(project), nullptr);
    auto* const timer =
        dynamic_cast<TBean*>(project.AddBean("PeriodicTimer", "", true, false, false));
    auto* const serial =
        dynamic_cast<TBean*>(project.AddBean("SerialPort", "", true, false, false));
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(serial, nullptr);
    EXPECT_TRUE(project.RecheckAll());
    const auto text = [](TBean* bean, std::string_view symbol) {
        const TInspItem* const item = bean->PropertyList()->FindItemBySymbol(symbol);
        return item != nullptr ? item->getText() : std::string("(none)");
    };
    EXPECT_EQ(text(timer, "Counter"), "TC0");
    EXPECT_EQ(text(timer, "Compare"), "TC0_OCA");
    EXPECT_EQ(text(timer, "Intr"), "TIMER0_COMPA_vect");
    EXPECT_EQ(text(serial, "Channel"), "USART0");
    EXPECT_EQ(text(serial, "RxD"), "PD0");
    EXPECT_EQ(text(serial, "TxD"), "PD1");
    TMacroProcessor& mp = *project.Status().MacroProcessor;
    // As a generation run ends: the bean's symbol lists are detached before the tables are
    // reset, so its cached symbols stay whole for the next run.
    const auto symbol = [&mp](TBean* bean, std::string_view name) {
        mp.ClearCurrentLists();
        mp.ResetTables();
        bean->DefineSymbols(true);
        std::string value(name);
        return mp.GetSymbolValue(value) ? value : std::string("(undefined)");
    };
    // A list per speed mode: high, low, slow; only the high mode is active.
    EXPECT_EQ(symbol(timer, "PeriodInitPrescaler"), "\x01"
                                                    "64\x03undef\x03undef\x02");
    // A compare channel of kind 2 (a period on a "TIMER" device): 1 ms is 16000 ticks, prescaler
    // 64 and 250 counts of the 8-bit counter.
    EXPECT_EQ(symbol(timer, "PeriodInitPeriod_ticks"), "\x01"
                                                       "16000\x03undef\x03undef\x02");
    EXPECT_EQ(symbol(timer, "PeriodCompareValue"), "\x01"
                                                   "250\x03undef\x03undef\x02");
    EXPECT_EQ(symbol(timer, "PeriodCompareValue_Same"), "yes");
    // 9600 baud: the channel divider 104 times the asynchronous divisor 16.
    EXPECT_EQ(symbol(serial, "BaudBaudRate"), "9615");
    EXPECT_EQ(symbol(serial, "BaudBaudRateE_ticks"), "\x01"
                                                     "1664\x03undef\x03undef\x02");
    EXPECT_EQ(symbol(serial, "BaudInitPrescaler"), "\x01"
                                                   "104\x03undef\x03undef\x02");
    EXPECT_EQ(ItemErrors(project), std::vector<std::string>{});
    project.SetModifiedFlag(false);
}

// The chip's defaults and its usual settings pass: a pin without a pull resistor (the pins have
// a pull-up only, off by their port bit), and TC0 clearing on its compare channel for 256
// counts, the longest period of the 8-bit counter (16.384 ms at 16 MHz / 1024).
TEST_F(SampleBeanData, APinWithoutPullAndTheLongestTimerPeriodPass) {
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Limits.ks"));
    ASSERT_NE(AddDavez(project), nullptr);
    auto* const pin = dynamic_cast<TBean*>(project.AddBean("DigitalPin", "", true, false, false));
    auto* const timer =
        dynamic_cast<TBean*>(project.AddBean("PeriodicTimer", "", true, false, false));
    ASSERT_NE(pin, nullptr);
    ASSERT_NE(timer, nullptr);
    TInspItem* const bit = pin->PropertyList()->FindItemBySymbol("Bit");
    TInspItem* const pull = pin->PropertyList()->FindItemBySymbol("Pull");
    TInspItem* const period = timer->PropertyList()->FindItemBySymbol("Period");
    ASSERT_NE(bit, nullptr);
    ASSERT_NE(pull, nullptr);
    ASSERT_NE(period, nullptr);
    bit->setText("PB5");
    EXPECT_EQ(pull->getText(), "no pull resistor");
    period->setText("16.384 ms");
    EXPECT_TRUE(project.RecheckAll());
    EXPECT_EQ(ItemErrors(project), std::vector<std::string>{});
    EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
    TMacroProcessor& mp = *project.Status().MacroProcessor;
    const auto symbol = [&mp](TBean* bean, std::string_view name) {
        mp.ClearCurrentLists();
        mp.ResetTables();
        bean->DefineSymbols(true);
        std::string value(name);
        return mp.GetSymbolValue(value) ? value : std::string("(undefined)");
    };
    EXPECT_EQ(symbol(timer, "PeriodInitPrescaler"), "\x01"
                                                    "1024\x03undef\x03undef\x02");
    // 256 counts, masked with the 8-bit counter as the register takes them.
    EXPECT_EQ(symbol(timer, "PeriodCompareValue"), "\x01"
                                                   "0\x03undef\x03undef\x02");
    // A pull-up the pin has is still offered.
    pull->setText("pull up");
    EXPECT_TRUE(project.RecheckAll());
    EXPECT_EQ(ItemErrors(project), std::vector<std::string>{});
    project.SetModifiedFlag(false);
}

TEST_F(SampleBeanData, ASecondWatchdogIsQuestionedAndReported) {
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Dogs.ks"));
    ASSERT_NE(AddDavez(project), nullptr);
    test::TRecordingResponder responder(ModalYes);
    ASSERT_NE(project.AddBean("WatchdogReset", "", true, false, false), nullptr);
    EXPECT_TRUE(responder.texts.empty());
    ASSERT_NE(project.AddBean("WatchdogReset", "", true, false, false), nullptr);
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Only one instance of bean WatchdogReset is supported in "
                                        "the project. \rDo you realy want to add new instance?"}));
    (void)project.RecheckAll();
    const std::vector<std::string> complaints = Complaints(project.Status());
    EXPECT_TRUE(std::any_of(complaints.begin(), complaints.end(), [](const std::string& text) {
        return text.find("Only one instance of bean WatchdogReset is supported in the project.") !=
               std::string::npos;
    })) << ::testing::PrintToString(complaints);
    project.SetModifiedFlag(false);
}

} // namespace
} // namespace ds
