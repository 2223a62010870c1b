// The CPU bean's section "Cpu_State" in the project file in both forms, the model-state lines it
// keeps before the model is loaded, and the choice of target compiler and debugger.
#include "cpu/cpu_bean.h"

#include "cpu/compiler_descs.h"
#include "cpu/cpu_universal.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/i_debugger_descs.h"
#include "environment/generation_info.h"
#include "foundation/strings_storage.h"
#include "foundation/xml_storage.h"
#include "items/insp_list.h"
#include "items/strg_items.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/cpu_items.h"
#include "template/compiler_desc.h"

#include "items/items_test_support.h"
#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ds {
namespace {

// Records the change scripts instead of running them.
class TScriptRecordingCpu final : public tCPUUniversal_GDN {
public:
    // The kind index and owner go straight to the real bean, so this class differs from it only in
    // how change scripts are handled.
    TScriptRecordingCpu(int kindIndex, TKS_Sts* owner) : tCPUUniversal_GDN(kindIndex, owner) {}
    ~TScriptRecordingCpu() override = default;
    // Keeps just the file name and the symbol name, the two values the tests compare. The 0 goes
    // back for any script, so the bean carries on without a script having run.
    std::uint8_t RunChangeScript(TInspItem*, std::string_view, std::string_view fileName,
                                 std::optional<std::string_view>,
                                 std::string_view symbolName) override {
        scripts.emplace_back(fileName, symbolName);
        return 0;
    }
    // Holds the script calls in the order they were made. Tests rely on that order, because one
    // compiler change asks for the same file twice with different symbols.
    std::vector<std::pair<std::string, std::string>> scripts;
};

// A property list with one text item, C_Options. It serves both as the list the fake compiler
// source loads and as the [Properties] section of a compiler file written by the last test, so it
// has to start with its own PropertyCount.
constexpr std::string_view CompilerItems = "PropertyCount=1\n[Property]\nType=TStrgItem\n"
                                           "Name=Options\nSymbol=C_Options\nDefaultValue=-O2\n"
                                           "[EndOfProperty]\n";

// Stands in for the compiler descriptions with two entries. A project names a compiler by its
// Description, while its Name is the file name that property loading and script paths use. The two
// differ here, so a mix-up of them fails a test.
class TTestCompilers final : public ICompilerDescs {
public:
    TTestCompilers() {
        korvan.Description = "Korvan AVR C";
        korvan.Name = "KorvanAVR";
        bare.Description = "Bare C";
        bare.Name = "Bare";
    }
    // Hands out pointers to the members below, so this object has to outlive the use of the
    // answer. A name that is neither description gives null, which is the unknown-compiler case.
    [[nodiscard]] const TCompilerDesc* Description(std::string_view name) const override {
        if (name == korvan.Description) {
            return &korvan;
        }
        return name == bare.Description ? &bare : nullptr;
    }
    // "Bare" is the Name of the second compiler, not its Description "Bare C". Null stands for a
    // compiler that has no properties; any other file name gets a fresh list owned by the caller.
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadCompilerProperties(TCpu& cpu, std::string_view fileName) const override {
        if (fileName == "Bare") {
            return nullptr;
        }
        return test::LoadList(*cpu.Owner(), CompilerItems);
    }
    TCompilerDesc korvan;
    TCompilerDesc bare;
};

// Stands in for the debugger descriptions. The description table and the list of allowed debuggers
// are independent of each other, so a test can allow a name that has no description.
class TTestDebuggers final : public IDebuggerDescs {
public:
    TTestDebuggers() {
        // The file name differs from the debugger name, so a script path shows which of them it
        // was built from. Both optional lists are absent, which means no restriction by family or
        // variant.
        descs["Probe"] = {"Probe", "ProbeDbg", std::nullopt, std::nullopt};
        descs["AvrOnly"] = {"AvrOnly", "AvrOnly", std::vector<std::string>{"AVR"}, std::nullopt};
        // Restricted by variant to a chip other than the sample's ATmega328P, so choosing it has
        // to be refused.
        descs["OtherChip"] = {"OtherChip", "OtherChip", std::nullopt,
                              std::vector<std::string>{"ATmega8"}};
        descs["none"] = {"none", "none", std::nullopt, std::nullopt};
    }
    // The pointer leads into a map node and stays valid when further descriptions are added to the
    // map.
    [[nodiscard]] const TDebuggerDesc* FindDebuggerDesc(std::string_view name) const override {
        const auto it = descs.find(std::string(name));
        return it == descs.end() ? nullptr : &it->second;
    }
    // Ignores its arguments and returns whatever the test put into the allowed list, so the
    // fallback can be steered without changing the CPU.
    [[nodiscard]] std::vector<std::string> GetDebuggersForTarget(std::string_view,
                                                                 std::string_view) const override {
        return allowed;
    }
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadDebuggerProperties(TCpu& cpu, std::string_view) const override {
        return test::LoadList(*cpu.Owner(), "PropertyCount=1\n[Property]\nType=TStrgItem\n"
                                            "Name=Port\nSymbol=D_Port\nDefaultValue=USB\n"
                                            "[EndOfProperty]\n");
    }
    std::map<std::string, TDebuggerDesc> descs;
    // By default one real debugger stands beside "none", which is the case where an unknown name
    // falls back on the single allowed one.
    std::vector<std::string> allowed = {"none", "Probe"};
};

// Sets up what a Davez bean needs: item classes, the sample data and the two fake description
// sources. The tests make their beans as locals, so these are gone before the fixture's members
// are.
class CpuBeanStateTest : public ::testing::Test {
protected:
    CpuBeanStateTest() {
        RegisterBeanItemClasses();
        RegisterCpuItemClasses();
        // The fakes are installed through global setters that take their addresses. The members
        // are already constructed when this body runs.
        SetCompilerDescs(&compilers);
        SetDebuggerDescs(&debuggers);
    }
    ~CpuBeanStateTest() override {
        // Runs before the members are destroyed, so the global pointers never refer to a dead fake
        // and the next test starts without one.
        SetCompilerDescs(nullptr);
        SetDebuggerDescs(nullptr);
    }
    // Gives a new bean at each call with its model not yet loaded. A test that needs the loaded
    // state calls InitModel itself.
    [[nodiscard]] std::unique_ptr<TScriptRecordingCpu> Make() const {
        return TCPUUniversal::Create<TScriptRecordingCpu>(FindCpuModelIndex("Davez"),
                                                          &env.Status());
    }
    // The bean's own keys as a fresh bean writes them.
    [[nodiscard]] TLines BeanKeys() const {
        // The call qualified with TBean skips the CPU bean's override, so the lines stop before
        // the section "Cpu_State". Tests append a section of their own to them.
        TLines lines;
        const auto cpu = Make();
        (void)cpu->TBean::SaveToText(lines);
        return lines;
    }

