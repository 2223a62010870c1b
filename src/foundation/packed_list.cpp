/*
 * Builds lists of texts held in one string and finds their items by scanning from marker to
 * marker; no index is stored. MakePackedList writes the form, and the readers check the length and
 * outer markers before they scan. That check comes first because the item scans rely on the
 * closing code 2 to stop inside the text. GetPackedItem cuts out what LocatePackedItem finds.
 */
#include "foundation/packed_list.h"

#include <string>
#include <vector>

namespace ds {

static bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

std::string MakePackedList(std::string_view text, char separator, bool removeBlanks) {
    if (text.empty()) {
        return std::string(EmptyPackedList);
    }
    std::string body;
    body.reserve(text.size() + 2);
    // The bracket test below sees the text after this loop: " [a,b]" with removeBlanks loses its
    // blank and has its brackets replaced, while without removeBlanks the leading blank keeps the
    // brackets as item text.
    for (const char c : text) {
        if (IsBlankOrTab(c)) {
            if (!removeBlanks) {
                body += c;
            }
            continue;
        }
        body += c == separator ? PackedListSeparator : c;
    }
    if (!body.empty() && body.front() == PackedListOpen) {
        return body;
    }
    if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
        body.front() = PackedListOpen;
        body.back() = PackedListClose;
        return body;
    }
    return PackedListOpen + body + PackedListClose;
}

bool IsPackedList(std::string_view text) {
    return text.size() >= 2 && text.front() == PackedListOpen && text.back() == PackedListClose;
}

int PackedItemCount(std::string_view text) {
    if (text.size() < 3 || !IsPackedList(text)) {
        return 0;
    }
    int count = 1;
    for (std::size_t i = 1; i < text.size() && text[i] != PackedListClose; ++i) {
        if (text[i] == PackedListSeparator) {
            ++count;
        }
    }
    return count;
}

int LocatePackedItem(std::string_view text, int& n) {
    const int wanted = n;
    n = 0;
    if (text.size() < 3 || !IsPackedList(text) || wanted < 0) {
        return 0;
    }
    std::size_t i = 1;
    // Stops just after the last skipped separator. In code 1, "a", code 3, "b", code 2, item 1
    // leaves i at 3, so n becomes 4 and the result is 5.
    for (int passed = 0; passed < wanted; ++i) {
        if (text[i] == PackedListClose) {
            return 0;
        }
        if (text[i] == PackedListSeparator) {
            ++passed;
        }
    }
    const std::size_t start = i;
    // The last character is code 2, so the scan ends inside the text.
    while (text[i] != PackedListClose && text[i] != PackedListSeparator) {
        ++i;
    }
    n = static_cast<int>(start) + 1;
    return static_cast<int>(i) + 1;
}

std::string GetPackedItem(std::string_view text, int n) {
    // The call turns n from an item index into a start position, so end - n is the length. An
    // empty item gives the same result as an absent one.
    const int end = LocatePackedItem(text, n);
    if (end == 0) {
        return {};
    }
    return std::string(
        text.substr(static_cast<std::size_t>(n - 1), static_cast<std::size_t>(end - n)));
}

int IndexOfPackedItem(std::string_view text, std::string_view item) {
    if (text.size() < 3 || !IsPackedList(text)) {
        return -1;
    }
    int index = 0;
    std::size_t start = 1;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        // Code 2 ends an item as a separator does, so the last item is compared too before the
        // search gives up.
        if (c != PackedListSeparator && c != PackedListClose) {
            continue;
        }
        if (text.substr(start, i - start) == item) {
            return index;
        }
        if (c == PackedListClose) {
            return -1;
        }
        ++index;
        start = i + 1;
    }
    return -1;
}

static bool IsScannable(std::string_view text, int pos) {
    return text.size() > 2 && IsPackedList(text) && pos >= 1 &&
           static_cast<std::size_t>(pos) <= text.size();
}

int PackedItemStart(std::string_view text, int pos) {
    if (!IsScannable(text, pos)) {
        return 0;
    }
    int level = 0;
    // Backwards, a code 2 enters a nested list and a code 1 leaves it. A level 0 separator at pos
    // itself is returned at once.
    for (int i = pos; i >= 1; --i) {
        const char c = text[static_cast<std::size_t>(i - 1)];
        if (c == PackedListClose) {
            ++level;
        } else if (c == PackedListOpen) {
            if (level == 0) {
                return i;
            }
            --level;
        } else if (c == PackedListSeparator && level == 0) {
            return i;
        }
    }
    return 0;
}

int PackedItemEnd(std::string_view text, int pos) {
    if (!IsScannable(text, pos)) {
        return 0;
    }
    const int last = static_cast<int>(text.size());
    int level = 0;
    for (int i = pos; i <= last; ++i) {
        // Tested before the level, so the last character ends the scan even when a nested list is
        // left unclosed.
        if (i == last) {
            return i;
        }
        const char c = text[static_cast<std::size_t>(i - 1)];
        if (c == PackedListOpen) {
            ++level;
        } else if (c == PackedListClose) {
            if (level == 0) {
                return i;
            }
            --level;
        } else if (c == PackedListSeparator && level == 0) {
            return i;
        }
    }
    return 0;
}

} // namespace ds
