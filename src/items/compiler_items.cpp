/*
 * Builds the property item list of one compiler from the lines of its description file. One cursor
 * runs through the lines, from the heading past the options to the items and then their links, so
 * the steps depend on their order. Value types are loaded ahead of the items, and the compiler
 * support item is switched on last, on the filled list.
 */
#include "items/compiler_items.h"

#include "foundation/input_error.h"
#include "items/bool_date_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/type_spec.h"

namespace ds {

std::unique_ptr<TInspList> LoadCompilerDescription(const TCompilerDescriptions& descriptions,
                                                   std::string_view compilerName,
                                                   std::string_view fileName, const TLines& lines,
                                                   TKS_Sts* status) {
    const TCompilerDesc* const desc = descriptions.FindByName(compilerName);
    if (desc == nullptr) {
        return nullptr;
    }
    int cursor = 0;
    const std::string first = NextSectionName(lines, cursor);
    // The comparison is exact: for the name X the first section must read X or Compiler=X, and a
    // difference in case fails.
    if (first != compilerName && first != "Compiler=" + std::string(compilerName)) {
        ThrowInputError(fileName, cursor, "Error in compiler description Format");
    }
    // The items follow the options; each section is searched forward from the previous one.
    for (const std::string_view section : {"Options", "CompilerDescription", "Properties"}) {
        (void)FindSectionUntil(lines, cursor, section, 128, {});
    }
    // The items' value types come from the description's own type files.
    if (status != nullptr && !desc->TypesFiles.empty()) {
        std::string list;
        for (const std::string& file : desc->TypesFiles) {
            list += (list.empty() ? "" : ",") + file;
        }
        LoadTypeFiles(list, "Config\\Compiler\\", "#Cmplr", *status);
    }
    auto items = std::make_unique<TInspList>(status);
    items->LoadItems(lines, cursor, fileName);
    // Links are optional; without that section the list is returned with its items alone.
    if (FindSectionUntil(lines, cursor, "Links", 128, {})) {
        items->LoadLinks(lines, cursor);
    }
    ShowCompilerSupportItem(*items);
    return items;
}

void ShowCompilerSupportItem(TInspList& items) {
    auto* const item = dynamic_cast<TBoolItem*>(items.FindBySymbol("C_KSCompilerSupport"));
    // The cast also gives null for an item of another class, which is then left as it was.
    if (item == nullptr) {
        return;
    }
    item->setVisible(true);
    item->setValue(true);
    if (item->enableItem() != nullptr && item->enableItem()->symbol() == "_KS_False") {
        item->setEnableItem(nullptr);
    }
}

} // namespace ds
