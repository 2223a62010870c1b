#include "project/project.h"

#include "items/i_shell.h"
#include "project/bean.h"
#include "project/bean_internal.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/documentation.h"
#include "project/i_cpu_bean.h"
#include "project/i_generation_driver.h"
#include "project/i_item_bean.h"
#include "project/i_project_environment.h"
#include "project/i_project_windows.h"
#include "project/prj_node.h"
#include "project/program.h"
#include "project/project_internal.h"

#include "items/grup_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"

#include "template/status_macro_owner.h"

#include "foundation/ascii.h"
#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/name_registry.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

// The number of entries of a name in a sorted registry of the record; 0 for an empty name.
int EntriesOfName(const TEnglishStringList& registry, std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    const auto [first, end] = registry.EqualRange(name);
    return end - first;
}

// Whether a bean or CPU bean other than the renamed one may carry the old or the new name
// exactly. A component enters its new name in the record's case-sensitive registry (and takes
// out its old one) before the project hears of the rename (TComp::Rename), so a name entered
// there by the renamed bean alone is carried by no other. An empty name is never entered, but
// no bean of the lists carries one: the name item refuses it, a new bean gets a name before it
// is added, and a bean renamed to "" is one going away. A node of another kind may not enter
// its names, and a bean going away is looked for as before.
bool OtherBeanMayCarry(const TKS_Sts& sts, const TPrjNode* node, std::string_view oldName,
                       std::string_view newName) {
    const auto* const bean = dynamic_cast<const TBean*>(node);
    if (bean == nullptr || bean->Owner() != &sts || newName.empty()) {
        return true;
    }
    return EntriesOfName(sts.SymbolNamesCS, oldName) > 0 ||
           EntriesOfName(sts.SymbolNamesCS, newName) > 1;
}

// Whether every entry of either name in the record's case-sensitive registry is that of a
// bean the read asked for already, or the renamed component's own new one: every component
// carrying a name has its entry (see OtherBeanMayCarry), so no other bean carries either.
bool OnlyKnownBeansCarry(const TKS_Sts& sts, const std::unordered_map<std::string, int>& known,
                         std::string_view oldName, std::string_view newName, bool ownEntry) {
    const auto carrying = [&known](std::string_view name) {
        const auto it = known.find(std::string(name));
        return it != known.end() ? it->second : 0;
    };
    return EntriesOfName(sts.SymbolNamesCS, oldName) <= carrying(oldName) &&
           EntriesOfName(sts.SymbolNamesCS, newName) <=
               carrying(newName) + (ownEntry && !newName.empty() ? 1 : 0);
}

// Whether the links' walk of a rename may reach another bean than the renamed one: a bean of
// either name, compared without case, or a link item that follows the rename. Every enabled
// component (and only enabled ones are walked) has its name in the record's registry without
// case, the renamed one its new name already, and every link item registers itself with the
// project.
bool RenameMayReachOthers(const TKS_Sts& sts, const TComp* comp, bool noLinkItems,
                          std::string_view oldName, std::string_view newName) {
    const bool linksStay =
        noLinkItems || comp == nullptr || oldName.empty() || newName.empty() || sts.LoadingBeans;
    if (!linksStay || comp == nullptr || comp->Owner() != &sts || SameText(oldName, newName) ||
        comp->KindFlag()) {
        return true;
    }
    const int own = comp->GetEnabled() && !newName.empty() ? 1 : 0;
    return EntriesOfName(sts.SymbolNames, oldName) > 0 ||
           EntriesOfName(sts.SymbolNames, newName) > own;
}

} // namespace

TProject::TProject() : m_ownedStatus(NewStatusRecord()), m_status(m_ownedStatus.get()) {
    InitProject();
}

TProject::TProject(TKS_Sts& status) : m_status(&status) {
    InitProject();
}

void TProject::InitProject() {
    m_generationRequested = false;
    m_closing = false;
    m_status->Project = this;
    m_templateHost = std::make_unique<TProjectTemplateHost>(*this);
    if (m_status->MacroOwner != nullptr) {
        m_status->MacroOwner->SetProjectHost(m_templateHost.get());
    }
    m_snapshotValid = false;
    RequestUndoSnapshot();
}