    test::TItemsEnv env;
    test::TRecordingResponder responder;
    const test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    TTestCompilers compilers;
    TTestDebuggers debuggers;
};

// An older project's state block: a group count where newer ones have the start mark.
constexpr std::string_view LegacyState = "ATmega328P\n"
                                         " 1.60000000000000E+0001\n"
                                         " 3.27680000000000E+0001\n"
                                         "0\n";

// Builds the section in the order in which the bean saves it, because a test compares the whole
// output with it. The model's lines come last, directly after the final key; with an empty
// argument the caller appends a block itself.
std::string CpuState(std::string_view modelState) {
    return "\n[Cpu_State]\nOrientation=R\nUsedResources=2\nLine=PB0\nLine=PB1\n"
           "NewInitedRegs=1\nLine=DDRB\nRegBase=32\nSleepSpeedMode=\n"
           "DestCompiler=Korvan AVR C\n[CompilerProperties]\n"
           "[EndOfCompilerProperties]\nDestLanguage=ANSIC\nIVTtype=1\n"
           "HighNumberFormat=HEX\nAsmAddrFormat=DEC\nAsmDataFormat=BIN\nAsmBitsFormat=HEX\n"
           "DestDebugger=Probe\n[DebuggerProperties]\n[EndOfDebuggerProperties]\n"
           "xxxxxxxxxxxxxxxx=\n" +
           std::string(modelState);
}

// Input and output have to agree line for line, apart from the item states that the two property
// lists add on saving. No InitModel call is made, so the model's four lines pass through
// uninterpreted.
TEST_F(CpuBeanStateTest, AnUnloadedModelWritesItsStateLinesBackUnchanged) {
    const TLines keys = BeanKeys();
    TLines input = keys;
    for (const std::string& line : test::Lines(CpuState(LegacyState))) {
        input.push_back(line);
    }
    const auto cpu = Make();
    int cursor = 0;
    ASSERT_TRUE(cpu->LoadFromText(input, cursor));
    EXPECT_FALSE(cpu->ModelReady());
    EXPECT_EQ(cpu->Orientation(), 1);
    EXPECT_EQ(cpu->UsedResources(), (std::vector<std::string>{"PB0", "PB1"}));
    EXPECT_EQ(cpu->RegBase(), 32);
    EXPECT_EQ(cpu->IvtType(), 1);
    // The order is high-level, assembler address, data and bits. The texts HEX, DEC, BIN, HEX
    // therefore become 1, 0, 2, 1.
    EXPECT_EQ(cpu->NumberFormats(), (std::array<std::uint8_t, 4>{1, 0, 2, 1}));
    EXPECT_EQ(cpu->CompilerName(), "Korvan AVR C");
    EXPECT_EQ(cpu->DebuggerName(), "Probe");
    EXPECT_EQ(cpu->LanguageName(), "ANSIC");
    ASSERT_TRUE(cpu->KeptModelStateLines().has_value());
    // The four lines are the variant, the two clocks and the group count.
    EXPECT_EQ(cpu->KeptModelStateLines()->size(), 4U);

    TLines output;
    ASSERT_TRUE(cpu->SaveToText(output));
    // The property lists write their item states between the block headers.
    TLines expected = keys;
    // The input has nothing between the block headers, but saving writes the state of the items
    // there. The expected text takes those lines from the lists' own SaveState, inserted right
    // after each opening header.
    for (const std::string& line : test::Lines(CpuState(LegacyState))) {
        expected.push_back(line);
        if (line == "[CompilerProperties]" || line == "[DebuggerProperties]") {
            TLines states;
            (line == "[CompilerProperties]" ? cpu->CompilerProperties() : cpu->DebuggerProperties())
                ->SaveState(states);
            expected.insert(expected.end(), states.begin(), states.end());
        }
    }
    EXPECT_EQ(test::Joined(output), test::Joined(expected));
}

// With the model loaded first, the state lines are read into it at once instead of being kept. The
// save then comes from the model, so the old count "0" turns into a start and an end mark with
// nothing between.
TEST_F(CpuBeanStateTest, ALoadedModelReadsTheOlderFormAndWritesTheMarkedOne) {
    const auto cpu = Make();
    std::string reason;
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    TLines input = BeanKeys();
    for (const std::string& line : test::Lines(CpuState(LegacyState))) {
        input.push_back(line);
    }
    int cursor = 0;
    ASSERT_TRUE(cpu->LoadFromText(input, cursor));
    // The exponent form reads as 1.6 times 10 for the main clock and 3.2768 times 10 for the low
    // one.
    EXPECT_DOUBLE_EQ(cpu->GetXtal(), 16);
    EXPECT_DOUBLE_EQ(cpu->GetLowClock(), 32.768);
    TLines output;
    ASSERT_TRUE(cpu->SaveToText(output));
    // Six lines from the end cover the last bean key, the variant, both clocks and the two marks.
    const std::vector<std::string> tail(output.end() - 6, output.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"xxxxxxxxxxxxxxxx=", "ATmega328P",
                                              " 1.60000000000000E+0001", " 3.27680000000000E+0001",
                                              "..@start", "..@end"}));
}

