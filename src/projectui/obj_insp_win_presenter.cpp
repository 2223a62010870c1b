#include "projectui/obj_insp_win_presenter.h"

#include "projectui/i_bean_icon_dialog.h"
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

IObjInspWinView::~IObjInspWinView() = default;
ITemplateEditorInstance::~ITemplateEditorInstance() = default;
IPrphInspWindow::~IPrphInspWindow() = default;
IPrphInspDockTarget::~IPrphInspDockTarget() = default;
IBeanIconDialog::~IBeanIconDialog() = default;

namespace {

IPrphInspWindow* s_prphInspWindow = nullptr;
IPrphInspDockTarget* s_prphInspDockTarget = nullptr;
IBeanIconDialog* s_beanIconDialog = nullptr;

bool s_templateLevelEditing = false;

constexpr std::array<std::string_view, 7> ModeNames = {
    "Object Inspector", "Configuration Inspector", "CPU Inspector",        "FPGA Inspector",
    "Bean Inspector",   "Task Inspector",          "User Module Inspector"};
constexpr std::array<std::string_view, 5> LevelNames = {"BASIC", "ADVANCED", "EXPERT", "# FULL #",
                                                        "# FULL (NO CPU) #"};

constexpr std::string_view TabProperties = "&Properties";
constexpr std::string_view TabMethods = "&Methods";
constexpr std::string_view TabEvents = "&Events";
constexpr std::string_view TabBuildOptions = "&Build options";
constexpr std::string_view TabDebugger = "&Debugger";
constexpr std::string_view TabUsed = "&Used";
constexpr std::string_view TabRegisters = "&Registers";
constexpr std::string_view TabComment = "&Comment";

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

constexpr std::string_view PrphCaptionUp = "Peripheral Initialization >";
constexpr std::string_view PrphCaptionDown = "< Peripheral Initialization";

// Page kinds.
constexpr int PageUsed = 0;
constexpr int PageComment = 1;
constexpr int PageItems = 3;
constexpr int PageDebugger = 4;

constexpr int ModeConfiguration = 1;
constexpr int ModeBean = 4;
constexpr int ModeUserModule = 6;

constexpr int MinimumColumnGap = 50;
// Docking: how near the screen's right edge counts as "at the edge", and how much of the
// peripheral inspector always stays on the screen.
constexpr int EdgeSnap = 16;
constexpr int KeptOnScreen = 128;

TBean* AsBean(TComp* comp) {
    return dynamic_cast<TBean*>(comp);
}

bool IsGroup(const TInspItem& item) {
    return dynamic_cast<const TGrupPrev*>(&item) != nullptr;
}

bool GroupOpen(const TInspItem& item) {
    const auto* group = dynamic_cast<const TGrupPrev*>(&item);
    return group != nullptr && group->expanded() != TExpanded::expNO;
}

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
    std::vector<std::string_view> required;
    std::vector<std::string_view> forbidden;
};

TDeviceFeatureSet FeatureSet(const std::vector<std::string_view>& keywords) {
    TDeviceFeatureSet set;
    for (const std::string_view keyword : keywords) {
        set.Include(FeatureBit(keyword));
    }
    return set;
}
struct TUsedGroup {
    std::string_view name;
    std::string_view hint;
    std::vector<TUsedQuery> queries;
};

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

std::vector<std::string> QueryGroup(const TCpu& cpu, const TUsedGroup& group) {
    std::vector<std::string> devices;
    for (const TUsedQuery& query : group.queries) {
        const std::vector<std::string> found = ListOrEmpty(
            cpu.FindDevices(FeatureSet(query.required), FeatureSet(query.forbidden), nullptr));
        devices.insert(devices.end(), found.begin(), found.end());
    }
    std::sort(devices.begin(), devices.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    devices.erase(
        std::unique(devices.begin(), devices.end(),
                    [](const std::string& a, const std::string& b) { return SameText(a, b); }),
        devices.end());
    return devices;
}

} // namespace

IPrphInspWindow& PrphInspWindow() {
    static TNullPrphInspWindow standIn;
    return s_prphInspWindow != nullptr ? *s_prphInspWindow : standIn;
}

void SetPrphInspWindow(IPrphInspWindow* window) {
    s_prphInspWindow = window;
}

IPrphInspDockTarget& PrphInspDockTarget() {
    static TNullPrphInspDockTarget standIn;
    return s_prphInspDockTarget != nullptr ? *s_prphInspDockTarget : standIn;
}

