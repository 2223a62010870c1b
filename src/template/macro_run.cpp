// The template run: reading the template, the line loop with directive dispatch, loop steps,
// included blocks, message routing and the extra files written at the end of a run.

#include "template/macro_processor.h"

#include "template/compiler_desc.h"
#include "template/conditionals.h"
#include "template/directive_table.h"
#include "template/i_template_component.h"
#include "template/i_template_host.h"
#include "template/macro_text.h"
#include "template/project_path.h"
#include "template/template_directives.h"
#include "template/template_run_state.h"

#include "foundation/ascii.h"
#include "platform/repeat_caches.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

namespace ds {

namespace {

// The file name without folder and extension ("Drivers\Timer.drv" gives "Timer").
std::string RunTitleOf(std::string_view path) {
    const auto slash = path.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
    }
    return std::string(name);
}

std::string FileNameOnly(std::string_view path) {
    const auto slash = path.find_last_of("\\/:");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The length of a line without a trailing "%--" comment and the blanks before it; a line that
// starts with the comment stays whole (the directive interpreter ignores it).
std::size_t LengthWithoutComment(std::string_view line) {
    std::size_t at = line.find('%');
    while (at != std::string_view::npos && line.substr(at, 3) != "%--") {
        at = line.find('%', at + 1);
    }
    if (at == std::string_view::npos) {
        return line.size();
    }
    std::size_t from = at;
    while (from > 0 && (line[from - 1] == ' ' || line[from - 1] == '\t')) {
        --from;
    }
    return from == 0 ? line.size() : from;
}

// line = the first length characters of source, whose whole copy is the cheaper one.
void CopyLine(std::string& line, const std::string& source, std::size_t length) {
    if (length == source.size()) {
        line = source;
    } else {
        line.assign(source, 0, length);
    }
}

// The item separators of a packed list's text, counted a block at a time in byte-wide counters,
// which the compiler turns into wide compares (a loop of ranges holds tens of kilobytes).
std::int64_t CountSeparators(std::string_view text) {
    std::int64_t count = 0;
    while (!text.empty()) {
        const std::size_t n = std::min<std::size_t>(text.size(), 255);
        std::uint8_t block = 0;
        for (std::size_t k = 0; k < n; ++k) {
            block = std::uint8_t(block + (text[k] == PackSep ? 1 : 0));
        }
        count += block;
        text.remove_prefix(n);
    }
    return count;
}

// to = source.substr(at, n). A loop's next value mostly fits where the last one was: it is
// then copied over it without the general replace.
[[gnu::always_inline]] inline void AssignPart(std::string& to, const std::string& source,
                                              std::size_t at, std::size_t n) {
    if (n <= to.size() && at <= source.size() && n <= source.size() - at) {
        to.resize(n);
        CopyText(to.data(), source.data() + at, n);
    } else {
        to.assign(source, at, n);
    }
}

// Whether text is the marker of an included block: indent blanks, "%included COUNT ", then the
// block's names and parameters.
bool IsBlockMarker(std::string_view text, std::size_t indent, std::int32_t count,
                   std::string_view name, std::string_view params) {
    constexpr std::string_view Word = "%included ";
    char digits[16] = {};
    const auto n = std::size_t(std::to_chars(digits, digits + sizeof digits, count).ptr - digits);
    // Asked each time a loop leaves a subroutine it called: compared without calls.
    if (text.size() != indent + Word.size() + n + 1 + name.size() + params.size() ||
        std::any_of(text.begin(), text.begin() + std::ptrdiff_t(indent),
                    [](char c) { return c != ' '; })) {
        return false;
    }
    text.remove_prefix(indent);
    if (!SameBytes(text.substr(0, Word.size()), Word) ||
        !SameBytes(text.substr(Word.size(), n), std::string_view(digits, n)) ||
        text[Word.size() + n] != ' ') {
        return false;
    }
    text.remove_prefix(Word.size() + n + 1);
    return SameBytes(text.substr(0, name.size()), name) &&
           SameBytes(text.substr(name.size()), params);
}

// A line that opens a chain of branches or goes on with one.
bool OpensBranch(TDirectiveHandler handler) noexcept {
    return handler == &DirectiveIf || handler == &DirectiveIfdef || handler == &DirectiveIfndef;
}

bool IsChainLine(const TDirective* d) noexcept {
    const TDirectiveHandler handler = d != nullptr ? d->handler : nullptr;
    return OpensBranch(handler) || handler == &DirectiveElif || handler == &DirectiveElse;
}

} // namespace

bool TMacroProcessor::PushConditionLevel() {
    if (m_conditionLevel >= MaxConditionLevel) {
        MacroError("Can't generate next conditional level");
        return false;
    }
    OpenConditionLevel();
    return true;
}

bool TMacroProcessor::EnterNesting() {
    if (m_stopped) {
        return false;
    }
    if (m_nesting >= MaxTemplateNesting) {
        StopNestingTooDeep();
        return false;
    }
    ++m_nesting;
    return true;
}

void TMacroProcessor::LeaveNesting() noexcept {
    --m_nesting;
    if (m_nesting == 0 && !m_running) {
        m_stopped = false; // outside a run the next expansion starts afresh
    }
}

void TMacroProcessor::StopRun(std::string_view message) {
    if (m_stopped) {
        return;
    }
    MacroError(message);
    m_stopped = true;
    m_exitRequested = true;
}

void TMacroProcessor::StopNestingTooDeep() {
    StopRun("Template nesting too deep (more than " + std::to_string(MaxTemplateNesting) +
            " levels)");
}

void TMacroProcessor::ReportError(int kind, bool withPosition, std::string_view message) {
    ++m_reportsMade;
    if (m_owner.BeanMessageClass() == 4 || m_stopped) {
        return;
    }
    std::string text(message);
    if (withPosition && m_fileInfo) {
        if (m_fileInfo->firstLineOffset <= m_lineIndex) {
            text = "at line " + std::to_string(m_lineIndex + 1 - m_fileInfo->firstLineOffset) +
                   ": " + text;
        }
        if (!m_fileInfo->name.empty()) {
            text += " (file: " + m_fileInfo->name + ")";
        }
    }
    if (m_trace != nullptr) {
        m_trace->messages.emplace_back(kind, text);
    }
    DeliverMessage(kind, text);
}

void TMacroProcessor::DeliverMessage(int kind, const std::string& text) {
    const std::uint32_t flag = std::uint32_t{1} << kind;
    const std::string& ext = m_driverExtension;
    if (ext == "never@:rmbr_all" || ext == "never@:rmbr_ena") {
        if (kind == 0 || kind == 5) {
            m_rememberedErrors.insert(m_rememberedErrors.begin(), "Error=" + text);
        }
        return;
    }
    if (ext == "tst" || ext == "never@:" || ext == "chg") {
        if (!m_groupText.empty()) {
            const bool scriptClass = m_component != nullptr && m_owner.BeanMessageClass() == 1;
            m_owner.AddGroupMessage(flag | (scriptClass ? 0x2000u : 0u), m_groupText, text);
        } else if (m_component != nullptr) {
            m_component->ReportMessage(kind, text);
        } else {
            m_owner.AddGroupMessage(flag, m_title, text);
        }
        return;
    }
    if (m_component != nullptr) {
        m_component->ReportGenerationError(kind, text);
        return;
    }
    m_owner.AddGroupMessage(flag | (m_toolMessages ? 0x400u : 0u), m_title, text);
}

bool TMacroProcessor::NoticesEnabled() {
    if (const int phase = m_owner.ScriptPhase(); phase != 0) {
        return phase != 5;
    }
    auto& cached = m_runState->hintsAllowed;
    if (cached) {
        return *cached;
    }
    // In a generation, drivers with a test script of their own keep their notices for it.
    const TFileInfo* file = m_fileInfo.get();
    bool allowed = true;
    if (file != nullptr && file->parent != nullptr) {
        while (file->parent->parent != nullptr) {
            file = file->parent.get();
        }
        const std::string& name = file->name;
        const bool driver = name.size() >= 3 && UpperCase(name.substr(name.size() - 3)) == "DRV";
        allowed = driver && m_owner.DataFileAge(name.substr(0, name.size() - 3) + "tst") < 0;
    }
    cached = allowed;
    return allowed;
}

void TMacroProcessor::ProcessDriverFile(TMacroProcParam& param) {
    if (m_running) {
        return;
    }
    m_running = true;
    m_cancelFlag = m_owner.CancelFlag();
    // Every way out of the run, an exception included, leaves the between-runs state.
    struct TEndGuard {
        TMacroProcessor& mp;
        ~TEndGuard() { mp.EndRun(); }
    } guard{*this};
    if (param.destination == nullptr) {
        throw std::runtime_error("Destination stringlist is nil");
    }
    m_param = &param;
    m_component = param.component;
    if (m_component == nullptr) {
        m_title = RunTitleOf(param.sourceName);
    }
    m_groupText = param.groupText;
    if (m_prgDefines != nullptr) {
        m_prgDefines->SetSorted(true);
    }
    SetForDepth(0);
    for (TForEntry& e : m_forStack) {
        e.loopList = nullptr;
    }
    m_linesOutput = 0;
    m_owner.TemplateRunStarted();
    m_methodName.clear();
    m_fileInfo = std::make_unique<TFileInfo>();
    m_fileInfo->SetName(param.sourceName);
    ScopeChanged();
    m_lineIndex = 0;

    m_lineFacts.Clear();
    m_plansOn = RepeatCachesOn();
    if (param.sourceLines != nullptr) {
        m_workLines.Assign(*param.sourceLines);
    } else if (auto lines = m_owner.LoadDataFile(param.sourceName)) {
        m_workLines.Assign(std::move(*lines));
        RecordUsedFile(param.sourceName);
    } else {
        ReportError(0, true, "Error in reading driver source: \"" + param.sourceName + "\"");
        return;
    }

    m_subroutines.clear();
    m_recording = nullptr;
    // A compiler description allows manifest constants by naming the extension of their
    // module; without a description it names none.
    m_manifestAllowed =
        m_component != nullptr && m_owner.BeanMessageClass() == 0 && !m_driverExtension.empty() &&
        m_owner.ManifestGenerationEnabled() &&
        !Ask("ext:" + std::to_string(static_cast<int>(TModuleKind::ManifestConsts)), m_component)
             .value_or(std::string())
             .empty();
    if (param.extraFiles != nullptr) {
        param.extraFiles->clear();
    }
    m_fileInfo->lastIndex = static_cast<std::int32_t>(m_workLines.Size());
    m_output = param.discardOutput ? &m_scratchOutput : param.destination;
    m_conditionLevel = 0;
    m_skipMask = m_ifMask = m_takenMask = m_loopMask = 0;
    m_lineIndex = 0;
    m_exitRequested = false;
    m_stopped = false;
    m_testScriptIncludes = 0;
    m_forTooDeepReported = false;

    const bool cancelled = RunLines();
    m_stopped = false; // what follows the stopped line is reported again
    if (!m_exitRequested && !cancelled) {
        if (m_conditionLevel > 0) {
            MacroError(m_forDepth > 0 ? "\"%endfor\" not found (EOF not expected)"
                                      : "\"%endif\" not found (EOF not expected)");
        }
        if (m_recording != nullptr) {
            MacroError("%SUBROUTINE_END not found (EOF not expected)");
        }
    }
    // Closed before the extra files are handed over: the output may be one of their lists.
    EndMethod(*this, "");
    HandleExtraFiles();
}

// The directive of a line whose facts are known, run as the line loop runs it.
[[gnu::always_inline]] inline void TMacroProcessor::RunTemplateDirective(TLineFacts& facts,
                                                                         std::string& source,
                                                                         std::string& line,
                                                                         bool live) {
    const TDirective* d = facts.d;
    if (d == nullptr || d->handler == nullptr || (d->acts != TDirectiveActs::Always && !live)) {
        return;
    }
    const std::size_t argument = facts.argument;
    // A handler that ignores its line, or a condition or definition whose plan is read, is
    // given the template line itself: the one only reads the line it was planned from, the
    // other reads it whole before anything runs that could change the lines (its name is plain
    // and its value is read into a copy).
    if (!d->readsLine ||
        ((facts.condPlan >= 0 || facts.definePlan >= 0) && facts.length == source.size())) {
        const TDirectiveFactsGuard known(*this, facts, source);
        d->handler(*this, source, argument);
    } else {
        CopyLine(line, source, facts.length);
        d->handler(*this, line, argument);
    }
}

// The line loop; true when the user cancelled.
TMacroProcessor::TLineFacts TMacroProcessor::LineFactsOf(std::string_view line) {
    TLineFacts facts;
    facts.known = true;
    facts.length = LengthWithoutComment(line);
    line = line.substr(0, facts.length);
    std::size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) {
        ++first;
    }
    facts.first = first < line.size() ? first : std::string::npos;
    if (first + 1 < line.size() && line[first] == '%') {
        ParseDirective(line, first, facts);
    }
    return facts;
}

