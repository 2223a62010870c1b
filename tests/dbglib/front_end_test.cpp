// The front end's debug session and value evaluator over this library, on the test programs
// avr-gcc built for CTest at -O0 (locals in Y's frame, at the end of the RAM) and at -Os (locals
// in registers, their places moving with the program counter): locals and parameters read and
// changed, arrays and bit fields printed, parameters held in registers (characters, a float, a
// structure) read and changed in their registers, steps over a frame's reservation and a long
// call, a stop in the middle of a step, the execution point of code without lines, and a step
// through a delay written inline (code without lines of the module).

#include "debugger/debug_evaluator.h"
#include "debugger/debug_session.h"
#include "debugger/i_debug_session_host.h"
#include "debugger/symbol_browser.h"
#include "debugger/target_memory_cache.h"

#include "support/line_of.h"
#include "support/ticking_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

// The program around a run: a generated and compiled project whose program is one of the test
// programs; it records where the execution point is shown and every message.
class TRunHost final : public IDebugSessionHost {
public:
    explicit TRunHost(std::string program) : m_program(std::move(program)) {}
    std::optional<TDebugTarget> CurrentTarget() override {
        return TDebugTarget{"simavr", "ksdbg_simavr",     "ATmega328P", true,
                            true,     DS_DBGLIB_PROGRAMS, m_program};
    }
    void ShowDebugMessage(TDebugMessageKind /*kind*/, std::string_view text) override {
        Messages.emplace_back(text);
    }
    bool ShowStartStep(std::string_view /*text*/) override { return true; }
    void CloseStartProgress() override {}
    void CloseCpuBrowsers() override {}
    void ShowTransferProgress(std::string_view /*caption*/, std::string_view /*text*/,
                              bool /*canCancel*/) override {}
    void CloseTransferProgress() override {}
    bool StepProgress(int /*position*/) override { return true; }
    void RefreshDebugViews() override {}
    void RefreshCaption() override {}
    void RefreshMemoryMap() override {}
    void BreakpointsChanged() override {}
    void ShowBreaksWindow() override {}
    void ShowExecutionPoint(std::string_view module, int line, bool disassembly) override {
        Shown = (disassembly ? "disassembly " : "source ") +
                (module.empty() ? std::string("of the whole memory") : std::string(module)) + ":" +
                std::to_string(line);
    }
    void ClearExecutionMark() override {}
    TDebugOptions Options() override { return {}; }
    std::string InstallRoot() override { return "/"; }
    std::string LibraryFolder() override { return DS_DEBUGGER_FOLDER; }

    std::vector<std::string> Messages;
    std::string Shown;

private:
    std::string m_program;
};

// The line of the execution point; 0 for none.
int ExecutionLine(const TDebugSession& session) {
    std::string module;
    std::uint32_t line = 0;
    std::uint32_t pc = 0;
    bool found = false;
    (void)session.GetExecutionPoint(module, line, pc, found);
    return static_cast<int>(line);
}

