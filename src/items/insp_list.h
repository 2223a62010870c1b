#pragma once
// TInspList: the ordered list that owns property items. Beans hold their properties, methods and
// events in such lists, group items their children, the status record its global items. The list
// reads and writes item definition blocks, item state blocks (matched to items by symbol) and
// link blocks of the sectioned text format.

#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IInspectorBox;
class TAbstractStorage;
class TBeanList;
class TInspItem;
struct TKS_Sts;

class TInspList {
public:
    // ownedByStatus false: the inspector box that shows the list frees it when it switches.
    explicit TInspList(TKS_Sts* status, bool ownedByStatus = true);
    [[nodiscard]] static std::unique_ptr<TInspList> CreateForBox(TKS_Sts* status);
    virtual ~TInspList();
    TInspList(const TInspList&) = delete;
    TInspList& operator=(const TInspList&) = delete;

    // Virtual operations (the bean lists override several).
    virtual void AddToDisplay(std::vector<TInspItem*>& rows, std::vector<int>& depths, int depth,
                              bool mirrored, unsigned flags);
    virtual void AddToDisplayAtLevel(int level, std::vector<TInspItem*>& rows,
                                     std::vector<int>& depths, int depth, bool mirrored,
                                     unsigned flags);
    virtual void SaveState(TLines& lines) const;
    virtual void SaveStateToStorage(TAbstractStorage& storage) const;
    virtual void SaveSimpleState(TAbstractStorage& storage) const;
    // Reads an item state block; limit -1 reads all, a positive limit stops after that many
    // matched states, 0 reads none.
    virtual void LoadStateLimited(const TLines& lines, int& cursor, int limit);
    virtual void LoadStateLimitedFromStorage(TAbstractStorage& storage, int limit);
    virtual void LoadLinks(const TLines& lines, int& cursor);
    virtual void SaveLinks(TLines& lines) const;
    [[nodiscard]] virtual TInspItem* FindItemBySymbol(std::string_view symbol);
    // True when no item is in error after the check.
    virtual bool CheckItems();
    virtual void ErrorsChanged();
    virtual void ClearErrors();
    virtual bool ClearErrorsKeepSticky();
    virtual void MakeDefines();
    [[nodiscard]] virtual std::string GetTypeSpecPrefix() const;
    // The name of the bean that owns the list, empty for lists outside beans.
    [[nodiscard]] virtual std::string OwnerBeanName() const;
    // The list as a bean's list; nullptr for lists outside beans. Items ask for their bean at
    // every turn: a cast would look the class up each time.
    [[nodiscard]] virtual const TBeanList* AsBeanList() const { return nullptr; }
    // Old and new symbol of a renamed item of the bean description; both empty when none.
    [[nodiscard]] virtual std::pair<std::string, std::string> RenamedItemSymbol() const;

    // Items.
    int Add(std::unique_ptr<TInspItem> item);
    void Insert(int index, std::unique_ptr<TInspItem> item);
    // Removes the entry and hands the item back (nullptr when out of range).
    std::unique_ptr<TInspItem> Delete(int index);
    [[nodiscard]] int IndexOf(const TInspItem* item) const;
    [[nodiscard]] TInspItem* GetItem(int index) const;
    [[nodiscard]] int GetCount() const { return static_cast<int>(m_items.size()); }
    // Throws "Item not in list" when an item's owner is another list.
    void Clear();
    void PrepareDestroyItems();
    void Assign(const TInspList* other);
    // Appends every item and, for groups, their children (all, or only those of active groups).
    void CollectItems(std::vector<TInspItem*>& target, bool all) const;
    [[nodiscard]] TInspItem* GetNextItem(TInspItem* item, bool includeInactive);
    [[nodiscard]] TInspItem* GetNext(TInspItem* item) { return GetNextItem(item, false); }
    [[nodiscard]] TInspItem* FindBySymbol(std::string_view symbol);
    [[nodiscard]] TInspItem* FindByStartSymbol(std::string_view prefix);
    [[nodiscard]] TInspItem* FindByName(std::string_view name);

    // Locks.
    void BeginUpdate() { ++m_updateLock; }
    void EndUpdate();
    [[nodiscard]] bool UpdatesAllowed() const;
    void DisableRedraw() { ++m_redrawLock; }
    void EnableRedraw();
    [[nodiscard]] bool IsRedrawDisabled() const { return m_redrawLock > 0; }
    void Refresh();

