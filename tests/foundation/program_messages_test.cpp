/*
 * Checks the table of program messages, which are fetched by number, filled with arguments and
 * shown through the message box. The expected texts are spelled out because the wording itself is
 * under test. For the box a headless responder stands in for the user: it gives the scripted
 * answer and keeps the request for inspection.
 */
#include "foundation/program_messages.h"

#include "foundation/headless_responder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

TEST(ProgramMessages, KeepsTextsExactly) {
    EXPECT_EQ(GetProgramMessage(0), "Cannot load project from file: \"%s\"");
    EXPECT_EQ(GetProgramMessage(1).substr(0, 72),
              "Smart detection of user changes in the bean drivers help you to preserve");
    EXPECT_EQ(GetProgramMessage(12), "sub-clock (power-low-clock) is off");
    // Message 16 exists and is empty, so an empty text is no sign of a bad number; numbers outside
    // 0 to 17 throw.
    EXPECT_EQ(GetProgramMessage(16), "");
    EXPECT_EQ(GetProgramMessage(17), "%s");
    EXPECT_THROW(GetProgramMessage(18), std::runtime_error);
    EXPECT_THROW(GetProgramMessage(-1), std::runtime_error);
}

TEST(ProgramMessages, FormatsArguments) {
    EXPECT_EQ(FormatProgramMessage(6, {"TMR1"}),
              "Peripheral TMR1 does not support selected interrupt");
    EXPECT_EQ(FormatProgramMessage(0, {"C:\\a b\\p.pe"}),
              "Cannot load project from file: \"C:\\a b\\p.pe\"");
    // The "%s" inside the argument must survive, so inserted text is not searched for placeholders
    // again.
    EXPECT_EQ(FormatProgramMessage(17, {"100%s done"}), "100%s done");
    EXPECT_EQ(FormatProgramMessage(4, {"ignored"}), "Target CPU is not selected");
    // A missing argument throws, while the surplus one above is ignored.
    EXPECT_THROW(FormatProgramMessage(6), std::runtime_error);
}

// Every command that loads a project words its failure so; a file or reason that holds "%"
// stays as it is.
TEST(ProgramMessages, ALoadFailureNamesTheFileAndTheReason) {
    EXPECT_EQ(ProjectLoadFailureText("C:\\a b\\100%s.ks", "Unknown 50% section"),
              "Cannot load project from file: \"C:\\a b\\100%s.ks\"\r (Unknown 50% section)");
}

TEST(ProgramMessages, ShowsThroughMessageBox) {
    THeadlessResponder responder{[](std::string_view) {}};
    TMessageResponderScope scope{responder};
    // The answer has to be queued before the message is shown, because the call returns only with
    // an answer.
    responder.Script(ModalNo);
    EXPECT_EQ(ShowProgramMessage(YN_CNFRM_N, 2), ModalNo);
    EXPECT_EQ(responder.Requests().back().text,
              "Generated code is not updated. Do you want to re-generate the code before "
              "freezing?");
}

} // namespace
} // namespace ds
