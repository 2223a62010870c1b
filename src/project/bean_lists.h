#pragma once
// The item lists of project nodes and beans (properties, methods, events) and the small item
// classes that only live in them: component and module names, the event module name, speed-mode
// switches, and groups shown in their children's place (CPU-conditional groups, CPU items
// imported among a bean's properties). The node owns its lists; a list owns its items.

#include "items/bool_date_items.h"
#include "items/grup_items.h"
#include "items/insp_list.h"
#include "items/item_level.h"
#include "items/strg_items.h"

#include "foundation/english_string_list.h"

#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TBean;
class TComp;
class TPrjNode;

// What a name item asks of the program module that owns its list.
class IProgramNameOwner {
public:
    virtual ~IProgramNameOwner();
    [[nodiscard]] virtual bool ProgramEnabled() const = 0;
    [[nodiscard]] virtual bool IsUserModule() const = 0;
    // The user module's file exists on the disk.
    [[nodiscard]] virtual bool ModuleFileExists() const = 0;
    // The module writes its user module itself ("GenUserModule").
    [[nodiscard]] virtual bool GeneratesUserModule() const = 0;
    // A template of the generation declares the module: the commit writes its file.
    [[nodiscard]] virtual bool DeclaredByTemplate() const { return false; }
};

// The item list of a project node: tells the node when its items' error state changes.
class TNodeList : public TInspList {
public:
    // node may be nullptr; not owned.
    TNodeList(TKS_Sts* status, TPrjNode* node);
    ~TNodeList() override;

    void AddToDisplay(std::vector<TInspItem*>& rows, std::vector<int>& depths, int depth,
                      bool mirrored, unsigned flags) override;
    bool CheckItems() override;
    void ErrorsChanged() override;
    // Every remembered-default item of the list and of all groups checks its remembered value.
    void CheckGlobalValues(bool apply, bool loading);

    [[nodiscard]] bool HasErrors() const { return m_hasErrors; }
    [[nodiscard]] TPrjNode* Node() const { return m_node; }

private:
    bool m_hasErrors = false;
    TPrjNode* m_node;
};

// The item list of a component.
class TBeanList : public TNodeList {
public:
    TBeanList(TKS_Sts* status, TPrjNode* node);

    // The component, and the bean, whose list it is (nullptr when the node is none): items ask
    // for their bean at every turn, so it is found once, as the node makes its lists.
    [[nodiscard]] TComp* GetBean() const { return m_comp; }
    [[nodiscard]] TBean* OwnerBean() const { return m_bean; }
    void LoadStateLimited(const TLines& lines, int& cursor, int limit) override;
    void LoadStateLimitedFromStorage(TAbstractStorage& storage, int limit) override;
    // The bean's look-up over all its lists, the list's own items, then the status record's
    // global items.
    [[nodiscard]] TInspItem* FindItemBySymbol(std::string_view symbol) override;
    void ClearErrors() override;
    bool ClearErrorsKeepSticky() override;
    // Types named by a bean's items are looked up under the bean type first.
    [[nodiscard]] std::string GetTypeSpecPrefix() const override;
    // The bean's device name.
    [[nodiscard]] std::string OwnerBeanName() const override;
    [[nodiscard]] const TBeanList* AsBeanList() const override { return this; }
    [[nodiscard]] std::pair<std::string, std::string> RenamedItemSymbol() const override {
        return {m_renamedSymbolOld, m_renamedSymbolNew};
    }
    void SetRenamedSymbol(std::string_view oldSymbol, std::string_view newSymbol) {
        m_renamedSymbolOld = oldSymbol;
        m_renamedSymbolNew = newSymbol;
    }

private:
    TComp* m_comp;
    TBean* m_bean;
    std::string m_renamedSymbolOld;
    std::string m_renamedSymbolNew;
};

class TPropList final : public TBeanList {
public:
    TPropList(TKS_Sts* status, TPrjNode* node) : TBeanList(status, node) {}
};

class TMthdList final : public TBeanList {
public:
    TMthdList(TKS_Sts* status, TPrjNode* node);
};

class TEvntList final : public TBeanList {
public:
    TEvntList(TKS_Sts* status, TPrjNode* node);
};

// Base of name items.
class TNamePrev : public TStrgPrev {
public:
    explicit TNamePrev(TInspList* owner) : TStrgPrev(owner) {}
};

