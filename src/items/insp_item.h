#pragma once
// TInspItem: the property item, base of every item family. An item holds one configurable
// setting with its definition (name, symbol, level, flags), its state, its links to other items,
// its error and message state, and the symbols it defines for code generation. Items are owned
// by their TInspList.

#include "items/item_level.h"

#include "template/i_template_component.h"

#include "foundation/sectioned_text.h"
#include "foundation/warning_beep.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IInspectorBox;
class TAbstractStorage;
class TInspList;
class TTypeSpec;
struct TKS_Sts;

// The one reaction to a refused edit or a corrected value: only recorded (BeepPending) while the
// status record suppresses beeps. A null record beeps.
void ItemBeep(TKS_Sts* status);
void BeginNoBeep(TKS_Sts* status);
void EndNoBeep(TKS_Sts* status);

// Suppresses beeps for the guard's life; the suppression ends even when loading throws.
class TNoBeepGuard final {
public:
    explicit TNoBeepGuard(TKS_Sts* status) : m_status(status) { BeginNoBeep(m_status); }
    ~TNoBeepGuard() { EndNoBeep(m_status); }
    TNoBeepGuard(const TNoBeepGuard&) = delete;
    TNoBeepGuard& operator=(const TNoBeepGuard&) = delete;

private:
    TKS_Sts* m_status;
};

// GetFullHint adds the message text only while this is set (initially true).
[[nodiscard]] bool ShowErrorInHint();
void SetShowErrorInHint(bool on);

class TInspItem : public ITemplateItem {
public:
    // Stores the owner list, level BASIC, then init; does not add the item to the list.
    explicit TInspItem(TInspList* owner);
    ~TInspItem() override;
    TInspItem(const TInspItem&) = delete;
    TInspItem& operator=(const TInspItem&) = delete;

    // The registered class name, written as "Type" in definitions.
    [[nodiscard]] virtual std::string_view className() const;

    // Virtual operations of every item family.
    virtual void assign(const TInspItem& source);
    virtual void prepare_destroy();
    [[nodiscard]] virtual std::string getText() const;
    [[nodiscard]] virtual std::string getDisplayText() const;
    virtual void setText(std::string_view text);
    // The value handed to the macro processor.
    [[nodiscard]] virtual std::string getTextValue() const;
    virtual void setError(std::string_view message);
    virtual void setStickyError(std::string_view message);
    virtual void setGenerationError(std::string_view message);
    virtual int action(IInspectorBox* box, int code, int x, int y);
    virtual int action_RO(IInspectorBox* box, int code, int x, int y);
    // Filters a key typed in the edit line; set key to 0 to drop it.
    virtual void editKeyPressed(std::string_view editText, int selLength, char& key);
    [[nodiscard]] virtual bool isVisibleForDisplay(int level, unsigned flags) const;
    virtual void addItemsForDisplay(int level, std::vector<TInspItem*>& rows,
                                    std::vector<int>& depths, int depth, bool mirrored,
                                    unsigned flags);
    virtual void loadItem(const TLines& lines, int& cursor);
    virtual void saveItem(TLines& lines) const;
    virtual void loadState(const TLines& lines, int& cursor);
    virtual void loadStateFromStorage(TAbstractStorage& storage);
    virtual void saveState(TLines& lines) const;
    virtual void saveStateToStorage(TAbstractStorage& storage) const;
    virtual void saveSimpleState(TAbstractStorage& storage) const;
    virtual void loadLinks(const TLines& lines, int& cursor);
    virtual void saveLinks(TLines& lines) const;
    virtual bool loadAllLinks(const TLines& lines, int& cursor);
    virtual void saveAllLinks(TLines& lines) const;
    [[nodiscard]] virtual TInspItem* findBySymbol(std::string_view symbol);
    [[nodiscard]] virtual TInspItem* findByStartSymbol(std::string_view prefix);
    [[nodiscard]] virtual TInspItem* findByName(std::string_view name);
    virtual void doClearError();
    virtual void clearError();
    // Clears the error unless it is sticky; true when a sticky error was kept.
    virtual bool clearError_KeepChgTs2();
    virtual void check();
    virtual void checkIt_Ex();
    virtual void checkErrorText();
    virtual void changed();
    virtual void defUserReadOnly();
    // Throws "Can't compare item: NAME, second item is not defined" for a null other.
    [[nodiscard]] virtual int compareValue(const TInspItem* other) const;
    virtual void makeDefines();
    // The bean-wide automatic choice: 0 nothing done, 1 a value chosen, 2 asks for another pass,
    // 3 ends the passes. The meaning of the four arguments belongs to the hardware items.
    virtual int autoconnect(int a, int b, int c, int d);
    [[nodiscard]] virtual std::string getItemName() const;
    virtual void setItemName(std::string_view name);
    [[nodiscard]] virtual bool isBold() const;
    [[nodiscard]] virtual bool isDisabled() const;
    virtual void setStatusSign(std::int16_t sign);
    virtual void setErrorText(std::string_view text);
    [[nodiscard]] virtual bool getVisible() const;
    virtual void setItemLevel(TItemLevel level);
    virtual void init();
    virtual void setTypeSpec(TTypeSpec* spec);
    // Throws "Unknown type info: NAME, item: ITEMNAME/SYMBOL" for a name not registered, after
    // showing showUnknownTypeSpec's message.
    virtual void setTypeSpecName(std::string_view name);
    // Shows "Error: Unknown type info: NAME" with the bean the item belongs to.
    void showUnknownTypeSpec(std::string_view name) const;
    [[nodiscard]] virtual std::string getShowHint(bool& html) const;
    // The hint of the row's second button; empty in the base.
    [[nodiscard]] virtual std::string getButtonHint() const;
    [[nodiscard]] virtual std::string getNameHint() const;
    [[nodiscard]] virtual std::string getValueHint() const;
    virtual void setInspectorBox(IInspectorBox* box);
    virtual void itemChanged(TInspItem* item);
    [[nodiscard]] virtual TInspItem* findNextItem(TInspItem* item, bool includeInactive,
                                                  bool& passed);
    [[nodiscard]] virtual bool isEditable() const;
    // True for rows whose read-only form still answers gestures of its own (a method's name
    // opens its code): the control hands such an item every gesture through action_RO at once,
    // without opening an editor.
    [[nodiscard]] virtual bool readOnlyActionFirst() const { return false; }
    virtual void detachFromBox();

