/*
 * Turns the register text of the target into a tree of registers with sub-registers and a flat
 * list of one-bit flags, and writes changed values back as text. The first refresh parses the
 * whole structure; later ones replace just the top-level values, until Clear asks for a new parse.
 * Sub-registers carry no values of their own: a flag names its top-level register by index and its
 * bit by shift. Setting a flag changes that register's value and sends all registers to the
 * target, and a refused write is followed by a fresh read. The desktop section at the end keeps
 * the window's place and visibility.
 */
#include "debugger/registers_presenter.h"

#include "foundation/number_conv.h"
#include "foundation/text_utils.h"

#include <stdexcept>

namespace ds {

IRegisterAccess::~IRegisterAccess() = default;

namespace {

constexpr std::string_view StructureError = "Error in registr structure";

// Moves pos past the digits it returns. Without a digit the result is empty and pos stays, also at
// the very end of the text, where substr still accepts the position.
std::string_view Digits(std::string_view text, std::size_t& pos) {
    const std::size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) {
        ++pos;
    }
    return text.substr(start, pos - start);
}

// The end of a sub-list starting after its "(" and the number of its parts.
std::size_t ScanSubList(std::string_view text, std::size_t pos, int& parts) {
    // Parts are one more than the commas at depth 0: "A:1,B:3(C:1,D:2),E:4)" gives 3, because the
    // inner comma stands at depth 1.
    parts = 1;
    int depth = 0;
    bool inBraces = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        // Inside a description, commas and parentheses are plain text and must not count.
        if (inBraces) {
            inBraces = c != '}';
        } else if (c == '{') {
            inBraces = true;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0) {
                return pos;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            ++parts;
        }
    }
    // A list without its ")" ends at the end of the text.
    return pos;
}

// Reads entries of the form name{description}:width!(parts)=value. The description, the "!" for
// read-only and the parts are optional; the value is required at the top level and refused below
// it. All methods move the same m_pos, and flags go straight into the caller's vector, so those of
// a failed entry remain there for the caller to remove.
class TRegisterParser {
public:
    TRegisterParser(std::string_view text, std::vector<TRegisterFlag>& flags)
        : m_text(text), m_flags(flags) {}

