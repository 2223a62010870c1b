#pragma once
// The text control's colouring: a QScintilla lexer that styles each line by the editor's rule
// set (TSyntaxHighlighter), carrying an open multi-line comment from line to line.

#include "editor/syntax_rules.h"
#include "foundation/user_colors.h"

#include <Qsci/qscilexercustom.h>

#include <QColor>

#include <memory>

namespace ds {

// The Qt colour of a stored colour value (0xBBGGRR).
[[nodiscard]] QColor FromColorValue(TColorValue value);

class TEditorLexer final : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit TEditorLexer(QObject* parent);
    ~TEditorLexer() override;

    void SetRules(const TSyntaxRules& rules);
    // Colours and fonts from the user colours and the editor font.
    void ApplyColours(const QFont& font);

    [[nodiscard]] const char* language() const override { return "Dadarev"; }
    [[nodiscard]] QString description(int style) const override;
    void styleText(int start, int end) override;

private:
    std::unique_ptr<TSyntaxHighlighter> m_highlighter;
};

} // namespace ds
