// The program's start, idle time and busy state, offscreen on the shipped data with the user's
// folders in a test folder: update packages of the command line and of "UPDATE\", the question
// of a second start, the idle step's pace (and no wake-up while nothing happens), the inspector
// while busy, the palette's height and the remembered values of global items.

#include "shell/ui/program_host.h"

#include "environment/catalogue.h"
#include "foundation/english_string_list.h"
#include "foundation/file_pak.h"
#include "items/glbl_item.h"
#include "platform/file_system.h"
#include "platform/ui/single_instance.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/obj_insp_win.h"
#include "shell/hand_over.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/tool_button_icon.h"

#include "support/fake_clock.h"
#include "support/ui/program_test_setup.h"
#include "support/ui/timer_event_count.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPoint>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ds {
namespace {

constexpr std::int32_t StartDate2020 = (40 << 25) | (1 << 21) | (1 << 16);

class ProgramStart : public ::testing::Test {
protected:
    std::unique_ptr<TProgramHost> Start(std::vector<std::string> parameters = {}) {
        auto host = std::make_unique<TProgramHost>(std::move(parameters), m_setUp.roots,
                                                   MakeProgramErrorWindow);
        host->SetInspectorWindowMaker(MakeProgramInspectorWindow);
        test::StartProgramWindows(*host);
        return host;
    }
    static void End(TProgramHost& host) { test::EndProgram(host); }

    // An update package of a new bean named name (a copy of the sample lamp).
    std::string Package(const std::string& rel, const std::string& name) {
        std::string bean = ReadFileBytes(std::string(DS_FIXTURES_DIR) +
                                         "/../../data/Beans/NoticeLamp/NoticeLamp.bean");
        bean.replace(0, bean.find(']') + 1, "[" + name + "]");
        const std::string package = m_setUp.folder.File(rel);
        MakeDirectories(package.substr(0, package.rfind('/')));
        TFilePak pak(m_setUp.folder.File(name + ".pak"), false);
        pak.AddStream("Beans\\" + name + "\\" + name + ".bean", bean, StartDate2020);
        const TLines description = {"[Comment]", "A lamp"};
        pak.SaveAsUpdate(package, 0, "", &description);
        return package;
    }

    std::vector<std::string> modals;
    bool answerYes = false;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        std::string text = modal.metaObject()->className();
        for (const QLabel* label : modal.findChildren<QLabel*>()) {
            text += " " + label->text().toStdString();
        }
        modals.push_back(text);
        if (!answerYes) {
            return;
        }
        for (QPushButton* button : modal.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("&Yes")) {
                button->click();
                return;
            }
        }
    }};
};

