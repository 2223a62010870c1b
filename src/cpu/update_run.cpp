/*
 * Rebuilds the allocation lists by trying the listed beans against trial CPU beans while the open
 * project is held still. Run drives it: Prepare saves and quiets the project, Gather makes the
 * CPUs, goes through the beans and writes the lists, and Restore puts the saved state back even
 * when gathering throws a standard exception. The writer receives the run itself and the CPU views
 * made by it. The shared state is m_sts.Cpu, which SelectAllocationCpu switches between trial
 * CPUs, and m_cpus, which owns them.
 */
#include "cpu/update_run.h"

#include "cpu/alloc_list_writer.h"
#include "cpu/cdb_cache.h"
#include "cpu/cpu_allocation_cpu.h"
#include "cpu/cpu_bean.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/i_update_run_shell.h"
#include "environment/catalogue.h"
#include "environment/driver_info.h"
#include "environment/env_config.h"
#include "environment/saved_descr.h"
#include "environment/templates.h"
#include "items/date_time_text.h"
#include "items/insp_item.h"
#include "project/bean.h"
#include "project/interface_registry.h"
#include "project/project.h"
#include "template/compiler_desc.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "platform/local_time.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ds {

IUpdateRunShell::~IUpdateRunShell() = default;

namespace {

// A trial instance of a bean of the project model.
class TBeanTrial final : public ITrialBean {
public:
    // Needs a bean that is not null. The texts are noted before anything can change them, and are
    // read through m_bean because the parameter has been moved from.
    explicit TBeanTrial(std::unique_ptr<TBean> bean) : m_bean(std::move(bean)) {
        for (TInspItem* const item : m_bean->PeripheralItems()) {
            m_made.emplace_back(item, item->getText());
        }
    }
    void RestoreItems() override {
        for (const auto& [item, text] : m_made) {
            // Only items whose text differs are written, which spares the others a needless
            // setText.
            if (item->getText() != text) {
                item->setText(text);
            }
        }
    }
    void ResetItems() override { m_bean->ResetItems(); }
    TTrialAnswer CollectDeviceAllocation(const std::vector<std::string>& devices,
                                         bool allCandidates,
                                         std::vector<std::string>& texts) override {
        // Mind the order: the bean takes texts first, while the interface has it last. Texts is
        // handed to the bean to be filled, and the two flags are passed on as they are.
        const TDeviceAllocationAnswer answer =
            m_bean->CollectDeviceAllocation(texts, devices, allCandidates);
        return {answer.Changed, answer.Touched};
    }
    void ReevaluateItems() override { m_bean->ReevaluateItems(); }

private:
    // The item pointers in m_made come from this bean, so it must live as long as they are used.
    std::unique_ptr<TBean> m_bean;
    // The peripheral items with the values the bean was made with.
    std::vector<std::pair<TInspItem*, std::string>> m_made;
};

// The Errors window shows nothing while a trial bean is made.
class TErrorDisplayPause {
public:
    // The former display state is not remembered: the destructor switches the display on in any
    // case, so pauses must not be nested.
    explicit TErrorDisplayPause(IErrorReport& errors) : m_errors(errors) {
        m_errors.EnableDisplay(false);
    }
    ~TErrorDisplayPause() { m_errors.EnableDisplay(true); }
    TErrorDisplayPause(const TErrorDisplayPause&) = delete;
    TErrorDisplayPause& operator=(const TErrorDisplayPause&) = delete;

private:
    IErrorReport& m_errors;
};

// The record's flags that mark a bulk update: bean code knows the databases are rewritten, the
// Errors window does not bring itself up, the KSSL folder and the project are not refreshed
// after each change, and change scripts do not run.
constexpr std::array<bool TKS_Sts::*, 5> BulkUpdateFlags = {
    &TKS_Sts::UpdatingBeanDatabases, &TKS_Sts::ErrorsWindowQuiet, &TKS_Sts::KsslFolderQuiet,
    &TKS_Sts::TreeRefreshQuiet, &TKS_Sts::Rebuilding};

} // namespace

// What the run changes of the project and the options, to be put back at its end.
struct TUpdateRun::TProjectState {
    bool Modified = false;
    bool AskBeforeRenaming = false;
    // Flags[i] belongs to BulkUpdateFlags[i]; the array takes its size from there and grows with
    // it.
    std::array<bool, BulkUpdateFlags.size()> Flags{};
    // Beans in the order they were disabled, with their enabled state.
    std::vector<std::pair<TComp*, bool>> Beans;
};

// A CPU bean the run made and its view for the lists.
struct TUpdateRun::TCpuEntry {
    // Owns the object that Cpu points to and View refers to. Members are destroyed in reverse
    // order, so View goes before the bean.
    std::unique_ptr<TComp> Bean;
    TCpu* Cpu = nullptr;
    std::unique_ptr<IAllocationCpu> View;
};