void SetPrphInspDockTarget(IPrphInspDockTarget* target) {
    s_prphInspDockTarget = target;
}

IBeanIconDialog& BeanIconDialog() {
    static TNullBeanIconDialog standIn;
    return s_beanIconDialog != nullptr ? *s_beanIconDialog : standIn;
}

void SetBeanIconDialog(IBeanIconDialog* dialog) {
    s_beanIconDialog = dialog;
}

bool TemplateLevelEditing() {
    return s_templateLevelEditing;
}

void SetTemplateLevelEditing(bool on) {
    s_templateLevelEditing = on;
}

std::string_view VisibilityLevelName(int level) {
    return level >= 0 && level < static_cast<int>(LevelNames.size())
               ? LevelNames[static_cast<std::size_t>(level)]
               : std::string_view{};
}

TObjInspWinPresenter::TObjInspWinPresenter(IObjInspWinView& view, TInspectorBoxModel& box)
    : m_view(view), m_box(box) {
    m_box.SetEvents({[this](TInspItem& item) { BoxChanged(item); },
                     [this](TInspItem& item) { BoxValueChanged(item); },
                     [this](TInspItem& item) { BoxStatusClick(item); },
                     [this](TInspItem& item) { BoxThirdColClick(item); }});
    DefaultColumnWidths();
    m_view.SetPrphButton(false, std::string(PrphCaptionUp));
    RebuildTabs();
}

TObjInspWinPresenter::~TObjInspWinPresenter() {
    m_box.SetEvents({});
    m_box.SetList(nullptr);
}

// --- IInspectorWindow ---------------------------------------------------------------------------

void TObjInspWinPresenter::SetInspectMode(TInspectMode mode) {
    const int value = static_cast<int>(mode);
    if (mode == TInspectMode::Nothing) {
        // The model asks for nothing when the inspected node goes away: in every mode, since a
        // bean shown from the beans table is inspected in mode 0 too.
        ForgetBean();
    }
    if (value == m_mode) {
        return;
    }
    Inspect(nullptr);
    m_configuration = nullptr;
    m_userModule = nullptr;
    m_itemList = nullptr;
    m_mode = value;
    RebuildTabs();
    m_box.SetList(nullptr);
}

TInspectMode TObjInspWinPresenter::InspectMode() const {
    return static_cast<TInspectMode>(m_mode);
}

TPrjNode* TObjInspWinPresenter::InspectedNode() const {
    if (m_bean != nullptr) {
        return m_bean;
    }
    return m_mode == ModeConfiguration ? m_configuration : m_userModule;
}

TInspList* TObjInspWinPresenter::ShownList() const {
    return m_box.ShownList();
}

void TObjInspWinPresenter::InspectComponent(TPrjNode& component) {
    if (m_mode == ModeConfiguration) {
        if (auto* config = dynamic_cast<TConfiguration*>(&component)) {
            ShowItemList(ModeConfiguration, config, &config->ConfigItems());
        }
        return;
    }
    if (m_mode == ModeUserModule) {
        if (auto* module = dynamic_cast<TProgram*>(&component)) {
            ShowItemList(ModeUserModule, module, &module->Items());
        }
        return;
    }
    Inspect(dynamic_cast<TComp*>(&component));
}

void TObjInspWinPresenter::SelectTab(std::string_view caption) {
    const auto it = std::find(m_tabs.begin(), m_tabs.end(), caption);
    if (it == m_tabs.end() || static_cast<int>(it - m_tabs.begin()) == m_tab) {
        return;
    }
    TabChosen(static_cast<int>(it - m_tabs.begin()));
}

void TObjInspWinPresenter::SetViewLevel(int level) {
    ChooseLevel(level);
}

void TObjInspWinPresenter::UpdateTabs() {
    if (m_bean == nullptr) {
        return;
    }
    UpdateTabColours();
    TInspList* const shown = m_box.ShownList();
    if (shown == nullptr || shown->IsRedrawDisabled() || m_boxBusy) {
        return;
    }
    std::vector<TInspItem*> items;
    shown->CollectItems(items, true);
    const int level = InspectorDisplayLevel();
    for (TInspItem* item : items) {
        if (item->hasError() && item->isVisibleForDisplay(level, 0) &&
            m_box.RowIndexOf(*item) < 0) {
            m_box.RebuildRows();
            return;
        }
    }
}

void TObjInspWinPresenter::Refresh() {
    ShowPage();
}

