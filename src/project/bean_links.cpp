// A bean's links to the beans it inherits from and to the shared beans its link items name: the
// interface requirements it passes on, renames and withdrawn interfaces, the beans reached
// through its inheritance items, and the shared beans it still misses.

#include "project/bean.h"

#include "project/bean_internal.h"
#include "project/evnt_item.h"
#include "project/i_bean_project.h"
#include "project/inhr_item.h"
#include "project/mthd_item.h"

#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"

#include <algorithm>

namespace ds {

using namespace bean_detail;

namespace {

// Interface modes of a descendant that the owner decides.
constexpr std::uint8_t ModeOptionalByOwner = 4;
constexpr std::uint8_t ModeSameAsOwner = 6;
// The requirement of an item whose descendants decide it.
constexpr std::uint8_t RequirementByDescendants = 2;

bool IsOn(TSelection selection) {
    return selection == TSelection::Always || selection == TSelection::Yes;
}

// Locked covers both ends, so a locked item need not be on: Never is locked, yet IsOn gives false
// for it.
bool IsLocked(TSelection selection) {
    return selection == TSelection::Never || selection == TSelection::Always;
}

// The bean an inheritance item publishes its interface through, or a link item takes part in
// the interface of; nullptr for other items and items without a bean.
TComp* InterfaceBeanOf(TInspItem* item) {
    if (const auto* inhr = dynamic_cast<const TInhrItem*>(item)) {
        // Without owner modes the owner has nothing to decide, so the item counts as having no
        // interface bean and CheckInheritedInterface passes over it.
        return inhr->hasOwnerModes() ? inhr->inheritedBean() : nullptr;
    }
    if (const auto* link = dynamic_cast<const TInhrLinkItem*>(item)) {
        return link->hasOwnerModes() ? link->findLinkedBean() : nullptr;
    }
    return nullptr;
}

// Returns the first match in tree order, inactive groups included. A nullptr means "off" to
// ApplyOwnerModes in the optional mode, but is an error in the same-as-owner mode.
template <class TItem> TItem* OwnItemNamed(TInspList* list, const TItem& other, bool bySymbol) {
    for (TInspItem* item : AllItemsOf(list, true)) {
        auto* const typed = dynamic_cast<TItem*>(item);
        if (typed == nullptr) {
            continue;
        }
        if (bySymbol ? typed->symbol() == other.symbol()
                     : typed->getItemName() == other.getItemName()) {
            return typed;
        }
    }
    return nullptr;
}

// A method or event is on: the driver generates it (or calls its handler).
bool IsOnValue(const TMthdItem& method) {
    return method.getValue();
}

bool IsOnValue(const TEvntItem& event) {
    return event.value();
}

} // namespace

// Compares the source's items whose requirement is left to descendants with this bean's own items.
// In the optional mode the own selection decides outright; in the same-as-owner mode the two
// selections are first brought into line. Returns whether at least one setOptionalValue call
// reported a change.
template <class TItem>
bool TBean::ApplyOwnerModes(TComp& source, TInspList* sourceList, TInspList* ownList,
                            std::string_view kind) {
    bool changed = false;
    // The message text doubles as the switch: events are matched by symbol, methods by item name.
    // Changing the "Event: " text at the call would change the matching too.
    const bool bySymbol = kind == "Event: ";
    const std::vector<TInspItem*> items = AllItemsOf(sourceList, true);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* const theirs = dynamic_cast<TItem*>(*it);
        if (theirs == nullptr || theirs->interfaceRequirement() != RequirementByDescendants) {
            continue;
        }
        const std::uint8_t mode = theirs->getModeForBean(this);
        TItem* const own = OwnItemNamed(ownList, *theirs, bySymbol);
        if (mode == ModeOptionalByOwner) {
            // The call stands to the left of || so that it runs for each item. With changed in
            // front, the first change would stop the later calls.
            changed = theirs->setOptionalValue(this, own != nullptr && IsOn(own->getSelected())) ||
                      changed;
            continue;
        }
        if (mode != ModeSameAsOwner) {
            continue;
        }
        // The message names the missing item and the loop goes on, so the remaining items are
        // still handled.
        if (own == nullptr) {
            (void)ShowMessageBox(INTERNAL_ERROR, std::string(kind) + theirs->getItemName() +
                                                     "of bean " + source.GetBaseTypeName() +
                                                     " not found in owner bean " +
                                                     GetBaseTypeName() +
                                                     "(but should be Same_as_owner). The bean "
                                                     "will not work correctly.");
            continue;
        }
        // What is off in the source cannot be offered here, so the own item is set to Never and
        // nothing is passed back to the source.
        if (!IsOnValue(*theirs)) {
            own->setSelected(TSelection::Never);
            continue;
        }
        const TSelection their = theirs->getSelected();
        const TSelection mine = own->getSelected();
        // Only our side is locked. A read-only definition wins and is written to the source,
        // otherwise the source's free choice replaces ours. With theirs Yes and mine Always, the
        // first case sets theirs to Always, the second sets mine to Yes.
        if (!IsLocked(their) && IsLocked(mine)) {
            if (own->getDefinedReadOnly()) {
                theirs->setSelected(mine);
            } else {
                own->setSelected(their);
            }
        } else if (IsLocked(their)) {
            // A lock in the source wins even over a different lock of ours: theirs Always and mine
            // Never sets ours to Always.
            own->setSelected(their);
        }
        // The own selection is read again because the branches above may have replaced it; mine
        // may be out of date by now.
        changed = theirs->setOptionalValue(this, IsOn(own->getSelected())) || changed;
    }
    return changed;
}

