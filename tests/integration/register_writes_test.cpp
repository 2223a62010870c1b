// The sample drivers' register initialisation through the common register-write templates: the
// generated sources of projects with every sample bean in their several settings equal their
// reviewed listing (the one the drivers printed while they called the C macros themselves), and
// a register-initialisation run of the sample project records the values the drivers write.

#include "codegen/model_services.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/prph_insp_presenter.h"
#include "cpuviews/regs_grup_bits_item.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_generation_driver.h"
#include "project/project_std.h"
#include "shell/tool_gen_services.h"
#include "template/macro_processor.h"

#include "support/current_project.h"
#include "support/error_entries.h"
#include "support/line_of.h"
#include "support/sample_install.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::Complaints;
using test::FirstDifference;
using test::ReadLines;
using test::TCurrentProject;

// One bean of a project: its type and the texts of its properties and events.
struct TBeanSetting {
    std::string type;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<std::string> events;
};

// Two projects take every branch of the drivers' initialization: pins driving high and low,
// reading with and without pull-up, the converter on a channel with and without its digital
// input buffer, 8 and 10 bits, the external interrupts on both pins and several senses, with and
// without the watchdog bean (whose absence makes the CPU stop the watchdog).
std::vector<TBeanSetting> PinsBeans() {
    return {
        {"DigitalPin", {{"Bit", "PB5"}, {"Direction", "output"}}, {}},
        {"DigitalPin", {{"Bit", "PC1"}, {"Direction", "input"}, {"Pull", "pull up"}}, {}},
        {"AnalogInput", {{"Channel", "PC0"}, {"Resolution", "10 bits"}}, {}},
        {"ExternalInterrupt", {{"Pin", "PD2"}, {"Edge", "falling edge"}}, {"OnInterrupt"}},
        {"WatchdogReset", {{"Timeout", "1024 ms"}}, {}},
    };
}

std::vector<TBeanSetting> SensesBeans() {
    return {
        {"DigitalPin", {{"Bit", "PB0"}, {"Direction", "output"}, {"InitValue", "yes"}}, {}},
        {"DigitalPin", {{"Bit", "PD4"}, {"Direction", "input"}}, {}},
        {"AnalogInput",
         {{"Channel", "ADC7"}, {"Resolution", "8 bits"}, {"Reference", "Internal 1.1 V"}},
         {"OnEnd"}},
        {"ExternalInterrupt",
         {{"Pin", "PD3"}, {"Edge", "rising edge"}, {"Pull", "pull up"}},
         {"OnInterrupt"}},
        {"ExternalInterrupt",
         {{"Pin", "PD2"}, {"Edge", "low level"}, {"Pull", "no pull resistor"}},
         {}},
    };
}

// The inspector's window: nothing to show in these tests.
class TNullPrphInspView final : public IPrphInspView {
public:
    void ShowSelector(const std::vector<std::string>& /*names*/, int /*selected*/) override {}
    void ShowList(TInspList* /*list*/) override {}
    void SetCaption(std::string_view /*caption*/) override {}
    void ShowMode(int /*mode*/) override {}
};

class RegisterWrites : public ::testing::Test, protected test::TSampleInstall {
protected:
    // A project of the Davez ATmega328P at 16 MHz with the beans, checked and saved as
    // folder/name/name.ks, whose path is answered.
    std::string MakeProject(const std::string& name, const std::vector<TBeanSetting>& beans) {
        const std::string dir = folder.File(name);
        MakeDirectories(dir);
        const std::string file = dir + "/" + name + ".ks";
        TProjectStd project;
        const TCurrentProject current(project);
        project.SetFileName(file);
        auto* cpu =
            dynamic_cast<TCpu*>(project.AddBean("Davez", "ATmega328P", false, false, false));
        EXPECT_NE(cpu, nullptr);
        if (cpu == nullptr) {
            return file;
        }
        cpu->SetDestLanguage("ANSI C");
        cpu->SetDestCompiler("AVR GCC");
        for (const TBeanSetting& setting : beans) {
            auto* bean =
                dynamic_cast<TBean*>(project.AddBean(setting.type, "", true, false, false));
            EXPECT_NE(bean, nullptr) << setting.type;
            if (bean == nullptr) {
                continue;
            }
            for (const auto& [symbol, text] : setting.properties) {
                TInspItem* const item = bean->PropertyList()->FindItemBySymbol(symbol);
                EXPECT_NE(item, nullptr) << setting.type << " " << symbol;
                if (item != nullptr) {
                    item->setText(text);
                }
            }
            for (const std::string& event : setting.events) {
                TInspItem* const item = bean->EventList()->FindItemBySymbol(event);
                EXPECT_NE(item, nullptr) << setting.type << " " << event;
                if (item != nullptr) {
                    item->setText("yes");
                }
            }
        }
        EXPECT_TRUE(project.RecheckAll());
        EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
        project.SyncEventModules();
        EXPECT_TRUE(project.Save(false, false));
        return file;
    }

