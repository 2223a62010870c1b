/*
 * Plays a user's way through the CPU options dialog, from an empty start over a refused OK to an
 * accepted result. The choices come from callbacks: the language picked decides which compilers
 * are offered, and the compiler found decides the number formats. The presenter's result is read
 * at the end.
 */
#include "cpu/ui/cpu_options_win.h"

#include "foundation/ui/color_dlg.h"
#include "items/inspector_colors.h"
#include "template/compiler_desc.h"

#include "support/recording_responder.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(CpuOptionsWinWidget, CombosReachThePresenter) {
    TCompilerDesc full;
    full.Name = "CC Full";
    full.HexHighPrefix = full.HexAsmPrefix = "0x";
    full.BinHighPrefix = full.BinAsmPrefix = "0b";
    TCpuOptionsChoices choices;
    choices.languages = {{"C", "ANSIC"}, {"ASM", "Assembler"}};
    // Receives the short name "C", although the user picks the text "ANSIC".
    choices.compilersFor = [](std::string_view define) {
        return define == "C" ? std::vector<std::string>{"CC Full"} : std::vector<std::string>{};
    };
    choices.findCompiler = [&full](std::string_view name) -> const TCompilerDesc* {
        return name == full.Name ? &full : nullptr;
    };
    choices.debuggers = {"none", "BDM"};
    const TColorValue userError = InspectorColors().errorText;
    // Changed only while the window is built, then restored; the label must keep the colour it
    // took then.
    InspectorColors().errorText = 0x00A0B0;
    TCpuOptionsWin win(std::move(choices), {});
    InspectorColors().errorText = userError;
    EXPECT_EQ(win.Combo("LangChoose")->currentIndex(), -1);
    EXPECT_EQ(win.CompilerLabel()->text(), "&Compiler is not selected:");
    // The missing compiler shows in the user's error colour, not in a fixed red.
    EXPECT_EQ(win.CompilerLabel()->palette().color(QPalette::WindowText),
              ColorOfValue(0x00A0B0, win.palette()));
    test::TRecordingResponder responder;
    win.OkButton()->click();
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0],
              "Error in destination language name \"\", choose another from the list");
    // Emitted by hand because Qt sends textActivated only for a user's choice, not when code
    // changes the combo.
    emit win.Combo("LangChoose")->textActivated(QStringLiteral("ANSIC"));
    EXPECT_EQ(win.Combo("CompilerType")->currentText(), "CC Full");
    EXPECT_EQ(win.CompilerLabel()->text(), "&Compiler:");
    EXPECT_EQ(win.CompilerLabel()->palette().color(QPalette::WindowText),
              win.palette().color(QPalette::WindowText));
    EXPECT_EQ(win.Combo("HighNum")->count(), 3);
    for (const char* name : {"HighNum", "AsmAddr", "AsmData", "AsmBits"}) {
        emit win.Combo(name)->textActivated(QStringLiteral("Hex number"));
    }
    emit win.Combo("DebuggerType")->textActivated(QStringLiteral("BDM"));
    win.OkButton()->click();
    EXPECT_EQ(win.result(), QDialog::Accepted);
    const TCpuAppOptions result = win.Presenter().Result();
    EXPECT_EQ(result.compiler, "CC Full");
    EXPECT_EQ(result.debugger, "BDM");
    // Each format holds the index of "Hex number", which is 1.
    EXPECT_EQ(result.formats, (std::array<int, 4>{1, 1, 1, 1}));
}

} // namespace
} // namespace ds
