#pragma once
// A copy of the shipped data tree as the installation, with the model started on it as the
// program starts it, for tests that work on the sample projects without touching the tree.

#include "codegen/model_services.h"
#include "shell/tool_gen_services.h"

#include "support/test_folder.h"

#include <memory>
#include <string>

namespace ds::test {

class TSampleInstall {
public:
    TSampleInstall() {
        CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", folder.File("Install"));
        model = StartModel({{folder.File("Install"), folder.File("Xdg"), folder.File("Home")},
                            {},
                            &ProgramCpuGenServices()});
    }

    // The sample project TimerUart of the copied installation.
    [[nodiscard]] std::string TimerUartFile() const {
        return folder.File("Install/Projects/TimerUart/TimerUart.ks");
    }

    TTestFolder folder;
    std::unique_ptr<TModelServices> model;
};

} // namespace ds::test
