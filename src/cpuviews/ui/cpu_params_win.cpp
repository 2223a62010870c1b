/*
 * Lists CPUs with their parameters in a table and narrows the list through a query dialog. The
 * dialog turns its texts into a checked query when it closes; the window then has its presenter
 * choose the rows and copies their cells into the table. The browsing CPU beans are made once, for
 * the first list, and serve the later ones. Table rows and presenter rows share one index, which
 * is how a selected row leads back to its CPU.
 */
#include "cpuviews/ui/cpu_params_win.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/help_action.h"
#include "foundation/error_display_suspension.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "items/window_names.h"
#include "project/comp.h"
#include "shell/procent_win_presenter.h"
#include "shell/ui/escape_close_action.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <optional>

namespace ds {

namespace {

// The dialog's text fields in the order of TCpuQueryTexts.
constexpr std::array<std::string TCpuQueryTexts::*, 19> FieldOrder{&TCpuQueryTexts::clock,
                                                                   &TCpuQueryTexts::dualClock,
                                                                   &TCpuQueryTexts::minTemperature,
                                                                   &TCpuQueryTexts::maxTemperature,
                                                                   &TCpuQueryTexts::power,
                                                                   &TCpuQueryTexts::minPins,
                                                                   &TCpuQueryTexts::maxPins,
                                                                   &TCpuQueryTexts::ioPorts,
                                                                   &TCpuQueryTexts::timers,
                                                                   &TCpuQueryTexts::compares,
                                                                   &TCpuQueryTexts::captures,
                                                                   &TCpuQueryTexts::adChannels,
                                                                   &TCpuQueryTexts::serial,
                                                                   &TCpuQueryTexts::can,
                                                                   &TCpuQueryTexts::ram,
                                                                   &TCpuQueryTexts::rom,
                                                                   &TCpuQueryTexts::eprom,
                                                                   &TCpuQueryTexts::flash,
                                                                   &TCpuQueryTexts::otp};

// Matched to FieldOrder by index: the two "to" labels at 3 and 6 belong to the maximum temperature
// and the maximum pins. An array one entry short would still compile and leave a null pointer at
// its end, so the three lists must be changed together.
constexpr std::array<const char*, 19> FieldLabels{"Clock: [MHz]",
                                                  "Dual clock: [kHz]",
                                                  "Operating temperature: [\u00B0C]",
                                                  "to",
                                                  "Power supply: [V]",
                                                  "Number of pins:",
                                                  "to",
                                                  "IO ports:",
                                                  "Timers:",
                                                  "Compare registers:",
                                                  "Capture registers:",
                                                  "A/D channels:",
                                                  "Serial channels:",
                                                  "CAN channels:",
                                                  "RAM:",
                                                  "ROM:",
                                                  "EPROM:",
                                                  "FLASH:",
                                                  "OTP:"};

// Tool tips by the same index as FieldOrder and FieldLabels.
constexpr std::array<const char*, 19> FieldHints{"CPU clock [MHz]",
                                                 "CPU dual clock [kHz]",
                                                 "Minimal operating temperature",
                                                 "Maximal operating temperature",
                                                 "Power supply voltage",
                                                 "Minimal number of pins on CPU package",
                                                 "Maximal number of pins on CPU package",
                                                 "Minimal number of IO ports",
                                                 "Minimal number of timers",
                                                 "Minimal number of compare registers",
                                                 "Minimal number of capture registers",
                                                 "Minimal number of A/D channels",
                                                 "Minimal number of serial channels",
                                                 "Minimal number of CAN channels",
                                                 "Minimal RAM size",
                                                 "Minimal ROM size",
                                                 "Minimal EPROM size",
                                                 "Minimal FLASH size",
                                                 "Minimal OTP size"};

// Replaces the entries but keeps the user's choice by its text, not its position. If "B" was
// selected and the new list is "all", "A", "B", then "B" is selected again at index 2; if it is
// missing, the first entry takes over.
void FillCombo(QComboBox& combo, const std::vector<std::string>& items) {
    // Must be read before clear(), which also empties the current text.
    const QString selected = combo.currentText();
    combo.clear();
    for (const std::string& item : items) {
        combo.addItem(ToQString(item));
    }
    const int at = combo.findText(selected);
    combo.setCurrentIndex(at >= 0 ? at : 0);
}

} // namespace

// The dialog is made once and reused, so its fields keep their texts from one query to the next.
TCpuQueryDlg::TCpuQueryDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("CPU Query"));
    auto* form = new QFormLayout();
    m_producers = new QComboBox(this);
    // Gives both combos a valid choice until SetProducers and SetFamilies bring the real lists.
    m_producers->addItem(QStringLiteral("all"));
    m_families = new QComboBox(this);
    m_families->addItem(QStringLiteral("all"));
    form->addRow(QStringLiteral("Producer:"), m_producers);
    form->addRow(QStringLiteral("Family:"), m_families);
    for (std::size_t i = 0; i < FieldOrder.size(); ++i) {
        // Field appends to m_fields, so after this loop m_fields[i] is the edit for FieldOrder[i].
        // Texts and SetTexts depend on that.
        QLineEdit* field = Field(FieldHints[i]);
        form->addRow(QString::fromUtf8(FieldLabels[i]), field);
    }
    m_watchdog = new QCheckBox(QStringLiteral("Watchdog required"), this);
    form->addRow(QString(), m_watchdog);
    connect(m_producers, &QComboBox::currentTextChanged, this, [this](const QString& producer) {
        // Checked at each change and not at connection time, because the owner sets familiesOf
        // after the constructor has run.
        if (familiesOf) {
            SetFamilies(familiesOf(FromQString(producer)));
        }
    });
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    (void)cancel;
    // A button with the reset role emits neither accepted nor rejected from the box, so its
    // clicked signal is connected on its own below.
    QPushButton* clear = buttons->addButton(QStringLiteral("Clear"), QDialogButtonBox::ResetRole);
    clear->setObjectName(QStringLiteral("ClearBtn"));
    clear->setToolTip(QStringLiteral("Show all CPU types"));
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setObjectName(QStringLiteral("HelpBtn"));
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { Shell().ShowHelpTopic("CpuParametersOverview"); });
    // The buttons end in done(), where the texts are checked and the query is set.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(QDialog::Accepted); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(QDialog::Rejected); });
    connect(clear, &QPushButton::clicked, this, [this] { done(ResultAll); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(
        QStringLiteral("Note: Memory sizes are in minimal addressable units (bytes, words)"),
        this));
    layout->addWidget(buttons);
    // Makes Query() usable before the dialog has ever been shown: the window builds its first list
    // from this query, which comes from AnyQuery.
    m_query = AnyQuery();
}

void TCpuQueryDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown, the dialog has its final size and frame; Qt alone would centre it over its parent.
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
    // Centres on the parent's screen on each show. On a 1920 by 1080 screen starting at 0, 0, a
    // frame of 500 by 700 goes to 710, 190; on a second screen starting at x = 1920 it goes to
    // 2630, 190.
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        const QSize frame = frameGeometry().size();
        move(area.left() + (area.width() - frame.width()) / 2,
             area.top() + (area.height() - frame.height()) / 2);
    }
}

// The order of calls decides the field's index in m_fields. A field made outside the constructor's
// loop would shift the fields after it against FieldOrder.
QLineEdit* TCpuQueryDlg::Field(const char* hint) {
    auto* field = new QLineEdit(this);
    field->setToolTip(QString::fromUtf8(hint));
    m_fields.push_back(field);
    return field;
}

// "all" is put in front here, so FillCombo falls back to it when the selected producer is not in
// the new list.
void TCpuQueryDlg::SetProducers(const std::vector<std::string>& producers) {
    std::vector<std::string> items{"all"};
    items.insert(items.end(), producers.begin(), producers.end());
    FillCombo(*m_producers, items);
}

// Unlike SetProducers, this shows the list exactly as given; an entry for all families has to come
// from the caller.
void TCpuQueryDlg::SetFamilies(const std::vector<std::string>& families) {
    FillCombo(*m_families, families);
}

// Returns the raw texts as typed. They are unchecked until done() passes them to CheckQueryTexts.
TCpuQueryTexts TCpuQueryDlg::Texts() const {
    TCpuQueryTexts texts;
    texts.producer = FromQString(m_producers->currentText());
    texts.family = FromQString(m_families->currentText());
    for (std::size_t i = 0; i < FieldOrder.size(); ++i) {
        // Each FieldOrder entry is a pointer to a member of TCpuQueryTexts, so one loop fills all
        // 19 texts without naming them.
        texts.*FieldOrder[i] = FromQString(m_fields[i]->text());
    }
    texts.watchdog = m_watchdog->isChecked();
    return texts;
}

// Sets the edits and the watchdog box; the producer and family combos keep their selection.
void TCpuQueryDlg::SetTexts(const TCpuQueryTexts& texts) {
    for (std::size_t i = 0; i < FieldOrder.size(); ++i) {
        m_fields[i]->setText(ToQString(texts.*FieldOrder[i]));
    }
    m_watchdog->setChecked(texts.watchdog);
}

