/*
 * Implements inspector items that hold a child list: they show, search, check, save and load their
 * children along with themselves. A shared base keeps the list, the expansion state and the group
 * image; one derived group is plain, another carries an on/off value that decides whether its
 * children take part, and a hidden placeholder stays off. Changes run from a setter through
 * doChanged and on to the children, while errors run upwards as the status sign. Definitions,
 * links and states are read with a moving cursor, so each load method follows the field order of
 * its save method.
 */
#include "items/grup_items.h"

#include "items/i_inspector_box.h"
#include "items/i_item_owner.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/items_internal.h"
#include "items/type_spec.h"

#include "foundation/abstract_storage.h"
#include "foundation/xml_reader.h"

#include <array>
#include <typeinfo>

namespace ds {

namespace {

// Indexed by the numeric value of TExpanded and searched for the way back, so the order must
// follow the enum. The same texts stand in saved definitions, where a renamed entry would no
// longer be recognised.
constexpr std::array<std::string_view, 4> ExpandedNames = {"No", "Yes", "Always", "Never"};
// Also indexed by enum value, here that of TIfDisabled, and also written into definitions.
constexpr std::array<std::string_view, 3> IfDisabledNames = {"setNOTHING", "setTRUE", "setFALSE"};
constexpr std::int16_t GroupChangeImage = 10; // "INSP_CHG"

bool IsToggleCode(int code) {
    return code == TActionCode::StatusClick || code == TActionCode::NameDoubleClick ||
           code == TActionCode::ValueDoubleClick || code == TActionCode::Enter;
}

// Exact, case-sensitive comparison; the first of several equal texts wins, and -1 means not found.
int IndexOfItem(const std::vector<std::string>& items, std::string_view text) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// True for the two states a user can switch between. Only these are written to and read from saved
// states; the other two come from the definition and must survive a state load.
bool ExpandsFreely(TExpanded expanded) {
    return expanded == TExpanded::expNO || expanded == TExpanded::expYES;
}

} // namespace

// The value is used as an index without a range check, so it must be one of the four enumerators.
std::string_view ExpandedText(TExpanded expanded) noexcept {
    return ExpandedNames[static_cast<std::size_t>(expanded)];
}

// Unknown text gives nullopt, which lets TGrupPrev::loadItem keep the expansion it already has.
std::optional<TExpanded> ExpandedFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < ExpandedNames.size(); ++i) {
        if (ExpandedNames[i] == text) {
            return static_cast<TExpanded>(i);
        }
    }
    return std::nullopt;
}

std::string_view IfDisabledText(TIfDisabled value) noexcept {
    return IfDisabledNames[static_cast<std::size_t>(value)];
}

// Unknown text becomes setFALSE, which differs from the setNOTHING that TBoolGrupItem::init gives
// a new item.
TIfDisabled IfDisabledFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < IfDisabledNames.size(); ++i) {
        if (IfDisabledNames[i] == text) {
            return static_cast<TIfDisabled>(i);
        }
    }
    return TIfDisabled::setFALSE;
}

// --- TGrupPrev -------------------------------------------------------------------------------

TGrupPrev::TGrupPrev(TInspList* owner) : TInspItem(owner) {
    // Each constructor names its own init, and a derived init calls the base one again. This init
    // therefore runs more than once while a derived object is built and must stay repeatable.
    TGrupPrev::init();
}

TGrupPrev::~TGrupPrev() = default;

std::string_view TGrupPrev::className() const {
    return "TGrupPrev";
}

// Replaces the child list by a new one, so a reference taken from children() earlier does not
// survive this call.
void TGrupPrev::init() {
    TInspItem::init();
    m_childrenActive = true;
    m_groupSign = TStatusSign::Ok;
    setFlag(TItemFlag::EditLine, false);
    setFlag(TItemFlag::HasValue, false);
    m_expanded = TExpanded::expNO;
    TInspList* const owner = list();
    // Read before the old list is replaced below: a second run keeps the prefix that was set on
    // it, and the first run starts with "GrupItem".
    const std::string prefix = m_children != nullptr ? m_children->Prefix() : "GrupItem";
    m_children = std::make_unique<TInspList>(owner != nullptr ? owner->Status() : nullptr);
    m_children->SetParentItem(this);
    m_children->SetPrefix(prefix);
    m_children->SetInspectorBox(owner != nullptr ? owner->InspectorBox() : nullptr);
    updateGroupSign();
    m_beansTable.clear();
    m_htmlDocVisibleChildren = true;
}

// The base part is taken from any item, the group part only from another group. The expansion is
// stored directly, so the owner list is not refreshed from here.
void TGrupPrev::assign(const TInspItem& source) {
    TInspItem::assign(source);
    const auto* other = dynamic_cast<const TGrupPrev*>(&source);
    if (other == nullptr) {
        return;
    }
    m_children->Assign(other->m_children.get());
    m_expanded = other->m_expanded;
    m_htmlDocVisibleChildren = other->m_htmlDocVisibleChildren;
    updateGroupSign();
}

void TGrupPrev::prepare_destroy() {
    m_children->PrepareDestroyItems();
}

