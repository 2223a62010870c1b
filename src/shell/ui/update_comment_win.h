#pragma once
// The update package's description dialog ("Update Package Description") and the masked
// password question of encoded packages; the installer reaches both through its host.

#include "shell/update_installer.h"

#include <QDialog>

#include <string>
#include <string_view>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ds {

class TUpdateCommentWin final : public QDialog {
    Q_OBJECT

public:
    TUpdateCommentWin(const TLines& description, bool moreFollow, QWidget* parent = nullptr);
    [[nodiscard]] TUpdateAnswer Answer() const noexcept { return m_answer; }
    [[nodiscard]] QPushButton* YesButton() const { return m_yes; }
    [[nodiscard]] QPushButton* NoButton() const { return m_no; }
    [[nodiscard]] QPushButton* YesToAllButton() const { return m_yesToAll; }
    [[nodiscard]] QPlainTextEdit* Commentary() const { return m_commentary; }

private:
    QPlainTextEdit* m_commentary;
    QLabel* m_question;
    QPushButton* m_yes;
    QPushButton* m_no;
    QPushButton* m_yesToAll;
    TUpdateAnswer m_answer = TUpdateAnswer::No;
};

// Shows the dialog modally; closing it answers No.
[[nodiscard]] TUpdateAnswer ShowUpdateDescription(const TLines& description, bool moreFollow,
                                                  QWidget* parent);
// A masked entry without history; empty when cancelled.
[[nodiscard]] std::string AskPackagePassword(std::string_view title, std::string_view prompt,
                                             QWidget* parent);

} // namespace ds
