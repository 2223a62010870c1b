/*
 * Answers questions about the pins and devices of a project's target CPU and renames such a
 * device. A query looks up the owner in the CPU model, casts it to a component or bean, and climbs
 * from an inherited one to the bean that owns its inheritance item until it meets one that is not
 * inherited. Results are filled in place and count only when the call returns true. Renaming
 * repeats a dialog until a name is accepted, and only then changes the CPU model, followed by the
 * beans, the tree and the project's changed state.
 */
#include "project/pin_hints.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/cpu_other_connections.h"
#include "project/i_cpu_bean.h"
#include "project/i_cpu_views.h"
#include "project/i_project_windows.h"
#include "project/project.h"

#include "items/insp_item.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"

#include <algorithm>

namespace ds {

namespace {

// Inherited beans nest only as deep as their descriptions; the limit guards a broken chain.
constexpr int MaxChainDepth = 64;
// The rename dialog comes back after each refused name; a script that keeps refusing ends.
constexpr int MaxRenameAttempts = 100;
// These are bit positions for set() and test(), not masks.
constexpr std::size_t FeatureGroup = 19;
constexpr std::size_t FeatureSingle = 1;
constexpr std::size_t FeaturePin = 82;

// The bean that owns the inheritance item of an inherited component; nullptr for another.
const TBean* OwnerOfInherited(const TComp& comp) {
    // A component without the flag ends every climb in this code, whatever its inheritance item
    // holds.
    return comp.KindFlag() ? TBean::GetItemBean(comp.InheritItem()) : nullptr;
}

TDeviceFeatures Feature(std::size_t bit) {
    TDeviceFeatures features;
    features.set(bit);
    return features;
}

// "Used by more beans: A, B; Unconnected: X, Y" for a device shared by several beans.
std::string SharedDeviceText(const ICpuBean& cpu, std::string_view device) {
    const TDeviceFeatures features = cpu.GetDeviceFeatures(device);
    // With the group bit set and the single bit clear, only members with the pin feature are asked
    // for and the text speaks of pins. Otherwise an empty feature set is passed.
    const bool pinsOnly = features.test(FeatureGroup) && !features.test(FeatureSingle);
    const std::vector<std::string> members =
        cpu.GetDeviceMembers(device, pinsOnly ? Feature(FeaturePin) : TDeviceFeatures{}, 0, {});
    std::vector<std::string> owners;
    std::vector<std::string> unconnected;
    for (const std::string& member : members) {
        int kind = 0;
        const auto* owner = dynamic_cast<const TComp*>(cpu.GetDeviceOwner(member, kind));
        // Members without an owner land here as well as those whose owner is not a component,
        // since the cast of a null pointer gives null.
        if (owner == nullptr) {
            unconnected.push_back(member);
            continue;
        }
        owners.push_back(owner->GetDeviceName());
    }
    // One component can own several members. Sorting first is needed because unique removes only
    // neighbours: "B, A, B" becomes "A, B".
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    std::string text = "Used by more beans:";
    for (const std::string& name : owners) {
        text += " " + name + ",";
    }
    text.pop_back();
    text += pinsOnly ? "; Unconnected pins:" : "; Unconnected:";
    // Leaves before the pop_back below, which expects a trailing comma.
    if (unconnected.empty()) {
        return text + " none";
    }
    for (const std::string& name : unconnected) {
        text += " " + name + ",";
    }
    text.pop_back();
    return text;
}

// An empty answer means the name is free. The first check covers the current names of the listed
// devices, the second the default names of all but the device being renamed. The caller must
// already have accepted the device's own current and default names, as the first check does not
// exclude the device itself.
std::string DuplicateNameError(const ICpuBean& cpu, std::string_view device,
                               std::string_view newName) {
    const std::vector<std::string> devices = cpu.FindDevices({}, {}, 0);
    if (std::any_of(devices.begin(), devices.end(),
                    [&](const std::string& d) { return SameText(d, newName); })) {
        return "New name is duplicated with another peripheral name";
    }
    const bool defaultTaken = std::any_of(devices.begin(), devices.end(), [&](const auto& d) {
        return !SameText(d, device) && SameText(cpu.GetDeviceDefaultName(d), newName);
    });
    return defaultTaken ? "New name is duplicated with default name of another peripheral" : "";
}

} // namespace

std::string ResourceUserText(const TPrjNode* owner) {
    const auto* comp = dynamic_cast<const TComp*>(owner);
    if (comp == nullptr) {
        return "(none)";
    }
    // Connection nodes leave before the climb, so they never show an inheritance chain.
    if (comp->IsConnection()) {
        return comp->GetTypeName();
    }
    std::string text = comp->GetDeviceName();
    const TComp* current = comp;
    // Each round puts one outer name in front, so "inner" grows to "middle - inner" and then
    // "outer - middle - inner". Reaching the depth limit keeps the names gathered so far.
    for (int depth = 0; depth < MaxChainDepth; ++depth) {
        const TBean* outer = OwnerOfInherited(*current);
        if (outer == nullptr) {
            break;
        }
        text = outer->GetDeviceName() + " - " + text;
        current = outer;
    }
    return text;
}

// Fails only without a target CPU, and then leaves info untouched. A pin without an owner still
// succeeds, with "(none)" as its users.
bool GetPinInfo(const TProject& project, int pin, TPinInfo& info) {
    const ICpuBean* cpu = project.TargetCpu();
    if (cpu == nullptr) {
        return false;
    }
    info.pinName = cpu->GetPinName(pin);
    info.defaultName = cpu->GetDeviceDefaultName(info.pinName);
    const TPrjNode* owner = cpu->GetPinSource(pin);
    info.hint = cpu->GetDeviceHint(info.pinName);
    info.users = ResourceUserText(owner);
    const auto* bean = dynamic_cast<const TBean*>(owner);
    // Climbs to the outermost bean, because the signal name is asked of that one and not of the
    // inherited bean holding the pin. An owner that is no bean skips the loop and returns below
    // with the basic hint.
    for (int depth = 0; bean != nullptr && depth < MaxChainDepth; ++depth) {
        const TBean* outer = OwnerOfInherited(*bean);
        if (outer == nullptr) {
            break;
        }
        bean = outer;
    }
    if (bean == nullptr || bean->IsConnection()) {
        return true;
    }
    if (const std::string signal = bean->GetSignalOfPin(info.pinName); !signal.empty()) {
        info.hint += "\rSignal name: " + signal + ".";
    }
    const std::vector<TPrjNode*> users = cpu->GetResourceUserBeans(info.pinName, nullptr);
    if (users.empty()) {
        return true;
    }
    info.hint += "\rPin is shared by the following bean(s): ";
    // The list is read backwards, and the first name written gets no separator: users A, B, C
    // appear as "C, B, A".
    for (auto it = users.rbegin(); it != users.rend(); ++it) {
        info.hint += (it == users.rbegin() ? "" : ", ") + (*it)->GetName();
    }
    return true;
}

bool GetResourceInfo(const TProject& project, std::string_view device, TResourceInfo& info) {
    const ICpuBean* cpu = project.TargetCpu();
    if (cpu == nullptr) {
        return false;
    }
    info.defaultName = cpu->GetDeviceDefaultName(device);
    // The lookup requires this output; nothing here depends on its value.
    int kind = 0;
    const TPrjNode* owner = cpu->GetDeviceOwner(device, kind);
    info.hint = cpu->GetDeviceHint(device);
    info.users = ResourceUserText(owner);
    return true;
}

// Works in two ways: below 1 the device named in hint.name is looked up, otherwise the pin number.
// Returns false without a target CPU or when the owner is not a component; in the latter case
// templateName has already been cleared.
bool GetPinHint(const TProject& project, int pin, TPinHint& hint) {
    const ICpuBean* cpu = project.TargetCpu();
    if (cpu == nullptr) {
        return false;
    }
    hint.templateName.clear();
    // Only the device lookup changes this; for a pin number it stays -1.
    int state = -1;
    const TPrjNode* node = nullptr;
    if (pin < 1) {
        node = cpu->GetDeviceOwner(hint.name, state);
        // The shared kind alone does not decide: the usage state replaces it, and the shared text
        // is built only if that is also DeviceSharedKind.
        if (state == DeviceSharedKind) {
            state = cpu->GetDeviceUsageState(hint.name);
        }
    } else {
        node = cpu->GetPinSource(pin);
    }
    const auto* owner = dynamic_cast<const TComp*>(node);
    if (owner == nullptr) {
        return false;
    }
    hint.isConnection = owner->KindIndex() > CompKindFirstBean;
    // A shared device has no single owner to show, so hint.name keeps the device name and the kind
    // is just "...".
    if (state == DeviceSharedKind) {
        hint.text = SharedDeviceText(*cpu, hint.name);
        hint.kind = "...";
        return true;
    }
    hint.name = owner->GetDeviceName();
    hint.kind = owner->GetTypeName();
    const auto* connection = dynamic_cast<const TCpuOtherConnections*>(owner);
    if (connection != nullptr) {
        hint.text = connection->GetConnectionText(pin, {});
        return true;
    }
    hint.text = owner->GetTypeDescription();
    // Holds the names outermost first, so each outer one is inserted at the front. A lone name
    // adds no hierarchy line; two give "Hierarchy: outer - inner."
    std::vector<std::string> chain = {owner->GetDeviceName()};
    const TComp* current = owner;
    for (int depth = 0; depth < MaxChainDepth; ++depth) {
        const TBean* outer = OwnerOfInherited(*current);
        if (outer == nullptr) {
            break;
        }
        chain.insert(chain.begin(), outer->GetDeviceName());
        current = outer;
    }
    if (chain.size() > 1) {
        std::string joined;
        for (const std::string& name : chain) {
            joined += (joined.empty() ? "" : " - ") + name;
        }
        hint.text += "\r\nHierarchy: " + joined + ".";
    }
    // After the climb current is the outermost component, so signal and template name come from
    // there. The template name is set even when no signal line is added.
    if (const auto* bean = dynamic_cast<const TBean*>(current)) {
        const std::string signal = bean->GetSignalOfPin(cpu->GetPinName(pin));
        if (!signal.empty() && !bean->IsConnection()) {
            hint.text += "\r\nSignal name: " + signal + ".";
        }
        hint.templateName = bean->TemplateName();
    }
    return true;
}

void RenamePeripheralInBeans(TProject& project, std::string_view oldName,
                             std::string_view newName) {
    // Visits the last index down to 0, and does nothing when there are no beans.
    for (int i = project.GetBeanCount(); i-- > 0;) {
        project.GetBean(i)->RenamePeripheral(oldName, newName);
    }
}

// Nothing in the project changes until the dialog loop has accepted a name. A cancelled dialog or
// too many refused names returns false without the beep.
bool RenameCpuPeripheral(TProject& project, std::string_view name) {
    ICpuBean* cpu = project.TargetCpu();
    if (cpu == nullptr || !cpu->IsDevice(name) ||
        !CpuViews().CanRenamePeripheral(cpu->GetDeviceFeatures(name).to_string(),
                                        project.Status())) {
        WarningBeep();
        return false;
    }
    // An own copy, since the old name is still needed after NameSet and the view might point into
    // text that the renaming changes.
    const std::string oldName(name);
    const std::string defaultName = cpu->GetDeviceDefaultName(name);
    // The dialog edits the hint too; what the user typed is stored with the new name.
    std::string hint = cpu->GetDeviceHint(name);
    std::string newName = oldName;
    bool inBeans = false;
    // The limit is tested before the dialog opens, so it appears at most 100 times. Name, hint and
    // the inBeans choice carry over from one attempt to the next.
    for (int attempt = 0;; ++attempt) {
        if (attempt == MaxRenameAttempts ||
            CpuViews().ExecuteNewResNameDlg(newName, defaultName, hint, inBeans) != 1) {
            return false;
        }
        // Keeping the old name or going back to the default needs no duplicate check. The steps
        // below still run, so an edited hint is stored even when the name stays.
        if (SameText(newName, oldName) || SameText(newName, defaultName)) {
            break;
        }
        const std::string error = DuplicateNameError(*cpu, oldName, newName);
        if (error.empty()) {
            break;
        }
        (void)ShowMessageBox(ERROR, error);
    }
    // The hint is stored under the new name, so the renaming has to come first.
    cpu->NameSet(oldName, newName);
    cpu->NameBuild();
    cpu->HintSet(newName, hint);
    {
        TKS_Sts& sts = project.Status();
        const bool clearing = sts.ClearingProject;
        sts.ClearingProject = true;
        // The destructor puts the former flag back even if adapting the beans throws. It restores
        // the saved value rather than false, so an outer operation that had set the flag keeps it.
        // The enclosing block ends this before the beans are renamed.
        struct TRestore {
            TKS_Sts& sts;
            bool value;
            ~TRestore() { sts.ClearingProject = value; }
        } restore{sts, clearing};
        project.AdaptBeansToTargetCpu(false);
    }
    if (inBeans) {
        RenamePeripheralInBeans(project, oldName, newName);
    }
    if (IProjectTree* tree = ProjectTreeOf(&project.Status())) {
        tree->RequestRefresh(false);
    }
    project.ProjectChanged("Rename CPU peripheral " + newName);
    return true;
}

} // namespace ds
