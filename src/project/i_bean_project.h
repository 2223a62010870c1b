#pragma once
// What the beans, their item lists and name items ask of the project: the target CPU, the links
// between beans through shared interfaces, the CPU items shown among a bean's properties, the
// environment's identifier rules, and the project's share of a bean's re-check (timing, rules,
// dependencies, event modules). The project implements it; TNullBeanProject (no target CPU,
// nothing linked, every name allowed) serves until then and in tests.

#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The Errors window's group of the CPU's timing build: the CPU writes its entries there and the
// project's re-checks delete them, so both must name the group alike.
inline constexpr std::string_view TimingSettingsGroup = "Timing settings";

class ICpuBean;
class IInspectorBox;
class TComp;
class TInspItem;
class TPrjNode;

// What the catalogue knows of a bean template: the bean it was made from and the CPU its
// peripheral settings are for (empty: any CPU).
struct TCatalogueTemplate {
    std::string baseDevice;
    std::string prphSettingsForCpu;
};

// What the catalogue knows of an installed bean type.
struct TCatalogueBean {
    std::string oneInstanceKey; // empty: any number of instances
    bool hasFamilyVariants = false;
};

// The verdict of an identifier check.
enum class TIdentifierCheck : std::uint8_t { Ok = 0, Warning = 1, Error = 2 };

class IBeanProject {
public:
    virtual ~IBeanProject();
    // The target CPU of the project; nullptr when none is chosen.
    [[nodiscard]] virtual ICpuBean* TargetCpu() const = 0;
    // The CPU type name (the CPU bean's type) of the target CPU; empty without one.
    [[nodiscard]] virtual std::string TargetCpuType() const = 0;
    // The target CPU bean, whose name names its module; nullptr without one.
    [[nodiscard]] virtual TComp* TargetCpuBean() const = 0;
    // Other beans withdraw the interfaces their link items placed on comp.
    virtual void RemoveSharedInterfaceLinks(TComp& comp) = 0;
    // The enabled bean (the last first), else the CPU, whose peripheral item uses one of the
    // names; item gets that item. nullptr when none does.
    [[nodiscard]] virtual TComp* FindResourceUser(const std::vector<std::string>& names,
                                                  TInspItem*& item) const = 0;
    // The enabled beans and the CPU whose peripheral items use one of the names, sorted by
    // device name and each once; empty when none does. The search ends once users of
    // enoughNames device names are found (a caller that tells one user from several asks for 2).
    [[nodiscard]] virtual std::vector<TComp*>
    FindResourceUsers(const std::vector<std::string>& names, std::size_t enoughNames) const = 0;
    // Link items linked to comp (every one for nullptr) apply their interfaces again.
    virtual void ApplySharedBeanInterfaces(TComp* comp) = 0;
    virtual void RecheckLinkItems() = 0;
    // Adds the CPU bean's items of the listed symbols that other beans may show; their list is
    // bound to the box (nullptr: none) that shows the importing bean.
    virtual void AddImportedCpuItems(const std::vector<std::string>& symbols, int level,
                                     std::vector<TInspItem*>& rows, std::vector<int>& depths,
                                     int depth, bool mirrored, unsigned flags,
                                     IInspectorBox* box) = 0;
    // The environment option that gives peripherals the names of the beans using them.
    [[nodiscard]] virtual bool AssignBeanNameToPrph() const = 0;
    // Checks a name as an identifier of the kind (0: a file name); text gets the message.
    [[nodiscard]] virtual TIdentifierCheck CheckIdentifier(std::string_view name, int kind,
                                                           std::string& text) const = 0;
    // A bean or program module got a new name: beans and modules of either name are checked
    // again and links and message groups follow the node.
    virtual void NodeRenamed(TPrjNode* node, std::string_view oldName,
                             std::string_view newName) = 0;
    // The project records the target CPU of a last generation.
    [[nodiscard]] virtual bool HasGeneratedCpu() const = 0;
    // Shows the generated code of a bean's method or event in the source editor.
    virtual void ShowItemCode(TComp& bean, std::string_view symbol) = 0;
    // A user module of the project has the name (letter case ignored).
    [[nodiscard]] virtual bool IsUserModuleName(std::string_view name) const = 0;