std::string TGrupPrev::getText() const {
    return m_text;
}

void TGrupPrev::setText(std::string_view text) {
    if (m_text == text) {
        return;
    }
    // Stored before doChanged, so whoever reacts to the change already reads the new text. Equal
    // text has returned above and announces nothing.
    m_text = text;
    doChanged();
    // Children of an inactive group are not reached by the ordinary change forwarding.
    if (!m_childrenActive) {
        m_children->NotifyItemChanged(this);
    }
}

// All children share the group's one switch, so the child passed in plays no part in the answer.
bool TGrupPrev::isChildEnabled(const TInspItem*) const {
    return m_childrenActive;
}

// The rows are refreshed only on a real change, but the sign is recomputed on every call, because
// the children may have changed since.
void TGrupPrev::setExpanded(TExpanded expanded) {
    if (expanded != m_expanded) {
        m_expanded = expanded;
        if (TInspList* const owner = list(); owner != nullptr) {
            owner->Refresh();
        }
    }
    updateGroupSign();
}

// Asks the box of the owning list, not that of the child list. Without a list or a box the answer
// is false and the group manages its signs itself.
bool TGrupPrev::keepGroupSigns() const {
    const TInspList* const owner = list();
    const IInspectorBox* const box = owner != nullptr ? owner->InspectorBox() : nullptr;
    return box != nullptr && box->KeepGroupSigns();
}

// Chooses the image from the direct children and the expansion. One shown child is enough; with
// none, or with expALWAYS, there is nothing to toggle and the NoChildren image is used.
void TGrupPrev::updateGroupSign() {
    bool displayable = false;
    for (int i = 0; i < m_children->GetCount(); ++i) {
        if (m_children->GetItem(i)->isShown()) {
            displayable = true;
            break;
        }
    }
    if (!displayable) {
        m_groupSign = TGroupImage::NoChildren;
    } else {
        switch (m_expanded) {
        case TExpanded::expNO:
            m_groupSign = TGroupImage::Collapsed;
            break;
        case TExpanded::expYES:
            m_groupSign = TGroupImage::Expanded;
            break;
        case TExpanded::expALWAYS:
            m_groupSign = TGroupImage::NoChildren;
            break;
        case TExpanded::expNEVER:
            m_groupSign = TGroupImage::Never;
            break;
        }
    }
    // A standing error sign is not overwritten. The new image is still kept in m_groupSign, from
    // where check() or setStatusSign(Ok) brings it back once the error is gone.
    if (statusSign() != TStatusSign::Error && !keepGroupSigns()) {
        setStatusSign(m_groupSign);
    }
}

// The detour through updateGroupSign calls this method again, but then with m_groupSign itself as
// the sign. The condition below cannot hold for that second call, so the recursion ends there.
void TGrupPrev::setStatusSign(std::int16_t sign) {
    TInspItem::setStatusSign(sign);
    // A cleared error brings back the group image rather than the plain OK sign.
    if (sign == TStatusSign::Ok && m_groupSign != TStatusSign::Ok) {
        updateGroupSign();
    }
}

// Adds the group's own row first and then its children one step deeper, so the two vectors
// describe the tree in reading order. Collapsed and expNEVER groups contribute no child rows.
void TGrupPrev::addItemsForDisplay(int level, std::vector<TInspItem*>& rows,
                                   std::vector<int>& depths, int depth, bool mirrored,
                                   unsigned flags) {
    TInspItem::addItemsForDisplay(level, rows, depths, depth, mirrored, flags);
    if (m_expanded == TExpanded::expYES || m_expanded == TExpanded::expALWAYS) {
        m_children->AddToDisplayAtLevel(level, rows, depths, depth + 1, mirrored, flags);
    }
}

// With all set, the children of a switched-off group are collected too; otherwise such a group
// contributes nothing.
void TGrupPrev::collectChildren(std::vector<TInspItem*>& target, bool all) const {
    if (all || m_childrenActive) {
        m_children->CollectItems(target, all);
    }
}

// The group itself is tried before its children and so wins when both have the symbol. Children of
// an inactive group are found as well, as in the two searches below.
TInspItem* TGrupPrev::findBySymbol(std::string_view symbol) {
    if (TInspItem* const self = TInspItem::findBySymbol(symbol); self != nullptr) {
        return self;
    }
    return m_children->FindBySymbol(symbol);
}

TInspItem* TGrupPrev::findByStartSymbol(std::string_view prefix) {
    if (TInspItem* const self = TInspItem::findByStartSymbol(prefix); self != nullptr) {
        return self;
    }
    return m_children->FindByStartSymbol(prefix);
}

TInspItem* TGrupPrev::findByName(std::string_view name) {
    if (TInspItem* const self = TInspItem::findByName(name); self != nullptr) {
        return self;
    }
    return m_children->FindByName(name);
}