TUpdateRun::TUpdateRun(TKS_Sts& sts, IUpdateRunShell& shell) : m_sts(sts), m_shell(shell) {}

TUpdateRun::~TUpdateRun() = default;

// Returns what the writer reports as written. The list is empty both when the overview is open and
// when the run failed; only the failure shows a message box.
std::vector<std::string> TUpdateRun::Run(std::string_view stamp) {
    if (m_shell.OverviewOpen()) {
        m_shell.Beep();
        return {};
    }
    m_shell.BeginBusy(BusyCaption);
    std::vector<std::string> written;
    try {
        const TProjectState state = Prepare();
        // The inner try has the saved state at hand, so Restore runs before the error reaches the
        // message box outside.
        try {
            written = Gather(stamp);
        } catch (const std::exception&) {
            Restore(state);
            throw;
        }
        Restore(state);
    } catch (const std::exception& error) {
        // Needed when Gather succeeded but Restore threw: the names are already in the list by
        // then, yet the run counts as failed.
        written.clear();
        (void)ShowMessageBox(INTERNAL_ERROR, std::string(FailurePrefix) + error.what());
    }
    m_shell.EndBusy();
    return written;
}

TUpdateRun::TProjectState TUpdateRun::Prepare() {
    TProjectState state;
    TProject* const project = m_sts.Project;
    // Read before the beans are touched, so that Restore can tell an earlier change from one made
    // by the run.
    state.Modified = project != nullptr && project->Modified();
    // The call returns the former setting, which is kept for Restore.
    state.AskBeforeRenaming = m_shell.SetAskBeforeRenaming(false);
    for (std::size_t i = 0; i < BulkUpdateFlags.size(); ++i) {
        state.Flags[i] = m_sts.*BulkUpdateFlags[i];
        m_sts.*BulkUpdateFlags[i] = true;
    }
    m_shell.HideWindows();
    // TODO: beans have no quiet flag of their own yet (a quiet bean skips its automatic checks
    // and enable actions); until the bean model has one, the beans are only disabled, with the
    // record's flags above holding back change scripts and the project's refreshes.
    if (project != nullptr) {
        // Goes from the last bean to the first. Restore reads the list backwards, so beans 2, 1, 0
        // are disabled in that order and enabled again as 0, 1, 2.
        for (int i = project->GetBeanCount() - 1; i >= 0; --i) {
            TComp* const bean = project->GetBean(i);
            if (bean == nullptr) {
                continue;
            }
            state.Beans.emplace_back(bean, bean->GetEnabled());
            bean->SetEnabled(false);
        }
    }
    return state;
}

void TUpdateRun::Restore(const TProjectState& state) {
    for (auto it = state.Beans.rbegin(); it != state.Beans.rend(); ++it) {
        // A bean that was disabled before the run stays so.
        if (it->second) {
            it->first->SetEnabled(true);
        }
    }
    (void)m_shell.SetAskBeforeRenaming(state.AskBeforeRenaming);
    // Comes after the beans were enabled, so a modified mark set by that is removed as well. A
    // project that was already modified keeps its mark.
    if (m_sts.Project != nullptr && !state.Modified) {
        m_sts.Project->SetModifiedFlag(false);
    }
    // The flags go back only now, so enabling the beans above still happens quietly. The tree is
    // rebuilt once afterwards in place of the refreshes held back.
    for (std::size_t i = 0; i < BulkUpdateFlags.size(); ++i) {
        m_sts.*BulkUpdateFlags[i] = state.Flags[i];
    }
    m_shell.ShowWindows();
    m_shell.RebuildProjectTree();
}

std::vector<std::string> TUpdateRun::Gather(std::string_view stamp) {
    const std::vector<std::string> beans = ListedBeans();
    const std::vector<std::string> cpus = ListedCpus();
    m_shell.ShowProgress(BusyCaption, GatheringLabel, static_cast<int>(beans.size() + cpus.size()),
                         2);
    // A local guard closes the progress display on a normal return as well as on an exception.
    struct TProgressClose {
        IUpdateRunShell& shell;
        ~TProgressClose() { shell.CloseProgress(); }
    } progressClose{m_shell};

    TAllocListWriter writer(*this);
    int position = 0;
    for (const std::string& cpu : cpus) {
        // AddCpu is called even when no view could be made; it gets null then.
        writer.AddCpu(cpu, MakeAllocationCpu(cpu));
        m_shell.ProgressStep(++position);
    }
    // The project's own CPU stays out of the trials and comes back afterwards.
    TCpu* const target = m_sts.Cpu;
    // If the CPU is among the project's beans, Prepare has disabled it already. This is false
    // then, and Restore is what enables it again.
    const bool targetEnabled = target != nullptr && target->GetEnabled();
    m_sts.Cpu = nullptr;
    if (targetEnabled) {
        target->SetEnabled(false);
    }
    // The order matters: selecting nullptr disables the last trial CPU. Were target put into
    // m_sts.Cpu first, that call would take it for the former CPU and disable it instead.
    const auto targetBack = [&] {
        SelectAllocationCpu(nullptr);
        m_sts.Cpu = target;
        if (targetEnabled) {
            target->SetEnabled(true);
        }
    };
    try {
        GatherBeans(writer, beans);
    } catch (const std::exception&) {
        targetBack();
        throw;
    }
    targetBack();
    // Reached only when all beans were gathered without an exception; after a failure nothing is
    // written here.
    const std::vector<std::string> written = writer.WriteAllocDatabase(stamp);
    CdbCache().FreeCdbCache();
    return written;
}

