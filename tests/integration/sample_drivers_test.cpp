// The drivers of the shipped data tree, run by the program's generation driver for the sample
// chip: every bean's driver, the CPU's, the main and the event templates expand without an error,
// the generated TimerUart sources equal their reviewed listing, and avr-gcc builds them (and a
// project of all six beans) without a warning. The shipped sample project and the chip's
// allocation list are the ones the model remakes.

#include "codegen/model_services.h"

#include "cpu/cpu_bean.h"
#include "cpu/i_update_run_shell.h"
#include "cpu/update_run.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/repeat_caches.h"
#include "project/bean.h"
#include "project/i_bean_project.h"
#include "project/i_generation_driver.h"
#include "project/project_std.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "shell/tool_gen_services.h"

#include "support/current_project.h"
#include "support/error_entries.h"
#include "support/line_of.h"
#include "support/recording_responder.h"
#include "support/recording_source_editor.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TCurrentProject;

// Generated files by name ("Cpu.c"), each with its lines.
using TGenerated = std::map<std::string, TTextLines>;

using test::Complaints;
using test::FirstDifference;
using test::ReadLines;

// The listing of generated files: each file under a line "==== NAME".
TTextLines Listing(const TGenerated& files) {
    TTextLines lines;
    for (const auto& [file, text] : files) {
        lines.push_back("==== " + file);
        lines.insert(lines.end(), text.begin(), text.end());
    }
    return lines;
}

// Runs a command line; answers its exit status and its output (standard error included).
int RunCommand(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        output += buffer.data();
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The text size of a built program as avr-size reports it (Berkeley format), -1 when unread.
long TextSize(const std::string& report) {
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        long text = -1;
        if (fields >> text) {
            return text;
        }
    }
    return -1;
}