class FrontEnd : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_EQ(session.StartDebug(), DebugResult::Done) << testing::PrintToString(host.Messages);
        for (const std::string& module : session.Modules()) {
            if (module.size() > 11 && module.substr(module.size() - 11) == "dbg_other.c") {
                other = module;
            } else if (module.size() > 10 && module.substr(module.size() - 10) == "dbg_main.c") {
                main = module;
            }
        }
        ASSERT_FALSE(other.empty());
        ASSERT_FALSE(main.empty());
    }
    void TearDown() override { EXPECT_EQ(session.DoneDebug(), DebugResult::Done); }

    [[nodiscard]] bool Optimised() const { return std::string(GetParam()) == "dbg_os"; }

    // Idles until the target stops, at most a number of idle calls.
    void Settle(int idles = 400) {
        for (int i = 0; i < idles && session.GetDebugState() != DebugStateStopped; ++i) {
            session.DebuggerIdle();
        }
        ASSERT_EQ(session.GetDebugState(), DebugStateStopped);
    }
    void RunTo(const std::string& module, std::string_view text) {
        const int line = test::LineOf(module, text);
        ASSERT_GT(line, 0) << text;
        ASSERT_EQ(session.DebugRunToLine(module, static_cast<std::uint32_t>(line), 0),
                  DebugResult::Done)
            << testing::PrintToString(host.Messages);
        Settle();
        EXPECT_EQ(Line(), line);
    }
    [[nodiscard]] int Line() const { return ExecutionLine(session); }
    [[nodiscard]] std::uint32_t Pc() const {
        std::string module;
        std::uint32_t line = 0;
        std::uint32_t pc = 0;
        bool found = false;
        (void)session.GetExecutionPoint(module, line, pc, found);
        return pc;
    }
    // The value text, or the error text of a failure.
    std::string Show(std::string_view expression, std::uint8_t flags = EvalFlags::Decimal) {
        const TEvalResult result = evaluator.EvaluateExpression(expression, flags);
        return result.Ok ? result.Text : std::string(EvalErrorText(result.Code));
    }
    std::string Change(std::string_view expression, std::string_view value) {
        return std::string(
            EvalErrorText(evaluator.ModifyExpression(expression, value, EvalFlags::Decimal).Code));
    }
    // A register's value as the CPU Registers window reads it.
    [[nodiscard]] std::uint32_t Register(std::string_view name) {
        const std::optional<std::uint32_t> value = session.GetRegisterValue(name);
        EXPECT_TRUE(value.has_value()) << name;
        return value.value_or(0);
    }
    [[nodiscard]] std::vector<std::uint8_t> Flash() {
        std::vector<std::uint8_t> bytes(0x8000);
        EXPECT_TRUE(
            session.ReadTargetMemory(0, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        return bytes;
    }

    TRunHost host{GetParam()};
    test::TTickingClock clock;
    TDebugSession session{host, clock};
    TLibrarySymbols symbols{[this] { return session.Library(); }};
    TTargetMemoryCache cache{session, clock};
    TDebugEvaluator evaluator{symbols, cache};
    std::string main;
    std::string other;
};

TEST_P(FrontEnd, LocalsAndParametersAreReadAndChanged) {
    RunTo(other, "gOther = counter");
    // main's first call is OtherCount(0); the pointer on the stack near the end of the RAM (at
    // -O0) prints its text, at -Os it is a constant without a place.
    EXPECT_EQ(Show("step"), "0");
    EXPECT_EQ(Show("name"), Optimised() ? "Symbol not found in active scope" : "\"other\"");
    EXPECT_EQ(Show("*name"), Optimised() ? "Symbol not found in active scope" : "'o'");
    EXPECT_EQ(Change("step", "1"), "O.K.");
    EXPECT_EQ(Show("step"), "1");
    // At -O0 the program goes on with the changed parameter: name[step & 1] is 't' (at -Os the
    // line's code may have taken the register's value before).
    RunTo(main, "gWord.whole =");
    if (!Optimised()) {
        EXPECT_EQ(Show("gOther"), std::to_string(11 + 0x5A + 't'));
    }
}

TEST_P(FrontEnd, ParametersHeldInRegistersReadAndChangeTheirRegisters) {
    const std::vector<std::uint8_t> flash = Flash();
    RunTo(other, "gLastChar = c;");
    // Scale(1.5f, 'x', 200): optimised, f comes in R22 to R25, c in R20 and u in R18.
    if (Optimised()) {
        EXPECT_EQ(Register("R20"), std::uint32_t{'x'});
        EXPECT_EQ(Register("R18"), 200U);
        EXPECT_EQ(Register("R22") | Register("R23") << 8 | Register("R24") << 16 |
                      Register("R25") << 24,
                  0x3FC00000U); // 1.5f
    }
    EXPECT_EQ(Show("c"), "'x'");
    EXPECT_EQ(Show("u"), "200");
    EXPECT_EQ(Show("f"), "1.5");
    EXPECT_EQ(Change("c", "'z'"), "O.K.");
    EXPECT_EQ(Change("u", "7"), "O.K.");
    EXPECT_EQ(Change("f", "-2.25"), "O.K.");
    EXPECT_EQ(Show("c"), "'z'");
    EXPECT_EQ(Show("u"), "7");
    EXPECT_EQ(Show("f"), "-2.25");
    if (Optimised()) {
        EXPECT_EQ(Register("R20"), std::uint32_t{'z'});
        EXPECT_EQ(Register("R18"), 7U);
        EXPECT_EQ(Register("R25"), 0xC0U); // -2.25f is 0xC0100000
        EXPECT_EQ(Register("R24"), 0x10U);
    }

    // Pair({'p', 'q'}): optimised, t.a comes in R24 and t.b in R25. Members print last first.
    RunTo(other, "gLastChar = t.a;");
    if (Optimised()) {
        EXPECT_EQ(Register("R24"), std::uint32_t{'p'});
        EXPECT_EQ(Register("R25"), std::uint32_t{'q'});
    }
    EXPECT_EQ(Show("t"), "(113,112)");
    EXPECT_EQ(Show("t.b"), "113");
    EXPECT_EQ(Change("t.a", "5"), "O.K.");
    EXPECT_EQ(Show("t"), "(113,5)");
    if (Optimised()) {
        EXPECT_EQ(Register("R24"), 5U);
        EXPECT_EQ(Register("R25"), std::uint32_t{'q'});
    }
    EXPECT_EQ(Flash(), flash) << "nothing was written into the program";
    // The program goes on with the changed member.
    ASSERT_EQ(session.DebugStep(false, true), DebugResult::Done);
    Settle();
    EXPECT_EQ(Show("gLastChar"), "'\\x5'");

    // Mixed(0x1234): optimised, m's bytes lie in R24, R25, R18 and R19, each read and written
    // in its own register.
    RunTo(other, "gLastChar = m.lo;");
    EXPECT_EQ(Show("m"), "(13980,18,52)");
    EXPECT_EQ(Change("m.triple", "5"), "O.K.");
    EXPECT_EQ(Change("m.hi", "-2"), "O.K.");
    EXPECT_EQ(Show("m"), "(5,-2,52)");
    if (Optimised()) {
        EXPECT_EQ(Register("R18"), 5U);
        EXPECT_EQ(Register("R19"), 0U);
        EXPECT_EQ(Register("R25"), 0xFEU);
    }
    RunTo(other, "gMixed = m.triple;");
    ASSERT_EQ(session.DebugStep(false, true), DebugResult::Done);
    Settle();
    EXPECT_EQ(Show("gMixed"), "5");
    EXPECT_EQ(Flash(), flash);
}

TEST_P(FrontEnd, ArraysOfEveryLengthAndSignedBitFieldsPrintAsTheyAre) {
    RunTo(other, "gOther = counter");
    struct TCase {
        const char* expression;
        const char* shown;
    };
    const TCase cases[] = {
        {"gBig", "\"big\""},
        {"gBig[199]", "'\\x0'"},
        {"gBig[200]", "Index out of bounds"},
        {"gMany[299]", "299"},
        {"gMany[300]", "Index out of bounds"},
        {"gFlags.b", "2"},
        {"gFlags.c", "300"},
        {"gFlags.d", "-3"},
        {"gColour", "Blue"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Show(c.expression), c.shown) << c.expression;
    }
    EXPECT_EQ(Change("gFlags.d", "-8"), "O.K.");
    EXPECT_EQ(Show("gFlags.d"), "-8");
    EXPECT_EQ(Show("gFlags.c"), "300");
    EXPECT_EQ(Change("gBig", "\"nineteen characters\""), "O.K.");
    EXPECT_EQ(Show("gBig"), "\"nineteen characters\"");

    // The symbol browser declares the arrays with their high bounds.
    TLibrarySymbolSource source{[this] { return session.Library(); }};
    std::vector<std::string> declared;
    for (const ksdbgSymbol* symbol : GetGlobalVariables(source)) {
        declared.push_back(DeclText(symbol->name, false, symbol->type));
    }
    for (const char* declaration : {"char gBig[199]", "int gMany[299]"}) {
        EXPECT_NE(std::find(declared.begin(), declared.end(), declaration), declared.end())
            << declaration << " in " << testing::PrintToString(declared);
    }
}

TEST_P(FrontEnd, AStepOverAFunctionsFirstLineReachesItsNextLine) {
    const int first = test::LineOf(other, "int OtherCount(int step) {");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(session.Breakpoints().AddBreakpoint(other, static_cast<std::uint32_t>(first)));
    ASSERT_EQ(session.DebugRun(), DebugResult::Done);
    Settle();
    ASSERT_EQ(Line(), first);
    ASSERT_TRUE(session.Breakpoints().ClearAllBreakpoints());
    // At -O0 the line reserves the frame with "rcall .+0"; the step ends in the same call.
    ASSERT_EQ(session.DebugStep(false, true), DebugResult::Done);
    Settle();
    EXPECT_GT(Line(), first);
    EXPECT_LE(Line(), test::LineOf(other, "return counter;"));
    EXPECT_EQ(Show("counter"), "11") << "OtherCount's first pass has not added its step yet";
}

TEST_P(FrontEnd, StopEndsAStepOverALongCallAtOnce) {
    RunTo(main, "Wait();");
    const std::uint32_t call = Pc();
    ASSERT_EQ(session.DebugStep(false, true), DebugResult::Done);
    ASSERT_EQ(session.GetDebugState(), DebugStateTracing)
        << "the call runs over the step's first slice";
    session.DebuggerIdle();
    EXPECT_EQ(session.DebugStop(), DebugResult::Done);
    EXPECT_EQ(session.GetDebugState(), DebugStateStopped);
    const std::uint32_t stoppedAt = Pc();
    EXPECT_NE(stoppedAt, call) << "stopped inside Wait";
    for (int i = 0; i < 5; ++i) {
        session.DebuggerIdle();
    }
    EXPECT_EQ(session.GetDebugState(), DebugStateStopped);
    EXPECT_EQ(Pc(), stoppedAt) << "the target does not run on";
}

TEST_P(FrontEnd, CodeWithoutLinesShowsTheWholeMemory) {
    // From the reset the first instruction jumps to the start-up code, which has no lines.
    ASSERT_EQ(session.DebugStep(true, false), DebugResult::Done);
    Settle();
    EXPECT_NE(Pc(), 0U);
    EXPECT_EQ(host.Shown, "disassembly of the whole memory:-1");
}

// The program of time (-Os): Blink sets a pin, waits 250 ms in _delay_ms, whose loop the
// compiler writes inline with the rows of avr-libc's header, and clears the pin.
class FrontEndTime : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session.StartDebug(), DebugResult::Done) << testing::PrintToString(host.Messages);
        ASSERT_EQ(session.Modules().size(), 1U);
        module = session.Modules().front();
    }
    void TearDown() override { EXPECT_EQ(session.DoneDebug(), DebugResult::Done); }

    void RunToBlink() {
        const int line = test::LineOf(module, "PORTB |= 1 << 5;");
        ASSERT_GT(line, 0);
        ASSERT_EQ(session.DebugRunToLine(module, static_cast<std::uint32_t>(line), 0),
                  DebugResult::Done);
        for (int i = 0; i < 400 && session.GetDebugState() != DebugStateStopped; ++i) {
            session.DebuggerIdle();
        }
        ASSERT_EQ(Line(), line);
    }

    [[nodiscard]] int Line() const { return ExecutionLine(session); }

    TRunHost host{"dbg_time"};
    test::TTickingClock clock;
    TDebugSession session{host, clock};
    std::string module;
};

