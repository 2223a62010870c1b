/*
 * Answers the template's %get and %set on the items of beans, addressed by a text path and an
 * attribute name. Access gathers one request in a TAccess, ResolveTarget picks the bean,
 * FindTargetItem picks the item, and RunAttribute hands both to the handler of the attribute. A
 * handler casts the item to the family it needs, then leaves text in the result or changes the
 * item, and raises the processor's result byte where a change calls for another run. A refused
 * request is reported as a macro error and comes back as nullopt.
 */
#include "codegen/item_attributes.h"

#include "cpu/cpu_bean.h"
#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"
#include "hwitems/addr_item.h"
#include "hwitems/intr_item.h"
#include "hwitems/pin_num_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prio_item.h"
#include "hwitems/prph_item.h"
#include "hwitems/tmng_item.h"
#include "items/bool_date_items.h"
#include "items/enum_grup_item.h"
#include "items/grup_items.h"
#include "items/i_hw_resource_item.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/list_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"
#include "items/xtrn_edit_items.h"
#include "project/bean.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"
#include "project/evnt_item.h"
#include "project/inhr_item.h"
#include "project/mthd_item.h"
#include "project/program_options.h"
#include "project/project.h"
#include "template/macro_processor.h"
#include "template/macro_text.h"
#include "template/string_list_edit.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace ds {

namespace {

// YesNo indexes this with 0 for false and 1 for true, so the order is part of its meaning.
constexpr std::array<std::string_view, 2> BoolNames = {"no", "yes"};
// The position of a name is the sharing type number that the port item takes and returns; keep the
// order.
constexpr std::array<std::string_view, 2> SharingTypeNames = {"DESIGN_TIME", "RUN_TIME"};

// Beans embedded in beans: how far the walk up to the outermost one goes before it stops.
constexpr int MaxEmbeddingDepth = 64;

// The comparison is exact. The caller chooses what an unknown name means: AttrTimeFormat passes -1
// to detect it, AttrSharingType passes the current value so that nothing changes.
template <std::size_t N>
int NameIndex(const std::array<std::string_view, N>& names, std::string_view text, int absent) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) {
            return static_cast<int>(i);
        }
    }
    return absent;
}

// An index outside the names gives an empty text instead of reading past the array.
template <std::size_t N> std::string NameOf(const std::array<std::string_view, N>& names, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < N ? std::string(names[std::size_t(i)])
                                                     : std::string();
}

std::string YesNo(bool value) {
    return std::string(BoolNames[value ? 1 : 0]);
}

// The conversion failure of an integer that has no message of its own ends the template run.
std::int32_t Int32OrThrow(std::string_view text) {
    if (const auto v = TryStrToInt32(text)) {
        return *v;
    }
    throw std::runtime_error("'" + std::string(text) + "' is not a valid integer value");
}

// The bean whose inheritance item holds the bean, searched from the project's beans down.
TBean* EmbeddingBeanIn(const TBean& holder, const TBean& bean, int depth) {
    // Depths 0 to 64 are searched. The limit ends the recursion should beans embed each other in a
    // circle.
    if (depth > MaxEmbeddingDepth) {
        return nullptr;
    }
    for (TInspItem* item : holder.InheritItems()) {
        const auto* inhr = dynamic_cast<const TInhrItem*>(item);
        auto* inner = inhr != nullptr ? dynamic_cast<TBean*>(inhr->inheritedBean()) : nullptr;
        if (inner == nullptr) {
            continue;
        }
        // Beans are compared by address, and the direct holder is returned, not the outermost
        // bean. With A holding B and B holding C, a search for C gives B; callers that want A ask
        // again with B.
        if (inner == &bean) {
            // The search reads through const references, but MarkSecondTestError has to set flags
            // on the bean it gets back.
            return const_cast<TBean*>(&holder);
        }
        if (TBean* found = EmbeddingBeanIn(*inner, bean, depth + 1)) {
            return found;
        }
    }
    return nullptr;
}

// nullptr means that no bean of the project embeds this one. MarkSecondTestError takes that as the
// end of its climb, SetSelectionByPrefix as a sign that the bean is not an inherited one.
TBean* EmbeddingBean(const TProject& project, const TBean& bean) {
    for (int i = 0; i < project.GetBeanCount(); ++i) {
        const auto* holder = dynamic_cast<const TBean*>(project.GetBean(i));
        if (holder == nullptr) {
            continue;
        }
        if (TBean* found = EmbeddingBeanIn(*holder, bean, 0)) {
            return found;
        }
    }
    return nullptr;
}

// One access: the path and attribute as the template gave them, the bean and item they name.
struct TAccess {
    TProject& project;
    TMacroProcessor& mp;
    TKS_Sts& sts;
    // 0 reads the attribute; the calls in this code that set one pass 1.
    int direction;
    // ResolveTarget cuts the bean prefix off, so the handlers and their messages see just the
    // item's symbol.
    std::string path;
    std::string attribute;
    // The text to set. On a read it is used by SymbolValue, which finds the name of the wanted
    // symbol here.
    std::string value;
    TBean* target = nullptr;
    TBean* addressing = nullptr; // the running bean when the path named a bean by a prefix
    TInspItem* item = nullptr;
    std::string result;

    [[nodiscard]] bool IsGet() const { return direction == 0; }
    // Reports the error and returns false, so that a handler can end with "return a.Fail(...)" and
    // Access turns the false into nullopt.
    bool Fail(std::string_view text) const {
        mp.MacroError(text);
        return false;
    }
    bool Unknown() const { return Fail("Unknown feature \"" + attribute + "\""); }
    // The handlers pass 1 for an ordinary change, 2 for RepeatCHGwithTiming and 3 for changes with
    // a wider effect, such as a list whose present length breaks its new bound.
    void Raise(std::uint8_t level) const { mp.RaiseResultByte(level); }
    // nullptr when the processor works without a component or with one that is not a TBean; Access
    // lets such a run reach the CPU bean alone.
    [[nodiscard]] TBean* Running() const { return dynamic_cast<TBean*>(mp.Component()); }
    [[nodiscard]] TCpu* Cpu() const { return sts.Cpu; }
    bool Done(std::string text) {
        result = std::move(text);
        return true;
    }
};

// Declared ahead of its definition because AttrReadOnlyAll sends a request of its own for the item
// and for the items below it.
std::optional<std::string> Access(TProject& project, TMacroProcessor& mp, std::string_view path,
                                  std::string_view attribute, int direction,
                                  std::string_view value);

// --- the path ------------------------------------------------------------------------------

