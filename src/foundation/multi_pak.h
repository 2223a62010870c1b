#pragma once
// The read-only set of all packages of the data trees, in which the newest copy of each file
// wins. The data-file layer asks it, as its package set, whether a data file exists, how old it
// is and what it holds.

#include "foundation/data_files.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TFilePak;

// Owns every package that contributed an entry; they stay open until the set goes away. Full
// names are a package folder followed by an entry name; they compare by DataNameKey (ignoring
// case, "\" and "/" equal), so a native root and a stored relative name ("Config\KS.cfg")
// meet. Plain files are found through the stored-name resolver.
class TMultiPak final : public IPackageSet {
public:
    TMultiPak();
    ~TMultiPak() override;
    TMultiPak(const TMultiPak&) = delete;
    TMultiPak& operator=(const TMultiPak&) = delete;

    // Adds every "*.pak" file of the folder that is not hidden and has a companion
    // "NAME.pak.index". A package that cannot be read is left out and its error kept in
    // Problems(). True when at least one package was added.
    bool AddDirectory(std::string_view directory);
    // Registers the package's entries: a name not yet registered, or registered with an earlier
    // date, now comes from this package; with equal dates the package added first keeps it.
    // Deleted entries are left out. False when the file does not exist; throws when the package
    // cannot be read.
    bool AddPackage(std::string_view packageFile);

    // Registered, or the plain file exists.
    [[nodiscard]] bool FileExists(std::string_view fullName) const;
    // The later of the plain file's and the registered entry's date; -1 when neither exists.
    [[nodiscard]] std::int32_t FileAge(std::string_view fullName) const;
    // The packaged copy when its date is later than the plain file's (or the plain file is
    // missing); else the plain file, tried five times 10 ms apart (delays from the current
    // clock); nullopt when neither can be read. Throws when the packaged copy lies outside its
    // data file (the package was damaged after it was opened).
    [[nodiscard]] std::optional<std::string> OpenStream(std::string_view fullName);

    // The index of the next registered name, at or after start, that lies below directory and
    // matches mask ("*" and "?", ignoring case; "." matches every name). With nameOnly the mask
    // is matched against the entry's file name at any depth, else against all of the name after
    // directory. -1 when there is none.
    [[nodiscard]] int FindNext(std::string_view directory, std::string_view mask, int start,
                               bool nameOnly) const;
    [[nodiscard]] int Count() const noexcept { return static_cast<int>(m_names.size()); }
    // The full name in the spelling of its package; "Index out of range" for a bad index.
    [[nodiscard]] const std::string& GetName(int index) const;

    // The registered entry's date, or nullopt when no package holds the name.
    [[nodiscard]] std::optional<std::int32_t> PackagedDate(std::string_view fullName) override;
    // The registered entry's bytes; throws when no package holds the name or it cannot be read.
    [[nodiscard]] std::string ReadPackaged(std::string_view fullName) override;
    // Every registered full name, sorted by DataNameKey.
    [[nodiscard]] std::vector<std::string> PackagedNames() override;

    // Errors of packages that AddDirectory left out, in the order met.
    [[nodiscard]] const std::vector<std::string>& Problems() const noexcept { return m_problems; }

private:
    struct TRegistered {
        std::string name;
        std::string key;
        TFilePak* package = nullptr;
        int entry = 0;
        std::int32_t date = 0;
    };
    [[nodiscard]] const TRegistered* Find(std::string_view fullName) const;

    std::vector<std::unique_ptr<TFilePak>> m_packages;
    std::vector<TRegistered> m_names; // sorted by key
    std::vector<std::string> m_problems;
};

// The package set of the data trees: the packages of the user root and of its folders "Beans",
// "Config", "CPUs", "Drivers" and "Templts" (only when it is not the installation root), then
// those of the installation root, so that on equal dates the user root's copy is served.
// Folder names are matched ignoring case. Broken packages are left out (see Problems()).
[[nodiscard]] std::unique_ptr<TMultiPak> CreatePackageSet(std::string_view userRoot,
                                                          std::string_view installRoot);

} // namespace ds
