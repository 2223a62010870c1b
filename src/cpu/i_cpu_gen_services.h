#pragma once
// What the CPU bean's generation symbols need of the editor's configured external tools (the
// compiler's folder); the compiler descriptions themselves come through ICompilerDescs. The editor
// registers the implementation at start-up; until then, and in tests, the null stand-in knows no
// tool.

#include <string>
#include <string_view>

namespace ds {

struct TKS_Sts;

class ICpuGenServices {
public:
    virtual ~ICpuGenServices();
    // The folder, with its trailing "\", of the program of the external tool of that name after
    // its "$" macros were expanded for the record; empty when no such tool is configured.
    [[nodiscard]] virtual std::string ToolProgramDir(std::string_view toolName,
                                                     TKS_Sts& sts) const = 0;
};

class TNullCpuGenServices final : public ICpuGenServices {
public:
    [[nodiscard]] std::string ToolProgramDir(std::string_view, TKS_Sts&) const override {
        return {};
    }
};

// The registered services, or the null stand-in.
[[nodiscard]] ICpuGenServices& CpuGenServices();
// nullptr puts the null stand-in back. The caller keeps the services alive while registered.
void SetCpuGenServices(ICpuGenServices* services);

} // namespace ds
