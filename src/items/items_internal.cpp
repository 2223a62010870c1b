/*
 * Supplies helpers for the status record, type files, item definitions and saved states. Type-file
 * reads go through one slot holding a replaceable source, and use the data-file layer while the
 * slot is null. Each state reader has two overloads, one over text lines and one over a storage
 * object. Both pass a converter to a shared template, which gives the default for an absent field,
 * the value for a good one and nullopt for a bad one, after passing the error to the item's list
 * if it has one.
 */
#include "items/items_internal.h"

#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/type_spec.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/message_box.h"
#include "foundation/number_conv.h"
#include "foundation/packed_list.h"
#include "template/macro_processor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

ITypeFileSource*& TypeFileSourceSlot() {
    static ITypeFileSource* source = nullptr;
    return source;
}

} // namespace

ITypeFileSource::~ITypeFileSource() = default;

// Ownership stays with the caller, who must clear or replace the source before destroying it, as
// later type-file reads would still call it. Null brings back the data-file layer.
void SetTypeFileSource(ITypeFileSource* source) {
    TypeFileSourceSlot() = source;
}

// --- status record -----------------------------------------------------------------------------

void DefineStatusSymbol(TKS_Sts& status, std::string_view name, std::string_view value) {
    // The macro processor is optional in a status record; without one the symbol is dropped and
    // the caller is not told.
    if (status.MacroProcessor) {
        status.MacroProcessor->Define(name, value);
    }
}

void AddToStatusListSymbol(TKS_Sts& status, std::string_view name, std::string_view item) {
    if (status.MacroProcessor) {
        status.MacroProcessor->AddToListSymbol(name, item);
    }
}

void ShowItemMessage(TKS_Sts*, std::string_view text) {
    ShowMessageBox(ERROR, text);
}

void ReportItemLoadError(TKS_Sts* status, std::string_view file, int line,
                         std::string_view message) {
    // A null status means the caller has no report to fill, so the message is discarded.
    if (status == nullptr) {
        return;
    }
    status->ErrorReport().AddFileMessage(mfError, file, line, message);
}

// --- type files --------------------------------------------------------------------------------

namespace {

// The record keeps each file's age as the object of its entry; the age is a 32-bit stamp, so it
// travels in the pointer-sized slot unchanged.
void* AgeObject(std::int32_t age) {
    // Going through intptr_t widens the age with its sign, so an age of -1 comes back from AgeOf
    // as -1 on 64-bit builds too.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(age));
}

std::int32_t AgeOf(const TEnglishStringList& list, int index) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(list.Objects(index)));
}

// Splits the entry at its first '=': "a=b=c" gives the name "a" and the prefix "b=c". An entry
// without '=' is all name and has an empty prefix, because substr with npos as its length takes
// the whole text.
TTypeFileRecord RecordAt(const TEnglishStringList& list, int index) {
    const std::string& entry = list[index];
    const std::size_t eq = entry.find('=');
    return TTypeFileRecord{entry.substr(0, eq),
                           eq == std::string::npos ? std::string() : entry.substr(eq + 1),
                           AgeOf(list, index)};
}

} // namespace

std::optional<TTypeFileRecord> FindTypeFileRecord(const TKS_Sts& status, std::string_view name) {
    const int index = status.TypeFiles.FindName(name);
    if (index < 0) {
        return std::nullopt;
    }
    return RecordAt(status.TypeFiles, index);
}

void AddTypeFileRecord(TKS_Sts& status, std::string_view name, std::string_view prefix,
                       std::int32_t age) {
    // The name must not contain '=', since RecordAt would cut it there; the prefix may. No lookup
    // is made first, so a caller wanting one record per name has to check with FindTypeFileRecord.
    status.TypeFiles.AddObject(std::string(name) + "=" + std::string(prefix), AgeObject(age));
}

void SetTypeFileAge(TKS_Sts& status, std::string_view name, std::int32_t age) {
    const int index = status.TypeFiles.FindName(name);
    // An unknown name changes nothing; records are created only by AddTypeFileRecord.
    if (index >= 0) {
        status.TypeFiles.SetObject(index, AgeObject(age));
    }
}

