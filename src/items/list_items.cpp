/*
 * Manages list items whose value is their number of elements. A typed number, a button, a limit
 * check or a loaded state changes that number, adding through the virtual newItem() and removing
 * through deleteElement(). Element symbols end in the element's index, so a removal renumbers
 * those behind it. The base class creates elements by class name, the derived one from a
 * definition in a data file. Loading a state reads the count first, adjusts the elements and only
 * then reads their states, which need elements to go into. A shared flag blocks creation while an
 * element definition is being read.
 */
#include "items/list_items.h"

#include "items/i_item_owner.h"
#include "items/i_shell.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/items_internal.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/number_conv.h"
#include "foundation/xml_reader.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

// One flag shared by the lists of the whole program, on from the start.
bool& CreatableFlag() {
    static bool on = true;
    return on;
}

// Restores the creatable flag however the element's definition reading ends.
class TCreatableGuard final {
public:
    // The earlier value is kept instead of assuming true, so that with nested guards the inner one
    // leaves creation off for the outer one.
    TCreatableGuard() : m_previous(ListElementsCreatable()) { SetListElementsCreatable(false); }
    ~TCreatableGuard() { SetListElementsCreatable(m_previous); }
    TCreatableGuard(const TCreatableGuard&) = delete;
    TCreatableGuard& operator=(const TCreatableGuard&) = delete;

private:
    bool m_previous;
};

// Pairs BeginUpdate() with EndUpdate() on early returns and exceptions too. A null list makes the
// guard do nothing, which check() uses for small changes.
class TListUpdateGuard final {
public:
    explicit TListUpdateGuard(TInspList* list) : m_list(list) {
        if (m_list != nullptr) {
            m_list->BeginUpdate();
        }
    }
    ~TListUpdateGuard() {
        if (m_list != nullptr) {
            m_list->EndUpdate();
        }
    }
    TListUpdateGuard(const TListUpdateGuard&) = delete;
    TListUpdateGuard& operator=(const TListUpdateGuard&) = delete;

private:
    TInspList* m_list;
};

// More elements in one go than this are creations no user or bean asks for: a broken count in
// a project file or a typed number must not make the program allocate without end.
constexpr int MaxListElements = 65536;

// More new elements than this in one go show the busy indicator and notify once at the end.
constexpr int BulkThreshold = 8;

// Passes of the count adjustment requested by nested checks before it gives up.
constexpr int MaxCheckPasses = 16;

// The second place where elementFileName() looks for an element file.
constexpr std::string_view CompilerFolder = "Config\\Compiler\\";

} // namespace

bool ListElementsCreatable() {
    return CreatableFlag();
}

void SetListElementsCreatable(bool on) {
    CreatableFlag() = on;
}

// --- TListItem -------------------------------------------------------------------------------

TListItem::TListItem(TInspList* owner) : TGrupPrev(owner) {
    TListItem::init();
}

std::string_view TListItem::className() const {
    return "TListItem";
}

// The maximum of -1 lies below the minimum of 0, which stands for no upper limit. The buttons are
// updated last because they depend on both limits and the count.
void TListItem::init() {
    TGrupPrev::init();
    children().SetPrefix("ListItem");
    setExpandedDirect(TExpanded::expNO);
    setFlag(TItemFlag::HasValue, true);
    // The element count is the list's value and is typed in place like any number; a definition
    // may still turn the editor off with "EditLine".
    setFlag(TItemFlag::EditLine, true);
    m_bulkCreate = false;
    m_itemsType = "TIntgItem";
    m_itemsName.clear();
    m_itemsNameFirstIndex = 0;
    m_itemsHint.clear();
    m_itemsSymb.clear();
    m_indexPrefix.clear();
    m_itemsTypeSpecName.clear();
    m_itemsTypeChangeAble = false;
    m_minItems = 0;
    m_maxItems = -1;
    m_checkState = 0;
    updateButtons();
    updateGroupSign();
}

int TListItem::count() const {
    return children().GetCount();
}

// A maximum below the minimum does not limit adding. With both limits at 2 and two elements, both
// buttons show their off image.
void TListItem::updateButtons() {
    const bool canAdd = m_maxItems < m_minItems || count() < m_maxItems;
    const bool canDelete = count() > m_minItems;
    setImageIndex(canAdd ? TListImage::Add : TListImage::AddOff);
    setImageIndex2(canDelete ? TListImage::Delete : TListImage::DeleteOff);
}