TMacroProcessor::TLineFacts* TMacroProcessor::LookUpLineFacts(std::string_view line) {
    const auto index = static_cast<std::size_t>(m_lineIndex);
    if (m_lineFacts.Size() != m_workLines.Size() || index >= m_lineFacts.Size()) {
        return nullptr;
    }
    TLineFacts& facts = m_lineFacts[index];
    const std::string& work = m_workLines[index];
    if (!facts.known || line.size() != facts.length ||
        (line.data() != work.data() && line != std::string_view(work).substr(0, facts.length))) {
        return nullptr;
    }
    return &facts;
}

bool TMacroProcessor::PlannedRestOfLine(std::string_view line, std::size_t pos, std::string& out) {
    TLineFacts* const facts = m_plansOn ? CurrentLineFacts(line) : nullptr;
    if (facts == nullptr || facts->restPlan == -2) {
        return false;
    }
    if (facts->restPlan == -1) {
        // The text as ExpandRestOfLine reads it: blanks cut at both ends; a "%<...>" form takes
        // the full reading.
        std::string_view rest = pos < line.size() ? line.substr(pos) : std::string_view();
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) {
            rest.remove_suffix(1);
        }
        TRestPlan plan;
        plan.pos = pos;
        plan.text = rest;
        plan.tabs = rest.find('\t') != std::string_view::npos;
        if (rest.empty() || (rest.size() >= 3 && rest.substr(0, 2) == "%<" && rest.back() == '>') ||
            !PlanRefs(plan.text, plan.refFirst, plan.refCount)) {
            facts->restPlan = -2;
            return false;
        }
        facts->restPlan = static_cast<std::int32_t>(m_restPlans.size());
        m_restPlans.push_back(std::move(plan));
    }
    const TRestPlan& plan = m_restPlans[std::size_t(facts->restPlan)];
    return plan.pos == pos &&
           ExpandPlannedRefs(plan.text, plan.refFirst, plan.refCount, plan.tabs, out);
}

