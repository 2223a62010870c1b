/*
 * Keeps the project's nodes in one list per kind and finds, walks and counts them. Lists 2 and 4
 * hold components, and beans may inherit further beans that stand in no list themselves, so
 * searches and walks also descend into those. The lists own their nodes through unique_ptr; the
 * pointers handed out are borrowed and end with the node. BeanWalk sets the order that NextBean,
 * GetDependentBeans and FindOperatingSystemBean follow, and the count by type has to agree with
 * its active form.
 */
#include "project/project_nodes.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/prj_node.h"
#include "project/program.h"
#include "project/steady_type_counts.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <optional>

namespace ds {

namespace {

// Kinds whose lists take nodes through AddNode.
constexpr std::array<int, 9> NodeTakingKinds = {0, 1, 2, 4, 11, 12, 13, 14, 15};

bool TakesNodes(int kind) {
    return std::find(NodeTakingKinds.begin(), NodeTakingKinds.end(), kind) != NodeTakingKinds.end();
}

} // namespace

TProjectNodes::TProjectNodes() = default;
TProjectNodes::~TProjectNodes() = default;

// An index outside the lists throws std::out_of_range; a negative kind becomes a huge unsigned
// value and throws too. NodesOfList checks first and answers with an empty vector.
const std::vector<std::unique_ptr<TPrjNode>>& TProjectNodes::NodeList(int kind) const {
    return m_nodeLists.at(static_cast<std::size_t>(kind));
}

TProjectNodes::TList& TProjectNodes::MutableList(int kind) {
    return m_nodeLists.at(static_cast<std::size_t>(kind));
}

std::vector<TPrjNode*> TProjectNodes::NodesOfList(int index) const {
    std::vector<TPrjNode*> nodes;
    if (index < 0 || index >= NodeListCount) {
        return nodes;
    }
    for (const auto& node : NodeList(index)) {
        nodes.push_back(node.get());
    }
    return nodes;
}

int TProjectNodes::ListCount(int kind) const {
    return static_cast<int>(NodeList(kind).size());
}

// Gives nullptr for a kind that takes no nodes this way, such as 3 or 5 to 10, so the caller has
// to test the result. The same test keeps the unchecked index below within the known kinds.
std::vector<std::unique_ptr<TPrjNode>>* TProjectNodes::ListOfKind(int kind) {
    if (!TakesNodes(kind)) {
        return nullptr;
    }
    return &m_nodeLists[static_cast<std::size_t>(kind)];
}

TPrjNode* TProjectNodes::FindNodeById(int kind, std::int32_t id) const {
    // An id of 0 stands for no node, so it must not match a node that has no id yet.
    if (id == 0) {
        return nullptr;
    }
    // Kinds 2 and 4 are searched together, list 2 first, whichever was asked for. FindBeanById
    // relies on this to find a CPU bean as well.
    if (kind == 2 || kind == 4) {
        TPrjNode* cpu = FindInListById(2, id);
        return cpu != nullptr ? cpu : FindInListById(4, id);
    }
    if (kind >= 11 && kind <= 14) {
        return FindInListById(kind, id);
    }
    return nullptr;
}

TComp* TProjectNodes::FindBeanById(std::int32_t id) const {
    return dynamic_cast<TComp*>(FindNodeById(4, id));
}

std::vector<TComp*> TProjectNodes::LinkedComps(const TComp& comp) const {
    std::vector<TComp*> linked;
    if (const auto* bean = dynamic_cast<const TBean*>(&comp)) {
        const std::vector<TBean*> inherited = bean->InheritedBeans();
        // InheritedBeans answers from the last item; the walk goes in item order.
        for (auto it = inherited.rbegin(); it != inherited.rend(); ++it) {
            linked.push_back(*it);
        }
    }
    return linked;
}

// Compares the linked components of comp, depth first, exactly.
static TPrjNode* FindLinked(const TComp& comp, std::string_view name, bool enabledOnly, int depth);

// Bit 0 of flags ignores case and bit 1 demands an enabled node, so 3 does both. Lists are
// searched by rising kind and from their last entry, which wins among equal names. Case is ignored
// for listed nodes only; linked beans are compared exactly.
TPrjNode* TProjectNodes::FindNodeByName(std::string_view name, std::uint32_t mask,
                                        unsigned flags) const {
    const bool ignoreCase = (flags & 1U) != 0;
    const bool enabledOnly = (flags & 2U) != 0;
    for (int kind = 0; kind < NodeListCount; ++kind) {
        if ((mask & NodeListMask(kind)) == 0) {
            continue;
        }
        const auto& list = NodeList(kind);
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            TPrjNode& node = **it;
            const std::string nodeName = node.GetName();
            const bool same = ignoreCase ? SameText(nodeName, name) : nodeName == name;
            if (same && (!enabledOnly || node.IsEnabled())) {
                return &node;
            }
            // A node that matched but is disabled is passed over together with the beans linked to
            // it. Other kinds than 2 and 4 have no linked beans to search.
            if (same || (kind != 2 && kind != 4)) {
                continue;
            }
            if (const auto* comp = dynamic_cast<const TComp*>(&node)) {
                if (TPrjNode* linked = FindLinked(*comp, name, enabledOnly, 0)) {
                    return linked;
                }
            }
        }
    }
    return nullptr;
}

