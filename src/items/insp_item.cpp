/*
 * Gives a property item its basic behaviour: a flag word, the texts for errors and warnings, the
 * hint shown to the user, and the links to its list, enable item and type specification. A value
 * change enters through doChanged, which marks the item, checks it, notifies the root list and
 * repaints the row. Three texts share the message state: the one shown now, the one a lasting
 * error keeps, and the warning that survives a recheck. The item reaches its inspector box and
 * status record through its list, so an item without a list works but repaints nothing.
 * Process-wide settings, such as the catalogue services, sit in function-local statics.
 */
#include "items/insp_item.h"

#include "items/i_catalogue_services.h"
#include "items/i_inspector_box.h"
#include "items/insp_list.h"
#include "items/items_internal.h"
#include "items/type_spec.h"

#include "foundation/ascii.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace ds {

namespace {

// Returned by reference so that the getter and the setter below work on the same flag, which
// exists from its first use and starts switched on.
bool& ShowErrorInHintFlag() {
    static bool on = true;
    return on;
}

constexpr std::string_view WarningPrefix = "Warning: ";

// The length is tested first so that the comparison covers the whole prefix with its trailing
// blank; the eight characters "Warning:" alone do not count.
bool StartsWithWarning(std::string_view text) {
    return text.size() >= WarningPrefix.size() &&
           SameText(text.substr(0, WarningPrefix.size()), WarningPrefix);
}

// A closing angle bracket counts as an end so that no period is put behind a markup tag. An empty
// text answers false, and the callers test for that themselves.
bool EndsWithPeriodOrTag(std::string_view text) {
    return !text.empty() && (text.back() == '.' || text.back() == '>');
}

// Replaces each "<IMG " tag by the text of its ALT attribute (removed when it has none), so
// a hint shown as HTML never loads pictures.
std::string ReplaceImageTags(std::string text) {
    std::size_t pos = 0;
    while ((pos = FindText(text, "<IMG ", pos)) != std::string::npos) {
        const std::size_t end = text.find('>', pos);
        // A tag that is not closed reaches to the end of the text and is replaced as a whole.
        const std::size_t tagEnd = end == std::string::npos ? text.size() : end + 1;
        const std::string_view tag = std::string_view(text).substr(pos, tagEnd - pos);
        std::string alt;
        const std::size_t altPos = FindText(tag, "ALT=\"");
        if (altPos != std::string::npos) {
            // The search string ALT=" has five characters. Found at 10 with the value Pin, it
            // gives a value start of 15 and a closing quote at 18, so three characters are taken.
            const std::size_t valueStart = altPos + 5;
            const std::size_t quote = tag.find('"', valueStart);
            alt = std::string(tag.substr(
                valueStart, (quote == std::string::npos ? tag.size() : quote) - valueStart));
        }
        text.replace(pos, tagEnd - pos, alt);
        // Continues behind the inserted text, so an ALT text is not scanned again. With an empty
        // one the position stays, but the text has become shorter, so the loop still ends.
        pos += alt.size();
    }
    return text;
}

} // namespace

ICatalogueServices::~ICatalogueServices() = default;
IInspectorBox::~IInspectorBox() = default;

const ICatalogueServices*& CatalogueSlot() {
    static const ICatalogueServices* services = nullptr;
    return services;
}

const ICatalogueServices& CatalogueServices() {
    static const TNullCatalogueServices standIn;
    const ICatalogueServices* const services = CatalogueSlot();
    return services != nullptr ? *services : standIn;
}

void SetCatalogueServices(const ICatalogueServices* services) {
    CatalogueSlot() = services;
}

// While the record's count is above zero the beep is only noted in BeepPending. Without a record
// there is nothing to hold it back, and it sounds at once.
void ItemBeep(TKS_Sts* status) {
    if (status != nullptr && status->NoBeepCount > 0) {
        status->BeepPending = true;
        return;
    }
    WarningBeep();
}

// Calls nest: the count goes up here and down in EndNoBeep, and beeps stay held back until the
// outermost pair has ended.
void BeginNoBeep(TKS_Sts* status) {
    if (status != nullptr) {
        ++status->NoBeepCount;
    }
}

// An unmatched call leaves the count at zero, so it cannot upset a later pair. The pending beep is
// not sounded here; BeepPending stays set for the owner of the record.
void EndNoBeep(TKS_Sts* status) {
    if (status != nullptr && status->NoBeepCount > 0) {
        --status->NoBeepCount;
    }
}

