// Shows each window of the program with sample content and writes it as NAME.png into a folder:
// scripts/screenshots.sh runs it under a virtual display for the windows that the program does
// not show by itself at start. A window of a later part adds one row to test::WindowSamples()
// (tested there) or, when it needs the program's services, to Shots().
// Usage: window_gallery OUT-FOLDER

#include "codegen/model_services.h"
#include "codegen/ui/generation_win.h"
#include "codegen/ui/smart_bean_gen_dlg.h"
#include "cpu/cpu_bean.h"
#include "editor/editor_disk.h"
#include "editor/editor_settings.h"
#include "editor/i_editor_context.h"
#include "editor/i_external_text_editor.h"
#include "editor/ui/editor_options_dlg.h"
#include "editor/ui/editor_win.h"
#include "foundation/data_roots.h"
#include "hwitems/hw_item_services.h"
#include "hwitems/tmng_item.h"
#include "hwitems/ui/timing_editor_dlg.h"
#include "items/date_time_text.h"
#include "items/grup_items.h"
#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "items/strg_items.h"
#include "items/type_spec.h"
#include "items/ui/date_editor_dlg.h"
#include "items/ui/default_value_question_dlg.h"
#include "items/ui/inspector_box.h"
#include "items/ui/strng_list_editor.h"
#include "items/ui/value_popup.h"
#include "platform/file_system.h"
#include "project/bean.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "project/ui/choose_shared_bean_dlg.h"
#include "projectui/ui/obj_insp_win.h"
#include "shell/main_panel_presenter.h"
#include "shell/ui/auto_test_prj.h"
#include "shell/ui/ks_main_panel.h"
#include "support/ui/help_samples.h"
#include "support/ui/window_samples.h"
#include "template/compiler_desc.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Builds a list of named window factories and renders each window into a picture of its own.
// Shots() only collects the factories; main calls them one at a time, shows the window, lets Qt
// handle its events, grabs it and destroys it before the next is made. That order matters because
// the inspector shots start a model and make their project the current one, then clear it in their
// destructors. The wrapper widgets embed a real control or dialog as a child and keep alive the
// model, project or files it works on.
struct TShot {
    // Becomes the file name without its extension. The pointer is not owned, so it must refer to
    // text that lasts until main is done, as a literal does.
    const char* name;
    // Runs when main reaches the shot, not when the list is built, so whatever it captures must
    // still be valid after Shots() has returned. The result is held as a QWidget, whose virtual
    // destructor runs the clean-up of the wrapper classes.
    std::function<std::unique_ptr<QWidget>()> make;
};

