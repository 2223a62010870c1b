// The project's side of choosing a shared bean for a link item: gathering the beans and types
// that can serve the item, running the chooser and applying what the user picked.

#include "project/project.h"

#include "project/bean.h"
#include "project/inhr_item.h"
#include "project/shared_bean_chooser.h"

#include "items/i_catalogue_services.h"

#include "foundation/ascii.h"
#include "foundation/message_box.h"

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

void LinkTo(TInhrLinkItem& item, std::string_view name) {
    item.setText(name);
    if (TComp* linked = item.findLinkedBean()) {
        linked->ItemChanged();
    }
}

} // namespace

bool TProject::ChooseSharedBean(TInspItem& inspItem) {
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
            if (auto* bean = dynamic_cast<TBean*>(created)) {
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

} // namespace ds
