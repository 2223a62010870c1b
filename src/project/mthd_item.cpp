/*
 * Implements the method item of a bean and the rules that decide whether an interface forces such
 * an item on or off. An item keeps a list of descendants with mode, scope and value; RequirementOf
 * turns that list and the interface requirement into one result, which is applied to the item's
 * selection. When an inherited item changes, changed() tells its ancestor through linkDescendant,
 * and the ancestor updates its list and evaluates again. Value and read-only flag together form
 * four selections, saved as text beside the user's last choice. Enabled methods end up as template
 * symbols in makeDefines.
 */
#include "project/mthd_item.h"

#include "project/bean_lists.h"
#include "project/i_bean_project.h"
#include "project/i_item_bean.h"
#include "project/i_project_windows.h"

#include "items/i_inspector_box.h"
#include "items/i_item_owner.h"
#include "items/insp_list.h"
#include "items/type_spec.h"
#include "template/compiler_desc.h"
#include "template/macro_text.h"

#include "foundation/abstract_storage.h"
#include "foundation/html_text.h"
#include "foundation/ks_sts.h"
#include "foundation/line_pattern.h"
#include "foundation/message_box.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace ds {

IItemBean::~IItemBean() = default;

namespace {

// The position is the numeric value of TMthdEvntScope, which interface entries also carry in their
// high byte. Reordering would change both the texts and the meaning of those entries.
constexpr std::array<std::string_view, 3> ScopeTexts = {"PRIVATE", "OVERRIDE", "PUBLISHED"};
// The position is the mode number that the code below tests directly, such as 0, 2, 4 and 6.
constexpr std::array<std::string_view, 8> ModeTexts = {
    "meiAlwReq_!Exist", "meiAlwReq_?Exist", "meiOptReq_!Exist", "meiOptReq_?Exist",
    "meiAsOwnr_!Exist", "meiAsOwnr_?Exist", "mei?SameAsOwner",  "meiUNDEFINED"};
constexpr std::array<std::string_view, 4> SelectionTexts = {"never", "no", "always", "yes"};
constexpr std::size_t HintLimit = 80;

} // namespace

// --- shared small types ----------------------------------------------------------------------

std::string_view ScopeText(TMthdEvntScope scope) noexcept {
    return ScopeTexts[static_cast<std::size_t>(scope)];
}

// Matches exactly, letter case included; an empty or unknown text falls back to private instead of
// failing.
TMthdEvntScope ScopeFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < ScopeTexts.size(); ++i) {
        if (ScopeTexts[i] == text) {
            return static_cast<TMthdEvntScope>(i);
        }
    }
    return TMthdEvntScope::mePRIVATE;
}

std::string_view InterfaceModeText(std::uint8_t mode) noexcept {
    return mode < ModeTexts.size() ? ModeTexts[mode] : ModeTexts[ModeUndefined];
}

std::optional<std::uint8_t> InterfaceModeFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < ModeTexts.size(); ++i) {
        if (ModeTexts[i] == text) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return std::nullopt;
}

std::string_view SelectionText(TSelection selection) noexcept {
    return SelectionTexts[static_cast<std::size_t>(selection)];
}

std::optional<TSelection> SelectionFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < SelectionTexts.size(); ++i) {
        if (SelectionTexts[i] == text) {
            return static_cast<TSelection>(i);
        }
    }
    return std::nullopt;
}

TSelection SelectionOf(bool value, bool readOnly) noexcept {
    if (readOnly) {
        return value ? TSelection::Always : TSelection::Never;
    }
    return value ? TSelection::Yes : TSelection::No;
}

std::int16_t SelectionSign(bool value, bool readOnly) noexcept {
    // Gives 11 for Yes, 12 for No, 13 for Always and 14 for Never.
    return static_cast<std::int16_t>(11 + (value ? 0 : 1) + (readOnly ? 2 : 0));
}

std::string ShortenHint(std::string_view text) {
    if (text.size() <= HintLimit) {
        return std::string(text);
    }
    // A text of 81 characters becomes 77 plus three dots, which is 80 again; one of exactly 80 is
    // left whole.
    return std::string(text.substr(0, HintLimit - 3)) + "...";
}

