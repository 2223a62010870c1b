// The project's re-evaluation around its target CPU (TProjectTargetCpu chooses it): the
// target's compiler, releasing and allocating resources, the full re-check, the choice of the
// CPU's timing configuration, enabling and disabling beans, changed resources and their users,
// beans that follow the CPU's variant, and peripherals assigned to a bean with a backup of its
// settings.

#include "project/project.h"

#include "project/bean.h"
#include "project/bean_internal.h"
#include "project/comp.h"
#include "project/cpu_other_connections.h"
#include "project/i_bean_project.h"
#include "project/i_cpu_bean.h"
#include "project/i_cpu_views.h"
#include "project/i_project_environment.h"
#include "project/i_project_windows.h"
#include "project/program.h"
#include "project/project_internal.h"

#include "items/i_catalogue_services.h"
#include "items/insp_item.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/name_registry.h"
#include "foundation/program_messages.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ds {

using bean_detail::TFlagGuard;

namespace {

constexpr std::uint8_t ImageNormal = 5;
constexpr std::uint8_t ImageError = 1;
constexpr std::uint8_t ImageDisabled = 16;
constexpr std::uint8_t CpuTimingError = 0x80;
constexpr std::uint8_t ItemOrTimingError = TBeanError::ItemError | TBeanError::Timing;
constexpr TMessageFlags RecheckDeletedKinds = 0xE001;
constexpr int ChangeScriptPasses = 3;
constexpr int PropagationPasses = 128;

// The timing build's own group only: a kind mask with a group text would take every bean's
// group with it, errors the re-check has just reported included.
void DeleteTimingGroup(IErrorReport& errors) {
    (void)errors.DeleteOwnerMessages(TimingSettingsGroup, {}, false, false, nullptr);
}

// The enabled beans of the list, from the last.
std::vector<TComp*> BeansFromLast(const std::vector<std::unique_ptr<TPrjNode>>& list) {
    std::vector<TComp*> beans;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (TComp* const comp = (*it)->AsComp()) {
            beans.push_back(comp);
        }
    }
    return beans;
}

} // namespace

// --- the target CPU's compiler and resources ---------------------------------------------------

// The record follows the target CPU's compiler (and with it the output line length); the
// generated code stays up to date when the compiler's generation information says so.
void TProject::TargetCompilerChanged() {
    TKS_Sts& sts = *m_status;
    ICpuBean* const model = TargetCpu();
    const std::optional<const TCompilerDesc*> compiler =
        model != nullptr ? model->CompilerDescription() : nullptr;
    if (compiler.has_value() && *compiler != sts.Compiler) {
        sts.Compiler = *compiler;
        if (*compiler != nullptr && !LoadGenerationInfo()) {
            SetNeedsGeneration(false);
        }
    }
}

void TProject::ReleaseAllResources() {
    ICpuBean* const cpu = TargetCpu();
    if (cpu == nullptr || m_targetCpu.Temporary() != nullptr || m_targetCpu.IsPreview()) {
        return;
    }
    const TFlagGuard guard(m_status->CpuUpdating, true);
    // Every bean gives its devices back in this pass: re-checking the others at each device
    // given back would cost beans times devices, and what comes after checks them all (a close
    // drops them, a new CPU or a rebuild allocates and checks every bean again).
    const TFlagGuard releasing(m_releasingAll, true);
    if (!m_status->CatalogueChanged) {
        for (TComp* bean : BeansFromLast(NodeList(4))) {
            bean->OnDisable();
        }
        m_targetCpu.Bean()->OnDisable();
    }
    cpu->ResourceAllRelease();
}

void TProject::AllocateAllResources() {
    if (TargetCpu() == nullptr || m_targetCpu.Temporary() != nullptr || m_targetCpu.IsPreview()) {
        return;
    }
    m_targetCpu.Bean()->OnEnable();
    if (m_status->CatalogueChanged) {
        return;
    }
    for (TComp* bean : BeansFromLast(NodeList(4))) {
        bean->OnEnable();
    }
}

// --- other connections and changed resources ---------------------------------------------------

void TProject::RefreshAfterChange(bool reallocate) {
    if (m_status->TreeRefreshQuiet || CatalogueServices().IsAppTerminating()) {
        return;
    }
    RefreshOtherConnections(reallocate);
    ProcessChangedItems();
}

void TProject::RefreshOtherConnections(bool reallocate) {
    TKS_Sts& sts = *m_status;
    TCpuOtherConnections* const user = &sts.OtherConnection(TCpuOtherConnections::UserKind);
    std::vector<TCpuOtherConnections*> nodes;
    for (TCpuOtherConnections* node : sts.OtherConnections) {
        if (node != user) {
            nodes.push_back(node);
        }
    }
    // While the nodes let their resources go, the record lists only the user connection node, so
    // the CPU does not meet a half-cleared node as a resource owner.
    std::vector<TCpuOtherConnections*> saved;
    if (reallocate) {
        saved = sts.OtherConnections;
        sts.OtherConnections = {user};
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
            (*it)->OnDisable();
        }
    }
    struct TRestore {
        TKS_Sts& sts;
        std::vector<TCpuOtherConnections*>& saved;
        bool active;
        ~TRestore() {
            if (active) {
                sts.OtherConnections = saved;
            }
        }
    } restore{sts, saved, reallocate};
    for (TCpuOtherConnections* node : nodes) {
        node->Clear();
    }
    if (ICpuBean* cpu = TargetCpu()) {
        cpu->CollectOtherConnections();
    }
    if (!reallocate) {
        return;
    }
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        (*it)->OnEnable();
    }
}

