/*
 * Registers the item classes under their class names together with a factory for each, after
 * running RegisterHisItemClasses, so one call covers both groups and items can be created from a
 * class name.
 */
#include "project/cpu_items.h"

#include "project/his_items.h"

#include "items/item_class_registry.h"

namespace ds {

void RegisterCpuItemClasses() {
    RegisterHisItemClasses();
    RegisterItemClass("TIntgEnumItem", MakeItemOfClass<TIntgEnumItem>);
    RegisterItemClass("TAllIntgBases", MakeItemOfClass<TAllIntgBases>);
    RegisterItemClass("TCpuVariantItem", MakeItemOfClass<TCpuVariantItem>);
    RegisterItemClass("TCpuSpeedModeItem", MakeItemOfClass<TCpuSpeedModeItem>);
    RegisterItemClass("TCpuFreqItem", MakeItemOfClass<TCpuFreqItem>);
    RegisterItemClass("TProjNodeItem", MakeItemOfClass<TProjNodeItem>);
}

} // namespace ds
