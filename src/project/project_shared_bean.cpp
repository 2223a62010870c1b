// The project's side of shared beans: which beans serve an interface, the link items' interfaces
// withdrawn from and applied to the beans they link, and choosing a shared bean for a link item
// (gathering the beans and types that can serve it, running the chooser, applying the choice).

#include "project/project.h"

#include "project/bean.h"
#include "project/i_item_bean.h"
#include "project/i_project_environment.h"
#include "project/inhr_item.h"
#include "project/shared_bean_chooser.h"

#include "items/i_catalogue_services.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/message_box.h"
#include "project/comp.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

// The item's template list: installed types (a CPU-family variant by its name up to the first
// "_", once) and templates.
std::vector<TSharedTemplateEntry> TemplateEntries(const std::vector<std::string>& names) {
    std::vector<TSharedTemplateEntry> entries;
    const ICatalogueServices& catalogue = CatalogueServices();
    for (const std::string& name : names) {
        TSharedTemplateEntry entry{name, !catalogue.IsInstalledBean(name, false)};
        if (!entry.isTemplate && catalogue.IsFamilyVariant(name)) {
            entry.name = name.substr(0, name.find('_'));
        }
        const bool listed = std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
            return SameText(e.name, entry.name);
        });
        if (!listed) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

bool NameListed(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& listed) { return SameText(listed, name); });
}

// The interface's own template of the name, in its folder below "Beans\".
bool LocalTemplateExists(std::string_view folder, std::string_view name) {
    return DataFiles().DataFileExistsInRoots("Beans\\" + std::string(folder) + std::string(name) +
                                             ".dev");
}

// A bean serves the interface when it was made from one of the interface's templates, or when it
// is of one of its types that the interface has no local template for (saved bean templates are
// no types).
bool ServesInterface(const TComp& bean, std::string_view folder,
                     const std::vector<std::string>& names) {
    const IItemBean* services = ItemBeanOf(&bean);
    const std::string templateName = services != nullptr ? services->TemplateName() : "";
    if (!templateName.empty()) {
        // A local template's name carries the interface's folder.
        if (StartsText(folder, templateName) &&
            NameListed(names, std::string_view(templateName).substr(folder.size()))) {
            return true;
        }
        if (!LocalTemplateExists(folder, templateName) && NameListed(names, templateName)) {
            return true;
        }
    }
    for (const std::string& type : {bean.GetTypeName(), bean.GetBaseTypeName()}) {
        if (NameListed(names, type) && !LocalTemplateExists(folder, type) &&
            ProjectEnvironment().FindCompType(bean.GetTypeName()) != CompClassBeanTemplate) {
            return true;
        }
    }
    return false;
}

void LinkTo(TInhrLinkItem& item, std::string_view name) {
    item.setText(name);
    if (TComp* linked = item.findLinkedBean()) {
        linked->ItemChanged();
    }
}

} // namespace

bool TProject::ChooseSharedBean(TInspItem& inspItem, bool chooseFurther) {
    auto* item = dynamic_cast<TInhrLinkItem*>(&inspItem);
    TBean* const owner = TBean::GetItemBean(&inspItem);
    if (item == nullptr || owner == nullptr) {
        return false;
    }
    const std::string label = SharedBeanLabel(owner->TemplateName(), owner->GetBaseTypeName());
    std::vector<TSharedCandidate> existing;
    for (const std::string& name : item->getItems().values) {
        const auto* bean = dynamic_cast<const TBean*>(FindNodeByName(name, NodeListMask(4), 0));
        existing.push_back({name, bean != nullptr ? bean->TemplateName() : std::string()});
    }
    const std::vector<TSharedTemplateEntry> templates =
        TemplateEntries(item->getTemplates().value_or(std::vector<std::string>{}));
    if (templates.empty() && existing.size() == 1) {
        LinkTo(*item, existing.front().name);
        return false;
    }
    if (existing.empty() && templates.empty()) {
        (void)ShowMessageBox(ERROR, NoSharedBeanMessage(label, item->itemName()));
        return false;
    }
    const TSharedBeanChoices choices = BuildSharedBeanChoices(existing, templates);
    const std::optional<int> chosen = SharedBeanChooserDialog().Choose(
        SharedBeanHeader(label, item->itemName(), !existing.empty()), choices);
    if (!chosen.has_value()) {
        return false;
    }
    bool result = false;
    const TSharedChoice choice =
        ReadSharedChoiceLine(choices.lines.at(static_cast<std::size_t>(*chosen)));
    if (choice.kind == TSharedChoiceKind::UseExisting) {
        if (item->getText() != choice.name) {
            LinkTo(*item, choice.name);
            result = true;
        }
    } else {
        try {
            TComp* const created = item->createBean(choice.name, false);
            if (auto* bean = dynamic_cast<TBean*>(created); bean != nullptr && chooseFurther) {
                bean->ChooseMissingSharedBeans();
            }
            result = true;
        } catch (const std::exception& error) {
            (void)ShowMessageBox(INTERNAL_ERROR,
                                 std::string("Error during creating bean: ") + error.what());
        }
    }
    owner->ItemChanged(item, nullptr);
    return result;
}

std::vector<std::string> TProject::ListBeansForInterface(std::string_view folder,
                                                         const std::vector<std::string>& names,
                                                         const TComp* owner) const {
    std::vector<std::string> beans;
    for (const auto& node : NodeList(4)) {
        const auto* bean = dynamic_cast<const TComp*>(node.get());
        if (bean == nullptr || bean == owner || !bean->GetEnabled()) {
            continue;
        }
        if (ServesInterface(*bean, folder, names)) {
            beans.push_back(bean->GetDeviceName());
        }
    }
    return beans;
}

namespace {

// The link items of beans other than comp, with their owners; a copy, as applying an interface
// may register or drop items.
std::vector<std::pair<TInhrLinkItem*, TComp*>> OtherLinkItems(const std::vector<TInspItem*>& items,
                                                              const TComp* comp) {
    std::vector<std::pair<TInhrLinkItem*, TComp*>> found;
    for (TInspItem* item : items) {
        auto* link = dynamic_cast<TInhrLinkItem*>(item);
        TComp* owner = link != nullptr ? BeanOfItem(*link) : nullptr;
        if (owner != nullptr && owner != comp) {
            found.emplace_back(link, owner);
        }
    }
    return found;
}

} // namespace

void TProject::RemoveSharedInterfaceLinks(TComp& comp) {
    for (const auto& [link, owner] : OtherLinkItems(m_linkItems, &comp)) {
        if (link->findLinkedBean() == &comp) {
            link->removeInterfaceFromSharedBean(&comp, owner);
        }
    }
}

void TProject::ApplySharedBeanInterfaces(TComp* comp) {
    for (const auto& [link, owner] : OtherLinkItems(m_linkItems, comp)) {
        const TComp* linked = link->findLinkedBean();
        if (linked != nullptr && (comp == nullptr || linked == comp)) {
            link->applyInterfaceToSharedBean();
        }
    }
}

} // namespace ds
