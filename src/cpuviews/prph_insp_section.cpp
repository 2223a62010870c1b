#include "cpuviews/prph_insp_section.h"

#include "foundation/sectioned_text.h"

namespace ds {

IPrphInspDesktop::~IPrphInspDesktop() = default;

namespace {

constexpr std::string_view UsageMode = "PrphUsageReport";
constexpr std::string_view InitMode = "PrphRegInit";

} // namespace

void TPrphInspDesktopSection::SaveDesktop(TLines& lines, bool userLayout) const {
    SaveFormPlacement(lines, &m_form, std::nullopt, m_window.KeptBounds());
    if (userLayout) {
        return;
    }
    const int mode = m_window.Mode();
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
    if (m_window.Mode() == 2 && !peripheral.empty()) {
        m_window.ShowPeripheralInit(peripheral, 2);
    }
}

} // namespace ds
