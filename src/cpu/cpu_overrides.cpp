// Where the CPU bean behaves unlike other beans: enabling needs a loaded model, a changed clock
// setting re-evaluates the project, its rules ask for a compiler, its tool property lists follow
// its own, generation-time problems go to the items that caused them, change scripts include
// those of the selected compiler and debugger, and the main module template is expanded once as
// a test so that template errors show before beans are checked.

#include "cpu/cpu_bean.h"

#include "cpu/cpu_internal.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/i_debugger_descs.h"
#include "cpu/timing_build.h"
#include "items/glbl_item.h"
#include "items/grup_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "project/cpu_items.h"
#include "project/cpu_other_connections.h"
#include "project/i_bean_project.h"
#include "project/i_project_windows.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"

#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view MainModuleGroup = "CPU ";

// The record's run kind for the guard's life.
class TRunStateGuard {
public:
    TRunStateGuard(TKS_Sts& sts, TRunKind kind) : m_sts(sts), m_old(sts.RunningChangeScript) {
        m_sts.RunningChangeScript = static_cast<std::uint8_t>(kind);
    }
    ~TRunStateGuard() { m_sts.RunningChangeScript = m_old; }
    TRunStateGuard(const TRunStateGuard&) = delete;
    TRunStateGuard& operator=(const TRunStateGuard&) = delete;

private:
    TKS_Sts& m_sts;
    std::uint8_t m_old;
};

// What a run of the main module leaves in the macro processor is undone, also on failure.
class TMainRunCleanUp {
public:
    explicit TMainRunCleanUp(TMacroProcessor& mp, std::string extension)
        : m_mp(mp), m_extension(mp.DriverExtension()) {
        m_mp.SetDriverExtension(std::move(extension));
    }
    ~TMainRunCleanUp() {
        m_mp.SetDriverExtension(m_extension);
        m_mp.ClearCurrentLists();
        m_mp.ResetTables();
    }
    TMainRunCleanUp(const TMainRunCleanUp&) = delete;
    TMainRunCleanUp& operator=(const TMainRunCleanUp&) = delete;

private:
    TMacroProcessor& m_mp;
    std::string m_extension;
};

// A change script of a CPU bean that is not the target must not leave its symbols behind for
// the target's generation: the global symbols and current lists come back afterwards.
class TMacroStateGuard {
public:
    explicit TMacroStateGuard(TMacroProcessor& mp)
        : m_mp(mp), m_globals(mp.GlobalSymbols()), m_defines(mp.PrgDefines()),
          m_lists(mp.PrgLists()), m_extension(mp.DriverExtension()) {}
    ~TMacroStateGuard() {
        m_mp.GlobalSymbols() = m_globals;
        m_mp.SetPrgDefines(m_defines);
        m_mp.SetPrgLists(m_lists);
        m_mp.SetDriverExtension(m_extension);
    }
    TMacroStateGuard(const TMacroStateGuard&) = delete;
    TMacroStateGuard& operator=(const TMacroStateGuard&) = delete;

private:
    TMacroProcessor& m_mp;
    TSymbolList m_globals;
    TSymbolList* m_defines;
    TListTable* m_lists;
    std::string m_extension;
};

bool BelongsTo(const TInspItem* item, const TInspList* list) {
    return item != nullptr && list != nullptr && item->getRootList() == list;
}

// A tool's property list keeps no error flag of its own: it is in error while an item is.
bool ListHasErrors(const TInspList& list) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (list.GetItem(i)->hasError()) {
            return true;
        }
    }
    return false;
}

std::string BeanNameOf(const TInspItem* item) {
    const TBean* const bean = TBean::GetItemBean(item);
    return bean != nullptr ? bean->GetDeviceName() : std::string();
}

