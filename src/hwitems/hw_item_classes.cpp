#include "hwitems/hw_item_classes.h"

#include "hwitems/edge_pin_item.h"
#include "hwitems/pin_num_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prph_ctrl.h"
#include "hwitems/prph_item.h"
#include "hwitems/prsc_item.h"
#include "hwitems/sign_name.h"

#include "items/item_class_registry.h"

namespace ds {

void RegisterHwItemClasses() {
    RegisterItemClass("TPrphItem", MakeItemOfClass<TPrphItem>);
    RegisterItemClass("TPortItem", MakeItemOfClass<TPortItem>);
    RegisterItemClass("TEdgePinItem", MakeItemOfClass<TEdgePinItem>);
    RegisterItemClass("TPinNumItem", MakeItemOfClass<TPinNumItem>);
    RegisterItemClass("TADrsItem", MakeItemOfClass<TADrsItem>);
    RegisterItemClass("TDrctItem", MakeItemOfClass<TDrctItem>);
    RegisterItemClass("TPullItem", MakeItemOfClass<TPullItem>);
    RegisterItemClass("T_ODEItem", MakeItemOfClass<T_ODEItem>);
    RegisterItemClass("TEdgeItem", MakeItemOfClass<TEdgeItem>);
    RegisterItemClass("TStopBitsItem", MakeItemOfClass<TStopBitsItem>);
    RegisterItemClass("TWordWdthItem", MakeItemOfClass<TWordWdthItem>);
    RegisterItemClass("TPariItem", MakeItemOfClass<TPariItem>);
    RegisterItemClass("TSignName", MakeItemOfClass<TSignName>);
    RegisterItemClass("TPrscItem", MakeItemOfClass<TPrscItem>);
}

} // namespace ds