void TObjInspWinPresenter::LeaveTab() {
    if (m_pageKind != PageComment) {
        m_box.ApplyEdit();
    }
    if (m_tab < 0) {
        if (m_mode == ModeConfiguration) {
            m_configurationColWidth = m_box.Column1End();
        } else if (m_mode == ModeUserModule) {
            m_userModuleColWidths = {m_box.Column1End(), m_box.Column2End()};
        }
        return;
    }
    if (m_pageKind == PageComment) {
        if (m_bean != nullptr && m_view.CommentModified()) {
            m_bean->Comment() = m_view.CommentLines();
            m_view.SetCommentModified(false);
            // A bean that goes with its closing project leaves the inspector too; the project
            // then records nothing more.
            if (TProject* project = CurrentProject();
                project != nullptr && !project->Closing() && !project->Status().ClearingProject) {
                project->Changed("Change bean comment");
            }
        }
    } else if (m_pageKind == PageUsed) {
        LeaveUsedPage();
    } else if (m_pageKind == PageItems && TabPosition() >= 0 && TabPosition() < 5) {
        const auto position = static_cast<std::size_t>(TabPosition());
        m_tabColWidths[position] = {m_box.Column1End(), m_box.Column2End()};
        m_tabItemIndex[position] = m_box.SelectedRow();
    }
    m_lastTabCaption = TabCaptionAt(m_tab);
}

void TObjInspWinPresenter::SelectItem(TInspItem& item) {
    m_box.SelectItem(&item);
}

void TObjInspWinPresenter::ShowWhenHidden() {
    if (m_view.IsShown()) {
        return;
    }
    m_view.SetShown(true);
    m_view.BringToFront();
}

std::string TObjInspWinPresenter::WindowName() const {
    return std::string(InspectorWindowName);
}

std::string TObjInspWinPresenter::TabCaption() const {
    return TabCaptionAt(m_tab);
}

TInspItem* TObjInspWinPresenter::SelectedItem() const {
    return m_box.GetSelectedItem();
}

void TObjInspWinPresenter::SetBoxBusy(bool busy) {
    m_boxBusy = busy;
}

void TObjInspWinPresenter::UpdateBox() {
    if (m_bean != nullptr || m_mode == ModeConfiguration || m_mode == ModeUserModule) {
        ShowPage();
    }
}

// --- what is inspected --------------------------------------------------------------------------

void TObjInspWinPresenter::Inspect(TComp* component) {
    if (const TBean* bean = AsBean(component); bean != nullptr && bean->IsPlaceholder()) {
        component = nullptr;
    }
    if (const auto* cpu = dynamic_cast<const TCpu*>(component);
        cpu != nullptr && !cpu->FullModelLoaded()) {
        component = nullptr;
    }
    if (component == nullptr && m_bean == nullptr) {
        return;
    }
    LeaveTab();
    if (component != m_bean && m_bean != nullptr) {
        PushHistory(*m_bean);
    }
    m_bean = component;
    m_cpu = dynamic_cast<TCpu*>(component);
    RebuildTabs();
    if (m_bean == nullptr) {
        return;
    }
    if (ProgramOptions().SynchrSelBeanInInspAndProjectTree) {
        if (IProjectTree* tree = ProjectTreeOf(m_bean->Owner())) {
            const TPrjNode* focused = tree->FocusedNode();
            if (focused != m_bean && (focused == nullptr || focused->DetailBean() != m_bean)) {
                (void)tree->SelectNode(*m_bean);
            }
        }
    }
    IPrphInspWindow& prph = PrphInspWindow();
    if (m_bean->IsEnabled() && m_prphDown && prph.IsVisible()) {
        prph.ShowBeanPeripherals(*m_bean, 2);
    }
}

void TObjInspWinPresenter::ShowItemList(int mode, TPrjNode* node, TInspList* list) {
    if (mode != ModeConfiguration && mode != ModeUserModule) {
        throw std::runtime_error("Internal error: unsupported OIT");
    }
    if (mode == m_mode && list == m_box.ShownList()) {
        return;
    }
    SetInspectMode(static_cast<TInspectMode>(mode));
    if (mode == ModeConfiguration) {
        m_configuration = node;
    } else {
        m_userModule = node;
    }
    m_itemList = list;
    m_box.SetList(list);
    ShowPage();
    UpdateCaption();
}

