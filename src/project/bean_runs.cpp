// A bean's symbols and its template runs: driver generation, test runs, output collection and
// change scripts.

#include "project/bean.h"

#include "project/bean_internal.h"
#include "project/evnt_item.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"
#include "project/i_cpu_views.h"
#include "project/inhr_item.h"

#include "items/hw_item_stand_ins.h"

#include "template/macro_processor.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ds {

using namespace bean_detail;

namespace {

// Detaches the processor's current lists and resets its tables at the end of a run.
class TRunEndGuard {
public:
    // Declared after the run's other guards in TestRun and FillTestOutput, so it is destroyed
    // first: the lists and tables go while the text and run-kind guards are still in force.
    explicit TRunEndGuard(TMacroProcessor& mp) : m_mp(mp) {}
    ~TRunEndGuard() {
        m_mp.ClearCurrentLists();
        m_mp.ResetTables();
    }
    // A copy would clear the lists and tables a second time, possibly in the middle of a later
    // run.
    TRunEndGuard(const TRunEndGuard&) = delete;
    TRunEndGuard& operator=(const TRunEndGuard&) = delete;

private:
    TMacroProcessor& m_mp;
};

// The path is relative to the data roots, with a backslash as separator: an identifier "X" gives
// "Drivers\X.src". RunDriverTemplate looks it up there.
std::string DriverTemplateName(const TComp& comp) {
    return "Drivers\\" + MakeCompIdentifier(comp.GetTypeName()) + ".src";
}

} // namespace

// --- symbols ----------------------------------------------------------------------------------

void TBean::DefineSymbols(bool withLinked, const std::string* runKey) {
    // The recursion passes false, so only the direct link sources are defined, not the sources of
    // those sources. That also keeps two beans that link to each other from recursing without end.
    if (withLinked) {
        // The templates read the symbols of the beans the items inherit from or share.
        for (TComp* source : LinkSourcesOf(m_properties.get())) {
            if (auto* linked = dynamic_cast<TBean*>(source)) {
                linked->DefineSymbols(false, runKey);
            }
        }
    }
    // Valid symbols are not built again, but another bean may have been selected in the meantime,
    // so this bean's lists must still be made current.
    if (m_symbolsValid) {
        SelectSymbolLists();
        return;
    }
    TMacroProcessor* const mp = Owner() != nullptr && Owner()->MacroProcessor != nullptr
                                    ? &*Owner()->MacroProcessor
                                    : nullptr;
    // A kept copy serves only the run key it was made under. With another key, or without a key or
    // processor, the symbols are defined from the items.
    if (runKey != nullptr && mp != nullptr && m_keptSymbols != nullptr &&
        m_keptSymbols->runKey == *runKey) {
        // The copy is moved out first because ClearSymbols ends in MarkSymbolsStale, which would
        // destroy m_keptSymbols before it is read. It is put back once the symbols and lists are
        // restored.
        std::unique_ptr<TKeptBeanSymbols> kept = std::move(m_keptSymbols);
        ClearSymbols();
        Symbols() = kept->symbols;
        for (const auto& [name, list] : kept->lists) {
            // The processor gets a new list object each time, so what a template does to its list
            // leaves the kept one unchanged for the next restore.
            mp->DefineList(name, std::make_unique<TListInfo>(list));
        }
        m_keptSymbols = std::move(kept);
        ++m_keptSymbolsTaken;
        m_symbolsValid = true;
        CountSymbolValidation();
        return;
    }
    ClearSymbols();
    // Without a key there is nothing to tell when a copy may be used again, so none is made.
    // ClearSymbols has already dropped the former one.
    if (runKey == nullptr || mp == nullptr || OwnLists() == nullptr) {
        DefineOwnSymbols();
        m_symbolsValid = true;
        CountSymbolValidation();
        return;
    }
    // A definition that reported something is made again next time, so that the report is too.
    const IErrorReport& report = Owner()->ErrorReport();
    // The sum of errors, warnings and hints stands for "something was reported". It is taken
    // before and after the definition, and any difference counts, a drop included.
    const auto messages = [&report] {
        return report.ErrorCount() + report.WarningCount() + report.HintCount();
    };
    const std::uint64_t reports = mp->ReportsMade();
    const int before = messages();
    DefineOwnSymbols();
    m_symbolsValid = true;
    CountSymbolValidation();
    // Returning here leaves m_keptSymbols empty, as ClearSymbols reset it. The symbols just
    // defined stay valid, and only the copy for later runs is withheld.
    if (mp->ReportsMade() != reports || messages() != before) {
        return;
    }
    // The copy is taken right after the definition, before a template run can add its own symbols
    // or change the lists.
    auto kept = std::make_unique<TKeptBeanSymbols>();
    kept->runKey = *runKey;
    kept->symbols = Symbols();
    const TListTable& lists = *OwnLists();
    for (int i = 0; i < lists.Count(); ++i) {
        kept->lists.emplace_back(lists.Name(i), *lists.List(i));
    }
    m_keptSymbols = std::move(kept);
}

