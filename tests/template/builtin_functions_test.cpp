/*
 * Runs one-line templates with built-in calls through a real macro processor and compares the
 * written text, the messages and the changes made to the owner with fixed values. The fixture
 * defines the symbols and the named list once per test, and the rows of a table then share that
 * state, so a loop clears the messages before it runs its row. Calls that ask the user go to a
 * scripted responder. The last test uses a bench of its own for each row, with or without a
 * component, because that decides how an item attribute is refused.
 */
#include "template_fixture.h"
#include "template_test_support.h"

#include "foundation/headless_responder.h"
#include "foundation/message_box.h"
#include "support/test_folder.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class BuiltinFunctions : public ::testing::Test {
protected:
    BuiltinFunctions() {
        r.owner.cpu = std::make_unique<test::TStandInCpu>();
        // A packed list opens with \x01, separates its items with \x03 and closes with \x02. The
        // literal is cut into pieces because a hex escape takes in every hex digit that follows:
        // "\x01a" would be the one character 0x1A and "\x03b" a semicolon.
        r.mp.DefineGlobal("Packed", "\x01"
                                    "a"
                                    "\x03"
                                    "b"
                                    "\x02");
        r.mp.DefineGlobal("Plain", "hello");
        // An opening and a closing mark with nothing between them make a list of no items, so
        // %list_size gives 0, as it also does for Plain, which is no list.
        r.mp.DefineGlobal("Empty", "\x01\x02");
        // Items keep the order they are added in: b is number 2 for %get_index1 and number 1 for
        // %get_index0.
        r.mp.AddToGlobalList("Names", "a");
        r.mp.AddToGlobalList("Names", "b");
    }
    test::TTemplateRunner r;
};

