#pragma once
// TMthdItem: one method of a bean, a yes/no item that says whether the driver function is
// generated. Its four-valued selection locks the value for "never" and "always"; interfaces
// require or exclude it, descendants that inherit the bean take it over (OVERRIDE) or expose it
// (PUBLISHED) under per-descendant modes. Owned by the bean's method list. The scope, mode and
// descendant types here are shared with event items.

#include "project/comp.h"
#include "project/i_item_bean.h"

#include "items/bool_date_items.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;

// The scope of a method or event in a bean; stored as "PRIVATE", "OVERRIDE", "PUBLISHED".
enum class TMthdEvntScope : std::uint8_t { mePRIVATE = 0, meOVERRIDE = 1, mePUBLISHED = 2 };

[[nodiscard]] std::string_view ScopeText(TMthdEvntScope scope) noexcept;
// Any text other than the three names gives mePRIVATE.
[[nodiscard]] TMthdEvntScope ScopeFromText(std::string_view text) noexcept;

// Interface modes of a descendant, as interface files name them; 7 also means "not linked".
constexpr std::uint8_t ModeUndefined = 7;
[[nodiscard]] std::string_view InterfaceModeText(std::uint8_t mode) noexcept;
// The mode of one of the eight names (case as written); nullopt for any other text.
[[nodiscard]] std::optional<std::uint8_t> InterfaceModeFromText(std::string_view text) noexcept;

[[nodiscard]] std::string_view SelectionText(TSelection selection) noexcept;
// The selection of one of "never", "no", "always", "yes", letter case included; nullopt for any
// other text.
[[nodiscard]] std::optional<TSelection> SelectionFromText(std::string_view text) noexcept;
// The selection of a value and a read-only flag.
[[nodiscard]] TSelection SelectionOf(bool value, bool readOnly) noexcept;
// The status sign of a selectable item: 11 on, 12 off, 13 on read-only, 14 off read-only.
[[nodiscard]] std::int16_t SelectionSign(bool value, bool readOnly) noexcept;

// One descendant bean that inherits this bean's method or event through an interface.
struct TDescendantEntry {
    TComp* Bean = nullptr; // not owned
    std::uint8_t Mode = 0;
    TMthdEvntScope Scope = TMthdEvntScope::mePRIVATE;
    bool Value = true;
};

// Requirement results of an item governed by an interface.
struct TRequirement {
    static constexpr int Required = 0;
    static constexpr int Excluded = 1;
    static constexpr int SharedSameAsOwner = 2;
    static constexpr int Free = 3;
};

// --- the interface scheme shared by method and event items ------------------------------------

// The bean's entry, searched from the last; -1 when there is none.
[[nodiscard]] int FindDescendantEntry(const std::vector<TDescendantEntry>& entries,
                                      const TComp* bean);
// The mode of the bean's entry; ModeUndefined when there is none.
[[nodiscard]] std::uint8_t DescendantMode(const std::vector<TDescendantEntry>& entries,
                                          const TComp* bean);
[[nodiscard]] bool HasDescendantScope(const std::vector<TDescendantEntry>& entries,
                                      TMthdEvntScope scope);
[[nodiscard]] bool HasDescendantMode(const std::vector<TDescendantEntry>& entries,
                                     std::uint8_t mode);
// What an interface requirement (0 none, 1 required, 2 by the entries) asks of the item, as a
// TRequirement value; unknownMode is thrown for another requirement.
[[nodiscard]] int RequirementOf(const std::vector<TDescendantEntry>& entries,
                                std::uint8_t interfaceRequirement, bool inheritedBean,
                                std::string_view unknownMode);
// Descendants sharing the item "same as owner", then the item's own bean, re-apply the
// interfaces they inherit.
void CheckInheritedInterfaces(const TInspItem& item, const std::vector<TDescendantEntry>& entries);
// The project tree redraws the item's row under its bean.
void RefreshItemRow(const TInspItem& item);
// The item's bean finds the ancestors of its inherited methods and events again.
void RefreshBeanInheritedLinks(const TInspItem& item);
// The item's bean makes its symbols again before the next template run.
void InvalidateBeanSymbols(const TInspItem& item);

