#pragma once
// The question "Default value": the question text, the remembered and the new value, the radio
// group "Answer", OK and Help. Shows a TDefaultValuePresenter.

#include "items/default_value_presenter.h"

#include <QDialog>

#include <vector>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace ds {

class TDefaultValueQuestion final : public QDialog, public IDefaultValueView {
    Q_OBJECT

public:
    explicit TDefaultValueQuestion(QWidget* parent = nullptr);
    ~TDefaultValueQuestion() override;
    TDefaultValueQuestion(const TDefaultValueQuestion&) = delete;
    TDefaultValueQuestion& operator=(const TDefaultValueQuestion&) = delete;

    [[nodiscard]] TDefaultValuePresenter& Presenter() { return m_presenter; }
    [[nodiscard]] const std::vector<QRadioButton*>& Choices() const { return m_choices; }
    [[nodiscard]] QLineEdit* DefaultEdit() const { return m_default; }
    [[nodiscard]] QLineEdit* NewEdit() const { return m_new; }

    void Open(const TDefaultValueForm& form) override;
    [[nodiscard]] bool RunModal() override;

private:
    QLabel* m_question;
    QLineEdit* m_default;
    QLineEdit* m_new;
    QGroupBox* m_answer;
    QVBoxLayout* m_answerLayout;
    std::vector<QRadioButton*> m_choices;
    TDefaultValuePresenter m_presenter;
};

} // namespace ds