bool ShowErrorInHint() {
    return ShowErrorInHintFlag();
}
void SetShowErrorInHint(bool on) {
    ShowErrorInHintFlag() = on;
}

// ---------------------------------------------------------------------------------------------

TInspItem::TInspItem(TInspList* owner) : m_list(owner) {
    // The qualified name runs this class's own init; a derived class's version could not be
    // reached during construction in any case.
    TInspItem::init();
}

TInspItem::~TInspItem() = default;

std::string_view TInspItem::className() const {
    return "TInspItem";
}

// Resets the flags, signs, images, name, shown text and colours. The list, enable item, symbol,
// hint text, level, kept error text and pending warning are not touched, which matters when it is
// called on an item already in use.
void TInspItem::init() {
    m_flags = TItemFlag::Initial;
    m_typeSpec = nullptr;
    m_statusSign = TStatusSign::None;
    m_imageIndex = -1;
    m_imageIndex2 = -1;
    m_itemName.clear();
    m_errorText.clear();
    m_textColor = DefaultItemColor;
    m_backColor = DefaultItemColor;
    m_htmlDocVisible = true;
    m_htmlDocHint = "%hint";
}

// Copies what describes the item, not its place: the list and the colours stay those of the
// target. The enable item is copied as a plain pointer, so both items then depend on the same one.
void TInspItem::assignBase(const TInspItem& source) {
    m_imageIndex = source.m_imageIndex;
    m_imageIndex2 = source.m_imageIndex2;
    m_enableItem = source.m_enableItem;
    m_hint = source.m_hint;
    m_itemName = source.m_itemName;
    m_itemLevel = source.m_itemLevel;
    m_statusSign = source.m_statusSign;
    m_symbol = source.m_symbol;
    // The symbol was written directly to its field, so the change of layout has to be announced
    // here.
    layoutChanged();
    // Assigned directly and not through setTypeSpec, which would check the item's old value
    // against the new specification. It comes before the text so that the new value meets the
    // right specification.
    m_typeSpec = FindTypeSpec(GetTypeSpecKey(source.m_typeSpec));
    // A value the new item refuses leaves it at its own value; the other fields still copy.
    try {
        setText(source.getText());
    } catch (const std::exception&) {
    }
    // The message and flags come after setText, because a change of value may run a check that
    // alters both; the source's state has to win.
    m_errorText = source.m_errorText;
    m_flags = source.m_flags;
    m_htmlDocVisible = source.m_htmlDocVisible;
    m_htmlDocHint = source.m_htmlDocHint;
}

void TInspItem::assign(const TInspItem& source) {
    assignBase(source);
}

void TInspItem::prepare_destroy() {}

int TInspItem::action(IInspectorBox*, int, int, int) {
    return TActionResult::None;
}
int TInspItem::action_RO(IInspectorBox*, int, int, int) {
    return TActionResult::None;
}
void TInspItem::editKeyPressed(std::string_view, int, char&) {}

// Marks the item as being set for the duration of setText. The former state is put back, not
// simply cleared, so a nested call does not end the outer one's mark, and an exception restores it
// before it goes on to the caller.
void TInspItem::setTextFromEditor(std::string_view text) {
    const bool wasSetting = isSettingText();
    setSettingText(true);
    try {
        setText(text);
    } catch (...) {
        setSettingText(wasSetting);
        throw;
    }
    setSettingText(wasSetting);
}

// The base item carries no value: this text is empty and setText drops its argument. The display
// text, the symbol value and compareValue all start from getText.
std::string TInspItem::getText() const {
    return {};
}
std::string TInspItem::getDisplayText() const {
    return getText();
}
void TInspItem::setText(std::string_view) {}
std::string TInspItem::getTextValue() const {
    return getText();
}

// --- error and message state -----------------------------------------------------------------

void TInspItem::setError(std::string_view message) {
    // MessageShown lets getFullHint show the text, and Error marks it as more than a warning. The
    // sticky mark and its kept text are dropped, so a method that wants the error to last has to
    // set them after this call.
    m_flags |= TItemFlag::MessageShown | TItemFlag::Error;
    m_flags &= ~TItemFlag::StickyError;
    m_stickyText.clear();
    m_errorText = message;
    invalidate();
}

// The error outlasts rechecks: clearError_KeepChgTs2 shows the kept text again and clears nothing.
// setError has to come first, since it wipes the flag and text set here. A pending warning is
// given up.
void TInspItem::setStickyError(std::string_view message) {
    setError(message);
    m_stickyText = message;
    m_warningText.clear();
    m_flags |= TItemFlag::StickyError;
}

