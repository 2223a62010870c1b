// The start panel in the program, offscreen: the splash while the windows are made, its tip kept
// up after the main window is ready, and the chooser at the first activation when the user's
// settings ask for it, whose choice decides which project the program starts with.

#include "shell/ui/program_host.h"

#include "shell/i_help_commands.h"
#include "shell/ui/help_commands.h"
#include "shell/ui/html_hint_window.h"
#include "shell/ui/start_panel.h"

#include "platform/file_system.h"
#include "project/project_std.h"
#include "projectui/ui/error_win.h"
#include "projectui/ui/project_panel_program.h"

#include "support/fake_clock.h"
#include "support/recording_responder.h"
#include "support/test_folder.h"
#include "support/ui/program_test_setup.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ds {
namespace {

THelpCommands& ProgramHelp() {
    return dynamic_cast<THelpCommands&>(HelpCommands());
}

class ProgramStartPanel : public ::testing::Test {
protected:
    // The windows made as the main block makes them; afterMain runs once the main window is.
    std::unique_ptr<TProgramHost> Create(const std::function<void()>& afterMain = {}) {
        auto host = std::make_unique<TProgramHost>(std::vector<std::string>{}, m_setUp.roots,
                                                   MakeProgramErrorWindow, MakeProgramProjectPanel);
        test::CreateProgramWindows(*host, [&](std::string_view window) {
            if (window == MainWindowClass && afterMain) {
                afterMain();
            }
        });
        EXPECT_EQ(StopCode(), 0);
        return host;
    }

    static void End(TProgramHost& host) { test::EndProgram(host); }

    // A copy of the sample project in the user's projects folder.
    // The start panel on, with the installed tips of the day or, without, the user's tips file
    // (read before the installed one) holding none.
    void StartWithTips(bool withTips, const std::string& sample) {
        if (!withTips) {
            m_setUp.folder.Write("Data/dadarev-studio/Config/KS/tips.xml", "<daytips></daytips>");
        }
        InitDataRoots(m_setUp.roots);
        m_setUp.SetStartPanel(true, sample);
    }
    std::string Sample() { return m_setUp.SampleCopy("Data/dadarev-studio/Projects/Pump/Pump.ks"); }

    // Sees each modal window before the watch closes it.
    std::function<void(QWidget&)> m_onModal;
    std::vector<std::string> m_modals;
    test::TProgramTestSetUp m_setUp{[this](QWidget& modal) {
        m_modals.push_back(modal.metaObject()->className());
        if (m_onModal) {
            m_onModal(modal);
        }
    }};
};

TEST_F(ProgramStartPanel, TheSplashShowsWhileTheWindowsAreMadeAndItsTipOutlivesIt) {
    std::optional<int> progress;
    std::unique_ptr<TProgramHost> host = Create([&] {
        TStartPanel* splash = ProgramHelp().StartPanel();
        ASSERT_NE(splash, nullptr);
        EXPECT_TRUE(splash->isVisible());
        progress = splash->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value();
        EXPECT_FALSE(splash->Button(TStartChoice::OpenLast)->isVisible()) << "no chooser yet";
    });
    ASSERT_TRUE(progress.has_value());
    EXPECT_GT(*progress, 0);
    EXPECT_LE(*progress, SplashSteps);
    TStartPanel* splash = ProgramHelp().StartPanel();
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(splash->TipWindow(), nullptr) << "the data tree has tips";

    // The main window is ready: the panel goes, its tip stays until the next press.
    host->MainPanel()->FirstActivation();
    EXPECT_TRUE(m_modals.empty()) << "the chooser is off in the user's settings";
    ASSERT_EQ(ProgramHelp().StartPanel(), splash);
    EXPECT_FALSE(splash->isVisible());
    ASSERT_NE(splash->TipWindow(), nullptr);
    EXPECT_TRUE(splash->TipWindow()->isVisible());
    QTest::mouseClick(host->MainPanel(), Qt::LeftButton);
    EXPECT_EQ(splash->TipWindow(), nullptr);

    // Its time over, the idle step ends it whole.
    ProgramHelp().CloseSplash(false);
    EXPECT_EQ(ProgramHelp().StartPanel(), nullptr);
    End(*host);
}

// The chooser at the first activation: its choice opens the last project or leaves the new
// empty one; closed without a choice it counts as "open last project".
TEST_F(ProgramStartPanel, TheChooserDecidesTheProjectOfTheStart) {
    struct TCase {
        std::optional<TStartChoice> press; // none: closed without a choice
        bool sampleOpened;
        std::vector<std::string> modals;
    };
    const std::string chooser = "ds::TStartPanel";
    // A new project is chosen in the New Project dialog, which the test closes at once.
    const TCase cases[] = {
        {TStartChoice::OpenLast, true, {chooser}},
        {TStartChoice::NewProject, false, {chooser, "ds::TNewProjectDlg"}},
        {std::nullopt, true, {chooser}},
    };
    const std::string sample = Sample();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.press ? static_cast<int>(*c.press) : -1);
        InitDataRoots(m_setUp.roots); // as a new process finds them
        m_setUp.SetStartPanel(true, sample);
        m_modals.clear();
        bool lastEnabled = false;
        m_onModal = [&](QWidget& modal) {
            auto* panel = qobject_cast<TStartPanel*>(&modal);
            if (panel == nullptr) {
                return;
            }
            lastEnabled = panel->Button(TStartChoice::OpenLast)->isEnabled();
            if (c.press) {
                panel->Button(*c.press)->click();
            }
        };
        std::unique_ptr<TProgramHost> host = Create();
        host->MainPanel()->FirstActivation();
        QApplication::processEvents();
        m_onModal = nullptr;
        EXPECT_EQ(m_modals, c.modals);
        EXPECT_TRUE(lastEnabled) << "the last project exists";
        EXPECT_EQ(ProgramHelp().StartPanel(), nullptr) << "the choice ends the splash";
        ASSERT_NE(host->Services().CurrentProject(), nullptr);
        EXPECT_EQ(host->Services().CurrentProject()->GetFileName() == sample, c.sampleOpened)
            << host->Services().CurrentProject()->GetFileName();
        End(*host);
    }
}

