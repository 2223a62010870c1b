/*
 * Drives the generation side of a bean from outside: a driver given as lines goes through
 * generateDriver, and the tests look at the list of written files, the error list and the files on
 * disk. The fixture owns the test folder, the status record, the compiler and one bean named TI1,
 * and all of them work through that one status record. Each written entry pairs a
 * "temporary=destination" string with a write mode, so most checks split the string and read the
 * temporary. The later tests open generated and event modules through a recording editor, then
 * save generation info as text lines and load it into a second bean to see what survives.
 */
#include "project/comp.h"

#include "template/compiler_desc.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"

#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"

#include "support/disk_fault_scope.h"
#include "support/plain_file_name_rows.h"
#include "support/recording_responder.h"
#include "support/recording_source_editor.h"
#include "support/test_comp.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

using test::TTestComp;

// Flattens the groups of the error list into one vector, in list order, so a test can search all
// reported texts without knowing which group an entry landed in.
std::vector<std::string> ReportedTexts(TKS_Sts& status) {
    std::vector<std::string> texts;
    for (const auto& group : status.ErrorAdapter->List().Groups()) {
        for (const TErrorEntry& entry : group->entries) {
            texts.push_back(entry.text);
        }
    }
    return texts;
}

// A substring match: callers pass only the telling part of a message, such as a file name, and the
// rest of the wording is free to change.
bool Mentions(const std::vector<std::string>& texts, std::string_view part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// A project in a test folder with a compiler that names its modules .h, .c and .asm.
class CompDriver : public ::testing::Test {
protected:
    // The folder settings end in a slash because file names are appended to them directly, as in
    // EventsDirAbs + "TI1.h". The "keep" file brings Temp into being and is the one entry a test
    // may expect there afterwards.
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

    // Runs the bean over driver lines held by the test and returns the written entries. The null
    // in the fourth place means that no caller takes extra objects. Both expectations check that
    // the run leaves no destination in param and no defines in the macro processor, where they
    // could reach into the next run.
    TWrittenFiles Generate(const std::vector<std::string>& driver) {
        TMacroProcParam param;
        param.sourceLines = &driver;
        TWrittenFiles written;
        comp.generateDriver(param, written, projectFiles, nullptr, nullptr, nullptr);
        EXPECT_EQ(param.destination, nullptr);
        EXPECT_EQ(sts->MacroProcessor->PrgDefines(), nullptr);
        return written;
    }

    // The order of these members matters, since they are destroyed in reverse. The bean takes the
    // raw pointer of the status record, so the record must be built before it and outlive it. The
    // folder comes first so that it is still there when the record goes and removes its temporary
    // files.
    test::TTestFolder folder;
    std::unique_ptr<TKS_Sts> sts = NewStatusRecord();
    TCompilerDesc compiler;
    TTestComp comp{sts.get()};
    TWrittenFiles projectFiles;
};

// Returns what follows the first "=". In an entry without one, find gives npos, adding 1 wraps it
// to 0, and the whole string comes back.
std::string Destination(const std::pair<std::string, int>& entry) {
    return entry.first.substr(entry.first.find('=') + 1);
}

TEST_F(CompDriver, ModulesGoToTemporaryFiles) {
    // Three outputs are asked for: the header lines, the code lines and the %FILE# text. They come
    // back in that order, which the indices below rely on.
    const TWrittenFiles written = Generate({"%INTERFACE", "void TI1_Init(void);", "%IMPLEMENTATION",
                                            "void TI1_Init(void) {}", "%FILE# Out\\a.txt", "text"});
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(Destination(written[0]), sts->EventsDirAbs + "TI1.h");
    EXPECT_EQ(Destination(written[1]), sts->EventsDirAbs + "TI1.c");
    EXPECT_EQ(written[0].second, 1);
    const std::string temp = written[0].first.substr(0, written[0].first.find('='));
    // Beside its destination, so that the commit moves it in place on one disk.
    EXPECT_EQ(temp.rfind(sts->EventsDirAbs + ".ds-", 0), 0u) << temp;
    // The text is already in the temporary at this point, while the entry only records where it is
    // to go.
    EXPECT_NE(ReadFileBytes(temp).find("void TI1_Init(void);"), std::string::npos);
    // The extra file: its own write mode and a place among the project's files.
    EXPECT_EQ(written[2].second, 3);
    EXPECT_NE(Destination(written[2]).find("a.txt"), std::string::npos);
    // Only the extra file is added to the project's files; the header and the code module appear
    // in the written list alone.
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
    // Rows one and three differ only in the mode: the same two modules are listed, but the write
    // mode goes from 1 to 2. Row two keeps the mode and sets an operating system id, which drops
    // TI1.c from the list.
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
        // The driver has no %IMPLEMENTATION part, so TI1.c is the empty output that each row
        // decides about, while TI1.h always has a line.
        const TWrittenFiles written = Generate({"%INTERFACE", "int x;"});
        ASSERT_EQ(written.size(), c.destinations.size());
        for (std::size_t i = 0; i < written.size(); ++i) {
            EXPECT_EQ(Destination(written[i]), sts->EventsDirAbs + c.destinations[i]);
            EXPECT_EQ(written[i].second, c.writeMode);
        }
    }
}

