#pragma once
// TObjInspWinPresenter: the logic of the bean inspector window without any toolkit. It chooses
// which item list the inspector control shows (a bean's tabs, the CPU bean's tabs with the
// "Used" page, a configuration, a user module), names every change for the project's undo
// queue, keeps the back/forward history, the visibility level, the column widths per tab, the
// template editor state and the docking of the peripheral inspector. The widget owns it and the
// control's model; it reaches the screen only through IObjInspWinView.

#include "projectui/i_prph_insp_window.h"

#include "foundation/sectioned_text.h"
#include "project/i_project_windows.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TComp;
class TCpu;
class TInspItem;
class TInspList;
class TInspectorBoxModel;
class TObjInspWinPresenter;
class TPrjNode;
class TProject;

// The window's commands whose enabled state the presenter decides.
enum class TInspCommand : std::uint8_t {
    Back,
    Forward,
    BeanMenu,
    VisibilityMenu,
    TemplateMenu,
    RestoreTemplate,
    PrphInit,
};

// The status line: the level panel lowered, the fourth panel's text and the line's hint.
struct TInspStatusLine {
    int level = 0;
    std::string text;
    std::string hint;
};

// The context menu of the inspector control on the page shown.
enum class TInspMenu : std::uint8_t {
    None,
    Property, // "&Delete item from list" and the help
    Method,   // the help
    Event,    // the help
};

// The window is never narrower than this, nor lower than InspMinimumHeight.
inline constexpr int InspMinimumWidth = 300;
inline constexpr int InspMinimumHeight = 240;

// Colours of the tab captions (lowest byte red).
inline constexpr std::uint32_t TabColourNormal = 0x000000;
inline constexpr std::uint32_t TabColourError = 0x800080;

class IObjInspWinView {
public:
    virtual ~IObjInspWinView();
    virtual void SetCaption(const std::string& caption) = 0;
    // Replaces the tabs; an empty list hides the tab control.
    virtual void SetTabs(const std::vector<std::string>& captions) = 0;
    virtual void SetCurrentTab(int index) = 0;
    virtual void SetTabColours(const std::vector<std::uint32_t>& colours) = 0;
    // A text in place of the control; empty shows the control again.
    virtual void ShowHeader(const std::string& text) = 0;
    // The control's context menu for the page.
    virtual void SetControlMenu(TInspMenu menu) = 0;
    // The comment memo in place of the control (shown), or the control again.
    virtual void ShowComment(bool shown, bool enabled, const TLines& lines) = 0;
    [[nodiscard]] virtual TLines CommentLines() const = 0;
    [[nodiscard]] virtual bool CommentModified() const = 0;
    virtual void SetCommentModified(bool modified) = 0;
    virtual void SetCommandEnabled(TInspCommand command, bool enabled) = 0;
    virtual void ShowStatus(const TInspStatusLine& status) = 0;
    // The template editor's instruction panel and OK button, the docking button hidden.
    virtual void ShowTemplateState(bool on) = 0;
    virtual void SetPrphButton(bool down, const std::string& caption) = 0;
    // The window's place, the screen's width and work area, and the stacking order.
    [[nodiscard]] virtual TWinRect Bounds() const = 0;
    virtual void SetBounds(const TWinRect& bounds) = 0;
    [[nodiscard]] virtual int ScreenWidth() const = 0;
    [[nodiscard]] virtual TWinRect WorkArea() const = 0;
    [[nodiscard]] virtual bool IsShown() const = 0;
    virtual void SetShown(bool shown) = 0;
    // True when the window directly behind this one is the peripheral inspector.
    [[nodiscard]] virtual bool PrphInspBehind() const = 0;
    virtual void BringToFront() = 0;
    // Raises the window without taking the focus.
    virtual void Raise() = 0;
    virtual void ProcessPendingEvents() = 0;
};

// The template editor's second, modal instance, made by the widget (or a test).
class ITemplateEditorInstance {
public:
    virtual ~ITemplateEditorInstance();
    [[nodiscard]] virtual TObjInspWinPresenter& Presenter() = 0;
    // Shows the instance modally; true when it closed with OK.
    [[nodiscard]] virtual bool RunModal() = 0;
};
using TTemplateEditorMaker = std::function<std::unique_ptr<ITemplateEditorInstance>()>;

// Inspect modes beyond those the project knows (the window only shows their captions).
inline constexpr int InspectModeCpu = 2;

