#pragma once
// The Memory Map window's logic: the memory map of the current project's CPU bean with the
// memory that the project's address items occupy, in one bar for the whole address space or two
// side by side when the CPU bean describes two spaces; the usage summary, the choice between the
// full map and the memories only, and the jump from a used piece to its item.

#include "cpuviews/mem_map_layout.h"
#include "foundation/rect.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ds {

class TCpu;

// What outlives the window: its place and the display mode, kept in the desktop's "MemoryMap".
struct TMemoryMapSettings {
    TRect rect;
    bool onlyMemories = false;
};

class IMemoryMapView {
public:
    virtual ~IMemoryMapView();
    virtual void SetCaption(const std::string& caption) = 0;
    // One bar, or two side by side (the first made half the width the first time).
    virtual void SetTwoSpaces(bool two) = 0;
    virtual void Repaint() = 0;
    virtual void WarningBeep() = 0;
    virtual void ShowInformation(const std::string& text) = 0;
};

// "B" below 8192, "KB" up to 2 MB inclusive, else "MB"; integer division.
[[nodiscard]] std::string FormatUsageSize(std::int64_t value);

class TMemoryMapPresenter final {
public:
    static constexpr std::string_view Caption = "Memory Map";
    static constexpr std::string_view EntireSpace = "ENTIRE ADDRESS SPACE";

    // cpu answers the current project's CPU bean (nullptr: none).
    TMemoryMapPresenter(IMemoryMapView& view, TMemoryMapSettings& settings,
                        std::function<TCpu*()> cpu);

    // Rebuilds both bars from the CPU bean. In the full mode a used piece outside every area
    // throws "Used memory out of address space" (what was placed stays).
    void UpdateView();
    void SetOnlyMemories(bool on);
    [[nodiscard]] bool OnlyMemories() const { return m_settings.onlyMemories; }

    // The local menu at a point, in the coordinates of each bar (the second only when shown):
    // selects the used piece under it.
    struct TMenuState {
        bool editUsage = false;
        bool summary = false;
    };
    TMenuState Popup(int x, int y, int secondX, int secondY);
    // Opens the item of the selected piece in the inspector. Throws "Range check error" for a
    // start beyond 32 bits.
    void EditUsage();
    // The double click: the local menu's choice, then Edit Usage when it has a piece.
    void DoubleClick(int x, int y, int secondX, int secondY);
    // The used and total sizes of data and code, or a beep without used memory.
    void Summary();

    [[nodiscard]] TMemMapLayout& First() { return m_first; }
    [[nodiscard]] TMemMapLayout& Second() { return m_second; }
    [[nodiscard]] bool TwoSpaces() const { return m_twoSpaces; }
    [[nodiscard]] const std::string& CaptionText() const { return m_caption; }
    [[nodiscard]] const std::optional<TMemoryDef>& SelectedPiece() const { return m_selected; }

private:
    void SetCaption(std::string caption);
    void Single();

    IMemoryMapView& m_view;
    TMemoryMapSettings& m_settings;
    std::function<TCpu*()> m_cpu;
    TMemMapLayout m_first;
    TMemMapLayout m_second;
    bool m_twoSpaces = false;
    std::string m_caption;
    std::optional<TMemoryDef> m_selected;
};

} // namespace ds