// Before the model is loaded the block is kept whole up to its end, whatever its lines look
// like, and the project reader goes on after it; the model reads it once loaded.
TEST_F(CpuBeanStateTest, AnUnloadedModelKeepsTheWholeBlockOfEitherForm) {
    // The older form lists the pins by position, so the names have to come from a loaded model.
    // That bean lives in a scope of its own and plays no part in the checks below.
    TLines pinNames;
    {
        const auto loaded = Make();
        std::string reason;
        ASSERT_TRUE(loaded->InitModel(reason)) << reason;
        // Pin numbers start at 1, and the sample package has 32 pins.
        for (int n = 1; n <= 32; ++n) {
            pinNames.push_back(loaded->GetPinName(n));
        }
    }
    const TLines clocks = {"ATmega328P", " 1.60000000000000E+0001", " 3.27680000000000E+0001"};
    TLines marked = clocks;
    // Between the marks each renamed device takes three lines: its default name, its new name and
    // its hint. The hint in brackets looks like a section header, so a reader that stopped at the
    // first such line would cut the block short.
    for (const char* line :
         {"..@start", "PB0", "Led", "[see manual]", "PB1", "Key", "[see manual]", "..@end"}) {
        marked.emplace_back(line);
    }
    // The older form with the pins' group under its section header; PB1 renamed.
    TLines older = clocks;
    // One group follows, headed [PIN], with 32 entries. The header sits inside the block and must
    // not end it either.
    for (const char* line : {"1", "[PIN]", "32"}) {
        older.emplace_back(line);
    }
    // Each pin takes two lines, its name and its hint, and is identified by its place in the list.
    // Writing "Key" at the place of PB1 is what renames that pin.
    for (const std::string& pin : pinNames) {
        older.push_back(pin == "PB1" ? "Key" : pin);
        older.emplace_back(pin == "PB1" ? "[see manual]" : "");
    }
    for (const TLines* block : {&marked, &older}) {
        SCOPED_TRACE(block == &marked ? "marked" : "older");
        TLines input = BeanKeys();
        for (const std::string& line : test::Lines(CpuState(""))) {
            input.push_back(line);
        }
        input.insert(input.end(), block->begin(), block->end());
        // The index just past the block, where the blank line will stand. The cursor has to stop
        // exactly here, neither inside the block nor at the next bean's header.
        const int after = static_cast<int>(input.size());
        input.emplace_back("");
        input.emplace_back("[NextBean]");
        const auto cpu = Make();
        int cursor = 0;
        ASSERT_TRUE(cpu->LoadFromText(input, cursor));
        EXPECT_EQ(cursor, after);
        ASSERT_TRUE(cpu->KeptModelStateLines().has_value());
        EXPECT_EQ(*cpu->KeptModelStateLines(), *block);
        TLines output;
        ASSERT_TRUE(cpu->SaveToText(output));
        // The kept block ends the saved text, so its own length tells how many lines to compare.
        const TLines tail(output.end() - static_cast<std::ptrdiff_t>(block->size()), output.end());
        EXPECT_EQ(tail, *block);

        // Loading comes last because the checks above are about the unloaded state. InitModel
        // applies the kept lines, after which "Key" leads back to PB1 in both forms.
        std::string reason;
        ASSERT_TRUE(cpu->InitModel(reason)) << reason;
        EXPECT_EQ(cpu->GetDeviceDefaultName("Key"), "PB1");
        EXPECT_EQ(cpu->GetDeviceHint("Key"), "[see manual]");
    }
}

