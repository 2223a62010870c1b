// The inspector's edit flow and commands: a changed value recorded for undo and passed on to
// the project, the bean commands (template, autoconnect, icon, help) and the template editor.

#include "projectui/obj_insp_win_presenter.h"

#include "projectui/i_bean_icon_dialog.h"
#include "projectui/obj_insp_win_presenter_internal.h"
#include "projectui/project_tree.h"
#include "projectui/template_dialog_presenter.h"

#include "cpu/cpu_bean.h"
#include "cpu/i_debugger_descs.h"
#include "devices/device_feature_set.h"
#include "environment/env_config.h"
#include "environment/project_options.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "hwitems/prio_item.h"
#include "items/bool_date_items.h"
#include "items/grup_items.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/window_names.h"
#include "project/bean.h"
#include "project/bean_lists.h"
#include "project/configuration.h"
#include "project/cpu_items.h"
#include "project/evnt_item.h"
#include "project/i_project_windows.h"
#include "project/mthd_item.h"
#include "project/program.h"
#include "project/program_options.h"
#include "project/project.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

// --- the edit flow ------------------------------------------------------------------------------

std::string TObjInspWinPresenter::UndoText(TInspItem& item) const {
    // Without a bean, as when a configuration or user module list is shown, there is no device
    // name to build on, so project.Changed receives an empty text.
    if (m_bean == nullptr) {
        return {};
    }
    const std::string dev = m_bean->GetDeviceName();
    const TBean* bean = AsBean(m_bean);
    const TInspList* root = item.getRootList();
    const TInspItem* parent = item.parentItem();
    const std::string parentName = parent != nullptr ? parent->itemName() : std::string();
    // Events are recognised by the root list of the item, not by the page shown, so rows nested
    // inside an event, such as its handler name or priority, count as event rows too. Without a
    // TBean this stays false and the later tests decide.
    const bool onEvents = bean != nullptr && root == bean->EventList();
    // The tests run from the specific to the general, and their order matters: a TEvntItem placed
    // after the plain onEvents test would be described as "Change event item" instead of "Change
    // event". The method test comes first and does not look at the list at all.
    if (const auto* method = dynamic_cast<const TMthdItem*>(&item)) {
        return "Change method " + method->userMethodName() + " from bean " + dev;
    }
    if (onEvents && dynamic_cast<const TEvntItem*>(&item) != nullptr) {
        return "Change event " + item.itemName() + " from bean " + dev;
    }
    // Handler name and priority rows are described by their parent, since their own names would
    // not tell which event was meant. With parent "OnEnd" on bean "AS1" the text is "Change event
    // (handler name) OnEnd from bean AS1".
    if (onEvents && dynamic_cast<const TEvntName*>(&item) != nullptr) {
        return "Change event (handler name) " + parentName + " from bean " + dev;
    }
    if (onEvents && dynamic_cast<const TPriorItem*>(&item) != nullptr) {
        return "Change event priority " + parentName + " from bean " + dev;
    }
    if (onEvents) {
        return "Change event item \"" + item.itemName() + "\" from bean " + dev;
    }
    if (bean != nullptr && root == bean->PropertyList()) {
        return "Change property \"" + item.itemName() + "\" from bean " + dev;
    }
    if (m_cpu != nullptr && root == m_cpu->CompilerProperties()) {
        return "Change build-option \"" + item.itemName() + "\" from bean " + dev;
    }
    return "Change item \"" + item.itemName() + "\" from bean " + dev;
}

void TObjInspWinPresenter::BoxValueChanged(TInspItem& item) {
    // Edits in the template editor are neither recorded for undo nor passed on to the project;
    // EditTemplate holds the bean's earlier state and gives it back when the run is cancelled.
    if (m_templateEditor) {
        return;
    }
    TProject* const project = CurrentProject();
    if (project == nullptr) {
        return;
    }
    bool needsGeneration = true;
    // A group on the "Used" page gets no undo step, but it still goes on to UsedItemChanged below.
    if (!(m_pageKind == PageUsed && IsGroup(item))) {
        needsGeneration = RecordValueChange(item);
    }
    // This page has its own handler and returns before PropagateChange, so needsGeneration has an
    // effect on the other pages only.
    if (m_pageKind == PageUsed) {
        UsedItemChanged(item);
        return;
    }
    PropagateChange(item, needsGeneration);
}

