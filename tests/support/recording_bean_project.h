#pragma once
// A project stand-in for bean items: the target CPU the test sets, recorded calls of the
// interface links, and the identifiers checked. Installed for its own life.

#include "project/i_bean_project.h"

#include <string>
#include <vector>

namespace ds::test {

class TRecordingBeanProject final : public IBeanProject {
public:
    TRecordingBeanProject() { SetBeanProject(this); }
    ~TRecordingBeanProject() override { SetBeanProject(nullptr); }
    TRecordingBeanProject(const TRecordingBeanProject&) = delete;
    TRecordingBeanProject& operator=(const TRecordingBeanProject&) = delete;

    ICpuBean* cpu = nullptr;
    std::string cpuType;
    bool assignBeanNameToPrph = false;
    mutable std::vector<std::string> calls;

    ICpuBean* TargetCpu() const override { return cpu; }
    std::string TargetCpuType() const override { return cpuType; }
    void RemoveSharedInterfaceLinks(TComp&) override { calls.emplace_back("RemoveLinks"); }
    void ApplySharedBeanInterfaces(TComp*) override { calls.emplace_back("ApplyInterfaces"); }
    void RecheckLinkItems() override { calls.emplace_back("RecheckLinks"); }
    void AddImportedCpuItems(const std::vector<std::string>& symbols, int level,
                             std::vector<TInspItem*>&, std::vector<int>&, int, bool,
                             unsigned) override {
        calls.push_back("Import " + std::to_string(symbols.size()) + " at " +
                        std::to_string(level));
    }
    bool AssignBeanNameToPrph() const override { return assignBeanNameToPrph; }
    TIdentifierCheck CheckIdentifier(std::string_view name, int kind, std::string&) const override {
        calls.push_back("Identifier " + std::string(name) + " " + std::to_string(kind));
        return TIdentifierCheck::Ok;
    }
    void NodeRenamed(TPrjNode*, std::string_view oldName, std::string_view newName) override {
        calls.push_back("Renamed " + std::string(oldName) + " " + std::string(newName));
    }
    bool HasGeneratedCpu() const override { return generatedCpu; }
    bool generatedCpu = false;
};

} // namespace ds::test