// The CPU bean's record of the last generation carries the generation lists of the whole CPU.
TEST_F(CpuBeanStateTest, TheGenerationRecordFillsTheStatusRecordsLists) {
    // The lists land in the status record that the bean was created with, so they are read from
    // the environment and not from the bean.
    const auto cpu = Make();
    ASSERT_NE(cpu, nullptr);
    // The header "[Next]" closes the record. Each list gives its count first and then as many Line
    // entries.
    const TLines lines = {"Generated=Yes",      "GenSharedModules=1", "Line=Cpu",
                          "GenExternModules=1", "Line=Startup",       "[Next]"};
    int cursor = 0;
    (void)cpu->LoadGenerationInfo(lines, cursor);
    const TGenerationContents& gen = *env.Status().GenerationContents;
    EXPECT_EQ(gen.GenSharedModules, std::vector<std::string>{"Cpu"});
    EXPECT_EQ(gen.GenExternModules, std::vector<std::string>{"Startup"});
    EXPECT_TRUE(cpu->Generated());
    // Without a compiler no date is comparable.
    EXPECT_FALSE(cpu->CheckGeneratedFileAges(lines, cursor));
}

// An unknown text or an out-of-range type does not fail the load. Each such value leaves or sets a
// default: orientation X keeps the one from creation, type 7 becomes 0 and format OCT becomes 0.
TEST_F(CpuBeanStateTest, OddValuesReadAsTheirDefaults) {
    const auto cpu = Make();
    // Taken before the load, because the default comes from the created bean and is not a constant
    // of this test.
    const std::uint8_t orientation = cpu->Orientation();
    TLines input = BeanKeys();
    for (const std::string& line : test::Lines("[Cpu_State]\nOrientation=X\nRegBase=0\nIVTtype=7\n"
                                               "ExternModules=USER1\nAsmDataFormat=OCT\n")) {
        input.push_back(line);
    }
    int cursor = 0;
    ASSERT_TRUE(cpu->LoadFromText(input, cursor));
    EXPECT_EQ(cpu->Orientation(), orientation);
    EXPECT_EQ(cpu->IvtType(), 0);
    EXPECT_EQ(cpu->NumberFormats(), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(cpu->CompilerName().empty());
    // No model and no lines kept: nothing to write, and the save says so.
    EXPECT_TRUE(cpu->KeptModelStateLines().has_value());
    TLines output;
    // The save returns false but has already written the bean's keys, so the output still ends
    // with the last of them.
    EXPECT_FALSE(cpu->SaveToText(output));
    EXPECT_EQ(output.back(), "xxxxxxxxxxxxxxxx=");
}

// A hand-edited project may list the used resources in any order and twice: the bean keeps them
// sorted without regard to case, each once, as the inspector's "Used" page adds them, and saves
// them so.
TEST_F(CpuBeanStateTest, UsedResourcesAreReadSortedEachOnce) {
    // The counts in the input, 4 and 2, are those of the lines given, duplicates included.
    const auto cpu = Make();
    TLines input = BeanKeys();
    for (const std::string& line :
         test::Lines("[Cpu_State]\nUsedResources=4\nLine=PB1\nLine=pb0\nLine=PB0\nLine=PB1\n"
                     "NewInitedRegs=2\nLine=PORTB\nLine=DDRB\n")) {
        input.push_back(line);
    }
    int cursor = 0;
    ASSERT_TRUE(cpu->LoadFromText(input, cursor));
    // Of pb0 and PB0, equal without case, the spelling met first stays; the second PB1 is dropped.
    // Four lines thus become two, with 0 sorted before 1.
    EXPECT_EQ(cpu->UsedResources(), (std::vector<std::string>{"pb0", "PB1"}));
    EXPECT_EQ(cpu->NewInitedRegs(), (std::vector<std::string>{"DDRB", "PORTB"}));
    // The result is ignored: with no model loaded and no state lines in the input, the save
    // reports false although the keys are written.
    TLines output;
    (void)cpu->SaveToText(output);
    const std::string saved = test::Joined(output);
    // The count is written from the cleaned list, so it has to be 2 and not the 4 that was read.
    EXPECT_NE(saved.find("UsedResources=2\nLine=pb0\nLine=PB1\n"), std::string::npos) << saved;
}

// The two values lie just outside 0 to 65535, one past each end. They throw instead of falling
// back on a default, unlike the odd values above.
TEST_F(CpuBeanStateTest, ARegisterBaseOutOfRangeEndsTheLoad) {
    for (const char* value : {"65536", "-1"}) {
        SCOPED_TRACE(value);
        const auto cpu = Make();
        TLines input = BeanKeys();
        input.emplace_back("[Cpu_State]");
        input.push_back(std::string("RegBase=") + value);
        int cursor = 0;
        try {
            (void)cpu->LoadFromText(input, cursor);
            // Reached only when the load returns normally, which would mean that the value was
            // accepted.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Range check error");
        }
    }
}

// The compiler's item states are closed by [_end_] and not by [EndOfCompilerProperties]. The load
// still succeeds and the compiler named before the block stays chosen.
TEST_F(CpuBeanStateTest, AMissingEndHeaderLeavesTheKeysAfterTheStates) {
    const auto cpu = Make();
    TLines input = BeanKeys();
    for (const std::string& line :
         test::Lines("[Cpu_State]\nDestCompiler=Korvan AVR C\n[CompilerProperties]\n"
                     "C_Options=-Os\n[_end_]\nDestLanguage=ANSIC\n")) {
        input.push_back(line);
    }
    int cursor = 0;
    ASSERT_TRUE(cpu->LoadFromText(input, cursor));
    EXPECT_EQ(cpu->CompilerName(), "Korvan AVR C");
}

// The lines are put in directly and travel through XML into a second bean. Saving that one again
// has to give the identical text, which shows that nothing is lost or added on the way.
TEST_F(CpuBeanStateTest, TheStructuredFormKeepsTheLinesOfAnUnloadedModel) {
    const auto cpu = Make();
    cpu->KeepModelStateLines(test::Lines(LegacyState));
    TXML_Storage out(1);
    ASSERT_TRUE(cpu->SaveToStorage(out));
    const std::string xml = out.Output();

    const auto again = Make();
    // In this test the storage made with 0 is filled with text and read from, while those made
    // with 1 are written to.
    TXML_Storage in(0);
    in.SetText(xml);
    ASSERT_TRUE(again->LoadFromStorage(in));
    ASSERT_TRUE(again->KeptModelStateLines().has_value());
    EXPECT_EQ(*again->KeptModelStateLines(), test::Lines(LegacyState));
    TXML_Storage out2(1);
    ASSERT_TRUE(again->SaveToStorage(out2));
    EXPECT_EQ(out2.Output(), xml);
}

// Follows one bean through a new compiler, the same one again, an unknown one and one without
// properties. The script count is checked along the way, so the order of the steps matters.
TEST_F(CpuBeanStateTest, ACompilerChangeRunsItsScriptTwice) {
    const auto cpu = Make();
    cpu->SetDestCompiler("Korvan AVR C");
    EXPECT_EQ(cpu->CompilerName(), "Korvan AVR C");
    ASSERT_NE(cpu->CompilerProperties(), nullptr);
    EXPECT_NE(cpu->FindCpuItem("C_Options"), nullptr);
    // The path uses the compiler's Name, not the description given to SetDestCompiler. The first
    // call runs the initialization symbol and the second has an empty symbol.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Config\\Compiler\\KorvanAVR.chg", "_CompilerInitialization"},
        {"Config\\Compiler\\KorvanAVR.chg", ""}};
    EXPECT_EQ(cpu->scripts, expected);
    TStringsStorage simple(0);
    cpu->SaveSimpleState(simple);
    const TLines& state = simple.GetLines();
    // The simple state uses the key Compiler, where the project section has DestCompiler.
    EXPECT_NE(std::find(state.begin(), state.end(), "Compiler=Korvan AVR C"), state.end());
    EXPECT_NE(std::find(state.begin(), state.end(), "[CompilerProperties]"), state.end());
    // The same name again, and an unknown one (with a beep), change nothing.
    cpu->SetDestCompiler("Korvan AVR C");
    cpu->SetDestCompiler("Nobody's C");
    EXPECT_EQ(cpu->CompilerName(), "Korvan AVR C");
    // Of the two calls, the repeated name stays silent, so the single beep belongs to the unknown
    // one.
    EXPECT_EQ(test::BeepCount(), 1);
    EXPECT_EQ(cpu->scripts.size(), 2U);
    // A compiler without properties runs no script.
    cpu->SetDestCompiler("Bare C");
    EXPECT_EQ(cpu->CompilerName(), "Bare C");
    // The earlier list is dropped along with its compiler, so the items of the old one cannot
    // linger.
    EXPECT_EQ(cpu->CompilerProperties(), nullptr);
    EXPECT_EQ(cpu->scripts.size(), 2U);
}

