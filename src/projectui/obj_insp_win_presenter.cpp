/*
 * Drives the bean inspector: what is inspected, the tabs and rows shown for it, the history of
 * beans, and the docking beside the peripheral inspector. Beans come in through Inspect, which has
 * LeaveTab store the page before the bean is swapped; the item lists of configurations and user
 * modules come in through ShowItemList. The mode, the inspected pointers and the box's list belong
 * together, so SetInspectMode drops the old subject before it takes a new mode. While the docking
 * button is down each window follows the other, and m_positioning keeps a move made here from
 * being answered as if the user had made it.
 */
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

IObjInspWinView::~IObjInspWinView() = default;
ITemplateEditorInstance::~ITemplateEditorInstance() = default;
IPrphInspWindow::~IPrphInspWindow() = default;
IPrphInspDockTarget::~IPrphInspDockTarget() = default;
IBeanIconDialog::~IBeanIconDialog() = default;

namespace {

// These three are not owned. Whoever registers an object has to register another or nullptr before
// destroying it, as the accessors hand out the stored pointer unchecked.
IPrphInspWindow* s_prphInspWindow = nullptr;
IPrphInspDockTarget* s_prphInspDockTarget = nullptr;
IBeanIconDialog* s_beanIconDialog = nullptr;

bool s_templateLevelEditing = false;

// The index is the visibility level. Levels 3 and 4 can be named here, but LoadDesktopKeys
// restores only 0 to 2.
constexpr std::array<std::string_view, 5> LevelNames = {"BASIC", "ADVANCED", "EXPERT", "# FULL #",
                                                        "# FULL (NO CPU) #"};

constexpr std::string_view PrphCaptionUp = "Peripheral Initialization >";
constexpr std::string_view PrphCaptionDown = "< Peripheral Initialization";

// Docking: how near the screen's right edge counts as "at the edge", and how much of the
// peripheral inspector always stays on the screen.
constexpr int EdgeSnap = 16;
constexpr int KeptOnScreen = 128;

} // namespace

TBean* AsBean(TComp* comp) {
    return dynamic_cast<TBean*>(comp);
}

bool IsGroup(const TInspItem& item) {
    return dynamic_cast<const TGrupPrev*>(&item) != nullptr;
}

// An item that is no group counts as closed, so callers need not ask IsGroup first.
bool GroupOpen(const TInspItem& item) {
    const auto* group = dynamic_cast<const TGrupPrev*>(&item);
    return group != nullptr && group->expanded() != TExpanded::expNO;
}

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
    // The callbacks capture this, which ties them to the presenter's life; the destructor has to
    // take them out again.
    m_box.SetEvents({[this](TInspItem& item) { BoxChanged(item); },
                     [this](TInspItem& item) { BoxValueChanged(item); },
                     [this](TInspItem& item) { BoxStatusClick(item); },
                     [this](TInspItem& item) { BoxThirdColClick(item); }, nullptr});
    DefaultColumnWidths();
    m_view.SetPrphButton(false, std::string(PrphCaptionUp));
    RebuildTabs();
}

TObjInspWinPresenter::~TObjInspWinPresenter() {
    // The box is only referenced and can live on. Its events go first, so that nothing set off by
    // dropping the list reaches a presenter that is being destroyed.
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
    // Runs while m_mode still has its old value, so that LeaveTab, called from there when a bean
    // is shown, stores the page under the mode it belongs to.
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
    // A bean takes precedence over the mode. Without one the result is null unless a configuration
    // or user module is set.
    if (m_bean != nullptr) {
        return m_bean;
    }
    return m_mode == ModeConfiguration ? m_configuration : m_userModule;
}

TInspList* TObjInspWinPresenter::ShownList() const {
    return m_box.ShownList();
}

