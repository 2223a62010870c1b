#pragma once
// What the macro processor asks of the status record that owns it: error reporting, the run
// context (message class, generation mode, directories), data files and the target compiler's
// texts and number notations. The status record's side implements it; TNullMacroOwner serves
// runs without a project (and tests).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class ITemplateComponent;

// Texts of the target compiler description used by in-line macros.
enum class TCompilerText : std::uint8_t {
    ModuleSeparator = 0,
    CommentLine = 1,
    CommentBegin = 2,
    CommentEnd = 3,
};

class IMacroOwner {
public:
    virtual ~IMacroOwner();

    // An Errors window entry without an owner object (bit k of the flags is message kind k).
    // Does nothing when the record has no error list.
    virtual void AddGroupMessage(std::uint32_t flags, std::string_view group,
                                 std::string_view text) = 0;
    // 0 normal generation, 1 change script, 4 test-script run (reports nothing).
    [[nodiscard]] virtual int BeanMessageClass() const = 0;
    // 1 records dependencies; 0, 3 and 5 let any component change the project.
    [[nodiscard]] virtual int GenerationMode() const = 0;
    // The bean template run in progress: 0 none, 1 change script, 2 test run, 3 second test
    // run, 4 cached second test run, 5 output collection.
    [[nodiscard]] virtual int ScriptPhase() const = 0;
    // A template run starts: its generated lines count from 0 again.
    virtual void TemplateRunStarted() = 0;
    // One more generated line (the record's counters of the run and of the generation).
    virtual void CountGeneratedLine() = 0;
    virtual void ClearPendingGeneration() = 0;
    [[nodiscard]] virtual bool BeanVersionEnabled() const = 0;
    [[nodiscard]] virtual bool ManifestGenerationEnabled() const = 0;
    // The user cancelled generation in the Code Generation window.
    [[nodiscard]] virtual bool CancelRequested() const = 0;
    // The flag CancelRequested answers from when it answers from nothing else: a run reads it
    // after each line without a call. nullptr: the run asks CancelRequested each time.
    [[nodiscard]] virtual const bool* CancelFlag() const = 0;
    // The CPU bean of the project, or nullptr.
    [[nodiscard]] virtual ITemplateComponent* CpuComponent() const = 0;

    // Lines of a data file found through the data roots; nullopt when missing or unreadable.
    [[nodiscard]] virtual std::optional<std::vector<std::string>>
    LoadDataFile(std::string_view name) const = 0;
    // Age of a data file; -1 when missing.
    [[nodiscard]] virtual std::int64_t DataFileAge(std::string_view name) const = 0;

    // Native absolute path of the project folder; empty without a project.
    [[nodiscard]] virtual std::string ProjectDir() const = 0;
    // Writes the lines to a new uniquely named temporary file (the prefix begins its name) that
    // the record deletes when it goes; nullopt on failure.
    [[nodiscard]] virtual std::optional<std::string>
    SaveToTempFile(const std::vector<std::string>& lines, std::string_view prefix) = 0;
    // Writes the lines to a native path (whole or not at all), asking the user to retry on
    // failure; false when it was not written.
    [[nodiscard]] virtual bool SaveLinesAsking(const std::vector<std::string>& lines,
                                               std::string_view path) = 0;

    // The compiler description's text; nullopt without a compiler description.
    [[nodiscard]] virtual std::optional<std::string> CompilerText(TCompilerText which) const = 0;
    // Number-format option byte 1..4 of the record.
    [[nodiscard]] virtual int NumberFormatOption(int index) const = 0;
    // The number in the target language's and in assembler notation.
    [[nodiscard]] virtual std::string FormatHighLevelNumber(int style, bool negative,
                                                            std::uint64_t value) const = 0;
    [[nodiscard]] virtual std::string FormatAsmNumber(int style, bool negative,
                                                      std::uint64_t value) const = 0;
};

// No project: reports and writes go nowhere, no data files, no compiler description.
class TNullMacroOwner : public IMacroOwner {
public:
    ~TNullMacroOwner() override;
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
    // nullptr: a stand-in that answers CancelRequested otherwise is asked.
    [[nodiscard]] const bool* CancelFlag() const override;
    [[nodiscard]] ITemplateComponent* CpuComponent() const override;
    [[nodiscard]] std::optional<std::vector<std::string>>
    LoadDataFile(std::string_view name) const override;
    [[nodiscard]] std::int64_t DataFileAge(std::string_view name) const override;
    [[nodiscard]] std::string ProjectDir() const override;
    [[nodiscard]] std::optional<std::string> SaveToTempFile(const std::vector<std::string>& lines,
                                                            std::string_view prefix) override;
    [[nodiscard]] bool SaveLinesAsking(const std::vector<std::string>& lines,
                                       std::string_view path) override;
    [[nodiscard]] std::optional<std::string> CompilerText(TCompilerText which) const override;
    [[nodiscard]] int NumberFormatOption(int index) const override;
    // Decimal, with "-" when negative.
    [[nodiscard]] std::string FormatHighLevelNumber(int style, bool negative,
                                                    std::uint64_t value) const override;
    [[nodiscard]] std::string FormatAsmNumber(int style, bool negative,
                                              std::uint64_t value) const override;
};

} // namespace ds