TProject::~TProject() {
    m_clients.Detach();
    m_targetCpu.Drop();
    m_generatedCpu = nullptr;
    m_status->TemplateRun.CpuComponent = nullptr;
    m_closing = true;
    m_droppingAllBeans = true;
    // Every node goes: no bean checks its names again for each one that leaves before it.
    TNameRecheckDeferral names(m_status);
    for (int kind = 0; kind < NodeListCount; ++kind) {
        auto& list = m_nodes.MutableList(kind);
        // Each list from its first entry; a node leaves the list before it goes.
        while (!list.empty()) {
            std::unique_ptr<TPrjNode> node = std::move(list.front());
            list.erase(list.begin());
            if (auto* comp = dynamic_cast<TComp*>(node.get())) {
                RemoveDependencies(*comp, true);
            }
            node.reset();
        }
    }
    names.Flush();
    m_linkItems.clear();
    m_oneInstanceBeans.clear();
    m_dependencies.clear();
    if (m_status->MacroOwner != nullptr) {
        m_status->MacroOwner->SetProjectHost(nullptr);
    }
    if (m_status->Project == this) {
        m_status->Project = nullptr;
    }
    m_ownedStatus.reset();
}

// --- adding and deleting -----------------------------------------------------------------------

TPrjNode* TProject::AddNode(std::unique_ptr<TPrjNode> owned) {
    if (owned == nullptr) {
        return nullptr;
    }
    TPrjNode* node = owned.get();
    const int kind = KindOf(*node);
    auto* comp = dynamic_cast<TComp*>(node);
    bool candidate = false;
    if (kind == 2 && comp != nullptr && comp->GetEnabled()) {
        candidate = m_targetCpu.Admit(*comp);
    }
    if (kind == 0 && !node->KindFlag()) {
        throw std::runtime_error("Error in folder node");
    }
    auto* list = m_nodes.ListOfKind(kind);
    if (list == nullptr) {
        throw std::runtime_error("Unknown node type");
    }
    list->push_back(std::move(owned));
    if (candidate) {
        SetTargetCpu(comp);
    } else if (comp != nullptr && comp->GetEnabled() && TemporaryCpu() == nullptr) {
        // Not while a temporary CPU stands in for the target: the items would answer for the
        // stand-in, not for the project's own CPU.
        comp->ResetItems();
    }
    if (kind != 1 && !m_file.Loading()) {
        RegisterInConfigurations(*node);
    }
    NotifySinks(&IKSProjectEvents::objectAdded);
    return node;
}

void TProject::RegisterInConfigurations(const TPrjNode& node) {
    const auto& configurations = NodeList(1);
    for (auto it = configurations.rbegin(); it != configurations.rend(); ++it) {
        auto* configuration = dynamic_cast<TConfiguration*>(it->get());
        TItemBoolList* list =
            configuration != nullptr ? configuration->GetBoolList(KindOf(node)) : nullptr;
        if (list != nullptr && list->IndexOf(node.GetId()) < 0) {
            list->Add(node.GetId(), node.IsEnabled());
        }
    }
}

