/*
 * Runs one frameless dialog in two roles: a splash with a picture, a status text and a progress
 * bar, then a modal chooser with buttons and a tip in a window of its own. The presenter makes the
 * decisions and calls back for pictures, layout, tips and closing, while m_chooser records the
 * role. The buttons are made on first need; until then the layout and the tutorial setting wait in
 * members and are applied when the buttons appear. A tip may stay up after the panel is hidden,
 * and an application-wide event filter then ends it.
 */
#include "shell/ui/start_panel.h"

#include "shell/html_hint.h"
#include "shell/ui/html_hint_window.h"

#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace ds {

namespace {

// The parent owns the button. It comes back hidden, to be shown by ShowChooser or
// SetNextTipVisible.
QPushButton* MakeChoiceButton(QWidget* parent, const char* objectName, const QString& caption,
                              const QString& hint) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(objectName));
    button->setFlat(true);
    // Links rather than buttons: they never take the focus nor Enter, which closes the panel
    // without a choice.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(hint);
    // A button that cannot be chosen ("Open last project" without a last project) is grey, as
    // the white letters would show it as open to a click.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: bold; border: none; }"
                       "QPushButton:hover { text-decoration: underline; }"
                       "QPushButton:disabled { color: gray; }"));
    // Sized only after the style sheet is set, as the bold letters decide the width that
    // PlaceButtons works with.
    button->adjustSize();
    button->hide();
    return button;
}

} // namespace

