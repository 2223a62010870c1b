// The registered services of the item units.

#include "items/i_item_owner.h"

namespace ds {

IItemOwner::~IItemOwner() = default;

namespace {

IItemOwner*& OwnerSlot() {
    static IItemOwner* owner = nullptr;
    return owner;
}

} // namespace

IItemOwner& ItemOwner() {
    static TNullItemOwner standIn;
    IItemOwner* const owner = OwnerSlot();
    return owner != nullptr ? *owner : standIn;
}

void SetItemOwner(IItemOwner* owner) {
    OwnerSlot() = owner;
}

} // namespace ds