    // Generates the project's code; answers the listing of its sources, each file under a line
    // "==== NAME": the CPU's, the events', every bean's and the main module.
    std::vector<std::string> GeneratedListing(const std::string& file) {
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        IGenerationDriver& driver = GenerationDriver();
        EXPECT_TRUE(driver.prepareGeneration(project));
        driver.generateCode(project);
        EXPECT_FALSE(project.LastGenerationFailed());
        EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
        std::vector<std::string> modules{"Cpu", "Events", project.Status().ProjectName};
        for (TComp* comp : project.BeanWalk(true)) {
            if (dynamic_cast<TCpu*>(comp) == nullptr) {
                modules.push_back(comp->GetDeviceName());
            }
        }
        std::vector<std::string> listing;
        for (const std::string& module : modules) {
            for (const char* ext : {".c", ".h"}) {
                const std::string path = project.Status().EventsDirAbs + module + ext;
                if (FileExists(path)) {
                    listing.push_back("==== " + module + ext);
                    const std::vector<std::string> lines = ReadLines(path);
                    listing.insert(listing.end(), lines.begin(), lines.end());
                }
            }
        }
        project.SetModifiedFlag(false);
        return listing;
    }

    // The register writes a register-initialisation run of every bean's driver and then the
    // CPU's records, as the Peripheral Inspector runs them: register name -> "clear&set".
    std::map<std::string, std::string> RecordedWrites(const std::string& file) {
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        TKS_Sts& sts = project.Status();
        TMacroProcessor& mp = *sts.MacroProcessor;
        const auto formats = sts.NumberFormats;
        const std::string extension = mp.DriverExtension();
        sts.NumberFormats = {0, 0, 0, 0};
        mp.SetDriverExtension("rgi");
        TLines lines;
        std::vector<TBean*> beans;
        for (TComp* comp : project.BeanWalk(true)) {
            beans.push_back(dynamic_cast<TBean*>(comp));
        }
        beans.push_back(dynamic_cast<TBean*>(project.TargetCpuBean()));
        for (TBean* bean : beans) {
            EXPECT_NE(bean, nullptr);
            if (bean != nullptr) {
                bean->CollectDriverOutput(lines);
                mp.ClearCurrentLists();
                mp.ResetTables();
            }
        }
        mp.SetDriverExtension(extension);
        sts.NumberFormats = formats;
        EXPECT_EQ(Complaints(sts), std::vector<std::string>{});
        std::map<std::string, std::string> writes;
        for (const std::string& line : lines) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos && line.find('&', eq) != std::string::npos) {
                writes[line.substr(0, eq)] = line.substr(eq + 1);
            }
        }
        project.SetModifiedFlag(false);
        return writes;
    }

    // The values the Peripheral Inspector shows for the peripherals' registers after collecting
    // the drivers' writes: "PERIPHERAL.REGISTER" -> bits, most significant first.
    std::map<std::string, std::string> InspectedValues(const std::string& file,
                                                       const std::vector<std::string>& names) {
        TProjectStd project;
        const TCurrentProject current(project);
        TTemplateInfo info;
        project.Load(file, info, 0);
        TNullPrphInspView view;
        TPrphInspPresenter presenter{view, [&] { return static_cast<TProject*>(&project); }};
        presenter.FillPeripheralSelector();
        std::map<std::string, std::string> values;
        for (const std::string& name : names) {
            presenter.ShowPeripheralInit(name, 0);
            presenter.RecomputeInitValues();
            for (TRegsGrupBitsItem* row : presenter.RegisterRows()) {
                values[name + "." + row->symbol()] = row->Value();
            }
        }
        EXPECT_EQ(Complaints(project.Status()), std::vector<std::string>{});
        project.SetModifiedFlag(false);
        return values;
    }
};