// One instruction a call took 3.2 million calls for the delay's loop; the library runs through
// it in slices of many instructions, so the step ends within a few hundred idle calls on any
// machine. Stop ends such a step at once, inside the delay.
TEST_F(FrontEndTime, AStepThroughCodeWithoutLinesRunsInSlicesOfManyInstructions) {
    const int next = test::LineOf(module, "PORTB &= ~(1 << 5);");
    RunToBlink();
    ASSERT_EQ(session.DebugStep(false, true), DebugResult::Done);
    int idles = 0;
    for (; idles < 5000 && session.GetDebugState() != DebugStateStopped; ++idles) {
        session.DebuggerIdle();
    }
    EXPECT_EQ(session.GetDebugState(), DebugStateStopped) << "after " << idles << " idle calls";
    EXPECT_EQ(Line(), next);

    ASSERT_EQ(session.DebugReset(), DebugResult::Done);
    RunToBlink();
    ASSERT_EQ(session.DebugStep(true, true), DebugResult::Done);
    session.DebuggerIdle();
    ASSERT_EQ(session.GetDebugState(), DebugStateTracing);
    EXPECT_EQ(session.DebugStop(), DebugResult::Done);
    EXPECT_EQ(session.GetDebugState(), DebugStateStopped);
    EXPECT_EQ(Line(), 0) << "stopped inside the delay, which has no line of the module";
}

INSTANTIATE_TEST_SUITE_P(Programs, FrontEnd, ::testing::Values("dbg_o0", "dbg_os"),
                         [](const auto& program) { return std::string(program.param); });

} // namespace
} // namespace ds
