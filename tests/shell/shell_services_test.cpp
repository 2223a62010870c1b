#include "shell/shell_services.h"

#include "foundation/ks_sts.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace ds {
namespace {

TEST(ShellServices, LanguageSymbolsFollowTheCompilerDescription) {
    const std::unique_ptr<TKS_Sts> status = NewStatusRecord();
    ASSERT_TRUE(status->MacroProcessor);
    DefineLanguageSymbols(*status);
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Language"),
              std::optional<std::string>("unknown"));
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Compiler"),
              std::optional<std::string>("unknown"));

    TCompilerDesc compiler;
    compiler.Name = "AVR GCC";
    compiler.Language = "ANSIC";
    status->Compiler = &compiler;
    DefineLanguageSymbols(*status);
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Compiler"),
              std::optional<std::string>("AVR GCC"));
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Language"),
              std::optional<std::string>("unknown"))
        << "no language chosen yet";
    status->Language = &compiler;
    DefineLanguageSymbols(*status);
    EXPECT_EQ(status->MacroProcessor->SymbolValue("Language"), std::optional<std::string>("ANSIC"));
    status->Compiler = nullptr;
    status->Language = nullptr;
}

} // namespace
} // namespace ds
