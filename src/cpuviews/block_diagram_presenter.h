#pragma once
// The MCU block diagram as the Target CPU window shows it: loading with skin variants, the
// bean icons on the bean positions, the "%" usage labels, highlighting of picture groups under
// the mouse, panning, centring and the skin menu. The window's drawing widget paints the
// elements and forwards the mouse.

#include "cpuviews/block_diagram.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// What the usage display asks of the project and its CPU.
class IBlockDiagramUsage {
public:
    virtual ~IBlockDiagramUsage();
    // 0 free, else the owning bean's icon, 6 used by more beans.
    [[nodiscard]] virtual int UsageState(std::string_view device) const = 0;
    // The device's members with the feature VIS.
    [[nodiscard]] virtual std::vector<std::string>
    VisibleMembers(std::string_view device) const = 0;
    // The devices cooperating with the device that have the feature (VIS or ISPIN).
    [[nodiscard]] virtual std::vector<std::string> Cooperatives(std::string_view device,
                                                                std::string_view feature) const = 0;
    // The hint naming the bean that uses the device; empty when none.
    [[nodiscard]] virtual std::string OwnerHint(std::string_view device) const = 0;
};

// What the presenter asks of the widget that shows the diagram.
class IBlockDiagramView {
public:
    virtual ~IBlockDiagramView();
    // The element list changed as a whole (built, cleared).
    virtual void DiagramChanged() = 0;
    // Icons, highlights, texts or positions changed.
    virtual void Repaint() = 0;
    // The diagram area replaces the package drawing, or gives its place back.
    virtual void ShowDiagram(bool shown) = 0;
    // Scrolls so that the centre of the area (diagram coordinates) comes to the client's centre.
    virtual void CentreOn(int left, int top, int right, int bottom) = 0;
};

// A view that shows nothing, until the window gives its own.
class TNullBlockDiagramView final : public IBlockDiagramView {
public:
    void DiagramChanged() override {}
    void Repaint() override {}
    void ShowDiagram(bool) override {}
    void CentreOn(int, int, int, int) override {}
};

inline constexpr int SharedUsageState = 6;
inline constexpr std::string_view NoBlockDiagramText = "The MCU Block diagram is not supported yet";
// The Errors window's group of what the diagram reports.
inline constexpr std::string_view BlockDiagramGroup = "MCU Block diagram";

struct TSkinMenuItem {
    std::string caption;
    bool checked = false;
};

class TBlockDiagramPresenter final {
public:
    TBlockDiagramPresenter();
    TBlockDiagramPresenter(const TBlockDiagramPresenter&) = delete;
    TBlockDiagramPresenter& operator=(const TBlockDiagramPresenter&) = delete;

    void SetView(IBlockDiagramView& view) { m_view = &view; }
    [[nodiscard]] IBlockDiagramView& View() const { return *m_view; }

    // The data-file layer's look-ups, replaceable in tests: the text of a relative data file
    // (nullopt when missing) and the relative names matching a pattern in both roots.
    std::function<std::optional<std::string>(const std::string&)> readDataFile;
    std::function<std::vector<std::string>(const std::string&)> findDataFiles;
    std::function<bool(const std::string&)> dataFileExists;
    std::string installRoot;
    // Removes the entries of the group BlockDiagramGroup from the Errors window (those of the
    // current status record's list, and no others).
    std::function<void()> deleteDiagramMessages;

    // True when the CPU (its database name) has a default diagram file in either data root.
    [[nodiscard]] bool Exists(std::string_view cpuName) const;

    // Builds the diagram of the CPU (its database name); returns the error, empty on success.
    // Earlier entries of the diagram's group leave the Errors window first. A diagram file that
    // is in a data root but cannot be read is "Can't open MCU Block diagram file " + its name;
    // one that is in neither root, NoBlockDiagramText.
    std::string Load(std::string_view cpuName, const IBlockDiagramCpu& cpu);
    void Clear();
    [[nodiscard]] bool Built() const { return !m_cpuName.empty(); }
    [[nodiscard]] const std::string& CpuName() const { return m_cpuName; }
    [[nodiscard]] const TBlockDiagram& Diagram() const { return m_diagram; }

    // --- skins ---
    [[nodiscard]] std::vector<std::string> ListSkins(std::string_view cpuName) const;
    [[nodiscard]] const std::string& SkinVariant() const { return m_skinVariant; }
    void SetSkinVariant(std::string_view variant) { m_skinVariant = variant; }
    [[nodiscard]] bool DefaultSkin() const {
        return m_skinVariant.empty() || m_skinVariant == "Default";
    }
    // Zoom in/out switch skins when exactly one variant exists.
    [[nodiscard]] bool ZoomInEnabled() const;
    [[nodiscard]] bool ZoomOutEnabled() const;
    // "Skin: Default" and "Skin: " + each variant from the last listed to the first.
    [[nodiscard]] std::vector<TSkinMenuItem> SkinMenu() const;
    // A skin menu item chosen; true when the diagram is to be rebuilt.
    bool ChooseSkin(const TSkinMenuItem& item);
    // A set variant is cleared, else the first listed one is set; false without variants.
    bool ToggleSkin();

    // --- centring in the client area ---
    void Centre(int clientWidth, int clientHeight);
    [[nodiscard]] int ExtentWidth() const { return m_diagram.extentWidth; }
    [[nodiscard]] int ExtentHeight() const { return m_diagram.extentHeight; }

    // --- usage ---
    void ClearUsage();
    void FillUsage(const IBlockDiagramUsage& usage);

    // --- mouse ---
    void SetHighlightGroup(const std::string& group);
    [[nodiscard]] const std::string& HighlightGroup() const { return m_highlightGroup; }
    // The mouse is over the element (-1: none) without a button held.
    void Hover(int element);
    void StartPan(int x, int y);
    // The mouse moved to (x, y) with the left button held: the new scroll positions, clamped.
    void Pan(int x, int y, int& horz, int& vert, int horzRange, int vertRange);
    // The name a click on the element stands for: a bean position's device, else the name
    // without its prefix. A label stands for its parent image.
    [[nodiscard]] std::string ClickName(int element, const IBlockDiagramUsage& usage) const;
    // The area of the pictures (not bean positions) that list any of the devices; false when
    // none does.
    [[nodiscard]] bool DevicesArea(const std::vector<std::string>& devices, int& left, int& top,
                                   int& right, int& bottom) const;
    // The devices a bean position stands for; empty for other elements.
    [[nodiscard]] std::vector<std::string> ClickDevices(int element) const;

private:
    TBlockDiagElement& At(int index);

    TNullBlockDiagramView m_nullView;
    IBlockDiagramView* m_view;
    TBlockDiagram m_diagram;
    std::string m_cpuName;
    std::string m_skinVariant;
    std::vector<std::string> m_skins;
    std::string m_highlightGroup;
    int m_cornerLeft = 0;
    int m_cornerTop = 0;
    int m_panX = 0;
    int m_panY = 0;
};

} // namespace ds