TComp* BeanOfItem(const TInspItem& item) {
    const TInspList* const root = item.getRootList();
    // An item outside any list, or in a list that is no bean list, has no bean; callers must
    // expect nullptr.
    const TBeanList* const list = root != nullptr ? root->AsBeanList() : nullptr;
    return list != nullptr ? list->GetBean() : nullptr;
}

IItemBean* ItemBeanOf(const TComp* bean) {
    // The cast gives nullptr for a null bean and for one without the IItemBean services, so
    // callers test just the result.
    return dynamic_cast<IItemBean*>(const_cast<TComp*>(bean));
}

bool IsInTemplateEditorMode(const TInspItem& item) {
    const IInspectorWindow& window = InspectorWindow();
    // The null test matters: two null pointers would compare equal and report editor mode for an
    // item outside any list.
    return window.TemplateEditorMode() && item.getRootList() != nullptr &&
           window.ShownList() == item.getRootList();
}

TInspItem* FindBeanMethod(const TComp* bean, std::string_view symbol) {
    const IItemBean* const services = ItemBeanOf(bean);
    TInspList* const list = services != nullptr ? services->MethodList() : nullptr;
    return list != nullptr ? list->FindItemBySymbol(symbol) : nullptr;
}

TInspItem* FindBeanEvent(const TComp* bean, std::string_view symbol) {
    const IItemBean* const services = ItemBeanOf(bean);
    TInspList* const list = services != nullptr ? services->EventList() : nullptr;
    return list != nullptr ? list->FindItemBySymbol(symbol) : nullptr;
}

void ReadDeclarationHints(const TLines& lines, int& cursor, std::optional<TLines>& hints,
                          bool rethCountsAsHint) {
    constexpr std::string_view Marker = ";###";
    // The text starts after the marker, the four-character tag and one separator.
    constexpr std::size_t TextStart = 9;
    if (hints.has_value()) {
        return;
    }
    bool rethSeen = false;
    while (cursor < static_cast<int>(lines.size()) &&
           lines[static_cast<std::size_t>(cursor)].rfind(Marker, 0) == 0) {
        const std::string& line = lines[static_cast<std::size_t>(cursor)];
        // In ";###HINT Speed" the tag is characters 4 to 7 and the text starts at 9. A line of
        // just the marker gives an empty tag and no exception, because substr accepts a start
        // equal to the size.
        const std::string_view tag = std::string_view(line).substr(Marker.size(), 4);
        bool isHint = tag == "HINT";
        if (rethCountsAsHint && tag == "RETH") {
            // A second RETH ends the reading with the cursor still on it; the trimming below is
            // skipped as well.
            if (rethSeen) {
                return;
            }
            rethSeen = true;
            isHint = true;
        }
        if (isHint) {
            if (!hints.has_value()) {
                hints.emplace();
            }
            // An empty hint is stored too, because the position tells which parameter it
            // describes.
            hints->push_back(line.size() > TextStart ? UnescapeText(line.substr(TextStart)) : "");
        }
        ++cursor;
    }
    if (rethCountsAsHint && hints.has_value()) {
        while (!hints->empty() && hints->back().empty()) {
            hints->pop_back();
        }
    }
}

// --- the interface scheme shared by method and event items ------------------------------------

int FindDescendantEntry(const std::vector<TDescendantEntry>& entries, const TComp* bean) {
    // Searches from the end, so the last entry for a bean wins. Beans are compared by address.
    for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) {
        if (entries[static_cast<std::size_t>(i)].Bean == bean) {
            return i;
        }
    }
    return -1;
}

std::uint8_t DescendantMode(const std::vector<TDescendantEntry>& entries, const TComp* bean) {
    const int index = FindDescendantEntry(entries, bean);
    return index < 0 ? ModeUndefined : entries[static_cast<std::size_t>(index)].Mode;
}

bool HasDescendantScope(const std::vector<TDescendantEntry>& entries, TMthdEvntScope scope) {
    return std::any_of(entries.begin(), entries.end(),
                       [scope](const auto& entry) { return entry.Scope == scope; });
}

