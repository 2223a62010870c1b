#pragma once
// Items that own a child item list: TGrupPrev (the base: child list, expansion, group sign,
// checks, links, symbols and searches that recurse into the children), TGrupItem (a plain group
// whose children are always active), TBoolGrupItem (children active only while its yes/no value
// is yes) and TDebugBoolGrupItem (an invisible placeholder that is always no). A group owns its
// child list; the children are owned by that list.

#include "items/insp_item.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TEnumSpec;

// Stored as "No", "Yes", "Always", "Never" (matched exactly).
enum class TExpanded : std::uint8_t {
    expNO = 0,     // collapsed
    expYES = 1,    // expanded
    expALWAYS = 2, // expanded, the user cannot collapse it
    expNEVER = 3,  // collapsed, the user cannot expand it
};

[[nodiscard]] std::string_view ExpandedText(TExpanded expanded) noexcept;
// nullopt for a text that is not exactly one of the four.
[[nodiscard]] std::optional<TExpanded> ExpandedFromText(std::string_view text) noexcept;

// What a boolean group does when its enabler switches it off. Stored by these names.
enum class TIfDisabled : std::uint8_t { setNOTHING = 0, setTRUE = 1, setFALSE = 2 };

[[nodiscard]] std::string_view IfDisabledText(TIfDisabled value) noexcept;
// Any text other than the three names gives setFALSE.
[[nodiscard]] TIfDisabled IfDisabledFromText(std::string_view text) noexcept;

// Images of a group's status column and buttons (indices into the inspector's image list).
struct TGroupImage {
    static constexpr std::int16_t Expanded = 26;   // "INSP_CLOSEGRP"
    static constexpr std::int16_t Collapsed = 27;  // "INSP_OPENGRP"
    static constexpr std::int16_t Table = 32;      // "INSP_TABLE"
    static constexpr std::int16_t NoChildren = 33; // "INSP_CLOSEGRP_DSBL"
    static constexpr std::int16_t Never = 34;      // "INSP_OPENGRP_DSBL"
};

class TGrupPrev : public TInspItem {
public:
    explicit TGrupPrev(TInspList* owner);
    ~TGrupPrev() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    void prepare_destroy() override;
    [[nodiscard]] std::string getText() const override;
    void setText(std::string_view text) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    int action_RO(IInspectorBox* box, int code, int x, int y) override;
    void addItemsForDisplay(int level, std::vector<TInspItem*>& rows, std::vector<int>& depths,
                            int depth, bool mirrored, unsigned flags) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    bool loadAllLinks(const TLines& lines, int& cursor) override;
    void saveAllLinks(TLines& lines) const override;
    [[nodiscard]] TInspItem* findBySymbol(std::string_view symbol) override;
    [[nodiscard]] TInspItem* findByStartSymbol(std::string_view prefix) override;
    [[nodiscard]] TInspItem* findByName(std::string_view name) override;
    void clearError() override;
    bool clearError_KeepChgTs2() override;
    void check() override;
    void checkErrorText() override;
    void changed() override;
    void defUserReadOnly() override;
    void makeDefines() override;
    [[nodiscard]] bool isBold() const override;
    void setStatusSign(std::int16_t sign) override;
    void setInspectorBox(IInspectorBox* box) override;
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] TInspItem* findNextItem(TInspItem* item, bool includeInactive,
                                          bool& passed) override;
    [[nodiscard]] TInspList* childList() const override { return m_children.get(); }
    [[nodiscard]] bool isGroupItem() const override { return true; }
    [[nodiscard]] bool isChildEnabled(const TInspItem* child) const override;
    void collectChildren(std::vector<TInspItem*>& target, bool all) const override;

    virtual void setExpanded(TExpanded expanded);
    // GroupSign from the displayable children and the expansion; shown unless in error.
    virtual void updateGroupSign();

    [[nodiscard]] TInspList& children() const { return *m_children; }
    [[nodiscard]] bool childrenActive() const { return m_childrenActive; }
    [[nodiscard]] TExpanded expanded() const { return m_expanded; }
    [[nodiscard]] std::int16_t groupSign() const { return m_groupSign; }
    [[nodiscard]] const TLines& beansTable() const { return m_beansTable; }
    void setBeansTable(const TLines& table);
    [[nodiscard]] bool htmlDocumentationVisibleChildren() const { return m_htmlDocVisibleChildren; }
    void setHtmlDocumentationVisibleChildren(bool on) { m_htmlDocVisibleChildren = on; }

