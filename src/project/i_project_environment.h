#pragma once
// What the project asks of the environment configuration and the bean catalogue, which live
// above it: the "Options" sections of the project and generation-information files, the
// identifier rules, the environment options beans read, the catalogue's view of type names and
// templates, the installed CPU names and the product version. The environment registers its
// implementation at start-up; TStandInProjectEnvironment answers until then and in tests.

#include "project/i_bean_project.h"

#include "foundation/ascii.h"
#include "foundation/language_desc.h"
#include "foundation/sectioned_text.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TAbstractStorage;
struct TKS_Sts;

// Whether a compiler description writes hexadecimal numbers (its number notation is not "no"):
// in the high-level language and in assembler.
struct TCompilerHexNotation {
    bool highLevel = false;
    bool assembler = false;
};

// A saved template as the catalogue lists it.
struct TTemplateListEntry {
    std::string name;
    std::string description;
};
// The saved templates of a bean type: those whose author matched the mask, then the others.
struct TTemplateListing {
    std::vector<TTemplateListEntry> matching;
    std::vector<TTemplateListEntry> others;
};

class IProjectEnvironment {
public:
    virtual ~IProjectEnvironment();

    // An empty line, the section "Options" and the option keys.
    virtual void WriteProjectOptions(TLines& lines, const TKS_Sts& sts) = 0;
    virtual void WriteProjectOptionsToStorage(TAbstractStorage& storage, const TKS_Sts& sts) = 0;
    // The cursor stands after the section header. True when a directory setting was unusable
    // and was reset. offerCreate: missing destination directories may be offered for creation.
    [[nodiscard]] virtual bool ReadProjectOptions(const TLines& lines, int& cursor,
                                                  bool offerCreate, TKS_Sts& sts) = 0;
    [[nodiscard]] virtual bool ReadProjectOptionsFromStorage(TAbstractStorage& storage,
                                                             bool offerCreate, TKS_Sts& sts) = 0;
    // The first part of the generation-information file: "Options" (no empty line before it)
    // and "GenFiles". The reader's cursor stands after the header "Options".
    virtual void WriteGenerationOptions(TLines& lines, const TKS_Sts& sts) = 0;
    virtual void ReadGenerationOptions(const TLines& lines, int& cursor, TKS_Sts& sts) = 0;

    // Clears what the record keeps of the last generation: its directories, project name and
    // folder, and the signal-list file.
    virtual void ClearGenerationData(TKS_Sts& sts) = 0;
    // Computes the record's six absolute destination directories again from its project folder
    // and directory options, offering to make missing ones (a project saved into another folder).
    virtual void UpdateDestinationDirs(TKS_Sts& sts) = 0;
    // Resolves a directory option against a native folder into absolute (ending with a
    // separator) and makes the folder when it is missing, after asking when ask is set. True
    // when the user declined: the option is then emptied and absolute is the base.
    [[nodiscard]] virtual bool EnsureDirectory(std::string_view base, std::string& option, bool ask,
                                               std::string& absolute) = 0;

    // --- identifier rules and environment options ----------------------------------------------
    // 0 accepted, 1 accepted with a warning, 2 refused; message gets the finding. Kind 0 a file
    // name, 1 an identifier, 2 an identifier without the length check, 3 an optional identifier,
    // 4 a name without the first-character check. Never throws.
    [[nodiscard]] virtual int CheckIdentifier(int kind, std::string_view text, std::string& message,
                                              const TKS_Sts& sts) const = 0;
    // Beans give their names to their peripherals.
    [[nodiscard]] virtual bool AssignBeanNameToPrph() const = 0;
    // A peripheral item given the current name of a device it held under another name asks
    // whether the device takes the item's name.
    [[nodiscard]] virtual bool RenamePeripheries() const = 0;
    virtual void SetRenamePeripheries(bool on) = 0;
    // Peripherals are assigned to beans that inheritance items create.
    [[nodiscard]] virtual bool AutoConnectBean() const = 0;
    // A link item may take an interface that has events.
    [[nodiscard]] virtual bool EventFromSharedBeansEnabled() const = 0;

    // --- the catalogue -----------------------------------------------------------------------
    // Class 0 installed CPU, 1 installed bean, 2 CPU template, 3 bean template, 4 none.
    [[nodiscard]] virtual int FindCompType(std::string_view name) const = 0;
    // The catalogue's bean template of the name; nullopt when it has none.
    [[nodiscard]] virtual std::optional<TCatalogueTemplate>
    FindCatalogueTemplate(std::string_view name) const = 0;
    // The installed bean type (letter case ignored); nullopt when it is not installed.
    [[nodiscard]] virtual std::optional<TCatalogueBean>
    FindCatalogueBean(std::string_view type) const = 0;
    // The new name of an old bean type; false when the catalogue renames nothing.
    [[nodiscard]] virtual bool ResolveRenamedBean(std::string& name) const = 0;
    // The variants the catalogue entry of a bean type lists (empty: none): the CPU families a
    // peripheral-initialization bean serves, each a type of its own named type + "_" + family.
    [[nodiscard]] virtual std::vector<std::string> CpuVariants(std::string_view type) const = 0;
    // The installed CPU names and the CPU template names.
    [[nodiscard]] virtual std::vector<std::string> CpuNames() const = 0;
    // The product's version text.
    [[nodiscard]] virtual std::string ProductVersion() const = 0;