std::int32_t TMacroProcessor::SkipTarget(TLineFacts& facts) {
    const std::int32_t next = m_lineIndex + 1;
    if (!m_plansOn || m_lineIndex < 0) {
        return next;
    }
    if (facts.skipStamp != m_lineEdits) {
        facts.skipTo = FindSkipTarget(std::size_t(next), facts.skipDepth);
        facts.skipStamp = m_lineEdits;
    }
    // The chains jumped over open their levels below the limit, and the jump stays inside the
    // included block, which is left only by walking past its end.
    if (facts.skipTo < 0 || m_conditionLevel + facts.skipDepth > MaxConditionLevel ||
        (m_fileInfo && m_fileInfo->parent && facts.skipTo > m_fileInfo->lastIndex)) {
        return next;
    }
    return facts.skipTo;
}

// From the line after a chain's line: the next "%elif", "%else" or "%endif" at its level, when
// the lines before it do nothing while skipped (text, directives that act only on live lines,
// plain comments, and whole chains of such lines whose "%else" comes last); -1 otherwise, and
// for a chain left open. depth is the deepest level the chains in between open.
std::int32_t TMacroProcessor::FindSkipTarget(std::size_t from, std::int32_t& depth) const {
    depth = 0;
    std::int32_t level = 0;
    std::uint64_t elseSeen = 0; // by nested level
    const std::size_t count = m_workLines.Size();
    for (std::size_t k = from; k < count; ++k) {
        const std::string& text = m_workLines[k];
        const TLineFacts facts =
            k < m_lineFacts.Size() && m_lineFacts[k].known ? m_lineFacts[k] : LineFactsOf(text);
        if (!facts.directive || facts.d == nullptr || facts.d->handler == nullptr) {
            continue;
        }
        const TDirectiveHandler handler = facts.d->handler;
        if (OpensBranch(handler)) {
            if (++level >= MaxConditionLevel) {
                return -1;
            }
            depth = std::max(depth, level);
            elseSeen &= ~(std::uint64_t{1} << level);
        } else if (handler == &DirectiveElif || handler == &DirectiveElse) {
            if (level == 0) {
                return static_cast<std::int32_t>(k);
            }
            // After the "%else" of its level it is reported, skipped or not.
            if (((elseSeen >> level) & 1) != 0) {
                return -1;
            }
            if (handler == &DirectiveElse) {
                elseSeen |= std::uint64_t{1} << level;
            }
        } else if (handler == &DirectiveEndif) {
            if (level == 0) {
                return static_cast<std::int32_t>(k);
            }
            --level;
        } else if (facts.d->acts == TDirectiveActs::Always &&
                   (handler != &DirectiveCommentOrMarker || text.rfind("%-BW_", 0) == 0 ||
                    text.rfind("%-INTERNAL_", 0) == 0 || text.rfind("%-INHERITED_", 0) == 0)) {
            return -1; // acts on skipped lines too
        }
    }
    return -1;
}