// The inspector control on the properties of a sample bean of a fresh project, its groups open;
// the model, the project and the bean live as long as the window.
class TBeanInspectorShot final : public QWidget {
public:
    // The steps depend on each other: the model is started before the project exists, and the
    // project is made current and named before beans are added to it. The inspector box is created
    // next and gets its list last.
    explicit TBeanInspectorShot(bool withPopup = false) {
        m_model = ds::StartModel({ds::DataRootInputsFromEnvironment()});
        m_project = std::make_unique<ds::TProjectStd>();
        ds::MakeProjectCurrent(m_project.get());
        // The name points into the temporary folder; this class never saves the project.
        m_project->SetFileName(
            (QDir::tempPath() + QStringLiteral("/GalleryInspector/Gallery.ks")).toStdString());
        (void)m_project->AddBean("Davez", "ATmega328P", false, false, false);
        // The cast gives null both for a failed AddBean and for a component that is no TBean. The
        // window is then still drawn, with an empty inspector box.
        auto* bean = dynamic_cast<ds::TBean*>(m_project->AddBean(BeanType, "", true, false, false));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_box = ds::CreateInspectorBox(this);
        layout->addWidget(m_box);
        resize(560, 400);
        m_box->resize(560, 400);
        m_box->Model().Resize(560, 400); // the resize event waits for the first show
        m_box->Model().SetStateButton(true);
        if (bean != nullptr) {
            std::vector<ds::TInspItem*> items;
            // The items are gathered into a vector of their own first, so opening groups below
            // does not disturb the list being walked.
            bean->PropertyList()->CollectItems(items, true);
            for (ds::TInspItem* item : items) {
                // Only groups that are closed are opened; a group in another state keeps it.
                if (auto* group = dynamic_cast<ds::TGrupPrev*>(item);
                    group != nullptr && group->expanded() == ds::TExpanded::expNO) {
                    group->setExpanded(ds::TExpanded::expYES);
                }
            }
            // The groups are opened before the list is handed over. OpenFirstGroup of
            // TInspectorShot, which expands a group of a list already on show, has to call
            // RebuildRows afterwards.
            m_box->Model().SetList(bean->PropertyList());
            // With the width of 560 these ends make columns of 190, 210 and 160 pixels.
            m_box->Model().SetColumn1End(190);
            m_box->Model().SetColumn2End(400);
            // Rows count from 0, so this is the fifth. The selection must come before OpenEditor,
            // which takes no row and works on the selected one.
            m_box->Model().SelectRow(4);
            (void)m_box->Model().OpenEditor(true);
            // Comes last because it moves the selection, and with it the open editor, to the row
            // of the enumeration.
            if (withPopup) {
                ShowListOfFirstChoice();
            }
        }
    }
    // Takes things down in the reverse of the order they depend on each other. The box lets go of
    // the bean's list and is deleted while the project still exists; left to the QWidget
    // destructor, it would go only after the members. The project stops being current before it is
    // destroyed, and the model goes last.
    ~TBeanInspectorShot() override {
        m_box->Model().SetList(nullptr);
        delete m_box;
        ds::MakeProjectCurrent(nullptr);
        m_project.reset();
        m_model.reset();
    }
    TBeanInspectorShot(const TBeanInspectorShot&) = delete;
    TBeanInspectorShot& operator=(const TBeanInspectorShot&) = delete;

    static constexpr const char* BeanType = "PulseTally";

private:
    // The value list of the first enumeration row, drawn inside the window where it would open
    // (the real one is a window of its own that waits for the choice).
    void ShowListOfFirstChoice() {
        ds::TInspectorBoxModel& model = m_box->Model();
        // Stops at the first row that holds an enumeration with a value list. If there is none, no
        // popup is made and the picture shows the inspector alone.
        for (int row = 0; row < model.RowCount(); ++row) {
            const auto* choice = dynamic_cast<const ds::TEnumItem*>(model.ItemAtRow(row));
            if (choice == nullptr || choice->enumSpec() == nullptr) {
                continue;
            }
            model.SelectRow(row);
            (void)model.OpenEditor(true);
            const std::vector<std::string> values = choice->enumSpec()->Items;
            ds::TPopupRequest request;
            request.valueCell = model.ValueCell(row);
            // An invalid rectangle means that the row has no first button, which the request
            // expresses as -1.
            request.button1Right =
                model.Button1Rect(row).IsValid() ? model.Button1Rect(row).right : -1;
            request.boxWidth = model.Width();
            // The same 400 as the height given to the window in the constructor; the two must
            // change together, or the list is placed for a height the window does not have.
            request.parentHeight = 400;
            request.entries = static_cast<int>(values.size());
            request.rowHeight = ds::ValuePopupRowHeight(m_box->font(), false);
            for (const auto& value : values) {
                // Measured in pixels with the box's own font, the one the popup is given below, so
                // the width fits the text that is really drawn.
                request.widestText =
                    std::max(request.widestText,
                             m_box->fontMetrics().horizontalAdvance(QString::fromStdString(value)));
            }
            const ds::TPopupPlacement place = ds::PlaceValuePopup(request);
            auto* popup = new ds::TValuePopup(values, nullptr, nullptr, 1, m_box->font());
            // Setting the parent with plain widget flags turns the popup from a window of its own
            // into a child. Only so does grab() on the shot include it. The parent also takes
            // ownership, and because the child is added before the parent is first shown, it
            // appears with it and needs no show().
            popup->setParent(this, Qt::Widget);
            // setGeometry never goes below a widget's minimum size, so the minimum is lowered
            // first to let the computed placement apply exactly.
            popup->setMinimumSize(1, 1);
            // The placement gives edges while Qt wants sizes: a left of 190 and a right of 400
            // make a width of 210.
            popup->setGeometry(place.left, place.top, place.right - place.left,
                               place.bottom - place.top);
            return;
        }
    }

