#pragma once
// The Watch List window (expressions with their values, the local menu, the one-second and
// 10 ms timers) and the Watch Properties dialog, in its edit form or as Evaluate/Modify, over
// the model's presenters. The list lists itself in the window list while shown and tells its
// owner its bounds when it closes.

#include "debugger/watches.h"

#include "debugger/ui/debug_tool_win.h"

#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;

namespace ds {

class IBusBreaks;
class IDebugEvaluator;
class IDebugRunState;

class TWatchDialog final : public QDialog {
    Q_OBJECT

public:
    // The presenter holds the fields in and out; state gives the history. dumpOpen tells
    // whether a Memory Dump window can take an address, dumpTo moves it there.
    TWatchDialog(TWatchDialogPresenter& presenter, const TWatchState& state, bool focusNewValue,
                 std::function<bool()> dumpOpen, std::function<void(std::uint32_t)> dumpTo,
                 QWidget* parent);
    ~TWatchDialog() override;
    TWatchDialog(const TWatchDialog&) = delete;
    TWatchDialog& operator=(const TWatchDialog&) = delete;

    [[nodiscard]] QComboBox* ExpressionBox() const { return m_expression; }
    [[nodiscard]] QLineEdit* CurrentValueBox() const { return m_current; }
    [[nodiscard]] QLineEdit* NewValueBox() const { return m_newValue; }
    [[nodiscard]] QLineEdit* AddressBox() const { return m_address; }
    [[nodiscard]] QPushButton* UpdateButton() const { return m_update; }
    [[nodiscard]] QPushButton* ModifyButton() const { return m_modify; }
    [[nodiscard]] QPushButton* OkButton() const { return m_ok; }
    [[nodiscard]] QPushButton* DumpButton() const { return m_dump; }
    void accept() override;

private:
    void ReadControls();
    void UpdateButtons();
    void UpdateValue();

    TWatchDialogPresenter& m_presenter;
    QMetaObject::Connection m_focusWatch;
    std::function<bool()> m_dumpOpen;
    std::function<void(std::uint32_t)> m_dumpTo;
    QComboBox* m_expression;
    QButtonGroup* m_updateType;
    QButtonGroup* m_number;
    QCheckBox* m_detail;
    QButtonGroup* m_breakOn;
    QLineEdit* m_address;
    QPushButton* m_dump;
    QLineEdit* m_current;
    QPushButton* m_update;
    QLineEdit* m_newValue;
    QPushButton* m_modify;
    QPushButton* m_ok;
};

class TWatchWin final : public TDebugToolWin, public IWatchView {
    Q_OBJECT

public:
    // The state, the run, the evaluator and the bus breaks stay the caller's.
    TWatchWin(TWatchState& state, IDebugRunState& run, IDebugEvaluator& evaluator,
              IBusBreaks& busBreaks, QWidget* parent);

    [[nodiscard]] TWatchPresenter& Presenter() { return m_presenter; }
    [[nodiscard]] QListWidget* List() const { return m_list; }
    [[nodiscard]] QMenu* LocalMenu() const { return m_menu; }
    [[nodiscard]] bool TimersActive() const { return m_second.isActive() && m_fast.isActive(); }
    void UpdateMenu();

    // IWatchView
    void LinesChanged() override;
    void SetTimersEnabled(bool enabled) override;

    QAction* evaluateAction = nullptr;
    QAction* editAction = nullptr;
    QAction* addWatchAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* deleteAllAction = nullptr;
    QAction* updateAction = nullptr;
    QAction* helpAction = nullptr;

    // The dialog on a watch (edit form); true when OK closed it. addWatch: a new one.
    std::function<bool(TWatch& watch)> editWatch;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void EditSelected();
    [[nodiscard]] bool CanUpdateSelected() const;

    IDebugRunState& m_run;
    TWatchState& m_state;
    QListWidget* m_list;
    QMenu* m_menu;
    QTimer m_second;
    QTimer m_fast;
    TWatchPresenter m_presenter;
    bool m_filling = false;
};

} // namespace ds