TBean* BeanByName(const TAccess& a, std::string_view name) {
    constexpr std::string_view CpuBean = "_CPU_";
    // Tested first, so the CPU bean's name is not looked up among the inherited items.
    if (name == CpuBean) {
        return dynamic_cast<TBean*>(a.mp.Owner().CpuComponent());
    }
    if (!name.empty() && name.front() == '>') {
        // A project without such a bean, or one that cannot be searched, names no bean.
        try {
            // The leading ">" is dropped and the rest is searched as a name in the project. A CPU
            // bean found this way is refused; "_CPU_" is the way to address it.
            auto* bean =
                dynamic_cast<TBean*>(a.project.FindNodeByName(name.substr(1), NodeListMask(4), 2));
            return bean != nullptr && !bean->IsCpuBean() ? bean : nullptr;
        } catch (const std::exception&) {
            return nullptr;
        }
    }
    // A name without ">" is the symbol of an inheritance item known to the processor, and the bean
    // behind that item becomes the target.
    ITemplateItem* inhr = a.mp.FindInheritedItem(name);
    return inhr != nullptr ? dynamic_cast<TBean*>(inhr->SourceBean()) : nullptr;
}

bool ResolveTarget(TAccess& a) {
    // A path without a prefix belongs to the running bean, and addressing stays nullptr, which
    // SelectionOf later reads as "not through a prefix".
    if (a.path.empty() || a.path.front() != '@') {
        a.target = a.Running();
        return a.target != nullptr || a.Fail("Property not found: \"" + a.path + "\"");
    }
    const std::size_t close = a.path.find('@', 1);
    if (close == std::string::npos) {
        // A bean prefix without its closing "@" names no bean and no item.
        return a.Fail("Property not found: \"" + a.path + "\"");
    }
    // For "@Inhr@Prop" close is 5, the name is "Inhr", and erasing the first 6 characters below
    // leaves "Prop" as the path.
    const std::string name = a.path.substr(1, close - 1);
    // Can be nullptr when the CPU bean is addressed from a run without a bean; SelectionOf then
    // works on the item directly.
    a.addressing = a.Running();
    a.target = BeanByName(a, name);
    if (a.target == nullptr) {
        return a.Fail("Unassigned bean (property \"" + name + "\")");
    }
    a.path.erase(0, close + 1);
    return true;
}

bool FindTargetItem(TAccess& a) {
    // A CPU bean answers its compiler's and debugger's items after its own.
    const auto* const cpu = dynamic_cast<const ICpuBean*>(a.target);
    a.item = cpu != nullptr ? cpu->FindItemBySymbol(a.path) : a.target->FindItem(a.path);
    // The name and priority of an event are children of the event item, so a path such as
    // "OnEndName" matches no symbol of its own. It is split into the event "OnEnd" and its child
    // "Name". An item found by its full path wins, because the loop skips once a.item is set.
    for (const std::string_view child : {std::string_view("Name"), std::string_view("Priority")}) {
        if (a.item != nullptr || !a.path.ends_with(child) || a.target->EventList() == nullptr) {
            continue;
        }
        const std::string_view event =
            std::string_view(a.path).substr(0, a.path.size() - child.size());
        const TInspItem* found = a.target->EventList()->FindBySymbol(event);
        if (found != nullptr && found->childList() != nullptr) {
            a.item = found->childList()->FindBySymbol(child);
        }
    }
    return a.item != nullptr || a.Fail("Property not found: \"" + a.path + "\"");
}

// --- attributes of every item --------------------------------------------------------------

bool SetValue(TAccess& a) {
    TInspItem& item = *a.item;
    const std::string old = item.getText();
    // Setting the text the item already has leaves the result byte alone. A script that sets the
    // same value in every run would otherwise keep asking for another run.
    if (old == a.value) {
        return true;
    }
    // Reals are compared as numbers, since the same value can be written in several ways. The
    // tolerance is relative: at 1000 a difference up to 1e-7 counts as equal, while at 0 the match
    // must be exact. Text that is not a number is compared as -1000000 and so normally goes on to
    // setText.
    if (const auto* real = dynamic_cast<const TRealItem*>(&item)) {
        const double wanted = static_cast<double>(TryStrToFloat(a.value).value_or(-1000000.0L));
        const double current = real->getValue();
        if (std::fabs(wanted - current) <= std::fabs(current) / 1e10) {
            return true;
        }
    }
    // A peripheral may be given by a name that is not a device of the CPU. It is translated first,
    // and a name the CPU cannot resolve stores an empty text.
    std::string stored = a.value;
    if (dynamic_cast<const TPrphItem*>(&item) != nullptr && a.Cpu() != nullptr &&
        !a.Cpu()->IsDevice(a.value)) {
        stored = a.Cpu()->ResolveDeviceName(a.value).value_or("");
    }
    item.setText(stored);
    // Compared after the setter, because the item may refuse or adjust the text and then nothing
    // has moved. A change made while a CPU bean runs raises level 3 instead of 1.
    if (item.getText() != old) {
        const auto* running = dynamic_cast<const TComp*>(a.mp.Component());
        a.Raise(running != nullptr && running->IsCpuBean() ? 3 : 1);
    }
    return true;
}

bool GetValue(TAccess& a) {
    const TInspItem& item = *a.item;
    // Interrupt items are left out although they pass the peripheral cast; they answer with their
    // own text below. For a real device the CPU's default name is returned, which may differ from
    // the text the item holds.
    if (dynamic_cast<const TPrphItem*>(&item) != nullptr &&
        dynamic_cast<const TIntrItem*>(&item) == nullptr && a.Cpu() != nullptr) {
        const std::string text = item.getText();
        if (a.Cpu()->IsDevice(text)) {
            return a.Done(a.Cpu()->GetDeviceDefaultName(text));
        }
    }
    // Percent signs are doubled because the result goes back into template text, where a single
    // one starts a macro.
    return a.Done(DoublePercentSigns(item.getTextValue()));
}

bool AttrValue(TAccess& a) {
    return a.IsGet() ? GetValue(a) : SetValue(a);
}

// Reads the item's own text, without the device name lookup and the getTextValue form that Value
// uses. Setting is the same for both attributes.
bool AttrText(TAccess& a) {
    return a.IsGet() ? a.Done(DoublePercentSigns(a.item->getText())) : SetValue(a);
}

bool AttrName(TAccess& a) {
    return a.IsGet() ? a.Done(a.item->getItemName()) : a.Fail("Item name cannot be set.");
}

// A change script asks for the item's state as its check leaves it now.
void RecheckInChangeScript(const TAccess& a) {
    // In the other script states, and in a run without a component, the item answers with the
    // state its last check left.
    if (a.mp.Component() != nullptr && a.sts.RunningChangeScript == 1) {
        a.item->recheck();
    }
}

std::string MessageText(const TInspItem& item) {
    return item.isMessageShown() ? item.errorText() : std::string();
}

// Bit 0x04 on the item's bean and on every bean that embeds it.
void MarkSecondTestError(const TAccess& a) {
    // With A holding B and B holding C, an error on an item of C flags C, B and A. EmbeddingBean
    // searches the project again for each step up, and the depth limit ends the climb if the
    // embedding is circular.
    TBean* bean = TBean::GetItemBean(a.item);
    for (int depth = 0; bean != nullptr && depth <= MaxEmbeddingDepth; ++depth) {
        bean->AddErrorFlags(TBeanError::SecondTestRun);
        bean = EmbeddingBean(a.project, *bean);
    }
}

