/*
 * Offers a list of named factories, each of which builds one help window filled with sample
 * content when it is called. Windows that need a hint beside them or files of their own are placed
 * in a scene widget, which lays its parts out in a column and owns them; the others are returned
 * as they are. Sample data comes from the installation root named by the environment or is written
 * into the scene's temporary folder. The caller owns the widget it gets and has to show or draw it
 * itself.
 */
#pragma once
// Sample scenes of the help windows for the window gallery and its test: windows whose tip or
// preview floats beside them are shown together in one picture.

#include "shell/html_hint.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/help_browser_win.h"
#include "shell/ui/html_hint_window.h"
#include "shell/ui/pdf_search_form.h"
#include "shell/ui/start_panel.h"
#include "shell/ui/update_comment_win.h"

#include "foundation/data_roots.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <QComboBox>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ds::test {

namespace help_samples {

inline constexpr std::string_view TipHtml =
    "<html><b><u>Tip of the day:</u></b> <small>(Project panel)</small> Press <b>F1</b> on any "
    "item of the project panel to open the help page of that item.";

// A scene: a hint above a window, both drawn inside one widget.
class TScene final : public QWidget {
public:
    TScene() {
        // Without the fill a child-style widget would not paint its own grey behind the hint and
        // the window.
        setAutoFillBackground(true);
        QPalette grey = palette();
        grey.setColor(QPalette::Window, QColor(64, 64, 64));
        setPalette(grey);
        m_layout = new QVBoxLayout(this);
        m_layout->setSpacing(10);
    }
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;
    // The children go first because the folder member is destroyed before the QWidget base, which
    // would otherwise delete them. A window working on files in the folder would then outlive
    // those files.
    ~TScene() override { qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly)); }

    void AddHint(std::string_view html, int maxWidth) {
        // Lives to the end of the call, so the limit covers both the making of the hint and its
        // activation.
        const THintMaxWidthScope scope(maxWidth);
        auto* hint = new THTMLHintWindow(this, false);
        // Makes the hint an ordinary child instead of a window of its own, so that it is laid out
        // and drawn inside the scene.
        hint->setWindowFlags(Qt::Widget);
        hint->ActivateHint(QPoint(0, 0), html);
        // Has to follow the activation: the size the hint has then is frozen, and the layout can
        // neither stretch nor squeeze it.
        hint->setFixedSize(hint->size());
        m_layout->addWidget(hint, 0, Qt::AlignLeft);
    }
    void AddWindow(QWidget* window) {
        // The window must already be a child of the scene and have its final size, as that size is
        // fixed here.
        window->setWindowFlags(Qt::Widget);
        window->setFixedSize(window->size());
        m_layout->addWidget(window, 0, Qt::AlignLeft);
    }
    QTemporaryDir folder;

private:
    QVBoxLayout* m_layout;
};

inline std::string DataFile(std::string_view relative) {
    // Takes the root from the environment, not from the current data roots, and does not check
    // that the file exists.
    return JoinPath(DataRootInputsFromEnvironment().installRoot, relative);
}

// The start panel with its picture and a tip above it, as set by arrange (chooser or splash).
inline std::unique_ptr<QWidget> StartPanelScene(const std::function<void(TStartPanel&)>& arrange) {
    auto scene = std::make_unique<TScene>();
    // The scene owns the panel from here on through the parent link, so nothing leaks if arrange
    // throws.
    auto* panel = new TStartPanel(nullptr, scene.get());
    try {
        panel->Presenter().LoadStartImageFrom(DataFile("Config/KS/KSstartup.bmp"));
    } catch (const std::exception&) {
        // Without the picture the panel keeps its plain layout.
    }
    // Runs before the hint is made, since the hint's width follows from the panel's width after
    // it.
    arrange(*panel);
    // The hint is 200 narrower than the panel but its limit never falls below 320: a width of 600
    // gives 400, while 450 would give 250 and is raised to 320. It is added first so that it
    // stands above the panel.
    scene->AddHint(TipHtml, std::max(panel->width() - 200, 320));
    scene->AddWindow(panel);
    return std::unique_ptr<QWidget>(std::move(scene));
}
// The help book of the data tree the program is built with (the scenes before may have moved
// the data roots elsewhere).
inline std::string BookFolder() {
    // Callers append a page name directly to the result, so it has to end with a separator.
    return ResolveUnderRoot(DataRootInputsFromEnvironment().installRoot, "DOCs\\");
}
} // namespace help_samples