void TProject::ProcessChangedItems() {
    if (m_propagatingResources) {
        return;
    }
    const TFlagGuard guard(m_propagatingResources, true);
    for (int pass = 0; pass < PropagationPasses && !m_changedResources.empty(); ++pass) {
        for (TComp* comp : BeansFromLast(NodeList(4))) {
            auto* bean = dynamic_cast<TBean*>(comp);
            if (bean != nullptr && bean->GetEnabled()) {
                bean->PeripheralsChanged(m_changedResources);
            }
        }
        if (auto* cpu = dynamic_cast<TBean*>(m_targetCpu.Bean())) {
            cpu->PeripheralsChanged(m_changedResources);
        }
        m_changedResources = std::move(m_nextChangedResources);
        m_nextChangedResources.clear();
    }
    // Beans that keep changing each other's devices would go on for ever: what is left after
    // the last pass is dropped.
    m_changedResources.clear();
}

void TProject::AddChangedResources(const std::vector<std::string>& names) {
    auto& target = m_propagatingResources ? m_nextChangedResources : m_changedResources;
    target.insert(target.end(), names.begin(), names.end());
}

void TProject::UpdateBeansForCpuResource(std::string_view name) {
    ICpuBean* const cpu = TargetCpu();
    if (cpu == nullptr || m_releasingAll) {
        return;
    }
    const std::vector<std::string> closure = cpu->GetDeviceClosure(name);
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        auto* bean = dynamic_cast<TBean*>(comp);
        if (bean != nullptr && bean->GetEnabled()) {
            bean->PeripheralsChanged(closure);
        }
    }
}

TComp* TProject::FindResourceUser(const std::vector<std::string>& names, TInspItem*& item) const {
    item = nullptr;
    const std::vector<std::unique_ptr<TPrjNode>>& nodes = NodeList(4);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        TComp* const comp = (*it)->AsComp();
        TBean* const bean = comp != nullptr ? comp->AsBean() : nullptr;
        if (bean == nullptr || !bean->GetEnabled()) {
            continue;
        }
        if ((item = bean->FindPrphItem(names, true, false)) != nullptr) {
            return bean;
        }
    }
    if (auto* cpu = dynamic_cast<TBean*>(m_targetCpu.Bean())) {
        if ((item = cpu->FindPrphItem(names, true, false)) != nullptr) {
            return cpu;
        }
    }
    return nullptr;
}

TComp* TProject::FindUserOfResource(std::string_view name) const {
    TInspItem* item = nullptr;
    return FindResourceUser({std::string(name)}, item);
}