// Walks depth first: the group, then each child with its own subtree. The passed flag is handed on
// by reference, so the whole walk shares one search position across the nested calls.
TInspItem* TGrupPrev::findNextItem(TInspItem* item, bool includeInactive, bool& passed) {
    if (TInspItem* const next = TInspItem::findNextItem(item, includeInactive, passed);
        next != nullptr) {
        return next;
    }
    // An inactive group is left out as a whole, so neither its children nor anything below them is
    // visited unless the caller includes inactive items.
    if (!includeInactive && !m_childrenActive) {
        return nullptr;
    }
    for (int i = 0; i < m_children->GetCount(); ++i) {
        TInspItem* const child = m_children->GetItem(i);
        if (!includeInactive && !isChildEnabled(child)) {
            continue;
        }
        if (TInspItem* const next = child->findNextItem(item, includeInactive, passed);
            next != nullptr) {
            return next;
        }
    }
    return nullptr;
}

void TGrupPrev::setInspectorBox(IInspectorBox* box) {
    m_children->SetInspectorBox(box);
}

bool TGrupPrev::isBold() const {
    return m_children->GetCount() > 0;
}

void TGrupPrev::itemChanged(TInspItem* item) {
    // Taken before the base call, which may switch the group. Children hear of the change if the
    // group was active before or is active after, so those just switched off are told too; a group
    // that stays off passes nothing on.
    const bool wasActive = m_childrenActive;
    TInspItem::itemChanged(item);
    if (wasActive || m_childrenActive) {
        m_children->NotifyItemChanged(item);
    }
}

void TGrupPrev::changed() {
    TInspItem::changed();
    updateGroupSign();
}

void TGrupPrev::makeDefines() {
    if (m_childrenActive) {
        m_children->MakeDefines();
    }
}

void TGrupPrev::defUserReadOnly() {
    TInspItem::defUserReadOnly();
    m_children->DefUserReadOnlyAll();
}

// An empty table is stored but leaves the second image as it is; action() offers the table only
// when it has lines.
void TGrupPrev::setBeansTable(const TLines& table) {
    m_beansTable = table;
    if (!m_beansTable.empty()) {
        setImageIndex2(TGroupImage::Table);
    }
}

// --- checks ----------------------------------------------------------------------------------

bool TGrupPrev::childInError(const TInspItem& child) const {
    return child.isEnabled() && (child.hasError() || child.statusSign() == TStatusSign::Error);
}

namespace {
bool AtDisplayLevel(const TInspItem& item) {
    return item.getVisible() && static_cast<int>(item.itemLevel()) <= InspectorDisplayLevel();
}
} // namespace

// Checks the children and derives the group's sign from them. When the box keeps its group signs,
// or the group is inactive, the children are not checked from here.
void TGrupPrev::check() {
    TInspItem::check();
    if (keepGroupSigns()) {
        return;
    }
    if (!m_childrenActive) {
        setStatusSign(m_groupSign);
        return;
    }
    bool anyError = false;
    // Stays true only if no erroneous child already has a row or was dealt with by the collapsed
    // branch. For example, an expanded group whose single faulty child lies above the display
    // level leaves it true and refreshes the rows at the end.
    bool rebuildNeeded = true;
    for (int i = 0; i < m_children->GetCount(); ++i) {
        TInspItem* const child = m_children->GetItem(i);
        child->check();
        if (!childInError(*child)) {
            continue;
        }
        anyError = true;
        // Set before the expansion below: setExpanded calls updateGroupSign, which then records
        // the new image but leaves the error sign standing.
        setStatusSign(TStatusSign::Error);
        if (m_expanded == TExpanded::expNO) {
            const IItemOwner& owner = ItemOwner();
            // While a bean is being created or a project is loading, the group stays collapsed and
            // shows only the error sign.
            if (!owner.IsBeanBeingCreated(status()) && !owner.IsProjectLoading(status())) {
                setExpanded(TExpanded::expYES);
            }
            // setExpanded has refreshed the list already, or expansion is held back for now. After
            // an expansion, further faulty children take the other branch, so a group with three
            // errors is opened only once.
            rebuildNeeded = false;
        } else if (m_expanded != TExpanded::expNEVER && AtDisplayLevel(*child)) {
            rebuildNeeded = false;
        }
    }
    if (!anyError) {
        setStatusSign(m_groupSign);
        return;
    }
    // The rows are rebuilt so that erroneous children above the display level are listed.
    if (rebuildNeeded && list() != nullptr) {
        list()->Refresh();
    }
}

// Adjusts the sign to the children's present errors without checking them again. The owner is told
// through ErrorsChanged when the group enters or leaves the error state.
void TGrupPrev::checkErrorText() {
    if (!m_childrenActive) {
        return;
    }
    bool found = false;
    bool displayable = false;
    // Runs until a faulty child with a row is found. With errors in children 0 and 2, of which 2
    // lies above the display level, it notes the error at 2, goes on to 0 and stops there, and no
    // refresh is needed.
    for (int i = m_children->GetCount() - 1; i >= 0; --i) {
        const TInspItem& child = *m_children->GetItem(i);
        if (!childInError(child)) {
            continue;
        }
        found = true;
        if (AtDisplayLevel(child)) {
            displayable = true;
            break;
        }
    }
    TInspList* const owner = list();
    if (found) {
        if (statusSign() != TStatusSign::Error) {
            if (!keepGroupSigns()) {
                setStatusSign(TStatusSign::Error);
            }
            if (owner != nullptr) {
                owner->ErrorsChanged();
            }
        }
        if (!displayable && owner != nullptr) {
            owner->Refresh();
        }
        return;
    }
    // The group's own error outlives the last child error, so the sign is reset only when the
    // group has none itself.
    if (statusSign() == TStatusSign::Error && !hasError()) {
        if (!keepGroupSigns()) {
            setStatusSign(m_groupSign);
        }
        if (owner != nullptr) {
            owner->ErrorsChanged();
        }
    }
}

