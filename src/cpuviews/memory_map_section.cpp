/*
 * Saves and restores the memory map window's place and display mode as desktop lines. Loading
 * moves one cursor through the fields in the order they were saved, so both methods must change
 * together.
 */
#include "cpuviews/memory_map_section.h"

#include "foundation/sectioned_text.h"

namespace ds {

IMemoryMapPlace::~IMemoryMapPlace() = default;

void TMemoryMapSection::SaveDesktop(TLines& lines, bool userLayout) const {
    // Without a window the stored rectangle is written again.
    if (m_place.WindowExists()) {
        m_settings.rect = m_place.WindowBounds();
    }
    WriteRectField(lines, "Rect", m_settings.rect);
    if (!userLayout) {
        WriteBoolField(lines, "DisplayOnlyMemories", m_settings.onlyMemories);
        WriteBoolField(lines, "WindowVisible", m_place.WindowExists());
    }
}

void TMemoryMapSection::LoadDesktop(TLinesView lines, int& cursor, bool userLayout) {
    (void)ReadRectField(lines, cursor, "Rect", m_settings.rect,
                        m_screen ? m_screen() : TScreenSize{});
    if (userLayout) {
        return;
    }
    m_settings.onlyMemories = ReadBoolField(lines, cursor, "DisplayOnlyMemories", false);
    // The place and mode are already in the settings when the window is shown.
    if (ReadBoolField(lines, cursor, "WindowVisible", false)) {
        m_place.ShowWindow();
    } else if (m_place.WindowExists()) {
        m_place.CloseWindow();
    }
}

} // namespace ds
