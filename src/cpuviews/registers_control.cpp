/*
 * Shows registers as rows of nested bit cells and lets the user select and edit them. Paint lays
 * the cells out and stores their rectangles; hints, mouse clicks and vertical moves search these,
 * so they work on the layout last painted. Mouse and keyboard lead to selectCell, then
 * startEditReg opens the view's edit line and stopEditReg reads it back into setCellValue. The
 * value lives in the top register alone, and a cell is just a width and a shift into it. Parts are
 * ordered from the highest bits down, and each walk over them counts the remaining bits in that
 * order.
 */
#include "cpuviews/registers_control.h"

#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/text_utils.h"
#include "items/insp_item.h"

#include <algorithm>
#include <cstdlib>

namespace ds {

IRegistersControlView::~IRegistersControlView() = default;

// The registry receives the addresses of the fields; RegisterColors passes a static object, so
// these stay good until the program ends.
void RegisterRegisterColors(TRegisterColors& colors, TUserColorRegistry& registry) {
    registry.RegisterUserColor("Register - Read Only", &colors.readOnly);
    registry.RegisterUserColor("Register - Changed Value", &colors.changedValue);
    registry.RegisterUserColor("Register - Focused", &colors.focused);
}

TRegisterColors& RegisterColors() {
    static TRegisterColors colors;
    // Must follow colors, which its initialiser uses. Being static, it runs the registration once
    // however often the colours are asked for.
    static const bool registered = [] {
        RegisterRegisterColors(colors, UserColors());
        return true;
    }();
    (void)registered;
    return colors;
}

namespace {

constexpr int RowTitleWidth = 58;
constexpr int RowTitleEnd = 50;
constexpr int MinEditWidth = 13;

TColor AsColor(TColorValue value) {
    // Keeps the low 24 bits: 0xFF800000 becomes 0x800000.
    return static_cast<TColor>(value) & 0xFFFFFFU;
}

std::uint64_t WidthMask(int width) {
    // Shifting a 64-bit one by 64 or more is undefined, so such widths take all bits. A width of 0
    // does too; otherwise 4 gives 0xF.
    if (width <= 0 || width >= 64) {
        return ~std::uint64_t{0};
    }
    return (std::uint64_t{1} << width) - 1;
}

bool RectHolds(const TRect& r, int x, int y) {
    // All four edges count as inside. Neighbouring cells share an edge, and on it the callers take
    // the cell they meet first, the left one.
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Depth first, a cell before its parts.
TRegisterInfo* FindByName(TRegisterInfo& cell, std::string_view name) {
    if (cell.Name == name) {
        return &cell;
    }
    for (const auto& sub : cell.SubRegisters) {
        if (TRegisterInfo* found = FindByName(*sub, name)) {
            return found;
        }
    }
    return nullptr;
}

// Compares addresses, not contents. A null cell is found in no tree, so topRegisterOf answers null
// for it.
bool InTree(const TRegisterInfo& root, const TRegisterInfo* cell) {
    if (&root == cell) {
        return true;
    }
    return std::any_of(root.SubRegisters.begin(), root.SubRegisters.end(),
                       [&](const auto& sub) { return InTree(*sub, cell); });
}

// The shift of cell inside parent, whose remaining bits start at remaining; -1 when absent.
int ShiftInside(const TRegisterInfo& parent, const TRegisterInfo* cell, int remaining) {
    if (&parent == cell) {
        return remaining - parent.Width;
    }
    // Each part takes its bits from the top of what is left. In a 16-bit register with parts of 8,
    // 4 and 4, the second part starts with 8 bits remaining and so has the shift 4.
    int left = remaining;
    for (const auto& sub : parent.SubRegisters) {
        const int found = ShiftInside(*sub, cell, left);
        if (found >= 0) {
            return found;
        }
        left -= sub->Width;
    }
    return -1;
}

// Finds the direct parent and the index of cell within it. A cell equal to parent itself is not
// matched, since it has no parent here.
std::pair<TRegisterInfo*, int> ParentInside(TRegisterInfo& parent, const TRegisterInfo* cell) {
    for (std::size_t i = 0; i < parent.SubRegisters.size(); ++i) {
        if (parent.SubRegisters[i].get() == cell) {
            return {&parent, static_cast<int>(i)};
        }
        const auto found = ParentInside(*parent.SubRegisters[i], cell);
        if (found.first != nullptr) {
            return found;
        }
    }
    return {nullptr, -1};
}

struct TLeaf {
    TRegisterInfo* cell;
    int shift;
};

// Lists the cells without parts from left to right, with shifts counted as in ShiftInside: two
// 8-bit parts of a 16-bit register get 8 and 0. A register without parts is its own single leaf.
void CollectLeaves(TRegisterInfo& cell, int remaining, std::vector<TLeaf>& leaves) {
    if (cell.SubRegisters.empty()) {
        leaves.push_back({&cell, remaining - cell.Width});
        return;
    }
    int left = remaining;
    for (const auto& sub : cell.SubRegisters) {
        CollectLeaves(*sub, left, leaves);
        left -= sub->Width;
    }
}

std::string SizeText(int width) {
    switch (width) {
    case 8:
        return "1 byte (8 bits)";
    case 16:
        return "2 bytes (16 bits)";
    case 24:
        return "3 bytes (24 bits)";
    case 32:
        return "4 bytes (32 bits)";
    default:
        return std::to_string(width) + " bits";
    }
}

std::string_view PartOfText(int width) {
    if (width == 1) {
        return "The bit is part of ";
    }
    // Whole bytes and anything from 16 bits up are called registers; 2 to 7 and 9 to 15 are just
    // bits.
    if (width == 8 || width >= 16) {
        return "The register is part of ";
    }
    return "These bits are part of ";
}

// The text centred in the rectangle (single line).
void CentredText(ICanvas& canvas, const TRect& r, std::string_view text) {
    const int x = r.left + (RectWidth(r) - canvas.TextWidth(text)) / 2;
    const int y = r.top + (RectHeight(r) - canvas.TextHeight(text)) / 2;
    canvas.TextOut(x, y, text);
}

// The longest prefix that fits with ".." appended, and the "..".
std::string Shortened(const ICanvas& canvas, std::string_view name, int limit) {
    std::size_t n = name.size();
    // Measures with the dots attached and drops one character at a time. If nothing fits, the bare
    // ".." comes back even when it is too wide, so the caller has to test the result again.
    while (n > 0 && canvas.TextWidth(std::string(name.substr(0, n)) + "..") >= limit) {
        --n;
    }
    return std::string(name.substr(0, n)) + "..";
}

} // namespace

// The measures one Paint call shares with DrawCell and DrawLeaf. Most are worked out once for all
// registers; top and valueTop are set anew for each. A register of maxWidth bits fills the
// available pixels.
struct TRegistersControl::TPaintFrame {
    int rowHeight = 0;      // R
    int registerHeight = 0; // B
    int textOffset = 0;     // T
    int right = 0;          // X
    int available = 0;      // A
    int maxWidth = 1;
    int top = 0;      // of the register being drawn
    int valueTop = 0; // of its value row
    bool focused = false;
    const TRegistersPalette* palette = nullptr;
};

TRegistersControl::TRegistersControl(IRegistersControlView& view) : m_view(view) {}

TRegistersControl::~TRegistersControl() = default;

// Takes ownership; null is ignored. The largest width is kept because Paint scales every register
// against it.
int TRegistersControl::addRegister(std::unique_ptr<TRegisterInfo> reg) {
    if (reg) {
        m_maxWidth = std::max(m_maxWidth, reg->Width);
        m_registers.push_back(std::move(reg));
    }
    return m_maxWidth;
}

void TRegistersControl::clearRegisterList() {
    // The focus points into the trees destroyed below, so it goes first. An edit line still open
    // then finds no cell in stopEditReg and writes nothing.
    m_focusedCell = nullptr;
    m_focusedRegister = nullptr;
    m_focusedShift = 0;
    m_registers.clear();
}

// Has to agree with the heights used in Paint. With a font height of -11 a row takes 17 pixels;
// two registers showing names and values need 2 * (2 * 17 + 2) = 72, plus the borders.
int TRegistersControl::getNeededHeight() const {
    const int rowHeight = std::abs(m_view.FontHeight()) + 6;
    const int rows = 1 + static_cast<int>(ShowBitNumbers) + static_cast<int>(ShowBitNames) +
                     static_cast<int>(ShowAfterReset) + static_cast<int>(ShowAccess);
    return static_cast<int>(m_registers.size()) * (rows * rowHeight + 2) + 2 * BorderY - 1;
}

TRegisterInfo* TRegistersControl::findCellByName(std::string_view name) const {
    for (const auto& reg : m_registers) {
        if (TRegisterInfo* found = FindByName(*reg, name)) {
            return found;
        }
    }
    return nullptr;
}

TRegisterInfo* TRegistersControl::topRegisterOf(const TRegisterInfo* cell) const {
    for (const auto& reg : m_registers) {
        if (InTree(*reg, cell)) {
            return reg.get();
        }
    }
    return nullptr;
}

int TRegistersControl::shiftOf(const TRegisterInfo* reg, const TRegisterInfo* cell) {
    if (reg == nullptr) {
        return 0;
    }
    const int shift = ShiftInside(*reg, cell, reg->Width);
    // 255 marks a cell that isn't part of the register. It still fits the byte that keeps the
    // focused shift, and being past 63 it makes CellValue answer 0 and setCellValue do nothing.
    return shift < 0 ? 255 : shift;
}

std::pair<TRegisterInfo*, int> TRegistersControl::parentOf(TRegisterInfo* reg,
                                                           const TRegisterInfo* cell) {
    if (reg == nullptr || reg == cell) {
        return {nullptr, -1};
    }
    return ParentInside(*reg, cell);
}

// Cuts the cell's bits out of the register: from 0x1234, width 8 and shift 8 give 0x12. The range
// test comes first because shifting by 64 or more is undefined.
std::uint64_t TRegistersControl::CellValue(const TRegisterInfo& reg, int width, int shift) {
    if (shift < 0 || shift >= 64) {
        return 0;
    }
    return (reg.Value >> shift) & WidthMask(width);
}

std::string TRegistersControl::formatCellValue(const TRegisterInfo& reg, const TRegisterInfo& cell,
                                               int shift) {
    const int width = cell.Width;
    const std::uint64_t v = CellValue(reg, width, shift);
    // Tested ahead of the range 1 to 15, or a byte would show as eight binary digits.
    if (width == 8) {
        return "0x" + HexDigits(v, 2);
    }
    if (width == 16) {
        return "0x" + HexDigits(v, 4);
    }
    if (width >= 1 && width <= 15) {
        std::string bits(static_cast<std::size_t>(width), '0');
        for (int i = 0; i < width; ++i) {
            if (((v >> i) & 1U) != 0) {
                // Bit 0 belongs at the right end: a 4-bit cell holding 5 reads "0101".
                bits[static_cast<std::size_t>(width - 1 - i)] = '1';
            }
        }
        return bits;
    }
    if (width >= 17 && width <= 24) {
        return HexDigits(v, 6);
    }
    if (width >= 25 && width <= 31) {
        return HexDigits(v, 8);
    }
    return HexDigits(v, 16);
}

void TRegistersControl::Beep() const {
    ItemBeep(Status != nullptr ? Status : CurrentStatus());
}

void TRegistersControl::setCellValue(TRegisterInfo& reg, int width, std::uint64_t value,
                                     int shift) {
    // Without a TargetHalted callback there is no such restriction; with one, a running target
    // refuses the change with a beep.
    if (TargetHalted && !TargetHalted()) {
        Beep();
        return;
    }
    if (shift < 0 || shift >= 64) {
        return;
    }
    const std::uint64_t mask = WidthMask(width);
    // Surplus high bits are cut off before the comparison, so 0x1F typed into a 4-bit cell counts
    // as 0xF. An unchanged value causes neither a repaint nor a call of OnChange.
    value &= mask;
    if (value == CellValue(reg, width, shift)) {
        return;
    }
    // Clears the cell's bits, then sets the new ones. Writing 0xA with width 4 and shift 4 into
    // 0x1234 gives 0x12A4; value was masked above, so it can't spill into the neighbours.
    reg.Value = (reg.Value & ~(mask << shift)) | (value << shift);
    InvalidateOverlap(reg, 0, shift, shift + width);
    if (OnChange) {
        OnChange();
    }
}

// Repaints the values of the innermost cells touching the bits from "from" up to but excluding
// "to". With two 8-bit parts, a change of bits 4 to 11 reaches both. A cell where no part overlaps
// the change, or which has no parts, repaints its own value.
void TRegistersControl::InvalidateOverlap(TRegisterInfo& cell, int cellShift, int from, int to) {
    if (cellShift >= to || cellShift + cell.Width <= from) {
        return;
    }
    bool any = false;
    int left = cellShift + cell.Width;
    for (const auto& sub : cell.SubRegisters) {
        left -= sub->Width;
        if (left < to && left + sub->Width > from) {
            InvalidateOverlap(*sub, left, from, to);
            any = true;
        }
    }
    if (!any) {
        m_view.InvalidateRect(cell.ValueRect);
    }
}

// Null takes the focus away: no register is found for it and the shift becomes 0.
void TRegistersControl::focusCell(TRegisterInfo* cell) {
    if (cell == m_focusedCell) {
        return;
    }
    TRegisterInfo* const reg = topRegisterOf(cell);
    selectCell(reg, cell, shiftOf(reg, cell));
}

void TRegistersControl::selectCell(TRegisterInfo* reg, TRegisterInfo* cell, int shift) {
    // The edit has to end while the focus is still on the old cell, because stopEditReg writes the
    // typed value to whatever has the focus. Selecting the same cell again ends its edit too,
    // since only focusCell tests for that.
    if (m_focusedCell != nullptr && m_view.EditLineVisible()) {
        stopEditReg();
    }
    if (m_focusedCell != nullptr) {
        // Both the old and the new cell are repainted, as the fill of the value row depends on the
        // focus.
        m_view.InvalidateRect(m_focusedCell->HitRect);
    }
    m_focusedRegister = reg;
    m_focusedCell = cell;
    m_focusedShift = static_cast<std::uint8_t>(shift);
    if (m_focusedCell != nullptr) {
        m_view.InvalidateRect(m_focusedCell->HitRect);
    }
}

// Quietly does nothing when the control or the cell can't be edited, so callers that go on to type
// must ask whether the edit line is visible.
void TRegistersControl::startEditReg() {
    if (!m_view.Enabled() || ReadOnly || m_focusedCell == nullptr || m_focusedRegister == nullptr ||
        m_focusedCell->ReadOnly) {
        return;
    }
    const std::string text = formatCellValue(*m_focusedRegister, *m_focusedCell, m_focusedShift);
    TRect bounds = m_focusedCell->ValueRect;
    bounds.bottom += 1;
    const int width = RectWidth(bounds);
    // Very narrow cells get a wider edit line centred over them: a cell from 100 to 105 is edited
    // between 96 and 109.
    if (width < MinEditWidth) {
        bounds.left -= (MinEditWidth - width) / 2;
        bounds.right = bounds.left + MinEditWidth;
    }
    m_view.ShowEditLine(bounds, text, static_cast<int>(text.size()));
}

void TRegistersControl::stopEditReg() {
    // Hiding the edit line takes its focus, which ends the edit once more.
    if (m_stoppingEdit || !m_view.EditLineVisible()) {
        return;
    }
    m_stoppingEdit = true;
    // Resets the flag on every way out, also when a callback such as OnChange throws; a flag left
    // set would keep every later edit from ending. It is still set during FocusControl below.
    const struct TStopGuard {
        bool& flag;
        ~TStopGuard() { flag = false; }
    } guard{m_stoppingEdit};
    // Text and modified mark are read before hiding, which can call back into this method.
    const std::string text = m_view.EditLineText();
    const bool modified = m_view.EditLineModified();
    m_view.HideEditLine();
    // An untouched text must not be read back: a 4-bit cell showing "0101" would be taken as
    // hexadecimal 0x101 and stored as 1.
    if (modified && m_focusedCell != nullptr && m_focusedRegister != nullptr) {
        // Whatever form the cell shows, the typed text is hexadecimal; a value beyond 32 bits
        // is refused like an empty one.
        std::uint64_t value = 0;
        std::size_t digits = 0;
        bool tooLarge = false;
        for (const char c : text) {
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            } else if (c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            }
            if (d < 0) {
                break;
            }
            ++digits;
            value = value * 16 + static_cast<std::uint64_t>(d);
            // Once set it stays set, because further digits can wrap value round to a small
            // number: a 1 followed by sixteen zeros ends at 0.
            tooLarge = tooLarge || value >= (std::uint64_t{1} << 32);
        }
        if (digits == 0 || tooLarge) {
            Beep();
        } else {
            setCellValue(*m_focusedRegister, m_focusedCell->Width, value, m_focusedShift);
        }
    }
    m_view.FocusControl();
}

// Sorts a typed character for the edit line. Only backspace and hexadecimal digits pass, with
// small letters raised, so 'c' arrives as 'C'. For the other results out is simply the typed
// character.
TEditLineKey TRegistersControl::EditLineKey(char typed, char& out) {
    out = typed;
    if (typed == '\b' || (typed >= '0' && typed <= '9') || (typed >= 'A' && typed <= 'F')) {
        return TEditLineKey::Pass;
    }
    if (typed >= 'a' && typed <= 'f') {
        out = static_cast<char>(typed - 'a' + 'A');
        return TEditLineKey::Pass;
    }
    if (typed == '\x1b') {
        return TEditLineKey::Cancel;
    }
    if (typed == '\t' || typed == '\r' || typed == '\n') {
        return TEditLineKey::Finish;
    }
    return TEditLineKey::Swallow;
}

// Besides drawing, this fills in the HitRect and ValueRect of each cell, on which hints, clicks,
// repaints and the edit line's position depend. Registers are stacked from BorderY downwards, each
// with the same rows in the same order.
void TRegistersControl::Paint(ICanvas& canvas, int clientHeight, const TRegistersPalette& palette) {
    const int clientWidth = m_view.ClientWidth();
    canvas.SetBrush(palette.buttonFace, true);
    canvas.SetPen(palette.buttonText, 1);
    canvas.FillRect({0, 0, clientWidth, clientHeight}, palette.buttonFace);
    const TFontSpec font = canvas.Font();
    TPaintFrame frame;
    frame.palette = &palette;
    frame.focused = m_view.Focused();
    const int textHeight = canvas.TextHeight("Wg");
    frame.rowHeight = std::abs(canvas.FontHeight()) + 6;
    const int optionalRows = static_cast<int>(ShowBitNumbers) + static_cast<int>(ShowBitNames) +
                             static_cast<int>(ShowAfterReset) + static_cast<int>(ShowAccess);
    const int rowsAboveValue = static_cast<int>(ShowBitNumbers) + static_cast<int>(ShowBitNames) +
                               static_cast<int>(ShowAfterReset);
    const int rows = 1 + optionalRows;
    frame.registerHeight = frame.rowHeight + 2 + frame.rowHeight * optionalRows;
    frame.textOffset = (frame.rowHeight - textHeight) / 2;
    frame.right = clientWidth - BorderX - 1;
    frame.available = frame.right - BorderX - 1;
    // A list of registers of no width still paints: nothing divides by zero.
    frame.maxWidth = std::max<int>(1, m_maxWidth);
    int nameWidth = 0;
    TFontSpec bold = font;
    bold.bold = true;
    if (ShowRegName) {
        // The names are drawn in bold, so they are measured in bold as well; the normal font is
        // restored before anything else is drawn.
        canvas.SetFont(bold);
        for (const auto& reg : m_registers) {
            nameWidth = std::max(nameWidth, canvas.TextWidth(reg->Name));
        }
        canvas.SetFont(font);
        frame.available -= nameWidth + 8;
    }
    if (ShowRowTitles) {
        frame.available -= RowTitleWidth;
    }
    int y = BorderY;
    for (const auto& regPtr : m_registers) {
        TRegisterInfo& reg = *regPtr;
        canvas.SetBrush(palette.buttonFace, false);
        if (ShowRegName) {
            canvas.SetFont(bold);
            // Right-aligned by the name alone, so the colon stands just beyond the common edge.
            // The row titles below do the same.
            canvas.TextOut(nameWidth - canvas.TextWidth(reg.Name), y + frame.textOffset,
                           reg.Name + ":");
            canvas.SetFont(font);
        }
        if (ShowRowTitles) {
            int titleY = y + frame.textOffset;
            const auto title = [&](bool shown, std::string_view text) {
                if (!shown) {
                    return;
                }
                const std::string_view bare = text.substr(0, text.size() - 1);
                canvas.TextOut(nameWidth + RowTitleEnd - canvas.TextWidth(bare), titleY, text);
                // Moves on only for a row that is shown. The titles must therefore keep the order
                // in which DrawLeaf draws its rows.
                titleY += frame.rowHeight;
            };
            title(ShowBitNumbers, "Bit num:");
            title(ShowBitNames, "Name:");
            title(ShowAfterReset, "After reset:");
            title(true, "Init.value:");
            title(ShowAccess, "Access:");
        }
        // Width in proportion to the bits, with the right edge fixed: at 320 available pixels and
        // a maximum of 32 bits, an 8-bit register takes the rightmost 80. Low bits of different
        // registers thus stand below each other.
        const int left =
            frame.right - static_cast<int>((static_cast<long long>(reg.Width) * frame.available) /
                                           frame.maxWidth);
        canvas.SetBrush(palette.window, true);
        const int bottom = y + frame.registerHeight - 1;
        // A rectangle with its corners cut by one pixel: the rounded frame of the register.
        canvas.Polygon({{left, y},
                        {frame.right, y},
                        {frame.right + 1, y + 1},
                        {frame.right + 1, bottom - 1},
                        {frame.right, bottom},
                        {left, bottom},
                        {left - 1, bottom - 1},
                        {left - 1, y + 1}});
        if (rows > 1) {
            canvas.SetPen(palette.grayText, 1);
            for (int i = 1; i < rows; ++i) {
                canvas.MoveTo(left, y + i * frame.rowHeight);
                canvas.LineTo(frame.right, y + i * frame.rowHeight);
            }
        }
        canvas.SetPen(palette.buttonText, 1);
        frame.top = y;
        // The same height DrawLeaf reaches by adding one row for each line shown above the value;
        // both must change together.
        frame.valueTop = y + 1 + frame.rowHeight * rowsAboveValue;
        DrawCell(canvas, frame, reg, reg, left - 1, reg.Width, frame.right);
        reg.HitRect.left = 8;
        // Follows DrawCell, which has just set the rectangle. Only the register's own area is
        // widened to the left, so that its name and titles can be clicked too.
        reg.HitRect.right = frame.right;
        y += frame.registerHeight;
    }
}

// Lays out a cell and its parts from left to right. The division by maxWidth leaves a remainder,
// which is carried into the next part and returned to the caller, so rounding losses don't pile
// up. With 101 pixels, a maximum of 16 and parts of 4 bits, the first three take 25 each and carry
// 4, 8 and 12.
int TRegistersControl::DrawCell(ICanvas& canvas, const TPaintFrame& frame, TRegisterInfo& reg,
                                TRegisterInfo& cell, int left, int remaining, int right) {
    cell.ValueRect = {left, frame.valueTop, right, frame.valueTop + frame.rowHeight - 2};
    cell.HitRect = {left, frame.top, right, frame.top + frame.registerHeight - 1};
    if (cell.SubRegisters.empty()) {
        DrawLeaf(canvas, frame, reg, cell, left, remaining, right);
        return 0;
    }
    int carry = 0;
    int x = left;
    int bits = remaining;
    for (const auto& sub : cell.SubRegisters) {
        int subRight = frame.right;
        // A part that uses up all remaining bits reaches down to bit 0 and ends exactly at the
        // register's right edge, whatever was lost in rounding.
        if (sub->Width != bits) {
            const long long scaled = static_cast<long long>(frame.available) * sub->Width + carry;
            subRight = x + static_cast<int>(scaled / frame.maxWidth);
            carry = static_cast<int>(scaled % frame.maxWidth);
        }
        carry += DrawCell(canvas, frame, reg, *sub, x, bits, subRight);
        x = subRight;
        bits -= sub->Width;
    }
    return carry;
}

// Draws the rows of one cell without parts from top to bottom. rowTop moves down for each row
// shown, even when its text found no room, so the rows stay level across all cells.
void TRegistersControl::DrawLeaf(ICanvas& canvas, const TPaintFrame& frame, TRegisterInfo& reg,
                                 TRegisterInfo& cell, int left, int remaining, int right) {
    const int R = frame.rowHeight;
    const int cellWidth = right - left;
    canvas.MoveTo(right, frame.top + 1);
    canvas.LineTo(right, frame.top + frame.registerHeight - 1);
    int rowTop = frame.top + 1;
    const auto textRect = [&] { return TRect{left + 1, rowTop, right - 1, rowTop + R - 2}; };
    const auto fits = [&](std::string_view text) { return canvas.TextWidth(text) < cellWidth - 2; };
    canvas.SetBrush(frame.palette->window, false);
    if (ShowBitNumbers) {
        std::string text = std::to_string(cell.FirstBit);
        if (cell.Width != 1) {
            // The highest bit comes first: FirstBit 4 and Width 4 give "7 - 4".
            text = std::to_string(cell.FirstBit + cell.Width - 1) + " - " + text;
        }
        if (!fits(text)) {
            text = "...";
        }
        // Tested again, because the dots may be too wide as well; the row then stays empty. The
        // other text rows follow the same pattern.
        if (fits(text)) {
            CentredText(canvas, textRect(), text);
        }
        rowTop += R;
    }
    if (ShowBitNames) {
        std::string text = cell.Name;
        if (!fits(text)) {
            text = Shortened(canvas, cell.Name, cellWidth - 4);
        }
        // Shortened may return dots that don't fit, hence the second test.
        if (fits(text)) {
            CentredText(canvas, textRect(), text);
        }
        rowTop += R;
    }
    if (ShowAfterReset) {
        std::string text = cell.AfterReset;
        if (!fits(text)) {
            text = "...";
        }
        if (fits(text)) {
            CentredText(canvas, textRect(), text);
        }
        rowTop += R;
    }
    // The value row.
    const bool selected = frame.focused && &cell == m_focusedCell;
    const TRegisterColors& colors = RegisterColors();
    const TRect valueFill{left + 1, rowTop, right, rowTop + R - 1};
    // The first match decides: the focus covers the other states, and a read-only cell hides its
    // changed mark. In a register that is read-only as a whole, the cells are not greyed, so
    // changes still show.
    if (selected && cell.ReadOnly) {
        canvas.FillRect(valueFill, AsColor(colors.readOnly));
    } else if (selected) {
        canvas.FillRect(valueFill, AsColor(colors.focused));
    } else if (cell.ReadOnly && !reg.ReadOnly) {
        canvas.FillRect(valueFill, frame.palette->buttonFace);
    } else if (cell.Changed) {
        canvas.FillRect(valueFill, AsColor(colors.changedValue));
    }
    const int shift = remaining - cell.Width;
    const std::string value = formatCellValue(reg, cell, shift);
    const int valueWidth = canvas.TextWidth(value);
    if (valueWidth <= cellWidth - 2) {
        canvas.TextOut(left + (cellWidth - valueWidth) / 2, rowTop - 1 + frame.textOffset, value);
    } else {
        // No room for the digits: a bar of the value against its maximum.
        const std::uint64_t v = CellValue(reg, cell.Width, shift);
        const std::uint64_t maximum = WidthMask(cell.Width);
        const auto part = [&](int length) {
            // A full value takes the whole length without any rounding. Otherwise the result is
            // cut to whole pixels: 5 out of 15 on a length of 50 gives 16. The maximum is at least
            // 1, so the division holds.
            if (v >= maximum) {
                return length;
            }
            return static_cast<int>(static_cast<long double>(length) * static_cast<long double>(v) /
                                    static_cast<long double>(maximum));
        };
        const TColor pen = frame.palette->buttonText;
        // A cell wide enough gets a bar growing to the right; a narrower one gets a bar growing up
        // from the bottom.
        if (cellWidth > R - 3) {
            canvas.FillRect({left, rowTop, left + part(cellWidth - 1), rowTop + R - 2}, pen);
        } else {
            const int bottom = rowTop + R - 2;
            canvas.FillRect({left, bottom - part(R - 2), right, bottom}, pen);
        }
    }
    rowTop += R;
    if (ShowAccess) {
        canvas.SetBrush(frame.palette->window, true);
        std::string text = cell.Access;
        if (!fits(text)) {
            text = "..";
        }
        if (fits(text)) {
            CentredText(canvas, textRect(), text);
        }
        canvas.SetBrush(frame.palette->window, false);
    }
}

// Describes the innermost cell under the point first and then each cell around it. Bit 0 named EN
// of an 8-bit CR holding 1 gives: Bit "EN", value=1, then after two breaks: The bit is part of
// register "CR", 1 byte (8 bits), value=0x01. An empty result means the point lies outside the
// cell.
std::string TRegistersControl::CellHint(const TRegisterInfo& reg, const TRegisterInfo& cell,
                                        int remaining, int x, int y) const {
    if (!RectHolds(cell.HitRect, x, y)) {
        return {};
    }
    std::string text;
    if (cell.Width == 1) {
        text = cell.Name.empty() ? std::string("Reserved bit") : "Bit \"" + cell.Name + "\"";
    } else {
        text = cell.Name.empty() ? std::string("Reserved, ") : "Register \"" + cell.Name + "\", ";
        text += SizeText(cell.Width);
    }
    if (cell.ReadOnly) {
        text += ", READONLY";
    }
    text += ", value=" + formatCellValue(reg, cell, remaining - cell.Width);
    if (!cell.Description.empty()) {
        text += ", " + cell.Description;
    }
    int left = remaining;
    for (const auto& sub : cell.SubRegisters) {
        // The part needs the count of bits before its own are taken off, so left is reduced after
        // the call.
        std::string inner = CellHint(reg, *sub, left, x, y);
        left -= sub->Width;
        if (!inner.empty()) {
            return inner + "\r\r" + std::string(PartOfText(sub->Width)) + LowerCaseFirst(text);
        }
    }
    return text;
}

std::string TRegistersControl::HintAt(int x, int y) const {
    for (const auto& reg : m_registers) {
        // Registers are painted downwards, so once one starts below the point, the later ones
        // can't hold it either.
        if (y < reg->HitRect.top) {
            break;
        }
        std::string hint = CellHint(*reg, *reg, reg->Width, x, y);
        if (!hint.empty()) {
            return hint;
        }
    }
    return {};
}

void TRegistersControl::MouseMove(int x, int y) {
    if (!ShowHint) {
        return;
    }
    std::string hint = HintAt(x, y);
    // The view is told only when the text differs, so moving within one cell doesn't replace the
    // hint again and again.
    if (hint != m_hint) {
        m_hint = std::move(hint);
        m_view.ReplaceHint(m_hint);
    }
}

void TRegistersControl::MouseDown(int x, int y) {
    for (const auto& regPtr : m_registers) {
        TRegisterInfo& reg = *regPtr;
        if (reg.HitRect.top > y) {
            return;
        }
        if (!RectHolds(reg.HitRect, x, y)) {
            continue;
        }
        // The innermost cell holding the point; the register itself for its name area.
        TRegisterInfo* cell = &reg;
        // Goes down one level per pass and stops where no part holds the point. On a shared edge
        // the left part wins.
        for (bool deeper = true; deeper;) {
            deeper = false;
            for (const auto& sub : cell->SubRegisters) {
                if (RectHolds(sub->HitRect, x, y)) {
                    cell = sub.get();
                    deeper = true;
                    break;
                }
            }
        }
        // Selecting first finishes an edit in the previous cell; only then can the new edit open.
        selectCell(&reg, cell, shiftOf(&reg, cell));
        startEditReg();
        return;
    }
    // Reached when no register holds the point and none starts below it. Selecting nothing also
    // ends a running edit.
    selectCell(nullptr, nullptr, 0);
}

// Climbs until a cell has a neighbour on the wanted side, then goes down to that neighbour's
// nearest leaf. If A has the parts A1 and A2 and is followed by B, right from A2 leads to B, and
// left from B leads back to A2. The move stays within the register, and does nothing while the
// register as a whole is selected.
void TRegistersControl::MoveHorizontally(bool left) {
    TRegisterInfo* const reg = m_focusedRegister;
    const TRegisterInfo* cur = m_focusedCell;
    while (cur != reg) {
        const auto [parent, index] = parentOf(reg, cur);
        if (parent == nullptr) {
            return;
        }
        const int next = left ? index - 1 : index + 1;
        if (next >= 0 && next < static_cast<int>(parent->SubRegisters.size())) {
            TRegisterInfo* target = parent->SubRegisters[static_cast<std::size_t>(next)].get();
            while (!target->SubRegisters.empty()) {
                target =
                    left ? target->SubRegisters.back().get() : target->SubRegisters.front().get();
            }
            selectCell(reg, target, shiftOf(reg, target));
            return;
        }
        cur = parent;
    }
}

void TRegistersControl::MoveVertically(bool up) {
    const auto at = std::find_if(m_registers.begin(), m_registers.end(),
                                 [&](const auto& r) { return r.get() == m_focusedRegister; });
    // Also the way out when nothing is focused, so m_focusedCell may be dereferenced further down.
    if (at == m_registers.end()) {
        return;
    }
    if (up ? at == m_registers.begin() : std::next(at) == m_registers.end()) {
        return;
    }
    TRegisterInfo& target = up ? **std::prev(at) : **std::next(at);
    std::vector<TLeaf> leaves;
    CollectLeaves(target, target.Width, leaves);
    if (leaves.empty()) {
        return;
    }
    const TRect& from = m_focusedCell->HitRect;
    // Stays the choice when no leaf lies above or below the focused cell at all.
    TLeaf best = leaves.front();
    int bestScore = 0;
    for (const TLeaf& leaf : leaves) {
        const TRect& r = leaf.cell->HitRect;
        const int overlap = std::min(r.right, from.right) - std::max(r.left, from.left);
        if (overlap <= 0) {
            continue;
        }
        // Rates a leaf by how much of its own width is covered, in thousandths: 20 of 40 pixels
        // score 500, while a 10-pixel leaf fully covered scores 1000 and wins. The lower limit of
        // 1 prevents a division by zero.
        const int score = overlap * 1000 / std::max(1, RectWidth(r));
        // Equal scores replace the earlier leaf, so the rightmost of them is taken.
        if (score >= bestScore) {
            bestScore = score;
            best = leaf;
        }
    }
    selectCell(&target, best.cell, best.shift);
}

// The result tells whether the key was used. Nothing is used without a focused cell, and a digit
// goes before key.
bool TRegistersControl::KeyDown(TRegKey key, char digit) {
    if (m_focusedCell == nullptr) {
        return false;
    }
    if (digit != 0) {
        startEditReg();
        // The edit doesn't open for a read-only cell or a disabled control; the digit is then
        // dropped but still counts as used.
        if (m_view.EditLineVisible()) {
            m_view.TypeIntoEditLine(digit);
        }
        return true;
    }
    switch (key) {
    case TRegKey::Enter:
        startEditReg();
        return true;
    case TRegKey::Left:
    case TRegKey::Right:
        MoveHorizontally(key == TRegKey::Left);
        return true;
    case TRegKey::Up:
    case TRegKey::Down:
        MoveVertically(key == TRegKey::Up);
        return true;
    case TRegKey::Other:
        return false;
    }
    return false;
}

// The fill of the focused cell depends on whether the control has the keyboard focus, so gaining
// or losing it needs a repaint.
void TRegistersControl::FocusChanged() {
    if (m_focusedCell != nullptr) {
        m_view.InvalidateRect(m_focusedCell->HitRect);
    }
}

} // namespace ds
