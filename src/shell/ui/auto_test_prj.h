#pragma once
// The configuration dialog of the automatic test of projects: the starting folder with its
// Browse button, the test mode and the four test options. Made once and kept by the program's
// automation; it shows the options it is given and hands back the user's choice.

#include "shell/project_auto_test.h"

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ds {

class TAutoTestPrj final : public QDialog {
    Q_OBJECT

public:
    // browse asks for a folder (the starting one given); false when the user cancelled.
    explicit TAutoTestPrj(std::function<bool(std::string& folder)> browse,
                          QWidget* parent = nullptr);

    // Fills the dialog from options and shows it modally; true on OK with options updated.
    bool Execute(TAutoTestOptions& options);
    // Shows the options without running the dialog (the screenshot gallery, the tests).
    void Fill(const TAutoTestOptions& options);
    [[nodiscard]] TAutoTestOptions Chosen() const;

    // The test mode chosen: enables the options that belong to it.
    void ModeGenerateClick();
    void BtnBrowseClick();

private:
    std::function<bool(std::string& folder)> m_browse;
    QLineEdit* m_path;
    QPushButton* m_browseButton;
    QRadioButton* m_modeGenerate;
    QCheckBox* m_stopOnErrors;
    QCheckBox* m_showMessages;
    QCheckBox* m_allConfigurations;
    QCheckBox* m_autoConnect;
};

} // namespace ds
