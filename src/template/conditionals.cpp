/*
 * Carries out the condition and loop directives of the macro language by changing state held in
 * the TMacroProcessor. An opening directive pushes a condition level, and bit 0 of the if, loop,
 * skip and taken masks describes the innermost one. A loop also takes a TForEntry, which
 * FindLoopItems fills with either a list pointer or a packed text of values; "%endfor" then asks
 * for another pass or closes the loop. Opening directives push their level inside skipped text
 * too, so that the matching closing directive finds its own level and not an outer one.
 */
#include "template/conditionals.h"

#include "template/i_template_component.h"
#include "template/macro_processor.h"
#include "template/macro_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace ds {

namespace {

constexpr std::int64_t MaxRangeSpan = 16384; // a range holds at most 16385 values

void OpenIfLevel(TMacroProcessor& mp) {
    mp.IfMask() |= 1;
}

// "%ifdef"/"%ifndef" @ITEM@NAME: whether the block is live.
bool ItemFormLive(TMacroProcessor& mp, std::string& line, std::size_t& p, bool negate) {
    ++p; // "@"
    std::string itemName = TMacroProcessor::ScanToken(line, p, smLetters | smDigits | smPercent);
    mp.ExpandMacros(itemName);
    ITemplateItem* item = mp.FindInheritedItem(itemName, false);
    // An unknown item leaves the block live in both forms, while an item without a source bean
    // makes it dead in both.
    if (item == nullptr) {
        return true;
    }
    if (p >= line.size() || line[p] != '@') {
        mp.MacroError("\"@\" not found after %ifdef @...");
        return true;
    }
    ++p;
    std::string name = TMacroProcessor::ScanToken(line, p, smLetters | smDigits | smPercent);
    mp.ExpandMacros(name);
    const ITemplateBean* bean = item->SourceBean();
    if (bean == nullptr) {
        return false;
    }
    const bool isSymbol = TMacroProcessor::FindSymbolIn(name, bean->OwnSymbols()) >= 0;
    const bool isList = TMacroProcessor::IndexOfList(name, bean->OwnLists()) >= 0;
    if (!negate) {
        return item->IsEnabled() && (isSymbol || isList);
    }
    return !((item->IsEnabled() && isSymbol) || isList);
}

// Shared body of "%ifdef" and "%ifndef"; negate selects the second. The level is marked as an if
// level before anything is tested, so "%else" and "%endif" work on it whatever the outcome.
void IfdefCommon(TMacroProcessor& mp, std::string& line, std::size_t pos, bool negate) {
    if (!mp.PushConditionLevel()) {
        return;
    }
    OpenIfLevel(mp);
    // Inside skipped text the name is neither expanded nor looked up, so it can raise no messages
    // there.
    if (!mp.IsLive()) {
        mp.SkipMask() |= 1;
        return;
    }
    std::size_t p = pos;
    std::string name = TMacroProcessor::ScanToken(line, p, smLetters | smDigits | smPercent);
    TMacroProcessor::SkipBlanks(line, p);
    bool live = true;
    // The scan stops at once on "@", so an empty name followed by "@" marks the item form.
    if (name.empty() && p < line.size() && line[p] == '@') {
        live = ItemFormLive(mp, line, p, negate);
    } else {
        mp.ExpandMacros(name);
        live = mp.IsDefined(name) != negate;
    }
    if (!live) {
        mp.SkipMask() |= 1;
    }
    TMacroProcessor::SkipBlanks(line, p);
    // A trailing condition is only reported; the result found above stays in force.
    if (p < line.size() && (line[p] == '&' || line[p] == '|')) {
        mp.MacroError(negate ? "LvlCondition is not allowed in %ifndef"
                             : "LvlCondition is not allowed in %ifdef");
    }
}

// The whole text must be one number that fits 64 bits: "12x", an empty text and an overflowing
// number all give nullopt.
std::optional<std::int64_t> ParseDecimal(std::string_view text) {
    std::int64_t v = 0;
    const char* last = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), last, v);
    if (text.empty() || ec != std::errc() || p != last) {
        return std::nullopt;
    }
    return v;
}

