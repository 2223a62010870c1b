/*
 * Exercises the CPU options dialog logic on two levels. The first tests drive a presenter with
 * hand-made choices and check what it pushes into a recording view, which messages it raises and
 * which control gets the focus. The last test applies options to a sample CPU in a real project
 * and counts what the shell, project tree, source editor and inspector are told. The recorders are
 * never handed to the code under test in that last test, nor is the responder in the presenter
 * tests, so each has to exist before the call it observes.
 */
#include "cpu/cpu_options_win_presenter.h"

#include "cpu/cpu_bean.h"
#include "cpu/cpu_universal.h"
#include "cpu/i_compiler_descs.h"
#include "cpu/sample_cpu_fixture.h"
#include "project/bean_lists.h"
#include "project/cpu_items.h"
#include "template/compiler_desc.h"

#include "items/items_test_support.h"
#include "support/recording_project_windows.h"
#include "support/recording_responder.h"
#include "support/recording_shell.h"
#include "support/recording_source_editor.h"
#include "support/test_data_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ds {
namespace {

// Keeps only the latest state per control, not a history: a second ShowCombo for the same name
// replaces the first, so tests read what the user would finally see.
class TRecordingCpuOptions final : public ICpuOptionsWinView {
public:
    void ShowCombo(std::string_view name, const TCpuCombo& combo) override {
        combos[std::string(name)] = combo;
    }
    void ShowCompilerLabel(std::string_view text, bool isError) override {
        label = text;
        error = isError;
    }
    void ShowIvtType(int index) override { ivt = index; }
    void SetOkEnabled(bool enabled) override { ok = enabled; }
    void FocusControl(std::string_view name) override { focused = name; }

    std::map<std::string, TCpuCombo> combos;
    std::string label;
    bool error = false;
    // Starts at -1, which no test passes as an index, so a value never shown stays distinguishable
    // from index 0.
    int ivt = -1;
    bool ok = false;
    std::string focused;
};

// Fixture compiler descriptions: "CC Full" knows hex and binary, "CC NoBin" no binary numbers.
class CpuOptions : public ::testing::Test {
protected:
    // The two descriptions differ only in that noBin gets no binary prefixes. That difference
    // alone decides whether "Binary number" is offered, so setting one here would break the tests
    // that expect it to vanish.
    CpuOptions() {
        full.Name = "CC Full";
        full.HexHighPrefix = full.HexAsmPrefix = "0x";
        full.BinHighPrefix = full.BinAsmPrefix = "0b";
        noBin.Name = "CC NoBin";
        noBin.HexHighPrefix = noBin.HexAsmPrefix = "0x";
    }
    // Builds the presenter's input from plain tables: languages as define and name pairs, and
    // compilers keyed by the define. With {"C", "ANSIC"}, the compilers are looked up under "C",
    // while the combo shows "ANSIC".
    TCpuOptionsChoices Choices(std::vector<TLanguageDesc> languages,
                               std::map<std::string, std::vector<std::string>> compilers) {
        TCpuOptionsChoices c;
        c.languages = std::move(languages);
        // Captures the map by copy because the parameter is gone once this function returns, while
        // the presenter calls the lambda later. An unknown define gives an empty list.
        c.compilersFor = [compilers](std::string_view define) {
            const auto found = compilers.find(std::string(define));
            return found == compilers.end() ? std::vector<std::string>{} : found->second;
        };
        // Hands out pointers to the fixture's own members, so the choices must not outlive the
        // fixture. An unknown name, the empty one included, gives null.
        c.findCompiler = [this](std::string_view name) -> const TCompilerDesc* {
            return name == full.Name ? &full : name == noBin.Name ? &noBin : nullptr;
        };
        c.debuggers = {"none", "BDM"};
        return c;
    }

