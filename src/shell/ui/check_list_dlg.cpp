#include "shell/ui/check_list_dlg.h"

#include "foundation/ui/help_topic_property.h"
#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace ds {

namespace {
constexpr int CheckListDesignWidth = 313;
constexpr int CheckListDesignHeight = 300;
constexpr int CheckListMinHeight = 240;
constexpr int HeaderHeight = 57;
constexpr int ButtonPanelHeight = 43;
} // namespace

TCheckListDlg::TCheckListDlg(TCheckListPresenter& presenter, QWidget* parent)
    : QDialog(parent), m_presenter(presenter), m_list(new QListWidget(this)) {
    const TCheckListRequest& request = presenter.Request();
    setWindowTitle(ToQString(request.caption));
    if (!request.helpTopic.empty()) {
        setProperty(HelpTopicProperty, ToQString(request.helpTopic));
    }
    auto* layout = new QVBoxLayout(this);
    auto* header = new QLabel(ToQString(request.headerText), this);
    header->setAlignment(Qt::AlignCenter);
    header->setWordWrap(true);
    header->setFixedHeight(HeaderHeight);
    layout->addWidget(header);
    layout->addWidget(m_list, 1);
    for (const std::string& item : request.items) {
        auto* row = new QListWidgetItem(ToQString(item), m_list);
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    }
    ShowChecks();

    auto* panel = new QWidget(this);
    panel->setFixedHeight(ButtonPanelHeight);
    auto* buttons = new QHBoxLayout(panel);
    auto* all = new QPushButton(QStringLiteral("All"), panel);
    all->setToolTip(QStringLiteral("Select all"));
    auto* none = new QPushButton(QStringLiteral("None"), panel);
    none->setToolTip(QStringLiteral("Deselect all"));
    buttons->addWidget(all);
    buttons->addWidget(none);
    if (presenter.ExtraButtonVisible()) {
        auto* extra = new QPushButton(ToQString(request.extraCaption), panel);
        buttons->addWidget(extra);
        connect(extra, &QPushButton::clicked, this, [this] { m_presenter.ExtraClick(); });
    }
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), panel);
    ok->setDefault(true);
    buttons->addWidget(ok);
    if (presenter.CancelVisible()) {
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), panel);
        buttons->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    layout->addWidget(panel);

    connect(all, &QPushButton::clicked, this, [this] {
        m_presenter.CheckAll();
        ShowChecks();
    });
    connect(none, &QPushButton::clicked, this, [this] {
        m_presenter.CheckNone();
        ShowChecks();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_presenter.SetChecked(m_list->row(item), item->checkState() == Qt::Checked);
    });
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_presenter.Select(row); });
    if (m_list->count() > 0) {
        m_list->setCurrentRow(0);
    }

    setMinimumSize(CheckListDesignWidth, CheckListMinHeight);
    // Never narrower than the button row needs, whatever the font.
    resize(std::max(CheckListDesignWidth, sizeHint().width()), CheckListDesignHeight);
    Widen();
}

TCheckListDlg::~TCheckListDlg() = default;

void TCheckListDlg::Widen() {
    if (m_list->count() == 0) {
        return;
    }
    // The list's client width as laid out at the dialog's first size.
    layout()->activate();
    std::vector<int> widths;
    for (int i = 0; i < m_list->count(); ++i) {
        widths.push_back(m_list->fontMetrics().horizontalAdvance(m_list->item(i)->text()));
    }
    // The item height stands for the check box before the text: at least the room the style
    // gives an item besides its text.
    const int widest = *std::max_element(widths.begin(), widths.end());
    const int itemHeight =
        std::max(m_list->sizeHintForRow(0), m_list->sizeHintForColumn(0) - widest);
    const int wider =
        TCheckListPresenter::WidthIncrease(widths, itemHeight, m_list->viewport()->width());
    int width = this->width() + wider;
    // A text wider than the screen leaves OK and Cancel on it: the list scrolls instead.
    const QScreen* screen =
        this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        width =
            std::min(width, std::max(CheckListDesignWidth, screen->availableGeometry().width()));
    }
    resize(width, height());
}

void TCheckListDlg::ShowChecks() {
    const QSignalBlocker block(m_list);
    for (int i = 0; i < m_list->count(); ++i) {
        m_list->item(i)->setCheckState(m_presenter.Checked(i) ? Qt::Checked : Qt::Unchecked);
    }
}

QPushButton* TCheckListDlg::Button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

TCheckListDlgHost::~TCheckListDlgHost() = default;

bool TCheckListDlgHost::Execute(TCheckListPresenter& presenter) {
    TCheckListDlg dialog(presenter, QApplication::activeWindow());
    // Centred on the window that happened to be active, the question came at a new place each
    // time (the panel's Generate Code, Make's generation from the main window): it comes in the
    // middle of the screen instead, at the size it was given for its texts.
    const QScreen* screen =
        dialog.screen() != nullptr ? dialog.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        dialog.move(screen->availableGeometry().center() - dialog.rect().center());
    }
    return dialog.exec() == QDialog::Accepted;
}

} // namespace ds