bool TObjInspWinPresenter::RecordValueChange(TInspItem& item) {
    // The project is dereferenced unchecked: BoxValueChanged, the caller, has already returned if
    // there is none.
    TProject& project = *CurrentProject();
    if (m_pageKind == PageDebugger && m_cpu != nullptr) {
        // The lookup goes by the CPU's debugger name. If no description is found, or it asks for
        // generation, the change is recorded like any other through UndoText.
        const TDebuggerDesc* desc = DebuggerDescs().FindDebuggerDesc(m_cpu->DebuggerName());
        if (desc != nullptr && !desc->PropertyChangeNeedGeneration) {
            // SetModified takes the place of Changed here, and the false result makes
            // PropagateChange skip InspectorItemChanged as well. Both are needed to keep the
            // project from being marked for generation.
            project.SetModified("Change debugger settings");
            return false;
        }
    }
    project.Changed(UndoText(item));
    return true;
}

void TObjInspWinPresenter::PropagateChange(TInspItem& item, bool needsGeneration) {
    // A changed TCompNameItem can alter what the window caption says, so the caption is recomputed
    // before the beans react.
    if (dynamic_cast<const TCompNameItem*>(&item) != nullptr) {
        UpdateCaption();
    }
    // The item's own bean may be another one than the bean inspected, or null. Both are told of
    // the change, and the comparison with owner keeps a single bean from being told twice.
    TBean* const owner = TBean::GetItemBean(&item);
    if (owner != nullptr) {
        owner->ItemChanged(&item, &item);
    }
    TBean* const inspected = AsBean(m_bean);
    if (inspected != nullptr && inspected != owner) {
        inspected->ItemChanged(&item, &item);
    }
    // The item that tells other beans: the changed one, or the nearest enclosing group shown in
    // other beans that informs them.
    TInspItem* informer = nullptr;
    // A bean that is not the CPU and whose own item changed gets no informer: InspectorItemChanged
    // then receives nullptr for it. The search runs for the CPU bean, or when the item belongs to
    // another bean or to none.
    if (inspected != nullptr && (m_cpu != nullptr || inspected != owner)) {
        for (TInspItem* up = &item; up != nullptr; up = up->parentItem()) {
            // Both conditions must hold on the same level, and the walk starts at the changed item
            // itself. For an item in group B in group C, where B is visible in other beans but
            // lacks the flag and C has both, the informer is C.
            if (up->getIsVisibleInOtherBeans() && up->hasFlag(TItemFlag::AreBeansInformed_CHG)) {
                informer = up;
                break;
            }
        }
    }
    // A debugger setting that needs no generation must not mark the project as needing one,
    // which the project's propagation of a change does.
    if (TProject* project = CurrentProject(); project != nullptr && needsGeneration) {
        project->InspectorItemChanged(m_bean, informer, &item);
    }
    IPrphInspWindow& prph = PrphInspWindow();
    // The peripheral inspector is refreshed only while it is visible and the docking button is
    // down; otherwise it keeps what it shows.
    if (m_bean != nullptr && prph.IsVisible() && m_prphDown) {
        prph.ShowBeanPeripherals(*m_bean, 1);
    }
    // Items of a user module's list may have no owning bean that could react, so the module node
    // itself is told.
    if (owner == nullptr && m_mode == ModeUserModule && m_userModule != nullptr) {
        m_userModule->ItemChanged();
    }
}

void TObjInspWinPresenter::BoxChanged(TInspItem& item) {
    if (!IsGroup(item)) {
        return;
    }
    const bool open = GroupOpen(item);
    const auto known = std::find_if(m_groupOpen.begin(), m_groupOpen.end(),
                                    [&](const auto& entry) { return entry.first == &item; });
    if (known != m_groupOpen.end() && known->second == open) {
        return; // the group's own value changed, not its expansion
    }
    // The new state is stored before the early return below, so m_groupOpen stays right in the
    // template editor and on the "Used" page too. Example: a group stored as closed is now open,
    // so the entry becomes true and an undo step follows; a second call with the group still open
    // returns above.
    if (known != m_groupOpen.end()) {
        known->second = open;
    } else {
        m_groupOpen.emplace_back(&item, open);
    }
    // The "Used" page's groups only sort the CPU's peripherals: opening one changes nothing.
    if (m_bean == nullptr || m_templateEditor || m_pageKind == PageUsed) {
        return;
    }
    if (TProject* project = CurrentProject()) {
        project->Changed("Change item (group expanded/collapsed) \"" + item.itemName() +
                         "\" from bean " + m_bean->GetDeviceName());
    }
}

