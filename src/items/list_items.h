#pragma once
// TListItem: a group whose children are a user-sized list of elements of one item class; the
// element count is its value, bounded by MinItems and MaxItems, and elements are renumbered as
// they come and go. TListItemFromFile reads its element definition from a data file. The list
// owns its elements through its child list.

#include "items/grup_items.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ds {

// Called for each new element before it is added; an exception from it is ignored.
using TNewItemEvent = std::function<void(TInspItem& newItem)>;

// False only while an element of a TListItemFromFile reads its definition, so that lists
// inside that definition make no elements; newItem of every list gives nullptr then.
[[nodiscard]] bool ListElementsCreatable();
void SetListElementsCreatable(bool on);

// Images of a list's value-column buttons.
struct TListImage {
    static constexpr std::int16_t Add = 6;       // "INSP_ADD"
    static constexpr std::int16_t Delete = 7;    // "INSP_DEL"
    static constexpr std::int16_t AddOff = 8;    // "INSP_ADD_DSBL"
    static constexpr std::int16_t DeleteOff = 9; // "INSP_DEL_DSBL"
};

class TListItem : public TGrupPrev {
public:
    explicit TListItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    [[nodiscard]] std::string getText() const override;
    // "#N" or "N": the element count, clipped to the limits with a beep.
    void setText(std::string_view text) override;
    [[nodiscard]] std::string getTextValue() const override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void editKeyPressed(std::string_view editText, int selLength, char& key) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
    void check() override;
    void makeDefines() override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;

    // Creates, names and appends one element; nullptr when none could be made.
    virtual TInspItem* newItem();
    // Deletes an element and lets the owning bean rebuild its linked items.
    bool delItem(int index);
    // False for an index out of range; renumbers the elements after it.
    bool deleteElement(int index);
    [[nodiscard]] int count() const;

    void setMinItems(int value);
    void setMaxItems(int value);
    void setItemsNameFirstIndex(int value);
    [[nodiscard]] int minItems() const { return m_minItems; }
    [[nodiscard]] int maxItems() const { return m_maxItems; }
    [[nodiscard]] int itemsNameFirstIndex() const { return m_itemsNameFirstIndex; }
    [[nodiscard]] const std::string& itemsType() const { return m_itemsType; }
    void setItemsType(std::string_view type) { m_itemsType = type; }
    [[nodiscard]] const std::string& itemsName() const { return m_itemsName; }
    void setItemsName(std::string_view name) { m_itemsName = name; }
    [[nodiscard]] const std::string& itemsHint() const { return m_itemsHint; }
    void setItemsHint(std::string_view hint) { m_itemsHint = hint; }
    [[nodiscard]] const std::string& itemsSymb() const { return m_itemsSymb; }
    void setItemsSymb(std::string_view symbol) { m_itemsSymb = symbol; }
    [[nodiscard]] const std::string& indexPrefix() const { return m_indexPrefix; }
    [[nodiscard]] const std::string& itemsTypeSpecName() const { return m_itemsTypeSpecName; }
    void setItemsTypeSpecName(std::string_view name) { m_itemsTypeSpecName = name; }
    [[nodiscard]] bool itemsTypeChangeAble() const { return m_itemsTypeChangeAble; }
    void setItemsTypeChangeAble(bool on) { m_itemsTypeChangeAble = on; }
    void setOnNewItem(TNewItemEvent handler) { m_onNewItem = std::move(handler); }
    [[nodiscard]] bool bulkCreate() const { return m_bulkCreate; }

    // Replaces the last oldLength characters of the item's symbol by newText, and carries the
    // change into the symbols (and list index prefixes) of everything inside it.
    static void renameSymbols(TInspItem& item, std::size_t oldLength, const std::string& newText);

protected:
    void updateButtons();
    void renumberFrom(int index);
    void callOnNewItem(TInspItem& item) const;
    // The owning bean rebuilds its lists of linked items.
    void collectLinkItems();
    // Deletes from the end down to keep and creates up to wanted, one notification for a bulk
    // creation; true when anything was deleted.
    bool adjustCountForState(int wanted, bool rebuildLinksAfterDeletion);

    bool m_bulkCreate = false;
    std::string m_itemsType = "TIntgItem";
    std::string m_itemsName;
    int m_itemsNameFirstIndex = 0;
    std::string m_itemsHint;
    std::string m_itemsSymb;
    std::string m_indexPrefix;
    std::string m_itemsTypeSpecName;
    bool m_itemsTypeChangeAble = false;
    TNewItemEvent m_onNewItem;
    int m_minItems = 0;
    int m_maxItems = -1;
    std::uint8_t m_checkState = 0;
};

class TListItemFromFile final : public TListItem {
public:
    explicit TListItemFromFile(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void assign(const TInspItem& source) override;
    // Reads the element from the "ListItem" section of the file named by ItemsFile, looked
    // for as given and then below "Config\Compiler\". A file that a list above already makes
    // its elements from gives no element: its element would again hold a list of the file.
    TInspItem* newItem() override;

    [[nodiscard]] const std::string& itemsFile() const { return m_itemsType; }
    // A name equal to the current one (any letter case) changes nothing; otherwise every
    // element goes and the minimum number is made from the new file.
    void setItemsFile(std::string_view name);

private:
    // The data file the elements are read from; empty when there is none.
    [[nodiscard]] std::string elementFileName() const;
    // A list above this one already makes its elements from the file.
    [[nodiscard]] bool fileExpandedAbove(std::string_view fileName) const;

    // A file that contains a list of itself is reported once, not at every check.
    bool m_selfReferenceReported = false;
};

void RegisterListItemClasses();

} // namespace ds