    // Hooks for items that own a child list (group items) and for items that may enable others.
    [[nodiscard]] virtual TInspList* childList() const;
    [[nodiscard]] virtual bool isGroupItem() const;
    [[nodiscard]] virtual bool isChildEnabled(const TInspItem* child) const;
    // Appends the children (all, or only those of active groups) and their descendants.
    virtual void collectChildren(std::vector<TInspItem*>& target, bool all) const;
    // Items an EnableItem may point to (boolean items and boolean groups) answer true.
    [[nodiscard]] virtual bool canEnableItems() const;
    // The value such an item gives to the items it enables.
    [[nodiscard]] virtual bool enablesValue() const;
    // Enclosing condition groups contribute their hint to the mirror note.
    [[nodiscard]] virtual bool isCondGroup() const;

    // How the template language sees the item: inheritance and link items answer with their
    // bean; a group without a value of its own holds its children for "changed()".
    [[nodiscard]] std::string ItemName() const override { return getItemName(); }
    [[nodiscard]] bool IsInheritedOrLink() const override { return false; }
    [[nodiscard]] bool IsEnabled() const override { return isEnabled(); }
    [[nodiscard]] ITemplateBean* SourceBean() const override { return nullptr; }
    [[nodiscard]] bool IsValuelessGroupHolding(std::string_view symbol) const override;

    // Text, edits and messages.
    void setTextFromEditor(std::string_view text);
    [[nodiscard]] bool isSettingText() const { return hasFlag(TItemFlag::SettingText); }
    void setSettingText(bool on) { setFlag(TItemFlag::SettingText, on); }
    void addWarning(std::string_view text);
    void setWarning(std::string_view text);
    void showStatusText(std::string_view text);
    [[nodiscard]] bool hasError() const { return hasFlag(TItemFlag::Error); }
    void setErrorFlag(bool on);
    [[nodiscard]] bool isMessageShown() const { return hasFlag(TItemFlag::MessageShown); }
    void setMessageShown(bool on) { setFlag(TItemFlag::MessageShown, on); }
    void recheck();
    void clearGenerationError();
    // Calls changed when updates are allowed on the owner list and up the group chain.
    void doChanged();

    // Appearance.
    void setBackColor(std::uint32_t color);
    void setTextColor(std::uint32_t color);
    void setImageIndex(std::int16_t index);
    void setImageIndex2(std::int16_t index);
    void invalidate() const;

    // Structure.
    void setList(TInspList* list);
    [[nodiscard]] TInspList* list() const { return m_list; }
    [[nodiscard]] int indexInList() const;
    [[nodiscard]] int rowIndex() const;
    [[nodiscard]] TInspList* getRootList() const;
    // The group item whose child list owns this item, nullptr at the top.
    [[nodiscard]] TInspItem* parentItem() const;
    // The status record of the owner list (the current one without a list).
    [[nodiscard]] TKS_Sts* status() const;

