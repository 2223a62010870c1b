#pragma once
// The "Application Options" of the CPU bean: the destination language, compiler and debugger,
// the vector table's placement and the number formats of generated code, chosen among what the
// installation offers for the CPU's family and checked before they are applied.

#include "environment/env_config.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class TCompilerDescriptions;
class TCpu;
class TProject;
struct TCompilerDesc;

// The options as the CPU bean holds them; formats: high level, assembler address, data, bits,
// each 0 decimal, 1 hex, 2 binary.
struct TCpuAppOptions {
    std::string language; // the language's description text
    std::string compiler;
    std::string debugger;
    int ivtType = 0;
    std::array<int, 4> formats{};
};

// What the installation offers for the CPU.
struct TCpuOptionsChoices {
    std::vector<TLanguageDesc> languages; // of the CPU's family, in file order
    // The names of the compilers for a language's Define and the family, sorted.
    std::function<std::vector<std::string>(std::string_view define)> compilersFor;
    // The description of a compiler name; nullptr when none.
    std::function<const TCompilerDesc*(std::string_view name)> findCompiler;
    std::vector<std::string> debuggers; // "none" first
    bool frozen = false;
};

// A drop-down list: its items and the chosen text (empty: none chosen).
struct TCpuCombo {
    std::vector<std::string> items;
    std::string text;
};

class ICpuOptionsWinView {
public:
    virtual ~ICpuOptionsWinView();
    virtual void ShowCombo(std::string_view name, const TCpuCombo& combo) = 0;
    // error: the label in the user colour "Inspector - Error text".
    virtual void ShowCompilerLabel(std::string_view text, bool error) = 0;
    virtual void ShowIvtType(int index) = 0;
    virtual void SetOkEnabled(bool enabled) = 0;
    virtual void FocusControl(std::string_view name) = 0;
};

inline constexpr std::string_view CpuOptionsHelpTopic = "ApplicationOptions";
inline constexpr std::string_view ChangeApplicationOptionsUndo = "Change Application Options";

class TCpuOptionsWinPresenter final {
public:
    TCpuOptionsWinPresenter(TCpuOptionsChoices choices, ICpuOptionsWinView& view);

    // "Application options for CPU: " + name + " [" + type + "]".
    [[nodiscard]] static std::string Caption(std::string_view beanName, std::string_view type);
    // The index of "Decimal number", "Hex number", "Binary number"; 0 for any other text.
    [[nodiscard]] static int NumberFormatIndex(std::string_view name);

    void Load(const TCpuAppOptions& options);
    void ChooseLanguage(std::string_view text);
    void ChooseCompiler(std::string_view text);
    // The debugger or a number format (by control name).
    void Choose(std::string_view name, std::string_view text);
    void SetIvtType(int index);
    [[nodiscard]] const TCpuCombo& Combo(std::string_view name) const;

    // OK: the first failing check shows its message, focuses its control and gives false.
    [[nodiscard]] bool Validate();
    // The chosen options (formats by NumberFormatIndex of their texts).
    [[nodiscard]] TCpuAppOptions Result() const;

private:
    void LanguageChanged();
    void CompilerChanged();
    void SetItems(std::string_view name, std::vector<std::string> items);
    void Show(std::string_view name);
    TCpuCombo& At(std::string_view name);
    [[nodiscard]] bool Refuse(std::string message, std::string_view control);

    TCpuOptionsChoices m_choices;
    ICpuOptionsWinView& m_view;
    std::array<TCpuCombo, 7> m_combos;
    int m_ivtType = 0;
};

// The options the CPU bean holds.
[[nodiscard]] TCpuAppOptions CpuAppOptionsOf(const TCpu& cpu);
// What the installation offers for the CPU's family and variant.
[[nodiscard]] TCpuOptionsChoices
CpuOptionsChoicesOf(const TCpu& cpu, const TCompilerDescriptions& compilers, bool frozen);
// Writes what differs into the CPU bean (the compiler and debugger through their choice, which
// loads their properties); true when anything changed.
bool ApplyCpuAppOptions(TCpu& cpu, const TCpuAppOptions& chosen);

// OK of the dialog on the project's CPU bean: the chosen options are applied, then everything
// that shows what they decide follows them. With a change the inspector shows the bean afresh
// as the CPU inspector and the project is changed ("Change Application Options", re-checked). Then
// always: the language symbols are defined again; the project tree's entries, the editor's file
// kinds and the program modules' nodes (their file kinds) are refreshed; the target CPU is selected
// again, which re-evaluates the project for the new compiler, and the project is marked changed; an
// inspector showing the bean shows it again when the compiler changed; the bean's node is
// selected in the tree.
void ApplyCpuApplicationOptionsOk(TProject& project, TCpu& cpu, const TCpuAppOptions& chosen);

} // namespace ds