// Reads a ring of the last RecentValidations entries. With since 5 and a total of 8 it appends the
// entries at 5, 6 and 7, each modulo the ring size. False means the span cannot be answered,
// either because since lies ahead of the total or because older entries have been overwritten; the
// caller must then assume that anything may have changed. Repeated entries are not removed.
bool TBean::SymbolValidationsSince(std::uint64_t since, std::vector<const std::uint64_t*>& counts) {
    if (since > s_allSymbolValidations || s_allSymbolValidations - since > RecentValidations) {
        return false;
    }
    for (std::uint64_t rise = since; rise < s_allSymbolValidations; ++rise) {
        counts.push_back(s_recentValidations[rise % RecentValidations]);
    }
    return true;
}

// The bean's lists are selected first, so that the clearing and the table reset act on this bean
// and not on the one selected before. Without an owner or processor there is nothing to clear, yet
// the symbols are still marked stale.
void TBean::ClearSymbols() {
    SelectSymbolLists();
    if (Owner() != nullptr && Owner()->MacroProcessor != nullptr) {
        Symbols().Clear();
        Owner()->MacroProcessor->ResetTables();
    }
    MarkSymbolsStale();
}

// Drops the kept copy too, so the next DefineSymbols must build from the items even under the same
// run key. Use it when the bean's own content changed.
void TBean::MarkSymbolsStale() {
    m_symbolsValid = false;
    m_keptSymbols.reset();
}

// Unlike MarkSymbolsStale it leaves m_keptSymbols in place: the next DefineSymbols with the same
// run key restores the copy instead of defining anew. It is therefore wrong for a change to the
// items themselves. With recursive set, the whole tree of inherited beans follows.
void TBean::InvalidateSymbolsKeepingCopy(bool recursive) {
    m_symbolsValid = false;
    if (!recursive) {
        return;
    }
    for (TBean* inherited : InheritedBeans()) {
        inherited->InvalidateSymbolsKeepingCopy(true);
    }
}

// Defines the symbols without looking at or setting m_symbolsValid, which is left to
// DefineSymbols. Without a processor it defines nothing.
void TBean::DefineOwnSymbols() {
    if (Owner() == nullptr || Owner()->MacroProcessor == nullptr) {
        return;
    }
    ++m_ownSymbolDefinitions;
    SelectSymbolLists();
    DefineComponentSymbols();
    TMacroProcessor& mp = *Owner()->MacroProcessor;
    mp.Define("BeanVersion", m_version);
    // Left undefined when the bean has no template, so templates can test whether the symbol
    // exists.
    if (!m_templateName.empty()) {
        mp.Define("BeanTemplate", m_templateName);
    }
    // The count covers enabled beans of this type in the whole project, so it goes out of date
    // when another bean is added, removed or switched, even if this one stays the same.
    if (Owner()->Project != nullptr || HasBeanProject()) {
        mp.Define("KSPrj_" + GetTypeName() + "_Count",
                  std::to_string(BeanProject().CountEnabledBeansOfType(GetTypeName())));
    }
    // A flag symbol: it has no value, and only its being defined carries meaning.
    if (StoredGenCodeMode() == static_cast<std::uint8_t>(TGenCodeMode::CheckAndWrite)) {
        mp.Define("BeanGen_Preserve_User_Changes", "");
    }
    m_properties->MakeDefines();
    m_methods->MakeDefines();
    m_events->MakeDefines();
}

// --- generation -------------------------------------------------------------------------------