void TUpdateRun::GatherBeans(TAllocListWriter& writer, const std::vector<std::string>& beans) {
    // The scale changes from CPUs and beans together to beans alone. With 3 CPUs and 40 beans the
    // maximum was 43 and the steps stood at 3; now it is 40 and they start again at 1.
    m_shell.SetProgressMax(static_cast<int>(beans.size()));
    const std::vector<std::string> dirs = ListDriverDirectories();
    m_shell.SetProgressStage(1);
    TDriverInfoGatherer gatherer(true, &writer);
    int position = 0;
    for (const std::string& bean : beans) {
        m_shell.ProgressStep(++position);
        GatherBeanAllocation(writer, gatherer, bean, dirs);
    }
    // Waits until the loop has handed all beans to the writer.
    writer.ResolveReadyInterfaces();
    gatherer.SaveCache();
    m_shell.ProgressStep(0);
    m_shell.SetProgressStage(2);
}

std::vector<std::string> TUpdateRun::ListedBeans() const {
    std::vector<std::string> beans;
    const TCatalogue& catalogue = Catalogue();
    if (!catalogue.InstalledBeans.has_value()) {
        return beans;
    }
    for (const TCatalogueEntry& entry : *catalogue.InstalledBeans) {
        // Beans with peripheral families are left out. An entry without a description cannot be
        // judged by them and is kept.
        if (entry.Descr != nullptr && entry.Descr->PeripheralFamilies.has_value()) {
            continue;
        }
        beans.push_back(entry.Name);
    }
    return beans;
}

