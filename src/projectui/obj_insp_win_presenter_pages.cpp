// The inspector's view updates: the tabs and their pages, the columns, colours, caption and
// status line, and the "Used" page of the target CPU's devices.

#include "projectui/obj_insp_win_presenter.h"

#include "projectui/i_bean_icon_dialog.h"
#include "projectui/obj_insp_win_presenter_internal.h"
#include "projectui/project_tree.h"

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

namespace {

// Indexed by the inspect mode number, so the order must match the mode constants: 1 is the
// configuration, 4 the bean and 6 the user module. UpdateCaption falls back to entry 0 for a mode
// outside the array.
constexpr std::array<std::string_view, 7> InspectorModeNames = {
    "Object Inspector", "Configuration Inspector", "CPU Inspector",        "FPGA Inspector",
    "Bean Inspector",   "Task Inspector",          "User Module Inspector"};

constexpr std::string_view HintProperties = "Bean parameters";
constexpr std::string_view HintMethods =
    "Bean methods - user callable functions or sub-routines.\r\nThe source code resides in "
    "\"bean_name\" module.";
constexpr std::string_view HintEvents =
    "Bean events - function template for user written code to process an event.\r\nCode of these "
    "functions resides in the \"event\" module.";
constexpr std::string_view HintComment = "Bean comment";

constexpr std::string_view NoMethods = "\r\nThis bean does not contain any method.";
constexpr std::string_view NoEvents = "\r\nThis bean does not contain any event.";
constexpr std::string_view TemplateStatus =
    "Click icons on the toolbar to SAVE the bean template or CANCEL";

// A missing list counts as having no error, so callers can pass a bean's or CPU's list without
// testing it first.
bool ListHasError(const TInspList* list) {
    if (list == nullptr) {
        return false;
    }
    std::vector<TInspItem*> items;
    list->CollectItems(items, true);
    return std::any_of(items.begin(), items.end(),
                       [](const TInspItem* item) { return item->hasError(); });
}

// A "Used" page group: its name, hint and device queries (required, forbidden).
struct TUsedQuery {
    // The keywords are views, not copies. The table in UsedGroups fills them from string literals,
    // which outlive it; a view of a temporary string would dangle.
    std::vector<std::string_view> required;
    std::vector<std::string_view> forbidden;
};

// Folds the keywords into one set by including the bit of each. An empty keyword list gives an
// empty set, which is how a query says that it forbids nothing.
TDeviceFeatureSet FeatureSet(const std::vector<std::string_view>& keywords) {
    TDeviceFeatureSet set;
    for (const std::string_view keyword : keywords) {
        set.Include(FeatureBit(keyword));
    }
    return set;
}
// One group row of the "Used" page. A device belongs to the group when at least one of the queries
// finds it, so the queries act as alternatives while the keywords inside a query act together.
struct TUsedGroup {
    std::string_view name;
    std::string_view hint;
    std::vector<TUsedQuery> queries;
};

// The position of a group is also its index into the CPU's UsedGroupExpanded flags, so reordering
// or inserting groups must be matched there. Names must stay distinct, because LeaveUsedPage finds
// the group rows again by name. The forbidden keywords mostly keep a later query from repeating an
// earlier one: a device with both TCOUNTER and TIMER is matched by the TCOUNTER query and refused
// by the TIMER one.
const std::array<TUsedGroup, 4>& UsedGroups() {
    static const std::array<TUsedGroup, 4> groups = {{
        {"I/O Pins",
         "Input/Output pins",
         {{{"PORT", "ISPIN"}, {}}, {{"INTERRUPT", "ISPIN"}, {"PORT"}}}},
        {"I/O Ports", "Input/Output ports", {{{"PORT"}, {"ISPIN"}}}},
        {"Timers and watchdogs",
         "Timers (counters, free running, compare and capture registers) and watchdogs",
         {{{"TCOUNTER"}, {"INTERRUPT", "ISPIN"}},
          {{"TIMER"}, {"TCOUNTER", "INTERRUPT", "ISPIN"}},
          {{"T_FREE"}, {"TIMER", "INTERRUPT", "ISPIN"}},
          {{"T_CAP"}, {"TIMER", "T_FREE", "INTERRUPT", "ISPIN"}}}},
        {"A/D and communication channels",
         "A/D converters and serial and CAN channels",
         {{{"SERIAL", "VIS"}, {"INTERRUPT", "ISPIN"}},
          {{"ADC", "ISPIN"}, {"SERIAL", "VIS", "INTERRUPT"}},
          {{"CAN", "VIS"}, {}}}},
    }};
    return groups;
}

// Runs the group's queries one after another, joins their results and returns them sorted with
// each name once. The result is empty when no query finds a device, and ShowUsedPage then leaves
// the whole group out.
std::vector<std::string> QueryGroup(const TCpu& cpu, const TUsedGroup& group) {
    std::vector<std::string> devices;
    for (const TUsedQuery& query : group.queries) {
        const std::vector<std::string> found = ListOrEmpty(
            cpu.FindDevices(FeatureSet(query.required), FeatureSet(query.forbidden), nullptr));
        devices.insert(devices.end(), found.begin(), found.end());
    }
    // Sorting has to come before the duplicates are removed, since std::unique only drops
    // neighbours. Two queries can return the same device: one with both TCOUNTER and T_FREE but
    // not TIMER satisfies the first and the third timer query.
    std::sort(devices.begin(), devices.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    devices.erase(
        std::unique(devices.begin(), devices.end(),
                    [](const std::string& a, const std::string& b) { return SameText(a, b); }),
        devices.end());
    return devices;
}

} // namespace

// --- tabs and pages -----------------------------------------------------------------------------

std::string TObjInspWinPresenter::TabCaptionAt(int index) const {
    // An index outside the tabs, such as the -1 that m_tab holds when there are none, gives an
    // empty caption. ShowPage relies on this because it asks for the caption before it tests
    // m_tab.
    return index >= 0 && index < static_cast<int>(m_tabs.size())
               ? m_tabs[static_cast<std::size_t>(index)]
               : std::string();
}

std::string TObjInspWinPresenter::TabHint(int index) const {
    return index >= 0 && index < static_cast<int>(m_tabHints.size())
               ? m_tabHints[static_cast<std::size_t>(index)]
               : std::string();
}

// The colour array has a fixed size and can be shorter than the row of tabs, so a tab beyond it is
// reported as normal.
std::uint32_t TObjInspWinPresenter::TabColour(int index) const {
    return index >= 0 && index < static_cast<int>(m_tabColours.size())
               ? m_tabColours[static_cast<std::size_t>(index)]
               : TabColourNormal;
}

// This is -1 when the inspected object has no tabs.
int TObjInspWinPresenter::TabPosition() const {
    return m_tab;
}

// Recomputes the colours first, because ShowPage clears them and item errors may have changed
// since, then opens the leftmost tab marked as an error. Without an error the current page stays.
void TObjInspWinPresenter::SelectFirstErrorPage() {
    if (m_bean == nullptr) {
        return;
    }
    UpdateTabColours();
    for (int i = 0; i < static_cast<int>(m_tabs.size()); ++i) {
        if (TabColour(i) == TabColourError) {
            TabChosen(i);
            return;
        }
    }
}

void TObjInspWinPresenter::TabChosen(int index) {
    // Choosing the current tab again does nothing, so its page is not rebuilt and the selected row
    // is kept.
    if (index == m_tab) {
        return;
    }
    // LeaveTab must run while m_tab still names the old page and the box still shows it; after the
    // assignment the old page's state could no longer be told from the new one's.
    LeaveTab();
    m_tab = index;
    m_view.SetCurrentTab(index);
    ShowPage();
}

// Builds the tabs for the inspected object and shows a page. A CPU gets the bean tabs plus those
// that its lists and registers call for, a plain bean gets four, and anything else gets none,
// which leaves m_tab at -1.
void TObjInspWinPresenter::RebuildTabs() {
    // The remembered rows belong to the object shown before, so each page starts again at its
    // first row.
    m_tabItemIndex = {};
    UpdateCaption();
    UpdateCommands();
    std::vector<std::string> captions;
    std::vector<std::string> hints;
    const auto add = [&](std::string_view caption, std::string_view hint) {
        captions.emplace_back(caption);
        hints.emplace_back(hint);
    };
    if (m_cpu != nullptr) {
        add(TabProperties, HintProperties);
        add(TabMethods, HintMethods);
        add(TabEvents, HintEvents);
        // An absent or empty list gets no tab, so the positions of the tabs after it shift.
        // ShowPage therefore picks the page by caption and not by index.
        if (const TInspList* list = m_cpu->CompilerProperties();
            list != nullptr && list->GetCount() > 0) {
            std::string hint = "Settings of the target compiler";
            if (const auto desc = m_cpu->CompilerDescription(); desc && *desc != nullptr) {
                hint += ": " + (*desc)->Description;
            }
            add(TabBuildOptions, hint);
        }
        if (const TInspList* list = m_cpu->DebuggerProperties();
            list != nullptr && list->GetCount() > 0) {
            add(TabDebugger, "Settings of the target debugger");
        }
        add(TabUsed, "");
        if (m_cpu->EditRegisters()) {
            add(TabRegisters, "");
        }
        add(TabComment, HintComment);
    } else if (m_bean != nullptr) {
        add(TabProperties, HintProperties);
        add(TabMethods, HintMethods);
        add(TabEvents, HintEvents);
        add(TabComment, HintComment);
    }
    // Stored even when the captions are unchanged, since the compiler description inside a hint
    // can differ between two CPUs with the same tabs.
    m_tabHints = hints;
    // The view's tabs are replaced only when the captions differ. If they are equal, m_tab keeps
    // its value unless the remembered caption below moves it.
    if (captions != m_tabs) {
        m_tabs = captions;
        m_view.SetTabs(m_tabs);
        m_tab = m_tabs.empty() ? -1 : 0;
    }
    // Going from one object to another keeps the user on the tab with the same caption, even if
    // its index differs. If the new object has no such tab, the position set above stands.
    if (const auto it = std::find(m_tabs.begin(), m_tabs.end(), m_lastTabCaption);
        it != m_tabs.end()) {
        m_tab = static_cast<int>(it - m_tabs.begin());
    }
    m_view.SetCurrentTab(m_tab);
    ShowPage();
}

void TObjInspWinPresenter::UpdateCommands() {
    const bool beanMode = m_mode == InspectModeCpu || m_mode == ModeBean;
    const bool hasBean = m_bean != nullptr;
    m_view.SetCommandEnabled(TInspCommand::BeanMenu, hasBean && beanMode);
    // The template editor switches this menu off whatever the mode is.
    m_view.SetCommandEnabled(
        TInspCommand::VisibilityMenu,
        !m_templateEditor && (m_mode == ModeConfiguration || beanMode || m_mode == ModeUserModule));
    m_view.SetCommandEnabled(TInspCommand::TemplateMenu, hasBean);
    const TBean* bean = AsBean(m_bean);
    // There is something to restore only when the bean records the name of a template.
    m_view.SetCommandEnabled(TInspCommand::RestoreTemplate,
                             bean != nullptr && !bean->TemplateName().empty());
    m_view.SetCommandEnabled(TInspCommand::PrphInit,
                             hasBean && ProgramOptions().PeripheralInitialization);
    m_view.SetCommandEnabled(TInspCommand::Back, CanBrowseBack());
    m_view.SetCommandEnabled(TInspCommand::Forward, CanBrowseForward());
}

// Resets the header, page kind, colours and control menu, then fills the box or the comment view
// by the caption of the current tab. The reset comes first because the branches set only what
// differs from a plain item page. RebuildTabs and TabChosen both end here, so m_tab must already
// be final.
void TObjInspWinPresenter::ShowPage() {
    m_header.clear();
    m_view.ShowHeader({});
    m_pageKind = PageItems;
    m_box.SetReadOnly(IsFrozen());
    m_tabColours = {};
    SetControlMenu(TInspMenu::None);
    const std::string tab = TabCaptionAt(m_tab);
    if (tab == TabComment) {
        m_pageKind = PageComment;
        if (m_bean != nullptr) {
            m_view.ShowComment(true, true, m_bean->Comment());
        } else {
            m_view.ShowComment(true, false, {});
            // With no bean there is no comment to edit, so the box is emptied too and cannot go on
            // showing the items of the previous object.
            m_box.SetList(nullptr);
        }
        // Filling the comment view is not an edit by the user, so the modified flag is cleared
        // after the text has been set.
        m_view.SetCommentModified(false);
        UpdateStatusLine();
        return;
    }
    // Drops the second boundary first, so a page for which no branch below sets widths does not
    // inherit it from the previous page.
    m_box.SetColumn2End(-1);
    if (m_mode == ModeConfiguration) {
        SetColumns(m_configurationColWidth, -1);
    } else if (m_mode == ModeUserModule) {
        SetColumns(m_userModuleColWidths[0], m_userModuleColWidths[1]);
    } else if (m_tab >= 0 && m_tab < 5) {
        const auto& widths = m_tabColWidths[static_cast<std::size_t>(m_tab)];
        SetColumns(widths[0], widths[1]);
    }
    m_view.ShowComment(false, false, {});
    TBean* const bean = AsBean(m_bean);
    if (m_tab < 0) {
        // Configurations and user modules are shown without tabs, so the list already in the box
        // is kept for them; in the other modes no tab means nothing to show.
        if (m_mode != ModeConfiguration && m_mode != ModeUserModule) {
            m_box.SetList(nullptr);
        }
    } else if (bean != nullptr) {
        UpdateTabs();
        // Puts a list into the box and, if it is null or has no items, shows the given text as a
        // header. Passing an empty text, as the property pages do, means no header appears.
        const auto showList = [&](TInspList* list, std::string_view empty) {
            m_box.SetList(list);
            if (!empty.empty() && (list == nullptr || list->GetCount() == 0)) {
                m_header = empty;
                m_view.ShowHeader(m_header);
            }
        };
        if (tab == TabProperties) {
            showList(bean->PropertyList(), {});
            SetControlMenu(TInspMenu::Property);
        } else if (tab == TabMethods) {
            showList(bean->MethodList(), NoMethods);
            SetControlMenu(TInspMenu::Method);
        } else if (tab == TabEvents) {
            showList(bean->EventList(), NoEvents);
            SetControlMenu(TInspMenu::Event);
        } else if (tab == TabBuildOptions && m_cpu != nullptr) {
            showList(m_cpu->CompilerProperties(), {});
            SetControlMenu(TInspMenu::Property);
        } else if (tab == TabDebugger && m_cpu != nullptr) {
            m_pageKind = PageDebugger;
            showList(m_cpu->DebuggerProperties(), {});
        } else if (tab == TabUsed && m_cpu != nullptr) {
            // Sets its own columns and row, replacing the widths chosen above, and changes the
            // page kind so that the row selection below is skipped.
            ShowUsedPage();
        } else {
            m_box.SetList(nullptr);
        }
    } else {
        m_box.SetList(nullptr);
    }
    // Restores the remembered row on plain item pages only. The header test keeps a page that
    // shows the "does not contain any" text without a selection.
    if (m_pageKind == PageItems && m_box.RowCount() > 0 && m_header.empty()) {
        const int stored =
            m_tab >= 0 && m_tab < 5 ? m_tabItemIndex[static_cast<std::size_t>(m_tab)] : 0;
        // The list may have become shorter since the row was stored: a stored row 7 in a list of 5
        // rows falls back to row 0.
        m_box.SelectRow(stored < m_box.RowCount() ? stored : 0);
    }
    // Has to follow the choice of list, because it records the groups of whatever the box now
    // shows.
    RememberGroups();
    UpdateStatusLine();
}

void TObjInspWinPresenter::SetControlMenu(TInspMenu menu) {
    m_controlMenu = menu;
    m_view.SetControlMenu(menu);
}

// Records the open state of each group in the shown list. The entries hold plain pointers to the
// items and do not own them, so the old ones are dropped first and are valid only as long as that
// list lives.
void TObjInspWinPresenter::RememberGroups() {
    m_groupOpen.clear();
    const TInspList* shown = m_box.ShownList();
    if (shown == nullptr) {
        return;
    }
    std::vector<TInspItem*> items;
    shown->CollectItems(items, true);
    for (const TInspItem* item : items) {
        if (IsGroup(*item)) {
            m_groupOpen.emplace_back(item, GroupOpen(*item));
        }
    }
}

// Splits the box into thirds, so a width of 300 gives boundaries at 100 and 200. A tab's own pair
// is replaced only if it is unusable, meaning not positive or not ascending; the other widths are
// reset on each call.
void TObjInspWinPresenter::DefaultColumnWidths() {
    const int width = m_box.Width();
    for (auto& pair : m_tabColWidths) {
        if (pair[0] <= 0 || pair[1] <= pair[0]) {
            pair = {width / 3, 2 * width / 3};
        }
    }
    m_userModuleColWidths = {width / 3, 2 * width / 3};
    m_usedPageColWidths = {width / 3, 2 * width / 3};
    m_configurationColWidth = width / 2;
}

// Keeps the boundaries at least MinimumColumnGap apart and away from the right edge. A c2 below 1
// means there is no second boundary. With width 300, c1 240 and c2 290, c2 becomes 250 and c1 then
// 200.
void TObjInspWinPresenter::SetColumns(int c1, int c2) {
    const int width = m_box.Width();
    if (c2 < 1) {
        c1 = std::min(c1, width - MinimumColumnGap);
    } else {
        c2 = std::min(c2, width - MinimumColumnGap);
        // Uses the c2 already limited above; taken the other way round, c1 could end up too close
        // to the final c2.
        c1 = std::min(c1, c2 - MinimumColumnGap);
    }
    m_box.SetColumn1End(c1);
    m_box.SetColumn2End(c2);
}

// A position outside the five stored pairs gives two zeros, which DefaultColumnWidths would treat
// as unusable.
std::array<int, 2> TObjInspWinPresenter::TabColumns(int position) const {
    return position >= 0 && position < 5 ? m_tabColWidths[static_cast<std::size_t>(position)]
                                         : std::array<int, 2>{};
}

// Marks each tab whose list holds an item with an error and sends the colours to the view. Slots
// are tab positions in the order RebuildTabs adds them. Without a bean, neither the stored colours
// nor the view change.
void TObjInspWinPresenter::UpdateTabColours() {
    const TBean* bean = AsBean(m_bean);
    if (bean == nullptr) {
        return;
    }
    const auto colour = [](const TInspList* list) {
        return ListHasError(list) ? TabColourError : TabColourNormal;
    };
    m_tabColours = {};
    m_tabColours[0] = colour(bean->PropertyList());
    m_tabColours[1] = colour(bean->MethodList());
    m_tabColours[2] = colour(bean->EventList());
    if (m_cpu != nullptr && m_cpu->CompilerProperties() != nullptr &&
        m_cpu->CompilerProperties()->GetCount() > 0) {
        m_tabColours[3] = colour(m_cpu->CompilerProperties());
        // Slot 4 is the debugger's only when "&Build options" takes slot 3, hence the nesting
        // inside the compiler test.
        if (m_cpu->DebuggerProperties() != nullptr && m_cpu->DebuggerProperties()->GetCount() > 0) {
            m_tabColours[4] = colour(m_cpu->DebuggerProperties());
        }
    }
    m_view.SetTabColours({m_tabColours.begin(), m_tabColours.end()});
}

void TObjInspWinPresenter::UpdateCaption() {
    const std::string_view mode =
        m_mode >= 0 && m_mode < static_cast<int>(InspectorModeNames.size())
            ? InspectorModeNames[static_cast<std::size_t>(m_mode)]
            : InspectorModeNames[0];
    if (m_bean != nullptr) {
        std::string chain;
        int steps = 0;
        // An inherited bean is named after its owners, nearest last; the chain is as deep as the
        // beans nest, which the project limits, but a broken link must not loop here.
        for (const TComp* bean = m_bean; bean->InheritItem() != nullptr && steps < 64; ++steps) {
            const TBean* owner = TBean::GetItemBean(bean->InheritItem());
            if (owner == nullptr) {
                break;
            }
            // Each owner is put in front, so the outermost comes first. If a bean inherits through
            // item I2 of B, and B through item I1 of A, the chain grows from "B(I2) - " to "A(I1)
            // - B(I2) - ".
            chain = owner->GetDeviceName() + "(" + bean->InheritItem()->itemName() + ") - " + chain;
            bean = owner;
        }
        m_caption = m_templateEditor ? "TEMPLATE EDITOR " + chain + m_bean->GetDisplayName()
                                     : std::string(mode) + " " + chain + m_bean->GetTreeText();
    } else {
        m_caption = std::string(mode);
        if (m_mode == ModeConfiguration && m_configuration != nullptr) {
            m_caption += " - " + m_configuration->GetName();
        } else if (m_mode == ModeUserModule && m_userModule != nullptr) {
            m_caption += " - " + m_userModule->GetDisplayName();
        }
    }
    m_view.SetCaption(m_caption);
}

// Picks the text by priority: the template editor's prompt, then the frozen notice, then the bean
// level, otherwise nothing. The hint names the visibility level and, for a bean or CPU at level 0,
// adds how to reach more settings.
void TObjInspWinPresenter::UpdateStatusLine() {
    const int level = InspectorDisplayLevel();
    m_status.level = level;
    const bool beanMode = m_mode == InspectModeCpu || m_mode == ModeBean;
    const TBean* bean = AsBean(m_bean);
    if (m_templateEditor) {
        m_status.text = TemplateStatus;
    } else if (IsFrozen()) {
        m_status.text = "Generated code frozen";
    } else if (beanMode && bean != nullptr && !bean->BeanLevel().empty()) {
        m_status.text = "   Bean Level: " + bean->BeanLevel();
    } else {
        m_status.text.clear();
    }
    m_status.hint = "Items Visibility: " + std::string(VisibilityLevelName(level));
    if (beanMode && level == 0) {
        m_status.hint += "\rSet ADVANCED or EXPERT mode from submenu \"Items Visibility\" (or by "
                         "clicking to status-line) to access more advanced settings of the bean.";
    }
    m_view.ShowStatus(m_status);
}

// A level outside 0 to 2 leaves the setting alone, but the box, status line and project tree are
// still refreshed. The rebuild comes after the setting so that the rows follow the new level.
void TObjInspWinPresenter::ChooseLevel(int level) {
    if (level >= 0 && level <= 2) {
        SetInspectorDisplayLevel(level);
    }
    m_box.Rebuild();
    UpdateStatusLine();
    if (TProject* project = CurrentProject()) {
        if (IProjectTree* tree = ProjectTreeOf(&project->Status())) {
            tree->RefreshChangedNodes();
        }
    }
}

// A bean is judged by the status that owns it, which need not be the current one; without a bean
// the current status decides. No status at all counts as not frozen.
bool TObjInspWinPresenter::IsFrozen() const {
    const TKS_Sts* sts = m_bean != nullptr ? m_bean->Owner() : CurrentStatus();
    return sts != nullptr && sts->Frozen;
}

TProject* TObjInspWinPresenter::CurrentProject() const {
    const TKS_Sts* sts = CurrentStatus();
    return sts != nullptr ? sts->Project : nullptr;
}

// --- the "Used" page ----------------------------------------------------------------------------

void TObjInspWinPresenter::ShowUsedPage() {
    SetColumns(m_usedPageColWidths[0], m_usedPageColWidths[1]);
    TCpu& cpu = *m_cpu;
    auto page = TInspList::CreateForBox(cpu.Owner());
    const std::vector<std::string>& used = cpu.ExternalUsedPeripherals();
    for (std::size_t g = 0; g < UsedGroups().size(); ++g) {
        const TUsedGroup& group = UsedGroups()[g];
        const std::vector<std::string> devices = QueryGroup(cpu, group);
        if (devices.empty()) {
            // The index g still advances for a skipped group, so the expanded flags of the later
            // groups stay aligned.
            continue;
        }
        auto groupItem = std::make_unique<TGrupItem>(page.get());
        groupItem->setItemName(group.name);
        groupItem->setHint(group.hint);
        TInspList* children = groupItem->childList();
        for (const std::string& device : devices) {
            auto item = std::make_unique<TCpuUsedPrphItem>(children);
            item->setItemName(device);
            item->setHint(cpu.GetDeviceHint(device));
            item->setTypeSpecName("typeKS_USEDPERIPHERY");
            item->setValue(std::any_of(used.begin(), used.end(), [&](const std::string& name) {
                return SameText(name, device);
            }));
            children->Add(std::move(item));
        }
        groupItem->setExpanded(cpu.UsedGroupExpanded()[g] ? TExpanded::expYES : TExpanded::expNO);
        page->Add(std::move(groupItem));
    }
    // The box takes ownership here, so page is empty afterwards and the list must be reached
    // through ShownList.
    m_box.SetOwnedList(std::move(page));
    // The row is limited only now, as the row count depends on the new list. A remembered row can
    // lie past the end when the page has fewer rows than before.
    m_box.SelectRow(std::min(cpu.UsedPageItemIndex(), m_box.RowCount() - 1));
    m_pageKind = PageUsed;
}

// Saves the page's view state into the CPU and the presenter. It must run while the box still
// shows the "Used" list, since row, groups and column boundaries are all read from the box.
void TObjInspWinPresenter::LeaveUsedPage() {
    if (m_cpu == nullptr) {
        return;
    }
    // A negative row, meaning no selection, is stored as 0 so that the next visit starts at the
    // top.
    m_cpu->SetUsedPageItemIndex(std::max(0, m_box.SelectedRow()));
    if (TInspList* page = m_box.ShownList()) {
        for (std::size_t g = 0; g < UsedGroups().size(); ++g) {
            // A group that was left out for lack of devices is not found, and its stored flag
            // stays as it was.
            if (const TInspItem* group = page->FindByName(UsedGroups()[g].name)) {
                m_cpu->UsedGroupExpanded()[g] = GroupOpen(*group);
            }
        }
    }
    m_usedPageColWidths = {m_box.Column1End(), m_box.Column2End()};
}

// Carries a changed tick into the CPU's own list of used peripherals, which is edited in place,
// and has the project rechecked. Items of another type are ignored.
void TObjInspWinPresenter::UsedItemChanged(TInspItem& item) {
    auto* used = dynamic_cast<TCpuUsedPrphItem*>(&item);
    if (used == nullptr || m_cpu == nullptr) {
        return;
    }
    std::vector<std::string>& list = m_cpu->ExternalUsedPeripherals();
    const std::string& name = used->itemName();
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const std::string& entry) { return SameText(entry, name); });
    TProject* const project = CurrentProject();
    if (used->getValue()) {
        if (at == list.end()) {
            // Keeps the list sorted, which std::upper_bound also needs in order to work: adding
            // "PB" to "PA", "PC" puts it before "PC". An append at the end would break later
            // insertions.
            list.insert(std::upper_bound(list.begin(), list.end(), name,
                                         [](const std::string& a, const std::string& b) {
                                             return CompareText(a, b) < 0;
                                         }),
                        name);
        }
        if (project != nullptr) {
            project->RecheckAll();
        }
    } else if (at != list.end()) {
        // Unticking a device that is not in the list changes nothing, so it causes no recheck,
        // whereas a tick rechecks even if the name was already there.
        list.erase(at);
        if (project != nullptr) {
            project->RecheckAll();
        }
    }
    // Runs after the list and the recheck are done, so that the items on the page are notified
    // against the updated state.
    if (TInspList* page = m_box.ShownList()) {
        std::vector<TInspItem*> items;
        page->CollectItems(items, true);
        for (TInspItem* each : items) {
            each->itemChanged(nullptr);
        }
    }
}

} // namespace ds
