/*
 * Builds the options dialog and moves values between its controls and a settings record. The
 * dialog keeps no record of its own: the caller uses Fill before showing it and Take once it has
 * been accepted, so a Cancel leaves the settings as they were.
 */
#include "editor/ui/editor_options_dlg.h"

#include "editor/editor_settings.h"
#include "foundation/ui/qt_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ds {

namespace {

// A null hint leaves the box without a tool tip. The parent owns the box and deletes it.
QCheckBox* Check(QWidget* parent, const char* caption, const char* hint) {
    auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
    if (hint != nullptr) {
        box->setToolTip(QString::fromLatin1(hint));
    }
    return box;
}

} // namespace

TEditorOptionsDlg::TEditorOptionsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("EditorOptionsDlg"));
    setWindowTitle(QStringLiteral("Editor Options"));
    auto* layout = new QVBoxLayout(this);
    auto* editGroup = new QGroupBox(QStringLiteral("Edit Operations"), this);
    auto* editLayout = new QVBoxLayout(editGroup);
    m_preserveCurPos = Check(editGroup, "Preserve cursor position during paste",
                             "Cursor stays on the same position (line and column) during pasting "
                             "text from clipboard.");
    m_useTabChar = Check(editGroup, "Use tab character",
                         "Use #9 character if TAB key is pressed. Otherwice TAB is converted to "
                         "spaces.");
    editLayout->addWidget(m_preserveCurPos);
    editLayout->addWidget(m_useTabChar);
    layout->addWidget(editGroup);

    auto* optionsGroup = new QGroupBox(QStringLiteral("Editor Options"), this);
    auto* options = new QVBoxLayout(optionsGroup);
    m_separateTabs = Check(
        optionsGroup, "Show modules in separate &tabs",
        "If checked modules are show always in separate tabs. If unchecked modules in the same "
        "directory, with the same name and supported by the selected compiler are shown in the "
        "same tab (you may switch between them by clicking on the first icon in the toolbar)");
    m_lineNumbers =
        Check(optionsGroup, "Show &line numbers", "Display line numbers in the left gutter");
    m_highlighting = Check(optionsGroup, "Syntax &highlighting", nullptr);
    m_noHorizScrollBar =
        Check(optionsGroup, "No horizontal scroll-bar",
              "Horizontal scroll-bar is not visible. Note: Vertical scroll-bar is always visible. "
              "Scroll-bar is displayed only if the text exceeds window size.");
    m_frameLine =
        Check(optionsGroup, "Outline current line", "Draw dashed lines around current line");
    m_tabSize = new QSpinBox(optionsGroup);
    m_tabSize->setRange(1, 64);
    m_tabSize->setToolTip(QStringLiteral("Tab size in characters."));
    auto* tabRow = new QFormLayout();
    // addRow makes the spin box the buddy of its label, so the label's Alt key moves the focus
    // into the box.
    tabRow->addRow(QStringLiteral("&Tab size:"), m_tabSize);
    m_hintDelay = new QSlider(Qt::Horizontal, optionsGroup);
    // One step stands for 100 ms in the editor window, so 2 is a wait of 200 ms and 40 one of 4
    // seconds; 0 turns the hints off.
    m_hintDelay->setRange(0, 40);
    m_hintDelay->setTickPosition(QSlider::TicksBelow);
    m_hintDelay->setTickInterval(1);
    m_hintLabel = new QLabel(QStringLiteral("Hint delay: 200 ms"), optionsGroup);
    connect(m_hintDelay, &QSlider::valueChanged, this,
            [this](int p) { m_hintLabel->setText(ToQString(HintDelayLabel(p))); });
    // The order of these calls, not that of creation, decides what is seen: the tab size stands
    // above the scroll-bar option although it was created after it.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_separateTabs, m_lineNumbers, m_highlighting}) {
        options->addWidget(w);
    }
    options->addLayout(tabRow);
    options->addWidget(m_noHorizScrollBar);
    options->addWidget(m_hintDelay);
    options->addWidget(m_hintLabel);
    options->addWidget(m_frameLine);
    layout->addWidget(optionsGroup);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both buttons only close the dialog with a result; nothing is written to the settings here.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TEditorOptionsDlg::Fill(const TEditorSettings& s) {
    m_preserveCurPos->setChecked(s.PreserveCurPosDuringPaste);
    m_useTabChar->setChecked(s.UseTabChar);
    // The box asks the opposite of what the setting stores, so it is turned round here and again
    // in Take.
    m_separateTabs->setChecked(!s.ModulesInOneWindow);
    m_lineNumbers->setChecked(s.ShowLineNumbers);
    m_highlighting->setChecked(s.SyntaxHighlighting);
    // The spin box pulls a value outside 1 to 64 into its range, so a stored 0 would come back
    // from Take as 1.
    m_tabSize->setValue(s.TabSize);
    m_noHorizScrollBar->setChecked(s.NoHorizScrollBar);
    m_hintDelay->setValue(s.HintDelay);
    // The label is set by hand because the slider signals only a change: a HintDelay equal to the
    // slider's present value, such as 0 in a new dialog, would otherwise leave the text from the
    // constructor.
    m_hintLabel->setText(ToQString(HintDelayLabel(s.HintDelay)));
    m_frameLine->setChecked(s.FrameLine);
}

void TEditorOptionsDlg::Take(TEditorSettings& s) const {
    s.PreserveCurPosDuringPaste = m_preserveCurPos->isChecked();
    s.UseTabChar = m_useTabChar->isChecked();
    s.ModulesInOneWindow = !m_separateTabs->isChecked();
    s.ShowLineNumbers = m_lineNumbers->isChecked();
    s.SyntaxHighlighting = m_highlighting->isChecked();
    // The ranges of the controls, at most 64 here and 40 for the delay, fit the one-byte fields.
    s.TabSize = static_cast<std::uint8_t>(m_tabSize->value());
    s.NoHorizScrollBar = m_noHorizScrollBar->isChecked();
    s.HintDelay = static_cast<std::uint8_t>(m_hintDelay->value());
    s.FrameLine = m_frameLine->isChecked();
}

QString TEditorOptionsDlg::HintDelayText() const {
    return m_hintLabel->text();
}

} // namespace ds
