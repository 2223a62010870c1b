/*
 * Holds the state behind the application options dialog and carries the accepted choice into a CPU
 * bean. CpuAppOptionsOf and CpuOptionsChoicesOf read the bean and the installed descriptions, and
 * the presenter's Load fills seven combos from them. The combos form a chain: the language decides
 * the compiler list, and the compiler decides the number formats, so a change is passed down in
 * that order. Validate is meant to run before Result, which converts whatever the combos hold
 * without checking it. ApplyCpuApplicationOptionsOk then writes the differences and refreshes the
 * windows that depend on them.
 */
#include "cpu/cpu_options_win_presenter.h"

#include "cpu/cpu_bean.h"
#include "cpu/i_debugger_descs.h"
#include "foundation/message_box.h"
#include "items/i_shell.h"
#include "items/i_source_editor.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "template/compiler_desc.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ds {

ICpuOptionsWinView::~ICpuOptionsWinView() = default;

namespace {

// A name's position here is its slot in m_combos, so this list and that array must keep the same
// length.
constexpr std::array<std::string_view, 7> ComboNames = {
    "LangChoose", "CompilerType", "DebuggerType", "HighNum", "AsmAddr", "AsmData", "AsmBits"};
// A name's position is the number stored in TCpuAppOptions::formats: 0 decimal, 1 hex, 2 binary.
// Reordering the names would give stored options another meaning.
constexpr std::array<std::string_view, 3> FormatNames = {"Decimal number", "Hex number",
                                                         "Binary number"};
// The format combos in the order of TCpuAppOptions::formats.
constexpr std::array<std::string_view, 4> FormatCombos = {"HighNum", "AsmAddr", "AsmData",
                                                          "AsmBits"};

// Turns a control name into its slot; an unknown name throws instead of indexing outside m_combos.
std::size_t ComboIndex(std::string_view name) {
    const auto found = std::find(ComboNames.begin(), ComboNames.end(), name);
    if (found == ComboNames.end()) {
        throw std::runtime_error("Unknown control " + std::string(name));
    }
    return static_cast<std::size_t>(found - ComboNames.begin());
}

// The comparison is exact, including case. With an empty list nothing counts as listed.
bool ComboTextListed(const TCpuCombo& combo) {
    return std::find(combo.items.begin(), combo.items.end(), combo.text) != combo.items.end();
}

// Decimal always; hex and binary where the description's prefix is not "no".
std::vector<std::string> NumberFormatsOf(const TCompilerDesc* desc, bool assembler) {
    // Without a compiler description, decimal and hex are offered for both the high-level and the
    // assembler combos.
    std::vector<std::string> out = {std::string(FormatNames[0]), std::string(FormatNames[1])};
    if (desc == nullptr) {
        return out;
    }
    // Cuts the list back to decimal before the description decides the rest. With a hex prefix of
    // "no" and another binary prefix the result is decimal, binary: binary is then at position 1
    // of the list although its format number is 2. That is why formats are converted by their text
    // and not by their list position.
    out.resize(1);
    if ((assembler ? desc->HexAsmPrefix : desc->HexHighPrefix) != "no") {
        out.emplace_back(FormatNames[1]);
    }
    if ((assembler ? desc->BinAsmPrefix : desc->BinHighPrefix) != "no") {
        out.emplace_back(FormatNames[2]);
    }
    return out;
}

} // namespace

// The view is kept by reference and must outlive the presenter. Nothing is shown until Load.
TCpuOptionsWinPresenter::TCpuOptionsWinPresenter(TCpuOptionsChoices choices,
                                                 ICpuOptionsWinView& view)
    : m_choices(std::move(choices)), m_view(view) {}

std::string TCpuOptionsWinPresenter::Caption(std::string_view beanName, std::string_view type) {
    return "Application options for CPU: " + std::string(beanName) + " [" + std::string(type) + "]";
}

int TCpuOptionsWinPresenter::NumberFormatIndex(std::string_view name) {
    const auto found = std::find(FormatNames.begin(), FormatNames.end(), name);
    return found == FormatNames.end() ? 0 : static_cast<int>(found - FormatNames.begin());
}

