#pragma once
// The register control's model: a list of registers, each split into cells of bit fields whose
// widths are proportional to their bits, with optional rows of bit numbers, names, after-reset
// values and access texts, hints, keyboard and mouse selection and in-place hexadecimal editing.
// The CPU Registers window and the Peripheral Inspector's "Control Registers" both use it; the
// widget above gives it a screen and forwards the input.

#include "cpuviews/i_canvas.h"
#include "cpuviews/io_types.h"

#include "foundation/rect.h"
#include "foundation/user_colors.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

struct TKS_Sts;

// One register or one bit field (a cell). A sub-cell has no value of its own: it shows the bits
// of its top-level register from its shift upwards.
struct TRegisterInfo {
    TRegisterInfo() = default;
    TRegisterInfo(const TRegisterInfo&) = delete;
    TRegisterInfo& operator=(const TRegisterInfo&) = delete;

    std::string Name; // empty for a reserved cell
    std::string Description;
    std::string Access = "R/W";
    std::uint8_t FirstBit = 0;
    std::uint8_t Width = 0;
    // The parts from the most significant to the least significant.
    std::vector<std::unique_ptr<TRegisterInfo>> SubRegisters;
    std::string AfterReset;
    std::uint64_t Value = 0; // top-level registers only
    bool Changed = false;
    bool ReadOnly = false;
    TRect HitRect;   // set by painting
    TRect ValueRect; // set by painting; the edit line is placed there
};

// The program's register colours, registered with UserColors() the first time they are asked
// for.
struct TRegisterColors {
    TColorValue readOnly = 0xE0E090;     // RGB(144, 224, 224)
    TColorValue changedValue = 0xC0C0A0; // RGB(160, 192, 192)
    TColorValue focused = 0xFFFF00;      // RGB(0, 255, 255)
};
[[nodiscard]] TRegisterColors& RegisterColors();
void RegisterRegisterColors(TRegisterColors& colors, TUserColorRegistry& registry);

// The system colours the control paints with; the widget gives its palette's.
struct TRegistersPalette {
    TColor window = 0xFFFFFF;
    TColor buttonFace = 0xF0F0F0;
    TColor buttonText = 0x000000;
    TColor grayText = 0x6D6D6D;
};

// What the control needs of its widget.
class IRegistersControlView {
public:
    virtual ~IRegistersControlView();
    [[nodiscard]] virtual int ClientWidth() const = 0;
    // Measures in the control's font (outside painting too).
    [[nodiscard]] virtual int FontHeight() const = 0;
    [[nodiscard]] virtual int TextWidth(std::string_view text) const = 0;
    [[nodiscard]] virtual bool Enabled() const = 0;
    [[nodiscard]] virtual bool Focused() const = 0;
    virtual void InvalidateRect(const TRect& rect) = 0;
    // The hint shown now is replaced (a pending one cancelled).
    virtual void ReplaceHint(std::string_view hint) = 0;
    // The inline edit line: placed, filled with the text, its length limited, its modified mark
    // cleared, shown and focused.
    virtual void ShowEditLine(const TRect& bounds, std::string_view text, int maxLength) = 0;
    virtual void HideEditLine() = 0;
    [[nodiscard]] virtual bool EditLineVisible() const = 0;
    [[nodiscard]] virtual std::string EditLineText() const = 0;
    [[nodiscard]] virtual bool EditLineModified() const = 0;
    // A typed digit replaces the text, the caret after it, the edit marked modified.
    virtual void TypeIntoEditLine(char digit) = 0;
    virtual void FocusControl() = 0;
};

enum class TRegKey : std::uint8_t { Enter, Left, Right, Up, Down, Other };

// What the edit line does with a typed character.
enum class TEditLineKey : std::uint8_t { Pass, Swallow, Cancel, Finish };

class TRegistersControl final {
public:
    explicit TRegistersControl(IRegistersControlView& view);
    ~TRegistersControl();
    TRegistersControl(const TRegistersControl&) = delete;
    TRegistersControl& operator=(const TRegistersControl&) = delete;