// The name of a component or program module.
class TCompNameItem : public TNamePrev {
public:
    explicit TCompNameItem(TInspList* owner) : TNamePrev(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TCompNameItem"; }
    void setText(std::string_view text) override;
    void check() override;

private:
    void CheckBeanName(TComp& bean, std::string_view text);
    void CheckModuleName(const IProgramNameOwner& module, std::string_view text);
};

// The name of a bean's event module.
class TEvntMdleNameItem final : public TStrgItem {
public:
    explicit TEvntMdleNameItem(TInspList* owner) : TStrgItem(owner) {}
    [[nodiscard]] std::string_view className() const override { return "TEvntMdleNameItem"; }
    void check() override;
};

// A bean's switch for one CPU speed mode.
class TSpeedItem final : public TBoolItem {
public:
    explicit TSpeedItem(TInspList* owner) : TBoolItem(owner) { TSpeedItem::init(); }
    [[nodiscard]] std::string_view className() const override { return "TSpeedItem"; }
    void init() override;
    // A switch that is off but disabled reads as on.
    [[nodiscard]] bool getValue() const override;
    void check() override;
};

// A group whose own row is never shown: its children stand in its place.
class TInKSinvisibleGrup : public TGrupItem {
public:
    explicit TInKSinvisibleGrup(TInspList* owner) : TGrupItem(owner) {}
    void setExpanded(TExpanded expanded) override;
    void addItemsForDisplay(int level, std::vector<TInspItem*>& rows, std::vector<int>& depths,
                            int depth, bool mirrored, unsigned flags) override;
    void saveSimpleState(TAbstractStorage& storage) const override;
};

// A group active only for the listed CPU families, sub-families and CPU types (or, with
// DisableSelectedCpus, for all others).
class TCpuCondGrupItem final : public TInKSinvisibleGrup {
public:
    explicit TCpuCondGrupItem(TInspList* owner);
    [[nodiscard]] std::string_view className() const override { return "TCpuCondGrupItem"; }
    void init() override;
    void assign(const TInspItem& source) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;
    void makeDefines() override;
    [[nodiscard]] bool getVisible() const override;
    [[nodiscard]] std::string getShowHint(bool& html) const override;
    void itemChanged(TInspItem* item) override;
    [[nodiscard]] bool isChildEnabled(const TInspItem* child) const override;
    // Its hint says for which CPUs the items inside it exist.
    [[nodiscard]] bool isCondGroup() const override { return true; }

    [[nodiscard]] bool isCpuSelected() const;
    TEnglishStringList& CpuFamilies() { return m_cpuFamilies; }
    TEnglishStringList& CpuSubFamilies() { return m_cpuSubFamilies; }
    TEnglishStringList& CpuBeans() { return m_cpuBeans; }
    void SetDisableSelectedCpus(bool on) { m_disableSelectedCpus = on; }

private:
    TEnglishStringList m_cpuFamilies;
    TEnglishStringList m_cpuSubFamilies;
    TEnglishStringList m_cpuBeans;
    bool m_disableSelectedCpus = false;
};

// While on, an active CPU-conditional group defines its own symbol; generation turns it off
// while it collects the project information.
[[nodiscard]] bool DefineCondGroupSymbols();
void SetDefineCondGroupSymbols(bool on);

// A group that shows chosen items of the CPU bean among a bean's properties.
class TImportPropFromCpu final : public TInKSinvisibleGrup {
public:
    explicit TImportPropFromCpu(TInspList* owner);
    [[nodiscard]] std::string_view className() const override { return "TImportPropFromCpu"; }
    void init() override;
    void assign(const TInspItem& source) override;
    void addItemsForDisplay(int level, std::vector<TInspItem*>& rows, std::vector<int>& depths,
                            int depth, bool mirrored, unsigned flags) override;
    void loadItem(const TLines& lines, int& cursor) override;
    void saveItem(TLines& lines) const override;

    [[nodiscard]] const TLines& ImportSymbols() const { return m_importSymbols; }
    void SetImportSymbols(TLines symbols);
    [[nodiscard]] TItemLevel ForceImportItemLevel() const { return m_forceLevel; }

private:
    TLines m_importSymbols;
    TItemLevel m_forceLevel = TItemLevel::itlHIDDEN;
};

// Registers the bean item classes by name, in their fixed order; safe to call more than once.
// Defined apart (bean_item_classes.cpp), as it also registers the inheritance items, which are
// built on these lists.
void RegisterBeanItemClasses();

} // namespace ds
