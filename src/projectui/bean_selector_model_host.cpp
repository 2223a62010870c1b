/*
 * Answers the bean selector's questions and runs its commands against whatever project is current
 * at the moment of the call. Queries about the target CPU start at CurrentStatus, step to its
 * project and then to that project's CPU bean, and nothing found on the way is kept between calls.
 * Each step can end in null, so every query has its own answer for a missing CPU. The peripheral
 * menu works in two stages, first an enabled test and then the run. The target CPU's own commands
 * go through the project tree, which must first select the CPU's row.
 */
#include "projectui/bean_selector_model_host.h"

#include "projectui/i_prph_insp_window.h"
#include "projectui/project_tree.h"

#include "shell/help_pages.h"

#include "cpu/cdb_cache.h"
#include "cpu/cpu_bean.h"
#include "cpu/kssl_config_cache.h"
#include "cpu/pdf_documentation.h"
#include "devices/device_feature_set.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/templates.h"
#include "foundation/ascii.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/bean.h"
#include "project/component_help.h"
#include "project/i_cpu_views.h"
#include "project/i_project_environment.h"
#include "project/i_project_windows.h"
#include "project/pin_hints.h"
#include "project/program_options.h"
#include "project/project.h"

#include <array>
#include <stdexcept>

namespace ds {

// Null means either no current status or a status without a project; callers need not tell the two
// apart, but they must test the result.
TProject* TBeanSelectorModelHost::Project() {
    TKS_Sts* status = CurrentStatus();
    return status != nullptr ? status->Project : nullptr;
}

// Also null when the project has no CPU bean or its bean is not a TCpu, since dynamic_cast gives
// null for both.
TCpu* TBeanSelectorModelHost::TargetCpu() {
    TProject* project = Project();
    return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
}

// Each command has its own conditions, and whatever is not recognised ends up disabled. Usage,
// structure and initialization are judged by the device argument, rename and the manual search by
// the peripheral argument, so the two must not be swapped.
bool TBeanSelectorModelHost::PeripheralCommandEnabled(TPrphCommand command, std::string_view device,
                                                      std::string_view peripheral) const {
    if (command == TPrphCommand::ShowUsage) {
        const TCpu* cpu = TargetCpu();
        if (cpu == nullptr || !cpu->IsDevice(device) || !PrphInspWindow().Exists()) {
            return false;
        }
        TDeviceFeatureSet features;
        cpu->GetDeviceFeatures(device, features);
        return HasPrphInspView(features);
    }
    if (command == TPrphCommand::ShowStructure || command == TPrphCommand::ShowInitialization) {
        const TCpu* cpu = TargetCpu();
        if (cpu == nullptr || !cpu->IsDevice(device)) {
            return false;
        }
        if (command == TPrphCommand::ShowInitialization) {
            return cpu->IsDeviceInShareGroup(device);
        }
        // Called through the interface to get the features as one value with to_string, which the
        // views take as text. The two-argument form used for the usage view fills a feature set
        // instead.
        const TDeviceFeatures features =
            static_cast<const ICpuResources&>(*cpu).GetDeviceFeatures(device);
        return CpuViews().HasPeripheralStructure(features.to_string());
    }
    if (command == TPrphCommand::BlockDiagram) {
        const TCpu* cpu = TargetCpu();
        return cpu != nullptr && CpuViews().TargetCpuHasBlockDiagram(cpu->GetTypeName());
    }
    if (command == TPrphCommand::Rename) {
        const TProject* project = Project();
        const TCpu* cpu = TargetCpu();
        if (project == nullptr || cpu == nullptr || !cpu->IsDevice(peripheral)) {
            return false;
        }
        const TDeviceFeatures features =
            static_cast<const ICpuResources&>(*cpu).GetDeviceFeatures(peripheral);
        return CpuViews().CanRenamePeripheral(features.to_string(), project->Status());
    }
    // Stops every remaining command except the manual search, and stops that one too while no
    // searchManual callback is set, because an empty std::function tests false.
    if (command != TPrphCommand::SearchPdf || !searchManual) {
        return false;
    }
    const TProject* project = Project();
    std::string name(peripheral);
    return project != nullptr && HasPdfDocumentation(project->TargetCpuBean(), name);
}

// Repeats almost none of the tests of PeripheralCommandEnabled: only a missing project for the
// rename and an unset searchManual are caught here. Run a command only after the enabled test has
// answered true for the same arguments.
void TBeanSelectorModelHost::RunPeripheralCommand(TPrphCommand command, std::string_view device,
                                                  std::string_view peripheral) {
    if (command == TPrphCommand::ShowUsage) {
        PrphInspWindow().ShowPeripheralUsage(device);
        PrphInspWindow().BringToFront();
        return;
    }
    if (command == TPrphCommand::ShowStructure) {
        CpuViews().ShowPeripheralStructure(device);
        return;
    }
    if (command == TPrphCommand::ShowInitialization) {
        PrphInspWindow().ShowPeripheralInit(device, 0);
        PrphInspWindow().BringToFront();
        return;
    }
    if (command == TPrphCommand::BlockDiagram) {
        CpuViews().ShowTargetCpuBlockDiagram();
        return;
    }
    if (command == TPrphCommand::Rename) {
        if (TProject* project = Project()) {
            (void)RenameCpuPeripheral(*project, peripheral);
        }
        return;
    }
    if (command == TPrphCommand::SearchPdf && searchManual) {
        searchManual(std::string(peripheral));
    }
}

std::string TBeanSelectorModelHost::TargetCpuName() const {
    const TCpu* cpu = TargetCpu();
    return cpu != nullptr ? cpu->GetTypeName() : std::string();
}

std::string TBeanSelectorModelHost::TargetCpuFamily() const {
    const TCpu* cpu = TargetCpu();
    return cpu != nullptr ? cpu->GetFamily() : std::string();
}

bool TBeanSelectorModelHost::Frozen() const {
    const TKS_Sts* status = CurrentStatus();
    return status != nullptr && status->Frozen;
}

bool TBeanSelectorModelHost::TargetCpuChangePending() const {
    const TProject* project = Project();
    return project != nullptr && project->PendingCpu() != nullptr;
}

bool TBeanSelectorModelHost::AutoConnectBean() const {
    return ProjectEnvironment().AutoConnectBean();
}

bool TBeanSelectorModelHost::PreferTemplatesToBeans() const {
    return ProgramOptions().PreferTemplatesToBeans;
}

// Unlike the queries, which fall back to a default, this throws when no project is open, so the
// caller must be ready for the exception.
void TBeanSelectorModelHost::AddBean(std::string_view typeName, std::string_view peripheral,
                                     bool autoConnect) {
    TProject* project = Project();
    if (project == nullptr) {
        throw std::runtime_error("No project is open");
    }
    TComp* added = project->AddBean(typeName, peripheral, autoConnect, true, true);
    // Works on the component just added, so it has to follow the add. A null result or a component
    // that is not a TBean skips it.
    if (auto* bean = dynamic_cast<TBean*>(added)) {
        bean->ChooseMissingSharedBeans();
    }
}

int TBeanSelectorModelHost::BeanImageIndex(std::string_view folder, std::string_view icon) {
    return Shell().GetBeanImageIndex(folder, icon);
}

bool TBeanSelectorModelHost::RemoveUserTemplateFile(std::string_view fileName) {
    const bool removed = RemoveFile(ResolveUnderRoot(UserDataRoot(), fileName));
    if (removed) {
        // Cached paths could still lead to the file that is now gone. A removal that fails leaves
        // the cache as it was.
        InvalidatePathCache();
    }
    return removed;
}

void TBeanSelectorModelHost::RescanTemplates() {
    // The qualifier reaches the free function. Without it the name would find this method, which
    // takes no argument, and the call would not compile.
    ds::RescanTemplates(CurrentStatus());
}

void TBeanSelectorModelHost::ScanInstalledBeans() {
    ds::ScanInstalledBeans(CurrentStatus());
}

void TBeanSelectorModelHost::BeginBusy(std::string_view caption) {
    Shell().BeginBusy(caption);
}

void TBeanSelectorModelHost::EndBusy() {
    Shell().EndBusy();
}

void TBeanSelectorModelHost::WarningBeep() {
    // The qualifier matters more here than in the scans: both functions take no arguments, so an
    // unqualified call would compile and call this method again without end.
    ds::WarningBeep();
}

void TBeanSelectorModelHost::ShowHelpTopic(std::string_view topic) {
    Shell().ShowHelpTopic(topic);
}

std::string TBeanSelectorModelHost::BeanHelpPage(std::string_view folder, std::string_view type,
                                                 std::string_view templateName) {
    if (m_pages == nullptr) {
        return {};
    }
    // The catalogue's description of the type is the page's text where the page has none.
    const TCatalogue& catalogue = Catalogue();
    // Compared exactly, with case and trailing backslash. "CPUs" without the backslash would
    // search the installed beans.
    const bool cpu = folder == "CPUs\\";
    std::string description;
    const auto& list = cpu ? catalogue.InstalledCpus : catalogue.InstalledBeans;
    if (list) {
        // The loop runs to the end of the list, so when several entries match the type, the last
        // one with a description object wins.
        for (const TCatalogueEntry& entry : *list) {
            if (entry.Descr && SameText(entry.Name, type)) {
                description = entry.Descr->Description;
            }
        }
    }
    const std::optional<TComponentQuickHelp> help =
        ComponentQuickHelp(folder, type, {}, description, templateName);
    if (!help) {
        return {};
    }
    return m_pages->BuildQuickHelpPage(help->title, help->page, help->data, nullptr);
}

bool TBeanSelectorModelHost::ShowBeanHelp(std::string_view folder, std::string_view type,
                                          std::string_view templateName) {
    return TBean::ShowComponentHelp(folder, type, templateName, {});
}

std::string TBeanSelectorModelHost::BuildQuickHelpPage(std::string_view title,
                                                       std::string_view text,
                                                       std::string_view pageFile,
                                                       std::string_view extraLine) {
    if (m_pages == nullptr) {
        return {};
    }
    // A single extra line is wrapped in a list because the page builder takes a pointer to one. An
    // empty line is passed as null, not as a list holding an empty string. Note that the page file
    // goes before the text here, the reverse of this method's own parameters.
    const std::vector<std::string> extra{std::string(extraLine)};
    return m_pages->BuildQuickHelpPage(title, pageFile, text, extraLine.empty() ? nullptr : &extra);
}

std::int64_t TBeanSelectorModelHost::NowMs() const {
    return CurrentClock().NowMs();
}

// Selecting the row is part of the lookup, so every successful call moves the tree's selection,
// even if the caller only wants to ask something. A failed selection gives null just as a missing
// tree does.
TProjectTree* TBeanSelectorModelHost::TreeOnTargetCpu() {
    TProject* project = Project();
    TPrjNode* cpu = project != nullptr ? project->TargetCpuBean() : nullptr;
    // The project is dereferenced only when cpu is set, and cpu can be set only if the project is
    // not null.
    auto* tree =
        cpu != nullptr ? dynamic_cast<TProjectTree*>(ProjectTreeOf(&project->Status())) : nullptr;
    return tree != nullptr && tree->SelectNode(*cpu) ? tree : nullptr;
}

bool TBeanSelectorModelHost::ShowTargetCpuMenu(int x, int y) {
    TProjectTree* tree = TreeOnTargetCpu();
    if (tree == nullptr || tree->FocusedNode() == nullptr) {
        return false;
    }
    tree->NotifySelectedNode(*tree->FocusedNode(), x, 2, y);
    return true;
}

// With run false the shortcut is passed on in the same way, but the tree's selection has already
// moved to the CPU by then. A tree without the callback gives false.
bool TBeanSelectorModelHost::RunTargetCpuShortcut(std::string_view shortcut, bool run) {
    TProjectTree* tree = TreeOnTargetCpu();
    return tree != nullptr && tree->RunShortcutCommand && tree->RunShortcutCommand(shortcut, run);
}

bool TBeanSelectorModelHost::RunTargetCpuDefault() {
    TProjectTree* tree = TreeOnTargetCpu();
    // A missing tree is given -1 so that it shares the path of a row without a popup. Menu 0 is a
    // valid number, and a result of 0 or more proves that tree is not null in the next line.
    const int menu = tree != nullptr ? tree->FocusedPopup() : -1;
    return menu >= 0 && tree->RunDefaultCommand && tree->RunDefaultCommand(menu);
}

// No value means that the CPU has no table; an empty list means that it has one without devices.
// Only the keys of the table's entries are copied.
std::optional<std::vector<std::string>>
TBeanSelectorModelHost::DeviceTable(std::string_view cpu) const {
    const TCdbDeviceTable* table = CdbCache().GetCdbDeviceTable(cpu);
    if (table == nullptr) {
        return std::nullopt;
    }
    std::vector<std::string> devices;
    for (const auto& entry : table->Devices) {
        devices.push_back(entry.first);
    }
    return devices;
}

// Here a missing list and an empty one look the same to the caller, unlike in DeviceTable.
TSelectorDeviceBeans TBeanSelectorModelHost::DeviceBeans(std::string_view cpu,
                                                         std::string_view device) const {
    const TCdbBeanList* list = CdbCache().GetCdbDeviceBeans(cpu, device);
    return list != nullptr ? *list : TSelectorDeviceBeans();
}

std::optional<TLines> TBeanSelectorModelHost::KsslConfig(std::string_view family,
                                                         std::string_view cpu) const {
    const auto& text = KsslConfigCache().LoadKsslConfig(family, cpu);
    if (!text) {
        return std::nullopt;
    }
    return SplitLines(*text);
}

std::vector<std::pair<std::string, std::vector<std::string>>>
TBeanSelectorModelHost::TimerGroups() const {
    const TCpu* cpu = TargetCpu();
    if (cpu == nullptr) {
        return {};
    }
    const auto groups = cpu->GetRegisterDeviceGroups();
    return {groups.begin(), groups.end()};
}

// An unresolved name gives an empty string, the same answer as for no target CPU.
std::string TBeanSelectorModelHost::ResolveDeviceName(std::string_view device) const {
    const TCpu* cpu = TargetCpu();
    if (cpu == nullptr) {
        return {};
    }
    return cpu->ResolveDeviceName(device).value_or(std::string());
}

std::string TBeanSelectorModelHost::DeviceHint(std::string_view device) const {
    const TCpu* cpu = TargetCpu();
    return cpu != nullptr ? cpu->GetDeviceHint(device) : std::string();
}

// Reports only the names listed below, whatever else the CPU knows of the device. They are the
// ones PeripheralKindPrefix looks up in the presenter, so a name added to that table must be added
// here too or this host will not deliver it.
std::set<std::string> TBeanSelectorModelHost::DeviceFeatures(std::string_view device) const {
    static constexpr std::array<std::string_view, 9> names = {
        "ISPIN", "PORT", "ADC_C", "SERIAL", "WATCHDOG", "W_CON", "TCOUNTER", "CAN", "ACOMP"};
    std::set<std::string> found;
    const TCpu* cpu = TargetCpu();
    if (cpu == nullptr) {
        return found;
    }
    TDeviceFeatureSet features;
    cpu->GetDeviceFeatures(device, features);
    for (const auto name : names) {
        const int bit = FeatureBit(name);
        // A negative bit stands for a name without a feature number and must not reach Contains.
        if (bit >= 0 && features.Contains(bit)) {
            found.emplace(name);
        }
    }
    return found;
}

// A device is free only with no owner and a zero state: no owner but state 1 still counts as
// taken. Without a target CPU the answer is true.
bool TBeanSelectorModelHost::IsDeviceFree(std::string_view device) const {
    const TCpu* cpu = TargetCpu();
    if (cpu == nullptr) {
        return true;
    }
    std::uint16_t state = 0;
    const TComp* owner = cpu->GetDeviceOwner(device, state);
    return owner == nullptr && state == 0;
}

// True without a target CPU, like IsDeviceFree, whereas IsDevice answers false then.
bool TBeanSelectorModelHost::HasFreeDeviceInEachGroup(std::string_view allocation) const {
    const TCpu* cpu = TargetCpu();
    return cpu == nullptr || cpu->HasFreeDeviceInEachGroup(allocation);
}

bool TBeanSelectorModelHost::IsDevice(std::string_view name) const {
    const TCpu* cpu = TargetCpu();
    return cpu != nullptr && cpu->IsDevice(name);
}

} // namespace ds
