#pragma once
// Packages: many files in one data file NAME with a sectioned-text index NAME.index beside it,
// and update packages, single compressed files (NAME.KSupd) that carry a package with a
// description. Packages hold newer copies of data files, caches and backups.

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TFileReader;
class TRandomAccessFile;

// The name an entry of a package opened read-only takes when it is deleted (its data stay),
// followed by a number; readers of a set of packages pass such entries over.
inline constexpr std::string_view DeletedEntryPrefix = "|DELETED";

// One member of a package. Names are relative stored names ("Config\KS\KS.cfg"); the date is a
// file date stamp (platform/file_date.h), -1 for an entry made from text.
struct TFileInPackage {
    std::string name;
    std::int32_t offset = 0;
    std::int32_t size = 0;
    std::int32_t date = 0;
};

// The entries of an index file's text, in file order; entries with an empty name are passed
// over. The section, the count and every number of the counted entries must be there and be
// numbers, every entry must lie inside a data file of dataSize bytes and have a name that stays
// below the package folder; otherwise throws std::runtime_error "FILE(LINE): Package is
// corrupted" (fileName names the index in errors).
[[nodiscard]] std::vector<TFileInPackage>
ParsePackageIndex(const TLines& lines, std::string_view fileName, std::uint64_t dataSize);

// One package, opened from its data file (a native path). It owns its entries, sorted by name
// ignoring case, and keeps the data file open for its life: read-only, or for reading and
// writing by this package alone. Adding appends the new bytes to the data file and then saves
// the index (replaced only when written whole); a failed write leaves the package as it was.
// Errors are std::runtime_error with the texts below.
class TFilePak final {
public:
    // Read-only: a missing data file gives an empty package without files. Writable: a missing
    // data file is created with an empty index. Otherwise the index is loaded. Throws
    // "Cannot open file: \"NAME\"", the index file's open error, or "Package is corrupted".
    TFilePak(std::string_view name, bool readOnly);
    ~TFilePak();
    TFilePak(const TFilePak&) = delete;
    TFilePak& operator=(const TFilePak&) = delete;

    // Unpacks an update package (".KSupd" is added to a name without extension) into the data
    // file packageName and packageName + ".index" and opens that package. description, when
    // given, receives the description's lines. Nothing is written unless the whole update
    // package checks out. decodeMode other than 0 (enciphered forms) is not supported.
    [[nodiscard]] static std::unique_ptr<TFilePak>
    CreateFromUpdate(std::string_view updateFile, int decodeMode, std::string_view password,
                     std::string_view packageName, bool readOnly, TLines* description);
    // Writes this package as an update package; refuses an existing file. encodeMode other than
    // 0 (enciphered forms) is not supported.
    void SaveAsUpdate(std::string_view fileName, int encodeMode, std::string_view password,
                      const TLines* description) const;

    // Appends a file (native or stored name) as an entry dated like the file; a leading package
    // folder is cut from entryName. "File not found: \"NAME\"", "No package open".
    void AddFile(std::string_view fileName, std::string_view entryName);
    // Appends bytes as an entry. A name that is already present raises
    // "String list does not allow duplicates" and leaves the package as it was; a name that
    // would leave the package folder raises "Package is corrupted, bad file name \"NAME\"".
    void AddStream(std::string_view entryName, std::string_view bytes, std::int32_t date);
    // Appends the lines, each ended by CR LF, dated -1. "No content" for no lines object.
    void AddStrings(std::string_view entryName, const TLines* lines);
    // Writable: the entry's bytes are cut out of the data file (the last block by cutting the
    // file short, any other by replacing the file whole). Read-only: the entry is renamed
    // "|DELETED" + the smallest unused number and keeps its bytes. "Index out of range".
    void Delete(int index);

