/*
 * Forwards the option, generation, directory and identifier calls to a TProjectEnvironment that
 * the object owns, and leaves the other answers to the base class. ResetEnvironment runs at both
 * ends of the object's life, so a test neither starts from settings left by an earlier one nor
 * passes its own on.
 */
#pragma once
// The project tests' environment: the stand-in's catalogue answers (what the test gives them)
// with the environment's real readers and writers of the "Options" sections and of the
// generation information, on a fresh process-wide environment state for the test's life.

#include "environment/env_config.h"
#include "environment/project_environment.h"
#include "project/i_project_environment.h"
#include "template/compiler_desc.h"

namespace ds::test {

class TOptionsTestEnvironment final : public TStandInProjectEnvironment {
public:
    // The members are built before this body runs, so the reset comes after m_real is constructed.
    // In the destructor the reset comes first, while m_real still exists.
    TOptionsTestEnvironment() { ResetEnvironment(); }
    ~TOptionsTestEnvironment() override { ResetEnvironment(); }
    TOptionsTestEnvironment(const TOptionsTestEnvironment&) = delete;
    TOptionsTestEnvironment& operator=(const TOptionsTestEnvironment&) = delete;

    void WriteProjectOptions(TLines& lines, const TKS_Sts& sts) override {
        m_real.WriteProjectOptions(lines, sts);
    }
    void WriteProjectOptionsToStorage(TAbstractStorage& storage, const TKS_Sts& sts) override {
        m_real.WriteProjectOptionsToStorage(storage, sts);
    }
    // Both cursor and sts are passed on by reference, so whatever the real reader changes in them
    // reaches the caller along with its result.
    [[nodiscard]] bool ReadProjectOptions(const TLines& lines, int& cursor, bool offerCreate,
                                          TKS_Sts& sts) override {
        return m_real.ReadProjectOptions(lines, cursor, offerCreate, sts);
    }
    [[nodiscard]] bool ReadProjectOptionsFromStorage(TAbstractStorage& storage, bool offerCreate,
                                                     TKS_Sts& sts) override {
        return m_real.ReadProjectOptionsFromStorage(storage, offerCreate, sts);
    }
    void WriteGenerationOptions(TLines& lines, const TKS_Sts& sts) override {
        m_real.WriteGenerationOptions(lines, sts);
    }
    void ReadGenerationOptions(const TLines& lines, int& cursor, TKS_Sts& sts) override {
        m_real.ReadGenerationOptions(lines, cursor, sts);
    }
    void ClearGenerationData(TKS_Sts& sts) override { m_real.ClearGenerationData(sts); }
    void UpdateDestinationDirs(TKS_Sts& sts) override { m_real.UpdateDestinationDirs(sts); }
    // The real environment receives the caller's own option and absolute strings, so its changes
    // to either are visible after the call.
    [[nodiscard]] bool EnsureDirectory(std::string_view base, std::string& option, bool ask,
                                       std::string& absolute) override {
        return m_real.EnsureDirectory(base, option, ask, absolute);
    }
    [[nodiscard]] int CheckIdentifier(int kind, std::string_view text, std::string& message,
                                      const TKS_Sts& sts) const override {
        return m_real.CheckIdentifier(kind, text, message, sts);
    }

private:
    // Has to stay declared before m_real, which is constructed from it and destroyed before it.
    TCompilerDescriptions m_compilers;
    TProjectEnvironment m_real{m_compilers};
};

} // namespace ds::test
