/*
 * Builds the two modal dialogs around project creation and the free functions that run them and
 * turn the outcome into plain values. In the item dialog the tab index picks a list from
 * BuildContentList(); Fill() keeps it in m_entries and mirrors it row for row in the list widget,
 * so SelectedText() can go from the current row straight to its entry. The image size lives in two
 * exclusive tool buttons while a dialog is open and in a file-level flag between dialogs. The
 * template dialog checks its fields when OK is pressed, and its caller copies them out after
 * acceptance only.
 */
#include "environment/ui/new_project_dlg.h"

#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/message_box.h"
#include "foundation/ui/help_topic_property.h"
#include "foundation/ui/qt_text.h"
#include "platform/path_resolver.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace ds {

// The image size chosen last, kept for the rest of the program run.
static bool s_smallImages = false;

// The installation's picture beside the lists, when it has one.
static void LoadWizardImage(QLabel& image) {
    try {
        const QPixmap picture(
            ToQString(ResolveUnderRoot(InstallRoot(), "Config\\KS\\BeanWizard.bmp")));
        // QPixmap reports a file it cannot load as a null pixmap instead of throwing, so this test
        // covers a missing picture and the handler below covers a failed path lookup.
        if (!picture.isNull()) {
            image.setPixmap(picture);
        }
    } catch (const std::exception&) {
        // No installation folder to look in: the panel shows no picture.
    }
}

