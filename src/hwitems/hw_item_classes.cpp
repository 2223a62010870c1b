#include "hwitems/hw_item_classes.h"

#include "hwitems/port_item.h"
#include "hwitems/prph_item.h"
#include "hwitems/sign_name.h"

#include "items/item_class_registry.h"

namespace ds {

void RegisterHwItemClasses() {
    RegisterItemClass("TPrphItem", MakeItemOfClass<TPrphItem>);
    RegisterItemClass("TPortItem", MakeItemOfClass<TPortItem>);
    RegisterItemClass("TSignName", MakeItemOfClass<TSignName>);
}

} // namespace ds