std::vector<std::string> TUpdateRun::ListedCpus() const {
    std::vector<std::string> cpus;
    const TCatalogue& catalogue = Catalogue();
    if (!catalogue.InstalledCpus.has_value()) {
        return cpus;
    }
    for (const TCatalogueEntry& entry : *catalogue.InstalledCpus) {
        const int row = FindCpuModelIndex(entry.Name);
        // The range test must come first: a row of -1 cast to size_t would be a huge index. Models
        // that are not marked as installed are skipped too.
        if (row < 0 || row >= BuiltinCpuModelCount ||
            Environment().CpuModelStates[static_cast<std::size_t>(row)] != CpuModelInstalled) {
            continue;
        }
        cpus.push_back(entry.Name);
    }
    std::sort(cpus.begin(), cpus.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    return cpus;
}

// Returns a view owned by m_cpus, valid as long as the run lives, also when the vector grows,
// because the view is a heap object of its own. For a bean that is not a TCpu the result is null
// and the bean is destroyed with its entry.
IAllocationCpu* TUpdateRun::MakeAllocationCpu(std::string_view cpuType) {
    auto entry = std::make_unique<TCpuEntry>();
    entry->Bean = CreateCpuBean(FindCpuModelIndex(cpuType), true, 2, &m_sts);
    entry->Cpu = dynamic_cast<TCpu*>(entry->Bean.get());
    if (entry->Cpu == nullptr) {
        return nullptr;
    }
    entry->View = std::make_unique<TCpuAllocationCpu>(*entry->Cpu);
    IAllocationCpu* const view = entry->View.get();
    m_cpus.push_back(std::move(entry));
    return view;
}

// Makes the CPU behind the view the current one; nullptr or a view not in m_cpus leaves none.
void TUpdateRun::SelectAllocationCpu(IAllocationCpu* cpu) {
    TCpu* target = nullptr;
    for (const auto& entry : m_cpus) {
        if (entry->View.get() == cpu) {
            target = entry->Cpu;
        }
    }
    TCpu* const before = m_sts.Cpu;
    m_sts.Cpu = target;
    // The new CPU is enabled after it became current and before the old one is disabled. Selecting
    // the same CPU twice leaves it enabled, since before equals target.
    if (target != nullptr && !target->GetEnabled()) {
        target->SetEnabled(true);
    }
    if (before != nullptr && before != target && before->GetEnabled()) {
        before->SetEnabled(false);
    }
}

std::unique_ptr<ITrialBean> TUpdateRun::CreateTrialBean(std::string_view type) {
    // Lasts until the function returns, so it also covers the reading of item texts in TBeanTrial.
    const TErrorDisplayPause pause(m_sts.ErrorReport());
    std::unique_ptr<TBean> bean;
    try {
        bean = TBean::Create(type, &m_sts);
    } catch (const std::runtime_error&) {
        // A bean whose status refuses it is listed without trial allocations, as a bean whose
        // description is missing.
        return nullptr;
    }
    if (bean == nullptr) {
        return nullptr;
    }
    return std::make_unique<TBeanTrial>(std::move(bean));
}

// std::nullopt means an unknown compiler, an empty list a known one without matching CPUs.
// Families and their CPUs are both read backwards: families F with a, b and G with c give c, b, a.
// A CPU found in two families appears twice.
std::optional<std::vector<std::string>> TUpdateRun::CompilerCpus(std::string_view compiler) {
    const TCompilerDesc* const desc = CompilerDescs().Description(compiler);
    if (desc == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> cpus;
    const std::optional<TCpuFamilyIndex>& index = Catalogue().CpuFamilyIndex;
    for (auto family = desc->TargetFamily.rbegin(); family != desc->TargetFamily.rend(); ++family) {
        if (!index.has_value()) {
            continue;
        }
        const auto found = index->find(*family);
        if (found == index->end()) {
            continue;
        }
        cpus.insert(cpus.end(), found->second.rbegin(), found->second.rend());
    }
    return cpus;
}

// Looks for the interface in the bean's own folder first and then among the shared ones. For bean
// X and text Y, Beans\X\Y.int gives the name X\Y, otherwise Beans\Y.int gives Y. With neither file
// there is no answer.
std::optional<TReadyInterfaceInfo> TUpdateRun::ResolveInterface(std::string_view bean,
                                                                std::string_view text) {
    TDataFiles& files = DataFiles();
    TReadyInterfaceInfo info;
    std::string folder;
    const std::string own = "Beans\\" + std::string(bean) + "\\" + std::string(text) + ".int";
    if (files.DataFileExistsInRoots(own)) {
        info.Name = std::string(bean) + "\\" + std::string(text);
        folder = "Beans\\" + std::string(bean) + "\\";
    } else if (files.DataFileExistsInRoots("Beans\\" + std::string(text) + ".int")) {
        info.Name = std::string(text);
    } else {
        return std::nullopt;
    }
    LoadInterfaceFile(info.Name);
    const std::vector<std::string> implementors =
        GetInterfaceImplementors(info.Name, true).value_or(std::vector<std::string>());
    const TCatalogue& catalogue = Catalogue();
    // Each implementor is tried as a template file in the bean's folder, then as a catalogued
    // template, then as an installed bean. The first hit adds one entry, and a name that fits none
    // is dropped. The list is read from its end.
    for (auto it = implementors.rbegin(); it != implementors.rend(); ++it) {
        const std::string templateFile = folder + *it + ".dev";
        // The folder is empty for a shared interface, so this step applies only to the bean's own.
        // If the file cannot be loaded, the catalogue is tried next.
        if (!folder.empty() && files.DataFileExistsInRoots(templateFile)) {
            const std::optional<TLines> lines = files.LoadDataFile(templateFile);
            if (lines.has_value()) {
                int cursor = 0;
                TSavedTemplDescr descr(nullptr);
                info.Implementors.push_back(
                    LoadTemplateDescr(&m_sts, *lines, cursor, &descr, false, {}));
                continue;
            }
        }
        if (const TCatalogueEntry* const entry = CatalogueEntryNamed(catalogue.BeanTemplates, *it);
            entry != nullptr && entry->Descr != nullptr) {
            info.Implementors.push_back(entry->Descr->BaseDevice);
            continue;
        }
        if (CatalogueEntryNamed(catalogue.InstalledBeans, *it) != nullptr) {
            info.Implementors.push_back(*it);
        }
    }
    return info;
}

void TUpdateRun::AddErrorEntry(std::uint32_t kindFlags, std::string_view group,
                               std::string_view text) {
    m_sts.ErrorReport().AddGroupMessage(kindFlags, group, text);
}

void TUpdateRun::ShowError(std::string_view text) {
    (void)ShowMessageBox(ERROR, text);
}

void UpdateBeanDatabases(TKS_Sts& sts, IUpdateRunShell& shell) {
    // The run serves one update, so the CPU beans it made are destroyed on return. The names of
    // the written files are not needed here.
    TUpdateRun run(sts, shell);
    (void)run.Run(FormatDateTime("dd.mm.yyyy hh:nn:ss", LocalNowDateTime()));
}

} // namespace ds
