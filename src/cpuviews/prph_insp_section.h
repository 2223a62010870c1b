#pragma once
// The Peripheral Inspector's section "PrphInspector" of the desktop: its place, then (not in a
// user layout) its mode, the two register-list options and the peripheral shown, so that the
// window comes back showing the same peripheral the same way.

#include "shell/desktop_file.h"

#include "foundation/form_placement.h"
#include "foundation/rect.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

inline constexpr std::string_view PrphInspectorSection = "PrphInspector";

// The window as the section sees it.
class IPrphInspDesktop {
public:
    virtual ~IPrphInspDesktop();
    // 0 none yet, 1 Peripheral Usage, 2 Peripheral Initialization.
    [[nodiscard]] virtual int Mode() const = 0;
    [[nodiscard]] virtual std::string PeripheralName() const = 0;
    [[nodiscard]] virtual bool SortByAddress() const = 0;
    [[nodiscard]] virtual bool GroupRegisters() const = 0;
    // Sets both options as one change (the list is rebuilt once when either differs).
    virtual void SetListOptions(bool sortByAddress, bool groupRegisters) = 0;
    // The rectangle to keep when it is not the window's own (the Both view keeps the width
    // without the schematic); nullopt: the window's bounds.
    [[nodiscard]] virtual std::optional<TRect> KeptBounds() const = 0;
    // Before reading: the columns reset and, when shown, the view refreshed.
    virtual void ResetView() = 0;
    virtual void ShowPeripheralUsage(std::string_view name) = 0;
    virtual void ShowPeripheralInit(std::string_view name, int follow) = 0;
};

class TPrphInspDesktopSection final : public IDesktopSection {
public:
    // The window and its form stay the caller's and outlive the section.
    TPrphInspDesktopSection(IPrphInspDesktop& window, IPlacedForm& form, const TRect& workArea,
                            TScreenSize screen)
        : m_window(window), m_form(form), m_workArea(workArea), m_screen(screen) {}

    [[nodiscard]] std::string_view SectionName() const override { return PrphInspectorSection; }
    // "Status", "WindowState", "Rect", then unless a user layout "ViewMode", "SortRegsByAddr",
    // "GroupRegisters" and "Peripheral".
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

private:
    IPrphInspDesktop& m_window;
    IPlacedForm& m_form;
    TRect m_workArea;
    TScreenSize m_screen;
};

// The section from the start for a window made when first needed. Until the window is made, the
// fields a desktop gives are kept as read and written back as read (so a desktop written before
// the window exists keeps its state), and a section that shows the window makes it; fields never
// read are written as a window just made writes them. The window made takes what was kept.
class TPrphInspSectionOnDemand final : public IDesktopSection {
public:
    // The made window's section; null while there is none, unless make asks for it to be made.
    using TSource = std::function<IDesktopSection*(bool make)>;
    explicit TPrphInspSectionOnDemand(TSource section) : m_section(std::move(section)) {}

    [[nodiscard]] std::string_view SectionName() const override { return PrphInspectorSection; }
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;
    // Gives the window just made what was kept; nothing when nothing was read.
    void ApplyKept(IDesktopSection& made);

private:
    TSource m_section;
    // The lines read, each with its field's name.
    std::vector<std::pair<std::string_view, std::string>> m_kept;
};

} // namespace ds
