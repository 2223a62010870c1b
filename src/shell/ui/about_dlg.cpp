/*
 * Builds the fixed-size About box in code and shows a tip of the day in a separate window above
 * it. The constructor fills the labels from BuildAboutTexts and wires the buttons; the first show
 * event then asks m_box for a tip, and the next-tip button replaces it. m_tip holds the current
 * tip window and also tells showEvent whether one exists. Some controls are placed outside the
 * visible area rather than hidden, because they must still react to the keyboard.
 */
#include "shell/ui/about_dlg.h"

#include "shell/help_pages.h"
#include "shell/html_hint.h"
#include "shell/ui/html_hint_window.h"

#include "environment/env_config.h"
#include "foundation/ui/qt_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>

namespace ds {

namespace {

// The positions below are computed from this fixed size, in pixels, and the off-screen controls
// rely on it to stay out of sight.
constexpr int AboutWidth = 624;
constexpr int AboutHeight = 271;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int pointSize,
                  bool bold) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    // A size of 0 keeps the label's inherited font size.
    if (pointSize > 0) {
        font.setPointSize(pointSize);
    }
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    return label;
}

} // namespace

TAboutDlg::TAboutDlg(TTipsOfDay* tips, const std::string& debuggerIdentification, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_box(tips) {
    setObjectName(QStringLiteral("TAboutDlg"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(AboutWidth, AboutHeight);
    const TAboutTexts texts = BuildAboutTexts(debuggerIdentification);
    m_productName = MakeLabel(this, "ProductName", ToQString(texts.productName), 22, true);
    m_productName->move(36, 40);
    m_productVersion =
        MakeLabel(this, "ProductVersion", ToQString(texts.productVersion), 11, false);
    m_productVersion->move(38, 84);
    m_ideVersion = MakeLabel(this, "KS_Version", ToQString(texts.ideVersion), 0, false);
    m_ideVersion->setToolTip(ToQString(texts.ideVersionHint));
    m_ideVersion->move(38, 108);
    m_debug = MakeLabel(this, "DebugLabel", ToQString(texts.debugLabel), 0, false);
    m_debug->move(38, 128);
    m_debug->setVisible(texts.debugVisible);
    const std::string home = ConfiguredPage(Environment().HomePages, "", false);
    m_url = new QPushButton(ToQString(home), this);
    m_url->setObjectName(QStringLiteral("URLlabel"));
    m_url->setFlat(true);
    m_url->setCursor(Qt::PointingHandCursor);
    m_url->setStyleSheet(
        QStringLiteral("color: #9fd3ff; border: none; text-decoration: underline;"));
    // Sized to its text before the move, since centring needs the final width: a width of 200
    // gives x = (624 - 200) / 2 = 212.
    m_url->adjustSize();
    m_url->move((AboutWidth - m_url->width()) / 2, 190);
    m_url->setVisible(!home.empty());
    m_installed = new QPushButton(QStringLiteral("Installed Updates"), this);
    m_installed->setObjectName(QStringLiteral("InstalledPackagesBtn"));
    m_installed->setToolTip(QStringLiteral("Show Installed Packages"));
    m_installed->adjustSize();
    m_installed->move(AboutWidth - m_installed->width() - 16, AboutHeight - 40);
    m_nextTip = new QPushButton(QStringLiteral("Next Tip >>"), this);
    m_nextTip->setObjectName(QStringLiteral("NextTipBtn"));
    m_nextTip->setToolTip(QStringLiteral("Show next tip of the day"));
    m_nextTip->adjustSize();
    m_nextTip->move(16, AboutHeight - 40);
    // Stays hidden until ShowTip has displayed a first tip, so without tips there is no button.
    m_nextTip->hide();
    // Below the visible area: only those who know of it reach it, through the label's
    // accelerator. Masked, and a password field keeps no undo, history or completion.
    m_codeLabel = new QLabel(QStringLiteral("&Kingfisher Password:"), this);
    m_codeLabel->setObjectName(QStringLiteral("KingfisherPasswordLbl"));
    m_codeLabel->move(16, AboutHeight + 10);
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("KingfisherPassword"));
    m_code->setEchoMode(QLineEdit::Password);
    m_code->setContextMenuPolicy(Qt::NoContextMenu);
    m_code->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase);
    m_code->setGeometry(160, AboutHeight + 10, 120, 20);
    // The buddy link makes Alt+K on the label focus the field. Both have to stay shown, merely out
    // of view, as Qt does not trigger the shortcut of a hidden label.
    m_codeLabel->setBuddy(m_code);
    // Outside the visible area: it only serves Enter and Escape.
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("CloseBtn"));
    // Moved out of view instead of hidden, because QDialog passes Enter only to a default button
    // that counts as visible.
    m_close->setDefault(true);
    m_close->move(AboutWidth + 10, AboutHeight + 10);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_url, &QPushButton::clicked, this, [this] {
        // Looked up at the click, so the handler may be set after construction; while it is unset
        // the click does nothing.
        if (openHomePage) {
            openHomePage();
        }
    });
    connect(m_installed, &QPushButton::clicked, this,
            [this] { m_box.ShowInstalledPackages(parentWidget() != nullptr); });
    connect(m_nextTip, &QPushButton::clicked, this, [this] {
        // The old window goes first, so an empty next tip leaves none on screen and the next show
        // event asks for a tip again.
        m_tip.reset();
        ShowTip(m_box.NextTipHtml());
    });
}

TAboutDlg::~TAboutDlg() = default;

// Empties the field as it reads it, so the text is handed out once and a second call returns an
// empty string.
std::string TAboutDlg::TakePassword() {
    std::string text = FromQString(m_code->text());
    m_code->clear();
    return text;
}

void TAboutDlg::ShowTip(const std::string& html) {
    if (html.empty()) {
        return;
    }
    // Lives to the end of the function and so covers ActivateHint. At the dialog's width the value
    // is 624 - 190 = 434, above the floor of 320.
    const THintMaxWidthScope scope(std::max(width() - 190, 320));
    // The window has the dialog as parent and m_tip as owner. Members are destroyed before the
    // QDialog base deletes its children, so it is deleted once.
    m_tip = std::make_unique<THTMLHintWindow>(this, false);
    const QPoint top = mapToGlobal(QPoint(100, 0));
    m_tip->ActivateHint(top, html);
    // Moved after ActivateHint because the height depends on the tip's text. With the dialog's top
    // at 300 and a tip 80 high, y is 210, leaving a gap of 10.
    m_tip->move(top.x(), top.y() - 10 - m_tip->height());
    m_nextTip->show();
}

void TAboutDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once; a tip that is already there is kept.
    if (!m_tip) {
        ShowTip(m_box.TipHtml());
    }
}

void TAboutDlg::paintEvent(QPaintEvent*) {
    // The picture behind the labels: a night-blue field with a board's traces.
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, QColor(12, 34, 74));
    gradient.setColorAt(1, QColor(4, 90, 110));
    painter.fillRect(rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 40), 2));
    // Six traces 18 pixels apart, at y 150 to 240, each run right, rise 30 pixels and end in a
    // small ring.
    for (int i = 0; i < 6; ++i) {
        const int y = 150 + i * 18;
        painter.drawLine(360, y, 460, y);
        painter.drawLine(460, y, 500, y - 30);
        painter.drawEllipse(QPoint(500, y - 30), 3, 3);
    }
    // Set after the loop so that the rings stay unfilled; the fill is translucent and lets the
    // traces beneath show through.
    painter.setBrush(QColor(255, 255, 255, 30));
    painter.drawRoundedRect(QRect(470, 40, 110, 110), 8, 8);
}

} // namespace ds