// A speed-mode switch, a speed mode's clock source, a clock or a prescaler: a change of one
// changes the timing of every bean.
bool ChangesTiming(const TInspItem* item) {
    if (item == nullptr) {
        return false;
    }
    if (dynamic_cast<const TBoolGrupItem*>(item) != nullptr) {
        constexpr std::array<std::string_view, 3> Switches = {"HighSpeed", "LowSpeed", "SlowSpeed"};
        return std::find(Switches.begin(), Switches.end(), item->symbol()) != Switches.end();
    }
    return dynamic_cast<const TCpuSpeedModeItem*>(item) != nullptr ||
           dynamic_cast<const TCpuFreqItem*>(item) != nullptr ||
           dynamic_cast<const IPrescalerItem*>(item) != nullptr;
}

constexpr std::string_view NoCompilerText = "Compiler is not selected. Use \"main menu | Options | "
                                            "Application options | Compiler\" to select it.";

} // namespace

void CheckToolGlobalValues(TInspList& list, bool apply, bool loading) {
    std::vector<TInspItem*> items;
    list.CollectItems(items, true);
    for (TInspItem* const item : items) {
        if (auto* const watcher = dynamic_cast<TGlblItem*>(item)) {
            watcher->checkItemGlblValue(apply, loading);
        }
    }
}

// --- reactions, rules and lists ----------------------------------------------------------------

void TCpu::ItemChanged(TInspItem* item, TInspItem* changedItem) {
    InvalidateSymbols();
    if (ChangesTiming(item)) {
        SetNeedsCheck(true);
    }
    if (dynamic_cast<const TCpuVariantItem*>(item) != nullptr && m_compilerProperties != nullptr) {
        (void)m_compilerProperties->NotifyItemChanged(item);
    }
    (void)RunChangeScriptFile(item, {}, std::nullopt);
    const bool marked = NeedsCheck();
    TBean::ItemChanged(item, changedItem);
    if (!GetEnabled()) {
        return;
    }
    RecheckAddressItems();
    IProjectTree* const tree = ProjectTreeOf(Owner());
    TProject* const project = Owner() != nullptr ? Owner()->Project : nullptr;
    if (marked && project != nullptr) {
        // Every bean's timing hangs on the CPU's clocks: the whole project is evaluated again.
        (void)project->RecheckAll();
    } else if (tree != nullptr) {
        tree->RequestRefresh(false);
    }
    if (item != nullptr && item->symbol() == "KSSLsupport" && tree != nullptr) {
        tree->FillKSSLFolder();
    }
}

void TCpu::Revalidate(TInspItem* changedItem) {
    TBean::Revalidate(changedItem);
    if (!GetEnabled() || PropertyList() == nullptr || PropertyList()->GetCount() == 0) {
        return;
    }
    std::vector<TInspItem*> items;
    PropertyList()->CollectItems(items, true);
    for (const TSpeedMode mode : {TSpeedMode::High, TSpeedMode::Low, TSpeedMode::Slow}) {
        if (!IsSpeedModeEnabled(mode)) {
            continue;
        }
        (void)SetSpeedMode(mode);
        for (TInspItem* const item : items) {
            if (auto* const clock = dynamic_cast<TCpuFreqItem*>(item)) {
                clock->checkTiming();
            }
        }
    }
    (void)SetSpeedMode(TSpeedMode::High);
}

bool TCpu::CheckRules() {
    bool result = TBean::CheckRules();
    const TCompilerDesc* const compiler = CompilerDescription().value_or(nullptr);
    if (GetEnabled() && compiler == nullptr) {
        ReportGenerationMessage(0, NoCompilerText);
        result = false;
    }
    if (GetEnabled() && !m_missingVariant.empty()) {
        // The project was made for a chip the database does not know; what is checked and
        // generated is for the variant in its place, which the user has to confirm.
        ReportGenerationMessage(0, "CPU variant \"" + m_missingVariant +
                                       "\" is not in the CPU database; \"" + GetVariantName() +
                                       "\" is used until a variant is chosen");
        result = false;
    }
    if (compiler != nullptr && !compiler->SupportsSmartBeanCodeGen && Owner() != nullptr) {
        if (Owner()->OverwriteBeanDrv == 2) {
            ReportGenerationMessage(0, "Target CPU does not support preserving user changes for "
                                       "bean modules. Turn it off in Project Options.");
            result = false;
        } else if (Owner()->OverwriteBeanDrv == 1) {
            ReportGenerationMessage(0, "Target CPU does not support generation of CH files for "
                                       "bean modules. Turn it off in Project Options.");
            result = false;
        }
    }
    for (TInspList* const list : {m_compilerProperties.get(), m_debuggerProperties.get()}) {
        // The list's own check announces each item in error to the list's owner.
        if (list != nullptr && !list->CheckItems()) {
            SetErrorFlags(ErrorFlags() | TBeanError::ItemError);
            result = false;
        }
    }
    return CheckProjectName() && result;
}