void TObjInspWinPresenter::CommentEdited() {
    // Each keystroke only marks the project modified: an undo step per keystroke, and without a
    // caption, would push every earlier step out of reach. Leaving the page records one step.
    if (TProject* project = CurrentProject(); project != nullptr && !project->Modified()) {
        project->SetModifiedFlag(true);
    }
}

// --- bean commands ------------------------------------------------------------------------------

void TObjInspWinPresenter::SaveBeanSettingsAsTemplate() {
    if (m_bean == nullptr || m_templateEditor) {
        return;
    }
    // The cast gives nullptr when the owner has no tree or one of another type, and the command
    // may be unset; in either case the request does nothing.
    auto* tree = dynamic_cast<TProjectTree*>(ProjectTreeOf(m_bean->Owner()));
    if (tree != nullptr && tree->SaveAsTemplateCommand) {
        tree->SaveAsTemplateCommand(*m_bean);
    }
}

void TObjInspWinPresenter::Autoconnect() {
    TBean* const bean = AsBean(m_bean);
    if (bean == nullptr || IsFrozen()) {
        return;
    }
    m_box.SelectItem(nullptr);
    // The flags are read anew at each call, so each wider pass runs only if the one before it left
    // an item in error. If the first pass clears the error, the other two are skipped.
    const auto stillInError = [bean] { return (bean->ErrorFlags() & TBeanError::ItemError) != 0; };
    // The lists that hold errors first; then all lists, where values the user made read-only
    // stay; then all lists with the wider choice of the items' extended option.
    (void)bean->ApplySettings(TAutoconnectArgs{});
    if (stillInError()) {
        (void)bean->ApplySettings(TAutoconnectArgs{.third = 1, .allLists = 1});
    }
    if (stillInError()) {
        (void)bean->ApplySettings(TAutoconnectArgs{.automatic = 1, .third = 1, .allLists = 1});
    }
    // All passes together make one undo step, recorded even if errors remain after the last pass.
    if (TProject* project = CurrentProject()) {
        project->Changed("Autoconnect bean \"" + bean->GetDeviceName() + "\" to the Target CPU");
    }
    ShowPage();
}

void TObjInspWinPresenter::Disconnect() {
    TBean* const bean = AsBean(m_bean);
    if (bean == nullptr || IsFrozen()) {
        return;
    }
    m_box.SelectItem(nullptr);
    // As with Autoconnect, the selection is dropped first, the whole operation is one undo step,
    // and the page is shown again at the end.
    bean->DisconnectPeripherals();
    if (TProject* project = CurrentProject()) {
        project->Changed("Disconnect bean \"" + bean->GetDeviceName() + "\" from the Target CPU");
    }
    ShowPage();
}

void TObjInspWinPresenter::ChangeBeanIcon() {
    if (m_bean == nullptr || IsFrozen()) {
        return;
    }
    const std::string chosen =
        BeanIconDialog().ChooseIcon(m_bean->GetDeviceName(), m_bean->IconName());
    // A choice equal to the present icon ends here, so a dialog that changed nothing leaves no
    // undo step.
    if (chosen == m_bean->IconName()) {
        return;
    }
    m_bean->SetIconName(chosen);
    if (TProject* project = CurrentProject()) {
        project->Changed("Change bean icon");
    }
}

