/*
 * Answers an item list's questions by casting the root list to a node list and its node to a bean,
 * or by reading the status record, and gives nothing or false when a link of that chain is absent.
 */
#include "project/project_item_owner.h"

#include "project/bean.h"
#include "project/bean_lists.h"
#include "project/i_project_windows.h"
#include "project/project.h"

#include "foundation/ks_sts.h"
#include "items/insp_item.h"
#include "items/insp_list.h"

namespace ds {

TProjectItemOwner::~TProjectItemOwner() = default;

// The bean whose item tree the list roots, or nullptr.
static TBean* BeanOfList(TInspList* root) {
    // A null root stays null through the cast, so a group without a root list simply has no bean.
    auto* list = dynamic_cast<TNodeList*>(root);
    return list != nullptr ? dynamic_cast<TBean*>(list->Node()) : nullptr;
}

void TProjectItemOwner::CollectLinkItems(TInspList& rootList) {
    if (TBean* const bean = BeanOfList(&rootList)) {
        bean->CollectLinkItems();
    }
}

bool TProjectItemOwner::IsBeanBeingCreated(const TKS_Sts* status) const {
    return status != nullptr && status->LoadingDescription;
}

bool TProjectItemOwner::IsProjectLoading(const TKS_Sts* status) const {
    return status != nullptr && status->Project != nullptr && status->Project->Loading();
}

bool TProjectItemOwner::ShowBeansTable(const TLines& table, TInspItem& group) {
    TBean* const bean = BeanOfList(group.getRootList());
    TKS_Sts* const status = group.status();
    if (bean == nullptr || status == nullptr || status->Project == nullptr) {
        return false;
    }
    // The window gets the bean's id together with the project.
    BeansTableWindow().ShowTable(table, bean->GetId(), status->Project);
    return true;
}

} // namespace ds