std::unique_ptr<TPrjNode> TProject::DeleteItem(TPrjNode* node) {
    if (node == nullptr) {
        return nullptr;
    }
    const std::string name = node->GetName();
    const int kind = KindOf(*node);
    auto* comp = dynamic_cast<TComp*>(node);
    if (comp != nullptr) {
        RemoveDependencies(*comp, true);
        std::erase_if(m_oneInstanceBeans, [&](const auto& entry) { return entry.second == comp; });
    }
    auto* list = m_nodes.ListOfKind(kind);
    if (list == nullptr) {
        throw std::runtime_error("Cannot delete from project");
    }
    const auto at = std::find_if(list->begin(), list->end(),
                                 [&](const auto& entry) { return entry.get() == node; });
    if (at == list->end()) {
        return nullptr;
    }
    std::unique_ptr<TPrjNode> owned = std::move(*at);
    list->erase(at);
    if (node == m_configurations.Active()) {
        m_configurations.SetActive(nullptr);
        if (GetConfigurationCount() > 0) {
            SelectActiveConfiguration(GetConfiguration(0));
        }
    }
    if (comp != nullptr && m_targetCpu.Forget(*comp)) {
        SetTargetCpu(nullptr);
    }
    if (comp != nullptr && comp == m_generatedCpu) {
        m_generatedCpu = nullptr;
    }
    const auto& configurations = NodeList(1);
    for (auto it = configurations.rbegin(); it != configurations.rend(); ++it) {
        auto* configuration = dynamic_cast<TConfiguration*>(it->get());
        if (configuration == nullptr) {
            continue;
        }
        if (kind == 2) {
            if (configuration->TargetCPU() == node->GetId()) {
                configuration->SetTargetCPU(0);
            }
        } else if (TItemBoolList* bools = configuration->GetBoolList(kind)) {
            bools->Remove(node->GetId());
        }
    }
    // Generated, bean and external module nodes follow the files of the last generation: the
    // project file does not hold them, so their going is no change an undo step could take back.
    const auto* program = dynamic_cast<const TProgram*>(node);
    const bool generatedOrEvent = dynamic_cast<const TGeneratedProgram*>(node) != nullptr ||
                                  (program != nullptr && program->TypeName() == "event");
    if (!generatedOrEvent) {
        Changed("Delete project item " + name);
    }
    if (!m_closing) {
        NotifySinks(&IKSProjectEvents::objectDeleted);
    }
    return owned;
}

void TProject::MoveNode(const TPrjNode& node, int position) {
    auto* list = m_nodes.ListOfKind(KindOf(node));
    if (list == nullptr) {
        return;
    }
    const auto at = std::find_if(list->begin(), list->end(),
                                 [&](const auto& entry) { return entry.get() == &node; });
    if (at == list->end()) {
        return;
    }
    std::unique_ptr<TPrjNode> owned = std::move(*at);
    list->erase(at);
    const auto target =
        static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(list->size())));
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(target), std::move(owned));
}

bool TProject::DeleteAndFree(TPrjNode* node) {
    return DeleteItem(node) != nullptr;
}

bool TProject::DeleteUserModule(std::int32_t id) {
    for (const auto& node : NodeList(11)) {
        auto* module = dynamic_cast<TUserProgram*>(node.get());
        if (module != nullptr && module->GetId() == id) {
            const std::string name = module->GetName();
            if (!DeleteAndFree(module)) {
                return false;
            }
            Changed("Delete user module from project " + name);
            return true;
        }
    }
    return false;
}

TProgram* TProject::AddExternalModule(std::string_view typeName) {
    std::unique_ptr<TProgram> module = CreateProgramOfType(typeName, m_status);
    if (module == nullptr) {
        return nullptr;
    }
    auto* added = dynamic_cast<TProgram*>(AddNode(std::move(module)));
    Changed("Add external module to the project");
    RecheckAll();
    return added;
}

void TProject::MarkGeneratedDocumentation(std::string_view fileName) {
    std::string name(fileName);
    const std::string& docDir = m_status->DocDirAbs;
    // An empty directory is a prefix of every name and cutting it changes nothing: the name is
    // then used as it is, and no cut repeats forever.
    for (int cuts = 0; !docDir.empty() && cuts < 64 && name.size() >= docDir.size() &&
                       SameText(std::string_view(name).substr(0, docDir.size()), docDir);
         ++cuts) {
        name.erase(0, docDir.size());
    }
    if (auto* doc = dynamic_cast<TDocumentation*>(FindNodeByName(name, NodeListMask(15), 1))) {
        doc->SetDocState(TDocumentation::GeneratedDocument);
        return;
    }
    auto doc = std::make_unique<TDocumentation>(m_status);
    doc->SetName(name);
    doc->SetDocState(TDocumentation::GeneratedDocument);
    AddNode(std::move(doc));
    SetModified("");
}