// Nothing is built until a factory is called, and each call makes a fresh window. The names are
// string literals, so the pointers stay valid after the list is gone.
inline std::vector<std::pair<const char*, std::function<std::unique_ptr<QWidget>()>>>
HelpWindowSamples() {
    using help_samples::TScene;
    return {
        {"start_panel_with_tip",
         [] {
             return help_samples::StartPanelScene([](TStartPanel& panel) {
                 panel.ShowChooser(true);
                 panel.SetNextTipVisible(true);
             });
         }},
        {"start_panel_splash",
         [] {
             return help_samples::StartPanelScene(
                 [](TStartPanel& panel) { panel.SetSplashProgress(SplashSteps / 2); });
         }},
        {"html_hint",
         [] {
             auto scene = std::make_unique<TScene>();
             // One text brings together nested lists with unclosed items, an unquoted attribute, a
             // colour, raised and lowered characters and small print, so a single picture covers
             // them.
             scene->AddHint("<HTML><b>TimerInt</b> <i>(TI1)</i><br>Periodic interrupt of "
                            "<font color=\"#0000FF\">8 ms</font>, within the limits of the "
                            "selected <a href=x>timer</a>.<UL><LI>Method <tt>Enable</tt><LI>"
                            "Event <tt>OnInterrupt</tt><UL><LI>priority 2</UL></UL>"
                            "Clock: 8 MHz, x<sup>2</sup> and H<sub>2</sub>O <small>(small)</small>",
                            320);
             return std::unique_ptr<QWidget>(std::move(scene));
         }},
        {"about_box",
         [] {
             auto scene = std::make_unique<TScene>();
             auto* about = new TAboutDlg(nullptr, "not initialized", scene.get());
             // The box is made before the hint because its width sets the limit: 600 gives 410,
             // and anything below 510 gives 320.
             scene->AddHint(help_samples::TipHtml, std::max(about->width() - 190, 320));
             scene->AddWindow(about);
             return std::unique_ptr<QWidget>(std::move(scene));
         }},
        {"help_window",
         [] {
             const std::string book = help_samples::BookFolder();
             // The callback does nothing, so any string the window passes to it is dropped.
             auto window = std::make_unique<THelpBrowserWin>(book, [](const std::string&) {});
             (void)window->Presenter().ShowPage(book + "Quickstart.html", "");
             return std::unique_ptr<QWidget>(std::move(window));
         }},
        {"help_window_search",
         [] {
             auto window = std::make_unique<THelpBrowserWin>(help_samples::BookFolder(),
                                                             [](const std::string&) {});
             window->Presenter().Search("timer period");
             return std::unique_ptr<QWidget>(std::move(window));
         }},
        {"update_description",
         [] {
             return std::unique_ptr<QWidget>(std::make_unique<TUpdateCommentWin>(
                 TLines{"New timer beans for the AVR family:", "",
                        "  - PulseTally 1.2: counts pulses of two inputs",
                        "  - NoticeLamp 1.1: blinks in three patterns", "",
                        "This package installs plug-ins, which run as part of Dadarev Studio:",
                        "    Config\\KS\\plugins\\tally.plg"},
                 true));
         }},
        {"manual_search",
         [] {
             auto scene = std::make_unique<TScene>();
             // The closing slash matters, as the file and cache paths below are made by plain
             // concatenation.
             const std::string root = scene->folder.path().toStdString() + "/";
             {
                 // The inner block ends the painter and then the writer, which completes the PDF
                 // before the form opens it.
                 QPdfWriter writer(QString::fromStdString(root + "Manual.pdf"));
                 QPainter painter(&writer);
                 painter.setFont(QFont(QStringLiteral("Sans"), 20));
                 // The searched words stand on both pages, here in a contents line and on the next
                 // page as a heading. At QPdfWriter's default of 1200 dots per inch, 400 units are
                 // a third of an inch.
                 painter.drawText(QPoint(400, 800), QStringLiteral("1 Contents: Timer module 2"));
                 writer.newPage();
                 painter.drawText(QPoint(400, 800), QStringLiteral("2 Timer module"));
                 painter.drawText(QPoint(400, 1400), QStringLiteral("The timer counts ticks."));
             }
             // The cache lies inside the scene's folder and is removed with it.
             auto* form = new TPDFSearchForm(root, root + "cache/", scene.get());
             try {
                 (void)form->OpenPdf(root + "Manual.pdf");
                 // Skipped together with the search when opening the file throws; the form is
                 // still added to the scene below.
                 form->SearchText()->setEditText(QStringLiteral("Timer module"));
                 form->StartSearch();
             } catch (const std::exception&) {
                 // Without the converter the window shows no pages.
             }
             scene->AddWindow(form);
             return std::unique_ptr<QWidget>(std::move(scene));
         }},
    };
}

} // namespace ds::test