void TGrupPrev::clearError() {
    TInspItem::clearError();
    if (m_childrenActive) {
        m_children->ClearErrors();
    }
    // Passing Ok makes setStatusSign restore the group image. Any sign other than Error or Ok is
    // left alone.
    if (!keepGroupSigns() &&
        (statusSign() == TStatusSign::Error || statusSign() == TStatusSign::Ok)) {
        setStatusSign(TStatusSign::Ok);
    }
}

bool TGrupPrev::clearError_KeepChgTs2() {
    bool kept = TInspItem::clearError_KeepChgTs2();
    if (m_childrenActive) {
        // The call stands left of the || on purpose: the other way round, an error kept by the
        // group itself would short-circuit it and the children's errors would not be cleared.
        kept = m_children->ClearErrorsKeepSticky() || kept;
    }
    if (!kept && !keepGroupSigns() &&
        (statusSign() == TStatusSign::Error || statusSign() == TStatusSign::Ok)) {
        setStatusSign(TStatusSign::Ok);
    }
    return kept;
}

// --- actions ---------------------------------------------------------------------------------

std::optional<bool> TGrupPrev::expandByCode(int code) {
    const TExpanded before = m_expanded;
    if (IsToggleCode(code)) {
        if (m_expanded == TExpanded::expNO) {
            setExpanded(TExpanded::expYES);
        } else if (m_expanded == TExpanded::expYES) {
            setExpanded(TExpanded::expNO);
        }
    } else if (code == TActionCode::AltUp) {
        if (m_expanded == TExpanded::expYES) {
            setExpanded(TExpanded::expNO);
        }
    } else if (code == TActionCode::AltDown) {
        if (m_expanded == TExpanded::expNO) {
            setExpanded(TExpanded::expYES);
        }
    } else {
        return std::nullopt;
    }
    return m_expanded != before;
}

int TGrupPrev::action(IInspectorBox* box, int code, int x, int y) {
    // Opens the attached table; without one, the second button goes to the base item like any
    // other code.
    if (code == TActionCode::Button2) {
        if (m_beansTable.empty()) {
            return TInspItem::action(box, code, x, y);
        }
        (void)ItemOwner().ShowBeansTable(m_beansTable, *this);
        return TActionResult::OtherWindow;
    }
    const std::optional<bool> toggled = expandByCode(code);
    if (!toggled) {
        return TInspItem::action(box, code, x, y);
    }
    if (!*toggled) {
        return TActionResult::None;
    }
    // Rows need rebuilding only if there are children to show or hide; otherwise just the changed
    // image counts.
    return TActionResult::Changed |
           (m_children->GetCount() > 0 ? TActionResult::RebuildRows : TActionResult::None);
}

// Expanding alters no value, so it works on read-only groups too. The second button gets no
// special treatment here.
int TGrupPrev::action_RO(IInspectorBox* box, int code, int x, int y) {
    const std::optional<bool> toggled = expandByCode(code);
    if (!toggled) {
        return TInspItem::action_RO(box, code, x, y);
    }
    return *toggled ? TActionResult::Changed | TActionResult::RebuildRows : TActionResult::None;
}

// --- definitions and links -------------------------------------------------------------------

void TGrupPrev::loadItem(const TLines& lines, int& cursor) {
    TInspItem::loadItem(lines, cursor);
    m_text = ReadStrField(lines, cursor, "Description", m_text);
    const std::string expandedText =
        ReadStrField(lines, cursor, "Expanded", ExpandedText(m_expanded));
    // Unknown text keeps the current expansion. The field is set directly, without refreshing any
    // rows.
    if (const std::optional<TExpanded> value = ExpandedFromText(expandedText); value) {
        m_expanded = *value;
    }
    // Starts empty and is passed on in any case, because saveItem leaves the field out for an
    // empty table. The visibility flag below is likewise written only when false and so defaults
    // to true.
    TLines table;
    ReadLinesFieldIfAt(lines, cursor, "BeansTable", table, true);
    setBeansTable(table);
    m_htmlDocVisibleChildren =
        ReadBoolFieldIfAt(lines, cursor, "HtmlDocumentation_VisibleChildren", true);
}

void TGrupPrev::saveItem(TLines& lines) const {
    TInspItem::saveItem(lines);
    WriteStrField(lines, "Description", m_text);
    WriteStrField(lines, "Expanded", ExpandedText(m_expanded));
    if (!m_beansTable.empty()) {
        WriteLinesField(lines, "BeansTable", m_beansTable);
    }
    if (!m_htmlDocVisibleChildren) {
        WriteBoolField(lines, "HtmlDocumentation_VisibleChildren", false);
    }
}

