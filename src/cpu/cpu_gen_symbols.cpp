// The CPU's global generation symbols: identity, crystal and clocks per speed mode, memory sizes,
// configuration, language, compiler folder, prescalers, external modules and database values.
// Driver templates read them by name, so names and value forms are kept exactly.

#include "cpu/cpu_gen_symbols.h"

#include "cpu/cpu_bean.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/i_cpu_gen_services.h"
#include "environment/predefined_symbols.h"
#include "items/date_time_text.h"
#include "items/insp_list.h"
#include "project/configuration.h"
#include "project/program.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <cmath>
#include <optional>

namespace ds {

namespace {

// Not owned here: whoever calls SetCpuGenServices must keep the object alive while it is set.
ICpuGenServices* g_genServices = nullptr;

// Indexed by the numeric speed mode, so the order must stay that of TSpeedMode.
constexpr std::array<std::string_view, 3> SpeedModeTexts = {"high", "low", "slow"};

TDeviceFeatureSet FeatureOf(std::string_view keyword) {
    const std::optional<int> bit = FindFeatureKeyword(keyword);
    return bit.has_value() ? TDeviceFeatureSet{*bit} : TDeviceFeatureSet{};
}

// Switches the macro processor to the global table for the configuration's items and back, also
// when an item's definition fails.
class TConfigurationSymbolsGuard {
public:
    // The initialisers save the current tables and the permission before the body changes them;
    // saving afterwards would lose the state to go back to.
    explicit TConfigurationSymbolsGuard(TMacroProcessor& mp)
        : m_mp(mp), m_defines(mp.PrgDefines()), m_lists(mp.PrgLists()),
          m_allow(mp.AllowGlobalDefines()) {
        m_mp.ClearCurrentLists();
        m_mp.SetAllowGlobalDefines(true);
    }
    ~TConfigurationSymbolsGuard() {
        m_mp.SetAllowGlobalDefines(m_allow);
        m_mp.SetPrgDefines(m_defines);
        m_mp.SetPrgLists(m_lists);
    }
    TConfigurationSymbolsGuard(const TConfigurationSymbolsGuard&) = delete;
    TConfigurationSymbolsGuard& operator=(const TConfigurationSymbolsGuard&) = delete;

private:
    TMacroProcessor& m_mp;
    TSymbolList* m_defines;
    TListTable* m_lists;
    bool m_allow;
};

std::string OperatingSystemId(const TProject* project) {
    if (project == nullptr) {
        return {};
    }
    std::vector<const TComp*> beans;
    for (int i = 0; i < project->GetBeanCount(); ++i) {
        beans.push_back(project->GetBean(i));
    }
    return FindOperatingSystemId(beans);
}

} // namespace

ICpuGenServices::~ICpuGenServices() = default;

// Falls back to a shared null service, so callers need no null check. The choice is made anew at
// each call, so a reference kept across SetCpuGenServices still names the earlier service.
ICpuGenServices& CpuGenServices() {
    static TNullCpuGenServices none;
    return g_genServices != nullptr ? *g_genServices : none;
}

void SetCpuGenServices(ICpuGenServices* services) {
    g_genServices = services;
}

// --- value forms ---------------------------------------------------------------------------------

std::string RoundedKhzText(double mhz) {
    // 4.0625 MHz makes 4062.5 kHz, and the tie goes to the even 4062.
    return FloatToIntText(RoundHalfEven(static_cast<TExtended>(mhz) * 1000));
}

std::string RealKhzText(double mhz) {
    return FloatToText6Trim(static_cast<TExtended>(mhz) * 1000);
}

// Divides the two clocks after bringing the first to Hz: 80 MHz over 40,000,000 Hz gives 2. A tick
// clock of 0 gets a text of its own instead of a division by zero.
std::string SystemTicksText(double systemClockMhz, double tickClockHz) {
    if (tickClockHz == 0) {
        return "toobig";
    }
    return FloatToIntText(static_cast<TExtended>(systemClockMhz) * 1'000'000 /
                          static_cast<TExtended>(tickClockHz));
}

// Mode 0 is named only when more than one mode is enabled: with one the text is empty, with two it
// is " in high speed mode". Modes 1 and 2 are named in either case. The leading space lets the
// result be appended directly.
std::string SpeedModeSuffix(int currentMode, int enabledModes) {
    if (currentMode < 0 || currentMode > 2) {
        return {};
    }
    if (enabledModes <= 1 && currentMode == 0) {
        return {};
    }
    return " in " + std::string(SpeedModeTexts[static_cast<std::size_t>(currentMode)]) +
           " speed mode";
}

TModuleFileParts SplitModuleFileName(std::string_view fullName) {
    // DefineExternalModuleSymbols joins Dir and Name without adding a separator, so the directory
    // has to keep its trailing one.
    const TSplitFileName split = SplitFileName(fullName);
    return {split.directory, FileNameNoExt(split.name), split.extension};
}

// --- the CPU bean's global symbols ---------------------------------------------------------------

std::string TCpu::GetSpeedModeSuffix() const {
    int enabled = 0;
    for (int mode = 0; mode < 3; ++mode) {
        enabled += IsSpeedModeEnabled(static_cast<TSpeedMode>(mode)) ? 1 : 0;
    }
    // None is mapped to -1, which SpeedModeSuffix answers with an empty text.
    const int current = m_speedMode == TSpeedMode::None ? -1 : static_cast<int>(m_speedMode);
    return SpeedModeSuffix(current, enabled);
}

// Fills the global tables in stages and does nothing without an owner or a macro processor. The
// clock stage calls SetSpeedMode on the bean itself for each enabled mode and does not restore the
// earlier one, so a caller that still needs that mode must set it again.
void TCpu::DefineCpuSymbols() {
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || sts->MacroProcessor == nullptr) {
        return;
    }
    TMacroProcessor& mp = *sts->MacroProcessor;
    m_mainSourceChecked = false;
    DefinePredefinedSymbols(*sts, OperatingSystemId(sts->Project));