TEST_F(CompDriver, DeviceNamesThatLeaveTheCodeFolderWriteNothing) {
    for (const test::TPlainNameRow& row : test::NotPlainFileNames()) {
        SCOPED_TRACE(row.name);
        comp.SetName(row.text);
        // Both parts are given so that both messages can be checked: a header that is refused does
        // not stop the run from trying the implementation and reporting it too.
        const TWrittenFiles written =
            Generate({"%INTERFACE", "int x;", "%IMPLEMENTATION", "int y;"});
        EXPECT_TRUE(written.empty());
        const auto texts = ReportedTexts(*sts);
        EXPECT_TRUE(Mentions(texts, "Error in writing header file of the driver"));
        EXPECT_TRUE(Mentions(texts, "Error in writing implementation of the driver"));
    }
    EXPECT_EQ(ListDirectory(folder.File("Temp")).size(), 1u); // only "keep"
}

// On a full disk the question and the entry name the module, not the hidden temporary file the
// module was to be written into; nothing but that temporary is left beside the module.
TEST_F(CompDriver, AFullDiskNamesTheModule) {
    // The question about the failed write is answered with No, and the run then gives the module
    // up: its written list comes back empty.
    test::TRecordingResponder answers(ModalNo);
    {
        // Writes and flushes fail with ENOSPC only inside this block. The scope ends before the
        // folder is listed below, so those checks run on a working disk.
        const test::TDiskFaultScope full(test::FailingDisk(
            DiskCallBit(TDiskCall::Write) | DiskCallBit(TDiskCall::Flush), ENOSPC));
        EXPECT_TRUE(Generate({"%IMPLEMENTATION", "int y;"}).empty());
    }
    const std::string module = sts->EventsDirAbs + "TI1.c";
    EXPECT_TRUE(Mentions(ReportedTexts(*sts),
                         "Error in writing implementation of the driver: \"" + module + "\""));
    ASSERT_FALSE(answers.texts.empty());
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the phrase and the module's path.
    EXPECT_EQ(answers.texts[0].rfind("Error in writing into file \"" + module + "\" (", 0), 0u)
        << answers.texts[0];
    for (const std::string& text : answers.texts) {
        EXPECT_EQ(text.find(".ds-"), std::string::npos) << text;
    }
    // What stays beside the module is the hidden temporary the record removes when it goes.
    for (const TDirEntry& entry : ListDirectory(folder.File("Code"))) {
        EXPECT_GE(sts->TempFiles.IndexOf(folder.File("Code/" + entry.name)), 0) << entry.name;
    }
}

