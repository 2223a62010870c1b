#include "foundation/file_pak.h"

#include "foundation/ascii.h"
#include "foundation/input_error.h"
#include "foundation/my_lzh.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "platform/file_date.h"
#include "platform/file_reader.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "platform/quoted.h"
#include "platform/random_access_file.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view IndexSection = "PACKAGE INDEX";
constexpr std::string_view CountField = "FileCount";
constexpr std::string_view NameField = "FileName";
constexpr std::string_view OffsetField = "FileOffset";
constexpr std::string_view SizeField = "FileSize";
constexpr std::string_view DateField = "FileDate";
constexpr std::string_view UpdateExtension = ".KSupd";
constexpr std::string_view Corrupted = "Package is corrupted";
constexpr std::string_view DuplicateEntryError = "String list does not allow duplicates";
constexpr std::string_view EncipheredNotSupported = "Enciphered update packages are not supported";
// Entry offsets and sizes are stored as signed 32-bit numbers.
constexpr std::uint64_t MaxDataSize = std::numeric_limits<std::int32_t>::max();
// ReadUpdateDescription looks at no more than this much of a file and of its plain content.
constexpr std::int64_t DescriptionFileBytes = 20480;
constexpr std::int64_t DescriptionPlainBytes = 16384;

[[noreturn]] void ThrowBadName(std::string_view name) {
    throw std::runtime_error(std::string(Corrupted) + ", bad file name " + Quoted(name));
}

// Names of the index and of update packages become paths below the package folder.
void RequireSafeName(std::string_view name) {
    if (!IsSafeRelativeName(name)) {
        ThrowBadName(name);
    }
}

bool NameLess(const TFileInPackage& a, const TFileInPackage& b) {
    return CompareText(a.name, b.name) < 0;
}

// Separator-blind, case-blind prefix test of stored and native names.
bool StartsWithFolder(std::string_view name, std::string_view folder) {
    if (folder.empty() || name.size() < folder.size()) {
        return false;
    }
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const bool sepA = name[i] == '\\' || name[i] == '/';
        const bool sepB = folder[i] == '\\' || folder[i] == '/';
        if (sepA != sepB || (!sepA && AsciiUpper(name[i]) != AsciiUpper(folder[i]))) {
            return false;
        }
    }
    return true;
}

std::string WithUpdateExtension(std::string_view fileName) {
    std::string name(fileName);
    if (FileExtNoDot(name).empty()) {
        name += UpdateExtension;
    }
    return name;
}

// Reads a 32-bit little-endian length at pos; throws when the content ends before it.
std::uint32_t TakeLe32(std::string_view bytes, std::size_t& pos) {
    if (bytes.size() < 4 || pos > bytes.size() - 4) {
        throw std::runtime_error(std::string(Corrupted));
    }
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[pos + std::size_t(i)]);
    }
    pos += 4;
    return v;
}

std::string_view TakeBytes(std::string_view bytes, std::size_t& pos, std::uint32_t length) {
    if (length > bytes.size() - pos) {
        throw std::runtime_error(std::string(Corrupted));
    }
    const std::string_view part = bytes.substr(pos, length);
    pos += length;
    return part;
}

std::string LinesWithCrLf(const TLines& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

} // namespace

// Moves the cursor onto the field, which must be the next line of the index that is not empty
// or a comment: searching further would take the field of the next entry.
static void RequireIndexField(const TLines& lines, int& cursor, std::string_view field,
                              std::string_view fileName) {
    if (!IsFieldAt(lines, cursor, field) || !FindField(lines, cursor, field)) {
        ThrowInputError(fileName, cursor + 1, Corrupted);
    }
}

// The number of a field that must come next in the index; a missing or malformed one makes the
// package corrupted at the line where it should stand.
static std::int64_t ReadIndexNumber(const TLines& lines, int& cursor, std::string_view field,
                                    std::string_view fileName) {
    RequireIndexField(lines, cursor, field, fileName);
    const auto value =
        TryStrToInt64(ExtractFieldValue(field, lines[static_cast<std::size_t>(cursor)]));
    if (!value) {
        ThrowInputError(fileName, cursor + 1, Corrupted);
    }
    ++cursor;
    return *value;
}

