/*
 * Builds a modal form around a set of test options and turns the user's edits back into such a
 * set. Execute runs the whole round: Fill copies the options into the widgets, the event loop
 * runs, and Chosen reads the widgets only after OK. The widgets are the only store in between, so
 * the caller's options stay untouched until then. The folder picker is a callback given at
 * construction, which keeps the choice of folder dialog out of this class.
 */
#include "shell/ui/auto_test_prj.h"

#include "foundation/ui/qt_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ds {

namespace {
constexpr int DialogHeight = 280;
} // namespace

TAutoTestPrj::TAutoTestPrj(std::function<bool(std::string& folder)> browse, QWidget* parent)
    : QDialog(parent), m_browse(std::move(browse)), m_path(new QLineEdit(this)),
      m_browseButton(new QPushButton(QStringLiteral("Browse..."), this)),
      m_modeGenerate(new QRadioButton(QStringLiteral("Generate and make (and debug*)"), this)),
      m_stopOnErrors(new QCheckBox(QStringLiteral("Stop on errors"), this)),
      m_showMessages(new QCheckBox(QStringLiteral("Show messages"), this)),
      m_allConfigurations(new QCheckBox(QStringLiteral("Test all configuration (targets)"), this)),
      m_autoConnect(new QCheckBox(
          QStringLiteral("Auto-connect beans when the target CPU is switched in the project"),
          this)) {
    setObjectName(QStringLiteral("TAutoTestPrj"));
    setWindowTitle(QStringLiteral("Automatic Test of Projects - Configuration"));
    m_path->setObjectName(QStringLiteral("ProjectsPath"));
    m_path->setToolTip(QStringLiteral(
        "Select path where the automated test should start (it recurses directories)"));
    m_browseButton->setObjectName(QStringLiteral("BtnBrowse"));
    m_browseButton->setToolTip(QStringLiteral("Browse for test starting directory"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Test starting directory:"), this);
    label->setBuddy(m_path);
    layout->addWidget(label);
    auto* pathRow = new QHBoxLayout();
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browseButton);
    layout->addLayout(pathRow);
    auto* mode = new QGroupBox(QStringLiteral("Test Mode"), this);
    auto* modeLayout = new QVBoxLayout(mode);
    // The radio button and the check boxes below were created as children of the dialog; adding
    // them to a group's layout makes the group box their parent.
    modeLayout->addWidget(m_modeGenerate);
    layout->addWidget(mode);
    auto* options = new QGroupBox(QStringLiteral("Test Options"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    for (QCheckBox* box : {m_stopOnErrors, m_showMessages, m_allConfigurations, m_autoConnect}) {
        optionsLayout->addWidget(box);
    }
    layout->addWidget(options);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_browseButton, &QPushButton::clicked, this, &TAutoTestPrj::BtnBrowseClick);
    connect(m_modeGenerate, &QRadioButton::clicked, this, &TAutoTestPrj::ModeGenerateClick);
    // The height is fixed before the resize, so the user can change only the width, which starts
    // at 480.
    setFixedHeight(DialogHeight);
    resize(480, DialogHeight);
}

// Sets every input, so edits left from an earlier cancelled run do not show up when the same
// dialog opens again.
void TAutoTestPrj::Fill(const TAutoTestOptions& options) {
    m_path->setText(ToQString(options.startFolder));
    m_stopOnErrors->setChecked(options.stopOnErrors);
    m_showMessages->setChecked(options.showMessages);
    m_allConfigurations->setChecked(options.allConfigurations);
    m_autoConnect->setChecked(options.autoConnectBeans);
    // The only mode is chosen whenever the dialog opens.
    m_modeGenerate->setChecked(true);
    // Called directly because setChecked does not emit clicked, the signal this handler is
    // connected to.
    ModeGenerateClick();
}

// Starts from default options, so a field without a widget here would come back with its default,
// not with the value passed to Fill.
TAutoTestOptions TAutoTestPrj::Chosen() const {
    TAutoTestOptions options;
    options.startFolder = FromQString(m_path->text());
    options.stopOnErrors = m_stopOnErrors->isChecked();
    options.showMessages = m_showMessages->isChecked();
    options.allConfigurations = m_allConfigurations->isChecked();
    options.autoConnectBeans = m_autoConnect->isChecked();
    return options;
}

bool TAutoTestPrj::Execute(TAutoTestOptions& options) {
    Fill(options);
    // Cancel, Escape and closing the window all end here, with the caller's options unchanged.
    if (exec() != QDialog::Accepted) {
        return false;
    }
    options = Chosen();
    return true;
}

void TAutoTestPrj::ModeGenerateClick() {
    m_allConfigurations->setEnabled(true);
    m_autoConnect->setEnabled(true);
}

void TAutoTestPrj::BtnBrowseClick() {
    // The string goes in as the typed folder and comes back as the chosen one; when the callback
    // is unset or returns false, the field keeps its text.
    std::string folder = FromQString(m_path->text());
    if (m_browse && m_browse(folder)) {
        m_path->setText(ToQString(folder));
    }
}

} // namespace ds