// The line loop; true when the user cancelled.
bool TMacroProcessor::RunLines() {
    // One buffer for the lines not written from their plan: its capacity outlives the line, so
    // neither the copy of a template line nor its growth by expansion allocates; the output gets
    // a copy of its size.
    std::string line;
    while (!m_exitRequested) {
        std::int32_t loopEnd = -1; // the line a loop went back from
        const std::size_t count = m_workLines.Size();
        const auto index = static_cast<std::size_t>(m_lineIndex);
        if (m_lineIndex < 0 || index >= count) {
            // Writing the manifest constants may append lines that the run goes on with.
            if (m_runState->manifestConsts && WriteManifestConstants(*this)) {
                continue;
            }
            break;
        }
        if (m_lineFacts.Size() != count) {
            m_lineFacts.Assign(std::vector<TLineFacts>(count));
            m_macroRefs.clear();
            m_exprItems.clear();
            m_lineFolds.clear();
            m_condPlans.clear();
            m_definePlans.clear();
            m_restPlans.clear();
        }
        TLineFacts& facts = m_lineFacts[index];
        std::string& source = m_workLines[index];
        if (!facts.known) {
            TLineFacts known = LineFactsOf(source);
            if (!known.directive) {
                PlanLine(std::string_view(source).substr(0, known.length), known);
            }
            facts = known;
        }
        // A directive may change the lines, and with them what is known of them: what the line
        // needs of its facts is read first.
        const bool live = IsLive();
        if (m_recording != nullptr) {
            CopyLine(line, source, facts.length);
            RecordSubroutineLine(line, facts.first);
        } else if (facts.directive) {
            const std::uint64_t edits = m_lineEdits;
            RunTemplateDirective(facts, source, line, live);
            // A branch left skipping goes on at the next line of its chain.
            if (!IsLive() && m_lineEdits == edits && m_recording == nullptr &&
                IsChainLine(facts.d)) {
                m_lineIndex = SkipTarget(facts) - 1;
            }
            // Only a directive ends a loop pass.
            if (m_forDepth != 0 && m_forStack[std::size_t(m_forDepth - 1)].iterateNow) {
                const std::int32_t at = m_lineIndex;
                LoopStep();
                if (m_lineIndex < at) {
                    loopEnd = at;
                }
            }
        } else if (live) {
            const std::string_view whole = std::string_view(source).substr(0, facts.length);
            // A planned line goes to the output as it is written; one that needs the full scan
            // after all is copied and scanned.
            if (facts.planFirst < 0 || m_runState->manifestConsts ||
                !EmitPlannedLine(facts, whole, false)) {
                CopyLine(line, source, facts.length);
                if (m_runState->manifestConsts) {
                    RewriteRegisterLine(*this, line);
                }
                // An exception leaves through EndRun, which clears the flag as well.
                m_expanding = true;
                ExpandMacros(line);
                m_expanding = false;
                if (!m_stopped) { // a line the run stopped on is not whole
                    if (m_output != nullptr) {
                        PushOutput(std::string(line));
                    }
                    CountGeneratedLine();
                    ++m_linesOutput;
                }
            }
        }
        // Checked here first: most lines end no included block.
        ++m_lineIndex;
        if (m_fileInfo && m_fileInfo->parent && m_lineIndex > m_fileInfo->lastIndex) {
            PopIncludedBlocks();
        }
        if (CancelRequested()) {
            return true;
        }
        // A loop went back to the start of its body: the body's lines run on without the
        // checks that only the lines around it need.
        if (loopEnd >= 0 && RunLoopBody(loopEnd, line)) {
            return true;
        }
    }
    return false;
}

// Most steps walk up a list that nests none, live, past the first: the next item is the text up
// to the next code 3 or the final code 2, as PackedItemEnd finds it. False, with nothing done,
// for any other step.
[[gnu::always_inline]] inline bool TMacroProcessor::StepFlatLoop(TForEntry& e) {
    const std::int64_t at = e.loopPosition;
    if (!e.flat || e.descending || e.loopCounter < 0 || m_skipMask != 0 || e.loopList != nullptr ||
        at < 2 || at > static_cast<std::int64_t>(e.loopItems.size())) {
        return false;
    }
    const char* const items = e.loopItems.data();
    const char* end = items + (at - 1);
    while (*end != PackSep && *end != PackClose) {
        ++end;
    }
    ++e.loopCounter;
    AssignPart(e.loopValue, e.loopItems, std::size_t(at - 1),
               std::size_t(end - items) + 1 - std::size_t(at));
    e.wholeRead = false;
    e.loopPosition = (end - items) + 2;
    m_lineIndex = static_cast<std::int32_t>(e.loopStartLine);
    return true;
}

