/*
 * Checks how the differences between two generated versions of a C module are carried into the
 * user's edited copy. Generate builds a version from method specs and records where each method
 * lies; Merge compares an old and a new version, places the differences in methods, finds the
 * module's bounds in the user's text and applies the changes there. Each of these steps works on
 * what the one before it left, so their order is fixed. The merge tests compare the user's text
 * with one built by hand, and the last tests call the bounds search and the block search directly.
 */
#include "codegen/method_changes.h"

#include "template/compiler_desc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ds {
namespace {

// #M# stands for the module name, and each mark has a second form for files that write it
// differently. The interface marks open a header, kind 0, the implement marks a code module, kind
// 1, and the end marks close both.
TCompilerDesc MethodCCompiler() {
    TCompilerDesc desc;
    desc.InterfaceModuleBegin = "#ifndef __#M#_H";
    desc.InterfaceModuleBegin2 = "#if !defined(__#M#_H)";
    desc.ImplementModuleBegin = "/* MODULE #M# */";
    desc.ImplementModuleBegin2 = "/* MODULE #M#.c */";
    desc.ModuleEnd = "/* END #M# */";
    desc.ModuleEnd2 = "/* END #M#.c */";
    return desc;
}

// With methodType 0 a new method is added above the module's end mark, with 1 at the top of the
// module.
struct TMethodSpec {
    std::string name;
    int methodType = 0;
    TLines body;
};

// A generated method: its comment head, its code and (unless told otherwise) a blank line after
// it.
TLines MethodLines(const TMethodSpec& spec, bool blankAfter = true) {
    // Five lines stand before the body and one or two after it, so a one-line body gives 8 lines
    // with the blank and 7 without. The indexes in the tests count on this layout.
    TLines lines{"/*", "** Method " + spec.name, "*/", "void " + spec.name + "(void)", "{"};
    lines.insert(lines.end(), spec.body.begin(), spec.body.end());
    lines.emplace_back("}");
    if (blankAfter) {
        lines.emplace_back("");
    }
    return lines;
}

// The first line is the begin mark, and the three lines together put the first method at index 3.
const TLines Head{"/* MODULE Cpu */", "#include \"Cpu.h\"", ""};
const TLines Tail{"/*", "** END", "*/", "/* END Cpu */", "", "/* end of file */"};
constexpr int TailEndLine = 3;

// A generated code module with the method positions its templates recorded.
struct TMethodGeneration {
    TLines text;
    TMethodPositions positions;
};

TMethodGeneration Generate(const std::vector<TMethodSpec>& methods, const TLines& head = Head,
                           bool blankAfter = true) {
    TMethodGeneration gen;
    gen.text = head;
    for (const TMethodSpec& spec : methods) {
        const TLines lines = MethodLines(spec, blankAfter);
        TMethodPos pos;
        pos.methodType = spec.methodType;
        pos.moduleType = 1;
        // Both ends are zero-based and inclusive, and the blank line belongs to the method: Cpu_A
        // with its 8 lines gets 3 to 10, and the next method starts at 11.
        pos.lineBeg = static_cast<std::int32_t>(gen.text.size());
        pos.lineEnd = pos.lineBeg + static_cast<std::int32_t>(lines.size()) - 1;
        gen.positions.emplace_back(spec.name, pos);
        gen.text.insert(gen.text.end(), lines.begin(), lines.end());
    }
    gen.text.insert(gen.text.end(), Tail.begin(), Tail.end());
    return gen;
}

// applied stays -1 when the mapping refuses and nothing is applied. Otherwise the tests see 0 for
// nothing to apply, 1 for a merged text and 2 for a change that found no place.
struct TMerge {
    int compared = 0;
    bool mapped = false;
    std::vector<TFileChange> changes;
    int applied = -1;
};

// The review of one bean module: what changed between the generations, placed in methods and
// applied to the user's text.
TMerge Merge(TMethodGeneration oldGen, TMethodGeneration newGen, TLines& user) {
    // The record keeps a pointer to this description, so it has to live as long as the record.
    const TCompilerDesc compiler = MethodCCompiler();
    TApproveCmpTxtFilesChangesEx_StampLinesRec record;
    InitStampLines(record, nullptr, "Cpu.c");
    record.Compiler = &compiler;
    TMerge m;
    // The old text goes first here, while the mapping below takes the new text and the new
    // positions first. Swapped arguments would turn additions into removals.
    m.compared = CompareLines(oldGen.text, newGen.text, false, &record, &RecordGeneratedChange);
    m.mapped = MapChangesToMethods("Cpu", 1, record.Changes, newGen.text, oldGen.text,
                                   newGen.positions, oldGen.positions, &compiler);
    m.changes = record.Changes;
    // The bounds are searched in the user's text and not in a generated one, because the user's
    // own lines shift the end mark.
    if (m.mapped) {
        int first = 0;
        int last = 0;
        FindModuleBounds("Cpu", 1, user, &compiler, first, last);
        m.applied = ApplyChanges(newGen.text, user, first, m.changes, last);
    }
    return m;
}

TLines Lines(const TLines& text, std::size_t from, std::size_t to) {
    return TLines(text.begin() + static_cast<std::ptrdiff_t>(from),
                  text.begin() + static_cast<std::ptrdiff_t>(to));
}

void InsertAt(TLines& text, std::size_t at, const TLines& lines) {
    text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), lines.begin(), lines.end());
}

