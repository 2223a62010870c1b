/*
 * Turns the text of a priority property into a numeric level, a status text and a define, first
 * for an interrupt and then for an event that may depend on it. The interrupt item finds its
 * interrupt, asks the CPU model for the ranges of that vector and resolves the text against them;
 * -1 stands for no level. A changed level goes out through doChanged, and the event item rechecks
 * itself when its linked interrupt priority sends a notice. The event's result rests on that
 * item's level and status text, so the interrupt has to be checked first.
 */
#include "hwitems/prio_item.h"

#include "hwitems/cfpi_item.h"
#include "hwitems/hw_item_services.h"
#include "hwitems/hw_setting_texts.h"
#include "hwitems/intr_item.h"

#include "cpu/cpu_bean.h"
#include "cpu/priorities.h"

#include "items/insp_list.h"
#include "items/item_links.h"

#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <vector>

namespace ds {

namespace {

// The display level from which unsupported priorities are listed.
constexpr int ExpertLevel = 2;
// The named choices that lead every interrupt priority list.
constexpr std::ptrdiff_t NamedPriorityChoices = 5;

// A vector the CPU gives no answer for and one with an empty answer both come back as an empty
// list, so callers have a single case to test.
std::vector<TPriorityRange> InterruptRanges(const TCpu& cpu, std::string_view vector) {
    return cpu.GetInterruptPriorityRanges(vector).value_or(std::vector<TPriorityRange>());
}

} // namespace

// --- TPrioItem -----------------------------------------------------------------------------------

std::string_view TPrioItem::className() const {
    return "TPrioItem";
}

void TPrioItem::assign(const TInspItem& source) {
    // A source of another class contributes just its TVrntItem part. The link is copied as a
    // pointer, so both items then refer to the same interrupt item.
    if (const auto* const other = dynamic_cast<const TPrioItem*>(&source)) {
        m_interrupt = other->m_interrupt;
    }
    TVrntItem::assign(source);
}

std::string TPrioItem::getTextValue() const {
    return errorText();
}

bool TPrioItem::isVisibleForDisplay(int level, unsigned flags) const {
    // The comparison reads the text the last check left behind, so visibility follows that check
    // and not the present state of the CPU.
    if (errorText() == NotSupported && level < ExpertLevel) {
        return false;
    }
    return TVrntItem::isVisibleForDisplay(level, flags);
}

void TPrioItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    m_hwPrioritiesOnly = ReadBoolField(lines, cursor, "HWPriorOnly", false);
}

void TPrioItem::saveItem(TLines& lines) const {
    TVrntItem::saveItem(lines);
    // The field is written just for the value that differs from loadItem's default of false.
    if (m_hwPrioritiesOnly) {
        WriteBoolField(lines, "HWPriorOnly", true);
    }
}

void TPrioItem::loadLinks(const TLines& lines, int& cursor) {
    TVrntItem::loadLinks(lines, cursor);
    m_interrupt =
        ReadLinkOf<TIntrItem>(*this, lines, cursor, "IntrLink", m_interrupt, "an interrupt item");
    // The error may date from a check made before the link was read, when m_interrupt was still
    // unset. With the link in place the check can come out differently, so it is run again.
    if (hasError() && m_interrupt != nullptr) {
        recheck();
    }
}

void TPrioItem::saveLinks(TLines& lines) const {
    TVrntItem::saveLinks(lines);
    writeLink(lines, "IntrLink", m_interrupt);
}

void TPrioItem::itemChanged(TInspItem* item) {
    TVrntItem::itemChanged(item);
    // A null item is a general notice without a particular sender; otherwise the linked interrupt
    // item alone matters here.
    if (item == nullptr || (item == m_interrupt && m_interrupt != nullptr)) {
        checkIt_Ex();
    }
}

TIntrItem* TPrioItem::FindInterrupt(bool& found) const {
    // The direct link wins over a search, and neither its text nor its link back to this item is
    // tested here. A caller therefore has to expect a result with an empty text as well as a null
    // one.
    if (m_interrupt != nullptr) {
        found = true;
        return m_interrupt;
    }
    found = false;
    const TInspList* const root = getRootList();
    if (root == nullptr) {
        return nullptr;
    }
    std::vector<TInspItem*> items;
    root->CollectItems(items, true);
    TIntrItem* result = nullptr;
    // The walk runs backwards and keeps the first interrupt with a text, so the last one in
    // collected order wins. If three name this item with the texts "A", "" and "B", the result is
    // "B"; if all three are empty, found is true and the result stays null.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* const interrupt = dynamic_cast<TIntrItem*>(*it);
        if (interrupt == nullptr || interrupt->IntPriority() != this) {
            continue;
        }
        found = true;
        if (result == nullptr && !interrupt->getText().empty()) {
            result = interrupt;
        }
    }
    return result;
}