class TObjInspWinPresenter final : public IInspectorWindow, public IPrphInspDockTarget {
public:
    // The control's model stays the caller's and outlives the presenter.
    TObjInspWinPresenter(IObjInspWinView& view, TInspectorBoxModel& box);
    ~TObjInspWinPresenter() override;
    TObjInspWinPresenter(const TObjInspWinPresenter&) = delete;
    TObjInspWinPresenter& operator=(const TObjInspWinPresenter&) = delete;

    // IInspectorWindow.
    void SetInspectMode(TInspectMode mode) override;
    [[nodiscard]] TInspectMode InspectMode() const override;
    [[nodiscard]] TPrjNode* InspectedNode() const override;
    [[nodiscard]] TInspList* ShownList() const override;
    // A configuration or user module in modes 1 and 6 shows its item list; otherwise the bean.
    void InspectComponent(TPrjNode& component) override;
    void SelectTab(std::string_view caption) override;
    void SetViewLevel(int level) override;
    void UpdateTabs() override;
    void Refresh() override;
    void LeaveTab() override;
    void SelectFirstErrorPage() override;
    [[nodiscard]] bool TemplateEditorMode() const override { return m_templateEditor; }
    void ShowWhenHidden() override;
    void BringToFront() override;
    void RaiseShown() override;
    void SelectItem(TInspItem& item) override;
    [[nodiscard]] std::string WindowName() const override;
    [[nodiscard]] std::string TabCaption() const override;
    [[nodiscard]] TInspItem* SelectedItem() const override;
    void SetBoxBusy(bool busy) override;
    void UpdateBox() override;

    // Shows a bean or none (nullptr).
    void Inspect(TComp* component);
    // Mode 1 or 6 only; throws "Internal error: unsupported OIT" for any other.
    void ShowItemList(int mode, TPrjNode* node, TInspList* list);
    [[nodiscard]] TComp* InspectedBean() const { return m_bean; }
    [[nodiscard]] TCpu* InspectedCpu() const { return m_cpu; }
    [[nodiscard]] int Mode() const { return m_mode; }
    [[nodiscard]] int PageKind() const { return m_pageKind; }
    [[nodiscard]] const std::string& Caption() const { return m_caption; }
    [[nodiscard]] const std::vector<std::string>& Tabs() const { return m_tabs; }
    [[nodiscard]] const std::vector<std::string>& TabHints() const { return m_tabHints; }
    [[nodiscard]] std::string TabHint(int index) const;
    [[nodiscard]] int CurrentTab() const { return m_tab; }
    [[nodiscard]] std::uint32_t TabColour(int index) const;
    [[nodiscard]] const std::string& Header() const { return m_header; }
    [[nodiscard]] const TInspStatusLine& Status() const { return m_status; }
    [[nodiscard]] IObjInspWinView& View() { return m_view; }
    [[nodiscard]] TInspectorBoxModel& Box() { return m_box; }

    // User intents.
    void TabChosen(int index);
    void BrowseBack();
    void BrowseForward();
    [[nodiscard]] bool CanBrowseBack() const;
    [[nodiscard]] bool CanBrowseForward() const;
    // The level menu items and status panels: 0, 1, 2; anything else only refreshes.
    void ChooseLevel(int level);
    // The comment memo's text changed.
    void CommentEdited();
    void Autoconnect();
    // "Save Bean Settings as Template" outside the template editor: the project tree's command
    // for the inspected bean.
    void SaveBeanSettingsAsTemplate();
    void Disconnect();
    // The icon dialog for the bean; a different choice becomes the bean's icon.
    void ChangeBeanIcon();
    // F1: the help for the selected tab: an item page of a bean opens at the selected item.
    void HelpOnSelectedTab();
    // The bean's own help page (without section).
    void HelpOnBean();
    void RestoreTemplateSettings();
    // "&Delete item from list": the selected row is an element of a list that may lose one,
    // on a page of properties, and the code is not frozen.
    [[nodiscard]] bool CanDeleteListItem() const;
    void DeleteListItem();
    [[nodiscard]] TInspMenu ControlMenu() const { return m_controlMenu; }
    // The narrowest the window may be made: the control's wider column end stays 50 pixels
    // inside it.
    [[nodiscard]] int MinimumTrackingWidth(int windowWidth, int controlWidth) const;
    // The "&Active Template" entries ("No template" first) and the checked one.
    [[nodiscard]] std::vector<std::string> ActiveTemplates(int& checked) const;
    void Activated();
    void Deactivated();
    void Closed();

    // The control's events.
    void BoxValueChanged(TInspItem& item);
    void BoxChanged(TInspItem& item);
    void BoxStatusClick(TInspItem& item);
    void BoxThirdColClick(TInspItem& item);