    // Enabling.
    [[nodiscard]] bool isShown() const;
    [[nodiscard]] bool isEnabled() const;

    // Flags.
    [[nodiscard]] std::uint32_t flags() const { return m_flags; }
    [[nodiscard]] bool hasFlag(std::uint32_t bit) const { return (m_flags & bit) != 0; }
    void setFlag(std::uint32_t bit, bool on);
    [[nodiscard]] bool getBoldName() const { return hasFlag(TItemFlag::BoldName); }
    void setBoldName(bool on);
    [[nodiscard]] bool getBoldItem() const { return hasFlag(TItemFlag::BoldItem); }
    void setBoldItem(bool on);
    // Reads true only together with HasValue.
    [[nodiscard]] bool getEditLine() const;
    void setEditLine(bool on);
    // True when the ReadOnly flag is set or the item is disabled.
    [[nodiscard]] bool getReadOnly() const;
    void setReadOnly(bool on);
    [[nodiscard]] bool getDefinedReadOnly() const { return hasFlag(TItemFlag::DefinedReadOnly); }
    void setDefinedReadOnly(bool on) { setFlag(TItemFlag::DefinedReadOnly, on); }
    [[nodiscard]] bool getUserReadOnly() const { return hasFlag(TItemFlag::UserReadOnly); }
    void setUserReadOnly(bool on) { setFlag(TItemFlag::UserReadOnly, on); }
    [[nodiscard]] bool getRuntimeProperty() const { return hasFlag(TItemFlag::RuntimeProperty); }
    void setRuntimeProperty(bool on);
    [[nodiscard]] bool isModified() const { return hasFlag(TItemFlag::Modified); }
    void setModified(bool on) { setFlag(TItemFlag::Modified, on); }
    [[nodiscard]] bool getTypeChangeAble() const { return hasFlag(TItemFlag::TypeChangeAble); }
    void setTypeChangeAble(bool on) { setFlag(TItemFlag::TypeChangeAble, on); }
    [[nodiscard]] bool isDisabledFlag() const { return hasFlag(TItemFlag::Disabled); }
    void setDisabled(bool on);
    [[nodiscard]] bool getIsInGIDE() const { return hasFlag(TItemFlag::IsInGIDE); }
    void setIsInGIDE(bool on) { setFlag(TItemFlag::IsInGIDE, on); }
    [[nodiscard]] bool getIsInStandAlone() const { return hasFlag(TItemFlag::IsInStandAlone); }
    void setIsInStandAlone(bool on) { setFlag(TItemFlag::IsInStandAlone, on); }
    [[nodiscard]] bool getIsVisibleInOtherBeans() const {
        return hasFlag(TItemFlag::IsVisibleInOtherBeans);
    }
    void setIsVisibleInOtherBeans(bool on);
    [[nodiscard]] bool getAreBeansInformed_CHG() const {
        return hasFlag(TItemFlag::AreBeansInformed_CHG);
    }
    void setAreBeansInformed_CHG(bool on);
    [[nodiscard]] bool isCpuMirror() const { return hasFlag(TItemFlag::CpuMirror); }
    void setCpuMirror(bool on) { setFlag(TItemFlag::CpuMirror, on); }
    // true makes the hint HTML-capable (clears PlainHint), false marks it plain.
    void setPlainHint(bool html);
    [[nodiscard]] bool getHasValue() const { return hasFlag(TItemFlag::HasValue); }
    void setHasValue(bool on);
    void setVisible(bool on);
    // Accepts nullptr or an item that canEnableItems; throws "Unknown type of enable_item".
    void setEnableItem(TInspItem* item);
    [[nodiscard]] TInspItem* enableItem() const { return m_enableItem; }

    // Hints.
    [[nodiscard]] std::string getHint() const;
    [[nodiscard]] const std::string& storedHint() const { return m_hint; }
    void setHint(std::string_view hint) { m_hint = hint; }
    [[nodiscard]] std::string getMirrorNote() const;
    [[nodiscard]] std::string getFullHint(bool& html) const;

    // Links: reads the symbol of key at the cursor and finds it in the root list (nullptr for
    // "NULL" or a symbol not found); returns oldTarget when the key is not the next line.
    [[nodiscard]] TInspItem* readLink(const TLines& lines, int& cursor, std::string_view key,
                                      TInspItem* oldTarget) const;
    void writeLink(TLines& lines, std::string_view key, const TInspItem* target) const;

