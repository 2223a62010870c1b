// Drives the sectioned-text readers and the packed-list functions over arbitrary file bytes. The
// first line of the input names the fields to look for; the rest is the text.

#include "foundation/english_string_list.h"
#include "foundation/number_conv.h"
#include "foundation/packed_list.h"
#include "foundation/sectioned_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void ReadEverything(const ds::TLines& text, std::string_view name) {
    int cursor = 0;
    for (int round = 0; round < 4 && cursor < static_cast<int>(text.size()); ++round) {
        (void)ds::FindSection(text, cursor, name);
        (void)ds::IsSectionAt(text, cursor);
        (void)ds::ReadStrField(text, cursor, name, "");
        (void)ds::ReadTextField(text, cursor, name, "");
        (void)ds::ReadInt64Field(text, cursor, name, 0);
        (void)ds::ReadIntField(text, cursor, name, 0);
        (void)ds::ReadBoolField(text, cursor, name, false);
        (void)ds::ReadFloatField(text, cursor, name, 0);
        (void)ds::ReadWindowStateField(text, cursor, name);
        ds::TLines list;
        ds::TRect rect;
        try {
            (void)ds::ReadIntFieldIfAt(text, cursor, name, 0);
            ds::ReadLinesField(text, cursor, name, list);
            (void)ds::ReadRectField(text, cursor, name, rect, {1024, 768});
        } catch (const std::runtime_error&) {
            // Refused values are the expected answer to broken input.
        }
        (void)ds::FindSectionUntil(text, cursor, name, 128, "Stop");
        (void)ds::NextSectionName(text, cursor);
    }
}

// Line breaks of a value only as CR LF pairs.
bool OnlyCrLfBreaks(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        if ((value[i] == '\r' && (i + 1 == value.size() || value[i + 1] != '\n')) ||
            (value[i] == '\n' && (i == 0 || value[i - 1] != '\r'))) {
            return false;
        }
    }
    return true;
}

void CheckTextRoundTrip(std::string_view value) {
    ds::TLines text;
    ds::WriteTextField(text, "T", value);
    ds::WriteStrField(text, "S", value);
    ds::WriteSection(text, "Next", true);
    int cursor = 0;
    const std::string back = ds::ReadTextField(text, cursor, "T", "");
    // Without NUL and cuts (escapes at most double a line), and with CR LF line breaks, a value
    // must come back byte for byte.
    if (value.size() < 4000 && value.find('\0') == std::string_view::npos &&
        OnlyCrLfBreaks(value) && back != value) {
        std::abort();
    }
    // No line of a written value may pass for a section header or end a search for one.
    cursor = 0;
    if (!ds::FindSection(text, cursor, "Next") || cursor != static_cast<int>(text.size())) {
        std::abort();
    }
}

void ExercisePackedList(std::string_view bytes) {
    const std::string list = ds::MakePackedList(bytes, ',', true);
    (void)ds::PackedItemCount(list);
    for (int i = -1; i <= 3; ++i) {
        (void)ds::GetPackedItem(bytes, i);
        (void)ds::PackedItemStart(bytes, i * 7);
        (void)ds::PackedItemEnd(bytes, i * 7);
    }
    (void)ds::IndexOfPackedItem(list, "a");
}

// The number parsers that loaders call on values taken from files.
void ExerciseNumbers(std::string_view bytes) {
    const std::string_view value = bytes.substr(0, 64);
    (void)ds::TryStrToInt64(value);
    (void)ds::BinToInt64(value);
    (void)ds::StrToDateDMY(value);
    (void)ds::HexToInt64Def(value, 0);
    if (const auto x = ds::TryStrToFloat(value)) {
        (void)ds::FloatToFieldText(*x);
        (void)ds::FloatToText6TrimE7(*x);
        (void)ds::FloatToIntText(*x);
    }
    try {
        (void)ds::StrToIntBase(value, ds::TIntgBase::radix16);
    } catch (const std::runtime_error&) {
    }
    try {
        (void)ds::LeadingNumberValue(value);
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ds::TLines text = ds::SplitLines(bytes);
    const std::string name = text.empty() ? std::string() : text.front().substr(0, 16);
    ReadEverything(text, name);
    ReadEverything(text, "");
    CheckTextRoundTrip(bytes);
    ExercisePackedList(bytes);
    ExerciseNumbers(bytes);
    return 0;
}
