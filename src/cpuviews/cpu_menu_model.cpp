/*
 * Answers the context menu's questions from the current project, its CPU bean, the catalogue and
 * the options. The project is asked for again at each call and the CPU bean is derived from it, so
 * a project switch between two calls is noticed. Without a project or CPU the queries return a
 * neutral value, mostly an empty text, empty list or false. Adding and connecting a bean is a
 * two-call sequence: AddBean stores the new bean and its project, and ConnectAddedBean works on
 * that stored pair.
 */
#include "cpuviews/cpu_menu_model.h"

#include "cpu/cpu_bean.h"
#include "cpu/pdf_documentation.h"
#include "cpuviews/structure_texts.h"
#include "environment/catalogue.h"
#include "environment/templates.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/i_cpu_views.h"
#include "project/i_project_windows.h"
#include "project/pin_hints.h"
#include "project/program_options.h"
#include "project/project.h"
#include "projectui/project_tree.h"

namespace ds {

namespace {

constexpr std::uint32_t BeanListsMask = 0x14;

// The cast gives null both for a null node and for a node that is no TComp, so either yields an
// empty name. PinOwner and DeviceOwner pass their lookup results straight in and rely on this.
std::string DeviceNameOf(const TPrjNode* node) {
    const auto* comp = dynamic_cast<const TComp*>(node);
    return comp != nullptr ? comp->GetDeviceName() : std::string();
}

// Keeps the order and any duplicates of the users found; only the item pointers are dropped.
std::vector<std::string> Names(const std::vector<std::pair<std::string, TInspItem*>>& users) {
    std::vector<std::string> names;
    for (const auto& user : users) {
        names.push_back(user.first);
    }
    return names;
}

} // namespace

TCpuMenuModel::TCpuMenuModel(std::function<TProject*()> project) : m_project(std::move(project)) {}

TProject* TCpuMenuModel::Project() const {
    // Calling an empty std::function throws, so a model built without a getter behaves as if no
    // project were open.
    return m_project ? m_project() : nullptr;
}

// Null when there is no project, and also when its target CPU bean is missing or is not a TCpu.
// Callers therefore need to test just this one pointer.
TCpu* TCpuMenuModel::Cpu() const {
    TProject* project = Project();
    return project != nullptr ? dynamic_cast<TCpu*>(project->TargetCpuBean()) : nullptr;
}

bool TCpuMenuModel::HasCpu() const {
    return Cpu() != nullptr;
}

bool TCpuMenuModel::IsCpuPreview() const {
    const TProject* project = Project();
    return project != nullptr && project->IsCpuPreview();
}

bool TCpuMenuModel::Frozen() const {
    const TProject* project = Project();
    return project != nullptr && project->Status().Frozen;
}

bool TCpuMenuModel::PeripheralInitialization() const {
    return ProgramOptions().PeripheralInitialization;
}

bool TCpuMenuModel::PreferTemplatesToBeans() const {
    return ProgramOptions().PreferTemplatesToBeans;
}

bool TCpuMenuModel::AutoConnectDevice() const {
    return ProgramOptions().AutoConnectDevice;
}

TDeviceFeatureSet TCpuMenuModel::Features(std::string_view device) const {
    const TCpu* cpu = Cpu();
    // An empty device name is answered without asking the CPU. The presenter takes the empty set
    // as a reason to leave the peripheral commands as the reset left them.
    return cpu != nullptr && !device.empty() ? DeviceFeaturesOf(*cpu, device) : TDeviceFeatureSet();
}

bool TCpuMenuModel::CanRename(const TDeviceFeatureSet& features) const {
    const TProject* project = Project();
    if (project == nullptr) {
        return false;
    }
    // The rule reads the features as the text of a bit set, the highest bit first.
    std::string bits(DeviceFeatureBitCount, '0');
    // Bit 0 becomes the last character and the highest bit the first: if the count were 8, bit 0
    // would go to index 7 and bit 7 to index 0. Changing the direction would change the meaning of
    // the text for the rule.
    for (int bit = 0; bit < DeviceFeatureBitCount; ++bit) {
        if (features.Contains(bit)) {
            bits[static_cast<std::size_t>(DeviceFeatureBitCount - 1 - bit)] = '1';
        }
    }
    return CpuViews().CanRenamePeripheral(bits, project->Status());
}

bool TCpuMenuModel::IsDeviceInShareGroup(std::string_view device) const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr && cpu->IsDeviceInShareGroup(device);
}