// What a body line's facts make it for RunBodyDirective; a line's directive stays what it is
// while its facts do.
TMacroProcessor::TBodyOp TMacroProcessor::BodyOpOf(const TLineFacts& facts) noexcept {
    if (!facts.directive) {
        return TBodyOp::Text;
    }
    const TDirectiveHandler handler = facts.d != nullptr ? facts.d->handler : nullptr;
    if (handler == &DirectiveEndif) {
        return TBodyOp::Endif;
    }
    if (handler == &DirectiveEndfor) {
        return TBodyOp::Endfor;
    }
    if (handler == &DirectiveDefine) {
        return TBodyOp::Define;
    }
    if (handler == &DirectiveAssign) {
        return TBodyOp::Assign;
    }
    if (handler == &DirectiveIf) {
        return TBodyOp::If;
    }
    if (handler == &DirectiveElif) {
        return TBodyOp::Elif;
    }
    if (handler == &DirectiveElse) {
        return TBodyOp::Else;
    }
    return OpensBranch(handler) ? TBodyOp::OtherChain : TBodyOp::Other;
}

[[gnu::always_inline]] inline bool TMacroProcessor::RunBodyDirective(TBodyOp op,
                                                                     const TLineFacts& facts,
                                                                     const std::string& source,
                                                                     bool live) {
    switch (op) {
    case TBodyOp::Endif:
        if (m_conditionLevel == 0 || (m_loopMask & 1) != 0) {
            return false; // reported by the handler
        }
        PopConditionLevel();
        return true;
    case TBodyOp::Endfor: {
        if ((m_loopMask & 1) == 0 || m_forDepth == 0) {
            return false;
        }
        TForEntry& e = m_forStack[std::size_t(m_forDepth - 1)];
        if (e.conditionLevel != m_conditionLevel ||
            (e.loopList == nullptr && e.loopItems.empty())) {
            return false;
        }
        // The step the run takes after the directive. The end of a loop's first pass (a loop
        // started inside a body that runs on) and every step but the plain one take LoopStep.
        if (e.loopCounter == 0 || !StepFlatLoop(e)) {
            e.iterateNow = true;
            LoopStep();
        }
        return true;
    }
    case TBodyOp::Define: {
        const std::size_t at = facts.argument;
        return live && at < source.size() && source[at] == '!' &&
               RedefineInPlace(facts, at + 1, m_tempSymbols);
    }
    case TBodyOp::Assign:
        return live && AssignInPlace(facts, source);
    case TBodyOp::Else:
        if (m_conditionLevel == 0 || (m_ifMask & 1) == 0) {
            return false; // reported by the handler
        }
        if ((m_takenMask & 1) == 0) {
            m_skipMask ^= 1;
        }
        m_ifMask &= ~std::uint64_t{1};
        return true;
    case TBodyOp::If:
    case TBodyOp::Elif:
        break;
    default:
        return false;
    }
    const bool ifLine = op == TBodyOp::If;
    if (facts.condPlan < 0 || facts.length != source.size()) {
        return false;
    }
    TCondPlan& plan = m_condPlans[std::size_t(facts.condPlan)];
    if (plan.pos != facts.argument) {
        return false;
    }
    if (ifLine) {
        if (m_conditionLevel >= MaxConditionLevel) {
            return false;
        }
        OpenConditionLevel();
        m_ifMask |= 1;
        if (m_skipMask == 0 && !PlannedConditionValue(plan, source)) {
            m_skipMask |= 1;
        }
        return true;
    }
    if (m_conditionLevel == 0 || (m_ifMask & 1) == 0) {
        return false;
    }
    if ((m_takenMask & 1) == 0) {
        m_skipMask ^= 1;
    }
    if ((m_skipMask & 1) != 0) {
        m_takenMask |= 1;
    } else if (m_skipMask == 0 && !PlannedConditionValue(plan, source)) {
        m_skipMask |= 1;
    }
    return true;
}

[[gnu::always_inline]] inline bool TMacroProcessor::EmitFoldedLine(const TLineFacts& facts) {
    if (facts.fold < 0) {
        return false;
    }
    TLineFold& fold = m_lineFolds[std::size_t(facts.fold)];
    if (!fold.usable || fold.scopeEpoch != m_scopeEpoch) {
        return false;
    }
    bool holds = StillHolds(fold.tables);
    for (const TLineFold::TCheck& check : fold.checks) {
        holds = holds && check.list->ValueWrites(check.index) == check.writes;
    }
    std::size_t values = 0;
    for (const TLineFold::TPiece& piece : fold.pieces) {
        values += piece.value->size();
    }
    if (!holds || values > fold.valuesLimit) {
        // A symbol it took changed within the scope: such a line is not folded again before
        // the scope changes.
        fold.usable = false;
        return false;
    }
    WriteFoldedLine<false>(fold, values);
    return true;
}

