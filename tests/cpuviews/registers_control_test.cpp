// The register control's model: cell texts by width, shifts of nested cells, editing through
// the edit line (hexadecimal input, refused values, a running target), keyboard navigation,
// the needed height, hints and painting of a list whose widest register has no bits.

#include "cpuviews/registers_control.h"

#include "items/insp_item.h"

#include "recording_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

int& Beeps() {
    static int count = 0;
    return count;
}
void CountBeep() {
    ++Beeps();
}

// A screen 400 pixels wide with the recording canvas's metrics (6 pixels a character, a font
// height of 12) and an edit line that only records.
class TFakeRegistersView final : public IRegistersControlView {
public:
    int width = 400;
    bool focused = true;
    bool enabled = true;
    bool editVisible = false;
    std::string editText;
    bool editModified = false;
    TRect editBounds;
    int editMaxLength = 0;
    std::vector<TRect> invalidated;
    std::vector<std::string> hints;
    int focusCalls = 0;

    [[nodiscard]] int ClientWidth() const override { return width; }
    [[nodiscard]] int FontHeight() const override { return 12; }
    [[nodiscard]] int TextWidth(std::string_view text) const override {
        return 6 * static_cast<int>(text.size());
    }
    [[nodiscard]] bool Enabled() const override { return enabled; }
    [[nodiscard]] bool Focused() const override { return focused; }
    void InvalidateRect(const TRect& rect) override { invalidated.push_back(rect); }
    void ReplaceHint(std::string_view hint) override { hints.emplace_back(hint); }
    void ShowEditLine(const TRect& bounds, std::string_view text, int maxLength) override {
        editBounds = bounds;
        editText = text;
        editMaxLength = maxLength;
        editModified = false;
        editVisible = true;
    }
    void HideEditLine() override { editVisible = false; }
    [[nodiscard]] bool EditLineVisible() const override { return editVisible; }
    [[nodiscard]] std::string EditLineText() const override { return editText; }
    [[nodiscard]] bool EditLineModified() const override { return editModified; }
    void TypeIntoEditLine(char digit) override {
        editText = std::string(1, digit);
        editModified = true;
    }
    void FocusControl() override { ++focusCalls; }
};

std::string HexText(std::uint64_t value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = digits - 1; i >= 0; --i) {
        text += Digits[(value >> (4 * i)) & 0xFU];
    }
    return text;
}

std::unique_ptr<TRegisterInfo> Cell(std::string name, int width,
                                    std::vector<std::unique_ptr<TRegisterInfo>> subs = {}) {
    auto cell = std::make_unique<TRegisterInfo>();
    cell->Name = std::move(name);
    cell->Width = static_cast<std::uint8_t>(width);
    cell->SubRegisters = std::move(subs);
    return cell;
}

template <typename... T> std::vector<std::unique_ptr<TRegisterInfo>> Parts(T... parts) {
    std::vector<std::unique_ptr<TRegisterInfo>> list;
    (list.push_back(std::move(parts)), ...);
    return list;
}

class RegistersControl : public ::testing::Test {
protected:
    RegistersControl() {
        Beeps() = 0;
        SetWarningBeepHandler(&CountBeep);
    }
    ~RegistersControl() override { SetWarningBeepHandler(nullptr); }

    void Paint() {
        test::TRecordingCanvas canvas;
        canvas.extraHeight = 4; // font height 12 for 8 points, as the fake view measures
        m_control.Paint(canvas, 300, TRegistersPalette{});
    }

    TFakeRegistersView m_view;
    TRegistersControl m_control{m_view};
};

