#include "hwitems/hw_item_classes.h"

#include "hwitems/a_d_item.h"
#include "hwitems/addr_item.h"
#include "hwitems/cntr_item.h"
#include "hwitems/edge_pin_item.h"
#include "hwitems/intr_item.h"
#include "hwitems/pin_num_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prio_item.h"
#include "hwitems/prph_ctrl.h"
#include "hwitems/prph_item.h"
#include "hwitems/shrd_item.h"
#include "hwitems/sign_name.h"
#include "hwitems/small_prph_items.h"
#include "hwitems/tmng_item.h"
#include "hwitems/wdog_item.h"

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
    RegisterItemClass("TCntrItem", MakeItemOfClass<TCntrItem>);
    RegisterItemClass("TPtrnGnrtItem", MakeItemOfClass<TPtrnGnrtItem>);
    RegisterItemClass("TWdogItem", MakeItemOfClass<TWdogItem>);
    RegisterItemClass("TWdogActnItem", MakeItemOfClass<TWdogActnItem>);
    RegisterItemClass("TA_D_Item", MakeItemOfClass<TA_D_Item>);
    RegisterItemClass("TAnlgCompItem", MakeItemOfClass<TAnlgCompItem>);
    RegisterItemClass("TPrscPrphItem", MakeItemOfClass<TPrscPrphItem>);
    RegisterItemClass("TTimeUniversalItem", MakeItemOfClass<TTimeUniversalItem>);
    RegisterItemClass("TCAN_Item", MakeItemOfClass<TCAN_Item>);
    RegisterItemClass("TDummyItem", MakeItemOfClass<TDummyItem>);
    RegisterItemClass("TShrdItem", MakeItemOfClass<TShrdItem>);
    RegisterItemClass("TAddrItem", MakeItemOfClass<TAddrItem>);
    RegisterItemClass("TPrioItem", MakeItemOfClass<TPrioItem>);
    RegisterItemClass("TIntrItem", MakeItemOfClass<TIntrItem>);
    RegisterItemClass("TIntrSrcPrphItem", MakeItemOfClass<TIntrSrcPrphItem>);
    RegisterItemClass("TTmngItem", MakeItemOfClass<TTmngItem>);
    // Not one of the hardware item classes: the event priority of the bean item classes, whose
    // stand-in this replaces once the CPU can answer for it.
    RegisterItemClass("TPriorItem", MakeItemOfClass<TPriorItem>);
}

} // namespace ds