void TProject::RenameInheritedBeans(TComp* comp) {
    const bool rebuilding = m_status->Rebuilding;
    m_status->Rebuilding = true;
    struct TRestore {
        TKS_Sts& sts;
        bool value;
        ~TRestore() { sts.Rebuilding = value; }
    } restore{*m_status, rebuilding};
    std::vector<TComp*> pending;
    if (comp == nullptr) {
        for (auto it = NodeList(4).rbegin(); it != NodeList(4).rend(); ++it) {
            if (auto* bean = dynamic_cast<TComp*>(it->get())) {
                pending.push_back(bean);
            }
        }
    } else {
        pending.push_back(comp);
    }
    // A worklist in place of recursion: inherited beans nest as deep as descriptions say.
    for (std::size_t steps = 0; !pending.empty() && steps < 100000; ++steps) {
        TComp* current = pending.back();
        pending.pop_back();
        if (current->GetDeviceName() == "$_Inhr" && current->InheritItem() != nullptr) {
            current->AssignUniqueName(current->InheritItem()->getText());
        }
        for (TComp* linked : m_nodes.LinkedComps(*current)) {
            pending.push_back(linked);
        }
    }
}

ICpuBean* TProject::CpuModelOf(TComp& cpu) const {
    return dynamic_cast<ICpuBean*>(&cpu);
}

ICpuBean* TProject::TargetCpu() const {
    return m_targetCpu.Model();
}

std::string TProject::TargetCpuType() const {
    return m_targetCpu.Bean() != nullptr ? m_targetCpu.Bean()->GetTypeName() : std::string();
}

void TProject::NodeRenamed(TPrjNode* node, std::string_view oldName, std::string_view newName) {
    // A closing project drops every bean: one that goes (renamed to "") needs no check of the
    // others of its name, which for many beans of one name would check all at each one.
    // A read renames every bean it makes, twice: a walk over all beans at each rename would
    // make the read quadratic, so the record's registry answers first whether any could match,
    // and then whether any but the beans the read asked for already could.
    auto* const renamed = dynamic_cast<TComp*>(node);
    const bool renamedKnown = m_renameChecks != nullptr && renamed != nullptr &&
                              m_renameChecks->known.count(renamed->AsBean()) != 0;
    if (renamedKnown) {
        if (--m_renameChecks->knownByName[std::string(oldName)] <= 0) {
            m_renameChecks->knownByName.erase(std::string(oldName));
        }
        ++m_renameChecks->knownByName[std::string(newName)];
    }
    if (!m_closing && (node == nullptr || node->IsEnabled()) &&
        OtherBeanMayCarry(*m_status, node, oldName, newName) &&
        !(m_renameChecks != nullptr && node != nullptr &&
          OnlyKnownBeansCarry(*m_status, m_renameChecks->knownByName, oldName, newName,
                              renamed != nullptr && !renamedKnown))) {
        // The read checks a bean of either name when it ends, each once.
        const auto askCheck = [this](TBean* bean, const std::string& name) {
            if (m_renameChecks->known.insert(bean).second) {
                m_renameChecks->order.push_back(bean);
                ++m_renameChecks->knownByName[name];
            }
        };
        if (TBean* const sole =
                SoleUnknownCarrier(node, oldName, newName, renamed != nullptr && !renamedKnown)) {
            askCheck(sole, sole->GetName());
        } else {
            for (int kind : {4, 2}) {
                const auto& list = NodeList(kind);
                for (auto it = list.rbegin(); it != list.rend(); ++it) {
                    TComp* const comp = (*it)->AsComp();
                    TBean* const bean = comp != nullptr ? comp->AsBean() : nullptr;
                    // A bean a read's rename asked for already is passed first: copies of one
                    // bean all carry one name, and each copy's rename reaches all the others.
                    if (bean == nullptr || bean == node ||
                        (m_renameChecks != nullptr && m_renameChecks->known.count(bean) != 0)) {
                        continue;
                    }
                    const std::string name = (*it)->GetName();
                    if (name != oldName && name != newName) {
                        continue;
                    }
                    if (m_renameChecks == nullptr) {
                        bean->Check();
                    } else {
                        askCheck(bean, name);
                    }
                }
            }
        }
    }
    if (!m_closing && (node == nullptr || node->IsEnabled())) {
        const auto& modules = NodeList(11);
        for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
            auto* module = dynamic_cast<TProgram*>(it->get());
            const std::string name = (*it)->GetName();
            if (module != nullptr && module != node && (name == oldName || name == newName)) {
                (void)module->UpdateState();
            }
        }
    }
    if (const TBean* const bean = renamed != nullptr ? renamed->AsBean() : nullptr;
        m_renameChecks != nullptr && bean != nullptr) {
        auto& last = m_renameChecks->lastRenamed;
        if (last[0] != bean) {
            last = {bean, last[0]};
        }
    }
    RenameLinks(node, oldName, newName);
}