// A copy of data/ as the installation root, and the user folders beside it.
class SampleDrivers : public ::testing::Test {
protected:
    SampleDrivers() {
        test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", m_folder.File("Install"));
        // As the programs start it: the makefile names the shipped compiler tool's folder.
        m_model =
            StartModel({{m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")},
                        {},
                        &ProgramCpuGenServices()});
    }

    [[nodiscard]] std::string Installed(std::string_view rel) const {
        return m_folder.File("Install/" + std::string(rel));
    }

    // A copy of the shipped sample project in a folder of its own; its project file.
    [[nodiscard]] std::string SampleCopy(std::string_view folder) const {
        const std::string dir = m_folder.File(std::string(folder)) + "/";
        MakeDirectories(dir);
        WriteFileAtomic(dir + "TimerUart.ks",
                        ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks")));
        return dir + "TimerUart.ks";
    }

    // What `generate` gives, without the repeat caches, for a copy of the project file loaded
    // in a folder of its own: every template run made whole.
    template <class TGenerate>
    auto GenerateWholeCopy(const std::string& file, const std::string& folder,
                           const TGenerate& generate) {
        const std::string whole = m_folder.File(folder) + "/";
        MakeDirectories(whole);
        WriteFileAtomic(whole + "TimerUart.ks", ReadFileBytes(file));
        TProjectStd other;
        const TCurrentProject otherCurrent(other);
        TTemplateInfo otherInfo;
        other.Load(whole + "TimerUart.ks", otherInfo, 0);
        const TRepeatCachesOff off;
        auto result = generate(other, whole);
        other.SetModifiedFlag(false);
        return result;
    }

    // Sets an item of a bean's list by its text; false when the bean has no such item.
    static bool SetItem(TComp* comp, std::string_view symbol, std::string_view text,
                        bool event = false) {
        auto* const bean = dynamic_cast<TBean*>(comp);
        TInspList* const list =
            bean == nullptr ? nullptr : (event ? bean->EventList() : bean->PropertyList());
        TInspItem* const item = list != nullptr ? list->FindItemBySymbol(symbol) : nullptr;
        if (item == nullptr) {
            return false;
        }
        item->setText(std::string(text));
        return true;
    }

    // The sample project made through the model as a user makes it: the Davez CPU (16 MHz, high
    // speed mode "Main clock frequency / 1", ANSI C with avr-gcc), a timer PTmr1 of 1 ms and a
    // serial port Ser1 of 9600 baud with all their events; with allSix also a pin of PB5 as
    // output, the A/D channel ADC0 with 10 bits, PD2 interrupting on the falling edge and the
    // watchdog after 1024 ms. The project is saved as folder/name/name.ks, whose name is
    // answered.
    std::string MakeProject(std::string_view name, std::string_view variant, bool allSix) {
        const std::string dir = m_folder.File(std::string(name));
        MakeDirectories(dir);
        const std::string file = dir + "/" + std::string(name) + ".ks";
        TProjectStd project;
        const TCurrentProject current(project);
        project.SetFileName(file);
        auto* cpu = dynamic_cast<TCpu*>(project.AddBean("Davez", variant, false, false, false));
        EXPECT_NE(cpu, nullptr);
        if (cpu == nullptr) {
            return file;
        }
        cpu->SetDestLanguage("ANSI C");
        cpu->SetDestCompiler("AVR GCC");
        if (!allSix) {
            cpu->SetDestDebugger("simavr AVR simulator");
        }
        TComp* const timer = project.AddBean("PeriodicTimer", "", true, false, false);
        EXPECT_TRUE(SetItem(timer, "Period", "1 ms"));
        TComp* const serial = project.AddBean("SerialPort", "", true, false, false);
        EXPECT_TRUE(SetItem(serial, "Baud", "9600 baud"));
        for (const char* event : {"OnRxChar", "OnTxEmpty", "OnError"}) {
            EXPECT_TRUE(SetItem(serial, event, "yes", true)) << event;
        }
        if (allSix) {
            TComp* const pin = project.AddBean("DigitalPin", "", true, false, false);
            EXPECT_TRUE(SetItem(pin, "Bit", "PB5"));
            EXPECT_TRUE(SetItem(pin, "Direction", "output"));
            TComp* const ad = project.AddBean("AnalogInput", "", true, false, false);
            EXPECT_TRUE(SetItem(ad, "Channel", "PC0"));
            EXPECT_TRUE(SetItem(ad, "Resolution", "10 bits"));
            TComp* const ext = project.AddBean("ExternalInterrupt", "", true, false, false);
            EXPECT_TRUE(SetItem(ext, "Pin", "PD2"));
            EXPECT_TRUE(SetItem(ext, "Edge", "falling edge"));
            // Its handler runs with interrupts enabled: the routine does not block them.
            auto* const extBean = dynamic_cast<TBean*>(ext);
            TInspItem* const event =
                extBean != nullptr ? extBean->EventList()->FindBySymbol("OnInterrupt") : nullptr;
            TInspItem* const priority = event != nullptr && event->childList() != nullptr
                                            ? event->childList()->FindBySymbol("Priority")
                                            : nullptr;
            EXPECT_NE(priority, nullptr);
            if (priority != nullptr) {
                priority->setText("interrupts enabled");
            }
            TComp* const dog = project.AddBean("WatchdogReset", "", true, false, false);
            EXPECT_TRUE(SetItem(dog, "Timeout", "1024 ms"));
            // Two more timers take the other counters: TC2 has a clock select of its own, TC1
            // counts 16 bits.
            TComp* const second = project.AddBean("PeriodicTimer", "", true, false, false);
            EXPECT_TRUE(SetItem(second, "Period", "1 ms"));
            TComp* const third = project.AddBean("PeriodicTimer", "", true, false, false);
            EXPECT_TRUE(SetItem(third, "Period", "100 ms"));
        }
        EXPECT_TRUE(project.RecheckAll());
        EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
        project.SyncEventModules();
        EXPECT_TRUE(project.Save(false, false));
        return file;
    }

    test::TTestFolder m_folder;
    std::unique_ptr<TModelServices> m_model;
};

// The shipped sample project is the one the model makes.
TEST_F(SampleDrivers, TheShippedSampleProjectIsTheOneTheModelMakes) {
    const std::string made = MakeProject("TimerUart", "ATmega328P", false);
    const TTextLines shipped = ReadLines(Installed("Projects/TimerUart/TimerUart.ks"));
    ASSERT_FALSE(shipped.empty());
    EXPECT_EQ(FirstDifference(ReadLines(made), shipped), "");
}

// The loaded sample takes the language its CPU bean names from the configuration, so a check of
// one of its beans can test-run the bean's driver.
TEST_F(SampleDrivers, TheLoadedSampleTakesItsCpusLanguage) {
    TProjectStd project;
    const TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(SampleCopy("Language"), info, 0);
    ASSERT_TRUE(project.Status().Language.has_value());
    EXPECT_EQ(project.Status().Language->Define, "ANSIC");
    ASSERT_GT(project.GetBeanCount(), 0);
    auto* const bean = dynamic_cast<TBean*>(project.GetBean(0));
    ASSERT_NE(bean, nullptr);
    EXPECT_TRUE(bean->CanEvaluate());
}

// The program's generation driver, end to end: it writes the sample project's sources, equal to
// the reviewed ones, and those of the all-six project for both variants; each makefile builds
// its program with avr-gcc without a warning.
TEST_F(SampleDrivers, TheGenerationDriverWritesProjectsThatMakeBuilds) {
    std::string output;
    ASSERT_EQ(RunCommand("for t in make avr-gcc avr-objcopy avr-size; do command -v $t >/dev/null "
                         "|| { echo missing $t; exit 1; }; done",
                         output),
              0)
        << "make and the AVR tools (gcc-avr, binutils-avr) must be installed: " << output;
    MakeDirectories(m_folder.File("Shipped"));
    const std::string shipped = m_folder.File("Shipped/TimerUart.ks");
    {
        std::ofstream out(shipped, std::ios::binary);
        out << ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks"));
    }
    struct TCase {
        std::string file;
        std::string mcu;
        long flash;
    };
    for (const TCase& c :
         {TCase{shipped, "atmega328p", 32768},
          TCase{MakeProject("AllSix", "ATmega328P", true), "atmega328p", 32768},
          TCase{MakeProject("AllSix168", "ATmega168P", true), "atmega168p", 16384}}) {
        SCOPED_TRACE(c.file);
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(c.file, info, 0);
        IGenerationDriver& driver = GenerationDriver();
        ASSERT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        EXPECT_FALSE(project.LastGenerationFailed());
        EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
        const std::string name = project.Status().ProjectName;
        const std::string code = project.Status().EventsDirAbs;
        if (name == "TimerUart") {
            TGenerated files;
            for (const char* file : {"Cpu.c", "Cpu.h", "Events.c", "Events.h", "PTmr1.c", "PTmr1.h",
                                     "Ser1.c", "Ser1.h", "TimerUart.c"}) {
                files[file] = ReadLines(code + file);
            }
            files["TimerUart.mak"] = ReadLines(project.Status().BinaryDirAbs + "TimerUart.mak");
            const std::string listing =
                std::string(DS_FIXTURES_DIR) + "/integration/TimerUart.listing";
            EXPECT_EQ(FirstDifference(Listing(files), ReadLines(listing)), "");
        } else {
            const TTextLines ext = ReadLines(code + "ExtInt1.c");
            EXPECT_NE(std::find(ext.begin(), ext.end(), "ISR(INT0_vect, ISR_NOBLOCK)"), ext.end());
        }
        const TTextLines mak = ReadLines(project.Status().BinaryDirAbs + name + ".mak");
        EXPECT_NE(std::find(mak.begin(), mak.end(), "MCU=" + c.mcu), mak.end());
        const int status = RunCommand(
            "cd '" + project.Status().BinaryDirAbs + "' && make -f " + name + ".mak", output);
        ASSERT_EQ(status, 0) << output;
        EXPECT_EQ(output.find("warning"), std::string::npos) << output;
        ASSERT_EQ(RunCommand("cd '" + code + "' && avr-size " + name + ".elf", output), 0);
        const long text = TextSize(output);
        EXPECT_GT(text, 0) << output;
        EXPECT_LT(text, c.flash) << output;
        project.SetModifiedFlag(false);
    }
}

// A bean whose description says it has no module of its own: its driver writes none, and the
// main module and the makefile, which take every entry of "ModuleList", leave it out, so the
// project still builds.
TEST_F(SampleDrivers, ABeanWithoutAModuleOfItsOwnIsLeftOutOfTheModuleList) {
    std::string output;
    ASSERT_EQ(RunCommand("command -v make && command -v avr-gcc", output), 0)
        << "make and avr-gcc must be installed: " << output;
    std::string lamp = ReadFileBytes(Installed("Beans/NoticeLamp/NoticeLamp.bean"));
    const std::string category = "Category=Notices\n";
    lamp.insert(lamp.find(category) + category.size(), "NotGenerateBeanModule=yes\n");
    WriteFileAtomic(Installed("Beans/NoticeLamp/NoticeLamp.bean"), lamp);
    WriteFileAtomic(Installed("Drivers/NoticeLamp.src"), "%- No module of its own.\n");
    const std::string dir = m_folder.File("Quiet Lamp");
    MakeDirectories(dir);
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(dir + "/Quiet.ks");
    auto* cpu = dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
    ASSERT_NE(cpu, nullptr);
    cpu->SetDestLanguage("ANSI C");
    cpu->SetDestCompiler("AVR GCC");
    TComp* const timer = project.AddBean("PeriodicTimer", "", true, false, false);
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(project.AddBean("NoticeLamp", "", true, false, false), nullptr);
    project.SyncEventModules();
    ASSERT_TRUE(project.Save(false, false));

    IGenerationDriver& driver = GenerationDriver();
    ASSERT_TRUE(driver.prepareGeneration(project));
    driver.generateCode(project);
    EXPECT_FALSE(project.LastGenerationFailed());
    EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
    const std::string code = project.Status().EventsDirAbs;
    const TTextLines main = ReadLines(code + "Quiet.c");
    EXPECT_NE(std::find(main.begin(), main.end(), "#include \"" + timer->GetDeviceName() + ".h\""),
              main.end());
    EXPECT_FALSE(FileExists(code + "Lamp1.h"));
    EXPECT_EQ(std::find(main.begin(), main.end(), "#include \"Lamp1.h\""), main.end());
    const TTextLines info = ReadLines(project.GenerationInfoFileName());
    auto line = std::find_if(info.begin(), info.end(), [](const std::string& text) {
        return text.rfind("GenAllModules=", 0) == 0;
    });
    ASSERT_NE(line, info.end());
    TTextLines allModules;
    while (++line != info.end() && line->rfind("Line=", 0) == 0) {
        allModules.push_back(line->substr(5));
    }
    EXPECT_EQ(std::find(allModules.begin(), allModules.end(), "Lamp1"), allModules.end());
    EXPECT_NE(std::find(allModules.begin(), allModules.end(), timer->GetDeviceName()),
              allModules.end());
    // Its missing module does not make the generated code read as out of date.
    EXPECT_FALSE(project.LoadGenerationInfo());
    const int status =
        RunCommand("cd '" + project.Status().BinaryDirAbs + "' && make -f Quiet.mak", output);
    EXPECT_EQ(status, 0) << output;
    project.SetModifiedFlag(false);
}

// The sample project for a variant the database lacks, named in its CPU item and model state,
// opens with the variant the database has in its place and an error of the CPU bean naming the
// missing one, which stays until a variant is chosen.
TEST_F(SampleDrivers, AVariantMissingFromTheDatabaseIsTheCpusErrorUntilOneIsChosen) {
    std::string text = ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks"));
    int replaced = 0;
    for (std::size_t at = text.find("ATmega328P"); at != std::string::npos;
         at = text.find("ATmega328P", at)) {
        text.replace(at, 10, "ATmega2560");
        ++replaced;
    }
    ASSERT_EQ(replaced, 2); // the CPU item and the model state
    MakeDirectories(m_folder.File("Other Chip"));
    const std::string file = m_folder.File("Other Chip/TimerUart.ks");
    {
        std::ofstream out(file, std::ios::binary);
        out << text;
    }
    TProjectStd project;
    const TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(file, info, 0);
    ICpuBean* const cpu = project.TargetCpu();
    ASSERT_NE(cpu, nullptr);
    EXPECT_EQ(cpu->GetVariantName(), "ATmega328P");
    EXPECT_EQ(cpu->MissingVariant(), "ATmega2560");
    const std::string error = "CPU variant \"ATmega2560\" is not in the CPU database; "
                              "\"ATmega328P\" is used until a variant is chosen";
    const auto reported = [&] {
        const std::vector<std::string> complaints = Complaints(project.Status());
        return std::any_of(complaints.begin(), complaints.end(), [&](const std::string& line) {
            return line.find(error) != std::string::npos;
        });
    };
    EXPECT_FALSE(project.RecheckAll());
    EXPECT_TRUE(reported());

    TInspItem* const variant = cpu->FindItemBySymbol("CPU");
    ASSERT_NE(variant, nullptr);
    variant->setText("ATmega328P");
    EXPECT_EQ(cpu->MissingVariant(), "");
    EXPECT_TRUE(project.RecheckAll());
    EXPECT_FALSE(reported());
    EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
    project.SetModifiedFlag(false);
}

// The longest period of TC0 in the sample: 256 counts of /1024 load the compare register with
// 255, and the program builds.
TEST_F(SampleDrivers, TheLongestTimerPeriodLoadsTheFullCompareRegister) {
    MakeDirectories(m_folder.File("Long"));
    const std::string file = m_folder.File("Long/TimerUart.ks");
    {
        std::ofstream out(file, std::ios::binary);
        out << ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks"));
    }
    TProjectStd project;
    const TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(file, info, 0);
    TBean* timer = nullptr;
    for (int i = 0; i < project.GetBeanCount(); ++i) {
        auto* const bean = dynamic_cast<TBean*>(project.GetBean(i));
        if (bean != nullptr && bean->GetName() == "PTmr1") {
            timer = bean;
        }
    }
    ASSERT_NE(timer, nullptr);
    TInspItem* const period = timer->PropertyList()->FindItemBySymbol("Period");
    ASSERT_NE(period, nullptr);
    period->setText("16.384 ms");
    ASSERT_TRUE(project.RecheckAll());
    IGenerationDriver& driver = GenerationDriver();
    ASSERT_TRUE(driver.prepareGeneration(project));
    driver.generateCode(project);
    EXPECT_FALSE(project.LastGenerationFailed());
    EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
    const TTextLines cpu = ReadLines(project.Status().EventsDirAbs + "Cpu.c");
    for (const char* line : {"  /* PTmr1: TC0 clears on TC0_OCA every 256 x 1024 CPU ticks */",
                             "  setReg8(OCR0A, 255U);", "  setReg8Bits(TCCR0B, 5U << CS00);"}) {
        EXPECT_NE(std::find(cpu.begin(), cpu.end(), line), cpu.end()) << line;
    }
    std::string output;
    EXPECT_EQ(
        RunCommand("cd '" + project.Status().BinaryDirAbs + "' && make -f TimerUart.mak", output),
        0)
        << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    project.SetModifiedFlag(false);
}

// The generated files of a folder tree by path, each with its identity (inode and times) and its
// bytes; the project file and the generation's own records are left out.
struct TGeneratedFile {
    TFileIdentity id;
    std::string bytes;
};
std::map<std::string, TGeneratedFile> GeneratedFiles(const std::string& folder) {
    std::map<std::string, TGeneratedFile> files;
    std::vector<std::string> pending = {""};
    while (!pending.empty()) {
        const std::string rel = pending.back();
        pending.pop_back();
        for (const TDirEntry& entry : ListDirectory(folder + rel)) {
            const std::string name = rel + entry.name;
            if (entry.isDirectory) {
                pending.push_back(name + "/");
                continue;
            }
            const std::string ext = name.substr(name.rfind('.') + 1);
            if (ext == "c" || ext == "h" || ext == "mak") {
                const auto id = FileIdentityOf(folder + name);
                files[name] = {id.value_or(TFileIdentity{}), ReadFileBytes(folder + name)};
            }
        }
    }
    return files;
}

// A second generation with nothing changed rewrites no generated source, header or makefile:
// each keeps its inode and its times. The model's repeat caches (folder listings, read
// templates, the walk of the beans) change nothing: a generation without them writes the same
// bytes into a clean folder.
TEST_F(SampleDrivers, ASecondGenerationRewritesNoFileAndTheCachesChangeNothing) {
    const std::string dir = m_folder.File("Again") + "/";
    MakeDirectories(dir);
    const std::string file = dir + "TimerUart.ks";
    const std::string text = ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks"));
    const auto generate = [&] {
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        // The walk at once is the walk step by step.
        for (const bool active : {false, true}) {
            std::vector<TComp*> steps;
            for (TComp* comp = nullptr;
                 active ? project.NextEnabledBean(comp) : project.NextBean(comp);) {
                steps.push_back(comp);
            }
            EXPECT_EQ(project.BeanWalk(active), steps);
            EXPECT_FALSE(steps.empty());
        }
        IGenerationDriver& driver = GenerationDriver();
        EXPECT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        EXPECT_FALSE(project.LastGenerationFailed());
        EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
        project.SetModifiedFlag(false);
    };
    WriteFileAtomic(file, text);
    generate();
    const auto first = GeneratedFiles(dir);
    ASSERT_GE(first.size(), 10U);
    generate();
    const auto second = GeneratedFiles(dir);
    ASSERT_EQ(second.size(), first.size());
    for (const auto& [name, made] : first) {
        const auto it = second.find(name);
        ASSERT_NE(it, second.end()) << name;
        EXPECT_EQ(it->second.id, made.id) << name << " was written again";
    }

    ASSERT_TRUE(RemoveTree(dir));
    MakeDirectories(dir);
    WriteFileAtomic(file, text);
    {
        const TRepeatCachesOff off;
        generate();
    }
    const auto uncached = GeneratedFiles(dir);
    ASSERT_EQ(uncached.size(), first.size());
    for (const auto& [name, made] : first) {
        const auto it = uncached.find(name);
        ASSERT_NE(it, uncached.end()) << name;
        EXPECT_EQ(it->second.bytes, made.bytes) << name;
    }
}

// Every entry of the Errors window, with its group.
std::vector<std::string> ErrorEntries(const TKS_Sts& sts) {
    std::vector<std::string> found;
    for (const auto& group : sts.ErrorAdapter->List().Groups()) {
        for (const auto& entry : group->entries) {
            found.push_back(group->text + ": " + entry.text);
        }
    }
    return found;
}

// A second generation with nothing changed leaves out the beans' driver runs and takes their
// results from the first: the same files, Errors window entries and generated-line count as
// generations that run every template. A driver edited on disk runs again.
// The project's folder may be named with any character a user's file system takes: a
// generation writes every module (the second one replacing them, with their undo copies) and
// the saved project keeps the change, wherever the folder's name holds "=" or other marks.
TEST_F(SampleDrivers, AGenerationAndASaveWorkInAFolderOfAnyName) {
    struct TRow {
        const char* name;
        const char* folder;
    };
    const TRow rows[] = {
        {"equals_sign", "v=2"},
        {"equals_in_two_folders", "a=b/c=d"},
        {"blanks", "My Projects/Timer Uart"},
        {"hash", "Proj#1"},
        {"percent", "100%/x%20y"},
        {"quotes", "it's \"quoted\""},
        {"non_ascii", "Pr\xC3\xB6jekt \xC3\xA9t\xC3\xA9"},
        {"all_at_once", "=#% '\"\xC3\xA5=.tmp="},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = SampleCopy(row.folder);
        const std::string dir = file.substr(0, file.rfind('/') + 1);
        for (const char* period : {"1 ms", "3 ms"}) {
            TProjectStd project;
            const TCurrentProject current(project);
            TTemplateInfo info;
            project.Load(file, info, 0);
            ASSERT_TRUE(
                SetItem(dynamic_cast<TComp*>(project.FindNodeByName("PTmr1", NodeListMask(4), 0)),
                        "Period", period));
            IGenerationDriver& driver = GenerationDriver();
            ASSERT_TRUE(driver.prepareGeneration(project));
            driver.generateCode(project);
            EXPECT_FALSE(project.LastGenerationFailed());
            EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
            EXPECT_TRUE(project.Save(false, false));
        }
        const auto files = GeneratedFiles(dir);
        for (const char* module : {"CODE/Cpu.c", "CODE/PTmr1.c", "CODE/Ser1.h", "CODE/Events.c",
                                   "CODE/TimerUart.c", "CODE/TimerUart.mak"}) {
            EXPECT_EQ(files.count(module), 1U) << module;
        }
        const TTextLines saved = ReadLines(file);
        EXPECT_NE(std::find_if(saved.begin(), saved.end(),
                               [](const std::string& line) {
                                   return line.find("3 ms") != std::string::npos;
                               }),
                  saved.end());
        // No temporary file is left beside the modules.
        for (const TDirEntry& entry : ListDirectory(dir + "CODE")) {
            EXPECT_NE(entry.name.rfind(".ds-", 0), 0U) << entry.name;
        }
    }
}

// A copy saved into another folder takes the main and the event modules along, not the beans'
// own: opened again it offers a generation, which writes them, while the project it was copied
// from still reads as up to date.
TEST_F(SampleDrivers, ACopySavedWithoutTheBeanModulesIsOutOfDate) {
    const std::string file = SampleCopy("Old");
    const std::string copyFile = m_folder.File("New Place/Copy.ks");
    IGenerationDriver& driver = GenerationDriver();
    {
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        ASSERT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        ASSERT_FALSE(project.LastGenerationFailed());
        ASSERT_TRUE(project.Save(true, false));
        const test::TRecordingResponder yes(ModalYes);
        MakeDirectories(m_folder.File("New Place"));
        ASSERT_TRUE(project.SaveAs(copyFile, false));
    }
    const std::string code = m_folder.File("New Place/CODE/");
    ASSERT_TRUE(FileExists(code + "Copy.c"));
    ASSERT_FALSE(FileExists(code + "Ser1.c"));
    {
        TProjectStd copy;
        const TCurrentProject current(copy);
        TTemplateInfo info;
        copy.Load(copyFile, info, 0);
        EXPECT_TRUE(copy.GetNeedsGeneration());
        ASSERT_TRUE(driver.prepareGeneration(copy));
        driver.generateCode(copy);
        EXPECT_FALSE(copy.LastGenerationFailed());
        for (const char* module : {"Cpu.c", "PTmr1.c", "Ser1.c", "Ser1.h"}) {
            EXPECT_TRUE(FileExists(code + module)) << module;
        }
        // The copy, just generated, reads as up to date as the original does.
        EXPECT_FALSE(copy.GetNeedsGeneration());
        EXPECT_FALSE(copy.LoadGenerationInfo());
        copy.SetModifiedFlag(false);
    }
    TProjectStd original;
    const TCurrentProject current(original);
    TTemplateInfo info;
    original.Load(file, info, 0);
    EXPECT_FALSE(original.GetNeedsGeneration());
    EXPECT_FALSE(original.LoadGenerationInfo());
}

// The editor's file dialogs and bare names start where the project's code goes: in a project
// never generated that is its code folder, after a generation the drivers folder of the last
// generation, also when the generated project is opened again.
TEST_F(SampleDrivers, TheEditorStartsInTheCodeFolderBeforeAndAfterAGeneration) {
    const std::string file = SampleCopy("Editor Start");
    const std::string code = m_folder.File("Editor Start/CODE/");
    test::TRecordingSourceEditor editor;
    {
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        EXPECT_EQ(editor.defaultDirectory, code);
        ASSERT_TRUE(project.prepareGeneration());
        ASSERT_TRUE(project.generateCode());
        EXPECT_EQ(project.Status().GenerationInfo.LastGenDriversDir, code);
        EXPECT_EQ(editor.defaultDirectory, code);
        ASSERT_TRUE(project.Save(true, false));
    }
    editor.defaultDirectory.clear();
    TProjectStd reopened;
    const TCurrentProject current(reopened);
    TTemplateInfo info;
    reopened.Load(file, info, 0);
    EXPECT_EQ(editor.defaultDirectory, code);
}

// Saved under another name in its own folder, the project writes its documents under the new
// name at its next generation and drops the old ones from the project: that generation leaves
// it up to date, as a generation leaves the project it came from.
TEST_F(SampleDrivers, ARenamedProjectIsUpToDateRightAfterItsGeneration) {
    const std::string file = SampleCopy("Renamed");
    const std::string renamed = m_folder.File("Renamed/Other.ks");
    const auto generate = [](TProjectStd& project) {
        IGenerationDriver& driver = GenerationDriver();
        ASSERT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        ASSERT_FALSE(project.LastGenerationFailed());
    };
    const auto oldSignals = [](const TProjectStd& project) {
        return project.FindNodeByName("TimerUart_SIGNALS.txt", NodeListMask(15), 1);
    };
    {
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        generate(project);
        ASSERT_NE(oldSignals(project), nullptr);
        EXPECT_FALSE(project.LoadGenerationInfo());
        ASSERT_TRUE(project.Save(true, false));
        ASSERT_TRUE(project.SaveAs(renamed, false));
    }
    {
        TProjectStd copy;
        const TCurrentProject current(copy);
        TTemplateInfo info;
        copy.Load(renamed, info, 0);
        generate(copy);
        EXPECT_EQ(oldSignals(copy), nullptr);
        EXPECT_NE(copy.FindNodeByName("Other_SIGNALS.txt", NodeListMask(15), 1), nullptr);
        EXPECT_FALSE(copy.GetNeedsGeneration());
        EXPECT_FALSE(copy.LoadGenerationInfo());
        ASSERT_TRUE(copy.Save(true, false));
    }
    TProjectStd reloaded;
    const TCurrentProject current(reloaded);
    TTemplateInfo info;
    reloaded.Load(renamed, info, 0);
    EXPECT_FALSE(reloaded.GetNeedsGeneration());
}

TEST_F(SampleDrivers, ASecondGenerationLeavesOutTheBeanRunsWithTheirResults) {
    const std::string timerDriver = Installed("Drivers/AVR/PeriodicTimer.drv");
    const std::string kept = ReadFileBytes(timerDriver);
    // A message of the driver's own, which a run left out reports all the same.
    WriteFileAtomic(timerDriver, kept + "%warning The timer's driver speaks\n");
    struct TResult {
        std::vector<std::string> entries;
        std::int64_t lines = 0;
        std::map<std::string, std::string> files;
    };
    const auto generate = [](TProjectStd& project, const std::string& dir) {
        IGenerationDriver& driver = GenerationDriver();
        EXPECT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        EXPECT_FALSE(project.LastGenerationFailed());
        TResult result{
            ErrorEntries(project.Status()), project.Status().TemplateRun.TotalGeneratedLines, {}};
        for (const auto& [name, file] : GeneratedFiles(dir)) {
            result.files[name] = file.bytes;
        }
        return result;
    };
    const auto leftOut = [](TProjectStd& project) {
        std::map<std::string, std::uint64_t> runs;
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            TComp* const comp = project.GetBean(i);
            runs[comp->GetName()] = comp->DriverRunsLeftOut();
        }
        return runs;
    };
    const std::string file = SampleCopy("LeftOut");
    const std::string dir = m_folder.File("LeftOut") + "/";
    TProjectStd project;
    const TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(file, info, 0);
    const TResult first = generate(project, dir);
    ASSERT_GE(first.files.size(), 10U);
    ASSERT_GT(first.lines, 0);
    EXPECT_EQ(std::count_if(first.entries.begin(), first.entries.end(),
                            [](const std::string& e) {
                                return e.find("The timer's driver speaks") != std::string::npos;
                            }),
              1);
    const auto before = leftOut(project);
    const TResult second = generate(project, dir);
    const auto after = leftOut(project);
    int beans = 0;
    for (const auto& [name, runs] : after) {
        EXPECT_EQ(runs, before.at(name) + (name == "Cpu" ? 0 : 1)) << name;
        beans += name == "Cpu" ? 0 : 1;
    }
    EXPECT_GE(beans, 2);
    EXPECT_EQ(second.entries, first.entries);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(second.files, first.files);

    // Every template run, without the repeat caches, for a project in a folder of its own:
    // the same results.
    {
        const TResult uncached = GenerateWholeCopy(file, "RunWhole", generate);
        EXPECT_EQ(uncached.entries, first.entries);
        EXPECT_EQ(uncached.lines, first.lines);
        EXPECT_EQ(uncached.files, first.files);
    }

    // The timer's driver edited on disk: its bean runs again, the others do not.
    (void)generate(project, dir);
    WriteFileAtomic(timerDriver, kept + "%warning The timer's driver speaks again\n");
    const auto beforeEdit = leftOut(project);
    const TResult edited = generate(project, dir);
    for (const auto& [name, runs] : leftOut(project)) {
        EXPECT_EQ(runs, beforeEdit.at(name) + (name == "Cpu" || name == "PTmr1" ? 0 : 1)) << name;
    }
    EXPECT_NE(std::find_if(
                  edited.entries.begin(), edited.entries.end(),
                  [](const std::string& e) { return e.find("speaks again") != std::string::npos; }),
              edited.entries.end());
    WriteFileAtomic(timerDriver, kept);
    project.SetModifiedFlag(false);
}

// A generation takes a bean's own symbols as the last one defined them only while nothing they
// are made from changed: a property (through the re-check it calls for), the generation
// options, or anything that marks one bean's symbols stale makes the beans concerned define
// theirs again, and the files are those a whole generation of the changed project writes.
TEST_F(SampleDrivers, AGenerationTakesTheKeptSymbolsOnlyWhileNothingChanged) {
    const auto beanOf = [](TProjectStd& project, std::string_view name) -> TBean* {
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            if (project.GetBean(i)->GetDeviceName() == name) {
                return dynamic_cast<TBean*>(project.GetBean(i));
            }
        }
        return nullptr;
    };
    const auto taken = [](TProjectStd& project) {
        std::map<std::string, int> counts;
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            if (auto* bean = dynamic_cast<TBean*>(project.GetBean(i));
                bean != nullptr && !bean->IsCpuBean()) {
                counts[bean->GetDeviceName()] = bean->KeptSymbolsTaken();
            }
        }
        return counts;
    };
    const auto generate = [](TProjectStd& project, const std::string& dir) {
        IGenerationDriver& driver = GenerationDriver();
        EXPECT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        EXPECT_FALSE(project.LastGenerationFailed());
        std::map<std::string, std::string> files;
        for (const auto& [name, file] : GeneratedFiles(dir)) {
            files[name] = file.bytes;
        }
        return files;
    };
    struct TCase {
        const char* name;
        std::function<void(TProjectStd&)> change;
        std::vector<std::string> defineAgain; // empty: every bean
        bool saved;                           // the change is the project file's
    };
    const std::vector<TCase> cases = {
        {"nothing", [](TProjectStd&) {}, {"-"}, true},
        {"a property",
         [&](TProjectStd& project) {
             EXPECT_TRUE(SetItem(beanOf(project, "PTmr1"), "Period", "2 ms"));
         },
         {},
         true},
        {"the generation options",
         [](TProjectStd& project) {
             project.Status().TemplateRun.BeanVersionEnabled =
                 !project.Status().TemplateRun.BeanVersionEnabled;
         },
         {},
         false},
        {"one bean's symbols made stale",
         [&](TProjectStd& project) { beanOf(project, "Ser1")->InvalidateSymbols(); },
         {"Ser1"},
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = std::string("Kept ") + c.name;
        const std::string file = SampleCopy(folder);
        const std::string dir = m_folder.File(folder) + "/";
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        // The second generation keeps the symbols it defines; the third takes them.
        for (int i = 0; i < 3; ++i) {
            (void)generate(project, dir);
        }
        const auto before = taken(project);
        ASSERT_GE(before.size(), 2U);
        for (const auto& [name, count] : before) {
            EXPECT_GE(count, 1) << name;
        }
        c.change(project);
        const auto files = generate(project, dir);
        for (const auto& [name, count] : taken(project)) {
            const bool again =
                c.defineAgain.empty() ||
                std::find(c.defineAgain.begin(), c.defineAgain.end(), name) != c.defineAgain.end();
            EXPECT_EQ(count, before.at(name) + (again ? 0 : 1)) << name;
        }
        // The generation after that takes what the changed project defined, not older symbols.
        EXPECT_EQ(generate(project, dir), files);
        if (c.saved) {
            ASSERT_TRUE(project.Save(false, false));
            EXPECT_EQ(GenerateWholeCopy(file, folder + " whole", generate), files);
        }
        project.SetModifiedFlag(false);
    }
}