    // Blocks of the sectioned text. sourceName names the file in load error reports. Group
    // definitions nested past the limit are reported once, "Item definitions are nested too
    // deeply" with the line, and nothing more of the block is read.
    void LoadItems(const TLines& lines, int& cursor, std::string_view sourceName = {});
    void SaveItems(TLines& lines) const;
    // A state block never throws for broken input: each bad value is reported in the error list
    // with sourceName and its line, and its item keeps the value it had.
    void LoadState(const TLines& lines, int& cursor, std::string_view sourceName = {});
    void LoadStateFromStorage(TAbstractStorage& storage, std::string_view sourceName = {});
    bool LoadStateElsewhere(const TLines& lines, int& cursor, std::string_view symbol);
    bool LoadStateElsewhereFromStorage(TAbstractStorage& storage, std::string_view symbol);
    // Throws "Item states are nested too deeply" with the cursor on the line that passed the
    // limit when the blocks nest deeper than any real bean does: a broken or hostile project
    // file must not run the reader out of stack.
    bool SkipNestedStates(const TLines& lines, int& cursor, bool lookUp, int depth = 0);
    bool SkipNestedStatesInStorage(TAbstractStorage& storage);

    // True once a state of the tree was nested past the limit ("Item states are nested too
    // deeply") or states without their end were read more often than the text has lines,
    // reported once: the readers of state blocks then stop, until the next block that the
    // tree's root reads.
    [[nodiscard]] bool StateLoadAbandoned();

    void SetInspectorBox(IInspectorBox* box);
    [[nodiscard]] IInspectorBox* InspectorBox() const { return m_box; }
    [[nodiscard]] bool AllErrorFree() const;
    int NotifyItemChanged(TInspItem* item);
    void DefUserReadOnlyAll();

    [[nodiscard]] TKS_Sts* Status() const { return m_status; }
    [[nodiscard]] TInspItem* ParentItem() const { return m_parentItem; }
    // A list hangs below a group item: the lists above see its items from now on.
    void SetParentItem(TInspItem* item);
    // The global layout stamp of the last change in this list or in a list below it that can
    // alter which item a search by symbol finds (TInspItem::SymbolLayoutStamp); a new list
    // starts with a stamp no list had before.
    [[nodiscard]] std::uint64_t LayoutStamp() const { return m_layoutStamp; }
    // Raises the global stamp and gives it to this list and every list above it.
    void LayoutChanged();
    [[nodiscard]] bool OwnedByStatus() const { return m_ownedByStatus; }
    [[nodiscard]] const std::string& Prefix() const { return m_prefix; }
    void SetPrefix(std::string_view prefix) { m_prefix = prefix; }
    [[nodiscard]] bool IsRefreshPending() const { return m_refreshPending; }
    // Reports a broken part of an item definition at a line of the file LoadItems is reading;
    // loading goes on.
    void ReportDefinitionError(int line, std::string_view message) const;
    // The same for a broken part of an item state; loading goes on.
    void ReportStateError(int line, std::string_view message) const;

private:
    [[nodiscard]] TInspList* RootList();
    // Counts the item states of this root list's tree that load inside each other; false, and
    // reported once with the line, for a state nested past the limit, and for every state
    // after it until a new block starts at the top.
    [[nodiscard]] bool EnterItemState(int line);
    void LeaveItemState();
    // Counts the states read in a block of lineCount lines; false, and reported once, past it.
    [[nodiscard]] bool WithinStateReads(int line, std::size_t lineCount);
    void AbandonStates(int line, std::string_view message);
    // A block read at the top of the tree starts afresh.
    void BeginStateBlock();
    // The number of groups above the list, counted no further than just past the limit.
    [[nodiscard]] int NestingDepth() const;
    void AbandonDefinitions(int cursor);
    void ReportLoadError(std::string_view sourceName, int cursor, std::string_view message) const;
    bool LoadOneItem(const TLines& lines, int& cursor, std::string_view sourceName);
    bool ItemInError(const TInspItem& item) const;
    // The file a load of this list or of a list above it is reading (empty when none is named).
    [[nodiscard]] std::string LoadingSourceName() const;
    void LoadItemState(TInspItem& item, const TLines& lines, int& cursor);
    void LoadItemStateFromStorage(TInspItem& item, TAbstractStorage& storage);
    void LoadMatchedStates(const TLines& lines, int& cursor, int limit);
    void LoadMatchedStatesFromStorage(TAbstractStorage& storage, int limit);

    bool m_prepared = false;
    TKS_Sts* m_status = nullptr;
    int m_updateLock = 0;
    int m_redrawLock = 0;
    bool m_refreshPending = false;
    IInspectorBox* m_box = nullptr;
    TInspItem* m_parentItem = nullptr;
    std::uint64_t m_layoutStamp = 0;
    std::vector<std::unique_ptr<TInspItem>> m_items;
    bool m_ownedByStatus = true;
    std::string m_prefix = "Property";
    std::string m_loadingSource;
    // Set while a definition nested past the limit ends the loads of this list and those above.
    bool m_definitionsAbandoned = false;
    int m_stateDepth = 0;
    std::size_t m_statesRead = 0;
    bool m_statesAbandoned = false;
};

// The display level of the inspector: 0 basic, 1 advanced, 2 expert, 3 and above everything.
[[nodiscard]] int InspectorDisplayLevel();
void SetInspectorDisplayLevel(int level);

// The symbol a state without "ItemSymbol" is matched with; no item symbol equals it.
constexpr std::string_view UnmatchedStateSymbol = "q$#@-^_^-$@#o";

} // namespace ds
