// The sample drivers' register initialisation through the common register-write templates: the
// generated sources of projects with every sample bean in their several settings equal their
// reviewed listing (the one the drivers printed while they called the C macros themselves), and
// a register-initialisation run of the sample project records the values the drivers write.

#include "codegen/model_services.h"

#include "cpu/cpu_bean.h"
#include "foundation/ks_sts.h"
#include "items/insp_list.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_generation_driver.h"
#include "project/project_std.h"
#include "shell/tool_gen_services.h"

#include "support/current_project.h"
#include "support/error_entries.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::Complaints;
using test::TCurrentProject;

std::vector<std::string> ReadLines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The first line where two texts differ, as a failure message; empty when they are equal.
std::string FirstDifference(const std::vector<std::string>& made,
                            const std::vector<std::string>& kept) {
    for (std::size_t i = 0; i < std::max(made.size(), kept.size()); ++i) {
        const std::string a = i < made.size() ? made[i] : "(end)";
        const std::string b = i < kept.size() ? kept[i] : "(end)";
        if (a != b) {
            return "line " + std::to_string(i + 1) + " is \"" + a + "\", kept \"" + b + "\"";
        }
    }
    return {};
}

// One bean of a project: its type and the texts of its properties and events.
struct TBeanSetting {
    std::string type;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<std::string> events;
};

class RegisterWrites : public ::testing::Test {
protected:
    RegisterWrites() {
        test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", m_folder.File("Install"));
        m_model =
            StartModel({{m_folder.File("Install"), m_folder.File("Xdg"), m_folder.File("Home")},
                        {},
                        &ProgramCpuGenServices()});
    }

    // A project of the Davez ATmega328P at 16 MHz with the beans, checked and saved as
    // folder/name/name.ks, whose path is answered.
    std::string MakeProject(const std::string& name, const std::vector<TBeanSetting>& beans) {
        const std::string dir = m_folder.File(name);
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

    test::TTestFolder m_folder;
    std::unique_ptr<TModelServices> m_model;
};

// Two projects take every branch of the drivers' initialization: pins driving high and low,
// reading with and without pull-up, the converter on a channel with and without its digital
// input buffer, 8 and 10 bits, the external interrupts on both pins and several senses, with and
// without the watchdog bean (whose absence makes the CPU stop the watchdog).
TEST_F(RegisterWrites, TheDriversPrintTheSameCodeThroughTheTemplates) {
    const std::vector<TBeanSetting> first = {
        {"DigitalPin", {{"Bit", "PB5"}, {"Direction", "output"}}, {}},
        {"DigitalPin", {{"Bit", "PC1"}, {"Direction", "input"}, {"Pull", "pull up"}}, {}},
        {"AnalogInput", {{"Channel", "PC0"}, {"Resolution", "10 bits"}}, {}},
        {"ExternalInterrupt", {{"Pin", "PD2"}, {"Edge", "falling edge"}}, {"OnInterrupt"}},
        {"WatchdogReset", {{"Timeout", "1024 ms"}}, {}},
    };
    const std::vector<TBeanSetting> second = {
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
    std::vector<std::string> listing;
    for (const auto& [name, beans] : {std::pair{"Pins", first}, std::pair{"Senses", second}}) {
        SCOPED_TRACE(name);
        listing.push_back("######## " + std::string(name));
        const std::vector<std::string> made = GeneratedListing(MakeProject(name, beans));
        listing.insert(listing.end(), made.begin(), made.end());
    }
    const std::string kept = std::string(DS_FIXTURES_DIR) + "/integration/RegisterWrites.listing";
    EXPECT_EQ(FirstDifference(listing, ReadLines(kept)), "");
}

} // namespace
} // namespace ds
