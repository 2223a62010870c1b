#pragma once
// A table of template symbols: entries "NAME=VALUE", or the bare NAME of a symbol without a
// value. Sorted tables order whole entries with the one ASCII case-folding comparator, which is
// what makes the bisection and prefix scan of symbol lookup work ("=" sorts before "_" and digits
// before "=").

#include "template/macro_text.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// Owned by whoever keeps the symbols: the macro processor its global and temporary tables, a
// bean its own list, which it attaches to the processor while its symbols are defined or used.
class TSymbolList final {
public:
    TSymbolList() = default;

    [[nodiscard]] bool Sorted() const noexcept { return m_sorted; }
    // Changes with every change of the table but ReplaceValue, and no two tables ever share one
    // (a copy or a table built where another was destroyed gets its own): a look-up of a name
    // without "=" remembered together with it holds while the stamp is the same.
    [[nodiscard]] std::uint64_t Stamp() const noexcept { return m_stamp.value; }
    // Turning sorting on sorts the entries again.
    void SetSorted(bool sorted);

    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_entries.size()); }
    [[nodiscard]] const std::string& Entry(int index) const {
        SyncText(index);
        return m_entries.at(index);
    }
    // The part before the first "=" (the whole entry when there is none).
    [[nodiscard]] std::string_view Name(int index) const;
    // Everything after the first "="; empty for a bare name.
    [[nodiscard]] std::string_view Value(int index) const {
        SyncText(index);
        const std::string_view e = m_entries.at(std::size_t(index));
        // Names are short: a plain loop finds their end sooner than a library search starts.
        for (std::size_t k = 0; k < e.size(); ++k) {
            if (e[k] == '=') {
                return e.substr(k + 1);
            }
        }
        return {};
    }

    // Bisection over whole entries ignoring case (sorted tables only): true when an entry equals
    // the text; index is then its position, otherwise the insertion point.
    bool Find(std::string_view text, int& index) const;

    // Sorted: inserts in order and refuses (returns false) an entry equal to an existing one
    // ignoring case. Unsorted: appends.
    [[nodiscard]] bool Add(std::string entry);
    // Add with the place the caller expects the entry at: taken without a search when the entry
    // stands strictly between the neighbours there, else Add's search decides.
    [[nodiscard]] bool Add(std::string entry, int hint);
    void Delete(int index);
    // The same as Delete(index) and Add(name "=" value) where that leaves the entry in its place:
    // a sorted table, the entry at index valued and of exactly this name, a value that is not
    // empty, and the neighbours strictly before and after the new entry. True when done (the
    // stamp stays: no look-up of a name without "=" can tell the values apart); false, with
    // nothing changed, otherwise. With anyValue, whether both neighbours differ from the entry
    // within its name and "=": then any value that is not empty takes its place as well, for as
    // long as the stamp is the same (the names and places do not change meanwhile).
    bool ReplaceValue(int index, std::string_view name, std::string_view value,
                      bool* anyValue = nullptr);
    // ReplaceValue for an entry it found to take any value under this stamp, with a name of
    // nameSize bytes: true when done; false, with nothing changed, when the stamp is another, the
    // value empty or the entry not so named. The value may be a view of the entry's own value.
    bool WriteValue(int index, std::size_t nameSize, std::string_view value, std::uint64_t stamp) {
        if (stamp != m_stamp.value || value.empty() || index < 0 || index >= Count()) {
            return false;
        }
        const std::string& entry = m_entries[std::size_t(index)];
        if (entry.size() <= nameSize + 1 || entry[nameSize] != '=') {
            return false;
        }
        PutValue(index, nameSize + 1, value);
        return true;
    }
    // How often ReplaceValue and WriteValue wrote the entry at index (valid under this stamp)
    // since the stamp was last renewed: a value read together with its count is still the
    // entry's while the stamp and the count are the same.
    [[nodiscard]] std::uint64_t ValueWrites(int index) const noexcept {
        return m_writesStamp == m_stamp.value ? m_valueWrites[std::size_t(index)] : 0;
    }
    // WriteValue of a whole number's text (as std::to_chars writes it), which WholeValue then
    // gives without reading the text. The number is kept as a number: its text is written into
    // the entry only when the entry is read as text (Entry, Value, SyncText), so that a symbol
    // computed on again and again, or only read as a number, writes no text on each step.
    bool WriteWhole(int index, std::size_t nameSize, std::int64_t value, std::uint64_t stamp) {
        if (nameSize >= std::numeric_limits<std::uint32_t>::max()) {
            // A name too long for the head a kept number remembers: the text goes in at once.
            char text[20];
            if (!WriteValue(index, nameSize, WholeText(value, text), stamp)) {
                return false;
            }
            m_wholes[std::size_t(index)].value = value;
            m_wholes[std::size_t(index)].state = TWhole::Yes;
            return true;
        }
        if (stamp != m_stamp.value || index < 0 || index >= Count()) {
            return false;
        }
        const std::string& entry = m_entries[std::size_t(index)];
        if (entry.size() <= nameSize + 1 || entry[nameSize] != '=') {
            return false;
        }
        if (m_writesStamp != m_stamp.value) {
            RestartValueWrites();
        }
        ++m_valueWrites[std::size_t(index)];
        TWhole& whole = m_wholes[std::size_t(index)];
        if (!whole.textBehind) {
            m_behind.push_back(index);
        }
        whole = {value, TWhole::Yes, true, static_cast<std::uint32_t>(nameSize + 1)};
        return true;
    }
    // WriteWhole of a text that WholeNumberText reads as whole: the one text of that number.
    bool WriteWholeText(int index, std::size_t nameSize, std::string_view text, std::int64_t whole,
                        std::uint64_t stamp) {
        if (text.empty()) {
            return false;
        }
        return WriteWhole(index, nameSize, whole, stamp);
    }
    // Writes the text of the entry's number kept by WriteWhole, when it has not been written:
    // whoever reads an entry's text by another way than Entry and Value (a view of the entry
    // kept from an earlier look-up) calls it first.
    void SyncText(int index) const {
        // Mostly another entry's number waits (a counter computed on beside the symbols read):
        // then this entry's own mark answers without a call.
        if (!m_behind.empty() &&
            (m_writesStamp != m_stamp.value || index < 0 || std::size_t(index) >= m_wholes.size() ||
             m_wholes[std::size_t(index)].textBehind)) {
            SyncTextSlow(index);
        }
    }
    // The value as WholeNumberText reads it, remembered with the entry until its value changes:
    // arithmetic on a symbol reads its text once, not at every step.
    [[gnu::always_inline]] [[nodiscard]] std::optional<std::int64_t> WholeValue(int index) const {
        if (m_writesStamp == m_stamp.value) {
            const TWhole& whole = m_wholes[std::size_t(index)];
            if (whole.state == TWhole::Yes) {
                return whole.value;
            }
            if (whole.state == TWhole::No) {
                return std::nullopt;
            }
        }
        return ReadWhole(index);
    }
    // The value as MpParseReal reads it, through WholeValue.
    [[nodiscard]] std::optional<double> RealValue(int index) const {
        if (const auto whole = WholeValue(index)) {
            return static_cast<double>(*whole);
        }
        return MpParseReal(Value(index));
    }
    // Rewrites an entry in place without re-sorting; callers switch sorting off around it.
    void Put(int index, std::string entry);
    // Put on a sorted table where the new entry stands in order with its neighbours, which is
    // what re-sorting the table after the Put would give; true when done. False, with nothing
    // changed, for an unsorted table or an entry that would move.
    bool PutInOrder(int index, std::string& entry);
    void Clear() noexcept {
        m_entries.clear();
        m_behind.clear();
        m_stamp.Renew();
    }

