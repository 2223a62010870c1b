/*
 * These tests drive the HTML hint window, the start panel with its splash, and the about dialog
 * through real Qt widgets and events, then read back what they show. The hint tests send tool tip
 * events to a filter, either directly or through the application, and examine the text pieces,
 * colours and position of the window it opens. The start panel runs its own event loop while it
 * waits for a choice, so the tests queue zero timers beforehand and act from inside that loop.
 * Panel and about dialog tests read their files below the install root that the test data roots
 * provide. Application-wide state, such as the font, the tool tip palette and the error switch, is
 * saved and put back.
 */
#include "items/items_test_support.h"
#include "items/numeric_items.h"
#include "items/ui/inspector_box.h"
#include "shell/ui/about_dlg.h"
#include "shell/ui/html_hint_window.h"
#include "shell/ui/start_panel.h"

#include "shell/tips_of_day.h"

#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "platform/file_system.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ds {
namespace {

// Calls the filter directly instead of installing it, so its return value can be checked: true
// means it consumed the event, false lets the event go on to the widget.
TEST(HtmlHintWindow, FilterShowsHtmlTooltipsOnly) {
    THtmlHintFilter filter;
    QLabel target(QStringLiteral("x"));
    target.setToolTip(QStringLiteral("<HTML><b>Bold</b> and <i>more</i><br>second line"));
    // The first point is local to the label, the second is the cursor on the screen.
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(40, 40));
    EXPECT_TRUE(filter.eventFilter(&target, &event));
    ASSERT_NE(filter.Window(), nullptr);
    EXPECT_TRUE(filter.Window()->isVisible());
    EXPECT_TRUE(filter.Window()->HtmlMode());
    // The bold word, the plain "and", the italic word and the second line differ in font or
    // position, so the markup cannot collapse into fewer than three pieces.
    EXPECT_GE(filter.Window()->Layout().pieces.size(), 3u);
    EXPECT_TRUE(filter.Window()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // A press hides it and still goes on to its target.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(filter.eventFilter(&target, &press));
    EXPECT_FALSE(filter.Window()->isVisible());
    target.setToolTip(QStringLiteral("plain tip"));
    // The same event is declined once the text lacks the HTML mark, which leaves a plain tip to
    // Qt's own tool tip.
    EXPECT_FALSE(filter.eventFilter(&target, &event));
}

// The metrics keep each font's measures: asked again, in any order, each font answers as Qt
// measures it (heights and widths, a colour changing neither), also once the application's font
// changed, and a family's presence as the font database gives it.
TEST(HtmlHintWindow, MetricsAnswerEachFontAsQtMeasuresIt) {
    THintFont plain;
    THintFont bold = plain;
    bold.bold = true;
    THintFont large = plain;
    large.height = 31;
    THintFont named = plain;
    named.name = QApplication::font().family().toStdString();
    named.italic = true;
    // Builds the reference font independently of the metrics under test: it starts from the
    // application's font at the time of the call, replaces the family only when one is named, and
    // sets the height in pixels. Because the application's font is read anew on each call, the
    // same helper gives the right expectation after setFont as well.
    const auto qtFont = [](const THintFont& font) {
        QFont qfont = QApplication::font();
        if (!font.name.empty()) {
            qfont.setFamily(QString::fromStdString(font.name));
        }
        qfont.setPixelSize(font.height);
        qfont.setBold(font.bold);
        qfont.setItalic(font.italic);
        return qfont;
    };
    // Height is that of the text's own bounding box, not the font's line height, so "Wg" and "x"
    // are both asked to show that the answer belongs to the text and not just to the font.
    const auto measured = [&](const THintFont& font, const char* text) {
        return QFontMetrics(qtFont(font)).boundingRect(QString::fromUtf8(text)).height();
    };
    const auto wide = [&](const THintFont& font, const char* text) {
        return QFontMetrics(qtFont(font)).horizontalAdvance(QString::fromUtf8(text));
    };
    // A copy of the bold font that differs in colour alone, so it must measure exactly as bold
    // does.
    THintFont blue = bold;
    blue.color = 0xFF0000;
    TQtTextMetrics metrics;
    // The first pass meets each font for the first time, the second asks again after all the
    // others were used. An answer kept under the wrong font would show up as a mismatch in one of
    // the two.
    for (int pass = 0; pass < 2; ++pass) {
        for (const THintFont* font : {&large, &plain, &bold, &named, &blue}) {
            EXPECT_EQ(metrics.TextHeight(*font, "Wg"), measured(*font, "Wg")) << font->height;
            EXPECT_EQ(metrics.TextHeight(*font, "x"), measured(*font, "x")) << font->height;
            EXPECT_EQ(metrics.TextWidth(*font, "Wide words"), wide(*font, "Wide words"));
            EXPECT_EQ(metrics.TextWidth(*font, "x"), wide(*font, "x"));
        }
    }
    // Without a real difference between the two sizes, the loop above could pass even if both
    // fonts shared one set of measures.
    EXPECT_NE(metrics.TextHeight(large, "Wg"), metrics.TextHeight(plain, "Wg"));
    EXPECT_NE(metrics.TextWidth(large, "Wide words"), metrics.TextWidth(plain, "Wide words"));
    {
        // A family name of its own keeps its family; the others follow the application's font.
        const QFont before = QApplication::font();
        QFont condensed = before;
        // Stretch and letter spacing change the widths while family and pixel size stay as they
        // were, so measures kept by those alone would be out of date here.
        condensed.setStretch(QFont::ExtraCondensed);
        condensed.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        QApplication::setFont(condensed);
        EXPECT_EQ(metrics.TextWidth(plain, "Wide words"), wide(plain, "Wide words"));
        EXPECT_EQ(metrics.TextWidth(bold, "Wide words"), wide(bold, "Wide words"));
        QApplication::setFont(before);
        // Going back to the first font must also give its widths again, not those of the condensed
        // one just measured.
        EXPECT_EQ(metrics.TextWidth(plain, "Wide words"), wide(plain, "Wide words"));
    }
    const std::string family = QApplication::font().family().toStdString();
    // Asked twice so that a repeated question, for a present family as for an absent one, gets the
    // same answer as the first.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(metrics.HasFont(family), QFontDatabase::hasFamily(QApplication::font().family()));
        EXPECT_FALSE(metrics.HasFont("No Such Family Anywhere"));
    }
}

