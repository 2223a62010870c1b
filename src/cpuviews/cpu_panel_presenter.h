#pragma once
// The Target CPU window's logic: it fills the package drawing from the project's target CPU,
// marks which bean holds each pin and peripheral, answers hints and the status line, selects the
// owning bean on a click, zooms, turns, switches between top and bottom view, keeps the
// background picture and its slide show, and stores its view in the desktop. The window owns the
// presenter; the drawing's model (TIOView) belongs to the window's drawing widget.

#include "cpu/i_package_view.h"
#include "cpuviews/block_diagram_presenter.h"
#include "cpuviews/cpu_menu_model.h"
#include "cpuviews/cpu_menu_presenter.h"
#include "cpuviews/io_view.h"

#include "foundation/sectioned_text.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCpu;
class TProject;
struct TProgramOptions;

enum class TCpuCommand : std::uint8_t {
    Rotate = 0,
    UserNames = 1,
    Print = 2,
    ZoomIn = 3,
    ZoomOut = 4,
    ShowPackage = 5,
    ShowBGAPackage = 6,
    ShowBlockDiagram = 7
};
inline constexpr int CpuCommandCount = 8;

// The three views of the window; one view button is down.
enum class TCpuViewMode : std::uint8_t { Package = 0, BottomView = 1, BlockDiagram = 2 };

// The fields of the desktop section "CpuPanel" as read: the view mode when the section names
// one of the three (a section naming none keeps the mode the window has), and the zoom index
// brought into the three levels.
struct TCpuPanelDesktop {
    std::optional<TCpuViewMode> mode;
    int zoomIndex = 0;
};

// What the presenter asks of the window.
class ICpuPanelView {
public:
    virtual ~ICpuPanelView();
    virtual void SetCaption(std::string_view caption) = 0;
    virtual void SetStatus(const std::array<std::string, 5>& panels) = 0;
    virtual void SetCommandEnabled(TCpuCommand command, bool enabled) = 0;
    virtual void SetCommandDown(TCpuCommand command, bool down) = 0;
    // The client size of the scrolling area that holds the drawing.
    [[nodiscard]] virtual int ClientWidth() const = 0;
    [[nodiscard]] virtual int ClientHeight() const = 0;
    // The drawing widget's size (larger than the client area when zoomed) and visibility.
    virtual void SetDrawingSize(int width, int height) = 0;
    virtual void ShowDrawing(bool shown) = 0;
    [[nodiscard]] virtual bool DrawingShown() const = 0;
    // The window is shown on screen.
    [[nodiscard]] virtual bool WindowShown() const = 0;
    virtual void ShowWindow() = 0;
    // The picture of a native file; nullptr when it is missing or unreadable. The view keeps it
    // until the next load.
    [[nodiscard]] virtual const IBitmap* LoadBitmap(const std::string& path) = 0;
    // Prints the drawing through the printer's canvas; false when the printer cannot start.
    virtual bool Print(const std::function<void(ICanvas&, const TRect&)>& draw) = 0;
    // The slide show's 100 ms timer.
    virtual void SetSlideTimer(bool running) = 0;
};

class TCpuPanelPresenter final : public IIOViewEvents, public IPackageView {
public:
    // project gives the current project or nullptr; options are the desktop's workspace options.
    TCpuPanelPresenter(ICpuPanelView& view, TIOView& drawing, std::function<TProject*()> project,
                       const TProgramOptions& options, const IImageList* beanImages);
    TCpuPanelPresenter(const TCpuPanelPresenter&) = delete;
    TCpuPanelPresenter& operator=(const TCpuPanelPresenter&) = delete;

    // --- the project's refresh ---
    void BeginUpdate();
    void EndUpdate();
    void ClearUsage(bool keepIcons);
    void FillUsage();
    void MarkResource(std::string_view name, int state, int kind);
    // Returns whether a bar highlight was cleared.
    bool ClearHighlights();
    // In the package views: the device's pins, except those shown in error, stand out alone.
    void HighlightDevicePins(std::string_view device);
    void ClearStatusBar();
    void ClearView(std::string_view caption);
    void ShowPackage(std::string_view caption);
    [[nodiscard]] bool ShowsDefaultNames() const { return !m_userNames; }
    void ApplyBackground();
    void SetBackgroundBitmap(const std::string& file, bool tiled);
    [[nodiscard]] const std::string& BackgroundFile() const { return m_backgroundFile; }
    // The native path of a background picture: a stored name relative to the installation
    // root, or absolute; empty when the name would leave the root.
    [[nodiscard]] static std::string BackgroundPath(std::string_view file);

    // --- commands ---
    void Rotate();
    void ToggleUserNames();
    void ZoomIn();
    void ZoomOut();
    void SelectView(TCpuViewMode mode);
    void Print();
    void Resize();
    void ComputeZoomLevels();
    void SlideShowTick();
    void LoadSlideShow(std::vector<std::string> lines);
    // The window was shown: the project refreshes it.
    void Shown();
    // The window's help topic "TargetCPU".
    static void Help();

    // --- desktop section "CpuPanel" ---
    void SaveDesktop(TLines& lines) const;
    void LoadDesktop(TLinesView lines, int& cursor);
    // The section's fields without a presenter, for a window not built yet.
    [[nodiscard]] static TCpuPanelDesktop ReadDesktop(TLinesView lines, int& cursor);
    static void WriteDesktop(TLines& lines, TCpuViewMode mode, int zoomIndex);
    void ApplyDesktop(const TCpuPanelDesktop& desktop);