// Smart generation on the sample project, with a compiler description that offers it: a line
// the user added inside one method of PTmr1.c stays when another period changes the prescaler
// that another method writes. The drivers' method markers place the generator's change in its
// method, so it is merged into the user's file instead of asking what to do.
TEST_F(SampleDrivers, SmartGenerationMergesAChangedMethodIntoTheUsersModule) {
    const std::string compiler = Installed("Config/Compiler/AvrGcc.cmplr");
    std::string description = ReadFileBytes(compiler);
    const std::string off = "SupportsSmartBeanCodeGen=NO";
    ASSERT_NE(description.find(off), std::string::npos);
    description.replace(description.find(off), off.size(), "SupportsSmartBeanCodeGen=YES");
    WriteFileAtomic(compiler, description);
    m_model.reset();
    m_model = StartModel({{m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")},
                          {},
                          &ProgramCpuGenServices()});
    const std::string dir = m_folder.File("Smart") + "/";
    MakeDirectories(dir);
    const std::string file = dir + "TimerUart.ks";
    std::string text = ReadFileBytes(Installed("Projects/TimerUart/TimerUart.ks"));
    const std::string dumb = "OverwriteBeanDrv=0";
    ASSERT_NE(text.find(dumb), std::string::npos);
    text.replace(text.find(dumb), dumb.size(), "OverwriteBeanDrv=2");
    WriteFileAtomic(file, text);
    test::TRecordingResponder answers;
    std::string module;
    const auto generate = [&](std::string_view period) {
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        if (!period.empty()) {
            TComp* timer = nullptr;
            for (int i = 0; i < project.GetBeanCount(); ++i) {
                if (project.GetBean(i)->GetDeviceName() == "PTmr1") {
                    timer = project.GetBean(i);
                }
            }
            EXPECT_TRUE(SetItem(timer, "Period", period));
        }
        IGenerationDriver& driver = GenerationDriver();
        EXPECT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        EXPECT_FALSE(project.LastGenerationFailed());
        EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
        module = project.Status().EventsDirAbs + "PTmr1.c";
        (void)project.Save(false, false);
    };
    generate("");
    TTextLines lines = ReadLines(module);
    const auto disable = std::find(lines.begin(), lines.end(), "void PTmr1_Disable(void)");
    ASSERT_NE(disable, lines.end());
    const std::string mine = "  /* the user's own line */";
    lines.insert(disable + 2, mine);
    std::string edited;
    for (const std::string& line : lines) {
        edited += line + "\n";
    }
    WriteFileAtomic(module, edited);

    answers.texts.clear();
    generate("2 ms");
    const TTextLines merged = ReadLines(module);
    EXPECT_NE(std::find(merged.begin(), merged.end(), mine), merged.end());
    EXPECT_NE(std::find(merged.begin(), merged.end(), "  setReg8Bits(TCCR0B, 4U << CS00);"),
              merged.end());
    EXPECT_EQ(answers.texts,
              std::vector<std::string>{"Generated file was changed, the changes were automatically "
                                       "added to the file\r" +
                                       module});
}

// A check asked for when nothing changed since the last clean one does no work and keeps that
// one's messages, also at a generation's start; any change, or a check that found errors, makes
// the next one work again.
TEST_F(SampleDrivers, ACheckOfAnUnchangedProjectDoesNoWork) {
    const std::string file = SampleCopy("Unchanged");
    const std::string dir = m_folder.File("Unchanged") + "/";
    TProjectStd project;
    const TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(file, info, 0);
    const std::uint64_t loaded = project.FullRecheckCount();
    EXPECT_GE(loaded, 1U);
    const std::vector<std::string> messages = Complaints(project.Status());
    EXPECT_TRUE(project.RecheckAllIfChanged());
    EXPECT_EQ(project.FullRecheckCount(), loaded);
    // The second generation, its check skipped too, finds every file as the first wrote it.
    IGenerationDriver& driver = GenerationDriver();
    std::map<std::string, TGeneratedFile> first;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        EXPECT_FALSE(project.LastGenerationFailed());
        EXPECT_EQ(project.FullRecheckCount(), loaded) << "generation " << run;
        EXPECT_EQ(Complaints(project.Status()), messages);
        const auto files = GeneratedFiles(dir);
        if (run == 0) {
            first = files;
            ASSERT_GE(first.size(), 10U);
            continue;
        }
        ASSERT_EQ(files.size(), first.size());
        for (const auto& [name, made] : first) {
            EXPECT_EQ(files.at(name).id, made.id) << name << " was written again";
            EXPECT_EQ(files.at(name).bytes, made.bytes) << name;
        }
    }

    TBean* timer = nullptr;
    for (int i = 0; i < project.GetBeanCount(); ++i) {
        auto* const bean = dynamic_cast<TBean*>(project.GetBean(i));
        if (bean != nullptr && bean->GetName() == "PTmr1") {
            timer = bean;
        }
    }
    ASSERT_NE(timer, nullptr);
    TInspItem* const period = timer->PropertyList()->FindItemBySymbol("Period");
    ASSERT_NE(period, nullptr);
    const std::string kept = period->getText();
    struct TRow {
        const char* period;
        bool clean;
    };
    // A period no prescaler reaches is an error, and a check with errors is never taken as
    // settled: it runs again, unchanged.
    for (const TRow& row : {TRow{"10 ms", true}, TRow{"100 s", false}, TRow{"100 s", false},
                            TRow{kept.c_str(), true}, TRow{kept.c_str(), true}}) {
        const std::string was = period->getText();
        period->setText(row.period);
        const bool unchanged = period->getText() == was;
        const std::uint64_t before = project.FullRecheckCount();
        EXPECT_EQ(project.RecheckAllIfChanged(), row.clean) << row.period;
        EXPECT_EQ(project.FullRecheckCount(), before + (unchanged && row.clean ? 0 : 1))
            << row.period;
    }
    EXPECT_EQ(Complaints(project.Status()), messages);
    project.SetModifiedFlag(false);
}