std::vector<TFileInPackage> ParsePackageIndex(const TLines& lines, std::string_view fileName,
                                              std::uint64_t dataSize) {
    std::vector<TFileInPackage> entries;
    int cursor = 0;
    if (!FindSection(lines, cursor, IndexSection)) {
        ThrowInputError(fileName, 1, Corrupted);
    }
    // Every number is checked: an index cut short or damaged must not turn into entries of size
    // 0 or a package that silently lacks its last files.
    const std::int64_t count = ReadIndexNumber(lines, cursor, CountField, fileName);
    if (count < 0) {
        ThrowInputError(fileName, cursor, Corrupted);
    }
    for (std::int64_t i = 0; i < count; ++i) {
        RequireIndexField(lines, cursor, NameField, fileName);
        const int line = cursor + 1;
        TFileInPackage entry;
        entry.name = ReadStrField(lines, cursor, NameField, "");
        if (entry.name.empty()) {
            continue;
        }
        // A member's name must stay below the package folder and its bytes must lie inside the
        // data file, since both become paths and reads.
        if (!IsSafeRelativeName(entry.name)) {
            ThrowInputError(fileName, line, Corrupted);
        }
        const std::int64_t offset = ReadIndexNumber(lines, cursor, OffsetField, fileName);
        const std::int64_t size = ReadIndexNumber(lines, cursor, SizeField, fileName);
        if (offset < 0 || size < 0 || std::uint64_t(offset) > dataSize ||
            std::uint64_t(size) > dataSize - offset ||
            std::uint64_t(offset) + std::uint64_t(size) > MaxDataSize) {
            ThrowInputError(fileName, line, Corrupted);
        }
        const std::int64_t date = ReadIndexNumber(lines, cursor, DateField, fileName);
        if (date < std::numeric_limits<std::int32_t>::min() ||
            date > std::numeric_limits<std::int32_t>::max()) {
            ThrowInputError(fileName, cursor, Corrupted);
        }
        entry.offset = static_cast<std::int32_t>(offset);
        entry.size = static_cast<std::int32_t>(size);
        entry.date = static_cast<std::int32_t>(date);
        entries.push_back(std::move(entry));
    }
    if (IsFieldAt(lines, cursor, NameField)) {
        // More entries than counted: the count was damaged.
        ThrowInputError(fileName, cursor + 1, Corrupted);
    }
    return entries;
}

TFilePak::TFilePak(std::string_view name, bool readOnly) : m_writable(!readOnly) {
    const std::string full = AbsolutePath(name);
    const std::size_t slash = full.rfind('/');
    m_directory = full.substr(0, slash + 1);
    m_fileName = full.substr(slash + 1);
    const bool exists = ds::FileExists(full);
    if (!m_writable && !exists) {
        return;
    }
    try {
        if (m_writable) {
            m_file = std::make_unique<TRandomAccessFile>(full, true);
        } else {
            m_reader = std::make_unique<TFileReader>(full);
        }
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Cannot open file: " + Quoted(name));
    }
    if (m_writable && !exists) {
        try {
            SaveIndex();
        } catch (const std::runtime_error&) {
            // A data file without its index could never be opened again.
            m_file.reset();
            (void)RemoveFile(full);
            throw;
        }
        return;
    }
    LoadIndex();
}

TFilePak::~TFilePak() = default;

bool TFilePak::HasDataFile() const noexcept {
    return m_file != nullptr || m_reader != nullptr;
}

std::uint64_t TFilePak::DataSize() const {
    if (m_file) {
        return m_file->Size();
    }
    return m_reader ? m_reader->Size() : 0;
}

std::string TFilePak::ReadData(std::uint64_t offset, std::uint64_t length) const {
    if (m_file) {
        return m_file->ReadAt(offset, length);
    }
    return m_reader ? m_reader->ReadAt(offset, length) : std::string();
}

void TFilePak::RequireDataFile() const {
    if (!HasDataFile()) {
        throw std::runtime_error("No package open");
    }
}

const TFileInPackage& TFilePak::Entry(int index) const {
    if (index < 0 || index >= Count()) {
        throw std::runtime_error("Index out of range");
    }
    return m_entries[std::size_t(index)];
}

void TFilePak::Sort() {
    std::stable_sort(m_entries.begin(), m_entries.end(), NameLess);
}

void TFilePak::LoadIndex() {
    const std::string path = IndexPath();
    m_entries = ParsePackageIndex(SplitLines(ReadFileBytes(path)), path, DataSize());
    Sort();
}