    TCompilerDesc full;
    TCompilerDesc noBin;
    TRecordingCpuOptions view;
};

TEST_F(CpuOptions, OneLanguageAndOneCompilerArePreselected) {
    TCpuOptionsWinPresenter presenter(Choices({{"C", "ANSIC"}}, {{"C", {"CC Full"}}}), view);
    // Empty options leave language and compiler open; with a single candidate for each, the
    // presenter fills them in itself, which is why validation passes below.
    presenter.Load({});
    EXPECT_EQ(view.combos["LangChoose"].text, "ANSIC");
    EXPECT_EQ(view.combos["CompilerType"].text, "CC Full");
    EXPECT_EQ(view.combos["HighNum"].items,
              (std::vector<std::string>{"Decimal number", "Hex number", "Binary number"}));
    EXPECT_EQ(view.label, "&Compiler:");
    EXPECT_FALSE(view.error);
    EXPECT_TRUE(view.ok);
    test::TRecordingResponder responder;
    ASSERT_TRUE(presenter.Validate());
    const TCpuAppOptions result = presenter.Result();
    EXPECT_EQ(result.language, "ANSIC");
    EXPECT_EQ(result.compiler, "CC Full");
    EXPECT_EQ(result.formats, (std::array<int, 4>{0, 0, 0, 0}));
}

TEST_F(CpuOptions, ACompilerWithoutBinaryNumbersDropsABinaryChoice) {
    TCpuOptionsWinPresenter presenter(
        Choices({{"C", "ANSIC"}, {"ASM", "Assembler"}}, {{"C", {"CC NoBin", "CC Full"}}}), view);
    TCpuAppOptions options;
    options.language = "ANSIC";
    options.compiler = "CC Full";
    // The order is high-level language, assembler addresses, assembler data, assembler bits; 0 is
    // decimal, 1 hex and 2 binary. So {2, 1, 0, 2} asks for binary in the first and last places.
    options.formats = {2, 1, 0, 2};
    presenter.Load(options);
    EXPECT_EQ(view.combos["CompilerType"].items,
              (std::vector<std::string>{"CC Full", "CC NoBin"})); // sorted
    EXPECT_EQ(view.combos["HighNum"].text, "Binary number");
    presenter.ChooseCompiler("CC NoBin");
    EXPECT_EQ(view.combos["HighNum"].items,
              (std::vector<std::string>{"Decimal number", "Hex number"}));
    // The lost choice becomes empty instead of falling back to decimal, so the user has to pick
    // again. The hex choice for addresses is still on offer and survives the switch.
    EXPECT_EQ(view.combos["HighNum"].text, "");
    EXPECT_EQ(view.combos["AsmAddr"].text, "Hex number");
    test::TRecordingResponder responder;
    EXPECT_FALSE(presenter.Validate());
    // The bit-data format was binary too and is lost as well, yet only one message appears:
    // validation stops at the first failure.
    EXPECT_EQ(responder.texts,
              (std::vector<std::string>{"Unassigned number format for high-level language, "
                                        "choose from the list"}));
    EXPECT_EQ(view.focused, "HighNum");
}

// Each row fails at a different check, and the last one fails at two, which pins down the order
// between them.
TEST_F(CpuOptions, ValidationReportsTheFirstFailingCheck) {
    struct TRow {
        std::string name;
        std::string language, compiler;
        std::array<int, 4> formats;
        std::string message, focus;
    };
    // In the last row, {0, 0, 2, 2} on "CC NoBin" makes both data and bits invalid; data is
    // reported because it is checked first. The row before it, {0, 0, 0, 2}, shows that bits are
    // reported once data is fine.
    const TRow rows[] = {
        {"unknown_language",
         "Pascal",
         "CC Full",
         {0, 0, 0, 0},
         "Error in destination language name \"\", choose another from the list",
         "LangChoose"},
        {"no_compiler",
         "ANSIC",
         "",
         {0, 0, 0, 0},
         "Unassigned compiler, choose from the list",
         "CompilerType"},
        {"bits_binary_on_nobin",
         "ANSIC",
         "CC NoBin",
         {0, 0, 0, 2},
         "Error in number format for assembler bit-data, choose from the list",
         "AsmBits"},
        {"data_binary_before_bits",
         "ANSIC",
         "CC NoBin",
         {0, 0, 2, 2},
         "Unassigned number format for assembler data, choose from the list",
         "AsmData"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new view for each row keeps the focus and label of one row from satisfying the checks
        // of the next.
        TRecordingCpuOptions fresh;
        TCpuOptionsWinPresenter presenter(
            Choices({{"C", "ANSIC"}, {"ASM", "Assembler"}}, {{"C", {"CC NoBin", "CC Full"}}}),
            fresh);
        presenter.Load({row.language, row.compiler, "none", 0, row.formats});
        test::TRecordingResponder responder;
        EXPECT_FALSE(presenter.Validate());
        // Stops the test here if there is no message, since the next line indexes the first one.
        ASSERT_EQ(responder.texts.size(), 1U);
        EXPECT_EQ(responder.texts[0], row.message);
        EXPECT_EQ(fresh.focused, row.focus);
        if (row.compiler.empty()) {
            EXPECT_EQ(fresh.label, "&Compiler is not selected:");
            EXPECT_TRUE(fresh.error);
        }
    }
}

TEST_F(CpuOptions, AFrozenProjectDisablesOkAndTextsAreKept) {
    TCpuOptionsChoices choices = Choices({{"C", "ANSIC"}}, {{"C", {"CC Full"}}});
    // Has to be set before the choices are moved into the presenter.
    choices.frozen = true;
    TCpuOptionsWinPresenter presenter(std::move(choices), view);
    presenter.Load({});
    EXPECT_FALSE(view.ok);
    EXPECT_EQ(TCpuOptionsWinPresenter::Caption("Cpu", "Vostan7X"),
              "Application options for CPU: Cpu [Vostan7X]");
    EXPECT_EQ(TCpuOptionsWinPresenter::NumberFormatIndex("Binary number"), 2);
    // The match is case-sensitive, and a text that doesn't match gives 0, the same index as
    // decimal.
    EXPECT_EQ(TCpuOptionsWinPresenter::NumberFormatIndex("binary number"), 0);
    // Freezing turns off OK only; choices made afterwards still reach Result().
    presenter.Choose("DebuggerType", "BDM");
    presenter.SetIvtType(1);
    EXPECT_EQ(presenter.Result().debugger, "BDM");
    EXPECT_EQ(presenter.Result().ivtType, 1);
}

} // namespace
} // namespace ds

