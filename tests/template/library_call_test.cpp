#include "template/library_call.h"

#include "support/test_folder.h"
#include "template/substring_fraction.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

class TRecordingWindow final : public ILibraryCallWindow {
public:
    void* ParentHandle() override { return nullptr; }
    void BeginBusy(std::string_view text, std::function<bool()> focus) override {
        busyText = std::string(text);
        focusAnswer = focus();
    }
    void EndBusy() override { ended = true; }
    std::string busyText;
    bool focusAnswer = false;
    bool ended = false;
};

class LibraryCall : public ::testing::Test {
protected:
    LibraryCall() {
        const std::string built = JoinPath(DS_TEST_BINARY_DIR, "testlibs/tpl_calls.so");
        install.Write("Libs/tpl_calls.so", ReadFileBytes(built));
        outside.Write("evil.so", ReadFileBytes(built));
    }

    TLibraryCallResult Call(std::string library, std::string function, std::string window = {}) {
        errors.clear();
        return CallTemplateLibrary(install.Path(), {window, library, function, "abc"}, recorder,
                                   [this](const std::string& e) { errors.push_back(e); });
    }

    test::TTestFolder install;
    test::TTestFolder outside;
    TRecordingWindow recorder;
    std::vector<std::string> errors;
};

TEST_F(LibraryCall, CallsTheFunctionAndCopiesItsTexts) {
    const auto r = Call("libs\\TPL_calls.dll", "Echo");
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.outputLines, (std::vector<std::string>{"echo:abc", "second line"}));
    EXPECT_EQ(r.directiveLines, (std::vector<std::string>{"define FROM_LIB yes", "  hint done"}));
}

TEST_F(LibraryCall, BindsTheStdExportOfANameWithoutExtension) {
    const auto r = Call("Libs\\tpl_calls", "Upper", "Converting");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(r.outputLines, (std::vector<std::string>{"ABC"}));
    EXPECT_TRUE(r.directiveLines.empty());
    // Without a "SetParent" export the main window waits and can bring the library forward.
    EXPECT_EQ(recorder.busyText, "Converting");
    EXPECT_TRUE(recorder.focusAnswer);
    EXPECT_TRUE(recorder.ended);
}

TEST_F(LibraryCall, ReportsFailuresAndAddsNothing) {
    struct Row {
        const char* name;
        std::string library;
        const char* function;
        std::string error;
    };
    const std::string absolute = outside.File("evil.so");
    const Row rows[] = {
        {"missing_export", "Libs\\tpl_calls.dll", "Nope",
         "Function not found: \"Nope\" in DLL \"Libs\\tpl_calls.dll\""},
        {"throws", "Libs\\tpl_calls.dll", "Fails", "Libs\\tpl_calls.dll(Fails): broken input"},
        {"absolute", absolute, "Echo", "DLL not found: \"" + absolute + "\""},
        {"dot_dot", "Libs\\..\\..\\evil.dll", "Echo", "DLL not found: \"Libs\\..\\..\\evil.dll\""},
        {"system_library", "libc.so.6", "Echo", "DLL not found: \"libc.so.6\""},
        {"folder", "Libs", "Echo", "DLL not found: \"Libs\""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = Call(row.library, row.function);
        EXPECT_EQ(errors, std::vector<std::string>{row.error});
        EXPECT_TRUE(r.outputLines.empty());
        EXPECT_TRUE(r.directiveLines.empty());
    }
}

TEST(Substring, CutsByPositionOrRefuses) {
    EXPECT_EQ(SubstringOf("abcdef", 2, 3), "bcd");
    EXPECT_EQ(SubstringOf("abcdef", 7, 0), "");
    EXPECT_EQ(SubstringOf("abcdef", 1, 6), "abcdef");
    EXPECT_FALSE(SubstringOf("abcdef", 5, 3));
    EXPECT_FALSE(SubstringOf("abcdef", 0, 1));
    EXPECT_FALSE(SubstringOf("abcdef", 2, -1));
    EXPECT_FALSE(SubstringOf("abc", 2, INT64_MAX));
}

TEST(ComputeFraction, FindsTheClosestSmallestFraction) {
    struct Row {
        const char* name;
        double x;
        std::int64_t limit;
        std::int64_t num, den;
    };
    const Row rows[] = {
        {"third", 0.333, 10, 1, 3},
        {"exact_half_smallest_denominator", 0.5, 10, 1, 2},
        {"half_rounds_to_even", 2.5, 3, 2, 1},
        {"zero", 0, 5, 0, 1},
        {"whole_at_limit", 10, 10, 10, 1},
        {"pi", 3.14159265, 400, 355, 113},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TFraction f = ComputeFraction(row.x, row.limit);
        EXPECT_EQ(f.numerator, row.num);
        EXPECT_EQ(f.denominator, row.den);
    }
    EXPECT_THROW((void)ComputeFraction(20, 10), std::runtime_error);
    EXPECT_THROW((void)ComputeFraction(-1, 10), std::runtime_error);
    EXPECT_THROW((void)ComputeFraction(0.5, 0), std::runtime_error);
}

} // namespace
} // namespace ds
