#pragma once
// Drives a window as a user would, with a seeded stream of actions it finds in the window
// itself: its buttons, check boxes and radio buttons, its actions (menu entries and the keys of
// its own key table), each combo box's entries, the rows of its lists, trees and tables (select,
// double-click, F2 and a typed name, Delete, Escape, Ctrl+A, one row dropped onto another), text
// and Enter in its edit fields, its tabs, clicks on its own drawn widgets and the keys of moving
// about. A window's first visit sweeps every control once before the random stream; nothing is
// listed per window, so a new control is driven without a change here. Questions of the message
// box service are answered with each offered button in turn and then closed without one; a box
// of kind Internal Error is a fault. Every step is written to the log (DS_EXERCISE_LOG names a
// file that gets each line at once, so that the last line of a crashed run names the step).

#include "foundation/i_message_responder.h"
#include "foundation/message_box.h"
#include "foundation/ui/qt_text.h"

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ds::test {

// The steps taken, each on a line of its own: kept in memory (the last ones name a fault) and,
// when DS_EXERCISE_LOG names a file, appended to it at once.
class TExerciseLog final {
public:
    TExerciseLog() {
        if (const char* file = std::getenv("DS_EXERCISE_LOG"); file != nullptr && *file != 0) {
            m_file = std::fopen(file, "a");
        }
    }
    ~TExerciseLog() {
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
    }
    TExerciseLog(const TExerciseLog&) = delete;
    TExerciseLog& operator=(const TExerciseLog&) = delete;

    void Line(const std::string& line) {
        m_last.push_back(line);
        if (m_last.size() > 25) {
            m_last.pop_front();
        }
        if (m_file != nullptr) {
            std::fprintf(m_file, "%s\n", line.c_str());
            std::fflush(m_file);
        }
    }
    [[nodiscard]] std::string Last() const {
        std::string text;
        for (const std::string& line : m_last) {
            text += "  " + line + "\n";
        }
        return text;
    }

private:
    std::FILE* m_file = nullptr;
    std::deque<std::string> m_last;
};

// Answers each question with the buttons it offers in turn, then closed without a button; an
// Internal Error box (an exception that escaped a handler ends there) is recorded as a fault.
class TExerciseResponder final : public IMessageResponder {
public:
    explicit TExerciseResponder(TExerciseLog& log) : m_log(log) {}
    TMessageAnswer Respond(const TMessageRequest& request) override {
        ++questions;
        ++m_inStep;
        const std::string kind(MessageKindName(request.kind));
        if (request.kind == TMsgKind::InternalError || request.text.starts_with("Internal error")) {
            faults.push_back(kind + " box: " + request.text);
        }
        if (request.systemBox) {
            faults.push_back("a terminating box: " + request.text);
        }
        int answer = ModalNone;
        if (m_inStep > 40) {
            // A question asked again and again is let go as a batch run lets it go.
            answer = UnattendedAnswer(request);
        } else {
            std::vector<int> answers = request.buttons;
            answers.push_back(ModalNone);
            answer = answers[m_turn++ % answers.size()];
        }
        std::string text = request.text.substr(0, 160);
        for (char& c : text) {
            c = c == '\n' ? ' ' : c;
        }
        m_log.Line("    question (" + kind + ") \"" + text + "\" answered " +
                   std::string(ModalResultName(answer)));
        return {answer, (m_turn % 2) == 0 ? !request.checkState : request.checkState};
    }
    void StepStarts() { m_inStep = 0; }

    std::vector<std::string> faults;
    long questions = 0;

private:
    TExerciseLog& m_log;
    std::size_t m_turn = 0;
    int m_inStep = 0;
};

// Press and release as two events, the release only to a widget the press left alive (a key
// or click that closes its window deletes the widget under it).
inline void ExerciseKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    const QPointer<QWidget> held(widget);
    if (held) {
        QTest::keyPress(held, key, modifiers);
    }
    if (held) {
        QTest::keyRelease(held, key, modifiers);
    }
}
inline void ExerciseClick(QWidget* widget, QPoint at = QPoint()) {
    const QPointer<QWidget> held(widget);
    if (held) {
        QTest::mousePress(held, Qt::LeftButton, {}, at);
    }
    if (held) {
        QTest::mouseRelease(held, Qt::LeftButton, {}, at);
    }
}
inline void ExerciseText(QWidget* widget, const QString& text) {
    const QPointer<QWidget> held(widget);
    for (const QChar c : text) {
        const char latin = c.toLatin1();
        if (held && latin != 0) {
            QTest::keyPress(held, latin);
        }
        if (held && latin != 0) {
            QTest::keyRelease(held, latin);
        }
    }
}

// The name of a window as the exerciser lists it: its class, or for a plain frame the class of
// the program's widget it holds (the first one, breadth first).
inline std::string ExercisedWindowName(const QWidget& window) {
    const std::string own = window.metaObject()->className();
    if (own != "QWidget" && own != "QMainWindow" && own != "QDockWidget") {
        return own;
    }
    std::vector<const QObject*> level{&window};
    while (!level.empty()) {
        std::vector<const QObject*> next;
        for (const QObject* object : level) {
            for (const QObject* child : object->children()) {
                const std::string name = child->metaObject()->className();
                if (child->isWidgetType() && name.starts_with("ds::")) {
                    return own + "(" + name + ")";
                }
                next.push_back(child);
            }
        }
        level = std::move(next);
    }
    return own;
}

