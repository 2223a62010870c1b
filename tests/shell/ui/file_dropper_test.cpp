/*
 * Sends hand-made drag and drop events to a plain widget and collects the paths that the dropper's
 * callback receives; a second test covers two small helpers for the palette tabs and the screen.
 */
#include "shell/ui/file_dropper.h"

#include "shell/ui/browse_folder.h"
#include "support/test_folder.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(FileDropper, DroppedFolderIsWalked) {
    test::TTestFolder folder;
    folder.Write("Drop/a.c", "");
    folder.Write("Drop/Sub/b.c", "");
    QWidget site;
    std::vector<std::string> files;
    new TFileDropper(site, {true, false}, [&](const std::string& f) { files.push_back(f); });
    EXPECT_TRUE(site.acceptDrops());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.File("Drop")))});
    // Both events point to the same data, which must outlive them; it is a local declared before
    // them.
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&site, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&site, &drop);
    // Drop/Sub/b.c is missing from the result: with the flags {true, false} the walk reports the
    // folder's own files and does not go down into Sub.
    EXPECT_EQ(files, (std::vector<std::string>{folder.File("Drop/a.c")}));
}

TEST(FileDropper, ActivePaletteGroupAndScreenProbe) {
    QTabWidget pages;
    EXPECT_EQ(ActivePaletteGroup(pages), "");
    pages.addTab(new QWidget(&pages), QStringLiteral("Internal"));
    EXPECT_EQ(ActivePaletteGroup(pages), "Internal");
    (void)ScreenLargeEnough(pages); // offscreen: a screen of its own size, never a crash
}

} // namespace
} // namespace ds