TCpuCombo& TCpuOptionsWinPresenter::At(std::string_view name) {
    return m_combos[ComboIndex(name)];
}

const TCpuCombo& TCpuOptionsWinPresenter::Combo(std::string_view name) const {
    return m_combos[ComboIndex(name)];
}

void TCpuOptionsWinPresenter::Show(std::string_view name) {
    m_view.ShowCombo(name, At(name));
}

// A single item is chosen; otherwise the text chosen before stays when it is still listed.
void TCpuOptionsWinPresenter::SetItems(std::string_view name, std::vector<std::string> items) {
    // An empty new list also clears the text, as nothing can be listed in it.
    TCpuCombo& combo = At(name);
    combo.items = std::move(items);
    if (combo.items.size() == 1) {
        combo.text = combo.items.front();
    } else if (!ComboTextListed(combo)) {
        combo.text.clear();
    }
    Show(name);
}

// Works down the chain: each list has to be filled before the stored text is looked up in it.
// Stored texts that are no longer offered are dropped, leaving the combo empty unless a sole
// language, compiler or debugger takes their place.
void TCpuOptionsWinPresenter::Load(const TCpuAppOptions& options) {
    TCpuCombo& language = At("LangChoose");
    language.items.clear();
    for (const TLanguageDesc& desc : m_choices.languages) {
        language.items.push_back(desc.Description);
    }
    language.text = language.items.size() == 1 ? language.items.front() : options.language;
    if (!ComboTextListed(language)) {
        language.text.clear();
    }
    Show("LangChoose");
    // Fills the compiler list for the language just set; the stored compiler can be looked up only
    // after this.
    LanguageChanged();
    TCpuCombo& compiler = At("CompilerType");
    if (std::find(compiler.items.begin(), compiler.items.end(), options.compiler) !=
        compiler.items.end()) {
        compiler.text = options.compiler;
    } else if (compiler.items.size() != 1) {
        // With exactly one compiler listed, an unknown stored name is ignored and the sole entry
        // that SetItems chose stays.
        compiler.text.clear();
    }
    Show("CompilerType");
    // Fills the format lists for the compiler now chosen, so it has to precede the loop over the
    // formats below.
    CompilerChanged();
    TCpuCombo& debugger = At("DebuggerType");
    debugger.items = m_choices.debuggers;
    debugger.text = debugger.items.size() == 1 ? debugger.items.front() : options.debugger;
    if (!ComboTextListed(debugger)) {
        debugger.text.clear();
    }
    Show("DebuggerType");
    for (std::size_t i = 0; i < FormatCombos.size(); ++i) {
        TCpuCombo& format = At(FormatCombos[i]);
        // Keeps a stored number inside FormatNames: 5 becomes 2, -1 becomes 0. If the compiler
        // does not offer that format, the text is cleared below and Validate will ask for one.
        const auto index = static_cast<std::size_t>(std::clamp(options.formats[i], 0, 2));
        format.text = FormatNames[index];
        if (!ComboTextListed(format)) {
            format.text.clear();
        }
        Show(FormatCombos[i]);
    }
    m_ivtType = options.ivtType;
    m_view.ShowIvtType(m_ivtType);
    // Frozen choices can be looked at, but OK stays disabled.
    m_view.SetOkEnabled(!m_choices.frozen);
}

// Finds the language by its description text but asks for compilers by its Define. A missing
// compilersFor counts as no compilers, which empties the list and the chosen compiler.
void TCpuOptionsWinPresenter::LanguageChanged() {
    const std::string& text = At("LangChoose").text;
    for (const TLanguageDesc& desc : m_choices.languages) {
        if (desc.Description != text) {
            continue;
        }
        std::vector<std::string> compilers = m_choices.compilersFor
                                                 ? m_choices.compilersFor(desc.Define)
                                                 : std::vector<std::string>{};
        std::sort(compilers.begin(), compilers.end());
        SetItems("CompilerType", std::move(compilers));
        return;
    }
    // No language matches: the compiler list is left as it is.
}

