// Shows each window of the program with sample content and writes it as NAME.png into a folder:
// scripts/screenshots.sh runs it under a virtual display for the windows that the program does
// not show by itself at start. A window of a later part adds one row to test::WindowSamples()
// (tested there) or, when it needs the program's services, to Shots().
// Usage: window_gallery OUT-FOLDER

#include "codegen/model_services.h"
#include "codegen/ui/generation_win.h"
#include "codegen/ui/smart_bean_gen_dlg.h"
#include "cpu/cpu_bean.h"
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

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPixmap>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct TShot {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

// The inspector control on the properties of a sample bean of a fresh project, its groups open;
// the model, the project and the bean live as long as the window.
class TBeanInspectorShot final : public QWidget {
public:
    explicit TBeanInspectorShot(bool withPopup = false) {
        m_model = ds::StartModel({ds::DataRootInputsFromEnvironment()});
        m_project = std::make_unique<ds::TProjectStd>();
        ds::MakeProjectCurrent(m_project.get());
        m_project->SetFileName(
            (QDir::tempPath() + QStringLiteral("/GalleryInspector/Gallery.ks")).toStdString());
        (void)m_project->AddBean("Davez", "ATmega328P", false, false, false);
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
            bean->PropertyList()->CollectItems(items, true);
            for (ds::TInspItem* item : items) {
                if (auto* group = dynamic_cast<ds::TGrupPrev*>(item);
                    group != nullptr && group->expanded() == ds::TExpanded::expNO) {
                    group->setExpanded(ds::TExpanded::expYES);
                }
            }
            m_box->Model().SetList(bean->PropertyList());
            m_box->Model().SetColumn1End(190);
            m_box->Model().SetColumn2End(400);
            m_box->Model().SelectRow(4);
            (void)m_box->Model().OpenEditor(true);
            if (withPopup) {
                ShowListOfFirstChoice();
            }
        }
    }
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
            request.button1Right =
                model.Button1Rect(row).IsValid() ? model.Button1Rect(row).right : -1;
            request.boxWidth = model.Width();
            request.parentHeight = 400;
            request.entries = static_cast<int>(values.size());
            for (const auto& value : values) {
                request.widestText =
                    std::max(request.widestText,
                             m_box->fontMetrics().horizontalAdvance(QString::fromStdString(value)));
            }
            const ds::TPopupPlacement place = ds::PlaceValuePopup(request);
            auto* popup = new ds::TValuePopup(values, nullptr, nullptr, 1);
            popup->setParent(this, Qt::Widget);
            popup->setMinimumSize(1, 1);
            popup->setGeometry(place.left, place.top, place.right - place.left,
                               place.bottom - place.top);
            return;
        }
    }

    std::unique_ptr<ds::TModelServices> m_model;
    std::unique_ptr<ds::TProjectStd> m_project;
    ds::TInspectorBox* m_box = nullptr;
};

// The bean inspector on the sample project of the data tree, with the model it shows; the
// window goes before the project and the model.
class TInspectorShot final : public QWidget {
public:
    explicit TInspectorShot(bool templateEditor)
        : m_model(ds::StartModel({ds::DataRootInputsFromEnvironment()})) {
        (void)m_project.OpenProjectFile(ds::InstallRoot() + "Projects/TimerUart/TimerUart.ks", 0);
        ds::MakeProjectCurrent(&m_project);
        if (auto* cpu = dynamic_cast<ds::TCpu*>(m_project.TargetCpuBean())) {
            std::string reason;
            (void)cpu->InitModel(reason);
        }
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        window = new ds::TObjInspWin({}, this, templateEditor);
        window->setWindowFlags(Qt::Widget);
        layout->addWidget(window);
        // The items' checks ask the registered inspector what it shows.
        ds::SetInspectorWindow(&window->Presenter());
        resize(420, 480);
    }
    ~TInspectorShot() override {
        delete window;
        ds::MakeProjectCurrent(nullptr);
    }
    TInspectorShot(const TInspectorShot&) = delete;
    TInspectorShot& operator=(const TInspectorShot&) = delete;

    [[nodiscard]] ds::TComp* Bean(std::string_view name) const {
        for (int i = 0; i < m_project.GetBeanCount(); ++i) {
            if (m_project.GetBean(i)->GetDeviceName() == name) {
                return m_project.GetBean(i);
            }
        }
        return m_project.TargetCpuBean();
    }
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
                box.RebuildRows();
                box.SelectRow(row + 1);
                return;
            }
        }
    }

    ds::TObjInspWin* window = nullptr;

private:
    std::unique_ptr<ds::TModelServices> m_model;
    ds::TProjectStd m_project;
};