TStartPanel::TStartPanel(TTipsOfDay* tips, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_image(new QLabel(this)),
      m_status(new QLabel(QStringLiteral("Initialization of the Dadarev Studio ....."), this)),
      m_progress(new QProgressBar(this)), m_presenter(*this, tips) {
    setObjectName(QStringLiteral("TStartPanel"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    m_image->setObjectName(QStringLiteral("Image"));
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setGeometry(0, 0, StartImageWidth, StartImageHeight);
    m_status->setObjectName(QStringLiteral("InitStatus"));
    m_status->setStyleSheet(QStringLiteral("color: white;"));
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setRange(0, SplashSteps);
    m_progress->setTextVisible(false);
    resize(StartImageWidth, StartImageHeight);
    // Gives the labels and the bar their places, and m_layout a value, before any picture is
    // loaded.
    ApplyLayout(TStartPanelLayout{});
    // F1 is the panel's own key, held as an action of the panel so no other window's help takes
    // it; the menu only shows it.
    m_help = new QAction(QStringLiteral("Help"), this);
    m_help->setShortcut(QKeySequence(Qt::Key_F1));
    m_help->setShortcutContext(Qt::WindowShortcut);
    connect(m_help, &QAction::triggered, this, [this] { m_presenter.Help(); });
    addAction(m_help);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // The menu borrows the action and does not own it, so m_help survives when the menu goes
        // out of scope.
        menu.addAction(m_help);
        menu.exec(mapToGlobal(at));
    });
}

TStartPanel::~TStartPanel() = default;

// Makes the whole set at the first call and returns the same set afterwards. The callers that must
// not bring the buttons into being test m_buttons themselves.
TStartPanel::TChoiceButtons& TStartPanel::Buttons() {
    if (m_buttons) {
        return *m_buttons;
    }
    m_buttons =
        TChoiceButtons{MakeChoiceButton(this, "OpenLastBtn", QStringLiteral("&Open last project"),
                                        QStringLiteral("Open last saved project")),
                       MakeChoiceButton(this, "LoadBtn", QStringLiteral("Open &existing project"),
                                        QStringLiteral("Open existing project from disk")),
                       MakeChoiceButton(this, "NewBtn", QStringLiteral("Open &new project"),
                                        QStringLiteral("Open new project")),
                       MakeChoiceButton(this, "TutorialBtn", QStringLiteral("&Tutorial course"),
                                        QStringLiteral("Open new project")),
                       MakeChoiceButton(this, "BenefitsBtn", QStringLiteral("&Benefits"),
                                        QStringLiteral("Open the user documentation")),
                       MakeChoiceButton(this, "NextTipBtn", QStringLiteral("&Next Tip >>"),
                                        QStringLiteral("Show next tip of the day"))};
    const TChoiceButtons& b = *m_buttons;
    connect(b.openLast, &QPushButton::clicked, this,
            [this] { m_presenter.Choose(TStartChoice::OpenLast); });
    connect(b.load, &QPushButton::clicked, this,
            [this] { m_presenter.Choose(TStartChoice::OpenExisting); });
    connect(b.newProject, &QPushButton::clicked, this,
            [this] { m_presenter.Choose(TStartChoice::NewProject); });
    connect(b.tutorial, &QPushButton::clicked, this,
            [this] { m_presenter.Choose(TStartChoice::Tutorial); });
    connect(b.benefits, &QPushButton::clicked, this, [this] { m_presenter.Benefits(); });
    // m_chooser is read at the click, not here, so the presenter hears the role the panel has by
    // then.
    connect(b.nextTip, &QPushButton::clicked, this, [this] { m_presenter.NextTip(m_chooser); });
    // Carries over what SetTutorialEnabled was told before the buttons existed.
    b.tutorial->setEnabled(m_tutorialEnabled);
    for (QPushButton* button :
         {b.openLast, b.load, b.newProject, b.tutorial, b.benefits, b.nextTip}) {
        // As a filter the panel sees a shortcut before the button does, which lets eventFilter
        // settle a letter that two buttons share.
        button->installEventFilter(this);
    }
    // Must follow the assignment to m_buttons, which PlaceButtons reads without testing it.
    PlaceButtons();
    return *m_buttons;
}

QPushButton* TStartPanel::Button(TStartChoice choice) {
    switch (choice) {
    case TStartChoice::OpenLast:
        return Buttons().openLast;
    case TStartChoice::OpenExisting:
        return Buttons().load;
    case TStartChoice::NewProject:
        return Buttons().newProject;
    case TStartChoice::Tutorial:
        return Buttons().tutorial;
    default:
        return nullptr; // no button of its own
    }
}

void TStartPanel::ShowSplash() {
    try {
        m_presenter.LoadStartImage();
    } catch (const std::exception& error) {
        // The splash keeps its plain layout without a picture; the user learns which is missing.
        ShowCaughtError(error);
    }
    // Set before show(), because showEvent passes it on to the presenter.
    m_chooser = false;
    CentreOnScreen();
    show();
    // A panel that is already visible gets no show event, so the presenter is told here as well.
    m_presenter.Activate(false);
}

// Hides the panel but leaves its tip up until the next press of a key or mouse button. Without a
// tip it changes nothing and returns false.
bool TStartPanel::KeepTip() {
    if (!m_tip) {
        return false;
    }
    hide();
    // The tip is shown and raised after the panel is hidden, so that it stays up even if it was
    // hidden along with the panel.
    m_tip->show();
    m_tip->raise();
    if (!m_keepingTip) {
        m_keepingTip = true;
        // From here on the events of the whole application pass through eventFilter, until
        // HintWindowClosed takes the filter away.
        qApp->installEventFilter(this);
    }
    return true;
}

// Serves two installations: on each choice button, to settle ambiguous shortcuts, and on the
// application while a tip is kept, to notice the next press.
bool TStartPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Shortcut && m_buttons) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        const TChoiceButtons& b = *m_buttons;
        QPushButton* const inPanelOrder[] = {b.openLast, b.load,     b.newProject,
                                             b.tutorial, b.benefits, b.nextTip};
        if (shortcut->isAmbiguous() && std::find(std::begin(inPanelOrder), std::end(inPanelOrder),
                                                 watched) != std::end(inPanelOrder)) {
            // Two buttons may share a letter ("Open &new project", "&Next Tip >>"): the first of
            // them in the panel's order takes the key, where Qt would press neither.
            for (QPushButton* button : inPanelOrder) {
                // With Alt+N and both "Open &new project" and "&Next Tip >>" visible and enabled,
                // the first is clicked. A hidden or disabled button is passed over, so the key
                // goes to the next one that carries it.
                if (button->isVisible() && button->isEnabled() &&
                    QKeySequence::mnemonic(button->text()) == shortcut->key()) {
                    button->animateClick();
                    // Returning true keeps the ambiguous shortcut from reaching the button itself.
                    return true;
                }
            }
        }
    }
    if (m_keepingTip) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
            // The press is not swallowed: it goes on to the base class below and so can still
            // reach the window it was meant for.
            HintWindowClosed();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TStartPanel::HintWindowClosed() {
    m_keepingTip = false;
    qApp->removeEventFilter(this);
    if (m_tip) {
        // The press may be on its way to the tip: it goes once the press is handled.
        m_tip->hide();
        // m_tip gives up ownership at once, so TipShown() is false from here and the tip is
        // deleted a single time, by the event loop.
        m_tip.release()->deleteLater();
    }
}