    std::unique_ptr<ds::TModelServices> m_model;
    std::unique_ptr<ds::TProjectStd> m_project;
    // Owned by this widget as its Qt parent, yet deleted by hand in the destructor to fix the
    // moment it goes.
    ds::TInspectorBox* m_box = nullptr;
};

// The bean inspector on the sample project of the data tree, with the model it shows; the
// window goes before the project and the model.
class TInspectorShot final : public QWidget {
public:
    // The model is started in the initializer list because m_project is declared after it: members
    // are built in that order, so the project's constructor already finds the model running.
    explicit TInspectorShot(bool templateEditor)
        : m_model(ds::StartModel({ds::DataRootInputsFromEnvironment()})) {
        (void)m_project.OpenProjectFile(ds::InstallRoot() + "Projects/TimerUart/TimerUart.ks", 0);
        ds::MakeProjectCurrent(&m_project);
        // The reason for a failed initialization is dropped, and the window is drawn either way.
        if (auto* cpu = dynamic_cast<ds::TCpu*>(m_project.TargetCpuBean())) {
            std::string reason;
            (void)cpu->InitModel(reason);
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        window = new ds::TObjInspWin({}, this, templateEditor);
        // Plain widget flags make the inspector window a child inside the layout; as a top-level
        // window it would be missing from the grabbed picture.
        window->setWindowFlags(Qt::Widget);
        layout->addWidget(window);
        // The items' checks ask the registered inspector what it shows.
        ds::SetInspectorWindow(&window->Presenter());
        resize(420, 480);
    }
    // Deletes the window first, while the project and the model are still there. As an ordinary
    // child it would be deleted by the QWidget destructor, after both members are gone.
    ~TInspectorShot() override {
        delete window;
        ds::MakeProjectCurrent(nullptr);
    }
    TInspectorShot(const TInspectorShot&) = delete;
    TInspectorShot& operator=(const TInspectorShot&) = delete;

    // Compares device names and returns the first match. A name that is not found gives the target
    // CPU bean instead of null, so a shot of a missing bean shows the CPU.
    [[nodiscard]] ds::TComp* Bean(std::string_view name) const {
        for (int i = 0; i < m_project.GetBeanCount(); ++i) {
            if (m_project.GetBean(i)->GetDeviceName() == name) {
                return m_project.GetBean(i);
            }
        }
        return m_project.TargetCpuBean();
    }
    // The mode is set before the bean is passed on, so the bean is inspected in Bean mode whatever
    // mode the window had.
    void Inspect(ds::TComp* bean) {
        window->Presenter().SetInspectMode(ds::TInspectMode::Bean);
        window->Presenter().Inspect(bean);
    }
    // Opens the first group of the shown list and selects the row below it.
    void OpenFirstGroup() {
        ds::TInspectorBoxModel& box = window->Presenter().Box();
        for (int row = 0; row < box.RowCount(); ++row) {
            if (auto* group = dynamic_cast<ds::TGrupPrev*>(box.ItemAtRow(row))) {
                group->setExpanded(ds::TExpanded::expYES);
                // Expanding changes the item only; the box's rows must be rebuilt before a row is
                // chosen. With the group at row 2, row 3 is its first item after the rebuild, but
                // was the row following the closed group before it.
                box.RebuildRows();
                box.SelectRow(row + 1);
                return;
            }
        }
    }

    // Public because the factories in Shots() reach the presenter through it.
    ds::TObjInspWin* window = nullptr;

private:
    std::unique_ptr<ds::TModelServices> m_model;
    // Declared after the model, so it is destroyed before it; swapping the two would leave the
    // project without its model during destruction.
    ds::TProjectStd m_project;
};

// The timing dialog on the period of the sample project's timer bean, as its drop-down opens it.
class TTimingShot final : public QWidget {
public:
    TTimingShot() {
        auto* bean = dynamic_cast<ds::TBean*>(m_project.Bean("PTmr1"));
        // A missing bean skips the search and a wrong item type fails the cast, so both end as a
        // null item, which is tested further down.
        auto* item =
            bean != nullptr
                ? dynamic_cast<ds::TTmngItem*>(bean->PropertyList()->FindItemBySymbol("Period"))
                : nullptr;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_dialog = new ds::TTimingEditorDlg(this);
        // Embeds the dialog in the layout as a child instead of a separate window, so that it is
        // part of the grab.
        m_dialog->setWindowFlags(Qt::Widget);
        layout->addWidget(m_dialog);
        // Without the item the dialog stays empty and no presenter is made. The destructor copes
        // with that, as it touches only the dialog.
        if (item == nullptr) {
            return;
        }
        m_args.item = item;
        m_args.periphery = item->Periphery();
        m_args.caption = item->itemName();
        // Points at the item's own timing, not at a copy, so the project holding the item has to
        // outlive the arguments.
        m_args.timing = &item->Timing();
        // Asks the bean for the speed modes 0, 1 and 2 and stores each answer at the same index.
        for (int mode = 0; mode < 3; ++mode) {
            m_args.active[static_cast<std::size_t>(mode)] = bean->IsActiveInSpeedMode(mode);
        }
        // The arguments are a member declared before the presenter rather than a local, so they
        // remain valid for as long as it exists.
        m_presenter = std::make_unique<ds::TTimingEditorPresenter>(*m_dialog, m_args,
                                                                   ds::GetItemCpu(*item), true);
        m_presenter->Open();
        m_dialog->Bind(*m_presenter);
        // The embedded dialog has no frame of its own, so the wrapper takes over its title, read
        // after Open has run.
        setWindowTitle(m_dialog->windowTitle());
    }
    // The dialog is deleted while the presenter bound to it and the project still exist; the
    // QWidget destructor would do it only after them.
    ~TTimingShot() override { delete m_dialog; }
    TTimingShot(const TTimingShot&) = delete;
    TTimingShot& operator=(const TTimingShot&) = delete;

private:
    // Used for its model and project alone; its own inspector window is never shown. Being the
    // first member, it is destroyed last, after the presenter and the arguments that point into
    // it.
    TInspectorShot m_project{false};
    ds::TTimingEditorArgs m_args;
    std::unique_ptr<ds::TTimingEditorPresenter> m_presenter;
    ds::TTimingEditorDlg* m_dialog = nullptr;
};

// The editor with the sample's compiler (AvrGcc) on files of the data tree, or on the generated
// sources of the sample project when scripts/screenshots.sh names their folder.
class TEditorShot final : public QWidget, public ds::IEditorContext {
public:
    TEditorShot() : m_temp("editor-shot") {
        // The compilers and settings are ready before the editor window is built, because the
        // window receives this object as its context and may ask it at once.
        m_compilers.Load(std::vector<std::string>{ds::InstallRoot()});
        m_settings.ShowLineNumbers = true;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_win = new ds::TEditorWin(m_settings, *this, m_disk, m_external, this, true);
        layout->addWidget(m_win);
        resize(760, 460);
    }
    const ds::TCompilerDesc* TargetCompiler() const override {
        return m_compilers.FindByName("AvrGcc");
    }
    const ds::TCompilerDescriptions* Compilers() const override { return &m_compilers; }
    int BackupCopies() const override { return 1; }
    // The empty answers here and below tell the editor that no project stands behind it.
    std::vector<std::string> GeneratedFiles() const override { return {}; }
    std::string ProjectDir() const override { return {}; }
    bool Terminating() const override { return false; }
    // No project: no parameter hints of beans, no drag from a project tree.
    std::vector<ds::THintMethod> HintMethods(std::string_view) const override { return {}; }
    std::optional<ds::TTreeDrag> ProjectTreeDrag() const override { return std::nullopt; }
    bool TreeDropInLine(bool) const override { return false; }
    std::string TreeDragText(bool&) const override { return {}; }

