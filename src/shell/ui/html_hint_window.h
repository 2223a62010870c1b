#pragma once
// The HTML hint window: shows a hint laid out by THtmlHint at a place on the screen, painted
// from its pieces; presses pass through to the window below. An application-wide filter shows
// every "<HTML>" tooltip in it; other tooltips stay Qt's own.

#include "shell/html_hint.h"

#include <QObject>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

namespace ds {

// Text measured with the application's fonts.
class TQtTextMetrics final : public ITextMetrics {
public:
    int TextWidth(const THintFont& font, std::string_view text) override;
    int TextHeight(const THintFont& font, std::string_view text) override;
    bool HasFont(std::string_view name) override;
};

class THTMLHintWindow final : public QWidget {
    Q_OBJECT

public:
    // topmost: kept above other windows (tooltips); a hint of a window of its own is not.
    explicit THTMLHintWindow(QWidget* parent = nullptr, bool topmost = true);
    ~THTMLHintWindow() override;
    THTMLHintWindow(const THTMLHintWindow&) = delete;
    THTMLHintWindow& operator=(const THTMLHintWindow&) = delete;

    // Parses and lays out the hint and shows it with its top-left corner at the point (kept on
    // the screen). A hint without "<HTML>" is shown as plain text lines.
    void ActivateHint(QPoint topLeft, std::string_view hint);
    [[nodiscard]] const THintLayout& Layout() const noexcept { return m_layout; }
    [[nodiscard]] bool HtmlMode() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TQtTextMetrics m_metrics;
    std::unique_ptr<THtmlHint> m_hint;
    THintLayout m_layout;
};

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
};

// Installs one filter on the application (owned by it).
void InstallHtmlHintFilter();

} // namespace ds