// What a re-check of the beans leaves: the Errors window's complaints and each bean's status
// image and error flags.
struct TBeansCheckResult {
    std::vector<std::string> complaints;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> beans;
    friend bool operator==(const TBeansCheckResult&, const TBeansCheckResult&) = default;
};

TBeansCheckResult BeansCheckResult(const TProject& project) {
    TBeansCheckResult result{Complaints(project.Status()), {}};
    TComp* comp = nullptr;
    while (project.NextBean(comp)) {
        result.beans.emplace_back(comp->TPrjNode::GetImageIndex(), comp->ErrorFlags());
    }
    return result;
}

TComp* BeanNamed(const TProject& project, std::string_view name) {
    for (int i = 0; i < project.GetBeanCount(); ++i) {
        if (project.GetBean(i)->GetName() == name) {
            return project.GetBean(i);
        }
    }
    return nullptr;
}

// The re-check of the beans that a change script asks for at the idle step after the project was
// read (the CPU's priority users are checked again there, and with them a bean) does no work
// when nothing changed since the read's own, and leaves what a re-check would. Each kind of real
// change makes it work again.
TEST_F(SampleDrivers, ARequestedCheckOfTheBeansWorksOnlyAfterAChange) {
    const std::string file = SampleCopy("Requested");
    TProjectStd project;
    const TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(file, info, 0);
    ASSERT_TRUE(project.RecheckDone());
    const std::uint64_t loaded = project.BeanRecheckCount();
    const TBeansCheckResult settled = BeansCheckResult(project);
    EXPECT_TRUE(project.CpuRefreshRequested());
    project.ProcessPendingRequests();
    EXPECT_FALSE(project.CheckRequested());
    project.requestCheck();
    project.ProcessPendingRequests();
    EXPECT_FALSE(project.CheckRequested());
    EXPECT_EQ(project.BeanRecheckCount(), loaded);
    EXPECT_EQ(BeansCheckResult(project), settled);
    // A re-check made anyway leaves the same.
    project.RecheckBeans();
    EXPECT_EQ(project.BeanRecheckCount(), loaded + 1);
    EXPECT_EQ(BeansCheckResult(project), settled);

    TComp* const timer = BeanNamed(project, "PTmr1");
    ASSERT_NE(timer, nullptr);
    const std::string driver = Installed("Drivers/PeriodicTimer.src");
    const std::string kept = ReadFileBytes(driver);
    TComp* added = nullptr;
    struct TRow {
        const char* change;
        std::function<void()> make;
    };
    const std::vector<TRow> rows{
        {"a property", [&] { EXPECT_TRUE(SetItem(timer, "Period", "10 ms")); }},
        {"a property out of range", [&] { EXPECT_TRUE(SetItem(timer, "Period", "100 s")); }},
        {"a property mended", [&] { EXPECT_TRUE(SetItem(timer, "Period", "1 ms")); }},
        {"the CPU's clock", [&] { EXPECT_TRUE(SetItem(project.GetCpu(0), "Xtal", "8")); }},
        {"a driver template", [&] { WriteFileAtomic(driver, "%- edited on disk\n" + kept); }},
        {"a bean disabled", [&] { project.EnableDisableBean(*timer, false); }},
        {"a bean enabled", [&] { project.EnableDisableBean(*timer, true); }},
        // Its change script runs as it is added.
        {"a bean added", [&] { added = project.AddBean("PulseTally", "", true, false, false); }},
        {"a bean removed", [&] { (void)project.DeleteItem(added); }},
    };
    for (const TRow& row : rows) {
        const std::uint64_t before = project.BeanRecheckCount();
        row.make();
        project.requestCheck();
        project.ProcessPendingRequests();
        EXPECT_FALSE(project.CheckRequested()) << row.change;
        EXPECT_GT(project.BeanRecheckCount(), before) << row.change;
        const TBeansCheckResult after = BeansCheckResult(project);
        // Once more with nothing changed since: no further work while nothing is complained
        // of, and what a re-check made anyway leaves.
        const std::uint64_t checked = project.BeanRecheckCount();
        project.requestCheck();
        project.ProcessPendingRequests();
        EXPECT_EQ(project.BeanRecheckCount(), checked + (after.complaints.empty() ? 0 : 1))
            << row.change;
        EXPECT_EQ(BeansCheckResult(project), after) << row.change;
        project.RecheckBeans();
        EXPECT_EQ(BeansCheckResult(project), after) << row.change;
    }
    WriteFileAtomic(driver, kept);
    project.SetModifiedFlag(false);
}