// The component's link colour reaches windows made after it; its colour is the tooltips' and the
// windows' background, the system's while no component exists.
TEST(HtmlHintWindow, ColoursComeFromTheHintComponent) {
    // SetColor on the component changes the palette of all tool tips in the process, so the old
    // one is kept and put back at the end for the tests that follow.
    const QPalette saved = QToolTip::palette();
    {
        // This window lives in a scope of its own, before any component is made, and so shows the
        // defaults: a blue link, since colours here hold red in the lowest byte and blue in the
        // highest.
        THTMLHintWindow plain;
        EXPECT_EQ(plain.LinkColor(), 0xFF0000u);
        plain.ActivateHint(QPoint(10, 10), "<HTML><A href=x>link</A>");
        EXPECT_EQ(plain.Background(),
                  QApplication::style()->standardPalette().color(QPalette::ToolTipBase));
    }
    QMainWindow main;
    // The main window is the component's parent and deletes it, so there is no delete here.
    auto* component = new THTMLHint(&main);
    // Red in this byte order: 0x0000FF has only its lowest byte set.
    component->SetLinkColor(0x0000FF);
    component->SetColor(0x00FFFF); // yellow: red and green
    EXPECT_EQ(component->Color(), 0x00FFFFu);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(255, 255, 0));
    EXPECT_EQ(THTMLHintWindow::FindHTMLHint(), component);
    // Made after SetLinkColor, because a window takes up the link colour when it is created.
    THTMLHintWindow window;
    EXPECT_EQ(window.LinkColor(), 0x0000FFu);
    window.ActivateHint(QPoint(10, 10), "<HTML>see <A href=x>link</A>");
    EXPECT_EQ(window.Background(), QColor(255, 255, 0));
    // The link is a piece of its own, apart from the "see" before it, so its colour can be checked
    // separately.
    const auto link = std::find_if(window.Layout().pieces.begin(), window.Layout().pieces.end(),
                                   [](const THintPiece& piece) { return piece.text == "link"; });
    ASSERT_NE(link, window.Layout().pieces.end());
    EXPECT_EQ(link->font.color, 0x0000FFu);
    QToolTip::setPalette(saved);
}

