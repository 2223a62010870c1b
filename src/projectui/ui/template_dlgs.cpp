/*
 * Builds two dialogs in code and ties each to a presenter that holds the state and takes the
 * decisions. In the template dialog ReadEdits copies the widgets into the presenter, a presenter
 * method acts on them, and ShowState writes the presenter's fields back. Typed text must therefore
 * be read before a presenter command runs. The icon dialog only reports the selected row and is
 * asked for its result at the end; the free functions run it or wrap it for other callers.
 */
#include "projectui/ui/template_dlgs.h"

#include "foundation/ui/color_dlg.h"
#include "foundation/ui/placed_widget.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "items/inspector_colors.h"
#include "shell/bean_images.h"
#include "shell/ui/image_list.h"
#include "shell/ui/ks_main_panel.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace ds {

namespace {

constexpr int TemplateDialogWidth = 457;
constexpr int IconDialogWidth = 688;
constexpr int IconDialogHeight = 253;
// QLineEdit cuts longer text at this length whether it is typed or set from code, so a
// 40-character name put in by ShowState appears, and is later read back, as its first 32
// characters.
constexpr int MaxNameLength = 32;

const TKS_MainPanel* MainPanel() {
    return dynamic_cast<const TKS_MainPanel*>(&Shell());
}

QIcon BeanIcon(int index) {
    const TKS_MainPanel* panel = MainPanel();
    return panel != nullptr ? panel->BeanImageList().Icon(index) : QIcon();
}

} // namespace