// A read gives the message just when the item shows one. A write stores the text in one of two
// places: as a generation error in script state 3, where the beans around the item are flagged
// too, and as a sticky error in the other states.
bool AttrError(TAccess& a) {
    TInspItem& item = *a.item;
    if (a.IsGet()) {
        RecheckInChangeScript(a);
        return a.Done(MessageText(item));
    }
    // An error that is already shown with this text is not set again, so a script that repeats it
    // does not raise the result byte each time.
    if (item.isMessageShown() && item.errorText() == a.value) {
        return true;
    }
    if (a.sts.RunningChangeScript == 3) {
        item.setGenerationError(a.value);
        MarkSecondTestError(a);
    } else {
        item.setStickyError(a.value);
    }
    // The list is told after the item has its new error, so that whatever it works out from its
    // items sees the new state.
    if (item.list() != nullptr) {
        item.list()->ErrorsChanged();
    }
    a.Raise(1);
    return true;
}

bool AttrIsError(TAccess& a) {
    if (!a.IsGet()) {
        return a.Unknown();
    }
    RecheckInChangeScript(a);
    // Timing items keep an error state of their own that hasError need not reflect, so either one
    // makes the answer "yes".
    const auto* timing = dynamic_cast<const ITimingTypeItem*>(a.item);
    const bool timingError =
        timing != nullptr && timing->TimingStateIndex() == ITimingTypeItem::TimingErrorShown;
    return a.Done(YesNo(a.item->hasError() || timingError));
}

// Can be set but not read, and does not raise the result byte.
bool AttrWarning(TAccess& a) {
    if (a.IsGet()) {
        return a.Unknown();
    }
    a.item->setWarning(a.value);
    return true;
}

bool SetReadOnly(TAccess& a) {
    TInspItem& item = *a.item;
    // A leading "!" forces the change. "no" leaves an item read-only if its definition or the user
    // made it so, while "!no" clears those two marks as well. For "yes" and "!yes" the effect is
    // the same.
    const bool forced = !a.value.empty() && a.value.front() == '!';
    const bool wanted = IsTrueText(forced ? std::string_view(a.value).substr(1) : a.value);
    if (wanted) {
        // Asked before the setter runs; afterwards the item would report read-only in any case and
        // the change could not be seen.
        if (!item.getReadOnly()) {
            a.Raise(1);
        }
        item.setReadOnly(true);
        return true;
    }
    if (!forced && (item.getDefinedReadOnly() || item.getUserReadOnly())) {
        return true;
    }
    item.setReadOnly(false);
    if (forced) {
        item.setUserReadOnly(false);
        item.setDefinedReadOnly(false);
    }
    a.Raise(1);
    return true;
}

bool AttrReadOnly(TAccess& a) {
    return a.IsGet() ? a.Done(YesNo(a.item->getReadOnly())) : SetReadOnly(a);
}

// "%set ReadOnly" on the item and every item below it, each addressed by its symbol.
bool AttrReadOnlyAll(TAccess& a) {
    // Refused through a bean prefix, because the requests below pass bare symbols, which Access
    // resolves on the running bean and not on the prefixed one.
    if (a.IsGet() || a.target != a.Running()) {
        return a.Unknown();
    }
    (void)Access(a.project, a.mp, a.item->symbol(), "ReadOnly", 1, a.value);
    auto* group = dynamic_cast<TGrupPrev*>(a.item);
    TInspList* children = group != nullptr ? group->childList() : nullptr;
    if (children == nullptr) {
        return true;
    }
    // The results of these requests are dropped: a child that refuses reports its own macro error
    // and the walk goes on with the next one.
    for (TInspItem* child = children->GetItem(0); child != nullptr;
         child = children->GetNextItem(child, true)) {
        (void)Access(a.project, a.mp, child->symbol(), "ReadOnly", 1, a.value);
    }
    return true;
}

// Gives the stored error text whether or not the item shows it, unlike Error, which is empty for a
// hidden message. Peripheral, CPU frequency and speed mode items do not know this attribute.
bool AttrExtraText(TAccess& a) {
    if (dynamic_cast<const TPrphItem*>(a.item) != nullptr ||
        dynamic_cast<const TCpuFreqItem*>(a.item) != nullptr ||
        dynamic_cast<const TCpuSpeedModeItem*>(a.item) != nullptr) {
        return a.Unknown();
    }
    if (a.IsGet()) {
        return a.Done(a.item->errorText());
    }
    if (a.item->errorText() != a.value) {
        a.item->setErrorText(a.value);
        a.Raise(1);
    }
    return true;
}

bool AttrItemLevel(TAccess& a) {
    if (a.IsGet()) {
        return a.Done(std::string(ItemLevelText(a.item->itemLevel())));
    }
    // A text that names no level is ignored without a macro error, and the request still counts as
    // done.
    const auto level = ItemLevelFromText(a.value);
    if (!level) {
        return true;
    }
    if (*level != a.item->itemLevel()) {
        a.item->setItemLevel(*level);
    }
    // The root list is refreshed even when the level was already the wanted one.
    if (TInspList* root = a.item->getRootList()) {
        root->Refresh();
    }
    return true;
}

// The item defines its symbols into an empty scope; the processor's tables stay as they were.
bool AttrSymbolValue(TAccess& a) {
    if (!a.IsGet()) {
        return a.Unknown();
    }
    TMacroProcessor& mp = a.mp;
    // The member initializers run before the constructor body, so defines, lists and allow hold
    // the processor's state from before the scratch scope. They read through the member mp, which
    // has to stay the first member.
    struct TScope {
        TMacroProcessor& mp;
        TSymbolList* defines = mp.PrgDefines();
        TListTable* lists = mp.PrgLists();
        bool allow = mp.AllowGlobalDefines();
        explicit TScope(TMacroProcessor& processor) : mp(processor) {
            mp.PushScratchSymbols();
            mp.ClearCurrentLists();
            mp.SetAllowGlobalDefines(true);
        }
        // Also runs when makeDefines throws, so the processor gets its symbols, lists and
        // global-define setting back in that case too.
        ~TScope() {
            mp.PopScratchSymbols();
            mp.SetAllowGlobalDefines(allow);
            mp.SetPrgDefines(defines);
            mp.SetPrgLists(lists);
        }
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;
    } scope(mp);
    a.item->makeDefines();
    // The name looked up is a.value, which Access filled from the brackets of "SymbolValue[name]".
    // A symbol that the item does not define gives "#undef#".
    const int i = TMacroProcessor::FindSymbolIn(a.value, &mp.GlobalSymbols());
    // The value is copied into the result here, before the scope ends and takes the scratch
    // symbols away.
    return a.Done(i >= 0 ? std::string(mp.GlobalSymbols().Value(i)) : std::string("#undef#"));
}