// A target position belongs to one control: it moves that control's hint, leaves the hints of
// others alone, and holds until it is cleared.
TEST(HtmlHintWindow, TargetPlacesTheControlsNextHint) {
    THtmlHintFilter filter;
    QLabel target(QStringLiteral("x"));
    QLabel other(QStringLiteral("y"));
    target.setToolTip(QStringLiteral("<HTML>truncated item text"));
    other.setToolTip(QStringLiteral("<HTML>other"));
    SetHTMLHintTarget(&target, QPoint(300, 200));
    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), QPoint(40, 40));
    ASSERT_TRUE(filter.eventFilter(&target, &event));
    EXPECT_EQ(filter.Window()->pos(), QPoint(300, 200));
    // Another control's hint stays below the cursor.
    ASSERT_TRUE(filter.eventFilter(&other, &event));
    // Without a target the hint goes 20 pixels below the cursor: the event's (40, 40) becomes (40,
    // 60).
    EXPECT_EQ(filter.Window()->pos(), QPoint(40, 60));
    // A null control clears the target, after which the first label is placed by the cursor like
    // any other.
    SetHTMLHintTarget(nullptr, QPoint(-1, -1));
    ASSERT_TRUE(filter.eventFilter(&target, &event));
    EXPECT_EQ(filter.Window()->pos(), QPoint(40, 60));
}

// The bean inspector answers its hints itself; an HTML hint of a row, and of the editor, still
// shows in the hint window, with its colours read in the program's order (the error line red),
// and moving to a row with another hint takes it away.
TEST(HtmlHintWindow, InspectorHintsShowInTheHintWindowInTheProgramsColours) {
    test::TTestDataRoots roots{test::TTestDataRoots::RepositoryData()};
    test::TItemsEnv env;
    TInspList list{&env.Status()};
    auto owned = std::make_unique<TIntgItem>(&list);
    // The list takes over the unique_ptr below, so a plain pointer is kept for setting the error
    // and finding the row later.
    TIntgItem* item = owned.get();
    item->setSymbol("Number");
    item->setItemName("Number");
    item->setHint("A number");
    list.Add(std::move(owned));
    auto other = std::make_unique<TIntgItem>(&list);
    other->setSymbol("Other");
    other->setItemName("Other");
    other->setHint("Another number");
    TIntgItem* second = other.get();
    list.Add(std::move(other));
    // The switch is global to the program, so its value is remembered here and restored at the end
    // of the test.
    const bool errorsShown = ShowErrorInHint();
    SetShowErrorInHint(true);
    // The error is complete before the hint is asked for, so the line "ERROR: too big" can be part
    // of the text the inspector hands over.
    item->setErrorText("too big");
    item->setErrorFlag(true);
    item->setMessageShown(true);
    THtmlHintFilter filter;
    // Installed on the application, the filter sees events for the box and its editor alike. From
    // here on the events go through sendEvent, the way Qt delivers them, instead of straight to
    // the filter.
    qApp->installEventFilter(&filter);
    TInspectorBox box;
    box.resize(300, 200);
    box.Model().SetList(&list);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // NamePoint is in the box's own coordinates, so the event also needs the point mapped to the
    // screen.
    const QPoint name = box.NamePoint(box.Model().RowIndexOf(*item));
    QHelpEvent over(QEvent::ToolTip, name, box.mapToGlobal(name));
    QApplication::sendEvent(&box, &over);
    ASSERT_NE(filter.Window(), nullptr);
    EXPECT_TRUE(filter.Window()->isVisible());
    // The hint must appear once only: in the hint window, and not in Qt's tool tip as well.
    EXPECT_FALSE(QToolTip::isVisible());
    const auto& pieces = filter.Window()->Layout().pieces;
    const auto error = std::find_if(pieces.begin(), pieces.end(), [](const THintPiece& piece) {
        return piece.text.find("ERROR: too big") != std::string::npos;
    });
    ASSERT_NE(error, pieces.end());
    // With red in the lowest byte, 0x3020E0 is red 224, green 32 and blue 48.
    EXPECT_EQ(error->font.color, 0x3020E0u);
    const QImage shot = filter.Window()->grab().toImage();
    bool red = false;
    bool blue = false;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The right order gives red 224 and blue 48, which sets only the first flag. Read the
            // other way round, the colour would have red 48 and blue 224 and set the second, so
            // the picture shows which order the drawing used.
            red = red || (c.red() > 150 && c.blue() < 100);
            blue = blue || (c.blue() > 150 && c.red() < 100);
        }
    }
    EXPECT_TRUE(red && !blue) << "the error line is drawn red";
    const QPoint next = box.NamePoint(box.Model().RowIndexOf(*second));
    // The second row has a different hint text, so the one on display no longer applies and must
    // go.
    QTest::mouseMove(&box, next);
    EXPECT_FALSE(filter.Window()->isVisible());

    // Clicking the row opens its editor, a widget that receives tool tip events itself, so the
    // hint has to be reached by that way too.
    QTest::mouseClick(&box, Qt::LeftButton, {}, name);
    ASSERT_TRUE(box.Editor()->isVisible());
    QHelpEvent overEditor(QEvent::ToolTip, QPoint(2, 2), box.Editor()->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box.Editor(), &overEditor);
    EXPECT_TRUE(filter.Window()->isVisible());
    EXPECT_FALSE(QToolTip::isVisible());
    qApp->removeEventFilter(&filter);
    filter.Window()->hide();
    SetShowErrorInHint(errorsShown);
    // Detaches the model from the list while both still exist.
    box.Model().SetList(nullptr);
}