// Sets the selection of a selectable item: "never" and "always" lock the value (remembering
// in lastSelection the value it had when the lock came), "no" and "yes" release it. An item
// read-only by its definition only beeps. value is the item's value now.
template <class TItem>
void ApplySelectionTo(TItem& item, TSelection selection, bool value, bool& lastSelection) {
    if (selection == item.getSelected()) {
        return;
    }
    if (item.getDefinedReadOnly()) {
        ItemBeep(item.status());
        return;
    }
    if (selection == TSelection::No || selection == TSelection::Yes) {
        item.setReadOnly(false);
    } else if (!item.hasFlag(TItemFlag::ReadOnly)) {
        lastSelection = value;
        item.setReadOnly(true);
    }
    const bool wanted = selection == TSelection::Always || selection == TSelection::Yes;
    if (wanted != value) {
        // The value change notifies.
        item.setValue(wanted);
        return;
    }
    item.doChanged();
}

// Moves the selection of a method or event item to what the requirement asks; an item whose
// selection cannot follow is checked, so it shows the conflict. exemptDefinedReadOnly keeps an
// item read-only by its definition where it is when the interface leaves it free. True when
// the selection changed.
template <class TItem>
bool ApplyRequirement(TItem& item, int requirement, bool value, bool exemptDefinedReadOnly) {
    const TSelection before = item.getSelected();
    if (requirement == TRequirement::Required) {
        if (before != TSelection::Never) {
            item.applySelection(TSelection::Always);
        } else {
            item.checkIt_Ex();
        }
    } else if (requirement == TRequirement::Excluded) {
        if (before == TSelection::Always) {
            item.checkIt_Ex();
        } else {
            item.applySelection(TSelection::Never);
        }
    } else if (requirement == TRequirement::SharedSameAsOwner && !value) {
        item.checkIt_Ex();
    } else if (before == item.lastUserSel() ||
               (exemptDefinedReadOnly && item.getDefinedReadOnly())) {
        item.checkIt_Ex();
    } else {
        item.setSelected(item.lastUserSel());
    }
    if (item.getSelected() == before) {
        return false;
    }
    InvalidateBeanSymbols(item);
    return true;
}

// The first two interface conflicts of a check: a required item that is off is switched on
// when it may be (true: the check ends there), else shows requiredText; an excluded item that
// is on is switched off when it may be, else shows excludedText.
template <class TItem>
bool ResolveInterfaceConflict(TItem& item, int requirement, bool value, bool loading,
                              std::string_view requiredText, std::string_view excludedText) {
    const bool locked = item.hasFlag(TItemFlag::ReadOnly);
    if (!value &&
        (requirement == TRequirement::Required || requirement == TRequirement::SharedSameAsOwner)) {
        if (!locked && requirement == TRequirement::Required && !loading) {
            item.applySelection(TSelection::Always);
            return true;
        }
        item.setError(requiredText);
    } else if (value && requirement == TRequirement::Excluded) {
        if (!locked && !loading) {
            item.applySelection(TSelection::Never);
        } else {
            item.setError(excludedText);
        }
    }
    return false;
}

// Links every descendant of the item again, from the last entry to the first.
template <class TItem> void RelinkDescendants(TItem& item) {
    for (int i = static_cast<int>(item.descendants().size()) - 1; i >= 0; --i) {
        // A relink may drop entries; those past the end are skipped.
        if (i >= static_cast<int>(item.descendants().size())) {
            continue;
        }
        const TDescendantEntry entry = item.descendants()[static_cast<std::size_t>(i)];
        item.linkDescendant(entry.Bean, entry.Scope);
    }
}

// The ancestor item of an inherited item; the bean looks for it first when it is not known.
template <class TItem> TItem* KnownAncestor(const TItem& item) {
    if (!item.isInherited()) {
        return nullptr;
    }
    if (item.ancestorItem() == nullptr) {
        RefreshBeanInheritedLinks(item);
    }
    return item.ancestorItem();
}

