#pragma once
// The compiler's folder for the CPU bean's generation symbols, taken from the configured external
// tools: the makefile of a generated project then names the very compiler the Tools menu runs.

#include "cpu/i_cpu_gen_services.h"

namespace ds {

// Reads the tool descriptions afresh at each question, so an edit in Tools Setup counts at the
// next generation. A program macro is expanded with the data roots' values only (nothing is
// asked while generating); one that needs more gives no folder.
class TToolCpuGenServices final : public ICpuGenServices {
public:
    [[nodiscard]] std::string ToolProgramDir(std::string_view toolName,
                                             TKS_Sts& sts) const override;
};

// The one the programs hand to the model's start-up.
[[nodiscard]] ICpuGenServices& ProgramCpuGenServices();

} // namespace ds
