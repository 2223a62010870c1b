#pragma once
// Program modules: the source files of the application that the project knows beside the beans'
// drivers. The main and event modules are written by generation, user and header modules by the
// user, and generated, bean and external modules are listed after a generation. User modules
// carry an item list built from their type description "Config\KS\Programs\TYPE.prog". The
// project owns its modules; they are made by type name through CreateProgramOfType.

#include "project/bean_lists.h"
#include "project/prj_node.h"

#include "foundation/i_error_report.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ds {

class TAbstractStorage;

class TProgram : public TPrjNode, public IProgramNameOwner, public IErrorOwner {
public:
    TProgram(TKS_Sts* owner, std::string_view typeName);
    ~TProgram() override;

    [[nodiscard]] std::int32_t GetId() const override { return m_progNumb; }
    void AssignNewId() override;
    [[nodiscard]] bool IsEnabled() const override { return m_enabled; }
    void UpdateErrorState() override;
    void ItemChanged() override;
    [[nodiscard]] std::string GetFilesDir() const override;
    [[nodiscard]] std::string GetDisplayName() const override;
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool SaveToText(TLines& lines) const override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToStorage(TAbstractStorage& storage) const override;

    // IErrorOwner: the module's entries are grouped under its name.
    [[nodiscard]] std::string ErrorOwnerName() const override { return GetName(); }
    [[nodiscard]] bool ErrorOwnerIsComponent() const override { return false; }
    [[nodiscard]] bool ErrorOwnerEnabled() const override { return IsEnabled(); }
    void SetErrorStatusImage(int image) override {
        TPrjNode::SetImageIndex(static_cast<std::uint8_t>(image));
    }

    // Opens the module in the source editor.
    virtual void Open() {}
    virtual bool OpenFileOfKind(int kind, bool editorFlag);
    [[nodiscard]] virtual bool ModuleFileExists(bool noDiskCheck) const;
    [[nodiscard]] virtual bool CanRemove() const { return false; }
    virtual void SetEnabled(bool value);
    [[nodiscard]] virtual bool GetWasGenerated() const { return false; }
    // "." and the lower-case extension of the module's file kind; empty without one.
    [[nodiscard]] virtual std::string GetFileExt() const;
    [[nodiscard]] virtual std::string GetHint() const { return m_description; }
    [[nodiscard]] virtual int FileKind() const { return 1; }

    // Checks the items again and sets the image; true when no item is in error.
    bool UpdateState();

    [[nodiscard]] const std::string& TypeName() const { return m_typeName; }
    [[nodiscard]] TNodeList& Items() const { return *m_items; }
    [[nodiscard]] const std::string& Description() const { return m_description; }
    [[nodiscard]] int IconIndex() const { return m_iconIndex; }
    [[nodiscard]] bool HasErrors() const { return m_hasErrors; }

    // IProgramNameOwner
    [[nodiscard]] bool ProgramEnabled() const override { return m_enabled; }
    [[nodiscard]] bool IsUserModule() const override { return false; }
    [[nodiscard]] bool ModuleFileExists() const override { return ModuleFileExists(false); }
    [[nodiscard]] bool GeneratesUserModule() const override { return false; }

    // Reads the type description, names the module and enables it; false when the description
    // is missing or is not that of the type.
    bool Init();

protected:
    // Switches the inspector to its empty mode when it shows this module.
    void LeaveInspector();
    // The extension of a file kind as the target compiler gives it.
    [[nodiscard]] std::string KindExt(int kind) const;
    // Whether the module takes a name of its own (not the main and event modules).
    [[nodiscard]] virtual bool TakesUniqueName() const { return true; }
    void SetTypeName(std::string_view name) { m_typeName = name; }
    // Stores the state and the image without touching the name registry.
    void StoreEnabled(bool value);

private:
    bool LoadDescription();
    [[nodiscard]] bool RegistersName() const;
    void RefreshInspectorTabs() const;
    // A stored module number moves the counter on; numbers are never given back.
    void ApplyStoredNumber(std::int64_t stored, std::int32_t counter);

    bool m_hasErrors = false;
    bool m_errorReported = false;
    // The group the error message went to: the module's name then.
    std::string m_errorGroup;
    std::string m_typeName;
    std::unique_ptr<TNodeList> m_items;
    std::string m_description;
    int m_iconIndex = 29;
    bool m_enabled = false;
    std::int32_t m_progNumb = 0;
};

// A module whose name is the "ProgName" item of its list.
class TNamedProgram : public TProgram {
public:
    using TProgram::TProgram;
    ~TNamedProgram() override;
    [[nodiscard]] std::string GetName() const override;
    void SetName(std::string_view name) override;
    void Rename(std::string_view newName) override;
};

class TUserProgram : public TNamedProgram {
public:
    explicit TUserProgram(TKS_Sts* owner, std::string_view typeName = "user");
    void Open() override;
    bool OpenFileOfKind(int kind, bool editorFlag) override;
    [[nodiscard]] bool ModuleFileExists(bool noDiskCheck) const override;
    [[nodiscard]] bool CanRemove() const override { return true; }
    [[nodiscard]] std::string GetHint() const override;
    [[nodiscard]] int FileKind() const override { return m_fileKind; }
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool SaveToText(TLines& lines) const override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToStorage(TAbstractStorage& storage) const override;
    [[nodiscard]] bool IsUserModule() const override { return true; }
    [[nodiscard]] bool GeneratesUserModule() const override { return m_genUserModule; }

