/*
 * Runs the precondition check on a project that has no target CPU and compares both its verdict
 * and the messages the responder recorded.
 */
#include "codegen/generation_preconditions.h"

#include "codegen/generation_stage_fixture.h"
#include "support/recording_responder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

class GenerationPreconditionsTest : public test::GenerationStageTest {};

TEST_F(GenerationPreconditionsTest, AProjectWithoutItsNameOrCpuIsRefused) {
    struct TRow {
        const char* name;
        const char* projectName;
        std::vector<std::string> messages;
    };
    const std::vector<TRow> rows = {
        {"untitled_silently", "untitled", {}},
        {"no_target_cpu", "Blink", {"Target CPU is not selected"}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        const test::TRecordingResponder responder;
        project.Status().ProjectName = row.projectName;
        // The first row lacks a CPU too, yet expects no message: the name "untitled" ends the
        // check before the CPU is reported.
        EXPECT_FALSE(TGenerationPreconditions(project).Check());
        EXPECT_EQ(responder.texts, row.messages);
    }
}

} // namespace
} // namespace ds