void TStartPanel::CentreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// Steps that come within one screen frame of the last direct paint are held back, and only the
// latest of them is painted when the event loop turns. At 60 Hz a frame is 1000 / 60, cut to 16
// ms, which is also the value taken when the rate is unknown. A negative m_progressPending means
// that nothing is waiting.
void TStartPanel::SetSplashProgress(int position) {
    const QScreen* shown = screen();
    const qreal rate = shown != nullptr ? shown->refreshRate() : 0;
    const auto frameMs = static_cast<qint64>(rate >= 1 ? 1000 / rate : 16);
    if (m_progressPainted.isValid() && !m_progressPainted.hasExpired(frameMs)) {
        // One timer is enough for a run of steps: it is started for the first of them, and later
        // ones only replace the waiting position.
        if (m_progressPending < 0) {
            QTimer::singleShot(0, this, [this] {
                if (m_progressPending >= 0) {
                    PaintProgress(std::exchange(m_progressPending, -1));
                }
            });
        }
        m_progressPending = position;
        return;
    }
    // A timer may still be queued from an earlier step. With nothing pending it does no work, so
    // it cannot set the bar back to an older position.
    m_progressPending = -1;
    PaintProgress(position);
    m_progressPainted.start();
}

// Sets the value and, where the style allows it, repaints just the strip between the old and the
// new end of the fill.
void TStartPanel::PaintProgress(int position) {
    const int before = m_progress->value();
    // The strip below is found for a bar filled from the left, in a style known to draw its fill
    // the same along its length (Qt's own); another style may shade the fill by its length.
    const QString style = m_progress->style()->name();
    const bool stripPaints = m_progress->orientation() == Qt::Horizontal &&
                             m_progress->layoutDirection() == Qt::LeftToRight &&
                             !m_progress->invertedAppearance() &&
                             (style.compare(QStringLiteral("fusion"), Qt::CaseInsensitive) == 0 ||
                              style.compare(QStringLiteral("windows"), Qt::CaseInsensitive) == 0);
    // In these cases the bar's own update is left to do the work: nothing moves, the strip cannot
    // be relied on, or nothing is to be painted now.
    if (position == before || !stripPaints || !m_progress->isVisible() ||
        !m_progress->updatesEnabled()) {
        m_progress->setValue(position);
        return;
    }
    // The bar would repaint whole at each step, its frame and its fill drawn anew, though only
    // the part where its fill ends changes: the rest stays as painted.
    m_progress->setAttribute(Qt::WA_UpdatesDisabled, true);
    m_progress->setValue(position);
    m_progress->setAttribute(Qt::WA_UpdatesDisabled, false);
    // setValue ignores a position outside the range, so the value may be unchanged and there is no
    // strip to paint.
    if (m_progress->value() == before) {
        return;
    }
    // At least 1, so that an empty range does not divide by zero.
    const int span = std::max(1, m_progress->maximum() - m_progress->minimum());
    const auto fillEnd = [&](int value) {
        // The product is formed in 64 bits, so a large value times the width does not overflow.
        // For a bar 400 wide with a span of 20, going from 5 to 6 moves the end from 100 to 120,
        // and the strip runs from 92 to 128.
        return static_cast<int>(static_cast<qint64>(value - m_progress->minimum()) *
                                m_progress->width() / span);
    };
    // The end's rounding and its smoothed edges reach a few pixels either side.
    constexpr int EndReach = 8;
    const int left = std::min(fillEnd(before), fillEnd(m_progress->value())) - EndReach;
    const int right = std::max(fillEnd(before), fillEnd(m_progress->value())) + EndReach;
    // Paints at once, where update() would wait for an event loop that may not turn while the
    // program is starting.
    m_progress->repaint(QRect(left, 0, right - left, m_progress->height()));
}

// The sizes are written only on success; a file that cannot be loaded leaves both them and the
// picture shown before as they were.
bool TStartPanel::LoadPicture(const std::string& file, int& pictureWidth, int& pictureHeight) {
    const QPixmap picture(ToQString(file));
    if (picture.isNull()) {
        return false;
    }
    m_image->setPixmap(picture);
    pictureWidth = picture.width();
    pictureHeight = picture.height();
    return true;
}

void TStartPanel::ApplyLayout(const TStartPanelLayout& layout) {
    m_layout = layout;
    resize(layout.width, layout.height);
    m_image->setGeometry(0, 0, layout.width, layout.height);
    // Both are placed from the bottom edge: at a height of 300 the status covers 256 to 274 and
    // the bar 278 to 290.
    m_status->setGeometry(12, layout.height - 44, layout.width - 24, 18);
    m_progress->setGeometry(12, layout.height - 22, layout.width - 24, 12);
    if (layout.leftColumn) {
        m_status->setStyleSheet(QStringLiteral("color: black;"));
    }
    if (m_buttons) {
        PlaceButtons();
    }
}