    [[nodiscard]] bool AtEnd() const { return m_pos >= m_text.size(); }
    // A separator that is absent is no error here; the caller goes on at the same position.
    void SkipOne(char c) {
        if (!AtEnd() && m_text[m_pos] == c) {
            ++m_pos;
        }
    }
    // One entry; shift is its lowest bit in the top-level register.
    void Entry(TRegisterEntry& cell, std::size_t top, int shift, int depth) {
        // Each level recurses: a crafted text must not exhaust the stack.
        if (depth > TRegistersPresenter::MaxNesting) {
            throw std::runtime_error(std::string(StructureError));
        }
        const bool topLevel = depth == 0;
        cell.Name = Name();
        if (topLevel && cell.Name.empty()) {
            throw std::runtime_error("Main register has no name");
        }
        if (!AtEnd() && m_text[m_pos] == '{') {
            const std::size_t close = m_text.find('}', m_pos);
            // An unclosed description takes the rest of the text, and the test for ":" below then
            // throws.
            const std::size_t end = close == std::string_view::npos ? m_text.size() : close;
            cell.Description = std::string(m_text.substr(m_pos + 1, end - m_pos - 1));
            m_pos = close == std::string_view::npos ? end : end + 1;
        }
        if (AtEnd() || m_text[m_pos] != ':') {
            throw std::runtime_error(std::string(StructureError));
        }
        ++m_pos;
        const std::int64_t width = StrToIntBase(Digits(m_text, m_pos), TIntgBase::radix10);
        // The limit also bounds the flags: parts are at least one bit wide and add up to their
        // register, so no shift exceeds 31.
        if (width <= 0 || width > 32) {
            throw std::runtime_error("Error in register width");
        }
        cell.Width = static_cast<int>(width);
        if (!AtEnd() && m_text[m_pos] == '!') {
            cell.ReadOnly = true;
            ++m_pos;
        }
        if (!AtEnd() && m_text[m_pos] == '(') {
            SubList(cell, top, shift, depth);
        }
        if (topLevel) {
            if (AtEnd() || m_text[m_pos] != '=') {
                throw std::runtime_error("Error in value, \"=\" not found");
            }
            ++m_pos;
            cell.Value = StrToIntBase(Digits(m_text, m_pos), TIntgBase::radix10);
        } else if (!AtEnd() && m_text[m_pos] == '=') {
            throw std::runtime_error("Error in value, value not expected in registr structure");
        }
        // At this point the shift is relative to the entry itself; each enclosing SubList adds the
        // offset of its part afterwards. Flags beyond MaxFlags are left out without an error, and
        // the parse goes on.
        if (cell.Width == 1 && cell.Name.size() < 3 && !cell.ReadOnly &&
            m_flags.size() < TRegistersPresenter::MaxFlags) {
            m_flags.push_back({cell.Name, top, shift});
        }
    }

private:
    std::string Name() {
        const std::size_t start = m_pos;
        while (!AtEnd()) {
            const char c = m_text[m_pos];
            // A colon ends the name only when a digit follows, so "A:B:8" is the name "A:B" with
            // width 8.
            if (c == '{' || (c == ':' && m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1]))) {
                break;
            }
            ++m_pos;
        }
        return std::string(m_text.substr(start, m_pos - start));
    }
    void SubList(TRegisterEntry& cell, std::size_t top, int shift, int depth) {
        ++m_pos;
        int parts = 0;
        const std::size_t end = ScanSubList(m_text, m_pos, parts);
        // The widths are added in an int: a byte would let 256 + 8 pass for 8.
        int sum = 0;
        std::vector<TRegisterEntry> subs(static_cast<std::size_t>(parts));
        // Where the flags of each part begin in m_flags, those of its nested parts included.
        std::vector<std::size_t> flagStarts;
        for (TRegisterEntry& sub : subs) {
            flagStarts.push_back(m_flags.size());
            // The part's place is not known before the widths of the parts after it, so it is
            // parsed with shift 0 and its flags are moved below.
            Entry(sub, top, 0, depth + 1);
            sum += sub.Width;
            SkipOne(',');
        }
        // The parts must end exactly where the scan ahead found the list's end. In "(A:1x)" the
        // parse stops at the "x" and is refused.
        if (m_pos != end) {
            throw std::runtime_error("Internal decode error");
        }
        if (sum != cell.Width) {
            throw std::runtime_error("Sub-registers of \"" + cell.Name +
                                     "\" has another width than the register");
        }
        // The parts run from the most significant bit down: their flags move up by the
        // widths of the parts after them.
        int below = 0;
        // Runs from the last part to the first. For "F:8(S:1,Z:1,R:6)", R leaves below at 6, so Z
        // gets shift 6 and S gets shift 7.
        for (std::size_t i = subs.size(); i-- > 0;) {
            const std::size_t stop = i + 1 < subs.size() ? flagStarts[i + 1] : m_flags.size();
            for (std::size_t f = flagStarts[i]; f < stop; ++f) {
                m_flags[f].Shift += shift + below;
            }
            below += subs[i].Width;
        }
        cell.SubRegisters = std::move(subs);
        SkipOne(')');
    }

    std::string_view m_text;
    std::vector<TRegisterFlag>& m_flags;
    std::size_t m_pos = 0;
};

} // namespace

void TRegistersPresenter::ParseStructure(std::string_view text,
                                         std::vector<TRegisterEntry>& registers,
                                         std::vector<TRegisterFlag>& flags) {
    registers.clear();
    flags.clear();
    TRegisterParser parser(text, flags);
    while (!parser.AtEnd()) {
        TRegisterEntry cell;
        try {
            // The entry joins the list only once it is complete, so registers.size() is the index
            // it will have, and its flags can store that index already.
            parser.Entry(cell, registers.size(), 0, 0);
        } catch (...) {
            // The registers parsed before the fault stay shown; the flags of the one that failed
            // would name a register that is not there.
            std::erase_if(flags, [&registers](const TRegisterFlag& flag) {
                return flag.Register >= registers.size();
            });
            throw;
        }
        registers.push_back(std::move(cell));
        parser.SkipOne(';');
    }
}

