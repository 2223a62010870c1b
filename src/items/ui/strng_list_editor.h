#pragma once
// "String List Editor" and "Picture Viewer": the windows that edit a string list item's lines
// and show a bitmap item's picture. TExternalEditors hands them to the items (IExternalEditors).

#include "items/i_external_editors.h"
#include "items/strng_list_editor_model.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ds {

class TStrngListEditor final : public QDialog, private IStrngListEditorView {
    Q_OBJECT

public:
    TStrngListEditor(const std::vector<std::string>& lines, bool acceptNonPrintChars,
                     QWidget* parent = nullptr);
    ~TStrngListEditor() override;

    [[nodiscard]] QPlainTextEdit* Memo() const { return m_memo; }
    [[nodiscard]] QPushButton* Button(const QString& text) const;
    [[nodiscard]] std::vector<std::string> Lines() const override;

    // Closes only when the check on closing allows it.
    void done(int result) override;

private:
    void SetCaption(std::string_view caption) override;
    void SetBusyCursor(bool on) override;
    void SetLines(const std::vector<std::string>& lines) override;
    [[nodiscard]] std::string AskOpenFile() override;
    [[nodiscard]] std::string AskSaveFile() override;
    // Runs a button's action; a failure is shown as an error.
    void Guarded(void (TStrngListEditorModel::*action)());

    TStrngListEditorModel m_model;
    QPlainTextEdit* m_memo;
    // The memo shows no line and one empty line alike; this tells which it was given.
    bool m_oneEmptyLine = false;
};

class TPicViewer final : public QWidget {
    Q_OBJECT

public:
    explicit TPicViewer(const TBitmap& picture, QWidget* parent = nullptr);
    ~TPicViewer() override;
    [[nodiscard]] QLabel* Image() const { return m_image; }

private:
    QLabel* m_image;
};

// The editors the items open; EditStringList runs the dialog modally at the remembered size.
class TExternalEditors final : public IExternalEditors {
public:
    bool EditStringList(std::vector<std::string>& lines, bool acceptNonPrintChars) override;
    // The viewer frees itself when closed.
    void ShowPicture(const TBitmap& picture, int x, int y) override;
};

// The picture of a bitmap as Qt holds it.
[[nodiscard]] QImage ImageOfBitmap(const TBitmap& bitmap);

} // namespace ds