    const std::string variant = GetVariantName();
    // The crystal appears twice, once rounded to whole kHz and once without that rounding.
    // TBean::GetTypeName is called by its qualified name, so an override in a derived class is not
    // used.
    const std::pair<std::string_view, std::string> identity[] = {
        {"CPU", variant},
        {"CPUvariant", variant},
        {"CPUtype", TBean::GetTypeName()},
        {"CPUfamily", m_cpuFamily},
        {"CPUsubFamily", m_cpuSubFamily},
        {"CPUproducer", m_cpuProducer},
        {"CPUendian", m_bigEndian ? "big" : "little"},
        {"CPU_DB_version", GetDBVersion()},
        {"TimeStamp", FormatDateTime("ddddd, t", CurrentClock().LocalDateTime())},
        {"ProcessorName", GetDeviceName()},
        {"ProcessorModule", GetDeviceName()},
        {"Xtal_kHz", RoundedKhzText(GetXtal())},
        {"Xtal_kHz_real", RealKhzText(GetXtal())},
        {"OnChipRAM", FloatToIntText(GetOnChipRAM())},
        {"OnChipEEPROM", FloatToIntText(GetOnChipEPROM())},
        {"OnChipFLASH", FloatToIntText(GetOnChipFLASH())},
    };
    for (const auto& [name, value] : identity) {
        mp.DefineGlobal(name, value);
    }
    // Null without a project or an active configuration; both configuration steps of this method
    // are then skipped.
    const TConfiguration* const configuration =
        sts->Project != nullptr ? sts->Project->ActiveConfiguration() : nullptr;
    if (configuration != nullptr) {
        mp.DefineGlobal("ActiveConfiguration", ActiveConfigurationName(*configuration));
        mp.DefineGlobal("ActiveConfigIdentifier", ActiveConfigIdentifier(*configuration));
    }

