#pragma once
// Event items of a bean: TEvntItem (a yes/no group whose value says whether the driver calls a
// user handler; its children hold the handler name, the priority and further settings; it shares
// the selection, interface and inheritance scheme of method items), TEvntName (the identifier
// item of handler, interrupt routine, module and plain names, with the record's event-name
// registry) and TInitCodeItem (a switch of a piece of a bean's initialization code). Owned by
// the bean's event list or by an event's child list.

#include "project/mthd_item.h"

#include "foundation/name_registry.h"
#include "items/grup_items.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TEvntItem : public TBoolGrupItem {
public:
    explicit TEvntItem(TInspList* owner);
    ~TEvntItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void assign(const TInspItem& source) override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    int action_RO(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void check() override;
    void changed() override;
    void makeDefines() override;
    [[nodiscard]] bool isDisabled() const override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    void updateGroupSign() override;
    void loadExtraItem(const TLines& lines, int& cursor) override;
    void saveExtraItem(TLines& lines) const override;

    // Selection and interface (as for methods, with the differences of events).
    [[nodiscard]] TSelection getSelected() const;
    void setSelected(TSelection selection);
    void applySelection(TSelection selection);
    void enableEvent();
    // Throws "Event mode for bean is not defined" for a bean without an entry.
    bool setOptionalValue(TComp* bean, bool value);
    // Throws "unknown event mode" for a requirement outside 0..2.
    [[nodiscard]] int isEventRequiredByInterface() const;
    bool applyEventRequiredByInterface();
    void setInterfaceRequirement(std::uint8_t requirement);
    [[nodiscard]] std::uint8_t getModeForBean(const TComp* bean) const;
    void setModeForBean(TComp* bean, std::uint8_t mode);
    void linkDescendant(TComp* bean, TMthdEvntScope scope);
    void refreshLinksToDescendants();
    [[nodiscard]] bool isInherited() const;
    [[nodiscard]] TEvntItem* getAncestorItem();
    [[nodiscard]] bool isOverriddenInDescendant() const;
    [[nodiscard]] bool isEventDisabledByInterface() const;
    [[nodiscard]] bool isEventShared(int count) const;
    [[nodiscard]] bool isPublishedInBean(const TComp* bean) const;
    [[nodiscard]] int getPublishedInDescendantCount(bool skipSameAsOwner) const;

    // Handler names, modules and implementation.
    [[nodiscard]] TInspItem* getNameItem() const;
    [[nodiscard]] std::string getEventName() const;
    void setEventName(std::string_view name);
    [[nodiscard]] std::string getPriority() const;
    void setPriority(std::string_view priority);
    void resetPriority();
    [[nodiscard]] std::string getPublishedName() const;
    [[nodiscard]] std::string getEventNameForBean(const TComp* bean) const;
    // Adds, for a shared event, the handler of each descendant under the own handler name.
    void defineSharedEventHandlers(std::vector<std::pair<std::string, TLines>>& list) const;
    [[nodiscard]] bool isCapturedInDescendant() const;
    [[nodiscard]] bool isSinglePublishedChain() const;
    [[nodiscard]] bool needsOwnHandler() const;
    [[nodiscard]] std::string getEventModuleName() const;
    [[nodiscard]] TLines& getImplementation(int index) { return m_implementation.at(index); }
    void copyImplementation(int index, TLines* destination) const;
    void clearImplementation();

    void loadDeclaration(const TLines& lines, int& cursor);
    [[nodiscard]] std::string getDeclarationHint(bool html) const;

    [[nodiscard]] const std::string& declaration() const { return m_declaration; }
    [[nodiscard]] std::uint8_t interfaceRequirement() const { return m_interfaceRequirement; }
    [[nodiscard]] TMthdEvntScope eventScope() const { return m_eventScope; }
    void setEventScope(TMthdEvntScope scope) { m_eventScope = scope; }
    [[nodiscard]] TSelection lastUserSel() const { return m_lastUserSel; }
    [[nodiscard]] bool lastSelection() const { return m_lastSelection; }
    [[nodiscard]] const std::vector<TDescendantEntry>& descendants() const { return m_descendants; }
    [[nodiscard]] TEvntItem* ancestorItem() const { return m_ancestorLink.Get(); }
    void dropAncestor() { m_ancestorLink.Set(nullptr); }

private:
    friend class TAncestorLink<TEvntItem>;

    [[nodiscard]] int sharedCount() const;

    bool m_lastSelection = true;
    TSelection m_lastUserSel = TSelection::Yes;
    std::array<TLines, 2> m_implementation;
    std::string m_declaration;
    std::optional<TLines> m_declarationHints;
    std::uint8_t m_interfaceRequirement = 0;
    std::vector<TDescendantEntry> m_descendants;
    TMthdEvntScope m_eventScope = TMthdEvntScope::mePRIVATE;
    // Marks of the walks along ancestor and publishing links (see TWalkMark); mutable because
    // the questions that walk are const.
    bool m_relinking = false;
    mutable bool m_walkingPublishedName = false;
    mutable bool m_walkingChain = false;
    mutable bool m_walkingModule = false;
    mutable bool m_walkingImplementation = false;
    TAncestorLink<TEvntItem> m_ancestorLink{*this};
};