// The result speaks only for the group's own links; whether children had any is not reported. The
// closing marker is looked for after the children, matching the one saveAllLinks writes at the end
// of each group.
bool TGrupPrev::loadAllLinks(const TLines& lines, int& cursor) {
    const bool found = TInspItem::loadAllLinks(lines, cursor);
    m_children->LoadLinks(lines, cursor);
    (void)FindSection(lines, cursor, "EndOfLinks");
    return found;
}

void TGrupPrev::saveAllLinks(TLines& lines) const {
    TInspItem::saveAllLinks(lines);
    m_children->SaveLinks(lines);
    WriteSection(lines, "EndOfLinks", true);
}

// --- child states ----------------------------------------------------------------------------

void TGrupPrev::saveChildStates(TLines& lines) const {
    WriteSection(lines, "Childs", true);
    m_children->SaveState(lines);
    WriteSection(lines, "EndOfChilds", true);
}

// Works in two passes: the children first take their states in the ordinary way, then blocks left
// over are offered by symbol to items elsewhere. Without a "Childs" marker the second pass runs
// only if the caller asks for it.
void TGrupPrev::loadChildStates(const TLines& lines, int& cursor, bool elsewhereAlways) {
    const bool childs = FindSection(lines, cursor, "Childs");
    m_children->LoadStateLimited(lines, cursor, -1);
    if (!childs && !elsewhereAlways) {
        return;
    }
    // States of children that moved to another group still reach them by symbol.
    const int start = cursor;
    // Ends when no further block is found or the list reports that loading was abandoned. A block
    // without a symbol is looked up under UnmatchedStateSymbol.
    while (!m_children->StateLoadAbandoned() && FindSection(lines, cursor, "ItemState")) {
        const std::string symbol =
            ReadStrField(lines, cursor, "ItemSymbol", std::string(UnmatchedStateSymbol));
        if (!m_children->LoadStateElsewhere(lines, cursor, symbol)) {
            (void)m_children->SkipNestedStates(lines, cursor, true);
        }
    }
    // An abandoned block is not read again from its start.
    if (!FindSection(lines, cursor, "EndOfChilds") && !m_children->StateLoadAbandoned()) {
        // The closing marker was not found, so the cursor goes back to where the ordinary pass
        // ended. Whatever the second pass moved over stays available to the caller.
        cursor = start;
    }
}

void TGrupPrev::saveChildStatesToStorage(TAbstractStorage& storage) const {
    storage.BeginSection("Childs", true);
    m_children->SaveStateToStorage(storage);
    storage.EndSection("EndOfChilds", "Childs", true);
}

// Same two passes as for text, but the storage is moved to the end of each leftover block whether
// or not an item took it. The closing section is skipped only if the opening one was found.
void TGrupPrev::loadChildStatesFromStorage(TAbstractStorage& storage, bool elsewhereAlways) {
    const bool childs = storage.FindSection("Childs");
    m_children->LoadStateLimitedFromStorage(storage, -1);
    if (childs || elsewhereAlways) {
        while (!m_children->StateLoadAbandoned() && storage.FindSection("ItemState")) {
            const std::string symbol =
                storage.ReadString("ItemSymbol", std::string(UnmatchedStateSymbol));
            (void)m_children->LoadStateElsewhereFromStorage(storage, symbol);
            (void)storage.SkipToSectionEnd("", "ItemState");
        }
    }
    if (childs) {
        (void)storage.SkipToSectionEnd("EndOfChilds", "Childs");
    }
}

// --- TGrupItem -------------------------------------------------------------------------------

TGrupItem::TGrupItem(TInspList* owner) : TGrupPrev(owner) {
    TGrupItem::init();
}

std::string_view TGrupItem::className() const {
    return "TGrupItem";
}

void TGrupItem::init() {
    TGrupPrev::init();
    setBoldName(true);
    setExpandedDirect(TExpanded::expYES);
    // The base init computed the sign for expNO, so it is computed again for the expansion just
    // set.
    updateGroupSign();
}

void TGrupItem::loadItem(const TLines& lines, int& cursor) {
    TGrupPrev::loadItem(lines, cursor);
    // Subclasses read and write their own children.
    if (typeid(*this) == typeid(TGrupItem)) {
        children().LoadItems(lines, cursor);
    }
    // In this class the field follows the children in the text, whereas TBoolGrupItem has it
    // before them. Moving it on one side only would break the match between load and save.
    setBoldName(ReadBoolField(lines, cursor, "BoldName", getBoldName()));
    updateGroupSign();
}

void TGrupItem::saveItem(TLines& lines) const {
    TGrupPrev::saveItem(lines);
    if (typeid(*this) == typeid(TGrupItem)) {
        children().SaveItems(lines);
    }
    WriteBoolField(lines, "BoldName", getBoldName());
}

void TGrupItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    // A state saved while the group was always or never expanded has no such field, hence the test
    // for its presence.
    if (ExpandsFreely(expanded()) && IsFieldAt(lines, cursor, "Expanded")) {
        setExpanded(ReadBoolField(lines, cursor, "Expanded", expanded() == TExpanded::expYES)
                        ? TExpanded::expYES
                        : TExpanded::expNO);
    }
    loadChildStates(lines, cursor, false);
    // Repeated because the loaded child states may have changed which children are shown.
    updateGroupSign();
}

void TGrupItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    if (ExpandsFreely(expanded())) {
        WriteBoolField(lines, "Expanded", expanded() == TExpanded::expYES);
    }
    saveChildStates(lines);
}

void TGrupItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    if (ExpandsFreely(expanded()) && storage.IsValueAt("Expanded")) {
        setExpanded(storage.ReadBool("Expanded", expanded() == TExpanded::expYES)
                        ? TExpanded::expYES
                        : TExpanded::expNO);
    }
    // Passes true, unlike the text version: leftover blocks are matched by symbol even if no
    // "Childs" section was found.
    loadChildStatesFromStorage(storage, true);
    updateGroupSign();
}

void TGrupItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    if (ExpandsFreely(expanded())) {
        storage.WriteBool("Expanded", expanded() == TExpanded::expYES);
    }
    saveChildStatesToStorage(storage);
}

void TGrupItem::saveSimpleState(TAbstractStorage& storage) const {
    // The section name doubles as an XML start tag with its attribute, so the item name is escaped
    // and the section is closed by the bare tag name.
    storage.BeginSection("group name=\"" + XmlCharRefs(itemName()) + "\"", false);
    children().SaveSimpleState(storage);
    storage.EndSection("", "group", false);
}

// --- TBoolGrupItem ---------------------------------------------------------------------------

TBoolGrupItem::TBoolGrupItem(TInspList* owner) : TGrupPrev(owner) {
    TBoolGrupItem::init();
}

std::string_view TBoolGrupItem::className() const {
    return "TBoolGrupItem";
}

void TBoolGrupItem::init() {
    TGrupPrev::init();
    children().SetPrefix("GrupItem");
    setBoldName(true);
    setExpandedDirect(TExpanded::expYES);
    m_imageIndex = GroupChangeImage;
    setFlag(TItemFlag::HasValue, true);
    m_defineYesNo = true;
    m_ifDisabled = TIfDisabled::setNOTHING;
    // Forced to the opposite first, so the text, expansion and notifications run once.
    setValueDirect(false);
    setValue(true);
}

// The value and the children's active state are set together here, without text, expansion or
// notification. Callers use it to force a state before a full setValue.
void TBoolGrupItem::setValueDirect(bool value) {
    m_value = value;
    setChildrenActive(value);
}

// Null both for an item without a type and for one whose type is no enumeration; setValue tells
// the two apart by testing typeSpec() itself.
const TEnumSpec* TBoolGrupItem::valueSpec() const {
    return dynamic_cast<const TEnumSpec*>(typeSpec());
}

void TBoolGrupItem::assign(const TInspItem& source) {
    TGrupPrev::assign(source);
    if (const auto* other = dynamic_cast<const TBoolGrupItem*>(&source); other != nullptr) {
        // Runs after the base has copied the expansion. If the values differ, setValue sets the
        // expansion anew from the value.
        setValue(other->m_value);
        m_defineYesNo = other->m_defineYesNo;
    }
}

// Applies a new value in full: flag and child state, text, change notice, expansion, then the
// children. An equal value returns at once, which also ends the loops that itemChanged could
// otherwise start.
void TBoolGrupItem::setValue(bool value) {
    if (value == m_value) {
        return;
    }
    setValueDirect(value);
    if (const TEnumSpec* const spec = valueSpec(); spec != nullptr) {
        if (spec->Items.size() > 1) {
            // Item 0 stands for true and item 1 for false: with the items "On" and "Off",
            // setValue(false) writes "Off". The base setText is named explicitly, since this
            // class's own would translate the text back into a value.
            TGrupPrev::setText(spec->Items[value ? 0 : 1]);
        }
    } else if (typeSpec() == nullptr) {
        TGrupPrev::setText(value ? "TRUE" : "FALSE");
    }
    // Needed besides the notice from setText, because the text may stay the same, for instance
    // with an enumeration of fewer than two items.
    doChanged();
    // Handling the change can lead back into setValue. A value that differs from the requested one
    // by now was reversed on the way, and the beep signals that.
    if (m_value != value) {
        ItemBeep(status());
    }
    if (expanded() != TExpanded::expALWAYS) {
        setExpanded(value ? TExpanded::expYES : TExpanded::expNO);
    }
    if (value) {
        // The group is active again, so the base part of itemChanged passes this on to the
        // children. The enabling item is looked at as well, and may switch the value once more
        // according to m_ifDisabled.
        itemChanged(nullptr);
        return;
    }
    // No longer reached through the group: the children are told directly.
    children().NotifyItemChanged(nullptr);
}

// Text outside the enumeration is refused with a beep and changes nothing. Without an enumeration
// the text is stored and the value stays as it was.
void TBoolGrupItem::setText(std::string_view text) {
    if (text == getText()) {
        return;
    }
    if (const TEnumSpec* const spec = valueSpec(); spec != nullptr) {
        const int index = IndexOfItem(spec->Items, text);
        if (index < 0) {
            ItemBeep(status());
            return;
        }
        setValue(index == 0);
    }
    // Restores the exact text after setValue. With three items, choosing item 2 gives
    // setValue(false), which may write item 1; this call then puts item 2 in its place.
    TGrupPrev::setText(text);
}

