/*
 * Answers questions about pins, A/D channels and register bits from the text lists of the CPU
 * model. A register query picks one of two sorted lists, finds the line of the register and hands
 * the text after "=" to a parser for masks or bit records. The lists and the channel orders are
 * built on first use and kept in the CPU's lookups, which also remember the last line found, so
 * even const queries change that shared state.
 */
#include "cpu/pin_lists.h"

#include "cpu/cpu_bean.h"
#include "devices/device_feature_set.h"
#include "foundation/number_conv.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

namespace {

constexpr int FeatADC = 24;

// Gives at least one part: an empty text yields one empty part and "a,,b" three. The parts are
// views into the text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// The digit test comes before the conversion, so signs, blanks and other number formats are
// refused. The limit makes the cast to int lossless.
std::optional<int> ParsedBitNumber(std::string_view text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto value = TryStrToInt64(text);
    if (!value || *value > 65535) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// One bit record "S;name;hint": S a bit number or a range lo-hi.
struct TBitRecord {
    int Low = 0;
    int High = 0;
    bool Range = false;
    std::string_view Name;
    // From the ";" after the name to the end of the record, that ";" included.
    std::string_view Hint;
    // The text before the first ";". Its length also tells where the name starts in the record.
    std::string_view Bits;
};

// Splits "4-7;PS;Scale" into the bits 4 to 7, the name "PS" and the hint ";Scale". A record
// without ";" or with a bit number that does not parse gives nullopt, and the caller skips it. The
// views point into the record.
std::optional<TBitRecord> ParseBitRecord(std::string_view record) {
    const std::size_t first = record.find(';');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    TBitRecord result;
    result.Bits = record.substr(0, first);
    const std::size_t second = record.find(';', first + 1);
    result.Name = record.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                            : second - first - 1);
    result.Hint = second == std::string_view::npos ? std::string_view() : record.substr(second);
    const std::size_t dash = result.Bits.find('-');
    if (dash == std::string_view::npos) {
        const auto bit = ParsedBitNumber(result.Bits);
        if (!bit) {
            return std::nullopt;
        }
        result.Low = result.High = *bit;
        return result;
    }
    const auto low = ParsedBitNumber(result.Bits.substr(0, dash));
    const auto high = ParsedBitNumber(result.Bits.substr(dash + 1));
    if (!low || !high) {
        return std::nullopt;
    }
    result.Low = *low;
    result.High = *high;
    result.Range = true;
    return result;
}

// For a range this is the low bit: "4-7" gives "4".
std::string LeadingDigits(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
        ++n;
    }
    return std::string(text.substr(0, n));
}

// The mask character of bit n, counted from the right; the whole mask for every bit.
std::string MaskAnswer(std::string_view value, std::size_t fieldIndex, int bit) {
    const std::vector<std::string_view> fields = Split(value, ',');
    if (fieldIndex >= fields.size()) {
        return {};
    }
    const std::string_view mask = fields[fieldIndex];
    if (bit == AllRegisterBits) {
        return std::string(mask);
    }
    // A bit beyond the mask's width has no character; the answer is empty, not a read past it.
    if (bit < 0 || static_cast<std::size_t>(bit) >= mask.size()) {
        return {};
    }
    // Bit 0 is the last character. In the mask "0010" bit 1 is at 4 - 1 - 1 = 2, which is "1".
    return std::string(1, mask[mask.size() - static_cast<std::size_t>(bit) - 1]);
}

bool TakesHint(TRegisterQuery kind) {
    return kind == TRegisterQuery::BitHint || kind == TRegisterQuery::BitsHint;
}

// Goes through the "#"-separated records. Names, sizes and offsets are returned at the first
// match. A hint of an exact bit, or of a range asked for as a whole, is only stored, so a later
// record for the same bit replaces it.
std::string BitRecordsAnswer(std::string_view value, TRegisterQuery kind, int bit,
                             std::string_view field) {
    std::string answer;
    for (const std::string_view text : Split(value, '#')) {
        const std::optional<TBitRecord> record = ParseBitRecord(text);
        if (!record) {
            continue;
        }
        if (kind == TRegisterQuery::BitOffset) {
            // The name must be followed by a ";", so a record that ends with its name does not
            // count. The size test keeps the index inside the record.
            if (record->Name == field && text.size() > record->Bits.size() + 1 + field.size() &&
                text[record->Bits.size() + 1 + field.size()] == ';') {
                return LeadingDigits(record->Bits);
            }
            continue;
        }
        // For the record "4-7", bit 4 sets rangeFrom and rangeOver, bits 5 to 7 only rangeOver. A
        // single bit number sets neither, only exact.
        const bool exact = !record->Range && record->Low == bit;
        const bool rangeFrom = record->Range && record->Low == bit;
        const bool rangeOver = record->Range && record->Low <= bit && record->High >= bit;
        if (exact) {
            if (kind == TRegisterQuery::BitsSize) {
                return "1";
            }
            if (kind == TRegisterQuery::BitName || kind == TRegisterQuery::BitsName) {
                return std::string(record->Name);
            }
            if (TakesHint(kind)) {
                answer = std::string(record->Hint);
            }
            continue;
        }
        // The Bits queries treat a range as one field and find it by its low bit alone; bit 5 of
        // "4-7" gets no answer here.
        if (rangeFrom && (kind == TRegisterQuery::BitsName || kind == TRegisterQuery::BitsSize ||
                          kind == TRegisterQuery::BitsHint)) {
            if (kind == TRegisterQuery::BitsSize) {
                // For "4-7" asked at bit 4 this is 7 - 4 + 1 = 4.
                return std::to_string(record->High - bit + 1);
            }
            if (kind == TRegisterQuery::BitsName) {
                return std::string(record->Name);
            }
            answer = std::string(record->Hint);
            continue;
        }
        // A single bit within a range gets a name made from its place: bit 5 of "4-7;PS" is "PS1".
        if (rangeOver && kind == TRegisterQuery::BitName) {
            return std::string(record->Name) + std::to_string(bit - record->Low);
        }
        if (rangeOver && kind == TRegisterQuery::BitHint) {
            return std::string(record->Hint) + ", bit " + std::to_string(bit - record->Low);
        }
    }
    return answer;
}