std::string TCpuMenuModel::DefaultName(std::string_view device) const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr ? cpu->GetDeviceDefaultName(device) : std::string();
}

std::string TCpuMenuModel::PinName(int pin) const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr ? cpu->GetPinName(pin) : std::string();
}

std::string TCpuMenuModel::CpuTypeName() const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr ? cpu->GetTypeName() : std::string();
}

std::string TCpuMenuModel::CpuFamily() const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr ? cpu->GetFamily() : std::string();
}

bool TCpuMenuModel::HasPdfDocumentation(std::string_view name) const {
    const TCpu* cpu = Cpu();
    std::string peripheral(name);
    // The ds:: qualifier is needed: without it the name would resolve to this member function,
    // which hides the free function of the same name.
    return cpu != nullptr && ds::HasPdfDocumentation(cpu, peripheral);
}

std::vector<TAllocEntry> TCpuMenuModel::DeviceBeans(std::string_view device) const {
    const TCpu* cpu = Cpu();
    if (cpu == nullptr) {
        return {};
    }
    // A device with no result and a device with an empty list look the same to the caller.
    return cpu->GetCdbDeviceBeans(device).value_or(std::vector<TAllocEntry>{});
}

bool TCpuMenuModel::HasFreeDeviceInEachGroup(std::string_view allocation) const {
    const TCpu* cpu = Cpu();
    // True without a CPU, unlike the other yes/no queries here. The presenter uses the answer as
    // the enabled flag of a menu entry.
    return cpu == nullptr || cpu->HasFreeDeviceInEachGroup(allocation);
}

std::map<std::string, std::vector<std::string>> TCpuMenuModel::RegisterDeviceGroups() const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr ? cpu->GetRegisterDeviceGroups()
                          : std::map<std::string, std::vector<std::string>>{};
}

// The order of the tests counts. The missing descriptor must be ruled out before it is read, and a
// family variant meant only for inheritance or sharing is reported as InheritanceOnly, which keeps
// it out of the menu.
TMenuBeanKind TCpuMenuModel::BeanKind(std::string_view type) const {
    const TSavedCompDescr* descr = FindInstalledBean(type);
    if (descr == nullptr) {
        return TMenuBeanKind::NotInstalled;
    }
    if (descr->OnlyForInheritanceSharing) {
        return TMenuBeanKind::InheritanceOnly;
    }
    return IsBeanFamilyVariant(type) ? TMenuBeanKind::FamilyVariant : TMenuBeanKind::Plain;
}

std::vector<std::string> TCpuMenuModel::Templates(std::string_view beanType,
                                                  std::string_view cpuType) const {
    TTemplateRefs found;
    ListTemplates(beanType, "", cpuType, found, nullptr, false, false);
    std::vector<std::string> names;
    for (const auto& entry : found) {
        names.push_back(entry.first);
    }
    return names;
}

// Gives the base type of the first catalogue template with this name; entries without a descriptor
// are skipped. An empty result also tells AddBeanMnuClick that the name is not a known template,
// and it then takes the name as a bean type.
std::string TCpuMenuModel::TemplateBaseType(std::string_view name) const {
    const auto& templates = Catalogue().BeanTemplates;
    if (!templates) {
        return {};
    }
    for (const TCatalogueEntry& entry : *templates) {
        if (entry.Descr && SameText(entry.Name, name)) {
            return entry.Descr->BaseDevice;
        }
    }
    return {};
}

std::string TCpuMenuModel::PinOwner(int pin) const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr ? DeviceNameOf(cpu->GetPinSource(pin)) : std::string();
}

