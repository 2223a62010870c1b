/*
 * Checks the symbols that DefinePredefinedSymbols puts into the macro processor of a status
 * record, together with the helpers that derive the operating system id, the release kind and the
 * version texts. The fixture gives a test its own record with known project folders. A test then
 * sets the remaining inputs, in the record or through the global Environment(), and calls the
 * function afterwards, because the symbols are computed from what is there at the time of the
 * call. Results are looked up by name.
 */
#include "environment/predefined_symbols.h"

#include "environment/env_test_support.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "support/test_comp.h"
#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class PredefinedSymbolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sts->ProjectName = "Blinky";
        sts->ProjectDir = "/work/Blinky/";
        sts->CodeDir = "Code\\";
        sts->DriversDir = "";
        sts->BinaryDir = "Bin\\";
        sts->DocDir = "Doc\\";
    }
    // An empty optional means the symbol is not defined, which the tests tell apart from a symbol
    // defined as empty text: without a compiler CommentLine is nullopt, while
    // DirRel_EventToDrivers is "".
    [[nodiscard]] std::optional<std::string> Symbol(std::string_view name) const {
        return sts->MacroProcessor->SymbolValue(name);
    }
    // Members are built in this order, so roots and scope are in place before NewStatusRecord runs
    // and are destroyed after the record.
    test::TTestDataRoots roots;
    test::TEnvironmentScope scope;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
};

TEST_F(PredefinedSymbolsTest, SymbolDumpWithoutCompiler) {
    Environment().ProductVersion = "2.1";
    DefinePredefinedSymbols(*sts, "");
    struct Row {
        std::string name;
        std::optional<std::string> value;
    };
    // Drivers and binaries lie below the code folder: "Code\" + "" gives "Code\" and "Code\" +
    // "Bin\" gives "Code\Bin\", with one "..\" leading back. 855 equals 0x357, the digits of 03.57
    // read as hexadecimal.
    const std::vector<Row> rows = {
        {"CPU_Dadarev", "03.57"},
        {"KSversion", "03.57"},
        {"KSversionDecimal", "855"},
        {"KS_ProductVersion", "2.1"},
        {"ProjectName", "Blinky"},
        {"ProjectModule", "Blinky"},
        {"KS_ProductVersionLimited", std::nullopt},
        {"Compiler", "unknown"},
        {"CommentLine", std::nullopt},
        {"Dir_Project", "/work/Blinky/"},
        {"Dir_KS", InstallRoot()},
        {"Dir_KSworking", UserDataRoot()},
        {"DirRel_Events", "Code\\"},
        {"DirRel_EventToDrivers", ""},
        {"DirRel_Drivers", "Code\\"},
        {"DirRel_EventToBinary", "Bin\\"},
        {"DirRel_Binary", "Code\\Bin\\"},
        {"DirRel_Docs", "Doc\\"},
        {"DirRel_DriverToEvents", ""},
        {"DirRel_BinaryToEvents", "..\\"},
        {"COMSPEC", Environment().ComSpecPath},
        {"OperatingSystemId", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Symbol(row.name), row.value);
    }
    ASSERT_NE(sts->MacroProcessor->FindList("SpeedModeNames"), nullptr);
    // Defining again with the same values is allowed.
    EXPECT_NO_THROW(DefinePredefinedSymbols(*sts, ""));
}

TEST_F(PredefinedSymbolsTest, CompilerAndOperatingSystem) {
    TCompilerDesc compiler;
    compiler.Name = "AvrGcc";
    compiler.CommentLine = "//";
    // The record gets just the address, so the descriptor must be set before the symbols are
    // defined and must still exist then.
    sts->Compiler = &compiler;
    DefinePredefinedSymbols(*sts, "FreeRTOS");
    EXPECT_EQ(Symbol("Compiler"), "AvrGcc");
    EXPECT_EQ(Symbol("CommentLine"), "//");
    EXPECT_EQ(Symbol("OperatingSystemId"), "FreeRTOS");
}

TEST_F(PredefinedSymbolsTest, OperatingSystemOfTheFirstEnabledBean) {
    test::TTestComp disabled(sts.get());
    disabled.m_operatingSystemId = "Off";
    disabled.SetEnabled(false);
    test::TTestComp none(sts.get());
    test::TTestComp rtos(sts.get());
    rtos.m_operatingSystemId = "RTOS";
    // The first component has an id but is disabled and the second has none, so the search has to
    // pass over both.
    EXPECT_EQ(FindOperatingSystemId({&disabled, &none, &rtos}), "RTOS");
    EXPECT_EQ(FindOperatingSystemId({&none}), "");
}

TEST_F(PredefinedSymbolsTest, ReleaseKindsAndVersionTexts) {
    struct Row {
        std::string version;
        std::string kind;
    };
    // Matching ignores case, accepts the spellings "Alfa" and "prototyp", and lets alpha win when
    // beta is present too.
    for (const Row& row : std::vector<Row>{{"1.0 beta", "BETA"},
                                           {"1.0 Alfa", "ALPHA"},
                                           {"1.0 alpha beta", "ALPHA"},
                                           {"prototyp 3", "PROTOTYPE"},
                                           {"2.10", ""}}) {
        SCOPED_TRACE(row.version);
        Environment().ProductVersion = row.version;
        EXPECT_EQ(GetReleaseKind(), row.kind);
    }
    Environment().ProductVersion = "2.10";
    Environment().ProductInfo = " fixture";
    Environment().VersionInfo = " (c) 2026";
    // The plain number keeps its leading zero and the text drops it. VersionInfo is appended to
    // the internal text, ProductInfo to the product text.
    EXPECT_EQ(GetInternalVersion(), "03.57");
    EXPECT_EQ(GetInternalVersionText(), "version 3.57 (c) 2026");
    EXPECT_EQ(GetVersionText(), "version 2.10 fixture");
    EXPECT_EQ(GetProductVersion(), "2.10");
}

} // namespace
} // namespace ds