// Gives each test fresh data roots and a way to put the start picture there; a test that does not
// call Picture runs without the file.
class StartPanelWidget : public ::testing::Test {
protected:
    void Picture(int width, int height) const {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        const std::string path = InstallRoot() + "Config/KS/KSstartup.bmp";
        // QImage::save does not create directories, so the folder has to exist first.
        MakeDirectories(InstallRoot() + "Config/KS");
        ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    }
    test::TTestDataRoots roots;
};

// Runs the chooser with a picture 400 wide, where the other tests use 599, and ends it by a click
// on one of its buttons.
TEST_F(StartPanelWidget, ChooserButtonsChooseAndNarrowPictureMovesThem) {
    Picture(400, 200);
    roots.WriteInstalled("Config/KS/tips.xml",
                         "<daytips><tip id=\"1\">Use <b>F1</b></tip></daytips>");
    TTipsOfDay tips([](int) { return 0; });
    TStartPanel panel(&tips);
    TStartChoice choice = TStartChoice::None;
    // RunStartPanel returns only once the panel is closed, so the checks are queued first and run
    // from its event loop, when the buttons are visible.
    QTimer::singleShot(0, &panel, [&] {
        EXPECT_TRUE(panel.NextTipButton()->isVisible());
        ASSERT_NE(panel.TipWindow(), nullptr);
        EXPECT_TRUE(panel.TipWindow()->isVisible());
        EXPECT_EQ(panel.Button(TStartChoice::OpenLast)->pos(), QPoint(36, 42));
        EXPECT_EQ(panel.Button(TStartChoice::Tutorial)->pos(), QPoint(35, 140));
        // Off because RunStartPanel is told below that there is no last project.
        EXPECT_FALSE(panel.Button(TStartChoice::OpenLast)->isEnabled());
        // Told before the chooser's buttons existed: no tutorial project is installed.
        EXPECT_FALSE(panel.Button(TStartChoice::Tutorial)->isEnabled());
        // The click closes the panel and is what lets RunStartPanel return true with this choice.
        QTest::mouseClick(panel.Button(TStartChoice::NewProject), Qt::LeftButton);
    });
    EXPECT_TRUE(panel.Presenter().RunStartPanel(false, choice));
    EXPECT_EQ(choice, TStartChoice::NewProject);
    EXPECT_EQ(panel.width(), 400);
}