// Settles the query before the dialog closes, so Query() is current when exec() returns. Clear
// takes AnyQuery, OK takes the checked texts, and a cancel leaves the previous query in force.
// None of them alters the fields, so the typed texts are still there next time.
void TCpuQueryDlg::done(int result) {
    if (result == ResultAll) {
        m_query = AnyQuery();
    } else if (result == QDialog::Accepted) {
        const TCpuQueryTexts texts = Texts();
        if (const std::optional<std::string> error = CheckQueryTexts(texts)) {
            (void)ShowMessageBox(MsgKindError | MsgButtonOk, *error);
            // Skipping QDialog::done keeps the dialog open with the faulty texts, so the user can
            // correct them.
            return;
        }
        // Reached only with texts that passed CheckQueryTexts.
        m_query = TakeQuery(texts);
    }
    QDialog::done(result);
}

// The three functions are just stored: making the beans waits for the first list, so opening the
// window stays cheap.
TCpuParamsWin::TCpuParamsWin(
    std::function<std::unique_ptr<TBrowsingCpus>()> makeBeans,
    std::function<void(const std::string& type, const std::string& variant)> addCpu,
    std::function<bool()> canAdd)
    : QWidget(nullptr, Qt::Tool), m_makeBeans(std::move(makeBeans)), m_addCpu(std::move(addCpu)),
      m_canAdd(std::move(canAdd)) {
    setObjectName(QStringLiteral("TCpuParams"));
    setWindowTitle(ToQString(TCpuParamsPresenter::Caption));
    resize(688, 453);
    m_table = new QTableWidget(0, CpuParamColumns, this);
    QStringList headers;
    for (int c = 0; c < CpuParamColumns; ++c) {
        headers << ToQString(CpuParamHeaders()[static_cast<std::size_t>(c)]);
        auto* header = new QTableWidgetItem(headers.back());
        header->setToolTip(ToQString(CpuParamHints()[static_cast<std::size_t>(c)]));
        // The table takes ownership of the header item.
        m_table->setHorizontalHeaderItem(c, header);
    }
    // Columns move; rows stay, so the commands take the CPU of the row they show.
    m_table->horizontalHeader()->setSectionsMovable(true);
    m_table->verticalHeader()->setSectionsMovable(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(18);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without mouse tracking cellEntered would come only while a mouse button is held, and the
    // hints would not follow the pointer.
    m_table->setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    connect(m_table, &QTableWidget::cellEntered, this, [this](int row, int column) {
        // The signal gives the logical column, which stays the same when the user drags columns
        // about, so it can index the hints directly.
        const int logical = column;
        QString hint = ToQString(CpuParamHints()[static_cast<std::size_t>(logical)]);
        // This column's hint depends on the CPU, so it comes from the presenter by row number
        // instead of from the fixed list.
        if (logical == 13) {
            hint = ToQString(m_presenter.SpecialHint(static_cast<std::size_t>(row)));
        }
        m_table->setToolTip(hint);
    });

    m_menu = new QMenu(this);
    // A member of this class, which hides QWidget's function of the same name; the call here is
    // the menu's own addAction.
    addAction = m_menu->addAction(QStringLiteral("&Add CPU into project"));
    addAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    addAction->setToolTip(QStringLiteral("Add selected CPU into current project"));
    m_menu->setDefaultAction(addAction);
    connect(addAction, &QAction::triggered, this, [this] { AddSelectedCpu(); });
    queryAction = m_menu->addAction(QStringLiteral("&Query"));
    queryAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    connect(queryAction, &QAction::triggered, this, [this] { RunQuery(); });
    helpAction = m_menu->addAction(QStringLiteral("Help"));
    ConnectHelpAction(*this, *helpAction, "CpuParametersOverview");
    // The actions belong to a popup menu; adding them to the window too makes Ctrl+A and Ctrl+Q
    // work while the menu is closed.
    addActions({addAction, queryAction});
    AddEscapeCloseAction(*this);

    m_query = new TCpuQueryDlg(this);
    // Cpus() is called at each change of producer, so the lambda sees the beans once they are made
    // and an empty list before that.
    m_query->familiesOf = [this](const std::string& producer) {
        return TCpuParamsPresenter::FamiliesOf(Cpus(), producer);
    };
}

TCpuParamsWin::~TCpuParamsWin() = default;

// The pointers are borrowed: m_beans owns the CPUs, and the pointers must not be kept beyond it.
// Before the beans are made the list is empty.
std::vector<TCpu*> TCpuParamsWin::Cpus() const {
    return m_beans ? m_beans->Cpus() : std::vector<TCpu*>{};
}

// Showing and hiding keep the window's entry among the listed windows in step with its visibility.
void TCpuParamsWin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_listed.Shown();
}

void TCpuParamsWin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_listed.Hidden();
}

