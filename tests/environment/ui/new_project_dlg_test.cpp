/*
 * Checks the dialog that offers project templates or new items, and the one that asks for a
 * template's name. Files under the test's data roots decide what the first one shows: template
 * files become list entries, and a bitmap becomes its picture. They are therefore written before
 * the dialog that should show them is built.
 */
#include "environment/ui/new_project_dlg.h"

#include "support/recording_responder.h"
#include "support/test_data_roots.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include <cstdlib>

namespace ds {
namespace {

TEST(NewProjectDlgWidget, ListsTemplatesAndAnswersTheSelectedOne) {
    test::TTestDataRoots roots;
    EXPECT_EQ(ShowNewProjectDialog(nullptr), "./%empty%\\."); // no template: not shown
    roots.WriteInstalled("Config/KS/PrjTempl/Blink.ks", "[Template]\nDescription=Blinking LED\n");
    TNewProjectDlg dialog({}, true);
    EXPECT_EQ(dialog.windowTitle(), "New project");
    EXPECT_EQ(dialog.Tabs()->count(), 1);
    // One template file gives two rows, with the template in row 1. OK stays disabled until a row
    // is selected.
    ASSERT_EQ(dialog.List()->count(), 2);
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.List()->setCurrentRow(1);
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    EXPECT_EQ(dialog.SelectedText(), "Config\\KS\\PrjTempl\\Blink.ks");
    emit dialog.List()->itemDoubleClicked(dialog.List()->item(1));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(NewProjectDlgWidget, TheWizardPictureIsTheInstallations) {
    test::TTestDataRoots roots;
    // Finds the label by its object name. A missing label is recorded as a failure and gives an
    // empty pixmap, because a lambda that returns a value cannot use an ASSERT macro.
    const auto picture = [](const TNewProjectDlg& dialog) {
        const auto* image = dialog.findChild<QLabel*>(QStringLiteral("WizardImage"));
        EXPECT_NE(image, nullptr);
        return image == nullptr ? QPixmap() : image->pixmap();
    };
    {
        // Built before the bitmap exists: the label is there, but its picture is null.
        TNewProjectDlg without({}, true);
        const auto* panel = without.findChild<QGroupBox*>(QStringLiteral("ImagePanel"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->title(), "Create new ...");
        EXPECT_TRUE(picture(without).isNull());
    }
    QImage bitmap(24, 16, QImage::Format_RGB32);
    bitmap.fill(Qt::darkCyan);
    const QString file = QString::fromStdString(roots.Folder().File("Install/Config/KS")) +
                         QStringLiteral("/BeanWizard.bmp");
    // Saving an image does not create folders, so the path is made first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(bitmap.save(file, "BMP"));
    TNewProjectDlg with({}, true);
    EXPECT_EQ(picture(with).size(), QSize(24, 16));
    // Runs only when the variable is set, and checks nothing. The events are processed first, so
    // that the window is laid out and painted before it is grabbed.
    if (const char* dir = std::getenv("DS_SCREENSHOT_DIR")) {
        with.show();
        QApplication::processEvents();
        (void)with.grab().save(QString::fromUtf8(dir) + "/new_project.png");
    }
}

TEST(NewProjectDlgWidget, NewItemTabsFollowTheCompiler) {
    test::TTestDataRoots roots;
    TNewProjectDlg none({}, false);
    EXPECT_EQ(none.windowTitle(), "New ...");
    EXPECT_EQ(none.Tabs()->count(), 2); // no "User &Module"
    // A compiler description adds the third tab, at index 2. It lists two entries, and the second
    // answers with "asm".
    TNewProjectDlg withC({"c", "asm", "h", "ANSIC", false}, false);
    ASSERT_EQ(withC.Tabs()->count(), 3);
    withC.Tabs()->setCurrentIndex(2);
    ASSERT_EQ(withC.List()->count(), 2);
    withC.List()->setCurrentRow(1);
    EXPECT_EQ(withC.SelectedText(), "asm");
}

TEST(NewProjectDlgWidget, TheTemplateDialogKeepsOpenWithoutAName) {
    TNewPrjTemplDlg dialog("demo", "", "");
    // Has to exist before the click, since it receives the message.
    test::TRecordingResponder responder;
    dialog.OkButton()->click();
    ASSERT_EQ(responder.texts.size(), 1U);
    EXPECT_EQ(responder.texts[0], "There are no value in the field \"Project Template Name\".");
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The same dialog is still usable after the refusal, and a name is all it needs to accept.
    dialog.NameEdit()->setText(QStringLiteral("Demo"));
    dialog.OkButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace ds