std::vector<std::pair<std::string, TInspItem*>>
TProject::FindUsersOfResources(const std::vector<std::string>& names) const {
    std::vector<std::pair<std::string, TInspItem*>> users;
    std::vector<TComp*> asked = BeansFromLast(NodeList(4));
    asked.push_back(m_targetCpu.Bean());
    for (TComp* comp : asked) {
        TBean* const bean = comp != nullptr ? comp->AsBean() : nullptr;
        TInspItem* item = bean != nullptr ? bean->FindPrphItem(names, true, false) : nullptr;
        if (item != nullptr) {
            users.emplace_back(bean->GetDeviceName(), item);
        }
    }
    std::sort(users.begin(), users.end(),
              [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
    users.erase(
        std::unique(users.begin(), users.end(),
                    [](const auto& a, const auto& b) { return SameText(a.first, b.first); }),
        users.end());
    return users;
}

std::vector<TComp*> TProject::FindResourceUsers(const std::vector<std::string>& names,
                                                std::size_t enoughNames) const {
    std::vector<TComp*> users;
    std::vector<TComp*> asked = BeansFromLast(NodeList(4));
    asked.push_back(m_targetCpu.Bean());
    // The device names of the users found so far. A bean of a name already among them is not
    // asked: the first user of each name is the one that stays. And a check that asks whether
    // one bean or several use a device has its answer at the second name. Many beans sharing a
    // timer would otherwise cost a walk over all their items for each of them.
    std::vector<std::string> userNames;
    const auto known = [&userNames](const std::string& name) {
        return std::any_of(userNames.begin(), userNames.end(),
                           [&](const std::string& user) { return SameText(user, name); });
    };
    for (TComp* comp : asked) {
        TBean* const bean = comp != nullptr ? comp->AsBean() : nullptr;
        if (bean == nullptr) {
            continue;
        }
        std::string name = userNames.empty() ? std::string() : bean->GetDeviceName();
        if ((!userNames.empty() && known(name)) ||
            bean->FindPrphItem(names, true, false) == nullptr) {
            continue;
        }
        users.push_back(bean);
        userNames.push_back(userNames.empty() ? bean->GetDeviceName() : std::move(name));
        if (userNames.size() >= enoughNames) {
            break;
        }
    }
    std::stable_sort(users.begin(), users.end(), [](const TComp* a, const TComp* b) {
        return CompareText(a->GetDeviceName(), b->GetDeviceName()) < 0;
    });
    users.erase(std::unique(users.begin(), users.end(),
                            [](const TComp* a, const TComp* b) {
                                return SameText(a->GetDeviceName(), b->GetDeviceName());
                            }),
                users.end());
    return users;
}

std::vector<std::pair<std::string, TInspItem*>>
TProject::FindUsersOfResource(std::string_view name) const {
    return FindUsersOfResources({std::string(name)});
}

// --- the full re-check -------------------------------------------------------------------------

void TProject::SetImageOfEnabledComps(std::uint8_t image) {
    for (int kind : {4, 2}) {
        for (TComp* comp : BeansFromLast(NodeList(kind))) {
            if (comp->GetEnabled()) {
                comp->SetImageIndex(image);
            }
        }
    }
}

bool TProject::RunRecheckPasses(TComp& comp) {
    auto* bean = dynamic_cast<TBean*>(&comp);
    if (bean == nullptr) {
        return true;
    }
    bool timingOk = true;
    for (int pass = 0; pass < ChangeScriptPasses; ++pass) {
        bean->ClearOwnMessages(false, false);
        if (&comp != m_targetCpu.Bean() && !comp.IsActive()) {
            break;
        }
        const std::uint8_t answer = bean->RunChangeScriptFile(nullptr, {}, std::nullopt);
        if (answer == 2 && pass + 1 < ChangeScriptPasses) {
            timingOk = ChooseTimingSpeedMode();
            continue;
        }
        if (answer != 3) {
            break;
        }
    }
    return timingOk;
}

void TProject::AllocateBeans(std::vector<TComp*>& evaluated) {
    for (bool shared : {false, true}) {
        for (const auto& node : NodeList(4)) {
            auto* comp = dynamic_cast<TComp*>(node.get());
            if (comp == nullptr || (comp->GetSharedNames() != nullptr) != shared) {
                continue;
            }
            if (!comp->IsActive()) {
                if (comp->GetEnabled()) {
                    comp->ReportGenerationMessage(0, "Bean is disabled in all speed modes");
                }
                continue;
            }
            if (m_targetCpu.Bean() == nullptr) {
                continue;
            }
            const TFlagGuard marked(comp->m_beingEvaluated, true);
            const TFlagGuard rebuilding(m_status->Rebuilding, true);
            comp->OnEnable();
            evaluated.push_back(comp);
        }
    }
}

bool TProject::FinalEvaluation() {
    bool result = true;
    ICpuBean* const model = TargetCpu();
    auto* cpu = dynamic_cast<TBean*>(m_targetCpu.Bean());
    if (model == nullptr || cpu == nullptr) {
        return result;
    }
    (void)model->SetSpeedMode(TSpeedMode::High);
    cpu->SelectSymbolLists();
    UpdateGlobalSymbols(false);
    if ((cpu->GetErrorFlags() & ~CpuTimingError) == 0 && cpu->CanEvaluate()) {
        (void)cpu->TestRun(2);
    }
    // The CPU's own timing items show what the timing build achieved, as the beans' items did.
    cpu->ShowAdjustedTiming();
    if ((cpu->ErrorFlags() & ItemOrTimingError) != 0) {
        cpu->ReportGeneralError();
        result = false;
    }
    (void)model->SetSpeedMode(TSpeedMode::High);
    // One walk for all: NextEnabledBean makes the walk again for each bean. A test run changes
    // no bean's part in the walk.
    for (TComp* comp : BeanWalk(true)) {
        auto* bean = dynamic_cast<TBean*>(comp);
        if (bean != nullptr && bean->GetErrorFlags() == 0 && bean->CanEvaluate() &&
            !bean->TestRun(2)) {
            result = false;
        }
    }
    return result;
}

void TProject::FinishRecheck() {
    m_recheckRunning = false;
    m_evaluating = false;
    m_status->RecheckRunning = false;
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        comp->m_beingEvaluated = false;
        auto* bean = dynamic_cast<TBean*>(comp);
        if (bean == nullptr || !bean->IsActive() || bean->GetErrorFlags() == 0) {
            continue;
        }
        bean->SetImageIndex(ImageError);
        if ((bean->ErrorFlags() & TBeanError::ItemError) != 0) {
            bean->ReportGeneralError();
        }
    }
    if (m_targetCpu.Bean() != nullptr) {
        m_targetCpu.Bean()->m_beingEvaluated = false;
    }
    RefreshAfterChange(false);
    m_status->ErrorReport().UpdateCounters(false);
}

// The cases in which RecheckAll returns at once.
bool TProject::RecheckRefused() const {
    return m_recheckRunning || CatalogueServices().IsAppTerminating() ||
           m_targetCpu.Temporary() != nullptr || m_targetCpu.IsPreview() || m_file.Loading();
}

bool TProject::RecheckEvaluates() const {
    return !RecheckRefused() &&
           (TargetCpu() != nullptr || GetBeanCount() != 0 || GetCpuCount() != 0);
}

bool TProject::RecheckAll() {
    if (RecheckRefused()) {
        return true;
    }
    TKS_Sts& sts = *m_status;
    m_recheckRunning = true;
    m_recheckStamp.text.reset();
    m_beansStamp.valid = false;
    ++m_fullRechecks;
    // Test scripts in error run again only in the re-checks after this one's.
    m_recheckDone = false;
    const bool realloc = sts.ReallocGuard;
    // The driver templates and descriptions the check reads: a later check is skipped only
    // while each is as it was read.
    const TDataFileReads reads;
    struct TFinish {
        TProject& project;
        TKS_Sts& sts;
        const TDataFileReads& reads;
        bool realloc;
        // The result, once every step ran.
        std::optional<bool> result;
        ~TFinish() {
            sts.ReallocGuard = realloc;
            project.FinishRecheck();
            if (result) {
                project.RememberRecheck(*result, reads);
            }
        }
    } finish{*this, sts, reads, realloc, std::nullopt};
    SetImageOfEnabledComps(ImageNormal);
    (void)sts.ErrorReport().DeleteMessages(RecheckDeletedKinds, {});
    UpdateGlobalSymbols(true);
    sts.RecheckRunning = true;
    sts.ReallocGuard = true;

    m_oneInstanceBeans.clear();
    InvalidateComponentSymbols();
    bool result = true;
    std::vector<TComp*> passes;
    if (m_targetCpu.Bean() != nullptr) {
        passes.push_back(m_targetCpu.Bean());
    }
    const std::vector<TComp*> walk = BeanWalk(true);
    passes.insert(passes.end(), walk.begin(), walk.end());
    for (TComp* comp : passes) {
        if (!comp->GetEnabled()) {
            continue;
        }
        if (const auto* bean = dynamic_cast<const TBean*>(comp);
            bean != nullptr && !bean->OneInstanceKey().empty()) {
            m_oneInstanceBeans.emplace_back(bean->OneInstanceKey(), comp);
        }
        (void)RunRecheckPasses(*comp);
    }
    DeleteTimingGroup(sts.ErrorReport());

    ICpuBean* const model = TargetCpu();
    if (model != nullptr) {
        m_targetCpu.Bean()->ClearErrorFlags(0xFF);
        m_targetCpu.Bean()->SetImageIndex(ImageNormal);
        if (sts.Rebuilding) {
            ReleaseAllResources();
            RefreshOtherConnections(false);
            for (TCpuOtherConnections* node : sts.OtherConnections) {
                node->OnEnable();
            }
            TCpuOtherConnections& user = sts.OtherConnection(TCpuOtherConnections::UserKind);
            for (const std::string& resource : model->ReservedResources()) {
                model->ResourceUse(resource, user);
            }
        }
    } else if (GetBeanCount() == 0 && GetCpuCount() == 0) {
        return true;
    } else {
        sts.ErrorReport().AddKindMessage(TMessageKind::mkError,
                                         GetProgramMessage(MsgTargetCpuNotSelected), nullptr);
        result = false;
    }

    m_evaluating = true;
    if (model != nullptr) {
        model->ReissueSharedTimingRequests();
        m_targetCpu.Bean()->OnEnable();
    }
    std::vector<TComp*> evaluated;
    AllocateBeans(evaluated);
    if (!ChooseTimingSpeedMode() && model != nullptr) {
        result = false;
    }
    if (m_targetCpu.Bean() != nullptr && !m_targetCpu.Bean()->CheckRules()) {
        result = false;
    }
    UpdateBeanErrorStates(nullptr, false, true);
    for (TComp* comp : evaluated) {
        if (auto* bean = dynamic_cast<TBean*>(comp)) {
            bean->Check(false, nullptr);
        }
    }
    m_evaluating = false;
    result = FinalEvaluation() && result;

    const auto& modules = NodeList(11);
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        auto* module = dynamic_cast<TUserProgram*>(it->get());
        if (module != nullptr && !module->UpdateState()) {
            result = false;
        }
    }
    UpdateGlobalSymbols(true);
    RecheckBeans();
    finish.result = result;
    return result;
}