TNewProjectDlg::TNewProjectDlg(const TNewItemContext& context, bool projectOnly, QWidget* parent)
    : QDialog(parent), m_context(context), m_tabs(new QTabBar), m_list(new QListWidget),
      m_small(new QToolButton), m_large(new QToolButton) {
    setWindowTitle(projectOnly ? QStringLiteral("New project") : QStringLiteral("New ..."));
    // The book has no page of this dialog; its quick start begins with a new project.
    setProperty(HelpTopicProperty, QStringLiteral("Quickstart"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_tabs->addTab(QStringLiteral("&Project"));
    if (!projectOnly) {
        m_tabs->addTab(QStringLiteral("&Documentation"));
        // The module tab comes last, so indices 0 and 1 mean the same with or without it;
        // BuildContentList() and the caller of ShowNewItemDialog() get the bare index.
        if (OffersUserModules(context)) {
            m_tabs->addTab(QStringLiteral("User &Module"));
        }
    }
    top->addWidget(m_tabs, 1);
    m_small->setText(QStringLiteral("Small"));
    m_small->setToolTip(QStringLiteral("Show small images"));
    m_large->setText(QStringLiteral("Large"));
    m_large->setToolTip(QStringLiteral("Show large images"));
    for (QToolButton* button : {m_small, m_large}) {
        button->setCheckable(true);
        button->setAutoExclusive(true);
        top->addWidget(button);
    }
    (s_smallImages ? m_small : m_large)->setChecked(true);
    layout->addLayout(top);
    auto* body = new QHBoxLayout;
    auto* panel = new QGroupBox(QStringLiteral("Create new ..."));
    panel->setObjectName(QStringLiteral("ImagePanel"));
    auto* panelLayout = new QVBoxLayout(panel);
    auto* wizard = new QLabel;
    wizard->setObjectName(QStringLiteral("WizardImage"));
    wizard->setToolTip(
        QStringLiteral("Please select startup project prepared for you by Dadarev Studio"));
    LoadWizardImage(*wizard);
    auto* hint = new QLabel(QStringLiteral("You can create you own project template using File | "
                                           "Save As Project Template from main menu"));
    hint->setObjectName(QStringLiteral("StaticHint"));
    hint->setWordWrap(true);
    panelLayout->addWidget(wizard);
    panelLayout->addWidget(hint);
    panelLayout->addStretch();
    // A column beside the list, about thirty characters wide; the list takes the rest.
    panel->setMaximumWidth(fontMetrics().averageCharWidth() * 30);
    body->addWidget(panel);
    body->addWidget(m_list, 1);
    layout->addLayout(body, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected after the tabs exist: the first addTab() on an empty bar emits currentChanged, and
    // Fill() would then use m_ok before it is set. The hint is about project templates, so it
    // shows on tab 0 only.
    connect(m_tabs, &QTabBar::currentChanged, this, [this, hint](int tab) {
        hint->setVisible(tab == 0);
        Fill();
    });
    // Follows the selection and not the current row, since a row can be current without being
    // selected.
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_ok->setEnabled(!m_list->selectedItems().isEmpty()); });
    // Goes through the button instead of accept(), so a disabled OK also blocks the double-click.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { m_ok->click(); });
    // One connection is enough: the buttons exclude each other, so m_small toggles on a switch in
    // either direction.
    connect(m_small, &QToolButton::toggled, this, [this] { ApplyViewStyle(); });
    m_list->setMouseTracking(true);
    // The first tab became current before the connection above existed, so the first list is
    // filled by hand.
    Fill();
    resize(520, 360);
}

// Runs after Cancel as well as OK, so the image size is remembered either way. The button can
// still be read, because QWidget deletes its children after this body.
TNewProjectDlg::~TNewProjectDlg() {
    s_smallImages = m_small->isChecked();
}

// Replaces m_entries and the rows together, in the same order and with no entry skipped or sorted;
// SelectedText() depends on row n being entry n.
void TNewProjectDlg::Fill() {
    m_list->clear();
    m_entries = BuildContentList(m_tabs->currentIndex(), m_context);
    for (const TNewItemEntry& entry : m_entries) {
        auto* item = new QListWidgetItem(ToQString(entry.caption), m_list);
        item->setToolTip(ToQString(entry.hint));
        const std::optional<std::string> small =
            entry.smallIcon.empty() ? std::nullopt : DataFiles().FindDataRoot(entry.smallIcon);
        const std::optional<std::string> large =
            entry.largeIcon.empty() ? std::nullopt : DataFiles().FindDataRoot(entry.largeIcon);
        QIcon icon = style()->standardIcon(m_tabs->currentIndex() == 0 ? QStyle::SP_DirIcon
                                                                       : QStyle::SP_FileIcon);
        // An entry's own icon needs both files: with the small one alone, a project row keeps the
        // standard folder icon. The two sizes registered here are the ones ApplyViewStyle() asks
        // for.
        if (small && large) {
            icon = QIcon();
            icon.addFile(ToQString(*small), QSize(16, 16));
            icon.addFile(ToQString(*large), QSize(32, 32));
        }
        item->setIcon(icon);
    }
    // No selection change is signalled when nothing was selected before, as on the first call, so
    // OK is switched off here explicitly.
    m_ok->setEnabled(false);
    ApplyViewStyle();
    m_list->setFocus();
}

// Tests m_large alone, since the exclusive pair makes "not large" mean small. Movement and
// dragging are set after setViewMode(), which adjusts drag and drop to the mode itself.
void TNewProjectDlg::ApplyViewStyle() {
    const bool large = m_large->isChecked();
    m_list->setViewMode(large ? QListView::IconMode : QListView::ListMode);
    m_list->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
    m_list->setMovement(large ? QListView::Free : QListView::Static);
    m_list->setDragEnabled(large);
}

std::string TNewProjectDlg::SelectedText() const {
    const int row = m_list->currentRow();
    // Keyboard focus can give the list a current row with nothing selected, so a valid row alone
    // does not count as a choice.
    if (row < 0 || row >= static_cast<int>(m_entries.size()) || m_list->selectedItems().isEmpty()) {
        return {};
    }
    const TNewItemEntry& entry = m_entries[static_cast<std::size_t>(row)];
    // The marker replaces the text on the project tab only. An entry with hasInfo false gives
    // EmptyProjectMarker on tab 0, but its own text on tab 1 or 2.
    return entry.hasInfo || m_tabs->currentIndex() != 0 ? entry.text
                                                        : std::string(EmptyProjectMarker);
}

std::string ShowNewProjectDialog(QWidget* parent) {
    TNewProjectDlg dialog({}, true, parent);
    // The constructor has already filled the list, so the entries can be counted without showing
    // the dialog. A single entry leaves nothing to choose.
    if (dialog.EntryCount() == 1) {
        return std::string(EmptyProjectMarker);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const std::string text = dialog.SelectedText();
    // An accepted entry without text becomes the marker, so that an empty result remains the sign
    // of Cancel.
    return text.empty() ? std::string(EmptyProjectMarker) : text;
}

int ShowNewItemDialog(const TNewItemContext& context, std::string& text, QWidget* parent) {
    TNewProjectDlg dialog(context, false, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return -1;
    }
    // Written after acceptance only; on Cancel the caller's text stays as it was.
    text = dialog.SelectedText();
    return dialog.Tabs()->currentIndex();
}

TNewPrjTemplDlg::TNewPrjTemplDlg(const std::string& fileName, const std::string& name,
                                 const std::string& description, QWidget* parent)
    : QDialog(parent), m_file(new QLineEdit(ToQString(fileName))),
      m_name(new QLineEdit(ToQString(name))),
      m_description(new QPlainTextEdit(ToQString(description))) {
    setWindowTitle(QStringLiteral("New Project Template"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_file->setToolTip(QStringLiteral("Project file name. Simple name without path and "
                                      "extension. Value in this field is required."));
    m_name->setToolTip(QStringLiteral(
        "Project template name with very short description of the project. This value will be "
        "visible in Dadarev Studio. Value in this field is required."));
    m_description->setToolTip(
        QStringLiteral("Project template description. Value in this field is not required."));
    form->addRow(QStringLiteral("Project &File Name:"), m_file);
    form->addRow(QStringLiteral("Project Template &Name:"), m_name);
    layout->addLayout(form);
    auto* descriptionLabel = new QLabel(QStringLiteral("Project Template &Long Description:"));
    // QFormLayout makes its labels buddies of their fields by itself. This label stands outside
    // the form, so its shortcut needs the buddy set here.
    descriptionLabel->setBuddy(m_description);
    layout->addWidget(descriptionLabel);
    layout->addWidget(m_description, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    // OK leads to the check first, and accept() runs only when the message is empty, so exec()
    // returns Accepted only for fields that passed. Otherwise the dialog stays open with the focus
    // on the field at fault: "PrjFileName" means the file name, any other value the template name.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        std::string focus;
        const std::string message = CheckProjectTemplateFields(FromQString(m_file->text()),
                                                               FromQString(m_name->text()), focus);
        if (message.empty()) {
            accept();
            return;
        }
        ShowMessageBox(ERROR, message);
        (focus == "PrjFileName" ? m_file : m_name)->setFocus();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TNewPrjTemplDlg::~TNewPrjTemplDlg() = default;

bool ShowNewProjectTemplateDialog(std::string& fileName, std::string& name,
                                  std::string& description, QWidget* parent) {
    TNewPrjTemplDlg dialog(fileName, name, description, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // Closing only hides the dialog; its fields can be read until the local object goes out of
    // scope.
    fileName = FromQString(dialog.FileNameEdit()->text());
    name = FromQString(dialog.NameEdit()->text());
    description = FromQString(dialog.DescriptionEdit()->toPlainText());
    return true;
}

} // namespace ds
