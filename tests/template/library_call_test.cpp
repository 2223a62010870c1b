/*
 * Checks calls from a template into a shared library, the cutting of substrings by position, and
 * the search for the fraction closest to a real number. For the calls, a built test library is
 * copied into a temporary install folder and also to a place outside it; results come back as
 * lines, errors through a callback and the busy notice through a recording window. The fast
 * fraction search is compared with a plain loop over the denominators, which serves as the
 * reference where the limit is small enough for it.
 */
#include "template/library_call.h"

#include "support/test_folder.h"
#include "template/substring_fraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace ds {
namespace {

// Stands in for the main window and keeps what a call tells it. The focus function is called at
// once and only its answer is stored, so nothing here refers to the library after the call.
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
        // The same library under another name, outside the install folder. When it is refused, the
        // reason can only be its place, not its contents.
        outside.Write("evil.so", ReadFileBytes(built));
    }

    // Errors are emptied first, so they belong to the latest call. The recorder is not reset and
    // keeps what earlier calls in the same test left in it. Each function receives the text "abc".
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

// The name from the template differs from the file Libs/tpl_calls.so in case, in the kind of slash
// and in the extension, and must find it all the same. Output lines and directive lines come back
// separately, with leading blanks kept.
TEST_F(LibraryCall, CallsTheFunctionAndCopiesItsTexts) {
    const auto r = Call("libs\\TPL_calls.dll", "Echo");
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.outputLines, (std::vector<std::string>{"echo:abc", "second line"}));
    EXPECT_EQ(r.directiveLines, (std::vector<std::string>{"define FROM_LIB yes", "  hint done"}));
}

// The fourth text of the call, "Converting", is what the window shows while the library works.
// EndBusy must have been called by the time the call returns.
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
    // Messages repeat the library name as the template wrote it. An absolute path to an existing
    // library, a path that climbs out of the folder, a system library known by its bare name and
    // an existing folder are all reported as not found.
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
        // Exactly one error for each failure, and no lines, even where the library was found and
        // its function failed.
        EXPECT_EQ(errors, std::vector<std::string>{row.error});
        EXPECT_TRUE(r.outputLines.empty());
        EXPECT_TRUE(r.directiveLines.empty());
    }
}

// Positions count from 1, so 2 and 3 cut "bcd" from "abcdef". Position 7, just behind the end, is
// allowed with length 0 and gives an empty text, which is not the same as a refusal. The length
// INT64_MAX must be refused without start plus length overflowing.
TEST(Substring, CutsByPositionOrRefuses) {
    EXPECT_EQ(SubstringOf("abcdef", 2, 3), "bcd");
    EXPECT_EQ(SubstringOf("abcdef", 7, 0), "");
    EXPECT_EQ(SubstringOf("abcdef", 1, 6), "abcdef");
    EXPECT_FALSE(SubstringOf("abcdef", 5, 3));
    EXPECT_FALSE(SubstringOf("abcdef", 0, 1));
    EXPECT_FALSE(SubstringOf("abcdef", 2, -1));
    EXPECT_FALSE(SubstringOf("abc", 2, INT64_MAX));
}

// The plain search over every denominator, kept as the reference the fast search must match.
TFraction PlainFraction(double x, std::int64_t limit) {
    // A half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. std::round would give 3
    // for the first and change which fraction wins.
    const auto roundHalfEven = [](double v) {
        const double lower = std::floor(v);
        const double diff = v - lower;
        if (diff != 0.5) {
            return diff < 0.5 ? lower : lower + 1;
        }
        return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
    };
    TFraction best;
    // With a limit of 1 or more, the first denominator is off by at most 0.5 and so replaces this
    // start value.
    double bestError = static_cast<double>(limit);
    for (std::int64_t d = 1; d <= limit; ++d) {
        const double numerator = roundHalfEven(x * static_cast<double>(d));
        // Numerators do not shrink as the denominator grows, so the search can stop at the first
        // one above the limit. For 7.3 and limit 20, 15/2 is still allowed, but denominator 3
        // needs 22.
        if (numerator > static_cast<double>(limit)) {
            break;
        }
        const double error = std::fabs(numerator / static_cast<double>(d) - x);
        // Strictly smaller, so an equal error keeps the earlier and smaller denominator: for 0.5
        // the answer stays 1/2 when 2/4 comes up.
        if (error < bestError) {
            bestError = error;
            best = {static_cast<std::int64_t>(numerator), d};
        }
    }
    return best;
}