void TBean::generateDriver(TMacroProcParam& param, TWrittenFiles& writtenFiles,
                           TWrittenFiles& projectFiles, std::vector<TExtraFileEntry>* extraObjects,
                           TEventModules* eventModules, std::vector<std::string>* handlerNames) {
    std::vector<std::pair<std::string, std::size_t>> inheritedStamps;
    for (TBean* inherited : InheritedBeans()) {
        inherited->generateDriver(param, writtenFiles, projectFiles, extraObjects, eventModules,
                                  handlerNames);
        inheritedStamps.insert(inheritedStamps.end(), inherited->TimeStampLines().begin(),
                               inherited->TimeStampLines().end());
    }
    // One used event is enough to need the event module, so the loop stops at the first.
    bool used = false;
    for (int i = 0; i < GetEventCount() && !used; ++i) {
        used = IsEventUsed(i);
    }
    // The module is entered with an empty list and only once, since several beans can share one
    // event module. An existing entry keeps what it already holds.
    if (used && eventModules != nullptr) {
        const std::string module = GetEventModuleName();
        const bool known = std::any_of(eventModules->begin(), eventModules->end(),
                                       [&](const auto& entry) { return entry.first == module; });
        if (!known) {
            eventModules->emplace_back(module, std::vector<std::string>{});
        }
    }
    if (handlerNames != nullptr) {
        for (const TEvntName* name : GetEventNameItems()) {
            const std::string handler = name->getText();
            // A handler shared by several events or beans is listed once, in the order of first
            // appearance.
            if (std::find(handlerNames->begin(), handlerNames->end(), handler) ==
                handlerNames->end()) {
                handlerNames->push_back(handler);
            }
        }
    }
    {
        const TRunTextGuard text(Owner() != nullptr ? Owner()->MacroProcessor.get() : nullptr,
                                 "drv");
        TComp::generateDriver(param, writtenFiles, projectFiles, extraObjects, eventModules,
                              handlerNames);
    }
    // Added after the base run, so the bean's own lines come first and the inherited ones follow.
    TimeStampLines().insert(TimeStampLines().end(), inheritedStamps.begin(), inheritedStamps.end());
}

// The results of the inherited beans are ignored, so the return value speaks for this bean's
// module alone.
bool TBean::OpenGeneratedModule(bool fromTemp, bool asCode, int kind, bool editorFlag,
                                bool withInherited) {
    if (withInherited) {
        for (TBean* inherited : InheritedBeans()) {
            (void)inherited->OpenGeneratedModule(fromTemp, asCode, kind, editorFlag, true);
        }
    }
    // For an operating system bean, or one marked as generating no module, a missing file is a
    // normal case. It ends here with false and does not reach the base method.
    if ((!m_operatingSystemId.empty() || m_notGenerateBeanModule) &&
        !DataFiles().DataFileExists(GetModuleFileName(kind, false, fromTemp))) {
        return false;
    }
    return TComp::OpenGeneratedModule(fromTemp, asCode, kind, editorFlag, withInherited);
}

// --- test runs ----------------------------------------------------------------------------

bool TBean::HasTargetCpu() const {
    return BeanProject().TargetCpu() != nullptr;
}

// Needs an owner with a macro processor, which the callers check, and symbols that DefineSymbols
// has already made. A bean without a driver template is no error: output then stays as it was.
void TBean::RunDriverTemplate(TLines& output) {
    TMacroProcessor& mp = *Owner()->MacroProcessor;
    const std::string name = DriverTemplateName(*this);
    if (!DataFiles().DataFileExistsInRoots(name)) {
        return;
    }
    SelectSymbolLists();
    TMacroProcParam param;
    param.sourceName = name;
    param.destination = &output;
    param.component = this;
    param.discardOutput = false;
    mp.ProcessDriverFile(param);
}