// Inherited beans nest only as deep as their descriptions do; the limit guards a cycle.
constexpr int MaxLinkDepth = 64;

static TPrjNode* FindLinked(const TComp& comp, std::string_view name, bool enabledOnly, int depth) {
    if (depth >= MaxLinkDepth) {
        return nullptr;
    }
    const auto* bean = dynamic_cast<const TBean*>(&comp);
    if (bean == nullptr) {
        return nullptr;
    }
    // A linked bean's own links are searched before its next sibling, so a deep match under the
    // first comes ahead of a direct match further on.
    for (TBean* linked : bean->InheritedBeans()) {
        if (linked->GetName() == name && (!enabledOnly || linked->IsEnabled())) {
            return linked;
        }
        if (TPrjNode* deeper = FindLinked(*linked, name, enabledOnly, depth + 1)) {
            return deeper;
        }
    }
    return nullptr;
}

// Gives nullptr both for an index out of range and for a node that is not of the type T.
template <class T>
static T* ListEntry(const std::vector<std::unique_ptr<TPrjNode>>& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) {
        return nullptr;
    }
    return dynamic_cast<T*>(list[static_cast<std::size_t>(index)].get());
}

TComp* TProjectNodes::GetBean(int index) const {
    return ListEntry<TComp>(NodeList(4), index);
}
TComp* TProjectNodes::GetCpu(int index) const {
    return ListEntry<TComp>(NodeList(2), index);
}
TProgram* TProjectNodes::GetModule(int index) const {
    return ListEntry<TProgram>(NodeList(11), index);
}
TPrjNode* TProjectNodes::GetDocumentation(int index) const {
    return ListEntry<TPrjNode>(NodeList(15), index);
}
TConfiguration* TProjectNodes::GetConfiguration(int index) const {
    return ListEntry<TConfiguration>(NodeList(1), index);
}

// The walk of NextBean: every bean of the list and, depth first, the beans linked to it
// (entered only from an active component when activeOnly, cpuModes being TargetSpeedModes).
static void CollectWalk(TComp& comp, const std::array<bool, 3>* cpuModes, int depth,
                        std::vector<TComp*>& walk) {
    // An inactive component ends the descent, so active beans inherited by it are left out too.
    if (cpuModes != nullptr && !comp.IsActiveUnder(*cpuModes)) {
        return;
    }
    walk.push_back(&comp);
    // At the limit the component itself is still collected, but its inherited beans are not
    // entered.
    if (depth >= MaxLinkDepth) {
        return;
    }
    if (const TBean* const bean = comp.AsBean()) {
        const std::vector<TBean*> inherited = bean->InheritedBeans();
        for (auto it = inherited.rbegin(); it != inherited.rend(); ++it) {
            CollectWalk(**it, cpuModes, depth + 1, walk);
        }
    }
}