    // --- bean interfaces and inheritance ---------------------------------------------------
    // The environment options of shared and inherited beans.
    [[nodiscard]] virtual bool EventFromSharedBeansEnabled() const = 0;
    [[nodiscard]] virtual bool AutoConnectBean() const = 0;
    // The bean type a template file's header names; empty when the header is broken.
    [[nodiscard]] virtual std::string TemplateBeanType(const TLines& templateLines) const = 0;
    [[nodiscard]] virtual std::optional<TCatalogueTemplate>
    FindCatalogueTemplate(std::string_view name) const = 0;
    [[nodiscard]] virtual std::optional<TCatalogueBean>
    FindCatalogueBean(std::string_view type) const = 0;
    // A bean of the project holds the one-instance key.
    [[nodiscard]] virtual bool OneInstanceHeld(std::string_view key) const = 0;
    // The beans of the project (inherited beans not included), in project order.
    [[nodiscard]] virtual std::vector<TComp*> ProjectBeans() const = 0;
    // The beans that can serve an interface for the owner (their module names).
    [[nodiscard]] virtual std::vector<std::string>
    ListBeansForInterface(std::string_view folder, const std::vector<std::string>& templates,
                          const TComp* owner) const = 0;
    // A bean made from template lines, named from nameBase; nullptr when none could be made.
    [[nodiscard]] virtual std::unique_ptr<TComp>
    AddBeanFromTemplateLines(const TLines& lines, std::string_view nameBase) = 0;
    // A new bean of the type for the inheritance item (error display suspended meanwhile): it
    // is an inherited bean of the item and its new-bean set-up has run. nullptr when the type
    // cannot be made.
    [[nodiscard]] virtual std::unique_ptr<TComp> CreateInheritedBean(std::string_view type,
                                                                     TInspItem& inheritItem) = 0;
    // A shared bean added to the project from a local template file, or of a type or catalogue
    // template; nullptr when none was made.
    virtual TComp* AddSharedBean(std::string_view templateName, std::string_view localTemplate,
                                 bool flag) = 0;
    virtual void EnableDisableBean(TComp& bean, bool enable) = 0;
    virtual void RequestNodeRefresh(TComp& bean) = 0;
    virtual void AssignPeripheralsToBean(TComp& bean) = 0;
    virtual void RegisterLinkItem(TInspItem& item) = 0;
    virtual void UnregisterLinkItem(TInspItem& item) = 0;
    // The shared-bean chooser for a link item; true when it changed the link. With chooseFurther
    // a bean created from the chooser is asked for its own missing shared beans in turn.
    virtual bool ChooseSharedBean(TInspItem& item, bool chooseFurther) = 0;