// Returns copies in list order, so later changes to the status record don't show in the result.
std::vector<TTypeFileRecord> TypeFileRecords(const TKS_Sts& status) {
    std::vector<TTypeFileRecord> records;
    for (int i = 0; i < status.TypeFiles.Count(); ++i) {
        records.push_back(RecordAt(status.TypeFiles, i));
    }
    return records;
}

namespace {

// Runs read with the source set for type files, else with the program's data-file layer. The
// layer is looked up on every call, since it is made anew when the data roots change.
template <typename Read> auto WithTypeFileSource(Read read) {
    if (ITypeFileSource* const source = TypeFileSourceSlot(); source != nullptr) {
        return read(*source);
    }
    // The layer exists only for this call, so read must return a value that doesn't point into it.
    TDataFilesTypeSource layer(DataFiles());
    return read(layer);
}

} // namespace

std::int32_t TypeFileAge(std::string_view relativeName) {
    return WithTypeFileSource([&](ITypeFileSource& source) { return source.Age(relativeName); });
}

std::optional<std::int32_t> PlainTypeFileAge(std::string_view relativeName) {
    return WithTypeFileSource(
        [&](ITypeFileSource& source) { return source.PlainAge(relativeName); });
}

std::optional<TLines> LoadTypeFileLines(std::string_view relativeName) {
    return WithTypeFileSource([&](ITypeFileSource& source) { return source.Load(relativeName); });
}

// --- reading definitions -----------------------------------------------------------------------

int BadNumberFieldLine(const TLines& lines, int cursor, std::string_view name) {
    // The search runs on a copy, so the caller's cursor stays where it was and the field can still
    // be read normally afterwards.
    int probe = cursor;
    if (!FindField(lines, probe, name)) {
        return 0;
    }
    const std::string_view value = ExtractFieldValue(name, lines[static_cast<std::size_t>(probe)]);
    // Either parser may accept the value, so the same check serves whole-number and fractional
    // fields.
    if (TryStrToInt64(value) || TryStrToFloat(value)) {
        return 0;
    }
    return probe + 1;
}

void ReportBadNumberField(const TInspItem& item, const TLines& lines, int cursor,
                          std::string_view name) {
    const int line = BadNumberFieldLine(lines, cursor, name);
    // An item outside a list has nowhere to send the error, so it is dropped.
    if (line <= 0 || item.list() == nullptr) {
        return;
    }
    item.list()->ReportDefinitionError(line, "Bad number in " + std::string(name) + " of item " +
                                                 item.itemName());
}

// --- reading states ----------------------------------------------------------------------------

void ReportStateError(const TInspItem& item, int line, std::string_view message) {
    if (item.list() != nullptr) {
        item.list()->ReportStateError(line, message);
    }
}