TBean* TProject::SoleUnknownCarrier(const TPrjNode* node, std::string_view oldName,
                                    std::string_view newName, bool ownEntry) const {
    if (m_renameChecks == nullptr || node == nullptr) {
        return nullptr;
    }
    const auto& renamed = m_renameChecks->lastRenamed;
    const TBean* const last = renamed[0] != node ? renamed[0] : renamed[1];
    if (last == nullptr || last == node || m_renameChecks->known.count(last) != 0) {
        return nullptr;
    }
    // Every component carrying a name has its entry in the registry: when the entries of both
    // names are the known beans', the renamed one's own and one more, the walk can find one
    // bean at most, and finds the last renamed one when it is listed and carries either name.
    const auto unknownEntries = [this](std::string_view name) {
        const auto it = m_renameChecks->knownByName.find(std::string(name));
        return EntriesOfName(m_status->SymbolNamesCS, name) -
               (it != m_renameChecks->knownByName.end() ? it->second : 0);
    };
    const int own = ownEntry && !newName.empty() ? 1 : 0;
    if (unknownEntries(oldName) + unknownEntries(newName) - own > 1) {
        return nullptr;
    }
    for (const int kind : {4, 2}) {
        const auto& list = NodeList(kind);
        // Only the list's pointers are compared: the bean is asked for its name once found.
        const auto listed = std::find_if(list.begin(), list.end(),
                                         [last](const auto& entry) { return entry.get() == last; });
        if (listed != list.end()) {
            TComp* const comp = (*listed)->AsComp();
            TBean* const bean = comp != nullptr ? comp->AsBean() : nullptr;
            const std::string name = (*listed)->GetName();
            return bean != nullptr && (name == oldName || name == newName) ? bean : nullptr;
        }
    }
    return nullptr;
}

void TProject::ReloadBeanDescriptions() {
    for (TComp* comp : BeanWalk(false)) {
        if (auto* bean = dynamic_cast<TBean*>(comp)) {
            bean->ReloadDeclarations();
        }
    }
    if (auto* cpu = dynamic_cast<TBean*>(m_targetCpu.Bean())) {
        cpu->ReloadDeclarations();
    }
}

void TProject::RenameLinks(TPrjNode* node, std::string_view oldName, std::string_view newName) {
    // Link items name their shared bean: without following the new name they would lose it, or
    // find another bean that takes the old one.
    auto* const comp = dynamic_cast<TComp*>(node);
    const auto& cpus = NodeList(2);
    for (auto it = cpus.rbegin(); it != cpus.rend(); ++it) {
        if (auto* cpu = dynamic_cast<TBean*>(it->get())) {
            cpu->RenameLinkedBean(comp, oldName, newName);
        }
    }
    if (auto* owner = dynamic_cast<IErrorOwner*>(node)) {
        m_status->ErrorReport().RenameGroup(owner, oldName, newName);
    }
    if (m_droppingAllBeans && newName.empty()) {
        // A leaving bean follows no link, and the others of its name go as well.
        return;
    }
    if (!RenameMayReachOthers(*m_status, comp, m_linkItems.empty(), oldName, newName)) {
        // The walk would reach the renamed bean alone, when it is an active bean of the list.
        auto* const bean = dynamic_cast<TBean*>(comp);
        const auto& beans = NodeList(4);
        if (bean != nullptr && bean->IsActive() &&
            std::any_of(beans.begin(), beans.end(),
                        [bean](const auto& listed) { return listed.get() == bean; })) {
            bean->RenameLinkedBean(comp, oldName, newName);
        }
        return;
    }
    // While a read runs, links stay as read; a rename that reaches other beans only to mark
    // their symbols stale marks them once when the read ends (CheckRenamedBeans), before the
    // beans its renames asked for are checked again.
    const bool markLater = m_renameChecks != nullptr && comp != nullptr &&
                           (m_status->LoadingBeans || m_linkItems.empty());
    if (markLater) {
        for (const std::string_view name : {oldName, newName}) {
            if (!name.empty()) {
                m_renameChecks->staleNames.insert(LowerCase(name));
            }
        }
        // The renamed bean's own symbols name it: they go stale now.
        if (auto* const bean = dynamic_cast<TBean*>(comp)) {
            bean->InvalidateSymbols(false);
        }
        return;
    }
    for (TComp* walked : BeanWalk(true)) {
        if (auto* bean = dynamic_cast<TBean*>(walked)) {
            bean->RenameLinkedBean(comp, oldName, newName);
        }
    }
}