bool HasDescendantMode(const std::vector<TDescendantEntry>& entries, std::uint8_t mode) {
    return std::any_of(entries.begin(), entries.end(),
                       [mode](const auto& entry) { return entry.Mode == mode; });
}

// Turns the interface requirement into a result: 0 and 1 are answered at once, 2 is worked out
// from the descendants, and anything else throws with the text unknownMode. With 2 and no entries
// the result is Free.
int RequirementOf(const std::vector<TDescendantEntry>& entries, std::uint8_t interfaceRequirement,
                  bool inheritedBean, std::string_view unknownMode) {
    switch (interfaceRequirement) {
    case 0:
        return TRequirement::Free;
    case 1:
        return TRequirement::Required;
    case 2:
        break;
    default:
        throw std::runtime_error(std::string(unknownMode));
    }
    int result = TRequirement::Free;
    // Goes from the last entry to the first and stops early at result 0; otherwise an entry nearer
    // the front overwrites what later ones gave. Take a front entry with mode 6 and Value set, and
    // behind it a private one with mode 0: the walk gives Required first, then SharedSameAsOwner,
    // which is returned.
    for (auto it = entries.rbegin(); it != entries.rend() && result != 0; ++it) {
        const TDescendantEntry& entry = *it;
        // An enabled published entry demands the method whatever its mode, apart from 6, which has
        // its own result below.
        if (entry.Scope == TMthdEvntScope::mePUBLISHED && entry.Value && entry.Mode != 6) {
            result = TRequirement::Required;
            continue;
        }
        switch (entry.Mode) {
        case 0:
            // Mode 0 demands the method even when Value is false; a published entry that is off
            // leaves the result unchanged.
            if (entry.Scope != TMthdEvntScope::mePUBLISHED) {
                result = TRequirement::Required;
            }
            break;
        case 2:
        case 4:
            // Value on means required. Value off excludes the method just when this is the sole
            // descendant and inheritedBean is set; otherwise the result stays.
            if (entry.Value) {
                result = TRequirement::Required;
            } else if (entries.size() == 1 && inheritedBean) {
                result = TRequirement::Excluded;
            }
            break;
        case 6:
            if (entry.Value) {
                result = TRequirement::SharedSameAsOwner;
            }
            break;
        default:
            break;
        }
    }
    return result;
}

void CheckInheritedInterfaces(const TInspItem& item, const std::vector<TDescendantEntry>& entries) {
    // A copy: a descendant's check may change the entries.
    for (const TDescendantEntry& entry : std::vector<TDescendantEntry>(entries)) {
        if (entry.Mode != 6) {
            continue;
        }
        if (IItemBean* descendant = ItemBeanOf(entry.Bean); descendant != nullptr) {
            descendant->CheckInheritedInterface();
        }
    }
    if (IItemBean* bean = ItemBeanOf(BeanOfItem(item)); bean != nullptr) {
        bean->CheckInheritedInterface();
    }
}

void RefreshItemRow(const TInspItem& item) {
    TComp* const bean = BeanOfItem(item);
    if (bean == nullptr) {
        return;
    }
    if (IProjectTree* tree = ProjectTreeOf(item.status()); tree != nullptr) {
        tree->RefreshNode(true, item.symbol(), *bean);
    }
}

void RefreshBeanInheritedLinks(const TInspItem& item) {
    if (IItemBean* bean = ItemBeanOf(BeanOfItem(item)); bean != nullptr) {
        bean->RefreshInheritedLinks();
    }
}

void InvalidateBeanSymbols(const TInspItem& item) {
    if (IItemBean* bean = ItemBeanOf(BeanOfItem(item)); bean != nullptr) {
        bean->InvalidateSymbols();
    }
}

// --- TMthdItem -------------------------------------------------------------------------------

TMthdItem::TMthdItem(TInspList* owner) : TBoolItem(owner) {
    TMthdItem::init();
}

TMthdItem::~TMthdItem() = default;

std::string_view TMthdItem::className() const {
    return "TMthdItem";
}