// The timing dialog on the period of the sample project's timer bean, as its drop-down opens it.
class TTimingShot final : public QWidget {
public:
    TTimingShot() {
        auto* bean = dynamic_cast<ds::TBean*>(m_project.Bean("PTmr1"));
        auto* item =
            bean != nullptr
                ? dynamic_cast<ds::TTmngItem*>(bean->PropertyList()->FindItemBySymbol("Period"))
                : nullptr;
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_dialog = new ds::TTimingEditorDlg(this);
        m_dialog->setWindowFlags(Qt::Widget);
        layout->addWidget(m_dialog);
        if (item == nullptr) {
            return;
        }
        m_args.item = item;
        m_args.periphery = item->Periphery();
        m_args.caption = item->itemName();
        m_args.timing = &item->Timing();
        for (int mode = 0; mode < 3; ++mode) {
            m_args.active[static_cast<std::size_t>(mode)] = bean->IsActiveInSpeedMode(mode);
        }
        m_presenter = std::make_unique<ds::TTimingEditorPresenter>(*m_dialog, m_args,
                                                                   ds::GetItemCpu(*item), true);
        m_presenter->Open();
        m_dialog->Bind(*m_presenter);
        setWindowTitle(m_dialog->windowTitle());
    }
    ~TTimingShot() override { delete m_dialog; }
    TTimingShot(const TTimingShot&) = delete;
    TTimingShot& operator=(const TTimingShot&) = delete;

private:
    TInspectorShot m_project{false};
    ds::TTimingEditorArgs m_args;
    std::unique_ptr<ds::TTimingEditorPresenter> m_presenter;
    ds::TTimingEditorDlg* m_dialog = nullptr;
};

std::vector<TShot> Shots() {
    static ds::TNullMainPanelServices services;
    std::vector<TShot> shots = {
        {"main_window_busy",
         [] {
             auto panel = std::make_unique<ds::TKS_MainPanel>(services);
             panel->Presenter().BeginBusy("Generating code");
             return std::unique_ptr<QWidget>(std::move(panel));
         }},
    };
    // The model's own windows, filled as their presenters fill them.
    const auto generation = [](bool failed) {
        auto win = std::make_unique<ds::TGenerationWin>();
        ds::TGenerationWinPresenter& presenter = win->Presenter();
        presenter.Reset("TimerUart");
        presenter.SetProgressMax(5);
        presenter.StepProgress();
        presenter.StepProgress();
        presenter.SetModule("Tally1");
        presenter.SetCurrentLine(0);
        presenter.SetCurrentLine(48);
        presenter.SetTotalLines(212);
        presenter.IncMessageCount(2);
        if (failed) {
            presenter.IncMessageCount(0);
            win->SetErrorHighlight(true);
            win->SetButton(false, true);
        }
        return std::unique_ptr<QWidget>(std::move(win));
    };
    shots.push_back({"generation_window", [generation] { return generation(false); }});
    shots.push_back({"generation_window_errors", [generation] { return generation(true); }});
    shots.push_back({"smart_bean_question", [] {
                         auto dlg = std::make_unique<ds::TSmartBeanGenDlg>();
                         dlg->Open("/home/user/TimerUart/Code/Tally1.c", 0);
                         return std::unique_ptr<QWidget>(std::move(dlg));
                     }});
    shots.push_back({"shared_bean_chooser", [] {
                         auto dlg = std::make_unique<ds::TChooseSharedBeanDlg>();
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
                         shot->window->Presenter().SelectTab("&Used");
                         shot->OpenFirstGroup();
                         return std::unique_ptr<QWidget>(std::move(shot));
                     }});
    shots.push_back({"template_editor", [] {
                         auto shot = std::make_unique<TInspectorShot>(true);
                         ds::TObjInspWinPresenter& editor = shot->window->Presenter();
                         editor.SetTemplateEditorMode(true);
                         shot->Inspect(shot->Bean("PTmr1"));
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
    for (const auto& [name, menu] : menus) {
        shots.push_back({name, [menu = menu] {
                             auto copy = std::make_unique<QMenu>();
                             auto* panel = new ds::TKS_MainPanel(services, copy.get());
                             panel->hide();
                             QMenu* source = panel->Menu(menu);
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
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_gallery OUT-FOLDER\n");
        return 2;
    }
    // The pictures of the image lists are files of the data tree.
    ds::InitDataRoots(ds::DataRootInputsFromEnvironment());
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int failed = 0;
    for (const TShot& shot : Shots()) {
        const std::unique_ptr<QWidget> window = shot.make();
        window->show();
        QApplication::processEvents();
        const QString file = out.filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
        if (!window->grab().save(file, "PNG")) {
            std::fprintf(stderr, "window_gallery: cannot write %s\n", qPrintable(file));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