const TMethodSpec MethodA{"Cpu_A", 0, {"  a = 1;"}};
const TMethodSpec MethodB{"Cpu_B", 0, {"  b = 1;", "  b = 2;", "  b = 3;"}};

// The user's module: the last generated text with the user's own line in Cpu_A.
TLines UserText(const TMethodGeneration& gen) {
    TLines user = gen.text;
    // Index 9 is the closing brace of Cpu_A: 3 head lines, 5 lines up to its body and 1 body line.
    // The new line falls inside the method and moves all that follows down by one.
    InsertAt(user, 9, {"  a += mine;"});
    return user;
}

TEST(MethodChanges, AddsANewMethodWholeBeforeTheModuleEnd) {
    struct TRow {
        const char* name;
        int methodType;
    };
    for (const TRow row : {TRow{"method", 0}, TRow{"internal_method", 1}}) {
        SCOPED_TRACE(row.name);
        const TMethodGeneration oldGen = Generate({MethodA});
        TMethodSpec b = MethodB;
        b.methodType = row.methodType;
        const TMethodGeneration newGen = Generate({MethodA, b});
        TLines user = UserText(oldGen);
        const TLines before = user;

        const TMerge m = Merge(oldGen, newGen, user);
        EXPECT_EQ(m.compared, 1);
        ASSERT_TRUE(m.mapped);
        ASSERT_EQ(m.changes.size(), 1u);
        const TFileChange& c = m.changes[0];
        EXPECT_EQ(c.Kind, 1);
        // The 10 lines are 5 before the body, 3 in it, the brace and the blank. The position below
        // is 3 + 8 = 11, an index in the generated text that the user's extra line does not
        // affect.
        EXPECT_EQ(c.Count, 10u);
        // Detected below the method's first line, which equals the line after the block.
        EXPECT_EQ(c.State, 1);
        EXPECT_EQ(c.Position, 11u);
        EXPECT_EQ(c.MethodName, "Cpu_B");
        EXPECT_EQ(c.MethodType, row.methodType);
        EXPECT_EQ(m.applied, 1);

        TLines expected = before;
        // An internal method goes above the begin mark at 0, an ordinary one right above the end
        // mark at 15.
        const std::size_t at = row.methodType == 1 ? 0 : before.size() - Tail.size() + TailEndLine;
        InsertAt(expected, at, MethodLines(b));
        EXPECT_EQ(user, expected);
    }
}