    ds::TEditorWin& Win() { return *m_win; }
    // A generated source of the sample, or a small one of ours in a folder of the shot.
    std::string Source(const char* name, const char* fallback) {
        // The folder from the environment wins, but only for a file that exists there. A name it
        // lacks falls back, one file at a time, to the given text written into the shot's
        // temporary folder, so one shot can mix both kinds.
        if (const char* dir = std::getenv("DS_EDITOR_SAMPLE_DIR")) {
            const std::string file = ds::JoinPath(dir, name);
            if (ds::FileExists(file)) {
                return file;
            }
        }
        const std::string file = ds::JoinPath(m_temp.Path(), name);
        ds::WriteFileAtomic(file, fallback);
        return file;
    }
    void Caret(int line, int col) {
        // A selection that starts and ends at the same point places the caret without marking any
        // text.
        m_win->Select({line, col}, {line, col});
        // Unfolds the line if it lies inside a closed fold, where the caret could not be seen.
        m_win->Control()->ensureLineVisible(line);
        // The control has no width yet: it scrolled sideways to show the caret.
        m_win->Control()->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, 0UL);
    }

private:
    ds::TTempFolder m_temp;
    ds::TCompilerDescriptions m_compilers;
    ds::TEditorSettings m_settings;
    ds::TEditorDisk m_disk;
    ds::TNoExternalTextEditor m_external;
    ds::TEditorWin* m_win = nullptr;
};

