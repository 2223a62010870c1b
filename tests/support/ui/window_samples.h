/*
 * Builds program windows filled with fixed sample data and hands them out as a list of name and
 * factory pairs. A factory makes nothing until it is called, and a call returns a fresh window
 * that the caller owns. Windows that refer to outside model objects go through Hold, which creates
 * a data struct inside a THolder, lets the sample's callback fill it and build the window, and
 * embeds that window as a child. The other windows are returned directly. Many samples then drive
 * the presenter by hand, so that the content is in place when the window is returned. The palette
 * editor sample works through the global catalogue and palette pages, so it must not run while
 * other code depends on their contents.
 */
#pragma once
// The first windows with sample content, for the window gallery of scripts/screenshots.sh and
// for a test that each of them builds and shows. Each sample owns what its window refers to.

#include "cpu/ui/bean_manager_win.h"
#include "cpu/ui/cpu_options_win.h"
#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/ui/help_menu_qt.h"
#include "environment/ui/new_project_dlg.h"
#include "environment/ui/palette_editor_dlg.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/color_dlg.h"
#include "foundation/ui/message_dlg.h"
#include "foundation/ui/qt_text.h"
#include "hwitems/ui/timing_editor_dlg.h"
#include "platform/clock.h"
#include "project/program_options.h"
#include "project/project_std.h"
#include "projectui/bean_selector_fixture.h"
#include "projectui/error_adapter.h"
#include "projectui/error_list.h"
#include "projectui/ui/bean_selector_win.h"
#include "projectui/ui/beans_table_wnd.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/template_dlgs.h"
#include "shell/settings_files.h"
#include "shell/tool_message_pattern.h"
#include "shell/ui/check_list_dlg.h"
#include "shell/ui/image_list.h"
#include "shell/ui/options_win.h"
#include "shell/ui/palette_toolbar.h"
#include "shell/ui/procent_win.h"
#include "shell/ui/running_tool_win.h"
#include "shell/ui/tool_questions_dlg.h"
#include "shell/ui/tools_setup_dlg.h"
#include "shell/ui/wait_window.h"
#include "shell/ui/window_list_dlg.h"
#include "template/compiler_desc.h"

#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QtAlgorithms>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ds::test {

using TWindowSample = std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>;