TEST(ComputeFraction, FindsTheClosestSmallestFraction) {
    struct Row {
        const char* name;
        double x;
        std::int64_t limit;
        std::int64_t num, den;
    };
    // "half_rounds_to_even" depends on both rules: 2.5 over 1 rounds to 2, and 5/2, though exact,
    // is barred by the limit 3. The rows with huge limits have answers that can be worked out by
    // hand, such as 2^-40 being 1 over 2^40.
    const Row rows[] = {
        {"third", 0.333, 10, 1, 3},
        {"exact_half_smallest_denominator", 0.5, 10, 1, 2},
        {"half_rounds_to_even", 2.5, 3, 2, 1},
        {"zero", 0, 5, 0, 1},
        {"whole_at_limit", 10, 10, 10, 1},
        {"pi", 3.14159265, 400, 355, 113},
        {"numerator_limit_cuts_denominators", 7.3, 20, 15, 2},
        {"tie_between_neighbours_keeps_smaller", 0.375, 3, 1, 3},
        {"exact_tie_keeps_smaller_denominator", 0.375, 2, 1, 2},
        {"tiny_dyadic_huge_limit", std::ldexp(1.0, -40), std::int64_t{1} << 50, 1,
         std::int64_t{1} << 40},
        {"below_every_fraction", 1e-300, INT64_MAX, 0, 1},
        {"large_value_huge_limit", 1e15 + 0.5, INT64_MAX, 2000000000000001, 2},
        {"whole_near_the_top", 9.2e18, INT64_MAX, 9200000000000000000, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TFraction f = ComputeFraction(row.x, row.limit);
        EXPECT_EQ(f.numerator, row.num);
        EXPECT_EQ(f.denominator, row.den);
        // The plain search takes a step for each denominator, so it is left out for the huge
        // limits, where the expected values in the row must do.
        if (row.limit <= 1000000) {
            const TFraction plain = PlainFraction(row.x, row.limit);
            EXPECT_EQ(f.numerator, plain.numerator);
            EXPECT_EQ(f.denominator, plain.denominator);
        }
    }
    // A value above the limit has no fraction within it, and negative values, a limit of 0 and NaN
    // are refused as well.
    EXPECT_THROW((void)ComputeFraction(20, 10), std::runtime_error);
    EXPECT_THROW((void)ComputeFraction(-1, 10), std::runtime_error);
    EXPECT_THROW((void)ComputeFraction(0.5, 0), std::runtime_error);
    EXPECT_THROW((void)ComputeFraction(std::nan(""), 10), std::runtime_error);
    // 2^63 is the double nearest to the largest limit, yet above it.
    EXPECT_THROW((void)ComputeFraction(0x1p63, INT64_MAX), std::runtime_error);
}

// A huge limit must not cost a step per denominator: the answer stays within the limit and is
// at least as close as the plain search's answer over the first million denominators.
TEST(ComputeFraction, HugeLimitIsFastAndClose) {
    // Slightly off 1/3, so that 1/3 itself is not the best answer and a denominator above a
    // million is needed.
    const double x = 1.0 / 3 + 1e-9;
    const std::int64_t limit = std::int64_t{1} << 52;
    const TFraction f = ComputeFraction(x, limit);
    const TFraction near = PlainFraction(x, 1000000);
    EXPECT_LE(f.denominator, limit);
    EXPECT_LE(f.numerator, limit);
    const auto error = [x](const TFraction& g) {
        return std::fabs(static_cast<double>(g.numerator) / static_cast<double>(g.denominator) - x);
    };
    EXPECT_LE(error(f), error(near));
    EXPECT_GT(f.denominator, 1000000);
}

// The fast search gives the plain search's answer, ties and rounding included, over many small
// inputs: random reals, fractions, midpoints of two fractions and binary fractions.
TEST(ComputeFraction, MatchesThePlainSearchOnSmallInputs) {
    // The fixed seed gives the same sequence of inputs on each run with the same library.
    std::mt19937_64 random(20261212);
    // Draws from 1 to n. Callers subtract 1 where zero should be possible, and leave it out for
    // denominators, which must not be zero.
    const auto upTo = [&random](std::int64_t n) {
        return std::uniform_int_distribution<std::int64_t>(1, n)(random);
    };
    for (int i = 0; i < 20000; ++i) {
        // Even rounds use limits up to 12, where ties and cut-off numerators are frequent, and odd
        // rounds go up to 300.
        const std::int64_t limit = upTo(i % 2 == 0 ? 12 : 300);
        double x = 0;
        switch (i % 4) {
        case 0:
            x = std::uniform_real_distribution<double>(0, static_cast<double>(limit))(random);
            break;
        case 1:
            x = static_cast<double>(upTo(limit * 3) - 1) / static_cast<double>(upTo(limit * 2));
            break;
        case 2: {
            const double a = static_cast<double>(upTo(limit) - 1) / static_cast<double>(upTo(40));
            const double b = static_cast<double>(upTo(limit) - 1) / static_cast<double>(upTo(40));
            // A midpoint is equally far from both fractions, which puts the tie rule to the test.
            x = (a + b) / 2;
            break;
        }
        default:
            // A whole number divided by a power of two from 2 to 512 is exact as a double, so
            // halves and ties occur without rounding noise.
            x = std::ldexp(static_cast<double>(upTo(limit * 64) - 1), -static_cast<int>(upTo(9)));
            break;
        }
        // Some of the cases above can exceed the limit, and ComputeFraction throws for such
        // values.
        if (x > static_cast<double>(limit)) {
            continue;
        }
        const TFraction fast = ComputeFraction(x, limit);
        const TFraction plain = PlainFraction(x, limit);
        ASSERT_EQ(fast.numerator, plain.numerator) << "x=" << x << " limit=" << limit;
        ASSERT_EQ(fast.denominator, plain.denominator) << "x=" << x << " limit=" << limit;
    }
}

} // namespace
} // namespace ds