    // Desktop keys of the section "ObjInspector".
    void SaveDesktopKeys(TLines& lines) const;
    void LoadDesktopKeys(TLinesView lines, int& cursor);
    [[nodiscard]] std::array<int, 2> TabColumns(int position) const;

    // Template editor.
    void SetTemplateEditorMode(bool on);
    void SetTemplateEditorMaker(TTemplateEditorMaker maker) { m_makeEditor = std::move(maker); }
    // Runs the modal second instance on the bean; true when confirmed with OK.
    bool EditTemplate(TComp* bean);
    // OK of the template editor: false (after the message) while two methods share a name.
    [[nodiscard]] bool ConfirmTemplate();

    // Docking of the peripheral inspector.
    void PrphButtonToggled(bool down);
    [[nodiscard]] bool PrphButtonDown() const { return m_prphDown; }
    [[nodiscard]] bool Positioning() const { return m_positioning; }
    // After the window moved or was resized by the user or the system.
    void Moved();
    // Recomputes the window caption (also after the project panel renamed a node in place).
    void UpdateCaption();
    void Dock(bool bringToFront);
    // The peripheral inspector was moved: the window follows.
    void PrphInspMoved() override;
    // The peripheral inspector was closed: a pressed button is released as by a click.
    void PrphInspClosed() override;

private:
    [[nodiscard]] bool IsFrozen() const;
    [[nodiscard]] TProject* CurrentProject() const;
    [[nodiscard]] std::string TabCaptionAt(int index) const;
    [[nodiscard]] int TabPosition() const;
    void DefaultColumnWidths();
    void SetColumns(int c1, int c2);
    void RebuildTabs();
    void ShowPage();
    void ShowUsedPage();
    void LeaveUsedPage();
    void UsedItemChanged(TInspItem& item);
    void UpdateStatusLine();
    void UpdateTabColours();
    void UpdateCommands();
    void RememberGroups();
    void SetControlMenu(TInspMenu menu);
    void PushHistory(TComp& old);
    // Lets the inspected bean go, out of the history too, without leaving its page.
    void ForgetBean();
    void Browse(bool back);
    // False when the change needs no generation (a debugger setting that says so).
    bool RecordValueChange(TInspItem& item);
    void PropagateChange(TInspItem& item, bool needsGeneration);
    [[nodiscard]] std::string UndoText(TInspItem& item) const;
    void MarkTemplateItems(bool on);

    IObjInspWinView& m_view;
    TInspectorBoxModel& m_box;
    TComp* m_bean = nullptr;
    TCpu* m_cpu = nullptr;
    TPrjNode* m_configuration = nullptr;
    TPrjNode* m_userModule = nullptr;
    TInspList* m_itemList = nullptr;
    int m_mode = 0;
    int m_pageKind = 3;
    TInspMenu m_controlMenu = TInspMenu::None;
    std::array<std::array<int, 2>, 5> m_tabColWidths{};
    std::array<int, 5> m_tabItemIndex{};
    std::array<std::uint32_t, 9> m_tabColours{};
    std::array<int, 2> m_userModuleColWidths{};
    int m_configurationColWidth = 0;
    std::array<int, 2> m_usedPageColWidths{};
    std::string m_lastTabCaption;
    std::vector<std::string> m_tabs;
    std::vector<std::string> m_tabHints;
    int m_tab = -1;
    std::string m_caption;
    std::string m_header;
    TInspStatusLine m_status;
    bool m_templateEditor = false;
    bool m_browsingBack = false;
    bool m_clearForwardOnBrowse = true;
    bool m_openedPrphInsp = false;
    bool m_positioning = false;
    // Set while the window raises the peripheral inspector and then itself: the activation that
    // gives it back its focus is not a new one (docking again would raise them for ever).
    bool m_raisingCompanion = false;
    bool m_prphDown = false;
    bool m_boxBusy = false;
    // Expansion of the shown groups, so that a group's own value change is not taken for an
    // expansion.
    std::vector<std::pair<const TInspItem*, bool>> m_groupOpen;
    TTemplateEditorMaker m_makeEditor;
};

// Program-wide: the third column of the control shows and cycles the item levels (set for the
// duration of a modal template editing run).
[[nodiscard]] bool TemplateLevelEditing();
void SetTemplateLevelEditing(bool on);

// The level names of the status line: "BASIC" … "# FULL (NO CPU) #".
[[nodiscard]] std::string_view VisibilityLevelName(int level);

} // namespace ds
