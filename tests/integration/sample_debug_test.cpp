// The sample project debugged end to end on the simulated chip: tests/tools/check_sample_debug.py
// builds a copy (-O0, user code counting in PTmr1_OnInterrupt) with the batch program and names
// it in DS_SAMPLE_DEBUG_PROJECT; without it the test is skipped. The program's debugger, with its
// windows null, starts the run, stops at a breakpoint in the interrupt's event, watches and
// changes the counter, steps over a call, reads the USART's registers and the vector table, and
// ends the run.

#include "codegen/model_services.h"

#include "debugger/debug_session.h"
#include "debugger/i_debug_evaluator.h"
#include "debugger/program_debugger.h"
#include "foundation/ascii.h"
#include "project/i_generation_driver.h"
#include "project/project_std.h"
#include "shell/tool_gen_services.h"

#include "support/current_project.h"
#include "support/fake_clock.h"
#include "support/line_of.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace ds {
namespace {

constexpr int Stopped = 4;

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

    test::TFakeClock clock;
    TProgramDebugger debugger(
        clock, [&] { return &project; }, [] { return TDebugOptions{}; });
    TDebugSession& session = debugger.Session();
    ASSERT_EQ(debugger.StartDebug(), 0);
    EXPECT_EQ(debugger.GetDebugState(), 3); // LOADED
    EXPECT_NE(debugger.GetDebuggerIdentification().find("atmega328p"), std::string::npos);

    const auto events =
        std::find_if(session.Modules().begin(), session.Modules().end(), [](const std::string& m) {
            return m.size() >= 8 && SameText(m.substr(m.size() - 8), "Events.c");
        });
    ASSERT_NE(events, session.Modules().end());
    const int counterLine = test::LineOf(*events, "if (++calls == 50U)");
    const int sendLine = test::LineOf(*events, "Ser1_SendChar('U')");
    ASSERT_GT(counterLine, 0);
    ASSERT_GT(sendLine, 0);
    ASSERT_TRUE(
        session.Breakpoints().AddBreakpoint(*events, static_cast<std::uint32_t>(counterLine)));

    // Runs (or steps) and idles until the target stops, at most a number of idle calls.
    const auto stopAt = [&](int idles) {
        for (int i = 0; i < idles && debugger.GetDebugState() != Stopped; ++i) {
            debugger.DebuggerIdle();
        }
        std::string module;
        std::uint32_t line = 0;
        std::uint32_t pc = 0;
        bool found = false;
        EXPECT_EQ(debugger.GetDebugState(), Stopped);
        EXPECT_TRUE(session.GetExecutionPoint(module, line, pc, found));
        EXPECT_EQ(module, *events);
        return static_cast<int>(line);
    };
    const auto counter = [&] {
        return debugger.Evaluator().EvaluateExpression("calls", EvalFlags::Decimal).Text;
    };
    debugger.DebugRun();
    EXPECT_EQ(stopAt(50), counterLine);
    const std::string first = counter();
    debugger.DebugRun();
    EXPECT_EQ(stopAt(50), counterLine);
    EXPECT_EQ(counter(), std::to_string(std::stoi(first) + 1));
    EXPECT_TRUE(debugger.Evaluator().ModifyExpression("calls", "0", EvalFlags::Decimal).Ok);
    EXPECT_EQ(counter(), "0");

    // Fifty interrupts later the event sends its burst; Step Over goes over the call.
    ASSERT_TRUE(session.Breakpoints().ClearAllBreakpoints());
    debugger.DebugRunToLine(*events, sendLine);
    EXPECT_EQ(stopAt(200), sendLine);
    debugger.DebugStepOver(true);
    EXPECT_EQ(stopAt(50), sendLine + 1);

    // The USART runs at 9600 baud from 16 MHz: UBRR0L holds 103.
    std::uint8_t ubrr = 0;
    ASSERT_TRUE(session.ReadTargetMemory(0x8000C4, &ubrr, 1));
    EXPECT_EQ(ubrr, 103);
    std::uint32_t vector = 0;
    ASSERT_EQ(session.ReadInterruptVector(14, vector), 0);
    EXPECT_EQ(session.SymbolAtAddress(vector), "__vector_14");

    EXPECT_EQ(debugger.DoneDebug(), 0);
    EXPECT_EQ(session.Library(), nullptr);
}

} // namespace
} // namespace ds