// Kept over rechecks like a sticky error, but under a flag of its own, so that
// clearGenerationError can end just this kind. A pending warning stays stored.
void TInspItem::setGenerationError(std::string_view message) {
    setError(message);
    m_stickyText = message;
    m_flags |= TItemFlag::GenerationError;
}

// A sticky or generation error overrides a request to switch off: with StickyError set, on = false
// still gives an effective true and the error remains. Switching off removes only the Error bit;
// the text and MessageShown are left to the caller.
void TInspItem::setErrorFlag(bool on) {
    const bool effective =
        on || hasFlag(TItemFlag::StickyError) || hasFlag(TItemFlag::GenerationError);
    if (effective == hasFlag(TItemFlag::Error)) {
        return;
    }
    if (effective) {
        m_flags |= TItemFlag::Error | TItemFlag::MessageShown;
    } else {
        m_flags &= ~TItemFlag::Error;
    }
    invalidate();
}

void TInspItem::doClearError() {
    // Every check clears every item: an item without a warning is only read, so that the walk
    // over a large project does not write back each item it passes.
    if (!m_warningText.empty()) {
        m_warningText.clear();
    }
    if (hasFlag(TItemFlag::Error)) {
        m_errorText.clear();
        m_flags &= ~TItemFlag::MessageShown;
        // Only an error sign is turned back to Ok; other signs have a meaning of their own and
        // stay.
        if (m_statusSign == TStatusSign::Error) {
            m_statusSign = TStatusSign::Ok;
        }
        // The lasting marks have to go before setErrorFlag(false), which would otherwise keep the
        // error on because of them.
        m_flags &= ~(TItemFlag::StickyError | TItemFlag::GenerationError);
        m_stickyText.clear();
        setErrorFlag(false);
        invalidate();
        return;
    }
    if (hasFlag(TItemFlag::MessageShown)) {
        m_flags &= ~TItemFlag::MessageShown;
        // Without an error, the shown text is erased only when it begins with the warning prefix
        // in exactly this spelling; another message keeps its text and loses just its shown mark.
        if (StartsWithWarning(m_errorText) &&
            m_errorText.compare(0, WarningPrefix.size(), WarningPrefix) == 0) {
            m_errorText.clear();
        }
        invalidate();
    }
}

void TInspItem::clearError() {
    doClearError();
}

// The clearing step of a recheck. A sticky or generation error stays, with its kept text shown
// again, and the answer is true. Otherwise the message is cleared and only a warning from
// setWarning returns.
bool TInspItem::clearError_KeepChgTs2() {
    if (hasFlag(TItemFlag::Error) &&
        (hasFlag(TItemFlag::StickyError) || hasFlag(TItemFlag::GenerationError))) {
        setErrorText(m_stickyText);
        return true;
    }
    // Copied first, because doClearError empties the stored warning.
    const std::string pending = m_warningText;
    doClearError();
    if (!pending.empty()) {
        setWarning(pending);
    }
    return false;
}

// Shows a warning until the next clearing: unlike setWarning it does not store the text, so a
// recheck drops it. The prefix is put on unconditionally, so the text has to come without one. An
// existing error is not covered.
void TInspItem::addWarning(std::string_view text) {
    if ((m_flags & (TItemFlag::Error | TItemFlag::StickyError | TItemFlag::GenerationError)) != 0) {
        return;
    }
    m_errorText = std::string(WarningPrefix) + std::string(text);
    m_flags |= TItemFlag::MessageShown;
    invalidate();
}

// "Low clock" becomes "Warning: Low clock", while a text that already has the prefix is taken as
// it is. It is stored before the error test, so a warning hidden behind an ordinary error appears
// once a recheck clears that error.
void TInspItem::setWarning(std::string_view text) {
    m_warningText = StartsWithWarning(text) ? std::string(text)
                                            : std::string(WarningPrefix) + std::string(text);
    if ((m_flags & (TItemFlag::Error | TItemFlag::StickyError | TItemFlag::GenerationError)) != 0) {
        return;
    }
    m_errorText = m_warningText;
    m_flags |= TItemFlag::MessageShown;
    invalidate();
}

// The weakest kind of message: an error, or a stored warning with a different text, keeps its
// place. MessageShown is not set, so this call alone does not bring the text into the full hint.
void TInspItem::showStatusText(std::string_view text) {
    if (hasFlag(TItemFlag::Error)) {
        return;
    }
    if (!m_warningText.empty() && m_warningText != text) {
        return;
    }
    setErrorText(text);
}