void TObjInspWinPresenter::ForgetBean() {
    TComp* const old = m_bean;
    if (old == nullptr) {
        return;
    }
    m_bean = nullptr;
    m_cpu = nullptr;
    // Neither Back nor Forward may lead to it again, not even to a later bean of its id.
    if (TKS_Sts* sts = old->Owner()) {
        const std::string id = std::to_string(old->GetId());
        for (TEnglishStringList* list : {&sts->BrowseBack, &sts->BrowseForward}) {
            for (int i = list->Count(); i-- > 0;) {
                if ((*list)[i] == id) {
                    list->Delete(i);
                }
            }
        }
    }
    m_box.SetList(nullptr);
    RebuildTabs();
}

void TObjInspWinPresenter::PushHistory(TComp& old) {
    TKS_Sts& sts = *old.Owner();
    const std::string id = std::to_string(old.GetId());
    if (m_browsingBack) {
        sts.BrowseForward.Add(id);
    } else {
        sts.BrowseBack.Add(id);
        if (m_clearForwardOnBrowse) {
            sts.BrowseForward.Clear();
        }
    }
}

bool TObjInspWinPresenter::CanBrowseBack() const {
    const TKS_Sts* sts = m_bean != nullptr ? m_bean->Owner() : CurrentStatus();
    return sts != nullptr && !sts->BrowseBack.Empty();
}

bool TObjInspWinPresenter::CanBrowseForward() const {
    const TKS_Sts* sts = m_bean != nullptr ? m_bean->Owner() : CurrentStatus();
    return sts != nullptr && !sts->BrowseForward.Empty();
}

void TObjInspWinPresenter::BrowseBack() {
    Browse(true);
}

void TObjInspWinPresenter::BrowseForward() {
    Browse(false);
}

void TObjInspWinPresenter::Browse(bool back) {
    TKS_Sts* sts = m_bean != nullptr ? m_bean->Owner() : CurrentStatus();
    TProject* project = sts != nullptr ? sts->Project : nullptr;
    if (project == nullptr) {
        return;
    }
    TEnglishStringList& list = back ? sts->BrowseBack : sts->BrowseForward;
    // Entries of deleted beans are skipped, one after another, until one still exists.
    while (!list.Empty()) {
        const std::string entry = list[list.Count() - 1];
        list.Delete(list.Count() - 1);
        const std::optional<std::int64_t> id = TryStrToInt64(entry);
        TComp* bean = id ? project->FindBeanById(static_cast<std::int32_t>(*id)) : nullptr;
        if (bean == nullptr) {
            continue;
        }
        bool& flag = back ? m_browsingBack : m_clearForwardOnBrowse;
        flag = back;
        struct TRestore {
            bool& flag;
            bool value;
            ~TRestore() { flag = value; }
        } restore{flag, !back};
        SetInspectMode(TInspectMode::Bean);
        Inspect(bean);
        break;
    }
    UpdateCommands();
}

// --- tabs and pages -----------------------------------------------------------------------------

std::string TObjInspWinPresenter::TabCaptionAt(int index) const {
    return index >= 0 && index < static_cast<int>(m_tabs.size())
               ? m_tabs[static_cast<std::size_t>(index)]
               : std::string();
}

std::string TObjInspWinPresenter::TabHint(int index) const {
    return index >= 0 && index < static_cast<int>(m_tabHints.size())
               ? m_tabHints[static_cast<std::size_t>(index)]
               : std::string();
}

std::uint32_t TObjInspWinPresenter::TabColour(int index) const {
    return index >= 0 && index < static_cast<int>(m_tabColours.size())
               ? m_tabColours[static_cast<std::size_t>(index)]
               : TabColourNormal;
}

int TObjInspWinPresenter::TabPosition() const {
    return m_tab;
}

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
    if (index == m_tab) {
        return;
    }
    LeaveTab();
    m_tab = index;
    m_view.SetCurrentTab(index);
    ShowPage();
}