void TMthdItem::init() {
    TBoolItem::init();
    setDefaultValue(true);
    // The method values come from the global type files; without them the item keeps its
    // default value.
    if (TTypeSpec* spec = FindTypeSpec("typeMethod"); spec != nullptr) {
        TBoolItem::setTypeSpec(spec);
    }
    updateMethodSign();
}

void TMthdItem::assign(const TInspItem& source) {
    TBoolItem::assign(source);
    // Of this class's own fields just the scope is copied here; user name, declaration,
    // descendants and remembered selections are not.
    if (const auto* other = dynamic_cast<const TMthdItem*>(&source); other != nullptr) {
        m_methodScope = other->m_methodScope;
    }
}

TSelection TMthdItem::getSelected() const {
    return SelectionOf(isTrue(), hasFlag(TItemFlag::ReadOnly));
}

void TMthdItem::setSelected(TSelection selection) {
    // Records the choice as the user's own; applySelection is the way to change the selection
    // without doing that.
    m_lastUserSel = selection;
    applySelection(selection);
}

void TMthdItem::applySelection(TSelection selection) {
    ApplySelectionTo(*this, selection, isTrue(), m_lastSelection);
}

int TMthdItem::isMethodRequiredByInterface() const {
    const TComp* const own = BeanOfItem(*this);
    return RequirementOf(m_descendants, m_interfaceRequirement, own != nullptr && own->KindFlag(),
                         "unknown method mode");
}

bool TMthdItem::applyMethodRequiredByInterface() {
    return ApplyRequirement(*this, isMethodRequiredByInterface(), isTrue(), true);
}

void TMthdItem::setInterfaceRequirement(std::uint8_t requirement) {
    if (requirement == m_interfaceRequirement) {
        return;
    }
    // Stored first because the evaluation reads the field. A requirement above 2 makes that
    // evaluation throw.
    m_interfaceRequirement = requirement;
    applyMethodRequiredByInterface();
}

// Brings a read-only method back to what the interface allows. A demanded method becomes Always,
// an excluded one Never; in other cases the item returns to Yes or No according to
// m_lastSelection. An item that is read-only by definition is not released.
void TMthdItem::enableMethod() {
    if (!hasFlag(TItemFlag::ReadOnly)) {
        return;
    }
    const int requirement = isMethodRequiredByInterface();
    const TSelection remembered = m_lastSelection ? TSelection::Yes : TSelection::No;
    if (requirement == TRequirement::Required || requirement == TRequirement::Excluded) {
        applySelection(requirement == TRequirement::Required ? TSelection::Always
                                                             : TSelection::Never);
        // Keeps the choice that applySelection just overruled, so m_lastUserSel still tells what
        // the user had.
        if (!getDefinedReadOnly()) {
            m_lastUserSel = remembered;
        }
        return;
    }
    if (getDefinedReadOnly()) {
        return;
    }
    if (getSelected() != remembered) {
        setSelected(remembered);
    } else {
        doChanged();
    }
}

// Records whether a descendant wants the method, then evaluates again. The bean needs an entry
// already, from setModeForBean or linkDescendant; without one the call throws.
bool TMthdItem::setOptionalValue(TComp* bean, bool value) {
    const int index = FindDescendantEntry(m_descendants, bean);
    if (index < 0) {
        throw std::runtime_error("Method mode for bean is not defined");
    }
    TDescendantEntry& entry = m_descendants[static_cast<std::size_t>(index)];
    const int before = isMethodRequiredByInterface();
    entry.Value = value;
    const int after = isMethodRequiredByInterface();
    // Applied here when the result moved between two values of at most 1; other results are left
    // to applyMethodRequiredByInterface at the end.
    if (before != after && before <= 1 && after <= 1) {
        applySelection(after == TRequirement::Required ? TSelection::Always : TSelection::Never);
    }
    // With mode 6 the item follows the descendant's value, but just between Yes and No: Always and
    // Never are fixed and stay.
    if (entry.Mode == 6) {
        if (value && getSelected() == TSelection::No) {
            setSelected(TSelection::Yes);
        } else if (!value && getSelected() == TSelection::Yes) {
            setSelected(TSelection::No);
        }
    }
    return applyMethodRequiredByInterface();
}

std::uint8_t TMthdItem::getModeForBean(const TComp* bean) const {
    return DescendantMode(m_descendants, bean);
}