// "[LOW..HIGH]" as a packed list of the decimal numbers; empty when there are none or too many.
std::string RangeItems(TMacroProcessor& mp, std::string_view list) {
    std::size_t q = 1;
    const std::string lowText = TMacroProcessor::ScanToken(list, q, smDigits);
    // A missing low limit is reported and replaced by 1, so the range can still be built: "[..3]"
    // gives 1, 2, 3.
    auto low = ParseDecimal(lowText);
    if (!low) {
        mp.MacroError("Error in number (low limit of the interval)");
        low = 1;
    }
    TMacroProcessor::SkipBlanks(list, q);
    if (list.substr(q, 2) == "..") {
        // The separator is lenient: "..", a single "." or "-" are accepted, and blanks alone also
        // pass without a message.
        q += 2;
    } else if (q < list.size() && (list[q] == '.' || list[q] == '-')) {
        ++q;
    }
    const std::string highText = TMacroProcessor::ScanToken(list, q, smDigits);
    auto high = ParseDecimal(highText);
    if (!high) {
        mp.MacroError("Error in number (high limit of the interval)");
        high = 0;
    }
    TMacroProcessor::SkipBlanks(list, q);
    if (q >= list.size() || list[q] != ']') {
        mp.MacroError("Error in for range format, \"]\" not found");
    }
    // A reversed range such as "[5..3]" is no error; it gives no items and the loop body is
    // skipped.
    if (*high < *low) {
        return {};
    }
    // The span is taken in unsigned arithmetic: HIGH - LOW may not fit a signed 64-bit number.
    const std::uint64_t span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    // "[0..16384]" has a span of 16384 and passes with 16385 values; "[0..16385]" is refused.
    if (span > static_cast<std::uint64_t>(MaxRangeSpan)) {
        mp.MacroError("%for [] - range too big");
        return {};
    }
    // Each number is written in place: room for the longest of them and its separator each.
    char digits[24] = {};
    // Besides measuring, this leaves the digits of v in the shared buffer. The counting branch
    // below relies on that: its last call, for the low limit, sets the starting number.
    const auto width = [&](std::int64_t v) {
        return std::size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
    };
    const std::size_t room = std::max(width(*low), width(*high)) + 1;
    // Slack past the end: each number is copied as a whole word, which holds the longest.
    constexpr std::size_t Word = sizeof digits;
    // For "[9..12]" the span is 3 and room is 3, so 4 * 3 bytes hold the numbers and separators, 2
    // more the opening and closing marks, and 24 the slack for the last whole-word copy.
    std::string items(std::size_t(span + 1) * room + 2 + Word, '\0');
    char* to = items.data();
    *to++ = PackOpen;
    if (*low < 0) {
        for (std::uint64_t k = 0; k <= span; ++k) {
            if (k > 0) {
                *to++ = PackSep;
            }
            to = std::to_chars(to, to + room, *low + static_cast<std::int64_t>(k)).ptr;
        }
    } else {
        // The limits are read without a sign: each number is the last one counted up in its
        // digits, which never grow past the high limit's.
        std::size_t n = width(*low);
        for (std::uint64_t k = 0;;) {
            // The copy has a fixed size, but only n characters count; what lies beyond them is
            // overwritten by the next separator and number or cut off by the resize at the end.
            std::memcpy(to, digits, Word);
            to += n;
            // Leaving before the separator is written keeps one from following the last number.
            // The test also comes before the count-up, so the high limit is never passed.
            if (++k > span) {
                break;
            }
            *to++ = PackSep;
            std::size_t d = n;
            // Decimal carry: trailing nines turn to zeros and the digit before them goes up by
            // one, so 199 becomes 200.
            while (d > 0 && digits[d - 1] == '9') {
                digits[--d] = '0';
            }
            if (d > 0) {
                ++digits[d - 1];
            } else {
                // All digits were nines: 99 has become 00, is moved one place right and gets a
                // leading 1, giving 100. n grows after its old value has served as the byte count.
                std::memmove(digits + 1, digits, n++);
                digits[0] = '1';
            }
        }
    }
    // Cuts the unused room and slack away first, so that the closing mark directly follows the
    // last number.
    items.resize(std::size_t(to - items.data()));
    items += PackClose;
    return items;
}