bool TCpu::CheckProjectName() {
    // A project that has no name yet has none to check.
    if (Owner() == nullptr || Owner()->ProjectName.empty()) {
        return true;
    }
    std::string text;
    switch (BeanProject().CheckIdentifier(Owner()->ProjectName, 0, text)) {
    case TIdentifierCheck::Ok:
        return true;
    case TIdentifierCheck::Warning:
        ReportGenerationMessage(2, "Project name - " + text);
        return true;
    case TIdentifierCheck::Error:
        ReportGenerationMessage(0, "Error in project name, " + text);
        return false;
    }
    return false;
}

void TCpu::ResetItems() {
    TBean::ResetItems();
    if (!Destroying() && m_compilerProperties != nullptr) {
        (void)m_compilerProperties->NotifyItemChanged(nullptr);
    }
}

bool TCpu::HasItemErrors() const {
    if (TBean::HasItemErrors()) {
        return true;
    }
    for (const TInspList* list : {m_compilerProperties.get(), m_debuggerProperties.get()}) {
        if (list != nullptr && ListHasErrors(*list)) {
            return true;
        }
    }
    return false;
}

void TCpu::ClearOwnMessages(bool keepScriptState, bool keepTestState) {
    TBean::ClearOwnMessages(keepScriptState, keepTestState);
    bool kept = false;
    for (TInspList* const list : {m_compilerProperties.get(), m_debuggerProperties.get()}) {
        if (list == nullptr) {
            continue;
        }
        if (keepScriptState) {
            kept = list->ClearErrorsKeepSticky() || kept;
        } else {
            list->ClearErrors();
        }
        list->ErrorsChanged();
    }
    if (kept) {
        SetErrorFlags(ErrorFlags() | TBeanError::ItemError);
    }
}

void TCpu::SetListsMode(bool apply, bool loading) {
    TBean::SetListsMode(apply, loading);
    for (TInspList* const list : {m_compilerProperties.get(), m_debuggerProperties.get()}) {
        if (list != nullptr) {
            CheckToolGlobalValues(*list, apply, loading);
        }
    }
}

TInspItem* TCpu::FindPrphItem(const std::vector<std::string>& names, bool onlyAllocated,
                              TComp*& owner, bool recheck) {
    TInspItem* const item = TBean::FindPrphItem(names, onlyAllocated, owner, recheck);
    if (item != nullptr || Owner() == nullptr) {
        return item;
    }
    // Pins and devices no bean uses are held by the connection nodes (power, ground, buses ...).
    const std::vector<TCpuOtherConnections*>& nodes = Owner()->OtherConnections;
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!(*it)->FindNameIn(names).empty()) {
            owner = *it;
            break;
        }
    }
    return item;
}

std::vector<bool> TCpu::SaveListFlags() const {
    std::vector<bool> flags;
    for (const TInspList* list : {m_compilerProperties.get(), m_debuggerProperties.get()}) {
        if (list != nullptr) {
            flags.push_back(ListHasErrors(*list));
        }
    }
    const std::vector<bool> own = TBean::SaveListFlags();
    flags.insert(flags.end(), own.begin(), own.end());
    return flags;
}