std::string TFilePak::IndexText() const {
    TLines lines;
    WriteSection(lines, IndexSection, false);
    WriteInt64Field(lines, CountField, Count());
    for (const TFileInPackage& e : m_entries) {
        WriteStrField(lines, NameField, e.name);
        WriteInt64Field(lines, OffsetField, e.offset);
        WriteInt64Field(lines, SizeField, e.size);
        WriteInt64Field(lines, DateField, e.date);
    }
    WriteSection(lines, "_end_", true);
    return LinesWithCrLf(lines);
}

void TFilePak::SaveIndex() {
    if (!m_indexSaving) {
        m_indexDirty = true;
        return;
    }
    // The data file is always written before the index: an index that is not yet rewritten
    // only misses the newest bytes, while a new index over old data would point at the wrong
    // bytes.
    WriteFileAtomic(IndexPath(), IndexText());
    m_indexDirty = false;
}

void TFilePak::SetIndexSaving(bool on) {
    m_indexSaving = on;
    if (on && m_indexDirty) {
        SaveIndex();
    }
}

int TFilePak::IndexOf(std::string_view entryName) const {
    TFileInPackage probe;
    probe.name = std::string(entryName);
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), probe, NameLess);
    if (it == m_entries.end() || !SameText(it->name, entryName)) {
        return -1;
    }
    return static_cast<int>(it - m_entries.begin());
}

const std::string& TFilePak::GetName(int index) const {
    return Entry(index).name;
}

std::int32_t TFilePak::GetDate(int index) const {
    return Entry(index).date;
}

void TFilePak::Append(std::string_view entryName, std::string_view bytes, std::int32_t date) {
    RequireDataFile();
    RequireSafeName(entryName);
    if (IndexOf(entryName) >= 0) {
        throw std::runtime_error(std::string(DuplicateEntryError));
    }
    if (!m_writable) {
        // The data file of a read-only package is never written.
        throw std::runtime_error("Cannot write file: " + Quoted(DataPath()));
    }
    const std::uint64_t oldSize = DataSize();
    if (oldSize > MaxDataSize || bytes.size() > MaxDataSize - oldSize) {
        throw std::runtime_error("Package is too large: " + Quoted(DataPath()));
    }
    // Only the new bytes are written, after everything the index already describes; a crash
    // before the index is saved leaves bytes that no entry claims, never a broken entry.
    m_file->Append(bytes);
    TFileInPackage entry{std::string(entryName), static_cast<std::int32_t>(oldSize),
                         static_cast<std::int32_t>(bytes.size()), date};
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry, NameLess);
    const auto inserted = m_entries.insert(at, std::move(entry));
    try {
        SaveIndex();
    } catch (const std::runtime_error&) {
        // Leave the package as it was, so memory and disk keep agreeing.
        m_entries.erase(inserted);
        TryTruncate(oldSize);
        throw;
    }
}

void TFilePak::TryTruncate(std::uint64_t size) noexcept {
    try {
        m_file->Truncate(size);
    } catch (const std::runtime_error&) {
        // The index on disk describes only bytes before size; what stays after them is
        // claimed by no entry and is harmless.
    }
}

void TFilePak::AddFile(std::string_view fileName, std::string_view entryName) {
    RequireDataFile();
    const std::string path = ResolveStoredPath(fileName);
    if (!ds::FileExists(path)) {
        throw std::runtime_error("File not found: " + Quoted(fileName));
    }
    std::string_view name = entryName;
    if (StartsWithFolder(name, m_directory)) {
        name.remove_prefix(m_directory.size());
    }
    RequireSafeName(name);
    const std::int32_t date = FileDateOf(path);
    Append(name, ReadFileBytes(path), date);
}

void TFilePak::AddStream(std::string_view entryName, std::string_view bytes, std::int32_t date) {
    Append(entryName, bytes, date);
}

void TFilePak::AddStrings(std::string_view entryName, const TLines* lines) {
    RequireDataFile();
    if (lines == nullptr) {
        throw std::runtime_error("No content");
    }
    Append(entryName, LinesWithCrLf(*lines), NoFileDate);
}