// The automatic peripheral choice runs first, without renaming the devices it touches.
bool AttrDisabledValue(TAccess& a) {
    if (!a.IsGet()) {
        return a.Unknown();
    }
    if (auto* prph = dynamic_cast<TPrphItem*>(a.item)) {
        bool& rename = ProgramOptions().RenamePeripheries;
        // Binds the program option by reference and copies its present value. It must be created
        // before the option is switched off, or the copy would hold the changed value; the
        // destructor puts it back on a throw as well.
        struct TRestore {
            bool& option;
            bool old;
            ~TRestore() { option = old; }
        } restore{rename, rename};
        rename = false;
        prph->DoAutoSet();
    }
    // The read comes after the automatic choice, so the answer is the device just chosen. Items
    // that are not peripherals come straight here and answer like Value.
    return GetValue(a);
}

// Changes nothing on the item and ignores the given value; its whole effect is the level 2 on the
// result byte.
bool AttrRepeatChg(TAccess& a) {
    if (a.IsGet()) {
        return a.Unknown();
    }
    a.Raise(2);
    return true;
}

// --- enumerations, numbers and lists -------------------------------------------------------

bool AttrBool(TAccess& a) {
    auto* boolItem = dynamic_cast<TBoolItem*>(a.item);
    auto* boolGroup = dynamic_cast<TBoolGrupItem*>(a.item);
    if (boolItem == nullptr && boolGroup == nullptr) {
        return a.Fail("Error in item type, boolean expected");
    }
    if (a.IsGet()) {
        return a.Done(YesNo(boolItem != nullptr ? boolItem->getValue() : boolGroup->value()));
    }
    // Text other than "yes" switches the item off and is not reported as an error.
    const bool wanted = SameText(a.value, "yes");
    if (boolItem != nullptr) {
        boolItem->setValue(wanted);
    } else {
        boolGroup->setValue(wanted);
    }
    return true;
}

// The index of an enumeration-like item; nullopt for other families.
std::optional<int> EnumIndexOf(const TInspItem* item) {
    if (const auto* e = dynamic_cast<const TIntgEnumItem*>(item)) {
        return e->GetEnumIndex();
    }
    if (const auto* e = dynamic_cast<const TEnumItem*>(item)) {
        return e->index();
    }
    if (const auto* e = dynamic_cast<const TEnumGrupItem*>(item)) {
        return e->index();
    }
    if (const auto* e = dynamic_cast<const TVrntItem*>(item)) {
        return e->getIndex();
    }
    return std::nullopt;
}

// Tries the families in the order of EnumIndexOf, so an item that passed more than one cast would
// be written through the same one it is read through.
void SetEnumIndex(TInspItem* item, int index) {
    if (auto* intgEnum = dynamic_cast<TIntgEnumItem*>(item)) {
        intgEnum->SetEnumIndex(index);
        return;
    }
    if (auto* enumItem = dynamic_cast<TEnumItem*>(item)) {
        enumItem->setIndex(index);
        return;
    }
    if (auto* group = dynamic_cast<TEnumGrupItem*>(item)) {
        group->setIndex(index);
        return;
    }
    if (auto* variant = dynamic_cast<TVrntItem*>(item)) {
        variant->setIndex(index);
    }
}

bool AttrIndex(TAccess& a) {
    const auto current = EnumIndexOf(a.item);
    if (!current) {
        return a.Fail("Error in property type: \"" + a.path + "\"");
    }
    if (a.IsGet()) {
        return a.Done(std::to_string(*current));
    }
    const auto wanted = TryStrToInt32(a.value);
    if (!wanted) {
        return a.Fail("Error in integer value: " + a.value + " for property \"" + a.path +
                      "\" Index");
    }
    // An unchanged index skips the setter altogether.
    if (*wanted != *current) {
        SetEnumIndex(a.item, *wanted);
        // The setter may refuse the index, or clamp it back onto the current one: only a moved
        // index asks for another run.
        if (EnumIndexOf(a.item) != current) {
            a.Raise(1);
        }
    }
    return true;
}

bool AttrItemsCount(TAccess& a) {
    // The attribute is read only: a %set is an unknown feature whatever the item's family.
    if (!a.IsGet()) {
        return a.Unknown();
    }
    // Stays empty when the item is none of the three families, which separates a wrong item type
    // from a count of 0.
    std::optional<int> count;
    if (const auto* e = dynamic_cast<const TEnumItem*>(a.item)) {
        count = e->getEnumItemCount();
    } else if (const auto* g = dynamic_cast<const TEnumGrupItem*>(a.item)) {
        count = g->getPopupItemCount();
    } else if (const auto* v = dynamic_cast<const TVrntItem*>(a.item)) {
        count = v->getItemsCount();
    }
    if (!count) {
        return a.Fail("Error in item type, enum item required");
    }
    return a.Done(std::to_string(*count));
}

// "index text": the index before the first blank (-1 when unparsable), the text after it.
std::pair<int, std::string> IndexAndText(std::string_view value) {
    // "3 Not available" gives 3 and "Not available"; a lone "3" has no blank and gives 3 with an
    // empty text.
    const std::size_t blank = value.find(' ');
    const std::string_view number = value.substr(0, blank);
    const std::string text =
        blank == std::string_view::npos ? std::string() : std::string(value.substr(blank + 1));
    return {TryStrToInt32(number).value_or(-1), text};
}

bool AttrIndexError(TAccess& a) {
    if (a.IsGet()) {
        return a.Unknown();
    }
    const auto [index, text] = IndexAndText(a.value);
    // Catches a written negative number and the -1 that stands for unparsable text alike.
    if (index < 0) {
        return a.Fail("Bad Index");
    }
    if (auto* e = dynamic_cast<TEnumItem*>(a.item)) {
        e->setValueError(index, text);
        return true;
    }
    if (auto* g = dynamic_cast<TEnumGrupItem*>(a.item)) {
        g->setIndexError(index, text);
        return true;
    }
    return a.Fail("Error in item type, enum item required");
}

bool AttrIndexWarning(TAccess& a) {
    if (a.IsGet()) {
        return a.Unknown();
    }
    // Warnings per index exist for TEnumItem alone; the enumeration groups that IndexError accepts
    // are refused here.
    auto* e = dynamic_cast<TEnumItem*>(a.item);
    if (e == nullptr) {
        return a.Fail("Error in item type, enum item required");
    }
    const auto [index, text] = IndexAndText(a.value);
    if (index < 0) {
        return a.Fail("Bad Index");
    }
    e->setValueWarning(index, text);
    return true;
}