TEST_F(RegistersControl, FormatsCellValuesByWidth) {
    for (int width = 1; width <= 64; ++width) {
        SCOPED_TRACE(width);
        TRegisterInfo reg;
        reg.Width = static_cast<std::uint8_t>(width);
        reg.Value = 0xFEDCBA9876543210ULL;
        const std::string text = TRegistersControl::formatCellValue(reg, reg, 0);
        const std::uint64_t mask = width == 64 ? ~0ULL : (1ULL << width) - 1;
        const std::uint64_t v = reg.Value & mask;
        std::string expected;
        if (width == 8 || width == 16) {
            expected = "0x" + HexText(v, width / 4);
        } else if (width < 16) {
            for (int bit = width - 1; bit >= 0; --bit) {
                expected += ((v >> bit) & 1U) != 0 ? '1' : '0';
            }
        } else if (width <= 24) {
            expected = HexText(v, 6);
        } else if (width <= 31) {
            expected = HexText(v, 8);
        } else {
            expected = HexText(v, 16);
        }
        EXPECT_EQ(text, expected);
    }
    TRegisterInfo reg;
    reg.Width = 32;
    reg.Value = 0x1234;
    EXPECT_EQ(TRegistersControl::formatCellValue(reg, reg, 0), "0000000000001234");
    reg.Width = 12;
    reg.Value = 0x5A5;
    EXPECT_EQ(TRegistersControl::formatCellValue(reg, reg, 0), "010110100101");
    reg.Width = 8;
    reg.Value = 0xAB00;
    EXPECT_EQ(TRegistersControl::formatCellValue(reg, reg, 8), "0xAB");
}

// A 16-bit register of a high byte and a low byte split into a nibble and four single bits.
TEST_F(RegistersControl, NestedCellsTakeTheHighestRemainingBits) {
    m_control.addRegister(
        Cell("R", 16,
             Parts(Cell("HI", 8), Cell("LO", 8,
                                       Parts(Cell("N", 4), Cell("B3", 1), Cell("B2", 1),
                                             Cell("B1", 1), Cell("B0", 1))))));
    TRegisterInfo* reg = m_control.Registers().front().get();
    struct TRow {
        const char* name;
        int shift;
    };
    for (const TRow& row :
         {TRow{"R", 0}, TRow{"HI", 8}, TRow{"LO", 0}, TRow{"N", 4}, TRow{"B3", 3}, TRow{"B0", 0}}) {
        SCOPED_TRACE(row.name);
        TRegisterInfo* cell = m_control.findCellByName(row.name);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(TRegistersControl::shiftOf(reg, cell), row.shift);
        EXPECT_EQ(m_control.topRegisterOf(cell), reg);
    }
    TRegisterInfo other;
    EXPECT_EQ(TRegistersControl::shiftOf(reg, &other), 255);
    EXPECT_EQ(TRegistersControl::shiftOf(nullptr, &other), 0);
    EXPECT_EQ(m_control.findCellByName("b3"), nullptr); // names match with case
    const auto [parent, index] = TRegistersControl::parentOf(reg, m_control.findCellByName("B2"));
    EXPECT_EQ(parent, m_control.findCellByName("LO"));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(TRegistersControl::parentOf(reg, reg).second, -1);
}