    [[nodiscard]] int ZoomIndex() const { return m_zoomIndex; }
    [[nodiscard]] float LevelSize(int level) const { return m_levels[level].size; }
    [[nodiscard]] TCpuViewMode ViewMode() const { return m_mode; }
    [[nodiscard]] const std::array<std::string, 5>& Status() const { return m_status; }
    [[nodiscard]] int SlideIndex() const { return m_slideIndex; }
    [[nodiscard]] TIOView& Drawing() { return m_drawing; }
    [[nodiscard]] TBlockDiagramPresenter& BlockDiagram() { return m_diagram; }
    // The shown CPU has a block diagram file.
    [[nodiscard]] bool HasBlockDiagram() const;
    // --- the block diagram's mouse and skin menu ---
    // The skin menu of a click on the diagram's empty area or its tool bar; empty without a CPU
    // bean, outside the block diagram and in a CPU preview, which has no skin to keep.
    [[nodiscard]] std::vector<TSkinMenuItem> BlockDiagramSkinMenu() const;
    void BlockDiagramSkinChosen(const TSkinMenuItem& item);
    // A click on a diagram element (-1: the empty area) at the screen point (x, y); true when it
    // popped up a menu or selected a bean, so the context menu stays closed.
    bool BlockDiagramClick(int element, TMouseButton button, TMouseShift shift, int x, int y);
    void RebuildBlockDiagram();

    // --- the context menu ---
    [[nodiscard]] TCpuMenuPresenter& Menu() { return m_menu; }
    void SetMenuView(ICpuMenuView& view);
    // The menu opens over a diagram element (-1: none), or at a point of the package drawing.
    void LocalMenuPopupOnDiagram(int element);
    void LocalMenuPopupOnPackage(int x, int y);
    // The last right press on an icon selected its bean or listed the users: the context menu
    // stays closed once.
    [[nodiscard]] bool TakeIconPressHandled();
    // The resource a bar button stands for: its text or, resolved, the model's device name.
    [[nodiscard]] std::string GetBarButtonResource(int button, bool resolve) const;

    // --- IIOViewEvents ---
    void PinClick(TMouseButton button, TMouseShift shift, int pinNo, int x, int y) override;
    void PinIconClick(TMouseButton button, TMouseShift shift, int pinNo, int x, int y) override;
    void ResourceClick(TMouseButton button, TMouseShift shift, int resNo, int x, int y) override;
    void ResourceIconClick(TMouseButton button, TMouseShift shift, int resNo, int x,
                           int y) override;
    void PackageClick(TMouseButton, TMouseShift, int, int) override {}
    [[nodiscard]] std::string PinHint(int pinNo) override;
    [[nodiscard]] std::string PinIconHint(int pinNo) override;
    [[nodiscard]] std::string ResourceHint(int resNo) override;
    [[nodiscard]] std::string ResourceIconHint(int resNo) override;
    void MouseMoving(int x, int y, int pinNo, int resNo) override;

    // --- IPackageView ---
    void SetPackage(const TPackageDrawing& drawing) override;
    void SetPinName(int pin, std::string_view name) override;
    void SetPinPosition(int pin, int x, int y) override;

    // A structure window opened on a double click of a bar button; none while unset.
    std::function<void(const std::string& resource, int x, int y)> onShowStructure;

private:
    struct TZoomLevel {
        float size = 1.0F;
        int width = 0;
        int height = 0;
    };
    [[nodiscard]] TProject* Project() const;
    [[nodiscard]] TCpu* Cpu() const;
    [[nodiscard]] bool PackageShown() const { return m_mode != TCpuViewMode::BlockDiagram; }
    [[nodiscard]] float FitSize();
    void UpdateZoomButtons();
    // "Show CPU block diagram" is offered only for a CPU with a diagram file.
    void UpdateBlockDiagramCommand();
    void SelectOwnerOf(int pin, std::string_view resource);
    // A click on a pin's icon (pinNo >= 1) or a used resource's icon.
    void IconClick(TMouseButton button, TMouseShift shift, int pinNo, const std::string& resource);
    [[nodiscard]] std::string OwnerHintText(std::string_view name, bool updateStatus);
    [[nodiscard]] std::string ResourceHintOf(const std::string& name);
    void Refresh();
    void LoadBlockDiagram();
    // Scrolls the rebuilt diagram to the pictures of the devices, or of the only device's
    // visible members.
    void CentreOnDevices(std::vector<std::string> devices);

    ICpuPanelView& m_view;
    TIOView& m_drawing;
    std::function<TProject*()> m_project;
    const TProgramOptions& m_options;
    int m_zoomIndex = 0;
    std::array<TZoomLevel, 3> m_levels{};
    int m_lastHoverButton = -1;
    std::string m_backgroundFile;
    bool m_backgroundTiled = false;
    bool m_backgroundSet = false;
    std::vector<std::string> m_slideList;
    int m_slideTicks = 0;
    int m_slideIndex = 0;
    TCpuViewMode m_mode = TCpuViewMode::Package;
    bool m_userNames = true;
    std::array<std::string, 5> m_status{};
    TBlockDiagramPresenter m_diagram;
    TCpuMenuModel m_menuModel;
    TNullCpuMenuView m_nullMenuView;
    ICpuMenuView* m_menuView = &m_nullMenuView;
    TCpuMenuPresenter m_menu{m_menuModel, m_nullMenuView};
    bool m_iconPressHandled = false;
};

} // namespace ds
