#pragma once
// Type specifications: value types shared by many items (mostly the value lists of enumeration
// items), kept in one process-wide registry under a prefix and a name, and read from type files
// NAME.tps that bean, compiler and program-type descriptions name in "TypesFiles".

#include "foundation/sectioned_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TInspItem;
struct TKS_Sts;

class TTypeSpec {
public:
    TTypeSpec() = default;
    virtual ~TTypeSpec();
    TTypeSpec(const TTypeSpec&) = delete;
    TTypeSpec& operator=(const TTypeSpec&) = delete;

    [[nodiscard]] virtual std::string_view ClassName() const;
    [[nodiscard]] virtual bool AcceptsItem(const TInspItem& item) const;
    virtual void LoadSpec(const TLines& lines, int& cursor);
    virtual void SaveSpec(TLines& lines) const;
};

// A value list: texts, and optionally a description and a symbol value per text.
class TEnumSpec : public TTypeSpec {
public:
    [[nodiscard]] std::string_view ClassName() const override;
    void LoadSpec(const TLines& lines, int& cursor) override;
    void SaveSpec(TLines& lines) const override;

    std::vector<std::string> Items;
    bool HasHints = false;
    std::vector<std::string> Hints;
    bool HasDefines = false;
    std::vector<std::string> Defines;
};

// The value list of boolean items: the first value means true, the second false.
class TBoolSpec final : public TEnumSpec {
public:
    [[nodiscard]] std::string_view ClassName() const override;
};

// Variant lists are computed by the variant item families themselves; this class only marks a
// specification as one for variant items.
class TVrntSpec : public TTypeSpec {
public:
    [[nodiscard]] std::string_view ClassName() const override;
    [[nodiscard]] virtual std::vector<std::string> GetItems(const TInspItem& item) const;
};

// Where type files are read from: the data-file layer by default, or a stand-in in tests.
class ITypeFileSource {
public:
    virtual ~ITypeFileSource();
    // The data-file age of a relative name (-1 when missing).
    [[nodiscard]] virtual std::int32_t Age(std::string_view relativeName) = 0;
    // The date of the plain file under one of the data roots; nullopt when there is none.
    [[nodiscard]] virtual std::optional<std::int32_t> PlainAge(std::string_view relativeName) = 0;
    // The lines of the file; nullopt when missing or unreadable.
    [[nodiscard]] virtual std::optional<TLines> Load(std::string_view relativeName) = 0;
};
// Sets the source (nullptr: the program's data-file layer, DataFiles()); the caller keeps
// ownership.
void SetTypeFileSource(ITypeFileSource* source);

class TDataFiles;

// Type files read through the data-file layer (user root first, packages included).
class TDataFilesTypeSource final : public ITypeFileSource {
public:
    explicit TDataFilesTypeSource(TDataFiles& files) : m_files(files) {}
    [[nodiscard]] std::int32_t Age(std::string_view relativeName) override;
    [[nodiscard]] std::optional<std::int32_t> PlainAge(std::string_view relativeName) override;
    [[nodiscard]] std::optional<TLines> Load(std::string_view relativeName) override;

private:
    TDataFiles& m_files;
};

// --- registry --------------------------------------------------------------------------------

[[nodiscard]] TTypeSpec* FindTypeSpec(std::string_view key);
// Registers spec under key; false (and spec is freed) when the key is taken.
bool RegisterTypeSpec(std::string_view key, std::unique_ptr<TTypeSpec> spec);
// Gives a registered specification a new key; false when the old key is not registered or the
// new key is taken.
bool RekeyTypeSpec(std::string_view oldKey, std::string_view newKey);
// The key of a registered specification, empty for nullptr or one not registered.
[[nodiscard]] std::string GetTypeSpecKey(const TTypeSpec* spec);
// Frees every specification (program end; tests). Items must no longer refer to them.
void FreeTypeSpecs();

// Reads the specifications of a "Types" section at the cursor. Throws "Class NAME not found"
// (with the file and line when sourceName is given) for a class not registered.
void LoadTypeSpecs(const TLines& lines, int& cursor, std::string_view prefix,
                   std::string_view sourceName = {});

// Loads one type file (name without ".tps", relative to the data roots) unless it is loaded
// already with the same age; a changed age reloads it.
void LoadTypeFile(std::string_view name, std::string_view prefix, TKS_Sts& status);
// Loads the type files of a "TypesFiles" value: entries holding "\" relative to baseDirectory
// under prefixName + "@", others from "Beans\" as global files.
void LoadTypeFiles(std::string_view listText, std::string_view baseDirectory,
                   std::string_view prefixName, TKS_Sts& status);
// Reloads type files whose plain file changed on disk.
void ReloadChangedTypeFiles(TKS_Sts& status);

} // namespace ds