// Acts only on an error raised by generation. doClearError does not inform the list, so the change
// is reported here.
void TInspItem::clearGenerationError() {
    if (!hasFlag(TItemFlag::Error) || !hasFlag(TItemFlag::GenerationError)) {
        return;
    }
    doClearError();
    if (!hasFlag(TItemFlag::Error) && m_list != nullptr) {
        m_list->ErrorsChanged();
    }
}

// An item without a type specification passes. A refusal only beeps here, and the beep is held
// back while the status record asks for silence.
void TInspItem::check() {
    if (m_typeSpec != nullptr && !m_typeSpec->AcceptsItem(*this)) {
        ItemBeep(status());
    }
}

// Clearing comes first so that the check does not meet messages left by the previous one; lasting
// errors and stored warnings survive it.
void TInspItem::recheck() {
    clearError_KeepChgTs2();
    check();
}

// Tells the list only when the error flag or the error sign differs from before. An item that was
// in error and still is, perhaps with another text, causes no report.
void TInspItem::checkIt_Ex() {
    const bool wasError = hasFlag(TItemFlag::Error);
    const bool wasErrorSign = m_statusSign == TStatusSign::Error;
    recheck();
    if (m_list != nullptr && (wasError != hasFlag(TItemFlag::Error) ||
                              wasErrorSign != (m_statusSign == TStatusSign::Error))) {
        m_list->ErrorsChanged();
    }
}

void TInspItem::checkErrorText() {}

// --- change notification ---------------------------------------------------------------------

void TInspItem::doChanged() {
    // While the list holds back updates, or without a list, a new value is neither marked as
    // modified nor checked nor announced.
    if (m_list == nullptr || !m_list->UpdatesAllowed()) {
        return;
    }
    changed();
}

// The check runs before the notification, so whoever the root list tells sees the item with its
// new error state. SuppressChangeNotify skips only the notification; the mark, the check and the
// repaint still happen.
void TInspItem::changed() {
    m_flags |= TItemFlag::Modified;
    checkIt_Ex();
    TKS_Sts* const sts = status();
    if (sts == nullptr || !sts->SuppressChangeNotify) {
        if (TInspList* root = getRootList(); root != nullptr) {
            root->NotifyItemChanged(this);
        }
    }
    invalidate();
}

// Other items' changes matter only when they come from the enable item, because this item's
// disabled state depends on it. Such a change is treated like one of its own.
void TInspItem::itemChanged(TInspItem* item) {
    if (item != nullptr && item == m_enableItem) {
        doChanged();
    }
}

// A read-only state that does not come from the definition is recorded as the user's. With
// DefinedReadOnly set nothing is added, and a mark already present stays.
void TInspItem::defUserReadOnly() {
    if (hasFlag(TItemFlag::UserReadOnly) ||
        (hasFlag(TItemFlag::ReadOnly) && !hasFlag(TItemFlag::DefinedReadOnly))) {
        m_flags |= TItemFlag::UserReadOnly;
    }
}

int TInspItem::compareValue(const TInspItem* other) const {
    if (other == nullptr) {
        throw std::runtime_error("Can't compare item: " + m_itemName +
                                 ", second item is not defined");
    }
    return CompareText(getText(), other->getText());
}

// --- symbols ---------------------------------------------------------------------------------

void TInspItem::makeDefines() {
    // A symbol needs both a name and a value; an item with only one of them defines nothing.
    if (m_symbol.empty() || !hasFlag(TItemFlag::HasValue)) {
        return;
    }
    defineSymbol(m_symbol, getTextValue());
}

void TInspItem::defineSymbol(std::string_view name, std::string_view value) const {
    if (TKS_Sts* sts = status(); sts != nullptr) {
        DefineStatusSymbol(*sts, name, value);
    }
}

void TInspItem::addToListSymbol(std::string_view name, std::string_view item) const {
    if (TKS_Sts* sts = status(); sts != nullptr) {
        AddToStatusListSymbol(*sts, name, item);
    }
}

std::string TInspItem::getButtonHint() const {
    return {};
}

int TInspItem::autoconnect(int, int, int, int) {
    return 0;
}

// --- simple accessors ------------------------------------------------------------------------

std::string TInspItem::getItemName() const {
    return m_itemName;
}

void TInspItem::setItemName(std::string_view name) {
    if (m_itemName == name) {
        return;
    }
    m_itemName = name;
    invalidate();
}