// The active beans of the type CollectWalk would collect, counted without the list: each bean
// read asks for its type's count. A bean that can add nothing (of another type, inheriting
// none) is not asked whether it is active.
static int CountActiveOfType(TComp& comp, std::string_view typeName,
                             const std::array<bool, 3>& cpuModes, int depth) {
    // Treats the depth limit as CollectWalk does: a component at depth 64 can count itself but not
    // what it inherits.
    const TBean* const bean = depth < MaxLinkDepth ? comp.AsBean() : nullptr;
    const bool inherits = bean != nullptr && !bean->InheritItems().empty();
    const bool ofType = comp.GetTypeName() == typeName;
    // A bean of another type that inherits something still has to be active, since otherwise
    // nothing below it counts.
    if ((!ofType && !inherits) || !comp.IsActiveUnder(cpuModes)) {
        return 0;
    }
    int count = ofType ? 1 : 0;
    if (inherits) {
        for (TBean* inherited : bean->InheritedBeans()) {
            count += CountActiveOfType(*inherited, typeName, cpuModes, depth + 1);
        }
    }
    return count;
}

std::vector<TComp*> TProjectNodes::BeanWalk(bool activeOnly) const {
    std::vector<TComp*> walk;
    // The speed modes are read once for the whole walk, so each component is judged by the same
    // ones. The walk starts from list 4; nodes of list 2 do not take part.
    const std::array<bool, 3> cpuModes = TComp::TargetSpeedModes();
    for (const auto& node : NodeList(4)) {
        if (TComp* const bean = node->AsComp()) {
            CollectWalk(*bean, activeOnly ? &cpuModes : nullptr, 0, walk);
        }
    }
    return walk;
}

// Start with a null comp and repeat until false. For a walk A, A1, B the calls give A, A1, B and
// then nullptr. The walk is rebuilt each time and comp is just looked up in it by address, so a
// component that has left the walk ends the loop.
bool TProjectNodes::NextBeanWalk(TComp*& comp, bool activeOnly) const {
    const std::vector<TComp*> walk = BeanWalk(activeOnly);
    if (comp == nullptr) {
        comp = walk.empty() ? nullptr : walk.front();
        return comp != nullptr;
    }
    const auto at = std::find(walk.begin(), walk.end(), comp);
    comp = at == walk.end() || at + 1 == walk.end() ? nullptr : *(at + 1);
    return comp != nullptr;
}

bool TProjectNodes::NextBean(TComp*& comp) const {
    return NextBeanWalk(comp, false);
}

bool TProjectNodes::NextEnabledBean(TComp*& comp) const {
    return NextBeanWalk(comp, true);
}

int TProjectNodes::CountEnabledBeansOfType(std::string_view typeName) const {
    // A count already held for the type answers at once; the lists are gone through when there is
    // none.
    if (const std::optional<int> steady = TSteadyTypeCounts::Find(*this, typeName)) {
        return *steady;
    }
    const std::array<bool, 3> cpuModes = TComp::TargetSpeedModes();
    int count = 0;
    for (const auto& node : NodeList(4)) {
        if (TComp* const bean = node->AsComp()) {
            count += CountActiveOfType(*bean, typeName, cpuModes, 0);
        }
    }
    return count;
}

TComp* TProjectNodes::FindOperatingSystemBean() const {
    // The first match in walk order wins, and enabled inherited beans are considered as well.
    for (TComp* comp : BeanWalk(false)) {
        if (comp->GetEnabled() && !comp->m_operatingSystemId.empty()) {
            return comp;
        }
    }
    return nullptr;
}

bool TProjectNodes::IsLinking(const TComp& comp) const {
    // True for a TBean even when it inherits nothing at the moment.
    return dynamic_cast<const TBean*>(&comp) != nullptr;
}

std::vector<TComp*> TProjectNodes::GetDependentBeans(const TComp& bean) const {
    std::vector<TComp*> dependent;
    for (TComp* comp : BeanWalk(false)) {
        const auto* other = dynamic_cast<const TBean*>(comp);
        // The bean itself is excluded by address. The walk includes inactive beans, so they are
        // reported as dependent too.
        if (comp != &bean && other != nullptr && other->DependsOn(bean)) {
            dependent.push_back(comp);
        }
    }
    return dependent;
}

TPrjNode* TProjectNodes::FindInListById(int kind, std::int32_t id) const {
    const auto& list = NodeList(kind);
    // Searches from the last entry, so the later of two nodes answering to the same id is found.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (TPrjNode* found = (*it)->FindById(id)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace ds
