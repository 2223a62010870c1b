/*
 * Checks how a debugger DLL is loaded by name from a folder, and how its register values, error
 * texts and properties come back through the wrapper. Tests that need library behaviour first
 * write a script of key=value lines, then load a fake library and call initDebug with the status
 * and property callbacks. Only after that do they ask for registers or error text. Register text
 * scanning, the property callback and the analyzer bit texts are also tested directly, without
 * loading a library.
 */
#include "debugger/debugger_library.h"

#include "debugger/fake_debugger_library.h"
#include "foundation/path_utils.h"
#include "support/plain_file_name_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace ds {
namespace {

// Turns the outcome of a load into a string, so that refusals and successes can be compared alike.
// Only std::runtime_error is caught; another exception type would escape and fail the test.
std::string LoadError(std::string_view name) {
    try {
        (void)TDebuggerLibrary::Load(name, test::FakeDebuggerFolder());
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "loaded";
}

TEST(DebuggerLibrary, RefusesNamesLeavingTheFolderAndIncompleteLibraries) {
    struct Row {
        const char* name;
        const char* dllName;
    };
    // Each row must give the same message with the name quoted unchanged, even when it is empty.
    // "ksdbg..fake" has no separator, so two dots are enough for a refusal.
    const Row rows[] = {
        {"parent", "../testlibs/libksdbg_fake"},
        {"slash", "x/ksdbg_fake"},
        {"backslash", "x\\ksdbg_fake"},
        {"dots_alone", "ksdbg..fake"},
        {"empty", ""},
        {"absent", "ksdbg_absent"},
        {"without_stop", "ksdbg_fake_nostop"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LoadError(row.dllName),
                  "Error during loading debugger-DLL: \"" + std::string(row.dllName) + "\"");
    }
    for (const test::TPlainNameRow& row : test::NotPlainFileNames()) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LoadError(row.text), "Error during loading debugger-DLL: \"" + row.text + "\"");
    }
    // These loads from the same folder show that the refusals above come from the names or
    // libraries, not from an unusable folder. A missing getRegisterValue doesn't prevent loading.
    EXPECT_EQ(LoadError("ksdbg_fake"), "loaded");
    EXPECT_EQ(LoadError("ksdbg_fake_noregvalue"), "loaded");
}

TEST(DebuggerLibrary, TheLibraryReadsItsScriptThroughThePropertyCallback) {
    test::TFakeDebuggerScript script;
    script.Write("initDebug=-256\nvalue.PC=77\nlastError=!Only this\n");
    const auto library = TDebuggerLibrary::Load("ksdbg_fake", test::FakeDebuggerFolder());
    const TDebuggerEntryPoints& e = library->Entry();
    // The negative result must arrive unchanged through the entry point.
    EXPECT_EQ(e.initDebug("/root/", "ATmega8", TDebuggerLibrary::StatusCallback(),
                          TDebuggerLibrary::PropertyCallback()),
              -256);
    EXPECT_EQ(library->GetRegisterValue("PC"), 77U);
    EXPECT_EQ(library->GetDebuggerErrorText("Cannot start."), "Only this");
    // Fetching the error text adds no entry to the recorded calls.
    EXPECT_EQ(script.Calls(), (std::vector<std::string>{"initDebug", "getRegisterValue"}));
}

