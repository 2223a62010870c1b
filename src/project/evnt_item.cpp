/*
 * Implements events of beans, the names of their handlers and the switch for initialisation code.
 * An event holds one entry per descendant bean, with mode, scope and a value telling whether the
 * descendant uses it, and may link to the same event in an ancestor bean. These entries decide
 * whether the event is forced on or off, which handler name is published, which module holds the
 * handler and where its code is copied from. Names take part in a registry shared through the
 * status record, which they must leave before they are destroyed. Walks along the bean links carry
 * marks, since the links may form a circle.
 */
#include "project/evnt_item.h"

#include "project/bean_lists.h"
#include "project/i_bean_project.h"
#include "project/i_item_bean.h"
#include "project/i_project_windows.h"
#include "project/interface_registry.h"

#include "items/i_hw_resource_item.h"
#include "items/i_item_owner.h"
#include "items/insp_list.h"
#include "items/type_spec.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"
#include "template/macro_text.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/html_text.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view BeforeNewSpeedHint =
    "This event is called when the CPU speed mode is being changed (using CPU methods) - before "
    "the change.";
constexpr std::string_view AfterNewSpeedHint =
    "This event is called when the CPU speed mode is being changed (using CPU methods) - after "
    "the change.";

// What is known about one identifier type: the word used in files, the start of its messages and
// the kind passed to CheckIdentifier.
struct TIdentTypeInfo {
    std::string_view fileText;
    std::string_view description;
    int checkKind;
};

// The order must match TIdentType, because InfoOf uses the enum as an index and loadItem turns an
// index back into the enum. The first column is compared exactly, letter case included, so a
// changed spelling would no longer match files that hold the old one.
constexpr std::array<TIdentTypeInfo, 5> IdentTypes = {{
    {"EVNT", "Event name", 1},
    {"INTR", "Name of interrupt service routine", 1},
    {"USER", "User module name", 0},
    {"MODULE", "Module name", 0},
    {"IDEnTIFIER", "Value (identifier)", 1},
}};

const TIdentTypeInfo& InfoOf(TIdentType type) {
    return IdentTypes[static_cast<std::size_t>(type)];
}

// Pads to at least six digits but does not cut larger values: 31 gives "00001F", and the eight
// digits of the largest value still fit the buffer.
std::string HexNumber(std::uint32_t value) {
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%06X", value);
    return buffer.data();
}

// Gives nullptr both when the bean has no such event and when the item found is not a TEvntItem,
// so callers test the result.
TEvntItem* EventOf(const TComp* bean, std::string_view symbol) {
    return dynamic_cast<TEvntItem*>(FindBeanEvent(bean, symbol));
}

