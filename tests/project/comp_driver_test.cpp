#include "project/comp.h"

#include "template/compiler_desc.h"
#include "template/macro_processor.h"

#include "foundation/ks_sts.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "support/test_comp.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ds {
namespace {

using test::TTestComp;

std::vector<std::string> ReportedTexts(TKS_Sts& status) {
    std::vector<std::string> texts;
    for (const auto& group : status.ErrorAdapter->List().Groups()) {
        for (const TErrorEntry& entry : group->entries) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

bool Mentions(const std::vector<std::string>& texts, std::string_view part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// A project in a test folder with a compiler that names its modules .h, .c and .asm.
class CompDriver : public ::testing::Test {
protected:
    CompDriver() {
        folder.Write("Temp/keep", "");
        sts->ProjectDir = folder.Path() + "/";
        sts->TempDirAbs = folder.File("Temp") + "/";
        sts->EventsDirAbs = folder.File("Code") + "/";
        compiler.ModuleExt[0] = "h";
        compiler.ModuleExt[1] = "c";
        compiler.ModuleExt[2] = "asm";
        sts->Compiler = &compiler;
        comp.SetTypeName("Timer");
        comp.SetName("TI1");
    }

    TWrittenFiles Generate(const std::vector<std::string>& driver) {
        TMacroProcParam param;
        param.sourceLines = &driver;
        TWrittenFiles written;
        comp.generateDriver(param, written, projectFiles, nullptr);
        EXPECT_EQ(param.destination, nullptr);
        EXPECT_EQ(sts->MacroProcessor->PrgDefines(), nullptr);
        return written;
    }

    test::TTestFolder folder;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    TCompilerDesc compiler;
    TTestComp comp{sts.get()};
    TWrittenFiles projectFiles;
};

std::string Destination(const std::pair<std::string, int>& entry) {
    return entry.first.substr(entry.first.find('=') + 1);
}

TEST_F(CompDriver, ModulesGoToTemporaryFiles) {
    const TWrittenFiles written = Generate({"%INTERFACE", "void TI1_Init(void);", "%IMPLEMENTATION",
                                            "void TI1_Init(void) {}", "%FILE# Out\\a.txt", "text"});
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(Destination(written[0]), sts->EventsDirAbs + "TI1.h");
    EXPECT_EQ(Destination(written[1]), sts->EventsDirAbs + "TI1.c");
    EXPECT_EQ(written[0].second, 1);
    const std::string temp = written[0].first.substr(0, written[0].first.find('='));
    EXPECT_EQ(temp.rfind(sts->TempDirAbs, 0), 0u) << temp;
    EXPECT_NE(ReadFileBytes(temp).find("void TI1_Init(void);"), std::string::npos);
    // The extra file: its own write mode and a place among the project's files.
    EXPECT_EQ(written[2].second, 3);
    EXPECT_NE(Destination(written[2]).find("a.txt"), std::string::npos);
    ASSERT_EQ(projectFiles.size(), 1u);
    EXPECT_EQ(projectFiles[0].second, 3);
}

TEST_F(CompDriver, EmptyOutputs) {
    struct TCase {
        const char* what;
        std::string osId;
        TGenCodeMode mode;
        std::vector<std::string> destinations;
        int writeMode;
    };
    const std::vector<TCase> cases = {
        {"empty code of an ordinary bean is still a module",
         "",
         TGenCodeMode::AlwaysWrite,
         {"TI1.h", "TI1.c"},
         1},
        {"an operating-system bean writes no empty code",
         "OS",
         TGenCodeMode::AlwaysWrite,
         {"TI1.h"},
         1},
        {"not written modules are still listed",
         "",
         TGenCodeMode::DontWrite,
         {"TI1.h", "TI1.c"},
         2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        comp.m_operatingSystemId = c.osId;
        comp.SetGenCodeMode(c.mode);
        const TWrittenFiles written = Generate({"%INTERFACE", "int x;"});
        ASSERT_EQ(written.size(), c.destinations.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(Destination(written[i]), sts->EventsDirAbs + c.destinations[i]);
            EXPECT_EQ(written[i].second, c.writeMode);
        }
    }
}

TEST_F(CompDriver, DeviceNamesThatLeaveTheCodeFolderWriteNothing) {
    for (const std::string name : {"..\\evil", "sub/TI1", "a..b", "C:x"}) {
        SCOPED_TRACE(name);
        comp.SetName(name);
        const TWrittenFiles written =
            Generate({"%INTERFACE", "int x;", "%IMPLEMENTATION", "int y;"});
        EXPECT_TRUE(written.empty());
        const auto texts = ReportedTexts(*sts);
        EXPECT_TRUE(Mentions(texts, "Error in writing header file of the driver"));
        EXPECT_TRUE(Mentions(texts, "Error in writing implementation of the driver"));
    }
    EXPECT_EQ(ListDirectory(folder.File("Temp")).size(), 1u); // only "keep"
}

TEST_F(CompDriver, GenerationInfoRoundTrip) {
    comp.methods = {{"Enable", TSelection::Yes}, {"Disable", TSelection::No}};
    comp.events = {{"OnEnd", "TI1_OnEnd", TSelection::Yes, "high"}};
    comp.SetGenerated(true);
    comp.SetSmartChange(ModuleKindCode, true);
    TLines lines;
    comp.SaveGenerationInfo(lines);
    lines.emplace_back("[_end_]");

    TTestComp read(sts.get());
    read.SetName("Other");
    read.methods = comp.methods;
    read.events = {{"OnEnd", "changed"}};
    int cursor = 0;
    // The modules do not exist: their stored date (-1) equals the date of a missing file.
    EXPECT_FALSE(read.LoadGenerationInfo(lines, cursor));
    EXPECT_TRUE(read.Generated());
    EXPECT_EQ(read.GenCompName(), "TI1");
    EXPECT_TRUE(read.IsMethodGenerated(0));
    EXPECT_FALSE(read.IsMethodGenerated(1));
    EXPECT_EQ(read.GetGeneratedEventHandlerName(0), "TI1_OnEnd");
    EXPECT_TRUE(read.GetSmartChange(ModuleKindCode));
    EXPECT_EQ(read.GenEvents(), comp.GenEvents());
    EXPECT_THROW((void)read.GetGeneratedEventHandlerName(1), std::runtime_error);
}

TEST_F(CompDriver, OutOfDateModules) {
    folder.Write("Drivers/TI1.c", "int y;");
    sts->GenerationInfo.LastGenDriversDir = folder.File("Drivers") + "/";
    const std::int32_t date = FileDateOf(folder.File("Drivers/TI1.c"));
    struct TCase {
        const char* what;
        TLines lines;
        bool expected;
    };
    const std::string same = "CodeAge=" + std::to_string(date);
    const std::vector<TCase> cases = {
        {"all dates as stored",
         {"Generated=Yes", "GenCompName=TI1", "HeaderAge=-1", same, "AsemblAge=-1"},
         false},
        {"a code module changed since",
         {"Generated=Yes", "GenCompName=TI1", "HeaderAge=-1", "CodeAge=12", "AsemblAge=-1"},
         true},
        {"a missing age key", {"Generated=Yes", "GenCompName=TI1", "HeaderAge=-1", same}, true},
        {"not generated: nothing compared", {"Generated=No", "GenCompName=TI1"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTestComp read(sts.get());
        TLines lines = c.lines;
        lines.emplace_back("[_end_]");
        int cursor = 0;
        EXPECT_EQ(read.LoadGenerationInfo(lines, cursor), c.expected);
    }
    // Absent event keys take their defaults.
    TTestComp read(sts.get());
    read.events = {{"OnEnd", ""}};
    const TLines lines = {"Generated=Yes", "[_end_]"};
    int cursor = 0;
    (void)read.LoadGenerationInfo(lines, cursor);
    EXPECT_EQ(read.GenEvents()[0], "OnEnd=\x01/same as interrupt");
}

} // namespace
} // namespace ds