// The presenter gets the dialog as its view while the widget pointers are still unset, so it must
// not ask for ShowState before this constructor has finished. The widgets stay unfilled until
// then.
TNewDevDlg::TNewDevDlg(IBeanTemplateEditor& editor, QWidget* parent)
    : QDialog(parent), m_presenter(*this, editor) {
    setWindowTitle(QStringLiteral("Bean Template"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Bean Template Name"), this), 0, 0);
    m_name = new QLineEdit(this);
    m_name->setMaxLength(MaxNameLength);
    m_name->setToolTip(QStringLiteral("New bean template name"));
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Icon"), this), 0, 2);
    m_icon = new QToolButton(this);
    m_icon->setAutoRaise(true);
    m_icon->setToolTip(QStringLiteral("Click to change icon"));
    grid->addWidget(m_icon, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Template Author:"), this), 1, 0);
    m_author = new QLineEdit(this);
    m_author->setToolTip(QStringLiteral("Your name"));
    grid->addWidget(m_author, 1, 1);
    m_customize = new QPushButton(QStringLiteral("Customize Settings ..."), this);
    m_customize->setToolTip(QStringLiteral("Click to customize the bean settings (e.g. "
                                           "properties, methods, events) for this template"));
    grid->addWidget(m_customize, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Short Template Description"), this), 2, 0);
    m_descr = new QLineEdit(this);
    m_descr->setToolTip(QStringLiteral("Short template description (hint)"));
    grid->addWidget(m_descr, 2, 1, 1, 3);
    m_info = new QLabel(this);
    m_info->setAlignment(Qt::AlignCenter);
    m_info->setWordWrap(true);
    grid->addWidget(m_info, 3, 0, 1, 4);
    m_prphLabel = new QLabel(QStringLiteral("Associated Peripheral / Mode:"), this);
    grid->addWidget(m_prphLabel, 4, 0);
    m_prphMode = new QComboBox(this);
    m_prphMode->setMaxVisibleItems(12);
    m_prphMode->setToolTip(
        QStringLiteral("Select a name of peripheral/mode that is the template designed for."));
    grid->addWidget(m_prphMode, 4, 1, 1, 3);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    grid->addWidget(divider, 5, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Existing templates:"), this), 6, 0);
    m_existing = new QListWidget(this);
    // Without tracking, itemEntered would come only while a mouse button is held down, and the
    // hints would not follow the pointer.
    m_existing->setMouseTracking(true);
    grid->addWidget(m_existing, 7, 0, 1, 4);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    grid->addWidget(buttons, 8, 0, 1, 4);
    grid->setRowStretch(7, 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &TNewDevDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TNewDevDlg::reject);
    connect(m_icon, &QToolButton::clicked, this, [this] {
        // Reading first matters: ShowState rewrites the edits from the presenter's fields, so text
        // typed but not yet read would be lost if the command refreshes the view.
        ReadEdits();
        m_presenter.ChooseIcon([this](std::string_view name, int current) {
            return ChooseBeanIcon(name, current, this);
        });
    });
    connect(m_customize, &QPushButton::clicked, this, [this] {
        ReadEdits();
        m_presenter.Customize();
        activateWindow();
    });
    connect(m_existing, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
        m_existing->setToolTip(ToQString(m_presenter.ExistingHint(m_existing->row(item))));
    });
    connect(m_existing, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        ReadEdits();
        m_presenter.PickExisting(m_existing->row(item));
    });
}

TNewDevDlg::~TNewDevDlg() = default;

// Does nothing while ShowState is filling the widgets, since a half-filled dialog would overwrite
// the presenter's fields. The selected template is not read here; it reaches the presenter through
// PickExisting.
void TNewDevDlg::ReadEdits() {
    if (m_showing) {
        return;
    }
    m_presenter.name = FromQString(m_name->text());
    m_presenter.author = FromQString(m_author->text());
    m_presenter.description = FromQString(m_descr->text());
    m_presenter.prphSelected = m_prphMode->currentIndex();
}

// Rewrites the widgets from the presenter, with m_showing set so that ReadEdits copies no
// intermediate values back. It can be repeated, because both lists are cleared before they are
// refilled.
void TNewDevDlg::ShowState() {
    m_showing = true;
    m_name->setText(ToQString(m_presenter.name));
    m_author->setText(ToQString(m_presenter.author));
    m_author->setEnabled(m_presenter.AuthorEditable());
    m_descr->setText(ToQString(m_presenter.description));
    m_customize->setVisible(m_presenter.CustomizeVisible());
    m_info->setText(ToQString(m_presenter.InfoText()));
    // The normal colour is taken from the dialog, not from this label, whose palette may still
    // hold the warning colour of an earlier call.
    QPalette palette = m_info->palette();
    // A CPU-dependent template is told in the inspector's error colour, which the user sets.
    palette.setColor(QPalette::WindowText,
                     m_presenter.InfoIsWarning()
                         ? ColorOfValue(InspectorColors().errorText, this->palette())
                         : this->palette().color(QPalette::WindowText));
    m_info->setPalette(palette);
    m_prphLabel->setVisible(m_presenter.PrphVisible());
    m_prphMode->setVisible(m_presenter.PrphVisible());
    m_prphMode->clear();
    for (const auto& entry : m_presenter.PrphEntries()) {
        m_prphMode->addItem(ToQString(entry));
    }
    // Must follow the filling: the first addItem into an empty combo box makes row 0 current by
    // itself. With -1 no entry is current.
    m_prphMode->setCurrentIndex(m_presenter.prphSelected);
    m_existing->clear();
    for (const auto& entry : m_presenter.Existing()) {
        m_existing->addItem(ToQString(entry));
    }
    m_existing->setCurrentRow(m_presenter.ExistingSelected());
    m_icon->setIcon(BeanIcon(m_presenter.IconIndex()));
    resize(TemplateDialogWidth, m_presenter.Height());
    m_showing = false;
}

// Pressing Enter on OK also ends up here, since accept is virtual. The edits are read before
// CanClose judges them, and a refusal leaves the dialog open.
void TNewDevDlg::accept() {
    ReadEdits();
    if (m_presenter.CanClose()) {
        QDialog::accept();
    }
}

// Open comes first, so the dialog is filled before it is centred. After the modal run exactly one
// of Cancel and Confirm is called, and Confirm gets the request only on acceptance.
bool TNewDevDlg::RunBeanTemplateDialog(TBeanTemplateRequest& request) {
    m_presenter.Open(request);
    CentreOnScreen(*this);
    if (exec() != QDialog::Accepted) {
        m_presenter.Cancel();
        return false;
    }
    m_presenter.Confirm(request);
    return true;
}

// Without a main panel the image list pointer is null, and the presenter is told of zero images.
TChooseIconDlg::TChooseIconDlg(std::string_view beanName, int current, QWidget* parent)
    : TChooseIconDlg(
          beanName, current, MainPanel() != nullptr ? &MainPanel()->BeanImageList() : nullptr,
          [](int index) { return Shell().GetBeanImageName(index); }, parent) {}

// The image list is used during construction only, for the count and the pictures. Rows follow the
// order of Choices, so row and image index may differ: a choice with index 7 listed third sits in
// row 2, and row 2 is what Select receives.
TChooseIconDlg::TChooseIconDlg(std::string_view beanName, int current, const TImageList* images,
                               const std::function<std::string(int)>& nameOf, QWidget* parent)
    : QDialog(parent),
      m_presenter(beanName, current, images != nullptr ? images->Count() : 0, nameOf) {
    setWindowTitle(ToQString(m_presenter.Caption()));
    resize(IconDialogWidth, IconDialogHeight);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (const auto& choice : m_presenter.Choices()) {
        m_list->addItem(new QListWidgetItem(
            images != nullptr ? images->Icon(choice.index) : QIcon(), ToQString(choice.caption)));
    }
    // A negative value means there is no entry to preselect. This runs before the selection signal
    // is connected, so the presenter does not get its own choice sent back.
    if (m_presenter.Selected() >= 0) {
        m_list->setCurrentRow(m_presenter.Selected());
        m_list->scrollToItem(m_list->currentItem());
    }
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TChooseIconDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TChooseIconDlg::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { Shell().ShowHelpTopic("ChooseIcon"); });
    // The entry shown selected is the one chosen, not the current row: the list's focus makes
    // its first row current without selecting it, and OK must then ask for a choice.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        m_presenter.Select(selected.isEmpty() ? -1 : m_list->row(selected.front()));
    });
}

void TChooseIconDlg::accept() {
    if (m_presenter.CanClose()) {
        QDialog::accept();
    }
}

int ChooseBeanIcon(std::string_view beanName, int current, QWidget* parent) {
    TChooseIconDlg dialog(beanName, current, parent);
    CentreOnScreen(dialog);
    const bool ok = dialog.exec() == QDialog::Accepted;
    return dialog.Presenter().Result(ok);
}

// The returned object refers to images without owning it, so images must live longer. The chooser
// draws from the main panel's list instead, so an index has to mean the same icon in both.
std::unique_ptr<IBeanIconDialog> MakeBeanIconDialog(TBeanImages& images) {
    return std::make_unique<TBeanIconByName>(
        [&images](std::string_view name) {
            // A bean without an icon name shows the default bean image.
            return name.empty() ? DefaultBeanImage : images.FindLoadedBeanImage(name);
        },
        [&images](int index) { return images.GetBeanImageName(index); },
        [](std::string_view beanName, int current) {
            return ChooseBeanIcon(beanName, current, QApplication::activeWindow());
        });
}

} // namespace ds
