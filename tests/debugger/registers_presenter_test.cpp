/*
 * Checks how the register window parses the debugger's register text, re-reads values, writes
 * flags back and keeps its desktop section. ParseStructure turns a text into registers and one-bit
 * flags, which the tests compare as strings through WriteBackText and Describe. For the presenter
 * itself, TScriptedAccess supplies the text and records each write. The first successful
 * RefreshRegisters fixes the structure, and later ones take over just the values, so the order of
 * the calls matters in these tests.
 */
#include "debugger/registers_presenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

struct TParseRow {
    const char* name;
    std::string text;
    std::string error;     // empty: parses
    std::string registers; // the write-back text
    std::string flags;     // name@register:bit, separated by blanks
};

// Writes flags as V@1:7, meaning flag V of the register at index 1, bit 7, so that a row can state
// them in one string.
std::string Describe(const std::vector<TRegisterFlag>& flags) {
    std::string text;
    for (const TRegisterFlag& flag : flags) {
        text += (text.empty() ? "" : " ") + flag.Name + "@" + std::to_string(flag.Register) + ":" +
                std::to_string(flag.Shift);
    }
    return text;
}

// Nested(2) gives AAA:1(BBB:1(BBB:1))=1. Each part is as wide as the one around it, so the depth
// alone can make the parse fail, and the three-letter names yield no flags.
std::string Nested(int levels) {
    std::string text = "AAA:1";
    for (int i = 0; i < levels; ++i) {
        text += "(BBB:1";
    }
    return text + std::string(static_cast<std::size_t>(levels), ')') + "=1";
}

TEST(RegistersPresenter, ParsesTheRegisterText) {
    // Parts are laid out from the highest bit down. In the example V is bit 7, R takes bits 6 and
    // 5, and H, I, N and Z follow at 4 to 1. C at bit 0 is read-only and R is two bits wide, so
    // neither becomes a flag. The widths in widths_beyond_a_byte add up to 264, which cut to a
    // byte would be 8 and wrongly match A.
    const std::vector<TParseRow> rows = {
        {"example", "PC:16=4660;CCR:8(V:1,R:2,H:1,I:1,N:1,Z:1,C:1!)=200;", "", "PC=4660;CCR=200;",
         "V@1:7 H@1:4 I@1:3 N@1:2 Z@1:1"},
        {"final_semicolon", "A:8=5;", "", "A=5;", ""},
        {"no_final_semicolon", "A:8=5", "", "A=5;", ""},
        {"colon_in_name", "R:x:8=1", "", "R:x=1;", ""},
        {"description", "SP{stack pointer (S)}:16=4;F:1=1", "", "SP=4;F=1;", "F@1:0"},
        {"nested_flags", "W:4(H:2(P:1,Q:1),L:2)=9", "", "W=9;", "P@0:3 Q@0:2"},
        {"long_name_or_read_only_no_flag", "IRQ:1=1;X:1!=0", "", "IRQ=1;X=0;", ""},
        {"ninth_flag_has_no_box", "F:9(a:1,b:1,c:1,d:1,e:1,f:1,g:1,h:1,i:1)=0", "", "F=0;",
         "a@0:8 b@0:7 c@0:6 d@0:5 e@0:4 f@0:3 g@0:2 h@0:1"},
        {"sub_width_differs", "CCR:8(C:1,Z:1)=1",
         "Sub-registers of \"CCR\" has another width than the register", "", ""},
        {"failed_register_after_a_good_one", "A:8=1;CCR:8(C:1,Z:1)=1",
         "Sub-registers of \"CCR\" has another width than the register", "A=1;", ""},
        {"widths_beyond_a_byte", "A:8(B:32,C:32,D:32,E:32,F:32,G:32,H:32,I:32,J:8)=1",
         "Sub-registers of \"A\" has another width than the register", "", ""},
        {"no_name", ":8=1", "Main register has no name", "", ""},
        {"width_0", "A:0=1", "Error in register width", "", ""},
        {"width_33", "A:33=1", "Error in register width", "", ""},
        {"no_value", "A:8", "Error in value, \"=\" not found", "", ""},
        {"value_in_sub", "A:8(B:8=1)=1", "Error in value, value not expected in registr structure",
         "", ""},
        {"no_colon", "A{x}8=1", "Error in registr structure", "", ""},
        {"no_value_digits", "A:8=;", "Unknown Text", "", ""},
        {"part_not_ended", "A:8(B:4{x}:4)=1", "Internal decode error", "", ""},
        {"nesting_32", Nested(32), "", "AAA=1;", ""},
        {"nesting_33", Nested(33), "Error in registr structure", "", ""},
    };
    for (const TParseRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<TRegisterEntry> registers;
        std::vector<TRegisterFlag> flags;
        try {
            TRegistersPresenter::ParseStructure(row.text, registers, flags);
            // Reached when parsing succeeded, so a row that expects an error fails here; a row
            // that expects none fails in the handler when something is thrown.
            EXPECT_EQ(row.error, "");
            EXPECT_EQ(TRegistersPresenter::WriteBackText(registers), row.registers);
            EXPECT_EQ(Describe(flags), row.flags);
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), row.error);
            // What was parsed before the fault stays; no flag names the register that failed.
            EXPECT_EQ(TRegistersPresenter::WriteBackText(registers), row.registers);
            EXPECT_EQ(Describe(flags), row.flags);
        }
    }
}