std::string TCpuMenuModel::DeviceOwner(std::string_view device, int& state) const {
    const TCpu* cpu = Cpu();
    // Set before the CPU test, so the caller gets a defined state on the early return too.
    state = 0;
    if (cpu == nullptr) {
        return {};
    }
    // The cast makes the lookup of GetDeviceOwner start in ICpuResources, whose form with the
    // state argument is wanted here.
    return DeviceNameOf(static_cast<const ICpuResources&>(*cpu).GetDeviceOwner(device, state));
}

int TCpuMenuModel::DeviceUsageState(std::string_view device) const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr ? cpu->GetDeviceUsageState(device) : 0;
}

// In effect an existence test: the result is either the name asked for, compared exactly, or
// empty. SelectResourceOwner uses it where a bean, not a pin or device, is meant.
std::string TCpuMenuModel::BeanNamed(std::string_view name) const {
    const TProject* project = Project();
    if (project == nullptr) {
        return {};
    }
    for (int i = project->GetBeanCount() - 1; i >= 0; --i) {
        const TComp* bean = project->GetBean(i);
        if (bean != nullptr && bean->GetDeviceName() == name) {
            return bean->GetDeviceName();
        }
    }
    return {};
}

std::vector<std::string> TCpuMenuModel::UsersOf(std::string_view resource) const {
    const TProject* project = Project();
    return project != nullptr ? Names(project->FindUsersOfResource(resource))
                              : std::vector<std::string>{};
}

std::vector<std::string>
TCpuMenuModel::UsersOfAny(const std::vector<std::string>& resources) const {
    const TProject* project = Project();
    // An empty resource list is answered here with no users, without a search in the project.
    return project != nullptr && !resources.empty()
               ? Names(project->FindUsersOfResources(resources))
               : std::vector<std::string>{};
}

std::vector<std::string> TCpuMenuModel::Closure(std::string_view device) const {
    const TCpu* cpu = Cpu();
    return cpu != nullptr ? cpu->GetDeviceClosure(device) : std::vector<std::string>{};
}

bool TCpuMenuModel::NotifySelectedBean(std::string_view bean, int x, int mode, int y) {
    TProject* project = Project();
    if (project == nullptr || bean.empty()) {
        return false;
    }
    TPrjNode* node = project->FindNodeByName(bean, BeanListsMask, 0);
    if (node == nullptr) {
        return false;
    }
    // Only the full project tree takes the position and mode; any other tree just selects the
    // node. The result is true once the node is found, even if there is no tree to show it in.
    IProjectTree* tree = ProjectTreeOf(&project->Status());
    if (auto* full = dynamic_cast<TProjectTree*>(tree)) {
        full->NotifySelectedNode(*node, x, mode, y);
    } else if (tree != nullptr) {
        (void)tree->SelectNode(*node);
    }
    return true;
}

bool TCpuMenuModel::AddBean(std::string_view type, bool autoConnect) {
    // Cleared first, so that a failed or refused add cannot leave an earlier bean for
    // ConnectAddedBean to connect.
    m_added = nullptr;
    m_addedTo = Project();
    if (m_addedTo == nullptr) {
        return false;
    }
    m_added = m_addedTo->AddBean(type, "", autoConnect, true, true);
    // Shared beans are settled straight after the add, before the presenter goes on to connect the
    // bean to a peripheral.
    if (auto* bean = dynamic_cast<TBean*>(m_added)) {
        bean->ChooseMissingSharedBeans();
    }
    return m_added != nullptr;
}

int TCpuMenuModel::ConnectAddedBean(std::string_view peripheral) {
    constexpr int NotApplicable = 2;
    // If the current project is no longer the one the bean was added to, the stored pointer is not
    // used. The code 2 returned then is the same one on which AddBeanMnuClick tries its next
    // peripheral.
    if (m_added == nullptr || m_addedTo != Project()) {
        return NotApplicable;
    }
    return m_addedTo->AssignPeripheralsToBean(*m_added, peripheral, std::nullopt);
}

bool TCpuMenuModel::RenamePeripheral(std::string_view device) {
    TProject* project = Project();
    return project != nullptr && RenameCpuPeripheral(*project, device);
}

} // namespace ds