// False means the test failed or may not run now, as during a change script or while beans load.
// Without a compiler or macro processor there is nothing to test with, which counts as passed.
// Mode 2 also tests the inherited beans, while other modes test this bean after the CPU bean.
bool TBean::TestRun(int mode) {
    if (Owner() == nullptr || Owner()->RunningChangeScript != 0 || Owner()->LoadingBeans) {
        return false;
    }
    if (Owner()->Compiler == nullptr || Owner()->MacroProcessor == nullptr) {
        return true;
    }
    // The CPU bean's driver runs first: its errors come before the bean's own, and what it
    // defines for the project is there when the bean's driver runs.
    if (!IsCpuBean()) {
        // The CPU bean's result is ignored, so its failure does not stop this bean's own test.
        if (auto* const cpu = dynamic_cast<TBean*>(BeanProject().TargetCpuBean())) {
            (void)cpu->TestRun(mode);
        }
    }
    if (mode == 2) {
        for (TBean* inherited : InheritedBeans()) {
            (void)inherited->TestRun(2);
        }
    }
    TMacroProcessor& mp = *Owner()->MacroProcessor;
    {
        const TRunTextGuard text(&mp, mode == 2 ? "tst" : "ts2");
        // Only the flag belonging to this mode is cleared, so a first test run does not wipe the
        // finding of a second one, nor the reverse.
        SetErrorFlags(ErrorFlags() &
                      ~(mode == 2 ? TBeanError::TestRun : TBeanError::SecondTestRun));
        const TRunKindGuard kind(Owner(), static_cast<std::uint8_t>(mode));
        const TRunEndGuard end(mp);
        DefineSymbols(true);
        if (mode == 3 &&
            (Owner()->TemplateRun.PendingGeneration || CpuViews().PrphInspectorRegisterMode())) {
            mp.Define("KS_GENERATING", "");
            // The mark went into the bean's cached symbols; later runs must not inherit it.
            MarkSymbolsStale();
        }
        // The generated text is thrown away; the run is made for the errors it raises.
        TLines scratch;
        RunDriverTemplate(scratch);
    }
    // Looks at the error flags as a whole, so an item error found earlier makes the test fail even
    // if the template itself ran through.
    return GetErrorFlags() == 0;
}

// A bean that cannot be evaluated counts as passed, so callers do not take it for a failure.
bool TBean::TestRunIfPossible(int mode) {
    return CanEvaluate() ? TestRun(mode) : true;
}

// Only the TestRun flag is lifted. The image becomes 5 when no flag is left and 2 when another
// error remains, and inherited beans are treated the same way.
void TBean::ClearTestError() {
    SetErrorFlags(ErrorFlags() & ~TBeanError::TestRun);
    if (Owner() != nullptr) {
        (void)Owner()->ErrorReport().DeleteMessages(mfTestScript, GetDeviceName());
    }
    SetImageIndex(ErrorFlags() != 0 ? 2 : 5);
    for (TBean* inherited : InheritedBeans()) {
        inherited->ClearTestError();
    }
}

// Fills a cache that ResetItems invalidates. While m_testOutputValid is set, the call returns at
// once and m_testOutput may be used as it is.
void TBean::FillTestOutput() {
    if (m_testOutputValid || Owner() == nullptr || Owner()->MacroProcessor == nullptr) {
        return;
    }
    // The valid flag stays off, so the next call tries again and finds a target CPU added
    // meanwhile.
    if (!HasTargetCpu()) {
        m_testOutput.clear();
        return;
    }
    TMacroProcessor& mp = *Owner()->MacroProcessor;
    TLines scratch;
    {
        const TRunTextGuard text(&mp, "ts2");
        const TRunKindGuard kind(Owner(), static_cast<std::uint8_t>(TRunKind::CachedSecondTestRun));
        const TRunEndGuard end(mp);
        DefineSymbols(true);
        RunDriverTemplate(scratch);
    }
    // The output goes into a local list first and replaces the old one only after the guards have
    // ended the run.
    m_testOutput = std::move(scratch);
    m_testOutputValid = true;
}

// Output is appended to list. The linked beans' symbols are not defined for this run, unlike in
// TestRun and FillTestOutput.
void TBean::CollectDriverOutput(TLines& list) {
    if (Owner() == nullptr || Owner()->RunningChangeScript != 0 ||
        Owner()->MacroProcessor == nullptr) {
        return;
    }
    {
        const TRunKindGuard kind(Owner(), static_cast<std::uint8_t>(TRunKind::OutputCollection));
        const TRunEndGuard end(*Owner()->MacroProcessor);
        DefineSymbols(false);
        RunDriverTemplate(list);
    }
    // Works on the whole list, so empty strings that were there before the call go too.
    list.erase(std::remove(list.begin(), list.end(), std::string()), list.end());
}

// --- change scripts -------------------------------------------------------------------------

