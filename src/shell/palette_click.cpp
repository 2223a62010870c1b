/*
 * Forwards palette actions to the project model: template lists are read through the project
 * environment, a new bean is made by the project, and the bean itself then asks for missing shared
 * beans.
 */
#include "shell/palette_click.h"

#include "project/bean.h"
#include "project/i_project_environment.h"
#include "project/project.h"

namespace ds {

void ListPaletteTemplates(std::string_view bean, std::vector<TBeanTemplate>& others,
                          std::vector<TBeanTemplate>& matching) {
    const TTemplateListing listing = ProjectEnvironment().ListTemplates(bean, "", "*", false);
    // Entries are appended, so whatever the caller's lists already hold stays in front.
    const auto add = [](const std::vector<TTemplateListEntry>& entries,
                        std::vector<TBeanTemplate>& list) {
        for (const TTemplateListEntry& entry : entries) {
            list.push_back({entry.name, entry.description});
        }
    };
    add(listing.others, others);
    add(listing.matching, matching);
}

TComp* AddPaletteBean(TProject& project, std::string_view name, bool autoConnect) {
    return project.AddBean(name, "", autoConnect, true, true);
}

void ChooseMissingSharedBeansOf(TComp& bean) {
    if (bean.IsCpuBean()) {
        return;
    }
    // A component that is not a TBean is silently left as it is.
    if (auto* full = dynamic_cast<TBean*>(&bean)) {
        full->ChooseMissingSharedBeans();
    }
}

} // namespace ds
