#pragma once
// TObjInspWin: the bean inspector window ("Inspector"): tool bar with the Bean, Items
// Visibility and browse commands and the docking button, the tabs, the inspector control (or
// the header text, or the comment memo), the template editor's instruction panel and the status
// line. Every gesture goes to TObjInspWinPresenter; the template editor's modal run uses a
// second window of this class.

#include "projectui/obj_insp_win_presenter.h"
#include "shell/main_panel_presenter.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QEventLoop;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QWidget;

namespace ds {

class IPlacedForm;
class TDesktopFile;
class TInspectorBoxModel;
class TObjInspDesktopSection;

// What the window hosts as its inspector control: the widget (owned by the window's layout) and
// the control's model behind it (owned by the widget). The default is the program's control.
struct TInspectorControl {
    QWidget* widget = nullptr;
    TInspectorBoxModel* model = nullptr;
};
using TInspectorControlMaker = std::function<TInspectorControl(QWidget* parent)>;

class TObjInspWin final : public QWidget, private IObjInspWinView, private IEditCommandTarget {
public:
    // templateEditor: the modal second instance, which is not listed and cannot be closed
    // except through OK or Cancel.
    explicit TObjInspWin(const TInspectorControlMaker& makeControl = {}, QWidget* parent = nullptr,
                         bool templateEditor = false);
    ~TObjInspWin() override;
    TObjInspWin(const TObjInspWin&) = delete;
    TObjInspWin& operator=(const TObjInspWin&) = delete;

    [[nodiscard]] TObjInspWinPresenter& Presenter() { return *m_presenter; }
    [[nodiscard]] QWidget* Control() const { return m_control.widget; }
    [[nodiscard]] QTabBar* TabBar() const { return m_tabs; }
    [[nodiscard]] QLabel* HeaderLabel() const { return m_header; }
    [[nodiscard]] QPlainTextEdit* CommentMemo() const { return m_comment; }
    [[nodiscard]] QToolButton* PrphButton() const { return m_prph; }
    [[nodiscard]] QLabel* StatusText() const { return m_statusText; }
    [[nodiscard]] QMenu* BeanMenu() const { return m_beanMenu; }
    // The template editor's end: true once closed with OK.
    [[nodiscard]] bool ModalOk() const { return m_modalOk; }
    // Runs the window modally until OK or Cancel close it.
    bool RunModal();
    void CloseWithResult(bool ok);
    // The main window whose Edit menu the window owns while it is active (nullptr: none).
    void SetEditMenuOwner(TMainPanelPresenter* owner) { m_editMenuOwner = owner; }
    // The window takes part in the desktop file with its section "ObjInspector" for its life.
    void PlaceInDesktop(TDesktopFile& desktop);
    // The control's context menu of the page shown (nullptr: none).
    [[nodiscard]] QMenu* ControlMenu() const;
    [[nodiscard]] QAction* DeleteElementAction() const { return m_deleteElement; }
    // The hidden twins of the menus' shortcut items, which make the shortcuts work while the
    // window has the focus.
    [[nodiscard]] QMenu* ShortcutTwins() const { return m_shortcutTwins; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // IObjInspWinView.
    void SetCaption(const std::string& caption) override;
    void SetTabs(const std::vector<std::string>& captions) override;
    void SetCurrentTab(int index) override;
    void SetTabColours(const std::vector<std::uint32_t>& colours) override;
    void ShowHeader(const std::string& text) override;
    void ShowComment(bool shown, bool enabled, const TLines& lines) override;
    [[nodiscard]] TLines CommentLines() const override;
    [[nodiscard]] bool CommentModified() const override;
    void SetCommentModified(bool modified) override;
    void SetControlMenu(TInspMenu menu) override;
    void SetCommandEnabled(TInspCommand command, bool enabled) override;
    void ShowStatus(const TInspStatusLine& status) override;
    void ShowTemplateState(bool on) override;
    void SetPrphButton(bool down, const std::string& caption) override;
    [[nodiscard]] TWinRect Bounds() const override;
    void SetBounds(const TWinRect& bounds) override;
    [[nodiscard]] int ScreenWidth() const override;
    [[nodiscard]] TWinRect WorkArea() const override;
    [[nodiscard]] bool IsShown() const override;
    void SetShown(bool shown) override;
    [[nodiscard]] bool PrphInspBehind() const override;
    void BringToFront() override;
    void Raise() override;
    void ProcessPendingEvents() override;

    // IEditCommandTarget: the control's in-place editor.
    [[nodiscard]] std::optional<TEditCommandState> EditCommandState() override;
    void RunEditCommand(TEditCommand command) override;
    [[nodiscard]] QLineEdit* ControlEditor() const;

    void BuildToolBar();
    void PlacePrphButton();
    void BuildMenus();
    void BuildControlMenus();
    // The window cannot be made narrower than the control's columns need.
    void UpdateMinimumSize();
    void ShowPageWidget(QWidget* page);

    TInspectorControl m_control;
    QToolButton* m_beanButton = nullptr;
    QToolButton* m_levelButton = nullptr;
    QToolButton* m_helpButton = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_forward = nullptr;
    QToolButton* m_prph = nullptr;
    // The tool bar's row of menu buttons and the row below it, which holds the peripheral
    // button while the window is too narrow for both in one row.
    QHBoxLayout* m_toolRow = nullptr;
    QHBoxLayout* m_prphRow = nullptr;
    QMenu* m_beanMenu = nullptr;
    QMenu* m_levelMenu = nullptr;
    QMenu* m_templateMenu = nullptr;
    QMenu* m_activeTemplateMenu = nullptr;
    QAction* m_restoreTemplate = nullptr;
    QAction* m_helpOnBean = nullptr;
    QMenu* m_propertyMenu = nullptr;
    QMenu* m_methodMenu = nullptr;
    QMenu* m_eventMenu = nullptr;
    QAction* m_deleteElement = nullptr;
    QMenu* m_shortcutTwins = nullptr;
    TInspMenu m_controlMenu = TInspMenu::None;
    std::array<QAction*, 3> m_levelActions{};
    QWidget* m_templatePanel = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_header = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    std::array<QLabel*, 3> m_levelPanels{};
    QLabel* m_statusText = nullptr;
    QWidget* m_statusLine = nullptr;
    std::vector<std::string> m_tabHints;
    bool m_templateEditor;
    bool m_modalOk = false;
    bool m_closingWithResult = false;
    bool m_filling = false;
    QEventLoop* m_loop = nullptr; // the modal run's loop while it runs
    std::unique_ptr<TObjInspWinPresenter> m_presenter;
    std::unique_ptr<TListedWidget> m_listed;
    TMainPanelPresenter* m_editMenuOwner = nullptr;
    TDesktopFile* m_desktop = nullptr;
    std::unique_ptr<IPlacedForm> m_placedForm;
    std::unique_ptr<TObjInspDesktopSection> m_desktopSection;
};

class TShellServices;

// The program's inspector (see TProgramHost): shown below the main window, registered as the
// model's inspector window, with its template editor runs; the window unregisters itself.
std::unique_ptr<QWidget> MakeProgramInspectorWindow(TShellServices& services, QWidget* mainWindow);

} // namespace ds
