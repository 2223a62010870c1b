// Shows each window of the program with sample content and writes it as NAME.png into a folder:
// scripts/screenshots.sh runs it under a virtual display for the windows that the program does
// not show by itself at start. A window of a later part adds one row to test::WindowSamples()
// (tested there) or, when it needs the program's services, to Shots().
// Usage: window_gallery OUT-FOLDER

#include "shell/main_panel_presenter.h"
#include "shell/ui/auto_test_prj.h"
#include "shell/ui/ks_main_panel.h"
#include "support/ui/window_samples.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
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
