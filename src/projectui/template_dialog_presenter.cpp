/*
 * Runs the dialog that names and describes a bean template, and the logic for choosing its icon.
 * Open copies the request into the presenter, the user edits those copies, CanClose checks the
 * name and Confirm writes them back. Customize differs in that it works on the live bean: it first
 * keeps the bean's state, lets the editor change it, then turns the editor's signs into read-only
 * marks. Cancel puts the kept state back and takes the marks off again, so it has to be called
 * when the dialog is abandoned.
 */
#include "projectui/template_dialog_presenter.h"

#include "projectui/obj_insp_win_presenter.h"

#include "environment/catalogue.h"
#include "environment/saved_descr.h"
#include "foundation/ascii.h"
#include "foundation/i_message_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/text_utils.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/i_project_environment.h"
#include "project/inhr_item.h"
#include "project/project.h"

#include <algorithm>
#include <functional>

namespace ds {

IBeanTemplateEditor::~IBeanTemplateEditor() = default;
ITemplateDialogView::~ITemplateDialogView() = default;

namespace {

constexpr TMsgFlags MsgYesNoConfirm = 0x304;
// The sign the template editor gives an item the template fixes.
constexpr std::int16_t TemplateFixedSign = 15;
// Beans inside beans nest through inheritance items; deeper than this is a broken project.
constexpr int MaxMarkedBeanDepth = 32;

// Visits every item of the bean's three lists and of the beans its inheritance items hold.
// With all, the children of inactive groups too.
void ForEachBeanItem(TPrjNode& node, int depth, const std::function<void(TInspItem&)>& visit,
                     bool all = false) {
    auto* bean = dynamic_cast<TBean*>(&node);
    // The outer bean has depth 0. Besides stopping a chain that is too deep, this ends the walk
    // quietly at a node that is not a bean.
    if (bean == nullptr || depth > MaxMarkedBeanDepth) {
        return;
    }
    for (TInspList* list : {bean->PropertyList(), bean->MethodList(), bean->EventList()}) {
        if (list == nullptr) {
            continue;
        }
        // The pointers are gathered before the first visit, so the visitor may change an item's
        // flags or level without disturbing the walk.
        std::vector<TInspItem*> items;
        list->CollectItems(items, all);
        for (TInspItem* item : items) {
            visit(*item);
            if (auto* inhr = dynamic_cast<TInhrItem*>(item); inhr != nullptr) {
                // The inheritance item itself has been visited already; the items of the bean it
                // holds follow directly after it.
                if (TComp* inner = inhr->inheritedBean()) {
                    ForEachBeanItem(*inner, depth + 1, visit, all);
                }
            }
        }
    }
}

// Bean templates are searched before CPU templates, so a name found in both gives the bean
// template. The description stays owned by the catalogue, and null must be expected.
const TSavedCompDescr* TemplateDescr(std::string_view name) {
    const auto& catalogue = Catalogue();
    for (const auto* list : {&catalogue.BeanTemplates, &catalogue.CpuTemplates}) {
        if (!*list) {
            continue;
        }
        const int index = FindCatalogueEntry(**list, name);
        if (index >= 0) {
            return (**list)[static_cast<std::size_t>(index)].Descr.get();
        }
    }
    return nullptr;
}

} // namespace

namespace {

// Null when the current inspector window is of another type. IsAvailable rests on this, and
// through it the visibility of the customize button.
TObjInspWinPresenter* ProgramInspector() {
    return dynamic_cast<TObjInspWinPresenter*>(&InspectorWindow());
}

} // namespace

bool TInspectorTemplateEditor::IsAvailable() const {
    return ProgramInspector() != nullptr;
}

bool TInspectorTemplateEditor::EditTemplate(TPrjNode& bean) {
    TObjInspWinPresenter* inspector = ProgramInspector();
    return inspector != nullptr && inspector->EditTemplate(dynamic_cast<TComp*>(&bean));
}

void TInspectorTemplateEditor::CpuDependence(TPrjNode& node, std::string& cpu,
                                             std::vector<std::string>& peripherals) {
    // Cleared before any test, so each early return means that the template does not depend on a
    // CPU.
    cpu.clear();
    peripherals.clear();
    const TKS_Sts* status = CurrentStatus();
    const TProject* project = status != nullptr ? status->Project : nullptr;
    const TComp* target = project != nullptr ? project->TargetCpuBean() : nullptr;
    const auto* bean = dynamic_cast<const TBean*>(&node);
    // CPU beans and beans that use no peripheral are independent of the target CPU, as is any bean
    // while no target is set.
    if (target == nullptr || bean == nullptr || bean->IsCpuBean() || !bean->HasUsedPeripheral()) {
        return;
    }
    cpu = target->GetTypeName();
    peripherals = bean->GetUsedPeripherals();
}

// Turns the sign left by the editor into read-only flags. The sign is then reset to -1, so a
// second pass after another edit handles only items signed since.
void ApplyTemplateMarks(TPrjNode& bean, std::vector<TTemplateMarkedItem>* marked) {
    ForEachBeanItem(bean, 0, [marked](TInspItem& item) {
        if (item.statusSign() != TemplateFixedSign) {
            return;
        }
        // Items that were read-only before are not recorded; otherwise RevertTemplateMarks would
        // unlock them.
        if (!item.getReadOnly()) {
            if (marked != nullptr) {
                // The user flag is saved before it is overwritten. The other flag needs no saving,
                // as it is known to be false here.
                marked->push_back({&item, item.itemName(), item.getUserReadOnly()});
            }
            item.setReadOnly(true);
            item.setUserReadOnly(true);
        }
        item.setStatusSign(-1);
    });
}

void RevertTemplateMarks(TPrjNode& bean, const std::vector<TTemplateMarkedItem>& marked) {
    if (marked.empty()) {
        return;
    }
    // Only items the bean still holds are touched: a list rebuilt meanwhile holds new items.
    ForEachBeanItem(bean, 0, [&marked](TInspItem& item) {
        for (const TTemplateMarkedItem& m : marked) {
            // The kept pointer is only compared and not followed, since its item may be gone. The
            // name is compared too, because a new item can get the address of an old one.
            if (m.item == &item && m.name == item.itemName()) {
                item.setReadOnly(false);
                item.setUserReadOnly(m.userReadOnly);
                return;
            }
        }
    });
}

// Takes the settings as text and the item levels separately, including items of inactive groups,
// so that Restore can bring back both.
TTemplateEditedState::TTemplateEditedState(TComp& bean) {
    (void)bean.WriteStateText(m_settings);
    ForEachBeanItem(
        bean, 0,
        [this](TInspItem& item) {
            m_levels.push_back({&item, item.itemName(), item.itemLevel()});
        },
        true);
}

void TTemplateEditedState::Restore(TComp& bean) const {
    // Settings the editor left as they were are not read back: reading them re-checks every
    // bean, which would change the errors shown after a dialog left without a change.
    TLines now;
    // If the current state cannot be written, it counts as changed and the kept settings are read
    // back.
    const bool unchanged = bean.WriteStateText(now) && now == m_settings;
    if (!unchanged && bean.Owner() != nullptr && bean.Owner()->Project != nullptr) {
        (void)bean.Owner()->Project->RestoreComponentState(bean, m_settings);
    }
    // The levels are no part of the settings text. Only items the bean still holds are touched.
    std::size_t next = 0;
    // Levels come after the settings, because reading the settings back may replace items, and
    // only those present at the end should be touched.
    ForEachBeanItem(
        bean, 0,
        [this, &next](TInspItem& item) {
            for (std::size_t tried = 0; tried < m_levels.size(); ++tried) {
                // The search starts behind the last hit and wraps round. With unchanged lists each
                // item is found at the first try; with three levels, a hit at index 2 moves the
                // start to 0. An item that is not found leaves the start where it was.
                const TKeptLevel& kept = m_levels[(next + tried) % m_levels.size()];
                if (kept.item == &item && kept.name == item.itemName()) {
                    if (item.itemLevel() != kept.level) {
                        item.setItemLevel(kept.level);
                    }
                    next = (next + tried + 1) % m_levels.size();
                    return;
                }
            }
        },
        true);
}

TTemplateDialogPresenter::TTemplateDialogPresenter(ITemplateDialogView& view,
                                                   IBeanTemplateEditor& editor)
    : m_view(view), m_editor(editor) {}

// Resets what a former run left behind, so one presenter can serve several dialogs. The view is
// told last, when everything it may read is set.
void TTemplateDialogPresenter::Open(const TBeanTemplateRequest& request) {
    m_bean = request.bean;
    m_marked.clear();
    m_keptState.reset();
    m_customizeVisible = m_bean != nullptr && m_editor.IsAvailable();
    name = request.name;
    description = request.description;
    author = request.author;
    m_prphSettingsForCpu = request.prphSettingsForCpu;
    m_existing = request.templates;
    // Sorted before the search below, since m_existingSelected is an index into the sorted list.
    std::sort(m_existing.begin(), m_existing.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    m_existingSelected = -1;
    for (std::size_t i = 0; i < m_existing.size(); ++i) {
        if (m_existing[i] == name) {
            m_existingSelected = static_cast<int>(i);
        }
    }
    m_prphVisible = !request.peripherals.empty();
    m_prphEntries.clear();
    prphSelected = -1;
    if (m_prphVisible) {
        // The entry for all possible peripherals takes row 0 and is preselected, so the first
        // peripheral of the request is row 1.
        m_prphEntries.emplace_back(AllPossibleMode);
        m_prphEntries.insert(m_prphEntries.end(), request.peripherals.begin(),
                             request.peripherals.end());
        prphSelected = 0;
    }
    m_iconIndex = Shell().GetBeanImageIndex(request.iconFolder, request.icon);
    // Kept so that Confirm can tell whether the user chose another icon.
    m_openingIconIndex = m_iconIndex;
    m_authorEditable = request.authorEditable;
    m_openingName = request.name;
    m_view.ShowState();
}

std::string TTemplateDialogPresenter::InfoText() const {
    if (!m_prphSettingsForCpu.empty()) {
        return "Warning: Setting of the bean template is dependent on the target CPU: " +
               m_prphSettingsForCpu;
    }
    return "Setting of the bean template is not dependent on the target CPU.";
}

bool TTemplateDialogPresenter::CanClose() {
    // With a fixed author and an unchanged name the template is saved over itself, so neither the
    // name check nor the overwrite question applies.
    if (!m_authorEditable && name == m_openingName) {
        return true;
    }
    if (name.empty()) {
        ShowMessageBox(ERROR, "Enter bean template name");
        return false;
    }
    // Identifier characters only, but unlike IsIdentifier a leading digit is taken: template
    // names stored by earlier versions may start with one.
    const auto bad = std::find_if_not(name.begin(), name.end(), IsIdentifierChar);
    if (bad != name.end()) {
        ShowMessageBox(ERROR, std::string("Template name must be an identifier. Bad character "
                                          "\"") +
                                  *bad + "\".");
        return false;
    }
    // A name taken by a real bean or CPU is refused outright, one taken by a template may be
    // overwritten after a question, and any other is free.
    switch (ProjectEnvironment().FindCompType(name)) {
    case CompClassCpu:
    case CompClassBean:
        ShowMessageBox(ERROR, "Bean \"" + name +
                                  "\" is already defined. Please, enter another template name.");
        return false;
    case CompClassCpuTemplate:
    case CompClassBeanTemplate:
        // Only an explicit Yes overwrites; No, Escape or the close button keep the dialog open.
        return ShowMessageBox(MsgYesNoConfirm, "Template \"" + name +
                                                   "\" already exists. Do you want to overwrite "
                                                   "it?") == ModalYes;
    default:
        return true;
    }
}

void TTemplateDialogPresenter::Confirm(TBeanTemplateRequest& request) const {
    request.name = name;
    request.description = description;
    request.author = author;
    // Without a peripheral list the request keeps the mode it came with.
    if (m_prphVisible) {
        const std::string text =
            prphSelected >= 0 && prphSelected < static_cast<int>(m_prphEntries.size())
                ? m_prphEntries[static_cast<std::size_t>(prphSelected)]
                : std::string();
        // The entry for all possible peripherals and a missing selection both end up as an empty
        // mode.
        request.prphMode = text == AllPossibleMode ? std::string() : text;
    }
    // An icon the image list could not load shows the default picture, whose name is none or
    // another icon's: unless the user chose another icon, the template keeps the name it had.
    if (m_iconIndex != m_openingIconIndex) {
        request.icon = Shell().GetBeanImageName(m_iconIndex);
    }
    request.prphSettingsForCpu = m_prphSettingsForCpu;
}

void TTemplateDialogPresenter::ChooseIcon(
    const std::function<int(std::string_view, int)>& chooser) {
    m_iconIndex = chooser(name, m_iconIndex);
    m_view.ShowState();
}

void TTemplateDialogPresenter::Customize() {
    // Only the first Customize takes a snapshot. A second one would store settings already edited,
    // and Cancel could no longer reach the original ones.
    if (auto* comp = dynamic_cast<TComp*>(m_bean); comp != nullptr && !m_keptState) {
        // The settings edited for the template are the bean's own: Cancel gives back these.
        m_keptState.emplace(*comp);
    }
    // If the editor reports no success, no marks are set and the peripheral list stays. The
    // snapshot stays too, and Restore skips the settings if they did not change.
    if (m_bean == nullptr || !m_editor.EditTemplate(*m_bean)) {
        m_view.ShowState();
        return;
    }
    ApplyTemplateMarks(*m_bean, &m_marked);
    std::string cpu;
    std::vector<std::string> peripherals;
    m_editor.CpuDependence(*m_bean, cpu, peripherals);
    m_prphSettingsForCpu = cpu;
    // The bean no longer depends on a CPU, so there is no peripheral left to choose.
    if (cpu.empty()) {
        m_prphEntries.clear();
        prphSelected = -1;
    } else {
        // The chosen text is taken before the list is replaced, because its row may move: a
        // peripheral in row 2 moves to row 1 if the one before it is gone. If it has vanished
        // itself, nothing is selected.
        const std::string remembered =
            prphSelected >= 0 && prphSelected < static_cast<int>(m_prphEntries.size())
                ? m_prphEntries[static_cast<std::size_t>(prphSelected)]
                : std::string();
        m_prphEntries.assign(1, std::string(AllPossibleMode));
        m_prphEntries.insert(m_prphEntries.end(), peripherals.begin(), peripherals.end());
        const auto found = std::find(m_prphEntries.begin(), m_prphEntries.end(), remembered);
        prphSelected =
            found == m_prphEntries.end() ? -1 : static_cast<int>(found - m_prphEntries.begin());
    }
    m_view.ShowState();
}

void TTemplateDialogPresenter::Cancel() {
    if (auto* comp = dynamic_cast<TComp*>(m_bean); comp != nullptr && m_keptState) {
        // Settings go first because this may replace items; the marks are then taken off those
        // items that are still the marked ones.
        m_keptState->Restore(*comp);
    }
    if (m_bean != nullptr) {
        RevertTemplateMarks(*m_bean, m_marked);
    }
    m_marked.clear();
    // Dropping the snapshot lets a later Customize take a new one.
    m_keptState.reset();
}

void TTemplateDialogPresenter::PickExisting(int index) {
    if (index < 0 || index >= static_cast<int>(m_existing.size())) {
        return;
    }
    name = m_existing[static_cast<std::size_t>(index)];
    // A template the catalogue does not describe leaves the typed description as it is.
    if (const TSavedCompDescr* descr = TemplateDescr(name)) {
        description = descr->Description;
    }
    m_existingSelected = index;
    m_view.ShowState();
}

std::string TTemplateDialogPresenter::ExistingHint(int index) const {
    if (index < 0 || index >= static_cast<int>(m_existing.size())) {
        return {};
    }
    const TSavedCompDescr* descr = TemplateDescr(m_existing[static_cast<std::size_t>(index)]);
    return descr != nullptr ? descr->Description : std::string();
}

// Builds one choice per icon from FirstBeanIconIndex up to but not including count. Each keeps its
// image index, because sorting by caption breaks the link between row and image.
TChooseIconPresenter::TChooseIconPresenter(std::string_view beanName, int current, int count,
                                           const std::function<std::string(int)>& nameOf)
    : m_caption("Choose new icon"), m_current(current) {
    if (!beanName.empty()) {
        m_caption += " for \"" + std::string(beanName) + "\"";
    }
    for (int index = FirstBeanIconIndex; index < count; ++index) {
        std::string caption = nameOf(index);
        if (caption.empty()) {
            // Unnamed icons are numbered from 1: the one at FirstBeanIconIndex becomes "Icon 1"
            // and the next "Icon 2".
            caption = "Icon " + std::to_string(index - (FirstBeanIconIndex - 1));
        }
        m_choices.push_back({std::move(caption), index});
    }
    // Stable, so icons with equal captions stay in the order of their indexes.
    std::stable_sort(m_choices.begin(), m_choices.end(),
                     [](const TIconChoice& a, const TIconChoice& b) {
                         return CompareText(a.caption, b.caption) < 0;
                     });
    // Runs after sorting, since the selection is a row of the sorted list and not an image index.
    for (std::size_t row = 0; row < m_choices.size(); ++row) {
        if (m_choices[row].index == current) {
            m_selected = static_cast<int>(row);
        }
    }
}

bool TChooseIconPresenter::CanClose() const {
    if (m_selected >= 0 && m_selected < static_cast<int>(m_choices.size())) {
        return true;
    }
    ShowMessageBox(ERROR, "New icon is not selected, choose one from the list");
    return false;
}

int TChooseIconPresenter::Result(bool ok) const {
    // A cancelled dialog or a missing selection returns the icon it was opened with, so callers
    // see no change.
    if (!ok || m_selected < 0 || m_selected >= static_cast<int>(m_choices.size())) {
        return m_current;
    }
    return m_choices[static_cast<std::size_t>(m_selected)].index;
}

std::string TBeanIconByName::ChooseIcon(std::string_view deviceName, std::string_view current) {
    const int index = m_find(current);
    const int chosen = m_choose(deviceName, index);
    // The same index means no new choice, so the given name is returned as it was. Translating the
    // index back could give a different name if the given one had no picture of its own.
    if (chosen == index) {
        return std::string(current);
    }
    std::string name = m_nameOf(chosen);
    // An icon without a name cannot be stored by name, so the former name stays.
    return name.empty() ? std::string(current) : name;
}

} // namespace ds