// The shown top-level windows, menus left out, in an order that does not depend on where they
// sit in memory (Qt keeps them in a set of pointers): a seed then takes the same steps in every
// run.
inline std::vector<QPointer<QWidget>> ShownWindows() {
    std::vector<std::pair<std::string, QWidget*>> keyed;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->isWindow() && qobject_cast<QMenu*>(window) == nullptr &&
            (window->windowType() == Qt::Window || window->windowType() == Qt::Dialog ||
             window->windowType() == Qt::Tool)) {
            const QRect at = window->geometry();
            keyed.emplace_back(ExercisedWindowName(*window) + "|" +
                                   window->windowTitle().toStdString() + "|" +
                                   window->objectName().toStdString() + "|" +
                                   std::to_string(at.x()) + "," + std::to_string(at.y()),
                               window);
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QPointer<QWidget>> shown;
    for (const auto& [key, window] : keyed) {
        shown.emplace_back(window);
    }
    return shown;
}

class TWindowExerciser final {
public:
    using TSkip = std::function<bool(const QObject&)>;

    TWindowExerciser(std::uint64_t seed, TExerciseLog& log, TExerciseResponder& responder)
        : m_random(seed), m_log(log), m_responder(responder) {
        // A menu that pops up (a context menu, a button's menu) would hold the step for ever:
        // it is closed as a user closes it, by a click elsewhere.
        // A drop-down list a window runs in a loop of its own (a frameless tool window whose
        // list has the focus) gets, in turn, Escape, Return, and Down and Return.
        m_popupWatch.setInterval(50);
        QObject::connect(&m_popupWatch, &QTimer::timeout, [this] {
            if (ClosePopup()) {
                return;
            }
            QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr || m_answeringList) {
                return;
            }
            QWidget* list = focus->window();
            if (list->windowType() != Qt::Tool ||
                (list->windowFlags() & Qt::FramelessWindowHint) == 0 ||
                qobject_cast<QAbstractItemView*>(focus) == nullptr) {
                return;
            }
            m_answeringList = true;
            const QPointer<QWidget> held(focus);
            const int turn = m_listTurn++ % 3;
            m_log.Line(std::string("    drop-down list ") + Named(*list) + ": " +
                       (turn == 0   ? "Escape"
                        : turn == 1 ? "Return"
                                    : "Down, Return"));
            if (turn == 2) {
                ExerciseKey(held, Qt::Key_Down);
            }
            if (held) {
                ExerciseKey(held, turn == 0 ? Qt::Key_Escape : Qt::Key_Return);
            }
            m_answeringList = false;
        });
        m_popupWatch.start();
        // A step that never ends (a loop waiting for an answer the exerciser does not give) is
        // a fault: the run ends naming it.
        m_watchdog = std::thread([this] {
            long seen = -1;
            int still = 0;
            while (!m_stop.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const long now = m_progress.load();
                still = now == seen ? still + 1 : 0;
                seen = now;
                if (still == 5 * HangSeconds) {
                    const std::lock_guard<std::mutex> lock(m_stepMutex);
                    std::fprintf(stderr, "The exerciser's step has not ended in %d s: %s\n",
                                 HangSeconds, m_currentStep.c_str());
                    std::fflush(stderr);
                    std::abort();
                }
            }
        });
    }
    ~TWindowExerciser() {
        m_stop.store(true);
        m_watchdog.join();
    }
    TWindowExerciser(const TWindowExerciser&) = delete;
    TWindowExerciser& operator=(const TWindowExerciser&) = delete;

    // Controls never pressed: those that end the program or start an outside program.
    TSkip skip;
    // Run after each step (the test's checks), told whether the step was taken outside every
    // modal window; its text, when not empty, is a fault.
    std::function<std::string(bool outermost)> afterStep;
    // Steps left; nothing more is done once none are.
    long budget = 0;
    long stepsRun = 0;
    std::map<std::string, long> stepsPerWindow;
    std::map<std::string, int> visits;
    std::set<std::string> swept;
    std::vector<std::string> faults;
    // Set on a visit to a modal window that was left by Cancel or a close, with no choice made.
    std::function<void(const std::string& window)> leftWithoutChoice;

    [[nodiscard]] std::uint32_t Random(std::uint32_t below) {
        return below == 0 ? 0 : static_cast<std::uint32_t>(m_random() % below);
    }

    // One step of the test's own (a main menu entry, a phase's preparation), logged and
    // checked as the window's steps are.
    void Step(const std::string& window, const std::string& what,
              const std::function<void()>& run) {
        ++stepsRun;
        --budget;
        ++stepsPerWindow[window];
        m_responder.StepStarts();
        const std::string line = "#" + std::to_string(stepsRun) + " [" + window + "] " + what;
        m_log.Line(line);
        {
            const std::lock_guard<std::mutex> lock(m_stepMutex);
            m_currentStep = line;
        }
        ++m_progress;
        try {
            run();
        } catch (const std::exception& error) {
            // Through a handler the program would have ended here (Qt does not let an
            // exception pass an event handler).
            faults.push_back(std::string("an exception escaped the step: ") + error.what() +
                             " in [" + window + "] " + what + "\n" + m_log.Last());
            m_log.Line(std::string("FAULT: an exception escaped the step: ") + error.what());
            budget = 0;
            return;
        }
        QApplication::processEvents();
        // A drop-down a step opened without waiting in it (a combo's list) is closed before the
        // next step, so that step never depends on whether the watch met it first.
        if (ClosePopup()) {
            QApplication::processEvents();
        }
        EditInPlace();
        CheckAfter(window, what);
    }

    // The checks after a step (or, within a step, after a dialog it opened); a fault ends the
    // run.
    void CheckAfter(const std::string& window, const std::string& what) {
        if (afterStep) {
            if (std::string fault = afterStep(m_modalDepth == 0); !fault.empty()) {
                m_log.Line("FAULT: " + fault);
                faults.push_back(fault + " after [" + window + "] " + what + "\n" + m_log.Last());
                budget = 0;
            }
        }
    }

    // A visit to a window: on the window's first visit (sweep) every control once, then count
    // steps at random; stops when the window closes or hides, or when the budget is spent.
    void Drive(QWidget& window, int count, bool sweep) {
        const QPointer<QWidget> held(&window);
        const std::string name = ExercisedWindowName(window);
        ++visits[name];
        if (sweep && swept.insert(name).second) {
            Sweep(held, name);
        }
        for (int i = 0; i < count && budget > 0 && Usable(held); ++i) {
            std::vector<TCandidate> steps = Candidates(*held, false);
            if (steps.empty()) {
                break;
            }
            std::map<int, std::vector<std::size_t>> kinds;
            for (std::size_t s = 0; s < steps.size(); ++s) {
                kinds[steps[s].kind].push_back(s);
            }
            auto kind = kinds.begin();
            std::advance(kind, Random(static_cast<std::uint32_t>(kinds.size())));
            const TCandidate& step =
                steps[kind->second[Random(static_cast<std::uint32_t>(kind->second.size()))]];
            Step(name, step.what, step.run);
        }
    }

    // A modal window the set-up is about to close: driven first, either freely or, on every
    // other visit, without making a choice and then left by Cancel or a close (the project is
    // then to be as before; see leftWithoutChoice).
    void DriveModal(QWidget& window, int count) {
        const std::string name = ExercisedWindowName(window);
        if (IsQtsOwnDialog(window) || m_modalDepth >= 2 || budget <= 0) {
            m_log.Line("    closed " + name);
            return;
        }
        ++m_modalDepth;
        ++m_modalVisits;
        const QPointer<QWidget> held(&window);
        const bool withoutChoice = m_modalDepth == 1 && visits[name] % 2 == 0;
        if (withoutChoice) {
            ++visits[name];
            if (onModalWithoutChoice) {
                onModalWithoutChoice(name);
            }
            for (int i = 0; i < count && budget > 0 && Usable(held); ++i) {
                std::vector<TCandidate> steps = Candidates(*held, true);
                if (steps.empty()) {
                    break;
                }
                const TCandidate& step = steps[Random(static_cast<std::uint32_t>(steps.size()))];
                Step(name, step.what, step.run);
            }
            if (!Usable(held)) {
                if (leftWithoutChoice) {
                    leftWithoutChoice(name);
                }
            } else {
                QAbstractButton* cancel = CancelButton(*held);
                Step(name, cancel != nullptr ? "Cancel" : "close", [&] {
                    if (cancel != nullptr) {
                        ExerciseClick(cancel);
                    } else {
                        held->close();
                    }
                });
                if (leftWithoutChoice && (held.isNull() || !held->isVisible())) {
                    leftWithoutChoice(name);
                }
            }
        } else {
            Drive(window, count, true);
        }
        --m_modalDepth;
    }
    // Called as a visit without a choice starts (the test takes the project's state).
    std::function<void(const std::string& window)> onModalWithoutChoice;