void TFilePak::Delete(int index) {
    RequireDataFile();
    const TFileInPackage removed = Entry(index);
    if (!m_writable) {
        int n = 0;
        while (IndexOf(std::string(DeletedEntryPrefix) + std::to_string(n)) >= 0) {
            ++n;
        }
        m_entries[std::size_t(index)].name = std::string(DeletedEntryPrefix) + std::to_string(n);
        Sort();
        SaveIndex();
        return;
    }
    const std::vector<TFileInPackage> before = m_entries;
    const std::uint64_t offset = std::uint64_t(removed.offset);
    const std::uint64_t size = std::uint64_t(removed.size);
    const std::uint64_t dataSize = DataSize();
    // The data file shrinks before the index is saved. A crash between the two leaves the old
    // index over a shorter file, whose offset checks then refuse the package on the next load
    // instead of serving wrong bytes; so the file is never rewritten in place, where a crash
    // would leave bytes shifted under the old index.
    std::string restore;
    const bool lastBlock = offset + size == dataSize;
    if (size > 0 && lastBlock) {
        restore = ReadData(offset, size);
        m_file->Truncate(offset);
    } else if (size > 0) {
        // Bytes after the last entry belong to no entry (an append cut short by a crash); they
        // go too, so that the new file always ends before the old index's last entry does.
        std::uint64_t claimedEnd = 0;
        for (const TFileInPackage& e : before) {
            claimedEnd = std::max(claimedEnd, std::uint64_t(e.offset) + std::uint64_t(e.size));
        }
        restore = ReadData(0, dataSize);
        ReplaceData(restore.substr(0, offset) +
                    restore.substr(offset + size, claimedEnd - offset - size));
    }
    m_entries.erase(m_entries.begin() + index);
    for (TFileInPackage& e : m_entries) {
        if (e.offset > removed.offset) {
            e.offset -= removed.size;
        }
    }
    try {
        SaveIndex();
    } catch (const std::runtime_error&) {
        // Put the bytes back, so that the index still on disk describes the data file again.
        m_entries = before;
        try {
            if (lastBlock) {
                m_file->Append(restore);
            } else if (size > 0) {
                ReplaceData(restore);
            }
        } catch (const std::runtime_error&) {
            // The next load refuses the package as corrupted; it never serves wrong bytes.
        }
        throw;
    }
}

void TFilePak::ReplaceData(std::string_view bytes) {
    // The new content replaces the file whole, then the file is opened and locked anew: the
    // open descriptor still refers to the replaced file.
    WriteFileAtomic(DataPath(), bytes);
    m_file.reset();
    m_file = std::make_unique<TRandomAccessFile>(DataPath(), false);
}

bool TFilePak::ExtractToStream(int index, std::string& target) {
    RequireDataFile();
    const TFileInPackage& e = Entry(index);
    const std::string bytes = ReadData(std::uint64_t(e.offset), std::uint64_t(e.size));
    target += bytes;
    m_lastDate = e.date;
    return bytes.size() == std::size_t(e.size);
}

std::string TFilePak::ExtractStream(int index) {
    if (index < 0 || index >= Count()) {
        throw std::runtime_error("Pak: Index out of range");
    }
    std::string bytes;
    if (!ExtractToStream(index, bytes)) {
        throw std::runtime_error(std::string(Corrupted) + ": " + Quoted(DataPath()));
    }
    return bytes;
}

void TFilePak::ExtractToFile(int index, std::string_view entryName) {
    RequireSafeName(entryName);
    const std::string bytes = ExtractStream(index);
    const std::string path = m_directory + NativeSeparators(entryName);
    MakeDirectories(path.substr(0, path.rfind('/')));
    WriteFileAtomic(path, bytes);
    InvalidatePathCache(path.substr(0, path.rfind('/')));
    const std::int32_t date = Entry(index).date;
    if (date != NoFileDate) {
        SetFileDate(path, date);
    }
}

std::string TFilePak::OpenFile(std::string_view fullName) {
    const std::string plain = ResolveStoredPath(fullName);
    if (!HasDataFile() || !StartsWithFolder(fullName, m_directory) || ds::FileExists(plain)) {
        return ReadFileBytes(plain);
    }
    std::string rest(fullName.substr(m_directory.size()));
    std::replace(rest.begin(), rest.end(), '/', '\\');
    return ExtractStream(IndexOf(rest));
}