// Goes through the property items from last to first and lets ApplyOwnerModes settle the methods
// and events with each bean found. The changes are gathered so that Check runs once at the end,
// not once per item.
void TBean::CheckInheritedInterface() {
    if (m_methods == nullptr || m_events == nullptr || m_properties == nullptr ||
        m_properties->GetCount() == 0) {
        return;
    }
    bool changed = false;
    const std::vector<TInspItem*> items = AllItemsOf(m_properties.get(), true);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TComp* const source = InterfaceBeanOf(*it);
        // Items without an interface bean hand a nullptr to ItemBeanOf, which therefore has to
        // accept one.
        const IItemBean* const services = ItemBeanOf(source);
        if (services == nullptr) {
            continue;
        }
        // A disabled bean asks nothing of others: its link items withdraw their interface from the
        // shared bean, while inheritance items are just passed over.
        if (!GetEnabled()) {
            if (auto* const link = dynamic_cast<TInhrLinkItem*>(*it)) {
                link->removeInterfaceFromSharedBean(source, this);
            }
            continue;
        }
        changed = ApplyOwnerModes<TMthdItem>(*source, services->MethodList(), m_methods.get(),
                                             "Method: ") ||
                  changed;
        // Link items take part with methods only; events are settled with inherited beans alone.
        if (dynamic_cast<TInhrItem*>(*it) != nullptr) {
            changed = ApplyOwnerModes<TEvntItem>(*source, services->EventList(), m_events.get(),
                                                 "Event: ") ||
                      changed;
        }
    }
    if (changed) {
        Check(true, nullptr);
    }
}

// Gives the link items that point to the renamed component its new name. The test of this bean's
// own name comes before the early return, so its symbols go stale even while loading or when it
// has no link items.
void TBean::RenameLinkedBean(TComp* component, std::string_view oldName, std::string_view newName) {
    const std::string own = GetDeviceName();
    if (SameText(own, oldName) || SameText(own, newName)) {
        MarkSymbolsStale();
    }
    const bool loading = BeanProject().Loading();
    if (component == nullptr || oldName.empty() || newName.empty() || loading || !m_hasLinkItems) {
        return;
    }
    for (TInspItem* item : AllItemsOf(m_properties.get(), true)) {
        auto* const link = dynamic_cast<TInhrLinkItem*>(item);
        // The bean may carry its new name already, so the old text identifies the link too.
        if (link == nullptr ||
            (link->findLinkedBean() != component && !SameText(link->getText(), oldName))) {
            continue;
        }
        link->setText(newName);
        MarkSymbolsStale();
    }
}

