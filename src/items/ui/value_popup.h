#pragma once
// The drop-down list of values under an inspector row: a small borderless window that lives only
// while a choice is made. RunValuePopup waits in a local event loop and answers the chosen index,
// -1 when the list closed without a choice (Esc, a click outside, the window or the program
// losing activation, CloseValuePopup).

#include <QFont>
#include <QIcon>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QListWidget;

namespace ds {

class TValuePopup final : public QWidget {
    Q_OBJECT

public:
    TValuePopup(const std::vector<std::string>& values, const std::vector<std::string>* hints,
                const std::vector<std::uint16_t>* icons, int current, const QFont& font);
    ~TValuePopup() override;

    [[nodiscard]] QListWidget* List() const { return m_list; }
    // Closes the list; with accept the selected entry is the answer.
    void Finish(bool accept);
    [[nodiscard]] bool Finished() const { return m_finished; }
    [[nodiscard]] int Answer() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* m_list;
    bool m_finished = false;
    bool m_accepted = false;
    bool m_pressed = false;
};

// Shows the list in the font at the global rectangle (its height already fits the rows it shows,
// each ValuePopupRowHeight high, and the frame) and waits. A second call while a list is open
// answers -1 at once. Throws "Low memory" when the list cannot be made.
[[nodiscard]] int RunValuePopup(const QRect& globalRect, const std::vector<std::string>& values,
                                const std::vector<std::string>* hints,
                                const std::vector<std::uint16_t>* icons, int current,
                                const QFont& font = QFont());

// The height of one row of the value list in the font: the text's height, never lower than an
// inspector row, and one pixel above the icons in a list with icons.
[[nodiscard]] int ValuePopupRowHeight(const QFont& font, bool icons);

// The list open now, nullptr when none (tests pick from it).
[[nodiscard]] TValuePopup* OpenValuePopup();
// Asks an open list to close without a choice.
void CloseValuePopup();

// The value icons (the main window's device images) by index; without them lists show texts only.
using TPopupIconSource = std::function<QIcon(int index)>;
void SetPopupIconSource(TPopupIconSource source);
[[nodiscard]] bool HasPopupIcons();

} // namespace ds