bool TProject::IsUserModuleName(std::string_view name) const {
    return FindNodeByName(name, NodeListMask(11), 1) != nullptr;
}

// --- what the environment answers -------------------------------------------------------------

TIdentifierCheck TProject::CheckIdentifier(std::string_view name, int kind,
                                           std::string& text) const {
    switch (ProjectEnvironment().CheckIdentifier(kind, name, text, *m_status)) {
    case 0:
        return TIdentifierCheck::Ok;
    case 1:
        return TIdentifierCheck::Warning;
    default:
        return TIdentifierCheck::Error;
    }
}

bool TProject::AssignBeanNameToPrph() const {
    return ProjectEnvironment().AssignBeanNameToPrph();
}

bool TProject::AutoConnectBean() const {
    return ProjectEnvironment().AutoConnectBean();
}

bool TProject::EventFromSharedBeansEnabled() const {
    return ProjectEnvironment().EventFromSharedBeansEnabled();
}

std::optional<TCatalogueTemplate> TProject::FindCatalogueTemplate(std::string_view name) const {
    return ProjectEnvironment().FindCatalogueTemplate(name);
}

std::optional<TCatalogueBean> TProject::FindCatalogueBean(std::string_view type) const {
    return ProjectEnvironment().FindCatalogueBean(type);
}

namespace {

// Adds the listed items of the list, and of the groups whose own symbol is not listed, in order.
void AddListedItems(const TInspList& list, const std::vector<std::string>& symbols, int level,
                    std::vector<TInspItem*>& rows, std::vector<int>& depths, int depth,
                    bool mirrored, unsigned flags, std::vector<TInspList*>& shownLists) {
    for (int i = 0; i < list.GetCount(); ++i) {
        TInspItem* item = list.GetItem(i);
        const bool listed =
            item->getIsVisibleInOtherBeans() &&
            std::find(symbols.begin(), symbols.end(), item->symbol()) != symbols.end();
        if (listed) {
            if (item->isVisibleForDisplay(level, flags)) {
                item->addItemsForDisplay(level, rows, depths, depth, mirrored, flags);
                shownLists.push_back(item->list());
            }
            continue; // a listed group is not searched again: its rows bring its children
        }
        if (const auto* group = dynamic_cast<const TGrupPrev*>(item)) {
            AddListedItems(group->children(), symbols, level, rows, depths, depth, mirrored, flags,
                           shownLists);
        }
    }
}

} // namespace

void TProject::AddImportedCpuItems(const std::vector<std::string>& symbols, int level,
                                   std::vector<TInspItem*>& rows, std::vector<int>& depths,
                                   int depth, bool mirrored, unsigned flags, IInspectorBox* box) {
    const IItemBean* cpu = m_targetCpu.Bean() != nullptr ? ItemBeanOf(m_targetCpu.Bean()) : nullptr;
    const TInspList* properties = cpu != nullptr ? cpu->PropertyList() : nullptr;
    if (properties == nullptr || symbols.empty()) {
        return;
    }
    std::vector<TInspList*> shownLists;
    AddListedItems(*properties, symbols, level, rows, depths, depth, mirrored, flags, shownLists);
    if (box == nullptr) {
        return;
    }
    // Edits of the imported rows reach the box that shows them.
    for (TInspList* list : shownLists) {
        if (list != nullptr && list->InspectorBox() != box) {
            list->SetInspectorBox(box);
        }
    }
}