// Withdraws what this bean's link items asked of the component. Items with owner modes always
// withdraw, those with only optional modes just when marked is set.
void TBean::RemoveSharedInterfaces(TComp* component, bool marked) {
    if (m_methods == nullptr || m_events == nullptr || m_properties == nullptr ||
        m_properties->GetCount() == 0 || !m_hasLinkItems) {
        return;
    }
    for (TInspItem* item : AllItemsOf(m_properties.get(), true)) {
        auto* const link = dynamic_cast<TInhrLinkItem*>(item);
        if (link == nullptr || link->findLinkedBean() != component) {
            continue;
        }
        if (link->hasOwnerModes() || (marked && link->hasOptionalModes())) {
            link->removeInterfaceFromSharedBean(component, this);
        }
    }
}

void TBean::ChooseMissingSharedBeans() {
    // Only items of active groups are asked, unlike the other walks here. The pointers are
    // collected beforehand, so ChooseSharedBean must not destroy items of this list.
    for (TInspItem* item : AllItemsOf(m_properties.get(), false)) {
        auto* const link = dynamic_cast<TInhrLinkItem*>(item);
        if (link != nullptr && link->findLinkedBean() == nullptr) {
            // A bean created for this link is asked for its own missing shared beans in turn.
            (void)BeanProject().ChooseSharedBean(*link, true);
        }
    }
    for (TBean* inherited : InheritedBeans()) {
        inherited->ChooseMissingSharedBeans();
    }
}

// Depth first, each bean ahead of those it inherits: if this bean inherits A and B, and A inherits
// C, the result is A, C, B. The bean itself is not in it. The inheritance must be free of cycles,
// or the recursion would not end.
std::vector<TBean*> TBean::LinkedBeans() const {
    std::vector<TBean*> beans;
    for (TBean* inherited : InheritedBeans()) {
        beans.push_back(inherited);
        const std::vector<TBean*> deeper = inherited->LinkedBeans();
        beans.insert(beans.end(), deeper.begin(), deeper.end());
    }
    return beans;
}

int TBean::CountLinkedBeans() const {
    return static_cast<int>(LinkedBeans().size());
}

// Counts from 0 in the order of LinkedBeans; a negative or too large n gives nullptr. The list is
// built anew at each call.
TBean* TBean::GetLinkedBean(int n) const {
    const std::vector<TBean*> beans = LinkedBeans();
    return n >= 0 && n < static_cast<int>(beans.size()) ? beans[static_cast<std::size_t>(n)]
                                                        : nullptr;
}

// Starts with nullptr and continues with the previous result. A nullptr comes back after the last
// bean and also for a component that is not in the list.
TComp* TBean::NextLinkedComp(const TComp* component) const {
    const std::vector<TBean*> beans = LinkedBeans();
    if (component == nullptr) {
        return beans.empty() ? nullptr : beans.front();
    }
    const auto it = std::find(beans.begin(), beans.end(), component);
    return it == beans.end() || it + 1 == beans.end() ? nullptr : *(it + 1);
}

// What TComp finds comes first; then the inherited beans are searched recursively, from the last
// inheritance item to the first.
TPrjNode* TBean::FindById(std::int32_t id) {
    if (TPrjNode* const self = TComp::FindById(id)) {
        return self;
    }
    for (auto it = m_inheritItems.rbegin(); it != m_inheritItems.rend(); ++it) {
        const auto* const inhr = dynamic_cast<const TInhrItem*>(*it);
        auto* const inherited =
            inhr != nullptr ? dynamic_cast<TBean*>(inhr->inheritedBean()) : nullptr;
        if (inherited == nullptr) {
            continue;
        }
        if (TPrjNode* const found = inherited->FindById(id)) {
            return found;
        }
    }
    return nullptr;
}

// The recursion goes down to the beans this one inherits from, not up to those that inherit it.
void TBean::InvalidateSymbols(bool recursive) {
    MarkSymbolsStale();
    if (!recursive) {
        return;
    }
    for (TBean* inherited : InheritedBeans()) {
        inherited->InvalidateSymbols(true);
    }
}

} // namespace ds