namespace {

std::optional<bool> BoolFromText(std::string_view value) {
    return TryStrToBool(TrimText(value));
}

// The storage forms write "Y" and "N" as well.
std::optional<bool> StorageBoolFromText(std::string_view value) {
    // Trimming comes first so that " Y " is still recognised by the comparisons below.
    const std::string_view text = TrimText(value);
    if (SameText(text, "Y")) {
        return true;
    }
    if (SameText(text, "N")) {
        return false;
    }
    return BoolFromText(text);
}

std::optional<int> IndexFromText(std::string_view text) {
    const std::optional<std::int64_t> value = TryStrToInt64(text);
    // The range is tested before narrowing: 2147483648 gives nullopt instead of turning into some
    // other int.
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::string BadStateText(std::string_view kind, std::string_view name, const TInspItem& item) {
    return "Bad " + std::string(kind) + " in " + std::string(name) + " of item " + item.itemName();
}

// Callers can tell three outcomes apart. An absent field gives def and leaves the cursor alone; a
// good one gives its value; a bad one gives nullopt and an error. In the last two cases the cursor
// moves past the line, so reading goes on after a bad value.
template <typename T, typename Convert>
std::optional<T> ReadStateField(const TInspItem& item, const TLines& lines, int& cursor,
                                std::string_view name, T def, std::string_view kind,
                                Convert convert) {
    int probe = cursor;
    if (!FindField(lines, probe, name)) {
        return def;
    }
    const std::optional<T> value =
        convert(ExtractFieldValue(name, lines[static_cast<std::size_t>(probe)]));
    // The new cursor serves twice: as the index of the next line and as the 1-based number of the
    // line just read. A field at index 4 sets it to 5, which is also the line reported below.
    cursor = probe + 1;
    if (!value) {
        ReportStateError(item, cursor, BadStateText(kind, name, item));
    }
    return value;
}

// The storage forms give no way to tell an absent value from a bad one, so the value is read as
// text; no stored value holds this one.
constexpr std::string_view AbsentStorageValue = "\x01(absent)\x01";

// The storage counterpart of ReadStateField, with the same three outcomes. There is no cursor to
// move, and the line for an error comes from the storage's own position.
template <typename T, typename Convert>
std::optional<T> ReadStorageField(const TInspItem& item, TAbstractStorage& storage,
                                  std::string_view name, T def, std::string_view kind,
                                  Convert convert) {
    // Passing the marker as the default makes an absent value come back as the marker, which is
    // then told apart from stored text that fails to convert.
    const std::string text = storage.ReadString(name, AbsentStorageValue);
    if (text == AbsentStorageValue) {
        return def;
    }
    const std::optional<T> value = convert(text);
    if (!value) {
        // The text form stands just past the value, so its position is the value's line.
        ReportStateError(item, storage.GetPosition(), BadStateText(kind, name, item));
    }
    return value;
}

} // namespace

std::optional<std::int64_t> ReadStateInt64(const TInspItem& item, const TLines& lines, int& cursor,
                                           std::string_view name, std::int64_t def) {
    return ReadStateField<std::int64_t>(item, lines, cursor, name, def, "number", TryStrToInt64);
}

std::optional<TExtended> ReadStateFloat(const TInspItem& item, const TLines& lines, int& cursor,
                                        std::string_view name, TExtended def) {
    return ReadStateField<TExtended>(item, lines, cursor, name, def, "number", TryStrToFloat);
}

std::optional<bool> ReadStateBool(const TInspItem& item, const TLines& lines, int& cursor,
                                  std::string_view name, bool def) {
    return ReadStateField<bool>(item, lines, cursor, name, def, "value", BoolFromText);
}

std::optional<int> ReadStateIndex(const TInspItem& item, const TLines& lines, int& cursor,
                                  std::string_view name, int def) {
    return ReadStateField<int>(item, lines, cursor, name, def, "number", IndexFromText);
}

std::optional<std::int64_t> ReadStateInt64(const TInspItem& item, TAbstractStorage& storage,
                                           std::string_view name, std::int64_t def) {
    return ReadStorageField<std::int64_t>(item, storage, name, def, "number", TryStrToInt64);
}

std::optional<TExtended> ReadStateFloat(const TInspItem& item, TAbstractStorage& storage,
                                        std::string_view name, TExtended def) {
    return ReadStorageField<TExtended>(item, storage, name, def, "number", TryStrToFloat);
}

std::optional<bool> ReadStateBool(const TInspItem& item, TAbstractStorage& storage,
                                  std::string_view name, bool def) {
    return ReadStorageField<bool>(item, storage, name, def, "value", StorageBoolFromText);
}

std::optional<int> ReadStateIndex(const TInspItem& item, TAbstractStorage& storage,
                                  std::string_view name, int def) {
    return ReadStorageField<int>(item, storage, name, def, "number", IndexFromText);
}

std::vector<std::string> SplitCommaList(std::string_view text) {
    // The text is converted to the packed form first because the count and item calls below work
    // on that form. A count of zero gives an empty vector.
    const std::string packed = MakePackedList(text, ',', true);
    std::vector<std::string> entries;
    const int count = PackedItemCount(packed);
    for (int i = 0; i < count; ++i) {
        entries.push_back(GetPackedItem(packed, i));
    }
    return entries;
}

} // namespace ds