    // --- CPU beans and bean templates added to a project --------------------------------------
    // The destination languages some compiler can compile for the CPU; the compilers of one of
    // them usable for the CPU.
    [[nodiscard]] virtual std::vector<std::string> LanguagesForCpu(std::string_view cpu) const = 0;
    [[nodiscard]] virtual std::vector<std::string> CompilersForCpu(std::string_view language,
                                                                   std::string_view cpu) const = 0;
    // The configured language of that description (compared exactly); nullopt when none is.
    [[nodiscard]] virtual std::optional<TLanguageDesc>
    FindLanguage(std::string_view description) const = 0;
    [[nodiscard]] virtual TCompilerHexNotation
    CompilerHexNotation(std::string_view compiler) const = 0;
    // The option "PreferHexNumberFormat".
    [[nodiscard]] virtual bool PreferHexNumberFormat() const = 0;
    // The names of the catalogue's bean templates (isCpu: of its CPU templates).
    [[nodiscard]] virtual std::vector<std::string> TemplateNames(bool isCpu) const = 0;
    // Forgets the catalogue's entry of a template whose file was just replaced.
    virtual void RemoveTemplate(std::string_view name, bool isCpu) = 0;
    // Rescans both template lists under "Templts\".
    virtual void RescanTemplates(TKS_Sts& sts) = 0;
    // The icon the catalogue's entry of a bean template (isCpu: CPU template) names; empty for
    // an unknown template or an entry without an icon.
    [[nodiscard]] virtual std::string TemplateIconName(std::string_view name, bool isCpu) const {
        (void)name;
        (void)isCpu;
        return {};
    }
    // The saved bean templates (isCpu: CPU templates) of the bean type for the peripheral mode
    // ("*" any), split by whether their author matches the mask.
    [[nodiscard]] virtual TTemplateListing ListTemplates(std::string_view typeName,
                                                         std::string_view authorMask,
                                                         std::string_view prphMode,
                                                         bool isCpu) const {
        (void)typeName;
        (void)authorMask;
        (void)prphMode;
        (void)isCpu;
        return {};
    }

    // --- symbols of every expansion -----------------------------------------------------------
    // Defines the program's predefined global symbols (version, project name and directories,
    // compiler, ...) in the record's macro processor. operatingSystemId: of the first enabled
    // bean that gives one; empty leaves its symbol undefined.
    virtual void DefinePredefinedSymbols(TKS_Sts& sts, std::string_view operatingSystemId) = 0;
};