void TObjInspWinPresenter::RebuildTabs() {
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
    m_tabHints = hints;
    if (captions != m_tabs) {
        m_tabs = captions;
        m_view.SetTabs(m_tabs);
        m_tab = m_tabs.empty() ? -1 : 0;
    }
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
    m_view.SetCommandEnabled(
        TInspCommand::VisibilityMenu,
        !m_templateEditor && (m_mode == ModeConfiguration || beanMode || m_mode == ModeUserModule));
    m_view.SetCommandEnabled(TInspCommand::TemplateMenu, hasBean);
    const TBean* bean = AsBean(m_bean);
    m_view.SetCommandEnabled(TInspCommand::RestoreTemplate,
                             bean != nullptr && !bean->TemplateName().empty());
    m_view.SetCommandEnabled(TInspCommand::PrphInit,
                             hasBean && ProgramOptions().PeripheralInitialization);
    m_view.SetCommandEnabled(TInspCommand::Back, CanBrowseBack());
    m_view.SetCommandEnabled(TInspCommand::Forward, CanBrowseForward());
}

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
            m_box.SetList(nullptr);
        }
        m_view.SetCommentModified(false);
        UpdateStatusLine();
        return;
    }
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
        if (m_mode != ModeConfiguration && m_mode != ModeUserModule) {
            m_box.SetList(nullptr);
        }
    } else if (bean != nullptr) {
        UpdateTabs();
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
            ShowUsedPage();
        } else {
            m_box.SetList(nullptr);
        }
    } else {
        m_box.SetList(nullptr);
    }
    if (m_pageKind == PageItems && m_box.RowCount() > 0 && m_header.empty()) {
        const int stored =
            m_tab >= 0 && m_tab < 5 ? m_tabItemIndex[static_cast<std::size_t>(m_tab)] : 0;
        m_box.SelectRow(stored < m_box.RowCount() ? stored : 0);
    }
    RememberGroups();
    UpdateStatusLine();
}

void TObjInspWinPresenter::SetControlMenu(TInspMenu menu) {
    m_controlMenu = menu;
    m_view.SetControlMenu(menu);
}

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

void TObjInspWinPresenter::SetColumns(int c1, int c2) {
    const int width = m_box.Width();
    if (c2 < 1) {
        c1 = std::min(c1, width - MinimumColumnGap);
    } else {
        c2 = std::min(c2, width - MinimumColumnGap);
        c1 = std::min(c1, c2 - MinimumColumnGap);
    }
    m_box.SetColumn1End(c1);
    m_box.SetColumn2End(c2);
}

std::array<int, 2> TObjInspWinPresenter::TabColumns(int position) const {
    return position >= 0 && position < 5 ? m_tabColWidths[static_cast<std::size_t>(position)]
                                         : std::array<int, 2>{};
}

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
        if (m_cpu->DebuggerProperties() != nullptr && m_cpu->DebuggerProperties()->GetCount() > 0) {
            m_tabColours[4] = colour(m_cpu->DebuggerProperties());
        }
    }
    m_view.SetTabColours({m_tabColours.begin(), m_tabColours.end()});
}

void TObjInspWinPresenter::UpdateCaption() {
    const std::string_view mode = m_mode >= 0 && m_mode < static_cast<int>(ModeNames.size())
                                      ? ModeNames[static_cast<std::size_t>(m_mode)]
                                      : ModeNames[0];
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

void TObjInspWinPresenter::ChooseLevel(int level) {
    if (level >= 0 && level <= 2) {
        SetInspectorDisplayLevel(level);
    }
    m_box.RebuildRows();
    UpdateStatusLine();
    if (TProject* project = CurrentProject()) {
        if (IProjectTree* tree = ProjectTreeOf(&project->Status())) {
            tree->RefreshChangedNodes();
        }
    }
}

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
    m_box.SetOwnedList(std::move(page));
    m_box.SelectRow(std::min(cpu.UsedPageItemIndex(), m_box.RowCount() - 1));
    m_pageKind = PageUsed;
}

void TObjInspWinPresenter::LeaveUsedPage() {
    if (m_cpu == nullptr) {
        return;
    }
    m_cpu->SetUsedPageItemIndex(std::max(0, m_box.SelectedRow()));
    if (TInspList* page = m_box.ShownList()) {
        for (std::size_t g = 0; g < UsedGroups().size(); ++g) {
            if (const TInspItem* group = page->FindByName(UsedGroups()[g].name)) {
                m_cpu->UsedGroupExpanded()[g] = GroupOpen(*group);
            }
        }
    }
    m_usedPageColWidths = {m_box.Column1End(), m_box.Column2End()};
}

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
        list.erase(at);
        if (project != nullptr) {
            project->RecheckAll();
        }
    }
    if (TInspList* page = m_box.ShownList()) {
        std::vector<TInspItem*> items;
        page->CollectItems(items, true);
        for (TInspItem* each : items) {
            each->itemChanged(nullptr);
        }
    }
}

// --- the edit flow ------------------------------------------------------------------------------

