#include "shell/palette_click.h"

#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "project/bean.h"
#include "project/i_project_environment.h"
#include "project/project.h"

namespace ds {

std::string PaletteBeanName(std::string_view caption) {
    std::string name;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            // "&&" stands for one ampersand of the name.
            if (i + 1 < caption.size() && caption[i + 1] == '&') {
                name += '&';
                ++i;
            }
            continue;
        }
        name += caption[i];
    }
    return name;
}

namespace {

bool Frozen(const TProject& project) {
    if (!project.Status().Frozen) {
        return false;
    }
    (void)ShowMessageBox(ERROR, FrozenProjectMessage);
    return true;
}

std::vector<TTemplateMenuItem> TemplatesMenu(const std::string& bean) {
    const TTemplateListing listing = ProjectEnvironment().ListTemplates(bean, "", "*", false);
    if (listing.matching.empty() && listing.others.empty()) {
        return {};
    }
    const auto templates = [](const std::vector<TTemplateListEntry>& entries) {
        std::vector<TBeanTemplate> list;
        for (const TTemplateListEntry& entry : entries) {
            list.push_back({entry.name, entry.description});
        }
        return list;
    };
    std::vector<TTemplateMenuItem> menu{{"Default", bean}};
    for (TTemplateMenuItem& item :
         TemplateMenuItems(templates(listing.others), templates(listing.matching))) {
        menu.push_back(std::move(item));
    }
    return menu;
}

} // namespace

TPaletteClick ComponentBtnClick(TProject* project, std::string_view caption, bool busy,
                                bool selectTemplate) {
    TPaletteClick click;
    if (project == nullptr || busy) {
        return click;
    }
    if (Frozen(*project)) {
        click.result = TPaletteClick::TResult::Frozen;
        return click;
    }
    const std::string bean = PaletteBeanName(caption);
    if (selectTemplate) {
        click.menu = TemplatesMenu(bean);
        if (!click.menu.empty()) {
            click.result = TPaletteClick::TResult::TemplateMenu;
            return click;
        }
    }
    click.bean = project->AddBean(bean, "", project->AutoConnectBean(), true, true);
    if (click.bean == nullptr) {
        click.result = TPaletteClick::TResult::NotAdded;
        return click;
    }
    click.result = TPaletteClick::TResult::Added;
    if (!click.bean->IsCpuBean()) {
        if (auto* full = dynamic_cast<TBean*>(click.bean)) {
            full->ChooseMissingSharedBeans();
        }
    }
    return click;
}

TComp* TemplateMnuClick(TProject* project, std::string_view hint, bool busy) {
    if (project == nullptr || busy || hint.empty() || Frozen(*project)) {
        return nullptr;
    }
    return project->AddBean(hint, "", false, true, true);
}

} // namespace ds
