/*
 * Ties the class names of a bean's items to the functions that make such items, and finishes by
 * having the inheritance item classes registered by their own function.
 */
#include "project/bean_lists.h"

#include "project/evnt_item.h"
#include "project/inhr_item.h"
#include "project/mthd_item.h"

#include "items/hw_item_stand_ins.h"
#include "items/item_class_registry.h"

namespace ds {

void RegisterBeanItemClasses() {
    RegisterItemClass("TMthdItem", MakeItemOfClass<TMthdItem>);
    RegisterItemClass("TPriorItem", MakeItemOfClass<TPriorStandIn>);
    RegisterItemClass("TEvntItem", MakeItemOfClass<TEvntItem>);
    RegisterItemClass("TEvntName", MakeItemOfClass<TEvntName>);
    RegisterItemClass("TCompNameItem", MakeItemOfClass<TCompNameItem>);
    RegisterItemClass("TSpeedItem", MakeItemOfClass<TSpeedItem>);
    RegisterItemClass("TCpuCondGrupItem", MakeItemOfClass<TCpuCondGrupItem>);
    RegisterItemClass("TImportPropFromCpu", MakeItemOfClass<TImportPropFromCpu>);
    RegisterItemClass("TInitCodeItem", MakeItemOfClass<TInitCodeItem>);
    RegisterInheritanceItemClasses();
}

} // namespace ds