    // --- re-check, rules and symbols of beans -------------------------------------------------
    // Clears every active bean's timing errors and the "Timing settings" entries.
    virtual void ClearTimingErrors() = 0;
    // Solves the timing of the target CPU's speed modes; true when a configuration passed.
    virtual bool ChooseTimingSpeedMode() = 0;
    // Refreshes the error states and images of the active beans except one (nullptr: none).
    virtual void UpdateBeanErrorStates(TComp* except, bool report, bool clearNeedsCheck) = 0;
    // Defines the project's global symbols again (resetAll: all of them, not only the project's).
    virtual void UpdateGlobalSymbols(bool resetAll) = 0;
    // The target CPU chose another compiler: the project's record follows it at once.
    virtual void TargetCompilerChanged() = 0;
    // Brings the project's event modules in line with the beans' event modules.
    virtual void SyncEventModules() = 0;
    // Asks for a re-check of every bean at the next idle step.
    virtual void requestCheck() = 0;
    // Removes the change dependencies the bean made (byReference: those that refer to it).
    virtual void RemoveDependencies(const TComp& comp, bool byReference) = 0;
    // The first enabled bean with an operating-system id; nullptr without one.
    [[nodiscard]] virtual TComp* FindOperatingSystemBean() const = 0;
    // The bean the one-instance registry holds for the key; nullptr when it holds none.
    [[nodiscard]] virtual TComp* OneInstanceBean(std::string_view key) const = 0;
    // The number of active beans of the type (compared exactly).
    [[nodiscard]] virtual int CountEnabledBeansOfType(std::string_view typeName) const = 0;
    // The other beans that depend on the bean (through inheritance or links).
    [[nodiscard]] virtual std::vector<TComp*> GetDependentBeans(const TComp& bean) const = 0;
    // The allocation phase of the project's re-check is running.
    [[nodiscard]] virtual bool Evaluating() const = 0;
    // The project is being read (loaded, pasted into or merged).
    [[nodiscard]] virtual bool Loading() const = 0;
    // The beans react to the devices whose allocation changed since the last time.
    virtual void ProcessChangedItems() = 0;
    // Suspends the project tree's updates (nested); the outermost EndUpdate repaints the tree.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

class TNullBeanProject final : public IBeanProject {
public:
    [[nodiscard]] ICpuBean* TargetCpu() const override { return nullptr; }
    [[nodiscard]] std::string TargetCpuType() const override { return {}; }
    [[nodiscard]] TComp* TargetCpuBean() const override { return nullptr; }
    void RemoveSharedInterfaceLinks(TComp&) override {}
    [[nodiscard]] TComp* FindResourceUser(const std::vector<std::string>&,
                                          TInspItem*& item) const override {
        item = nullptr;
        return nullptr;
    }
    [[nodiscard]] std::vector<TComp*> FindResourceUsers(const std::vector<std::string>&,
                                                        std::size_t) const override {
        return {};
    }
    void ApplySharedBeanInterfaces(TComp*) override {}
    void RecheckLinkItems() override {}
    void AddImportedCpuItems(const std::vector<std::string>&, int, std::vector<TInspItem*>&,
                             std::vector<int>&, int, bool, unsigned, IInspectorBox*) override {}
    [[nodiscard]] bool AssignBeanNameToPrph() const override { return false; }
    [[nodiscard]] TIdentifierCheck CheckIdentifier(std::string_view, int,
                                                   std::string&) const override {
        return TIdentifierCheck::Ok;
    }
    void NodeRenamed(TPrjNode*, std::string_view, std::string_view) override {}
    [[nodiscard]] bool HasGeneratedCpu() const override { return false; }
    void ShowItemCode(TComp&, std::string_view) override {}
    [[nodiscard]] bool IsUserModuleName(std::string_view) const override { return false; }
    [[nodiscard]] bool EventFromSharedBeansEnabled() const override { return true; }
    [[nodiscard]] bool AutoConnectBean() const override { return false; }
    [[nodiscard]] std::string TemplateBeanType(const TLines&) const override { return {}; }
    [[nodiscard]] std::optional<TCatalogueTemplate>
    FindCatalogueTemplate(std::string_view) const override {
        return std::nullopt;
    }
    [[nodiscard]] std::optional<TCatalogueBean> FindCatalogueBean(std::string_view) const override {
        return std::nullopt;
    }
    [[nodiscard]] bool OneInstanceHeld(std::string_view) const override { return false; }
    [[nodiscard]] std::vector<TComp*> ProjectBeans() const override { return {}; }
    [[nodiscard]] std::vector<std::string> ListBeansForInterface(std::string_view,
                                                                 const std::vector<std::string>&,
                                                                 const TComp*) const override {
        return {};
    }
    [[nodiscard]] std::unique_ptr<TComp> AddBeanFromTemplateLines(const TLines&,
                                                                  std::string_view) override;
    [[nodiscard]] std::unique_ptr<TComp> CreateInheritedBean(std::string_view, TInspItem&) override;
    TComp* AddSharedBean(std::string_view, std::string_view, bool) override { return nullptr; }
    void EnableDisableBean(TComp&, bool) override {}
    void RequestNodeRefresh(TComp&) override {}
    void AssignPeripheralsToBean(TComp&) override {}
    void RegisterLinkItem(TInspItem&) override {}
    void UnregisterLinkItem(TInspItem&) override {}
    bool ChooseSharedBean(TInspItem&, bool) override { return false; }
    void ClearTimingErrors() override {}
    bool ChooseTimingSpeedMode() override { return false; }
    void UpdateBeanErrorStates(TComp*, bool, bool) override {}
    void UpdateGlobalSymbols(bool) override {}
    void TargetCompilerChanged() override {}
    void SyncEventModules() override {}
    void requestCheck() override {}
    void RemoveDependencies(const TComp&, bool) override {}
    [[nodiscard]] TComp* FindOperatingSystemBean() const override { return nullptr; }
    [[nodiscard]] TComp* OneInstanceBean(std::string_view) const override { return nullptr; }
    [[nodiscard]] int CountEnabledBeansOfType(std::string_view) const override { return 0; }
    [[nodiscard]] std::vector<TComp*> GetDependentBeans(const TComp&) const override { return {}; }
    [[nodiscard]] bool Evaluating() const override { return false; }
    [[nodiscard]] bool Loading() const override { return false; }
    void ProcessChangedItems() override {}
    void BeginUpdate() override {}
    void EndUpdate() override {}
};

// The project services registered at start-up; the null one until then. Tests replace it.
[[nodiscard]] IBeanProject& BeanProject();
void SetBeanProject(IBeanProject* project);
// A project is registered (BeanProject is not the null stand-in).
[[nodiscard]] bool HasBeanProject();

} // namespace ds