namespace {

// The counts of the count items, from the last, each under its symbol with "_MaxCount" and
// "_MinCount": a script that changes one leaves the bean to be checked again.
using TCountNotes = std::vector<std::pair<std::string, std::int64_t>>;

// Yields two entries per count item, so an item "A" with limits 4 and 1 gives "A_MaxCount" 4 and
// "A_MinCount" 1. RunChangeScript compares two such lists whole, so an added or removed count item
// shows up as well as a changed limit.
TCountNotes NoteCounts(const TInspList* properties) {
    TCountNotes notes;
    const std::vector<TInspItem*> items = AllItemsOf(properties, true);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto* count = dynamic_cast<const ICountItem*>(*it);
        if (count == nullptr) {
            continue;
        }
        notes.emplace_back((*it)->symbol() + "_MaxCount", count->GetMaxCount());
        notes.emplace_back((*it)->symbol() + "_MinCount", count->GetMinCount());
    }
    return notes;
}

} // namespace

// The script sits in a folder named after the type: type "ADC" gives "ADC\ADC.chg" below the files
// folder.
std::uint8_t TBean::RunChangeScriptFile(TInspItem* item, std::string_view symbolName,
                                        std::optional<std::string_view> value) {
    const std::string type = GetTypeName();
    return RunChangeScript(item, {}, GetFilesDir() + type + "\\" + type + ".chg", value,
                           symbolName);
}

// Puts the family before the extension: "ADC\ADC.chg" with family "HC08" gives "ADC\ADC_HC08.chg".
// Any family starting with COP8 shares one script ending in "_COP8".
std::string TBean::FamilyScriptName(std::string_view fileName, std::string_view family) {
    const std::size_t slash = fileName.find_last_of('\\');
    const std::size_t dot = fileName.rfind('.');
    // A dot counts only after the last backslash. In "a.b\file" the dot belongs to the folder, so
    // the family goes at the end of the name.
    const bool hasExt =
        dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
    const std::string_view stem = hasExt ? fileName.substr(0, dot) : fileName;
    const std::string_view ext = hasExt ? fileName.substr(dot) : std::string_view{};
    const bool cop8 = family.size() >= 4 && SameText(family.substr(0, 4), "COP8");
    return std::string(stem) + "_" + (cop8 ? std::string("COP8") : std::string(family)) +
           std::string(ext);
}

