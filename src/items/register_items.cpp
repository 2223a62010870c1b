#include "items/item_class_registry.h"

#include "items/bool_date_items.h"
#include "items/enum_grup_item.h"
#include "items/glbl_item.h"
#include "items/grup_items.h"
#include "items/hist_item.h"
#include "items/hw_item_stand_ins.h"
#include "items/list_items.h"
#include "items/numeric_items.h"
#include "items/strg_items.h"
#include "items/xtrn_edit_items.h"

namespace ds {

void RegisterItemClasses() {
    RegisterNumericItemClasses();
    RegisterStringItemClasses();
    RegisterBoolDateItemClasses();
    RegisterHistoryItemClasses();
    RegisterGroupItemClasses();
    RegisterEnumGroupItemClasses();
    RegisterListItemClasses();
    RegisterExternalEditItemClasses();
    RegisterItemClass("TGlblItem", MakeItemOfClass<TGlblItem>);
    // Stand-ins for the hardware item classes, so the lower layers' tests can read bean
    // descriptions that name them; at start-up the hardware item unit registers the real
    // classes after these, which replace them by name.
    RegisterHwItemStandIns();
}

} // namespace ds