void TMthdItem::setModeForBean(TComp* bean, std::uint8_t mode) {
    if (bean == nullptr) {
        return;
    }
    const int index = FindDescendantEntry(m_descendants, bean);
    if (mode == ModeUndefined) {
        ForgetInheritorsOf(m_ancestorLink, bean);
        if (index < 0) {
            return;
        }
        m_descendants.erase(m_descendants.begin() + index);
    } else if (index >= 0) {
        TDescendantEntry& entry = m_descendants[static_cast<std::size_t>(index)];
        if (entry.Mode == mode) {
            return;
        }
        entry.Mode = mode;
    } else {
        // A new entry starts private with Value true. With interface requirement 2, mode 4 and no
        // other entry this makes the method Required at once.
        m_descendants.push_back({bean, mode, TMthdEvntScope::mePRIVATE, true});
    }
    applyMethodRequiredByInterface();
}

// Updates two sides: the link of the descendant's item to this ancestor, and the entry kept here
// for the descendant. value ends true just when the link qualifies and the descendant's method is
// on.
void TMthdItem::linkDescendant(TComp* bean, TMthdEvntScope scope) {
    bool value = false;
    if (auto* other = dynamic_cast<TMthdItem*>(FindBeanMethod(bean, symbol())); other != nullptr) {
        const TComp* const own = BeanOfItem(*this);
        bool qualifies = false;
        if (own != nullptr) {
            const IItemBean* const descendant = ItemBeanOf(bean);
            // A bean with KindFlag has to be enabled itself; for other beans the descendant must
            // depend on them.
            qualifies = own->KindFlag() ? own->GetEnabled()
                                        : descendant != nullptr && descendant->DependsOn(*own);
        }
        if (scope != TMthdEvntScope::mePRIVATE && isEnabled() && qualifies && other != this) {
            other->m_ancestorLink.Set(this);
            value = other->isTrue();
        } else if (other->ancestorItem() == this) {
            // Drops a link that no longer qualifies, but just if it points here; a link to another
            // ancestor is not touched.
            other->dropAncestor();
        }
    }
    if (const int index = FindDescendantEntry(m_descendants, bean); index >= 0) {
        TDescendantEntry& entry = m_descendants[static_cast<std::size_t>(index)];
        // Three cases: a value newly on is taken over; an equal scope with nothing to switch off
        // returns without an evaluation; a different scope is stored. For PUBLISHED the entry ends
        // with the fresh value: Value true and a descendant now off gives false.
        if (value && !entry.Value) {
            entry.Value = true;
        } else if (entry.Scope == scope) {
            if (scope != TMthdEvntScope::mePUBLISHED || !entry.Value) {
                return;
            }
            entry.Value = false;
        }
        entry.Scope = scope;
        if (scope == TMthdEvntScope::mePUBLISHED) {
            entry.Value = value;
        }
    } else {
        // A descendant first seen through its link gets mode 0, so with interface requirement 2 an
        // overriding one counts as demanding the method.
        m_descendants.push_back({bean, 0, scope, value});
    }
    applyMethodRequiredByInterface();
}

void TMthdItem::refreshLinksToDescendants() {
    RelinkDescendants(*this);
}

bool TMthdItem::isInherited() const {
    return m_methodScope != TMthdEvntScope::mePRIVATE;
}

TMthdItem* TMthdItem::getAncestorItem() {
    return KnownAncestor(*this);
}

bool TMthdItem::isOverriddenInDescendant() const {
    return HasDescendantScope(m_descendants, TMthdEvntScope::meOVERRIDE);
}

bool TMthdItem::isPublishedInDescendant() const {
    return HasDescendantScope(m_descendants, TMthdEvntScope::mePUBLISHED);
}

// --- names and declaration -------------------------------------------------------------------

std::string TMthdItem::getItemName() const {
    return m_userMethodName;
}

void TMthdItem::setItemName(std::string_view name) {
    // Read before the base class stores the new name. A user name equal to the old name follows:
    // "Init" renamed to "Start" changes both, while a user name "MyInit" stays.
    const std::string previous = itemName();
    TBoolItem::setItemName(name);
    if (m_userMethodName == previous || m_userMethodName.empty()) {
        m_userMethodName = name;
    }
}

