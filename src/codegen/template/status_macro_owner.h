#pragma once
// The status record's side of the macro processor: reports go to the record's error list, data
// files come through the data-file layer, temporary files are registered with the record, and
// compiler texts and number notations come from the record's target compiler description.

#include "codegen/template/i_macro_owner.h"

namespace ds {

struct TKS_Sts;

// Owned by its status record next to the record's macro processor, which it outlives.
class TStatusMacroOwner final : public IMacroOwner {
public:
    explicit TStatusMacroOwner(TKS_Sts& status) : m_status(status) {}
    ~TStatusMacroOwner() override;
    TStatusMacroOwner(const TStatusMacroOwner&) = delete;
    TStatusMacroOwner& operator=(const TStatusMacroOwner&) = delete;

    void AddGroupMessage(std::uint32_t flags, std::string_view group,
                         std::string_view text) override;
    [[nodiscard]] int BeanMessageClass() const override;
    [[nodiscard]] int GenerationMode() const override;
    void CountGeneratedLine() override;
    void ClearPendingGeneration() override;
    [[nodiscard]] bool BeanVersionEnabled() const override;
    [[nodiscard]] bool ManifestGenerationEnabled() const override;
    [[nodiscard]] bool CancelRequested() const override;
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

private:
    TKS_Sts& m_status;
};

} // namespace ds