// A bold name gives way when the item is read-only or disabled; BoldItem holds regardless.
bool TInspItem::isBold() const {
    return (hasFlag(TItemFlag::BoldName) && !getReadOnly()) || hasFlag(TItemFlag::BoldItem);
}

bool TInspItem::isDisabled() const {
    if (hasFlag(TItemFlag::Disabled)) {
        return true;
    }
    return m_enableItem != nullptr && !m_enableItem->enablesValue();
}

void TInspItem::setStatusSign(std::int16_t sign) {
    if (m_statusSign == sign) {
        return;
    }
    m_statusSign = sign;
    invalidate();
}

void TInspItem::setErrorText(std::string_view text) {
    if (m_errorText == text) {
        return;
    }
    m_errorText = text;
    invalidate();
}

bool TInspItem::getVisible() const {
    return hasFlag(TItemFlag::Visible);
}

void TInspItem::setItemLevel(TItemLevel level) {
    m_itemLevel = level;
}

// Changes the bit without repainting. Setters of flags that affect the row use ChangeFlag and
// invalidate instead.
void TInspItem::setFlag(std::uint32_t bit, bool on) {
    if (on) {
        m_flags |= bit;
    } else {
        m_flags &= ~bit;
    }
}

namespace {
// Sets a visible flag and reports whether it changed, so the caller repaints only then.
bool ChangeFlag(std::uint32_t& flags, std::uint32_t bit, bool on) {
    const std::uint32_t next = on ? (flags | bit) : (flags & ~bit);
    if (next == flags) {
        return false;
    }
    flags = next;
    return true;
}
} // namespace

void TInspItem::setBoldName(bool on) {
    if (ChangeFlag(m_flags, TItemFlag::BoldName, on)) {
        invalidate();
    }
}

void TInspItem::setBoldItem(bool on) {
    if (ChangeFlag(m_flags, TItemFlag::BoldItem, on)) {
        invalidate();
    }
}

bool TInspItem::getEditLine() const {
    return hasFlag(TItemFlag::EditLine) && hasFlag(TItemFlag::HasValue);
}

void TInspItem::setEditLine(bool on) {
    if (ChangeFlag(m_flags, TItemFlag::EditLine, on)) {
        invalidate();
    }
}

// The effective state: a disabled item counts as read-only although its own flag may be clear.
// setReadOnly changes only that flag.
bool TInspItem::getReadOnly() const {
    return hasFlag(TItemFlag::ReadOnly) || isDisabled();
}

void TInspItem::setReadOnly(bool on) {
    if (ChangeFlag(m_flags, TItemFlag::ReadOnly, on)) {
        invalidate();
    }
}

// The property sign replaces only an empty or Ok sign, so an error or another sign is not hidden.
// Switching off removes just the property sign and leaves none, even if Ok stood there before.
void TInspItem::setRuntimeProperty(bool on) {
    setFlag(TItemFlag::RuntimeProperty, on);
    if (on) {
        if (m_statusSign == TStatusSign::None || m_statusSign == TStatusSign::Ok) {
            setStatusSign(TStatusSign::Property);
        }
        return;
    }
    if (m_statusSign == TStatusSign::Property) {
        setStatusSign(TStatusSign::None);
    }
}

void TInspItem::setDisabled(bool on) {
    if (ChangeFlag(m_flags, TItemFlag::Disabled, on)) {
        invalidate();
    }
}

// AreBeansInformed_CHG may be set only while this flag is, so taking this one away clears both;
// setAreBeansInformed_CHG refuses the opposite case with a beep.
void TInspItem::setIsVisibleInOtherBeans(bool on) {
    setFlag(TItemFlag::IsVisibleInOtherBeans, on);
    if (!on) {
        setFlag(TItemFlag::AreBeansInformed_CHG, false);
    }
}

void TInspItem::setAreBeansInformed_CHG(bool on) {
    if (on && !hasFlag(TItemFlag::IsVisibleInOtherBeans)) {
        WarningBeep();
        return;
    }
    setFlag(TItemFlag::AreBeansInformed_CHG, on);
}

// The argument has the reverse sense of the flag: true means the hint is HTML and clears
// PlainHint.
void TInspItem::setPlainHint(bool html) {
    setFlag(TItemFlag::PlainHint, !html);
}

void TInspItem::setHasValue(bool on) {
    if (ChangeFlag(m_flags, TItemFlag::HasValue, on)) {
        invalidate();
    }
}

void TInspItem::setVisible(bool on) {
    if (ChangeFlag(m_flags, TItemFlag::Visible, on)) {
        invalidate();
    }
}