// Typed text is hexadecimal whatever the cell shows; the value is masked to the cell, and a
// value of 2^32 or more, an empty text or a running target beeps and changes nothing.
TEST_F(RegistersControl, EditsTakeHexadecimalInputMaskedToTheCell) {
    m_control.addRegister(Cell("R", 8, Parts(Cell("H", 4), Cell("L", 4))));
    m_control.addRegister(Cell("W", 32));
    TRegisterInfo& reg = *m_control.Registers()[0];
    TRegisterInfo& wide = *m_control.Registers()[1];
    reg.Value = 0x35; // L shows 0101
    int changes = 0;
    m_control.OnChange = [&] { ++changes; };
    bool halted = true;
    m_control.TargetHalted = [&] { return halted; };
    Paint();
    TRegisterInfo* low = m_control.findCellByName("L");
    m_control.focusCell(low);
    EXPECT_EQ(TRegistersControl::formatCellValue(reg, *low, 0), "0101");

    struct TRow {
        const char* name;
        const char* typed;
        bool running;
        std::uint64_t value;
        int beeps;
    };
    for (const TRow& row :
         {TRow{"digit_a", "A", false, 0x3A, 0}, TRow{"low_bits_of_1f", "1F", false, 0x3F, 0},
          TRow{"empty", "", false, 0x3F, 1}, TRow{"target_running", "0", true, 0x3F, 1}}) {
        SCOPED_TRACE(row.name);
        Beeps() = 0;
        halted = !row.running;
        m_control.startEditReg();
        ASSERT_TRUE(m_view.editVisible);
        EXPECT_EQ(m_view.editText, TRegistersControl::formatCellValue(reg, *low, 0));
        m_view.editText = row.typed;
        m_view.editModified = true;
        m_control.stopEditReg();
        EXPECT_FALSE(m_view.editVisible);
        EXPECT_EQ(reg.Value, row.value);
        EXPECT_EQ(Beeps(), row.beeps);
    }
    EXPECT_EQ(changes, 2);
    halted = true;

    m_control.focusCell(&wide);
    for (const char* typed : {"100000000", "FFFFFFFF"}) {
        m_control.startEditReg();
        m_view.editText = typed;
        m_view.editModified = true;
        m_control.stopEditReg();
    }
    EXPECT_EQ(wide.Value, 0xFFFFFFFFU);
    EXPECT_EQ(Beeps(), 2); // the empty text and 100000000

    // A digit key opens the edit line with that digit.
    m_control.focusCell(low);
    EXPECT_TRUE(m_control.KeyDown(TRegKey::Other, 'C'));
    EXPECT_TRUE(m_view.editVisible);
    EXPECT_EQ(m_view.editText, "C");
    m_control.stopEditReg();
    EXPECT_EQ(reg.Value, 0x3C);

    // A read-only control opens no edit line.
    m_control.ReadOnly = true;
    m_control.startEditReg();
    EXPECT_FALSE(m_view.editVisible);
}

TEST_F(RegistersControl, EditLineKeysPassHexDigitsOnly) {
    struct TRow {
        const char* name;
        char typed;
        TEditLineKey action;
        char passed;
    };
    for (const TRow& row : {TRow{"digit", '7', TEditLineKey::Pass, '7'},
                            TRow{"upper_hex", 'E', TEditLineKey::Pass, 'E'},
                            TRow{"lower_hex", 'b', TEditLineKey::Pass, 'B'},
                            TRow{"backspace", '\b', TEditLineKey::Pass, '\b'},
                            TRow{"not_hex", 'G', TEditLineKey::Swallow, 'G'},
                            TRow{"escape", '\x1b', TEditLineKey::Cancel, '\x1b'},
                            TRow{"enter", '\r', TEditLineKey::Finish, '\r'},
                            TRow{"tab", '\t', TEditLineKey::Finish, '\t'}}) {
        SCOPED_TRACE(row.name);
        char out = 0;
        EXPECT_EQ(TRegistersControl::EditLineKey(row.typed, out), row.action);
        EXPECT_EQ(out, row.passed);
    }
}

// Only the leaves that hold changed bits repaint their value rows.
TEST_F(RegistersControl, ChangedBitsRepaintTheirLeaves) {
    m_control.addRegister(Cell("R", 8, Parts(Cell("H", 4), Cell("L", 4))));
    Paint();
    TRegisterInfo& reg = *m_control.Registers()[0];
    m_view.invalidated.clear();
    m_control.setCellValue(reg, 2, 3, 1); // bits 1 and 2, in L only
    ASSERT_EQ(m_view.invalidated.size(), 1U);
    EXPECT_EQ(m_view.invalidated[0], m_control.findCellByName("L")->ValueRect);
    m_view.invalidated.clear();
    m_control.setCellValue(reg, 2, 3, 1); // unchanged
    EXPECT_TRUE(m_view.invalidated.empty());
}