bool AttrTypeSpecName(TAccess& a) {
    // Checked before the direction, so reading the type from any other item is an unknown feature
    // as well.
    if (dynamic_cast<const TEnumItem*>(a.item) == nullptr &&
        dynamic_cast<const TIntgEnumItem*>(a.item) == nullptr) {
        return a.Unknown();
    }
    TInspItem& item = *a.item;
    if (a.IsGet()) {
        return a.Done(item.typeSpecName());
    }
    if (a.value == item.typeSpecName()) {
        return true;
    }
    // Comes after the test for the same name, so asking a fixed item for the type it already has
    // is not an error.
    if (!item.getTypeChangeAble()) {
        return a.Fail("It is not possible to change Type of the item \"" + item.getItemName() +
                      "\". Use Tessary to set feature \"TypeChangeAble\" to true for the item.");
    }
    const std::string kept = item.getText();
    auto* e = dynamic_cast<TEnumItem*>(&item);
    // Remembered because the flag is forced on below while the old text is put back. Only
    // TEnumItem has it; for other items the value is unused.
    const bool canDelete = e != nullptr && e->canDelete();
    // The item keeps its value where the new type allows it; a type that refuses it leaves the
    // item as the new type makes it.
    try {
        item.setTypeSpecName(a.value);
        if (e != nullptr) {
            e->setCanDelete(true);
        }
        item.setText(kept);
    } catch (const std::runtime_error&) {
    }
    // Placed after the catch, so the flag gets its old state back both when the type accepted the
    // text and when a runtime_error was swallowed. Other exceptions pass through to the caller.
    if (e != nullptr) {
        e->setCanDelete(canDelete);
    }
    a.Raise(1);
    return true;
}

// The max flag picks which bound is compared and written, so MinValue and MaxValue share one path.
// An equal value neither calls the setter nor raises the result byte.
bool SetIntgBound(TAccess& a, TIntgItem& item, bool max) {
    const auto v = TryStrToInt32(a.value);
    if (!v) {
        return a.Fail("Error in integer value: " + a.value + " for property \"" + a.path + "\"");
    }
    if (*v != (max ? item.maxValue() : item.minValue())) {
        max ? item.setMaxValue(*v) : item.setMinValue(*v);
        a.Raise(1);
    }
    return true;
}

bool SetRealBound(TAccess& a, TRealItem& item, bool max) {
    const auto v = TryStrToFloat(a.value);
    if (!v) {
        return a.Fail("Error in real value: " + a.value + " for property \"" + a.path + "\"");
    }
    // Narrowed before the comparison. Where long double is wider than double, a parsed 0.1 would
    // differ from the item's 0.1 and count as a change although nothing moved.
    const double bound = static_cast<double>(*v);
    if (bound != (max ? item.maxValue() : item.minValue())) {
        max ? item.setMaxValue(bound) : item.setMinValue(bound);
        a.Raise(1);
    }
    return true;
}

bool SetListBound(TAccess& a, TListItem& item, bool max) {
    const auto v = TryStrToInt32(a.value);
    if (!v) {
        return a.Fail("Error in integer value: " + a.value + " for property \"" + a.path + "\"");
    }
    if (*v != (max ? item.maxItems() : item.minItems())) {
        // Counted before the setter runs, since that may change the list itself. A list without
        // children counts as 0.
        const int count = item.childList() != nullptr ? item.childList()->GetCount() : 0;
        // Level 3 means the present list breaks the new bound. With 6 children a new maximum of 4
        // raises 3, and a new maximum of 8 raises 1; for a minimum the comparison is the other way
        // round.
        a.Raise((max ? count > *v : count < *v) ? 3 : 1);
    }
    max ? item.setMaxItems(*v) : item.setMinItems(*v);
    return true;
}

// Serves integers, reals and lists. For a list the bounds are the smallest and largest number of
// items, not values.
bool AttrBound(TAccess& a, bool max) {
    auto* intg = dynamic_cast<TIntgItem*>(a.item);
    auto* real = dynamic_cast<TRealItem*>(a.item);
    auto* list = dynamic_cast<TListItem*>(a.item);
    if (intg == nullptr && real == nullptr && list == nullptr) {
        return a.Fail("Error in type of the item");
    }
    if (a.IsGet()) {
        if (intg != nullptr) {
            return a.Done(std::to_string(max ? intg->maxValue() : intg->minValue()));
        }
        if (real != nullptr) {
            return a.Done(RealToMacroText(max ? real->maxValue() : real->minValue()));
        }
        return a.Done(std::to_string(max ? list->maxItems() : list->minItems()));
    }
    if (intg != nullptr) {
        return SetIntgBound(a, *intg, max);
    }
    return real != nullptr ? SetRealBound(a, *real, max) : SetListBound(a, *list, max);
}

bool AttrMinValue(TAccess& a) {
    return AttrBound(a, false);
}
bool AttrMaxValue(TAccess& a) {
    return AttrBound(a, true);
}

bool AttrMaxItem(TAccess& a) {
    const auto* list = dynamic_cast<const TListItem*>(a.item);
    if (list == nullptr) {
        return a.Fail("%get MaxItem - error in item type");
    }
    if (!a.IsGet()) {
        return a.Fail("\"%set MaxItem\" is not supported");
    }
    const int count = list->childList() != nullptr ? list->childList()->GetCount() : 0;
    // The index of the last item counted from 0: 2 for three items and -1 for an empty list. The
    // allowed number of items is read through MaxValue instead.
    return a.Done(std::to_string(count - 1));
}

bool AttrItemsNameFirstIndex(TAccess& a) {
    auto* list = dynamic_cast<TListItem*>(a.item);
    if (list == nullptr) {
        return a.Fail("Error in item type, list expected");
    }
    if (a.IsGet()) {
        return a.Done(std::to_string(list->itemsNameFirstIndex()));
    }
    // Unparsable text becomes -1 and is refused together with the negative numbers.
    const int index = TryStrToInt32(a.value).value_or(-1);
    if (index < 0) {
        return a.Fail("Error in Index");
    }
    list->setItemsNameFirstIndex(index);
    return true;
}

bool AttrItemFile(TAccess& a) {
    auto* list = dynamic_cast<TListItemFromFile*>(a.item);
    if (list == nullptr) {
        return a.Fail("Error in type of the item, ListItemFromFile expected");
    }
    if (a.IsGet()) {
        return a.Done(list->itemsFile());
    }
    // The file name is compared exactly, and an equal one neither sets nor raises anything.
    if (list->itemsFile() != a.value) {
        list->setItemsFile(a.value);
        a.Raise(1);
    }
    return true;
}

bool AttrStrings(TAccess& a) {
    auto* strings = dynamic_cast<TStrgListItem*>(a.item);
    if (strings == nullptr) {
        return a.Fail("%set Strings - bad item type");
    }
    if (a.IsGet()) {
        return a.Fail("\"%get Strings\" is not supported");
    }
    // The value is an edit command for the list, applied directly to the item's own lines; the
    // third argument opens the error messages.
    return EditStringList(a.mp, strings->stringList(), "%set Strings -", a.value);
}