void TPrioItem::SyncChannelInterrupts() {
    std::vector<TIntrItem*> interrupts;
    if (m_interrupt != nullptr) {
        interrupts.push_back(m_interrupt);
    } else if (const TInspList* const root = getRootList()) {
        std::vector<TInspItem*> items;
        root->CollectItems(items, true);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            auto* const interrupt = dynamic_cast<TIntrItem*>(*it);
            if (interrupt != nullptr && interrupt->IntPriority() == this) {
                interrupts.push_back(interrupt);
            }
        }
    }
    // The interrupt items are gathered before any channel is touched, so the walk over the
    // property tree is over by the time SyncInterrupt can change an item.
    for (TIntrItem* const interrupt : interrupts) {
        if (auto* const channel = dynamic_cast<TCfpiItem*>(interrupt->IntSrcPeriphery())) {
            channel->SyncInterrupt();
        }
    }
}

TPopupValues TPrioItem::getItems() const {
    TCpu* const cpu = GetItemCpu(*this);
    std::vector<TPriorityRange> ranges;
    bool found = false;
    const TIntrItem* const interrupt = FindInterrupt(found);
    if (cpu != nullptr && interrupt != nullptr) {
        ranges = InterruptRanges(*cpu, interrupt->getText());
    }
    TPopupValues list;
    list.values =
        cpu != nullptr ? cpu->GetPriorityList(ranges, 0) : GetPriorityList(ranges, false, false);
    // The named choices stand at the front of the list. The minimum keeps the erase inside a
    // shorter list: twelve entries leave seven, three entries leave none.
    if (m_hwPrioritiesOnly) {
        list.values.erase(
            list.values.begin(),
            list.values.begin() +
                std::min<std::ptrdiff_t>(NamedPriorityChoices,
                                         static_cast<std::ptrdiff_t>(list.values.size())));
    }
    return list;
}

void TPrioItem::check() {
    const std::int32_t old = m_level;
    // The level is dropped first so that every early return of checkLevel means "no level".
    // Comparing with the old value afterwards tells dependents about real changes alone: 3 to 3
    // stays quiet, 3 to -1 sends a notice.
    m_level = -1;
    TVrntItem::check();
    checkLevel();
    if (m_level != old) {
        doChanged();
    }
}

void TPrioItem::checkLevel() {
    const std::string text = getText();
    if (text.empty()) {
        setError("Unassigned priority");
        return;
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr) {
        showStatusText("");
        return;
    }
    bool found = false;
    const TIntrItem* const interrupt = FindInterrupt(found);
    // The link has to hold both ways: the linked interrupt item must name this item as its
    // priority.
    if (m_interrupt != nullptr && m_interrupt->IntPriority() != this) {
        setError("Error in the bean: Invalid priority item settings");
    }
    if (found && (interrupt == nullptr || interrupt->getText().empty())) {
        showStatusText(NoInterrupt);
        // A compare channel gives a vector to an interrupt item the user cannot set.
        SyncChannelInterrupts();
        return;
    }
    if (!found) {
        setError("Unassigned interrupt");
        return;
    }
    const std::string vector = interrupt->getText();
    const std::vector<TPriorityRange> ranges = InterruptRanges(*cpu, vector);
    // With ranges present, the "peripheral does not support interrupt" text counts as level 0
    // without asking the CPU. A resolved level 5 is shown as "5", while 4096 is shown as the
    // chosen text.
    if (!ranges.empty()) {
        m_level = text == NoInterrupt ? 0 : cpu->PriorityTextToValue(text, ranges);
        if (m_level < 0) {
            setError("Unpossible to set requested priority");
        } else {
            showStatusText(m_level < FirstTextLevel ? std::to_string(m_level) : text);
        }
        return;
    }
    // From here on the vector has no ranges and m_level stays -1. The vector's text may be one of
    // two special words, each with its own status; the remaining vectors are told apart by what
    // the CPU says about non-maskable interrupts.
    if (vector == TIntrItem::SharedRtiInterrupt) {
        if (ListHolds(getItems().values, text)) {
            showStatusText(NotUsedForSharedRti);
        } else {
            setError("Error in priority setting");
        }
    } else if (vector == TIntrItem::NoOverflowMode) {
        showStatusText(TIntrItem::CounterHoldsMaximum);
    } else {
        showStatusText(cpu->NonMaskableWithoutPriorities() ? NonMaskable : NotSupported);
    }
}

