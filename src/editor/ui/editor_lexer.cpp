/*
 * Connects the rule-based highlighter to QScintilla. The control calls styleText for a range of
 * text; it fetches the lines, has the highlighter classify their bytes and writes the classes back
 * as style numbers, whose colours and fonts ApplyColours has set. The state of an open comment is
 * kept in the control itself, line by line, so styling can start again at any line.
 */
#include "editor/ui/editor_lexer.h"

#include "editor/editor_colors.h"

#include <Qsci/qsciscintilla.h>

#include <string>

namespace ds {

// The lowest byte is red: 0x800000 gives red 0, green 0 and blue 128, a dark blue.
QColor FromColorValue(TColorValue value) {
    const auto v = static_cast<std::uint32_t>(value);
    return {static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
            static_cast<int>((v >> 16) & 0xFF)};
}

TEditorLexer::TEditorLexer(QObject* parent)
    : QsciLexerCustom(parent),
      m_highlighter(std::make_unique<TSyntaxHighlighter>(BuildSyntaxRules(nullptr, {}))) {}

TEditorLexer::~TEditorLexer() = default;

void TEditorLexer::SetRules(const TSyntaxRules& rules) {
    m_highlighter = std::make_unique<TSyntaxHighlighter>(rules);
    // The whole text is styled again, not just a part, because the stored line states are indexes
    // into the keys of the old rules. Without a control yet, the rules just wait for its first
    // request.
    if (editor() != nullptr) {
        editor()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    }
}

void TEditorLexer::ApplyColours(const QFont& font) {
    const TEditorColors& c = EditorColors();
    // The place in this list is the style number, so the order must follow TSyntaxClass. Plain
    // text is black.
    const TColorValue colours[SyntaxClassCount] = {
        0, c.keyword, c.string, c.singleLineComment, c.multiLineComment, c.number, c.delimiter};
    for (int style = 0; style < SyntaxClassCount; ++style) {
        setColor(FromColorValue(colours[style]), style);
        QFont styled = font;
        styled.setBold(style == static_cast<int>(TSyntaxClass::Keyword));
        styled.setItalic(style == static_cast<int>(TSyntaxClass::SingleLineComment) ||
                         style == static_cast<int>(TSyntaxClass::MultiLineComment));
        setFont(styled, style);
        setPaper(Qt::white, style);
    }
    setDefaultFont(font);
}

QString TEditorLexer::description(int style) const {
    static const char* const Names[SyntaxClassCount] = {
        "Default", "Keyword", "String", "Comment", "Multi-line comment", "Number", "Delimiter"};
    return style >= 0 && style < SyntaxClassCount ? QString::fromLatin1(Names[style]) : QString();
}

// Styles whole lines: each line's end state is kept as the control's line state, so the next
// line starts inside a comment that an earlier line opened.
void TEditorLexer::styleText(int start, int end) {
    QsciScintilla* control = editor();
    if (control == nullptr) {
        return;
    }
    const auto send = [control](unsigned int msg, unsigned long w = 0, long l = 0) {
        return control->SendScintilla(msg, w, l);
    };
    long line = send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    const long lastLine =
        send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(end));
    long pos = send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    // Line states are stored one higher than the highlighter's, because Scintilla gives 0 for a
    // line without one: 0 reads as -1, no open key, and key 2 is stored as 3.
    int state = line > 0 ? static_cast<int>(send(QsciScintillaBase::SCI_GETLINESTATE,
                                                 static_cast<unsigned long>(line - 1))) -
                               1
                         : -1;
    startStyling(static_cast<int>(pos));
    for (; line <= lastLine; ++line) {
        const long from =
            send(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long to =
            send(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
        const long next = line + 1 < send(QsciScintillaBase::SCI_GETLINECOUNT)
                              ? send(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                     static_cast<unsigned long>(line + 1))
                              : to;
        const long length =
            send(QsciScintillaBase::SCI_LINELENGTH, static_cast<unsigned long>(line));
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        if (length > 0) {
            (void)control->SendScintilla(QsciScintillaBase::SCI_GETLINE,
                                         static_cast<unsigned long>(line),
                                         static_cast<void*>(text.data()));
        }
        // The line length counts the line end characters too; they are cut off here, so a key is
        // not matched against them.
        text.resize(static_cast<std::size_t>(to - from));
        const std::vector<TSyntaxClass> classes = m_highlighter->StyleLine(text, state);
        for (const TSyntaxClass cls : classes) {
            setStyling(1, static_cast<int>(cls));
        }
        // The line end gets a style as well, since setStyling moves on from where the last call
        // stopped and a skipped byte would shift the colours of the following lines.
        if (next > to) {
            setStyling(static_cast<int>(next - to), 0);
        }
        send(QsciScintillaBase::SCI_SETLINESTATE, static_cast<unsigned long>(line), state + 1);
    }
}

} // namespace ds
