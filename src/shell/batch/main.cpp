// dadarev-studio-batch: the automatic test of projects without windows. It reads the program's
// command line plus "-TestAll=FOLDER" and "-StopOnErrors", starts the model, tests every project
// of the folder tree, prints the protocol and ends with 0 (no error counted), 1 (errors found,
// the run stopped or its protocol not written) or 2 (a wrong command line or a start that
// failed). Never the error count: 256 errors would read as success. Like the windowed program's
// entry, this file connects the model to the Errors window's list above it.

#include "codegen/model_services.h"
#include "foundation/data_roots.h"
#include "foundation/headless_responder.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "shell/batch_test_run.h"
#include "shell/command_line.h"
#include "shell/project_auto_test.h"
#include "shell/tool_gen_services.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* NothingTested = "The command line is wrong: nothing was tested";

void PrintError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::vector<std::string> ErrorWindowLines() {
    std::vector<std::string> lines;
    const ds::TKS_Sts* const status = ds::CurrentStatus();
    if (status != nullptr && status->ErrorAdapter) {
        (void)status->ErrorAdapter->List().CopyLines(lines);
    }
    return lines;
}

int Run(const std::vector<std::string>& parameters) {
    // Nothing is asked: every question of the start and the run is declined and written to
    // standard error.
    ds::THeadlessResponder responder;
    const ds::TMessageResponderScope answering(responder);
    const ds::TDataRootInputs roots = ds::DataRootInputsFromEnvironment();
    ds::InitDataRoots(roots);
    const std::string defaultRoot = ds::UserDataRoot();
    const ds::TBatchCommandLine line = ds::ReadBatchCommandLine(parameters);
    for (const ds::TCommandLineMessage& message : line.messages) {
        PrintError(message.text);
    }
    if (!line.messages.empty()) {
        PrintError(NothingTested);
        return ds::BatchExitWrongCommandLine;
    }
    const std::string chosenRoot = ds::UserDataRoot();
    const std::unique_ptr<ds::TModelServices> model =
        ds::StartModel({roots, chosenRoot != defaultRoot ? chosenRoot : std::string(),
                        &ds::ProgramCpuGenServices()});
    for (const std::string& problem : model->StartProblems()) {
        PrintError(problem);
    }

    ds::TAutoTestOptions options;
    options.startFolder = line.startFolder.value_or(ds::UserDataRoot() + "Projects/");
    options.stopOnErrors = line.stopOnErrors;
    return ds::TestProjectTree(options, ErrorWindowLines);
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> parameters(argv + (argc > 0 ? 1 : 0), argv + argc);
    try {
        return Run(parameters);
    } catch (const std::exception& e) {
        // The start of the model failed (a broken configuration) or the run met a fault it could
        // not report for one project.
        PrintError(e.what());
        return ds::BatchExitWrongCommandLine;
    }
}
