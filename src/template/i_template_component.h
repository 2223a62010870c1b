#pragma once
// How the template language sees the component whose template runs (a bean or the CPU bean), its
// inheritance and link items and the beans they refer to. Beans and items implement these; the
// macro processor never includes their headers.

#include <optional>
#include <string>
#include <string_view>

namespace ds {

class TListTable;
class TSymbolList;

// A bean that an inheritance or link item refers to: its own symbols and lists.
class ITemplateBean {
public:
    virtual ~ITemplateBean();
    // The bean's own symbol list and list-of-lists; nullptr when it has none.
    [[nodiscard]] virtual const TSymbolList* OwnSymbols() const = 0;
    [[nodiscard]] virtual const TListTable* OwnLists() const = 0;
    // When the bean has an event item of that name: the event's handler name used for the given
    // (descendant) component; nullopt otherwise.
    [[nodiscard]] virtual std::optional<std::string>
    EventHandlerName(std::string_view eventName,
                     const class ITemplateComponent& forComponent) const = 0;
};

// An item of the component as the template language asks about it.
class ITemplateItem {
public:
    virtual ~ITemplateItem();
    [[nodiscard]] virtual std::string ItemName() const = 0;
    // An inheritance item or a link item.
    [[nodiscard]] virtual bool IsInheritedOrLink() const = 0;
    [[nodiscard]] virtual bool IsEnabled() const = 0;
    // The bean an inheritance or link item refers to; nullptr when none is assigned.
    [[nodiscard]] virtual ITemplateBean* SourceBean() const = 0;
    // A group item without a value of its own whose children hold an item of the symbol.
    [[nodiscard]] virtual bool IsValuelessGroupHolding(std::string_view symbol) const = 0;
};

// The component (bean or CPU bean) of a run.
class ITemplateComponent {
public:
    virtual ~ITemplateComponent();
    // The item of that symbol, groups searched; nullptr when absent.
    [[nodiscard]] virtual ITemplateItem* FindItemBySymbol(std::string_view symbol) const = 0;
    // A generation message of the component (Errors window entry under it, or kept in it).
    virtual void ReportGenerationError(int kind, std::string_view text) = 0;
    // A message recorded in the component's error state and listed under it.
    virtual void ReportMessage(int kind, std::string_view text) = 0;
    // A library called from a template may show the component's items: ReleaseRedraw lets a
    // held-back item list redraw (true when it was held back), HoldRedraw holds it back again.
    virtual bool ReleaseRedraw() { return false; }
    virtual void HoldRedraw() {}
};

} // namespace ds