TEST(DebuggerLibrary, ErrorTextJoinsMessageAndLibraryText) {
    struct Row {
        const char* name;
        const char* lastError;
        const char* expected;
    };
    // A leading '!' makes the library's text replace the caller's message; otherwise it is
    // appended after a space, and an empty text adds nothing.
    const Row rows[] = {
        {"no_text", "", "Cannot run."},
        {"bang_replaces", "!Target lost", "Target lost"},
        {"appended", "Target lost", "Cannot run. Target lost"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TFakeDebuggerScript script;
        script.Write(std::string("lastError=") + row.lastError + "\n");
        const auto library = TDebuggerLibrary::Load("ksdbg_fake", test::FakeDebuggerFolder());
        (void)library->Entry().initDebug("", "", TDebuggerLibrary::StatusCallback(),
                                         TDebuggerLibrary::PropertyCallback());
        EXPECT_EQ(library->GetDebuggerErrorText("Cannot run."), row.expected);
    }
}

TEST(DebuggerLibrary, WithoutGetRegisterValueTheRegisterTextIsScanned) {
    test::TFakeDebuggerScript script;
    script.Write("registers=SP=100;PC=4096;SREG=2;\n");
    const auto library =
        TDebuggerLibrary::Load("ksdbg_fake_noregvalue", test::FakeDebuggerFolder());
    // With the entry point present, the lookups below would not exercise the scan of the register
    // text.
    ASSERT_EQ(library->Entry().getRegisterValue, nullptr);
    (void)library->Entry().initDebug("", "", TDebuggerLibrary::StatusCallback(),
                                     TDebuggerLibrary::PropertyCallback());
    EXPECT_EQ(library->GetRegisterValue("pc"), 4096U);
    EXPECT_EQ(library->GetRegisterValue("X"), std::nullopt);
}

TEST(DebuggerLibrary, ScansRegisterTexts) {
    struct Row {
        const char* name;
        const char* text;
        const char* reg;
        std::optional<std::uint32_t> value;
    };
    // The first entry that begins with the wanted name wins, so "PC" takes 3 from "PCL=3" and
    // never reaches "PC=9". 4294967296 is one more than 32 bits can hold and gives no value,
    // rather than wrapping to 0.
    const Row rows[] = {
        {"case_ignored", "SP=1;PC=4096;", "pc", 4096},
        {"last_without_semicolon", "SP=1;PC=7", "PC", 7},
        {"prefix_matches", "PCL=3;PC=9;", "PC", 3},
        {"absent", "SP=1;", "PC", std::nullopt},
        {"too_big", "PC=4294967296;", "PC", std::nullopt},
        {"not_decimal", "PC=0x10;", "PC", std::nullopt},
        {"empty", "", "PC", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScanRegisterText(row.text, row.reg), row.value);
    }
}

TEST(DebuggerLibrary, PropertyCallbackCopiesBoundedAndZeroTerminated) {
    test::TFakeDebuggerScript script;
    script.Properties["Dbg_Port"] = "USB-long-name";
    char buffer[16];
    // The filler makes a write beyond the stated capacity visible.
    std::memset(buffer, 'x', sizeof buffer);
    std::memcpy(buffer, "Dbg_Port", 9);
    // The buffer carries the property name in and the value out. Capacity 9 leaves room for eight
    // characters and the zero at index 8, so index 9 must keep its 'x'.
    TDebuggerLibrary::PropertyCallback()(buffer, 9);
    EXPECT_STREQ(buffer, "USB-long");
    EXPECT_EQ(buffer[9], 'x');
    // A name that fills the buffer without its zero is read within the capacity alone.
    std::memcpy(buffer, "Dbg_Port", 8);
    TDebuggerLibrary::PropertyCallback()(buffer, 8);
    EXPECT_STREQ(buffer, "USB-lon");
    std::memcpy(buffer, "Unknown", 8);
    // An unknown property yields an empty string, so the name doesn't remain in the buffer as if
    // it were the value.
    TDebuggerLibrary::PropertyCallback()(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
}

TEST(DebuggerLibrary, AnalyzerErrorTextListsTheSetBits) {
    EXPECT_EQ(ObjectAnalyzerErrorText(0), "");
    // Texts follow in ascending bit order, joined by a comma and a space; a set bit without a
    // text, such as 30 below, adds nothing.
    EXPECT_EQ(ObjectAnalyzerErrorText((1U << 0) | (1U << 9) | (1U << 21)),
              "Onjtect analyzer has been already analyzed, Symbol not found, Process canceled");
    EXPECT_EQ(ObjectAnalyzerErrorText(1U << 30), "");
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// A build folder has its own debugger folder beside the programs' folders, found as the
// installed program finds its own.
TEST(DebuggerLibrary, TheBuildFolderHoldsTheDebuggerFolder) {
    const std::optional<std::string> folder = DebuggerLibraryFolder();
    ASSERT_TRUE(folder.has_value());
    // Both sides are normalized so that different spellings of one folder compare equal.
    EXPECT_EQ(NormalizedPath(*folder), NormalizedPath(test::FakeDebuggerFolder()));
    test::TFakeDebuggerScript script;
    EXPECT_NE(TDebuggerLibrary::Load("ksdbg_fake", *folder), nullptr);
}

} // namespace
} // namespace ds
