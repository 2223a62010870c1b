// The Code Generation window and the smart bean-module question on Qt's offscreen platform:
// the labels and buttons follow their presenters, Cancel sets the record's flag, and the
// question answers the choice clicked.

#include "codegen/ui/generation_win.h"
#include "codegen/ui/smart_bean_gen_dlg.h"

#include "foundation/ks_sts.h"
#include "project/i_generation_driver.h"
#include "project/i_project_windows.h"
#include "project/project_std.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/model_windows.h"
#include "shell/ui/program_host.h"

#include "support/ui/program_test_setup.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {
namespace {

TEST(GenerationWin, ShowsTheRunAndCancelSetsTheRecordsFlag) {
    const std::unique_ptr<TKS_Sts> status = NewStatusRecord();
    TGenerationWin win;
    TGenerationWinPresenter& presenter = win.Presenter();
    presenter.SetStatus(status.get());
    presenter.Reset("Blinky");
    presenter.Show();
    EXPECT_TRUE(win.isVisible());
    EXPECT_FALSE(win.isModal());
    presenter.SetModule("Lamp1");
    presenter.SetProgressMax(5);
    presenter.StepProgress();
    presenter.IncMessageCount(2);
    presenter.IncMessageCount(1);
    EXPECT_EQ(win.Label("ProjectInfo")->text(), QStringLiteral(" Project: Blinky"));
    EXPECT_EQ(win.Label("ModuleInfo")->text(), QStringLiteral(" Module: Lamp1"));
    EXPECT_EQ(win.Label("NumWarnings")->text(), QStringLiteral("Warnings: 1"));
    EXPECT_EQ(win.Label("NumErrors")->text(), QStringLiteral("Errors: 0"));
    EXPECT_EQ(win.Progress()->value(), 1);
    EXPECT_EQ(win.Progress()->maximum(), 5);
    win.CancelButton()->click();
    EXPECT_TRUE(status->TemplateRun.CancelRequested);
    EXPECT_FALSE(win.CancelButton()->isEnabled());
    presenter.Hide();
    EXPECT_FALSE(win.isVisible());
}

TEST(GenerationWin, TakesTheFocusBackWhileItIsUp) {
    TGenerationWin win;
    QWidget other;
    other.show();
    win.Presenter().Show();
    win.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(win.isActiveWindow());
    other.activateWindow();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(win.isActiveWindow());
    // Hidden, it leaves the focus where it went.
    win.Presenter().Hide();
    other.activateWindow();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(other.isActiveWindow());
}

TEST(GenerationWin, TheErrorDisplayIsModalRedAndClosesWithOk) {
    const std::unique_ptr<TKS_Sts> status = NewStatusRecord();
    TGenerationWin win;
    win.Presenter().SetStatus(status.get());
    win.Presenter().Reset("Blinky");
    QString during;
    QString style;
    QTimer::singleShot(0, &win, [&] {
        during = win.CancelButton()->text();
        style = win.Label("NumErrors")->styleSheet();
        EXPECT_TRUE(win.isModal());
        win.CancelButton()->click();
    });
    win.Presenter().ShowFailedModal();
    EXPECT_EQ(during, QStringLiteral("OK"));
    EXPECT_TRUE(style.contains(QStringLiteral("red")));
    EXPECT_FALSE(status->TemplateRun.CancelRequested); // OK only closes
    EXPECT_EQ(win.CancelButton()->text(), QStringLiteral("&Cancel"));
    EXPECT_TRUE(win.Label("NumErrors")->styleSheet().isEmpty());
    // Esc closes the error display as OK does.
    QTimer::singleShot(0, &win, [&] { QTest::keyClick(&win, Qt::Key_Escape); });
    win.Presenter().ShowFailedModal();
    EXPECT_FALSE(win.isVisible());
    EXPECT_FALSE(status->TemplateRun.CancelRequested);
}

// The program's generation driver with a hand in the run: before the driver generates, the
// test acts on the Code Generation window as the user would while the run goes on.
class TDriverWithAHand final : public IGenerationDriver {
public:
    explicit TDriverWithAHand(std::function<void()> during)
        : m_driver(GenerationDriver()), m_during(std::move(during)) {
        SetGenerationDriver(this);
    }
    ~TDriverWithAHand() override { SetGenerationDriver(&m_driver); }
    TDriverWithAHand(const TDriverWithAHand&) = delete;
    TDriverWithAHand& operator=(const TDriverWithAHand&) = delete;