// The comparison shot searches this text for "void" and "100)", so both must stay in it when it is
// edited.
constexpr const char* SampleEvents =
    "/* Events.c: the user's code of the events of TimerUart */\n"
    "#include \"Cpu.h\"\n#include \"Events.h\"\n\n"
    "/* Called every 10 ms by the periodic timer */\nvoid TI1_OnInterrupt(void)\n{\n"
    "  static uint8_t ticks = 0x0A;\n  if (++ticks >= 100) {\n    ticks = 0;\n"
    "    AS1_SendChar('*');\n  }\n}\n";

// Only appends factories, each of which builds a TEditorShot of its own; no two pictures share an
// editor or a temporary folder.
void AddEditorShots(std::vector<TShot>& shots) {
    shots.push_back({"editor_two_tabs", [] {
                         auto shot = std::make_unique<TEditorShot>();
                         ds::TEditorWinPresenter& p = shot->Win().Presenter();
                         const std::string events = shot->Source("Events.c", SampleEvents);
                         (void)p.OpenFile(shot->Source("TimerUart.c",
                                                       "int main(void)\n{\n  for (;;) {\n  }\n}\n"),
                                          false, false, true);
                         (void)p.OpenFile(events, false, false, true);
                         // Read after both files are open, so that the title belongs to the state
                         // in the picture.
                         shot->setWindowTitle(shot->Win().windowTitle());
                         return std::unique_ptr<QWidget>(std::move(shot));
                     }});
    // The number is captured by value, since the factory runs long after this loop has ended.
    for (const int keywords : {0, 1}) {
        shots.push_back(
            {keywords != 0 ? "editor_template_keywords" : "editor_template_bracket", [keywords] {
                 auto shot = std::make_unique<TEditorShot>();
                 // Opened from the installed data tree, not through Source. The caret positions
                 // below are fixed for this file's text, so lines added near its top would shift
                 // them off the intended words.
                 const std::string drv =
                     ds::JoinPath(ds::InstallRoot(), "Drivers/AVR/SerialPort.drv");
                 (void)shot->Win().Presenter().OpenFile(drv, false, false, true);
                 if (keywords != 0) {
                     shot->Caret(17, 2); // inside "%if"
                 } else {
                     shot->Caret(20, 17); // after "(" of "(1U << UCSZ00)"
                 }
                 return std::unique_ptr<QWidget>(std::move(shot));
             }});
    }
    shots.push_back(
        {"editor_compare", [] {
             auto shot = std::make_unique<TEditorShot>();
             ds::TEditorWinPresenter& p = shot->Win().Presenter();
             (void)p.OpenFile(shot->Source("Events.c", SampleEvents), true, false, true);
             // Starts from the text the editor shows, so the comparison finds only the two changes
             // made below.
             std::string other = shot->Win().Text();
             // Adds two lines before the first "void", which in the sample is the head of the
             // function. The file must contain that word: insert throws when find returns npos.
             other.insert(other.find("void"), "/* A line of the new text */\n#define LIMIT 100\n");
             // A changed line: a few characters of it differ.
             for (const char* word : {"interrupt when", "100)"}) {
                 // The first word found is used and the other skipped. The sample lacks "interrupt
                 // when", so "100)" is taken; the added line "#define LIMIT 100" does not match,
                 // as no bracket follows its number.
                 const std::size_t at = other.find(word);
                 if (at != std::string::npos) {
                     // Replaces the word up to its first blank or bracket. For "100)" that is
                     // three characters, so "ticks >= 100)" becomes "ticks >= IRQ)"; "interrupt
                     // when" would lose its first nine.
                     other.replace(at, std::string(word).find_first_of(" )"), "IRQ");
                     break;
                 }
             }
             p.CompareWithLines(other);
             return std::unique_ptr<QWidget>(std::move(shot));
         }});
    shots.push_back({"editor_options", [] {
                         auto dlg = std::make_unique<ds::TEditorOptionsDlg>(nullptr);
                         ds::TEditorSettings settings;
                         settings.ShowLineNumbers = true;
                         dlg->Fill(settings);
                         return std::unique_ptr<QWidget>(std::move(dlg));
                     }});
}