TComp* TProject::OneInstanceBean(std::string_view key) const {
    const auto found = std::find_if(m_oneInstanceBeans.begin(), m_oneInstanceBeans.end(),
                                    [&](const auto& entry) { return entry.first == key; });
    return found == m_oneInstanceBeans.end() ? nullptr : found->second;
}

bool TProject::OneInstanceHeld(std::string_view key) const {
    return std::any_of(m_oneInstanceBeans.begin(), m_oneInstanceBeans.end(),
                       [&](const auto& entry) { return SameText(entry.first, key); });
}

std::vector<TComp*> TProject::ProjectBeans() const {
    std::vector<TComp*> beans;
    for (const auto& node : NodeList(4)) {
        if (auto* comp = dynamic_cast<TComp*>(node.get())) {
            beans.push_back(comp);
        }
    }
    return beans;
}

void TProject::RegisterLinkItem(TInspItem& item) {
    if (std::find(m_linkItems.begin(), m_linkItems.end(), &item) == m_linkItems.end()) {
        m_linkItems.push_back(&item);
    }
}

void TProject::UnregisterLinkItem(TInspItem& item) {
    std::erase(m_linkItems, &item);
}

void TProject::RecheckLinkItems() {
    for (auto it = m_linkItems.rbegin(); it != m_linkItems.rend(); ++it) {
        (*it)->checkIt_Ex();
    }
}

// --- idle step, clearing and closing ------------------------------------------------------------

void TProject::RequestGeneration(bool force) {
    m_forceGeneration = force;
    m_generationRequested = true;
}

THResult TProject::GenerateRequest(std::int32_t forceGen) {
    // A project that is not the current one, or is frozen, cannot generate now: the client hears
    // so, and the request is recorded all the same, so that the idle step answers the sinks. That
    // step never generates a frozen project.
    THResult result =
        !m_generationRequested && CurrentStatus() == m_status && !m_status->Frozen ? S_OK : E_FAIL;
    RequestGeneration((static_cast<std::uint32_t>(forceGen) & 0xFFFFU) != 0);
    try {
        Shell().PostCommand(TShellCommand::RunIdleStep);
    } catch (const std::exception&) {
        result = E_FAIL;
    }
    return result;
}

void TProject::ProcessPendingRequests() {
    RefreshCpuIfRequested();
    CheckIfRequested();
    if (m_snapshotRequested) {
        TakeUndoSnapshot();
    }
    if (m_generationRequested) {
        m_generationRequested = false;
        if ((m_needsGeneration || m_lastGenerationFailed || m_forceGeneration) &&
            !m_status->Frozen) {
            // A program asked for this generation, not the user at the screen: its questions
            // are declined as in a batch run, so none waits there for an answer.
            THeadlessResponder unattended;
            const TMessageResponderScope questions(unattended);
            const TFlagScope requested(m_servingRequest, true);
            StartGeneration();
        } else {
            NotifyGenerated(S_OK);
        }
    }
    // The bean settings table, when shown, catches up with the changes recorded since.
    BeansTableWindow().BuildTable();
}

void TProject::RefreshCpuIfRequested() {
    const TKS_Sts& sts = *m_status;
    // While the project or a bean is read or a change script runs, the users are still being
    // entered: the request waits for a later step and then runs once for all of them.
    if (!m_cpuRefreshRequested || m_file.Loading() || sts.LoadingBeans || sts.Rebuilding ||
        sts.RunningChangeScript != 0) {
        return;
    }
    m_cpuRefreshRequested = false;
    if (ICpuBean* const cpu = TargetCpu()) {
        cpu->RecheckPriorityUsers();
        RecheckMarkedBeans(false);
    }
    RefreshAfterChange(false);
}