// Cuts a symbol value to 80 characters: a longer text keeps 77 and gets "...".
[[nodiscard]] std::string ShortenHint(std::string_view text);

// Marks an item as being walked for a scope and gives the mark its previous state back however
// the scope ends. A walk along ancestor or publishing links that meets a marked item has come
// round a cycle of links (a bean linked to itself, two beans linked to each other) and stops.
class TWalkMark final {
public:
    explicit TWalkMark(bool& mark) : m_mark(mark), m_was(mark) { m_mark = true; }
    ~TWalkMark() { m_mark = m_was; }
    TWalkMark(const TWalkMark&) = delete;
    TWalkMark& operator=(const TWalkMark&) = delete;

    // The item was already being walked when the mark was set.
    [[nodiscard]] bool Revisited() const { return m_was; }

private:
    bool& m_mark;
    bool m_was;
};

// The link of an inherited method or event to the item of its ancestor bean, held by the
// descendant's item. The ancestor knows who inherits from it, so whichever of the two goes
// first unhooks the other: an ancestor freed with its bean (an inheritance item switched to
// another template, a shared bean deleted) leaves no dangling ancestor behind. TItem gives
// access to its member m_ancestorLink of this type.
template <class TItem> class TAncestorLink final {
public:
    explicit TAncestorLink(TItem& self) : m_self(self) {}
    ~TAncestorLink() { Unhook(); }
    TAncestorLink(const TAncestorLink&) = delete;
    TAncestorLink& operator=(const TAncestorLink&) = delete;

    [[nodiscard]] TItem* Get() const { return m_ancestor; }
    // The items whose ancestor is this one.
    [[nodiscard]] const std::vector<TItem*>& Inheritors() const { return m_inheritors; }

    // An item never is its own ancestor: the link is then cleared.
    void Set(TItem* ancestor) {
        if (ancestor == &m_self) {
            ancestor = nullptr;
        }
        if (ancestor == m_ancestor) {
            return;
        }
        if (m_ancestor != nullptr) {
            std::vector<TItem*>& theirs = m_ancestor->m_ancestorLink.m_inheritors;
            theirs.erase(std::remove(theirs.begin(), theirs.end(), &m_self), theirs.end());
        }
        m_ancestor = ancestor;
        if (m_ancestor != nullptr) {
            m_ancestor->m_ancestorLink.m_inheritors.push_back(&m_self);
        }
    }

    // The item leaves its ancestor, and its inheritors lose it as theirs.
    void Unhook() {
        Set(nullptr);
        for (TItem* inheritor : std::vector<TItem*>(std::move(m_inheritors))) {
            inheritor->m_ancestorLink.m_ancestor = nullptr;
        }
        m_inheritors.clear();
    }

private:
    TItem& m_self;
    TItem* m_ancestor = nullptr;
    std::vector<TItem*> m_inheritors;
};

// The inheritors of an item that belong to the bean lose the item as their ancestor: the bean's
// link through an interface was withdrawn, so its next change must not link it again.
template <class TItem> void ForgetInheritorsOf(TAncestorLink<TItem>& link, const TComp* bean) {
    for (TItem* inheritor : std::vector<TItem*>(link.Inheritors())) {
        if (BeanOfItem(*inheritor) == bean) {
            inheritor->dropAncestor();
        }
    }
}

class TMthdItem : public TBoolItem {
public:
    explicit TMthdItem(TInspList* owner);
    ~TMthdItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    int action_RO(IInspectorBox* box, int code, int x, int y) override;
    [[nodiscard]] bool readOnlyActionFirst() const override { return true; }
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void check() override;
    void changed() override;
    void makeDefines() override;
    [[nodiscard]] std::string getItemName() const override;
    void setItemName(std::string_view name) override;
    [[nodiscard]] bool isDisabled() const override;
    void setItemLevel(TItemLevel level) override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;

