#pragma once
// The Memory Map window's section "MemoryMap" of the desktop: its place, the display mode and
// whether it is open. The place and the mode outlive the window in the settings record.

#include "cpuviews/memory_map_presenter.h"
#include "shell/desktop_file.h"

#include <functional>

namespace ds {

// The window as the section sees it; the window exists only while it is open.
class IMemoryMapPlace {
public:
    virtual ~IMemoryMapPlace();
    [[nodiscard]] virtual bool WindowExists() const = 0;
    // The open window's bounds.
    [[nodiscard]] virtual TRect WindowBounds() const = 0;
    virtual void ShowWindow() = 0;
    virtual void CloseWindow() = 0;
};

class TMemoryMapSection final : public IDesktopSection {
public:
    TMemoryMapSection(TMemoryMapSettings& settings, IMemoryMapPlace& place,
                      std::function<TScreenSize()> screen)
        : m_settings(settings), m_place(place), m_screen(std::move(screen)) {}
    [[nodiscard]] std::string_view SectionName() const override { return "MemoryMap"; }
    // "Rect", then unless a user layout "DisplayOnlyMemories" and "WindowVisible".
    void SaveDesktop(TLines& lines, bool userLayout) const override;
    // Reads the same; then opens the window when it was visible, else closes it.
    void LoadDesktop(TLinesView lines, int& cursor, bool userLayout) override;

private:
    TMemoryMapSettings& m_settings;
    IMemoryMapPlace& m_place;
    std::function<TScreenSize()> m_screen;
};

} // namespace ds