bool AttrImportSymbols(TAccess& a) {
    auto* import = dynamic_cast<TImportPropFromCpu*>(a.item);
    if (import == nullptr) {
        return a.Fail("%set ImportSymbols - bad item type");
    }
    if (a.IsGet()) {
        return a.Fail("\"%get ImportSymbols\" is not supported");
    }
    // The command works on a local list that is stored back after it succeeded, so a refused edit
    // leaves the item's symbols as they were.
    TLines symbols = import->ImportSymbols();
    if (!EditStringList(a.mp, symbols, "%set ImportSymbols -", a.value)) {
        return false;
    }
    import->SetImportSymbols(std::move(symbols));
    return true;
}

// Line[n] of a string list item: n counts from 1; one past the last line appends.
bool LineAccess(TAccess& a) {
    auto* strings = dynamic_cast<TStrgListItem*>(a.item);
    if (strings == nullptr) {
        return a.Fail("Error in type of the item");
    }
    constexpr std::size_t Open = 5; // "Line["
    // For "Line[3]" the length is 7, so one character from position 5 is taken: "3", which makes k
    // 2. The length test keeps a bare "Line[" from giving a negative count.
    const std::string_view number =
        a.attribute.size() > Open
            ? std::string_view(a.attribute).substr(Open, a.attribute.size() - Open - 1)
            : std::string_view();
    const int k = TryStrToInt32(number).value_or(-1) - 1;
    std::vector<std::string>& lines = strings->stringList();
    const int count = static_cast<int>(lines.size());
    if (k >= 0 && k < count) {
        if (a.IsGet()) {
            return a.Done(lines[std::size_t(k)]);
        }
        lines[std::size_t(k)] = a.value;
        return true;
    }
    // With 3 lines, setting Line[4] appends, while reading it or setting Line[5] is out of range.
    if (!a.IsGet() && k == count) {
        lines.push_back(a.value);
        return true;
    }
    return a.Fail("Index out of range");
}

bool AttrExpanded(TAccess& a) {
    auto* group = dynamic_cast<TGrupPrev*>(a.item);
    if (group == nullptr) {
        return a.Fail("Error in type of the item, Group expected");
    }
    // Worked with as a number: 1 and 2 read as expanded, and states above 1 are fixed, so a %set
    // on them succeeds without any effect.
    const auto state = static_cast<int>(group->expanded());
    if (a.IsGet()) {
        return a.Done(YesNo(state == 1 || state == 2));
    }
    if (state > 1) {
        return true;
    }
    group->setExpanded(IsTrueText(a.value) ? TExpanded::expYES : TExpanded::expNO);
    a.Raise(1);
    return true;
}

bool AttrTimeFormat(TAccess& a) {
    auto* time = dynamic_cast<TTimeItem*>(a.item);
    if (time == nullptr) {
        return a.Fail("Error in item type, time required");
    }
    if (a.IsGet()) {
        return a.Done(NameOf(TimeFormatNames, static_cast<int>(time->timeFormat())));
    }
    // The position in TimeFormatNames is cast straight to TTimeFormat, so the names must stay in
    // the order of the enumeration.
    const int i = NameIndex(TimeFormatNames, a.value, -1);
    if (i < 0) {
        return a.Fail("Unsupported value");
    }
    time->setTimeFormat(static_cast<TTimeFormat>(i));
    return true;
}

// --- method and event items ----------------------------------------------------------------

void EnableSelection(TMthdItem& item) {
    item.enableMethod();
}
// These helpers come in pairs, one overload for methods and one for events, so that
// SetSelectionByPrefix and SelectionOf can be written once as templates over both item types.
void EnableSelection(TEvntItem& item) {
    item.enableEvent();
}
bool IsPublished(const TMthdItem& item) {
    return item.methodScope() == TMthdEvntScope::mePUBLISHED;
}
bool IsPublished(const TEvntItem& item) {
    return item.eventScope() == TMthdEvntScope::mePUBLISHED;
}
std::string_view InheritedKind(const TMthdItem&) {
    return "methods";
}
std::string_view InheritedKind(const TEvntItem&) {
    return "events";
}

// Through a bean prefix only the optional flag for the addressing bean changes, and only for an
// item of an interface applied to its shared bean in mode 2 for that bean. index -1: "enable".
template <class T> bool SetSelectionByPrefix(TAccess& a, T& item, int index) {
    // Both conditions concern the bean that does the addressing: the item must be published, and
    // its mode is asked for that bean and not for the one that owns it.
    if (!IsPublished(item) || item.getModeForBean(a.addressing) != 2) {
        return a.Fail("%set Selection cannot be used for inherited " +
                      std::string(InheritedKind(item)) + " of this type");
    }
    if (index < 0) {
        (void)item.setOptionalValue(a.addressing, false);
        return true;
    }
    const auto wanted = static_cast<TSelection>(index);
    // An unknown selection name arrives here as No and is refused with the same message.
    if (wanted == TSelection::No || wanted == TSelection::Yes) {
        return a.Fail("\"%set Selection " + a.value +
                      "\" cannot be used for inherited/shared beans.");
    }
    if (wanted == TSelection::Always) {
        (void)item.setOptionalValue(a.addressing, true);
        return true;
    }
    // Reached by the selections other than No, Yes and Always. They make sense for a bean embedded
    // in another one; a shared bean that stands in the project by itself has no embedding bean and
    // is refused.
    if (EmbeddingBean(a.project, *a.target) == nullptr) {
        return a.Fail("\"%set Selection " + a.value + "\" can be used only for inherited beans.");
    }
    (void)item.setOptionalValue(a.addressing, false);
    return true;
}

// Reads the selection of a method or event, or changes it. A request through a bean prefix goes to
// SetSelectionByPrefix and leaves the selection itself alone; a direct one changes the item.
template <class T> bool SelectionOf(TAccess& a, T& item) {
    if (a.IsGet()) {
        return a.Done(std::string(SelectionText(item.getSelected())));
    }
    const bool enable = SameText(a.value, "enable");
    // An item fixed by its definition is left alone, and the request still succeeds, also when it
    // came through a prefix.
    if (enable && item.getDefinedReadOnly()) {
        return true;
    }
    // Exact names only: "YES" is no name and counts as "no".
    const int index =
        enable ? -1 : static_cast<int>(SelectionFromText(a.value).value_or(TSelection::No));
    if (a.addressing != nullptr) {
        return SetSelectionByPrefix(a, item, index);
    }
    const TSelection before = item.getSelected();
    if (enable) {
        EnableSelection(item);
    } else if (static_cast<TSelection>(index) != before) {
        item.setSelected(static_cast<TSelection>(index));
    }
    // Read back from the item, since enabling or setting may leave the selection where it was.
    if (item.getSelected() != before) {
        a.Raise(1);
    }
    return true;
}