// Without its start picture the chooser is not shown: the user learns which file is missing,
// and no choice is made for them, the last project staying closed.
TEST_F(ProgramStartPanel, AMissingPictureShowsItsErrorAndNoChoiceIsMade) {
    const std::string install = m_setUp.folder.File("Install");
    test::CopyTree(std::string(DS_FIXTURES_DIR) + "/../../data", install);
    ASSERT_TRUE(RemoveFile(install + "/Config/KS/KSstartup.bmp"));
    m_setUp.roots.installRoot = install;
    InitDataRoots(m_setUp.roots);
    const std::string sample = Sample();
    m_setUp.SetStartPanel(true, sample);
    std::unique_ptr<TProgramHost> host = Create();
    m_modals.clear();
    {
        const test::TRecordingResponder responder;
        host->MainPanel()->FirstActivation();
        QApplication::processEvents();
        EXPECT_EQ(responder.texts, std::vector<std::string>{"Cannot open file \"" + install +
                                                            "/Config/KS/KSstartup.bmp\""});
    }
    EXPECT_TRUE(m_modals.empty()) << ::testing::PrintToString(m_modals);
    ASSERT_NE(host->Services().CurrentProject(), nullptr);
    EXPECT_NE(host->Services().CurrentProject()->GetFileName(), sample);
    End(*host);
}

// The chooser waits for the user however long the splash's time has run: the idle steps that
// come meanwhile leave it up, and the press that follows decides.
TEST_F(ProgramStartPanel, TheChooserOutlivesTheSplashTime) {
    test::TScopedFakeClock clock;
    m_setUp.SetStartPanel(true, Sample());
    std::unique_ptr<TProgramHost> host = Create();
    bool stayed = false;
    m_onModal = [&](QWidget& modal) {
        const QPointer<TStartPanel> panel = qobject_cast<TStartPanel*>(&modal);
        if (panel == nullptr) {
            return;
        }
        clock.Clock().Advance(SplashTimeMs + 1000);
        host->MainPanel()->RunIdleStep();
        stayed = panel != nullptr && panel->isVisible() && ProgramHelp().StartPanel() == panel;
        if (stayed) {
            panel->Button(TStartChoice::NewProject)->click();
        }
    };
    host->MainPanel()->FirstActivation();
    QApplication::processEvents();
    m_onModal = nullptr;
    EXPECT_TRUE(stayed);
    EXPECT_EQ(m_modals, (std::vector<std::string>{"ds::TStartPanel", "ds::TNewProjectDlg"}));
    EXPECT_EQ(ProgramHelp().StartPanel(), nullptr) << "the choice ends the splash";
    End(*host);
}