[[nodiscard]] bool AnyContains(const std::vector<std::string>& texts, std::string_view part) {
    for (const std::string& text : texts) {
        if (text.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(ProgramStart, PackagesOfTheCommandLineAndOfUpdateAreInstalled) {
    const std::string named = Package("Packages/CmdLamp.KSupd", "CmdLamp");
    (void)Package("Data/dadarev-studio/UPDATE/FolderLamp.KSupd", "FolderLamp");
    answerYes = true;
    std::unique_ptr<TProgramHost> host = Start({named});
    answerYes = false;
    EXPECT_TRUE(IsBeanInstalled("CmdLamp")) << "the command line's package";
    EXPECT_TRUE(AnyContains(modals, "There is an update package in subdirectory UPDATE\\ ("))
        << "the waiting package is offered";
    EXPECT_TRUE(IsBeanInstalled("FolderLamp"));
    End(*host);
}

TEST_F(ProgramStart, AHandedOverPackageIsInstalled) {
    std::unique_ptr<TProgramHost> host = Start();
    const std::string package = Package("Packages/HandLamp.KSupd", "HandLamp");
    const std::optional<std::string> socket = HandOverSocketPath();
    ASSERT_TRUE(socket);
    std::atomic<bool> done = false;
    std::optional<char> answer;
    answerYes = true;
    std::thread sender([&] {
        THandOverClient client(*socket, HandOverTimeoutMs);
        if (client.Connect()) {
            answer = client.Send(package + '\0');
        }
        done = true;
    });
    while (!done) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    sender.join();
    EXPECT_EQ(answer, HandOverAccepted);
    QApplication::processEvents();
    answerYes = false;
    EXPECT_TRUE(IsBeanInstalled("HandLamp"));
    End(*host);
}

TEST_F(ProgramStart, ASecondStartWithoutAFileAsksTheUser) {
    const std::optional<std::string> socket = HandOverSocketPath();
    ASSERT_TRUE(socket);
    std::atomic<bool> listening = false;
    std::atomic<bool> stop = false;
    std::vector<std::string> opened;
    // The running program: its server on a thread of its own, since this one waits in the
    // question.
    std::unique_ptr<QThread> running(QThread::create([&] {
        THandOverReceiver receiver([] { return false; },
                                   [&](const std::string& path) { opened.push_back(path); });
        THandOverServer server(
            [&](int id) { return receiver.Connect(id, 0); },
            [&](int id, std::string_view bytes) { return receiver.Receive(id, bytes); },
            [&](int id) { receiver.Disconnect(id); });
        listening = server.Listen(*socket);
        QEventLoop loop;
        while (!stop) {
            loop.processEvents(QEventLoop::AllEvents, 20);
        }
    }));
    running->start();
    while (!listening) {
        std::this_thread::yield();
    }
    TProgramHost second({}, m_setUp.roots, MakeProgramErrorWindow);
    EXPECT_TRUE(second.HandOverToRunningInstance()) << "declined: this start ends";
    stop = true;
    running->wait();
    ASSERT_EQ(modals.size(), 1U);
    EXPECT_NE(modals[0].find("Dadarev Studio is already running, continue anyway?"),
              std::string::npos)
        << modals[0];
    EXPECT_EQ(opened, std::vector<std::string>{""}) << "the running program comes to the front";
}

TEST_F(ProgramStart, TheIdleStepNeverRunsAtOnce) {
    test::TScopedFakeClock clock;
    std::unique_ptr<TProgramHost> host = Start();
    TKS_MainPanel& main = *host->MainPanel();
    main.show();
    QApplication::setActiveWindow(&main);
    main.setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    clock.Clock().Advance(10000);
    main.RunIdleStep(); // checks the files
    for (const std::int64_t step : {1, 100, 499}) {
        SCOPED_TRACE(step);
        clock.Clock().Advance(step);
        main.RunIdleStep(); // between two checks: soon again, but not at once
        EXPECT_GT(main.IdleIntervalMs(), 0);
    }
    // With the files checked and nothing else to do, no idle step comes until an event.
    clock.Clock().Advance(501);
    main.RunIdleStep();
    EXPECT_FALSE(main.IdleStepPending());
    QApplication::postEvent(&main, new QEvent(QEvent::User));
    QApplication::processEvents();
    EXPECT_TRUE(main.IdleStepPending());
    End(*host);
}

TEST_F(ProgramStart, WhileNothingHappensNothingWakesTheProgram) {
    std::unique_ptr<TProgramHost> host = Start();
    TKS_MainPanel& main = *host->MainPanel();
    main.show();
    QApplication::setActiveWindow(&main);
    QApplication::processEvents();
    m_setUp.HoldModalWatch(true);
    test::TTimerEventCount timers;
    // The idle steps after the start, and those that wait for the files' next check, end
    // however slow the machine.
    ASSERT_TRUE(timers.Settle(800, 10));
    // Qt's pixmap and font caches trim themselves on long timers of their own while they hold
    // something, started by whichever earlier test of this process first filled them: no step
    // of the program's, they may fall into any window.
    std::vector<std::string> woken = timers.During(500);
    std::erase_if(woken, [](const std::string& r) {
        return r.starts_with("QPMCache ") || r.starts_with("QFontCache ");
    });
    EXPECT_EQ(woken, std::vector<std::string>{});
    EXPECT_FALSE(main.IdleStepPending() && main.IdleIntervalMs() < 1000)
        << "at most the start panel's end is due";
    m_setUp.HoldModalWatch(false);
    End(*host);
}

TEST_F(ProgramStart, TheBusyStateDisablesTheInspector) {
    std::unique_ptr<TProgramHost> host = Start();
    ASSERT_NE(host->InspectorWin(), nullptr);
    host->MainPanel()->Presenter().BeginBusy("Generating code");
    EXPECT_FALSE(host->InspectorWin()->isEnabled());
    host->MainPanel()->Presenter().EndBusy(true);
    EXPECT_TRUE(host->InspectorWin()->isEnabled());
    End(*host);
}

// The menu bars of the program's windows hear of their menus' busy changes at once: their menus
// follow the busy state, and each bar still lays out a caption changed afterwards.
// The actions whose change each watched object heard of.
class TActionChangesHeard final : public QObject {
public:
    std::set<std::pair<const QObject*, const QAction*>> changed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActionChanged) {
            changed.insert({watched, static_cast<QActionEvent*>(event)->action()});
        }
        return false;
    }
};

TEST_F(ProgramStart, TheBusyStateDisablesTheMenusAndTheBarsStillFollowTheirCaptions) {
    std::unique_ptr<TProgramHost> host = Start();
    TKS_MainPanel& main = *host->MainPanel();
    main.show();
    QApplication::processEvents();
    QList<QMenuBar*> bars;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        bars += window->findChildren<QMenuBar*>();
    }
    ASSERT_FALSE(bars.isEmpty());
    std::vector<bool> enabled;
    for (const QMenuBar* bar : bars) {
        for (const QAction* menu : bar->actions()) {
            enabled.push_back(menu->isEnabled());
        }
    }
    // What each bar hears: a native menu bar takes each menu's state from its own event.
    TActionChangesHeard heard;
    for (QMenuBar* bar : bars) {
        bar->installEventFilter(&heard);
    }
    main.Presenter().BeginBusy("Generating code");
    std::size_t at = 0;
    for (const QMenuBar* bar : bars) {
        bool anyChanged = false;
        std::size_t menusHeard = 0;
        for (QAction* menu : bar->actions()) {
            EXPECT_FALSE(menu->isEnabled()) << menu->text().toStdString();
            const bool heardOf = heard.changed.contains({bar, menu});
            menusHeard += heardOf ? 1 : 0;
            if (enabled.at(at++)) {
                anyChanged = true;
                // A bar of its own lays every caption out at one change.
                if (bar->isNativeMenuBar()) {
                    EXPECT_TRUE(heardOf) << menu->text().toStdString();
                }
            }
        }
        if (anyChanged) {
            EXPECT_GE(menusHeard, 1U) << "the bar hears of its menus' change";
        }
        if (!bar->isNativeMenuBar()) {
            EXPECT_LE(menusHeard, 1U) << "one lay-out for the whole change";
        }
    }
    main.Presenter().EndBusy(true);
    std::size_t next = 0;
    for (QMenuBar* bar : bars) {
        ASSERT_FALSE(bar->actions().isEmpty());
        for (const QAction* menu : bar->actions()) {
            EXPECT_EQ(menu->isEnabled(), enabled.at(next++)) << menu->text().toStdString();
        }
        QAction* first = bar->actions().front();
        const int width = bar->actionGeometry(first).width();
        first->setText(first->text() + QStringLiteral(" with a much longer caption"));
        EXPECT_GT(bar->actionGeometry(first).width(), width) << first->text().toStdString();
    }
    End(*host);
}

