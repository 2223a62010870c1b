#pragma once
// The HTML hint window: shows a hint laid out by THtmlHint at a place on the screen, painted
// from its pieces; presses pass through to the window below. An application-wide filter shows
// every "<HTML>" tooltip in it; other tooltips stay Qt's own.

#include "shell/html_hint.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QObject>
#include <QPoint>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ds {

// Text measured with the application's fonts.
class TQtTextMetrics final : public ITextMetrics {
public:
    int TextWidth(const THintFont& font, std::string_view text) override;
    int TextHeight(const THintFont& font, std::string_view text) override;
    bool HasFont(std::string_view name) override;
    // The font of a hint font and its ascent, as painting needs them.
    [[nodiscard]] const QFont& Font(const THintFont& font) { return Entry(font).font; }
    [[nodiscard]] int Ascent(const THintFont& font) { return Entry(font).metrics.ascent(); }

private:
    // A hint measures the same sample text in each run's font, each run again at each tag and
    // each word at each pass of its lay-out, and measuring costs: each font is made once with
    // its metrics, and each text's measure in it is kept.
    struct TFontEntry {
        THintFont key; // without colour, which does not change the measure
        QFont font;
        QFontMetrics metrics;
        std::vector<std::pair<std::string, int>> heights;
        std::unordered_map<std::string, int> widths;
    };
    TFontEntry& Entry(const THintFont& font);

    QFont m_appFont;
    std::vector<std::unique_ptr<TFontEntry>> m_entries;
    // Each font name a hint's tags ask for, with whether the system has it.
    std::vector<std::pair<std::string, bool>> m_fonts;
};

// The optional component that sets the colours of every hint: Color is the application's hint
// colour, LinkColor the colour of links ($FF0000, blue in the platform layout). A form owns it
// as a child; hint windows look for it (THTMLHintWindow::FindHTMLHint).
class THTMLHint final : public QObject {
    Q_OBJECT

public:
    explicit THTMLHint(QObject* parent = nullptr);
    ~THTMLHint() override;
    THTMLHint(const THTMLHint&) = delete;
    THTMLHint& operator=(const THTMLHint&) = delete;

    // Reads and writes the application's hint colour (the tooltips' background).
    [[nodiscard]] THintColor Color() const;
    void SetColor(THintColor color);
    [[nodiscard]] THintColor LinkColor() const noexcept { return m_linkColor; }
    void SetLinkColor(THintColor color) noexcept { m_linkColor = color; }

private:
    THintColor m_linkColor = 0xFF0000;
};

class THTMLHintWindow final : public QWidget {
    Q_OBJECT

public:
    // topmost: kept above other windows (tooltips); a hint of a window of its own is not.
    // Takes the link colour of the THTMLHint found, else $FF0000.
    explicit THTMLHintWindow(QWidget* parent = nullptr, bool topmost = true);
    ~THTMLHintWindow() override;
    THTMLHintWindow(const THTMLHintWindow&) = delete;
    THTMLHintWindow& operator=(const THTMLHintWindow&) = delete;

    // The component of the main window first, then of every other top-level window in the
    // application's order; nullptr when none exists.
    [[nodiscard]] static THTMLHint* FindHTMLHint();

    // Parses and lays out the hint and shows it with its top-left corner at the point (kept on
    // the screen). A hint without "<HTML>" is shown as plain text lines. The background is the
    // application's hint colour while a THTMLHint exists, else the system's.
    void ActivateHint(QPoint topLeft, std::string_view hint);
    [[nodiscard]] const THintLayout& Layout() const noexcept { return m_layout; }
    [[nodiscard]] bool HtmlMode() const;
    [[nodiscard]] THintColor LinkColor() const noexcept { return m_linkColor; }
    [[nodiscard]] QColor Background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TQtTextMetrics m_metrics;
    std::unique_ptr<THtmlHint> m_hint;
    THintLayout m_layout;
    THintColor m_linkColor;
    QColor m_background;
};

// The next hint of that control shows with its top-left corner at the screen point instead of
// below the cursor. No control (and the point (-1, -1)) forgets the target and hides the hint.
void SetHTMLHintTarget(QWidget* control, QPoint screenPoint);

// Shows "<HTML>" tooltips of every widget in the hint window; any press, key or leaving hides it.
class THtmlHintFilter final : public QObject {
    Q_OBJECT

public:
    explicit THtmlHintFilter(QObject* parent = nullptr);
    ~THtmlHintFilter() override;
    [[nodiscard]] THTMLHintWindow* Window() const { return m_window.get(); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<THTMLHintWindow> m_window;
    std::string m_shown;
};

// Installs one filter on the application (owned by it).
void InstallHtmlHintFilter();

} // namespace ds
