/*
 * Checks how interface files become registered interfaces. A file is found by its name, its
 * sections are parsed into packed method and event entries plus a template list, and the result is
 * stored as an interface object together with a type spec of the same name. Loading again leaves
 * the object alone while the file's age is the same, and a file that cannot be accepted raises an
 * error and registers nothing. The registry is shared by the process, hence the clearing around
 * each test.
 */
#include "project/interface_registry.h"

#include "project/mthd_item.h"

#include "items/items_test_support.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

// Irregular on purpose: a method without a scope, one with an unknown mode, a group entry among
// the events and an empty template line. TemplateCount=4 includes that empty line, so three names
// come out of four entries.
constexpr std::string_view TimerInterface = R"([Basic]
Description=Periodic timer
FileVersion=2

[Methods]
[Declarations]
[Method]
Name=Enable
Hint=starts the timer
Mode=meiAlwReq_!Exist
Scope=PUBLISHED
[Method]
Name=SetPeriod
Mode=mei?SameAsOwner
[Method]
Name=Odd
Mode=meiNoSuchMode
Scope=public
[EndOfMethod]

[Events]
[GrupItem]
[EndOfGrupItem]
[Event]
Type=TEvntItem
Name=OnInterrupt
Mode=meiOptReq_?Exist
Scope=OVERRIDE
[Event]
Type=TGrupItem
Name=NotAnEvent
[EndOfEvent]

[Registration]
TemplateCount=4
Template=T1
Template=
Template=T2
Template=Missing

[_end_]
)";

class InterfaceRegistryTest : public ::testing::Test {
protected:
    InterfaceRegistryTest() { ClearInterfaces(); }
    ~InterfaceRegistryTest() override { ClearInterfaces(); }

    test::TItemsEnv env;
    test::TTestDataRoots roots;
};

TEST_F(InterfaceRegistryTest, ReadsAnInterfaceWithAFolderPart) {
    roots.WriteInstalled("Beans/TIMER/Basic.int", TimerInterface);
    // The two templates lie in different places, T1 beside the interface and T2 in the common
    // folder, and both must be found. Missing has no file yet.
    roots.WriteInstalled("Beans/TIMER/T1.dev", "[_TEMPLATE_]\n");
    roots.WriteInstalled("Templts/T2.dev", "[_TEMPLATE_]\n");
    LoadInterfaceFile("TIMER\\Basic");

    // Written in lower case to show that the lookup ignores case.
    const TInterfaceObject* const object = FindInterface("timer\\basic");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->Description, "Periodic timer");
    // An entry packs the mode into the low byte and the scope above it: Enable has mode 0 and
    // scope 2, which gives 512. SetPeriod states no scope and keeps the bare mode 6, and the
    // unknown mode of Odd is read as 0 instead of being refused.
    const TInterfaceEntries methods = {{"Enable", 0 | (2 << 8)}, {"SetPeriod", 6}, {"Odd", 0}};
    EXPECT_EQ(object->Methods, methods);
    // Mode 3 with scope 1 gives 259. The TGrupItem entry is skipped although it stands in an
    // [Event] block.
    const TInterfaceEntries events = {{"OnInterrupt", 3 | (1 << 8)}};
    EXPECT_EQ(object->Events, events);
    EXPECT_TRUE(object->HasOwnerModes);
    EXPECT_TRUE(object->HasOptionalModes);
    EXPECT_EQ(GetInterfaceDescription("TIMER\\Basic"), "Periodic timer");

    const auto* spec = dynamic_cast<const TInhrSpec*>(FindTypeSpec("TIMER\\Basic"));
    ASSERT_NE(spec, nullptr);
    // The spec keeps the names as registered, without asking whether files exist; that test is
    // left to GetInterfaceImplementors.
    EXPECT_EQ(spec->Items, (std::vector<std::string>{"T1", "T2", "Missing"}));
    EXPECT_EQ(GetInterfaceImplementors("TIMER\\Basic", false),
              (std::vector<std::string>{"T1", "T2"}));
    roots.WriteInstalled("Beans/Missing/Missing.bean", "[x]\n");
    EXPECT_EQ(GetInterfaceImplementors("TIMER\\Basic", true),
              (std::vector<std::string>{"T1", "T2", "Missing"}));
    // An unknown interface yields no value at all, which callers can tell from an interface with
    // an empty list.
    EXPECT_FALSE(GetInterfaceImplementors("Other", true).has_value());
}