TEST_F(ProgramStart, ThePaletteShowsItsButtonsWhole) {
    std::unique_ptr<TProgramHost> host = Start();
    TKS_MainPanel& main = *host->MainPanel();
    main.show();
    QApplication::processEvents();
    QWidget* page = main.Palette()->currentWidget();
    ASSERT_NE(page, nullptr);
    EXPECT_GE(page->height(), page->minimumHeight()) << "the page is not squeezed";
    EXPECT_LE(page->mapTo(&main, QPoint(0, page->height())).y(), main.height())
        << "captions are not cut";
    EXPECT_LE(page->mapTo(main.Palette(), QPoint(0, page->height())).y(), main.Palette()->height());
    EXPECT_EQ(main.minimumHeight(), main.maximumHeight()) << "the height stays fixed";
    End(*host);
}

// The tool bar's icons read their pictures when first drawn; each must draw what the style's icon
// draws, at every size and in every mode and state.
TEST_F(ProgramStart, TheToolBarDrawsTheStyleIcons) {
    struct TCase {
        const char* text;
        QStyle::StandardPixmap which;
    };
    const TCase cases[] = {
        {"Open", QStyle::SP_DialogOpenButton},    {"Save", QStyle::SP_DialogSaveButton},
        {"Generate", QStyle::SP_MediaPlay},       {"Check!", QStyle::SP_DialogApplyButton},
        {"Make", QStyle::SP_BrowserReload},       {"Project", QStyle::SP_DirIcon},
        {"CPU", QStyle::SP_ComputerIcon},         {"Structure", QStyle::SP_FileDialogDetailedView},
        {"Errors", QStyle::SP_MessageBoxWarning}, {"Resources", QStyle::SP_DriveHDIcon},
        {"Sources", QStyle::SP_FileIcon},         {"Events", QStyle::SP_FileDialogContentsView}};
    std::unique_ptr<TProgramHost> host = Start();
    TKS_MainPanel& main = *host->MainPanel();
    QToolBar* bar = main.findChild<QToolBar*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    const QStyle& style = *main.style();
    // Offscreen the plain style draws from its own pictures: the icons read them on demand,
    // those of two or three sizes alike.
    for (const QStyle::StandardPixmap which : {QStyle::SP_DialogOpenButton, QStyle::SP_DirIcon,
                                               QStyle::SP_MediaPlay, QStyle::SP_BrowserReload}) {
        EXPECT_TRUE(ToolButtonIconReadOnDemand(style, which)) << which;
    }
    EXPECT_FALSE(ToolButtonIconReadOnDemand(style, QStyle::SP_MessageBoxWarning))
        << "drawn by the style, not of its pictures";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const QAction* action = nullptr;
        for (const QAction* candidate : bar->actions()) {
            if (candidate->text() == QString::fromUtf8(c.text)) {
                action = candidate;
            }
        }
        ASSERT_NE(action, nullptr);
        const QIcon shown = action->icon();
        const QIcon expected = style.standardIcon(c.which);
        for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
            EXPECT_EQ(shown.availableSizes(QIcon::Normal, state),
                      expected.availableSizes(QIcon::Normal, state));
        }
        // The tool bar's size first, then smaller and larger ones.
        for (const int size : {bar->iconSize().width(), 16, 32, 48, 128, 200}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                    const QSize wanted(size, size);
                    EXPECT_EQ(shown.actualSize(wanted, mode, state),
                              expected.actualSize(wanted, mode, state));
                    EXPECT_EQ(shown.pixmap(wanted, 1.0, mode, state).toImage(),
                              expected.pixmap(wanted, 1.0, mode, state).toImage())
                        << size << " pixels, mode " << mode << ", state " << state;
                }
            }
        }
    }
    // The bar as shown is the bar the style's own icons draw.
    main.show();
    QApplication::processEvents();
    const QImage drawn = bar->grab().toImage();
    for (const TCase& c : cases) {
        for (QAction* action : bar->actions()) {
            if (action->text() == QString::fromUtf8(c.text)) {
                action->setIcon(style.standardIcon(c.which));
            }
        }
    }
    QApplication::processEvents();
    EXPECT_EQ(bar->grab().toImage(), drawn);
    End(*host);
}

TEST_F(ProgramStart, RememberedValuesOfGlobalItemsOutliveTheProgram) {
    m_setUp.folder.Write("Data/dadarev-studio/Config/KS/KSglbl.val", "TmrPrescaler=8\n");
    std::unique_ptr<TProgramHost> host = Start();
    EXPECT_GE(RememberedDefaults().FindName("TmrPrescaler"), 0) << "read at the start";
    (void)RememberedDefaults().Add("UartBaud=9600");
    End(*host);
    const std::string kept = m_setUp.folder.Read("Data/dadarev-studio/Config/KS/KSglbl.val");
    EXPECT_NE(kept.find("TmrPrescaler=8"), std::string::npos) << kept;
    EXPECT_NE(kept.find("UartBaud=9600"), std::string::npos) << kept;
}

} // namespace
} // namespace ds