    // A second run in the same tables starts the list afresh, so it always has three items.
    mp.UndefGlobalList("CPUsystem_ticks");
    int enabledModes = 0;
    for (int mode = 0; mode < 3; ++mode) {
        const auto speedMode = static_cast<TSpeedMode>(mode);
        if (!IsSpeedModeEnabled(speedMode)) {
            // The placeholder keeps the positions fixed: with only high and slow enabled the list
            // reads ticks, undef, ticks.
            mp.AddToGlobalList("CPUsystem_ticks", "undef");
            continue;
        }
        (void)SetSpeedMode(speedMode);
        // The clocks read below belong to the mode just set, so the switch has to come before
        // them.
        const std::string prefix(SpeedModePrefixes[static_cast<std::size_t>(mode)]);
        // The clock the CPU runs at in the mode, after the system prescaler; GetClock stays the
        // clock before it, which the tick conversions count in.
        const double runClock = GetTickClock() / 1e6;
        mp.DefineGlobal(prefix + "Clock_kHz", RoundedKhzText(runClock));
        mp.DefineGlobal(prefix + "Clock_kHz_real", RealKhzText(runClock));
        mp.DefineGlobal(prefix + "SpeedClock", GetSpeedClockText(speedMode));
        mp.AddToGlobalList("CPUsystem_ticks", SystemTicksText(GetSystemClock(), GetTickClock()));
        ++enabledModes;
    }
    mp.DefineGlobal("CPUrunSpeedModeNum", std::to_string(enabledModes));
    mp.DefineGlobal("InterruptTableType", m_ivtType == 1 ? "RAM" : "ROM");
    mp.DefineGlobal("Language", m_destLanguage.empty() ? "unknown" : m_destLanguage);
    // When the compiler name has no description, Dir_Compiler is not defined here.
    if (const TCompilerDesc* const compiler = CompilerDescs().Description(m_compilerName)) {
        mp.DefineGlobal("Dir_Compiler",
                        CpuGenServices().ToolProgramDir(compiler->Description, *sts));
    }
    DefineExternalModuleSymbols(false);
    DefinePrescalerSymbols(true);
    for (int mode = 2; mode >= 0; --mode) {
        const auto speedMode = static_cast<TSpeedMode>(mode);
        if (!IsSpeedModeEnabled(speedMode)) {
            continue;
        }
        const std::string text = GetSpeedClockText(speedMode);
        mp.DefineGlobal(
            "Set" + std::string(SpeedModeLongNames[static_cast<std::size_t>(mode)]) + "Mode", text);
        // The slow mode's text is published under a second name, so SetSleepMode is defined here
        // only when that mode is enabled.
        if (mode == 2) {
            mp.DefineGlobal("SetSleepMode", text);
        }
    }
    if (configuration != nullptr) {
        // The guard lives only for this block, so the database values below are defined with the
        // earlier tables back in place.
        const TConfigurationSymbolsGuard guard(mp);
        configuration->ConfigItems().MakeDefines();
    }
    // Entries have the form name=value and are split at the first equals sign: A=b=c defines
    // CPUDB_A as b=c, and an entry without the sign gets an empty value.
    for (auto it = m_cpuDbValues.rbegin(); it != m_cpuDbValues.rend(); ++it) {
        const std::size_t eq = it->find('=');
        const std::string name = it->substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : it->substr(eq + 1);
        mp.DefineGlobal("CPUDB_" + name, value);
    }
}