// The order of the entries is the order in which main makes the pictures. Nothing is shown here;
// the factories run after this function has returned.
std::vector<TShot> Shots() {
    // Static because the factories use it after this function has returned; for the same reason
    // they can name it without capturing it.
    static ds::TNullMainPanelServices services;
    std::vector<TShot> shots = {
        {"main_window_busy",
         [] {
             auto panel = std::make_unique<ds::TKS_MainPanel>(services);
             // The busy state is never ended, so it is still on when the picture is taken.
             panel->Presenter().BeginBusy("Generating code");
             return std::unique_ptr<QWidget>(std::move(panel));
         }},
    };
    // The model's own windows, filled as their presenters fill them.
    const auto generation = [](bool failed) {
        auto win = std::make_unique<ds::TGenerationWin>();
        ds::TGenerationWinPresenter& presenter = win->Presenter();
        presenter.Reset("TimerUart");
        // Two steps out of five leave the progress bar partly filled.
        presenter.SetProgressMax(5);
        presenter.StepProgress();
        presenter.StepProgress();
        presenter.SetModule("Tally1");
        presenter.SetCurrentLine(0);
        presenter.SetCurrentLine(48);
        presenter.SetTotalLines(212);
        presenter.IncMessageCount(2);
        // The failing picture repeats all the calls above and adds these, so the two generation
        // pictures differ only by them.
        if (failed) {
            presenter.IncMessageCount(0);
            win->SetErrorHighlight(true);
            win->SetButton(false, true);
        }
        return std::unique_ptr<QWidget>(std::move(win));
    };
    // The helper is captured by copy, as the local one is gone by the time the factory runs.
    shots.push_back({"generation_window", [generation] { return generation(false); }});
    AddEditorShots(shots);
    shots.push_back({"generation_window_errors", [generation] { return generation(true); }});
    shots.push_back({"smart_bean_question", [] {
                         auto dlg = std::make_unique<ds::TSmartBeanGenDlg>();
                         dlg->Open("/home/user/TimerUart/Code/Tally1.c", 0);
                         return std::unique_ptr<QWidget>(std::move(dlg));
                     }});
    shots.push_back({"shared_bean_chooser", [] {
                         auto dlg = std::make_unique<ds::TChooseSharedBeanDlg>();
                         // The invented beans cover both cases: one with an empty second field and
                         // one with "FastTally", and one type flagged each way.
                         const ds::TSharedBeanChoices choices = ds::BuildSharedBeanChoices(
                             {{"Tally1", ""}, {"Tally2", "FastTally"}},
                             {{"PulseTally", false}, {"FastTally", true}});
                         dlg->Open(ds::SharedBeanHeader("NoticeLamp", "Counter", true), choices, 0);
                         return std::unique_ptr<QWidget>(std::move(dlg));
                     }});
    for (const int mode : {0, 1}) {
        shots.push_back({mode == 0 ? "default_value_entered" : "default_value_loaded", [mode] {
                             auto dlg = std::make_unique<ds::TDefaultValueQuestion>();
                             ds::TDefaultValueForm form;
                             form.question = mode == 0 ? "Do you want to define new default "
                                                         "value for the item \"Compiler path\"?"
                                                       : "There is diferent value of item "
                                                         "\"Compiler path\" than you usualy use.";
                             form.defaultValue = "/usr/bin/avr-gcc";
                             form.newValue = "/opt/avr/bin/avr-gcc";
                             // The mode selects the wording, the choices offered and the
                             // preselected choice together: mode 0 asks with choice 0 selected,
                             // mode 1 with choice 1.
                             form.choices = ds::DefaultValueChoices(mode);
                             form.selected = mode;
                             dlg->Open(form);
                             return std::unique_ptr<QWidget>(std::move(dlg));
                         }});
    }
    shots.push_back({"inspector_bean", [] { return std::make_unique<TBeanInspectorShot>(); }});
    shots.push_back(
        {"inspector_value_list", [] { return std::make_unique<TBeanInspectorShot>(true); }});
    shots.push_back({"string_list_editor", [] {
                         auto editor = std::make_unique<ds::TStrngListEditor>(
                             std::vector<std::string>{"first line", "second\tline", "third"},
                             false);
                         editor->resize(450, 333);
                         return std::unique_ptr<QWidget>(std::move(editor));
                     }});
    shots.push_back({"calendar", [] {
                         // Fixed days instead of today's keep the calendar picture the same on
                         // every run.
                         return std::make_unique<ds::TDateEditorDlg>(ds::EncodeDate(2026, 1, 15),
                                                                     ds::EncodeDate(2026, 1, 1),
                                                                     ds::EncodeDate(2026, 1, 31));
                     }});
    shots.push_back({"inspector_window", [] {
                         auto shot = std::make_unique<TInspectorShot>(false);
                         shot->Inspect(shot->Bean("Ser1"));
                         shot->OpenFirstGroup();
                         return std::unique_ptr<QWidget>(std::move(shot));
                     }});
    shots.push_back({"inspector_cpu_used", [] {
                         auto shot = std::make_unique<TInspectorShot>(false);
                         shot->Inspect(shot->Bean("Cpu"));
                         // The tab is chosen after the bean and before the group is opened,
                         // because OpenFirstGroup works on the list then shown. The ampersand is
                         // Qt's mnemonic mark and belongs to the caption.
                         shot->window->Presenter().SelectTab("&Used");
                         shot->OpenFirstGroup();
                         return std::unique_ptr<QWidget>(std::move(shot));
                     }});
    shots.push_back({"template_editor", [] {
                         auto shot = std::make_unique<TInspectorShot>(true);
                         ds::TObjInspWinPresenter& editor = shot->window->Presenter();
                         editor.SetTemplateEditorMode(true);
                         shot->Inspect(shot->Bean("PTmr1"));
                         // Set again after Inspect, which itself puts the presenter into the Bean
                         // inspect mode.
                         editor.SetTemplateEditorMode(true);
                         editor.Box().SetStateButton(true);
                         return std::unique_ptr<QWidget>(std::move(shot));
                     }});
    shots.push_back({"timing_dialog_project",
                     [] { return std::unique_ptr<QWidget>(std::make_unique<TTimingShot>()); }});
    // Each top-level menu as it opens, its items' states set. The shown menu holds the hidden
    // main window whose actions it lists, so both go together before the application ends.
    const std::vector<std::pair<const char*, ds::TMenu>> menus = {
        {"menu_file", ds::TMenu::File},       {"menu_edit", ds::TMenu::Edit},
        {"menu_view", ds::TMenu::View},       {"menu_code", ds::TMenu::Code},
        {"menu_tools", ds::TMenu::Tools},     {"menu_debug", ds::TMenu::Debug},
        {"menu_options", ds::TMenu::Options}, {"menu_window", ds::TMenu::Window},
        {"menu_help", ds::TMenu::Help},       {"menu_developer", ds::TMenu::Developer}};
    // The menu is copied into the factory by an init-capture, since the table is local to this
    // function. The name may be passed on as a pointer because it is a literal.
    for (const auto& [name, menu] : menus) {
        shots.push_back({name, [menu = menu] {
                             auto copy = std::make_unique<QMenu>();
                             auto* panel = new ds::TKS_MainPanel(services, copy.get());
                             // An explicitly hidden child stays hidden when its parent is shown;
                             // otherwise the main panel would appear inside the menu.
                             panel->hide();
                             QMenu* source = panel->Menu(menu);
                             // The source menu never opens, so its signal is sent by hand to run
                             // the handlers that set the items' states. It comes before the
                             // copying, so actions a handler adds are included.
                             Q_EMIT source->aboutToShow();
                             copy->addActions(source->actions());
                             return std::unique_ptr<QWidget>(std::move(copy));
                         }});
    }
    shots.push_back({"auto_test_prj", [] {
                         auto dialog = std::make_unique<ds::TAutoTestPrj>(nullptr);
                         ds::TAutoTestOptions options;
                         options.startFolder = "/home/user/.local/share/dadarev-studio/Projects/";
                         dialog->Fill(options);
                         return std::unique_ptr<QWidget>(std::move(dialog));
                     }});
    // Each name becomes a file name, so a sample named like an earlier shot would overwrite that
    // picture.
    for (auto& [name, make] : ds::test::WindowSamples()) {
        shots.push_back({name, std::move(make)});
    }
    for (auto& [name, make] : ds::test::HelpWindowSamples()) {
        shots.push_back({name, std::move(make)});
    }
    return shots;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Tested after QApplication is built, because it removes Qt's own options from the arguments:
    // "-platform offscreen OUT" leaves just the folder.
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_gallery OUT-FOLDER\n");
        return 2;
    }
    // The pictures of the image lists are files of the data tree.
    ds::InitDataRoots(ds::DataRootInputsFromEnvironment());
    // The folder must already exist. It is not created here, and saving into a missing one fails
    // for every picture.
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int failed = 0;
    for (const TShot& shot : Shots()) {
        // Destroyed at the end of each round, before the next factory starts another model or
        // makes another project current.
        const std::unique_ptr<QWidget> window = shot.make();
        window->show();
        // Delivers the pending show, resize and layout events, so the picture has the final
        // geometry rather than the one before the first show.
        QApplication::processEvents();
        const QString file = out.filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
        // grab() renders the widget and its children, not the screen, so other windows cannot
        // cover it; separate top-level windows it opened are not included.
        if (!window->grab().save(file, "PNG")) {
            std::fprintf(stderr, "window_gallery: cannot write %s\n", qPrintable(file));
            // A failed picture is counted and the remaining ones are still made; the exit code is
            // 1 if at least one failed.
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
