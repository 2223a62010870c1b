// What tells that a template run may be left out (the settings, tables and answers it started
// from), and what is done again in its place.

#include "template/macro_processor.h"

#include "template/i_template_host.h"

#include <charconv>
#include <cstdint>

namespace ds {

namespace {

// FNV-1a over texts, each closed by its length, so that splits count.
struct TDigest {
    std::uint64_t value = 1469598103934665603ull;
    void Add(std::string_view text) noexcept {
        for (const char c : text) {
            value = (value ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        }
        value = (value ^ text.size()) * 1099511628211ull;
    }
};

// The symbols but the one named left out (none when it is empty).
void AddSymbols(TDigest& digest, const TSymbolList* list, std::string_view leftOut = {}) {
    // A missing list adds "-" and an empty one adds "0", so the two give different input to the
    // digest.
    if (list == nullptr) {
        digest.Add("-");
        return;
    }
    // The count includes the symbol left out below, so its coming or going still changes the
    // digest while its value does not.
    digest.Add(std::to_string(list->Count()));
    for (int i = 0; i < list->Count(); ++i) {
        if (leftOut.empty() || list->Name(i) != leftOut) {
            digest.Add(list->Entry(i));
        }
    }
}

void AddLists(TDigest& digest, const TListTable* table) {
    if (table == nullptr) {
        digest.Add("-");
        return;
    }
    digest.Add(std::to_string(table->Count()));
    for (int i = 0; i < table->Count(); ++i) {
        const TListInfo& list = *table->List(i);
        digest.Add(table->Name(i));
        // Kind and item count go in ahead of the items, which marks where one list ends and the
        // next begins.
        digest.Add(std::to_string(list.Kind()) + ":" + std::to_string(list.Count()));
        for (int k = 0; k < list.Count(); ++k) {
            digest.Add(list.Item(k));
        }
    }
}

// Reads the digits from at onwards and ignores what follows them: "ext:3" read at 4 gives 3.
// Without digits there, or with a number too large for int, the result stays 0.
int IntAfter(std::string_view text, std::size_t at) {
    int value = 0;
    if (at <= text.size()) {
        (void)std::from_chars(text.data() + at, text.data() + text.size(), value);
    }
    return value;
}

// The fields of "number:F:S:N:V".
struct TNumberQuestion {
    bool highLevel = false;
    int style = 0;
    bool negative = false;
    // The sign is held apart in negative; text that does not parse as an unsigned number leaves 0
    // here.
    std::uint64_t value = 0;
};

// "number:h:2:1:255" gives high level, style 2, negative, value 255. Any count of fields other
// than four gives nullopt.
std::optional<TNumberQuestion> NumberQuestion(std::string_view question) {
    // "number:" F ":" S ":" N ":" V
    std::vector<std::string_view> fields;
    // Skips the seven characters of "number:", which the caller has already checked.
    std::size_t from = 7;
    // The "<=" lets an empty last field count as a field; once the last one is taken, from lies
    // past the end and the loop stops.
    while (from <= question.size()) {
        const std::size_t end = std::min(question.find(':', from), question.size());
        fields.push_back(question.substr(from, end - from));
        from = end + 1;
    }
    if (fields.size() != 4) {
        return std::nullopt;
    }
    TNumberQuestion q;
    q.highLevel = fields[0] == "h";
    q.style = IntAfter(fields[1], 0);
    q.negative = fields[2] == "1";
    (void)std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), q.value);
    return q;
}

} // namespace

// Answers a question put as text, so that a run's trace can store it and StillAnswers can put it
// again later. An unknown or malformed question gives nullopt and is not recorded.
std::optional<std::string> TMacroProcessor::Ask(std::string_view question,
                                                const ITemplateComponent* component) {
    ITemplateHost& host = TemplateHost(m_owner);
    std::optional<std::string> answer;
    if (question.starts_with("module:")) {
        answer = host.ModuleFileName(component, IntAfter(question, 7));
    } else if (question == "type") {
        answer = host.ComponentTypeName(component);
    } else if (question == "methods") {
        // Joined with line breaks into one comparable text; a component without methods gives an
        // empty answer, which is still recorded.
        std::string names;
        for (const std::string& name : host.ComponentMethodNames(component)) {
            names += (names.empty() ? "" : "\n") + name;
        }
        answer = std::move(names);
    } else if (question.starts_with("ext:")) {
        answer = host.CompilerFileExt(IntAfter(question, 4));
    } else if (question.starts_with("number:")) {
        if (const auto q = NumberQuestion(question)) {
            answer = q->highLevel ? m_owner.FormatHighLevelNumber(q->style, q->negative, q->value)
                                  : m_owner.FormatAsmNumber(q->style, q->negative, q->value);
        }
    }
    if (answer && m_trace != nullptr) {
        m_trace->answers.emplace_back(question, *answer);
    }
    return answer;
}