private:
    enum TKind { Button, Action, Key, Combo, View, Edit, Tab, Drawn, DrawnKey, Text, LineWalk };
    struct TCandidate {
        TCandidate(int k, std::string w, std::function<void()> r, bool e = false,
                   std::string i = {})
            : kind(k), what(std::move(w)), run(std::move(r)), ends(e), id(std::move(i)) {}
        int kind;
        std::string what;
        std::function<void()> run;
        bool ends = false; // a button that ends a dialog: swept last
        std::string id;    // what the sweep has taken once (its text when empty)
    };
    static std::string Id(const char* op, const QObject* object) {
        return std::string(op) + std::to_string(reinterpret_cast<std::uintptr_t>(object));
    }

    static bool IsQtsOwnDialog(const QWidget& window) {
        return qobject_cast<const QFileDialog*>(&window) != nullptr ||
               qobject_cast<const QColorDialog*>(&window) != nullptr ||
               qobject_cast<const QFontDialog*>(&window) != nullptr ||
               !std::string(window.metaObject()->className()).starts_with("ds::");
    }
    // An object of the window itself, not of a window it holds as a child object.
    static bool OwnedBy(const QObject& object, const QWidget& window) {
        for (const QObject* up = &object; up != nullptr; up = up->parent()) {
            if (up->isWidgetType()) {
                return static_cast<const QWidget*>(up)->window() == &window;
            }
        }
        return false;
    }
    static bool Usable(const QPointer<QWidget>& window) {
        return !window.isNull() && window->isVisible();
    }
    static bool Shown(const QWidget& widget, const QWidget& window) {
        return widget.isVisible() && widget.isEnabled() && widget.window() == &window;
    }
    static std::string Label(const QString& text) {
        QString plain = text;
        plain.remove(QLatin1Char('&'));
        return plain.left(50).toStdString();
    }
    // The popup that is up (a menu, a combo's list) closed as a click elsewhere closes it,
    // logged; false when none is up.
    bool ClosePopup() {
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) {
            return false;
        }
        m_log.Line("    popup closed: " + Named(*popup));
        popup->close();
        return true;
    }
    static std::string Named(const QObject& object) {
        std::string name = object.metaObject()->className();
        if (!object.objectName().isEmpty()) {
            name += " " + object.objectName().toStdString();
        }
        return name;
    }
    static QAbstractButton* CancelButton(QWidget& window) {
        for (QDialogButtonBox* box : window.findChildren<QDialogButtonBox*>()) {
            for (QAbstractButton* button : box->buttons()) {
                if (box->buttonRole(button) == QDialogButtonBox::RejectRole &&
                    button->isEnabled() && button->isVisible()) {
                    return button;
                }
            }
        }
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (Label(button->text()) == "Cancel" && button->isEnabled() && button->isVisible()) {
                return button;
            }
        }
        return nullptr;
    }
    static bool EndsDialog(QAbstractButton& button) {
        static const std::set<std::string> ending{"OK", "Cancel", "Close", "Yes",
                                                  "No", "Finish", "Done",  "Exit"};
        if (auto* box = qobject_cast<QDialogButtonBox*>(button.parentWidget())) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(&button);
            if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole ||
                role == QDialogButtonBox::YesRole || role == QDialogButtonBox::NoRole) {
                return true;
            }
        }
        auto* push = qobject_cast<QPushButton*>(&button);
        return ending.contains(Label(button.text())) || (push != nullptr && push->isDefault());
    }
    // A button whose press is a choice: one that accepts, applies or answers yes, or any button
    // that is not a check box or radio button and not Cancel.
    static bool MakesChoice(QAbstractButton& button) {
        return !button.isCheckable() || Label(button.text()) == "OK";
    }

    [[nodiscard]] QString SomeText() {
        static const char* const texts[] = {
            "Clocks",
            "(Mine)",
            "A",
            "",
            "x y",
            "123",
            "_Internal",
            "Timers",
            "\xc3\x84\xc3\x96",
            "a/b\\c",
            "  ",
            "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
            "0x100",
            "-1",
            "3.5",
            "@W0x100",
            "1 ms",
            "calls",
            "%d",
            "\"",
            "Bit1"};
        return QString::fromUtf8(texts[Random(std::size(texts))]);
    }

    // An in-place editor left open by a step (F2, a button that adds and names a row) gets a
    // name and Return, or at times Escape.
    void EditInPlace() {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor == nullptr) {
            return;
        }
        QWidget* parent = editor->parentWidget();
        while (parent != nullptr && qobject_cast<QAbstractItemView*>(parent) == nullptr) {
            parent = parent->parentWidget();
        }
        if (parent == nullptr) {
            return;
        }
        const QPointer<QLineEdit> held(editor);
        if (Random(5) == 0) {
            m_log.Line("    in-place editor: Escape");
            ExerciseKey(editor, Qt::Key_Escape);
        } else {
            const QString text = SomeText();
            m_log.Line("    in-place editor: \"" + text.toStdString() + "\" and Return");
            ExerciseKey(editor, Qt::Key_A, Qt::ControlModifier);
            if (held) {
                ExerciseText(editor, text);
            }
            if (held) {
                ExerciseKey(editor, Qt::Key_Return);
            }
        }
        QApplication::processEvents();
    }

    // The rows a user sees in a view: the top rows and, in a tree, the children of the
    // expanded ones; at most limit.
    static std::vector<QPersistentModelIndex> VisibleRows(QAbstractItemView& view, int limit) {
        std::vector<QPersistentModelIndex> rows;
        QAbstractItemModel* model = view.model();
        if (model == nullptr) {
            return rows;
        }
        auto* tree = qobject_cast<QTreeView*>(&view);
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent) && static_cast<int>(rows.size()) < limit;
                 ++r) {
                const QModelIndex index = model->index(r, 0, parent);
                rows.emplace_back(index);
                if (tree != nullptr && tree->isExpanded(index)) {
                    walk(index);
                }
            }
        };
        walk(view.rootIndex());
        return rows;
    }

    static QPoint RowPoint(QAbstractItemView& view, const QModelIndex& index) {
        view.scrollTo(index);
        return view.visualRect(index).center();
    }

    // One row's model data dropped onto another, as a drag from the view ends.
    static void DropRowOnRow(QAbstractItemView& view, const QPersistentModelIndex& from,
                             const QPersistentModelIndex& onto) {
        if (!from.isValid() || !onto.isValid() || view.model() == nullptr) {
            return;
        }
        std::unique_ptr<QMimeData> mime(view.model()->mimeData({QModelIndex(from)}));
        if (!mime) {
            return;
        }
        const QPoint at = RowPoint(view, onto);
        const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
        QDragEnterEvent enter(at, actions, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &enter);
        if (!enter.isAccepted()) {
            return;
        }
        QDragMoveEvent move(at, actions, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
        if (!move.isAccepted()) {
            return;
        }
        QDropEvent drop(QPointF(at), actions, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &drop);
    }

    // The key of a key sequence pressed on the widget that has the focus in the window.
    static void PressKey(QWidget& window, const QKeySequence& key) {
        if (key.isEmpty()) {
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || focus->window() != &window) {
            focus = window.focusWidget() != nullptr ? window.focusWidget() : &window;
        }
        const QKeyCombination combination = key[0];
        ExerciseKey(focus, combination.key(), combination.keyboardModifiers());
    }

    // The keys of moving about and of a window's own key table that no action shows.
    static const std::vector<const char*>& MovingKeys() {
        static const std::vector<const char*> keys{
            "Up",           "Down",      "PgUp",        "PgDown",    "Home",      "End",
            "Ctrl+Home",    "Ctrl+End",  "Ctrl+PgDown", "Ctrl+PgUp", "Left",      "Right",
            "Tab",          "Shift+Tab", "Escape",      "Space",     "Ctrl+A",    "Alt+Down",
            "Alt+Up",       "Insert",    "Return",      "Delete",    "F2",        "Shift+Down",
            "Ctrl+Down",    "Alt+End",   "Alt+Home",    "Alt+Left",  "Alt+Right", "Ctrl+Return",
            "Shift+Return", "Alt+Return"};
        return keys;
    }

    // The moving keys that act on the line they are pressed on rather than move from it.
    static const std::vector<const char*>& LineKeys() {
        static const std::vector<const char*> keys{"Alt+End",    "Alt+Home",    "Alt+Left",
                                                   "Alt+Right",  "Alt+Down",    "Alt+Up",
                                                   "Alt+Return", "Ctrl+Return", "Shift+Return"};
        return keys;
    }

    // Every step the window offers now; withoutChoice leaves out what chooses (buttons but
    // check boxes and radio buttons, actions, Return and Enter, Delete, F2).
    std::vector<TCandidate> Candidates(QWidget& window, bool withoutChoice, bool sweep = false) {
        std::vector<TCandidate> steps;
        const QPointer<QWidget> held(&window);
        for (QMenu* menu : window.findChildren<QMenu*>()) {
            if (OwnedBy(*menu, window)) {
                emit menu->aboutToShow();
            }
        }
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!Shown(*button, window) || (skip && skip(*button)) ||
                (withoutChoice && MakesChoice(*button))) {
                continue;
            }
            auto* tool = qobject_cast<QToolButton*>(button);
            auto* push = qobject_cast<QPushButton*>(button);
            if ((tool != nullptr &&
                 (tool->menu() != nullptr || tool->defaultAction() != nullptr)) ||
                (push != nullptr && push->menu() != nullptr) ||
                qobject_cast<QScrollBar*>(button->parentWidget()) != nullptr) {
                continue; // their menus' entries are actions of the window
            }
            const QPointer<QAbstractButton> b(button);
            steps.push_back({Button, "button \"" + Label(button->text()) + "\" " + Named(*button),
                             [b] {
                                 if (b && b->isVisible() && b->isEnabled()) {
                                     ExerciseClick(b);
                                 }
                             },
                             EndsDialog(*button)});
        }
        if (!withoutChoice) {
            QList<QAction*> actions = window.findChildren<QAction*>();
            for (QAction* action : window.actions()) {
                actions.push_back(action);
            }
            std::set<QAction*> seen;
            for (QAction* action : actions) {
                if (!seen.insert(action).second || !OwnedBy(*action, window) ||
                    action->isSeparator() || action->menu() != nullptr || !action->isEnabled() ||
                    !action->isVisible() || (skip && skip(*action))) {
                    continue;
                }
                const QPointer<QAction> a(action);
                steps.push_back({Action, "action \"" + Label(action->text()) + "\"", [a] {
                                     if (a && a->isEnabled()) {
                                         a->trigger();
                                     }
                                 }});
                if (!action->shortcut().isEmpty()) {
                    const QKeySequence key = action->shortcut();
                    steps.push_back({Key,
                                     "key " + key.toString().toStdString() + " (\"" +
                                         Label(action->text()) + "\")",
                                     [held, key] {
                                         if (held) {
                                             PressKey(*held, key);
                                         }
                                     }});
                }
            }
            for (const QKeySequence& key : extraKeys) {
                steps.push_back({Key, "main key " + key.toString().toStdString(), [held, key] {
                                     if (held) {
                                         PressKey(*held, key);
                                     }
                                 }});
            }
        }
        const std::vector<const char*>& movingKeys = MovingKeys();
        for (const char* name : movingKeys) {
            const QKeySequence key(QString::fromLatin1(name));
            const std::string text = name;
            if (withoutChoice &&
                (text.find("Return") != std::string::npos || text == "Delete" || text == "F2" ||
                 text == "Insert" || text == "Space" || text == "Escape")) {
                continue;
            }
            steps.push_back({Key, "key " + text, [held, key] {
                                 if (held) {
                                     PressKey(*held, key);
                                 }
                             }});
        }
        if (!withoutChoice) {
            const QString text = SomeText();
            steps.push_back({Key, "typed \"" + text.toStdString() + "\"", [held, text] {
                                 QWidget* focus = QApplication::focusWidget();
                                 if (held && focus != nullptr && focus->window() == held) {
                                     ExerciseText(focus, text);
                                 }
                             }});
        }
        for (QComboBox* combo : window.findChildren<QComboBox*>()) {
            if (!Shown(*combo, window) || combo->count() == 0) {
                continue;
            }
            const int entry = static_cast<int>(Random(static_cast<std::uint32_t>(combo->count())));
            const QPointer<QComboBox> c(combo);
            steps.push_back({Combo,
                             "combo " + Named(*combo) + " entry " + std::to_string(entry) + " \"" +
                                 Label(combo->itemText(entry)) + "\"",
                             [c, entry] {
                                 if (c && entry < c->count() && c->isEnabled()) {
                                     c->setFocus(Qt::MouseFocusReason);
                                     c->setCurrentIndex(entry);
                                     emit c->activated(entry);
                                     emit c->textActivated(c->itemText(entry));
                                 }
                             }});
        }
        for (QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
            if (!Shown(*view, window) || qobject_cast<QHeaderView*>(view) != nullptr ||
                qobject_cast<QComboBox*>(view->parentWidget()) != nullptr) {
                continue;
            }
            const std::vector<QPersistentModelIndex> rows = VisibleRows(*view, 400);
            if (rows.empty()) {
                continue;
            }
            const QPersistentModelIndex row = rows[Random(static_cast<std::uint32_t>(rows.size()))];
            const QPersistentModelIndex other =
                rows[Random(static_cast<std::uint32_t>(rows.size()))];
            const QPointer<QAbstractItemView> v(view);
            const std::string rowName =
                Named(*view) + " row \"" + Label(row.data().toString()) + "\"";
            const auto onRow = [v, row](const std::function<void(QAbstractItemView&)>& act) {
                return [v, row, act] {
                    if (v && row.isValid() && v->isVisible()) {
                        act(*v);
                    }
                };
            };
            steps.push_back({View, "select " + rowName, onRow([row](QAbstractItemView& w) {
                                 ExerciseClick(w.viewport(), RowPoint(w, row));
                             })});
            steps.push_back(
                {View, "keys Escape, Ctrl+A on " + Named(*view), onRow([](QAbstractItemView& w) {
                     const QPointer<QAbstractItemView> p(&w);
                     ExerciseKey(&w, Qt::Key_Escape);
                     if (p) {
                         ExerciseKey(&w, Qt::Key_A, Qt::ControlModifier);
                     }
                 })});
            if (withoutChoice) {
                continue;
            }
            steps.push_back({View, "double-click " + rowName, onRow([row](QAbstractItemView& w) {
                                 const QPointer<QAbstractItemView> p(&w);
                                 const QPoint at = RowPoint(w, row);
                                 ExerciseClick(w.viewport(), at);
                                 if (p) {
                                     QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, at);
                                 }
                             })});
            steps.push_back({View, "F2 on " + rowName, onRow([row](QAbstractItemView& w) {
                                 const QPointer<QAbstractItemView> p(&w);
                                 ExerciseClick(w.viewport(), RowPoint(w, row));
                                 if (p) {
                                     ExerciseKey(&w, Qt::Key_F2);
                                 }
                             })});
            steps.push_back({View, "Delete on " + rowName, onRow([row](QAbstractItemView& w) {
                                 const QPointer<QAbstractItemView> p(&w);
                                 ExerciseClick(w.viewport(), RowPoint(w, row));
                                 if (p) {
                                     ExerciseKey(&w, Qt::Key_Delete);
                                 }
                             })});
            steps.push_back(
                {View, "drag " + rowName + " onto \"" + Label(other.data().toString()) + "\"",
                 onRow([row, other](QAbstractItemView& w) { DropRowOnRow(w, row, other); })});
        }
        for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
            if (!Shown(*edit, window) || edit->isReadOnly() ||
                qobject_cast<QComboBox*>(edit->parentWidget()) != nullptr) {
                continue;
            }
            const QString text = SomeText();
            const bool enter = !withoutChoice && Random(4) != 0;
            const QPointer<QLineEdit> e(edit);
            steps.push_back({Edit,
                             "text \"" + text.toStdString() + "\"" + (enter ? " and Return" : "") +
                                 " in " + Named(*edit),
                             [e, text, enter] {
                                 if (!e || !e->isVisible()) {
                                     return;
                                 }
                                 e->setFocus(Qt::MouseFocusReason);
                                 ExerciseKey(e, Qt::Key_A, Qt::ControlModifier);
                                 if (e) {
                                     ExerciseText(e, text);
                                 }
                                 if (e && enter) {
                                     ExerciseKey(e, Qt::Key_Return);
                                 }
                             }});
        }
        for (QComboBox* combo : window.findChildren<QComboBox*>()) {
            if (!Shown(*combo, window) || !combo->isEditable() || combo->lineEdit() == nullptr) {
                continue;
            }
            const QString text = SomeText();
            const QPointer<QComboBox> c(combo);
            const bool enter = !withoutChoice;
            steps.push_back(
                {Edit, "text \"" + text.toStdString() + "\" in " + Named(*combo), [c, text, enter] {
                     if (!c || !c->isVisible()) {
                         return;
                     }
                     c->setFocus(Qt::MouseFocusReason);
                     ExerciseText(c->lineEdit(), text);
                     if (c && enter) {
                         ExerciseKey(c->lineEdit(), Qt::Key_Return);
                     }
                 }});
        }
        for (QTabBar* tabs : window.findChildren<QTabBar*>()) {
            if (!Shown(*tabs, window) || tabs->count() < 2) {
                continue;
            }
            const int tab = static_cast<int>(Random(static_cast<std::uint32_t>(tabs->count())));
            const QPointer<QTabBar> t(tabs);
            steps.push_back(
                {Tab, "tab \"" + Label(tabs->tabText(tab)) + "\" of " + Named(*tabs), [t, tab] {
                     if (t && tab < t->count() && t->isVisible()) {
                         ExerciseClick(t, t->tabRect(tab).center());
                     }
                 }});
        }
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!Shown(*widget, window) || widget->focusPolicy() == Qt::NoFocus ||
                !std::string(widget->metaObject()->className()).starts_with("ds::") ||
                widget->width() < 4 || widget->height() < 4) {
                continue;
            }
            const QPoint at(static_cast<int>(Random(static_cast<std::uint32_t>(widget->width()))),
                            static_cast<int>(Random(static_cast<std::uint32_t>(widget->height()))));
            const bool twice = !withoutChoice && Random(3) == 0;
            // A drawn list shows the buttons of the line it edits at the line's right end (an
            // inspector item's dialog and menu buttons): a click on a line is followed by one
            // there, as a user clicks a line, then its button.
            const int buttonAt = withoutChoice || Random(2) == 0
                                     ? -1
                                     : widget->width() - 1 - static_cast<int>(Random(2)) * 20 - 4 -
                                           static_cast<int>(Random(8));
            const QPointer<QWidget> w(widget);
            steps.push_back(
                {Drawn,
                 std::string(twice ? "double-click " : "click ") + Named(*widget) + " at " +
                     std::to_string(at.x()) + "," + std::to_string(at.y()) +
                     (buttonAt >= 0 ? ", then at " + std::to_string(buttonAt) : std::string()),
                 [w, at, twice, buttonAt] {
                     if (!w || !w->isVisible()) {
                         return;
                     }
                     w->setFocus(Qt::MouseFocusReason);
                     ExerciseClick(w, at);
                     if (w && twice) {
                         QTest::mouseDClick(w, Qt::LeftButton, {}, at);
                     }
                     if (w && w->isVisible() && buttonAt >= 0) {
                         ExerciseClick(w, QPoint(buttonAt, at.y()));
                     }
                 },
                 false, Id("drawn", widget)});
            if (sweep) {
                // A drawn list's line keys (an inspector line's Alt+End opens its dialog) act on
                // the line they are pressed on: in a sweep, each of them on each line in turn.
                steps.push_back({LineWalk, "line keys on each line of " + Named(*widget),
                                 [this, w] {
                                     if (!w || !w->isVisible()) {
                                         return;
                                     }
                                     // What a dialog a key opened leaves is checked at once,
                                     // before a further key changes the project.
                                     long modals = m_modalVisits;
                                     w->setFocus(Qt::OtherFocusReason);
                                     ExerciseKey(w, Qt::Key_Home, Qt::ControlModifier);
                                     for (int line = 0;
                                          line < 30 && w && w->isVisible() && faults.empty();
                                          ++line) {
                                         for (const char* name : LineKeys()) {
                                             const QKeyCombination key =
                                                 QKeySequence(QString::fromLatin1(name))[0];
                                             if (w && w->isVisible() && faults.empty()) {
                                                 w->setFocus(Qt::OtherFocusReason);
                                                 ExerciseKey(w, key.key(), key.keyboardModifiers());
                                             }
                                             if (m_modalVisits != modals) {
                                                 modals = m_modalVisits;
                                                 QApplication::processEvents();
                                                 CheckAfter("line walk",
                                                            "key " + std::string(name) +
                                                                " on line " + std::to_string(line));
                                             }
                                         }
                                         if (w && w->isVisible()) {
                                             w->setFocus(Qt::OtherFocusReason);
                                             ExerciseKey(w, Qt::Key_Down);
                                         }
                                     }
                                 },
                                 false, Id("line keys", widget)});
            }
            // The widget's own keys (a drawn view holds its key table in its key handler): in a
            // sweep each of them, else one.
            std::vector<const char*> keys;
            if (sweep) {
                keys = MovingKeys();
            } else {
                keys.push_back(
                    MovingKeys()[Random(static_cast<std::uint32_t>(MovingKeys().size()))]);
            }
            for (const char* name : keys) {
                const std::string text = name;
                if (withoutChoice &&
                    (text.find("Return") != std::string::npos || text == "Delete" || text == "F2" ||
                     text == "Insert" || text == "Space" || text == "Escape")) {
                    continue;
                }
                const QKeySequence key(QString::fromLatin1(name));
                steps.push_back({DrawnKey, "key " + text + " on " + Named(*widget),
                                 [w, key] {
                                     if (!w || !w->isVisible()) {
                                         return;
                                     }
                                     w->setFocus(Qt::OtherFocusReason);
                                     const QKeyCombination combination = key[0];
                                     ExerciseKey(w, combination.key(),
                                                 combination.keyboardModifiers());
                                 },
                                 false, Id(name, widget)});
            }
        }
        if (!withoutChoice) {
            for (QsciScintilla* editor : window.findChildren<QsciScintilla*>()) {
                if (!Shown(*editor, window) || editor->isReadOnly()) {
                    continue;
                }
                const QString text = SomeText();
                const QPointer<QsciScintilla> e(editor);
                steps.push_back({Text,
                                 "typed \"" + text.toStdString() + "\" and Return in the text",
                                 [e, text] {
                                     if (!e || !e->isVisible()) {
                                         return;
                                     }
                                     e->setFocus(Qt::MouseFocusReason);
                                     ExerciseText(e, text);
                                     if (e) {
                                         ExerciseKey(e, Qt::Key_Return);
                                     }
                                 }});
            }
        }
        return steps;
    }