// Left and Right climb to the nearest level where a neighbour exists and select its nearest
// leaf; Up and Down pick the leaf of the other register that overlaps best.
TEST_F(RegistersControl, NavigationFollowsNeighboursAndOverlaps) {
    m_control.addRegister(Cell("A", 8,
                               Parts(Cell("A1", 4, Parts(Cell("A1a", 2), Cell("A1b", 2))),
                                     Cell("A0", 4, Parts(Cell("A0a", 1), Cell("A0b", 3))))));
    m_control.addRegister(Cell("B", 8, Parts(Cell("B1", 3), Cell("B0", 5))));
    m_view.width = 8 + 8 + 8 * 20 + 2; // 20 pixels a bit
    Paint();
    const auto select = [&](const char* name) {
        m_control.focusCell(m_control.findCellByName(name));
    };
    const auto focused = [&] { return m_control.FocusedCell()->Name; };

    select("A1b");
    EXPECT_TRUE(m_control.KeyDown(TRegKey::Right, 0));
    EXPECT_EQ(focused(), "A0a");
    EXPECT_EQ(m_control.FocusedShift(), 3);
    m_control.KeyDown(TRegKey::Left, 0);
    EXPECT_EQ(focused(), "A1b");
    select("A1a");
    m_control.KeyDown(TRegKey::Left, 0); // the leftmost cell
    EXPECT_EQ(focused(), "A1a");
    select("A");
    m_control.KeyDown(TRegKey::Right, 0); // the whole register
    EXPECT_EQ(focused(), "A");

    // A1b covers bits 4-5, B1 bits 5-7 and B0 bits 0-4: B1 scores 1000 x 1/3, B0 1000 x 1/5.
    select("A1b");
    m_control.KeyDown(TRegKey::Down, 0);
    EXPECT_EQ(focused(), "B1");
    EXPECT_EQ(m_control.FocusedRegister()->Name, "B");
    m_control.KeyDown(TRegKey::Down, 0); // the last register
    EXPECT_EQ(focused(), "B1");
    // B0 covers bits 0-4: A0b (bits 0-2) lies inside it and scores 1000, A0a only 1000 too,
    // the later one wins.
    select("B0");
    m_control.KeyDown(TRegKey::Up, 0);
    EXPECT_EQ(focused(), "A0b");
    m_control.KeyDown(TRegKey::Up, 0); // the first register
    EXPECT_EQ(focused(), "A0b");
}

TEST_F(RegistersControl, NeededHeightCountsTheShownRows) {
    m_control.addRegister(Cell("A", 8));
    m_control.addRegister(Cell("B", 16));
    EXPECT_EQ(m_control.getNeededHeight(), 2 * (18 + 2) + 12 - 1);
    m_control.ShowBitNumbers = true;
    m_control.ShowAccess = true;
    EXPECT_EQ(m_control.getNeededHeight(), 2 * (3 * 18 + 2) + 12 - 1);
    m_control.clearRegisterList();
    EXPECT_EQ(m_control.getNeededHeight(), 12 - 1);
    EXPECT_EQ(m_control.MaxWidth(), 16); // clearing keeps the widest width
}

// A hint names the innermost cell and what encloses it, the enclosing text lower-cased.
TEST_F(RegistersControl, HintsNameTheCellAndWhatItIsPartOf) {
    m_control.addRegister(Cell("CTRL", 8, Parts(Cell("MODE", 3), Cell("EN", 1), Cell("", 4))));
    TRegisterInfo& reg = *m_control.Registers()[0];
    reg.Value = 0xB5;
    reg.Description = "Control register";
    m_control.findCellByName("EN")->ReadOnly = true;
    Paint();
    const TRect en = m_control.findCellByName("EN")->HitRect;
    EXPECT_EQ(m_control.HintAt(en.left + 1, en.top + 2),
              "Bit \"EN\", READONLY, value=1\r\rThe bit is part of register \"CTRL\", 1 byte "
              "(8 bits), value=0xB5, Control register");
    const TRect mode = m_control.findCellByName("MODE")->HitRect;
    EXPECT_EQ(m_control.HintAt(mode.left + 1, mode.top + 2),
              "Register \"MODE\", 3 bits, value=101\r\rThese bits are part of register "
              "\"CTRL\", 1 byte (8 bits), value=0xB5, Control register");
    const TRect reserved = reg.SubRegisters[2]->HitRect;
    EXPECT_EQ(m_control.HintAt(reserved.left + 1, reserved.top + 2).substr(0, 26),
              "Reserved, 4 bits, value=01");
    EXPECT_EQ(m_control.HintAt(reg.HitRect.left - 5, reg.HitRect.top + 2), "");
    m_control.MouseMove(en.left + 1, en.top + 2);
    m_control.MouseMove(en.left + 2, en.top + 2); // the same hint is not replaced again
    EXPECT_EQ(m_view.hints.size(), 1U);
}

