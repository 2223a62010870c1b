#pragma once
// A generation stage run alone: a project without beans whose code folder lies in a test folder
// with a space in its path, a compiler that names the header and code extensions, and the run
// record a stage works on.

#include "codegen/generation_driver.h"
#include "codegen/generation_run_state.h"

#include "foundation/ks_sts.h"
#include "items/item_class_registry.h"
#include "platform/file_system.h"
#include "project/bean_lists.h"
#include "project/project.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "template/compiler_desc.h"

#include "support/fake_clock.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ds::test {

class GenerationStageTest : public ::testing::Test {
protected:
    GenerationStageTest() {
        RegisterItemClasses();
        RegisterBeanItemClasses();
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Header)] = "h";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Code)] = "c";
        compiler.ModuleExt[static_cast<std::size_t>(TModuleKind::Asembl)] = "s";
        TKS_Sts& sts = project.Status();
        sts.Compiler = &compiler;
        sts.ProjectName = "Blink";
        sts.ProjectDir = folder.Path() + "/";
        sts.EventsDirAbs = folder.File("Code Dir") + "/";
        MakeDirectories(folder.File("Code Dir"));
    }

    // A destination in the code folder.
    [[nodiscard]] std::string Code(std::string_view name) const {
        return project.Status().EventsDirAbs + std::string(name);
    }
    // Every entry of the Errors window as "group: message".
    [[nodiscard]] std::vector<std::string> Entries() const {
        std::vector<std::string> found;
        for (const auto& group : project.Status().ErrorAdapter->List().Groups()) {
            for (const auto& entry : group->entries) {
                found.push_back(group->text + ": " + entry.text);
            }
        }
        return found;
    }

    TTestDataRoots roots{TTestDataRoots::RepositoryData()};
    TTestFolder folder;
    TCompilerDesc compiler;
    TProject project;
    TFakeClock clock;
    TGenerationDriver driver{clock};
    TGenerationRunState state{driver, project};
};

} // namespace ds::test
