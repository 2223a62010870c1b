#include "hwitems/hw_item_classes.h"

#include "hwitems/a_d_item.h"
#include "hwitems/addr_item.h"
#include "hwitems/cfpi_item.h"
#include "hwitems/cntr_item.h"
#include "hwitems/edge_pin_item.h"
#include "hwitems/intr_item.h"
#include "hwitems/pin_num_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prio_item.h"
#include "hwitems/prph_ctrl.h"
#include "hwitems/prsc_item.h"
#include "hwitems/seri_item.h"
#include "hwitems/shrd_item.h"
#include "hwitems/sign_name.h"
#include "hwitems/small_prph_items.h"
#include "hwitems/tmng_item.h"
#include "hwitems/wdog_item.h"

#include "items/item_class_registry.h"

#include <array>

namespace ds {

namespace {

struct THwItemClass {
    std::string_view Name;
    // nullptr: the class is not built yet, and the stand-in the item classes registered under
    // the name stays in force.
    TItemFactory Factory;
};

// Every class a definition may name, in the order they are registered. The base classes
// (TPrphCtrl, TPrphItem, TSeriItem) are left out on purpose: a definition naming one of them is
// refused by the loader.
constexpr std::array<THwItemClass, 35> HwItemClasses = {{
    {"TADrsItem", MakeItemOfClass<TADrsItem>},
    {"TPullItem", MakeItemOfClass<TPullItem>},
    {"T_ODEItem", MakeItemOfClass<T_ODEItem>},
    {"TDrctItem", MakeItemOfClass<TDrctItem>},
    {"TEdgeItem", MakeItemOfClass<TEdgeItem>},
    {"TWordWdthItem", MakeItemOfClass<TWordWdthItem>},
    {"TStopBitsItem", MakeItemOfClass<TStopBitsItem>},
    {"TPariItem", MakeItemOfClass<TPariItem>},
    {"TPrioItem", MakeItemOfClass<TPrioItem>},
    {"TPrscItem", MakeItemOfClass<TPrscItem>},
    {"TTmngItem", MakeItemOfClass<TTmngItem>},
    {"TPortItem", MakeItemOfClass<TPortItem>},
    {"TEdgePinItem", MakeItemOfClass<TEdgePinItem>},
    {"TPinNumItem", MakeItemOfClass<TPinNumItem>},
    {"TIntrItem", MakeItemOfClass<TIntrItem>},
    {"TIntrSrcPrphItem", MakeItemOfClass<TIntrSrcPrphItem>},
    {"TCntrItem", MakeItemOfClass<TCntrItem>},
    {"TCfpiItem", MakeItemOfClass<TCfpiItem>},
    {"TOverFlowTestItem", MakeItemOfClass<TOverFlowTestItem>},
    {"TCaptItem", MakeItemOfClass<TCaptItem>},
    {"TASerItem", MakeItemOfClass<TASerItem>},
    {"TSSerItem", MakeItemOfClass<TSSerItem>},
    {"THandShakItem", MakeItemOfClass<THandShakItem>},
    {"TWdogItem", MakeItemOfClass<TWdogItem>},
    {"TWdogActnItem", MakeItemOfClass<TWdogActnItem>},
    {"TA_D_Item", MakeItemOfClass<TA_D_Item>},
    {"TAnlgCompItem", MakeItemOfClass<TAnlgCompItem>},
    {"TPrscPrphItem", MakeItemOfClass<TPrscPrphItem>},
    {"TTimeUniversalItem", MakeItemOfClass<TTimeUniversalItem>},
    {"TCAN_Item", MakeItemOfClass<TCAN_Item>},
    {"TDummyItem", MakeItemOfClass<TDummyItem>},
    {"TShrdItem", MakeItemOfClass<TShrdItem>},
    {"TPtrnGnrtItem", MakeItemOfClass<TPtrnGnrtItem>},
    {"TAddrItem", MakeItemOfClass<TAddrItem>},
    {"TSignName", MakeItemOfClass<TSignName>},
}};

constexpr std::array<std::string_view, HwItemClasses.size()> ClassNameTable() {
    std::array<std::string_view, HwItemClasses.size()> names{};
    for (std::size_t i = 0; i < HwItemClasses.size(); ++i) {
        names[i] = HwItemClasses[i].Name;
    }
    return names;
}

constexpr std::array<std::string_view, HwItemClasses.size()> ClassNames = ClassNameTable();

} // namespace

std::span<const std::string_view> HwItemClassNames() {
    return ClassNames;
}

void RegisterHwItemClasses() {
    for (const THwItemClass& each : HwItemClasses) {
        if (each.Factory != nullptr) {
            RegisterItemClass(each.Name, each.Factory);
        }
    }
    // Not one of the hardware item classes: the event priority of the bean item classes, whose
    // stand-in this replaces once the CPU can answer for it.
    RegisterItemClass("TPriorItem", MakeItemOfClass<TPriorItem>);
}

} // namespace ds