    [[nodiscard]] int IndexOf(std::string_view entryName) const;
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_entries.size()); }
    // "Index out of range" for a bad index.
    [[nodiscard]] const std::string& GetName(int index) const;
    [[nodiscard]] std::int32_t GetDate(int index) const;

    // Appends the entry's bytes to target and remembers its date as LastDate; false when the
    // data file holds fewer bytes than the entry claims. "Index out of range".
    bool ExtractToStream(int index, std::string& target);
    // Writes the entry to the package folder + entryName (folders made as needed) with the
    // entry's date. "Package is corrupted, bad file name \"NAME\"" for a name that would leave
    // the folder.
    void ExtractToFile(int index, std::string_view entryName);
    // The entry's bytes. "Pak: Index out of range".
    [[nodiscard]] std::string ExtractStream(int index);
    // The content of a full name (native or stored): below the package folder the plain file
    // when it exists, else the packaged entry of the rest of the name; elsewhere, or without a
    // data file, the plain file. Throws when neither can be read.
    [[nodiscard]] std::string OpenFile(std::string_view fullName);

    void LoadIndex();
    // Writes the index, or only marks it dirty while index saving is off. The data file is
    // written by each change itself.
    void SaveIndex();
    // Switching saving back on saves what changed meanwhile. While it is off the index on disk
    // lags behind the data file: added bytes are claimed by no entry, and after a deletion the
    // package cannot be opened until the index is saved.
    void SetIndexSaving(bool on);
    [[nodiscard]] bool IndexDirty() const noexcept { return m_indexDirty; }

    // Native folder of the package with a trailing "/", and the data file's name in it.
    [[nodiscard]] const std::string& Directory() const noexcept { return m_directory; }
    [[nodiscard]] const std::string& FileName() const noexcept { return m_fileName; }
    [[nodiscard]] bool Writable() const noexcept { return m_writable; }
    [[nodiscard]] bool HasDataFile() const noexcept;
    [[nodiscard]] std::int32_t LastDate() const noexcept { return m_lastDate; }

private:
    [[nodiscard]] std::string DataPath() const { return m_directory + m_fileName; }
    [[nodiscard]] std::string IndexPath() const { return DataPath() + ".index"; }
    [[nodiscard]] std::uint64_t DataSize() const;
    [[nodiscard]] std::string ReadData(std::uint64_t offset, std::uint64_t length) const;
    [[nodiscard]] std::string IndexText() const;
    [[nodiscard]] const TFileInPackage& Entry(int index) const;
    void RequireDataFile() const;
    void Append(std::string_view entryName, std::string_view bytes, std::int32_t date);
    // Cuts a writable data file back to size where possible; never throws.
    void TryTruncate(std::uint64_t size) noexcept;
    void ReplaceData(std::string_view bytes);
    void Sort();

    std::string m_directory;
    std::string m_fileName;
    std::unique_ptr<TFileReader> m_reader;     // read-only packages with a data file
    std::unique_ptr<TRandomAccessFile> m_file; // writable packages
    std::vector<TFileInPackage> m_entries;
    bool m_writable = false;
    bool m_indexSaving = true;
    bool m_indexDirty = false;
    std::int32_t m_lastDate = 0;
};

// The header that starts the plain content of every update package.
inline constexpr std::string_view UpdatePackageHeader = "(((VARN-update-package, version 01.01)))";

// The parts of an update package's plain content (CRC trailer already checked and dropped).
struct TUpdatePackageParts {
    TLines description;
    std::string data;
    std::string index;
};
// Splits the plain content; throws "Package is corrupted, unknown header" for another header
// and "Package is corrupted" when a stated length runs past the content.
[[nodiscard]] TUpdatePackageParts ParseUpdatePackage(std::string_view plain);

// What a file is: 0 no such file; 2 a compressed buffer, that is a plain update package; 1 any
// other file. A name without extension that does not exist is tried with ".KSupd". (Enciphered
// update packages, kinds 3 to 6 elsewhere, have no format here.)
[[nodiscard]] std::uint8_t IsUpdatePackage(std::string_view fileName);

// The description of an update package, read from no more than its first 20480 bytes; nullopt
// for any file that is not a readable plain update package.
[[nodiscard]] std::optional<TLines> ReadUpdateDescription(std::string_view fileName);

} // namespace ds
