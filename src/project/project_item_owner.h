#pragma once
// The project's answers to the questions group and list items ask of the bean or project that
// owns their list: the bean rebuilds its lists of linked items, creation and loading are told
// from the status record, and a group's settings table opens in the bean settings table window.

#include "items/i_item_owner.h"

namespace ds {

// Registered at start-up for the program's life; holds no state of its own.
class TProjectItemOwner final : public IItemOwner {
public:
    ~TProjectItemOwner() override;

    // Nothing for a list that belongs to no bean.
    void CollectLinkItems(TInspList& rootList) override;
    // A bean description is being read into the record.
    [[nodiscard]] bool IsBeanBeingCreated(const TKS_Sts* status) const override;
    [[nodiscard]] bool IsProjectLoading(const TKS_Sts* status) const override;
    // False for a group outside a bean of a project.
    bool ShowBeansTable(const TLines& table, TInspItem& group) override;
};

} // namespace ds