// Clicking the name area selects the whole register and edits it over its value row.
TEST_F(RegistersControl, ClickingTheNameEditsTheWholeRegister) {
    m_control.ShowRegName = true;
    m_control.addRegister(Cell("PORTB", 8, Parts(Cell("HI", 4), Cell("LO", 4))));
    Paint();
    TRegisterInfo& reg = *m_control.Registers()[0];
    m_control.MouseDown(10, reg.HitRect.top + 3);
    EXPECT_EQ(m_control.FocusedCell(), &reg);
    ASSERT_TRUE(m_view.editVisible);
    EXPECT_EQ(m_view.editText, "0x00");
    EXPECT_EQ(m_view.editBounds.left, reg.ValueRect.left);
    EXPECT_EQ(m_view.editBounds.top, reg.ValueRect.top);
    m_control.stopEditReg();
    m_control.MouseDown(10, reg.HitRect.bottom + 40); // below the last register
    EXPECT_EQ(m_control.FocusedCell(), nullptr);
}

// A list whose widest register has no bits paints without dividing by zero.
TEST_F(RegistersControl, PaintsARegisterOfNoBits) {
    m_control.addRegister(Cell("EMPTY", 0));
    EXPECT_EQ(m_control.MaxWidth(), 0);
    Paint();
    EXPECT_EQ(m_control.Registers()[0]->HitRect.right, 400 - 8 - 1);
}

// With eight bits of one register and sixteen of another the narrow one fills the right half;
// a name too wide for its cell is shortened with "..".
TEST_F(RegistersControl, CellsScaleWithTheirBits) {
    m_control.ShowBitNames = true;
    m_control.addRegister(Cell("A", 8, Parts(Cell("LONGNAME", 4), Cell("B", 4))));
    m_control.addRegister(Cell("W", 16));
    m_control.Registers()[0]->Value = 0xC0;
    m_view.width = 178; // 160 pixels for 16 bits
    test::TRecordingCanvas canvas;
    m_control.Paint(canvas, 300, TRegistersPalette{});
    EXPECT_EQ(m_control.Registers()[1]->ValueRect.left, 169 - 160 - 1);
    EXPECT_EQ(m_control.Registers()[0]->ValueRect.left, 169 - 80 - 1);
    const std::vector<std::string> texts = canvas.Calls("text");
    const auto drawn = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& call) {
            return call.find("'" + text + "'") != std::string::npos;
        });
    };
    EXPECT_TRUE(drawn("LON.."));
    EXPECT_TRUE(drawn("1100"));
    EXPECT_TRUE(drawn("0x0000"));
}

// A value too wide for its cell is a bar against its maximum: full for all ones, none for zero;
// horizontal in a wide cell, vertical in a narrow one.
TEST_F(RegistersControl, ValuesThatDoNotFitBecomeBars) {
    m_control.addRegister(Cell("W", 16));
    m_control.addRegister(Cell("Z", 16));
    m_control.addRegister(Cell("N", 16, Parts(Cell("HI", 12), Cell("LO", 4))));
    m_control.Registers()[0]->Value = 0xFFFF;
    m_control.Registers()[2]->Value = 0x000F;
    m_view.width = 50; // 32 pixels for 16 bits
    test::TRecordingCanvas canvas;
    m_control.Paint(canvas, 300, TRegistersPalette{});
    const std::vector<std::string> bars = [&] {
        std::vector<std::string> found;
        for (const std::string& call : canvas.Calls("fill")) {
            if (call.find("$000000") != std::string::npos) {
                found.push_back(call);
            }
        }
        return found;
    }();
    // Rows 18 high, registers 20: value rows start at 7, 27 and 47.
    EXPECT_EQ(bars,
              (std::vector<std::string>{"fill (8,7,40,23) $000000", "fill (8,27,8,43) $000000",
                                        "fill (8,47,8,63) $000000", "fill (32,47,41,63) $000000"}));
}

} // namespace
} // namespace ds