// The drivers print the code they printed before their writes went through the templates.
TEST_F(RegisterWrites, TheDriversPrintTheSameCodeThroughTheTemplates) {
    std::vector<std::string> listing;
    for (const auto& [name, beans] :
         {std::pair{"Pins", PinsBeans()}, std::pair{"Senses", SensesBeans()}}) {
        SCOPED_TRACE(name);
        listing.push_back("######## " + std::string(name));
        const std::vector<std::string> made = GeneratedListing(MakeProject(name, beans));
        listing.insert(listing.end(), made.begin(), made.end());
    }
    const std::string kept = std::string(DS_FIXTURES_DIR) + "/integration/RegisterWrites.listing";
    EXPECT_EQ(FirstDifference(listing, ReadLines(kept)), "");
}

// Every driver records what its initialization writes: whole registers replace, bit writes
// merge across the beans (the pins and interrupts of port D), the sense pair of each external
// interrupt is cleared and set in one write, and the CPU clears the watchdog's reset flag only
// without a watchdog bean, which does it itself.
TEST_F(RegisterWrites, EachDriverRecordsItsInitialization) {
    struct TCase {
        std::string project;
        std::map<std::string, std::string> writes;
    };
    const std::vector<TCase> cases = {
        {TimerUartFile(),
         {{"TCCR0B", "252&3"},
          {"TCCR0A", "253&2"},
          {"TCNT0", "255&0"},
          {"OCR0A", "6&249"},
          {"TIFR0", "253&2"},
          {"TIMSK0", "0&2"},
          {"UCSR0B", "103&152"},
          {"UCSR0A", "255&0"},
          {"UBRR0H", "255&0"},
          {"UBRR0L", "152&103"},
          {"UCSR0C", "249&6"},
          {"MCUSR", "8&0"}}},
        {MakeProject("Pins", PinsBeans()),
         {{"PORTB", "32&0"},
          {"DDRB", "0&32"},
          {"DDRC", "2&0"},
          {"PORTC", "0&2"},
          {"ADCSRA", "112&143"},
          {"ADMUX", "191&64"},
          {"DIDR0", "0&1"},
          {"DDRD", "4&0"},
          {"PORTD", "0&4"},
          {"EICRA", "1&2"},
          {"EIFR", "254&1"},
          {"EIMSK", "0&1"},
          {"MCUSR", "8&0"}}},
        {MakeProject("Senses", SensesBeans()),
         {{"MCUSR", "8&0"},
          {"PORTB", "0&1"},
          {"DDRB", "0&1"},
          {"DDRD", "28&0"},
          {"PORTD", "20&8"},
          {"ADCSRA", "112&143"},
          {"ADMUX", "24&231"},
          {"EICRA", "3&12"},
          {"EIFR", "254&1"},
          {"EIMSK", "0&3"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.project);
        EXPECT_EQ(RecordedWrites(c.project), c.writes);
    }
}

// The inspector shows the sample project's 1 ms compare value 249, its baud divider 103 in the
// 16-bit UBRR0 (written as its two bytes UBRR0H and UBRR0L, which share its addresses) and 8
// data bits; and a converter's digital input buffer switched off for its channel.
TEST_F(RegisterWrites, TheInspectorShowsWhatTheDriversWrite) {
    const std::map<std::string, std::string> sample =
        InspectedValues(TimerUartFile(), {"TC0", "USART0"});
    const std::map<std::string, std::string> pins =
        InspectedValues(MakeProject("Pins", PinsBeans()), {"ADC"});
    struct TCase {
        const std::map<std::string, std::string>& values;
        std::string reg;
        std::string bits;
    };
    for (const TCase& c :
         {TCase{sample, "TC0.OCR0A", "11111001"}, TCase{sample, "USART0.UBRR0", "0000000001100111"},
          TCase{sample, "USART0.UBRR0L", "01100111"}, TCase{sample, "USART0.UBRR0H", "00000000"},
          TCase{sample, "USART0.UCSR0C", "00000110"}, TCase{pins, "ADC.ADCSRA", "10001111"},
          TCase{pins, "ADC.ADMUX", "01000000"}, TCase{pins, "ADC.DIDR0", "00000001"}}) {
        const auto found = c.values.find(c.reg);
        ASSERT_NE(found, c.values.end()) << c.reg;
        EXPECT_EQ(found->second, c.bits) << c.reg;
    }
}

} // namespace
} // namespace ds