namespace samples {

// A window that keeps the model objects its content refers to. Its child windows go before the
// objects: their presenters still let go of the model when they end.
template <typename TData> class THolder final : public QWidget {
public:
    THolder() = default;
    THolder(const THolder&) = delete;
    THolder& operator=(const THolder&) = delete;
    // The body of a destructor runs before members are destroyed, while ~QWidget would delete the
    // children only after data is gone. Deleting here reverses that. Direct children are enough,
    // because each of them deletes its own descendants; a recursive search would list widgets that
    // are already deleted by the time their turn comes.
    ~THolder() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    // Created together with the holder, so Hold can pass *data to the callback before any child
    // exists. The object never moves, so references and pointers into it stay good until the
    // children are gone.
    std::unique_ptr<TData> data = std::make_unique<TData>();
};

// The window takes both members by reference, which is why they sit in the holder and not in the
// sample's lambda.
struct TErrors {
    TErrorList list;
    TNullErrorWinSurroundings around;
};

// The Errors window after a failing build: the compiler's line matched by the shipped pattern and
// handed to the error adapter as the tool runner does.
struct TToolErrors {
    TKS_Sts status;
    TErrorList list;
    // Bound to status and list, so it must stay declared after them: members are initialised in
    // order of declaration and destroyed in reverse.
    TErrorAdapter adapter{status, list};
    TNullErrorWinSurroundings around;
};

struct TCheckList {
    TCheckListRequest request;
    // Empty until the sample has filled request, from which it is built. The dialog keeps to this
    // presenter by reference, and THolder deletes the dialog first.
    std::unique_ptr<TCheckListPresenter> presenter;
};

// The registry is given the addresses of the three colours, so they have to live next to it and
// not in the lambda that registers them.
struct TColors {
    TUserColorRegistry registry;
    TColorValue background = 0xFFFFFF;
    TColorValue text = 0x000080;
    // A negative value, unlike the two above: -2147483648 + 5, which as 32 bits is 0x80000005,
    // with the top bit set.
    TColorValue tree = -2147483643;
};

struct TPalette {
    // Used by both the icon dialog and the palette sample. The TBeanImages that fills the list is
    // a local of the lambda, but the list itself must last as long as the window that draws from
    // it.
    TImageList images{24};
};

// The callbacks given to the options window capture this struct by reference and return the
// compiler's name and address from it.
struct TCpuOptions {
    TCompilerDesc compiler;
};

struct TOptions {
    TProgramOptions options;
};

// A user Help menu with a submenu and a separator.
inline THelpMenu SampleHelpMenu() {
    TMenuItmDsc guide;
    guide.name = "&Getting started";
    guide.command = "/usr/share/doc/dadarev-studio/start.pdf";
    guide.hotKey = 0x4070;
    TMenuItmDsc separator;
    separator.type = TMenuItemType::Separator;
    TMenuItmDsc notes;
    notes.name = "Release notes";
    notes.command = "notes.txt";
    TMenuItmDsc more;
    more.name = "Manuals";
    more.type = TMenuItemType::SubMenu;
    // The entries are copied in, so guide can stand both here and at the top level. The editor
    // sample selects by position and relies on guide being second in this list.
    more.submenu = {notes, guide};
    // The submenu must stay at index 2: the help_menu_editor sample reaches into it by the path
    // {2, 1}.
    return {guide, separator, more};
}

// Shows a child window inside its holder's place: the holder is what the gallery photographs.
template <typename TData, typename TMake> std::unique_ptr<QWidget> Hold(TMake make) {
    // The callback receives the data and the holder, and must return a widget whose lifetime it
    // leaves to the holder. It runs after the layout exists but before the child is added, so any
    // resize it does is still seen below.
    auto holder = std::make_unique<THolder<TData>>();
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* child = make(*holder->data, holder.get());
    // A dialog or window flag would keep the child a separate top-level window even though it has
    // a parent. Plain Qt::Widget flags make it an embedded part of the holder.
    child->setWindowFlags(Qt::Widget);
    layout->addWidget(child);
    // Takes the larger of the two sizes in each direction, so a size set by the sample is never
    // cut. A child resized to 619 x 129 with a hint of 200 x 150 gives a holder of 619 x 150.
    holder->resize(child->size().expandedTo(child->sizeHint()));
    return holder;
}

// The selector's catalogue and a target CPU "Davez" with timers, a serial channel and KSSL.
struct TSelector {
    // Fills the host before a window can see it. The names depend on each other: the devices
    // listed for the target come back as the second half of the deviceBeans keys and in the timer
    // group, so a renamed device has to change in all of these places.
    TSelector() {
        host.target = "Davez";
        host.family = "DVZ";
        host.devices["Davez"] = {"*", "TPM0", "TPM1", "UART0"};
        // Keys are the target and the device joined by a slash. "*" is listed as a device of its
        // own and has its own entry, here with both beans and no device name in the third field.
        host.deviceBeans["Davez/*"] = {{"TimerInt", "", ""}, {"AsynchroSerial", "", ""}};
        host.deviceBeans["Davez/TPM0"] = {{"TimerInt", "Compare,Capture", "TPM0"}};
        host.deviceBeans["Davez/TPM1"] = {{"TimerInt", "Compare", "TPM1"}};
        host.deviceBeans["Davez/UART0"] = {{"AsynchroSerial", "", "UART0"}};
        // TPM is a group name and not a device; it gathers TPM0 and TPM1. The features below are
        // keyed by the group for the timers but by the device for UART0.
        host.timerGroups = {{"TPM", {"TPM0", "TPM1"}}};
        host.features["TPM"] = {"TCOUNTER"};
        host.features["UART0"] = {"SERIAL"};
        // TPM1 is blocked while TPM0 stays free, so the sample holds both states within one timer
        // group.
        host.blockedAllocations = {"TPM1"};
        host.kssl =
            TLines{"[UART0]", "Method=SendChar", "Hint=Sends a character", "Method=RecvChar"};
    }
    TSelector(const TSelector&) = delete;
    TSelector& operator=(const TSelector&) = delete;
    // Declared ahead of host, so it is built first and destroyed last.
    TSelectorCatalogue catalogue;
    TRecordingSelectorHost host;
};

// Builds the selector on one tab, opens its whole tree and selects a bean. The steps depend on
// each other: the tab decides which tree is built, the tree must exist before it can be expanded,
// and the selection comes last because a rebuild follows the expansion.
inline std::unique_ptr<QWidget> SelectorSample(TSelectorMode mode, bool quickHelp) {
    return Hold<TSelector>([mode, quickHelp](TSelector& d, QWidget* parent) {
        auto* win = new TBeanSelectorWin(d.host, false, parent);
        win->Presenter().UpdateLock(true);
        // The mode doubles as the tab index, so the enumerators of TSelectorMode must keep the
        // order of the tabs.
        win->Tabs()->setCurrentIndex(static_cast<int>(mode));
        // Run by hand so that the loop below walks the tree of the tab just chosen, without
        // waiting for a later refresh.
        win->Presenter().RunPendingRefresh();
        for (const auto& top : win->Presenter().Root().children) {
            win->Presenter().ExpandAll(*top, true);
        }
        // The expansion shows through a rebuild, as after a tab switch.
        win->RebuildTree();
        // A second refresh for the rebuild just asked for, ahead of the selection, which needs the
        // final tree.
        win->Presenter().RunPendingRefresh();
        // The on-chip path follows the data in TSelector: target Davez, timer group TPM, mode
        // Compare, bean TimerInt. The other modes all use the category path, so changes to the
        // fixture's names must be carried over here.
        win->Presenter().SelectByPath(mode == TSelectorMode::OnChip
                                          ? "Davez-Timer: TPM-Compare-TimerInt"
                                          : "Timers-Basic-MyTimer [TimerInt]");
        if (quickHelp) {
            win->QuickHelpButton()->setChecked(true);
        }
        // Only the width depends on the quick help: 350 without it and 750 with it, at the same
        // height of 508.
        win->resize(quickHelp ? 750 : 350, 508);
        return win;
    });
}

struct TTemplateSample {
    TNullBeanTemplateEditor editor;
};

// args holds pointers to item and timing, so all three live together. presenter comes last because
// it is built from args, and is therefore the first member destroyed.
struct TTimingSample {
    TTmngItem item{nullptr};
    TTotalTiming timing;
    TTimingEditorArgs args;
    std::unique_ptr<TTimingEditorPresenter> presenter;
};

} // namespace samples