bool AttrSelection(TAccess& a) {
    if (auto* method = dynamic_cast<TMthdItem*>(a.item)) {
        return SelectionOf(a, *method);
    }
    if (auto* event = dynamic_cast<TEvntItem*>(a.item)) {
        return SelectionOf(a, *event);
    }
    return a.Fail("Method/event not found: \"" + a.path + "\"");
}

// --- hardware items ------------------------------------------------------------------------

bool AttrAllocate(TAccess& a) {
    auto* prph = dynamic_cast<TPrphItem*>(a.item);
    if (prph == nullptr) {
        return a.Fail("Error in type of the item, Peripheral expected");
    }
    if (a.IsGet()) {
        return a.Done(YesNo(prph->GetAllocate()));
    }
    // Compared as truth values, so a different spelling of the same state does not count as a
    // change.
    if (IsTrueText(a.value) != prph->GetAllocate()) {
        prph->SetAllocate(IsTrueText(a.value));
        a.Raise(1);
    }
    return true;
}

bool AttrSpecRegsRequired(TAccess& a) {
    auto* prph = dynamic_cast<TPrphItem*>(a.item);
    if (prph == nullptr) {
        return a.Fail("bad item type, PRPH expected");
    }
    if (a.IsGet()) {
        return a.Done(prph->GetSpecRegsRequiredText());
    }
    prph->SetSpecRegsRequiredText(a.value);
    return true;
}

bool AttrSharingType(TAccess& a) {
    auto* port = dynamic_cast<TPortItem*>(a.item);
    if (port == nullptr) {
        return a.Unknown();
    }
    if (a.IsGet()) {
        return a.Done(NameOf(SharingTypeNames, port->GetSharingType()));
    }
    // An unknown name falls back to the current type, so the port keeps its setting and no error
    // is reported.
    port->SetSharingType(NameIndex(SharingTypeNames, a.value, port->GetSharingType()));
    return true;
}

bool AttrPinNumber(TAccess& a) {
    auto* pin = dynamic_cast<TPinNumItem*>(a.item);
    if (pin == nullptr) {
        return a.Unknown();
    }
    if (a.IsGet()) {
        return a.Done(std::to_string(pin->PinNumber()));
    }
    const std::string old = pin->getText();
    // Text that is no integer throws and ends the template run, where most handlers report a macro
    // error and let it go on.
    const std::int32_t number = Int32OrThrow(a.value);
    if (number == pin->PinNumber()) {
        return true;
    }
    // SetPinNumber takes 16 bits. Without this check 40000 would be narrowed to -25536 and set as
    // a different pin.
    if (number < INT16_MIN || number > INT16_MAX) {
        throw std::runtime_error("Range check error");
    }
    pin->SetPinNumber(static_cast<std::int16_t>(number));
    if (pin->GetAutoSet() != TAutoSet::as_NEVER) {
        pin->SelectSingleCandidate(false);
    }
    // Compared after the number and the automatic selection have both been applied, since either
    // may change the text of the item.
    if (pin->getText() != old) {
        a.Raise(3);
    }
    return true;
}

bool AttrSameValueIndexAsPin(TAccess& a) {
    auto* port = dynamic_cast<TPortItem*>(a.item);
    if (port == nullptr) {
        return a.Fail("Error in item type, pin expected");
    }
    if (a.IsGet()) {
        const TPortItem* linked = port->SameValueIndexAsPin();
        // "NULL" stands for no linked pin in both directions, so a value read here can be set
        // again unchanged.
        return a.Done(linked != nullptr ? linked->symbol() : std::string("NULL"));
    }
    if (a.value == "NULL") {
        port->SetSameValueIndexAsPin(nullptr);
        return true;
    }
    TInspList* root = port->getRootList();
    TInspItem* found = root != nullptr ? root->FindBySymbol(a.value) : nullptr;
    auto* linked = dynamic_cast<TPortItem*>(found);
    // A symbol that belongs to an item of another type ends the run with an exception. One that
    // names no item at all clears the link, as "NULL" does.
    if (found != nullptr && linked == nullptr) {
        throw std::runtime_error("Invalid class typecast");
    }
    port->SetSameValueIndexAsPin(linked);
    return true;
}

bool AttrMainPriority(TAccess& a) {
    auto* prior = dynamic_cast<TPriorItem*>(a.item);
    if (prior == nullptr) {
        return a.Unknown();
    }
    const TPrioItem* linked = prior->MainPriority();
    if (a.IsGet()) {
        return a.Done(linked != nullptr ? linked->symbol() : std::string("#NULL#"));
    }
    if (a.value == "#NULL#") {
        if (linked != nullptr) {
            prior->SetMainPriority(nullptr);
            a.mp.SetResultByte(1);
        }
        return true;
    }
    // The link is compared by symbol, so naming the present main priority again changes nothing.
    if (linked != nullptr && linked->symbol() == a.value) {
        return true;
    }
    TInspList* properties = a.target->PropertyList();
    auto* prio = dynamic_cast<TPrioItem*>(properties != nullptr ? properties->FindBySymbol(a.value)
                                                                : nullptr);
    // An unknown symbol, or one of an item that is not a priority, keeps the present link and is
    // not a template error.
    if (prio == nullptr) {
        WarningBeep();
        return true;
    }
    prior->SetMainPriority(prio);
    return true;
}

bool AttrAddrType(TAccess& a) {
    auto* addr = dynamic_cast<TAddrItem*>(a.item);
    if (addr == nullptr) {
        return a.Fail("Error in type of the item, Address expected");
    }
    const std::string current = AddrTypesToText(addr->AddrTypes());
    if (a.IsGet()) {
        return a.Done(current);
    }
    // The types are compared in their text form, so the text must match what AddrTypesToText
    // produces to count as unchanged.
    if (current != a.value) {
        addr->SetAddrTypeText(a.value);
        a.Raise(1);
    }
    return true;
}

bool AttrCount(TAccess& a, bool max) {
    auto* count = dynamic_cast<ICountItem*>(a.item);
    if (count == nullptr) {
        return a.Fail("Error in type of the item, TCfpiItem expected");
    }
    const std::int64_t current = max ? count->GetMaxCount() : count->GetMinCount();
    if (a.IsGet()) {
        return a.Done(std::to_string(current));
    }
    // The counts are 64 bits wide but the template's text is read as 32 bits; text outside that
    // range or not a number throws instead of reporting a macro error.
    const std::int64_t wanted = Int32OrThrow(a.value);
    if (wanted != current) {
        max ? count->SetMaxCount(wanted) : count->SetMinCount(wanted);
        a.Raise(1);
    }
    return true;
}

bool AttrMinCount(TAccess& a) {
    return AttrCount(a, false);
}
bool AttrMaxCount(TAccess& a) {
    return AttrCount(a, true);
}