std::string TObjInspWinPresenter::UndoText(TInspItem& item) const {
    if (m_bean == nullptr) {
        return {};
    }
    const std::string dev = m_bean->GetDeviceName();
    const TBean* bean = AsBean(m_bean);
    const TInspList* root = item.getRootList();
    const TInspItem* parent = item.parentItem();
    const std::string parentName = parent != nullptr ? parent->itemName() : std::string();
    const bool onEvents = bean != nullptr && root == bean->EventList();
    if (const auto* method = dynamic_cast<const TMthdItem*>(&item)) {
        return "Change method " + method->userMethodName() + " from bean " + dev;
    }
    if (onEvents && dynamic_cast<const TEvntItem*>(&item) != nullptr) {
        return "Change event " + item.itemName() + " from bean " + dev;
    }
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
    if (m_templateEditor) {
        return;
    }
    TProject* const project = CurrentProject();
    if (project == nullptr) {
        return;
    }
    bool needsGeneration = true;
    if (!(m_pageKind == PageUsed && IsGroup(item))) {
        needsGeneration = RecordValueChange(item);
    }
    if (m_pageKind == PageUsed) {
        UsedItemChanged(item);
        return;
    }
    PropagateChange(item, needsGeneration);
}

bool TObjInspWinPresenter::RecordValueChange(TInspItem& item) {
    TProject& project = *CurrentProject();
    if (m_pageKind == PageDebugger && m_cpu != nullptr) {
        const TDebuggerDesc* desc = DebuggerDescs().FindDebuggerDesc(m_cpu->DebuggerName());
        if (desc != nullptr && !desc->PropertyChangeNeedGeneration) {
            project.SetModified("Change debugger settings");
            return false;
        }
    }
    project.Changed(UndoText(item));
    return true;
}

void TObjInspWinPresenter::PropagateChange(TInspItem& item, bool needsGeneration) {
    if (dynamic_cast<const TCompNameItem*>(&item) != nullptr) {
        UpdateCaption();
    }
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
    if (inspected != nullptr && (m_cpu != nullptr || inspected != owner)) {
        for (TInspItem* up = &item; up != nullptr; up = up->parentItem()) {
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
    if (m_bean != nullptr && prph.IsVisible() && m_prphDown) {
        prph.ShowBeanPeripherals(*m_bean, 1);
    }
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
        if (!DataFiles().FindDataRootPlain(page + ".html")) {
            return false;
        }
        Shell().BuildHelpPage(page, "");
        return true;
    };
    if (tab == TabBuildOptions && m_cpu != nullptr) {
        const std::string page = "Config\\Compiler\\" + m_cpu->CompilerName();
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
    return m_controlMenu == TInspMenu::Property && m_pageKind == PageItems && !IsFrozen() &&
           m_box.CanDeleteListElement(m_box.GetSelectedItem());
}

void TObjInspWinPresenter::DeleteListItem() {
    if (CanDeleteListItem()) {
        m_box.DeleteListElement(m_box.GetSelectedItem());
    }
}

int TObjInspWinPresenter::MinimumTrackingWidth(int windowWidth, int controlWidth) const {
    const int widest = std::max(m_box.Column1End(), m_box.Column2End());
    return std::max(InspMinimumWidth, widest + windowWidth - controlWidth + MinimumColumnGap);
}

std::vector<std::string> TObjInspWinPresenter::ActiveTemplates(int& checked) const {
    std::vector<std::string> entries = {"No template"};
    checked = 0;
    const TBean* bean = AsBean(m_bean);
    const auto* project = dynamic_cast<const TProjectStd*>(CurrentProject());
    if (bean == nullptr || project == nullptr || bean->InheritItem() != nullptr) {
        return entries;
    }
    for (const std::string& entry :
         project->GetBeanTemplateList(bean, bean->GetTypeName(), m_cpu != nullptr, false)) {
        const std::size_t dash = entry.find(" - ");
        const std::string name = dash == std::string::npos ? entry : entry.substr(0, dash);
        if (SameText(name, bean->TemplateName())) {
            checked = static_cast<int>(entries.size());
        }
        entries.push_back(entry);
    }
    return entries;
}

// --- activation and closing ---------------------------------------------------------------------

void TObjInspWinPresenter::Activated() {
    if (m_raisingCompanion) {
        m_raisingCompanion = false;
        return;
    }
    Dock(true);
}

void TObjInspWinPresenter::Deactivated() {
    LeaveTab();
}

void TObjInspWinPresenter::Closed() {
    if (m_prphDown && !IsAppTerminating()) {
        PrphInspWindow().Close();
    }
    LeaveTab();
    Inspect(nullptr);
    m_configuration = nullptr;
    m_userModule = nullptr;
}

// --- desktop keys -------------------------------------------------------------------------------

void TObjInspWinPresenter::SaveDesktopKeys(TLines& lines) const {
    for (std::size_t position = 0; position < m_tabColWidths.size(); ++position) {
        for (std::size_t end = 0; end < 2; ++end) {
            WriteInt64Field(lines, "ColWidth" + std::to_string(position) + std::to_string(end + 1),
                            m_tabColWidths[position][end]);
        }
    }
    WriteInt64Field(lines, "ViewItemLevel", InspectorDisplayLevel());
}

void TObjInspWinPresenter::LoadDesktopKeys(TLinesView lines, int& cursor) {
    for (std::size_t position = 0; position < m_tabColWidths.size(); ++position) {
        for (std::size_t end = 0; end < 2; ++end) {
            int& value = m_tabColWidths[position][end];
            value = static_cast<int>(ReadInt64Field(
                lines, cursor, "ColWidth" + std::to_string(position) + std::to_string(end + 1),
                value));
        }
    }
    const std::int64_t level =
        ReadInt64Field(lines, cursor, "ViewItemLevel", InspectorDisplayLevel());
    // The full views are not offered here, and a value outside the levels reads as Basic too.
    ChooseLevel(level >= 0 && level <= 2 ? static_cast<int>(level) : 0);
    DefaultColumnWidths();
    ShowPage();
}

// --- template editor ----------------------------------------------------------------------------

void TObjInspWinPresenter::SetTemplateEditorMode(bool on) {
    TInspectorShared& shared = InspectorShared();
    shared.stateSignMode = on ? 1 : 0;
    shared.defaultStateSign = on ? TInspImage::Editable : TInspImage::Ok;
    m_view.ShowTemplateState(on);
    m_box.SetStatusClickMode(on);
    // The status column shows the read-only marks, which a click there toggles.
    m_box.SetStateButton(on);
    m_box.SetKeepGroupSigns(on);
    m_templateEditor = on;
    UpdateCommands();
    MarkTemplateItems(on);
    ShowPage();
    UpdateStatusLine();
    UpdateCaption();
}

void TObjInspWinPresenter::MarkTemplateItems(bool on) {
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
            item->setStatusSign(on && item->getReadOnly() ? TInspImage::ReadOnly
                                                          : TStatusSign::None);
        }
    }
}