// Enter and Escape close without a choice whichever button the user's Tab may have reached:
// the keys go to the widget that has the focus, as the user's do.
TEST_F(StartPanelWidget, EnterAndEscapeCloseWithoutChoice) {
    struct TCase {
        const char* name;
        bool lastProjectExists;
        // Pressed in order, each going to the widget that has the focus at that moment.
        std::vector<Qt::Key> keys;
    };
    const TCase cases[] = {
        {"escape", true, {Qt::Key_Escape}},
        {"return_with_last_project", true, {Qt::Key_Return}},
        {"return_without_last_project", false, {Qt::Key_Return}},
        {"keypad_enter", false, {Qt::Key_Enter}},
        {"return_after_tab", true, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return}},
    };
    Picture(599, 253);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TStartPanel panel(nullptr);
        TStartChoice choice = TStartChoice::None;
        QTimer::singleShot(0, &panel, [&] {
            // Active, as the user finds it: the dialog then gives a button the focus.
            panel.activateWindow();
            // Lets the activation take effect, so that the focus is already on a button when the
            // first key is sent.
            QApplication::processEvents();
            for (const Qt::Key key : c.keys) {
                // Read again for every key, since a Tab before it may have moved the focus; with
                // no focus at all the panel itself gets the key.
                QWidget* focus = QApplication::focusWidget();
                QTest::keyClick(focus != nullptr ? focus : &panel, key);
            }
        });
        // False means the panel closed without a choice. If a key pressed the focused button
        // instead, the result would be true.
        EXPECT_FALSE(panel.Presenter().RunStartPanel(c.lastProjectExists, choice));
    }
}

// A right click on the chooser offers "Help", which opens the panel's help topic.
TEST_F(StartPanelWidget, RightClickOffersHelp) {
    Picture(599, 253);
    TStartPanel panel(nullptr);
    std::vector<std::string> topics;
    panel.Presenter().showHelpTopic = [&](std::string_view topic) { topics.emplace_back(topic); };
    std::vector<std::string> captions;
    QTimer::singleShot(0, &panel, [&] {
        // Queued before the right click is sent, because the open menu keeps control until it
        // closes. This inner step then runs while the menu is up, finds it as the active popup,
        // and closes it so that the outer step can go on.
        QTimer::singleShot(0, &panel, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions()) {
                captions.push_back(action->text().toStdString());
                EXPECT_EQ(action->shortcut(), QKeySequence(Qt::Key_F1));
            }
            menu->actions().at(0)->trigger();
            menu->close();
        });
        const QPoint at = panel.rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, panel.mapToGlobal(at));
        QApplication::sendEvent(&panel, &event);
        // Closes the chooser without a choice once the menu is gone, so RunStartPanel returns
        // false.
        panel.reject();
    });
    TStartChoice choice = TStartChoice::None;
    EXPECT_FALSE(panel.Presenter().RunStartPanel(false, choice));
    EXPECT_EQ(captions, std::vector<std::string>{"Help"});
    EXPECT_EQ(topics, std::vector<std::string>{"StartPanel"});
}

// Without its picture the splash tells the user which file is missing and still shows.
TEST_F(StartPanelWidget, SplashReportsAMissingPicture) {
    // Made before the splash, so that it is there to receive the message.
    const test::TRecordingResponder responder;
    TStartPanel panel(nullptr);
    panel.ShowSplash();
    EXPECT_TRUE(panel.isVisible());
    ASSERT_EQ(responder.texts.size(), 1u);
    // Only the start and end are compared, since the path between them depends on where the test's
    // install root lies.
    EXPECT_TRUE(responder.texts[0].starts_with("Cannot open file \""));
    EXPECT_TRUE(responder.texts[0].ends_with("KSstartup.bmp\"")) << responder.texts[0];
}

// Progress may be set faster than the screen can show it: the first step appears immediately,
// later ones may be held back, and the last must not be lost.
TEST_F(StartPanelWidget, SplashStepsWithinAFrameReachTheBarWhenTheLoopRuns) {
    Picture(599, 253);
    TStartPanel panel(nullptr);
    panel.ShowSplash();
    const auto* bar = panel.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    ASSERT_NE(bar, nullptr);
    panel.SetSplashProgress(1);
    EXPECT_EQ(bar->value(), 1) << "the first step is painted at once";
    // Steps quicker than a frame of the screen wait for the next one or for the event loop.
    for (int step = 2; step <= SplashSteps; ++step) {
        // No events are processed between these steps, so what the bar holds in the meantime is
        // deliberately left unchecked.
        panel.SetSplashProgress(step);
    }
    QApplication::processEvents();
    // One run of the event loop is enough to bring the bar to the newest step, however many were
    // set before it.
    EXPECT_EQ(bar->value(), SplashSteps);
}

