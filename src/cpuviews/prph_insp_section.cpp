/*
 * Writes the inspector's place, view mode, list options and peripheral as named desktop lines and
 * reads them back, with or without a window. One section talks to a real window; the other passes
 * each call on to that section once it exists, and before that stores the raw lines in m_kept. A
 * save without a window merges those lines with the defaults a dummy window produces. A load makes
 * the window when the lines say it is visible; otherwise ApplyKept can later hand the stored lines
 * to the window's section.
 */
#include "cpuviews/prph_insp_section.h"

#include "foundation/ascii.h"
#include "foundation/sectioned_text.h"

#include <algorithm>
#include <array>

namespace ds {

IPrphInspDesktop::~IPrphInspDesktop() = default;

namespace {

constexpr std::string_view UsageMode = "PrphUsageReport";
constexpr std::string_view InitMode = "PrphRegInit";

// The section's fields in the order they are written; the first three are the place, all a user
// layout keeps.
constexpr std::array<std::string_view, 7> SectionFields = {
    "Status", "WindowState", "Rect", "ViewMode", "SortRegsByAddr", "GroupRegisters", "Peripheral"};
constexpr std::size_t PlaceFields = 3;

// A window just made: hidden and never placed, showing the usage view with both list options on.
class TFreshPrphInsp final : public IPrphInspDesktop, public IPlacedForm {
public:
    [[nodiscard]] int Mode() const override { return 1; }
    [[nodiscard]] std::string PeripheralName() const override { return {}; }
    [[nodiscard]] bool SortByAddress() const override { return true; }
    [[nodiscard]] bool GroupRegisters() const override { return true; }
    void SetListOptions(bool, bool) override {}
    [[nodiscard]] std::optional<TRect> KeptBounds() const override { return std::nullopt; }
    void ResetView() override {}
    void ShowPeripheralUsage(std::string_view) override {}
    void ShowPeripheralInit(std::string_view, int) override {}

    [[nodiscard]] bool Visible() const override { return false; }
    void SetVisible(bool) override {}
    [[nodiscard]] TWindowState State() const override { return TWindowState::Normal; }
    void SetState(TWindowState) override {}
    [[nodiscard]] TRect Bounds() const override { return {}; }
    void SetBounds(const TRect&) override {}
    [[nodiscard]] bool Placed() const override { return false; }
    [[nodiscard]] bool IsMainForm() const override { return false; }
    [[nodiscard]] bool Enabled() const override { return true; }
    void Focus() override {}
};

// The name of the field a section line holds ("Rect=[..]" holds "Rect").
std::string_view FieldOf(std::string_view line) {
    // A line without '=' is returned whole: find gives npos and the min turns that into the line's
    // length.
    return line.substr(0, std::min(line.find('='), line.size()));
}

} // namespace

void TPrphInspDesktopSection::SaveDesktop(TLines& lines, bool userLayout) const {
    SaveFormPlacement(lines, &m_form, std::nullopt, m_window.KeptBounds());
    if (userLayout) {
        return;
    }
    const int mode = m_window.Mode();
    // Any mode but 1 and 2 gives an empty text, which LoadDesktop matches to neither view, so
    // loading it requests no change of mode.
    WriteStrField(lines, "ViewMode", mode == 1 ? UsageMode : mode == 2 ? InitMode : "");
    WriteBoolField(lines, "SortRegsByAddr", m_window.SortByAddress());
    WriteBoolField(lines, "GroupRegisters", m_window.GroupRegisters());
    WriteStrField(lines, "Peripheral", m_window.PeripheralName());
}

void TPrphInspDesktopSection::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    m_window.ResetView();
    LoadFormPlacement(lines, cursor, &m_form, false, m_workArea, m_screen);
    if (userLayout) {
        return;
    }
    // All four fields are read before any is applied, and the list options go in before a view is
    // shown, so the view is asked for with the options already set.
    const std::string mode = ReadStrField(lines, cursor, "ViewMode", "");
    const bool sortByAddress = ReadBoolField(lines, cursor, "SortRegsByAddr", true);
    const bool groupRegisters = ReadBoolField(lines, cursor, "GroupRegisters", true);
    const std::string peripheral = ReadStrField(lines, cursor, "Peripheral", "");
    m_window.SetListOptions(sortByAddress, groupRegisters);
    if (mode == UsageMode) {
        if (m_window.Mode() != 1) {
            m_window.ShowPeripheralUsage("");
        }
    } else if (mode == InitMode) {
        m_window.ShowPeripheralInit("", 2);
    }
    // The window's mode is asked again instead of the text, so a window already in mode 2 takes
    // the peripheral even when ViewMode was empty.
    if (m_window.Mode() == 2 && !peripheral.empty()) {
        m_window.ShowPeripheralInit(peripheral, 2);
    }
}