// Null removes the link; an item that cannot enable others is refused before anything changes.
// Only the pointer is kept, and isDisabled follows it later, so the enable item has to outlive
// this one or be unlinked first.
void TInspItem::setEnableItem(TInspItem* item) {
    if (item != nullptr && !item->canEnableItems()) {
        throw std::runtime_error("Unknown type of enable_item");
    }
    if (m_enableItem == item) {
        return;
    }
    m_enableItem = item;
    invalidate();
}

void TInspItem::setBackColor(std::uint32_t color) {
    if (m_backColor != color) {
        m_backColor = color;
        invalidate();
    }
}

void TInspItem::setTextColor(std::uint32_t color) {
    if (m_textColor != color) {
        m_textColor = color;
        invalidate();
    }
}

void TInspItem::setImageIndex(std::int16_t index) {
    if (m_imageIndex != index) {
        m_imageIndex = index;
        invalidate();
    }
}

void TInspItem::setImageIndex2(std::int16_t index) {
    if (m_imageIndex2 != index) {
        m_imageIndex2 = index;
        invalidate();
    }
}

void TInspItem::invalidate() const {
    if (m_list == nullptr) {
        return;
    }
    if (IInspectorBox* box = m_list->InspectorBox(); box != nullptr) {
        box->InvalidateItem(*this);
    }
}

// --- structure -------------------------------------------------------------------------------

void TInspItem::setList(TInspList* list) {
    // Sets only the item's own link and hands on the list's box, or null; it does not enter the
    // item into the list.
    if (m_list == list) {
        return;
    }
    m_list = list;
    setInspectorBox(list != nullptr ? list->InspectorBox() : nullptr);
}

int TInspItem::indexInList() const {
    return m_list != nullptr ? m_list->IndexOf(this) : -1;
}

int TInspItem::rowIndex() const {
    if (m_list == nullptr || m_list->InspectorBox() == nullptr) {
        return -1;
    }
    return m_list->InspectorBox()->RowIndexOf(*this);
}

TInspItem* TInspItem::parentItem() const {
    return m_list != nullptr ? m_list->ParentItem() : nullptr;
}

// Climbs from list to parent item to that item's list, and stops at a list without a parent item
// or whose parent item is in no list. Null only for an item without a list.
TInspList* TInspItem::getRootList() const {
    TInspList* list = m_list;
    while (list != nullptr && list->ParentItem() != nullptr &&
           list->ParentItem()->list() != nullptr) {
        list = list->ParentItem()->list();
    }
    return list;
}

// The list's own record goes before the current one. The result may be null, which the callers
// here test for.
TKS_Sts* TInspItem::status() const {
    if (m_list != nullptr && m_list->Status() != nullptr) {
        return m_list->Status();
    }
    return CurrentStatus();
}

bool TInspItem::isShown() const {
    return hasFlag(TItemFlag::Visible) && m_itemLevel != TItemLevel::itlHIDDEN;
}

// Recursive up the chain: each parent must allow this child and be enabled itself, so one disabled
// ancestor disables everything below it.
bool TInspItem::isEnabled() const {
    if (isDisabled()) {
        return false;
    }
    const TInspItem* const parent = parentItem();
    if (parent == nullptr) {
        return true;
    }
    return parent->isChildEnabled(this) && parent->isEnabled();
}

bool TInspItem::IsValuelessGroupHolding(std::string_view symbol) const {
    if (!isGroupItem() || getHasValue()) {
        return false;
    }
    std::vector<TInspItem*> children;
    collectChildren(children, true);
    return std::any_of(children.begin(), children.end(),
                       [symbol](const TInspItem* child) { return child->symbol() == symbol; });
}

// Looks at the item's own flags only; being disabled through the enable item does not count here,
// unlike in getReadOnly.
bool TInspItem::isEditable() const {
    return hasFlag(TItemFlag::Visible) && hasFlag(TItemFlag::HasValue) &&
           !hasFlag(TItemFlag::ReadOnly);
}

TInspList* TInspItem::childList() const {
    return nullptr;
}
bool TInspItem::isGroupItem() const {
    return false;
}
bool TInspItem::isChildEnabled(const TInspItem*) const {
    return true;
}
void TInspItem::collectChildren(std::vector<TInspItem*>&, bool) const {}
bool TInspItem::canEnableItems() const {
    return false;
}
bool TInspItem::enablesValue() const {
    return true;
}
bool TInspItem::isCondGroup() const {
    return false;
}