void TListItem::collectLinkItems() {
    if (TInspList* const root = getRootList(); root != nullptr) {
        ItemOwner().CollectLinkItems(*root);
    }
}

// An exception from the handler is swallowed, so that it does not stop the creation of the
// element.
void TListItem::callOnNewItem(TInspItem& item) const {
    if (!m_onNewItem) {
        return;
    }
    try {
        m_onNewItem(item);
    } catch (const std::exception&) {
    }
}

// Returns nullptr when no element was made, and loops that add elements must stop on that. A
// creation blocked by the flag is silent, while a missing type or a reached maximum beeps.
TInspItem* TListItem::newItem() {
    if (!ListElementsCreatable()) {
        return nullptr;
    }
    if (m_itemsType.empty() || (m_maxItems >= 0 && count() >= m_maxItems)) {
        WarningBeep();
        return nullptr;
    }
    try {
        std::unique_ptr<TInspItem> item = CreateItemByClassName(m_itemsType, &children());
        const int index = count();
        // The index is the count before the element is added. With two elements and a first index
        // of 1, the third one gets the name number 3 and the symbol index 2.
        item->setItemName(m_itemsName + std::to_string(index + m_itemsNameFirstIndex));
        item->setSymbol(m_itemsSymb + m_indexPrefix + std::to_string(index));
        if (!m_itemsHint.empty()) {
            item->setHint(m_itemsHint);
        }
        if (!m_itemsTypeSpecName.empty()) {
            item->setTypeSpecName(m_itemsTypeSpecName);
        }
        callOnNewItem(*item);
        // The pointer is taken before the move empties the unique_ptr; from Add() on the list
        // holds the element.
        TInspItem* const raw = item.get();
        children().Add(std::move(item));
        updateButtons();
        updateGroupSign();
        return raw;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Removes one element and rebuilds the links at once. Loops use deleteElement() instead and
// collect the links once at the end.
bool TListItem::delItem(int index) {
    if (!deleteElement(index)) {
        return false;
    }
    collectLinkItems();
    return true;
}

bool TListItem::deleteElement(int index) {
    TInspItem* const item = children().GetItem(index);
    if (item == nullptr) {
        return false;
    }
    // The element prepares for its end while it is still in the list. After the deletion those
    // behind it have moved down by one, so renumbering starts at the same index.
    item->prepare_destroy();
    (void)children().Delete(index);
    renumberFrom(index);
    updateButtons();
    updateGroupSign();
    return true;
}

void TListItem::renumberFrom(int index) {
    for (int i = index; i < count(); ++i) {
        TInspItem* const item = children().GetItem(i);
        if (!m_itemsName.empty()) {
            item->setItemName(m_itemsName + std::to_string(m_itemsNameFirstIndex + i));
        }
        // The element now at i had index i + 1, so that many digits are cut. After deleting
        // element 9, the former 10 loses two characters and gets "9".
        renameSymbols(*item, std::to_string(i + 1).size(), std::to_string(i));
    }
}

// Replaces the last oldLength characters of a symbol with newText and goes down into groups. A
// length of 0 only appends, which newItem() of the file list uses for fresh elements. The cut is
// bounded by the symbol's length.
void TListItem::renameSymbols(TInspItem& item, std::size_t oldLength, const std::string& newText) {
    std::string symbol = item.symbol();
    symbol.erase(symbol.size() - std::min(oldLength, symbol.size()));
    item.setSymbol(symbol + newText);
    auto* const group = dynamic_cast<TGrupPrev*>(&item);
    if (group == nullptr) {
        return;
    }
    std::string down = newText;
    if (auto* const list = dynamic_cast<TListItem*>(&item); list != nullptr) {
        // The prefix goes into the symbols of elements the nested list creates later. For a fresh
        // list at index 1 it becomes "1_", so its first element ends in "1_0".
        std::string& prefix = list->m_indexPrefix;
        if (oldLength > 0) {
            // One character more than the index is cut, for the underscore after it: "10_" loses
            // three.
            prefix.erase(prefix.size() - std::min(oldLength + 1, prefix.size()));
        }
        prefix += newText + "_";
        down = prefix + newText;
    }
    TInspList& children = group->children();
    for (int i = children.GetCount() - 1; i >= 0; --i) {
        renameSymbols(*children.GetItem(i), oldLength, down);
    }
}

// --- value -----------------------------------------------------------------------------------

std::string TListItem::getText() const {
    return std::to_string(count());
}

std::string TListItem::getTextValue() const {
    return getText();
}

void TListItem::setText(std::string_view text) {
    if (text.empty()) {
        ItemBeep(status());
        return;
    }
    // A leading # is allowed, so "#12" means 12. Text that is no number becomes -1 and is refused
    // like a negative count, with a beep and no change.
    const std::string_view number = text.front() == '#' ? text.substr(1) : text;
    const std::optional<std::int64_t> parsed = TryStrToInt64(number);
    std::int64_t wanted = parsed.value_or(-1);
    if (wanted < 0) {
        ItemBeep(status());
        return;
    }
    if (wanted < m_minItems) {
        wanted = m_minItems;
        ItemBeep(status());
    }
    if (m_maxItems >= m_minItems && wanted > m_maxItems) {
        wanted = m_maxItems;
        ItemBeep(status());
    }
    // The last clip also applies to lists without a maximum, and it keeps the number within int
    // for the cast below.
    if (wanted > MaxListElements) {
        wanted = MaxListElements;
        ItemBeep(status());
    }
    const int target = static_cast<int>(wanted);
    TInspList* const root = getRootList();
    const TListUpdateGuard lock(root);
    try {
        bool changedCount = false;
        while (count() > target) {
            // The deletion stands left of the || because the right-hand order would skip the call
            // once changedCount is true.
            changedCount = deleteElement(count() - 1) || changedCount;
        }
        // Going from 2 to 12 elements adds 10, more than the threshold of 8, and counts as bulk;
        // going from 2 to 10 does not.
        m_bulkCreate = target - count() > BulkThreshold;
        const TBusyGuard busy(m_bulkCreate);
        while (count() < target) {
            // Without this break a refused creation would repeat endlessly, as the count no longer
            // grows. Elements made so far stay.
            if (newItem() == nullptr) {
                ItemBeep(status());
                break;
            }
            changedCount = true;
        }
        // Links, notifications and the modified mark follow once for the whole change, not per
        // element.
        if (changedCount) {
            collectLinkItems();
            children().NotifyItemChanged(this);
            changed();
            setModified(true);
            invalidate();
        }
    } catch (const std::exception&) {
        ItemBeep(status());
    }
    // Reached after an exception as well, so a later single addition notifies normally again.
    m_bulkCreate = false;
}

void TListItem::editKeyPressed(std::string_view, int, char& key) {
    const bool digit = key >= '0' && key <= '9';
    // The control codes of Ctrl+C, Ctrl+V and Ctrl+X, let through so that the clipboard works in
    // the editor.
    const bool clipboard = key == 3 || key == 22 || key == 24;
    if (!digit && key != '#' && !clipboard) {
        // A zero key drops the typed character.
        key = 0;
    }
}

// A negative minimum becomes 0. The check then creates missing elements at once, so the element
// type should be set before the limits.
void TListItem::setMinItems(int value) {
    value = std::max(value, 0);
    if (value == m_minItems) {
        return;
    }
    m_minItems = value;
    check();
    updateButtons();
}

void TListItem::setMaxItems(int value) {
    if (value == m_maxItems) {
        return;
    }
    m_maxItems = value;
    check();
    updateButtons();
}

// Only the names are rewritten; symbols count from 0 whatever the first index is.
void TListItem::setItemsNameFirstIndex(int value) {
    if (value == m_itemsNameFirstIndex) {
        return;
    }
    m_itemsNameFirstIndex = value;
    for (int i = 0; i < count(); ++i) {
        children().GetItem(i)->setItemName(m_itemsName + std::to_string(value + i));
    }
}

void TListItem::assign(const TInspItem& source) {
    const auto* other = dynamic_cast<const TListItem*>(&source);
    if (other != nullptr) {
        // These are in place before the base assign and are set again after it, so nothing it
        // leaves in them lasts.
        m_itemsType = other->m_itemsType;
        m_itemsName = other->m_itemsName;
        m_itemsHint = other->m_itemsHint;
    }
    TGrupPrev::assign(source);
    if (other == nullptr) {
        return;
    }
    m_itemsType = other->m_itemsType;
    m_itemsName = other->m_itemsName;
    m_itemsSymb = other->m_itemsSymb;
    m_itemsTypeSpecName = other->m_itemsTypeSpecName;
    // The limits come after type, name and symbol because their setters run check(), which may
    // create elements from them. The handler is copied last, so elements made here do not reach
    // the source's handler.
    setMinItems(other->m_minItems);
    setMaxItems(other->m_maxItems);
    m_onNewItem = other->m_onNewItem;
}

// --- actions, checks, symbols, hints ---------------------------------------------------------

int TListItem::action(IInspectorBox* box, int code, int x, int y) {
    if (code == TActionCode::Button1 || code == TActionCode::AltDown) {
        if (newItem() == nullptr) {
            return TActionResult::None;
        }
        // A closed list is opened so that the new element can be seen.
        if (expanded() == TExpanded::expNO) {
            setExpanded(TExpanded::expYES);
        }
        collectLinkItems();
        return TActionResult::Changed | TActionResult::ValueChanged | TActionResult::RebuildRows;
    }
    if (code == TActionCode::Button2 || code == TActionCode::AltUp) {
        // Elements are removed by button only from an open list and not below the minimum.
        if (expanded() == TExpanded::expNO || count() <= m_minItems) {
            ItemBeep(status());
            return TActionResult::None;
        }
        (void)deleteElement(count() - 1);
        collectLinkItems();
        return TActionResult::Changed | TActionResult::ValueChanged | TActionResult::RebuildRows;
    }
    return TGrupPrev::action(box, code, x, y);
}

void TListItem::check() {
    TGrupPrev::check();
    // 0 means idle, 1 an adjustment under way, 2 that a nested call asked for another pass.
    // Returning here keeps the adjustment from recursing into itself.
    if (m_checkState != 0) {
        // A check nested in the adjustment asks for one more pass.
        m_checkState = 2;
        return;
    }
    m_checkState = 1;
    // Updates are held back only when the count is off by two or more. With a minimum of 5, three
    // elements lock the list and four do not.
    const bool farOff =
        count() < m_minItems - 1 || (m_maxItems >= m_minItems && count() > m_maxItems + 1);
    const TListUpdateGuard lock(farOff ? &children() : nullptr);
    for (int pass = 0; pass < MaxCheckPasses; ++pass) {
        // The cap keeps a huge minimum from creating elements without end.
        while (count() < m_minItems && count() < MaxListElements) {
            if (newItem() == nullptr) {
                break;
            }
        }
        if (m_maxItems >= m_minItems) {
            while (count() > m_maxItems) {
                (void)deleteElement(count() - 1);
            }
        }
        // State 1 means that nobody asked for more, so the loop ends. State 2 drops to 1 and buys
        // one more pass, up to MaxCheckPasses.
        if (m_checkState < 2) {
            break;
        }
        --m_checkState;
    }
    m_checkState = 0;
    updateButtons();
}

void TListItem::makeDefines() {
    TGrupPrev::makeDefines();
    if (symbol().empty()) {
        return;
    }
    // With the symbol "Pin" and three elements, PinNumItems is 3 and PinMaxItem is 2. MaxItem is
    // the last index, so an empty list gives -1.
    defineSymbol(symbol() + "NumItems", std::to_string(count()));
    defineSymbol(symbol() + "MaxItem", std::to_string(count() - 1));
}

std::string TListItem::getShowHint(bool& html) const {
    std::string text = TGrupPrev::getShowHint(html);
    if (getReadOnly()) {
        return text;
    }
    const std::string minText = std::to_string(m_minItems);
    const std::string maxText = std::to_string(m_maxItems);
    std::string line;
    // The limits choose the sentence: 2 and 2 give "just", 0 and 4 "more than", 1 and 4 the range,
    // and 1 and -1 "at least". The initial 0 and -1 add nothing.
    if (m_minItems == m_maxItems) {
        line = "List must contain just " + minText + " items.";
    } else if (m_minItems < m_maxItems) {
        line = m_minItems < 1 ? "List cannot contain more than " + maxText + " items."
                              : "List allows to set from " + minText + " to " + maxText + " items.";
    } else if (m_minItems >= 1) {
        line = "List must contain at least " + minText + " items.";
    }
    if (line.empty()) {
        return text;
    }
    if (!text.empty()) {
        // The separator is chosen after the base call because that call may set html.
        text += html ? "<BR/>" : "\r";
    }
    return text + line;
}

// --- definitions and states ------------------------------------------------------------------

void TListItem::loadItem(const TLines& lines, int& cursor) {
    TGrupPrev::loadItem(lines, cursor);
    // A definition without ItemsType clears the type, while the name, hint, symbol and limits keep
    // their present values when absent.
    m_itemsType = ReadStrField(lines, cursor, "ItemsType", "");
    m_itemsTypeChangeAble = ReadBoolField(lines, cursor, "ItemsTypeChangeAble", false);
    m_itemsName = ReadStrField(lines, cursor, "ItemsName", m_itemsName);
    // The report looks for the field from the cursor, so it must come before the read that moves
    // the cursor on.
    ReportBadNumberField(*this, lines, cursor, "ItemsNameFrstIndx");
    setItemsNameFirstIndex(static_cast<int>(
        ReadInt64Field(lines, cursor, "ItemsNameFrstIndx", m_itemsNameFirstIndex)));
    m_itemsHint = ReadStrField(lines, cursor, "ItemsHint", m_itemsHint);
    m_itemsSymb = ReadStrField(lines, cursor, "ItemsSymb", m_itemsSymb);
    m_itemsTypeSpecName = ReadStrField(lines, cursor, "ItemsTypeSpec", m_itemsTypeSpecName);
    ReportBadNumberField(*this, lines, cursor, "MinItems");
    // The limits are set directly and not through the setters, so reading a definition does not
    // run check() here and creates no elements.
    m_minItems =
        std::max(0, static_cast<int>(ReadInt64Field(lines, cursor, "MinItems", m_minItems)));
    ReportBadNumberField(*this, lines, cursor, "MaxItems");
    m_maxItems = static_cast<int>(ReadInt64Field(lines, cursor, "MaxItems", m_maxItems));
    updateButtons();
}

void TListItem::saveItem(TLines& lines) const {
    TGrupPrev::saveItem(lines);
    WriteStrField(lines, "ItemsType", m_itemsType);
    WriteBoolField(lines, "ItemsTypeChangeAble", m_itemsTypeChangeAble);
    WriteStrField(lines, "ItemsName", m_itemsName);
    WriteInt64Field(lines, "ItemsNameFrstIndx", m_itemsNameFirstIndex);
    WriteStrField(lines, "ItemsHint", m_itemsHint);
    WriteStrField(lines, "ItemsSymb", m_itemsSymb);
    WriteStrField(lines, "ItemsTypeSpec", m_itemsTypeSpecName);
    WriteInt64Field(lines, "MinItems", m_minItems);
    WriteInt64Field(lines, "MaxItems", m_maxItems);
}

// Brings the element count to that of a stored state and tells whether elements were removed. The
// modified mark is not set, as loading is no edit by the user.
bool TListItem::adjustCountForState(int wanted, bool rebuildLinksAfterDeletion) {
    const TListUpdateGuard lock(&children());
    bool deleted = false;
    try {
        // A state with fewer elements than the minimum does not shrink the list below it: wanted 0
        // with a minimum of 2 keeps two.
        const int keep = std::max(wanted, m_minItems);
        while (count() > keep) {
            deleted = deleteElement(count() - 1) || deleted;
        }
        m_bulkCreate = wanted - count() > BulkThreshold;
        const TBusyGuard busy(m_bulkCreate);
        bool created = false;
        while (count() < wanted) {
            if (newItem() == nullptr) {
                break;
            }
            created = true;
        }
        // In bulk mode newItem() of the file list leaves out its own notifications, so one is sent
        // here for all new elements.
        if (m_bulkCreate && created) {
            children().NotifyItemChanged(this);
            changed();
        }
        if (deleted && rebuildLinksAfterDeletion) {
            collectLinkItems();
        }
    } catch (...) {
        // The flag is cleared before the exception goes on; left set, it would silence later
        // single additions.
        m_bulkCreate = false;
        throw;
    }
    m_bulkCreate = false;
    return deleted;
}

namespace {
// A count beyond what any list holds is reported and clipped.
int ClippedCount(std::int64_t stored, TKS_Sts* status, int line) {
    // A negative count is taken as an empty list, without a report.
    if (stored < 0) {
        return 0;
    }
    if (stored > MaxListElements) {
        ReportItemLoadError(status, "", line,
                            "ListItemCount " + std::to_string(stored) + " exceeds the limit of " +
                                std::to_string(MaxListElements) + " elements");
        return MaxListElements;
    }
    return static_cast<int>(stored);
}
} // namespace

void TListItem::loadState(const TLines& lines, int& cursor) {
    // The reader of TInspItem is called, passing over TGrupPrev, because the children's states can
    // be read only after the elements exist.
    TInspItem::loadState(lines, cursor);
    if (m_itemsTypeChangeAble) {
        // The type precedes the count so that elements created below are of the stored type. An
        // empty or absent type keeps the present one.
        if (std::string type = ReadStrField(lines, cursor, "ItemsTypeState", ""); !type.empty()) {
            m_itemsType = std::move(type);
        }
    }
    // The line is noted before the read moves the cursor, so that a report names the place where
    // the field was looked for.
    const int line = cursor + 1;
    const int wanted =
        ClippedCount(ReadInt64Field(lines, cursor, "ListItemCount", 0), status(), line);
    (void)adjustCountForState(wanted, true);
    children().LoadStateLimited(lines, cursor, wanted);
    if (count() > 0 && expanded() == TExpanded::expNO) {
        setExpanded(TExpanded::expYES);
    }
    updateButtons();
}

void TListItem::loadStateFromStorage(TAbstractStorage& storage) {
    TInspItem::loadStateFromStorage(storage);
    if (m_itemsTypeChangeAble) {
        if (std::string type = storage.ReadString("ItemsTypeState", ""); !type.empty()) {
            m_itemsType = std::move(type);
        }
    }
    const int wanted =
        ClippedCount(storage.ReadInt64("ListItemCount", 0), status(), storage.GetPosition() + 1);
    (void)adjustCountForState(wanted, false);
    // The count is also the limit on states read, so a count of 0 loads none even when the minimum
    // keeps elements in the list. Unlike the text form, deletions before this do not rebuild the
    // links.
    children().LoadStateLimitedFromStorage(storage, wanted);
    if (count() > 0 && expanded() == TExpanded::expNO) {
        setExpanded(TExpanded::expYES);
    }
    updateButtons();
}

void TListItem::saveState(TLines& lines) const {
    TInspItem::saveState(lines);
    if (m_itemsTypeChangeAble) {
        WriteStrField(lines, "ItemsTypeState", m_itemsType);
    }
    // The count is written ahead of the children, since loading must create the elements before
    // their states are read.
    WriteInt64Field(lines, "ListItemCount", count());
    children().SaveState(lines);
}

void TListItem::saveStateToStorage(TAbstractStorage& storage) const {
    TInspItem::saveStateToStorage(storage);
    if (m_itemsTypeChangeAble) {
        storage.WriteString("ItemsTypeState", m_itemsType);
    }
    storage.WriteInt64("ListItemCount", count());
    children().SaveStateToStorage(storage);
}

void TListItem::saveSimpleState(TAbstractStorage& storage) const {
    // The item name becomes an attribute of the section header, hence the character references.
    // The section is closed by the bare word "list".
    storage.BeginSection("list name=\"" + XmlCharRefs(itemName()) + "\"", false);
    children().SaveSimpleState(storage);
    storage.EndSection("", "list", false);
}

// --- TListItemFromFile -----------------------------------------------------------------------

TListItemFromFile::TListItemFromFile(TInspList* owner) : TListItem(owner) {}

std::string_view TListItemFromFile::className() const {
    return "TListItemFromFile";
}

void TListItemFromFile::assign(const TInspItem& source) {
    TListItem::assign(source);
    if (const auto* other = dynamic_cast<const TListItemFromFile*>(&source); other != nullptr) {
        setItemsFile(other->itemsFile());
    }
}

// The file name is kept in m_itemsType, the field that holds the class name in the base class. A
// new name drops the present elements, and check() fills up to the minimum from the new file.
void TListItemFromFile::setItemsFile(std::string_view name) {
    if (SameText(name, m_itemsType)) {
        return;
    }
    children().Clear();
    m_itemsType = name;
    check();
}

std::string TListItemFromFile::elementFileName() const {
    // Without data roots there is no folder to read an element definition from.
    if (m_itemsType.empty() || (InstallRoot().empty() && UserDataRoot().empty())) {
        return {};
    }
    TDataFiles& files = DataFiles();
    // The name is tried as given and then below CompilerFolder: "a.txt" first, then
    // "Config\Compiler\a.txt". An empty result means that neither exists, and newItem() refuses.
    if (files.DataFileExistsInRoots(m_itemsType)) {
        return m_itemsType;
    }
    std::string fileName = std::string(CompilerFolder) + m_itemsType;
    return files.DataFileExistsInRoots(fileName) ? fileName : std::string();
}

// Walks up from the parent, so the list itself is not compared. The names are compared as
// resolved, so a bare name and the same file given with its folder count as equal.
bool TListItemFromFile::fileExpandedAbove(std::string_view fileName) const {
    for (const TInspItem* above = parentItem(); above != nullptr; above = above->parentItem()) {
        const auto* const list = dynamic_cast<const TListItemFromFile*>(above);
        if (list != nullptr && SameText(list->elementFileName(), fileName)) {
            return true;
        }
    }
    return false;
}

TInspItem* TListItemFromFile::newItem() {
    if (!ListElementsCreatable()) {
        return nullptr;
    }
    if (m_maxItems >= 0 && count() >= m_maxItems) {
        WarningBeep();
        return nullptr;
    }
    const std::string fileName = elementFileName();
    if (fileName.empty()) {
        ItemBeep(status());
        return nullptr;
    }
    TDataFiles& files = DataFiles();
    TInspItem* raw = nullptr;
    try {
        const std::optional<TLines> lines = files.LoadDataFile(fileName);
        int cursor = 0;
        // A missing file and a file without the section both end in the handler below and return
        // nullptr.
        if (!lines || !FindSection(*lines, cursor, "ListItem")) {
            throw std::runtime_error("Error in file format");
        }
        // Tested before the element exists, since a file that holds a list of itself would
        // otherwise nest without end. The report is made once per list item, though each attempt
        // is refused.
        if (fileExpandedAbove(fileName)) {
            if (!m_selfReferenceReported) {
                m_selfReferenceReported = true;
                // The section header is line cursor, counted from 1.
                ReportItemLoadError(status(), fileName, cursor,
                                    "List element file contains a list of itself");
            }
            return nullptr;
        }
        const std::string type = ReadStrField(*lines, cursor, "Type", "");
        std::unique_ptr<TInspItem> item = CreateItemByClassName(type, &children());
        raw = item.get();
        // The element joins the list before its definition is read, so the handler below has to
        // take it out again on failure.
        children().Add(std::move(item));
        {
            // Lists inside the element create nothing while its definition and links are read:
            // their newItem() returns nullptr until the guard ends.
            const TCreatableGuard noElements;
            raw->loadItem(*lines, cursor);
            raw->loadLinks(*lines, cursor);
            (void)raw->loadAllLinks(*lines, cursor);
        }
        // The element is already in the list, so its index is the count less one.
        const int index = count() - 1;
        if (!m_itemsName.empty()) {
            raw->setItemName(m_itemsName + std::to_string(index + m_itemsNameFirstIndex));
        }
        if (!m_itemsSymb.empty()) {
            raw->setSymbol(m_itemsSymb);
        }
        // With nothing to cut, the index is appended: "Pin" at index 2 becomes "Pin2". This comes
        // after the definition is read, so items nested in the element get the index too.
        renameSymbols(*raw, 0, m_indexPrefix + std::to_string(index));
    } catch (const std::exception&) {
        // An element that failed half-way does not stay in the list.
        if (raw != nullptr) {
            (void)children().Delete(children().IndexOf(raw));
        }
        return nullptr;
    }
    if (!m_bulkCreate) {
        children().NotifyItemChanged(raw);
        changed();
    }
    // The handler sees a finished element here, with definition, name and symbol set and already
    // in the list.
    callOnNewItem(*raw);
    updateButtons();
    updateGroupSign();
    return raw;
}

// The registered names are the ones className() returns. The classes must be registered before
// definitions that name them can create such items.
void RegisterListItemClasses() {
    RegisterItemClass("TListItem", &MakeItemOfClass<TListItem>);
    RegisterItemClass("TListItemFromFile", &MakeItemOfClass<TListItemFromFile>);
}

} // namespace ds