// The body of a loop that went back to its start, from the line at m_lineIndex to last (its
// "%endfor"), run line by line as RunLines runs it; true when the user cancelled. What only a
// directive can change (the lines and their facts, the included block, a subroutine being
// recorded, the manifest step) is looked at after directives alone, and the lines are found
// without looking them up. The directives most bodies consist of run without their handlers
// (RunBodyDirective), and planned lines are written from their folds. RunLines takes over, at
// the line the run is at, when the run leaves the body, a line needs its facts worked out or the
// full scan, or a directive changed any of those.
bool TMacroProcessor::RunLoopBody(std::int32_t last, std::string& line) {
    const std::int32_t first = m_lineIndex;
    const TFileInfo* const block = m_fileInfo.get();
    if (first < 0 || first > last || m_recording != nullptr || m_runState->manifestConsts ||
        m_lineFacts.Size() != m_workLines.Size() ||
        static_cast<std::size_t>(last) >= m_workLines.Size() ||
        (block != nullptr && block->parent && last >= block->lastIndex)) {
        return false;
    }
    const std::uint64_t linesVersion = m_workLines.Version();
    const std::uint64_t factsVersion = m_lineFacts.Version();
    const auto count = static_cast<std::size_t>(last - first) + 1;
    if (m_bodyFirst != first || m_bodyLines.size() != count || m_bodyLinesVersion != linesVersion ||
        m_bodyFactsVersion != factsVersion) {
        m_bodyLines.resize(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t index = static_cast<std::size_t>(first) + k;
            m_bodyLines[k] = {&m_lineFacts[index], &m_workLines[index]};
        }
        m_bodyFirst = first;
        m_bodyLinesVersion = linesVersion;
        m_bodyFactsVersion = factsVersion;
    }
    // Fixed for the run (see ProcessDriverFile), and asked after every line.
    const bool* const cancelFlag = m_cancelFlag;
    TBodyLine* const lines = m_bodyLines.data();
    while (!m_exitRequested) {
        const std::int32_t index = m_lineIndex;
        if (index < first || index > last) {
            return false;
        }
        TBodyLine& body = lines[index - first];
        TLineFacts& facts = *body.facts;
        TBodyOp op = body.op;
        if (op == TBodyOp::Unknown) {
            if (!facts.known) {
                return false;
            }
            op = BodyOpOf(facts);
            body.op = op;
        }
        if (op == TBodyOp::Text) {
            // Only a planned line with references has a fold.
            if (IsLive() && !EmitFoldedLine(facts)) {
                const std::string_view whole(body.source->data(), facts.length);
                if (facts.planCount == 0 && !facts.planTabs && facts.planFirst >= 0) {
                    EmitLiteralLine(whole);
                } else if (facts.planFirst < 0 || !EmitPlannedLine(facts, whole, true)) {
                    return false;
                }
            }
            ++m_lineIndex;
        } else {
            const std::uint64_t edits = m_lineEdits;
            bool changed = false;
            if (!RunBodyDirective(op, facts, *body.source, IsLive())) {
                changed = RunBodyLineHandler(facts, *body.source, line, IsLive(), linesVersion,
                                             factsVersion, block);
            }
            // A branch left skipping goes on at the next line of its chain.
            if (IsChainOp(op) && !changed && m_lineEdits == edits && !IsLive() &&
                m_lineIndex == index) {
                m_lineIndex = SkipTarget(facts) - 1;
            }
            ++m_lineIndex;
            if (changed) {
                if (m_fileInfo && m_fileInfo->parent && m_lineIndex > m_fileInfo->lastIndex) {
                    PopIncludedBlocks();
                }
                return CancelRequested();
            }
        }
        if (cancelFlag != nullptr ? *cancelFlag : m_owner.CancelRequested()) {
            return true;
        }
    }
    return false;
}

// Kept out of RunLoopBody, whose line loop runs without it on most lines.
[[gnu::noinline]] bool TMacroProcessor::RunBodyLineHandler(TLineFacts& facts, std::string& source,
                                                           std::string& line, bool live,
                                                           std::uint64_t linesVersion,
                                                           std::uint64_t factsVersion,
                                                           const TFileInfo* block) {
    RunTemplateDirective(facts, source, line, live);
    const bool changed = m_workLines.Version() != linesVersion ||
                         m_lineFacts.Version() != factsVersion || m_fileInfo.get() != block ||
                         m_recording != nullptr || m_runState->manifestConsts;
    if (m_forDepth != 0 && m_forStack[std::size_t(m_forDepth - 1)].iterateNow) {
        LoopStep();
    }
    return changed;
}

// CurrentLineFacts answers for the line itself while its directive runs; anything that changes
// the lines, and leaving the directive (by an exception as well), ends that.
TMacroProcessor::TDirectiveFactsGuard::TDirectiveFactsGuard(TMacroProcessor& mp, TLineFacts& facts,
                                                            const std::string& line) noexcept
    : m_mp(mp) {
    mp.m_directiveFacts = &facts;
    mp.m_directiveText = line.data();
}

TMacroProcessor::TDirectiveFactsGuard::~TDirectiveFactsGuard() {
    m_mp.m_directiveFacts = nullptr;
    m_mp.m_directiveText = nullptr;
}

void TMacroProcessor::RecordSubroutineLine(const std::string& line, std::size_t first) {
    TSubRoutine& sub = *m_recording;
    const bool atEnd = first != std::string::npos && IsSubroutineEnd(line, first);
    if (sub.compareIndex < 0) {
        if (atEnd) {
            m_recording = nullptr;
        } else {
            sub.lines.push_back(line);
        }
        return;
    }
    const auto bodySize = static_cast<int>(sub.lines.size());
    if (atEnd) {
        if (sub.compareIndex != bodySize) {
            MacroError("Cannot redefine SUBROUTINE content");
        }
        m_recording = nullptr;
        return;
    }
    if (sub.compareIndex < bodySize && sub.lines[std::size_t(sub.compareIndex)] == line) {
        ++sub.compareIndex;
        return;
    }
    MacroError("Cannot redefine SUBROUTINE content");
    m_recording = nullptr;
}