void TMthdItem::loadDeclaration(const TLines& lines, int& cursor) {
    SkipCommentLines(lines, cursor, true);
    if (cursor >= static_cast<int>(lines.size())) {
        return;
    }
    const std::string& line = lines[static_cast<std::size_t>(cursor)];
    // A section header means there is no declaration. The cursor stays on it, so the caller's next
    // read finds the section.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        m_declaration.clear();
        return;
    }
    m_declaration = line;
    ++cursor;
    // With true, a RETH line counts as a hint; when it comes first it takes index 0, which
    // getDeclarationHint labels as the return value.
    ReadDeclarationHints(lines, cursor, m_declarationHints, true);
}

std::string TMthdItem::getDeclarationText() const {
    std::string text = m_declaration;
    const TComp* const bean = BeanOfItem(*this);
    if (bean == nullptr) {
        return text;
    }
    const std::string module = bean->GetDeviceName();
    ExpandNameTemplate(text, "", module, m_userMethodName);
    return ReplaceAllText("%'ModuleName'", module, text);
}

std::string TMthdItem::getPrototype() const {
    std::string text = getDeclarationText();
    if (const std::size_t comment = text.find("//"); comment != std::string::npos) {
        text.resize(comment);
    }
    // "%." is the template language's module separator.
    const TKS_Sts* const sts = status();
    const std::string separator = sts != nullptr && sts->Compiler != nullptr
                                      ? sts->Compiler->ModuleSeparator
                                      : std::string("_");
    return std::string(TrimText(ReplaceAllText("%.", separator, text)));
}

std::string TMthdItem::getDeclarationHint(bool html) const {
    const std::string declaration = getDeclarationText();
    if (!m_declarationHints.has_value()) {
        return html ? "<TT>" + declaration + "</TT>" : declaration;
    }
    const std::string separator = html ? "<BR/>" : "\r";
    const std::string prefix = html ? "<LI>" : " - ";
    const std::string suffix = html ? "</LI>" : "";
    std::string out = html ? "<TT>" + declaration + "</TT><UL>" : declaration;
    for (std::size_t i = 0; i < m_declarationHints->size(); ++i) {
        const std::string& hint = (*m_declarationHints)[i];
        // The index is the parameter number, so an empty hint is left out without renumbering: a
        // hint at index 2 reads "2. parameter: " even if index 1 is empty.
        if (hint.empty()) {
            continue;
        }
        const std::string text = html ? XmlEscapeText(hint, false) : hint;
        const std::string label =
            i == 0 ? std::string("Return value: ") : std::to_string(i) + ". parameter: ";
        out += separator + prefix + label + text + suffix;
    }
    if (html) {
        out += "</UL>";
    }
    return out;
}

void TMthdItem::renameMethod(std::string_view name) {
    std::string finding;
    if (BeanProject().CheckIdentifier(name, 1, finding) != TIdentifierCheck::Ok) {
        ShowMessageBox(ERROR, "Incorrect method name: " + finding);
        return;
    }
    // The assignment leaves symbol() alone, so lookups by symbol such as FindBeanMethod still find
    // the item under its old key.
    m_userMethodName = name;
    doChanged();
}

// --- inspector -------------------------------------------------------------------------------

int TMthdItem::action(IInspectorBox* box, int code, int x, int y) {
    // Handled before the read-only test, so that showing the code or renaming works on a fixed
    // method too.
    if (code == TActionCode::NameDoubleClick) {
        return action_RO(box, code, x, y);
    }
    if (hasFlag(TItemFlag::ReadOnly) || isDisabled()) {
        return TActionResult::None;
    }
    // Outside the template editor a double click on the status sign acts like one on the value.
    if (code == TActionCode::StatusDoubleClick && !inTemplateEditorMode()) {
        code = TActionCode::ValueDoubleClick;
    }
    const int result = TBoolItem::action(box, code, x, y);
    if ((result & (TActionResult::Changed | TActionResult::ValueChanged)) != 0) {
        updateMethodSign();
        m_lastUserSel = getSelected();
    }
    return result;
}

