#pragma once
// What group and list items ask of the bean or project that owns their list: rebuilding the
// bean's lists of linked items, whether a bean is being created or the project loaded, and the
// bean settings table of a group. The bean and project implement it; TNullItemOwner serves lists
// outside beans and tests.

#include "foundation/sectioned_text.h"

namespace ds {

class TInspItem;
class TInspList;
struct TKS_Sts;

class IItemOwner {
public:
    virtual ~IItemOwner();

    // The owning bean rebuilds its lists of linked items after elements of a list came or went.
    virtual void CollectLinkItems(TInspList& rootList) = 0;
    // A bean is being created in the record, or the record's project is being loaded; groups then
    // do not expand for their erroneous children.
    [[nodiscard]] virtual bool IsBeanBeingCreated(const TKS_Sts* status) const = 0;
    [[nodiscard]] virtual bool IsProjectLoading(const TKS_Sts* status) const = 0;
    // Shows the bean settings table window with a group's table description for the bean that
    // owns the group; false when no window could be shown.
    virtual bool ShowBeansTable(const TLines& table, TInspItem& group) = 0;
};

class TNullItemOwner final : public IItemOwner {
public:
    void CollectLinkItems(TInspList&) override {}
    [[nodiscard]] bool IsBeanBeingCreated(const TKS_Sts*) const override { return false; }
    [[nodiscard]] bool IsProjectLoading(const TKS_Sts*) const override { return false; }
    bool ShowBeansTable(const TLines&, TInspItem&) override { return false; }
};

// The owner services registered at start-up; the null one until then. Tests replace it.
[[nodiscard]] IItemOwner& ItemOwner();
void SetItemOwner(IItemOwner* owner);

} // namespace ds