// Returns the byte the script left in the processor, or 0 when no script ran, so 0 alone does not
// prove that one did. The check for RunningChangeScript keeps a script from starting another
// through the changes it makes.
std::uint8_t TBean::RunChangeScript(TInspItem* item, std::string_view group,
                                    std::string_view fileName,
                                    std::optional<std::string_view> value,
                                    std::string_view symbolName) {
    TKS_Sts* const sts = Owner();
    if (sts == nullptr || sts->MacroProcessor == nullptr || sts->RunningChangeScript != 0) {
        return 0;
    }
    // During a rebuild or without evaluation, item changes run no script. A call that names a
    // symbol is made on purpose and still goes ahead.
    if (symbolName.empty() && (sts->Rebuilding || m_noEvaluation)) {
        return 0;
    }
    // Whatever the script finds, the other beans may read what changed here.
    BeanProject().requestCheck();
    TDataFiles& files = DataFiles();
    if (!files.DataFileExistsInRoots(fileName)) {
        return 0;
    }
    std::optional<TLines> script = files.LoadDataFile(fileName);
    if (!script) {
        return 0;
    }
    // The script records the bean's looks at other beans anew.
    BeanProject().RemoveDependencies(*this, false);
    TMacroProcessor& mp = *sts->MacroProcessor;
    IErrorReport& errors = sts->ErrorReport();
    // The script of a disabled bean still runs for its effects, but its messages are not
    // displayed. Display that was already off is left for its owner to restore.
    const bool suspend = !GetEnabled() && errors.DisplayEnabled();
    mp.SetChangedItemName(item != nullptr ? item->symbol() : std::string());
    std::uint8_t result = 0;
    {
        // Created before the other guards and so destroyed last, on every way out of the block,
        // exceptions included. The order inside matters: ResultByte is read before the processor's
        // tables are reset.
        struct TCleanUp {
            TBean& bean;
            TMacroProcessor& mp;
            IErrorReport& errors;
            bool suspend;
            std::string_view symbolName;
            ~TCleanUp() {
                bean.m_properties->EnableRedraw();
                // A nonzero result byte, or a symbol passed in for this run alone, makes the
                // cached symbols unfit for later runs, so they are built anew next time.
                if (mp.ResultByte() != 0 || !symbolName.empty()) {
                    bean.ClearSymbols();
                }
                mp.ClearCurrentLists();
                mp.ResetTables();
                if (suspend) {
                    errors.EnableDisplay(true);
                }
                bean.Owner()->ChangeScriptMessages.Clear();
                mp.SetChangedItemName({});
            }
        } cleanUp{*this, mp, errors, suspend, symbolName};
        const TRunTextGuard text(&mp, "chg");
        m_properties->DisableRedraw();
        if (suspend) {
            errors.EnableDisplay(false);
        }
        const TRunKindGuard kind(sts, static_cast<std::uint8_t>(TRunKind::ChangeScript));
        DefineSymbols(true);
        // Redefined because cached symbols may still hold the answer of an earlier run, made
        // before the bean was switched.
        mp.Redefine("CHG_BeanIsEnabled", GetEnabled() ? "yes" : "no");
        if (!symbolName.empty()) {
            mp.Define(symbolName, value.value_or(""));
        }
        mp.SetResultByte(0);
        // With display off, the old messages stay, since this run could not replace them. For a
        // named group only that group's messages go, and the bean's flags stay because other
        // groups may have set them.
        if (errors.DisplayEnabled()) {
            (void)errors.DeleteMessages(mfChangeScript,
                                        group.empty() ? GetDeviceName() : std::string(group));
            if (group.empty()) {
                SetErrorFlags(ErrorFlags() &
                              ~(TBeanError::ChangeScript | TBeanError::ChangeScriptWarning));
            }
        }
        // A bean already waiting for a check gains nothing from the comparison, so the counts are
        // not collected.
        const bool neededCheck = m_needsCheck;
        const TCountNotes counts = neededCheck ? TCountNotes{} : NoteCounts(m_properties.get());
        // The family's script is included after the last line of the general one, within the same
        // run, so it sees the symbols set there and can override them. The CPU bean has no such
        // addition.
        if (!IsCpuBean()) {
            if (const ICpuBean* cpu = BeanProject().TargetCpu()) {
                const std::string family = FamilyScriptName(fileName, cpu->FamilyName());
                if (files.DataFileExistsInRoots(family)) {
                    // Includes are relative to the drivers folder.
                    script->push_back("%include ..\\" + family);
                }
            }
        }
        TTextLines output;
        TMacroProcParam param;
        param.sourceName = std::string(fileName);
        param.groupText = std::string(group);
        param.sourceLines = &*script;
        param.destination = &output;
        param.component = this;
        mp.ProcessDriverFile(param);
        // The script's output is the run's message list until the run ends: whatever the bean
        // asks after the script (its counts) may read it there.
        sts->ChangeScriptMessages.AddStrings(output);
        // Read inside the block, before the cleanup resets the tables.
        result = mp.ResultByte();
        errors.UpdateCounters(false);
        if (!neededCheck && NoteCounts(m_properties.get()) != counts) {
            SetNeedsCheck(true);
        }
    }
    return result;
}

// Result 3 asks for another run, as one pass may change values that the next must see. The limit
// of 16 stops a script that never settles, in which case 3 is returned.
std::uint8_t TBean::RunChangeScriptRepeated(TInspItem* item, std::string_view symbolName) {
    std::uint8_t result = 0;
    for (int run = 0; run < 16; ++run) {
        result = RunChangeScriptFile(item, symbolName, std::nullopt);
        if (result != 3) {
            break;
        }
    }
    // Brings the tree image in line with the flags after the script. Otherwise, an item error flag
    // that the lists no longer bear out is handed to UpdateErrorState to be lifted.
    if (GetEnabled() && GetErrorFlags() == 0) {
        SetImageIndex(ErrorFlags() != 0 ? 2 : 5);
    } else if ((ErrorFlags() & TBeanError::ItemError) != 0 && !HasItemErrors()) {
        UpdateErrorState();
    }
    return result;
}

// The argument is passed on as the symbol name, not as a message group: it is defined with an
// empty value for this run, and the bean's symbols are cleared afterwards.
void TBean::RunChangeScriptFile(std::string_view section) {
    (void)RunChangeScriptFile(nullptr, section, std::nullopt);
}

// No symbol is given, so the run is skipped during a rebuild or when evaluation is off.
void TBean::RunChangeScriptForItem(TInspItem& item) {
    (void)RunChangeScriptFile(&item, {}, std::nullopt);
}

} // namespace ds