bool TObjInspWinPresenter::EditTemplate(TComp* bean) {
    if (bean == nullptr || !m_makeEditor || (bean->Owner() != nullptr && bean->Owner()->Frozen)) {
        return false;
    }
    const bool wasShown = m_view.IsShown();
    const int c1 = m_box.Column1End();
    const int c2 = m_box.Column2End();
    TKS_Sts* const sts = CurrentStatus();
    const TEnglishStringList back = sts != nullptr ? sts->BrowseBack : TEnglishStringList();
    const TEnglishStringList forward = sts != nullptr ? sts->BrowseForward : TEnglishStringList();
    std::unique_ptr<ITemplateEditorInstance> editor = m_makeEditor();
    m_view.SetShown(false);
    SetInspectMode(TInspectMode::Bean);
    Inspect(nullptr);
    SetTemplateLevelEditing(true);
    bool ok = false;
    // Whatever ends the run, the permanent inspector, the history and the flags come back.
    struct TRestore {
        TObjInspWinPresenter& self;
        std::unique_ptr<ITemplateEditorInstance>& editor;
        TComp* bean;
        bool shown;
        TKS_Sts* sts;
        const TEnglishStringList& back;
        const TEnglishStringList& forward;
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
            editor.reset();
            if (sts != nullptr) {
                sts->BrowseBack = back;
                sts->BrowseForward = forward;
            }
            self.SetInspectMode(TInspectMode::Bean);
            self.Inspect(bean);
            if (sts != nullptr) {
                sts->BrowseBack = back;
                sts->BrowseForward = forward;
            }
            self.UpdateCommands();
            self.m_view.SetShown(shown);
        }
    } restore{*this, editor, bean, wasShown, sts, back, forward, ok};
    TObjInspWinPresenter& second = editor->Presenter();
    const TWinRect bounds = m_view.Bounds();
    const TWinRect work = m_view.WorkArea();
    second.View().SetBounds({work.left + (work.width - bounds.width) / 2,
                             work.top + (work.height - bounds.height) / 2, bounds.width,
                             bounds.height});
    second.SetTemplateEditorMode(true);
    second.SetInspectMode(TInspectMode::Bean);
    second.Inspect(bean);
    second.SetTemplateEditorMode(true);
    second.SetColumns(c1, c2);
    if (sts != nullptr) {
        sts->BrowseBack.Clear();
        sts->BrowseForward.Clear();
    }
    ok = editor->RunModal();
    return ok;
}

