/*
 * Makes the string list editor's decisions through a view interface that supplies the lines, file
 * names and captions. Closing scans a copy of the lines and writes it back only when something was
 * removed. Loading and saving first ask the view for a file name and do nothing when it is empty.
 * The model keeps only a reference to the view, which must outlive it.
 */
#include "items/strng_list_editor_model.h"

#include "foundation/data_files.h"
#include "foundation/message_box.h"
#include "platform/file_system.h"

namespace ds {

IStrngListEditorView::~IStrngListEditorView() = default;

TStrngListEditorSize& StrngListEditorSize() {
    static TStrngListEditorSize size;
    return size;
}

TStrngListEditorModel::TStrngListEditorModel(IStrngListEditorView& view, bool acceptNonPrintChars)
    : m_view(view), m_acceptNonPrintChars(acceptNonPrintChars) {}

namespace {

// The cast matters where char is signed: byte 0xE9 becomes 233 instead of a negative number that
// would count as below 32.
bool NonPrintable(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 32 && c != '\t';
}

// Restores the caption and the cursor however the check ends.
class TCheckingScope final {
public:
    explicit TCheckingScope(IStrngListEditorView& view) : m_view(view) {
        m_view.SetBusyCursor(true);
        m_view.SetCaption(StrngListCheckingCaption);
    }
    ~TCheckingScope() {
        m_view.SetBusyCursor(false);
        m_view.SetCaption(StrngListEditorCaption);
    }
    TCheckingScope(const TCheckingScope&) = delete;
    TCheckingScope& operator=(const TCheckingScope&) = delete;

private:
    IStrngListEditorView& m_view;
};

} // namespace

bool TStrngListEditorModel::CanClose(bool cancelled) {
    if (m_acceptNonPrintChars || cancelled) {
        return true;
    }
    const TCheckingScope checking(m_view);
    std::vector<std::string> lines = m_view.Lines();
    bool removing = false;
    bool changed = false;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        // Going backwards keeps the indexes still to visit valid after an erase: with bad
        // characters at 3 and 1 of a four-character line, both go and the other two stay. An empty
        // line skips the loop.
        for (std::size_t i = line->size(); i-- > 0;) {
            if (!NonPrintable((*line)[i])) {
                continue;
            }
            if (!removing) {
                if (ShowMessageBox(YN_CNFRM, NonPrintableQuestion) != ModalYes) {
                    return false;
                }
                removing = true;
            }
            line->erase(i, 1);
            changed = true;
        }
    }
    if (changed) {
        m_view.SetLines(lines);
    }
    return true;
}

void TStrngListEditorModel::Load() {
    const std::string file = m_view.AskOpenFile();
    if (file.empty()) {
        return;
    }
    m_view.SetLines(LoadStringsFromFile(file));
}

void TStrngListEditorModel::Save() {
    const std::string file = m_view.AskSaveFile();
    if (file.empty()) {
        return;
    }
    // Each line gets a newline, the last one included; an empty list writes an empty file.
    std::string text;
    for (const auto& line : m_view.Lines()) {
        text += line;
        text += '\n';
    }
    WriteFileAtomic(file, text);
}

} // namespace ds
