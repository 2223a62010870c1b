// The template choices a bean type offers: the saved templates of the catalogue and the local
// templates that lie beside the interfaces the bean's items use.

#include "project/project_std.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/i_item_bean.h"
#include "project/i_project_environment.h"
#include "project/inhr_item.h"
#include "project/interface_registry.h"

#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"

#include "foundation/data_files.h"

#include <string>
#include <vector>

namespace ds {

namespace {

// Templates by this author are the product's own and come first.
constexpr std::string_view ProductAuthorMask = "Dadarev Studio";

std::string EntryText(const TTemplateListEntry& entry) {
    return entry.description.empty() ? entry.name : entry.name + " - " + entry.description;
}

// The file part of an interface name ("Basic" of "TIMER\Basic").
std::string InterfaceFileName(std::string_view name) {
    const std::size_t slash = name.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

// The local templates of the interfaces of the bean's items, then of the beans it inherits (an
// inherited bean is owned by its item, so the walk ends).
void AddLocalTemplates(const TComp& bean, std::vector<std::string>& list) {
    const auto* itemBean = dynamic_cast<const IItemBean*>(&bean);
    TInspList* properties = itemBean != nullptr ? itemBean->PropertyList() : nullptr;
    if (properties == nullptr) {
        return;
    }
    std::vector<TInspItem*> items;
    properties->CollectItems(items, true);
    for (TInspItem* item : items) {
        if (dynamic_cast<const TInhrSpec*>(item->typeSpec()) == nullptr) {
            continue;
        }
        const std::string name = item->typeSpecName();
        const std::string folder = InterfaceFolder(name);
        if (!folder.empty()) {
            const auto implementors = GetInterfaceImplementors(name, false);
            for (const std::string& implementor :
                 implementors.value_or(std::vector<std::string>())) {
                if (!DataFiles().DataFileExistsInRoots("Beans\\" + folder + implementor + ".dev")) {
                    continue;
                }
                list.push_back(folder + implementor + " - local template for the interface \"" +
                               InterfaceFileName(name) + "\" of the bean \"" + bean.GetName() +
                               ":" + bean.GetTypeName() + "\"");
            }
        }
        if (const auto* inherited = dynamic_cast<const TInhrItem*>(item);
            inherited != nullptr && inherited->inheritedBean() != nullptr) {
            AddLocalTemplates(*inherited->inheritedBean(), list);
        }
    }
}

} // namespace

std::vector<std::string> TProjectStd::GetBeanTemplateList(const TComp* bean,
                                                          std::string_view typeName,
                                                          bool cpuTemplates,
                                                          bool withLocalTemplates) const {
    const TTemplateListing listing =
        ProjectEnvironment().ListTemplates(typeName, ProductAuthorMask, "*", cpuTemplates);
    std::vector<std::string> list;
    for (const auto* part : {&listing.matching, &listing.others}) {
        for (const TTemplateListEntry& entry : *part) {
            list.push_back(EntryText(entry));
        }
    }
    if (withLocalTemplates && bean != nullptr) {
        AddLocalTemplates(*bean, list);
    }
    return list;
}

bool TProjectStd::AddBitmapResource(std::string_view imageList, std::string_view resourceName) {
    return Shell().AddBitmapResource(imageList, resourceName);
}

} // namespace ds
