// Shows each window of the program with sample content and writes it as NAME.png into a folder:
// scripts/screenshots.sh runs it under a virtual display for the windows that the program does
// not show by itself at start. A window of a later part adds one row to test::WindowSamples()
// (tested there) or, when it needs the program's services, to Shots().
// Usage: window_gallery OUT-FOLDER

#include "codegen/ui/generation_win.h"
#include "codegen/ui/smart_bean_gen_dlg.h"
#include "foundation/data_roots.h"
#include "items/ui/default_value_question_dlg.h"
#include "project/ui/choose_shared_bean_dlg.h"
#include "shell/main_panel_presenter.h"
#include "shell/ui/ks_main_panel.h"
#include "support/ui/window_samples.h"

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