// "&Next Tip >>" is offered in the chooser only when a tip of the day is shown.
TEST_F(ProgramStartPanel, TheChooserOffersTheNextTipOnlyWithATip) {
    const std::string sample = Sample();
    for (const bool withTips : {true, false}) {
        SCOPED_TRACE(withTips ? "tips" : "no tips");
        StartWithTips(withTips, sample);
        std::optional<bool> nextTipShown;
        bool tipShown = false;
        m_onModal = [&](QWidget& modal) {
            auto* panel = qobject_cast<TStartPanel*>(&modal);
            if (panel != nullptr) {
                tipShown = panel->TipWindow() != nullptr && panel->TipWindow()->isVisible();
                nextTipShown = panel->NextTipButton()->isVisible();
            }
        };
        std::unique_ptr<TProgramHost> host = Create();
        host->MainPanel()->FirstActivation();
        QApplication::processEvents();
        m_onModal = nullptr;
        ASSERT_TRUE(nextTipShown.has_value()) << "the chooser was shown";
        EXPECT_EQ(tipShown, withTips);
        EXPECT_EQ(*nextTipShown, withTips);
        End(*host);
    }
}

// Alt+N, pressed as a key, opens a new project also while "&Next Tip >>" shares its letter.
TEST_F(ProgramStartPanel, AltNChoosesANewProjectWithOrWithoutTips) {
    const std::string sample = Sample();
    for (const bool withTips : {true, false}) {
        SCOPED_TRACE(withTips ? "tips" : "no tips");
        StartWithTips(withTips, sample);
        m_modals.clear();
        bool nextTipShown = false;
        m_onModal = [&](QWidget& modal) {
            auto* panel = qobject_cast<TStartPanel*>(&modal);
            if (panel == nullptr) {
                return;
            }
            nextTipShown = panel->NextTipButton()->isVisible();
            panel->activateWindow();
            QApplication::processEvents();
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus != nullptr ? focus : panel, Qt::Key_N, Qt::AltModifier);
            // A button pressed by its key is let up, and clicked, by the event loop.
            const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
            if (std::any_of(buttons.begin(), buttons.end(),
                            [](const QPushButton* button) { return button->isDown(); })) {
                QEventLoop clicked;
                QObject::connect(panel, &QDialog::finished, &clicked, &QEventLoop::quit);
                clicked.exec();
            }
        };
        std::unique_ptr<TProgramHost> host = Create();
        host->MainPanel()->FirstActivation();
        QApplication::processEvents();
        m_onModal = nullptr;
        EXPECT_EQ(nextTipShown, withTips);
        EXPECT_EQ(m_modals, (std::vector<std::string>{"ds::TStartPanel", "ds::TNewProjectDlg"}));
        End(*host);
    }
}

// "&Next Tip >>" pressed in the chooser reads the tips again, from the data files the model
// started with, and shows another tip above the panel, which stays open for a choice.
TEST_F(ProgramStartPanel, NextTipInTheChooserShowsAnotherTip) {
    StartWithTips(true, Sample());
    std::string before;
    std::string after;
    bool stayedOpen = false;
    bool tipShown = false;
    m_onModal = [&](QWidget& modal) {
        auto* panel = qobject_cast<TStartPanel*>(&modal);
        if (panel == nullptr) {
            return;
        }
        before = ProgramHelp().Tips().GetTipOfTheDayHtml();
        QTest::mouseClick(panel->NextTipButton(), Qt::LeftButton);
        after = ProgramHelp().Tips().GetTipOfTheDayHtml();
        stayedOpen = panel->isVisible();
        tipShown = panel->TipWindow() != nullptr && panel->TipWindow()->isVisible();
    };
    std::unique_ptr<TProgramHost> host = Create();
    host->MainPanel()->FirstActivation();
    QApplication::processEvents();
    m_onModal = nullptr;
    EXPECT_FALSE(before.empty()) << "the data tree has tips";
    EXPECT_FALSE(after.empty());
    EXPECT_NE(after, before);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(tipShown);
    End(*host);
}

// Without a last project "&Open last project" cannot be chosen, and it does not look as if it
// could: its letters are drawn otherwise than when it can.
TEST_F(ProgramStartPanel, OpenLastWithoutALastProjectLooksDisabled) {
    StartWithTips(true, {});
    bool enabled = true;
    QImage disabledLook;
    QImage enabledLook;
    m_onModal = [&](QWidget& modal) {
        auto* panel = qobject_cast<TStartPanel*>(&modal);
        if (panel == nullptr) {
            return;
        }
        QPushButton* openLast = panel->Button(TStartChoice::OpenLast);
        enabled = openLast->isEnabled();
        disabledLook = openLast->grab().toImage();
        openLast->setEnabled(true);
        enabledLook = openLast->grab().toImage();
    };
    std::unique_ptr<TProgramHost> host = Create();
    host->MainPanel()->FirstActivation();
    QApplication::processEvents();
    m_onModal = nullptr;
    EXPECT_FALSE(enabled);
    ASSERT_FALSE(disabledLook.isNull());
    EXPECT_NE(disabledLook, enabledLook);
    End(*host);
}

} // namespace
} // namespace ds