// The CPU bean's initialisation goes among the lines the beans' runs collected for it.
TEST_F(CompDriver, CpuBeanPlacesTheCollectedLines) {
    TTextLines init = {"bean init"};
    TTextLines enable = {"bean enable"};
    TTextLines asmInit = {"bean asm"};
    TMacroProcParam param;
    // The sections hold pointers to the vectors above, so what a run adds shows up directly in
    // init and enable.
    param.sections = {
        {"InitSection", &init}, {"EnableSection", &enable}, {"InitAsmSection", &asmInit}};
    const std::vector<std::string> driver = {"%IMPLEMENTATION", "cpu code", "%INITIALIZATION",
                                             "cpu init",        "%ENABLE",  "cpu enable"};
    param.sourceLines = &driver;

    // A bean adds to the collections and writes none of it into its own module.
    TWrittenFiles written;
    comp.generateDriver(param, written, projectFiles, nullptr, nullptr, nullptr);
    EXPECT_EQ(init, (TTextLines{"bean init", "cpu init"}));
    EXPECT_EQ(enable, (TTextLines{"bean enable", "cpu enable"}));
    ASSERT_EQ(param.sections.size(), 3u);
    EXPECT_EQ(param.sections[0].second, &init);
    // The ordinary bean's run added "cpu init" and "cpu enable" to these two. They are put back so
    // that the CPU bean's run starts from the beans' lines alone and the final check on init has a
    // known value.
    init = {"bean init"};
    enable = {"bean enable"};

    TTestComp cpu(sts.get(), 1);
    cpu.SetName("Cpu");
    // Emptied so that the indices below refer to the CPU bean's run only.
    written.clear();
    param.sourceLines = &driver;
    cpu.generateDriver(param, written, projectFiles, nullptr, nullptr, nullptr);
    // The driver has no %INTERFACE part and no header is listed. The second entry is the assembler
    // file, which carries the lines collected in asmInit.
    ASSERT_EQ(written.size(), 2u) << "code and assembler";
    const std::string code = ReadFileBytes(written[0].first.substr(0, written[0].first.find('=')));
    std::vector<std::size_t> at;
    // The lines stand here in the order the module must have them. The CPU bean's own
    // initialisation comes last, after the enable lines, although %INITIALIZATION stands before
    // %ENABLE in the driver.
    for (const char* line : {"cpu code", "bean init", "cpu enable", "bean enable", "cpu init"}) {
        at.push_back(code.find(line));
        EXPECT_NE(at.back(), std::string::npos) << line;
    }
    // The offsets must rise from line to line. A missing line gives npos, the largest value, which
    // would still pass as sorted in the last place; that is why each offset is also checked in the
    // loop.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << code;
    const std::string assembler =
        ReadFileBytes(written[1].first.substr(0, written[1].first.find('=')));
    EXPECT_NE(assembler.find("bean asm"), std::string::npos);
    // The beans' collections are left as they were.
    EXPECT_EQ(init, TTextLines{"bean init"});
}

TEST_F(CompDriver, DriverTemplateNameFromTheType) {
    // A type starting with a digit keeps it: no "_" goes in front.
    comp.SetTypeName("8bit.Timer");
    // No source lines are set, so the run turns to a template file named after the type. There is
    // none in the test folder, and the reported error shows the name that was built: the dot of
    // "8bit.Timer" has become an underscore.
    TMacroProcParam param;
    TWrittenFiles written;
    comp.generateDriver(param, written, projectFiles, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Mentions(ReportedTexts(*sts), "Drivers\\8bit_Timer.src"));
}

// A driver run whose caller takes the extra objects may hand over user modules; without such a
// caller a user module has nowhere to go and its lines stay in the driver. Neither run leaves
// user modules allowed for the next template.
TEST_F(CompDriver, AUserModuleGoesToTheCallerThatTakesExtraObjects) {
    folder.Write("Code/keep", "");
    const std::vector<std::string> driver = {"%USER_MODULE User1.c", "int u;"};
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "not_taken");
        TMacroProcParam param;
        param.sourceLines = &driver;
        TWrittenFiles written;
        std::vector<TExtraFileEntry> extraObjects;
        // Whether this pointer is null is the only difference between the two passes, so it alone
        // decides if the user module may leave the driver.
        comp.generateDriver(param, written, projectFiles, taken ? &extraObjects : nullptr, nullptr,
                            nullptr);
        EXPECT_FALSE(sts->MacroProcessor->UserModulesAllowed());
        if (!taken) {
            continue;
        }
        ASSERT_EQ(extraObjects.size(), 1u);
        ASSERT_NE(extraObjects[0].file, nullptr);
        EXPECT_EQ(extraObjects[0].file->kind, 6);
        const std::string text = ReadFileBytes(extraObjects[0].file->tempFileName);
        EXPECT_NE(text.find("int u;"), std::string::npos) << text;
    }
}