void TInspItem::setInspectorBox(IInspectorBox*) {}
void TInspItem::detachFromBox() {}

// The caller keeps passed across a walk over the items. Looking for the one after B in A, B, C: A
// answers null, B sets passed and answers null, C finds it set and returns itself. If B is last,
// the walk ends with null and passed true.
TInspItem* TInspItem::findNextItem(TInspItem* item, bool, bool& passed) {
    if (passed) {
        return this;
    }
    if (item == this) {
        passed = true;
    }
    return nullptr;
}

void TInspItem::layoutChanged() {
    if (m_list != nullptr) {
        m_list->LayoutChanged();
    } else {
        SymbolLayoutChanged();
    }
}

TInspItem* TInspItem::findBySymbol(std::string_view symbol) {
    return m_symbol == symbol ? this : nullptr;
}

TInspItem* TInspItem::findByStartSymbol(std::string_view prefix) {
    // An empty prefix matches every symbol, and a symbol shorter than the prefix does not match.
    return m_symbol.compare(0, prefix.size(), prefix) == 0 && m_symbol.size() >= prefix.size()
               ? this
               : nullptr;
}

TInspItem* TInspItem::findByName(std::string_view name) {
    return m_itemName == name ? this : nullptr;
}

// --- display filtering -----------------------------------------------------------------------

bool TInspItem::isInErrorForDisplay() const {
    return m_statusSign == TStatusSign::Error || hasFlag(TItemFlag::Error);
}

// Level 3 and above admits every visible item, level 2 all but hidden ones unless the flag asks
// for them, and lower levels those whose own level is not higher. An item outside the level may
// still appear because of an error.
bool TInspItem::isVisibleForDisplay(int level, unsigned flags) const {
    if (!hasFlag(TItemFlag::Visible)) {
        return false;
    }
    const auto itemLevel = static_cast<int>(m_itemLevel);
    const bool hidden = m_itemLevel == TItemLevel::itlHIDDEN;
    bool inLevel = false;
    if (level >= 3) {
        inLevel = true;
    } else if (level == 2) {
        inLevel = !hidden || (flags & TDisplayFlag::HiddenAtExpert) != 0;
    } else {
        inLevel = itemLevel <= level;
    }
    if (inLevel) {
        return true;
    }
    // Brings an erroneous item into view at a level that would leave it out, so the user can find
    // the error. Disabled items stay out, and hidden or defined read-only ones need their flag; a
    // group is exempt from the read-only condition.
    if (!isInErrorForDisplay() || isDisabled()) {
        return false;
    }
    if (hidden && (flags & TDisplayFlag::IncludeHidden) == 0) {
        return false;
    }
    return isGroupItem() || !hasFlag(TItemFlag::DefinedReadOnly) ||
           (flags & TDisplayFlag::IncludeDefinedReadOnly) != 0;
}

void TInspItem::addItemsForDisplay(int, std::vector<TInspItem*>& rows, std::vector<int>& depths,
                                   int depth, bool mirrored, unsigned) {
    rows.push_back(this);
    const std::size_t index = rows.size() - 1;
    // depths runs parallel to rows but grows in blocks: the first row makes 31 entries, and index
    // 31 extends them to 62. It may be longer than rows, so only the entries up to the row count
    // are meaningful.
    if (depths.size() <= index) {
        depths.resize(index + 31, 0);
    }
    depths[index] = depth;
    setCpuMirror(mirrored);
}

// --- type specification ----------------------------------------------------------------------

std::string TInspItem::typeSpecName() const {
    return GetTypeSpecKey(m_typeSpec);
}

void TInspItem::setTypeSpec(TTypeSpec* spec) {
    if (m_typeSpec == spec) {
        return;
    }
    m_typeSpec = spec;
    invalidate();
    // The current value is judged against the new specification at once. recheck does not report a
    // changed error state to the list.
    recheck();
}

