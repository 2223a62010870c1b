#pragma once
// The set-up of the project tests: the repository's sample data as installation root, the
// catalogue of the sample beans and the test CPU bean, the item and bean classes, a project that
// is the beans' project for its life and sees the test CPU bean's model, and the error list.

#include "project/bean_lists.h"
#include "project/inhr_item.h"
#include "project/interface_registry.h"
#include "project/project.h"

#include "items/insp_item.h"
#include "items/item_class_registry.h"
#include "items/type_spec.h"

#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "platform/file_system.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "support/list_catalogue.h"
#include "support/recording_responder.h"
#include "support/test_cpu_bean.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <string>
#include <vector>

namespace ds::test {

// Sees the test CPU bean's fake model as the CPU model of a CPU bean.
class TTestProject final : public TProject {
public:
    TTestProject() { SetBeanProject(this); }
    ~TTestProject() override { SetBeanProject(nullptr); }
    TTestProject(const TTestProject&) = delete;
    TTestProject& operator=(const TTestProject&) = delete;

    [[nodiscard]] ICpuBean* CpuModelOf(TComp& cpu) const override {
        auto* test = dynamic_cast<TTestCpuBean*>(&cpu);
        return test != nullptr ? &test->Model() : TProject::CpuModelOf(cpu);
    }
};

inline constexpr std::string_view CpuDescription =
    "[Davez]\nDescription=The CPU of the tests\nVersion=01.00\n[Options]\n"
    "[Properties]\nPropertyCount=1\n"
    "[Property]\nType=TCompNameItem\nName=CPU Name\nSymbol=DeviceName\nDefaultValue=Cpu\n"
    "[EndOfProperty]\n[Methods]\nMethodCount=0\n[Events]\nEventCount=0\n[_end_]\n";

class TProjectEnv {
public:
    TProjectEnv() : roots(TTestDataRoots::RepositoryData()) {
        RegisterItemClasses();
        FreeTypeSpecs();
        ClearInterfaces();
        RegisterBeanItemClasses();
        RegisterInheritanceItemClasses();
        RegisterTestCpuBean();
        catalogue.beans = {"PulseTally", "NoticeLamp"};
        catalogue.cpus = {"Davez"};
        // The test CPU bean's description, in the user data root.
        const std::string cpuFolder = JoinPath(DataFiles().UserRoot(), "CPUs/Davez");
        MakeDirectories(cpuFolder);
        WriteFileAtomic(JoinPath(cpuFolder, "Davez.bean"), CpuDescription);
    }
    ~TProjectEnv() {
        ClearCpuBeanFactories();
        ClearInterfaces();
        FreeTypeSpecs();
    }
    TProjectEnv(const TProjectEnv&) = delete;
    TProjectEnv& operator=(const TProjectEnv&) = delete;

    // Every entry of a status record's error list as "group: entry".
    [[nodiscard]] static std::vector<std::string> Reported(const TKS_Sts& status) {
        std::vector<std::string> out;
        for (const auto& group : status.ErrorAdapter->List().Groups()) {
            for (const auto& entry : group->entries) {
                out.push_back(group->text + ": " + entry.text);
            }
        }
        return out;
    }

    TTestDataRoots roots;
    TListCatalogue catalogue;
    TRecordingResponder responder;
    TTestFolder folder;
};

} // namespace ds::test