// Each step paints only where the bar's fill ends; what the screen shows then is what a paint
// of the whole bar shows, at every step to the full bar.
TEST_F(StartPanelWidget, EachSplashStepShowsTheBarAsAWholePaintDoes) {
    Picture(599, 253);
    TStartPanel panel(nullptr);
    panel.ShowSplash();
    QApplication::processEvents();
    auto* bar = panel.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(panel.screen(), nullptr);
    // Takes the pixels from the screen rather than from QWidget::grab, which would paint the bar
    // afresh and hide anything a partial paint had left wrong.
    const auto shown = [&] {
        return panel.screen()
            ->grabWindow(panel.winId(), bar->x(), bar->y(), bar->width(), bar->height())
            .toImage();
    };
    QImage previous = shown();
    ASSERT_FALSE(previous.isNull());
    for (int step = 1; step <= SplashSteps; ++step) {
        SCOPED_TRACE(step);
        panel.SetSplashProgress(step);
        // Brings a step that waits for the event loop to the screen before it is compared.
        QApplication::processEvents();
        ASSERT_EQ(bar->value(), step);
        const QImage stepped = shown();
        // Guards the comparison below: a bar that never changed would match its own full repaint
        // at every step.
        EXPECT_NE(stepped, previous) << "the bar moves";
        // Paints the whole bar at the same value; the picture taken after it must equal the one
        // left by the partial paint.
        bar->repaint();
        EXPECT_EQ(stepped, shown());
        previous = stepped;
    }
}

TEST(AboutDlg, DebuggerLineTipAndNextTip) {
    const test::TTestDataRoots roots;
    roots.WriteInstalled("Config/KS/tips.xml",
                         "<daytips><tip id=\"1\">One</tip><tip id=\"2\">Two</tip></daytips>");
    // A fixed rule in place of a varying one keeps the tip the same on every run.
    TTipsOfDay tips([](int n) { return n - 1; });
    TAboutDlg dialog(&tips, "not initialized");
    EXPECT_EQ(dialog.DebugLabel()->text().toStdString(), "Debugger: not initialized");
    EXPECT_EQ(dialog.IdeVersion()->toolTip().toStdString(),
              "KS - root directory: " + InstallRoot());
    dialog.show();
    ASSERT_NE(dialog.TipWindow(), nullptr);
    EXPECT_TRUE(dialog.NextTipButton()->isVisible());
    QTest::mouseClick(dialog.NextTipButton(), Qt::LeftButton);
    EXPECT_EQ(tips.GetTipOfTheDay(), "General=Two");
    // Created just before the click, so the single message counted is the one the button causes.
    test::TRecordingResponder responder;
    QTest::mouseClick(dialog.InstalledPackagesButton(), Qt::LeftButton);
    ASSERT_EQ(responder.texts.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // beginning of the text and leaves the directory open.
    EXPECT_EQ(responder.texts[0].rfind("No installed updates found, directory does not exist: ", 0),
              0u);
}

// The field is kept out of sight by its position, not by being hidden: its top lies at or below
// the dialog's bottom edge. Its label's "&K" together with the buddy gives it a keyboard shortcut,
// and typing still works there.
TEST(AboutDlg, PasswordFieldIsMaskedHiddenAndEmptiedWhenRead) {
    const test::TTestDataRoots roots;
    TAboutDlg dialog(nullptr, "not initialized");
    QLineEdit* field = dialog.PasswordField();
    EXPECT_EQ(field->objectName(), QStringLiteral("KingfisherPassword"));
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    EXPECT_GE(field->y(), dialog.height());
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("KingfisherPasswordLbl"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("&Kingfisher Password:"));
    EXPECT_EQ(label->buddy(), field);
    QTest::keyClicks(field, QStringLiteral("Developer"));
    // Reading the password also clears the field, so a second read would not find it again.
    EXPECT_EQ(dialog.TakePassword(), "Developer");
    EXPECT_TRUE(field->text().isEmpty());
}

} // namespace
} // namespace ds