// A method removed by the generator goes whole from the user's module, its last line included:
// the blank line after it, or its closing brace when the method's position ends there. The
// user's lines around it stay.
TEST(MethodChanges, RemovesAMethodFromItsFirstLineThroughItsLast) {
    for (const bool endsOnBrace : {false, true}) {
        SCOPED_TRACE(endsOnBrace ? "ends_on_brace" : "ends_blank");
        const TMethodGeneration oldGen = Generate({MethodA, MethodB}, Head, !endsOnBrace);
        const TMethodGeneration newGen = Generate({MethodA}, Head, !endsOnBrace);
        TLines user = UserText(oldGen);
        const TLines before = user;

        const TMerge m = Merge(oldGen, newGen, user);
        EXPECT_EQ(m.compared, 1);
        ASSERT_TRUE(m.mapped);
        ASSERT_EQ(m.changes.size(), 1u);
        const TFileChange& c = m.changes[0];
        EXPECT_EQ(c.Kind, 2);
        EXPECT_EQ(c.State, 2);
        EXPECT_EQ(c.MethodName, "Cpu_B");
        // The block has 10 lines with the blank and 9 without, and OldLines must hold the whole of
        // it, not just the lines that the comparison met first.
        const std::size_t length = MethodLines(MethodB, !endsOnBrace).size();
        EXPECT_EQ(c.OldLines, Lines(oldGen.text, c.Position, c.Position + length));
        EXPECT_EQ(c.OldLines.size(), c.Count);
        EXPECT_EQ(m.applied, 1);

        // Cpu_B starts at line 12 of the user's text (one line of the user's in Cpu_A above);
        // what remains is what the generator left.
        const std::size_t first = 12 - (endsOnBrace ? 1 : 0);
        TLines expected = before;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(first),
                       expected.begin() + static_cast<std::ptrdiff_t>(first + length));
        EXPECT_EQ(user, expected);
        EXPECT_NE(std::find(user.begin(), user.end(), "  a += mine;"), user.end());
    }
}

TEST(MethodChanges, ReplacesAChangedMethodBodyUnlessTheUserChangedIt) {
    const TMethodGeneration oldGen = Generate({MethodA, MethodB});
    TMethodSpec longer = MethodA;
    longer.body.push_back("  a = 2;");
    const TMethodGeneration newGen = Generate({longer, MethodB});

    // The user's own line outside the method stays.
    TLines user = oldGen.text;
    // Index 2 lies in the head, outside the methods, so the old text of Cpu_A still occurs
    // unbroken, one line lower.
    InsertAt(user, 2, {"#include \"Mine.h\""});
    const TMerge m = Merge(oldGen, newGen, user);
    EXPECT_EQ(m.compared, 1);
    ASSERT_TRUE(m.mapped);
    ASSERT_EQ(m.changes.size(), 1u);
    // The comparison sees one added line, but it lies in a method that both versions have, so
    // state 3 asks for the whole method to be replaced.
    EXPECT_EQ(m.changes[0].Kind, 1);
    EXPECT_EQ(m.changes[0].State, 3);
    EXPECT_EQ(m.changes[0].MethodName, "Cpu_A");
    EXPECT_EQ(m.applied, 1);
    TLines expected = newGen.text;
    InsertAt(expected, 2, {"#include \"Mine.h\""});
    EXPECT_EQ(user, expected);

    // The user edited the method: its old text is not found and nothing is merged.
    TLines edited = UserText(oldGen);
    const TLines before = edited;
    // The user's line sits between "  a = 1;" and the brace, so the old 8 lines no longer occur as
    // one run, which the result 2 reports.
    EXPECT_EQ(Merge(oldGen, newGen, edited).applied, 2);
    EXPECT_EQ(edited, before);
}

TEST(MethodChanges, ReplacesAMethodOnceForSeveralModifiedLines) {
    // Far enough apart to be two changes.
    TMethodSpec three{"Cpu_A", 0, {}};
    for (int k = 0; k < 20; ++k) {
        three.body.push_back("  a = " + std::to_string(k) + ";");
    }
    TMethodSpec changed = three;
    changed.body[0] = "  a = 100;";
    changed.body[19] = "  a = 119;";
    const TMethodGeneration oldGen = Generate({three, MethodB});
    const TMethodGeneration newGen = Generate({changed, MethodB});
    TLines user = oldGen.text;

    const TMerge m = Merge(oldGen, newGen, user);
    ASSERT_TRUE(m.mapped);
    ASSERT_EQ(m.changes.size(), 2u);
    EXPECT_EQ(m.changes[0].Kind, 0);
    EXPECT_EQ(m.changes[0].State, 0); // the later change replaces the whole method
    // Only one of the two changes may carry state 3: after one replacement the old text is no
    // longer there for a second.
    EXPECT_EQ(m.changes[1].State, 3);
    EXPECT_EQ(m.applied, 1);
    EXPECT_EQ(user, newGen.text);
}