protected:
    [[nodiscard]] bool keepGroupSigns() const;
    [[nodiscard]] bool childInError(const TInspItem& child) const;
    // The steps shared by the state readers of every group: the "Childs" block, the states of
    // children that moved elsewhere, and "EndOfChilds". elsewhereAlways: read further states
    // even without "Childs" (enumeration groups in the text form).
    void loadChildStates(const TLines& lines, int& cursor, bool elsewhereAlways);
    void saveChildStates(TLines& lines) const;
    // The storage form reads further states without "Childs" for plain and boolean groups, only
    // with it for enumeration groups.
    void loadChildStatesFromStorage(TAbstractStorage& storage, bool elsewhereAlways);
    void saveChildStatesToStorage(TAbstractStorage& storage) const;
    // Whether expansion codes toggled Expanded; nullopt for a code that is no expansion action.
    std::optional<bool> expandByCode(int code);
    void setChildrenActive(bool on) { m_childrenActive = on; }
    // Families with their own sign scheme (event items) store it here.
    void setGroupSign(std::int16_t sign) { m_groupSign = sign; }
    void setExpandedDirect(TExpanded expanded) { m_expanded = expanded; }

private:
    std::string m_text;
    std::unique_ptr<TInspList> m_children;
    bool m_childrenActive = true;
    TExpanded m_expanded = TExpanded::expNO;
    std::int16_t m_groupSign = TStatusSign::Ok;
    TLines m_beansTable;
    bool m_htmlDocVisibleChildren = true;
};

class TGrupItem : public TGrupPrev {
public:
    explicit TGrupItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
};

class TBoolGrupItem : public TGrupPrev {
public:
    explicit TBoolGrupItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    void setText(std::string_view text) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
    void makeDefines() override;
    int autoconnect(int a, int b, int c, int d) override;
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] bool canEnableItems() const override { return true; }
    [[nodiscard]] bool enablesValue() const override { return m_value; }

    // Hooks read and written just before the children (event items extend them).
    virtual void loadExtraItem(const TLines& lines, int& cursor);
    virtual void saveExtraItem(TLines& lines) const;
    void setValue(bool value);

    [[nodiscard]] bool value() const { return m_value; }
    [[nodiscard]] bool defineYesNo() const { return m_defineYesNo; }
    void setDefineYesNo(bool on) { m_defineYesNo = on; }
    [[nodiscard]] TIfDisabled ifDisabled() const { return m_ifDisabled; }
    void setIfDisabled(TIfDisabled value) { m_ifDisabled = value; }

protected:
    // The element name of the simple state export ("boolgroup"; event items "event").
    [[nodiscard]] virtual std::string_view simpleStateElement() const { return "boolgroup"; }
    // Sets the value without text, expansion or notifications (placeholders).
    void setValueDirect(bool value);

private:
    [[nodiscard]] const TEnumSpec* valueSpec() const;

    bool m_value = false;
    bool m_defineYesNo = true;
    TIfDisabled m_ifDisabled = TIfDisabled::setNOTHING;
};

class TDebugBoolGrupItem final : public TBoolGrupItem {
public:
    explicit TDebugBoolGrupItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void makeDefines() override;
};

// The children of a group plus, for each child group, its own count; with onlyExpanded a
// collapsed group counts 0. The inspector uses it to keep an expanded group in view.
[[nodiscard]] int CountDescendants(const TGrupPrev& group, bool onlyExpanded);

// Opens every collapsed group that holds the item: a window that shows the item in the
// inspector finds its row then.
void ExpandGroupsAbove(const TInspItem& item);

void RegisterGroupItemClasses();

} // namespace ds
