/*
 * Runs the automatic test over one folder tree and turns its outcome into an exit code. The start
 * folder is checked first; then the run drives a project adapter and a wait window that shows
 * nothing, the last project is closed, and only after that is the protocol printed and judged.
 * Standard output carries the protocol alone, explanations go to standard error.
 */
#include "shell/batch_test_run.h"

#include "platform/file_system.h"
#include "shell/model_auto_test_project.h"
#include "shell/project_auto_test.h"

#include <cstdio>

namespace ds {

int TestProjectTree(const TAutoTestOptions& options,
                    const std::function<std::vector<std::string>()>& errorLines) {
    if (!DirectoryExists(options.startFolder)) {
        std::fprintf(
            stderr, "%s\n",
            ("The folder of the projects to test does not exist: \"" + options.startFolder + "\"")
                .c_str());
        return BatchExitWrongCommandLine;
    }
    TModelAutoTestProject project(errorLines);
    TNullAutoTestWaitWindow wait;
    TProjectAutoTest run(project, wait, options);
    const bool ran = run.TestAllProjects();
    (void)project.CloseProject();
    for (const std::string& entry : run.Protocol()) {
        std::printf("%s\n", entry.c_str());
    }
    if (!ran) {
        std::fprintf(stderr, "The current project could not be closed; nothing was tested\n");
        return BatchExitErrors;
    }
    // An unwritten protocol file is only reported here; the exit code is left to the checks below.
    if (run.ProtocolUnwritten()) {
        std::fprintf(stderr, "%s\n", run.UnwrittenProtocolText().c_str());
    }
    // A protocol that reached neither its file nor the output is no clean run either.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "The protocol could not be written to the standard output\n");
        return BatchExitErrors;
    }
    // A stopped run counts as failed even with 0 errors.
    return run.ErrorsFound() == 0 && !run.Stopped() ? BatchExitClean : BatchExitErrors;
}

} // namespace ds