void TObjInspWinPresenter::HelpOnSelectedTab() {
    const std::string tab = TabCaptionAt(m_tab);
    // The configuration is tested before the bean, since the test for a missing bean below would
    // otherwise send it to the general topic.
    if (m_mode == ModeConfiguration) {
        Shell().ShowHelpTopic("ConfigurationProperties");
        return;
    }
    if (m_bean == nullptr || tab == TabComment || tab == TabRegisters) {
        Shell().ShowHelpTopic("GeneralBeanInspector");
        return;
    }
    // A page of a tool's settings that does not exist falls through to the next choice.
    const auto showPage = [](const std::string& page) {
        // The page is looked up with ".html" added but opened without it. The result tells the
        // caller whether to try the next choice.
        if (!DataFiles().FindDataRootPlain(page + ".html")) {
            return false;
        }
        Shell().BuildHelpPage(page, "");
        return true;
    };
    if (tab == TabBuildOptions && m_cpu != nullptr) {
        const std::string page = "Config\\Compiler\\" + m_cpu->CompilerName();
        // The more specific page is tried first: for a compiler named "X" that is
        // "Config\Compiler\XSettings", then "Config\Compiler\X". The || stops at the first page
        // found, so at most one opens.
        if (showPage(page + "Settings") || showPage(page)) {
            return;
        }
    }
    if (tab == TabDebugger && m_cpu != nullptr &&
        showPage("Config\\KS\\Debugger\\" + m_cpu->DebuggerName())) {
        return;
    }
    const TBean* bean = AsBean(m_bean);
    if (bean == nullptr) {
        return;
    }
    // The item pages open at the selected item; a missing page shows nothing (the bean's help
    // decides).
    if (tab == TabProperties || tab == TabMethods || tab == TabEvents) {
        // The first character of the tab caption is cut off to get the section name. Without a
        // selected item the symbol is empty.
        const TInspItem* item = m_box.GetSelectedItem();
        (void)bean->ShowHelp(tab.substr(1), item != nullptr ? item->symbol() : std::string());
        return;
    }
    (void)bean->ShowHelp(tab == TabUsed ? "Used" : "");
}

void TObjInspWinPresenter::HelpOnBean() {
    if (const TBean* bean = AsBean(m_bean)) {
        (void)bean->ShowHelp("");
    }
}

void TObjInspWinPresenter::RestoreTemplateSettings() {
    if (m_bean == nullptr) {
        return;
    }
    if (TProject* project = CurrentProject()) {
        (void)project->RestoreTemplateSettings(*m_bean);
    }
    ShowPage();
}

bool TObjInspWinPresenter::CanDeleteListItem() const {
    // The control menu alone does not settle this: the page must also hold items, the code must
    // not be frozen, and the model must agree for the row selected now.
    return m_controlMenu == TInspMenu::Property && m_pageKind == PageItems && !IsFrozen() &&
           m_box.CanDeleteListElement(m_box.GetSelectedItem());
}

void TObjInspWinPresenter::DeleteListItem() {
    // The condition is tested again here, because the selection or the frozen state may have
    // changed since the menu item was enabled.
    if (CanDeleteListItem()) {
        m_box.DeleteListElement(m_box.GetSelectedItem());
    }
}

int TObjInspWinPresenter::MinimumTrackingWidth(int windowWidth, int controlWidth) const {
    // The difference between window and control width is the space around the control, which the
    // columns cannot use. With column ends 120 and 260, a window of 400 and a control of 380, the
    // result is 260 + 400 - 380 + 50 = 330. With the wider end at 200 it would be 270, so
    // InspMinimumWidth, 300, applies.
    const int widest = std::max(m_box.Column1End(), m_box.Column2End());
    return std::max(InspMinimumWidth, widest + windowWidth - controlWidth + MinimumColumnGap);
}

std::vector<std::string> TObjInspWinPresenter::ActiveTemplates(int& checked) const {
    std::vector<std::string> entries = {"No template"};
    // Index 0 is "No template", so it stays checked when the bean's template name matches no
    // entry.
    checked = 0;
    const TBean* bean = AsBean(m_bean);
    const auto* project = dynamic_cast<const TProjectStd*>(CurrentProject());
    // A bean with an inherit item, or a project that is not a TProjectStd, is offered "No
    // template" alone.
    if (bean == nullptr || project == nullptr || bean->InheritItem() != nullptr) {
        return entries;
    }
    for (const std::string& entry :
         project->GetBeanTemplateList(bean, bean->GetTypeName(), m_cpu != nullptr, false)) {
        // Entries may carry a description after " - ", and only the part before it is compared:
        // "Fast - low power" is matched as "Fast". The whole entry goes into the menu.
        const std::size_t dash = entry.find(" - ");
        const std::string name = dash == std::string::npos ? entry : entry.substr(0, dash);
        if (SameText(name, bean->TemplateName())) {
            // The size is taken before the entry is added, so it equals the index the entry is
            // about to get: 1 for the first template.
            checked = static_cast<int>(entries.size());
        }
        entries.push_back(entry);
    }
    return entries;
}

// --- template editor ----------------------------------------------------------------------------