void TCpuParamsWin::RunQuery() {
    // The producers offered in the dialog come from the presenter's list, so on the first run that
    // list has to be built before the dialog opens.
    if (!m_beansMade) {
        RebuildList(m_query->Query());
    }
    m_query->SetProducers(m_presenter.Producers());
    // Filled after the producers, since the families depend on the producer that ends up selected.
    m_query->SetFamilies(
        TCpuParamsPresenter::FamiliesOf(Cpus(), FromQString(m_query->Producers().currentText())));
    // Both OK and Clear lead to a new list, as done() has already set the matching query. A cancel
    // leaves the table untouched.
    if (m_query->exec() != QDialog::Rejected) {
        RebuildList(m_query->Query());
    }
}

// Filters the same beans by a new query and refills the table. The first call also makes the
// beans, which is why it follows a slightly different path.
void TCpuParamsWin::RebuildList(const TCpuQuery& query) {
    const bool initialising = !m_beansMade && m_makeBeans;
    if (initialising) {
        // The maker shows the first list's progress ("Initialization of the CPU list").
        m_beans = m_makeBeans();
        // Set after the maker returns: if it throws, the flag stays false and the next query tries
        // again.
        m_beansMade = true;
    }
    const std::vector<TCpu*> cpus = Cpus();
    {
        // Optional because on the first list the maker shows its own progress. The enclosing block
        // ends the progress and the error suspensions before the table is filled.
        std::optional<TProgressWindowShown> progress;
        if (!initialising) {
            progress.emplace(CpuParametersWindowName, "Creating CPU parameters list by your query",
                             static_cast<int>(cpus.size()));
        }
        // What choosing the variants of the browsing beans reports does not show.
        std::vector<std::unique_ptr<TErrorDisplaySuspension>> quiet;
        for (const TCpu* cpu : cpus) {
            // One suspension for each CPU's owner, all held until the block ends and so in force
            // during the presenter's whole rebuild.
            quiet.push_back(std::make_unique<TErrorDisplaySuspension>(cpu->Owner()));
        }
        m_presenter.RebuildList(cpus, query);
        (void)ProgressWindowStep(static_cast<int>(cpus.size()));
    }
    const std::vector<TCpuParamsRow>& rows = m_presenter.Rows();
    // Surplus rows are dropped with their items: going from 40 rows to 12 removes rows 12 to 39,
    // and the loop overwrites the rest.
    m_table->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        for (int c = 0; c < CpuParamColumns; ++c) {
            // The table owns its items, and setItem deletes the one it replaces, so refilling does
            // not leak.
            m_table->setItem(
                r, c,
                new QTableWidgetItem(ToQString(
                    rows[static_cast<std::size_t>(r)].cells[static_cast<std::size_t>(c)])));
        }
    }
    // Comes after filling, because the widths are measured from the new texts.
    m_table->resizeColumnsToContents();
    setWindowTitle(ToQString(m_presenter.CaptionText()));
}

// Takes the logical column, whatever order the user has dragged the columns into. A position
// without an item, such as any row before the first list, gives an empty string.
QString TCpuParamsWin::Cell(int row, int logical) const {
    const QTableWidgetItem* item = m_table->item(row, logical);
    return item != nullptr ? item->text() : QString();
}

// Ctrl+A can arrive here without PrepareMenu having just run, so the row is checked again. With
// nothing selected, currentRow() is -1 and nothing happens.
void TCpuParamsWin::AddSelectedCpu() {
    const int row = m_table->currentRow();
    const std::vector<TCpuParamsRow>& rows = m_presenter.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()) || !m_addCpu) {
        return;
    }
    // The table's row number is used directly as the presenter's. Sorting or moving table rows
    // would make this pick the wrong CPU.
    const TCpuParamsRow& chosen = rows[static_cast<std::size_t>(row)];
    try {
        // Passes the type name and variant, not the bean, which remains the property of the
        // browsing list.
        m_addCpu(chosen.cpu->GetTypeName(), chosen.variant);
    } catch (const std::exception& e) {
        (void)ShowCaughtError(e);
    }
}

// Adding needs both a permission, asked anew each time, and a selected row. Without a canAdd
// function the entry stays disabled.
void TCpuParamsWin::PrepareMenu() {
    addAction->setEnabled(m_canAdd && m_canAdd() && m_table->currentRow() >= 0);
}

// onClosed follows a close request, not a mere hide, and runs after the base class has handled the
// event.
void TCpuParamsWin::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (onClosed) {
        onClosed();
    }
}

void TCpuParamsWin::contextMenuEvent(QContextMenuEvent* event) {
    // Has to come before the popup, so that the menu opens with the Add entry already enabled or
    // disabled for the current row.
    PrepareMenu();
    m_menu->popup(event->globalPos());
}

} // namespace ds