bool TMacroProcessor::RunDirectiveLine(std::string line) {
    // A library may hand back the directive that called it.
    const TNestingLevel level(*this);
    if (!level.Entered()) {
        return true;
    }
    const std::size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && first + 1 < line.size() && line[first] == '%' &&
           InterpretDirective(line, first);
}

// Whether the "%" at pos starts a directive, and which; the facts stay as they are otherwise.
void TMacroProcessor::ParseDirective(std::string_view line, std::size_t pos, TLineFacts& facts) {
    const char next = line[pos + 1];
    if (next == '+' || next == '-' || next == ':') {
        facts.directive = true;
        facts.d = FindDirective(line.substr(pos + 1, 1));
        facts.argument = pos + 2;
        return;
    }
    if (line.size() - pos - 1 < 4 || next == '%') {
        return;
    }
    std::size_t p = pos + 1;
    const std::string word = ScanToken(line, p, smLetters);
    if (word.size() < 2 || word.size() > 27) {
        return;
    }
    const TDirective* d = FindDirective(word);
    if (d == nullptr) {
        return;
    }
    facts.directive = true;
    facts.d = d;
    facts.argument = p;
}

void TMacroProcessor::RunDirective(std::string& line, const TLineFacts& facts) {
    const TDirective* d = facts.d;
    if (d != nullptr && d->handler != nullptr && (d->acts == TDirectiveActs::Always || IsLive())) {
        d->handler(*this, line, facts.argument);
    }
}

bool TMacroProcessor::InterpretDirective(std::string& line, std::size_t pos) {
    TLineFacts facts;
    ParseDirective(line, pos, facts);
    if (!facts.directive) {
        return false;
    }
    RunDirective(line, facts);
    return true;
}

void TMacroProcessor::LoopStep() {
    if (m_forDepth == 0) {
        return;
    }
    TForEntry& e = ForEntry(m_forDepth);
    if (!e.iterateNow) {
        return;
    }
    e.iterateNow = false;
    if (e.loopCounter == 0) {
        ReserveLoopOutput(e);
    }
    if (StepFlatLoop(e)) {
        return;
    }
    const bool firstStep = e.loopCounter == -1;
    if (firstStep) {
        e.loopStartLine = m_lineIndex;
        e.output = m_output;
        e.linesAtStart = m_linesOutput;
        if (e.descending) {
            e.loopCounter =
                e.loopList != nullptr ? e.loopList->Count() : MpPackedItemCount(e.loopItems);
        }
    }
    e.loopCounter += e.descending ? -1 : 1;
    e.wholeRead = false; // the value is written below
    bool done = false;
    if (m_skipMask != 0 && !firstStep) {
        done = true;
    } else if (e.loopList != nullptr) {
        if (e.loopCounter < 0 || e.loopCounter >= e.loopList->Count()) {
            done = true;
            e.loopValue.clear();
        } else {
            e.loopValue = e.loopList->Item(static_cast<int>(e.loopCounter));
        }
    } else if (e.descending) {
        const int start = PackedItemStart(e.loopItems, static_cast<int>(e.loopPosition));
        if (start == 0) {
            done = true;
            e.loopValue.clear();
        } else {
            AssignPart(e.loopValue, e.loopItems, std::size_t(start),
                       std::size_t(e.loopPosition - start));
            e.loopPosition = static_cast<std::int64_t>(start) - 1;
        }
    } else {
        const int end = PackedItemEnd(e.loopItems, static_cast<int>(e.loopPosition));
        if (end == 0) {
            done = true;
            e.loopValue.clear();
        } else {
            const auto from = std::size_t(e.loopPosition);
            AssignPart(e.loopValue, e.loopItems, from - 1, std::size_t(end) - from);
            e.loopPosition = static_cast<std::int64_t>(end) + 1;
        }
    }
    if (done) {
        PopConditionLevel();
        e.loopList = nullptr;
        SetForDepth(m_forDepth - 1);
        return;
    }
    m_lineIndex = static_cast<std::int32_t>(e.loopStartLine);
}

void TMacroProcessor::ReserveLoopOutput(const TForEntry& e) {
    // A large output grown by doubling moves every line it holds again and again.
    constexpr std::int64_t MaxReservedLines = std::int64_t{1} << 20;
    const std::int64_t perPass = m_linesOutput - e.linesAtStart;
    if (m_output == nullptr || m_output == &m_scratchOutput || m_output != e.output ||
        e.descending || m_skipMask != 0 || perPass <= 0) {
        return;
    }
    std::int64_t remaining = 0;
    if (e.loopList != nullptr) {
        remaining = e.loopList->Count() - 1;
    } else if (e.flat && e.loopPosition >= 1 &&
               e.loopPosition < static_cast<std::int64_t>(e.loopItems.size())) {
        remaining = 1 + CountSeparators(
                            std::string_view(e.loopItems).substr(std::size_t(e.loopPosition - 1)));
    }
    if (remaining <= 0) {
        return;
    }
    // With room for the lines that follow the loop as well.
    std::size_t needed = std::size_t(std::min(perPass * remaining, MaxReservedLines));
    needed = m_output->size() + needed + needed / 8;
    if (needed > m_output->capacity()) {
        m_output->reserve(std::max(needed, 2 * m_output->capacity()));
    }
}