void TObjInspWinPresenter::SetTemplateEditorMode(bool on) {
    // These two settings live outside the presenter and outlast it, so whoever turns the mode on
    // must turn it off again; EditTemplate does so in TRestore.
    TInspectorShared& shared = InspectorShared();
    shared.stateSignMode = on ? 1 : 0;
    shared.defaultStateSign = on ? TInspImage::Editable : TInspImage::Ok;
    m_view.ShowTemplateState(on);
    m_box.SetStatusClickMode(on);
    // The status column shows the read-only marks, which a click there toggles.
    m_box.SetStateButton(on);
    m_box.SetKeepGroupSigns(on);
    // The levels a third-column click cycles are shown there for the editing run.
    m_box.SetThirdColumnLevels(on && TemplateLevelEditing());
    m_templateEditor = on;
    UpdateCommands();
    MarkTemplateItems(on);
    ShowPage();
    UpdateStatusLine();
    UpdateCaption();
}

void TObjInspWinPresenter::MarkTemplateItems(bool on) {
    // With no bean shown nothing is marked. That is why EditTemplate turns the mode on again after
    // Inspect.
    const TBean* bean = AsBean(m_bean);
    if (bean == nullptr) {
        return;
    }
    for (const TInspList* list : {bean->PropertyList(), bean->MethodList(), bean->EventList()}) {
        if (list == nullptr) {
            continue;
        }
        std::vector<TInspItem*> items;
        list->CollectItems(items, true);
        for (TInspItem* item : items) {
            // Each collected item gets its sign set afresh: turning the mode on marks the items
            // that are read-only by themselves and clears the rest, turning it off clears all of
            // them. Marks toggled by clicks do not survive a further call with the bean shown.
            item->setStatusSign(on && item->getReadOnly() ? TInspImage::ReadOnly
                                                          : TStatusSign::None);
        }
    }
}

bool TObjInspWinPresenter::EditTemplate(TComp* bean) {
    // A frozen owner forbids template editing; a bean without an owner is accepted.
    if (bean == nullptr || !m_makeEditor || (bean->Owner() != nullptr && bean->Owner()->Frozen)) {
        return false;
    }
    // The visibility, the column ends and copies of both history lists are taken before the
    // permanent inspector is hidden and emptied below.
    const bool wasShown = m_view.IsShown();
    const int c1 = m_box.Column1End();
    const int c2 = m_box.Column2End();
    TKS_Sts* const sts = CurrentStatus();
    const TEnglishStringList back = sts != nullptr ? sts->BrowseBack : TEnglishStringList();
    const TEnglishStringList forward = sts != nullptr ? sts->BrowseForward : TEnglishStringList();
    // The editor changes the bean's own items without recording them: a cancelled run gives
    // them back.
    const TTemplateEditedState state(*bean);
    std::unique_ptr<ITemplateEditorInstance> editor = m_makeEditor();
    m_view.SetShown(false);
    SetInspectMode(TInspectMode::Bean);
    Inspect(nullptr);
    SetTemplateLevelEditing(true);
    // TRestore refers to this variable and reads it when the function ends. If RunModal throws, it
    // is still false, so the run counts as cancelled and the bean's state is given back.
    bool ok = false;
    // Whatever ends the run, the permanent inspector, the history and the flags come back.
    struct TRestore {
        // The references point at locals of EditTemplate declared before the guard. Locals are
        // destroyed in reverse order, so they are all still alive when the destructor runs; a new
        // one has to be declared above the guard as well.
        TObjInspWinPresenter& self;
        std::unique_ptr<ITemplateEditorInstance>& editor;
        TComp* bean;
        bool shown;
        TKS_Sts* sts;
        const TEnglishStringList& back;
        const TEnglishStringList& forward;
        const TTemplateEditedState& state;
        const bool& ok;
        ~TRestore() {
            SetTemplateLevelEditing(false);
            TObjInspWinPresenter& second = editor->Presenter();
            // Confirmed, the marks stay on the bean's items for the template dialog to apply
            // (leaving the state with the bean shown would clear them); cancelled, they go.
            if (ok) {
                second.Inspect(nullptr);
            }
            second.SetTemplateEditorMode(false);
            second.SetInspectMode(TInspectMode::Bean);
            second.Inspect(nullptr);
            // The second instance has let go of the bean and is destroyed before the bean's state
            // is restored and the permanent inspector shows it again.
            editor.reset();
            if (!ok) {
                // Destructors are noexcept by default, so an exception leaving this one would end
                // the program.
                try {
                    state.Restore(*bean);
                } catch (const std::exception&) {
                    // What was given back stays; the permanent inspector still comes back.
                }
            }
            if (sts != nullptr) {
                sts->BrowseBack = back;
                sts->BrowseForward = forward;
            }
            self.SetInspectMode(TInspectMode::Bean);
            self.Inspect(bean);
            // The lists are assigned a second time because showing the bean again can itself
            // change the history. The first assignment puts the old lists in place for that call,
            // this one discards what it did to them.
            if (sts != nullptr) {
                sts->BrowseBack = back;
                sts->BrowseForward = forward;
            }
            self.UpdateCommands();
            self.m_view.SetShown(shown);
        }
    } restore{*this, editor, bean, wasShown, sts, back, forward, state, ok};
    TObjInspWinPresenter& second = editor->Presenter();
    const TWinRect bounds = m_view.Bounds();
    const TWinRect work = m_view.WorkArea();
    // The editor takes the size of the permanent window and is centred in the work area: with left
    // 0, work width 1920 and window width 400 it starts at 760.
    second.View().SetBounds({work.left + (work.width - bounds.width) / 2,
                             work.top + (work.height - bounds.height) / 2, bounds.width,
                             bounds.height});
    // The mode is on before the bean arrives, so the bean is first shown with the editor's
    // settings. SetTemplateLevelEditing(true) had to come earlier still, since this call reads
    // that flag for the third column.
    second.SetTemplateEditorMode(true);
    second.SetInspectMode(TInspectMode::Bean);
    second.Inspect(bean);
    // The first call had no bean to mark; this one puts the read-only signs on its items.
    second.SetTemplateEditorMode(true);
    // The widths come after the mode switch, which shows the page, so the editor opens with the
    // columns of the permanent inspector.
    second.SetColumns(c1, c2);
    if (sts != nullptr) {
        // The editor starts with an empty history, so Back and Forward cannot lead from the edited
        // bean to beans visited before.
        sts->BrowseBack.Clear();
        sts->BrowseForward.Clear();
    }
    ok = editor->RunModal();
    return ok;
}

