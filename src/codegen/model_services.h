#pragma once
// The one start-up of the model, as the program runs it: data roots, the global status record,
// the registries of item, bean and CPU bean classes, compiler descriptions, the environment with
// its catalogue, the item attributes templates reach, and every service a lower layer reaches
// through an interface. Windows stay
// behind their null stand-ins until the shell connects them.

#include "foundation/data_roots.h"

#include <memory>
#include <string>
#include <vector>

namespace ds {

class ICpuGenServices;
class TCompilerDescriptions;
class TCompilerDescsOver;
class TCpuProjectServices;
class TDebuggerDescs;
class TGenerationDriver;
class TItemAttributesRegistration;
class TProjectEnvironment;
class TProjectItemOwner;

// What a start needs from outside: where the data roots lie (the program reads them from its
// environment, tests give their own folders).
struct TModelStartInputs {
    TDataRootInputs roots;
    // A user data root the command line chose ("WD="); empty: the default one of roots. The
    // command line is read before the start, so the catalogue is read from the chosen root.
    std::string userDataRoot{};
    // What the CPU bean's symbols ask of the configured tools (the compiler's folder); the shell
    // gives its own, null keeps the stand-in that knows no tool. Kept alive by the caller.
    ICpuGenServices* cpuGenServices = nullptr;
};

// Owns the services of one start; destroying it unregisters them and forgets the roots, the
// global status record and the catalogue, so that a later start begins afresh. One at a time.
class TModelServices final {
public:
    TModelServices();
    ~TModelServices();
    TModelServices(const TModelServices&) = delete;
    TModelServices& operator=(const TModelServices&) = delete;

    [[nodiscard]] const TCompilerDescriptions& CompilerDescriptions() const { return *m_compilers; }
    [[nodiscard]] const TDebuggerDescs& DebuggerDescriptions() const { return *m_debuggers; }
    // Files that failed to load at start-up, as "FILE: MESSAGE" (the program shows them).
    [[nodiscard]] const std::vector<std::string>& StartProblems() const { return m_problems; }
    [[nodiscard]] TGenerationDriver& GenerationDriver() const { return *m_generationDriver; }

private:
    friend std::unique_ptr<TModelServices> StartModel(const TModelStartInputs& inputs);

    void Start(const TModelStartInputs& inputs);
    void RegisterServices();

    std::unique_ptr<TCompilerDescriptions> m_compilers;
    std::unique_ptr<TCompilerDescsOver> m_compilerDescs;
    std::unique_ptr<TDebuggerDescs> m_debuggers;
    std::unique_ptr<TProjectEnvironment> m_projectEnvironment;
    std::unique_ptr<TCpuProjectServices> m_cpuProject;
    std::unique_ptr<TProjectItemOwner> m_itemOwner;
    std::unique_ptr<TItemAttributesRegistration> m_itemAttributes;
    std::unique_ptr<TGenerationDriver> m_generationDriver;
    std::vector<std::string> m_problems;
    bool m_started = false;
};

// Starts the model. Throws what reading the environment configuration throws ("KS.cfg not
// found", ...); the program ends then, and nothing stays registered.
[[nodiscard]] std::unique_ptr<TModelServices> StartModel(const TModelStartInputs& inputs);

} // namespace ds