class TScriptedAccess final : public IRegisterAccess {
public:
    bool IsTargetHalted() const override { return halted; }
    std::optional<std::string> RegistersText() override { return text; }
    bool SetRegisters(std::string_view written) override {
        // Stored before the answer, so refused writes are counted as well.
        writes.emplace_back(written);
        return accept;
    }
    bool halted = true;
    bool accept = true;
    std::optional<std::string> text;
    std::vector<std::string> writes;
};

TEST(RegistersPresenter, RereadsValuesByPositionAndWritesFlagsBack) {
    TScriptedAccess access;
    TRegistersPresenter presenter(access);
    // No text has been set yet, and a target without one gives false and no exception.
    EXPECT_FALSE(presenter.RefreshRegisters());
    access.text = "PC:16=4660;CCR:8(V:1,R:2,H:1,I:1,N:1,Z:1,C:1!)=200;";
    ASSERT_TRUE(presenter.RefreshRegisters());
    ASSERT_EQ(presenter.Flags().size(), 5U);
    EXPECT_TRUE(presenter.FlagChecked(0));  // V: 200 has bit 7
    // 200 is 128 + 64 + 8, so bit 1, which is Z, is clear.
    EXPECT_FALSE(presenter.FlagChecked(4)); // Z
    // The values follow the "=" signs in order, whatever their names say now.
    access.text = "X{a=b}:16=1;Y:8=3;";
    // The equals sign inside the braces belongs to the description and is not counted, so the
    // values are 1 and 3. The names stay those of the first parse.
    ASSERT_TRUE(presenter.RefreshRegisters());
    EXPECT_EQ(presenter.Registers()[0].Value, 1);
    EXPECT_EQ(presenter.Registers()[1].Value, 3);
    EXPECT_EQ(presenter.Registers()[1].Name, "CCR");

    EXPECT_TRUE(presenter.SetFlag(2, true));
    EXPECT_EQ(access.writes, std::vector<std::string>{"PC=1;CCR=11;"});
    // A refused write re-reads the target's values; a flag without a halted target is refused.
    access.accept = false;
    EXPECT_FALSE(presenter.SetFlag(0, true));
    EXPECT_EQ(presenter.Registers()[1].Value, 3);
    access.halted = false;
    EXPECT_FALSE(presenter.SetFlag(0, true));
    // The refused write makes two; the call on the running target adds none, as it is turned down
    // before anything is sent.
    EXPECT_EQ(access.writes.size(), 2U);
}

TEST(RegistersPresenter, AFailedParseParsesTheWholeTextNextTime) {
    TScriptedAccess access;
    TRegistersPresenter presenter(access);
    access.text = "A:8=1;B:8";
    // B has no value, so the parse stops after A is stored. The structure must not count as known
    // then, or the next refresh would look for values alone and never add B.
    EXPECT_THROW((void)presenter.RefreshRegisters(), std::runtime_error);
    EXPECT_FALSE(presenter.StructureParsed());
    EXPECT_EQ(presenter.Registers().size(), 1U);
    access.text = "A:8=1;B:8=2";
    ASSERT_TRUE(presenter.RefreshRegisters());
    // Two and not three: the A left over from the failed parse is dropped before the text is
    // parsed anew.
    EXPECT_EQ(presenter.Registers().size(), 2U);
}

TEST(RegistersDesktop, TheSectionKeepsPlaceAndVisibility) {
    TRegistersState state;
    TRegistersDesktopSection open(state, [] { return TRect{5, 6, 305, 406}; });
    TLines lines;
    open.SaveDesktop(lines, false);
    // This section writes the rectangle before the visibility, and the last line is what the check
    // for a closed window reads below.
    EXPECT_EQ(lines, (TLines{"Rect=[5|6|300|400]", "WindowVisible=Yes"}));
    TRegistersState loaded;
    // The empty function stands for a window that is not open; loading works without it.
    TRegistersDesktopSection reader(loaded, {});
    int cursor = 0;
    reader.LoadDesktop(lines, cursor, false);
    EXPECT_TRUE(loaded.Sync.WindowVisible);
    EXPECT_EQ(loaded.Rect, state.Rect);
    // Closed by the user during a session: it stays closed next time.
    loaded.Sync.SessionActive = true;
    TLines closed;
    reader.SaveDesktop(closed, false);
    EXPECT_EQ(closed.back(), "WindowVisible=No");
    TRegistersState absent;
    TRegistersDesktopSection empty(absent, {});
    cursor = 0;
    // A section without lines leaves the window hidden.
    empty.LoadDesktop(TLines{}, cursor, false);
    EXPECT_FALSE(absent.Sync.WindowVisible);
}

} // namespace
} // namespace ds
