#pragma once
// The message box dialog: shows one question of the message box service with its icon, its
// buttons in the service's order, the focus on the service's default button and an optional
// check box. Escape and the close box answer "no button", which the service maps to No, or
// Cancel where offered; they never answer Yes.

#include "foundation/i_message_responder.h"

#include <QDialog>

class QCheckBox;
class QPushButton;

namespace ds {

class TMessageDlg final : public QDialog {
    Q_OBJECT

public:
    explicit TMessageDlg(const TMessageRequest& request, QWidget* parent = nullptr);
    ~TMessageDlg() override;
    TMessageDlg(const TMessageDlg&) = delete;
    TMessageDlg& operator=(const TMessageDlg&) = delete;

    // The pressed button's modal result, ModalNone while none was pressed; the check box state.
    [[nodiscard]] TMessageAnswer Answer() const;
    [[nodiscard]] QPushButton* Button(int modalResult) const;
    [[nodiscard]] QCheckBox* CheckBox() const { return m_check; }

    void reject() override;

private:
    int m_result = ModalNone;
    QCheckBox* m_check = nullptr;
    std::vector<std::pair<int, QPushButton*>> m_buttons;
};

// Answers the service's questions with the dialog, modal over the active window.
class TDialogResponder final : public IMessageResponder {
public:
    TDialogResponder() = default;
    ~TDialogResponder() override;
    TMessageAnswer Respond(const TMessageRequest& request) override;
};

} // namespace ds