void TProject::InvalidateComponentSymbols(bool keepCopies) {
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        if (auto* bean = dynamic_cast<TBean*>(comp)) {
            if (keepCopies) {
                bean->InvalidateSymbolsKeepingCopy(true);
            } else {
                bean->InvalidateSymbols(true);
            }
        }
    }
    if (auto* cpu = dynamic_cast<TBean*>(m_targetCpu.Bean())) {
        cpu->InvalidateSymbols(true);
    }
}

TProject::TRecheckStamp TProject::CurrentRecheckMarks() const {
    TRecheckStamp stamp;
    stamp.cpu = m_targetCpu.Bean();
    for (const int kind : {2, 4}) {
        for (const auto& node : NodeList(kind)) {
            if (const auto* comp = dynamic_cast<const TComp*>(node.get())) {
                stamp.flags.push_back(comp->ErrorFlags());
            }
        }
    }
    stamp.clears = m_clears;
    const IErrorReport& errors = m_status->ErrorReport();
    stamp.errors = errors.ErrorCount();
    stamp.warnings = errors.WarningCount();
    stamp.hints = errors.HintCount();
    return stamp;
}

std::shared_ptr<const TLines> TProject::CurrentCheckedText() const {
    // What a check reads: the options, the CPU beans, the configurations, the components and the
    // modules. Not the node count, nor the documentation nodes, which a generation adds.
    TLines lines;
    ProjectEnvironment().WriteProjectOptions(lines, *m_status);
    const auto count = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("ProjectCompNumb=", 0) == 0;
    });
    if (count != lines.end()) {
        lines.erase(count);
    }
    WriteSections(NodeListMask(2) | NodeListMask(1) | NodeListMask(4) | NodeListMask(11), lines);
    return std::make_shared<const TLines>(std::move(lines));
}

