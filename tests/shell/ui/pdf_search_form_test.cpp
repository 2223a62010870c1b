/*
 * Runs the manual search form on a PDF written by the test, with the installed pdftotext doing the
 * conversion. Opening a manual converts it to text in the cache folder; searches then work on the
 * cached pages and list the numbers of those that match. The converter is a replaceable function,
 * which lets the test count how often it runs. A newer modification time on the PDF makes the
 * cached text stale.
 */
#include "shell/ui/pdf_search_form.h"

#include "support/recording_responder.h"
#include "support/test_folder.h"

#include "platform/file_system.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ds {
namespace {

// A manual of two pages written here, so the test owns its text.
void WriteManual(const std::string& path) {
    QPdfWriter writer(QString::fromStdString(path));
    // Declared after the writer, so it is destroyed first and finishes painting while the writer
    // still exists.
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("Sans"), 24));
    painter.drawText(QPoint(400, 800), QStringLiteral("Contents: Timer module"));
    writer.newPage();
    painter.drawText(QPoint(400, 800), QStringLiteral("Timer module registers"));
}

TEST(PDFSearchForm, ConvertsOnceSearchesAndShowsThePage) {
    if (!FileExists("/usr/bin/pdftotext")) {
        GTEST_SKIP() << "pdftotext is not installed (scripts/install_deps.sh)";
    }
    const test::TTestFolder folder;
    MakeDirectories(folder.File("Root"));
    const std::string pdf = folder.File("Root/Manual.pdf");
    WriteManual(pdf);
    TPDFSearchForm form(folder.File("Root") + "/", folder.File("Cache") + "/");
    int conversions = 0;
    // A copy of the real converter, taken before the member is replaced; calling the member from
    // the lambda would call the lambda itself.
    const auto convert = form.Access().runConverter;
    form.Access().runConverter = [&](const std::vector<std::string>& arguments) {
        ++conversions;
        return convert(arguments);
    };
    ASSERT_TRUE(form.OpenPdf(pdf));
    EXPECT_EQ(form.Search().Pages().size(), 2u);
    EXPECT_EQ(form.windowTitle().toStdString(), "PDF Search - Manual.pdf");
    form.SearchText()->setEditText(QStringLiteral("registers"));
    form.StartSearch();
    ASSERT_EQ(form.Results()->count(), 1);
    EXPECT_EQ(form.Results()->item(0)->text().toStdString(), "2");
    if (FileExists("/usr/bin/pdftoppm")) {
        EXPECT_EQ(form.PageShown(), 2);
        EXPECT_FALSE(form.PageView()->pixmap().isNull());
    }
    // Advanced search with a regular expression over both pages.
    form.SetSearchMode(2);
    form.findChild<QCheckBox*>(QStringLiteral("RegExp"))->setChecked(true);
    // Only page two has "reg" after "Timer module", so one result is right although both pages
    // name the module.
    form.SearchText()->setEditText(QStringLiteral("timer\\s+module\\s+reg"));
    form.StartSearch();
    EXPECT_EQ(form.Results()->count(), 1);

    (void)form.Access().GetTextFileName(pdf);
    EXPECT_EQ(conversions, 1);
    // Moves the file's time ten seconds ahead, in nanoseconds, which makes the cached text out of
    // date.
    SetFileModTimeNs(pdf, *FileModTimeNs(pdf) + 10'000'000'000);
    (void)form.Access().GetTextFileName(pdf);
    EXPECT_EQ(conversions, 2);
}

TEST(PDFSearchForm, BadExpressionIsReported) {
    EXPECT_THROW((void)RegexFindInPage("text", "(", false), std::runtime_error);
    // The anchors match at line ends inside the page, and the last argument asks for matching
    // case: "Timer" fits "timer" only without it.
    EXPECT_TRUE(RegexFindInPage("a\nTimer", "^timer$", false));
    EXPECT_FALSE(RegexFindInPage("a\nTimer", "^timer$", true));
}

} // namespace
} // namespace ds
