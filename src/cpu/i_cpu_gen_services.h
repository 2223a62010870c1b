#pragma once
// What the CPU bean's generation symbols need of the levels above it: the compiler descriptions of
// code generation (by the bean's compiler name) and the configured external tools of the editor
// (the compiler's folder). Code generation registers the implementation at start-up; until then,
// and in tests, the null stand-in knows no description and no tool.

#include <string>
#include <string_view>

namespace ds {

struct TCompilerDesc;
struct TKS_Sts;

class ICpuGenServices {
public:
    virtual ~ICpuGenServices();
    // nullptr when no description has the name.
    [[nodiscard]] virtual const TCompilerDesc* FindCompilerDesc(std::string_view name) const = 0;
    // The folder, with its trailing "\", of the program of the external tool of that name after
    // its "$" macros were expanded for the record; empty when no such tool is configured.
    [[nodiscard]] virtual std::string ToolProgramDir(std::string_view toolName,
                                                     TKS_Sts& sts) const = 0;
};

class TNullCpuGenServices final : public ICpuGenServices {
public:
    [[nodiscard]] const TCompilerDesc* FindCompilerDesc(std::string_view) const override {
        return nullptr;
    }
    [[nodiscard]] std::string ToolProgramDir(std::string_view, TKS_Sts&) const override {
        return {};
    }
};

// The registered services, or the null stand-in.
[[nodiscard]] ICpuGenServices& CpuGenServices();
// nullptr puts the null stand-in back. The caller keeps the services alive while registered.
void SetCpuGenServices(ICpuGenServices* services);

} // namespace ds