namespace {

// No error entry and no component marked.
bool NoneMarked(int errors, const std::vector<std::uint8_t>& flags) {
    return errors == 0 &&
           std::all_of(flags.begin(), flags.end(), [](std::uint8_t each) { return each == 0; });
}

} // namespace

void TProject::RememberRecheck(bool clean, const TDataFileReads& reads) noexcept {
    // Only a clean re-check is taken as settled: no error entry and no component marked. One
    // with errors may run test scripts again, and its errors may come from a template that the
    // user mends on disk.
    if (!clean || m_status->Rebuilding || m_recheckRequested) {
        return;
    }
    try {
        TRecheckStamp stamp = CurrentRecheckMarks();
        if (NoneMarked(stamp.errors, stamp.flags)) {
            // The re-check of the beans that ended this one took the same text already; what
            // ran since changes only the components in error, and there are none then.
            stamp.text = m_beansStamp.valid ? m_beansStamp.state.text : CurrentCheckedText();
            stamp.files = reads.Taken();
            m_recheckStamp = std::move(stamp);
        }
    } catch (const std::exception&) {
        m_recheckStamp.text.reset();
    }
}

TProject::TBeansCheckStamp TProject::CurrentBeansMarks() const {
    TBeansCheckStamp stamp;
    stamp.state = CurrentRecheckMarks();
    // The beans the re-check walks, inherited ones included (one walk: NextBean makes it again
    // for each bean).
    for (TComp* comp : BeanWalk(false)) {
        const auto* bean = dynamic_cast<const TBean*>(comp);
        stamp.beans.push_back({comp, comp->ErrorFlags(), comp->TPrjNode::GetImageIndex(),
                               bean != nullptr && bean->IsActive()});
    }
    stamp.speedMode = m_status->SpeedModeIndex;
    stamp.compiler = m_status->Compiler;
    stamp.generating =
        m_status->TemplateRun.PendingGeneration || CpuViews().PrphInspectorRegisterMode();
    return stamp;
}

void TProject::RememberBeansCheck(const TDataFileReads& reads) noexcept {
    // Only a re-check that ended settled is remembered: no error or warning entry, whose order
    // among the others a re-check may change, and no active bean marked, whose test script a
    // re-check runs again. A bean that takes no part keeps its marks through a re-check.
    m_beansStamp.valid = false;
    try {
        TBeansCheckStamp stamp = CurrentBeansMarks();
        if (stamp.state.errors != 0 || stamp.state.warnings != 0 ||
            !std::all_of(stamp.beans.begin(), stamp.beans.end(),
                         [](const TBeansCheckStamp::TBeanState& bean) {
                             return !bean.active || bean.flags == 0;
                         })) {
            return;
        }
        stamp.state.text = CurrentCheckedText();
        stamp.state.files = reads.Taken();
        stamp.valid = true;
        m_beansStamp = std::move(stamp);
    } catch (const std::exception&) {
        m_beansStamp.valid = false;
    }
}

bool TProject::BeansAsLastChecked() const {
    if (!m_beansStamp.valid || !m_recheckDone) {
        return false;
    }
    const TBeansCheckStamp now = CurrentBeansMarks();
    const TBeansCheckStamp& last = m_beansStamp;
    // The text last: it is the one that costs.
    return now.speedMode == last.speedMode && now.compiler == last.compiler &&
           now.generating == last.generating && now.beans == last.beans &&
           now.state.cpu == last.state.cpu && now.state.clears == last.state.clears &&
           now.state.errors == last.state.errors && now.state.warnings == last.state.warnings &&
           now.state.hints == last.state.hints && now.state.flags == last.state.flags &&
           DataFiles().StillTheSame(last.state.files) && *CurrentCheckedText() == *last.state.text;
}