    // Plain fields.
    [[nodiscard]] const std::string& itemName() const { return m_itemName; }
    [[nodiscard]] const std::string& symbol() const { return m_symbol; }
    void setSymbol(std::string_view symbol) {
        m_symbol = symbol;
        layoutChanged();
    }
    // Counts every change that can alter which item a search by symbol finds: an item added to
    // or removed from any list, a symbol set. A caller keeps what a search found while the count
    // stands still; a bean's name is asked for far more often than its items change. Each list
    // also keeps the count of the last such change in it or below it (TInspList::LayoutStamp).
    [[nodiscard]] static std::uint64_t SymbolLayoutStamp() { return s_symbolLayoutStamp; }
    static void SymbolLayoutChanged() { ++s_symbolLayoutStamp; }
    // The item's symbol changed: its list and the lists above it take a new layout stamp.
    void layoutChanged();
    [[nodiscard]] TTypeSpec* typeSpec() const { return m_typeSpec; }
    // Registry key of the type specification, empty when none.
    [[nodiscard]] std::string typeSpecName() const;
    [[nodiscard]] std::int16_t imageIndex() const { return m_imageIndex; }
    [[nodiscard]] std::int16_t imageIndex2() const { return m_imageIndex2; }
    [[nodiscard]] std::int16_t statusSign() const { return m_statusSign; }
    // The image of the row's second button, -1 for none; the inspector box paints it.
    [[nodiscard]] std::int16_t buttonImageIndex() const { return m_buttonImageIndex; }
    void setButtonImageIndex(std::int16_t index) { m_buttonImageIndex = index; }
    [[nodiscard]] const std::string& errorText() const { return m_errorText; }
    [[nodiscard]] const std::string& stickyText() const { return m_stickyText; }
    [[nodiscard]] const std::string& warningText() const { return m_warningText; }
    [[nodiscard]] TItemLevel itemLevel() const { return m_itemLevel; }
    [[nodiscard]] TItemLevel definedItemLevel() const { return m_definedItemLevel; }
    [[nodiscard]] std::uint32_t textColor() const { return m_textColor; }
    [[nodiscard]] std::uint32_t backColor() const { return m_backColor; }
    [[nodiscard]] bool htmlDocumentationVisible() const { return m_htmlDocVisible; }
    void setHtmlDocumentationVisible(bool on) { m_htmlDocVisible = on; }
    [[nodiscard]] const std::string& htmlDocumentationHint() const { return m_htmlDocHint; }
    void setHtmlDocumentationHint(std::string_view text) { m_htmlDocHint = text; }

private:
    // What every walk over a list's items reads (the flags, the list, the enabling item, the
    // warning a check clears) comes first, beside the item's class: such a walk over a large
    // project meets one line of each item. What a save and a search by symbol read follows.
    std::uint32_t m_flags = TItemFlag::Initial;
    std::int16_t m_statusSign = -1;
    std::int16_t m_buttonImageIndex = -1;
    TInspList* m_list = nullptr;
    TInspItem* m_enableItem = nullptr;
    std::string m_warningText;
    std::string m_symbol;
    TItemLevel m_itemLevel = TItemLevel::itlBASIC;
    TItemLevel m_definedItemLevel = TItemLevel::itlBASIC;

protected:
    // The base part of assign (families call it where their order asks for it).
    void assignBase(const TInspItem& source);
    // Defines name = value in the status record's macro processor.
    void defineSymbol(std::string_view name, std::string_view value) const;
    void addToListSymbol(std::string_view name, std::string_view item) const;
    // Base state keys shared by the text and storage forms.
    void loadBaseState(const TLines& lines, int& cursor);
    void saveBaseState(TLines& lines) const;
    void loadBaseStateFromStorage(TAbstractStorage& storage);
    void saveBaseStateToStorage(TAbstractStorage& storage) const;

    std::int16_t m_imageIndex = -1;
    std::int16_t m_imageIndex2 = -1;

private:
    [[nodiscard]] bool isInErrorForDisplay() const;
    [[nodiscard]] TInspItem* findInRootList(std::string_view symbol) const;

    std::string m_hint;
    std::string m_itemName;
    inline static std::uint64_t s_symbolLayoutStamp = 0;
    TTypeSpec* m_typeSpec = nullptr;
    std::string m_errorText;
    std::string m_stickyText;
    std::uint32_t m_textColor = DefaultItemColor;
    std::uint32_t m_backColor = DefaultItemColor;
    bool m_htmlDocVisible = true;
    std::string m_htmlDocHint = "%hint";
};

} // namespace ds