    int BorderX = 8;
    int BorderY = 6;
    bool ReadOnly = false;
    bool ShowRegName = false;
    bool ShowRowTitles = false;
    bool ShowBitNumbers = false;
    bool ShowBitNames = false;
    bool ShowAfterReset = false;
    bool ShowAccess = false;
    bool ShowHint = true;
    // Fired after a value changed through the control.
    std::function<void()> OnChange;
    // Whether the target is halted; a running target refuses edits. The owner sets it (the CPU
    // Registers window asks its debug session); without one nothing runs.
    std::function<bool()> TargetHalted;
    // The record whose beep answers a refused edit; none: the current project's.
    TKS_Sts* Status = nullptr;

    // Takes the register; answers the widest width added so far (never lowered by clearing).
    int addRegister(std::unique_ptr<TRegisterInfo> reg);
    void clearRegisterList();
    [[nodiscard]] const std::vector<std::unique_ptr<TRegisterInfo>>& Registers() const {
        return m_registers;
    }
    [[nodiscard]] int MaxWidth() const { return m_maxWidth; }
    [[nodiscard]] int getNeededHeight() const;
    [[nodiscard]] int textWidth(std::string_view text) const { return m_view.TextWidth(text); }

    [[nodiscard]] TRegisterInfo* findCellByName(std::string_view name) const;
    [[nodiscard]] TRegisterInfo* topRegisterOf(const TRegisterInfo* cell) const;
    // The cell's shift within the register; 255 when it is not in the tree, 0 without register.
    [[nodiscard]] static int shiftOf(const TRegisterInfo* reg, const TRegisterInfo* cell);
    // The parent within the register's tree and the index among its parts; {nullptr, -1} when
    // not found or when cell is the register.
    [[nodiscard]] static std::pair<TRegisterInfo*, int> parentOf(TRegisterInfo* reg,
                                                                 const TRegisterInfo* cell);
    [[nodiscard]] static std::string formatCellValue(const TRegisterInfo& reg,
                                                     const TRegisterInfo& cell, int shift);
    // The bits of one cell's value at the shift; see formatCellValue.
    [[nodiscard]] static std::uint64_t CellValue(const TRegisterInfo& reg, int width, int shift);
    void setCellValue(TRegisterInfo& reg, int width, std::uint64_t value, int shift);

    void focusCell(TRegisterInfo* cell);
    void selectCell(TRegisterInfo* reg, TRegisterInfo* cell, int shift);
    [[nodiscard]] TRegisterInfo* FocusedCell() const { return m_focusedCell; }
    [[nodiscard]] TRegisterInfo* FocusedRegister() const { return m_focusedRegister; }
    [[nodiscard]] int FocusedShift() const { return m_focusedShift; }
    void startEditReg();
    void stopEditReg();

    // Draws the whole control and sets the cells' rectangles.
    void Paint(ICanvas& canvas, int clientHeight, const TRegistersPalette& palette);
    // The hint for the point, as mouse moves ask for it.
    [[nodiscard]] std::string HintAt(int x, int y) const;
    void MouseMove(int x, int y);
    void MouseDown(int x, int y);
    // digit: the hexadecimal digit typed ("0"-"9", "A"-"F", keypad digits as "0"-"9"), else 0.
    // True when the key was handled (consumed).
    bool KeyDown(TRegKey key, char digit);
    void FocusChanged();
    // The edit line's key filter: out gets the character to pass.
    [[nodiscard]] static TEditLineKey EditLineKey(char typed, char& out);

private:
    struct TPaintFrame;
    int DrawCell(ICanvas& canvas, const TPaintFrame& frame, TRegisterInfo& reg, TRegisterInfo& cell,
                 int left, int remaining, int right);
    void DrawLeaf(ICanvas& canvas, const TPaintFrame& frame, TRegisterInfo& reg,
                  TRegisterInfo& cell, int left, int remaining, int right);
    [[nodiscard]] std::string CellHint(const TRegisterInfo& reg, const TRegisterInfo& cell,
                                       int remaining, int x, int y) const;
    void InvalidateOverlap(TRegisterInfo& cell, int cellShift, int from, int to);
    void MoveHorizontally(bool left);
    void MoveVertically(bool up);
    void Beep() const;

    IRegistersControlView& m_view;
    std::vector<std::unique_ptr<TRegisterInfo>> m_registers;
    std::uint8_t m_maxWidth = 0;
    TRegisterInfo* m_focusedCell = nullptr;
    TRegisterInfo* m_focusedRegister = nullptr;
    std::uint8_t m_focusedShift = 0;
    std::string m_hint;
    bool m_stoppingEdit = false;
};

} // namespace ds