bool TProject::RecheckAllIfChanged() {
    if (m_recheckStamp.text != nullptr && !m_recheckRunning && !m_file.Loading() &&
        m_targetCpu.Temporary() == nullptr && !m_recheckRequested && !m_status->Rebuilding) {
        const TRecheckStamp now = CurrentRecheckMarks();
        const TRecheckStamp& last = m_recheckStamp;
        if (now.cpu == last.cpu && now.clears == last.clears && now.errors == last.errors &&
            now.warnings == last.warnings && now.hints == last.hints && now.flags == last.flags &&
            DataFiles().StillTheSame(last.files) && *CurrentCheckedText() == *last.text) {
            return true;
        }
    }
    return RecheckAll();
}

// --- timing ------------------------------------------------------------------------------------

void TProject::ClearTimingErrors() {
    // Every bean, not only the active ones: a bean that stops taking part keeps no stale mark.
    for (TComp* comp : BeanWalk(false)) {
        comp->ClearErrorFlags(TBeanError::Timing);
        if (auto* const bean = dynamic_cast<TBean*>(comp)) {
            bean->ClearTimingItemErrors();
        }
    }
    DeleteTimingGroup(m_status->ErrorReport());
}

void TProject::ApplyBeanTimings() {
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        if (comp->GetEnabled()) {
            comp->RequestTimings();
        }
    }
}

void TProject::ResubmitBeanTimings() {
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        auto* const bean = dynamic_cast<TBean*>(comp);
        if (bean != nullptr && bean->GetEnabled()) {
            bean->ResubmitTimings();
        }
    }
}

bool TProject::CountTimingFailures(bool flag, int& count) {
    count = 0;
    ICpuBean* const model = TargetCpu();
    auto* cpu = dynamic_cast<TBean*>(m_targetCpu.Bean());
    if (model == nullptr || cpu == nullptr) {
        return true;
    }
    const bool result = cpu->CheckInheritedTiming(flag);
    for (TPrjNode* owner : model->SharedTimingOwners()) {
        auto* bean = dynamic_cast<TBean*>(owner);
        if (bean != nullptr && bean->IsActive() && !bean->CheckInheritedTiming(flag)) {
            ++count;
        }
    }
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        auto* bean = dynamic_cast<TBean*>(comp);
        if (bean != nullptr && bean->IsActive() &&
            !model->HasSharedDeviceEntry(bean->GetDeviceName()) &&
            !bean->CheckInheritedTiming(flag)) {
            ++count;
        }
    }
    model->ClearTimingRequestState();
    return result;
}

// The timing items read the high speed mode's request and learn that its clock settings were
// not taken, so each shows why it has no solution.
void TProject::ReportClockFailure() {
    const std::uint8_t none = m_status->SpeedModeIndex;
    m_status->SpeedModeIndex = static_cast<std::uint8_t>(TSpeedMode::High);
    struct TRestore {
        TKS_Sts& status;
        std::uint8_t index;
        ~TRestore() { status.SpeedModeIndex = index; }
    } restore{*m_status, none};
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        auto* const bean = dynamic_cast<TBean*>(comp);
        if (bean != nullptr && bean->GetEnabled()) {
            (void)bean->CheckTimings(true);
        }
    }
}

bool TProject::EvaluateSpeedModes() {
    ICpuBean* const model = TargetCpu();
    ClearTimingErrors();
    int failures = 0;
    bool passed = true;
    for (TSpeedMode mode : {TSpeedMode::Slow, TSpeedMode::Low, TSpeedMode::High}) {
        if (!model->IsSpeedModeEnabled(mode)) {
            continue;
        }
        m_status->SpeedModeIndex = static_cast<std::uint8_t>(TSpeedMode::None);
        if (!model->SetSpeedMode(mode) ||
            m_status->SpeedModeIndex != static_cast<std::uint8_t>(mode)) {
            if (mode == TSpeedMode::High) {
                passed = false;
                ReportClockFailure();
            }
            continue;
        }
        ApplyBeanTimings();
        model->RequestADTimings();
        (void)model->TimingBuild();
        for (TComp* comp : BeansFromLast(NodeList(4))) {
            auto* const bean = dynamic_cast<TBean*>(comp);
            if (bean != nullptr && bean->GetEnabled()) {
                (void)bean->CheckTimings(false);
            }
        }
        const bool adOk = model->CheckADTimings();
        int count = 0;
        const bool cpuOk = CountTimingFailures(true, count);
        failures += count;
        passed = passed && adOk && cpuOk && count == 0;
    }
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        auto* const bean = dynamic_cast<TBean*>(comp);
        if (bean != nullptr && bean->GetEnabled()) {
            (void)bean->ShowTimingItemErrors();
            bean->ShowAdjustedTiming();
        }
    }
    m_lastTimingFailures = failures + (passed ? 0 : 1);
    return passed;
}