private:
    // A fresh value on construction, copy and move, for source and target alike.
    struct TStamp {
        std::uint64_t value = Next();
        TStamp() = default;
        TStamp(const TStamp&) noexcept {}
        TStamp(TStamp&& other) noexcept { other.Renew(); }
        TStamp& operator=(const TStamp&) noexcept {
            Renew();
            return *this;
        }
        TStamp& operator=(TStamp&& other) noexcept {
            Renew();
            other.Renew();
            return *this;
        }
        ~TStamp() = default;
        void Renew() noexcept { value = Next(); }
        static std::uint64_t Next() noexcept;
    };

    [[gnu::noinline]] void PutValue(int index, std::size_t head, std::string_view value) {
        if (m_writesStamp != m_stamp.value) {
            RestartValueWrites();
        }
        ++m_valueWrites[std::size_t(index)];
        TWhole& whole = m_wholes[std::size_t(index)];
        if (whole.textBehind) {
            DropBehind(index);
        }
        whole.state = TWhole::Unread;
        WriteText(index, head, value);
    }
    // The value's text into the entry after its head (the name and "="), nothing else changed.
    [[gnu::always_inline]] void WriteText(int index, std::size_t head,
                                          std::string_view value) const {
        std::string& entry = m_entries[std::size_t(index)];
        const std::size_t old = entry.size() - head;
        // The value may be the entry's own (a symbol defined as itself): CopyText and replace
        // both take a source that overlaps the target.
        if (old == value.size()) {
            CopyText(entry.data() + head, value.data(), value.size());
            return;
        }
        // Values of one symbol mostly differ in length by a digit or two and fit where the old
        // one stood: the entry is cut or lengthened in place and the value copied, which a
        // general replace (that must allow for a source inside the target) does at twice the
        // cost. A source inside the entry takes the replace.
        const auto at = reinterpret_cast<std::uintptr_t>(value.data());
        const auto from = reinterpret_cast<std::uintptr_t>(entry.data());
        if ((at + value.size() <= from || at >= from + entry.capacity()) &&
            head + value.size() <= entry.capacity()) {
            if (value.size() < old) {
                entry.resize(head + value.size());
            } else {
                entry.append(value.size() - old, '\0');
            }
            CopyText(entry.data() + head, value.data(), value.size());
            return;
        }
        entry.replace(head, std::string::npos, value.data(), value.size());
    }
    void RestartValueWrites() const;
    // WholeValue of an entry not read since its value changed.
    [[gnu::noinline]] std::optional<std::int64_t> ReadWhole(int index) const {
        if (m_writesStamp != m_stamp.value) {
            RestartValueWrites();
        }
        TWhole& whole = m_wholes[std::size_t(index)];
        if (whole.state == TWhole::Unread) {
            const auto read = WholeNumberText(Value(index));
            whole.value = read.value_or(0);
            whole.state = read ? TWhole::Yes : TWhole::No;
        }
        return whole.state == TWhole::Yes ? std::optional<std::int64_t>(whole.value) : std::nullopt;
    }
    void SyncTextSlow(int index) const;
    // Writes the text of every number kept as a number: before the entries change otherwise.
    void SyncAll() const;
    void DropBehind(int index) const;

    // Mutable: the text of a number kept as a number is written on its first reading.
    mutable std::vector<std::string> m_entries;
    bool m_sorted = true;
    TStamp m_stamp;
    // The entry that ReplaceValue found ordered by its name alone, under this stamp.
    int m_freeIndex = -1;
    std::uint64_t m_freeStamp = 0;
    // ValueWrites by entry, counted under m_writesStamp (the entries are then fixed in number).
    // WholeValue's reading of each entry, kept under m_writesStamp as well.
    // textBehind: the value is this whole number, and the entry's text after its head of head
    // bytes is not yet its text (WriteWhole).
    struct TWhole {
        enum TState : std::uint8_t { Unread, Yes, No };
        std::int64_t value = 0;
        TState state = Unread;
        bool textBehind = false;
        std::uint32_t head = 0;
    };
    mutable std::vector<std::uint64_t> m_valueWrites;
    mutable std::vector<TWhole> m_wholes;
    mutable std::uint64_t m_writesStamp = 0;
    // The entries whose textBehind is set, under m_writesStamp.
    mutable std::vector<int> m_behind;
};

// "NAME=VALUE", or NAME alone for an empty value.
[[nodiscard]] std::string MakeSymbolEntry(std::string_view name, std::string_view value);

} // namespace ds