namespace ds {
namespace {

// One compiler without properties of its own; installed for its own life.
class TBareCompilers final : public ICompilerDescs {
public:
    TBareCompilers() {
        bare.Description = bare.Name = "Bare C";
        // Registers the object globally, so its address must stay valid until the destructor takes
        // it out again. A copy would clear the registration when it died, hence the deleted copy
        // operations.
        SetCompilerDescs(this);
    }
    ~TBareCompilers() override { SetCompilerDescs(nullptr); }
    TBareCompilers(const TBareCompilers&) = delete;
    TBareCompilers& operator=(const TBareCompilers&) = delete;
    [[nodiscard]] const TCompilerDesc* Description(std::string_view name) const override {
        return name == bare.Description ? &bare : nullptr;
    }
    [[nodiscard]] std::unique_ptr<TInspList>
    LoadCompilerProperties(TCpu&, std::string_view) const override {
        return nullptr;
    }
    TCompilerDesc bare;
};

// OK on the sample chip, the project's target CPU: the windows that show what the options
// decide follow them; the inspector shows the bean afresh only for another compiler.
TEST(CpuOptionsOk, TheWindowsFollowTheAppliedOptions) {
    RegisterBeanItemClasses();
    RegisterCpuItemClasses();
    test::TItemsEnv env;
    test::TTestDataRoots roots;
    test::InstallSampleCpu(roots);
    // Declared before the project, so it is destroyed after it and the descriptions stay installed
    // for the project's whole life.
    const TBareCompilers compilers;
    test::TSampleCpuProject project{env.Status()};
    tCPUUniversal_GDN* cpu = project.AddSampleCpu();
    ASSERT_NE(cpu, nullptr);
    test::TRecordingShell shell;
    test::TRecordingProjectTree tree;
    test::TRecordingInspectorWindow inspector;
    test::TRecordingSourceEditor editor;
    // Puts the CPU in the inspector first; this accounts for the first "SetInspectMode 2" in the
    // list expected below.
    inspector.InspectComponent(*cpu);
    TCpuAppOptions chosen = CpuAppOptionsOf(*cpu);
    chosen.compiler = "Bare C";
    chosen.formats = {1, 1, 0, 0};
    // Cleared so that the later Modified() check can only be met by applying the options, not by
    // adding the CPU.
    project.SetModifiedFlag(false);

    ApplyCpuApplicationOptionsOk(project, *cpu, chosen);
    EXPECT_EQ(cpu->CompilerName(), "Bare C");
    EXPECT_EQ(CpuAppOptionsOf(*cpu).formats, chosen.formats);
    // A changed compiler defines the language symbols twice; the unchanged case below does so
    // once.
    EXPECT_EQ(shell.Count("DefineLanguageSymbols"), 2);
    EXPECT_EQ(std::count(tree.calls.begin(), tree.calls.end(), "UpdateAllItems"), 1);
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), "FileKinds"), 1);
    // The CPU inspector shows the bean, let go and shown again for its new compiler's list.
    EXPECT_EQ(inspector.calls, (std::vector<std::string>{"SetInspectMode 2", "SetInspectMode 0",
                                                         "SetInspectMode 2"}));
    EXPECT_EQ(inspector.mode, TInspectMode::Cpu);
    EXPECT_EQ(inspector.node, cpu);
    ASSERT_FALSE(tree.selected.empty());
    EXPECT_EQ(tree.selected.back(), cpu);
    EXPECT_EQ(project.TargetCpuBean(), cpu);
    EXPECT_TRUE(project.Modified());

    // Nothing chosen differently: the views still follow, the inspector is left alone.
    shell.calls.clear();
    // Drops the calls from the first round, so an empty list proves the second one didn't touch
    // the inspector.
    inspector.calls.clear();
    project.SetModifiedFlag(false);
    ApplyCpuApplicationOptionsOk(project, *cpu, CpuAppOptionsOf(*cpu));
    EXPECT_EQ(shell.Count("DefineLanguageSymbols"), 1);
    EXPECT_TRUE(inspector.calls.empty());
    // Pressing OK marks the project modified even when the options equal the current ones.
    EXPECT_TRUE(project.Modified());
}

} // namespace
} // namespace ds