    [[nodiscard]] std::string GetFileName() const;
    // The project folder (nearest existing) with "ProgDir" resolved against it, ending in a
    // separator.
    [[nodiscard]] std::string GetDirectory() const;
    [[nodiscard]] std::string GetFullFileName() const { return GetDirectory() + GetFileName(); }
    [[nodiscard]] std::string GetProgDirText() const;
    // An empty dir means the compiled-files folder; a folder that does not exist is refused
    // with the item beep.
    void SetDirectory(std::string_view dir);
    // Stores the folder text as it is, without a check: a folder relative to the project folder
    // (the code folder option) stays relative, so the module follows the project when it moves.
    void SetProgDirText(std::string_view dir);
    void Setup(int fileKind, std::string_view name, std::string_view dir);
    void SetGenUserModule(bool on) { m_genUserModule = on; }
    // Set while the templates of the last generation declare the module: its file, missing
    // before the first generation, is written by the commit and is no fault of the module.
    [[nodiscard]] bool DeclaredByTemplate() const override { return m_declaredByTemplate; }
    void SetDeclaredByTemplate(bool on) { m_declaredByTemplate = on; }
    // The module is to be generated again (the project file's "NeedGeneration").
    [[nodiscard]] bool NeedGeneration() const { return m_needGeneration; }

protected:
    void SetFileKind(int kind) { m_fileKind = kind; }

private:
    // A kind name outside the table keeps the current kind.
    void ApplyFileKindName(std::string_view name);

    int m_fileKind = 1;
    bool m_genUserModule = false;
    bool m_needGeneration = false;
    bool m_declaredByTemplate = false;
};

class THeaderProgram final : public TUserProgram {
public:
    explicit THeaderProgram(TKS_Sts* owner);
};

// A module listed from the files of the last generation.
class TGeneratedProgram : public TProgram {
public:
    TGeneratedProgram(TKS_Sts* owner, std::string_view typeName);
    [[nodiscard]] std::string GetName() const override { return m_moduleName; }
    void SetName(std::string_view name) override { m_moduleName = name; }
    [[nodiscard]] std::string GetDisplayName() const override;
    bool OpenFileOfKind(int kind, bool editorFlag) override;
    [[nodiscard]] bool ModuleFileExists(bool noDiskCheck) const override;
    [[nodiscard]] int FileKind() const override { return m_fileKind; }
    [[nodiscard]] virtual std::string GetBaseName() const { return m_moduleName; }
    void SetFileKind(int kind) { m_fileKind = kind; }
    void SetSubDir(std::string_view dir) { m_subDir = dir; }
    [[nodiscard]] const std::string& SubDir() const { return m_subDir; }

private:
    int m_fileKind = 1;
    std::string m_moduleName;
    std::string m_subDir;
};

class TExternalProgram final : public TGeneratedProgram {
public:
    explicit TExternalProgram(TKS_Sts* owner) : TGeneratedProgram(owner, "external") {}
    [[nodiscard]] std::string GetDisplayName() const override;
    [[nodiscard]] std::string GetHint() const override;
};

// Modules written by generation into the code folder.
class TMainEventProgram : public TProgram {
public:
    using TProgram::TProgram;
    void Open() override;
    bool OpenFileOfKind(int kind, bool editorFlag) override;
    [[nodiscard]] bool ModuleFileExists(bool noDiskCheck) const override;
    [[nodiscard]] std::string GetHint() const override;
    [[nodiscard]] virtual std::string GetBaseName() const { return GetName(); }

protected:
    [[nodiscard]] bool TakesUniqueName() const override { return false; }
    // Code folder + name + "." + code extension.
    [[nodiscard]] std::string ModuleFile() const;
};

class TMainProgram final : public TMainEventProgram {
public:
    explicit TMainProgram(TKS_Sts* owner) : TMainEventProgram(owner, "main") {}
    [[nodiscard]] std::string GetName() const override;
    // The project's name of the last generation: a project saved under a new name still finds
    // the main module it wrote.
    [[nodiscard]] std::string GetBaseName() const override;
    void SetName(std::string_view) override {}
    // The main module is always enabled.
    void SetEnabled(bool) override { StoreEnabled(true); }
    [[nodiscard]] std::string GetHint() const override;
    // Whether the project was generated for a target CPU.
    [[nodiscard]] bool GetWasGenerated() const override;
};

class TEventProgram final : public TMainEventProgram {
public:
    explicit TEventProgram(TKS_Sts* owner) : TMainEventProgram(owner, "event") {}
    [[nodiscard]] std::string GetName() const override { return m_eventModule; }
    void SetName(std::string_view name) override { m_eventModule = name; }
    // Enabled only while its file exists.
    [[nodiscard]] bool IsEnabled() const override;
    [[nodiscard]] bool CanRemove() const override { return !IsEnabled(); }
    bool LoadFromText(const TLines& lines, int& cursor) override;
    bool SaveToText(TLines& lines) const override;
    bool LoadFromStorage(TAbstractStorage& storage) override;
    bool SaveToStorage(TAbstractStorage& storage) const override;

private:
    std::string m_eventModule;
};

// A module of the type: "main" and "event" exactly, "user"/"text", "header", "generated",
// "external" and "bean_module" in any letter case. Throws "Unknown program type" for another
// name; nullptr when the type description cannot be read.
[[nodiscard]] std::unique_ptr<TProgram> CreateProgramOfType(std::string_view typeName,
                                                            TKS_Sts* owner);
// Reads "ProgType", makes the module and lets it read its section; nullptr when none was made.
[[nodiscard]] std::unique_ptr<TProgram> LoadProgramFromText(const TLines& lines, int& cursor,
                                                            TKS_Sts* owner);
[[nodiscard]] std::unique_ptr<TProgram> LoadProgramFromStorage(TAbstractStorage& storage,
                                                               TKS_Sts* owner);

} // namespace ds
