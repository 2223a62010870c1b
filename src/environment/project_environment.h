#pragma once
// The environment's answers to the project (IProjectEnvironment): the project options and the
// generation information in the environment's own readers and writers, the identifier rules,
// the environment options, the catalogue's classification of type names and its templates, the
// languages and compilers of a CPU and the predefined symbols. The start-up owns one and
// registers it with SetProjectEnvironment.

#include "project/i_project_environment.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCompilerDescriptions;
class TSavedCpuDescr;

class TProjectEnvironment : public IProjectEnvironment {
public:
    // The compiler descriptions the program loaded; they must outlive this object.
    explicit TProjectEnvironment(const TCompilerDescriptions& compilers);
    ~TProjectEnvironment() override;
    TProjectEnvironment(const TProjectEnvironment&) = delete;
    TProjectEnvironment& operator=(const TProjectEnvironment&) = delete;

    void WriteProjectOptions(TLines& lines, const TKS_Sts& sts) override;
    void WriteProjectOptionsToStorage(TAbstractStorage& storage, const TKS_Sts& sts) override;
    // Missing destination folders are made when offerCreate is set, after the question when the
    // option AskToCreateSubDir is on. Throws "Range check error" for a component counter the
    // record cannot hold.
    [[nodiscard]] bool ReadProjectOptions(const TLines& lines, int& cursor, bool offerCreate,
                                          TKS_Sts& sts) override;
    [[nodiscard]] bool ReadProjectOptionsFromStorage(TAbstractStorage& storage, bool offerCreate,
                                                     TKS_Sts& sts) override;
    void WriteGenerationOptions(TLines& lines, const TKS_Sts& sts) override;
    void ReadGenerationOptions(const TLines& lines, int& cursor, TKS_Sts& sts) override;
    void ClearGenerationData(TKS_Sts& sts) override;
    // Asks before making a folder when the option AskToCreateSubDir is on (the temporary folder
    // always; a folder outside the project folder too).
    void UpdateDestinationDirs(TKS_Sts& sts) override;
    // Also asks about a missing folder outside the base, whatever ask says.
    [[nodiscard]] bool EnsureDirectory(std::string_view base, std::string& option, bool ask,
                                       std::string& absolute) override;

    [[nodiscard]] int CheckIdentifier(int kind, std::string_view text, std::string& message,
                                      const TKS_Sts& sts) const override;
    [[nodiscard]] bool AssignBeanNameToPrph() const override;
    [[nodiscard]] bool RenamePeripheries() const override;
    void SetRenamePeripheries(bool on) override;
    [[nodiscard]] bool AutoConnectBean() const override;
    [[nodiscard]] bool EventFromSharedBeansEnabled() const override;

    [[nodiscard]] int FindCompType(std::string_view name) const override;
    [[nodiscard]] std::optional<TCatalogueTemplate>
    FindCatalogueTemplate(std::string_view name) const override;
    [[nodiscard]] std::optional<TCatalogueBean>
    FindCatalogueBean(std::string_view type) const override;
    // Kind 2 of the catalogue's rename table: CPU types first, then bean types.
    [[nodiscard]] bool ResolveRenamedBean(std::string& name) const override;
    [[nodiscard]] std::vector<std::string> CpuVariants(std::string_view type) const override;
    [[nodiscard]] std::vector<std::string> CpuNames() const override;
    [[nodiscard]] std::string ProductVersion() const override;

    // Languages and compilers go by the CPU's family as the catalogue describes it; a CPU the
    // catalogue does not know has none.
    [[nodiscard]] std::vector<std::string> LanguagesForCpu(std::string_view cpu) const override;
    [[nodiscard]] std::optional<TLanguageDesc>
    FindLanguage(std::string_view description) const override;
    // The descriptions of the compilers of the language (its description text) for the CPU.
    [[nodiscard]] std::vector<std::string> CompilersForCpu(std::string_view language,
                                                           std::string_view cpu) const override;
    [[nodiscard]] TCompilerHexNotation
    CompilerHexNotation(std::string_view compiler) const override;
    [[nodiscard]] bool PreferHexNumberFormat() const override;
    [[nodiscard]] std::vector<std::string> TemplateNames(bool isCpu) const override;
    void RemoveTemplate(std::string_view name, bool isCpu) override;
    void RescanTemplates(TKS_Sts& sts) override;
    [[nodiscard]] std::string TemplateIconName(std::string_view name, bool isCpu) const override;
    [[nodiscard]] TTemplateListing ListTemplates(std::string_view typeName,
                                                 std::string_view authorMask,
                                                 std::string_view prphMode,
                                                 bool isCpu) const override;

    void DefinePredefinedSymbols(TKS_Sts& sts, std::string_view operatingSystemId) override;

private:
    // The catalogue's description of an installed CPU or built-in model; nullptr when none.
    [[nodiscard]] static const TSavedCpuDescr* CpuDescription(std::string_view cpu);

    const TCompilerDescriptions& m_compilers;
};

} // namespace ds