void TProject::StartGeneration() {
    if (GenerationDriver().prepareGeneration(*this)) {
        GenerationDriver().generateCode(*this);
    } else {
        // The client that asked waits for an answer: a generation refused before it started
        // is one that failed.
        NotifyGenerated(E_FAIL);
    }
}

void TProject::FreeList(int kind, bool fromLast) {
    auto& list = m_nodes.MutableList(kind);
    while (!list.empty()) {
        std::unique_ptr<TPrjNode> node;
        if (fromLast) {
            node = std::move(list.back());
            list.pop_back();
        } else {
            node = std::move(list.front());
            list.erase(list.begin());
        }
        if (auto* comp = dynamic_cast<TComp*>(node.get())) {
            RemoveDependencies(*comp, true);
        }
    }
}

bool TProject::Clear(bool keepBeans) {
    ++m_clears;
    m_recheckStamp.text.reset();
    m_beansStamp.valid = false;
    TKS_Sts& sts = *m_status;
    const bool rebuilding = sts.Rebuilding;
    const bool clearing = sts.ClearingProject;
    sts.ReallocGuard = true;
    sts.Rebuilding = true;
    sts.ClearingProject = true;
    struct TRestore {
        TKS_Sts& sts;
        bool rebuilding;
        bool clearing;
        ~TRestore() {
            sts.Rebuilding = rebuilding;
            sts.ClearingProject = clearing;
            sts.ReallocGuard = false;
        }
    } restore{sts, rebuilding, clearing};
    auto& modules = m_nodes.MutableList(11);
    for (auto i = modules.size(); i-- > 0;) {
        if (dynamic_cast<TMainProgram*>(modules[i].get()) == nullptr) {
            modules.erase(modules.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (int kind : {12, 13}) {
        while (!NodeList(kind).empty()) {
            (void)DeleteItem(NodeList(kind).front().get());
        }
    }
    FreeList(15, true);
    m_configurations.SetActive(nullptr);
    FreeList(1, true);
    FreeList(0, true);
    if (!keepBeans && (GetCpuCount() > 0 || GetBeanCount() > 0)) {
        // Every bean goes: none checks its names again for each one that leaves before it.
        TNameRecheckDeferral names(m_status);
        {
            // One level of suspension, ended by one EnableDisplay(true): the report counts
            // levels.
            struct TQuiet {
                IErrorReport& errors;
                explicit TQuiet(IErrorReport& e) : errors(e) { errors.EnableDisplay(false); }
                ~TQuiet() { errors.EnableDisplay(true); }
                TQuiet(const TQuiet&) = delete;
                TQuiet& operator=(const TQuiet&) = delete;
            } quiet(sts.ErrorReport());
            // The CPU beans go: neither a pending nor a temporary CPU may outlive them.
            m_targetCpu.DropStandIns();
            SetTargetCpu(nullptr);
        }
        {
            const bean_detail::TFlagGuard dropping(m_droppingAllBeans, true);
            FreeList(4, false);
            FreeList(2, false);
        }
        m_generatedCpu = nullptr;
        ClearStatusNameLists(&sts);
        m_oneInstanceBeans.clear();
        names.Flush();
    }
    (void)sts.ErrorReport().DeleteMessages(0x2801, {});
    return true;
}

bool TProject::Close(bool notify) {
    m_closing = true;
    const bool cleared = Clear(false);
    if (cleared) {
        ProjectEnvironment().ClearGenerationData(*m_status);
        m_status->GenerationInfo = TGenerationInfo{};
        m_status->NodeIdCounter = 1;
        const int at = m_status->SymbolNames.IndexOf(GetName());
        if (!GetName().empty() && at >= 0) {
            m_status->SymbolNames.Delete(at);
        }
        m_status->ProjectName.clear();
        m_status->ProjectDir.clear();
        SetModifiedFlag(false);
        SetNeedsGeneration(true);
        m_modificationStamp = 1;
        if (notify) {
            m_clients.NotifyClosing();
        }
    }
    m_closing = false;
    return cleared;
}

} // namespace ds