void TBoolGrupItem::itemChanged(TInspItem* item) {
    TGrupPrev::itemChanged(item);
    TInspItem* const enabler = enableItem();
    if (enabler == nullptr) {
        return;
    }
    // An ordinary enabling item counts only when it is the one that just changed, while an
    // enabling group that is off is noticed on every notification.
    const bool boolItemOff =
        item != nullptr && item == enabler && !enabler->isGroupItem() && !enabler->enablesValue();
    const auto* const enablerGroup = dynamic_cast<const TBoolGrupItem*>(enabler);
    const bool groupOff = enablerGroup != nullptr && !enablerGroup->value();
    if (!boolItemOff && !groupOff) {
        return;
    }
    switch (m_ifDisabled) {
    case TIfDisabled::setNOTHING:
        break;
    case TIfDisabled::setTRUE:
        // Can come back here through itemChanged(nullptr), but the nested setValue finds the value
        // already set and returns.
        setValue(true);
        break;
    case TIfDisabled::setFALSE:
        setValue(false);
        break;
    }
}

int TBoolGrupItem::action(IInspectorBox* box, int code, int x, int y) {
    const bool before = m_value;
    int result = TActionResult::None;
    if (code == TActionCode::ValueDoubleClick || code == TActionCode::Button1 ||
        code == TActionCode::Enter) {
        setValue(!m_value);
    } else if (code == TActionCode::AltLeft || code == TActionCode::AltUp) {
        setValue(false);
    } else if (code == TActionCode::AltRight || code == TActionCode::AltDown) {
        setValue(true);
    } else {
        result = TGrupPrev::action(box, code, x, y);
    }
    if (m_value == before) {
        return result;
    }
    // Covers a change made by any branch, including the base action. Of the base result only the
    // Handled and OtherWindow bits are kept; the rest is replaced by the value change and a row
    // rebuild.
    return (result & (TActionResult::Handled | TActionResult::OtherWindow)) |
           TActionResult::ValueChanged | TActionResult::RebuildRows;
}

int TBoolGrupItem::autoconnect(int a, int b, int c, int d) {
    // Tries the opposite value when the item is in error and may be edited, and reports 1 for
    // having acted.
    if (hasError() && !getReadOnly()) {
        setValue(!m_value);
        return 1;
    }
    return TGrupPrev::autoconnect(a, b, c, d);
}

// With m_defineYesNo the symbol is defined in both states, as "yes" or "no". Otherwise it is
// defined with empty text when on and not at all when off. Children add their defines only while
// the group is on.
void TBoolGrupItem::makeDefines() {
    if (m_defineYesNo) {
        if (!symbol().empty()) {
            defineSymbol(symbol(), m_value ? "yes" : "no");
        }
    } else if (m_value && !symbol().empty()) {
        defineSymbol(symbol(), "");
    }
    if (!m_value) {
        return;
    }
    TGrupPrev::makeDefines();
}

// Hooks for subclasses with more fields, which stand between "IfDisabled" and the children in the
// text.
void TBoolGrupItem::loadExtraItem(const TLines&, int&) {}
void TBoolGrupItem::saveExtraItem(TLines&) const {}

void TBoolGrupItem::loadItem(const TLines& lines, int& cursor) {
    TGrupPrev::loadItem(lines, cursor);
    const bool initial = ReadBoolField(lines, cursor, "DefaultValue", m_value);
    // Forcing the opposite first makes setValue run in full. It also sets the expansion from the
    // value: a definition with "Expanded" No and a true default ends up expanded, while expALWAYS
    // stays.
    setValueDirect(!initial);
    setValue(initial);
    setBoldName(ReadBoolField(lines, cursor, "BoldName", getBoldName()));
    // A definition without this field gets false, although a newly made item starts with true.
    m_defineYesNo = ReadBoolField(lines, cursor, "DefineYesNo", false);
    m_ifDisabled =
        IfDisabledFromText(ReadStrField(lines, cursor, "IfDisabled", IfDisabledText(m_ifDisabled)));
    loadExtraItem(lines, cursor);
    children().LoadItems(lines, cursor);
    updateGroupSign();
}

void TBoolGrupItem::saveItem(TLines& lines) const {
    TGrupPrev::saveItem(lines);
    WriteBoolField(lines, "DefaultValue", m_value);
    WriteBoolField(lines, "BoldName", getBoldName());
    WriteBoolField(lines, "DefineYesNo", m_defineYesNo);
    WriteStrField(lines, "IfDisabled", IfDisabledText(m_ifDisabled));
    saveExtraItem(lines);
    children().SaveItems(lines);
}