// One bean passes through all the rows, and each row starts from the debugger the previous one
// chose. The rows cannot be reordered without changing the expected names.
TEST_F(CpuBeanStateTest, ADebuggerMustAllowTheCpu) {
    const auto cpu = Make();
    std::string reason;
    ASSERT_TRUE(cpu->InitModel(reason)) << reason;
    const std::string family = cpu->GetFamily();
    // Taken from the loaded model, so the family restriction matches the sample whatever its
    // family is called.
    debuggers.descs["AvrOnly"].Families = std::vector<std::string>{family};
    struct Row {
        const char* name;
        const char* debugger;
        const char* chosen;
        const char* box;
        int beeps;
    };
    // The refused OtherChip shows a message box and leaves AvrOnly from the row before. "Gone" has
    // no description, but Probe is the one allowed debugger besides "none", so it is taken without
    // a message.
    const Row rows[] = {
        {"no_lists_suits_every_cpu", "Probe", "Probe", nullptr, 0},
        {"family_listed", "AvrOnly", "AvrOnly", nullptr, 0},
        {"variant_not_listed", "OtherChip", "AvrOnly",
         "The debugger \"OtherChip\" is not supported for the CPU \"ATmega328P\"", 0},
        {"none_is_always_taken", "none", "none", nullptr, 0},
        {"unknown_takes_the_only_allowed", "Gone", "Probe", nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The responder collects texts for the whole test, so clearing them makes the count belong
        // to this row.
        responder.texts.clear();
        cpu->SetDestDebugger(row.debugger);
        EXPECT_EQ(cpu->DebuggerName(), row.chosen);
        EXPECT_EQ(responder.texts.size(), row.box != nullptr ? 1U : 0U);
        if (row.box != nullptr && !responder.texts.empty()) {
            EXPECT_EQ(responder.texts.front(), row.box);
        }
    }
    EXPECT_EQ(cpu->DebuggerProperties() != nullptr, true);
    // The path is built from the file name ProbeDbg, not from the debugger's name Probe.
    EXPECT_EQ(cpu->scripts.back(),
              (std::pair<std::string, std::string>{"Config\\KS\\Debugger\\ProbeDbg.chg", ""}));
    // Two allowed: an unknown name keeps the debugger, with a beep.
    debuggers.allowed = {"none", "Probe", "AvrOnly"};
    cpu->SetDestDebugger("Gone");
    EXPECT_EQ(cpu->DebuggerName(), "Probe");
    EXPECT_EQ(test::BeepCount(), 1);
    // The only allowed debugger has no description: the fallback is tried once, not for ever.
    debuggers.allowed = {"none", "Ghost"};
    cpu->SetDestDebugger("Gone");
    EXPECT_EQ(cpu->DebuggerName(), "Probe");
    EXPECT_EQ(test::BeepCount(), 2);
    // Choosing "none" removes the property list as well.
    cpu->SetDestDebugger("none");
    EXPECT_EQ(cpu->DebuggerProperties(), nullptr);
}

// The program's descriptions: a project's older compiler text finds today's description, whose
// file gives the properties.
TEST_F(CpuBeanStateTest, TheLoadedDescriptionsGiveTheNameFileAndProperties) {
    // Uses the real description source in place of the fixture's fake, filled by hand with one
    // entry.
    TCompilerDescriptions descriptions;
    TCompilerDesc desc;
    desc.Name = "KKX8";
    desc.Description = "Korvan KX8 C Compiler";
    descriptions.Add(desc);
    TCompilerDescsOver over(descriptions);
    // The project text carries a version after the description. The match still succeeds, and the
    // answer holds the description as it stands today, without that version.
    const auto choice = over.FindCompilerDesc("Korvan KX8 C Compiler V-5.0.13");
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->Name, "Korvan KX8 C Compiler");
    EXPECT_EQ(choice->FileName, "KKX8");
    EXPECT_FALSE(over.FindCompilerDesc("Nobody's C").has_value());

    const auto cpu = Make();
    ASSERT_NE(cpu, nullptr);
    // The second data root is made after the bean, because it receives just the compiler file and
    // has no CPU data to create a bean from.
    test::TTestDataRoots files;
    files.WriteInstalled("Config/Compiler/KKX8.cmplr",
                         "[KKX8]\n[Options]\nLanguage=C\n[Properties]\n" +
                             std::string(CompilerItems));
    // The bare name KKX8 leads to Config/Compiler/KKX8.cmplr, whose first section has the same
    // name.
    const auto items = over.LoadCompilerProperties(*cpu, "KKX8");
    ASSERT_NE(items, nullptr);
    EXPECT_NE(items->FindBySymbol("C_Options"), nullptr);
    EXPECT_EQ(over.LoadCompilerProperties(*cpu, "Missing"), nullptr);
}

} // namespace
} // namespace ds