void TMacroProcessor::PopIncludedBlocks() {
    while (m_fileInfo && m_fileInfo->parent && m_lineIndex > m_fileInfo->lastIndex) {
        if (m_conditionLevel != m_fileInfo->condLevelAtEntry) {
            MacroError("%if/%endif mismatch in including");
        }
        std::unique_ptr<TFileInfo> block = std::move(m_fileInfo);
        m_fileInfo = std::move(block->parent);
        m_scopeEpoch = SettleScopeEpoch(*m_runState, m_scopeEpoch, m_fileInfo.get(),
                                        m_forStack.data(), m_forDepth, m_plansOn);
        const std::int32_t n = block->lastIndex - block->firstIndex + 1;
        const std::int32_t includeLine = block->firstIndex - 1;
        // A loop that comes back to the marker finds it as it was written: it is left as it
        // stands.
        if (includeLine >= 0 && includeLine < static_cast<std::int32_t>(m_workLines.Size()) &&
            !IsBlockMarker(m_workLines[std::size_t(includeLine)],
                           static_cast<std::size_t>(block->subroutineIndent), n, block->secondName,
                           block->paramText)) {
            // A subroutine's marker keeps its indentation, which SUBROUTINE_INDENT gives again
            // when a loop comes back to it.
            SetWorkLine(std::size_t(includeLine),
                        std::string(static_cast<std::size_t>(block->subroutineIndent), ' ') +
                            "%included " + std::to_string(n) + " " + block->secondName +
                            block->paramText);
        }
        m_fileInfo->firstLineOffset += n - block->lineCount;
        m_fileInfo->lastIndex += n;
        m_spareFileInfo = std::move(block);
    }
}

void TMacroProcessor::HandleExtraFiles() {
    if (m_param == nullptr || m_param->extraFiles == nullptr) {
        return;
    }
    auto& files = *m_param->extraFiles;
    const std::string projectDir = m_owner.ProjectDir();
    const auto writeError = [this](const std::string& name) {
        ReportError(0, false, "Error during writing file \"" + name + "\"");
    };
    for (std::size_t k = files.size(); k-- > 0;) {
        TExtraFileEntry& entry = files[k];
        if (!entry.file || entry.file->kind == 5) {
            continue;
        }
        TExtraFile& file = *entry.file;
        if (!file.hasLines || file.lines.empty()) {
            files.erase(files.begin() + std::ptrdiff_t(k));
            continue;
        }
        if (m_component != nullptr || file.kind == 6 || file.kind == 7) {
            auto temp = m_owner.SaveToTempFile(file.lines, FileNameOnly(entry.name).substr(0, 6));
            if (!temp) {
                writeError(entry.name);
                files.erase(files.begin() + std::ptrdiff_t(k));
                continue;
            }
            file.tempFileName = std::move(*temp);
            continue;
        }
        // Names come from the template: they are resolved inside the project folder, never
        // against the process's current directory, and a name that leaves it is refused.
        const std::optional<std::string> path = ResolveInsideProject(projectDir, entry.name);
        if (!path) {
            writeError(entry.name);
            files.erase(files.begin() + std::ptrdiff_t(k));
            continue;
        }
        const int mode = m_param->extraFileMode;
        if (mode != 3) {
            if (!m_owner.SaveLinesAsking(file.lines, *path)) {
                writeError(entry.name);
            }
            if (mode == 0) {
                files.erase(files.begin() + std::ptrdiff_t(k));
            } else if (mode == 1) {
                entry.file.reset();
            }
            continue;
        }
        auto temp = m_owner.SaveToTempFile(file.lines, FileNameOnly(entry.name).substr(0, 6));
        if (!temp) {
            writeError(entry.name);
            files.erase(files.begin() + std::ptrdiff_t(k));
            continue;
        }
        if (m_param->timeStampLines != nullptr) {
            RenameStampLines(*m_param->timeStampLines, entry.name, *path);
        }
        entry.name = *path;
        file.tempFileName = std::move(*temp);
    }
}

void TMacroProcessor::EndRun() noexcept {
    // After an exception the method still open is closed at the last line written.
    EndMethod(*this, "");
    m_runState->Clear();
    m_methodName.clear();
    m_subroutines.clear();
    m_recording = nullptr;
    if (m_param != nullptr && m_param->extraFiles != nullptr) {
        for (TExtraFileEntry& e : *m_param->extraFiles) {
            if (e.file) {
                e.file->lines.clear();
            }
        }
    }
    m_fileInfo.reset();
    ScopeChanged();
    m_workLines.Clear();
    m_lineFacts.Clear();
    m_component = nullptr;
    m_output = nullptr;
    m_param = nullptr;
    m_title = ProductName;
    m_groupText = ProductName;
    m_outputFileName.clear();
    m_userModulesAllowed = false;
    m_expanding = false;
    m_stopped = false;
    m_running = false;
    m_cancelFlag = nullptr;
}

void RenameStampLines(std::vector<std::pair<std::string, std::size_t>>& lines,
                      std::string_view recordedAs, std::string_view fileName) {
    for (auto& stamp : lines) {
        if (SameText(stamp.first, recordedAs)) {
            stamp.first = fileName;
        }
    }
}

void TMacroProcessor::RecordTimeStamp() {
    NoteUnreplayable();
    if (m_param == nullptr || m_output == nullptr) {
        return;
    }
    if (m_param->timeStampOutputs != nullptr) {
        m_param->timeStampOutputs->emplace_back(m_output, m_output->size());
    }
    if (m_param->timeStampLines == nullptr || m_outputFileName.empty()) {
        return;
    }
    m_param->timeStampLines->emplace_back(m_outputFileName, m_output->size());
}

} // namespace ds