// Kinds of names a TEvntName holds; stored as "EVNT", "INTR", "USER", "MODULE", "IDEnTIFIER".
enum class TIdentType : std::uint8_t {
    itEVENT_HANDLER = 0,
    itINTERRUPT_HANDLER = 1,
    itUSER_MODULE = 2,
    itMODULE = 3,
    itIDENTIFIER = 4,
};

class TEvntName : public TStrgItem, public INameHolder {
public:
    explicit TEvntName(TInspList* owner);
    ~TEvntName() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void prepare_destroy() override;
    [[nodiscard]] std::string getDisplayText() const override;
    void setText(std::string_view text) override;
    [[nodiscard]] std::string getTextValue() const override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void check() override;
    [[nodiscard]] bool isDisabled() const override;
    void itemChanged(TInspItem* item) override;
    void RecheckName() override { checkIt_Ex(); }

    [[nodiscard]] bool isHandlerType() const;
    [[nodiscard]] bool isNameFromDescendant() const;
    [[nodiscard]] bool isUniqueRequired() const;

    [[nodiscard]] TIdentType identifierType() const { return m_identifierType; }
    // A name that stops being a handler name leaves the event-name registry.
    void setIdentifierType(TIdentType type);
    [[nodiscard]] bool errorIfNotSet() const { return m_errorIfNotSet; }
    void setErrorIfNotSet(bool on) { m_errorIfNotSet = on; }
    void setAllowDuplicates(TInspItem* item) { m_allowDuplicates = item; }
    void setInterruptVector(TInspItem* item) { m_interruptVector = item; }

private:
    [[nodiscard]] TEvntItem* ownerEvent() const;
    [[nodiscard]] bool takesPartInRegistry() const;
    void renewVectorAssignment();
    // Withdraws every name and interrupt-vector assignment the item has in the registry.
    void deregister();

    TIdentType m_identifierType = TIdentType::itEVENT_HANDLER;
    bool m_errorIfNotSet = true;
    TInspItem* m_allowDuplicates = nullptr;
    TInspItem* m_interruptVector = nullptr;
};

class TInitCodeItem : public TBoolItem {
public:
    explicit TInitCodeItem(TInspList* owner);

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadLinks(const TLines& lines, int& cursor) override;
    void saveLinks(TLines& lines) const override;
    void changed() override;

    [[nodiscard]] TSelection getSelected() const;
    void applySelection(TSelection selection);
    [[nodiscard]] std::string getExpandedCodeId() const;
    [[nodiscard]] const std::string& codeId() const { return m_codeId; }
    // The module that holds the code: the text of the linked "UserModule" item; empty when the
    // item names none (the code is in the bean's own module).
    [[nodiscard]] std::string codeModule() const;
    // The code id recorded by the last generation (kept in the generation information); the
    // definition's id until one is recorded. Kept apart from the definition's id so an id
    // made of symbols still follows the bean after a project is loaded.
    [[nodiscard]] std::string generatedCodeId() const {
        return m_generatedCodeId.value_or(m_codeId);
    }
    void setGeneratedCodeId(std::string_view id) { m_generatedCodeId = std::string(id); }

private:
    TInspItem* m_userModule = nullptr;
    std::string m_codeId;
    std::optional<std::string> m_generatedCodeId;
};

} // namespace ds