// Takes values by position and compares no names, so the text must list the same registers in the
// same order as when it was parsed. Names, widths and flags stay as they are.
void TRegistersPresenter::ReadValues(std::string_view text,
                                     std::vector<TRegisterEntry>& registers) {
    std::size_t pos = 0;
    for (TRegisterEntry& cell : registers) {
        bool inBraces = false;
        for (; pos < text.size(); ++pos) {
            const char c = text[pos];
            if (c == '{' || c == '}') {
                // A "=" in a description is not a value: "A{x=1}:8=5;B:8=7" gives 5 and 7.
                inBraces = c == '{';
            } else if (c == '=' && !inBraces) {
                break;
            }
        }
        // Steps over the "="; if the text ran out, pos stays at its end and the digits are empty.
        if (pos < text.size()) {
            ++pos;
        }
        cell.Value = StrToIntBase(Digits(text, pos), TIntgBase::radix10);
    }
}

// Gives for example "A=5;B=7;" with decimal values. Sub-registers are not listed, since their bits
// are part of the top-level value.
std::string TRegistersPresenter::WriteBackText(const std::vector<TRegisterEntry>& registers) {
    std::string text;
    for (const TRegisterEntry& cell : registers) {
        text += cell.Name + "=" + std::to_string(cell.Value) + ";";
    }
    return text;
}

// Resetting m_parsed makes the next refresh read the structure again, not just the values.
void TRegistersPresenter::Clear() {
    m_registers.clear();
    m_flags.clear();
    m_parsed = false;
}

// False means there was no text to read; the registers held so far then stay.
bool TRegistersPresenter::RefreshRegisters() {
    const std::optional<std::string> text = m_access.RegistersText();
    if (!text) {
        return false;
    }
    if (m_parsed) {
        ReadValues(*text, m_registers);
        return true;
    }
    m_parsed = false;
    ParseStructure(*text, m_registers, m_flags);
    // Set only after the parse succeeded: if it throws, the next refresh parses the structure
    // again.
    m_parsed = true;
    return true;
}

// Expects the new value to be in m_registers already. When the target refuses it, reading again
// replaces it with what the target holds.
bool TRegistersPresenter::RegistersChanged() {
    if (m_access.SetRegisters(WriteBackText(m_registers))) {
        return true;
    }
    (void)RefreshRegisters();
    return false;
}

// With value 64 and shift 6 the bit lands at position 0 and the flag is set. An index out of range
// throws.
bool TRegistersPresenter::FlagChecked(std::size_t flag) const {
    const TRegisterFlag& f = m_flags.at(flag);
    return ((m_registers.at(f.Register).Value >> f.Shift) & 1) != 0;
}

bool TRegistersPresenter::SetFlag(std::size_t flag, bool checked) {
    // Tested before anything is changed, so a running target leaves the shown values untouched.
    if (!m_access.IsTargetHalted()) {
        return false;
    }
    const TRegisterFlag& f = m_flags.at(flag);
    std::int64_t& value = m_registers.at(f.Register).Value;
    // The one is 64 bits wide because shifting a plain int by 31 would reach its sign bit. With
    // shift 6, clearing turns 65 into 1 and setting turns 1 back into 65.
    const std::int64_t bit = std::int64_t{1} << f.Shift;
    value = checked ? (value | bit) : (value & ~bit);
    return RegistersChanged();
}

void TRegistersDesktopSection::SaveDesktop(TLines& lines, bool) const {
    // A window the user closed during the session does not come back with the next one.
    const std::optional<TRect> open = m_openRect ? m_openRect() : std::nullopt;
    // Comes before the two writes because they save the state this call works on.
    m_state.Sync.TakePlace(open, m_state.Rect, !open && m_state.Sync.SessionActive);
    WriteRectField(lines, "Rect", m_state.Rect);
    WriteBoolField(lines, "WindowVisible", m_state.Sync.WindowVisible);
}

// Reads the fields in the order SaveDesktop writes them, with one shared cursor. The rectangle is
// read into a copy, so a failed read keeps the present one.
void TRegistersDesktopSection::LoadDesktop(TLinesView lines, int& cursor, bool) {
    TRect rect = m_state.Rect;
    if (ReadRectField(lines, cursor, "Rect", rect, UnclampedScreen)) {
        m_state.Rect = rect;
    }
    m_state.Sync.WindowVisible = ReadBoolField(lines, cursor, "WindowVisible", false);
}

} // namespace ds
