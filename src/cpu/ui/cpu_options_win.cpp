/*
 * Builds the dialog's widgets in code and joins them to the presenter in both directions. User
 * choices travel from widget signals to the presenter, which answers through the private view
 * methods defined here, such as ShowCombo and SetOkEnabled, so the widgets hold no rules of their
 * own. Combo boxes are shared between both directions by name through m_combos.
 * EditCpuApplicationOptions runs the dialog modally and applies the presenter's result only after
 * it was accepted.
 */
#include "cpu/ui/cpu_options_win.h"

#include "cpu/cpu_bean.h"
#include "foundation/ks_sts.h"
#include "foundation/ui/color_dlg.h"
#include "foundation/ui/qt_text.h"
#include "items/i_shell.h"
#include "items/insp_item.h"
#include "items/inspector_colors.h"
#include "project/project.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace ds {

// The presenter receives *this while the widget pointers are still null, so the view methods may
// be called only once the widgets exist. That is why Load stands at the very end of this
// constructor.
TCpuOptionsWin::TCpuOptionsWin(TCpuOptionsChoices choices, const TCpuAppOptions& options,
                               QWidget* parent)
    : QDialog(parent), m_presenter(std::move(choices), *this) {
    setWindowTitle(QStringLiteral("Application Options"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Makes one labelled row and files the box under its name, the key by which the view methods
    // find it later. The buddy lets the label's & shortcut move the focus to the box.
    const auto addCombo = [&](std::string_view name, const QString& label) {
        auto* combo = new QComboBox;
        combo->setObjectName(ToQString(name));
        auto* caption = new QLabel(label);
        caption->setBuddy(combo);
        form->addRow(caption, combo);
        m_combos[std::string(name)] = combo;
        return std::pair{combo, caption};
    };
    QComboBox* language = addCombo("LangChoose", QStringLiteral("Destination &language:")).first;
    auto [compiler, compilerLabel] = addCombo("CompilerType", QStringLiteral("&Compiler:"));
    m_compilerLabel = compilerLabel;
    QComboBox* debugger = addCombo("DebuggerType", QStringLiteral("&Debugger:")).first;
    auto* ivt = new QGroupBox(QStringLiteral("Interrupt Vector Table Type"));
    auto* ivtLayout = new QVBoxLayout(ivt);
    // The button ids 0 for ROM and 1 for RAM are the very numbers passed to SetIvtType and looked
    // up by ShowIvtType, so they must stay in step with the presenter.
    m_ivt = new QButtonGroup(ivt);
    for (const auto& [index, text] :
         {std::pair{0, "generate into ROM"}, {1, "generate into RAM"}}) {
        auto* radio = new QRadioButton(QString::fromLatin1(text));
        ivtLayout->addWidget(radio);
        m_ivt->addButton(radio, index);
    }
    form->addRow(ivt);
    addCombo("HighNum", QStringLiteral("Number format in high level language:"));
    addCombo("AsmAddr", QStringLiteral("Address format in ASM:"));
    addCombo("AsmData", QStringLiteral("Data format in ASM:"));
    addCombo("AsmBits", QStringLiteral("Bits data format in ASM:"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    // textActivated comes only from a choice by the user, not from setCurrentIndex, so ShowCombo
    // can refill a box without the presenter being called again.
    connect(language, &QComboBox::textActivated, this,
            [this](const QString& text) { m_presenter.ChooseLanguage(FromQString(text)); });
    connect(compiler, &QComboBox::textActivated, this,
            [this](const QString& text) { m_presenter.ChooseCompiler(FromQString(text)); });
    connect(debugger, &QComboBox::textActivated, this,
            [this](const QString& text) { m_presenter.Choose("DebuggerType", FromQString(text)); });
    // Each name must have gone through addCombo above, since at() throws for an unknown key.
    for (const std::string_view name : {"HighNum", "AsmAddr", "AsmData", "AsmBits"}) {
        connect(m_combos.at(std::string(name)), &QComboBox::textActivated, this,
                [this, key = std::string(name)](const QString& text) {
                    m_presenter.Choose(key, FromQString(text));
                });
    }
    connect(m_ivt, &QButtonGroup::idClicked, this, [this](int id) { m_presenter.SetIvtType(id); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The focus moves to OK before Validate, so that a FocusControl call made during
        // validation has the last word. When Validate answers false the dialog stays open.
        m_ok->setFocus();
        if (m_presenter.Validate()) {
            accept();
        }
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { Shell().ShowHelpTopic(CpuOptionsHelpTopic); });
    // The local menu's one item; F1 reaches it while the menu is closed.
    auto* help = new QAction(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("HelpMnu"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    // One action serves both ways: it is listed in the context menu through ActionsContextMenu and
    // its shortcut works throughout the window.
    addAction(help);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(help, &QAction::triggered, this, [] { Shell().ShowHelpTopic(CpuOptionsHelpTopic); });
    m_presenter.Load(options);
}

TCpuOptionsWin::~TCpuOptionsWin() = default;

// The map's transparent comparison finds a string_view without making a string. Unknown names give
// nullptr, which callers must test.
QComboBox* TCpuOptionsWin::Combo(std::string_view name) const {
    const auto found = m_combos.find(name);
    return found == m_combos.end() ? nullptr : found->second;
}

void TCpuOptionsWin::ShowCombo(std::string_view name, const TCpuCombo& combo) {
    QComboBox* box = Combo(name);
    if (box == nullptr) {
        return;
    }
    const QSignalBlocker block(box);
    box->clear();
    // -1 leaves the box without a selection when combo.text is not among the items. With equal
    // items the last one wins: for "A", "B", "A" and the text "A" the index is 2.
    int current = -1;
    for (std::size_t i = 0; i < combo.items.size(); ++i) {
        box->addItem(ToQString(combo.items[i]));
        if (combo.items[i] == combo.text) {
            current = static_cast<int>(i);
        }
    }
    box->setCurrentIndex(current);
}

void TCpuOptionsWin::ShowCompilerLabel(std::string_view text, bool error) {
    m_compilerLabel->setText(ToQString(text));
    // Only the text colour changes. Without an error it is taken from the dialog's palette, which
    // undoes an earlier error colour.
    QPalette colours = m_compilerLabel->palette();
    // The error shows in the colour the user chose for errors in the inspector.
    colours.setColor(QPalette::WindowText,
                     error ? ColorOfValue(InspectorColors().errorText, palette())
                           : palette().color(QPalette::WindowText));
    m_compilerLabel->setPalette(colours);
}

void TCpuOptionsWin::ShowIvtType(int index) {
    // An index without a button changes nothing. setChecked does not raise idClicked, so the
    // presenter hears no echo.
    if (QAbstractButton* radio = m_ivt->button(index)) {
        radio->setChecked(true);
    }
}

void TCpuOptionsWin::SetOkEnabled(bool enabled) {
    m_ok->setEnabled(enabled);
}

void TCpuOptionsWin::FocusControl(std::string_view name) {
    if (QComboBox* box = Combo(name)) {
        box->setFocus();
    }
}

void EditCpuApplicationOptions(TProject& project, TComp* cpuBean,
                               const TCompilerDescriptions& compilers, QWidget* parent) {
    // The cast also gives null for a null bean, so one test covers both cases.
    auto* cpu = dynamic_cast<TCpu*>(cpuBean);
    if (cpu == nullptr) {
        return;
    }
    if (project.TemporaryCpu() != nullptr) {
        WarningBeep();
        return;
    }
    TCpuOptionsWin window(CpuOptionsChoicesOf(*cpu, compilers, project.Status().Frozen),
                          CpuAppOptionsOf(*cpu), parent);
    window.setWindowTitle(
        ToQString(TCpuOptionsWinPresenter::Caption(cpu->GetName(), cpu->GetTypeName())));
    if (window.exec() != QDialog::Accepted) {
        return;
    }
    // The result is read while the window, which owns the presenter, is still alive.
    ApplyCpuApplicationOptionsOk(project, *cpu, window.Presenter().Result());
}

} // namespace ds