void TObjInspWinPresenter::InspectComponent(TPrjNode& component) {
    // In the two list modes a node of another kind is ignored and the list stays. In the other
    // modes a node that is no TComp reaches Inspect as null and empties the inspector.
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

// Besides the tab colours this brings hidden errors into view: an item that has an error and is
// visible at the present level but has no row makes the box build its rows anew. One such item is
// enough, since the rebuild covers them all.
void TObjInspWinPresenter::UpdateTabs() {
    if (m_bean == nullptr) {
        return;
    }
    UpdateTabColours();
    TInspList* const shown = m_box.ShownList();
    // The rows stay as they are while the list holds back its redrawing or SetBoxBusy has marked
    // the box as busy.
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
    // The page is shown again as the user left it: the column ends dragged, the row selected
    // and the comment typed since it was first shown are kept, not those of that first showing.
    LeaveTab();
    ShowPage();
}

void TObjInspWinPresenter::LeaveTab() {
    if (m_pageKind != PageComment) {
        m_box.ApplyEdit();
    }
    // Without a tab the page is an item list, and only its column ends are kept, separately for
    // each of the two modes.
    if (m_tab < 0) {
        if (m_mode == ModeConfiguration) {
            m_configurationColWidth = m_box.Column1End();
        } else if (m_mode == ModeUserModule) {
            m_userModuleColWidths = {m_box.Column1End(), m_box.Column2End()};
        }
        return;
    }
    if (m_pageKind == PageComment) {
        // The flag is cleared once the text is copied, so a second call finds nothing to store.
        // Closed relies on this: it calls LeaveTab itself and again through Inspect, yet the
        // change is recorded once.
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
        // The test above limits the position to 0 to 4 before it is used as an index into both
        // arrays.
        const auto position = static_cast<std::size_t>(TabPosition());
        m_tabColWidths[position] = {m_box.Column1End(), m_box.Column2End()};
        m_tabItemIndex[position] = m_box.SelectedRow();
    }
    m_lastTabCaption = TabCaptionAt(m_tab);
}

void TObjInspWinPresenter::SelectItem(TInspItem& item) {
    m_box.SelectItem(&item);
}

// A window already shown stays where it is, even behind others. BringToFront raises it in either
// case, and RaiseShown never shows a hidden one.
void TObjInspWinPresenter::ShowWhenHidden() {
    if (m_view.IsShown()) {
        return;
    }
    m_view.SetShown(true);
    m_view.BringToFront();
}

void TObjInspWinPresenter::BringToFront() {
    if (!m_view.IsShown()) {
        m_view.SetShown(true);
    }
    m_view.BringToFront();
}

void TObjInspWinPresenter::RaiseShown() {
    if (m_view.IsShown()) {
        m_view.Raise();
    }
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
    // A placeholder bean, like a CPU whose full model is not loaded, counts as no bean: asking for
    // one empties the inspector instead of leaving the previous bean there.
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
    // Has to come before m_bean changes, because LeaveTab writes the typed comment into the bean
    // m_bean points to.
    LeaveTab();
    // Inspecting the same bean again rebuilds its tabs but adds nothing to the history.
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
            // A focus on the bean or on a node whose DetailBean is this bean is left alone;
            // otherwise the selection would jump from such a node up to its bean.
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
    // Other modes have no item list, so a call with one is a programming error and throws before
    // anything has changed.
    if (mode != ModeConfiguration && mode != ModeUserModule) {
        throw std::runtime_error("Internal error: unsupported OIT");
    }
    if (mode == m_mode && list == m_box.ShownList()) {
        return;
    }
    // SetInspectMode clears both node pointers and the list when the mode changes, so the new ones
    // are stored after it. When only the list differs it returns early and they simply replace the
    // old ones.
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
    // The pointers are cleared before the box and the tabs are rebuilt, so that the rebuilding no
    // longer meets the node that is going away. LeaveTab is not called here, and a comment still
    // being typed is not stored.
    m_bean = nullptr;
    m_cpu = nullptr;
    // Neither Back nor Forward may lead to it again, not even to a later bean of its id.
    if (TKS_Sts* sts = old->Owner()) {
        const std::string id = std::to_string(old->GetId());
        for (TEnglishStringList* list : {&sts->BrowseBack, &sts->BrowseForward}) {
            // Counts down because Delete moves the later entries forward. With "7", "3", "7" and
            // the id 7, index 2 goes, 1 stays and 0 goes; an empty list gives no pass.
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

// Files the bean being left under the list that leads back to it. After A, B and C, Back holds A
// and B; going back from C takes B out and puts C into Forward. Opening D from there adds B to
// Back and, with m_clearForwardOnBrowse set, empties Forward, since C no longer follows.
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
    // Without a bean the history of the current status record counts, the same choice Browse
    // makes.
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
        // The newest entry is at the end. It is taken out before the bean is inspected, so a bean
        // that no longer exists, or an entry that is no number, is used up and the loop comes to
        // an end.
        const std::string entry = list[list.Count() - 1];
        list.Delete(list.Count() - 1);
        const std::optional<std::int64_t> id = TryStrToInt64(entry);
        TComp* bean = id ? project->FindBeanById(static_cast<std::int32_t>(*id)) : nullptr;
        if (bean == nullptr) {
            continue;
        }
        // Going back turns m_browsingBack on, going forward turns m_clearForwardOnBrowse off; both
        // are the value of back. Outside browsing each flag has the opposite value, which the
        // destructor of restore sets even when Inspect throws.
        bool& flag = back ? m_browsingBack : m_clearForwardOnBrowse;
        flag = back;
        struct TRestore {
            bool& flag;
            bool value;
            ~TRestore() { flag = value; }
        } restore{flag, !back};
        // Done under the flag as well: a change of mode already lets go of the old bean and files
        // it in the history.
        SetInspectMode(TInspectMode::Bean);
        Inspect(bean);
        break;
    }
    UpdateCommands();
}

// --- activation and closing ---------------------------------------------------------------------

void TObjInspWinPresenter::Activated() {
    // A target CPU change the project deferred while it loaded takes effect now.
    if (TProject* project = CurrentProject()) {
        project->ApplyPendingTargetCpu();
    }
    // Dock raises the companion and then this window again, which can activate it once more. That
    // activation ends here; docking again would raise the two windows in turn without end.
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
    // Called directly because Inspect(nullptr) returns at once when no bean is shown, and the
    // column ends of an item list would then be lost.
    LeaveTab();
    Inspect(nullptr);
    m_configuration = nullptr;
    m_userModule = nullptr;
}

// --- desktop keys -------------------------------------------------------------------------------

void TObjInspWinPresenter::SaveDesktopKeys(TLines& lines) const {
    for (std::size_t position = 0; position < m_tabColWidths.size(); ++position) {
        for (std::size_t end = 0; end < 2; ++end) {
            // The key is made of the tab position and the column end counted from 1: position 2
            // gives "ColWidth21" and "ColWidth22". LoadDesktopKeys builds the same names in the
            // same order.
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
            // The width in use is passed as the default, so a key that is absent from the file
            // changes nothing.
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

// --- docking ------------------------------------------------------------------------------------

void TObjInspWinPresenter::PrphButtonToggled(bool down) {
    IPrphInspWindow& prph = PrphInspWindow();
    // Set before anything else, since Dock, PrphInspMoved and PrphInspClosed all test it. On
    // release it is already false when the peripheral inspector is closed below, so a closing
    // notice from there does not lead back here.
    m_prphDown = down;
    if (down) {
        // Holds off Moved and PrphInspMoved until both windows have their places.
        m_positioning = true;
        m_view.SetPrphButton(true, std::string(PrphCaptionDown));
        prph.ShowPeripheralInit(2);
        if (m_mode == ModeBean && m_bean != nullptr) {
            prph.ShowBeanPeripherals(*m_bean, 2);
        }
        // Remembers whether the button brought the window up; releasing the button closes only a
        // window that it opened.
        m_openedPrphInsp = !prph.IsVisible();
        if (m_openedPrphInsp) {
            prph.BringToFront();
        }
        TWinRect bounds = m_view.Bounds();
        // At the right edge this window moves left to make room. On a screen 1920 wide a right
        // edge of 1910 is past 1904, so with a left of 1500 and a companion 400 wide the new left
        // is 1100; it never goes below 0.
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
    // The reverse of the move above: when the companion stands at the right edge, this window
    // takes that edge. The bounds are read before Close, while the companion is still in place.
    if (prph.Bounds().Right() >= m_view.ScreenWidth() - EdgeSnap) {
        TWinRect bounds = m_view.Bounds();
        bounds.left = m_view.ScreenWidth() - bounds.width;
        m_positioning = true;
        m_view.SetBounds(bounds);
        m_positioning = false;
    }
    prph.Close();
}

// Follows with the companion without raising it. The guard stops a move caused by docking from
// starting another.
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
    // The companion is raised first and this window last, so that it ends up on top with the
    // companion right behind it. The flag is set beforehand because the activation can arrive
    // while the events are processed.
    if (bringToFront && !m_view.PrphInspBehind()) {
        m_raisingCompanion = true;
        prph.BringToFront();
        m_view.ProcessPendingEvents();
        m_view.BringToFront();
    }
    // The companion takes this window's top and height, keeps its own width and starts at this
    // window's right edge. With a screen 1920 wide and a right edge of 1850 it starts at 1792,
    // which leaves 128 of it visible.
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
    // The mirror of Dock: this window is placed to end where the companion begins. With a width of
    // 400 and the companion at 100 the left would be -300, but -272 is used, so that 128 of this
    // window stays on the screen.
    const TWinRect other = prph.Bounds();
    const TWinRect bounds = m_view.Bounds();
    const TWinRect target{std::max(KeptOnScreen - bounds.width, other.left - bounds.width),
                          other.top, bounds.width, other.height};
    if (target == bounds) {
        return;
    }
    // Keeps Moved from answering this change by docking the companion again.
    m_positioning = true;
    m_view.SetBounds(target);
    m_positioning = false;
}

void TObjInspWinPresenter::PrphInspClosed() {
    // Releasing the button clears m_prphDown, so a second notice of the same closing does nothing.
    if (m_prphDown) {
        PrphButtonToggled(false);
    }
}

} // namespace ds