void TPrioItem::makeDefines() {
    const std::string& message = errorText();
    // These status words stand where a level would, so there is no value to define.
    if (message == NonMaskable || message == NotSupported || message == NoInterrupt) {
        return;
    }
    TVrntItem::makeDefines();
}

// --- TPriorItem ----------------------------------------------------------------------------------

TPriorItem::TPriorItem(TInspList* owner) : TVrntItem(owner) {
    // While the base constructor runs, a virtual call cannot reach this class's override, so the
    // default text is set from here.
    TPriorItem::init();
}

std::string_view TPriorItem::className() const {
    return "TPriorItem";
}

void TPriorItem::init() {
    TVrntItem::init();
    setValueDirect(InterruptsDisabled);
}

TPopupValues TPriorItem::getItems() const {
    TCpu* const cpu = GetItemCpu(*this);
    TPopupValues list;
    const bool withSame = m_mainPriority != nullptr;
    // Without a CPU the choices are built from no ranges at all; the "same as interrupt" choice
    // still depends on the link.
    if (cpu == nullptr) {
        list.values = GetEventPriorityList({}, withSame);
        return list;
    }
    std::vector<TPriorityRange> ranges = cpu->GetPriorityLevels();
    bool found = false;
    const TIntrItem* const interrupt =
        m_mainPriority != nullptr ? m_mainPriority->FindInterrupt(found) : nullptr;
    if (interrupt != nullptr && !cpu->PrioritySwapped() && !ranges.empty() &&
        cpu->IsDevice(interrupt->getText())) {
        // An event runs above its interrupt: the levels up to the interrupt's lowest are no
        // choice.
        const std::vector<TPriorityRange> own = InterruptRanges(*cpu, interrupt->getText());
        // With levels 1 to 7 and an interrupt whose lowest level is 3, the event is offered 4 to
        // 7. An interrupt already at 7 leaves the range whole, since raising the low end to 8
        // would turn it upside down.
        if (!own.empty() && own.front().Low >= ranges.front().Low &&
            own.front().Low < ranges.front().High) {
            ranges.front().Low = own.front().Low + 1;
        }
    }
    list.values = cpu->GetEventPriorityList(ranges, withSame ? PriorityListSameAsInterrupt : 0);
    return list;
}

void TPriorItem::loadItem(const TLines& lines, int& cursor) {
    TVrntItem::loadItem(lines, cursor);
    if (getText().empty()) {
        setValueDirect(InterruptsDisabled);
    }
}

void TPriorItem::loadState(const TLines& lines, int& cursor) {
    TVrntItem::loadState(lines, cursor);
    // A restored state can hold a text that the present CPU does not offer, so it is compared with
    // the choices once the base has read it.
    AdjustToChoices();
}

void TPriorItem::loadStateFromStorage(TAbstractStorage& storage) {
    TVrntItem::loadStateFromStorage(storage);
    AdjustToChoices();
}

void TPriorItem::loadLinks(const TLines& lines, int& cursor) {
    TVrntItem::loadLinks(lines, cursor);
    m_mainPriority = ReadLinkOf<TPrioItem>(*this, lines, cursor, "PrioLink", m_mainPriority,
                                           "an interrupt priority item");
}

void TPriorItem::saveLinks(TLines& lines) const {
    TVrntItem::saveLinks(lines);
    writeLink(lines, "PrioLink", m_mainPriority);
}

bool TPriorItem::isDisabled() const {
    return TVrntItem::isDisabled() || (m_mainPriority != nullptr && !m_mainPriority->isEnabled());
}

void TPriorItem::itemChanged(TInspItem* item) {
    TVrntItem::itemChanged(item);
    if (item == nullptr || (item == m_mainPriority && m_mainPriority != nullptr)) {
        checkIt_Ex();
    }
    if (item == nullptr) {
        AdjustToChoices();
    }
}