void TCpu::RestoreListFlags(const std::vector<bool>& flags) {
    std::vector<TInspList*> tools;
    for (TInspList* list : {m_compilerProperties.get(), m_debuggerProperties.get()}) {
        if (list != nullptr) {
            tools.push_back(list);
        }
    }
    constexpr std::size_t OwnLists = 3;
    assert(flags.size() >= OwnLists && "the flags come from SaveListFlags");
    // A check that chose another compiler or debugger leaves flags that no longer match the
    // lists; each present list then announces its errors anew.
    const bool matching = flags.size() == tools.size() + OwnLists;
    for (std::size_t i = 0; i < tools.size(); ++i) {
        if (!matching || ListHasErrors(*tools[i]) != flags[i]) {
            tools[i]->ErrorsChanged();
        }
    }
    TBean::RestoreListFlags(flags);
}

void TCpu::SetEnabled(bool enable) {
    if (enable) {
        std::string reason;
        enable = InitModel(reason);
    }
    TBean::SetEnabled(enable);
    if (!enable) {
        ClearAddressItems();
        m_resourceItems.clear();
    }
}

bool TCpu::ReportResourceMessage(int kind, std::string_view device, std::string& text,
                                 std::string_view message) {
    if (kind == 6 && m_currentTimingItem != nullptr) {
        m_currentTimingItem->setError(message);
        return true;
    }
    if (kind == 6 && IsADTimingDevice(device)) {
        return ReportADTimingProblem(device, text, message);
    }
    if (kind == 6 || kind == 8) {
        const auto found = m_foreignClockUsers.find(device);
        if (found != m_foreignClockUsers.end()) {
            // A bean's own check may change the users; the chain is walked as it was.
            const std::vector<TForeignClockUser> users = found->second;
            for (const TForeignClockUser& user : users) {
                if (user.Item == nullptr) {
                    continue;
                }
                if (kind == 6) {
                    user.Item->setError(message);
                    continue;
                }
                if (TBean* const bean = TBean::GetItemBean(user.Item)) {
                    (void)bean->ReportResourceMessage(kind, device, text, message);
                }
            }
            return true;
        }
    }
    return TBean::ReportResourceMessage(kind, device, text, message);
}

bool TCpu::TakesTimingMessage(std::string_view device) const {
    return m_currentTimingItem != nullptr || IsADTimingDevice(device) ||
           m_foreignClockUsers.find(device) != m_foreignClockUsers.end();
}

bool TCpu::IsADTimingDevice(std::string_view device) const {
    TDeviceFeatureSet features;
    GetDeviceFeatures(device, features);
    return HasFeature(features, "ADCPRESC") || HasFeature(features, "ADC_C");
}

bool TCpu::ReportADTimingProblem(std::string_view device, std::string& text,
                                 std::string_view message) {
    bool marked = false;
    const std::vector<TADRequesters> records = GetADRequesters();
    for (auto record = records.rbegin(); record != records.rend(); ++record) {
        const bool collect = !text.empty();
        bool first = true;
        for (auto it = record->Requesters.rbegin(); it != record->Requesters.rend(); ++it) {
            if (it->Met || it->Item == nullptr) {
                continue;
            }
            it->Item->setError(message);
            marked = true;
            if (!collect) {
                continue;
            }
            if (first) {
                text.clear();
                first = false;
            }
            text += BeanNameOf(it->Item) + ", ";
        }
    }
    if (!marked && Owner() != nullptr) {
        Owner()->ErrorReport().AddGroupMessage(mfError2, TimingSettingsGroup,
                                               std::string(message) +
                                                   " (A/D converter: " + std::string(device) + ")");
    }
    return marked;
}

std::uint8_t TCpu::RunChangeScript(TInspItem* item, std::string_view group,
                                   std::string_view fileName, std::optional<std::string_view> value,
                                   std::string_view symbolName) {
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || IsPlaceholder() || sts->RunningChangeScript != 0 || sts->TestRun) {
        return 0;
    }
    if (symbolName.empty() && (sts->LoadingBeans || sts->LoadingComponent || Destroying())) {
        return 0;
    }
    if (!DataFiles().DataFileExistsInRoots(fileName)) {
        return 0;
    }
    if (sts->Cpu == this || sts->MacroProcessor == nullptr) {
        return TBean::RunChangeScript(item, group, fileName, value, symbolName);
    }
    const TMacroStateGuard state(*sts->MacroProcessor);
    return TBean::RunChangeScript(item, group, fileName, value, symbolName);
}