bool TProject::ChooseTimingSpeedMode() {
    ICpuBean* const model = TargetCpu();
    if (model == nullptr || m_targetCpu.Bean() == nullptr) {
        return false;
    }
    std::int64_t bestCount = std::numeric_limits<std::uint32_t>::max();
    int bestIndex = -1;
    int lastTried = -1;
    bool success = false;
    for (int index = 0; model->SelectTimingConfiguration(index); ++index) {
        lastTried = index;
        if (EvaluateSpeedModes()) {
            success = true;
            break;
        }
        if (m_lastTimingFailures < bestCount) {
            bestCount = m_lastTimingFailures;
            bestIndex = index;
        }
    }
    if (!success && bestIndex >= 0 && bestIndex != lastTried &&
        model->SelectTimingConfiguration(bestIndex)) {
        (void)EvaluateSpeedModes();
    }
    (void)model->SelectTimingConfiguration(-1);
    if (success) {
        m_targetCpu.Bean()->ClearErrorFlags(CpuTimingError);
    } else {
        m_targetCpu.Bean()->AddErrorFlags(CpuTimingError);
    }
    return success;
}

void TProject::UpdateBeanErrorStates(TComp* except, bool report, bool clearNeedsCheck) {
    IErrorReport& errors = m_status->ErrorReport();
    const std::string entry = "ERROR: " + GetProgramMessage(MsgBeanSettingError);
    // One walk for all (NextBean makes it again for each bean): what follows changes the
    // beans' errors and images, not which beans the walk holds.
    for (TComp* comp : BeanWalk(false)) {
        auto* bean = dynamic_cast<TBean*>(comp);
        if (comp == except || bean == nullptr || !bean->IsActive()) {
            continue;
        }
        bean->ShowAdjustedTiming();
        if ((bean->ErrorFlags() & ItemOrTimingError) != 0) {
            if (report) {
                bean->WithdrawGeneralError();
            }
            if (!bean->KindFlag()) {
                bean->ReportGeneralError();
            }
            bean->SetImageIndex(ImageError);
        } else if (report) {
            const int image =
                errors.DeleteOwnerMessages(bean->GetDeviceName(), entry, true, true, bean);
            bean->SetImageIndex(static_cast<std::uint8_t>(image));
        }
        if (clearNeedsCheck) {
            bean->SetNeedsCheck(false);
        }
    }
    if (auto* cpu = dynamic_cast<TBean*>(m_targetCpu.Bean())) {
        cpu->SetNeedsCheck(false);
    }
}

// --- enabling and disabling beans ----------------------------------------------------------------

void TProject::RecheckMarkedBeans(bool all) {
    if (m_status->ReallocGuard || m_recheckingMarked) {
        return;
    }
    const TFlagGuard guard(m_recheckingMarked, true);
    // The beans marked now: the first one's check solves the timing of all and takes the others'
    // marks away, but each of them is still to be checked.
    std::vector<TBean*> marked;
    for (TComp* comp : BeansFromLast(NodeList(4))) {
        auto* bean = dynamic_cast<TBean*>(comp);
        if (bean != nullptr && bean->NeedsCheck() && (all || bean->GetEnabled())) {
            marked.push_back(bean);
        }
    }
    for (TBean* bean : marked) {
        bean->Check();
        // A bean's check solves the timing while the bean is marked and keeps the mark, holding
        // back the test run of its driver meanwhile; the project has now re-checked it, so the
        // mark goes and the held-back test run is made, as a full re-check would make it.
        if (bean->NeedsCheck()) {
            bean->SetNeedsCheck(false);
            if (bean->GetErrorFlags() == TBeanError::TestRun) {
                bean->ClearTestError();
            }
            if (bean->GetEnabled() && bean->GetErrorFlags() == 0) {
                (void)bean->TestRunIfPossible(2);
            }
        }
    }
}

void TProject::EnableDisableBean(TComp& bean, bool enable) {
    // The stored state: a placeholder bean keeps it for the project file though it never runs.
    if (bean.TComp::GetEnabled() == enable) {
        return;
    }
    if (!enable) {
        bean.SetImageIndex(ImageDisabled);
        if (IProjectTree* tree = ProjectTreeOf(m_status)) {
            tree->RequestRefresh(false);
        }
    }
    bean.SetEnabled(enable);
    auto* full = dynamic_cast<TBean*>(&bean);
    const std::string key = full != nullptr ? full->OneInstanceKey() : std::string();
    if (!key.empty()) {
        std::erase_if(m_oneInstanceBeans, [&](const auto& entry) { return entry.second == &bean; });
        if (enable) {
            m_oneInstanceBeans.emplace_back(key, &bean);
        }
    }
    if (bean.KindFlag()) {
        if (auto* owner = TBean::GetItemBean(bean.InheritItem())) {
            RequestNodeRefresh(*owner);
        }
    }
    if (full != nullptr) {
        full->SetNeedsCheck(true);
    }
    DeleteTimingGroup(m_status->ErrorReport());
    Changed("Enable/Disable bean");
    RefreshAfterChange(false);
    const std::string name = bean.GetDeviceName();
    NodeRenamed(nullptr, name, name);
    ICpuBean* const cpu = TargetCpu();
    if (enable && cpu != nullptr && cpu->HasSharedDeviceEntry(name)) {
        (void)RecheckAll();
    } else {
        RecheckMarkedBeans(false);
        if (!enable) {
            (void)ChooseTimingSpeedMode();
        }
        if (full != nullptr && full->GetEnabled()) {
            full->Check();
        }
        for (TComp* other = nullptr; !key.empty() && NextEnabledBean(other);) {
            auto* same = dynamic_cast<TBean*>(other);
            if (same != nullptr && same != full && same->OneInstanceKey() == key) {
                same->Check();
            }
        }
        requestCheck();
    }
    ReevaluateDependents(bean);
    if (!enable) {
        RemoveDependencies(bean, true);
    }
}

