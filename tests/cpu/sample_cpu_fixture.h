#pragma once
// The sample chip of data/ for the CPU bean's tests: its database, CPU description and common
// types copied into a test data tree, a CPU bean of it with its model initialised, and a project
// whose target CPU it is.

#include "cpu/cpu_universal.h"
#include "project/bean_lists.h"
#include "project/project.h"

#include "foundation/ks_sts.h"
#include "platform/file_system.h"

#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace ds::test {

// A file of the repository's data tree, as bytes.
[[nodiscard]] inline std::string RepositoryDataFile(std::string_view rel) {
    return ReadFileBytes(TTestDataRoots::RepositoryData() + "/" + std::string(rel));
}

// Copies the named files of the repository's data tree into the installation root.
inline void InstallRepositoryFiles(const TTestDataRoots& roots,
                                   std::initializer_list<const char*> files) {
    for (const char* file : files) {
        roots.WriteInstalled(file, RepositoryDataFile(file));
    }
}

// The sample chip's database and the general types; withDescription adds its CPU description.
inline void InstallSampleCpu(const TTestDataRoots& roots, bool withDescription = true) {
    InstallRepositoryFiles(roots, {"CPUs/_Davez.ini", "CPUs/_Davez.dat", "Beans/KS_Common.tps"});
    if (withDescription) {
        InstallRepositoryFiles(roots, {"CPUs/Davez/Davez.bean"});
    }
}

// Edits the sample chip's database text so that its watchdog oscillator WDT_OSC is a plain
// prescaler the user may fix, with the values 1 and 8. Answers false when the record is not
// found.
[[nodiscard]] inline bool MakeWatchdogOscillatorAPrescaler(std::string& database) {
    constexpr std::string_view record = "-- WDT_OSC\nD_X INTERN\n0H\n-\n1\n128000\n1\n1\n1\n";
    const std::size_t at = database.find(record);
    if (at == std::string::npos) {
        return false;
    }
    database.replace(at, record.size(), "-- WDT_OSC\nD_X\n0H\n-\n1\n128000\n2\n1\n1\n8\n8\n");
    return true;
}

// The sample chip's CPU bean with its model loaded; nullptr, reported on the test, when either
// fails.
[[nodiscard]] inline std::unique_ptr<tCPUUniversal_GDN> MakeSampleCpu(TKS_Sts& status) {
    auto cpu = TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &status);
    std::string reason;
    if (cpu == nullptr || !cpu->InitModel(reason)) {
        ADD_FAILURE() << "no sample CPU: " << reason;
        return nullptr;
    }
    return cpu;
}

// A project bound to the test's status record that is the beans' project for its life.
class TSampleCpuProject final : public TProject {
public:
    explicit TSampleCpuProject(TKS_Sts& status) : TProject(status) { SetBeanProject(this); }
    ~TSampleCpuProject() override { SetBeanProject(nullptr); }
    TSampleCpuProject(const TSampleCpuProject&) = delete;
    TSampleCpuProject& operator=(const TSampleCpuProject&) = delete;

    // Adds the sample chip's CPU bean and selects it as the target CPU, which re-checks the
    // project; nullptr, reported on the test, when it cannot be made or selected.
    tCPUUniversal_GDN* AddSampleCpu() {
        auto made = TCPUUniversal::Create<tCPUUniversal_GDN>(FindCpuModelIndex("Davez"), &Status());
        if (made == nullptr) {
            ADD_FAILURE() << "no sample CPU";
            return nullptr;
        }
        tCPUUniversal_GDN* const cpu = made.get();
        (void)AddNode(std::move(made));
        SelectTargetCpu(cpu);
        if (TargetCpuBean() != cpu) {
            ADD_FAILURE() << "the sample CPU is not the target CPU";
            return nullptr;
        }
        return cpu;
    }
};

} // namespace ds::test