// A stand-in for tests, and the answer before the start-up registers the environment: it keeps
// no option of its own (the "Options" sections are written empty and read over), allows every
// identifier, classifies type names through the registered catalogue services, and answers the
// CPU variants, CPU names, languages, compilers and templates a test gives it. Tests that need
// the options themselves register the environment's real implementation.
class TStandInProjectEnvironment : public IProjectEnvironment {
public:
    void WriteProjectOptions(TLines& lines, const TKS_Sts& sts) override;
    void WriteProjectOptionsToStorage(TAbstractStorage& storage, const TKS_Sts& sts) override;
    [[nodiscard]] bool ReadProjectOptions(const TLines& lines, int& cursor, bool offerCreate,
                                          TKS_Sts& sts) override;
    [[nodiscard]] bool ReadProjectOptionsFromStorage(TAbstractStorage& storage, bool offerCreate,
                                                     TKS_Sts& sts) override;
    void WriteGenerationOptions(TLines& lines, const TKS_Sts& sts) override;
    void ReadGenerationOptions(const TLines& lines, int& cursor, TKS_Sts& sts) override;
    void ClearGenerationData(TKS_Sts& sts) override;
    void UpdateDestinationDirs(TKS_Sts&) override { ++destinationUpdates; }
    // Resolves the option as a stored relative path; asks nothing and makes no folder.
    [[nodiscard]] bool EnsureDirectory(std::string_view base, std::string& option, bool ask,
                                       std::string& absolute) override;
    [[nodiscard]] int CheckIdentifier(int, std::string_view, std::string& message,
                                      const TKS_Sts&) const override {
        message.clear();
        return 0;
    }
    [[nodiscard]] bool AssignBeanNameToPrph() const override { return assignBeanNameToPrph; }
    [[nodiscard]] bool RenamePeripheries() const override { return renamePeripheries; }
    void SetRenamePeripheries(bool on) override { renamePeripheries = on; }
    [[nodiscard]] bool AutoConnectBean() const override { return autoConnectBean; }
    [[nodiscard]] bool EventFromSharedBeansEnabled() const override {
        return eventFromSharedBeansEnabled;
    }
    [[nodiscard]] int FindCompType(std::string_view name) const override;
    [[nodiscard]] std::optional<TCatalogueTemplate>
    FindCatalogueTemplate(std::string_view name) const override;
    [[nodiscard]] std::optional<TCatalogueBean>
    FindCatalogueBean(std::string_view type) const override;
    [[nodiscard]] bool ResolveRenamedBean(std::string& name) const override;
    [[nodiscard]] std::vector<std::string> CpuVariants(std::string_view type) const override;
    [[nodiscard]] std::vector<std::string> CpuNames() const override { return cpuNames; }
    [[nodiscard]] std::string ProductVersion() const override { return productVersion; }
    [[nodiscard]] std::vector<std::string> LanguagesForCpu(std::string_view cpu) const override;
    [[nodiscard]] std::vector<std::string> CompilersForCpu(std::string_view language,
                                                           std::string_view cpu) const override;
    [[nodiscard]] std::optional<TLanguageDesc>
    FindLanguage(std::string_view description) const override;
    [[nodiscard]] TCompilerHexNotation
    CompilerHexNotation(std::string_view compiler) const override;
    [[nodiscard]] bool PreferHexNumberFormat() const override { return preferHexNumberFormat; }
    [[nodiscard]] std::vector<std::string> TemplateNames(bool isCpu) const override {
        return isCpu ? cpuTemplates : beanTemplates;
    }
    void RemoveTemplate(std::string_view name, bool isCpu) override;
    void RescanTemplates(TKS_Sts&) override { ++templateRescans; }
    [[nodiscard]] TTemplateListing ListTemplates(std::string_view typeName,
                                                 std::string_view authorMask,
                                                 std::string_view prphMode,
                                                 bool isCpu) const override {
        lastTemplateQuery = std::string(typeName) + "|" + std::string(authorMask) + "|" +
                            std::string(prphMode) + (isCpu ? "|cpu" : "|bean");
        const auto found = templateListings.find(typeName);
        return found != templateListings.end() ? found->second : TTemplateListing();
    }
    [[nodiscard]] std::string TemplateIconName(std::string_view name, bool) const override {
        const auto found = templateIcons.find(name);
        return found != templateIcons.end() ? found->second : std::string();
    }
    // Counts the runs and defines "ProjectName" (and "OperatingSystemId" when given), enough for
    // a test to tell that the predefined symbols came.
    void DefinePredefinedSymbols(TKS_Sts& sts, std::string_view operatingSystemId) override;

    bool assignBeanNameToPrph = false;
    bool renamePeripheries = true;
    bool autoConnectBean = false;
    bool eventFromSharedBeansEnabled = true;
    std::map<std::string, std::vector<std::string>, TextLess> cpuVariants;
    std::map<std::string, std::string, TextLess> renamedBeans;
    // Template name -> what the catalogue knows of it.
    std::map<std::string, TCatalogueTemplate, TextLess> catalogueTemplates;
    std::vector<std::string> cpuNames;
    std::string productVersion = "1.0";
    // CPU name -> its languages; "LANGUAGE|CPU" -> the compilers.
    std::map<std::string, std::vector<std::string>, TextLess> cpuLanguages;
    std::map<std::string, std::vector<std::string>, TextLess> cpuCompilers;
    // The configured languages; none unless a test gives them.
    std::vector<TLanguageDesc> languages;
    std::map<std::string, TCompilerHexNotation, TextLess> hexNotations;
    bool preferHexNumberFormat = false;
    std::vector<std::string> beanTemplates;
    std::vector<std::string> cpuTemplates;
    int templateRescans = 0;
    // Template name -> the icon its catalogue entry names.
    std::map<std::string, std::string, TextLess> templateIcons;
    // Bean type -> its saved templates (the same for both kinds); the last question asked.
    std::map<std::string, TTemplateListing, TextLess> templateListings;
    mutable std::string lastTemplateQuery;
    int predefinedSymbolRuns = 0;
    int destinationUpdates = 0;
};

// The registered environment, or a stand-in kept for the program's life.
[[nodiscard]] IProjectEnvironment& ProjectEnvironment();
// Registers one (nullptr restores the stand-in); the caller keeps ownership.
void SetProjectEnvironment(IProjectEnvironment* environment);

} // namespace ds
