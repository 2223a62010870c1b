/*
 * Checks the dialog round trip without showing it: options go in through Fill, widgets are clicked
 * as a user would, and Chosen reads the widgets back into options.
 */
#include "shell/ui/auto_test_prj.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>

namespace ds {
namespace {

TEST(AutoTestPrj, ShowsTheOptionsAndBrowsesForTheFolder) {
    std::string asked;
    TAutoTestPrj dialog([&](std::string& folder) {
        // The string works both ways: it arrives holding the dialog's present folder, and with a
        // result of true the new text replaces it.
        asked = folder;
        folder = "/picked/";
        return true;
    });
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Automatic Test of Projects - Configuration");
    EXPECT_EQ(dialog.height(), 280);
    TAutoTestOptions options;
    options.startFolder = "/start/";
    dialog.Fill(options);
    const QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 4);
    // The indexes rest on the order in which findChildren returns the boxes, so a box inserted
    // among them shifts these checks.
    EXPECT_FALSE(boxes[0]->isChecked());
    EXPECT_FALSE(boxes[1]->isChecked());
    EXPECT_TRUE(boxes[2]->isChecked());
    EXPECT_FALSE(boxes[3]->isChecked());
    EXPECT_TRUE(dialog.findChild<QRadioButton*>()->isChecked());
    dialog.findChild<QPushButton*>(QStringLiteral("BtnBrowse"))->click();
    EXPECT_EQ(asked, "/start/");
    boxes[0]->setChecked(true);
    const TAutoTestOptions chosen = dialog.Chosen();
    EXPECT_EQ(chosen.startFolder, "/picked/");
    EXPECT_TRUE(chosen.stopOnErrors);
    EXPECT_TRUE(chosen.allConfigurations);
}

} // namespace
} // namespace ds