void TPriorItem::AdjustToChoices() {
    const std::string text = getText();
    const std::vector<std::string> choices = getItems().values;
    // A missing text is replaced just when it contains the word "priority"; a plain number such as
    // "9" stays as it is. The last condition keeps one unlisted text from being exchanged for
    // another.
    if (!ListHolds(choices, text) && text.find("priority") != std::string::npos &&
        ListHolds(choices, InterruptsEnabled)) {
        setText(InterruptsEnabled);
    }
}

void TPriorItem::check() {
    // A disabled item skips the base check too, so its level and status stay as the last full
    // check left them.
    if (isDisabled()) {
        return;
    }
    TVrntItem::check();
    checkLevel();
}

void TPriorItem::checkLevel() {
    m_level = -1;
    const std::string text = getText();
    if (text.empty()) {
        setError("Unassigned event priority");
        return;
    }
    TCpu* const cpu = GetItemCpu(*this);
    if (cpu == nullptr) {
        showStatusText("");
        return;
    }
    const std::vector<TPriorityRange> ranges = cpu->GetPriorityLevels();
    if (ranges.empty()) {
        showStatusText("priority not supported");
        return;
    }
    if (text != SameAsInterrupt) {
        m_level = cpu->ResolvePriorityText(text, ranges);
    } else if (m_mainPriority == nullptr) {
        setError("Interrupt priority not known");
        return;
    } else {
        m_level = cpu->GetSameAsInterruptLevel();
        // A non-negative answer of the CPU is final. Otherwise the level is derived from the
        // interrupt's: on a CPU with normal order 3 gives 4 and -1 gives 0, while swapped order
        // takes the interrupt's level unchanged. An interrupt priority that is unsupported or
        // unused for the shared RTI gives the event the level of disabled interrupts instead.
        if (m_level < 0) {
            m_level = m_mainPriority->Level();
            const std::string& mainMessage = m_mainPriority->errorText();
            if (m_level < 0 && (mainMessage == TPrioItem::NotSupported ||
                                mainMessage == TPrioItem::NotUsedForSharedRti)) {
                m_level = cpu->ResolvePriorityText(InterruptsDisabled, ranges);
            } else if (!cpu->PrioritySwapped()) {
                // Above the interrupt's level; an interrupt item without a vector has none, so
                // the event takes the lowest level.
                ++m_level;
            }
        }
    }
    if (m_level < 0) {
        setError("Error in settings");
        return;
    }
    const std::int32_t mainLevel = m_mainPriority != nullptr ? m_mainPriority->Level() : -1;
    // The order is tested just where the CPU has a real scale: a single range that ends at 1 or
    // lower offers nothing to compare.
    const bool ranged = ranges.size() > 1 || ranges.front().High > 1;
    if (mainLevel >= 0 && text != InterruptsDisabled && ranged) {
        // In normal order with a top level of 7, event 5 against interrupt 5 is an error, but 7
        // against 7 passes because nothing higher exists. In swapped order smaller numbers rank
        // higher: with a lowest level of 0, event 3 against interrupt 2 is an error and 2 against
        // 2 passes.
        const bool below = cpu->PrioritySwapped()
                               ? m_level > mainLevel && ranges.front().Low < m_level
                               : m_level <= mainLevel && m_level < ranges.back().High;
        if (below) {
            setError("Event priority should be greater than interrupt priority (property: \"" +
                     m_mainPriority->getItemName() +
                     "\", priority=" + m_mainPriority->getTextValue() + ")");
            return;
        }
    }
    showStatusText(PrioritySymbolValue());
}

std::string TPriorItem::PrioritySymbolValue() const {
    // At such a level the event borrows the text of its interrupt priority; without that link the
    // plain number has to do.
    if (m_level >= TPrioItem::FirstTextLevel && m_mainPriority != nullptr) {
        return m_mainPriority->getText();
    }
    return std::to_string(m_level);
}

void TPriorItem::makeDefines() {
    if (isDisabled() || symbol().empty()) {
        return;
    }
    // The value is computed again from m_level and matches the status text of a successful check,
    // so the check has to come before the defines.
    defineSymbol(symbol(), PrioritySymbolValue());
}

} // namespace ds