public:
    // Keys pressed in every window besides its own (the main menu's).
    std::vector<QKeySequence> extraKeys;

private:
    // Every control once: fields first, then lists, tabs, drawn widgets, keys, actions and
    // buttons last (OK and Cancel end a dialog).
    // What a sweep takes once: an object's step, whatever text or row it chose at random.
    static std::string SweptId(const TCandidate& step) {
        if (!step.id.empty() || step.kind == Button || step.kind == Action ||
            (step.kind == Key && !step.what.starts_with("typed"))) {
            return step.id.empty() ? step.what : step.id;
        }
        std::string id = std::to_string(step.kind) + " ";
        bool quoted = false;
        for (const char c : step.what) {
            if (c == '"') {
                quoted = !quoted;
            } else if (!quoted && (c < '0' || c > '9')) {
                id += c;
            }
        }
        return id;
    }

    void Sweep(const QPointer<QWidget>& window, const std::string& name) {
        const bool mainKeysSwept = m_mainKeysSwept.contains(name);
        std::set<std::string> done;
        // A step may show controls the window did not have (a tab, a view): they are swept in
        // a further pass.
        for (int pass = 0; pass < 3 && Usable(window) && budget > 0; ++pass) {
            std::vector<TCandidate> steps = Candidates(*window, false, true);
            std::erase_if(steps,
                          [&done](const TCandidate& step) { return done.contains(SweptId(step)); });
            if (steps.empty()) {
                break;
            }
            std::stable_sort(
                steps.begin(), steps.end(), [](const TCandidate& a, const TCandidate& b) {
                    const auto order = [](const TCandidate& c) {
                        static const std::map<int, int> kinds{
                            {Edit, 0},  {Combo, 1},    {View, 2}, {LineWalk, 2}, {Tab, 3},
                            {Drawn, 4}, {DrawnKey, 4}, {Text, 5}, {Key, 6},      {Action, 7}};
                        const auto it = kinds.find(c.kind);
                        return (it == kinds.end() ? 8 : it->second) + (c.ends ? 10 : 0);
                    };
                    return order(a) < order(b);
                });
            for (const TCandidate& step : steps) {
                done.insert(SweptId(step));
                if (!Usable(window) || budget <= 0) {
                    break;
                }
                if (step.what == "key Escape" || step.what == "key Return" ||
                    step.what.starts_with("key Escape on ")) {
                    continue; // they end a dialog; the random stream presses them
                }
                if (step.what.starts_with("main key ") && mainKeysSwept) {
                    continue; // the main menu's keys are swept in a window once, not each round
                }
                Step(name, "sweep: " + step.what, step.run);
            }
        }
        m_mainKeysSwept.insert(name);
    }

    std::mt19937_64 m_random;
    TExerciseLog& m_log;
    TExerciseResponder& m_responder;
    QTimer m_popupWatch;
    int m_modalDepth = 0;
    long m_modalVisits = 0; // modal windows driven so far
    std::set<std::string> m_mainKeysSwept;
    bool m_answeringList = false;
    int m_listTurn = 0;
    static constexpr int HangSeconds = 240;
    std::atomic<long> m_progress{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_stepMutex;
    std::string m_currentStep;
    std::thread m_watchdog;
};

} // namespace ds::test
