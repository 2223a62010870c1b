#pragma once
// What method, event and inheritance items ask of the bean that owns their list: its property,
// method and event lists, its symbol and check state, its inherited interfaces and its change
// scripts. The bean implements it; items reach it from their list's component.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TInspItem;
class TInspList;

class IItemBean {
public:
    virtual ~IItemBean();

    // The bean's own item lists; nullptr when it has none of the kind.
    [[nodiscard]] virtual TInspList* PropertyList() const = 0;
    [[nodiscard]] virtual TInspList* MethodList() const = 0;
    [[nodiscard]] virtual TInspList* EventList() const = 0;
    // The bean's symbols are out of date and are made again before the next template run.
    virtual void InvalidateSymbols() = 0;
    // Makes the bean's symbols current (its lists, linked and inherited beans).
    virtual void DefineSymbols() = 0;
    // Re-applies the requirements of the interfaces the bean inherits.
    virtual void CheckInheritedInterface() = 0;
    // The bean uses other through a link item (directly or further down).
    [[nodiscard]] virtual bool DependsOn(const TComp& other) const = 0;
    // Every component DependsOn answers true for, in no particular order: the generation order
    // asks DependsOn of these alone rather than of every pair of beans.
    [[nodiscard]] virtual std::vector<const TComp*> DependencyTargets() const = 0;
    // Finds again the ancestor items of inherited methods and events.
    virtual void RefreshInheritedLinks() = 0;

    // The one guarded re-check of a changed bean (its rules alone are TComp::CheckRules).
    virtual void Check() = 0;
    [[nodiscard]] virtual bool Checking() const = 0;
    virtual void SetChecking(bool on) = 0;
    [[nodiscard]] virtual bool NeedsCheck() const = 0;
    virtual void SetNeedsCheck(bool on) = 0;
    // Rebuilds the bean's lists of inheritance and link items.
    virtual void CollectLinkItems() = 0;
    // The bean's automatic settings (peripherals, pins); the larger change level.
    virtual int ApplySettings(int a, int b, int c, int d) = 0;
    // Asks for (or adds) the shared beans the bean's link items still miss.
    virtual void ChooseMissingSharedBeans() = 0;
    // Runs one section of the bean's change script.
    virtual void RunChangeScriptFile(std::string_view section) = 0;
    // Runs the owner bean's change script for a changed item.
    virtual void RunChangeScriptForItem(TInspItem& item) = 0;
    // Gives the bean the component number stored with the inheritance item's state.
    virtual void SetComponentNumber(std::uint32_t number) = 0;
    // The template the bean was made from; empty for a bean made from its type.
    [[nodiscard]] virtual std::string TemplateName() const = 0;
};

// The bean that owns the item's root list, nullptr for an item outside a bean.
[[nodiscard]] TComp* BeanOfItem(const TInspItem& item);
// The bean's services, nullptr for nullptr or a component that offers none.
[[nodiscard]] IItemBean* ItemBeanOf(const TComp* bean);

} // namespace ds