TEST_F(BuiltinFunctions, GiveTheirResults) {
    struct Row {
        const char* name;
        const char* line;
        const char* output;
    };
    // The CPU rows show how a bit is passed on: 3 comes back as b3, the word all as b255, and a
    // bit given by its name as b254 followed by that name. The index rows show that B finds b, so
    // case is ignored. A missing list has size 0 without a message, whereas %get_index reports
    // one.
    const Row rows[] = {
        {"list_size_packed", "%list_size(Packed)", "2"},
        {"list_size_named_list", "%list_size(Names )", "2"},
        {"list_size_plain", "%list_size(Plain)", "0"},
        {"list_size_empty_list", "%list_size(Empty)", "0"},
        {"list_size_missing", "%list_size(Nothing)", "0"},
        {"str_length_quoted", "%str_length( \"a b c\" )", "5"},
        {"str_length_symbol", "%str_length(Plain)", "5"},
        {"uppercase", "%uppercase('MiXed 1')", "MIXED 1"},
        {"lowercase_symbol", "%lowercase( Plain )", "hello"},
        {"html_link", "%html_link(C:\\a\\b.htm)", "C|/a/b.htm"},
        {"get", "%get(Item1 , Attr )", "Item1.Attr"},
        {"sinus_zero", "%sinus(0)", "0"},
        {"get_index1_list", "%get_index1(b,Names)", "2"},
        {"get_index0_list", "%get_index0(B,Names)", "1"},
        {"get_index_absent", "%get_index(c,Names)", "-1"},
        {"get_index1_symbol", "%get_index1(b,Packed)", "2"},
        {"cpudb_bit_name", "%CPUDB_get_register_bit_name( TCR , 3 )", "q0b3"},
        {"cpudb_bit_access_all", "%CPUDB_get_register_bit_access(TCR,all)", "q5b255"},
        {"cpudb_offset_by_name", "%CPUDB_get_register_bit_offset(TCR,EN)", "q4b254EN"},
        {"cpudb_unknown_register", "x%CPUDB_get_register_bits_size(XYZ,1)x", "xx"},
        {"cpudb_width", "%CPUDB_get_register_width(TCR)", "q8b254"},
        {"cpudb_owner_type", "%CPUDB_get_allocated_bean_type(Timer0)", "TimerInt"},
        {"cpudb_owner_name", "%CPUDB_get_allocated_bean_name(TMR0)", "TI1"},
        {"cpudb_free", "[%CPUDB_get_allocated_bean_name(SCI)]", "[]"},
        {"cpudb_pins", "%CPUDB_get_total_number_of_pins()", "64"},
        {"cpudb_package",
         "%CPUDB_get_number_of_pins_horiz() %CPUDB_is_pin_clock_numbering() "
         "%CPUDB_get_first_pin_side() %CPUDB_get_first_pin_pos()",
         "16 yes L CENTER"},
        {"cpudb_pin_name", "%CPUDB_get_pin_name_by_number(7)", "PTA7"},
        {"no_component_count", "%DeviceTypeCount()", "0"},
        {"names_outside_files", "[%DriverExtension][%1][%SUBROUTINE_INDENT]", "[][][0]"},
        {"sinus_right_angle", "%sinus(1.5707963267948966)", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The runner outlives the row, so a message left by an earlier row would fail this one.
        r.owner.messages.clear();
        EXPECT_EQ(r.Run({row.line}), std::vector<std::string>{row.output});
        EXPECT_EQ(r.owner.messages, std::vector<std::string>{});
    }
}

TEST_F(BuiltinFunctions, ReportTheirErrors) {
    struct Row {
        const char* name;
        const char* line;
        const char* message;
    };
    // Only the bare text is given here; the check adds the severity, the line and the file around
    // it.
    const Row rows[] = {
        {"list_size_open", "%list_size(Packed", "error in %list_size parameter, \")\" not found"},
        {"str_length_open", "%str_length(\"ab\"",
         "error in %str_length parameter, \")\" not found"},
        {"get_no_comma", "%get(Item) , x", "error in %get parameter, \",\" not found"},
        {"sinus_bad", "%sinus(abc)", "Bad sinus parameter"},
        {"get_index_no_list", "%get_index(a,Nope)", "list not found: \"Nope\""},
        {"cpudb_bit_65", "%CPUDB_get_register_bit_access(TCR,65)",
         "error in %CPUDB parameter, bit number out of range"},
        {"cpudb_no_comma", "%CPUDB_get_register_bit_name(TCR)",
         "error in %CPUDB parameter, \",\" not found"},
        {"unknown_peripheral", "%CPUDB_get_allocated_bean_type(XYZ)", "Unknown peripheral name"},
        {"bad_pin", "%CPUDB_get_pin_name_by_number(70000)", "Incorrect pin number"},
        {"for_index_outside_loop", "%for_index", "Unknown macro: \"for_index\""},
        {"create_unknown", "%createProjectItem(Folder,x)",
         "Item type not supported in %createProjectItem: Folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        r.owner.messages.clear();
        (void)r.Run({row.line});
        // The whole list is compared, so an error that is reported twice fails as well.
        EXPECT_EQ(r.owner.messages,
                  std::vector<std::string>{"5:at line 1: " + std::string(row.message) +
                                           " (file: Test.drv)"});
    }
}

TEST_F(BuiltinFunctions, ChangeTheProjectAndAskTheUser) {
    THeadlessResponder responder([](std::string_view) {});
    // The scope has to last until the run is over. It is declared after the responder and so ends
    // before it.
    const TMessageResponderScope scope(responder);
    // The scripted 7 answers the WARN message and comes out as No. Nothing is scripted for the
    // INFO message, which comes out as OK.
    responder.Script(7);
    const auto out =
        r.Run({"[%createProjectItem(Configuration, Debug,Fast)]", "%createProjectItem(Bean,ADC)",
               "%msg(WARN, Value, too high\\nx)", "%msg(INFO,a\\)"});
    EXPECT_EQ(out, (std::vector<std::string>{"[]", "", "No", "OK"}));
    // Just the first comma separates the arguments: "Configuration, Debug,Fast" gives the name
    // "Debug,Fast", with the blank before it dropped.
    EXPECT_EQ(r.owner.created, (std::vector<std::string>{"cfg: Debug,Fast", "bean:ADC"}));
    ASSERT_EQ(responder.Requests().size(), 2u);
    // The blank after the comma is dropped too, and the two characters \n in the template become
    // CR LF.
    EXPECT_EQ(responder.Requests()[0].text, "Value,too high\r\nx");
    EXPECT_EQ(responder.Requests()[0].kind, TMsgKind::Warning);
    // A final backslash escapes nothing and is dropped.
    EXPECT_EQ(responder.Requests()[1].text, "a");
}

// Of the two devices asked for, Timer0 has an owner and SCI has none, so one entry in the form
// owner:device is expected.
TEST_F(BuiltinFunctions, AnOwnerLookIsRecordedWithItsDevice) {
    r.owner.generationMode = 1;
    const auto out =
        r.Run({"%CPUDB_get_allocated_bean_type(Timer0)", "[%CPUDB_get_allocated_bean_name(SCI)]"});
    EXPECT_EQ(out, (std::vector<std::string>{"TimerInt", "[]"}));
    // The device as the CPU resolved it; a free device records nothing.
    EXPECT_EQ(r.owner.dependencies, std::vector<std::string>{"TI1:TMR0"});
}

TEST_F(BuiltinFunctions, ShortPathNeedsNoCurrentDirectory) {
    test::TTestFolder project;
    project.Write("Code/a.c", "x");
    // The relative name is completed with this folder. The file is written there and nowhere else,
    // so a lookup from the working directory would not give the expected path.
    r.owner.projectDir = project.Path();
    const auto out = r.Run({"%short_path(Code\\a.c)"});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], project.File("Code/a.c"));
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// Without a project the host reaches no bean item: %get and %set say why instead of failing in
// silence, and a refused %get gives an empty value in place of the call.
TEST(ItemAttributesWithoutAProject, AreRefusedWithAMessage) {
    struct Row {
        const char* name;
        // Decides which refusal applies: without a component %get and %set are turned down as
        // such, with one the item itself is looked up and not found.
        bool component;
        const char* line;
        const char* output;
        const char* messages;
    };
    // In "@Inh@X" the part between the two signs names the inherited bean. Without the second sign
    // the whole "@Inh" is taken as an item name.
    const Row rows[] = {
        {"get_outside_beans", false, "[%get(Item, Value)]", "[]\n",
         "Command %get cannot be used in this type of files. It is only for beans.\n"},
        {"set_outside_beans", false, "%set Item Value 1", "",
         "Command %set cannot be used in this type of files. It is only for beans.\n"},
        {"cpu_bean_missing", false, "[%get(@_CPU_@Clock, Value)]", "[]\n",
         "Unassigned bean (property \"_CPU_\")\n"},
        {"item_of_the_bean", true, "[%get(Item, Value)]", "[]\n", "Property not found: \"Item\"\n"},
        {"inherited_bean_missing", true, "[%get(@Inh@X, Value)]", "[]\n",
         "inherited item not found: \"Inh\"\nUnassigned bean (property \"Inh\")\n"},
        {"unclosed_prefix", true, "[%get(@Inh, Value)]", "[]\n", "Property not found: \"@Inh\"\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TTemplateBench b;
        test::TFakeComponent component;
        b.param.component = row.component ? &component : nullptr;
        EXPECT_EQ(b.Run(row.line), row.output);
        std::string texts = b.owner.BareTexts();
        for (std::string r : component.reports) { // "gen5: at line 1: TEXT (file: Test.drv)"
            r.erase(0, r.find(": at line ") + 2);
            r.erase(0, r.find(": ") + 2);
            texts += r.substr(0, r.rfind(" (file: ")) + "\n";
        }
        EXPECT_EQ(texts, row.messages);
    }
}

} // namespace
} // namespace ds