// Installs itself as the message responder for its lifetime and puts the previous one back at the
// end, so nested responders must end in reverse order. Copying is off because the installed
// pointer refers to this one object and a copy would restore the previous responder a second time.
// It answers OK to every request, unlike the test:: responder of the same name, which is given its
// answer.
class TRecordingResponder final : public IMessageResponder {
public:
    TRecordingResponder() : m_previous(SetMessageResponder(this)) {}
    ~TRecordingResponder() override { SetMessageResponder(m_previous); }
    TRecordingResponder(const TRecordingResponder&) = delete;
    TRecordingResponder& operator=(const TRecordingResponder&) = delete;
    TMessageAnswer Respond(const TMessageRequest& request) override {
        texts.push_back(request.text);
        return {ModalOk, false};
    }
    std::vector<std::string> texts;

private:
    IMessageResponder* m_previous;
};

TEST_F(CompDriver, OpenGeneratedModules) {
    test::TRecordingSourceEditor editor;
    TRecordingResponder responder;
    // Nothing has been generated or loaded yet, so the bean refuses and the editor is never
    // called.
    EXPECT_FALSE(comp.OpenGeneratedModule(false, false, ModuleKindCode, true, false));
    EXPECT_TRUE(editor.calls.empty());

    folder.Write("Drivers/TI1.c", "int y;");
    folder.Write("Temp/TI1.h", "int x;");
    sts->GenerationInfo.LastGenDriversDir = folder.File("Drivers") + "/";
    // Loading these lines makes the bean count as generated under the name TI1 without a real run.
    const TLines info = {"Generated=Yes", "GenCompName=TI1", "[_end_]"};
    int cursor = 0;
    (void)comp.LoadGenerationInfo(info, cursor);
    struct TCase {
        const char* name;
        bool fromTemp;
        bool asCode;
        int kind;
        std::string opened; // empty: nothing opens
        std::string message;
    };
    // On disk there are only Drivers/TI1.c and Temp/TI1.h. Row two asks Temp for the header, which
    // is there, but opens it under the name TI1.c because asCode is set. Row four asks Temp for
    // the code module, which is not there, and gets the message about a failed generation.
    const std::vector<TCase> cases = {
        {"code_module", false, false, ModuleKindCode, "Open TI1.c -1 focus", ""},
        {"header_in_temp_opened_as_code", true, true, ModuleKindHeader, "Open TI1.c -1 focus", ""},
        {"missing_header", false, false, ModuleKindHeader, "",
         "File not found: " + sts->TempDirAbs + "TI1.h"},
        {"missing_code_in_temp", true, false, ModuleKindCode, "",
         "Bean \"TI1:Timer\" was not correctly generated because of error, module not found"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        editor.calls.clear();
        responder.texts.clear();
        const bool opened = comp.OpenGeneratedModule(c.fromTemp, c.asCode, c.kind, true, false);
        EXPECT_EQ(opened, !c.opened.empty());
        EXPECT_EQ(editor.calls, c.opened.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{c.opened});
        // An open that succeeds shows no message, and one that fails shows exactly one.
        ASSERT_EQ(responder.texts.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_NE(responder.texts[0].find(c.message), std::string::npos) << responder.texts[0];
        }
    }
    // The drivers folder of the last generation is named when the code module is gone there.
    (void)RemoveFile(folder.File("Drivers/TI1.c"));
    responder.texts.clear();
    EXPECT_FALSE(comp.OpenGeneratedModule(false, false, ModuleKindCode, true, false));
    ASSERT_EQ(responder.texts.size(), 1u);
    EXPECT_NE(responder.texts[0].find(
                  "Bean module not found: " + sts->GenerationInfo.LastGenDriversDir + "TI1.c"),
              std::string::npos);
}

TEST_F(CompDriver, OpenEventModule) {
    test::TRecordingSourceEditor editor;
    TRecordingResponder responder;
    comp.events = {{"OnEnd", "TI1_OnEnd", TSelection::No}};
    comp.eventModule = "Events";
    EXPECT_FALSE(comp.OpenEventModule()) << "no selected event";
    comp.events[0].selected = TSelection::Yes;
    EXPECT_FALSE(comp.OpenEventModule());
    // Two calls have failed by now but only one message was shown: without a selected event the
    // bean refuses silently, and only the missing file is reported.
    ASSERT_EQ(responder.texts.size(), 1u);
    EXPECT_NE(
        responder.texts[0].find("Event module not found: \"" + sts->EventsDirAbs + "Events.c\""),
        std::string::npos);
    EXPECT_TRUE(editor.calls.empty());

    folder.Write("Code/Events.c", "void TI1_OnEnd(void) {}");
    EXPECT_TRUE(comp.OpenEventModule());
    EXPECT_EQ(editor.calls, std::vector<std::string>{"Open " + sts->EventsDirAbs + "Events.c -1"});
    comp.SetEnabled(false);
    EXPECT_FALSE(comp.OpenEventModule());
    // The count is still one, so a disabled bean refuses without a message even though its event
    // module exists.
    EXPECT_EQ(responder.texts.size(), 1u);
}

TEST_F(CompDriver, GenerationInfoRoundTrip) {
    comp.methods = {{"Enable", TSelection::Yes}, {"Disable", TSelection::No}};
    comp.events = {{"OnEnd", "TI1_OnEnd", TSelection::Yes, "high"}};
    comp.SetGenerated(true);
    comp.SetSmartChange(ModuleKindCode, true);
    comp.eventModule = "Events";
    TLines lines;
    comp.SaveGenerationInfo(lines);
    lines.emplace_back("[_end_]");

    // The second bean starts with another name, event module and handler, so each value that
    // matches below must have come from the lines. The methods are copied because their generated
    // state is asked for by index.
    TTestComp read(sts.get());
    read.SetName("Other");
    read.SetEventModuleName("Renamed");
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
    // There is one event, so index 1 is past the end; it throws instead of giving an empty name.
    EXPECT_THROW((void)read.GetGeneratedEventHandlerName(1), std::runtime_error);
    // The event module of the last generation is kept through a rename of the module: a bean
    // not generated since writes it back as it was read.
    read.SetGenerated(false);
    TLines again;
    // The module was named "Renamed" on this bean before loading, so finding "Events" shows that
    // the loaded name is written and not the current one.
    read.SaveGenerationInfo(again);
    EXPECT_NE(std::find(again.begin(), again.end(), "GenEventModule=Events"), again.end());
}

// A driver line that opens a method without a name records a position with an empty name;
// the positions stored after it are read back all the same.
TEST_F(CompDriver, PositionsAfterOneWithoutANameAreReadBack) {
    TMethodPos pos;
    pos.lineBeg = 3;
    pos.lineEnd = 9;
    comp.GenMethodPositions() = {{"", pos}, {"Enable", pos}, {"Disable", pos}};
    TLines lines;
    comp.SaveGenerationInfo(lines);
    lines.emplace_back("[_end_]");
    TTestComp read(sts.get());
    int cursor = 0;
    (void)read.LoadGenerationInfo(lines, cursor);
    std::vector<std::string> names;
    for (const auto& [name, readPos] : read.GenMethodPositions()) {
        names.push_back(name);
        EXPECT_EQ(readPos.lineBeg, 3);
        EXPECT_EQ(readPos.lineEnd, 9);
    }
    // Three positions went in and two come back, in their old order: the nameless one is dropped
    // and does not end the reading.
    EXPECT_EQ(names, (std::vector<std::string>{"Enable", "Disable"}));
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
    // Only the code module exists, so -1 is the right stored date for the other two. Row two
    // stores 12, which differs from the file's real date. Row three leaves out AsemblAge alone: a
    // missing key is not taken as -1 but makes the modules count as out of date.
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
        // A fresh bean for each row, so that nothing loaded by one row is left for the next.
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
    // With no stored key the handler part before the \x01 separator stays empty and the part after
    // it takes its default text. The escape ends at the slash, which is not a hex digit; a letter
    // from a to f there would be read as part of it.
    EXPECT_EQ(read.GenEvents()[0], "OnEnd=\x01/same as interrupt");
}

} // namespace
} // namespace ds
