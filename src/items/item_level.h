#pragma once
// Item levels, item flag bits and inspector action codes: the small vocabulary every property
// item and every reader or writer of item definitions shares.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ds {

// How advanced a setting is; the inspector lists items up to the chosen display level.
enum class TItemLevel : std::uint8_t {
    itlBASIC = 0,
    itlADVANCED = 1,
    itlEXPERT = 2,
    itlHIDDEN = 3,
};

// "BASIC", "ADVANCED", "EXPERT", "@ HIDDEN @": the one table every reader and writer uses.
[[nodiscard]] std::string_view ItemLevelText(TItemLevel level) noexcept;
// The level of an exact text of the table; nullopt for any other text.
[[nodiscard]] std::optional<TItemLevel> ItemLevelFromText(std::string_view text) noexcept;

// Bits of TInspItem's flag word. The values are stable: they are copied whole by assign.
struct TItemFlag {
    static constexpr std::uint32_t Visible = 0x1;
    static constexpr std::uint32_t ReadOnly = 0x2;
    static constexpr std::uint32_t DefinedReadOnly = 0x4;
    static constexpr std::uint32_t UserReadOnly = 0x8;
    static constexpr std::uint32_t HasValue = 0x10;
    static constexpr std::uint32_t EditLine = 0x40;
    static constexpr std::uint32_t BoldName = 0x80;
    static constexpr std::uint32_t BoldItem = 0x100;
    static constexpr std::uint32_t SettingText = 0x200;
    static constexpr std::uint32_t RuntimeProperty = 0x400;
    static constexpr std::uint32_t Error = 0x800;
    static constexpr std::uint32_t StickyError = 0x1000;
    static constexpr std::uint32_t GenerationError = 0x2000;
    static constexpr std::uint32_t MessageShown = 0x4000;
    static constexpr std::uint32_t Modified = 0x8000;
    static constexpr std::uint32_t IsInGIDE = 0x10000;
    static constexpr std::uint32_t IsInStandAlone = 0x20000;
    static constexpr std::uint32_t IsVisibleInOtherBeans = 0x40000;
    static constexpr std::uint32_t AreBeansInformed_CHG = 0x80000;
    static constexpr std::uint32_t CpuMirror = 0x100000;
    static constexpr std::uint32_t Disabled = 0x200000;
    static constexpr std::uint32_t PlainHint = 0x400000;
    static constexpr std::uint32_t TypeChangeAble = 0x800000;
    // Visible, HasValue, EditLine, IsInGIDE, IsInStandAlone.
    static constexpr std::uint32_t Initial = 0x30051;
};

// Images in front of a row (indices into the inspector's image list).
struct TStatusSign {
    static constexpr std::int16_t None = -1;
    static constexpr std::int16_t Ok = 17;       // "INSP_OK"
    static constexpr std::int16_t Error = 20;    // "INSP_ERROR"
    static constexpr std::int16_t Property = 21; // "INSP_PROPERTY"
};

// Gestures the inspector turns into action codes for an item.
struct TActionCode {
    static constexpr int StatusClick = 0;
    static constexpr int StatusDoubleClick = 1;
    static constexpr int NameDoubleClick = 2; // also Alt+Home
    static constexpr int ValueDoubleClick = 3;
    static constexpr int Button1 = 4; // also Alt+End
    static constexpr int Button2 = 5;
    static constexpr int Enter = 6;
    static constexpr int AltLeft = 7;
    static constexpr int AltRight = 8;
    static constexpr int AltUp = 9;
    static constexpr int AltDown = 10;
    static constexpr int Delete = 11;
};

// Result bits of an item's action.
struct TActionResult {
    static constexpr int None = 0;
    static constexpr int Changed = 1;
    static constexpr int ValueChanged = 2;
    static constexpr int RebuildRows = 4;
    static constexpr int Handled = 8;
    static constexpr int OtherWindow = 16;
};

// Display flags of isVisibleForDisplay.
struct TDisplayFlag {
    static constexpr unsigned IncludeDefinedReadOnly = 1;
    static constexpr unsigned IncludeHidden = 2;
    static constexpr unsigned HiddenAtExpert = 4;
};

// The colour value meaning "the inspector's default".
constexpr std::uint32_t DefaultItemColor = 0x10000000;

} // namespace ds
