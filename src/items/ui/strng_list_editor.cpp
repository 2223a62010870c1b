/*
 * Edits a list of strings as lines of a plain-text memo in a modal dialog, and shows a bitmap in a
 * window of its own. The dialog owns a model and serves as its view: buttons, shortcuts and the
 * context menu start the model's Load and Save, and closing waits for the model's consent. Text
 * enters the memo through SetLines and leaves through Lines; the two must stay inverse, as they
 * share the carriage return sign and m_oneEmptyLine. A caller gets its list changed only after the
 * dialog is accepted.
 */
#include "items/ui/strng_list_editor.h"

#include "foundation/bitmap_file.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <exception>

namespace ds {

namespace {

const QString TextFilter = QStringLiteral("Text Files (*.txt);;All Files (*)");

// The memo takes a carriage return for a line break; inside a line it stands as this visible
// sign, so the line comes back whole and the check on closing still finds the character.
constexpr QChar CarriageReturnSign(0x240D);

} // namespace

// m_model receives *this before m_memo is set, since members are initialised in declaration order,
// so the model's constructor must not call back into the view.
TStrngListEditor::TStrngListEditor(const std::vector<std::string>& lines, bool acceptNonPrintChars,
                                   QWidget* parent)
    : QDialog(parent), m_model(*this, acceptNonPrintChars), m_memo(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("TStrngListEditor"));
    setWindowTitle(ToQString(StrngListEditorCaption));
    setMinimumSize(StrngListEditorMinWidth, StrngListEditorMinHeight);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* save = new QPushButton(QStringLiteral("&Save"), this);
    auto* load = new QPushButton(QStringLiteral("&Load"), this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    // QDialog makes its push buttons auto-default, which would let Enter click one of them; here a
    // button needs a click or its own key.
    for (QPushButton* button : {cancel, save, load, ok}) {
        button->setAutoDefault(false);
        panel->addWidget(button);
    }
    // Index 3 lies after Cancel, Save and Load, so the stretch pushes OK alone to the right edge.
    panel->insertStretch(3);
    layout->addLayout(panel);
    layout->addWidget(m_memo);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setTabChangesFocus(false);
    SetLines(lines);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(load, &QPushButton::clicked, this, [this] { Guarded(&TStrngListEditorModel::Load); });
    connect(save, &QPushButton::clicked, this, [this] { Guarded(&TStrngListEditorModel::Save); });
    auto* loadAction = new QAction(QStringLiteral("&Load picture"), this);
    loadAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    auto* saveAction = new QAction(QStringLiteral("&Save picture"), this);
    saveAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // The actions click the buttons instead of calling the model, so shortcut, menu and button
    // share one guarded path.
    connect(loadAction, &QAction::triggered, load, &QPushButton::click);
    connect(saveAction, &QAction::triggered, save, &QPushButton::click);
    // Added to the dialog itself, the actions answer their shortcuts even while no context menu is
    // open.
    addAction(loadAction);
    addAction(saveAction);
    m_memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_memo, &QWidget::customContextMenuRequested, this,
            [this, loadAction, saveAction](const QPoint& at) {
                QMenu menu(this);
                menu.addAction(loadAction);
                menu.addAction(saveAction);
                menu.exec(m_memo->mapToGlobal(at));
            });
    m_memo->setFocus();
}

TStrngListEditor::~TStrngListEditor() = default;