bool TObjInspWinPresenter::ConfirmTemplate() {
    m_box.ApplyEdit();
    const TBean* bean = AsBean(m_bean);
    const TInspList* methods = bean != nullptr ? bean->MethodList() : nullptr;
    if (methods == nullptr) {
        return true;
    }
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
    if (!m_templateEditor || m_box.StateColumnWidth() == 0 || !item.getHasValue()) {
        return;
    }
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
    const auto next = static_cast<TItemLevel>((static_cast<int>(item.itemLevel()) + 1) % 4);
    item.setItemLevel(next);
    m_box.InvalidateItem(item);
}

// --- docking ------------------------------------------------------------------------------------

void TObjInspWinPresenter::PrphButtonToggled(bool down) {
    IPrphInspWindow& prph = PrphInspWindow();
    m_prphDown = down;
    if (down) {
        m_positioning = true;
        m_view.SetPrphButton(true, std::string(PrphCaptionDown));
        prph.ShowPeripheralInit(2);
        if (m_mode == ModeBean && m_bean != nullptr) {
            prph.ShowBeanPeripherals(*m_bean, 2);
        }
        m_openedPrphInsp = !prph.IsVisible();
        if (m_openedPrphInsp) {
            prph.BringToFront();
        }
        TWinRect bounds = m_view.Bounds();
        if (bounds.Right() >= m_view.ScreenWidth() - EdgeSnap) {
            bounds.left = std::max(0, bounds.left - prph.Bounds().width);
            m_view.SetBounds(bounds);
        }
        Dock(true);
        m_positioning = false;
        return;
    }
    m_view.SetPrphButton(false, std::string(PrphCaptionUp));
    if (!m_openedPrphInsp) {
        return;
    }
    if (prph.Bounds().Right() >= m_view.ScreenWidth() - EdgeSnap) {
        TWinRect bounds = m_view.Bounds();
        bounds.left = m_view.ScreenWidth() - bounds.width;
        m_positioning = true;
        m_view.SetBounds(bounds);
        m_positioning = false;
    }
    prph.Close();
}

void TObjInspWinPresenter::Moved() {
    if (m_positioning) {
        return;
    }
    m_positioning = true;
    Dock(false);
    m_positioning = false;
}

void TObjInspWinPresenter::Dock(bool bringToFront) {
    IPrphInspWindow& prph = PrphInspWindow();
    if (!m_prphDown || !prph.Exists() || !prph.IsVisible() || prph.Positioning()) {
        return;
    }
    if (bringToFront && !m_view.PrphInspBehind()) {
        m_raisingCompanion = true;
        prph.BringToFront();
        m_view.ProcessPendingEvents();
        m_view.BringToFront();
    }
    const TWinRect bounds = m_view.Bounds();
    const TWinRect other = prph.Bounds();
    // Moves of top-level windows arrive later as events: only a real change is passed on, so
    // the two windows settle instead of moving each other for ever.
    const TWinRect target{std::min(m_view.ScreenWidth() - KeptOnScreen, bounds.Right()), bounds.top,
                          other.width, bounds.height};
    if (target != other) {
        prph.SetBounds(target);
    }
}

void TObjInspWinPresenter::PrphInspMoved() {
    IPrphInspWindow& prph = PrphInspWindow();
    if (!m_view.IsShown() || !m_prphDown || m_positioning) {
        return;
    }
    const TWinRect other = prph.Bounds();
    const TWinRect bounds = m_view.Bounds();
    const TWinRect target{std::max(KeptOnScreen - bounds.width, other.left - bounds.width),
                          other.top, bounds.width, other.height};
    if (target == bounds) {
        return;
    }
    m_positioning = true;
    m_view.SetBounds(target);
    m_positioning = false;
}

void TObjInspWinPresenter::PrphInspClosed() {
    if (m_prphDown) {
        PrphButtonToggled(false);
    }
}

} // namespace ds