int TMthdItem::action_RO(IInspectorBox* box, int code, int, int) {
    if (code != TActionCode::NameDoubleClick) {
        return TActionResult::None;
    }
    if (inTemplateEditorMode()) {
        if (box != nullptr) {
            // The callback holds this, so the item must live as long as the box may call it.
            box->EditItemName(*this, [this](std::string_view name) { renameMethod(name); });
        }
        return TActionResult::None;
    }
    if (TComp* bean = BeanOfItem(*this); bean != nullptr) {
        BeanProject().ShowItemCode(*bean, symbol());
    }
    return TActionResult::None;
}

bool TMthdItem::isDisabled() const {
    // One descendant with mode 6 is enough to lock the row under requirement 2, whatever its
    // Value; action then handles nothing but the name double click.
    return TBoolItem::isDisabled() ||
           (m_interfaceRequirement == 2 && HasDescendantMode(m_descendants, 6));
}

void TMthdItem::setItemLevel(TItemLevel level) {
    const TItemLevel before = itemLevel();
    TBoolItem::setItemLevel(level);
    if (before != level) {
        RefreshItemRow(*this);
    }
}

bool TMthdItem::inTemplateEditorMode() const {
    return IsInTemplateEditorMode(*this);
}

void TMthdItem::updateMethodSign() {
    if (inTemplateEditorMode()) {
        return;
    }
    setStatusSign(SelectionSign(isTrue(), hasFlag(TItemFlag::ReadOnly)));
}

std::string TMthdItem::getShowHint(bool& html) const {
    std::string out = TBoolItem::getShowHint(html);
    // Chosen after the base call, which takes html by reference and may change it.
    const std::string separator = html ? "<BR/>" : "\r";
    auto add = [&](std::string_view text) {
        out += separator;
        out += text;
    };
    if (m_methodScope == TMthdEvntScope::meOVERRIDE) {
        add("OVERRIDED = this method re-implements the same method from an ancestor");
    } else if (m_methodScope == TMthdEvntScope::mePUBLISHED) {
        add("PUBLISHED from an ancestor");
    }
    if (isPublishedInDescendant()) {
        add("PUBLISHED = this method is published in descendant/s");
    } else if (isOverriddenInDescendant()) {
        add("OVERRIDED = this method is re-implemented in descendant/s");
    }
    const std::string declaration = getDeclarationHint(html);
    if (out.empty()) {
        return declaration;
    }
    add(declaration);
    return out;
}

// --- change, check and symbols ---------------------------------------------------------------

void TMthdItem::changed() {
    TBoolItem::changed();
    if (isInherited() && ancestorItem() != nullptr) {
        // linkDescendant can change the ancestor, which can lead back to this item; the mark stops
        // such a second pass while the first is running.
        const TWalkMark mark(m_relinking);
        TComp* const bean = BeanOfItem(*this);
        if (bean != nullptr && !mark.Revisited()) {
            ancestorItem()->linkDescendant(bean, m_methodScope);
        }
    }
    updateMethodSign();
    RefreshItemRow(*this);
    CheckInheritedInterfaces(*this, m_descendants);
}

void TMthdItem::check() {
    TEnumItem::check();
    // A conflict with the interface ends the check, so a missing ancestor is not reported on top
    // of it.
    if (ResolveInterfaceConflict(
            *this, isMethodRequiredByInterface(), isTrue(), ItemOwner().IsProjectLoading(status()),
            "Method is required by the interface, but is disabled by bean settings or by template",
            "Method is disabled by the interface, but is enabled by bean settings or by "
            "template")) {
        return;
    }
    if (isTrue() && isInherited() && getAncestorItem() == nullptr) {
        setError(m_methodScope == TMthdEvntScope::mePUBLISHED
                     ? "This published method was not found in any ancestor"
                     : "This overrided method was not found in any ancestor");
    }
}

