#pragma once
// An item owner stand-in that counts the rebuilds of linked items and the bean table requests
// and answers the loading questions as the test sets them. Installed for its own life.

#include "items/i_item_owner.h"

#include <string>
#include <vector>

namespace ds::test {

class TRecordingItemOwner final : public IItemOwner {
public:
    TRecordingItemOwner() { SetItemOwner(this); }
    ~TRecordingItemOwner() override { SetItemOwner(nullptr); }
    TRecordingItemOwner(const TRecordingItemOwner&) = delete;
    TRecordingItemOwner& operator=(const TRecordingItemOwner&) = delete;

    int linkRebuilds = 0;
    bool beanBeingCreated = false;
    bool projectLoading = false;
    std::vector<TLines> tablesShown;

    void CollectLinkItems(TInspList&) override { ++linkRebuilds; }
    [[nodiscard]] bool IsBeanBeingCreated(const TKS_Sts*) const override {
        return beanBeingCreated;
    }
    [[nodiscard]] bool IsProjectLoading(const TKS_Sts*) const override { return projectLoading; }
    bool ShowBeansTable(const TLines& table, TInspItem&) override {
        tablesShown.push_back(table);
        return true;
    }
};

} // namespace ds::test
