/*
 * Looks up a template directive by its word and yields its table entry: whether it acts on skipped
 * lines as well, and the handler that carries it out. The table is a compile-time constant whose
 * order is checked during the build, so the bisection can rely on it. The block words from "if" to
 * "endfor" are marked Always, since a skipped block could not be ended if its closing word were
 * skipped too.
 */
#include "codegen/template/directive_table.h"

#include "codegen/template/conditionals.h"

#include <algorithm>
#include <array>

namespace ds {

namespace {

using enum TDirectiveActs;

// Sorted by word (byte order) for the bisection in FindDirective. Words whose handler is nullptr
// are consumed without effect until their unit provides one.
constexpr std::array Directives = {
    TDirective{"+", Live, nullptr},
    TDirective{"-", Always, nullptr},
    TDirective{":", Live, nullptr},
    TDirective{"ALL_SYMBOLS", Always, nullptr},
    TDirective{"ASSEMBLER", Always, nullptr},
    TDirective{"AUTO_CREATE_MANIFEST_CONSTS", Always, nullptr},
    TDirective{"CODE_BEGIN", Always, nullptr},
    TDirective{"CODE_END", Always, nullptr},
    TDirective{"COMMENT", Always, nullptr},
    TDirective{"DEBUG", Always, nullptr},
    TDirective{"EMBED_CODE", Always, nullptr},
    TDirective{"EMBED_END", Always, nullptr},
    TDirective{"ENABLE", Always, nullptr},
    TDirective{"FILE", Always, nullptr},
    TDirective{"IMPLEMENTATION", Always, nullptr},
    TDirective{"INITIALIZATION", Always, nullptr},
    TDirective{"INTERFACE", Always, nullptr},
    TDirective{"JAVA", Always, nullptr},
    TDirective{"LINKER", Always, nullptr},
    TDirective{"MAKER", Always, nullptr},
    TDirective{"PROJECT", Always, nullptr},
    TDirective{"REG_INIT_BEGIN", Always, nullptr},
    TDirective{"REG_INIT_END", Always, nullptr},
    TDirective{"SUBROUTINE", Always, nullptr},
    TDirective{"SUBROUTINE_END", Always, nullptr},
    TDirective{"TEST", Always, nullptr},
    TDirective{"TEXTHELPFILE", Always, nullptr},
    TDirective{"USER_MODULE", Always, nullptr},
    TDirective{"add", Live, nullptr},
    TDirective{"addbean", Live, nullptr},
    TDirective{"addloc", Live, nullptr},
    TDirective{"appbean", Live, nullptr},
    TDirective{"append", Live, nullptr},
    TDirective{"apploc", Live, nullptr},
    TDirective{"compute_fraction", Live, nullptr},
    TDirective{"define", Live, nullptr},
    TDirective{"define_bean", Live, nullptr},
    TDirective{"define_prj", Live, nullptr},
    TDirective{"elif", Always, DirectiveElif},
    TDirective{"else", Always, DirectiveElse},
    TDirective{"endfor", Always, DirectiveEndfor},
    TDirective{"endif", Always, DirectiveEndif},
    TDirective{"error", Live, nullptr},
    // Acts on skipped lines too when followed by "!"; its handler tests that.
    TDirective{"errorBeep", Always, nullptr},
    TDirective{"exit", Live, DirectiveExit},
    TDirective{"for", Always, DirectiveFor},
    TDirective{"hint", Live, nullptr},
    TDirective{"if", Always, DirectiveIf},
    TDirective{"ifdef", Always, DirectiveIfdef},
    TDirective{"ifndef", Always, DirectiveIfndef},
    TDirective{"inclSUB", Live, nullptr},
    TDirective{"include", Live, nullptr},
    TDirective{"included", Live, nullptr},
    TDirective{"launchDLL", Live, nullptr},
    TDirective{"replaceGenLineEnd", Live, nullptr},
    TDirective{"set", Live, nullptr},
    TDirective{"substring", Live, nullptr},
    TDirective{"undef", Live, nullptr},
    TDirective{"warning", Live, nullptr},
};

// Each word must be strictly smaller than the next, so a word entered twice fails as well as one
// out of place. In byte order capitals come before '_' and small letters, which puts "inclSUB"
// ahead of "include", and a word comes before its own extensions, as "define" before
// "define_bean".
constexpr bool IsSorted() {
    for (std::size_t i = 1; i < Directives.size(); ++i) {
        if (!(Directives[i - 1].word < Directives[i].word)) {
            return false;
        }
    }
    return true;
}
// A new entry in the wrong place stops the build here; otherwise the bisection could miss words
// that are in the table.
static_assert(IsSorted(), "directive words must stay sorted for the bisection");

} // namespace

// Null means that the word is not in the table. That differs from an entry whose handler is null,
// which is a known word, so a caller has to test both before calling the handler.
const TDirective* FindDirective(std::string_view word) {
    const auto it =
        std::lower_bound(Directives.begin(), Directives.end(), word,
                         [](const TDirective& d, std::string_view w) { return d.word < w; });
    // The bisection gives the first word not smaller than the one sought, which need not be equal.
    // "Include" lands on "JAVA" and is refused, because case counts; "zoom" lies behind "warning"
    // and gives the end, which must be tested before it is read.
    if (it == Directives.end() || it->word != word) {
        return nullptr;
    }
    return &*it;
}

} // namespace ds