// Publishes two parallel lists per prescaler, the values under its name and the texts under the
// name with _Setting, each with one item per speed mode. The instruction clock gets a single list,
// made of texts.
void TCpu::DefinePrescalerSymbols(bool withRegisters) {
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || sts->MacroProcessor == nullptr) {
        return;
    }
    TMacroProcessor& mp = *sts->MacroProcessor;
    const TDeviceFeatureSet presc = FeatureOf("PRESC");
    bool instructionClockSeen = false;
    // An empty table stands in when no adjusted prescalers are held, so the loop does nothing but
    // the instruction clock list at the end is still made.
    static const TAdjustedPrescalers none;
    const TAdjustedPrescalers& table =
        m_timingState.AdjustedPrescalers.has_value() ? *m_timingState.AdjustedPrescalers : none;
    for (auto it = table.rbegin(); it != table.rend(); ++it) {
        const std::string& name = it->first;
        const bool instructionClock = name == InstructionClockEntry;
        instructionClockSeen = instructionClockSeen || instructionClock;
        TDeviceFeatureSet part;
        const std::int64_t address = GetDeviceFeatureValue(name, presc, part);
        if (address >= 0 && withRegisters) {
            std::string registerName;
            GetDeviceFeatureText(name, presc, registerName);
            // Without a register name the address supplies one: 255 gives Reg255.
            mp.DefineGlobal(name + "Reg",
                            registerName.empty() ? "Reg" + std::to_string(address) : registerName);
            mp.DefineGlobal(name + "Addr", std::to_string(address));
        }
        // An entry with no register address is kept only if it is the instruction clock or has
        // SYSPRESC or JOIN; others get no lists.
        if (address < 0 && !instructionClock) {
            TDeviceFeatureSet features;
            GetDeviceFeatures(name, features);
            if (!HasFeature(features, "SYSPRESC") && !HasFeature(features, "JOIN")) {
                continue;
            }
        }
        // Cleared first because the loop below appends; a second run in the same tables would
        // otherwise leave six items.
        mp.UndefGlobalList(name);
        if (!instructionClock) {
            mp.UndefGlobalList(name + "_Setting");
        }
        for (std::size_t mode = 0; mode < 3; ++mode) {
            const bool enabled = IsSpeedModeEnabled(static_cast<TSpeedMode>(mode));
            const std::int64_t value = it->second.Values[mode];
            if (instructionClock) {
                mp.AddToGlobalList(name, enabled ? it->second.Texts[mode] : "undef");
                continue;
            }
            // A value of 0 or less counts as unknown even in an enabled mode, and both lists then
            // get undef so that they stay aligned. A value of 8 in high mode alone gives 8, undef,
            // undef.
            const bool known = enabled && value > 0;
            mp.AddToGlobalList(name, known ? FloatToIntText(static_cast<TExtended>(value))
                                           : std::string("undef"));
            mp.AddToGlobalList(name + "_Setting", known ? it->second.Texts[mode] : "undef");
        }
    }
    // A table without an instruction clock entry still yields a list of three items, so its
    // positions can be read in the same way.
    if (!instructionClockSeen) {
        mp.UndefGlobalList(InstructionClockEntry);
        for (int mode = 0; mode < 3; ++mode) {
            mp.AddToGlobalList(InstructionClockEntry, "undef");
        }
    }
}

// Builds five parallel lists in which the same position describes the same module. A module adds
// one item to each list or to none; an item missing from one list would shift the modules after
// it.
void TCpu::DefineExternalModuleSymbols(bool allModules) {
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || sts->MacroProcessor == nullptr) {
        return;
    }
    TMacroProcessor& mp = *sts->MacroProcessor;
    // Cleared before the project test, so that a missing project leaves the lists empty rather
    // than filled from an earlier run.
    for (const std::string_view list :
         {"ExternalModules", "ExternalModuleDir", "ExternalModuleRelDir", "ExternalModuleExts",
          "ExternalModuleHeader"}) {
        mp.UndefGlobalList(list);
    }
    const TProject* const project = sts->Project;
    if (project == nullptr) {
        return;
    }
    // Without a compiler the extension is empty, and the listed modules are then all marked N.
    const std::string headerExt =
        sts->Compiler != nullptr ? sts->Compiler->Ext(TModuleKind::Header) : std::string();
    const std::string projectDir = project->GetProjectDir();
    for (int i = project->GetModuleCount() - 1; i >= 0; --i) {
        const auto* const module = dynamic_cast<const TUserProgram*>(project->GetModule(i));
        if (module == nullptr || !module->ProgramEnabled() ||
            (!allModules && !module->NeedGeneration())) {
            continue;
        }
        const TModuleFileParts parts = SplitModuleFileName(module->GetFullFileName());
        // Y when the module is itself a header or one lies beside it: for src/motor.c and the
        // extension h, the file src/motor.h is looked for.
        const bool header =
            !headerExt.empty() && (SameText(parts.Ext, headerExt) ||
                                   FileExists(parts.Dir + parts.Name + "." + headerExt));
        mp.AddToGlobalList("ExternalModules", parts.Name);
        mp.AddToGlobalList("ExternalModuleDir", parts.Dir);
        mp.AddToGlobalList("ExternalModuleRelDir", RemovePathPrefix(parts.Dir, projectDir));
        mp.AddToGlobalList("ExternalModuleExts", parts.Ext);
        mp.AddToGlobalList("ExternalModuleHeader", header ? "Y" : "N");
    }
}

} // namespace ds