// Compares the raw label, mnemonic sign included: "&OK" finds the button, "OK" gives nullptr.
QPushButton* TStrngListEditor::Button(const QString& text) const {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// Block by block and as typed: the memo's plain text would turn non-breaking spaces into blanks.
std::vector<std::string> TStrngListEditor::Lines() const {
    std::vector<std::string> lines;
    for (QTextBlock block = m_memo->document()->begin(); block.isValid(); block = block.next()) {
        QString line = block.text();
        line.replace(CarriageReturnSign, QLatin1Char('\r'));
        lines.push_back(FromQString(line));
    }
    // An empty memo is no line at all, unless it was given one empty line.
    if (lines == std::vector<std::string>{std::string()} && !m_oneEmptyLine) {
        // Either way the memo holds one empty block, read as {""}. Given {}, the flag is false and
        // {} comes back; given {""}, it is true and {""} stays. Erasing all the text of a longer
        // list also yields {}.
        lines.clear();
    }
    return lines;
}

// OK, Cancel, Escape and the window's close box all end here. CanClose is told true when the user
// is cancelling; if it refuses, the dialog stays open and exec() keeps running.
void TStrngListEditor::done(int result) {
    if (!m_model.CanClose(result != QDialog::Accepted)) {
        return;
    }
    QDialog::done(result);
}

void TStrngListEditor::SetCaption(std::string_view caption) {
    setWindowTitle(ToQString(caption));
}

// Qt stacks override cursors, so each call with true needs one with false.
void TStrngListEditor::SetBusyCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TStrngListEditor::SetLines(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const auto& line : lines) {
        // Without the swap setPlainText would split "a\rb" into two blocks, and Lines would return
        // two lines for one.
        texts.push_back(ToQString(line).replace(QLatin1Char('\r'), CarriageReturnSign));
    }
    m_oneEmptyLine = lines.size() == 1 && lines.front().empty();
    m_memo->setPlainText(texts.join(QLatin1Char('\n')));
}

std::string TStrngListEditor::AskOpenFile() {
    return FromQString(
        QFileDialog::getOpenFileName(this, QStringLiteral("Open Text"), {}, TextFilter));
}

std::string TStrngListEditor::AskSaveFile() {
    // A dialog object is used here because the default suffix must be set on it: "notes" is
    // returned as "notes.txt". Cancelling gives an empty name.
    QFileDialog dialog(this, QStringLiteral("Save Text"), {}, TextFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return FromQString(dialog.selectedFiles().front());
}

// Runs inside a Qt slot, and exceptions must not travel through Qt's event loop, so they end here
// as a message.
void TStrngListEditor::Guarded(void (TStrngListEditorModel::*action)()) {
    try {
        (m_model.*action)();
    } catch (const std::exception& error) {
        ShowCaughtError(error);
    }
}

QImage ImageOfBitmap(const TBitmap& bitmap) {
    QImage image(bitmap.Width, bitmap.Height, QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height; ++y) {
        for (int x = 0; x < bitmap.Width; ++x) {
            // Format_RGB32 expects FF in the top byte, so it is forced on whatever the bitmap
            // holds there.
            image.setPixel(x, y, 0xFF000000u | bitmap.Pixel(x, y));
        }
    }
    return image;
}

TPicViewer::TPicViewer(const TBitmap& picture, QWidget* parent)
    : QWidget(parent, Qt::Window), m_image(new QLabel(this)) {
    setObjectName(QStringLiteral("TPicViewer"));
    setWindowTitle(QStringLiteral("Picture Viewer"));
    // Closing deletes the object, so a viewer must be created with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(96, 50);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_image);
    m_image->setPixmap(QPixmap::fromImage(ImageOfBitmap(picture)));
    m_image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The 2 is the one-pixel margin on both sides: a 200 × 100 picture opens at 202 × 102, a 10 ×
    // 10 one at the minimum 96 × 50.
    resize(std::max(picture.Width + 2, 96), std::max(picture.Height + 2, 50));
}

TPicViewer::~TPicViewer() = default;

bool TExternalEditors::EditStringList(std::vector<std::string>& lines, bool acceptNonPrintChars) {
    TStrngListEditor dialog(lines, acceptNonPrintChars, QApplication::activeWindow());
    auto& size = StrngListEditorSize();
    dialog.resize(size.width, size.height);
    const int result = dialog.exec();
    // size refers to the remembered value, and it is stored before the result is checked, so a
    // cancelled dialog also keeps its new size.
    size.width = dialog.width();
    size.height = dialog.height();
    if (result != QDialog::Accepted) {
        return false;
    }
    lines = dialog.Lines();
    return true;
}

// Returns at once, without waiting for the window to close. The constructor has already copied the
// pixels into a pixmap, so picture need not outlive the call.
void TExternalEditors::ShowPicture(const TBitmap& picture, int x, int y) {
    auto* viewer = new TPicViewer(picture);
    viewer->move(x, y);
    viewer->show();
}

} // namespace ds