void TPrphInspSectionOnDemand::SaveDesktop(TLines& lines, bool userLayout) const {
    if (const IDesktopSection* made = m_section(false)) {
        made->SaveDesktop(lines, userLayout);
        return;
    }
    TFreshPrphInsp fresh;
    TLines freshLines;
    TPrphInspDesktopSection(fresh, fresh, {}, {}).SaveDesktop(freshLines, userLayout);
    const std::size_t fields = userLayout ? PlaceFields : SectionFields.size();
    // A kept line wins over the fresh one. If only a user layout was read, a full save takes Rect
    // from m_kept and ViewMode from the fresh lines, as PrphUsageReport. A field found in neither
    // is left out.
    for (std::size_t i = 0; i < fields; ++i) {
        const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [i](const auto& field) {
            return field.first == SectionFields[i];
        });
        if (kept != m_kept.end()) {
            lines.push_back(kept->second);
            continue;
        }
        const auto written =
            std::find_if(freshLines.begin(), freshLines.end(),
                         [i](const auto& line) { return FieldOf(line) == SectionFields[i]; });
        if (written != freshLines.end()) {
            lines.push_back(*written);
        }
    }
}

void TPrphInspSectionOnDemand::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    if (IDesktopSection* made = m_section(false)) {
        made->LoadDesktop(lines, cursor, userLayout);
        return;
    }
    int at = cursor;
    // The status is read through a copy of the cursor, because the made section must start from
    // the caller's position. While placement is skipped the status is not looked at, so such a
    // load does not make the window.
    if (!SkipFormPlacement() &&
        SameText(ReadStrField(lines, at, "Status", StatusNoneText), StatusVisibleText)) {
        // Emptied before the window is made, so that an ApplyKept during its making finds nothing
        // and older lines cannot go in ahead of the ones being read.
        m_kept.clear();
        m_section(true)->LoadDesktop(lines, cursor, userLayout);
        return;
    }
    // A project switch that keeps the windows in place keeps the place read before.
    const std::size_t first = SkipFormPlacement() ? PlaceFields : 0;
    // With placement skipped the loop covers fields 3 to 6; in a user layout it then runs from 3
    // to 3 and changes nothing. A user layout alone replaces fields 0 to 2 and leaves a mode or
    // peripheral kept earlier.
    const std::size_t fields = userLayout ? PlaceFields : SectionFields.size();
    for (std::size_t i = first; i < fields; ++i) {
        const std::string_view name = SectionFields[i];
        // The old line goes even when the new lines lack the field, so a later save writes the
        // default instead of a stale value.
        std::erase_if(m_kept, [name](const auto& field) { return field.first == name; });
        at = cursor;
        if (FindField(lines, at, name)) {
            m_kept.emplace_back(name, std::string(lines[static_cast<std::size_t>(at)]));
        }
    }
}

void TPrphInspSectionOnDemand::ApplyKept(IDesktopSection& made) {
    if (m_kept.empty()) {
        return;
    }
    TLines lines;
    lines.reserve(m_kept.size());
    for (const auto& field : m_kept) {
        lines.push_back(field.second);
    }
    // The fields in the order the section reads them.
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        // Replaced fields are appended to m_kept, so its order can differ: a full desktop followed
        // by a user layout leaves ViewMode first and Status fifth.
        const auto rank = [](std::string_view line) {
            return std::find(SectionFields.begin(), SectionFields.end(), FieldOf(line)) -
                   SectionFields.begin();
        };
        return rank(a) < rank(b);
    });
    // The load is a full one, so fields that were not kept take their read defaults: both list
    // options on and no peripheral name.
    m_kept.clear();
    int cursor = 0;
    made.LoadDesktop(lines, cursor, false);
}

} // namespace ds
