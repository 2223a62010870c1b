// Shows each window of the program with sample content and writes it as NAME.png into a folder:
// scripts/screenshots.sh runs it under a virtual display for the windows that the program does
// not show by itself at start. A window of a later part adds one row to test::WindowSamples()
// (tested there) or, when it needs the program's services, to Shots().
// Usage: window_gallery OUT-FOLDER

#include "codegen/model_services.h"
#include "cpu/cpu_bean.h"
#include "foundation/data_roots.h"
#include "items/grup_items.h"
#include "items/insp_list.h"
#include "items/inspector_box_model.h"
#include "project/bean.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "projectui/ui/obj_insp_win.h"
#include "shell/main_panel_presenter.h"
#include "shell/ui/ks_main_panel.h"
#include "support/ui/window_samples.h"

#include <QVBoxLayout>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QString>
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
    shots.push_back({"inspector_bean", [] {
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
    for (auto& [name, make] : ds::test::WindowSamples()) {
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