std::uint8_t TCpu::RunChangeScriptFile(TInspItem* item, std::string_view symbolName,
                                       std::optional<std::string_view> value) {
    const bool own = item == nullptr || BelongsTo(item, PropertyList());
    std::uint8_t result = 0;
    bool applied = false;
    if (own) {
        result = TBean::RunChangeScriptFile(item, symbolName, value);
        applied = true;
    }
    if (m_debuggerProperties != nullptr && (own || BelongsTo(item, m_debuggerProperties.get()))) {
        applied = true;
        if (const TDebuggerDesc* const desc = DebuggerDescs().FindDebuggerDesc(m_debuggerName)) {
            const std::string script =
                "Config\\KS\\Debugger\\" + FileNameNoExt(desc->FileName) + ".chg";
            result =
                std::max(result, RunChangeScript(item, m_debuggerName, script, value, symbolName));
        }
    }
    if (m_compilerProperties != nullptr && (own || BelongsTo(item, m_compilerProperties.get()))) {
        applied = true;
        if (const TCompilerDesc* const desc = CompilerDescs().Description(m_compilerName)) {
            const std::string script = "Config\\Compiler\\" + desc->Name + ".chg";
            result =
                std::max(result, RunChangeScript(item, m_compilerName, script, value, symbolName));
        }
    }
    if (!applied) {
        return TBean::RunChangeScriptFile(item, symbolName, std::nullopt);
    }
    return result;
}

void TCpu::RunMainModuleTest() {
    TKS_Sts* const sts = Owner();
    if (m_mainSourceChecked || sts == nullptr || sts->MacroProcessor == nullptr) {
        return;
    }
    TMacroProcessor& mp = *sts->MacroProcessor;
    IErrorReport& errors = sts->ErrorReport();
    (void)errors.DeleteMessages(mfTestScript, MainModuleGroup);
    // A setting of the CPU bean that fails its own check is not run through the main module, as
    // a bean in error runs no test of its driver: the run would only repeat the error, and a
    // name of megabytes read from a damaged project would be expanded on every bean's check.
    // The test runs again once the settings are right.
    if (HasItemErrors()) {
        return;
    }
    const int errorCount = errors.ErrorCount();
    const int warningCount = errors.WarningCount();
    const int hintCount = errors.HintCount();
    {
        const TMainRunCleanUp cleanUp(mp, "tst");
        const TRunStateGuard state(*sts, TRunKind::TestRun);
        InvalidateSymbols();
        TBean::DefineSymbols(true);
        if (DataFiles().DataFileExistsInRoots(MainModuleTemplate)) {
            TTextLines scratch;
            TMacroProcParam param;
            param.sourceName = std::string(MainModuleTemplate);
            param.groupText = std::string(MainModuleGroup);
            param.destination = &scratch;
            param.component = this;
            // The generation runs this template with embedded blocks allowed; its check must not
            // refuse them.
            TEmbedList scratchEmbeds;
            param.embedCodes = &scratchEmbeds;
            param.embedAllowed = true;
            mp.ProcessDriverFile(param);
        }
    }
    m_mainSourceChecked = errors.ErrorCount() <= errorCount &&
                          errors.WarningCount() <= warningCount && errors.HintCount() <= hintCount;
}

void TCpu::ExpandMainModule(TLines& list) {
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || sts->MacroProcessor == nullptr) {
        return;
    }
    TMacroProcessor& mp = *sts->MacroProcessor;
    const TRunStateGuard state(*sts, TRunKind::OutputCollection);
    TBean::DefineSymbols(true);
    TTextLines output;
    TMacroProcParam param;
    param.sourceName = std::string(MainModuleTemplate);
    param.groupText = std::string(MainModuleGroup);
    param.destination = &output;
    param.component = this;
    mp.ProcessDriverFile(param);
    list.insert(list.end(), output.begin(), output.end());
}

} // namespace ds