void TFilePak::SaveAsUpdate(std::string_view fileName, int encodeMode, std::string_view password,
                            const TLines* description) const {
    (void)password; // only the enciphered forms would use it
    const std::string target = WithUpdateExtension(fileName);
    if (ds::FileExists(target)) {
        throw std::runtime_error("File already exists: " + Quoted(target));
    }
    if (encodeMode != 0) {
        throw std::runtime_error(std::string(EncipheredNotSupported));
    }
    std::string plain(UpdatePackageHeader);
    if (description == nullptr || description->empty()) {
        AppendLe32(plain, 0);
    } else {
        const std::string text = LinesWithCrLf(*description);
        AppendLe32(plain, static_cast<std::uint32_t>(text.size() + 1));
        plain += text;
        plain.push_back('\0');
    }
    const std::string data = ReadData(0, DataSize());
    AppendLe32(plain, static_cast<std::uint32_t>(data.size()));
    plain += data;
    plain += IndexText();
    TMyLZH lzh;
    lzh.AddInput(plain);
    lzh.AppendCrc();
    lzh.Compress();
    lzh.SaveRangeToFile(target, 0, lzh.Output().size());
}

// The header and the description of an update package's plain content; pos ends after them.
static TLines TakeDescription(std::string_view plain, std::size_t& pos) {
    if (plain.substr(0, UpdatePackageHeader.size()) != UpdatePackageHeader) {
        throw std::runtime_error(std::string(Corrupted) + ", unknown header");
    }
    pos = UpdatePackageHeader.size();
    const std::uint32_t descriptionSize = TakeLe32(plain, pos);
    std::string_view description = TakeBytes(plain, pos, descriptionSize);
    if (!description.empty() && description.back() == '\0') {
        description.remove_suffix(1);
    }
    return SplitLines(description);
}

TUpdatePackageParts ParseUpdatePackage(std::string_view plain) {
    TUpdatePackageParts parts;
    std::size_t pos = 0;
    parts.description = TakeDescription(plain, pos);
    const std::uint32_t dataSize = TakeLe32(plain, pos);
    parts.data = std::string(TakeBytes(plain, pos, dataSize));
    parts.index = std::string(plain.substr(pos));
    return parts;
}

std::unique_ptr<TFilePak> TFilePak::CreateFromUpdate(std::string_view updateFile, int decodeMode,
                                                     std::string_view password,
                                                     std::string_view packageName, bool readOnly,
                                                     TLines* description) {
    (void)password; // only the enciphered forms would use it
    const std::string source = WithUpdateExtension(updateFile);
    if (!ds::FileExists(source)) {
        throw std::runtime_error("File not found: " + Quoted(source));
    }
    if (decodeMode != 0) {
        throw std::runtime_error(std::string(EncipheredNotSupported));
    }
    TMyLZH lzh;
    lzh.LoadFromFile(source);
    lzh.Decompress();
    if (!lzh.CheckCrc()) {
        throw std::runtime_error(std::string(Corrupted) + ", bad CRC32");
    }
    TUpdatePackageParts parts = ParseUpdatePackage(lzh.Output());
    lzh.ClearOutput();
    const std::string dataPath(packageName);
    const std::string indexPath = dataPath + ".index";
    // Check the index before anything is written, so a broken update package never replaces
    // a working package.
    (void)ParsePackageIndex(SplitLines(parts.index), indexPath, parts.data.size());
    if (description != nullptr) {
        *description = std::move(parts.description);
    }
    if (!parts.data.empty()) {
        WriteFileAtomic(dataPath, parts.data);
    }
    if (!parts.index.empty()) {
        WriteFileAtomic(indexPath, parts.index);
    }
    return std::make_unique<TFilePak>(dataPath, readOnly);
}

std::uint8_t IsUpdatePackage(std::string_view fileName) {
    std::string name(fileName);
    if (!ds::FileExists(name) && FileExtNoDot(name).empty()) {
        name += UpdateExtension;
    }
    if (!ds::FileExists(name)) {
        return 0;
    }
    return IsCompressedFile(name) ? 2 : 1;
}

std::optional<TLines> ReadUpdateDescription(std::string_view fileName) {
    try {
        TMyLZH lzh;
        lzh.LoadFromFile(fileName, DescriptionFileBytes);
        lzh.Decompress(DescriptionPlainBytes);
        std::size_t pos = 0;
        return TakeDescription(lzh.Output(), pos);
    } catch (const std::runtime_error&) {
        // Anything that is not a readable update package simply has no description.
        return std::nullopt;
    }
}

} // namespace ds
