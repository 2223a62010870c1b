#pragma once
// The About box: product name and versions, the debugger in use, the installation root as the
// IDE line's hint, the home page, the tip of the day floating above it and the list of
// installed update packages. Its data and commands are TAboutBox's.

#include "shell/about_box.h"

#include <QDialog>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ds {

class THTMLHintWindow;

class TAboutDlg final : public QDialog {
    Q_OBJECT

public:
    // debuggerIdentification: the debugger's line ("not initialized" until it is).
    TAboutDlg(TTipsOfDay* tips, const std::string& debuggerIdentification,
              QWidget* parent = nullptr);
    ~TAboutDlg() override;
    TAboutDlg(const TAboutDlg&) = delete;
    TAboutDlg& operator=(const TAboutDlg&) = delete;

    [[nodiscard]] TAboutBox& Box() { return m_box; }
    [[nodiscard]] QLabel* DebugLabel() const { return m_debug; }
    [[nodiscard]] QLabel* IdeVersion() const { return m_ideVersion; }
    [[nodiscard]] QPushButton* NextTipButton() const { return m_nextTip; }
    [[nodiscard]] QPushButton* InstalledPackagesButton() const { return m_installed; }
    // The password field below the visible area, reached only through its label's accelerator
    // (Alt+K); its text, read once the dialog closed, reveals the matching menus.
    [[nodiscard]] QLineEdit* PasswordField() const { return m_code; }
    // The field's text; the field is emptied so that no copy of it stays with the dialog.
    [[nodiscard]] std::string TakePassword();
    [[nodiscard]] THTMLHintWindow* TipWindow() const { return m_tip.get(); }
    // Opens the home page (set by the program).
    std::function<void()> openHomePage;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowTip(const std::string& html);

    TAboutBox m_box;
    QLabel* m_productName;
    QLabel* m_productVersion;
    QPushButton* m_url;
    QLabel* m_debug;
    QLabel* m_ideVersion;
    QPushButton* m_installed;
    QPushButton* m_nextTip;
    QLabel* m_codeLabel;
    QLineEdit* m_code;
    QPushButton* m_close;
    std::unique_ptr<THTMLHintWindow> m_tip;
};

} // namespace ds