// Access, reset and width are read from the resource list, the other queries from the register bit
// list. The choice must match the parser that RegisterBitAnswer uses for the same kind.
bool UsesResourceList(TRegisterQuery kind) {
    return kind == TRegisterQuery::BitAccess || kind == TRegisterQuery::BitReset ||
           kind == TRegisterQuery::Width;
}

} // namespace

// Works on the text after "=" only and needs no CPU. The mask fields are counted from 0 between
// the commas: the reset mask is field 1, the access mask field 2.
std::string RegisterBitAnswer(std::string_view value, TRegisterQuery kind, int bit,
                              std::string_view field) {
    switch (kind) {
    case TRegisterQuery::BitAccess:
        return MaskAnswer(value, 2, bit);
    case TRegisterQuery::BitReset:
        return MaskAnswer(value, 1, bit);
    case TRegisterQuery::Width: {
        // The width is the length of the last field: "X,0000,rrrr" has 11 characters and its last
        // comma at 6, so 11 - 6 - 1 = 4. Without a comma the whole value counts.
        const std::size_t comma = value.rfind(',');
        return std::to_string(comma == std::string_view::npos ? value.size()
                                                              : value.size() - comma - 1);
    }
    case TRegisterQuery::BitName:
    case TRegisterQuery::BitHint:
    case TRegisterQuery::BitsName:
    case TRegisterQuery::BitsSize:
    case TRegisterQuery::BitOffset:
    case TRegisterQuery::BitsHint:
        return BitRecordsAnswer(value, kind, bit, field);
    }
    return {};
}

// Tries the line found last, then the place the sorted search gives, then every line. A hit
// updates LastFound, so a run of queries about one register needs no search.
std::optional<std::string> TSortedRegisterList::EntryValue(std::string_view name) {
    // The "=" belongs to the key, so that "P1" does not match the line of "P10".
    const std::string key = std::string(name) + "=";
    const auto valueAt = [&](int index) -> std::optional<std::string> {
        if (index < 0 || index >= Lines.Count()) {
            return std::nullopt;
        }
        const std::string& line = Lines[index];
        if (line.compare(0, key.size(), key) != 0) {
            return std::nullopt;
        }
        LastFound = index;
        return line.substr(key.size());
    };
    if (auto value = valueAt(LastFound)) {
        return value;
    }
    // The key lacks the value part of a line, so the result of Find is not used; what counts is
    // whether the line at the index it leaves starts with the key.
    int index = -1;
    (void)Lines.Find(key, index);
    if (auto value = valueAt(index)) {
        return value;
    }
    // The list's order need not agree with a byte-wise prefix, so a miss is confirmed in full.
    for (int i = 0; i < Lines.Count(); ++i) {
        if (auto value = valueAt(i)) {
            return value;
        }
    }
    return std::nullopt;
}

// --- TCpu ----------------------------------------------------------------------------------------

std::vector<std::string> TCpu::GetDevicePinList(std::string_view device, TPinRole role) const {
    // Reads the entry with the bare role name first and then those numbered from 0, until one is
    // missing.
    const std::string roleName(PinRoleNames[static_cast<std::size_t>(role)]);
    std::vector<std::string> pins;
    for (int i = -1;; ++i) {
        const std::string entry = i < 0 ? roleName : roleName + std::to_string(i);
        const std::string value = GetDeviceSpecialValue(device, entry);
        if (value.empty()) {
            // The bare name and number 0 may both be absent, so numbering can start at 1; from 1
            // on the first gap ends the list.
            if (i > 0) {
                break;
            }
            continue;
        }
        const auto number = TryStrToInt64(value);
        // A value that is no number in this range ends the list, and the pins read so far are
        // returned.
        if (!number || *number < 0 || *number > 65535) {
            break;
        }
        std::string pin;
        // With this number the pin comes from the entry's argument: its resolved device name, or
        // the argument itself if that resolves to nothing.
        if (*number == 65535) {
            const std::string argument = GetDeviceSpecialArgument(device, entry);
            ResolveDeviceName(argument, pin);
            if (pin.empty()) {
                pin = argument;
            }
        } else {
            pin = GetPinName(static_cast<int>(*number));
        }
        // Pins without a name are left out, so a place in the result is not the number of the
        // entry.
        if (!pin.empty()) {
            pins.push_back(pin);
        }
    }
    return pins;
}