// Needs m_buttons to be set. The button for the next tip sits at the top right in either layout;
// the other five go to the left column or along the bottom.
void TStartPanel::PlaceButtons() {
    const TStartPanelLayout& layout = m_layout;
    const TChoiceButtons& b = *m_buttons;
    b.nextTip->move(layout.width - b.nextTip->width() - 8, 6);
    QPushButton* row[] = {b.openLast, b.load, b.newProject, b.tutorial, b.benefits};
    if (layout.leftColumn) {
        const QString black = QStringLiteral("QPushButton { color: black; font-weight: bold; "
                                             "border: none; }"
                                             "QPushButton:disabled { color: gray; }");
        // Matched by index with the first four buttons of the row, so the two orders must agree.
        // The fifth, benefits, has a fixed place.
        const TPoint places[] = {layout.openLast, layout.load, layout.newProject, layout.tutorial};
        for (int i = 0; i < 4; ++i) {
            row[i]->setStyleSheet(black);
            row[i]->move(places[i].left, places[i].top);
        }
        b.benefits->move(35, 173);
        return;
    }
    // A row along the bottom edge, the gaps shrinking (then the letters) until it fits.
    const auto rowWidth = [&row] {
        int total = 0;
        for (const QPushButton* button : row) {
            total += button->width();
        }
        return total;
    };
    // The margins take 16 pixels and the four gaps at least 6 each, so at a width of 400 the
    // buttons may take 360. Each of at most three rounds makes the letters one point smaller, and
    // they stay so for later calls.
    for (int step = 0; step < 3 && rowWidth() + 4 * 6 > layout.width - 16; ++step) {
        for (QPushButton* button : row) {
            QFont font = button->font();
            font.setPointSizeF(font.pointSizeF() - 1);
            button->setFont(font);
            button->adjustSize();
        }
    }
    // The space left over is shared among the four gaps: a width of 480 with buttons of 400 gives
    // (480 - 16 - 400) / 4 = 16.
    const int gap = std::max(6, (layout.width - 16 - rowWidth()) / 4);
    int x = 8;
    for (QPushButton* button : row) {
        button->move(x, layout.height - 34);
        x += button->width() + gap;
    }
}

void TStartPanel::SetTutorialEnabled(bool enabled) {
    m_tutorialEnabled = enabled;
    if (m_buttons) {
        m_buttons->tutorial->setEnabled(enabled);
    }
}

void TStartPanel::ShowChooser(bool lastProjectExists) {
    m_chooser = true;
    m_progress->hide();
    m_status->hide();
    const TChoiceButtons& b = Buttons();
    // The button for the next tip is left out, as SetNextTipVisible decides about it.
    for (QPushButton* button : {b.openLast, b.load, b.newProject, b.tutorial, b.benefits}) {
        button->show();
    }
    b.openLast->setEnabled(lastProjectExists);
}

void TStartPanel::ShowTip(std::string_view html, int maxWidth) {
    const THintMaxWidthScope scope(maxWidth);
    m_tip = std::make_unique<THTMLHintWindow>(this, false);
    // The content goes in before PlaceTip, which needs the tip's height.
    m_tip->ActivateHint(mapToGlobal(QPoint(100, 0)), html);
    PlaceTip();
}

void TStartPanel::PlaceTip() {
    if (m_tip) {
        const QPoint top = mapToGlobal(QPoint(100, 0));
        // The tip's lower edge ends 10 pixels above the panel: with the panel's top at 300 and a
        // tip 80 high, the tip starts at 210. moveEvent calls this too, so the tip follows the
        // panel.
        m_tip->move(top.x(), top.y() - 10 - m_tip->height());
    }
}

void TStartPanel::HideTip() {
    m_tip.reset();
}

bool TStartPanel::TipShown() const {
    return m_tip != nullptr;
}

void TStartPanel::SetNextTipVisible(bool visible) {
    // Hiding a button that does not exist needs no work, so the set is not made just for that.
    if (visible || m_buttons) {
        Buttons().nextTip->setVisible(visible);
    }
}

bool TStartPanel::RunModal() {
    // The splash may still be up: only a window shown anew becomes modal.
    hide();
    CentreOnScreen();
    // exec() shows the panel again, so showEvent activates the presenter in the current role. It
    // returns when CloseModal or a key closes the panel, and only a choice gives true.
    return exec() == QDialog::Accepted;
}

void TStartPanel::CloseModal(bool chosen) {
    if (chosen) {
        accept();
    } else {
        reject();
    }
}

void TStartPanel::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_presenter.Activate(m_chooser);
}

void TStartPanel::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    PlaceTip();
}

void TStartPanel::keyPressEvent(QKeyEvent* event) {
    // Enter and Escape close without a choice.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Escape) {
        // Settled before the base class sees the key, as QDialog would look for a default button
        // to press on Enter.
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace ds