    // Selection.
    [[nodiscard]] TSelection getSelected() const;
    void setSelected(TSelection selection);
    void applySelection(TSelection selection);
    void enableMethod();
    // Throws "Method mode for bean is not defined" for a bean without an entry.
    bool setOptionalValue(TComp* bean, bool value);
    // Throws "unknown method mode" for a requirement outside 0..2.
    [[nodiscard]] int isMethodRequiredByInterface() const;
    bool applyMethodRequiredByInterface();
    void setInterfaceRequirement(std::uint8_t requirement);
    [[nodiscard]] std::uint8_t getModeForBean(const TComp* bean) const;
    void setModeForBean(TComp* bean, std::uint8_t mode);
    void linkDescendant(TComp* bean, TMthdEvntScope scope);
    void refreshLinksToDescendants();
    [[nodiscard]] bool isInherited() const;
    [[nodiscard]] TMthdItem* getAncestorItem();
    [[nodiscard]] bool isOverriddenInDescendant() const;
    [[nodiscard]] bool isPublishedInDescendant() const;

    // Names and declaration.
    void loadDeclaration(const TLines& lines, int& cursor);
    [[nodiscard]] std::string getDeclarationText() const;
    [[nodiscard]] std::string getDeclarationHint(bool html) const;
    // The declaration as a C prototype: the names and the target compiler's module separator
    // put in, a trailing comment and the blanks around it dropped.
    [[nodiscard]] std::string getPrototype() const;
    // The declaration was read together with its ";###" comment lines.
    [[nodiscard]] bool isDeclared() const { return m_declarationHints.has_value(); }
    // Leaves the item as it is; the description reader calls it after each declaration.
    void analyzePascalDeclaration() {}
    // Refuses a name the identifier check finds fault with (message box); else renames.
    void renameMethod(std::string_view name);

    [[nodiscard]] const std::string& userMethodName() const { return m_userMethodName; }
    [[nodiscard]] const std::string& declaration() const { return m_declaration; }
    [[nodiscard]] const std::optional<TLines>& declarationHints() const {
        return m_declarationHints;
    }
    [[nodiscard]] std::uint8_t interfaceRequirement() const { return m_interfaceRequirement; }
    [[nodiscard]] TMthdEvntScope methodScope() const { return m_methodScope; }
    void setMethodScope(TMthdEvntScope scope) { m_methodScope = scope; }
    [[nodiscard]] bool lastSelection() const { return m_lastSelection; }
    [[nodiscard]] TSelection lastUserSel() const { return m_lastUserSel; }
    [[nodiscard]] const std::vector<TDescendantEntry>& descendants() const { return m_descendants; }
    [[nodiscard]] TMthdItem* ancestorItem() const { return m_ancestorLink.Get(); }
    void dropAncestor() { m_ancestorLink.Set(nullptr); }

private:
    friend class TAncestorLink<TMthdItem>;

    void updateMethodSign();
    [[nodiscard]] bool inTemplateEditorMode() const;

    bool m_lastSelection = true;
    TSelection m_lastUserSel = TSelection::Yes;
    std::string m_declaration;
    std::optional<TLines> m_declarationHints;
    std::string m_userMethodName;
    std::uint8_t m_interfaceRequirement = 0;
    TMthdEvntScope m_methodScope = TMthdEvntScope::mePRIVATE;
    std::vector<TDescendantEntry> m_descendants;
    // Set while changed() links the bean to its ancestor again, so that a cycle of ancestors
    // does not link round for ever.
    bool m_relinking = false;
    TAncestorLink<TMthdItem> m_ancestorLink{*this};
};

// The project's window on the item's list is the bean inspector in its template editor mode.
[[nodiscard]] bool IsInTemplateEditorMode(const TInspItem& item);
// The item of the symbol in a bean's method (events: event) list; nullptr when none.
[[nodiscard]] TInspItem* FindBeanMethod(const TComp* bean, std::string_view symbol);
[[nodiscard]] TInspItem* FindBeanEvent(const TComp* bean, std::string_view symbol);
// Reads declaration hint lines (";###HINT text") after a declaration; secondRethStops makes a
// second "RETH" line end the reading with the cursor on it.
void ReadDeclarationHints(const TLines& lines, int& cursor, std::optional<TLines>& hints,
                          bool rethCountsAsHint);

} // namespace ds