// Asks the recorded questions again in their order and stops at the first answer that differs; a
// question that now has no answer counts as different.
bool TMacroProcessor::StillAnswers(const TRunTrace& trace, const ITemplateComponent* component) {
    TRunTrace* const tracing = m_trace;
    // Ask appends to the active trace. Were it left in place, the repeated questions would be
    // recorded too, and if it were the trace being walked, the loop's iterators could become
    // invalid.
    m_trace = nullptr;
    bool same = true;
    for (const auto& [question, answer] : trace.answers) {
        if (Ask(question, component) != answer) {
            same = false;
            break;
        }
    }
    m_trace = tracing;
    return same;
}

// Builds one text from the settings, to be compared as a whole. A new setting that influences what
// a run produces must be added here, or a change to it would go unnoticed.
std::string TMacroProcessor::RunSettings(const ITemplateComponent* component) {
    ITemplateHost& host = TemplateHost(m_owner);
    std::string s;
    const auto add = [&s](std::string_view text) {
        s += text;
        s += '\n';
    };
    add(std::to_string(m_owner.BeanMessageClass()) + " " +
        std::to_string(m_owner.GenerationMode()) + " " + std::to_string(m_owner.ScriptPhase()) +
        " " + (m_owner.BeanVersionEnabled() ? "1" : "0") +
        (m_owner.ManifestGenerationEnabled() ? "1" : "0") +
        (component != nullptr && component == m_owner.CpuComponent() ? "1" : "0"));
    for (const TCompilerText text : {TCompilerText::ModuleSeparator, TCompilerText::CommentLine,
                                     TCompilerText::CommentBegin, TCompilerText::CommentEnd}) {
        const std::optional<std::string> value = m_owner.CompilerText(text);
        // The "=" keeps a text that is present but empty apart from an absent one, and a text "-"
        // apart from the "-" that stands for absence.
        add(value ? "=" + *value : "-");
    }
    for (int option = 1; option <= 4; ++option) {
        add(std::to_string(m_owner.NumberFormatOption(option)));
    }
    add(m_owner.ProjectDir());
    add(host.CodeDir());
    add(host.DriversDir());
    add(host.InstallRoot());
    for (const std::string& root : host.DataRoots()) {
        add(root);
    }
    add(std::to_string(host.MaxOutputLineLen()));
    add(host.ComponentName(component));
    add(host.KeepsModule(component) ? "keeps" : "writes");
    add(m_driverExtension);
    add(m_changedItemName);
    add(std::string(m_expandTabs ? "1" : "0") + (m_allowGlobalDefines ? "1" : "0") +
        (m_userModulesAllowed ? "1" : "0") + (m_toolMessages ? "1" : "0") +
        (m_showProgress ? "1" : "0"));
    return s;
}

std::uint64_t TMacroProcessor::TablesDigest() {
    // A run sorts the attached symbols first.
    if (m_prgDefines != nullptr) {
        // The digest depends on the order of the symbols, so without this the same symbols could
        // give another value before and after a run sorts them.
        m_prgDefines->SetSorted(true);
    }
    TDigest digest;
    // The time stamp changes with every minute; a run that reads it is never replayed, so the
    // others need not run again for it.
    AddSymbols(digest, &m_globalSymbols, "TimeStamp");
    AddLists(digest, &m_globalLists);
    AddSymbols(digest, m_prgDefines);
    AddLists(digest, m_prgLists);
    return digest.value;
}

// Repeats a run's effects on its surroundings from the trace: used files, messages and the count
// of lines. It expands no template and produces no text itself.
void TMacroProcessor::ReplayRun(const TMacroProcParam& param, const TRunTrace& trace) {
    // While a run is in progress, nothing is replayed, since the fields set below belong to that
    // run.
    if (m_running) {
        return;
    }
    if (m_prgDefines != nullptr) {
        m_prgDefines->SetSorted(true);
    }
    // Component and group text are in place before the stored messages are delivered, and are
    // reset at the end.
    m_component = param.component;
    m_groupText = param.groupText;
    m_owner.TemplateRunStarted();
    for (const std::string& name : trace.usedFiles) {
        RecordUsedFile(name);
    }
    for (const auto& [kind, text] : trace.messages) {
        DeliverMessage(kind, text);
    }
    // The lines are only counted, one call for each line the recorded run generated.
    for (std::int64_t i = 0; i < trace.generatedLines; ++i) {
        m_owner.CountGeneratedLine();
    }
    m_component = nullptr;
    m_title = ProductName;
    m_groupText = ProductName;
}

} // namespace ds