TEST_F(InterfaceRegistryTest, UnchangedFileIsReadOnceAndAChangedOneAgain) {
    roots.WriteInstalled("Beans/Basic.int", TimerInterface);
    LoadInterfaceFile("Basic");
    TInterfaceObject* const object = FindInterface("Basic");
    ASSERT_NE(object, nullptr);
    // Serves as a marker in memory: reading the file again would overwrite it.
    object->Description = "kept";
    LoadInterfaceFile("Basic");
    EXPECT_EQ(FindInterface("Basic")->Description, "kept");

    // Another age counts as a changed file: the same objects take the new content.
    object->Age = 0;
    LoadInterfaceFile("Basic");
    // The object is refilled in place, so pointers obtained before the reload stay valid.
    EXPECT_EQ(FindInterface("Basic"), object);
    EXPECT_EQ(object->Description, "Periodic timer");
}

// The stated count is an upper limit, not a promise: reading has to end with the two entries
// present instead of going through two billion steps.
TEST_F(InterfaceRegistryTest, StatedTemplateCountBeyondTheEntriesEndsAtTheLastOne) {
    const TLines lines = SplitLines("[Basic]\nFileVersion=2\n[Registration]\n"
                                    "TemplateCount=2000000000\nTemplate=T1\nTemplate=T2\n");
    const TInterfaceFile parsed = ParseInterfaceFile(lines, "Basic", "Basic.int");
    EXPECT_TRUE(parsed.registration);
    EXPECT_EQ(parsed.templates, (std::vector<std::string>{"T1", "T2"}));
}

TEST_F(InterfaceRegistryTest, RefusedInterfaces) {
    struct TRow {
        const char* name;
        std::string interfaceName;
        std::string file;
        std::string error;
    };
    const TRow rows[] = {
        {"first_section_is_not_the_name", "Bad", "[Other]\n[Registration]\n",
         "Error in interface format: \"Beans\\Bad.int\""},
        {"file_version_3", "New", "[New]\nFileVersion=3\n[Registration]\n",
         "Unknown interface file format: \"Beans\\New.int\""},
        {"missing", "None", "", "Interface not found: \"Beans\\None.int\""},
        {"type_name", "typeMethod", "[typeMethod]\n[Registration]\n",
         "Name \"typeMethod\" already used as type name, cannot be used for interface"},
    };
    // Occupies the name before the last row tries to use it for an interface.
    test::AddEnumSpec("typeMethod", {"yes", "no"});
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The row "missing" has no content, so no file is written for it.
        if (!row.file.empty()) {
            roots.WriteInstalled("Beans/" + row.interfaceName + ".int", row.file);
        }
        try {
            LoadInterfaceFile(row.interfaceName);
            // Reached only if loading did not throw.
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), row.error);
        }
        // Even a file that was opened and parsed must leave no trace in the registry once it is
        // refused.
        EXPECT_EQ(FindInterface(row.interfaceName), nullptr);
    }

    // An entry in the registry does not replace the file: loading still fails when there is none.
    RegisterInterface("Lost", std::make_unique<TInterfaceObject>());
    EXPECT_THROW(LoadInterfaceFile("Lost"), std::runtime_error);
    // Without a registration section nothing is registered.
    roots.WriteInstalled("Beans/Plain.int", "[Plain]\n[Methods]\n[Method]\nName=A\n");
    LoadInterfaceFile("Plain");
    EXPECT_EQ(FindInterface("Plain"), nullptr);
    // An empty name is accepted as nothing to load; an exception here would fail the test.
    LoadInterfaceFile("");
}

} // namespace
} // namespace ds