void TCpuOptionsWinPresenter::CompilerChanged() {
    // This reference stays valid to the end of the method because the SetItems calls below touch
    // just the format combos.
    const std::string& name = At("CompilerType").text;
    const TCompilerDesc* desc =
        name.empty() || !m_choices.findCompiler ? nullptr : m_choices.findCompiler(name);
    SetItems("HighNum", NumberFormatsOf(desc, false));
    for (const std::string_view combo : {"AsmAddr", "AsmData", "AsmBits"}) {
        SetItems(combo, NumberFormatsOf(desc, true));
    }
    if (name.empty()) {
        m_view.ShowCompilerLabel("&Compiler is not selected:", true);
    } else {
        m_view.ShowCompilerLabel("&Compiler:", false);
    }
}

// The text is stored even when it is not in the list; Validate refuses it later. CompilerChanged
// has to follow LanguageChanged, since the new list may have replaced or cleared the compiler on
// which the formats depend.
void TCpuOptionsWinPresenter::ChooseLanguage(std::string_view text) {
    At("LangChoose").text = text;
    LanguageChanged();
    CompilerChanged();
}

void TCpuOptionsWinPresenter::ChooseCompiler(std::string_view text) {
    At("CompilerType").text = text;
    CompilerChanged();
}

// Stores the text and refreshes nothing, so it suits combos on which no other list depends. A
// language or compiler needs its own method above.
void TCpuOptionsWinPresenter::Choose(std::string_view name, std::string_view text) {
    At(name).text = text;
}

// Limits the index to 0 or 1, so -1 becomes 0.
void TCpuOptionsWinPresenter::SetIvtType(int index) {
    m_ivtType = std::clamp(index, 0, 1);
}

// Returns false so that a check in Validate can report and fail in one statement.
bool TCpuOptionsWinPresenter::Refuse(std::string message, std::string_view control) {
    ShowMessageBox(ERROR, message);
    m_view.FocusControl(control);
    return false;
}

// The language is compared with its list, which also refuses an empty text; the compiler and the
// formats are tested for being empty. The debugger is not tested, so OK goes through without one.
bool TCpuOptionsWinPresenter::Validate() {
    if (!ComboTextListed(At("LangChoose"))) {
        return Refuse("Error in destination language name \"" + At("LangChoose").text +
                          "\", choose another from the list",
                      "LangChoose");
    }
    if (At("CompilerType").text.empty()) {
        return Refuse("Unassigned compiler, choose from the list", "CompilerType");
    }
    if (At("HighNum").text.empty()) {
        return Refuse("Unassigned number format for high-level language, choose from the list",
                      "HighNum");
    }
    if (At("AsmAddr").text.empty()) {
        return Refuse("Unassigned number format for assembler address, choose from the list",
                      "AsmAddr");
    }
    if (At("AsmData").text.empty()) {
        return Refuse("Unassigned number format for assembler data, choose from the list",
                      "AsmData");
    }
    if (At("AsmBits").text.empty()) {
        return Refuse("Error in number format for assembler bit-data, choose from the list",
                      "AsmBits");
    }
    return true;
}

// An empty or unknown format text comes out as 0, decimal, so an unset format can no longer be
// recognised in the result.
TCpuAppOptions TCpuOptionsWinPresenter::Result() const {
    TCpuAppOptions result;
    result.language = Combo("LangChoose").text;
    result.compiler = Combo("CompilerType").text;
    result.debugger = Combo("DebuggerType").text;
    result.ivtType = m_ivtType;
    for (std::size_t i = 0; i < FormatCombos.size(); ++i) {
        result.formats[i] = NumberFormatIndex(Combo(FormatCombos[i]).text);
    }
    return result;
}

TCpuAppOptions CpuAppOptionsOf(const TCpu& cpu) {
    TCpuAppOptions options;
    options.language = cpu.LanguageName();
    options.compiler = cpu.CompilerName();
    options.debugger = cpu.DebuggerName();
    options.ivtType = cpu.IvtType();
    for (std::size_t i = 0; i < options.formats.size(); ++i) {
        options.formats[i] = cpu.NumberFormats()[i];
    }
    return options;
}