void TBoolGrupItem::loadState(const TLines& lines, int& cursor) {
    TInspItem::loadState(lines, cursor);
    // Must come before the expansion, because setValue opens or closes the group itself. A group
    // saved as on but collapsed is first opened here and then collapsed again by the field below.
    setValue(ReadBoolField(lines, cursor, "Value", m_value));
    if (ExpandsFreely(expanded()) && IsFieldAt(lines, cursor, "Expanded")) {
        setExpanded(ReadBoolField(lines, cursor, "Expanded", expanded() == TExpanded::expYES)
                        ? TExpanded::expYES
                        : TExpanded::expNO);
    }
    loadChildStates(lines, cursor, false);
}

void TBoolGrupItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    WriteBoolField(lines, "Value", m_value);
    if (ExpandsFreely(expanded())) {
        WriteBoolField(lines, "Expanded", expanded() == TExpanded::expYES);
    }
    saveChildStates(lines);
}

void TBoolGrupItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    // Value before expansion, for the same reason as in loadState.
    setValue(storage.ReadBool("Value", m_value));
    if (ExpandsFreely(expanded()) && storage.IsValueAt("Expanded")) {
        setExpanded(storage.ReadBool("Expanded", expanded() == TExpanded::expYES)
                        ? TExpanded::expYES
                        : TExpanded::expNO);
    }
    loadChildStatesFromStorage(storage, true);
}

void TBoolGrupItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    storage.WriteBool("Value", m_value);
    if (ExpandsFreely(expanded())) {
        storage.WriteBool("Expanded", expanded() == TExpanded::expYES);
    }
    saveChildStatesToStorage(storage);
}

void TBoolGrupItem::saveSimpleState(TAbstractStorage& storage) const {
    const std::string element(simpleStateElement());
    std::string text =
        element + " name=\"" + XmlCharRefs(itemName()) + "\" value=\"" + XmlCharRefs(getText());
    // A group that is off becomes a self-closing element: the slash is part of the section text,
    // no EndSection follows, and its children are left out.
    if (!m_value) {
        storage.BeginSection(text + "\" /", false);
        return;
    }
    storage.BeginSection(text + "\"", false);
    children().SaveSimpleState(storage);
    storage.EndSection("", element, false);
}

// --- TDebugBoolGrupItem ----------------------------------------------------------------------

TDebugBoolGrupItem::TDebugBoolGrupItem(TInspList* owner) : TBoolGrupItem(owner) {
    TDebugBoolGrupItem::init();
}

std::string_view TDebugBoolGrupItem::className() const {
    return "TDebugBoolGrupItem";
}

void TDebugBoolGrupItem::init() {
    TBoolGrupItem::init();
    setVisible(false);
    // The base init has just switched the group on, so it is switched off again before it becomes
    // read-only.
    setValue(false);
    setChildrenActive(false);
    setDefinedReadOnly(true);
    setReadOnly(true);
}

void TDebugBoolGrupItem::loadItem(const TLines& lines, int& cursor) {
    // Reads the whole definition, children included, so that the cursor ends up behind it; what
    // was read is then dropped.
    TBoolGrupItem::loadItem(lines, cursor);
    // A placeholder keeps no children and stays no whatever its definition says.
    children().Clear();
    setValueDirect(false);
    updateGroupSign();
}

// The placeholder writes no definition, state or define, and loading a state neither changes it
// nor moves the cursor.
void TDebugBoolGrupItem::saveItem(TLines&) const {}
void TDebugBoolGrupItem::loadState(const TLines&, int&) {}
void TDebugBoolGrupItem::loadStateFromStorage(TAbstractStorage&) {}
void TDebugBoolGrupItem::saveState(TLines&) const {}
void TDebugBoolGrupItem::saveStateToStorage(TAbstractStorage&) const {}
void TDebugBoolGrupItem::makeDefines() {}

// ---------------------------------------------------------------------------------------------

int CountDescendants(const TGrupPrev& group, bool onlyExpanded) {
    if (onlyExpanded && group.expanded() == TExpanded::expNO) {
        return 0;
    }
    const TInspList& children = group.children();
    int count = children.GetCount();
    for (int i = 0; i < children.GetCount(); ++i) {
        if (const auto* child = dynamic_cast<const TGrupPrev*>(children.GetItem(i));
            child != nullptr) {
            count += CountDescendants(*child, onlyExpanded);
        }
    }
    return count;
}

// Opens each collapsed group on the way up to the root, so that the item can get a row. The item
// itself is left as it is, even if it is a group.
void ExpandGroupsAbove(const TInspItem& item) {
    for (TInspItem* parent = item.parentItem(); parent != nullptr; parent = parent->parentItem()) {
        if (auto* const group = dynamic_cast<TGrupPrev*>(parent);
            group != nullptr && group->expanded() == TExpanded::expNO) {
            group->setExpanded(TExpanded::expYES);
        }
    }
}

// The names equal what className() returns for each class. TGrupPrev is only a base and is not
// registered here.
void RegisterGroupItemClasses() {
    RegisterItemClass("TGrupItem", &MakeItemOfClass<TGrupItem>);
    RegisterItemClass("TBoolGrupItem", &MakeItemOfClass<TBoolGrupItem>);
    RegisterItemClass("TDebugBoolGrupItem", &MakeItemOfClass<TDebugBoolGrupItem>);
}

} // namespace ds
