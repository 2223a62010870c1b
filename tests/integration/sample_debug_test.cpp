// The sample project debugged end to end on the simulated chip: tests/tools/check_sample_debug.py
// builds copies at -O0 and at -Os (user code counting in PTmr1_OnInterrupt, a long wait called in
// main's loop) with the batch program and names one in DS_SAMPLE_DEBUG_PROJECT; without it the
// test is skipped. The program's debugger, with its windows null, starts the run, shows the
// start-up code as code without lines, stops at a breakpoint in the interrupt's event, watches
// and changes the counter, reads and changes a parameter and a local of the serial driver, steps
// over its first line, steps into and over every line of the event and the driver, stops a step
// over the long wait, reads the USART's registers and the vector table, and ends the run.

#include "codegen/model_services.h"

#include "debugger/debug_session.h"
#include "debugger/debugger_library.h"
#include "debugger/i_debug_evaluator.h"
#include "debugger/program_debugger.h"
#include "foundation/ascii.h"
#include "project/i_generation_driver.h"
#include "project/project_std.h"
#include "shell/tool_gen_services.h"

#include "support/current_project.h"
#include "support/line_of.h"
#include "support/test_folder.h"
#include "support/ticking_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace ds {
namespace {

TEST(SampleDebug, TheSampleStopsInItsEventAndIsWatchedSteppedAndEnded) {
    const char* const file = std::getenv("DS_SAMPLE_DEBUG_PROJECT");
    if (file == nullptr) {
        GTEST_SKIP() << "DS_SAMPLE_DEBUG_PROJECT names no built copy of the sample project";
    }
    test::TTestFolder folder;
    const auto model = StartModel(
        {{std::string(DS_FIXTURES_DIR) + "/../../data", folder.File("Xdg"), folder.File("Home")},
         {},
         &ProgramCpuGenServices()});
    TProjectStd project;
    const test::TCurrentProject current(project);
    TTemplateInfo info;
    project.Load(file, info, 0);
    // The batch program generated and built it; the unchanged generation rewrites nothing.
    ASSERT_TRUE(GenerationDriver().prepareGeneration(project));
    GenerationDriver().generateCode(project);
    ASSERT_FALSE(project.LastGenerationFailed());
    project.SetBuildState(true);

    test::TTickingClock clock;
    TProgramDebugger debugger(
        clock, [&] { return &project; }, [] { return TDebugOptions{}; });
    TDebugSession& session = debugger.Session();
    ASSERT_EQ(debugger.StartDebug(), DebugResult::Done);
    EXPECT_EQ(debugger.GetDebugState(), DebugStateLoaded); // LOADED
    EXPECT_NE(debugger.GetDebuggerIdentification().find("atmega328p"), std::string::npos);

    const auto module = [&](std::string_view name) {
        const auto found = std::find_if(
            session.Modules().begin(), session.Modules().end(), [&](const std::string& m) {
                return m.size() >= name.size() && SameText(m.substr(m.size() - name.size()), name);
            });
        return found != session.Modules().end() ? *found : std::string();
    };
    const std::string events = module("Events.c");
    const std::string serial = module("Ser1.c");
    ASSERT_FALSE(events.empty());
    ASSERT_FALSE(serial.empty());
    const int counterLine = test::LineOf(events, "if (++calls == 50U)");
    const int sendLine = test::LineOf(events, "Ser1_SendChar('U')");
    ASSERT_GT(counterLine, 0);
    ASSERT_GT(sendLine, 0);

    struct TPlace {
        std::string module;
        int line = 0;
        std::uint32_t pc = 0;
    };
    const auto place = [&] {
        TPlace at;
        std::uint32_t line = 0;
        bool found = false;
        EXPECT_TRUE(session.GetExecutionPoint(at.module, line, at.pc, found));
        at.line = static_cast<int>(line);
        return at;
    };
    // Idles until the target stops, at most a number of idle calls.
    const auto settle = [&](int idles) {
        for (int i = 0; i < idles && debugger.GetDebugState() != DebugStateStopped; ++i) {
            debugger.DebuggerIdle();
        }
        EXPECT_EQ(debugger.GetDebugState(), DebugStateStopped);
        return place();
    };
    const auto show = [&](std::string_view expression) {
        const TEvalResult result = debugger.Evaluator().EvaluateExpression(expression, 1);
        return result.Ok ? result.Text : std::string(EvalErrorText(result.Code));
    };
    const auto change = [&](std::string_view expression, std::string_view value) {
        return std::string(
            EvalErrorText(debugger.Evaluator().ModifyExpression(expression, value, 1).Code));
    };

    // The first instruction jumps to the start-up code, which has no line: in no module.
    debugger.DebugStepInto(false);
    const TPlace startUp = settle(1);
    EXPECT_NE(startUp.pc, 0U);
    EXPECT_EQ(startUp.module, "");
    EXPECT_EQ(startUp.line, 0);

    ASSERT_TRUE(
        session.Breakpoints().AddBreakpoint(events, static_cast<std::uint32_t>(counterLine)));
    debugger.DebugRun();
    EXPECT_EQ(settle(50).line, counterLine);
    const std::string first = show("calls");
    debugger.DebugRun();
    EXPECT_EQ(settle(50).line, counterLine);
    EXPECT_EQ(show("calls"), std::to_string(std::stoi(first) + 1));
    EXPECT_EQ(change("calls", "0"), "O.K.");
    EXPECT_EQ(show("calls"), "0");

    // Fifty interrupts later the event sends its burst; Step Over goes over the call.
    ASSERT_TRUE(session.Breakpoints().ClearAllBreakpoints());
    debugger.DebugRunToLine(events, sendLine);
    EXPECT_EQ(settle(200).line, sendLine);
    debugger.DebugStepOver(true);
    EXPECT_EQ(settle(50).line, sendLine + 1);

    // The next burst, into the driver: its first line (at -O0 the frame's reservation),
    // stepped over, reaches the next line with the character not yet sent. There, at -O0 and
    // at -Os alike, the parameter is read and changed; the local at the end of the function.
    EXPECT_EQ(change("calls", "49"), "O.K.");
    ksdbgSymbol function{};
    ASSERT_EQ(session.Library()->Entry().getSymbolInfo("Ser1_SendChar", &function, ""), 0U);
    ASSERT_EQ(session.DebugRunToLine("", 0, function.address), DebugResult::Done);
    const TPlace entry = settle(200);
    ASSERT_EQ(entry.module, serial);
    const std::string count = show("Ser1_TxCount");
    const std::string in = show("Ser1_TxIn");
    debugger.DebugStepOver(true);
    const TPlace next = settle(50);
    EXPECT_EQ(next.module, serial);
    EXPECT_GT(next.line, entry.line);
    EXPECT_LT(next.line, test::LineOf(serial, "Ser1_TxBuf[Ser1_TxIn] = Chr;"));
    EXPECT_EQ(show("Ser1_TxCount"), count) << "the character is not sent yet";
    EXPECT_EQ(show("Chr"), "65"); // 'A', the burst's second character
    EXPECT_EQ(change("Chr", "88"), "O.K.");
    EXPECT_EQ(show("Chr"), "88");
    const int restore = test::LineOf(serial, "SREG = sreg;");
    ASSERT_EQ(session.DebugRunToLine(serial, static_cast<std::uint32_t>(restore), 0),
              DebugResult::Done);
    EXPECT_EQ(settle(50).line, restore);
    EXPECT_EQ(show("result"), "0"); // Ser1_ERR_OK
    EXPECT_EQ(change("result", "7"), "O.K.");
    EXPECT_EQ(show("result"), "7");
    EXPECT_EQ(show("Ser1_TxBuf[" + in + "]"), "88") << "the changed parameter was sent";

    // Every line of the event and of the driver it calls is stepped into and over: each step
    // ends, and the steps leave them for the timer's interrupt routine.
    for (const bool into : {true, false}) {
        SCOPED_TRACE(into ? "into" : "over");
        ASSERT_EQ(session.DebugRunToLine(events, static_cast<std::uint32_t>(counterLine), 0),
                  DebugResult::Done);
        EXPECT_EQ(settle(200).line, counterLine);
        EXPECT_EQ(change("calls", "49"), "O.K."); // this pass sends
        TPlace at = place();
        int steps = 0;
        for (; steps < 80 && (at.module == events || at.module == serial); ++steps) {
            const TPlace before = at;
            if (into) {
                debugger.DebugStepInto(true);
            } else {
                debugger.DebugStepOver(true);
            }
            at = settle(50);
            ASSERT_TRUE(at.pc != before.pc) << before.module << ":" << before.line;
        }
        EXPECT_LT(steps, 80);
    }

    // A Step Over of the long wait in main's loop goes on in slices; Stop ends it at once in
    // the wait, and the target runs no further.
    const std::string program = module("TimerUart.c");
    ASSERT_FALSE(program.empty());
    const int waitLine = test::LineOf(program, "Wait();");
    ASSERT_GT(waitLine, 0);
    ASSERT_EQ(session.DebugRunToLine(program, static_cast<std::uint32_t>(waitLine), 0),
              DebugResult::Done);
    // The rest of the wait that is running comes first: the idle calls run slices of wall
    // time, as many as a slow machine needs.
    const TPlace wait = settle(2000);
    ASSERT_EQ(wait.line, waitLine);
    debugger.DebugStepOver(true);
    debugger.DebuggerIdle();
    ASSERT_EQ(debugger.GetDebugState(), DebugStateTracing)
        << "the wait runs over the step's slices";
    debugger.DebugStop();
    EXPECT_EQ(debugger.GetDebugState(), DebugStateStopped);
    const TPlace stopped = place();
    EXPECT_NE(stopped.pc, wait.pc);
    for (int i = 0; i < 5; ++i) {
        debugger.DebuggerIdle();
    }
    EXPECT_EQ(debugger.GetDebugState(), DebugStateStopped);
    EXPECT_EQ(place().pc, stopped.pc) << "the target does not run on";

    // The USART runs at 9600 baud from 16 MHz: UBRR0L holds 103.
    std::uint8_t ubrr = 0;
    ASSERT_TRUE(session.ReadTargetMemory(0x8000C4, &ubrr, 1));
    EXPECT_EQ(ubrr, 103);
    std::uint32_t vector = 0;
    ASSERT_EQ(session.ReadInterruptVector(14, vector), 0);
    EXPECT_EQ(session.SymbolAtAddress(vector), "__vector_14");

    EXPECT_EQ(debugger.DoneDebug(), DebugResult::Done);
    EXPECT_EQ(session.Library(), nullptr);
}

} // namespace
} // namespace ds