void TInspItem::setTypeSpecName(std::string_view name) {
    if (name.empty()) {
        setTypeSpec(nullptr);
        return;
    }
    // Only a bean's own list knows the bean: an item inside a group or a list element asks the
    // list at the top of its chain.
    const TInspList* const root = getRootList();
    const std::string prefix = root != nullptr ? root->GetTypeSpecPrefix() : std::string();
    // The name with the bean's prefix is tried first, so a bean's own specification goes before a
    // general one of the same name.
    auto lookUp = [&prefix](std::string_view key) -> TTypeSpec* {
        if (TTypeSpec* spec = FindTypeSpec(prefix + std::string(key)); spec != nullptr) {
            return spec;
        }
        return FindTypeSpec(key);
    };
    TTypeSpec* spec = lookUp(name);
    if (spec == nullptr) {
        // A name of the form owner@rest may use a bean's former name. If TimerA is resolved to
        // TimerB, TimerA@Mode is looked up again as TimerB@Mode. An unchanged or empty owner is
        // not tried again.
        if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
            std::string owner(name.substr(0, at));
            const std::string original = owner;
            if (CatalogueServices().ResolveRenamedBean(2, owner) && !owner.empty() &&
                owner != original) {
                spec = lookUp(owner + std::string(name.substr(at)));
            }
        }
    }
    if (spec != nullptr) {
        setTypeSpec(spec);
        return;
    }
    // The user gets a message and the caller an exception; the item keeps the specification it
    // had.
    showUnknownTypeSpec(name);
    throw std::runtime_error("Unknown type info: " + std::string(name) + ", item: " + m_itemName +
                             "/" + m_symbol);
}

void TInspItem::showUnknownTypeSpec(std::string_view name) const {
    std::string shown = "Error: Unknown type info: " + std::string(name);
    if (const TInspList* const root = getRootList(); root != nullptr) {
        if (const std::string bean = root->OwnerBeanName(); !bean.empty()) {
            shown += " (in bean: " + bean + ")";
        }
    }
    ShowItemMessage(status(), shown);
}

// --- hints -----------------------------------------------------------------------------------

std::string TInspItem::getHint() const {
    return HtmlToPlainText(m_hint);
}

// html goes both ways: the caller asks for HTML, and an item with a plain hint sets it to false,
// so the caller has to read it again afterwards.
std::string TInspItem::getShowHint(bool& html) const {
    std::string text;
    if (hasFlag(TItemFlag::PlainHint)) {
        html = false;
        text = TrimBlanks(m_hint);
    } else if (html) {
        text = ReplaceImageTags(XmlEscapeText(TrimBlanks(m_hint), true));
    } else {
        text = TrimBlanks(getHint());
    }
    if (!text.empty() && !EndsWithPeriodOrTag(text)) {
        text += '.';
    }
    return text;
}

std::string TInspItem::getNameHint() const {
    return {};
}
std::string TInspItem::getValueHint() const {
    return {};
}

std::string TInspItem::getMirrorNote() const {
    if (hasFlag(TItemFlag::CpuMirror)) {
        // One ancestor that is not shown is enough to describe the item as a global setting.
        for (const TInspItem* parent = parentItem(); parent != nullptr;
             parent = parent->parentItem()) {
            if (!parent->isShown()) {
                return "This is a global settings specific for target CPU bean.";
            }
        }
        std::string note = "This property is mirror of target CPU bean property.";
        note.pop_back();
        return note;
    }
    std::string note;
    for (const TInspItem* parent = parentItem(); parent != nullptr; parent = parent->parentItem()) {
        if (!parent->isCondGroup()) {
            continue;
        }
        // The plain hint: a period here would stop the note in mid-sentence.
        const std::string hint(TrimBlanks(parent->getHint()));
        note += hint.empty() ? std::string("??? ") : hint + " ";
    }
    if (!note.empty()) {
        note.pop_back();
    }
    return note;
}

std::string TInspItem::getFullHint(bool& html) const {
    // Called first because it may switch html off, which decides the form of everything added
    // below.
    std::string text = getShowHint(html);
    auto endSentence = [&text] {
        if (!text.empty() && !EndsWithPeriodOrTag(text)) {
            text += '.';
        }
    };
    if (std::string note = getMirrorNote(); !note.empty()) {
        endSentence();
        note = note.size() < 4 ? std::string("Version specific item.")
                               : "Version specific item: " + note;
        if (html) {
            text += "<BR/><FONT COLOR=\"#505050\">" + note + "</FONT>";
        } else {
            text += "\r" + note;
        }
    }
    if (ShowErrorInHint() && hasFlag(TItemFlag::MessageShown) && !m_errorText.empty()) {
        endSentence();
        // Only errors get a prefix here; a warning already carries its own in the stored text.
        const std::string message =
            hasFlag(TItemFlag::Error) ? "ERROR: " + m_errorText : m_errorText;
        if (html) {
            text += "<BR/><FONT COLOR=\"#3020E0\">" + message + "</FONT>";
        } else {
            text += "\r" + message;
        }
    }
    return text;
}

} // namespace ds