void TMthdItem::makeDefines() {
    const TSelection selection = getSelected();
    if (selection != TSelection::Always && selection != TSelection::Yes) {
        return;
    }
    TKS_Sts* const sts = status();
    if (sts == nullptr) {
        return;
    }
    if (sts->DocumentationRun && (!getVisible() || itemLevel() == TItemLevel::itlHIDDEN)) {
        return;
    }
    const std::string prefix = sts->MethodSymbolPrefix;
    const std::string& name = symbol();
    // With an empty prefix, symbol "Init" and user name "MyInit" this defines Init as MyInit, adds
    // Init to MethodList and goes on to set Init_Hint, Init_HintHint and Init_HintHintLong.
    defineSymbol(prefix + name, m_userMethodName);
    addToListSymbol(prefix + "MethodList", name);
    // Percent signs are doubled before shortening, so each added sign counts towards the 80
    // characters.
    const std::string declaration = DoublePercentSigns(getDeclarationText());
    defineSymbol(prefix + name + "_Hint", ShortenHint(declaration));
    if (prefix.empty()) {
        addToListSymbol("MethodHintList", declaration);
    }
    std::string hint = DoublePercentSigns(getHint());
    for (char& c : hint) {
        // Line breaks become spaces so that the symbol's value stays on one line; a carriage
        // return with a line feed gives two spaces.
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    defineSymbol(prefix + name + "_HintHint", ShortenHint(hint));
    defineSymbol(prefix + name + "_HintHintLong", hint);
}

// --- definition and state --------------------------------------------------------------------

void TMthdItem::loadItem(const TLines& lines, int& cursor) {
    TBoolItem::loadItem(lines, cursor);
    // Read in the order saveItem writes. A missing UsrMethodName means that the user name equals
    // the item name, the case in which saveItem leaves it out.
    m_userMethodName = ReadStrFieldIfAt(lines, cursor, "UsrMethodName", itemName());
    m_methodScope = ScopeFromText(ReadStrField(lines, cursor, "Scope", ""));
    m_lastUserSel = getSelected();
    updateMethodSign();
}

void TMthdItem::saveItem(TLines& lines) const {
    TBoolItem::saveItem(lines);
    if (m_userMethodName != itemName()) {
        WriteStrField(lines, "UsrMethodName", m_userMethodName);
    }
    WriteStrField(lines, "Scope", ScopeText(m_methodScope));
}

void TMthdItem::loadState(const TLines& lines, int& cursor) {
    TBoolItem::loadState(lines, cursor);
    m_lastSelection = ReadBoolField(lines, cursor, "LastSelection", true);
    const std::string selection =
        ReadStrField(lines, cursor, "LastUserSel", SelectionText(getSelected()));
    // Unknown text falls back to the current selection, which is why the base state is loaded
    // first.
    m_lastUserSel = SelectionFromText(selection).value_or(getSelected());
    m_userMethodName = ReadStrFieldIfAt(lines, cursor, "UsrMethodName", m_userMethodName);
}

void TMthdItem::loadStateFromStorage(TAbstractStorage& storage) {
    TBoolItem::loadStateFromStorage(storage);
    // The fields mirror loadState: a new one has to be added to both forms and to both savers, in
    // the same order.
    m_lastSelection = storage.ReadBool("LastSelection", true);
    const std::string selection = storage.ReadString("LastUserSel", SelectionText(getSelected()));
    m_lastUserSel = SelectionFromText(selection).value_or(getSelected());
    m_userMethodName = storage.ReadStringIfAt("UsrMethodName", m_userMethodName);
}

void TMthdItem::saveState(TLines& lines) const {
    TBoolItem::saveState(lines);
    WriteBoolField(lines, "LastSelection", m_lastSelection);
    WriteStrField(lines, "LastUserSel", SelectionText(m_lastUserSel));
    // Written even when equal to the item name, unlike in saveItem; loadState looks for it right
    // after LastUserSel.
    WriteStrField(lines, "UsrMethodName", m_userMethodName);
}

void TMthdItem::saveStateToStorage(TAbstractStorage& storage) const {
    TBoolItem::saveStateToStorage(storage);
    storage.WriteBool("LastSelection", m_lastSelection);
    storage.WriteString("LastUserSel", SelectionText(m_lastUserSel));
    storage.WriteString("UsrMethodName", m_userMethodName);
}

} // namespace ds