bool TObjInspWinPresenter::ConfirmTemplate() {
    // The pending edit is applied first, so that a method name still being typed takes part in the
    // comparison.
    m_box.ApplyEdit();
    const TBean* bean = AsBean(m_bean);
    const TInspList* methods = bean != nullptr ? bean->MethodList() : nullptr;
    if (methods == nullptr) {
        return true;
    }
    // Each pair is compared once, from the end: three methods give (2,1), (2,0) and (1,0). The
    // first equal pair is reported and ends the check. Case counts, so "Init" and "init" are
    // different names.
    for (int i = methods->GetCount(); i-- > 0;) {
        const std::string& name = methods->GetItem(i)->itemName();
        for (int j = i; j-- > 0;) {
            if (methods->GetItem(j)->itemName() == name) {
                ShowMessageBox(ERROR, "Method name \"" + name + "\" is duplicated.");
                return false;
            }
        }
    }
    return true;
}

void TObjInspWinPresenter::BoxStatusClick(TInspItem& item) {
    // A state column of width 0 is not shown, and an item without a value has nothing to make
    // read-only.
    if (!m_templateEditor || m_box.StateColumnWidth() == 0 || !item.getHasValue()) {
        return;
    }
    // The click changes only the sign, not the item's own read-only state. An item that is
    // read-only by itself keeps its mark, while a mark set by a click can be taken off again.
    if (item.statusSign() != TInspImage::ReadOnly) {
        item.setStatusSign(TInspImage::ReadOnly);
    } else if (!item.getReadOnly()) {
        item.setStatusSign(TStatusSign::None);
    }
    m_box.InvalidateItem(item);
}

void TObjInspWinPresenter::BoxThirdColClick(TInspItem& item) {
    if (!TemplateLevelEditing()) {
        return;
    }
    // The four levels are cycled by value, 0 to 1 to 2 to 3 and back: from 3 the sum is 4, and 4 %
    // 4 is 0.
    const auto next = static_cast<TItemLevel>((static_cast<int>(item.itemLevel()) + 1) % 4);
    item.setItemLevel(next);
    m_box.InvalidateItem(item);
}

} // namespace ds