bool AttrTimingType(TAccess& a) {
    auto* timing = dynamic_cast<ITimingTypeItem*>(a.item);
    if (timing == nullptr) {
        return a.Fail("Error in item type, timing item required");
    }
    if (a.IsGet()) {
        const int type = timing->TimingTypeIndex();
        // An index outside the known types gives an empty text, so the cast to TTimingType is made
        // for valid numbers alone.
        return a.Done(type >= 0 && type < TimingTypeCount
                          ? std::string(TimingTypeMacroName(static_cast<TTimingType>(type)))
                          : std::string());
    }
    // The names the timing item defines for the templates, compared exactly.
    for (int type = 0; type < TimingTypeCount; ++type) {
        if (TimingTypeMacroName(static_cast<TTimingType>(type)) == a.value) {
            timing->SetTimingTypeIndex(type);
            return true;
        }
    }
    return a.Fail("Unsupported value");
}

bool AttrOverClocked(TAccess& a) {
    auto* timing = dynamic_cast<ITimingTypeItem*>(a.item);
    if (timing == nullptr) {
        return a.Unknown();
    }
    if (a.IsGet()) {
        return a.Done(YesNo(timing->TimingOverclocked()));
    }
    // The flag is written and the result byte raised when the wanted state differs from the
    // present one.
    if (IsTrueText(a.value) != timing->TimingOverclocked()) {
        timing->SetTimingOverclocked(IsTrueText(a.value));
        a.Raise(1);
    }
    return true;
}

// --- the table -----------------------------------------------------------------------------

struct TAttribute {
    // Matched exactly, including case: "ReadOnlyALL" is found, "ReadOnlyAll" is an unknown
    // feature.
    std::string_view name;
    bool (*handler)(TAccess&);
};

// The search runs through the whole list, so the order does not matter. The size has to match the
// number of entries: a spare slot would hold an empty name with a null handler, and an empty
// attribute name would then call it.
constexpr std::array<TAttribute, 40> Attributes = {{
    {"Name", AttrName},
    {"Text", AttrText},
    {"Bool", AttrBool},
    {"Value", AttrValue},
    {"Error", AttrError},
    {"Index", AttrIndex},
    {"IsError", AttrIsError},
    {"Warning", AttrWarning},
    {"Strings", AttrStrings},
    {"MaxItem", AttrMaxItem},
    {"ReadOnly", AttrReadOnly},
    {"MinValue", AttrMinValue},
    {"MaxValue", AttrMaxValue},
    {"MinCount", AttrMinCount},
    {"MaxCount", AttrMaxCount},
    {"AddrType", AttrAddrType},
    {"ItemFile", AttrItemFile},
    {"Allocate", AttrAllocate},
    {"Expanded", AttrExpanded},
    {"Selection", AttrSelection},
    {"PinNumber", AttrPinNumber},
    {"ExtraText", AttrExtraText},
    {"ItemLevel", AttrItemLevel},
    {"IndexError", AttrIndexError},
    {"IndexWarning", AttrIndexWarning},
    {"TimeFormat", AttrTimeFormat},
    {"TimingType", AttrTimingType},
    {"ItemsCount", AttrItemsCount},
    {"SharingType", AttrSharingType},
    {"OverClocked", AttrOverClocked},
    {"ReadOnlyALL", AttrReadOnlyAll},
    {"SymbolValue", AttrSymbolValue},
    {"TypeSpecName", AttrTypeSpecName},
    {"MainPriority", AttrMainPriority},
    {"ImportSymbols", AttrImportSymbols},
    {"DisabledValue", AttrDisabledValue},
    {"SpecRegsRequired", AttrSpecRegsRequired},
    {"RepeatCHGwithTiming", AttrRepeatChg},
    {"ItemsNameFirstIndex", AttrItemsNameFirstIndex},
    {"SameValueIndexAsPin", AttrSameValueIndexAsPin},
}};

bool RunAttribute(TAccess& a) {
    // Handled ahead of the table because the line number is part of the attribute's name and no
    // fixed entry could match it.
    if (a.attribute.compare(0, 5, "Line[") == 0) {
        return LineAccess(a);
    }
    for (const TAttribute& attribute : Attributes) {
        if (attribute.name == a.attribute) {
            return attribute.handler(a);
        }
    }
    return a.Unknown();
}

std::optional<std::string> Access(TProject& project, TMacroProcessor& mp, std::string_view path,
                                  std::string_view attribute, int direction,
                                  std::string_view value) {
    constexpr std::string_view CpuPrefix = "@_CPU_@";
    constexpr std::string_view SymbolValueOpen = "SymbolValue[";
    TAccess a{project,
              mp,
              project.Status(),
              direction,
              std::string(path),
              std::string(attribute),
              std::string(value),
              nullptr,
              nullptr,
              nullptr,
              {}};
    // Without a running bean there is nothing a bare path or an inherited name could refer to, so
    // just paths that begin with "@_CPU_@" go on.
    if (a.Running() == nullptr && path.substr(0, CpuPrefix.size()) != CpuPrefix) {
        a.Fail("Command %" + std::string(direction == 0 ? "get" : "set") +
               " cannot be used in this type of files. It is only for beans.");
        return std::nullopt;
    }
    // "SymbolValue[Speed]" is turned into the attribute "SymbolValue" with the value "Speed": 12
    // characters before the name and the closing bracket are cut off. The second call has no
    // bracket, so it does not come back here. A %set in this form is not rewritten and ends as an
    // unknown feature.
    if (direction == 0 && attribute.substr(0, SymbolValueOpen.size()) == SymbolValueOpen &&
        attribute.back() == ']') {
        const std::string_view name =
            attribute.substr(SymbolValueOpen.size(), attribute.size() - SymbolValueOpen.size() - 1);
        return Access(project, mp, path, "SymbolValue", 0, name);
    }
    // The order matters: ResolveTarget sets the target and strips the prefix, and FindTargetItem
    // uses both. When the first fails the second is not run, as the target may be nullptr.
    if (!ResolveTarget(a) || !FindTargetItem(a)) {
        return std::nullopt;
    }
    const TNoBeepGuard noBeep(&a.sts);
    if (!RunAttribute(a)) {
        return std::nullopt;
    }
    // After a %set the result is still the empty text it started with, so callers tell success
    // from refusal by whether the optional holds a value, not by its text.
    return std::move(a.result);
}

} // namespace

TItemAttributeTable::~TItemAttributeTable() = default;

std::optional<std::string>
TItemAttributeTable::AccessItemAttribute(TProject& project, TMacroProcessor& mp,
                                         std::string_view path, std::string_view attribute,
                                         int direction, std::string_view value) {
    return Access(project, mp, path, attribute, direction, value);
}

// Makes this object's table the one that templates reach, so the object has to live as long as
// templates run.
TItemAttributesRegistration::TItemAttributesRegistration() {
    SetItemAttributes(&m_table);
}

// Unregisters without asking which table is in place, so two registrations must not overlap: the
// end of the first would also remove the second.
TItemAttributesRegistration::~TItemAttributesRegistration() {
    SetItemAttributes(nullptr);
}

} // namespace ds