// Lists the channels member by member, with an empty string for each unused place within a member.
// A member without a pin list stands for itself as a channel.
std::vector<std::string> TCpu::ADChannelsOfMembers(const std::vector<std::string>& members) const {
    std::vector<std::string> channels;
    for (const std::string& member : members) {
        const TNewList pins = GetDeviceCooperatives(member, {FeatADC, FeatISPIN}, {});
        if (!pins) {
            channels.push_back(member);
            continue;
        }
        // The next free place within this member; it starts again at 0 for each one.
        int k = 0;
        for (const std::string& pin : *pins) {
            if (std::find(channels.begin(), channels.end(), pin) != channels.end()) {
                continue;
            }
            const int h = GetADChannelIndex(member, pin);
            // The pins must come in rising order of their index, since a place already passed
            // cannot be filled any more. A negative index passes this test and takes the next
            // place.
            if (h >= 0 && h < k) {
                throw std::runtime_error(
                    "Error in A/D channels numberring inside A/D result register (CPU=" +
                    CpuName() + ")");
            }
            // Pins with the indexes 0 and 2 give pin, empty, pin: after the first k is 1, and one
            // hole is added before k reaches 2.
            for (; h >= 0 && k < h; ++k) {
                channels.emplace_back();
            }
            channels.push_back(pin);
            ++k;
        }
    }
    return channels;
}

// Combines the channels of the converter's members with its own cooperatives, which follow at the
// end. The result is null when neither lookup gives any.
TNewList TCpu::GetADChannelsInResultOrder(std::string_view converter, bool withoutOwnCooperatives,
                                          bool keepHoles) const {
    TNewList channels;
    const auto cached = m_lookups.ADChannelOrders.find(converter);
    if (cached != m_lookups.ADChannelOrders.end()) {
        channels = cached->second;
    } else if (const TNewList members =
                   GetDeviceMembers(converter, {FeatADC}, nullptr, {FeatISPIN})) {
        channels = ADChannelsOfMembers(*members);
        // Stored with its holes and without the converter's own cooperatives, so one cached order
        // serves all combinations of the two flags. A converter without members is not stored and
        // is looked up again each time.
        m_lookups.ADChannelOrders.emplace(std::string(converter), *channels);
    }
    if (!withoutOwnCooperatives) {
        const TNewList own =
            GetDeviceCooperatives(converter, {FeatADC}, {FeatINTERRUPT, FeatISPIN});
        if (own && !own->empty()) {
            if (!channels) {
                channels.emplace();
            }
            channels->insert(channels->end(), own->begin(), own->end());
        }
    }
    if (channels && !keepHoles) {
        // Works on the caller's copy; the cached order keeps its holes.
        std::erase(*channels, std::string());
    }
    return channels;
}

TSortedRegisterList& TCpu::SortedRegisterList(bool resources) const {
    std::optional<TSortedRegisterList>& cache =
        resources ? m_lookups.Resources : m_lookups.RegisterBits;
    if (cache) {
        return *cache;
    }
    TSortedRegisterList list;
    // Order and duplicates are set before the lines go in, so that lines that compare equal are
    // all kept.
    list.Lines.SetSorted(true);
    list.Lines.SetDuplicates(TDuplicates::dupAccept);
    list.Lines.AddStrings(ListOrEmpty(resources ? GetResourceList() : GetRegisterBitList()));
    // A list asked for before the model loaded is empty; it is made again once there are lines.
    if (list.Lines.Empty()) {
        // Both kinds share this one object, so a reference to an empty list holds only until the
        // next empty list is made.
        m_lookups.EmptyList = std::move(list);
        return m_lookups.EmptyList;
    }
    cache = std::move(list);
    return *cache;
}

const TEnglishStringList& TCpu::GetSortedRegisterBitList() const {
    return SortedRegisterList(false).Lines;
}

const TEnglishStringList& TCpu::GetSortedResourceList() const {
    return SortedRegisterList(true).Lines;
}

bool TCpu::IsListedRegister(std::string_view name) const {
    return SortedRegisterList(true).EntryValue(name).has_value();
}

// An unknown register and a query without an answer both give an empty string; IsListedRegister
// tells whether the resource list has the name.
std::string TCpu::GetRegisterBitInfo(std::string_view name, std::string_view field,
                                     TRegisterQuery kind, int bit) const {
    const std::optional<std::string> value =
        SortedRegisterList(UsesResourceList(kind)).EntryValue(name);
    if (!value) {
        return {};
    }
    return RegisterBitAnswer(*value, kind, bit, field);
}

std::string TCpu::GetRegisterInfo(std::string_view reg, TRegisterQuery query, int bit,
                                  std::string_view bitName) const {
    return GetRegisterBitInfo(reg, bitName, query, bit);
}

} // namespace ds