// The names are string literals, so the const char* in a pair stays valid for the whole run. The
// outer lambdas capture nothing and can be called repeatedly, in any order, with each call
// building its own data.
inline std::vector<TWindowSample> WindowSamples() {
    using namespace samples;
    return {
        {"errors_window",
         [] {
             return Hold<TErrors>([](TErrors& d, QWidget* parent) {
                 // The window is created on an empty list and the messages come after it, so the
                 // counters are updated by hand once all three are in.
                 auto* win = new TErrorWin(d.list, d.around, parent);
                 d.list.AddMessage(mfError | mfTool, "main.c", "at line 17 column 2: syntax error",
                                   nullptr);
                 d.list.AddMessage(mfWarning, "TI1", "Timer period adjusted", nullptr);
                 d.list.AddMessage(mfHint, "AS1", "Baud rate 9600 achieved", nullptr);
                 win->Presenter().HandleCountersUpdate();
                 win->resize(619, 129);
                 return win;
             });
         }},
        {"errors_window_tool",
         [] {
             return Hold<TToolErrors>([](TToolErrors& d, QWidget* parent) {
                 auto* win = new TErrorWin(d.list, d.around, parent);
                 // A reference into the status that the adapter was built with. ReportToolMessage
                 // takes no arguments: what it reports has to be put into these fields beforehand.
                 TToolRunState& run = d.status.ToolRun;
                 run.CollectToolMessages = true;
                 run.ToolName = "Action: /usr/bin/avr-gcc";
                 run.ToolGroup = "External tool: Action: /usr/bin/avr-gcc [/usr/bin/avr-gcc]";
                 run.ToolWorkDir = "/home/user/Projects/TimerUart/CODE";
                 const std::string pattern =
                     "$ERRPTH:$FIRROW:$FIRCOL: error: $ERRMSG$MSGEND$ERRPTH:$FIRROW: error: "
                     "$ERRMSG";
                 // Declared outside the loop, so the same object is handed on from line to line,
                 // while match starts fresh for each line.
                 TSavedToolPosition saved;
                 for (const char* line :
                      {"Events.c:42:5: error: 'counter' undeclared (first use in this function)",
                       "Events.c:57:1: error: expected ';' before '}' token"}) {
                     TToolMessageMatch match;
                     (void)MatchMessagePattern(line, pattern, saved, match);
                     run.MsgSeverity = 3;
                     run.MsgFile = match.file;
                     run.MsgLine = match.firstLine;
                     run.MsgColumn = match.firstColumn;
                     run.MsgText = match.message;
                     // Must come once per line, after all the fields are set, because the next
                     // pass overwrites them.
                     d.adapter.ReportToolMessage();
                 }
                 d.adapter.AddGroupMessage(mfError | mfTool, "Internal make",
                                           "Error while making target \"all\"");
                 win->Presenter().HandleCountersUpdate();
                 win->resize(640, 160);
                 return win;
             });
         }},
        {"running_tool",
         [] {
             auto win = std::make_unique<TRunningToolWin>();
             win->Presenter().Open("Running tool: Internal make", false, {});
             win->Presenter().SetLabel("Running tool: Action: /usr/bin/avr-gcc\n/usr/bin/avr-gcc "
                                       "-c -mmcu=atmega328p -Os -o Events.o Events.c");
             return std::unique_ptr<QWidget>(std::move(win));
         }},
        {"tool_question",
         [] {
             return std::unique_ptr<QWidget>(
                 MakeToolQuestionBox("Question: Baud rate", "Baud rate", "9600"));
         }},
        {"goto_line_question",
         [] {
             return std::unique_ptr<QWidget>(MakeToolQuestionBox(
                 "Question: Enter line number", "Line number?", "", nullptr, {"120", "7"}, true));
         }},
        {"wait_window",
         [] {
             auto wait = std::make_unique<TWaitWindow>(CurrentClock());
             wait->Presenter().Show("Generating code");
             wait->Presenter().ShowCancel(true);
             wait->Presenter().ShowProgress(10);
             for (int i = 0; i < 4; ++i) {
                 wait->Presenter().StepProgress();
             }
             return std::unique_ptr<QWidget>(std::move(wait));
         }},
        {"progress_window",
         [] {
             auto win = std::make_unique<TProcentWin>();
             // The presenter lives only until the lambda returns, while the window goes on. Moving
             // the unique_ptr out does not move the window itself, so the presenter's raw pointer
             // is still good when its destructor runs.
             TProcentWinPresenter presenter(win.get(), CurrentClock(), nullptr);
             presenter.Show("Beans update", "Reading installed beans...", 0, 100, 5, true);
             (void)presenter.Step(40);
             (void)presenter.SetLedPosition(2);
             return std::unique_ptr<QWidget>(std::move(win));
         }},
        {"message_box",
         [] {
             TMessageRequest request = BuildMessageRequest(
                 YNC_CNFRM_N, "The project has been modified. Save changes?", false);
             // The check box fields are added to the finished request before the dialog is built
             // from it.
             request.hasCheck = true;
             request.checkCaption = "Do not ask again";
             request.checkState = true;
             return std::unique_ptr<QWidget>(std::make_unique<TMessageDlg>(request));
         }},
        {"check_list",
         [] {
             return Hold<TCheckList>([](TCheckList& d, QWidget* parent) {
                 d.request.caption = "Modified Files";
                 d.request.headerText = "Generated files modified by the user:";
                 d.request.items = {"Sources/TI1.c", "Sources/TI1.h", "Sources/AS1.c"};
                 d.request.extraCaption = "&Compare";
                 // An empty command, so the extra button has something to call but does nothing.
                 d.request.extraCommand = [](int) {};
                 // Built only after the request is complete. The second argument names one of the
                 // three items, so its spelling must match the entry above exactly.
                 d.presenter = std::make_unique<TCheckListPresenter>(
                     d.request, std::vector<std::string>{"Sources/TI1.c"});
                 return new TCheckListDlg(*d.presenter, parent);
             });
         }},
        {"tools_setup",
         [] {
             std::vector<TToolEntry> tools(4);
             const char* names[] = {"AVR GCC", "AVR OBJCOPY", "AVR SIZE", "Make"};
             const char* programs[] = {"/usr/bin/avr-gcc", "/usr/bin/avr-objcopy",
                                       "/usr/bin/avr-size", "#MAKE#"};
             // names and programs run parallel to tools and need at least four entries. The first
             // three tools get "--version"; Make, at index 3, gets the makefile line and is the
             // only one marked visible.
             for (std::size_t i = 0; i < tools.size(); ++i) {
                 tools[i].name = names[i];
                 tools[i].executable = programs[i];
                 tools[i].parameters = i < 3 ? "--version" : "\"$GENMAKEFILE\" -A+ all";
                 tools[i].workDir = "$GENDIRBIN";
                 tools[i].appWai = tools[i].appRed = true;
                 tools[i].visible = i == 3;
             }
             // Only the compiler, at index 0, gets an error pattern and a comment, and the dialog
             // is opened at that same index so that these fields are on show.
             tools[0].msgErr = "$ERRPTH:$FIRROW:$FIRCOL: error: $ERRMSG";
             tools[0].comment = {"The compiler of the AVR chips."};
             auto dialog = std::make_unique<TToolsSetupDlg>(tools, nullptr, "/opt/ds",
                                                            ToolNameChoices(nullptr));
             dialog->Presenter().Open(0);
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"window_list",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<TWindowListDlg>(
                 std::vector<std::string>{"Bean Selector", "Editor", "Error Window", "Main Panel"},
                 2));
         }},
        {"colour_dialog",
         [] {
             return Hold<TColors>([](TColors& d, QWidget* parent) {
                 // The registry receives addresses, not values, so the colours have to be the
                 // fields of d.
                 d.registry.RegisterUserColor("Memory Map - Background", &d.background);
                 d.registry.RegisterUserColor("Memory Map - Text", &d.text);
                 d.registry.RegisterUserColor("Project Tree - Background", &d.tree);
                 return new TColorDlg(d.registry, parent);
             });
         }},
        {"bean_selector_categories",
         [] { return SelectorSample(TSelectorMode::Categories, false); }},
        {"bean_selector_on_chip", [] { return SelectorSample(TSelectorMode::OnChip, false); }},
        {"bean_selector_alphabet", [] { return SelectorSample(TSelectorMode::Alphabet, false); }},
        {"bean_selector_keywords", [] { return SelectorSample(TSelectorMode::Keywords, false); }},
        {"bean_selector_quick_help",
         [] { return SelectorSample(TSelectorMode::Categories, true); }},
        {"bean_template_dialog",
         [] {
             return Hold<TTemplateSample>([](TTemplateSample& d, QWidget* parent) {
                 auto* dialog = new TNewDevDlg(d.editor, parent);
                 TBeanTemplateRequest request;
                 request.name = "FastTimer";
                 request.author = "Ann";
                 request.description = "Timer with a 1 ms period";
                 // The list already contains FastTimer, the name given above, so the dialog is
                 // shown with a name that is taken.
                 request.templates = {"SlowTimer", "FastTimer", "Blinker"};
                 request.peripherals = {"TPM0", "TPM0-Compare"};
                 request.prphSettingsForCpu = "Davez";
                 dialog->Prepare(request);
                 return dialog;
             });
         }},
        {"choose_icon_dialog",
         [] {
             return Hold<TPalette>([](TPalette& d, QWidget* parent) {
                 TBeanImages names(nullptr, &d.images, true);
                 names.LoadBuiltIns();
                 // A copy, which the lambda below copies again: the dialog may ask for names after
                 // the local TBeanImages is gone.
                 const std::vector<std::string> loaded = names.LoadedIconNames();
                 auto nameOf = [loaded](int index) {
                     // The cast turns a negative offset into a huge number, so one comparison
                     // covers both ends. With three names loaded, offset 2 gives the last one,
                     // while offsets 3 and -1 both give an empty string.
                     const auto at = static_cast<std::size_t>(index - FirstBeanIconIndex);
                     return at < loaded.size() ? loaded[at] : std::string();
                 };
                 return new TChooseIconDlg("TI1", 50, &d.images, nameOf, parent);
             });
         }},
        {"beans_table",
         [] {
             auto win = std::make_unique<TBeansTableWnd>();
             win->Presenter().ShowTable({"[TABLE]", "HEADER=Timer channels", "COL=Channel",
                                         "COL=Bean", "COL=Mode", "INDEXED=yes", "[LINE]", "LINE=4",
                                         "FORBEAN=SELF", "COL=x"},
                                        1, nullptr);
             // Comes after ShowTable, because the columns are defined by the COL= lines passed
             // there.
             win->Presenter().ColumnClick(0);
             win->resize(420, 200);
             return std::unique_ptr<QWidget>(std::move(win));
         }},
        {"options_window",
         [] {
             return Hold<TOptions>([](TOptions& d, QWidget* parent) {
                 return new TOptionsWin({&d.options, nullptr, true}, 0, parent);
             });
         }},
        {"options_window_project",
         [] {
             return Hold<TOptions>([](TOptions& d, QWidget* parent) {
                 // The same window as in options_window, over its own fresh options; only the
                 // second argument changes from 0 to 1.
                 return new TOptionsWin({&d.options, nullptr, true}, 1, parent);
             });
         }},
        {"application_options",
         [] {
             return Hold<TCpuOptions>([](TCpuOptions& d, QWidget* parent) {
                 d.compiler.Name = "GNU C for Davez";
                 d.compiler.HexHighPrefix = d.compiler.HexAsmPrefix = "0x";
                 TCpuOptionsChoices choices;
                 choices.languages = {{"C", "ANSIC"}, {"ASM", "Assembler"}};
                 // Both callbacks ignore their argument: any language offers this one compiler and
                 // any name finds it. Capturing d by reference is enough, since the holder
                 // destroys the window before the data.
                 choices.compilersFor = [&d](std::string_view) {
                     return std::vector<std::string>{d.compiler.Name};
                 };
                 choices.findCompiler = [&d](std::string_view) { return &d.compiler; };
                 choices.debuggers = {"none", "BDM"};
                 auto* win =
                     new TCpuOptionsWin(std::move(choices),
                                        {"ANSIC", d.compiler.Name, "BDM", 0, {1, 1, 0, 0}}, parent);
                 win->setWindowTitle(
                     QString::fromStdString(TCpuOptionsWinPresenter::Caption("Cpu", "Davez")));
                 return win;
             });
         }},
        {"new_item_dialog",
         [] {
             auto dialog = std::make_unique<TNewProjectDlg>(
                 TNewItemContext{"c", "asm", "h", "ANSIC", true}, false);
             dialog->Tabs()->setCurrentIndex(2);
             // The row is set after the tab, so that it applies with tab 2 already current.
             dialog->List()->setCurrentRow(0);
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"new_project_template",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<TNewPrjTemplDlg>(
                 "TimerUart", "Timer and UART", "A timer interrupt and a serial line."));
         }},
        {"help_menu_editor",
         [] {
             auto editor = std::make_unique<TMenuEditor>(SampleHelpMenu());
             editor->Tree()->expandAll();
             // The path counts from 0 at each level: item 2 is "Manuals", after the guide and the
             // separator, and item 1 inside it is "Getting started".
             editor->Tree()->setCurrentItem(editor->Tree()->ItemAt({2, 1}));
             return std::unique_ptr<QWidget>(std::move(editor));
         }},
        {"palette",
         [] {
             return Hold<TPalette>([](TPalette& d, QWidget* parent) {
                 TBeanImages names(nullptr, &d.images, true);
                 names.LoadBuiltIns();
                 TPaletteTab tab;
                 tab.caption = "Internal";
                 // Counts up by one per bean, so BitIO gets 50, ByteIO 51, TimerInt 52,
                 // AsynchroSerial 53 and ADC 54. Inserting a bean shifts the images of those after
                 // it.
                 int image = 50;
                 for (const char* bean : {"BitIO", "ByteIO", "TimerInt", "AsynchroSerial", "ADC"}) {
                     tab.buttons.push_back(
                         {TPaletteButton::TKind::Bean, bean, image++, bean, true, {}});
                 }
                 tab.buttons.push_back({TPaletteButton::TKind::Separator, "", -1, "", true, {}});
                 tab.buttons.push_back(
                     {TPaletteButton::TKind::Group,
                      "Timers",
                      GroupImage,
                      std::string(GroupHint),
                      true,
                      {{false, "TimerInt", 56, ""}, {false, "FreeCntr", 56, ""}}});
                 TBeansPalette palette;
                 palette.tabs = {tab, TPaletteTab{"CPU", false, {}}};
                 palette.activeTab = 0;
                 auto* pages = new QTabWidget(parent);
                 // Also raises the current size to at least 600 x 90, which Hold then reads when
                 // it sizes the holder.
                 pages->setMinimumSize(600, 90);
                 // The palette is a local, while the images come from the holder. The callback is
                 // empty, so choosing a button has no effect.
                 ShowBeansPalette(*pages, palette, d.images, [](const std::string&) {});
                 return pages;
             });
         }},
        {"beans_overview",
         [] {
             TBeanListing listing;
             // The flag after the name is false for the two beans and true for the CPU Davez, the
             // only entry with a version at the end. The TimerInt description contains <, & and >,
             // which HTML would read as markup.
             listing.infos = {
                 {"BitIO",
                  false,
                  {"Description=Digital input/output of one pin", "Status=full source",
                   "Author=J. Novak", "Current version=02.010"},
                  {{"DRIVER=BitIO.drv", "Version=02.010", "Date=2026-03-02"}},
                  {}},
                 {"TimerInt",
                  false,
                  {"Description=Periodic interrupt <timer & counter>", "Status=full source"},
                  {{"DRIVER=TimerInt.drv", "Version=01.100", "DRIVER=Common.drv"}},
                  {}},
                 {"Davez",
                  true,
                  {"Description=Sample 8-bit CPU", "Status=full source"},
                  {{}},
                  "1.04"}};
             // Counts the two beans and leaves out the CPU, so it is one less than the number of
             // infos; adjust it when a bean is added.
             listing.beanCount = 2;
             listing.dirs = {"Beans\\"};
             auto win = std::make_unique<TBeanManagerWin>(std::move(listing));
             // The returned unique_ptr owns the window. If closing deleted it as well, it would be
             // destroyed twice.
             win->setAttribute(Qt::WA_DeleteOnClose, false);
             TBeanGridChoices choices;
             choices.driverInfo = TBeanGridChoices::TLevel::Basic;
             win->Presenter().SetChoices(choices);
             return std::unique_ptr<QWidget>(std::move(win));
         }},
        {"palette_editor",
         [] {
             // The dialog copies the pages and the candidates; the program's are left empty.
             ResetCatalogue();
             // Puts an empty list in place; the loop below reaches through InstalledBeans with ->
             // and needs it to hold a value.
             Catalogue().InstalledBeans.emplace();
             for (const char* bean :
                  {"ADC", "AsynchroSerial", "BitIO", "ByteIO", "FreeCntr", "TimerInt"}) {
                 Catalogue().InstalledBeans->push_back(
                     TCatalogueEntry{bean, std::make_unique<TSavedCompDescr>(nullptr)});
             }
             // An entry without a value is a single item, and one with a list is a group: "Timers"
             // holds TimerInt and FreeCntr. Apart from "_" and the group name, the names used here
             // are all among the installed beans above.
             PalettePages().pages = {{"Internal",
                                      {{"BitIO", std::nullopt},
                                       {"ByteIO", std::nullopt},
                                       {"_", std::nullopt},
                                       {"Timers", std::vector<std::string>{"TimerInt", "FreeCntr"}},
                                       {"AsynchroSerial", std::nullopt}}},
                                     {"CPU", {}}};
             auto dialog = std::make_unique<TPagesEditorDlg>("Internal", "TimerInt");
             dialog->Presenter().SelectEntry(4);
             // The cleanup has to wait until the dialog is built and its entry selected. It
             // empties the global pages and does not bring back what they held before the call.
             PalettePages() = {};
             ResetCatalogue();
             return std::unique_ptr<QWidget>(std::move(dialog));
         }},
        {"timing_dialog",
         [] {
             return Hold<TTimingSample>([](TTimingSample& d, QWidget* parent) {
                 d.item.SetUnitTypes(TUnitTypes{TUnitType::unitTIME, TUnitType::unitFREQ});
                 d.timing.TimingType = static_cast<std::uint8_t>(TTimingType::tmgCOMPACT_PERIOD);
                 d.timing.RuntimeSetting = TTotalTiming::FromList;
                 d.timing.InitValue = "10 ms";
                 d.timing.List = {"20 ms", "50 ms"};
                 // args points at item and timing inside the same holder, so the pointers last as
                 // long as the presenter that was given them.
                 d.args.item = &d.item;
                 d.args.caption = "Period";
                 d.args.timing = &d.timing;
                 d.args.active = {true, true, false};
                 // The dialog and its presenter need each other, so they are joined in steps: the
                 // dialog is made alone, the presenter is built on it and opened, and only then is
                 // the dialog bound to the presenter.
                 auto* dlg = new TTimingEditorDlg(parent);
                 d.presenter =
                     std::make_unique<TTimingEditorPresenter>(*dlg, d.args, nullptr, true);
                 d.presenter->Open();
                 dlg->Bind(*d.presenter);
                 return dlg;
             });
         }},
    };
}

} // namespace ds::test
