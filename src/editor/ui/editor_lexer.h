#pragma once
// The text control's colouring: a QScintilla lexer that styles each line by the editor's rule
// set (TSyntaxHighlighter), carrying an open multi-line comment from line to line.

#include "editor/syntax_rules.h"

#include <Qsci/qscilexercustom.h>

#include <memory>

namespace ds {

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