TEST(MethodChanges, LeavesChangesOutsideTheModuleAndRefusesThoseOutsideMethods) {
    // The version line stands above the begin mark, so the module starts at 1 and the difference
    // at 0 lies before it. The mapping accepts such a change but leaves its state 0.
    TLines versioned = Head;
    versioned.insert(versioned.begin(), "/* Version 1 */");
    TLines newer = versioned;
    newer[0] = "/* Version 2 */";
    TLines user = Generate({MethodA}, versioned).text;
    const TMerge outside = Merge(Generate({MethodA}, versioned), Generate({MethodA}, newer), user);
    ASSERT_TRUE(outside.mapped);
    ASSERT_EQ(outside.changes.size(), 1u);
    EXPECT_EQ(outside.changes[0].State, 0);
    EXPECT_EQ(outside.applied, 0);

    TLines include = Head;
    // The new include is inside the module but above its first method, so it belongs to no method.
    // The mapping then returns false, and Merge does not reach ApplyChanges.
    InsertAt(include, 2, {"#include \"IO.h\""});
    TLines user2 = Generate({MethodA}).text;
    const TMerge between = Merge(Generate({MethodA}), Generate({MethodA}, include), user2);
    EXPECT_FALSE(between.mapped);
    EXPECT_EQ(between.changes[0].State, 0);
}

TEST(MethodChanges, InsertsAtTheModuleEndWhereItHasMovedTo) {
    // An internal method is inserted above the module first; the method added before Cpu_A
    // must still land right above the end line.
    const TMethodSpec internal{"Cpu_C", 1, {"  c = 1;", "  c = 2;", "  c = 3;"}};
    const TMethodGeneration oldGen = Generate({MethodA});
    const TMethodGeneration newGen = Generate({MethodB, MethodA, internal});
    TLines user = oldGen.text;

    const TMerge m = Merge(oldGen, newGen, user);
    ASSERT_TRUE(m.mapped);
    ASSERT_EQ(m.changes.size(), 2u);
    EXPECT_EQ(m.changes[0].MethodName, "Cpu_B");
    EXPECT_EQ(m.changes[1].MethodName, "Cpu_C");
    EXPECT_EQ(m.applied, 1);
    TLines expected = oldGen.text;
    // Building the expected text from the bottom up keeps the indexes valid: the end mark is at 17
    // - 6 + 3 = 14, and only afterwards do the 10 lines of Cpu_C push it to 24.
    InsertAt(expected, expected.size() - Tail.size() + TailEndLine, MethodLines(MethodB));
    InsertAt(expected, 0, MethodLines(internal));
    EXPECT_EQ(user, expected);
}

TEST(MethodChanges, RaisesForAnUnknownKindOrState) {
    const TMethodGeneration gen = Generate({MethodA});
    TMethodPositions current = gen.positions;
    TMethodPositions previous = gen.positions;
    // The comparisons above give kinds 0, 1 and 2. A change of another kind must throw and not be
    // passed over.
    std::vector<TFileChange> changes{TFileChange(3, 5, 1)};
    try {
        (void)MapChangesToMethods("Cpu", 1, changes, gen.text, gen.text, current, previous,
                                  nullptr);
        // Reached only when the call returns; without it the test would pass though nothing was
        // thrown.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown change type");
    }
    // States 0 to 3 occur in the tests above, so 4 is the first one without a meaning.
    changes[0].State = 4;
    TLines user = gen.text;
    try {
        (void)ApplyChanges(gen.text, user, 0, changes, 5);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Internal error in ChTypeEx");
    }
}

