/*
 * Maps the word after a line's "%" to the entry that tells when the directive acts and which
 * handler runs it. The words sit in one sorted constant array, and a second array, computed from
 * it at compile time, gives the slice of words for each first byte. FindDirective picks the slice
 * by the word's first byte and compares only inside it. Two static assertions guard what the
 * look-up relies on: strict order, and a table small enough for one-byte indexes. All of this is
 * constant, so look-ups share no changing state.
 */
#include "template/directive_table.h"

#include "template/conditionals.h"
#include "template/template_directives.h"

#include <array>

namespace ds {

namespace {

using enum TDirectiveActs;

// Sorted by word (byte order) for the look-up in FindDirective. Words whose handler is nullptr
// are consumed without effect until their unit provides one.
constexpr std::array Directives = {
    TDirective{"+", Live, DirectiveAppendText},
    TDirective{"-", Always, DirectiveCommentOrMarker},
    TDirective{":", Live, DirectiveAssign},
    TDirective{"ALL_SYMBOLS", Always, nullptr},
    TDirective{"ASSEMBLER", Always, DirectiveAssembler},
    TDirective{"AUTO_CREATE_MANIFEST_CONSTS", Always, DirectiveAutoCreateManifestConsts},
    TDirective{"CODE_BEGIN", Always, nullptr},
    TDirective{"CODE_END", Always, nullptr},
    TDirective{"COMMENT", Always, DirectiveComment},
    TDirective{"DEBUG", Always, DirectiveDiscard},
    TDirective{"EMBED_CODE", Always, DirectiveEmbedCode},
    TDirective{"EMBED_END", Always, DirectiveEmbedEnd},
    TDirective{"ENABLE", Always, DirectiveEnable},
    TDirective{"FILE", Always, DirectiveFile},
    TDirective{"IMPLEMENTATION", Always, DirectiveImplementation},
    TDirective{"INITIALIZATION", Always, DirectiveInitialization},
    TDirective{"INTERFACE", Always, DirectiveInterface},
    TDirective{"JAVA", Always, DirectiveJava},
    TDirective{"LINKER", Always, DirectiveLinker},
    TDirective{"MAKER", Always, DirectiveMaker},
    TDirective{"PROJECT", Always, DirectiveProject},
    TDirective{"REG_INIT_BEGIN", Always, nullptr},
    TDirective{"REG_INIT_END", Always, nullptr},
    TDirective{"SUBROUTINE", Always, DirectiveSubroutine},
    TDirective{"SUBROUTINE_END", Always, DirectiveSubroutineEnd},
    TDirective{"TEST", Always, DirectiveDiscard},
    TDirective{"TEXTHELPFILE", Always, DirectiveTextHelpFile},
    TDirective{"USER_MODULE", Always, DirectiveUserModule},
    TDirective{"add", Live, DirectiveAdd},
    TDirective{"addbean", Live, DirectiveAddbean},
    TDirective{"addloc", Live, DirectiveAddloc},
    TDirective{"appbean", Live, DirectiveAppbean},
    TDirective{"append", Live, DirectiveAppend},
    TDirective{"apploc", Live, DirectiveApploc},
    TDirective{"compute_fraction", Live, DirectiveComputeFraction},
    TDirective{"define", Live, DirectiveDefine},
    TDirective{"define_bean", Live, DirectiveDefineBean},
    TDirective{"define_prj", Live, DirectiveDefinePrj},
    TDirective{"elif", Always, DirectiveElif},
    TDirective{"else", Always, DirectiveElse, false},
    TDirective{"endfor", Always, DirectiveEndfor, false},
    TDirective{"endif", Always, DirectiveEndif, false},
    TDirective{"error", Live, DirectiveError},
    // Acts on skipped lines too when followed by "!"; its handler tests that.
    TDirective{"errorBeep", Always, DirectiveErrorBeep},
    TDirective{"exit", Live, DirectiveExit},
    TDirective{"for", Always, DirectiveFor},
    TDirective{"hint", Live, DirectiveHint},
    TDirective{"if", Always, DirectiveIf},
    TDirective{"ifdef", Always, DirectiveIfdef},
    TDirective{"ifndef", Always, DirectiveIfndef},
    TDirective{"inclSUB", Live, DirectiveInclSub},
    TDirective{"include", Always, DirectiveInclude},
    TDirective{"included", Live, DirectiveIncluded},
    TDirective{"launchDLL", Live, DirectiveLaunchDll},
    TDirective{"replaceGenLineEnd", Live, DirectiveReplaceGenLineEnd},
    TDirective{"set", Live, DirectiveSet},
    TDirective{"substring", Live, DirectiveSubstring},
    TDirective{"undef", Live, DirectiveUndef},
    TDirective{"warning", Live, DirectiveWarning},
};

// The comparison is strict, so a word listed twice fails the build just as one out of place does.
// Capitals sort before small letters: "USER_MODULE" comes before "add".
constexpr bool IsSorted() {
    for (std::size_t i = 1; i < Directives.size(); ++i) {
        if (!(Directives[i - 1].word < Directives[i].word)) {
            return false;
        }
    }
    return true;
}
static_assert(IsSorted(), "directive words must stay sorted for the look-up by first byte");

// For each first byte, the range of the table's words that start with it: a look-up compares
// only the few words of its letter, and their lengths before any byte. Every template line that
// starts with "%" passes here, loop bodies once per pass.
struct TFirstByteRanges {
    // Entry c is the first index for byte c and entry c + 1 is its end, so 256 byte values need
    // 257 entries.
    std::array<std::uint8_t, 257> begin{};
};

// Walks the byte values and the table side by side, which works only on sorted words. "+", "-" and
// ":" take indexes 0 to 2 and the three words in "A" take 3 to 5, so begin['A'] is 3 while
// begin['B'] and begin['C'] are both 6, which leaves "B" an empty range.
constexpr TFirstByteRanges MakeRanges() {
    TFirstByteRanges r;
    std::size_t k = 0;
    for (std::size_t c = 0; c < 256; ++c) {
        r.begin[c] = static_cast<std::uint8_t>(k);
        while (k < Directives.size() && static_cast<unsigned char>(Directives[k].word[0]) == c) {
            ++k;
        }
    }
    r.begin[256] = static_cast<std::uint8_t>(k);
    return r;
}

constexpr TFirstByteRanges Ranges = MakeRanges();
// The last entry of the ranges is the table's size itself, so 255 words still fit and 256 would
// wrap to 0.
static_assert(Directives.size() < 256, "the first-byte ranges hold indexes in one byte");

} // namespace

// A result of nullptr means an unknown word, which is not the same as an entry whose handler is
// nullptr. The entry lives in the constant table, so the pointer stays valid and the caller does
// not own it.
const TDirective* FindDirective(std::string_view word) {
    if (word.empty()) {
        return nullptr;
    }
    // Without the unsigned cast a byte above 127 could become a negative index where char is
    // signed. At 255, c + 1 is still the last valid entry.
    const auto c = static_cast<unsigned char>(word[0]);
    for (std::size_t k = Ranges.begin[c]; k < Ranges.begin[c + 1]; ++k) {
        const std::string_view w = Directives[k].word;
        if (w.size() == word.size() && w == word) {
            return &Directives[k];
        }
    }
    return nullptr;
}

} // namespace ds
