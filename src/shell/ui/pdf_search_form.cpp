/*
 * Searches a PDF in one of three modes, lists the numbers of the pages found and shows the
 * selected one as an image. StartSearch passes the text to m_search according to the current tab,
 * and ShowResults refills the list from m_search.Results(). A list row is an index into those
 * results, which ShowResult turns into a page number for ShowPage to render. SetSearchMode sets up
 * the controls for a tab and empties the search text, so it has to come before any text is filled
 * in.
 */
#include "shell/ui/pdf_search_form.h"

#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "items/window_names.h"
#include "platform/file_system.h"
#include "platform/process_runner.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace ds {

namespace {

constexpr std::string_view ReaderMissing = "ERROR: Acrobat Reader plug-in not found";

// Drops the program's output and turns a runtime_error into false, so a program that cannot be run
// and one that exits with an error look the same to the caller.
bool RunQuiet(const std::vector<std::string>& arguments) {
    try {
        return RunProcess(arguments, {}, [](std::string_view) {}).exitCode == 0;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace

// Multi-line matching lets ^ and $ match at each line of the page: "^Timer" is found in "Port
// A\nTimer 1". An invalid pattern is thrown, not returned as "no match".
bool RegexFindInPage(std::string_view text, std::string_view pattern, bool caseSensitive) {
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption;
    if (!caseSensitive) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    const QRegularExpression expression(ToQString(pattern), options);
    if (!expression.isValid()) {
        throw std::runtime_error(FromQString(expression.errorString()));
    }
    return expression.match(ToQString(text)).hasMatch();
}

// The member order in the class matters: m_access is built from m_cacheFolder, the parameter
// having been moved from by then, and m_search is built on m_access.
TPDFSearchForm::TPDFSearchForm(std::string pdfRoot, std::string cacheFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_listed(*this, std::string(PdfSearchWindowName)),
      m_cacheFolder(std::move(cacheFolder)),
      m_access(std::move(pdfRoot), m_cacheFolder, "pdftotext"), m_search(m_access, RegexFindInPage),
      m_mode(new QTabBar(this)), m_text(new QComboBox(this)),
      m_start(new QPushButton(QStringLiteral("Search"), this)),
      m_regExp(new QCheckBox(QStringLiteral("Regular expression"), this)),
      m_caseSens(new QCheckBox(QStringLiteral("Case sensitive"), this)), m_info(new QLabel(this)),
      m_results(new QListWidget(this)), m_scroll(new QScrollArea(this)), m_page(new QLabel) {
    setObjectName(QStringLiteral("TPDFSearchForm"));
    setWindowTitle(QStringLiteral("PDF Search"));
    m_access.runConverter = RunQuiet;
    // The search runs at once: the text is painted before it starts.
    m_search.showSearching = [this](const std::string& text) {
        m_info->setText(ToQString(text));
        m_info->repaint();
    };
    m_mode->setObjectName(QStringLiteral("SearchMode"));
    for (const char* tab : {"Peripherals", "Basic search", "Advanced search"}) {
        m_mode->addTab(QString::fromLatin1(tab));
    }
    m_text->setObjectName(QStringLiteral("SearchText"));
    m_text->setMinimumWidth(257);
    m_start->setObjectName(QStringLiteral("StartSearchBtn"));
    m_regExp->setObjectName(QStringLiteral("RegExp"));
    m_caseSens->setObjectName(QStringLiteral("CaseSens"));
    m_info->setObjectName(QStringLiteral("PeripheralInfo"));
    m_results->setObjectName(QStringLiteral("SearchResults"));
    m_results->setFixedWidth(47);
    m_page->setObjectName(QStringLiteral("Pdf1"));
    m_page->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // m_page is created without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_page);
    m_scroll->setWidgetResizable(true);
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_text);
    bar->addWidget(m_start);
    bar->addWidget(m_regExp);
    bar->addWidget(m_caseSens);
    bar->addWidget(m_info, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(m_results);
    body->addWidget(m_scroll, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_mode);
    layout->addLayout(bar);
    layout->addLayout(body, 1);
    resize(760, 560);
    connect(m_mode, &QTabBar::currentChanged, this, [this](int tab) { SetSearchMode(tab); });
    connect(m_start, &QPushButton::clicked, this, [this] { StartSearch(); });
    connect(m_results, &QListWidget::currentRowChanged, this, [this](int row) { ShowResult(row); });
    // The activated signal comes from the user's choice, not from setCurrentIndex, so
    // SearchPeripheral does not start a second search through it. In the other modes the button or
    // Enter starts the search.
    connect(m_text, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (m_mode->currentIndex() == 0) {
            StartSearch();
        }
    });
    SetSearchMode(1);
}

TPDFSearchForm::~TPDFSearchForm() = default;

void TPDFSearchForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TPDFSearchForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
}

// Switching from another tab runs SetSearchMode through the signal and clears the text; if tab 1
// is already current, the text stays. When loading fails, the tab has changed but the old result
// list and title remain. Either slash ends the folder part: "manuals/cpu.pdf" gives the title "PDF
// Search - cpu.pdf".
bool TPDFSearchForm::OpenPdf(const std::string& pdfFile) {
    m_mode->setCurrentIndex(1);
    if (!m_search.LoadPdf(pdfFile)) {
        return false;
    }
    m_results->clear();
    const std::size_t folder = pdfFile.find_last_of("/\\");
    setWindowTitle(QStringLiteral("PDF Search - ") +
                   ToQString(folder == std::string::npos ? pdfFile : pdfFile.substr(folder + 1)));
    show();
    m_text->setFocus();
    return true;
}

void TPDFSearchForm::SetSearchMode(int tab) {
    const bool peripherals = tab == 0;
    const bool advanced = tab == 2;
    // Called from the tab bar's signal, the index already matches. On a direct call the bar is
    // moved with its signals blocked, or this method would be entered a second time.
    if (m_mode->currentIndex() != tab) {
        const QSignalBlocker blocker(m_mode);
        m_mode->setCurrentIndex(tab);
    }
    m_text->clear();
    m_text->setEditable(!peripherals);
    // Turning editing off deletes the line edit and turning it on makes a new one, which needs
    // connecting again. Between tabs 1 and 2 the same edit survives, and the unique connection
    // keeps Enter from starting two searches.
    if (m_text->lineEdit() != nullptr) {
        // Enter in the search text presses "Search".
        connect(m_text->lineEdit(), &QLineEdit::returnPressed, this, &TPDFSearchForm::StartSearch,
                Qt::UniqueConnection);
    }
    if (peripherals) {
        for (const std::string& name : m_search.PeripheralNames()) {
            m_text->addItem(ToQString(name));
        }
    }
    m_caseSens->setVisible(advanced);
    m_regExp->setVisible(advanced);
    m_start->setVisible(!peripherals);
    m_info->setVisible(peripherals);
    m_info->clear();
}

void TPDFSearchForm::SearchPeripheral(const std::string& name) {
    SetSearchMode(0);
    // MatchFixedString ignores case, so "adc" selects a listed "ADC".
    const int index = m_text->findText(ToQString(name), Qt::MatchFixedString);
    if (index >= 0) {
        m_text->setCurrentIndex(index);
    } else {
        // Not listed: the name itself is searched.
        m_text->setEditable(true);
        m_text->setEditText(ToQString(name));
    }
    // StartSearch reads the combo box's current text, so a name that is not listed needs the box
    // editable until the search is done.
    StartSearch();
    m_text->setEditable(false);
}

void TPDFSearchForm::StartSearch() {
    const std::string text = FromQString(m_text->currentText());
    try {
        switch (m_mode->currentIndex()) {
        case 0:
            m_info->setText(ToQString(m_search.SearchPeripheral(text)));
            break;
        case 1:
            m_search.ClearResults();
            m_search.SearchChapter(text);
            break;
        default:
            m_search.Search(text, m_caseSens->isChecked(), true, m_regExp->isChecked());
            break;
        }
    } catch (const std::exception& e) {
        ShowCaughtError(e);
    }
    // Reached after a caught error too, so the list shows whatever results m_search holds then.
    ShowResults();
}

void TPDFSearchForm::ShowResults() {
    // With signals on, clearing and selecting would call ShowResult as well. Blocked, the explicit
    // call below renders the first page once: results 12 and 47 fill rows 0 and 1, and page 12 is
    // drawn. With no results the page shown before stays.
    const QSignalBlocker blocker(m_results);
    m_results->clear();
    for (const int page : m_search.Results()) {
        m_results->addItem(QString::number(page));
    }
    if (m_results->count() > 0) {
        m_results->setCurrentRow(0);
        ShowResult(0);
    }
}

void TPDFSearchForm::ShowResult(int row) {
    // The list reports row -1 when it has no current row, for example on being cleared.
    if (row < 0 || row >= static_cast<int>(m_search.Results().size())) {
        return;
    }
    ShowPage(m_search.Results()[static_cast<std::size_t>(row)]);
}

void TPDFSearchForm::ShowPage(int page) {
    // The page as pdftoppm draws it; without pdftoppm there is no viewer.
    const std::string prefix = m_cacheFolder + "page";
    MakeDirectories(m_cacheFolder);
    const std::string number = std::to_string(page);
    // The same number as first and last page limits the run to one page, and -singlefile leaves
    // the page number out of the file name. With the cache folder "cache/" the result is
    // "cache/page.png" for any page, each overwriting the one before. On failure the previous
    // image and m_pageShown are kept.
    if (!RunQuiet({"pdftoppm", "-png", "-r", "72", "-f", number, "-l", number, "-singlefile",
                   m_access.FullPath(m_search.FileShown()), prefix})) {
        ShowMessageBox(ERROR, ReaderMissing);
        return;
    }
    m_page->setPixmap(QPixmap(ToQString(prefix + ".png")));
    m_pageShown = page;
}

} // namespace ds