// The returned functions keep a reference to the compiler descriptions, which must outlive the
// choices and a presenter holding them. The family is captured by value because it is a local
// here.
TCpuOptionsChoices CpuOptionsChoicesOf(const TCpu& cpu, const TCompilerDescriptions& compilers,
                                       bool frozen) {
    TCpuOptionsChoices choices;
    const std::string family = cpu.GetFamily();
    for (const std::string& description : GetLanguagesForCpuFamily(family, compilers)) {
        // A language name without a description is left out of the choices.
        if (const TLanguageDesc* desc = FindLanguageDesc(description)) {
            choices.languages.push_back(*desc);
        }
    }
    choices.compilersFor = [&compilers, family](std::string_view define) {
        std::vector<std::string> names;
        for (const TCompilerDesc* desc : compilers.GetCompilersForTarget(define, family)) {
            names.push_back(desc->Name);
        }
        return names;
    };
    choices.findCompiler = [&compilers](std::string_view name) {
        return compilers.FindCompilerDesc(name);
    };
    choices.debuggers = DebuggerDescs().GetDebuggersForTarget(family, cpu.GetVariantName());
    choices.frozen = frozen;
    return choices;
}

bool ApplyCpuAppOptions(TCpu& cpu, const TCpuAppOptions& chosen) {
    // Taken before the first setter runs, so the comparisons below see the bean as it was and not
    // what an earlier setter made of it.
    const TCpuAppOptions before = CpuAppOptionsOf(cpu);
    bool changed = false;
    if (chosen.formats != before.formats) {
        std::array<std::uint8_t, 4> formats{};
        for (std::size_t i = 0; i < formats.size(); ++i) {
            // Narrowing loses nothing for options from Result, whose formats are 0 to 2.
            formats[i] = static_cast<std::uint8_t>(chosen.formats[i]);
        }
        cpu.SetNumberFormats(formats);
        changed = true;
    }
    if (chosen.language != before.language) {
        cpu.SetDestLanguage(chosen.language);
        changed = true;
    }
    // An unchanged compiler is not chosen again, so its properties are not loaded anew; the same
    // holds for the debugger below.
    if (chosen.compiler != before.compiler) {
        cpu.SetDestCompiler(chosen.compiler);
        changed = true;
    }
    if (chosen.debugger != before.debugger) {
        cpu.SetDestDebugger(chosen.debugger);
        changed = true;
    }
    if (chosen.ivtType != before.ivtType) {
        cpu.SetIvtType(static_cast<std::uint8_t>(chosen.ivtType));
        changed = true;
    }
    return changed;
}

void ApplyCpuApplicationOptionsOk(TProject& project, TCpu& cpu, const TCpuAppOptions& chosen) {
    // Has to be read before the options are applied; afterwards the bean would already report the
    // new compiler.
    const bool compilerChanged = chosen.compiler != cpu.CompilerName();
    IInspectorWindow& inspector = InspectorWindow();
    if (ApplyCpuAppOptions(cpu, chosen)) {
        inspector.SetInspectMode(TInspectMode::Cpu);
        inspector.InspectComponent(cpu);
        project.ProjectChanged(ChangeApplicationOptionsUndo);
        Shell().DefineLanguageSymbols();
    }
    Shell().DefineLanguageSymbols();
    // There may be no project tree, hence the null tests here and at the end.
    IProjectTree* tree = ProjectTreeOf(&project.Status());
    if (tree != nullptr) {
        tree->UpdateAllItems();
    }
    SourceEditor().UpdateEditorFileKinds();
    if (auto* modules = dynamic_cast<TProjectStd*>(&project)) {
        modules->NotifyProgramsChanged(nullptr);
    }
    // Options of a CPU bean that is not the project's target do not cause the target to be
    // selected again.
    if (project.TargetCpuBean() == &cpu) {
        project.SelectTargetCpu(&cpu);
        project.Changed(ChangeApplicationOptionsUndo);
    }
    if (compilerChanged && inspector.InspectedNode() == &cpu) {
        // The compiler's property list was replaced: the window lets the bean go and shows it
        // again, in the mode it showed it in.
        const TInspectMode mode = inspector.InspectMode();
        // The mode was saved beforehand because this call replaces it.
        inspector.SetInspectMode(TInspectMode::Nothing);
        inspector.SetInspectMode(mode);
        inspector.InspectComponent(cpu);
    }
    if (tree != nullptr) {
        (void)tree->SelectNode(cpu);
    }
}

} // namespace ds