// "@ITEM@LISTNAME": a list or list-valued symbol of the bean an inherited item refers to.
void InheritedListItems(TMacroProcessor& mp, std::string_view list, TForEntry& e) {
    std::size_t q = 1;
    std::string itemName = TMacroProcessor::ScanToken(list, q, smLetters | smDigits);
    if (q >= list.size() || list[q] != '@') {
        mp.MacroError("Error in @_@_ list name Format");
        return;
    }
    ++q;
    ITemplateItem* item = mp.FindInheritedItem(itemName);
    if (item == nullptr) {
        return;
    }
    const std::string name = TMacroProcessor::ScanToken(list, q, smLetters | smDigits);
    const ITemplateBean* bean = item->SourceBean();
    if (const TListTable* lists = bean->OwnLists()) {
        // A list wins over a symbol of the same name. If neither exists the entry stays empty, and
        // DirectiveFor treats the loop as one without items.
        if (TListInfo* l = lists->Find(name)) {
            e.loopList = l;
            return;
        }
    }
    const int k = TMacroProcessor::FindSymbolIn(name, bean->OwnSymbols());
    if (k >= 0) {
        e.loopItems = bean->OwnSymbols()->Value(k);
    }
}

// Expects the new loop's entry to be current already. The source is tried in a fixed order: range,
// inherited list, list by name, symbol, and last the variable of the enclosing loop. A name that
// matches none of these leaves the entry empty without a message here.
void FindLoopItems(TMacroProcessor& mp, std::string& line, std::size_t p, TForEntry& e) {
    std::string word = TMacroProcessor::ScanToken(line, p, smLetters);
    if (word == "fromdown") {
        e.descending = true;
    } else if (word != "from") {
        // The message does not stop the search; the loop goes on in ascending order.
        mp.MacroError("\"from\" not found in \"for\" command");
    }
    std::string list = mp.ExpandRestOfLine(line, p);
    if (list.empty()) {
        mp.MacroError("Error in interval in for command");
        return;
    }
    if (list[0] == '[') {
        e.loopItems = RangeItems(mp, list);
    } else if (list[0] == '@') {
        InheritedListItems(mp, list, e);
    } else if (TListInfo* l = mp.FindList(list)) {
        e.loopList = l;
    } else if (auto value = mp.SymbolValue(list)) {
        // The value is taken as it is; DirectiveFor later checks whether it is a packed list.
        e.loopItems = *value;
    } else if (mp.ForDepth() >= 2 && list == mp.ForEntry(mp.ForDepth() - 1).loopVarName) {
        // ForDepth() counts the loop being opened, so the enclosing loop is one below it and
        // exists only from depth 2 on.
        e.loopItems = mp.ForEntry(mp.ForDepth() - 1).loopValue;
    }
}

} // namespace

void DirectiveIf(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    if (!mp.PushConditionLevel()) {
        return;
    }
    OpenIfLevel(mp);
    if (!mp.IsLive()) {
        return; // skipped with its parent
    }
    if (!mp.EvalIfCondition(line, pos)) {
        mp.SkipMask() |= 1;
    }
}

void DirectiveElif(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    if (mp.ConditionLevel() == 0 || (mp.IfMask() & 1) == 0) {
        mp.MacroError("%elif without %if");
        return;
    }
    // The taken bit means an earlier branch was live. While it is clear, the flip turns a live
    // branch into a skipped one and a failed one into a candidate. Example: "%if" true has skip 0,
    // the first "%elif" flips it to 1 and sets taken, and later branches then stay skipped.
    if ((mp.TakenMask() & 1) == 0) {
        mp.SkipMask() ^= 1;
    }
    if ((mp.SkipMask() & 1) != 0) {
        mp.TakenMask() |= 1;
        return;
    }
    // The whole mask is tested, not just bit 0: inside a skipped parent the condition must not be
    // evaluated.
    if (mp.SkipMask() == 0 && !mp.EvalIfCondition(line, pos)) {
        mp.SkipMask() |= 1;
    }
}

void DirectiveElse(TMacroProcessor& mp, std::string&, std::size_t) {
    if (mp.ConditionLevel() == 0 || (mp.IfMask() & 1) == 0) {
        mp.MacroError("%else without %if");
        return;
    }
    if ((mp.TakenMask() & 1) == 0) {
        mp.SkipMask() ^= 1;
    }
    // Clearing the if bit makes a second "%else" or a later "%elif" on this level an error.
    mp.IfMask() &= ~std::uint64_t{1};
}

void DirectiveEndif(TMacroProcessor& mp, std::string&, std::size_t) {
    if (mp.ConditionLevel() == 0) {
        mp.MacroError("%endif not expected");
        return;
    }
    // The level is popped even when it belongs to a loop. That loop's entry remains and is cleared
    // away by a later DirectiveEndfor.
    if ((mp.LoopMask() & 1) != 0) {
        mp.MacroError("%endfor expected");
    }
    mp.PopConditionLevel();
}

