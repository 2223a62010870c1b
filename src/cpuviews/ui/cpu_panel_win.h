#pragma once
// The "Target CPU" tool window: a tool bar on the left (turn, user names, print, zoom, the three
// views), the package drawing in a scrolling area and a five-panel status line. Its presenter
// holds the logic; the window only shows what it is told and forwards the commands. The window
// is built, with its presenter, when first shown or first asked for its parts; until then it
// keeps its desktop fields as read.

#include "cpuviews/cpu_panel_presenter.h"
#include "foundation/sectioned_text.h"
#include "items/window_names.h"
#include "shell/ui/listed_widget.h"

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QTimer;

namespace ds {

class TBlockDiagramWidget;
class TCpu;
class TIOViewWidget;
class TProject;
class TQtBitmap;
struct TProgramOptions;

// The folder of the window's 18 tool images below the images folder.
inline constexpr std::string_view CpuToolImagesFolder = "CpuTools\\";
// The tool images in the window's order; empty, after an internal-error message, when one of them
// cannot be loaded.
[[nodiscard]] std::vector<QIcon> LoadCpuToolImages();

class TCpuPanelWin final : public QWidget, public ICpuPanelView, public ICpuMenuView {
    Q_OBJECT
public:
    TCpuPanelWin(std::function<TProject*()> project, const TProgramOptions& options,
                 const IImageList* beanImages);
    ~TCpuPanelWin() override;

    // The parts below build the window when it is not built yet.
    [[nodiscard]] TCpuPanelPresenter& Presenter() { return Made(); }
    [[nodiscard]] TIOViewWidget& DrawingWidget() {
        (void)Made();
        return *m_drawingWidget;
    }
    [[nodiscard]] TBlockDiagramWidget& DiagramWidget() {
        (void)Made();
        return *m_diagramWidget;
    }
    [[nodiscard]] QAction* Command(TCpuCommand command);
    [[nodiscard]] QString StatusText(int panel);
    // The presenter; null while the window is not built.
    [[nodiscard]] TCpuPanelPresenter* BuiltPresenter() const { return m_presenter.get(); }
    // Called once the window is built, before it shows.
    std::function<void(TCpuPanelPresenter&)> onBuilt;
    // The desktop section "CpuPanel"'s own fields: the presenter's once built, before that the
    // fields as read, which the presenter takes when it is built.
    void SaveDesktop(TLines& lines) const;
    void LoadDesktop(TLinesView lines, int& cursor);
    void setVisible(bool visible) override;
    // Prints go to this PDF file instead of the system's printer (empty: the printer).
    void SetPrintFile(const QString& path) { m_printFile = path; }

    // The context menu, prepared for the point (screen coordinates) and popped up there.
    void PopupLocalMenu(QPoint global);
    [[nodiscard]] QMenu& LocalMenu() {
        (void)Made();
        return *m_localMenu;
    }
    // The "Bean: " chooser, the skin items or the member submenus.
    [[nodiscard]] QMenu& MoreDevicesPopup() {
        (void)Made();
        return *m_moreDevices;
    }
    // The Peripheral Inspector's views and the manual search of a peripheral, given by the
    // program; without them the commands do nothing.
    std::function<void(const std::string&)> onShowPeripheralUsage;
    std::function<void(const std::string&)> onShowPeripheralInit;
    std::function<void(const std::string&)> onSearchPdf;

    // --- ICpuMenuView ---
    void CursorPos(int& x, int& y) const override;
    void ShowStructure(const std::string& name, const std::vector<std::string>& modes, int x,
                       int y) override;
    int ChooseFromList(const std::string& caption, const std::vector<std::string>& entries, int x,
                       int y) override;
    void ShowPeripheralUsage(const std::string& name) override;
    void ShowPeripheralInit(const std::string& name) override;
    void SearchPdfDocumentation(const std::string& name) override;
    void PopupChooser(const std::vector<std::string>& captions, int x, int y) override;
    void PeripheralRenamed() override;
    void PopupMemberMenus(const std::vector<std::string>& members,
                          const std::vector<TCpuMenuState>& menus, int x, int y) override;

    // --- ICpuPanelView ---
    void SetCaption(std::string_view caption) override;
    void SetStatus(const std::array<std::string, 5>& panels) override;
    void SetCommandEnabled(TCpuCommand command, bool enabled) override;
    void SetCommandDown(TCpuCommand command, bool down) override;
    [[nodiscard]] int ClientWidth() const override;
    [[nodiscard]] int ClientHeight() const override;
    void SetDrawingSize(int width, int height) override;
    void ShowDrawing(bool shown) override;
    [[nodiscard]] bool DrawingShown() const override { return m_drawingShown; }
    [[nodiscard]] bool WindowShown() const override { return isVisible(); }
    void ShowWindow() override;
    [[nodiscard]] const IBitmap* LoadBitmap(const std::string& path) override;
    bool Print(const std::function<void(ICanvas&, const TRect&)>& draw) override;
    void SetSlideTimer(bool running) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCpuPanelPresenter& Made();
    void Build();
    void BuildToolBar(QWidget& bar);
    [[nodiscard]] QAction* CommandAction(TCpuCommand command) const {
        return m_commands[static_cast<std::size_t>(command)];
    }
    // The context menu's entries as prepared; tag > 0 marks a member's copy, which holds the
    // visible entries only.
    void FillLocalMenu(QMenu& menu, const TCpuMenuState& state, int tag);
    [[nodiscard]] const TCpu* Cpu() const;

    QScrollArea* m_scroll = nullptr;
    TIOViewWidget* m_drawingWidget = nullptr;
    TBlockDiagramWidget* m_diagramWidget = nullptr;
    std::array<QLabel*, 5> m_panels{};
    std::array<QAction*, CpuCommandCount> m_commands{};
    QTimer* m_slideTimer = nullptr;
    QMenu* m_localMenu = nullptr;
    QWidget* m_toolBar = nullptr;
    QMenu* m_moreDevices = nullptr;
    std::function<TProject*()> m_project;
    const TProgramOptions& m_options;
    const IImageList* m_beanImages = nullptr;
    // The desktop's fields read before the window was built.
    TCpuPanelDesktop m_keptDesktop;
    bool m_desktopKept = false;
    std::vector<QIcon> m_toolImages;
    QString m_printFile;
    // Listed under "Target CPU" while shown.
    TListedWidget m_listed{*this, std::string(TargetCpuWindowName)};
    bool m_drawingShown = false;
    std::unique_ptr<TQtBitmap> m_background;
    std::unique_ptr<TCpuPanelPresenter> m_presenter;
};

} // namespace ds