TEST(MethodChanges, AppliesNothingWithoutAPlaceOrWithAStateZero) {
    const TMethodGeneration gen = Generate({MethodA});
    TFileChange add(1, 3, 2);
    add.State = 1;
    TLines empty;
    // A last index of -1 is what FindModuleBounds gives for an empty text. The addition then has
    // nowhere to go, and the result is 2.
    EXPECT_EQ(ApplyChanges(gen.text, empty, 0, {add}, -1), 2);
    EXPECT_TRUE(empty.empty());
    TLines user = gen.text;
    // A newly built change has state 0, so the result is 0 although the bounds would allow an
    // insertion.
    EXPECT_EQ(ApplyChanges(gen.text, user, 0, {TFileChange(1, 3, 2)}, 5), 0);
    EXPECT_EQ(user, gen.text);
}

struct TBoundsRow {
    const char* name;
    int kind;
    TLines text;
    int first;
    int last;
};

TEST(MethodChanges, FindsTheModuleBounds) {
    const TLines code{"/* MODULE Other */", "/* MODULE Cpu */", "x",
                      "/* END Other */",    "/* END Cpu */",    "/* tail */"};
    // A missing begin gives 0 and a missing end the last index; extra spaces and letter case do
    // not matter in a mark. Without a begin, the 6 lines of "end_from_the_middle" pass over the
    // mark at 0 and find the one at 4, while a mark only at 0 of 4 lines leaves the end at 3.
    const std::vector<TBoundsRow> rows = {
        {"code", 1, code, 1, 4},
        {"mentions_before_the_begin",
         1,
         {"/* the MODULE of */", "/* END Cpu */", "/*   MODULE   Cpu */", "x", "/* END Cpu */"},
         2,
         4},
        {"second_patterns", 1, {"/* MODULE Cpu.c */", "x", "/* END Cpu.c */", "y"}, 0, 2},
        {"name_ignores_case", 1, {"/* MODULE CPU */", "/* END cpu */", ""}, 0, 1},
        // Without a begin the end is searched from the middle on.
        {"end_from_the_middle", 1, {"/* END Cpu */", "a", "b", "c", "/* END Cpu */", "d"}, 0, 4},
        {"end_only_above_the_middle", 1, {"/* END Cpu */", "a", "b", "c"}, 0, 3},
        {"header", 0, {"/* Cpu.h */", "#ifndef __Cpu_H", "#define __Cpu_H", "/* END Cpu */"}, 1, 3},
        {"header_second_pattern", 0, {"#if !defined(__Cpu_H)", "x", "/* END Cpu */", ""}, 0, 2},
        {"other_kind", 2, code, 0, 5},
        {"empty_text", 1, {}, 0, -1},
    };
    const TCompilerDesc compiler = MethodCCompiler();
    for (const TBoundsRow& row : rows) {
        SCOPED_TRACE(row.name);
        // No row expects -7, so a bound that was not written shows up.
        int first = -7;
        int last = -7;
        FindModuleBounds("Cpu", row.kind, row.text, &compiler, first, last);
        EXPECT_EQ(first, row.first);
        EXPECT_EQ(last, row.last);
    }
    int first = -7;
    int last = -7;
    // Without a description there are no marks to look for, and the whole text counts as the
    // module, 0 to 5.
    FindModuleBounds("Cpu", 1, code, nullptr, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);
}

TEST(MethodChanges, FindsALineBlock) {
    // The repeated a, b makes the search go on after a partial match: the block a, b, c fails at 0
    // on its third line and is found at 2. The last a, b at 5 has nothing after it, so a longer
    // block must not be compared past the end.
    const TLines text{"a", "b", "a", "b", "c", "a", "b"};
    struct TRow {
        const char* name;
        TLines block;
        int expected;
    };
    const std::vector<TRow> rows = {
        {"empty_block", {}, -1},
        {"at_the_start", {"a", "b"}, 0},
        {"after_a_partial_match", {"a", "b", "c"}, 2},
        {"one_line", {"c"}, 4},
        {"runs_past_the_end", {"a", "b", "x"}, -1},
        {"longer_than_the_text", {"a", "b", "a", "b", "c", "a", "b", "a"}, -1},
        {"whole_text", text, 0},
        {"absent", {"d"}, -1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindLineBlock(row.block, text), row.expected);
    }
}

} // namespace
} // namespace ds
