/*
 * Remembers which beans' change scripts looked at which other beans, and runs those scripts again
 * when what they looked at changes. A script asks through TProjectTemplateHost, which in recording
 * mode stores a TChgDependency in the project. ReevaluateDependents and InspectorItemChanged later
 * collect the owners of matching records, and ReevaluateBeans drops their records and lets the
 * scripts record anew. GenerationMode 1 in the shared TKS_Sts record is the switch both sides rely
 * on. The host also answers the template language's other questions about the project, with m_null
 * or an empty answer for a component of another class.
 */
#include "project/change_dependencies.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/i_cpu_bean.h"
#include "project/i_item_attributes.h"
#include "project/project_internal.h"

#include "template/macro_processor.h"
#include "template/status_macro_owner.h"

#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"

#include "foundation/ks_sts.h"

#include <algorithm>
#include <utility>

namespace ds {

// The key may be null. Such a record is still found through its target by Matches, but no
// inspector edit finds it, because InspectorItemChanged compares keys with a non-null item.
std::unique_ptr<TChgDependency> TChgDependency::CreateForComponent(TComp& owner, TInspItem* itemKey,
                                                                   TComp& target) {
    auto record = std::unique_ptr<TChgDependency>(new TChgDependency(OnResourceOwner, owner));
    record->m_target = &target;
    record->m_itemKey = itemKey;
    return record;
}

std::unique_ptr<TChgDependency> TChgDependency::CreateForItem(TComp& owner,
                                                              std::string_view typeName) {
    auto record = std::unique_ptr<TChgDependency>(new TChgDependency(OnTypeCount, owner));
    // The type name is copied into the record, so the caller's text need not outlive the call.
    record->m_itemName = typeName;
    return record;
}

bool TChgDependency::Matches(const TComp& comp) const {
    if (m_kind == OnResourceOwner) {
        return m_target == &comp;
    }
    return comp.GetTypeName() == m_itemName;
}

bool TChgDependency::Refers(const TComp& comp) const {
    return m_owner == &comp || (m_kind == OnResourceOwner && m_target == &comp);
}

// Fields a kind does not use keep their empty or null defaults, so comparing all five works for
// both kinds.
bool TChgDependency::SameAs(const TChgDependency& other) const {
    return m_kind == other.m_kind && m_owner == other.m_owner && m_itemName == other.m_itemName &&
           m_target == other.m_target && m_itemKey == other.m_itemKey;
}

// --- the project's records ---------------------------------------------------------------------

void TProject::AddDependency(std::unique_ptr<TChgDependency> dependency) {
    if (dependency == nullptr) {
        return;
    }
    // A script that looks twice (or runs again before its records were dropped) needs one record.
    const bool known = std::any_of(m_dependencies.begin(), m_dependencies.end(),
                                   [&](const auto& record) { return record->SameAs(*dependency); });
    if (!known) {
        m_dependencies.push_back(std::move(dependency));
    }
}

// With byReference the records that point at the component as owner or as target go, which has to
// happen before the component is freed because records hold plain pointers. Without it the
// component loses its own looks, and the looks others took at it stay.
void TProject::RemoveDependencies(const TComp& comp, bool byReference) {
    // Walking from the end lets erase shift just the records already visited, so none is skipped.
    for (auto i = m_dependencies.size(); i-- > 0;) {
        const TChgDependency& record = *m_dependencies[i];
        if (byReference ? record.Refers(comp) : record.Owner() == &comp) {
            m_dependencies.erase(m_dependencies.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// Runs the change scripts of the collected beans, from the last, in the dependency-recording
// mode: each script's looks are recorded anew.
static void ReevaluateBeans(TProject& project, const std::vector<TComp*>& owners) {
    TKS_Sts& sts = project.Status();
    const int savedMode = sts.TemplateRun.GenerationMode;
    // Recording() tests for this value. In another mode the scripts would run without storing
    // their looks, and after the removal below the beans would no longer follow later changes.
    sts.TemplateRun.GenerationMode = 1;
    // The destructor puts the old mode back also when a script throws.
    struct TRestore {
        TKS_Sts& sts;
        int mode;
        ~TRestore() { sts.TemplateRun.GenerationMode = mode; }
    } restore{sts, savedMode};
    for (auto i = owners.size(); i-- > 0;) {
        auto* bean = dynamic_cast<TBean*>(owners[i]);
        if (bean == nullptr) {
            continue;
        }
        // The old looks go first, so one the script no longer takes does not linger. Records other
        // beans hold on this bean are left alone.
        project.RemoveDependencies(*bean, false);
        (void)bean->RunChangeScriptRepeated(nullptr, {});
    }
}

void TProject::ReevaluateDependents(const TComp& comp) {
    // The owners are collected before a script runs, since the scripts remove and add records in
    // the list being walked. Records owned by A, B and C, in that order, give the list C, B, A,
    // and ReevaluateBeans takes it from the end: A, B, C. An owner with two matching records runs
    // twice.
    std::vector<TComp*> owners;
    for (auto i = m_dependencies.size(); i-- > 0;) {
        if (m_dependencies[i]->Matches(comp)) {
            owners.push_back(m_dependencies[i]->Owner());
        }
    }
    // Collected from the last record; run from the last collected, so the earliest record's
    // owner runs last, as the walk over the list would have it.
    ReevaluateBeans(*this, owners);
}

void TProject::InspectorItemChanged(TComp* editedBean, TInspItem* importItem,
                                    TInspItem* changedItem) {
    // The change is announced before the early return, so an edit on which no bean depends is
    // announced too.
    Changed("Change inspector item");
    if (m_dependencies.empty() && importItem == nullptr) {
        return;
    }
    std::vector<TComp*> owners;
    for (auto i = m_dependencies.size(); i-- > 0;) {
        const TChgDependency& record = *m_dependencies[i];
        if (record.Kind() == TChgDependency::OnResourceOwner && changedItem != nullptr &&
            record.ItemKey() == changedItem) {
            owners.push_back(record.Owner());
        }
    }
    // A CPU property that beans import has no record behind it, so the whole project is searched
    // for its users. The edited bean is left out here, though it can still come in through a
    // record of its own.
    if (importItem != nullptr) {
        for (TComp* comp : BeanWalk(true)) {
            const auto* const bean = dynamic_cast<const TBean*>(comp);
            if (comp != editedBean && bean != nullptr && bean->UsesCpuProperty(*importItem)) {
                owners.push_back(comp);
            }
        }
    }
    ReevaluateBeans(*this, owners);
}

// --- the template language's view of the project -------------------------------------------------

void* TShellLibraryWindow::ParentHandle() {
    return Shell().MainWindowHandle();
}

void TShellLibraryWindow::BeginBusy(std::string_view windowText, std::function<bool()> focus) {
    Shell().BeginBusy(windowText);
    Shell().SetBusyFocus(std::move(focus));
}

void TShellLibraryWindow::EndBusy() {
    // The callback is cleared before the busy state ends, so the shell does not keep a function of
    // a finished run.
    Shell().SetBusyFocus({});
    Shell().EndBusy();
}

TProjectTemplateHost::~TProjectTemplateHost() = default;

std::string TProjectTemplateHost::CodeDir() const {
    return m_project.Status().EventsDirAbs;
}

void TProjectTemplateHost::Beep() {
    WarningBeep();
}

namespace {
// Not owned: whoever registers the object keeps it alive until it registers another or null. While
// it is null, the host's attribute calls go to m_null.
IItemAttributes* s_itemAttributes = nullptr;
} // namespace

IItemAttributes::~IItemAttributes() = default;

IItemAttributes* ItemAttributes() noexcept {
    return s_itemAttributes;
}

void SetItemAttributes(IItemAttributes* attributes) noexcept {
    s_itemAttributes = attributes;
}

std::optional<std::string> TProjectTemplateHost::GetItemAttribute(TMacroProcessor& mp,
                                                                  std::string_view item,
                                                                  std::string_view attribute) {
    if (s_itemAttributes == nullptr) {
        return m_null.GetItemAttribute(mp, item, attribute);
    }
    // Reading and writing share one entry point: 0 with an empty value reads, 1 with the value
    // writes.
    return s_itemAttributes->AccessItemAttribute(m_project, mp, item, attribute, 0, {});
}

void TProjectTemplateHost::SetItemAttribute(TMacroProcessor& mp, std::string_view item,
                                            std::string_view attribute, std::string_view value) {
    if (s_itemAttributes == nullptr) {
        m_null.SetItemAttribute(mp, item, attribute, value);
        return;
    }
    (void)s_itemAttributes->AccessItemAttribute(m_project, mp, item, attribute, 1, value);
}

bool TProjectTemplateHost::Recording() const {
    return m_project.Status().TemplateRun.GenerationMode == 1;
}

std::string TProjectTemplateHost::ComponentName(const ITemplateComponent* component) const {
    // The cast gives null for a null component as well as for one that is not a TComp, so both
    // take the fallback. The methods below rely on the same.
    const auto* comp = dynamic_cast<const TComp*>(component);
    return comp != nullptr ? comp->GetDeviceName() : m_null.ComponentName(component);
}

std::string TProjectTemplateHost::ModuleFileName(const ITemplateComponent* component,
                                                 int kind) const {
    const auto* comp = dynamic_cast<const TComp*>(component);
    return comp != nullptr ? comp->GetModuleFileName(kind, true, false)
                           : m_null.ModuleFileName(component, kind);
}

std::vector<std::string>
TProjectTemplateHost::ComponentMethodNames(const ITemplateComponent* component) const {
    const auto* bean = dynamic_cast<const TBean*>(component);
    if (bean == nullptr) {
        return m_null.ComponentMethodNames(component);
    }
    std::vector<std::string> names;
    for (int i = 0; i < bean->GetMethodCount(); ++i) {
        names.push_back(bean->GetMethodName(i));
    }
    return names;
}

bool TProjectTemplateHost::KeepsModule(const ITemplateComponent* component) const {
    const auto* comp = dynamic_cast<const TComp*>(component);
    return comp != nullptr && comp->GetGenCodeMode() == TGenCodeMode::DontWrite;
}

std::string TProjectTemplateHost::ComponentTypeName(const ITemplateComponent* component) const {
    const auto* comp = dynamic_cast<const TComp*>(component);
    return comp != nullptr ? comp->GetTypeName() : m_null.ComponentTypeName(component);
}

void TProjectTemplateHost::CreateConfiguration(std::string_view name) {
    auto configuration = std::make_unique<TConfiguration>(&m_project.Status());
    configuration->SetName(name);
    // The project takes ownership of the configuration here.
    m_project.AddNode(std::move(configuration));
}

namespace {

// The added bean's own scripts and the re-check after it run on the record's processor. When a
// template running there asks for the bean, they get a processor of their own on the same global
// tables for that time: on the running one they would reset the run that asked, which then came
// back to the same line for ever.
class TAddingProcessor final {
public:
    // Without a processor, without a run in progress or without a macro owner nothing is
    // exchanged; m_running then stays null, which tells the destructor to do nothing.
    explicit TAddingProcessor(TKS_Sts& sts) : m_sts(sts) {
        if (sts.MacroProcessor == nullptr || !sts.MacroProcessor->Running() ||
            sts.MacroOwner == nullptr) {
            return;
        }
        // The running processor is kept alive here while the record holds the new one, so the run
        // that asked can go on afterwards.
        m_running = std::move(sts.MacroProcessor);
        sts.MacroProcessor = TStsOwned<TMacroProcessor>(
            std::make_unique<TMacroProcessor>(*sts.MacroOwner).release());
        m_running->LendGlobalTables(*sts.MacroProcessor);
    }
    ~TAddingProcessor() {
        if (m_running == nullptr) {
            return;
        }
        // The tables have to come back before the assignment, which replaces the processor they
        // were lent to.
        m_running->ReclaimGlobalTables(*m_sts.MacroProcessor);
        m_sts.MacroProcessor = std::move(m_running);
    }
    TAddingProcessor(const TAddingProcessor&) = delete;
    TAddingProcessor& operator=(const TAddingProcessor&) = delete;

private:
    TKS_Sts& m_sts;
    TStsOwned<TMacroProcessor> m_running;
};

} // namespace

ITemplateComponent* TProjectTemplateHost::AddBean(std::string_view type) {
    // The guard lives until the return, so choosing the target CPU below also runs on the separate
    // processor.
    const TAddingProcessor processor(m_project.Status());
    TComp* added = m_project.AddBean(type, "", false, false, false);
    if (added != nullptr && added->IsCpuBean() && m_project.TargetCpuBean() != added) {
        m_project.SelectTargetCpu(added);
    }
    return added;
}

std::vector<std::string>* TProjectTemplateHost::EventOutput(ITemplateComponent* component,
                                                            std::string_view event, int kind) {
    const auto* bean = dynamic_cast<const TBean*>(component);
    return bean != nullptr ? bean->GetEventImplementation(event, kind) : nullptr;
}

int TProjectTemplateHost::DeviceTypeCount(ITemplateComponent* current) {
    auto* comp = dynamic_cast<TComp*>(current);
    if (comp == nullptr) {
        return 0;
    }
    const std::string type = comp->GetTypeName();
    // The look is recorded even when the count turns out to be zero, so the script runs again when
    // a first bean of the type is enabled.
    if (Recording()) {
        m_project.AddDependency(TChgDependency::CreateForItem(*comp, type));
    }
    return m_project.CountEnabledBeansOfType(type);
}

void TProjectTemplateHost::RecordChangeDependency(ITemplateComponent* current,
                                                  std::string_view beanName,
                                                  std::string_view device) {
    auto* comp = dynamic_cast<TComp*>(current);
    auto* target = dynamic_cast<TComp*>(
        m_project.FindNodeByName(beanName, NodeListMask(2) | NodeListMask(4), 0));
    if (comp == nullptr || target == nullptr || !Recording()) {
        return;
    }
    // Editing the item that holds the device re-evaluates the looking bean. The bean may hold
    // the device through another of its closure (a pin through its port); an item not holding
    // it yet is the one whose edit may hand the device over.
    TInspItem* key = nullptr;
    if (auto* const bean = dynamic_cast<TBean*>(target); bean != nullptr && !device.empty()) {
        // The searches go from narrow to wide: an item holding the device itself, then one holding
        // a member of its closure, which needs a target CPU, and last an item that does not hold
        // it yet. The first hit wins.
        key = bean->FindPrphItem({std::string(device)}, true, false);
        if (key == nullptr && m_project.TargetCpu() != nullptr) {
            key = bean->FindPrphItem(m_project.TargetCpu()->GetDeviceClosure(device), true, false);
        }
        if (key == nullptr) {
            key = bean->FindPrphItem({std::string(device)}, false, false);
        }
    }
    // Without a device, or when no search found an item, the key is null and the record depends on
    // the target bean alone.
    m_project.AddDependency(TChgDependency::CreateForComponent(*comp, key, *target));
}

} // namespace ds
