#pragma once
// The "PDF Search" window: a CPU manual's pages found by peripheral, by text or by regular
// expression, each result shown as the page that pdftoppm renders. Its logic is TPdfSearch's;
// created on first use and kept until closed.

#include "shell/pdf_search.h"
#include "shell/ui/listed_widget.h"

#include <QWidget>

#include <memory>
#include <string>

class QCheckBox;
class QHideEvent;
class QShowEvent;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTabBar;

namespace ds {

// The regular-expression search of one page with QRegularExpression (multi-line).
[[nodiscard]] bool RegexFindInPage(std::string_view text, std::string_view pattern,
                                   bool caseSensitive);

class TPDFSearchForm final : public QWidget {
    Q_OBJECT

public:
    // cacheFolder: where converted texts and rendered pages go (with a trailing "/").
    TPDFSearchForm(std::string pdfRoot, std::string cacheFolder, QWidget* parent = nullptr);
    ~TPDFSearchForm() override;
    TPDFSearchForm(const TPDFSearchForm&) = delete;
    TPDFSearchForm& operator=(const TPDFSearchForm&) = delete;

    [[nodiscard]] TPdfSearch& Search() { return m_search; }
    [[nodiscard]] TPDFAccess& Access() { return m_access; }
    // "Basic search" on the file; false when it has no text. Conversion errors are thrown.
    bool OpenPdf(const std::string& pdfFile);
    // 0 "Peripherals", 1 "Basic search", 2 "Advanced search".
    void SetSearchMode(int tab);
    void StartSearch();
    // The tab "Peripherals" on that peripheral, searched.
    void SearchPeripheral(const std::string& name);
    // Shows the page of the result row (from 0).
    void ShowResult(int row);
    [[nodiscard]] QComboBox* SearchText() const { return m_text; }
    [[nodiscard]] QListWidget* Results() const { return m_results; }
    [[nodiscard]] QLabel* PageView() const { return m_page; }
    [[nodiscard]] int PageShown() const noexcept { return m_pageShown; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ShowResults();
    void ShowPage(int page);

    TListedWidget m_listed;
    std::string m_cacheFolder;
    TPDFAccess m_access;
    TPdfSearch m_search;
    QTabBar* m_mode;
    QComboBox* m_text;
    QPushButton* m_start;
    QCheckBox* m_regExp;
    QCheckBox* m_caseSens;
    QLabel* m_info;
    QListWidget* m_results;
    QScrollArea* m_scroll;
    QLabel* m_page;
    int m_pageShown = 0;
};

} // namespace ds
