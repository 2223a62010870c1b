#pragma once
// Inheritance items of a bean: TInhrItem creates a private ("inherited") bean of the template
// chosen among those its interface registers and links its methods and events to the owner as
// the interface says; TInhrLinkItem links the owner to a shared bean of the project that serves
// the interface. Owned by the owner bean's property list; a TInhrItem owns its inherited bean.

#include "items/strg_items.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The error an inheritance item shows while its inherited bean's settings are in error.
inline constexpr std::string_view InheritedSettingsError = "Error in inherited bean settings";

class TComp;
struct TInterfaceObject;

class TInhrItem : public TEnumItem {
public:
    explicit TInhrItem(TInspList* owner);
    ~TInhrItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    [[nodiscard]] std::string getDisplayText() const override;
    [[nodiscard]] std::string getTextValue() const override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void addItemsForDisplay(int level, std::vector<TInspItem*>& rows, std::vector<int>& depths,
                            int depth, bool mirrored, unsigned flags) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void loadState(const TLines& lines, int& cursor) override;
    void loadStateFromStorage(TAbstractStorage& storage) override;
    void saveState(TLines& lines) const override;
    void saveStateToStorage(TAbstractStorage& storage) const override;
    void saveSimpleState(TAbstractStorage& storage) const override;
    void check() override;
    void changed() override;
    void makeDefines() override;
    int autoconnect(int a, int b, int c, int d) override;
    // Accepts only an interface's specification (or nullptr).
    void setTypeSpec(TTypeSpec* spec) override;
    // Resolves a name under the bean type's folder and loads the interface; a broken interface
    // leaves the item without one.
    void setTypeSpecName(std::string_view name) override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    void setInspectorBox(IInspectorBox* box) override;
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] TPopupValues getItems() const override;

    [[nodiscard]] bool IsInheritedOrLink() const override { return true; }
    [[nodiscard]] ITemplateBean* SourceBean() const override;

    void createInitially();
    [[nodiscard]] TComp* inheritedBean() const { return m_inheritedBean.get(); }
    [[nodiscard]] bool needsCreation() const { return m_needsCreation; }
    [[nodiscard]] bool showInheritedProperties() const { return m_showInheritedProperties; }
    [[nodiscard]] bool hasOwnerModes() const { return m_hasOwnerModes; }
    [[nodiscard]] const std::string& inhrBeanBaseName() const { return m_inhrBeanBaseName; }
    void setInhrBeanBaseName(std::string_view name) { m_inhrBeanBaseName = name; }

private:
    void createInheritedBean();
    // Links the bean's methods and events to the owner; false when the template lacks a
    // required one (the bean is then dropped).
    bool applyInterface(TComp& bean, const std::string& templateName);
    void dropInheritedBean();
    void loadInheritedBlock(const TLines& lines, int& cursor);

    bool m_showInheritedProperties = false;
    bool m_needsCreation = false;
    bool m_hasOwnerModes = false;
    std::unique_ptr<TComp> m_inheritedBean;
    std::string m_inhrBeanBaseName = "Inhr";
};

class TInhrLinkItem : public TVrntItem {
public:
    explicit TInhrLinkItem(TInspList* owner);
    ~TInhrLinkItem() override;

    [[nodiscard]] std::string_view className() const override;
    void init() override;
    void setText(std::string_view text) override;
    [[nodiscard]] std::string getTextValue() const override;
    int action(IInspectorBox* box, int code, int x, int y) override;
    void check() override;
    void makeDefines() override;
    void setTypeSpec(TTypeSpec* spec) override;
    void setTypeSpecName(std::string_view name) override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] TPopupValues getItems() const override;

    [[nodiscard]] bool IsInheritedOrLink() const override { return true; }
    [[nodiscard]] ITemplateBean* SourceBean() const override;

    [[nodiscard]] TComp* findLinkedBean() const;
    // The registered templates usable in the project; nullopt without an interface.
    [[nodiscard]] std::optional<std::vector<std::string>> getTemplates() const;
    TComp* createBean(std::string_view templateName, bool flag);
    void removeInterfaceFromSharedBean(TComp* shared, TComp* owner);
    void applyInterfaceToSharedBean();
    [[nodiscard]] bool hasOwnerModes() const { return m_hasOwnerModes; }
    [[nodiscard]] bool hasOptionalModes() const { return m_hasOptionalModes; }

private:
    // The text is the owner bean's own name.
    [[nodiscard]] bool namesOwner(std::string_view text) const;

    bool m_hasOwnerModes = false;
    bool m_hasOptionalModes = false;
};

// Registers the inheritance item classes and the interface specification class by name.
void RegisterInheritanceItemClasses();

} // namespace ds