// --- beans that follow the CPU's variant ---------------------------------------------------------

bool TProject::ReplaceBeanVariant(std::size_t index) {
    auto& beans = m_nodes.MutableList(4);
    auto* old = dynamic_cast<TBean*>(beans[index].get());
    const std::string cpuName = TargetCpu()->CpuName();
    if (old == nullptr || old->FamilySuffix().empty() || SameText(old->FamilySuffix(), cpuName)) {
        return false;
    }
    const std::string newType = old->GetBaseTypeName() + "_" + cpuName;
    if (!CatalogueServices().IsInstalledBean(newType, false)) {
        return false;
    }
    std::unique_ptr<TBean> created;
    {
        // The new bean's own complaints while it is made are not the user's concern.
        struct TSuspend {
            IErrorReport& errors;
            explicit TSuspend(IErrorReport& e) : errors(e) { errors.EnableDisplay(false); }
            ~TSuspend() { errors.EnableDisplay(true); }
            TSuspend(const TSuspend&) = delete;
            TSuspend& operator=(const TSuspend&) = delete;
        } suspend(m_status->ErrorReport());
        created = TBean::Create(newType, m_status);
        if (created != nullptr) {
            created->InitNew(AssignBeanNameToPrph());
        }
    }
    if (created == nullptr) {
        return false;
    }
    TFamilyVariants& saved = old->FamilyVariants();
    if (const auto found = saved.find(cpuName); found != saved.end()) {
        TLines lines = found->second;
        lines.push_back("[_end_]");
        int cursor = 0;
        (void)created->LoadFromText(lines, cursor);
        saved.erase(found);
    }
    const std::string oldName = old->GetDeviceName();
    const std::string oldVariant = old->FamilySuffix();
    TLines current;
    (void)old->SaveToText(current);
    created->SetFamilySuffix(cpuName);
    TFamilyVariants variants = std::move(saved);
    variants[oldVariant] = std::move(current);
    created->FamilyVariants() = std::move(variants);
    created->SetIconIndex(old->GetIconIndex());
    created->SetEnabled(old->GetEnabled());
    std::erase_if(m_oneInstanceBeans, [&](const auto& entry) { return entry.second == old; });
    RemoveDependencies(*old, true);
    // The new bean takes the old one's place first: a rename walks the bean list, which must
    // not hold an empty place meanwhile.
    TBean* const now = created.get();
    std::unique_ptr<TPrjNode> retired = std::exchange(beans[index], std::move(created));
    // The old bean gives up its name before the new one takes it, so the registry does not
    // hand the new bean a numbered name.
    old->SetDeviceName("");
    (void)now->SetDeviceName(oldName);
    // The new bean keeps the old one's id, so the configurations' entries still name it.
    now->SetStoredCompNumb(static_cast<std::uint32_t>(old->GetId()));
    retired.reset();
    if (now->GetEnabled() && !now->OneInstanceKey().empty() &&
        !OneInstanceHeld(now->OneInstanceKey())) {
        m_oneInstanceBeans.emplace_back(now->OneInstanceKey(), now);
    }
    if (IProjectTree* tree = ProjectTreeOf(m_status)) {
        tree->RebuildComponentItem(*now);
    }
    return true;
}

void TProject::AdaptBeansToTargetCpu(bool enabledOnly) {
    const TFlagGuard rebuilding(m_status->Rebuilding, true);
    // Every bean's items are reset, and with them its event names: each name's holders check
    // it once at the end, not all of them again at each bean (beans of one name share them).
    TNameRecheckDeferral names(m_status);
    for (std::size_t i = m_nodes.MutableList(4).size(); i-- > 0;) {
        if (TargetCpu() != nullptr && ReplaceBeanVariant(i)) {
            continue;
        }
        auto* comp = dynamic_cast<TComp*>(m_nodes.MutableList(4)[i].get());
        if (comp != nullptr && (!enabledOnly || comp->GetEnabled())) {
            comp->ResetItems();
        }
    }
    if (m_targetCpu.Bean() != nullptr) {
        m_targetCpu.Bean()->ResetItems();
    }
    names.Flush();
}

void TProject::SwitchBeansToCpuVariant() {
    if (m_adaptingBeans) {
        return;
    }
    const TFlagGuard adapting(m_adaptingBeans, true);
    const TFlagGuard realloc(m_status->ReallocGuard, true);
    AdaptBeansToTargetCpu(true);
}

} // namespace ds