// Replaces the identifier from by to outside strings and character literals.
std::string ReplaceIdentifier(std::string_view line, std::string_view from, std::string_view to) {
    // Whole words are compared, so replacing "Run" by "Go" turns "Run(Runs);" into "Go(Runs);".
    // The quote state starts empty for each line handed in, and words in code comments are
    // replaced like others.
    std::string out;
    char quote = 0;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (quote != 0) {
            out += c;
            // An escaped character is copied together with its backslash, so that \" does not end
            // the literal. A backslash at the very end of the line is copied alone.
            if (c == '\\' && i + 1 < line.size()) {
                out += line[i + 1];
                i += 2;
                continue;
            }
            if (c == quote) {
                quote = 0;
            }
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            out += c;
            ++i;
            continue;
        }
        if (IsIdentifierChar(c)) {
            std::size_t end = i;
            while (end < line.size() && IsIdentifierChar(line[end])) {
                ++end;
            }
            const std::string_view word = line.substr(i, end - i);
            out += word == from ? to : word;
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

// --- TEvntItem -------------------------------------------------------------------------------

TEvntItem::TEvntItem(TInspList* owner) : TBoolGrupItem(owner) {
    // The qualified call fixes which init runs: during construction, overrides of a derived class
    // are not reachable yet, so such a class has to run its own init.
    TEvntItem::init();
}

TEvntItem::~TEvntItem() = default;

std::string_view TEvntItem::className() const {
    return "TEvntItem";
}

void TEvntItem::init() {
    TBoolGrupItem::init();
    // If the type is not registered, the item keeps the type specification it got from the base
    // class.
    if (TTypeSpec* spec = FindTypeSpec("typeMethod"); spec != nullptr) {
        TBoolGrupItem::setTypeSpec(spec);
    }
    clearImplementation();
}

void TEvntItem::assign(const TInspItem& source) {
    TBoolGrupItem::assign(source);
    // The scope is the one member copied here. Descendant entries and the ancestor link describe
    // this item's place among the beans, so they are left alone.
    if (const auto* other = dynamic_cast<const TEvntItem*>(&source); other != nullptr) {
        m_eventScope = other->m_eventScope;
    }
}

// The selection is not stored as such; it is derived from the value and the read-only flag, so
// changing either one changes the answer.
TSelection TEvntItem::getSelected() const {
    return SelectionOf(value(), hasFlag(TItemFlag::ReadOnly));
}

// Records the choice as the user's own before applying it. Code that forces a selection for the
// interface calls applySelection instead, which leaves m_lastUserSel intact.
void TEvntItem::setSelected(TSelection selection) {
    m_lastUserSel = selection;
    applySelection(selection);
}

void TEvntItem::applySelection(TSelection selection) {
    // setValue makes the children active or inactive.
    ApplySelectionTo(*this, selection, value(), m_lastSelection);
}

// Combines the modes of the descendant entries with the requirement set on this item. The result
// is worked out anew at each call, so it follows changes to the entries at once.
int TEvntItem::isEventRequiredByInterface() const {
    const TComp* const own = BeanOfItem(*this);
    return RequirementOf(m_descendants, m_interfaceRequirement, own != nullptr && own->KindFlag(),
                         "unknown event mode");
}

bool TEvntItem::applyEventRequiredByInterface() {
    // An item read-only by its definition is not exempt here: its selection refuses.
    return ApplyRequirement(*this, isEventRequiredByInterface(), value(), false);
}

void TEvntItem::setInterfaceRequirement(std::uint8_t requirement) {
    if (requirement == m_interfaceRequirement) {
        return;
    }
    m_interfaceRequirement = requirement;
    const int result = isEventRequiredByInterface();
    if (result == TRequirement::Required) {
        // A lock in the opposite direction is not overridden. The item is checked instead, so that
        // the conflict between interface and definition can be reported.
        if (getSelected() == TSelection::Never) {
            checkIt_Ex();
        } else {
            applySelection(TSelection::Always);
        }
    } else if (result == TRequirement::Excluded) {
        if (getSelected() == TSelection::Always) {
            checkIt_Ex();
        } else {
            applySelection(TSelection::Never);
        }
    } else if (result == TRequirement::SharedSameAsOwner && !value()) {
        // Here the event has to follow its owner, and while it is off the item is checked without
        // touching its selection.
        checkIt_Ex();
    }
}

// Lifts a lock that no longer has a reason. It acts on a read-only item that no descendant
// publishes, where entries of mode 6 do not count. A requirement that still holds is applied
// again; otherwise the remembered value returns as Yes or No, unless the definition itself made
// the item read-only.
void TEvntItem::enableEvent() {
    if (!hasFlag(TItemFlag::ReadOnly) || getPublishedInDescendantCount(true) > 0) {
        return;
    }
    const int requirement = isEventRequiredByInterface();
    const TSelection remembered = m_lastSelection ? TSelection::Yes : TSelection::No;
    if (requirement == TRequirement::Required || requirement == TRequirement::Excluded) {
        applySelection(requirement == TRequirement::Required ? TSelection::Always
                                                             : TSelection::Never);
        if (!getDefinedReadOnly()) {
            // The lock stays in force, but the remembered value becomes the user's choice again,
            // ready for when the requirement goes away.
            m_lastUserSel = remembered;
        }
        return;
    }
    if (!getDefinedReadOnly()) {
        setSelected(remembered);
    }
}

bool TEvntItem::setOptionalValue(TComp* bean, bool optional) {
    // Entries of mode 6 make the selection itself follow the optional value. A locked selection,
    // Always or Never, is not moved here.
    for (const TDescendantEntry& entry : m_descendants) {
        if (entry.Mode != 6) {
            continue;
        }
        if (optional && getSelected() == TSelection::No) {
            setSelected(TSelection::Yes);
        } else if (!optional && getSelected() == TSelection::Yes) {
            setSelected(TSelection::No);
        }
    }
    const int index = FindDescendantEntry(m_descendants, bean);
    // The bean must already have an entry, made by setModeForBean or linkDescendant; an unknown
    // bean raises an exception.
    if (index < 0) {
        throw std::runtime_error("Event mode for bean is not defined");
    }
    // The requirement is taken before and after the value is stored, because the entry's value can
    // change the result. A selection is forced below when the two differ and neither is above 1.
    const int before = isEventRequiredByInterface();
    m_descendants[static_cast<std::size_t>(index)].Value = optional;
    const int after = isEventRequiredByInterface();
    if (before != after && before <= 1 && after <= 1) {
        // The user's own opposite lock wins: an event the user set to Always is not turned to
        // Never here, nor the other way round.
        if (after == TRequirement::Excluded && m_lastUserSel != TSelection::Always) {
            applySelection(TSelection::Never);
        } else if (after == TRequirement::Required && m_lastUserSel != TSelection::Never) {
            applySelection(TSelection::Always);
        }
    }
    return applyEventRequiredByInterface();
}

std::uint8_t TEvntItem::getModeForBean(const TComp* bean) const {
    return DescendantMode(m_descendants, bean);
}

// ModeUndefined removes the bean's entry, and another mode changes it or creates one. A null bean
// is ignored, and removing an entry that does not exist ends before the requirement is applied.
void TEvntItem::setModeForBean(TComp* bean, std::uint8_t mode) {
    if (bean == nullptr) {
        return;
    }
    // Ancestor links are cleaned up before the entry goes, while this item still knows the bean as
    // a descendant.
    if (mode == ModeUndefined) {
        ForgetInheritorsOf(m_ancestorLink, bean);
    }
    const int index = FindDescendantEntry(m_descendants, bean);
    if (index >= 0) {
        if (mode == ModeUndefined) {
            m_descendants.erase(m_descendants.begin() + index);
        } else {
            m_descendants[static_cast<std::size_t>(index)].Mode = mode;
        }
    } else if (mode == ModeUndefined) {
        return;
    } else {
        // The new entry is private and has its value set, so it counts in sharedCount at once.
        m_descendants.push_back({bean, mode, TMthdEvntScope::mePRIVATE, true});
    }
    applyEventRequiredByInterface();
}

// Called on the ancestor's event to tie in the event with the same symbol in a descendant bean.
// The link needs a scope other than private, this event and its bean enabled, and a target other
// than this item. The entry is updated or created even when no link comes about.
void TEvntItem::linkDescendant(TComp* bean, TMthdEvntScope scope) {
    bool linked = false;
    if (TEvntItem* other = EventOf(bean, symbol()); other != nullptr) {
        const TComp* const own = BeanOfItem(*this);
        if (scope != TMthdEvntScope::mePRIVATE && isEnabled() && own != nullptr &&
            own->GetEnabled() && other != this) {
            other->m_ancestorLink.Set(this);
            linked = other->value();
        } else if (other->ancestorItem() == this) {
            other->dropAncestor();
        }
    }
    if (const int index = FindDescendantEntry(m_descendants, bean); index >= 0) {
        TDescendantEntry& entry = m_descendants[static_cast<std::size_t>(index)];
        // A published entry follows the descendant's event both ways. For other scopes the value
        // can be raised here but not lowered: an override entry with true keeps it when the
        // descendant's event is off, while a published entry changes to false.
        if (linked) {
            entry.Value = true;
        }
        entry.Scope = scope;
        if (scope == TMthdEvntScope::mePUBLISHED) {
            entry.Value = linked;
        }
    } else {
        m_descendants.push_back({bean, 0, scope, linked});
    }
    // Changed entries can change what the interface demands, so the selection is brought into line
    // last.
    applyEventRequiredByInterface();
}

void TEvntItem::refreshLinksToDescendants() {
    RelinkDescendants(*this);
}

bool TEvntItem::isInherited() const {
    return m_eventScope != TMthdEvntScope::mePRIVATE;
}

// Goes through KnownAncestor, whereas ancestorItem gives the link as it is held; check uses this
// one to find a lost ancestor.
TEvntItem* TEvntItem::getAncestorItem() {
    return KnownAncestor(*this);
}

bool TEvntItem::isOverriddenInDescendant() const {
    return HasDescendantScope(m_descendants, TMthdEvntScope::meOVERRIDE);
}

bool TEvntItem::isEventDisabledByInterface() const {
    // The test for an empty list is needed because all_of is true for no entries, and an event
    // without descendants would then count as disabled.
    return m_interfaceRequirement == 2 && !m_descendants.empty() &&
           std::all_of(m_descendants.begin(), m_descendants.end(), [](const auto& entry) {
               return entry.Scope == TMthdEvntScope::mePUBLISHED && !entry.Value && entry.Mode != 6;
           });
}

// Counts the entries whose value is set, whatever their scope or mode.
int TEvntItem::sharedCount() const {
    return static_cast<int>(std::count_if(m_descendants.begin(), m_descendants.end(),
                                          [](const auto& entry) { return entry.Value; }));
}

// The comparison is strict: isEventShared(0) asks for at least one using descendant,
// isEventShared(1) for at least two.
bool TEvntItem::isEventShared(int count) const {
    return sharedCount() > count;
}

bool TEvntItem::isPublishedInBean(const TComp* bean) const {
    // A null bean asks whether any descendant at all publishes the event.
    if (bean == nullptr) {
        return std::any_of(m_descendants.begin(), m_descendants.end(), [](const auto& entry) {
            return entry.Scope == TMthdEvntScope::mePUBLISHED;
        });
    }
    const int index = FindDescendantEntry(m_descendants, bean);
    return index >= 0 &&
           m_descendants[static_cast<std::size_t>(index)].Scope == TMthdEvntScope::mePUBLISHED;
}

int TEvntItem::getPublishedInDescendantCount(bool skipSameAsOwner) const {
    return static_cast<int>(
        std::count_if(m_descendants.begin(), m_descendants.end(), [&](const auto& entry) {
            return entry.Scope == TMthdEvntScope::mePUBLISHED &&
                   !(skipSameAsOwner && entry.Mode == 6);
        }));
}

// --- names, modules and implementation -------------------------------------------------------

TInspItem* TEvntItem::getNameItem() const {
    for (int i = 0; i < children().GetCount(); ++i) {
        if (children().GetItem(i)->symbol() == "Name") {
            return children().GetItem(i);
        }
    }
    return nullptr;
}

// If the child is a TEvntName and a descendant publishes the event, the text comes from
// getPublishedName. Asking for a name can therefore walk down the descendants.
std::string TEvntItem::getEventName() const {
    const TInspItem* const name = getNameItem();
    return name != nullptr ? name->getTextValue() : std::string();
}

void TEvntItem::setEventName(std::string_view name) {
    if (TInspItem* item = getNameItem(); item != nullptr) {
        item->setText(name);
    }
}

std::string TEvntItem::getPriority() const {
    for (int i = 0; i < children().GetCount(); ++i) {
        if (children().GetItem(i)->symbol() == "Priority") {
            return children().GetItem(i)->getText();
        }
    }
    // An event without a priority child is treated as running with interrupts disabled.
    return std::string(IEventPriorityItem::InterruptsDisabled);
}

void TEvntItem::setPriority(std::string_view priority) {
    for (int i = 0; i < children().GetCount(); ++i) {
        if (children().GetItem(i)->symbol() == "Priority") {
            children().GetItem(i)->setText(priority);
            return;
        }
    }
}

// Brings the priority child back to its default, which depends on the item: one with main priority
// takes the interrupt's priority, another one disables interrupts. Children that do not implement
// IEventPriorityItem are passed over.
void TEvntItem::resetPriority() {
    for (int i = 0; i < children().GetCount(); ++i) {
        TInspItem* const child = children().GetItem(i);
        auto* const priority = dynamic_cast<IEventPriorityItem*>(child);
        if (priority == nullptr || child->symbol() != "Priority") {
            continue;
        }
        child->setText(priority->IsMainPriority() ? IEventPriorityItem::SameAsInterrupt
                                                  : IEventPriorityItem::InterruptsDisabled);
    }
}

// The name depends on the number of publishing descendants: none gives an empty text, one gives
// that descendant's event name, and more give a name of their own. For the symbol "OnEnd" in
// component 31 with two publishers this is "KS_SEvnt_OnEnd_00001F".
std::string TEvntItem::getPublishedName() const {
    const TComp* const bean = BeanOfItem(*this);
    const std::string number = HexNumber(bean != nullptr ? bean->CompNumb() : 0);
    // The name of a publishing descendant may come round to this item again.
    const TWalkMark mark(m_walkingPublishedName);
    // On a second visit the name is built from symbol and number, which ends the recursion with a
    // result that is still valid as a name.
    if (mark.Revisited()) {
        return "KS_1Evnt_" + symbol() + "_" + number;
    }
    const TDescendantEntry* published = nullptr;
    for (auto it = m_descendants.rbegin(); it != m_descendants.rend(); ++it) {
        if (it->Scope != TMthdEvntScope::mePUBLISHED) {
            continue;
        }
        // A second publisher settles the matter, so the remaining entries need no look.
        if (published != nullptr) {
            return "KS_SEvnt_" + symbol() + "_" + number;
        }
        published = &*it;
    }
    if (published == nullptr) {
        return {};
    }
    if (const TEvntItem* other = EventOf(published->Bean, symbol()); other != nullptr) {
        return other->getEventName();
    }
    // The publisher lacks the event, so there is no name to take over.
    return "KS_1Evnt_" + symbol() + "_" + number;
}

std::string TEvntItem::getEventNameForBean(const TComp* bean) const {
    if (isPublishedInBean(bean)) {
        // A publishing descendant without the event keeps the own name.
        if (const TEvntItem* other = EventOf(bean, symbol()); other != nullptr) {
            return other->getEventName();
        }
    }
    std::string name = getEventName();
    // With several descendants the entry's index makes the names distinct: "Tick" becomes "Tick0"
    // for the first entry and "Tick1" for the second. A single descendant, or a bean without an
    // entry, gets the plain name. The number depends on the entry order, so removing an entry
    // renames the later ones.
    if (m_descendants.size() > 1) {
        if (const int index = FindDescendantEntry(m_descendants, bean); index >= 0) {
            name += std::to_string(index);
        }
    }
    return name;
}

// Adds one pair, the event's name and the handlers it stands for, when at least two descendants
// exist. Handlers are listed from the last entry to the first, so two private entries of "Tick"
// give "Tick1", "Tick0".
void TEvntItem::defineSharedEventHandlers(std::vector<std::pair<std::string, TLines>>& list) const {
    if (m_descendants.size() <= 1) {
        return;
    }
    TLines handlers;
    for (auto it = m_descendants.rbegin(); it != m_descendants.rend(); ++it) {
        handlers.push_back(getEventNameForBean(it->Bean));
    }
    list.emplace_back(getEventName(), std::move(handlers));
}

// Looks at the interface entry for this symbol in the item through which the bean is inherited. A
// bean without KindFlag, without such an item or without an entry there captures nothing.
bool TEvntItem::isCapturedInDescendant() const {
    const TComp* const bean = BeanOfItem(*this);
    if (bean == nullptr || !bean->KindFlag() || bean->InheritItem() == nullptr) {
        return false;
    }
    const std::optional<std::uint16_t> entry = InterfaceEventOfItem(*bean->InheritItem(), symbol());
    if (!entry.has_value()) {
        return false;
    }
    // The entry packs two values: the low byte is the mode and the high byte the scope. For
    // example, 0x0103 holds mode 3 and scope value 1.
    const auto mode = static_cast<std::uint8_t>(*entry & 0xFF);
    const auto scope = static_cast<TMthdEvntScope>(*entry >> 8);
    if (scope != TMthdEvntScope::mePRIVATE) {
        return false;
    }
    // In modes 2 and 3 a private event counts as captured when at least one descendant uses it; in
    // the other modes it is captured regardless.
    if (mode == 2 || mode == 3) {
        return sharedCount() > 0;
    }
    return true;
}

// Follows a chain in which each event is published by exactly one descendant that uses it, down to
// the last bean. The answer is false as soon as a link is shared by two, captured or overridden,
// or when the walk comes back to an item already visited.
bool TEvntItem::isSinglePublishedChain() const {
    const TWalkMark mark(m_walkingChain);
    if (mark.Revisited() || m_descendants.size() != 1 || !m_descendants[0].Value ||
        m_descendants[0].Scope != TMthdEvntScope::mePUBLISHED) {
        return false;
    }
    const TEvntItem* const other = EventOf(m_descendants[0].Bean, symbol());
    // A publisher without the event ends the chain, which still counts as a single one.
    if (other == nullptr) {
        return true;
    }
    if (other->isEventShared(1) || other->isCapturedInDescendant() ||
        other->isOverriddenInDescendant()) {
        return false;
    }
    if (other->isPublishedInBean(nullptr)) {
        return other->isSinglePublishedChain();
    }
    return true;
}

bool TEvntItem::needsOwnHandler() const {
    bool own = !(isEventShared(0) || isCapturedInDescendant() || isOverriddenInDescendant());
    // A used event normally leaves the handler to its descendants. The exception is an unbroken
    // single chain starting at an event that is not itself published, where one handler serves the
    // whole chain.
    if (!own && m_eventScope != TMthdEvntScope::mePUBLISHED) {
        own = isSinglePublishedChain();
    }
    if (!own) {
        return false;
    }
    // An event linked to an ancestor needs its own handler when at least two descendants use the
    // ancestor's event.
    return ancestorItem() == nullptr || ancestorItem()->isEventShared(1);
}

// Finds the module that holds the handler. An unused event stays in the bean's own module, one
// used by several descendants goes to the CPU bean's module, and a single publisher is followed
// downwards. Captured and overridden events are settled after that, and the result may be empty
// when the bean needed for the answer is missing.
std::string TEvntItem::getEventModuleName() const {
    const TComp* const bean = BeanOfItem(*this);
    const std::string own = bean != nullptr ? bean->GetEventModuleName() : std::string();
    const TWalkMark mark(m_walkingModule);
    // A circle of published events ends here with the bean's own module.
    if (mark.Revisited()) {
        return own;
    }
    // A shared handler lives in the CPU bean's module, which is named by the bean's name, not
    // by the CPU's type.
    auto cpuModule = [] {
        const TComp* const cpu = BeanProject().TargetCpuBean();
        return cpu != nullptr ? cpu->GetDeviceName() : std::string();
    };
    // With more than one entry there is no single bean to name, so the result is empty instead of
    // a guess.
    auto onlyEntryModule = [this] {
        return m_descendants.size() == 1 && m_descendants[0].Bean != nullptr
                   ? m_descendants[0].Bean->GetDeviceName()
                   : std::string();
    };
    const bool captured = isCapturedInDescendant();
    const bool overridden = isOverriddenInDescendant();
    const bool inheritedBean = bean != nullptr && bean->KindFlag();
    if (!captured && !overridden) {
        if (!isEventShared(0)) {
            return own;
        }
        // The case of no user has left already, so past this test exactly one entry has its value
        // set.
        if (isEventShared(1)) {
            return cpuModule();
        }
        const TDescendantEntry* publisher = nullptr;
        for (const TDescendantEntry& entry : m_descendants) {
            if (entry.Scope == TMthdEvntScope::mePUBLISHED) {
                // There is no break, so with several publishing entries the last one counts.
                publisher = &entry;
            }
        }
        if (publisher == nullptr) {
            return onlyEntryModule();
        }
        const TEvntItem* const other = EventOf(publisher->Bean, symbol());
        return other != nullptr ? other->getEventModuleName() : own;
    }
    // From here on the event is captured, overridden or both. In a bean without KindFlag an
    // override has no inheriting item to turn to, so the entries decide.
    if (!captured && !inheritedBean) {
        return isEventShared(1) ? cpuModule() : onlyEntryModule();
    }
    if (!captured && isEventShared(1)) {
        return cpuModule();
    }
    // For the remaining cases the handler belongs to the bean that owns the inheriting item.
    const TInspItem* const inheritItem = bean != nullptr ? bean->InheritItem() : nullptr;
    const TComp* const owner = inheritItem != nullptr ? BeanOfItem(*inheritItem) : nullptr;
    return owner != nullptr ? owner->GetDeviceName() : std::string();
}

// Fetches the code from the topmost ancestor and renames the handler at each level on the way
// back. With "Run" at the top, "Go" below it and "Start" here, the text changes from "Run" to "Go"
// and then to "Start". The index must be 0 or 1, otherwise at() throws.
void TEvntItem::copyImplementation(int index, TLines* destination) const {
    if (destination == nullptr) {
        return;
    }
    const TWalkMark mark(m_walkingImplementation);
    // A revisited item acts as if it had no ancestor, so its own lines are used and the recursion
    // ends.
    const TEvntItem* const ancestor = mark.Revisited() ? nullptr : ancestorItem();
    if (ancestor == nullptr) {
        *destination = m_implementation.at(static_cast<std::size_t>(index));
        return;
    }
    ancestor->copyImplementation(index, destination);
    const std::string from = ancestor->getEventName();
    const std::string to = getEventName();
    // With equal names there is nothing to replace, and an empty name cannot occur as a word in
    // the text.
    if (from == to || from.empty()) {
        return;
    }
    for (std::string& line : *destination) {
        line = ReplaceIdentifier(line, from, to);
    }
}

void TEvntItem::clearImplementation() {
    m_implementation[0].clear();
    m_implementation[1].clear();
}

// Takes one line as the declaration and the lines after it as parameter hints, moving the shared
// cursor along. When nothing follows the comments, the declaration and hints stay as they were.
void TEvntItem::loadDeclaration(const TLines& lines, int& cursor) {
    SkipCommentLines(lines, cursor, true);
    if (cursor >= static_cast<int>(lines.size())) {
        return;
    }
    m_declaration = lines[static_cast<std::size_t>(cursor)];
    ++cursor;
    ReadDeclarationHints(lines, cursor, m_declarationHints, false);
}

std::string TEvntItem::getDeclarationHint(bool html) const {
    std::string declaration = ReplaceAllText("#C#", getEventName(), m_declaration);
    // These placeholders are removed, not filled, since the hint shows the declaration without
    // module details.
    for (std::string_view placeholder : {"#M#", "#D#", "%'ModuleName'"}) {
        declaration = ReplaceAllText(placeholder, "", declaration);
    }
    if (!m_declarationHints.has_value()) {
        return html ? "<TT>" + declaration + "</TT>" : declaration;
    }
    std::string out = html ? "<TT>" + declaration + "</TT><UL>" : declaration;
    for (std::size_t i = 0; i < m_declarationHints->size(); ++i) {
        const std::string& hint = (*m_declarationHints)[i];
        if (hint.empty()) {
            continue;
        }
        // The number is the position in the list, so skipped empty hints leave a gap: for {"",
        // "size"} the one line shown reads "2. parameter: size".
        const std::string label = std::to_string(i + 1) + ". parameter: ";
        out += html ? "<BR/><LI>" + label + XmlEscapeText(hint, false) + "</LI>"
                    : "\r - " + label + hint;
    }
    if (html) {
        out += "</UL>";
    }
    return out;
}

// --- inspector, change, check and symbols ----------------------------------------------------

int TEvntItem::action(IInspectorBox* box, int code, int x, int y) {
    if (code == TActionCode::NameDoubleClick) {
        return action_RO(box, code, x, y);
    }
    if (code == TActionCode::StatusClick) {
        return TActionResult::None;
    }
    // A double click on the status sign is handled like a press of the first button, so it can
    // change the selection.
    if (code == TActionCode::StatusDoubleClick) {
        code = TActionCode::Button1;
    }
    const TSelection before = getSelected();
    const int result = TBoolGrupItem::action(box, code, x, y);
    updateGroupSign();
    // The user's choice is updated when the action changed the selection, so other clicks and keys
    // do not overwrite the remembered one.
    if (getSelected() != before) {
        m_lastUserSel = getSelected();
    }
    return result;
}

int TEvntItem::action_RO(IInspectorBox* box, int code, int x, int y) {
    if (code == TActionCode::NameDoubleClick) {
        // The code is shown when the item belongs to the list now in the inspector and is not
        // being edited as a template.
        if (InspectorWindow().ShownList() == getRootList() && !IsInTemplateEditorMode(*this)) {
            if (TComp* bean = BeanOfItem(*this); bean != nullptr) {
                BeanProject().ShowItemCode(*bean, symbol());
            }
        }
        return TActionResult::None;
    }
    if (code == TActionCode::StatusClick ||
        (code >= TActionCode::AltLeft && code <= TActionCode::AltDown)) {
        return TActionResult::None;
    }
    return TGrupPrev::action_RO(box, code, x, y);
}

// Requirement 2 together with a descendant of mode 6 disables the item too, in addition to the
// reasons of the base class.
bool TEvntItem::isDisabled() const {
    return TBoolGrupItem::isDisabled() ||
           (m_interfaceRequirement == 2 && HasDescendantMode(m_descendants, 6));
}

void TEvntItem::updateGroupSign() {
    if (IsInTemplateEditorMode(*this)) {
        return;
    }
    const std::int16_t sign = SelectionSign(value(), hasFlag(TItemFlag::ReadOnly));
    setGroupSign(sign);
    // An error sign must stay visible, so the selection's sign replaces it in the group sign
    // alone.
    if (statusSign() != TStatusSign::Error) {
        setStatusSign(sign);
    }
}

void TEvntItem::changed() {
    TGrupPrev::changed();
    if (isInherited() && ancestorItem() != nullptr) {
        // Updating the link in the ancestor can lead back to this method, and the mark stops the
        // second round.
        const TWalkMark mark(m_relinking);
        TComp* const bean = BeanOfItem(*this);
        if (bean != nullptr && !mark.Revisited()) {
            ancestorItem()->linkDescendant(bean, m_eventScope);
        }
    }
    RefreshItemRow(*this);
    CheckInheritedInterfaces(*this, m_descendants);
}

void TEvntItem::check() {
    TGrupPrev::check();
    // An interface conflict ends the check, so the messages below do not replace its report. The
    // tests that follow concern events that are switched on.
    if (ResolveInterfaceConflict(
            *this, isEventRequiredByInterface(), value(), ItemOwner().IsProjectLoading(status()),
            "Event is required by the interface, but is disabled by bean settings or by template",
            "Event is disabled by interface, but is it enabled by bean settings or by template")) {
        return;
    }
    if (value() && isEventDisabledByInterface()) {
        setError("Event is PUBLISHED, but is disabled in descendant/s");
    }
    if (value() && isInherited() && getAncestorItem() == nullptr) {
        setError(m_eventScope == TMthdEvntScope::mePUBLISHED
                     ? "This published event was not found in any ancestor"
                     : "This overrided event was not found in any Ancestor");
    }
}

std::string TEvntItem::getShowHint(bool& html) const {
    // The base class call comes first because it may change html, on which the separator depends.
    std::string out = TInspItem::getShowHint(html);
    const std::string separator = html ? "<BR/>" : "\r";
    auto add = [&](std::string_view text) {
        out += separator;
        out += text;
    };
    // The first group tells where the event comes from, the second what descendants do with it.
    // Both lines can appear, as for an event published from an ancestor and again below. In the
    // second group, captured goes before overridden and overridden before published.
    if (m_eventScope == TMthdEvntScope::meOVERRIDE) {
        add("OVERRIDED = captured from an ancestor and may be re-invoked");
    } else if (m_eventScope == TMthdEvntScope::mePUBLISHED) {
        add("PUBLISHED from an ancestor");
    }
    if (isCapturedInDescendant()) {
        add("INHERITED = captured in descendant/s");
    } else if (isOverriddenInDescendant()) {
        add("OVERRIDED = captured in descendant/s and there it may be re-invoked");
    } else if (isPublishedInBean(nullptr)) {
        add("PUBLISHED in descendant/s");
    }
    add(getDeclarationHint(html));
    return out;
}

// Defines the macro symbols of an event that is switched on. With an empty prefix, "OnEnd" yields
// "OnEnd" with the handler name, "OnEnd_Hint", "OnEndModule" and "OnEndPrior", and the name joins
// "EventList". An event that is off defines nothing, so templates can test for the symbol.
void TEvntItem::makeDefines() {
    TKS_Sts* const sts = status();
    if (!value() || sts == nullptr) {
        return;
    }
    const std::string prefix = sts->MethodSymbolPrefix;
    const std::string& s = symbol();
    for (int i = children().GetCount() - 1; i >= 0; --i) {
        TInspItem* const child = children().GetItem(i);
        if (child->symbol() == "Name") {
            const std::string name = child->getTextValue();
            defineSymbol(prefix + s, name);
            addToListSymbol(prefix + "EventList", name);
            defineSymbol(prefix + s + "_Hint",
                         DoublePercentSigns(getDeclarationHint(false).substr(0, 80)));
            if (BeanOfItem(*this) != nullptr) {
                const std::string module = getEventModuleName();
                defineSymbol(prefix + s + "Module", module);
                if (sts->MacroProcessor) {
                    // This list has no prefix, unlike "EventList", so modules from prefixed and
                    // unprefixed runs meet in one list.
                    sts->MacroProcessor->AppendToListSymbol("EventModules", module);
                }
            }
        } else if (child->symbol() == "Priority") {
            const auto* const priority = dynamic_cast<const IEventPriorityItem*>(child);
            defineSymbol(prefix + s + "Prior", priority != nullptr ? priority->PrioritySymbolValue()
                                                                   : child->getTextValue());
        } else if (prefix.empty()) {
            child->makeDefines();
        }
    }
}

void TEvntItem::loadItem(const TLines& lines, int& cursor) {
    TBoolGrupItem::loadItem(lines, cursor);
    // The selection depends on the value and flags the base class has just read, so it is taken
    // after that call.
    m_lastUserSel = getSelected();
    // A hint from the definition has priority over the two built-in texts.
    if (!storedHint().empty()) {
        return;
    }
    if (itemName() == "BeforeNewSpeed") {
        setHint(BeforeNewSpeedHint);
    } else if (itemName() == "AfterNewSpeed") {
        setHint(AfterNewSpeedHint);
    }
}

void TEvntItem::loadExtraItem(const TLines& lines, int& cursor) {
    TBoolGrupItem::loadExtraItem(lines, cursor);
    m_eventScope = ScopeFromText(ReadStrField(lines, cursor, "Scope", ""));
}

void TEvntItem::saveExtraItem(TLines& lines) const {
    TBoolGrupItem::saveExtraItem(lines);
    WriteStrField(lines, "Scope", ScopeText(m_eventScope));
}

void TEvntItem::loadState(const TLines& lines, int& cursor) {
    TBoolGrupItem::loadState(lines, cursor);
    m_lastSelection = ReadBoolField(lines, cursor, "LastSelection", m_lastSelection);
    const std::string selection =
        ReadStrField(lines, cursor, "LastUserSel", SelectionText(getSelected()));
    // The present selection stands in both for a missing field and for a text that is no known
    // selection. The base state has to be loaded before, since that selection is derived from it.
    m_lastUserSel = SelectionFromText(selection).value_or(getSelected());
    updateGroupSign();
}

void TEvntItem::loadStateFromStorage(TAbstractStorage& storage) {
    TBoolGrupItem::loadStateFromStorage(storage);
    m_lastSelection = storage.ReadBool("LastSelection", m_lastSelection);
    // Follows the same order and the same fallbacks as the text form, so both ways of loading end
    // in the same state.
    const std::string selection = storage.ReadString("LastUserSel", SelectionText(getSelected()));
    m_lastUserSel = SelectionFromText(selection).value_or(getSelected());
    updateGroupSign();
}

void TEvntItem::saveState(TLines& lines) const {
    TBoolGrupItem::saveState(lines);
    WriteBoolField(lines, "LastSelection", m_lastSelection);
    WriteStrField(lines, "LastUserSel", SelectionText(m_lastUserSel));
}

void TEvntItem::saveStateToStorage(TAbstractStorage& storage) const {
    TBoolGrupItem::saveStateToStorage(storage);
    storage.WriteBool("LastSelection", m_lastSelection);
    storage.WriteString("LastUserSel", SelectionText(m_lastUserSel));
}

} // namespace ds

namespace ds {

// --- TEvntName -------------------------------------------------------------------------------

TEvntName::TEvntName(TInspList* owner) : TStrgItem(owner) {
    TEvntName::init();
}

// The registry refers to this object as a holder, so the entry must go before the object does.
TEvntName::~TEvntName() {
    deregister();
}

std::string_view TEvntName::className() const {
    return "TEvntName";
}

void TEvntName::init() {
    TStrgItem::init();
    m_identifierType = TIdentType::itEVENT_HANDLER;
    m_errorIfNotSet = true;
}

void TEvntName::deregister() {
    // By holder, not by the current type and text: a name registered as a handler before the
    // definition made it a module name must leave the registry too.
    ForgetEventNameHolder(status(), this);
}

// Leaving the handler types removes the name from the registry. The opposite change registers
// nothing here; that happens in setText or itemChanged.
void TEvntName::setIdentifierType(TIdentType type) {
    const bool wasHandler = isHandlerType();
    m_identifierType = type;
    if (wasHandler && !isHandlerType()) {
        deregister();
    }
}

void TEvntName::prepare_destroy() {
    // Leaves the registry while the item is still complete. The destructor does so again for an
    // item deleted without this call.
    deregister();
    TStrgItem::prepare_destroy();
}

// Gives nullptr for a name that is not the child of an event, which check and setText treat as a
// name standing alone.
TEvntItem* TEvntName::ownerEvent() const {
    return dynamic_cast<TEvntItem*>(parentItem());
}

bool TEvntName::isHandlerType() const {
    return m_identifierType == TIdentType::itEVENT_HANDLER ||
           m_identifierType == TIdentType::itINTERRUPT_HANDLER;
}

bool TEvntName::isNameFromDescendant() const {
    const TEvntItem* const event = ownerEvent();
    return isHandlerType() && event != nullptr && event->isPublishedInBean(nullptr);
}

// Names must be unique unless the linked item exists and its value permits duplicates.
bool TEvntName::isUniqueRequired() const {
    return m_allowDuplicates == nullptr || !m_allowDuplicates->enablesValue();
}

// A name counts when it is a handler's, its bean and the item are enabled, and it does not come
// from a descendant. An item without a bean is treated as if the bean were enabled.
bool TEvntName::takesPartInRegistry() const {
    const TComp* const bean = BeanOfItem(*this);
    const bool beanEnabled = bean == nullptr || bean->GetEnabled();
    return isHandlerType() && beanEnabled && !isNameFromDescendant() && isEnabled();
}

std::string TEvntName::getDisplayText() const {
    return isNameFromDescendant() ? ownerEvent()->getPublishedName() : TStrgItem::getDisplayText();
}

// A published event answers with the descendant's name, while value() keeps the item's own text.
// The registry and check work with value(), so the own name returns unchanged when publishing
// ends.
std::string TEvntName::getTextValue() const {
    return isNameFromDescendant() ? ownerEvent()->getPublishedName() : TStrgItem::getTextValue();
}

bool TEvntName::isDisabled() const {
    return TStrgItem::isDisabled() || isNameFromDescendant();
}

// Repeats the assignment of the handler name to its interrupt vector; without a linked, non-empty
// vector there is nothing to assign.
void TEvntName::renewVectorAssignment() {
    if (m_identifierType != TIdentType::itINTERRUPT_HANDLER || m_interruptVector == nullptr ||
        m_interruptVector->getText().empty()) {
        return;
    }
    SetEventNameAssignment(status(), this, value(), m_interruptVector->getText());
}

void TEvntName::setText(std::string_view text) {
    if (text == value()) {
        return;
    }
    // A change of letter case alone goes straight to the base class, without a rename in the
    // registry.
    if (SameText(text, value())) {
        TStrgItem::setText(text);
        return;
    }
    TKS_Sts* const sts = status();
    if (sts != nullptr && sts->LoadingComponent) {
        // While a component loads, an empty saved name does not wipe the present one.
        if (text.empty()) {
            return;
        }
        const TEvntItem* const event = ownerEvent();
        const std::string eventSymbol = event != nullptr ? event->symbol() : symbol();
        const std::string& prefix = sts->EventNamePrefix;
        // A saved name that is just the prefix and the event's symbol is skipped and the present
        // text stays. With the prefix "AS1" and the symbol "OnTx", this holds for "AS1OnTx" and
        // "AS1_OnTx".
        if (!prefix.empty() &&
            (text == prefix + eventSymbol || text == prefix + "_" + eventSymbol)) {
            return;
        }
        if (CountEventName(sts, text) > 0) {
            // A saved name already in use gets the first free number.
            for (int i = 0;; ++i) {
                const std::string candidate = std::string(text) + std::to_string(i);
                if (CountEventName(sts, candidate) == 0) {
                    setText(candidate);
                    return;
                }
            }
        }
    }
    if (takesPartInRegistry()) {
        // The registry is asked before the text is stored. When it refuses the new name, the item
        // keeps its old text and the vector its old assignment.
        if (isUniqueRequired() && !RenameEventName(sts, this, value(), text)) {
            ItemBeep(sts);
            return;
        }
        if (m_identifierType == TIdentType::itINTERRUPT_HANDLER && m_interruptVector != nullptr &&
            !m_interruptVector->getText().empty()) {
            // Passes the new text explicitly, as value() still holds the old one until the base
            // class call below.
            SetEventNameAssignment(sts, this, text, m_interruptVector->getText());
        }
    }
    TStrgItem::setText(text);
}

void TEvntName::itemChanged(TInspItem* item) {
    TStrgItem::itemChanged(item);
    // Reacts to a general change, given as null, and to the two linked items; a change of another
    // item does not affect the registry.
    if (item != nullptr && item != m_allowDuplicates && item != m_interruptVector) {
        return;
    }
    if (!isHandlerType()) {
        return;
    }
    TKS_Sts* const sts = status();
    if (takesPartInRegistry()) {
        if (isUniqueRequired()) {
            // Old and new name are the same here: the call renews this holder's entry without
            // changing the name. A refusal is not handled at this point, and check reports a
            // clash.
            RenameEventName(sts, this, value(), value());
        }
        renewVectorAssignment();
        return;
    }
    // A handler name that no longer counts, for example because its bean was disabled, gives its
    // name free for others.
    deregister();
}

void TEvntName::check() {
    TStrgItem::check();
    // The name belongs to the publishing descendant, so its own text is not examined here.
    if (isNameFromDescendant()) {
        return;
    }
    const std::string text = value();
    // An empty name is accepted if it stands alone and is marked as optional. Inside an event it
    // goes on to the identifier check.
    if (!m_errorIfNotSet && text.empty() && ownerEvent() == nullptr) {
        return;
    }
    const TIdentTypeInfo& info = InfoOf(m_identifierType);
    std::string finding;
    if (BeanProject().CheckIdentifier(text, info.checkKind, finding) != TIdentifierCheck::Ok) {
        if (finding.empty()) {
            finding = "Error in identifier";
        }
        // The fallback text above ensures that there is a first character to turn into upper case.
        finding[0] = AsciiUpper(finding[0]);
        setError(finding);
        return;
    }
    TKS_Sts* const sts = status();
    if (sts != nullptr && sts->SymbolNames.IndexOf(text) >= 0) {
        // A user module may share its name with a module in the list, provided that name is known
        // as a user module.
        if (m_identifierType == TIdentType::itUSER_MODULE && BeanProject().IsUserModuleName(text)) {
            return;
        }
        const std::string message =
            std::string(info.description) + " is duplicated with another module in the project";
        // For an interrupt handler the clash is a warning; for the other types it is an error.
        if (m_identifierType == TIdentType::itINTERRUPT_HANDLER) {
            addWarning(message);
        } else {
            setError(message);
        }
        return;
    }
    const TComp* const bean = BeanOfItem(*this);
    if (!isHandlerType()) {
        return;
    }
    if (bean != nullptr && !bean->GetEnabled()) {
        // Names in a disabled bean are not compared with others, and an error text from an earlier
        // check is cleared.
        setErrorText("");
        return;
    }
    if (isUniqueRequired() && EventNameClashes(sts, text)) {
        // With a vector linked, sharing a name is a warning and the check goes on to the vector.
        // Without one it is an error and ends the check.
        if (m_interruptVector != nullptr) {
            addWarning(std::string(info.description) + " is duplicated");
        } else {
            setError(ownerEvent() != nullptr ? "Event name is duplicated"
                                             : "Identifier is duplicated");
            return;
        }
    } else {
        setErrorText("");
    }
    // Beans sharing a vector have to use the same handler name, so more than one assignment for
    // the vector is an error. This overrides the mere warning given above.
    if (m_interruptVector != nullptr && !m_interruptVector->getText().empty() &&
        CountEventNameAssignments(sts, m_interruptVector->getText()) > 1) {
        setError(std::string(info.description) + " for interrupt vector: " +
                 m_interruptVector->getText() + " must be exactly same in all beans");
    }
}

void TEvntName::loadItem(const TLines& lines, int& cursor) {
    TStrgItem::loadItem(lines, cursor);
    m_errorIfNotSet = ReadBoolField(lines, cursor, "ErrorIfNotSet", m_errorIfNotSet);
    const std::string type =
        ReadStrField(lines, cursor, "IdentType", InfoOf(m_identifierType).fileText);
    for (std::size_t i = 0; i < IdentTypes.size(); ++i) {
        if (IdentTypes[i].fileText == type) {
            setIdentifierType(static_cast<TIdentType>(i));
        }
    }
}

void TEvntName::saveItem(TLines& lines) const {
    TStrgItem::saveItem(lines);
    WriteBoolField(lines, "ErrorIfNotSet", m_errorIfNotSet);
    WriteStrField(lines, "IdentType", InfoOf(m_identifierType).fileText);
}

void TEvntName::loadLinks(const TLines& lines, int& cursor) {
    TStrgItem::loadLinks(lines, cursor);
    // The present link is passed as the fallback value for both fields.
    m_allowDuplicates = readLink(lines, cursor, "DuplLink", m_allowDuplicates);
    m_interruptVector = readLink(lines, cursor, "IntrLink", m_interruptVector);
}

void TEvntName::saveLinks(TLines& lines) const {
    TStrgItem::saveLinks(lines);
    writeLink(lines, "DuplLink", m_allowDuplicates);
    writeLink(lines, "IntrLink", m_interruptVector);
}

// --- TInitCodeItem ---------------------------------------------------------------------------

TInitCodeItem::TInitCodeItem(TInspList* owner) : TBoolItem(owner) {
    TInitCodeItem::init();
}

std::string_view TInitCodeItem::className() const {
    return "TInitCodeItem";
}

void TInitCodeItem::init() {
    TBoolItem::init();
    // The status sign mirrors value and read-only flag. It is not updated by itself, so init,
    // loadItem and changed each set it again.
    setStatusSign(SelectionSign(isTrue(), hasFlag(TItemFlag::ReadOnly)));
}

TSelection TInitCodeItem::getSelected() const {
    return SelectionOf(isTrue(), hasFlag(TItemFlag::ReadOnly));
}

void TInitCodeItem::applySelection(TSelection selection) {
    // The switch does not remember the value it had before a lock.
    bool unused = false;
    ApplySelectionTo(*this, selection, isTrue(), unused);
}

int TInitCodeItem::action(IInspectorBox* box, int code, int x, int y) {
    // A double click on the sign acts like one on the value, so the switch can be turned from
    // either place. In the template editor the click keeps its own meaning.
    if (code == TActionCode::StatusDoubleClick && !IsInTemplateEditorMode(*this)) {
        code = TActionCode::ValueDoubleClick;
    }
    return TBoolItem::action(box, code, x, y);
}

void TInitCodeItem::loadItem(const TLines& lines, int& cursor) {
    TBoolItem::loadItem(lines, cursor);
    m_codeId = ReadStrField(lines, cursor, "CodeId", m_codeId);
    // Set after the base class has read the value and flags, or the sign would show the state
    // before loading.
    setStatusSign(SelectionSign(isTrue(), hasFlag(TItemFlag::ReadOnly)));
}

void TInitCodeItem::saveItem(TLines& lines) const {
    TBoolItem::saveItem(lines);
    WriteStrField(lines, "CodeId", m_codeId);
}

void TInitCodeItem::loadLinks(const TLines& lines, int& cursor) {
    TBoolItem::loadLinks(lines, cursor);
    m_userModule = readLink(lines, cursor, "UserModule", m_userModule);
}

void TInitCodeItem::saveLinks(TLines& lines) const {
    TBoolItem::saveLinks(lines);
    writeLink(lines, "UserModule", m_userModule);
}

std::string TInitCodeItem::codeModule() const {
    // The module's name is read from the linked item at each call, so it follows edits there;
    // without a link it is empty.
    return m_userModule != nullptr ? m_userModule->getText() : std::string();
}

void TInitCodeItem::changed() {
    TBoolItem::changed();
    setStatusSign(SelectionSign(isTrue(), hasFlag(TItemFlag::ReadOnly)));
    RefreshItemRow(*this);
}

// Runs the code identifier through the macro processor when it holds a percent sign. Without one,
// without a status record or without a processor, the text is returned as stored.
std::string TInitCodeItem::getExpandedCodeId() const {
    if (m_codeId.find('%') == std::string::npos) {
        return m_codeId;
    }
    TComp* const bean = BeanOfItem(*this);
    if (IItemBean* services = ItemBeanOf(bean); services != nullptr) {
        // The bean's symbols must be defined before processing, because the identifier may refer
        // to them.
        services->DefineSymbols();
    }
    TKS_Sts* const sts = status();
    if (sts == nullptr || !sts->MacroProcessor) {
        return m_codeId;
    }
    const TTextLines source{m_codeId};
    TTextLines expanded;
    TMacroProcParam param;
    param.sourceName = itemName();
    // The parameters hold addresses of local lists, which have to live until ProcessDriverFile
    // returns.
    param.sourceLines = &source;
    param.destination = &expanded;
    param.component = bean;
    sts->MacroProcessor->ProcessDriverFile(param);
    // An identifier has to be a single line, so an expansion to no line or to several is discarded
    // in favour of the stored text.
    return expanded.size() == 1 ? expanded.front() : m_codeId;
}

} // namespace ds
