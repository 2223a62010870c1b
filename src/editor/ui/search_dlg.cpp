/*
 * Builds one form that serves as either Find or Replace, chosen once by the constructor's replace
 * flag. The widgets themselves hold the state: SetText and SetOptions write it, while Text,
 * Replacement and Options read it back on demand. A click on the action button calls onReplace or
 * onFind with the dialog, and the receiver reads the fields from there.
 */
#include "editor/ui/search_dlg.h"

#include "foundation/ui/qt_text.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ds {

TSearchDlg::TSearchDlg(bool replace, const std::string& text, const TSearchOptions& options,
                       QWidget* parent)
    : QDialog(parent), m_replace(replace), m_text(new QLineEdit(this)),
      m_wholeWord(new QCheckBox(QStringLiteral("&Whole words only"), this)),
      m_matchCase(new QCheckBox(QStringLiteral("&Case sensitive"), this)),
      m_down(new QRadioButton(QStringLiteral("&Forward"), this)),
      m_up(new QRadioButton(QStringLiteral("&Backward"), this)) {
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout();
    fields->addRow(QStringLiteral("&Text to find:"), m_text);
    // In a Find dialog m_replacement and m_replaceAll stay null, so the methods that use them test
    // the pointer first.
    if (replace) {
        m_replacement = new QLineEdit(this);
        fields->addRow(QStringLiteral("&Replace with:"), m_replacement);
    }
    layout->addLayout(fields);
    auto* row = new QHBoxLayout();
    auto* optionsBox = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QVBoxLayout(optionsBox);
    optionsLayout->addWidget(m_wholeWord);
    optionsLayout->addWidget(m_matchCase);
    if (replace) {
        m_replaceAll = new QCheckBox(QStringLiteral("Replace &all"), this);
        optionsLayout->addWidget(m_replaceAll);
    }
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionLayout = new QVBoxLayout(direction);
    directionLayout->addWidget(m_down);
    directionLayout->addWidget(m_up);
    row->addWidget(optionsBox);
    row->addWidget(direction);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* act =
        new QPushButton(replace ? QStringLiteral("&Replace") : QStringLiteral("&Find"), this);
    act->setObjectName(QStringLiteral("SearchButton"));
    // The default button also answers Enter pressed in a text field.
    act->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(act);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // The callback is looked up at the click, so the owner may set it after construction; while it
    // is empty the click does nothing. The dialog stays open afterwards.
    connect(act, &QPushButton::clicked, this, [this] {
        const auto& run = m_replace ? onReplace : onFind;
        if (run) {
            run(*this);
        }
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    SetText(text);
    SetOptions(options);
}

std::string TSearchDlg::Text() const {
    return FromQString(m_text->text());
}

std::string TSearchDlg::Replacement() const {
    return m_replacement != nullptr ? FromQString(m_replacement->text()) : std::string();
}

TSearchOptions TSearchDlg::Options() const {
    TSearchOptions options;
    // Forward is read as "not backward", so it is also the answer if neither button is checked.
    options.down = !m_up->isChecked();
    options.wholeWord = m_wholeWord->isChecked();
    options.matchCase = m_matchCase->isChecked();
    options.replaceAll = m_replaceAll != nullptr && m_replaceAll->isChecked();
    return options;
}

// Leaving out the replacement clears that field in a Replace dialog.
void TSearchDlg::SetText(const std::string& text, const std::string& replacement) {
    m_text->setText(ToQString(text));
    if (m_replacement != nullptr) {
        m_replacement->setText(ToQString(replacement));
    }
}

void TSearchDlg::SetOptions(const TSearchOptions& options) {
    // Both buttons sit in the Direction box and exclude each other. With down false, Qt ignores
    // unchecking a checked m_down, and checking m_up then clears it, so both calls are needed.
    m_down->setChecked(options.down);
    m_up->setChecked(!options.down);
    m_wholeWord->setChecked(options.wholeWord);
    m_matchCase->setChecked(options.matchCase);
    if (m_replaceAll != nullptr) {
        m_replaceAll->setChecked(options.replaceAll);
    }
}

} // namespace ds