// A driver template that a clean check read, edited on disk afterwards: the next check does its
// work again, as does the one after the edit is taken back; the one after that is skipped.
TEST_F(SampleDrivers, ACheckAfterADriverFileWasEditedDoesItsWork) {
    const std::string file = SampleCopy("Edited");
    TProjectStd project;
    const TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(file, info, 0);
    const std::vector<std::string> messages = Complaints(project.Status());
    for (const char* driver : {"Drivers/PeriodicTimer.src", "Drivers/SerialPort.src"}) {
        ASSERT_TRUE(project.RecheckAllIfChanged()) << driver;
        const std::uint64_t before = project.FullRecheckCount();
        const std::string kept = ReadFileBytes(Installed(driver));
        WriteFileAtomic(Installed(driver), "%- edited on disk\n" + kept);
        EXPECT_TRUE(project.RecheckAllIfChanged()) << driver;
        EXPECT_EQ(project.FullRecheckCount(), before + 1) << driver;
        WriteFileAtomic(Installed(driver), kept);
        EXPECT_TRUE(project.RecheckAllIfChanged()) << driver;
        EXPECT_TRUE(project.RecheckAllIfChanged()) << driver;
        EXPECT_EQ(project.FullRecheckCount(), before + 2) << driver;
        EXPECT_EQ(Complaints(project.Status()), messages) << driver;
    }
    project.SetModifiedFlag(false);
}

// The allocation list shipped with the chip is the one the update run writes from the drivers'
// ready lines (under the user data root), given the time stamp it was made with.
TEST_F(SampleDrivers, TheUpdateRunRemakesTheShippedAllocationList) {
    const TTextLines shipped = ReadLines(Installed("CPUs/Davez/Davez.cdb"));
    ASSERT_GE(shipped.size(), 3U);
    const std::string prefix = ";- This file was generated automatically at ";
    ASSERT_EQ(shipped[2].rfind(prefix, 0), 0U) << shipped[2];
    TProjectStd project;
    const TCurrentProject current(project);
    project.SetFileName(m_folder.File("Update.ks"));
    TNullUpdateRunShell shell;
    TUpdateRun run(project.Status(), shell);
    EXPECT_EQ(run.Run(shipped[2].substr(prefix.size())), std::vector<std::string>{"Davez"});
    EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
    const TTextLines made = ReadLines(ResolveUnderRoot(UserDataRoot(), "CPUs\\Davez\\Davez.cdb"));
    EXPECT_EQ(FirstDifference(made, shipped), "");
    project.SetModifiedFlag(false);
}

} // namespace
} // namespace ds