void DirectiveIfdef(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    IfdefCommon(mp, line, pos, false);
}

void DirectiveIfndef(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    IfdefCommon(mp, line, pos, true);
}

void DirectiveFor(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    if (!mp.PushConditionLevel()) {
        return;
    }
    // Set before the depth check, because "%endfor" accepts only a level with this bit, and a
    // refused loop needs its "%endfor" too.
    mp.LoopMask() |= 1;
    if (mp.ForDepth() == MaxForDepth) {
        // Refused: the level stays, skipped, until its own "%endfor" closes it. The enclosing
        // loop repeats this line on every pass, and one report is enough.
        if (!mp.ForTooDeepReported()) {
            mp.MacroError("Nesting into \"for\" cycles too deep");
            mp.ForTooDeepReported() = true;
        }
        mp.SkipMask() |= 1;
        return;
    }
    mp.SetForDepth(mp.ForDepth() + 1);
    TForEntry& e = mp.ForEntry(mp.ForDepth());
    // Entries are reused by depth, so whatever an earlier loop left here must be cleared.
    e = TForEntry{};
    // Ties the entry to its level; DirectiveEndfor compares the two to tell this loop from a
    // refused or an already closed one.
    e.conditionLevel = mp.ConditionLevel();
    e.loopCounter = -1;
    e.iterateNow = true;
    std::size_t p = pos;
    e.loopVarName = TMacroProcessor::ScanToken(line, p, smDigits | smLetters);
    mp.ScopeChanged();
    // In skipped text no items are looked up, so the entry falls through to the case without items
    // below.
    if (mp.IsLive()) {
        FindLoopItems(mp, line, p, e);
    }
    if (e.loopList != nullptr) {
        if (e.loopList->Count() > 0) {
            return; // the run's loop step fetches the first item
        }
        e.loopList = nullptr;
    } else if (e.loopItems.size() >= 3 && IsPackedList(e.loopItems)) {
        // Counted from 1, position 2 is the first character after the opening mark and size - 1
        // the last before the closing one; for a list of three characters both are 2.
        e.loopPosition = e.descending ? static_cast<std::int64_t>(e.loopItems.size()) - 1 : 2;
        // Flat means no nested list: the search starts at 1 to pass over the outer opening mark.
        // Plain further rules out "%" and tabs in the items.
        e.flat = e.loopItems.find(PackOpen, 1) == std::string::npos;
        e.plain = e.flat && e.loopItems.find('%') == std::string::npos &&
                  e.loopItems.find('\t') == std::string::npos;
        return;
    }
    // No items: the body is skipped once and no iteration happens.
    e.loopItems.clear();
    // With both sources empty, "%endfor" closes the loop instead of asking for another pass.
    e.loopPosition = 0;
    mp.SkipMask() |= 1;
    e.iterateNow = false;
}

void DirectiveEndfor(TMacroProcessor& mp, std::string&, std::size_t) {
    // Also catches an "%if" still open inside the loop body, since bit 0 then describes that
    // level.
    if ((mp.LoopMask() & 1) == 0) {
        mp.MacroError("%endfor not expected at this level");
        return;
    }
    if (mp.ForDepth() == 0) {
        mp.MacroError("\"for\" command not found");
        return;
    }
    // Loops whose level an "%endif" closed are over.
    while (mp.ForDepth() > 0 && mp.ForEntry(mp.ForDepth()).conditionLevel > mp.ConditionLevel()) {
        mp.ForEntry(mp.ForDepth()).loopList = nullptr;
        mp.SetForDepth(mp.ForDepth() - 1);
    }
    if (mp.ForDepth() == 0 || mp.ForEntry(mp.ForDepth()).conditionLevel != mp.ConditionLevel()) {
        mp.PopConditionLevel(); // the level of a refused loop, which has no entry
        return;
    }
    TForEntry& e = mp.ForEntry(mp.ForDepth());
    // While the entry has a source, the level and the entry both stay open and only another step
    // is requested.
    if (e.loopList != nullptr || !e.loopItems.empty()) {
        e.iterateNow = true;
        return;
    }
    mp.PopConditionLevel();
    mp.SetForDepth(mp.ForDepth() - 1);
}

void DirectiveExit(TMacroProcessor& mp, std::string& line, std::size_t pos) {
    // Takes effect only when "^" stands exactly at pos; in any other form the directive does
    // nothing here.
    if (pos < line.size() && line[pos] == '^') {
        mp.RequestExit();
    }
}

} // namespace ds
