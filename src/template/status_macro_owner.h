#pragma once
// The status record's side of the macro processor: reports go to the record's error list, data
// files come through the data-file layer, temporary files are registered with the record, and
// compiler texts and number notations come from the record's target compiler description. As
// the template host it gives the record's folders, the compiler's extensions and line length,
// and the record's beep.

#include "template/i_macro_owner.h"
#include "template/i_template_host.h"
#include "template/library_call.h"

#include <cstdint>

namespace ds {

struct TKS_Sts;

// Told each generated line with the record's counts of generated lines: of the template run
// (0 when a run starts; the Code Generation window shows it as the current line) and of the
// generation (its total).
class IGeneratedLineSink {
public:
    virtual ~IGeneratedLineSink();
    virtual void SetCurrentLine(std::int64_t line) = 0;
    virtual void SetTotalLines(std::int64_t total) = 0;
};

// Owned by its status record next to the record's macro processor, which it outlives.
class TStatusMacroOwner final : public IMacroOwner, public ITemplateHost {
public:
    explicit TStatusMacroOwner(TKS_Sts& status) : m_status(status) {}
    ~TStatusMacroOwner() override;
    TStatusMacroOwner(const TStatusMacroOwner&) = delete;
    TStatusMacroOwner& operator=(const TStatusMacroOwner&) = delete;

    void AddGroupMessage(std::uint32_t flags, std::string_view group,
                         std::string_view text) override;
    [[nodiscard]] int BeanMessageClass() const override;
    [[nodiscard]] int GenerationMode() const override;
    [[nodiscard]] int ScriptPhase() const override;
    void TemplateRunStarted() override;
    void CountGeneratedLine() override;
    void ClearPendingGeneration() override;
    [[nodiscard]] bool BeanVersionEnabled() const override;
    [[nodiscard]] bool ManifestGenerationEnabled() const override;
    [[nodiscard]] bool CancelRequested() const override;
    [[nodiscard]] const bool* CancelFlag() const override;
    [[nodiscard]] ITemplateComponent* CpuComponent() const override;
    [[nodiscard]] std::optional<std::vector<std::string>>
    LoadDataFile(std::string_view name) const override;
    [[nodiscard]] std::int64_t DataFileAge(std::string_view name) const override;
    [[nodiscard]] std::string ProjectDir() const override;
    // Beside the project's files when the project has a folder, else in the program's
    // temporary folder.
    [[nodiscard]] std::optional<std::string> SaveToTempFile(const std::vector<std::string>& lines,
                                                            std::string_view prefix) override;
    [[nodiscard]] bool SaveLinesAsking(const std::vector<std::string>& lines,
                                       std::string_view path) override;
    [[nodiscard]] std::optional<std::string> CompilerText(TCompilerText which) const override;
    // Option 1 to 4; 0 for any other index.
    [[nodiscard]] int NumberFormatOption(int index) const override;
    [[nodiscard]] std::string FormatHighLevelNumber(int style, bool negative,
                                                    std::uint64_t value) const override;
    [[nodiscard]] std::string FormatAsmNumber(int style, bool negative,
                                              std::uint64_t value) const override;

    // ITemplateHost. Folders are native, absolute and end with "/"; a folder setting that would
    // leave the project folder gives no folder.
    [[nodiscard]] std::string InstallRoot() const override;
    [[nodiscard]] std::vector<std::string> DataRoots() const override;
    // The project folder's code folder ("EventsDirectory"), and the drivers folder below it.
    [[nodiscard]] std::string CodeDir() const override;
    [[nodiscard]] std::string DriversDir() const override;
    [[nodiscard]] std::vector<std::string> UserModuleDirs() const override;
    [[nodiscard]] std::string ModuleFileName(const ITemplateComponent* component,
                                             int moduleKind) const override;
    [[nodiscard]] std::string ComponentName(const ITemplateComponent* component) const override;
    [[nodiscard]] std::string ComponentTypeName(const ITemplateComponent* component) const override;
    [[nodiscard]] std::vector<std::string>
    ComponentMethodNames(const ITemplateComponent* component) const override;
    [[nodiscard]] bool KeepsModule(const ITemplateComponent* component) const override;
    [[nodiscard]] std::string CompilerFileExt(int moduleKind) const override;
    [[nodiscard]] int MaxOutputLineLen() const override;
    [[nodiscard]] ILibraryCallWindow& LibraryWindow() override;
    [[nodiscard]] int DeviceTypeCount(ITemplateComponent* current) override;
    void RecordChangeDependency(ITemplateComponent* current, std::string_view beanName,
                                std::string_view device) override;
    void CreateConfiguration(std::string_view name) override;
    ITemplateComponent* AddBean(std::string_view type) override;
    [[nodiscard]] std::optional<std::string> GetItemAttribute(TMacroProcessor& mp,
                                                              std::string_view item,
                                                              std::string_view attribute) override;
    void SetItemAttribute(TMacroProcessor& mp, std::string_view item, std::string_view attribute,
                          std::string_view value) override;
    [[nodiscard]] std::vector<std::string>*
    EventOutput(ITemplateComponent* component, std::string_view event, int moduleKind) override;
    // While the record suppresses beeps the beep is only noted (BeepPending); otherwise the
    // project host sounds it.
    void Beep() override;

    // The project's answers to the project operations (components, configurations, beans, item
    // attributes, event outputs); nullptr: they answer as a run without a project does. The
    // project registers itself for its life.
    void SetProjectHost(ITemplateHost* host) noexcept { m_projectHost = host; }
    // nullptr: generated lines are only counted. The caller keeps ownership.
    void SetLineSink(IGeneratedLineSink* sink) noexcept { m_lineSink = sink; }

private:
    [[nodiscard]] ITemplateHost& ProjectHost() const {
        return m_projectHost != nullptr ? *m_projectHost : m_noProject;
    }

    TKS_Sts& m_status;
    // The project operations answer as a run without a project does.
    mutable TNullTemplateHost m_noProject;
    ITemplateHost* m_projectHost = nullptr;
    IGeneratedLineSink* m_lineSink = nullptr;
};

} // namespace ds
