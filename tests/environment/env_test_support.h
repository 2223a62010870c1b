#pragma once
// Helpers of the environment tests: a fresh environment and catalogue over temporary data roots,
// a copy of the fixture tree as the installation, CPU beans that describe themselves to the
// catalogue, and (from the shared test support) the message responder that records every
// question.

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"
#include "support/test_folder.h"

#include <map>
#include <string>
#include <vector>

namespace ds::test {

// A fresh environment and catalogue for one test, dropped again at its end.
class TEnvironmentScope final {
public:
    TEnvironmentScope() { Reset(); }
    ~TEnvironmentScope() { Reset(); }
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

private:
    static void Reset() {
        ResetEnvironment();
        ResetCatalogue();
        ClearCpuBeanFactories();
    }
};

// A CPU bean that tells the catalogue about its CPU; counts how many were made.
class TCatalogueTestCpu final : public TComp, public ICpuCatalogueInfo {
public:
    TCatalogueTestCpu(int row, bool bare, TKS_Sts* owner) : TComp(row, owner, bare), m_row(row) {
        ++made;
    }
    ~TCatalogueTestCpu() override { SetName(""); }
    std::string GetDeviceName() const override { return m_name; }
    bool SetDeviceName(std::string_view name) override {
        TComp::SetDeviceName(name);
        m_name = name;
        return true;
    }
    std::string Producer() const override { return "Korvan"; }
    std::string Family() const override { return families.at(m_row); }
    std::string SubFamily() const override { return m_row == 0 ? "Sub" : ""; }
    std::string CpuDatabaseName() const override { return "_" + GetCompTypeName(m_row); }
    std::vector<std::string> VariantList() const override { return variants[m_row]; }
    TMemorySizes MemorySizes() const override { return {2048, 0, 0, 0, 1048576}; }

    static inline std::map<int, std::string> families = {{0, "F2"}, {8, "F3"}, {11, "F1"}};
    static inline std::map<int, std::vector<std::string>> variants = {
        {0, {"MPC555"}}, {8, {}}, {11, {"ATmega328P", "ATmega168P", "ATmega88"}}};
    static inline int made = 0;

private:
    int m_row;
    std::string m_name;
};

inline void RegisterCatalogueTestCpus() {
    for (const auto& [row, family] : TCatalogueTestCpu::families) {
        RegisterCpuBeanFactory(row, [](int r, bool bare, TKS_Sts* owner) -> std::unique_ptr<TComp> {
            return std::make_unique<TCatalogueTestCpu>(r, bare, owner);
        });
    }
}

// The fixture tree copied into a temporary installation root, with the test CPU beans.
class TFixtureTree final {
public:
    TFixtureTree() : roots(MakeInstall()) {
        RegisterCatalogueTestCpus();
        TCatalogueTestCpu::made = 0;
    }
    [[nodiscard]] std::string Install(std::string_view rel) const {
        return JoinPath(m_install.File("Install"), rel);
    }
    [[nodiscard]] std::string User(std::string_view rel) const {
        return JoinPath(UserDataRoot(), rel);
    }

private:
    std::string MakeInstall() const {
        CopyTree(FixturePath("environment/tree"), m_install.File("Install"));
        return m_install.File("Install");
    }
    TTestFolder m_install;
    TEnvironmentScope m_scope;

public:
    TTestDataRoots roots;
};

} // namespace ds::test