    bool prepareGeneration(TProject& project) override {
        return m_driver.prepareGeneration(project);
    }
    void generateCode(TProject& project) override {
        m_during();
        m_driver.generateCode(project);
    }
    void undoGeneration(TProject& project) override { m_driver.undoGeneration(project); }
    void recheckGeneratedState(TProject& project) override {
        m_driver.recheckGeneratedState(project);
    }
    std::vector<std::string> getGeneratedFiles(const TProject& project, unsigned flags) override {
        return m_driver.getGeneratedFiles(project, flags);
    }
    bool GeneratedFilesChanged(std::string_view entry) override {
        return m_driver.GeneratedFilesChanged(entry);
    }
    bool RunTemplate(TProject& project, std::string_view templateName,
                     std::vector<std::string>& output,
                     std::vector<std::string>* headerOutput) override {
        return m_driver.RunTemplate(project, templateName, output, headerOutput);
    }

private:
    IGenerationDriver& m_driver;
    std::function<void()> m_during;
};

// The sample in the program, generated by the Code menu's command with a hand in the run.
class GenerationWinProgram : public ::testing::Test {
protected:
    GenerationWinProgram() { test::CreateProgramWindows(host); }
    ~GenerationWinProgram() override { test::ReleaseProgramWindows(host); }

    void Generate(const std::function<void()>& during) {
        const TDriverWithAHand hand(during);
        QAction* generate = host.MainPanel()->Action(TMenuItem::GenerateCode);
        ASSERT_NE(generate, nullptr);
        generate->trigger();
        QApplication::processEvents();
    }
    [[nodiscard]] TGenerationWin& Window() const { return host.ModelWindows()->GenerationWin(); }

    test::TProgramTestSetUp setUp;
    TProgramHost host{{}, setUp.roots};
};

// The generate command shows the window with the project's name for the run and hides it at
// the end.
TEST_F(GenerationWinProgram, TheGenerateCommandShowsTheWindowForTheRun) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    bool shown = false;
    QString projectInfo;
    Generate([&] {
        shown = Window().isVisible();
        projectInfo = Window().Label("ProjectInfo")->text();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(projectInfo, QStringLiteral(" Project: TimerUart"));
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(project->LastGenerationFailed());
}

// Esc during a generation acts as the Cancel button: the run is cancelled and the button
// disabled, and the window stays until the generate command hides it at the end.
TEST_F(GenerationWinProgram, EscDuringAGenerationCancelsIt) {
    TProjectStd* project = test::LoadSampleCopy(host, setUp);
    ASSERT_NE(project, nullptr);
    bool shownAfterEsc = false;
    bool cancelled = false;
    bool buttonEnabled = true;
    Generate([&] {
        QTest::keyClick(&Window(), Qt::Key_Escape);
        QApplication::processEvents();
        shownAfterEsc = Window().isVisible() && Window().Presenter().IsVisible();
        cancelled = project->Status().TemplateRun.CancelRequested;
        buttonEnabled = Window().CancelButton()->isEnabled();
    });
    EXPECT_TRUE(shownAfterEsc);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_FALSE(Window().Presenter().IsVisible());
}

TEST(SmartBeanGenDlg, AnswersTheChoiceClicked) {
    TSmartBeanGenDlg dlg;
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(dlg.FileNameLabel()->text(), QStringLiteral("Lamp1.c"));
        EXPECT_TRUE(dlg.Choice(0)->isChecked());
        EXPECT_EQ(dlg.Choice(3)->text(),
                  QStringLiteral("&4. Always overwrite all the bean modules "));
        dlg.Choice(3)->click();
        dlg.accept();
    });
    EXPECT_EQ(dlg.Presenter().AskSmartBeanAction("Lamp1.c"), 3);
    // Closed without a change, the next question answers the first choice.
    QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
    EXPECT_EQ(dlg.Presenter().AskSmartBeanAction("Lamp1.c"), 0);
}

} // namespace
} // namespace ds
