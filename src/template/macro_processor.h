#pragma once
// The macro processor of the template language: the symbol and list tables that items, beans and
// the environment fill before generation, and the template run that expands a driver template
// line by line into an output list. Every status record owns exactly one.

#include "foundation/packed_list.h"
#include "template/gap_vector.h"
#include "template/i_macro_owner.h"
#include "template/list_info.h"
#include "template/macro_records.h"
#include "template/symbol_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class ITemplateItem;
struct TDirective;
struct TTemplateRunState;

// Scanner modes of ScanToken (bits may be combined).
inline constexpr unsigned smDigits = 0x01;   // digits belong
inline constexpr unsigned smLetters = 0x02;  // letters and "_" belong
inline constexpr unsigned smPercent = 0x04;  // "%" forms are read
inline constexpr unsigned smArgument = 0x08; // one argument, up to "," or ")" at depth 0
inline constexpr unsigned smParen = 0x10;    // a parenthesized text up to and including its ")"
inline constexpr unsigned smReal = 0x20;     // digits and "." belong
inline constexpr unsigned smBinary = 0x40;   // "0", "1"; a "b" ends the token
inline constexpr unsigned smHex = 0x80;      // hexadecimal digits
inline constexpr unsigned smAtPart = 0x100;  // "@" opens an "@" part

// One open "%for" loop.
struct TForEntry {
    std::string loopVarName;
    std::string loopValue;
    std::string loopItems; // packed list being walked
    TListInfo* loopList = nullptr;
    std::int64_t loopPosition = 0; // 1-based position in loopItems
    std::int64_t loopStartLine = 0;
    std::int64_t loopCounter = -1;
    bool iterateNow = false;
    bool descending = false;
    bool flat = false;               // loopItems is a packed list that nests no other
    bool plain = false;              // ... and holds neither "%" nor tab
    std::int64_t conditionLevel = 0; // the level the loop opened; a refused loop has no entry
    // The output and its line count when the first pass started.
    const std::vector<std::string>* output = nullptr;
    std::int64_t linesAtStart = 0;
    // loopValue as WholeNumberText reads it, read once for each value the loop takes: arithmetic,
    // comparisons and number formats on a loop variable then read no text. Every write of
    // loopValue sets wholeRead back to false.
    mutable bool wholeRead = false;
    mutable std::optional<std::int64_t> whole;
    [[nodiscard]] std::optional<std::int64_t> Whole() const noexcept {
        if (!wholeRead) {
            whole = WholeNumberText(loopValue);
            wholeRead = true;
        }
        return whole;
    }
    // Whether value views loopValue itself (not a copy or a part of it).
    [[nodiscard]] bool IsLoopValue(std::string_view value) const noexcept {
        return value.data() == loopValue.data() && value.size() == loopValue.size();
    }
};

// One operand of a condition.
struct TCondOperand {
    std::string text;
    bool isBoolean = false;
    TListInfo* list = nullptr; // a named list found for a membership test
};

inline constexpr std::string_view ProductName = "Dadarev Studio";
inline constexpr int MaxConditionLevel = 63;
inline constexpr int MaxForDepth = 16;
// Levels that template text may nest: parentheses of conditions and expressions, negations that
// cover the rest of a condition, included files and subroutine calls, directive lines handed back
// by libraries. One level more stops the run with one message, so that no template can exhaust
// the stack or grow its lines without end.
inline constexpr int MaxTemplateNesting = 256;

// Where SetSymbol last replaced the value of one definition line's symbol in place: while the
// table's stamp is the same, its entry stays at index with its name and, when anyValue, takes any
// value there (see TSymbolList::ReplaceValue).
struct TSymbolPut {
    const TSymbolList* list = nullptr;
    std::uint64_t stamp = 0;
    int index = -1;
    bool anyValue = false;
};

class TMacroProcessor final {
public:
    explicit TMacroProcessor(IMacroOwner& owner);
    ~TMacroProcessor();
    TMacroProcessor(const TMacroProcessor&) = delete;
    TMacroProcessor& operator=(const TMacroProcessor&) = delete;

    [[nodiscard]] IMacroOwner& Owner() const noexcept { return m_owner; }

    // --- Tables --------------------------------------------------------------------------------
    [[nodiscard]] TSymbolList& GlobalSymbols() noexcept { return m_globalSymbols; }
    [[nodiscard]] TSymbolList& TempSymbols() noexcept { return m_tempSymbols; }
    [[nodiscard]] TSymbolList* PrgDefines() const noexcept { return m_prgDefines; }
    [[nodiscard]] TListTable& GlobalLists() noexcept { return m_globalLists; }
    [[nodiscard]] TListTable& LocalLists() noexcept { return m_localLists; }
    [[nodiscard]] TListTable* PrgLists() const noexcept { return m_prgLists; }

    void ClearGlobalTables();
    // Detaches the current symbol list and list-of-lists; nothing is freed.
    void ClearCurrentLists() noexcept;
    // Attach the current bean's or module's tables; the caller keeps ownership.
    void SetPrgDefines(TSymbolList* list) noexcept { m_prgDefines = list; }
    void SetPrgLists(TListTable* lists) noexcept { m_prgLists = lists; }
    // Clears the temporary symbols, the local lists, and the attached current tables; resets the
    // condition state.
    void ResetTables();
    void ResetAll();
    // Ends the walk of every "%for" loop over the list, which is about to be freed.
    void ForgetLoopList(const TListInfo* list) noexcept;
    // While set and no PrgDefines is bound, definitions go to the global symbols instead of
    // being ignored (an item defining its symbols for a look-up).
    [[nodiscard]] bool AllowGlobalDefines() const noexcept { return m_allowGlobalDefines; }
    void SetAllowGlobalDefines(bool allow) noexcept { m_allowGlobalDefines = allow; }
    // A scratch scope: the global symbols and global lists are put aside and fresh empty tables
    // of the same sorting take their place, so that what is defined meanwhile leaves no trace.
    // Opening an open scope and closing a closed one do nothing; scopes do not nest.
    void PushScratchSymbols();
    void PopScratchSymbols();
    [[nodiscard]] bool ScratchScopeOpen() const noexcept { return m_savedGlobalSymbols != nullptr; }
    // Hands the global symbols and lists to a processor that stands in while this one runs, so
    // that what runs there meanwhile neither resets this run nor misses the global tables;
    // ReclaimGlobalTables takes them back with what the stand-in defined. A list freed while
    // lent also ends this processor's loops over it.
    void LendGlobalTables(TMacroProcessor& standIn);
    void ReclaimGlobalTables(TMacroProcessor& standIn) noexcept;

    void DefineGlobal(std::string_view name, std::string_view value);
    void RedefineGlobal(std::string_view name, std::string_view value);
    // On PrgDefines; without it on the global symbols when AllowGlobalDefines, else ignored.
    void Define(std::string_view name, std::string_view value);
    void Redefine(std::string_view name, std::string_view value);
    // An empty value defines the symbol without a value. Reports "Cannot redefine symbol ..."
    // when the name exists (in any letter case) with another value or case and replace is off.
    // A caller that defines one name again and again keeps a put record for it.
    void SetSymbol(TSymbolList& list, std::string_view name, bool replace, std::string_view value,
                   TSymbolPut* put = nullptr);

    // Index of the symbol's entry, -1 when absent or the list is nil. Valued symbols are found
    // only in their exact letter case, valueless ones in any case (sorted lists).
    [[nodiscard]] static int FindSymbolIn(std::string_view name, const TSymbolList* list);
    // The global symbols, then PrgDefines, then the temporary symbols.
    [[nodiscard]] std::pair<int, const TSymbolList*> FindSymbol(std::string_view name) const;
    // The symbol's value, or nullopt when no table holds it.
    [[nodiscard]] std::optional<std::string> SymbolValue(std::string_view name) const;
    // The value of the symbol (as SymbolValue), else the text of the named list (as FindList
    // finds it: code 1, each item followed by code 3, the last code 3 replaced by code 2); true
    // with name replaced by it, false with name unchanged when neither exists.
    [[nodiscard]] bool GetSymbolValue(std::string& name) const;
    [[nodiscard]] static int IndexOfList(std::string_view name, const TListTable* table);
    // The global lists, then the local lists, then PrgLists; nullptr when none holds it.
    [[nodiscard]] TListInfo* FindList(std::string_view name) const;
    // A symbol or a named list of that name exists ("No parameter (ifdef)" for an empty name).
    [[nodiscard]] bool IsDefined(std::string_view name);

    // Raises "List NAME already defined" when the name exists.
    void DefineGlobalList(std::string_view name, std::unique_ptr<TListInfo> list);
    // Reports "List NAME already defined"; does nothing without PrgLists.
    void DefineList(std::string_view name, std::unique_ptr<TListInfo> list);
    void AddToGlobalList(std::string_view name, std::string_view item);
    void AppendToGlobalList(std::string_view name, std::string_view item);
    void UndefGlobalList(std::string_view name);
    void AddToLocalList(std::string_view name, std::string_view item);
    void AppendToLocalList(std::string_view name, std::string_view item);
    // List-valued symbols of PrgDefines. Without PrgDefines the item goes to the global list when
    // AllowGlobalDefines, otherwise "Undefined PrgDefines" is raised.
    void AddToListSymbol(std::string_view name, std::string_view item);
    void AppendToListSymbol(std::string_view name, std::string_view item);
    [[nodiscard]] std::string GetListSymbolValue(const TSymbolList& list, int index);

    // Attach a list that receives "NAME=AGE" for every file a run reads; the processor owns it.
    void SetUsedFiles(std::unique_ptr<TTextLines> usedFiles) { m_usedFiles = std::move(usedFiles); }
    [[nodiscard]] TTextLines* UsedFiles() const noexcept { return m_usedFiles.get(); }
    void RecordUsedFile(std::string_view name);

    // --- Run -----------------------------------------------------------------------------------
    // Runs one template; raises only "Destination stringlist is nil". A run started while
    // another runs returns at once.
    void ProcessDriverFile(TMacroProcParam& param);
    // Reports a message of the run; with position "at line N: " and " (file: NAME)" are added.
    void ReportError(int kind, bool withPosition, std::string_view message);
    // How many reports were made, delivered or not: a step that made none may be taken again
    // from its results without losing a message.
    [[nodiscard]] std::uint64_t ReportsMade() const noexcept { return m_reportsMade; }
    // Runs one directive line ("%" and the directive) in place of the current line, as library
    // calls hand them back; false when the line is no directive.
    bool RunDirectiveLine(std::string line);

    // --- Run traces ----------------------------------------------------------------------------
    // What a run did besides writing its outputs, noted while the processor has the trace, so
    // that a later run of the same template on the same tables, data files and answers can be
    // left out and only this be done again (ReplayRun): the messages it reported, the lines it
    // counted, the files it recorded as used, where it began writing to its component's event
    // outputs, and the owner's and host's answers it depended on. A run that did anything else
    // (asked the CPU or an item, called a library, wrote a time stamp, an extra file or a
    // manifest constant, changed a line it had written) is marked not replayable.
    struct TRunTrace {
        bool replayable = true;
        std::int64_t generatedLines = 0;
        std::vector<std::pair<int, std::string>> messages; // kind, text with its position
        std::vector<std::string> usedFiles;
        struct TEventOutput {
            std::string event;
            int kind = 0;
            const TTextLines* lines = nullptr;
            std::size_t from = 0; // the list's size when the run first wrote to it
        };
        std::vector<TEventOutput> eventOutputs;
        std::vector<std::pair<std::string, std::string>> answers; // question, answer
    };
    void SetRunTrace(TRunTrace* trace) noexcept { m_trace = trace; }
    [[nodiscard]] TRunTrace* RunTrace() const noexcept { return m_trace; }
    void NoteUnreplayable() noexcept {
        if (m_trace != nullptr) {
            m_trace->replayable = false;
        }
    }
    // The answer to a question ("module:K", "type", "methods", "ext:K", "number:F:S:N:V") asked
    // of the owner or host about the component, noted when tracing; nullopt for a question
    // not of these.
    std::optional<std::string> Ask(std::string_view question, const ITemplateComponent* component);
    // Whether every question of the trace has the answer it had.
    [[nodiscard]] bool StillAnswers(const TRunTrace& trace, const ITemplateComponent* component);
    // The settings of the owner and the processor that a run of the component reads besides its
    // tables and questions: equal texts, equal settings.
    [[nodiscard]] std::string RunSettings(const ITemplateComponent* component);
    // A digest of the global symbols and lists and of the attached symbols and lists, the
    // attached symbols sorted first as a run sorts them: the tables a run starts from besides
    // its temporary ones, and those it may leave changed for later runs.
    [[nodiscard]] std::uint64_t TablesDigest();
    // What a traced run of the param's component reported, counted and recorded, done again
    // in the order it was done, for a run that is left out.
    void ReplayRun(const TMacroProcParam& param, const TRunTrace& trace);
    // One more generated line of the run.
    void CountGeneratedLine() {
        m_owner.CountGeneratedLine();
        if (m_trace != nullptr) {
            ++m_trace->generatedLines;
        }
    }
    // Kind 5 with position: every directive and in-line error.
    void MacroError(std::string_view message) { ReportError(5, true, message); }

    [[nodiscard]] bool Running() const noexcept { return m_running; }
    // One more nesting level (see MaxTemplateNesting); false, with the run stopped, when it would
    // pass the limit, and false at once after a stop. Prefer TNestingLevel to pairing these.
    [[nodiscard]] bool EnterNesting();
    void LeaveNesting() noexcept;
    // Ends the run after the current line with this one message: the reports of whatever unwinds
    // meanwhile are dropped and the end-of-file checks are not made.
    void StopRun(std::string_view message);
    // StopRun because the template nests more than MaxTemplateNesting levels.
    void StopNestingTooDeep();
    // Test scripts spliced in by "%include" (they have no file record) during this run.
    [[nodiscard]] int& TestScriptIncludes() noexcept { return m_testScriptIncludes; }
    // A "%for" nested too deeply was reported in this run (it is reported once).
    [[nodiscard]] bool& ForTooDeepReported() noexcept { return m_forTooDeepReported; }
    [[nodiscard]] bool IsLive() const noexcept { return m_skipMask == 0; }
    // Opens a condition level (false and "Can't generate next conditional level" past 63).
    bool PushConditionLevel();
    void PopConditionLevel() noexcept {
        if (m_conditionLevel > 0) {
            --m_conditionLevel;
        }
        m_skipMask >>= 1;
        m_ifMask >>= 1;
        m_takenMask >>= 1;
        m_loopMask >>= 1;
    }
    [[nodiscard]] std::int64_t ConditionLevel() const noexcept { return m_conditionLevel; }
    std::uint64_t& SkipMask() noexcept { return m_skipMask; }
    std::uint64_t& IfMask() noexcept { return m_ifMask; }
    std::uint64_t& TakenMask() noexcept { return m_takenMask; }
    std::uint64_t& LoopMask() noexcept { return m_loopMask; }
    [[nodiscard]] int ForDepth() const noexcept { return m_forDepth; }
    void SetForDepth(int depth) noexcept {
        m_forDepth = depth;
        ScopeChanged();
    }
    // The names a macro can resolve to ahead of the symbols (loop variables, the parameters of
    // the current file) changed: what planned lines remember of them no longer holds.
    void ScopeChanged() noexcept { ++m_scopeEpoch; }
    // Entry 1..16; entry ForDepth() is the innermost loop.
    [[nodiscard]] TForEntry& ForEntry(int depth) { return m_forStack.at(std::size_t(depth - 1)); }
    void RequestExit() noexcept { m_exitRequested = true; }
    [[nodiscard]] bool ExitRequested() const noexcept { return m_exitRequested; }

    // The lines of the run. They change only through the two calls below, which keep what the
    // run knows of the lines they leave alone: were it dropped, every include would make the run
    // read all its lines again, and a chain of includes would cost the square of its text.
    [[nodiscard]] const TGapVector<std::string>& WorkLines() const noexcept { return m_workLines; }
    // Inserts the lines before the line at (at the end when at is past it).
    void InsertWorkLines(std::size_t at, std::vector<std::string> lines);
    void SetWorkLine(std::size_t index, std::string text);
    [[nodiscard]] std::int32_t LineIndex() const noexcept { return m_lineIndex; }
    void SetLineIndex(std::int32_t index) noexcept { m_lineIndex = index; }
    [[nodiscard]] TFileInfo* FileInfo() const noexcept { return m_fileInfo.get(); }
    // Makes the record the innermost one; the current record becomes its parent.
    void PushFileInfo(std::unique_ptr<TFileInfo> info);
    [[nodiscard]] const std::string& MethodName() const noexcept { return m_methodName; }
    void SetMethodName(std::string name) { m_methodName = std::move(name); }
    void SetManifestAllowed(bool allowed) noexcept { m_manifestAllowed = allowed; }
    // State of the section, embed, method-position, manifest and message directives.
    [[nodiscard]] TTemplateRunState& RunState() noexcept { return *m_runState; }
    [[nodiscard]] ITemplateComponent* Component() const noexcept { return m_component; }
    void SetComponent(ITemplateComponent* component) noexcept { m_component = component; }
    [[nodiscard]] TMacroProcParam* Param() const noexcept { return m_param; }
    // The current output section; ScratchOutput empties itself past 64 lines.
    [[nodiscard]] TTextLines* Output() const noexcept { return m_output; }
    void SetOutput(TTextLines* output) noexcept { m_output = output; }
    void AppendOutput(std::string line);
    [[nodiscard]] TTextLines& ScratchOutput() noexcept { return m_scratchOutput; }
    [[nodiscard]] TTextLines& RememberedErrors() noexcept { return m_rememberedErrors; }
    void ClearRememberedErrors() noexcept { m_rememberedErrors.clear(); }
    [[nodiscard]] TTextLines CopyRememberedErrors() const { return m_rememberedErrors; }
    // Whether "%hint" and "%warning" lines without "!" are reported: always in a script run
    // but the output collection (script phase 5); in a generation only for a driver ("...DRV")
    // without a test script ("...tst") of its own, decided once per run.
    [[nodiscard]] bool NoticesEnabled();

    [[nodiscard]] const std::string& DriverExtension() const noexcept { return m_driverExtension; }
    void SetDriverExtension(std::string ext) { m_driverExtension = std::move(ext); }
    [[nodiscard]] const std::string& ChangedItemName() const noexcept { return m_changedItemName; }
    void SetChangedItemName(std::string name) { m_changedItemName = std::move(name); }
    // The answer of a bean's change script (its change level): 0 nothing to do, 1 done, 2 run
    // again after the timing check, 3 run again.
    [[nodiscard]] std::uint8_t ResultByte() const noexcept { return m_resultByte; }
    void SetResultByte(std::uint8_t value) noexcept { m_resultByte = value; }
    // Raises the change level to at least level; a higher one stays.
    void RaiseResultByte(std::uint8_t level) noexcept {
        m_resultByte = m_resultByte < level ? level : m_resultByte;
    }
    [[nodiscard]] bool ExpandTabs() const noexcept { return m_expandTabs; }
    void SetExpandTabs(bool expand) noexcept { m_expandTabs = expand; }
    void SetToolMessages(bool tool) noexcept { m_toolMessages = tool; }
    [[nodiscard]] const std::string& OutputFileName() const noexcept { return m_outputFileName; }
    void SetOutputFileName(std::string name) { m_outputFileName = std::move(name); }
    [[nodiscard]] bool UserModulesAllowed() const noexcept { return m_userModulesAllowed; }
    void SetUserModulesAllowed(bool allowed) noexcept { m_userModulesAllowed = allowed; }
    [[nodiscard]] bool ManifestAllowed() const noexcept { return m_manifestAllowed; }
    [[nodiscard]] const std::string& GroupText() const noexcept { return m_groupText; }
    [[nodiscard]] const std::string& Title() const noexcept { return m_title; }

    // --- Scanning (positions are 0-based indexes into the text) --------------------------------
    // Inline: every scan of the template language starts with it.
    static void SkipBlanks(std::string_view text, std::size_t& pos) noexcept {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) {
            ++pos;
        }
    }
    // Reads one token in the given mode; pos ends on the first character that does not belong.
    static std::string ScanToken(std::string_view text, std::size_t& pos, unsigned mode);
    // The character at pos is the delimiter; false (pos unchanged) when it is not closed. A "~"
    // delimiter has its content expanded.
    bool ReadDelimitedText(std::string_view text, std::string& content, std::size_t& pos);
    // The rest of the line from start, blanks cut at both ends, "%<...>" unwrapped, expanded.
    std::string ExpandRestOfLine(std::string_view text, std::size_t start);
    // The name and the expanded value of a definition read from pos of the current work line,
    // as ScanToken and ExpandRestOfLine give them, when its plain form allows reading it once;
    // false, with nothing reported, otherwise. The name is a view of the plan, valid until the
    // next line runs; the value a view of storage or of the value's place (as ResolveName's);
    // put the line's record for SetSymbol.
    // The rest of the current work line from pos as ExpandRestOfLine gives it, read from the
    // line's plan (made on its first reading); false, with nothing reported, when the line has
    // none or its values need the full scan.
    bool PlannedRestOfLine(std::string_view line, std::size_t pos, std::string& out);
    // A file record for PushFileInfo, taken from the last one an included block left when there
    // is one: a subroutine called on every pass of a loop then allocates nothing.
    [[nodiscard]] std::unique_ptr<TFileInfo> NewFileInfo();
    bool PlannedDefinition(std::string_view line, std::size_t pos, std::string_view& name,
                           std::string_view& value, std::string& storage, TSymbolPut*& put);
    // The planned definition of the current line ("%define!" and the like) in one step: when
    // SetSymbol last put it in list in place and its value is one macro whose value is held, or
    // text and plain macros without a tab, the value goes there again, which is all that
    // PlannedDefinition and SetSymbol would do. False, with nothing changed, otherwise.
    bool RedefineInPlace(std::string_view line, std::size_t pos, TSymbolList& list);
    // An assignment statement ("%:NAME op VALUE") read once for its line, as the statement reads
    // it: the plain name, the operator ('=' or the character before it), the value (a number,
    // or one plain macro expanded as the statement expands it, blanks cut at its end) and where
    // the reading stopped. The name is a view of the plan, the value one of the plan, of
    // storage or of the value's place; put the line's record for SetSymbol. False, with nothing
    // reported, when the statement takes the full reading.
    struct TPlannedAssignment {
        std::string_view name;
        char op = '=';
        std::string_view value;
        std::size_t after = 0;
        bool onlyComment = false; // nothing but a comment follows the value
        TSymbolPut* put = nullptr;
    };
    bool PlannedAssignment(std::string_view line, std::size_t pos, TPlannedAssignment& planned,
                           std::string& storage);
    [[nodiscard]] static bool IsSubroutineEnd(std::string_view text, std::size_t pos);

    // --- Expansion, functions, conditions ------------------------------------------------------
    // Replaces the in-line macros of the text in place; reports errors, never fails.
    void ExpandMacros(std::string& text);
    // Resolves a macro name (loop variables, built-in functions, file parameters, symbols). On
    // success name holds the value and pos stands after what was used.
    bool CallFunction(std::string& name, std::string_view line, std::size_t& pos, bool listFormat,
                      bool reportMissing);
    // CallFunction without copies: value is a view of the value's place (a loop, a table, a
    // file parameter) or of scratch, valid until either changes. Never a view of name or line.
    bool ResolveName(std::string_view name, std::string_view line, std::size_t& pos,
                     bool listFormat, bool reportMissing, std::string& scratch,
                     std::string_view& value);
    // A name ResolveName gives a value of its own to, ahead of file parameters and symbols: the
    // loop index names, "DriverExtension", "1".."9", "_space_", "SUBROUTINE_INDENT".
    [[nodiscard]] static bool IsReservedName(std::string_view name) noexcept;
    // A condition; the line may be replaced by following work lines when it continues there.
    bool EvalBoolExpression(std::string& line, std::size_t& pos, bool skip);
    bool EvalComparison(std::string& line, std::size_t& pos, bool skip);
    TCondOperand EvalCondition(std::string& line, std::size_t& pos, bool skip, bool listLookup);
    // An arithmetic expression; level 255 reads one primary (pos on "(" reads the whole
    // parenthesized expression). Errors are reported; the value computed so far is returned.
    std::string EvalExpression(std::string_view line, std::size_t& pos, int level = 255,
                               bool* failed = nullptr);
    // The condition of "%if" and "%elif" from pos: true when the branch is taken.
    bool EvalIfCondition(std::string& line, std::size_t pos) {
        bool value = false;
        return EvalPlannedCondition(line, pos, value) ? value : EvalConditionText(line, pos);
    }

    // The inheritance or link item of the current component; reports and gives nullptr when
    // there is none (or, with requireBean, when it refers to no bean).
    ITemplateItem* FindInheritedItem(std::string_view itemName, bool requireBean = true);

    // Subroutines of the run; the one being recorded takes the lines up to "%SUBROUTINE_END".
    [[nodiscard]] std::vector<std::pair<std::string, std::unique_ptr<TSubRoutine>>>&
    Subroutines() noexcept {
        return m_subroutines;
    }
    // A number for a new subroutine's parameter names that no subroutine had before, not even
    // in an earlier run: scopes kept by number never mistake another's names for them.
    [[nodiscard]] std::uint64_t NewParamNamesId() noexcept { return ++m_paramNamesIds; }
    void SetSubroutineBeingRecorded(TSubRoutine* sub) noexcept { m_recording = sub; }
    [[nodiscard]] TSubRoutine* SubroutineBeingRecorded() const noexcept { return m_recording; }

private:
    struct TExprState;
    // The longest text an expansion may make.
    static constexpr std::size_t MaxExpandedLength = std::size_t{1} << 20;

    // With insertAt, where the name alone would go in a sorted table (its count for another):
    // a hint for TSymbolList::Add when none is found.
    int FindSameNameIgnoringCase(const TSymbolList& list, std::string_view name,
                                 int* insertAt = nullptr) const;
    // What a template line is, which depends on its text alone: the run works it out once
    // per line, not once per pass of a loop over it.
    struct TLineFacts {
        bool known = false;
        bool directive = false;        // a directive line: it never reaches the output
        std::size_t length = 0;        // after its trailing "%--" comment is cut
        std::size_t first = 0;         // the first non-blank character; npos for none
        const TDirective* d = nullptr; // its entry (nullptr: consumed without effect)
        std::size_t argument = 0;      // where its handler starts reading
        // A text line whose every "%" starts a plain macro: its references in m_macroRefs
        // (planCount of them from planFirst); planFirst < 0 when the line needs the full scan.
        std::int32_t planFirst = -1;
        std::int32_t planCount = 0;
        bool planTabs = false; // the planned line holds a tab
        // A "%if" or "%elif" of a simple form: its entry in m_condPlans; -1 not yet read, -2
        // none (the condition takes the full reading).
        std::int32_t condPlan = -1;
        // Likewise a definition whose name is plain: its entry in m_definePlans.
        std::int32_t definePlan = -1;
        // A planned line of a loop body: its entry in m_lineFolds; -1 none yet.
        std::int32_t fold = -1;
        // A directive whose rest of line is expanded: its entry in m_restPlans; -1 not yet read,
        // -2 none.
        std::int32_t restPlan = -1;
        // A "%if", "%elif" or "%else": the index of the next line of its chain at its level,
        // reached over lines that do nothing while skipped, worked out under the lines' stamp
        // skipStamp; -1 none (see SkipTarget).
        std::int32_t skipTo = -1;
        std::int32_t skipDepth = 0; // the deepest level a chain nested in between opens
        std::uint64_t skipStamp = 0;
    };
    // The rest of a line read once: its text with blanks cut, planned as a text line is.
    struct TRestPlan {
        std::size_t pos = 0;
        std::string text;
        std::int32_t refFirst = 0;
        std::int32_t refCount = 0;
        bool tabs = false;
    };
    // Where FindSymbol found a name, with the tables' stamps it was found under: it holds while
    // they are the same (see TSymbolList::Stamp). No table has the stamp 0 of a fresh one.
    struct TSymbolFound {
        const TSymbolList* prgDefines = nullptr;
        std::uint64_t globalStamp = 0;
        std::uint64_t prgStamp = 0;
        std::uint64_t tempStamp = 0;
        int index = -1;
        const TSymbolList* list = nullptr;
        // The entry found and where its value starts. While the stamps hold, the entry stays
        // where it is with its name; only ReplaceValue changes it, after the "=".
        const std::string* entry = nullptr;
        std::size_t valueAt = 0;
    };
    [[nodiscard]] TSymbolFound StampedFind(int index, const TSymbolList* list) const;
    [[nodiscard]] bool StillHolds(const TSymbolFound& found) const noexcept {
        return found.globalStamp == m_globalSymbols.Stamp() &&
               found.tempStamp == m_tempSymbols.Stamp() && found.prgDefines == m_prgDefines &&
               found.prgStamp == (m_prgDefines != nullptr ? m_prgDefines->Stamp() : 0);
    }
    // FindSymbol for a name the caller remembers the answer for, found as it was last.
    [[nodiscard]] std::pair<int, const TSymbolList*> FindSymbol(std::string_view name,
                                                                TSymbolFound& seen) const;
    // What a planned plain name resolved to when last read: under scopeEpoch the value of a loop
    // variable or file parameter (nullptr for a symbol), and where it was found as a symbol.
    struct TNameSeen {
        std::uint64_t scopeEpoch = 0; // m_scopeEpoch is never 0: a fresh record holds nothing
        const std::string* scopedValue = nullptr;
        const TForEntry* scopedLoop = nullptr; // the loop whose value scopedValue is
        // The value is a loop's whose items hold neither "%" nor tab (TForEntry::plain).
        bool scopedPlain = false;
        TSymbolFound symbol;
        bool stampName = false; // "TimeStamp" or "BeanVersion", whose reading may be recorded
    };
    // A definition read once: the name, and the value text with its plain macros (planned as
    // a text line is) from refFirst in m_macroRefs.
    struct TDefinePlan {
        std::size_t pos = 0;     // where the definition starts in its line
        std::size_t nameEnd = 0; // where the value's reading starts
        std::string name;
        std::string valueText;
        std::int32_t refFirst = 0;
        std::int32_t refCount = 0;
        bool valueTabs = false;
        bool wholeRef = false; // the value is one plain macro and nothing else
        TSymbolPut put;
        // An assignment statement's: its operator, where its value's reading ends, whether only
        // a comment follows, and whether the value is a number that needs no expansion.
        char op = 0;
        std::size_t after = 0;
        bool onlyComment = false;
        bool literal = false;
        std::optional<double> literalReal; // a literal value as MpParseReal reads it
        // A literal value that is a whole number's one text (WholeNumberText), as that number.
        std::optional<std::int64_t> literalWhole;
    };
    bool PlanAssignment(std::string_view line, std::size_t pos, TDefinePlan& plan);
    // A condition read once: "for_last..." alone, or a name compared with a quoted text.
    struct TCondPlan {
        std::size_t pos = 0; // where the condition starts in its line
        bool forLast = false;
        std::int64_t forLastModulus = 0; // of a "for_last..." condition
        std::string name;
        bool reserved = false; // IsReservedName(name)
        TNameSeen seen;
        std::size_t nameEnd = 0;
        int op = 0;        // the comparison (TCmpOp)
        char modifier = 0; // "." real numbers, "^" any letter case, a digit right-aligned width
        std::string literal;
        std::optional<double> literalReal; // the literal as a "." comparison reads it
        // The literal as WholeNumberText reads it: the one text of that number, which a whole
        // number's text equals exactly when the numbers are equal.
        std::optional<std::int64_t> literalWhole;
        // A chain of comparisons: the next one and the character that joins it ("&" or "|");
        // it is evaluated as the full reading does, only when this one's value lets it count.
        char join = 0;
        std::int32_t next = -1; // its entry in m_condPlans
    };
    // One comparison of a planned condition from pos; end is where the text after it (blanks
    // passed) goes on.
    bool PlanClause(std::string_view line, std::size_t pos, TCondPlan& plan, std::size_t& end);
    bool ClauseValue(TCondPlan& plan, std::string_view line);
    // A comparison's value on the text its name gave (held: read from what the plan remembers,
    // not resolved afresh).
    [[nodiscard]] bool DecideClause(const TCondPlan& plan, std::string_view text, bool held) const;
    // Whether DecideWhole decides the comparison as DecideClause would on the number's text: "="
    // or "!=" with a whole-number literal, or a "." comparison with a number.
    [[nodiscard]] static bool DecidesOnWhole(const TCondPlan& plan);
    [[nodiscard]] static bool DecideWhole(const TCondPlan& plan, std::int64_t whole);
    // A value that is one macro is its value, as ExpandPlannedRefs writes it when it holds
    // neither "%" nor tab: read where it is while what the macro resolved to holds. Inline, as
    // the three below: the statements of a loop body ask them on every pass.
    [[gnu::always_inline]] bool HeldWholeValue(const TDefinePlan& plan,
                                               std::string_view& value) const {
        if (!plan.wholeRef) {
            return false;
        }
        const TMacroRef& ref = m_macroRefs[std::size_t(plan.refFirst)];
        if (ref.reserved || ref.numberBase != 0 || ref.exprFirst >= 0 ||
            !HeldValue(ref.seen, true, value) ||
            value.size() + plan.valueText.size() > MaxExpandedLength) {
            return false;
        }
        // HeldValue held: the scope is the one the reference was resolved under, and with it
        // the loop whose items were found plain or not.
        if (ref.seen.scopedPlain) {
            return true;
        }
        return PercentOrTab(value) == 0;
    }
    // HeldWholeValue of a value that is one symbol holding a whole number, as that number: read
    // from what its table keeps, with no text (its one text has neither blank, "%", tab nor list
    // mark). False otherwise.
    [[gnu::always_inline]] bool HeldWholeSymbol(const TDefinePlan& plan,
                                                std::int64_t& whole) const {
        if (!plan.wholeRef) {
            return false;
        }
        const TMacroRef& ref = m_macroRefs[std::size_t(plan.refFirst)];
        // A whole number's text is at most 20 characters long.
        return !ref.reserved && ref.numberBase == 0 && ref.exprFirst < 0 &&
               plan.valueText.size() + 20 <= MaxExpandedLength && HeldSymbolWhole(ref.seen, whole);
    }
    // The whole number that the value HeldWholeValue just gave for plan stands for, when its
    // loop or table remembers one (the value as it stands, no blank cut); nullopt otherwise.
    [[gnu::always_inline]] [[nodiscard]] std::optional<std::int64_t>
    HeldWhole(const TDefinePlan& plan, std::string_view value) const {
        if (!plan.wholeRef) {
            return std::nullopt;
        }
        const TNameSeen& seen = m_macroRefs[std::size_t(plan.refFirst)].seen;
        if (const TForEntry* loop = seen.scopedLoop) {
            return seen.scopedValue == &loop->loopValue && loop->IsLoopValue(value) ? loop->Whole()
                                                                                    : std::nullopt;
        }
        const TSymbolFound& found = seen.symbol;
        if (seen.scopedValue != nullptr || found.list == nullptr || found.index < 0 ||
            found.entry == nullptr || value.data() != found.entry->data() + found.valueAt ||
            value.size() != found.entry->size() - found.valueAt) {
            return std::nullopt;
        }
        return found.list->WholeValue(found.index);
    }
    // The number MpParseReal reads in value, which HeldValue gave for seen (trimmed or not): a
    // symbol's from the number its table remembers with it.
    [[nodiscard]] std::optional<double> HeldReal(const TNameSeen& seen,
                                                 std::string_view value) const {
        const TSymbolFound& found = seen.symbol;
        if (seen.scopedValue == nullptr && found.list != nullptr && found.index >= 0) {
            if (const auto whole = found.list->WholeValue(found.index)) {
                return static_cast<double>(*whole);
            }
        } else if (const TForEntry* loop = seen.scopedLoop;
                   loop != nullptr && loop->IsLoopValue(value)) {
            if (const auto whole = loop->Whole()) {
                return static_cast<double>(*whole);
            }
        }
        return MpParseReal(value);
    }
    // The whole number HeldReal reads from its table's or loop's memory, with no text read;
    // nullopt when HeldReal would read the text.
    [[nodiscard]] std::optional<std::int64_t> HeldWholeNumber(const TNameSeen& seen,
                                                              std::string_view value) const {
        const TSymbolFound& found = seen.symbol;
        if (seen.scopedValue == nullptr && found.list != nullptr && found.index >= 0) {
            return found.list->WholeValue(found.index);
        }
        if (const TForEntry* loop = seen.scopedLoop; loop != nullptr && loop->IsLoopValue(value)) {
            return loop->Whole();
        }
        return std::nullopt;
    }
    // Plans the condition of the line with these facts; false when it has no plan.
    bool PlanCondition(std::string_view line, std::size_t pos, TLineFacts& facts);
    // EvalIfCondition without a plan.
    bool EvalConditionText(std::string& line, std::size_t pos);
    // The facts of the current work line when line is its text (the line itself, or a copy of it
    // as far as its facts' length); nullptr otherwise.
    [[nodiscard]] TLineFacts* CurrentLineFacts(std::string_view line) {
        if (line.data() == m_directiveText && m_directiveFacts != nullptr &&
            line.size() == m_directiveFacts->length) {
            return m_directiveFacts;
        }
        return LookUpLineFacts(line);
    }
    [[nodiscard]] TLineFacts* LookUpLineFacts(std::string_view line);
    bool EvalPlannedCondition(std::string_view line, std::size_t pos, bool& value);
    // The value of a planned condition read from line.
    bool PlannedConditionValue(TCondPlan& plan, std::string_view line);
    // PushConditionLevel below the limit.
    void OpenConditionLevel() noexcept {
        ++m_conditionLevel;
        m_skipMask <<= 1;
        m_ifMask <<= 1;
        m_takenMask <<= 1;
        m_loopMask <<= 1;
    }
    // The lines of a chain of branches come last, from If on (IsChainOp).
    enum class TBodyOp : std::uint8_t {
        Unknown,
        Text,
        Endif,
        Endfor,
        Define,
        Assign,
        Other,
        If,
        Elif,
        Else,
        OtherChain // "%ifdef" and "%ifndef"
    };
    [[nodiscard]] static bool IsChainOp(TBodyOp op) noexcept { return op >= TBodyOp::If; }
    [[nodiscard]] static TBodyOp BodyOpOf(const TLineFacts& facts) noexcept;
    // The directives a loop body runs on most passes ("%if" and "%elif" of a planned condition,
    // "%endif", "%endfor" of a loop that goes on with the step that follows it, "%define!" in
    // place), run as their handlers run them but without looking up the line's plans; false,
    // with nothing done, when the line needs its handler.
    bool RunBodyDirective(TBodyOp op, const TLineFacts& facts, const std::string& source,
                          bool live);
    // RedefineInPlace for the line with these facts.
    bool RedefineInPlace(const TLineFacts& facts, std::size_t pos, TSymbolList& list);
    // A planned assignment statement ("%:NAME op VALUE") of a loop body run in one step, when
    // its value is held and its symbol was last written in place: what DirectiveAssign would do
    // for it. False, with nothing changed or reported, whenever the statement needs its handler
    // (an error to report, a table look-up, a result that is no whole number).
    bool AssignInPlace(const TLineFacts& facts, const std::string& source);
    // One plain in-line macro of a planned line: "%Name" or "%'Name'", [at, end) in the line.
    struct TMacroRef {
        std::uint32_t at = 0;
        std::uint32_t nameLength = 0;
        std::uint32_t end = 0;
        bool quoted = false;
        bool reserved = false; // IsReservedName: resolved by ResolveName, not ResolvePlainName
        // An earlier reference of the line to the same name (by its place among the line's
        // references), whose value this one takes; -1 for none.
        std::int32_t sameAs = -1;
        TNameSeen seen;
        // A number format ("%#" with its base and format, as TNumberFormat reads them) of the
        // plain macro or of the digits that follow: the reference runs from its "%#" to the end
        // of either; 0 for a plain macro.
        std::uint8_t numberBase = 0;
        std::array<char, 2> numberFormat{};
        bool numberNegative = false;
        bool numberLiteral = false; // digits of the line, no macro
        std::uint32_t nameAt = 0;   // where the name (or the digits) starts
        // A call of "EXPR" read once (PlanExpression): its program in m_exprItems, exprCount
        // items from exprFirst; the reference runs from its "%" past the closing ")".
        std::int32_t exprFirst = -1;
        std::int32_t exprCount = 0;
    };
    // One step of a planned "%EXPR(...)": an operand (a number of the line or a plain macro,
    // with the "-" before it) pushed, or an operator applied to the two operands on top, in the
    // order the full reading applies them.
    struct TExprItem {
        enum class TKind : std::uint8_t { Number, Name, Operator };
        TKind kind = TKind::Number;
        bool negative = false;
        std::uint8_t op = 0; // TExprOp of an operator
        std::string text;    // the number or the name
        TNameSeen seen;
    };
    // Plans the "%EXPR(" call whose "(" is at open into ref, end set past its ")": true when its
    // operands are plain numbers and plain macros and its operators are those the full reading
    // applies in one order, so that computing it from its program gives what the full scan gives.
    bool PlanExpression(std::string_view line, std::size_t open, TMacroRef& ref, std::size_t& end);
    bool PlanExpressionGroup(std::string_view line, std::size_t& pos, int depth);
    // The value of a planned "%EXPR(...)" into out; false, with nothing reported, when an
    // operand is no plain number or an operator fails (the full scan then reports it).
    bool PlannedExpressionValue(const TMacroRef& ref, std::string& out);
    // Plans the "%#" form at at of a planned line into ref: true when it formats a plain macro
    // or digits of the line that end where no further character could lengthen the number.
    bool PlanNumberRef(std::string_view line, std::size_t at, TMacroRef& ref);
    void PlanLine(std::string_view line, TLineFacts& facts);
    bool PlanRefs(std::string_view line, std::int32_t& first, std::int32_t& count);
    bool ResolvePlannedRefs(std::string_view line, std::int32_t first, std::int32_t count,
                            bool& tabs, std::size_t& total);
    void WritePlannedLine(std::string_view line, std::int32_t first, std::int32_t count,
                          char* to) const noexcept;
    bool ExpandPlannedRefs(std::string_view line, std::int32_t first, std::int32_t count, bool tabs,
                           std::string& out);
    // With repeated (a line of a loop body, which runs again), the line is folded for the next
    // time it runs in this scope.
    bool EmitPlannedLine(TLineFacts& facts, std::string_view line, bool repeated);
    // A planned line with the values of its symbols written in, which only its loop values still
    // go into: built from the values the line was just written with, it holds while the scope,
    // the tables' stamps and the writes to each symbol it took are the same. Lines that need
    // more than that (a tab, a reserved name, a file parameter, a loop whose items are not
    // plain) are not folded in this scope.
    struct TLineFold {
        std::uint64_t scopeEpoch = 0; // the scope it was built in; 0 none
        bool usable = false;
        // A symbol value written in changed within the scope (a redefinition on each pass): the
        // line is folded again, dynamic, with the entries of its symbols, whose values are read
        // as they stand on each pass (EmitDynamicFold, not EmitFoldedLine, writes it).
        bool dynamic = false;
        bool dynamicUsable = false;
        TSymbolFound tables; // the tables' stamps it was built under (no entry)
        // The loop values take at most this much, or the line takes the full scan.
        std::size_t valuesLimit = 0;
        std::string text; // the line without its loop values
        // A value goes in from valueAt of its text on. An entry's value (a symbol's entry in a
        // dynamic fold) is read as it stands on each pass, and checked as the planned line
        // checks it.
        struct TPiece {
            std::uint32_t textEnd = 0; // the text before the value ends here
            const std::string* value = nullptr;
            std::uint32_t valueAt = 0;
            bool entry = false;
            // An entry's table and index, whose text SyncText writes before it is read.
            const TSymbolList* list = nullptr;
            int index = -1;
        };
        std::vector<TPiece> pieces;
        // A number format ("%#d", "%#b", "%#w", "%#l" or "%#B") of a dynamic fold, of a loop's
        // value (loop) or a symbol's (list and index, with its entry's value from valueAt),
        // written into text on each pass; its piece takes text.
        struct TNumber {
            const TForEntry* loop = nullptr;
            const TSymbolList* list = nullptr;
            int index = -1;
            const std::string* entry = nullptr;
            std::uint32_t valueAt = 0;
            char format = 0;
            bool negative = false;
            std::string text;
        };
        std::vector<TNumber> numbers;
        struct TCheck {
            const TSymbolList* list = nullptr;
            int index = 0;
            std::uint64_t writes = 0;
        };
        std::vector<TCheck> checks;
    };
    void FoldLine(TLineFacts& facts, std::string_view line);
    // The line written from its fold as EmitPlannedLine writes it, when it has one that holds;
    // false, with nothing written or counted, otherwise.
    bool EmitFoldedLine(const TLineFacts& facts);
    // The line written from its dynamic fold while that holds, as EmitFoldedLine writes a fold;
    // false, with nothing written or counted, otherwise.
    bool EmitDynamicFold(TLineFold& fold);
    // Writes a fold that holds, its values (of the given total length) taken from where its
    // pieces point (from each piece's valueAt when FromValueAt: a plain fold's pieces start at
    // 0), and counts the line. A line the run stopped on is not whole: left out.
    template <bool FromValueAt>
    [[gnu::always_inline]] void WriteFoldedLine(const TLineFold& fold, std::size_t values) {
        if (m_stopped) {
            return;
        }
        if (m_output != nullptr) {
            std::string& text = m_output->emplace_back(fold.text.size() + values, '\0');
            char* to = text.data();
            const char* const from = fold.text.data();
            std::size_t at = 0;
            for (const TLineFold::TPiece& piece : fold.pieces) {
                CopyText(to, from + at, piece.textEnd - at);
                to += piece.textEnd - at;
                at = piece.textEnd;
                const std::size_t skip = FromValueAt ? piece.valueAt : 0;
                const std::size_t n = piece.value->size() - skip;
                CopyText(to, piece.value->data() + skip, n);
                to += n;
            }
            CopyText(to, from + at, fold.text.size() - at);
            TrimScratchOutput();
        }
        CountGeneratedLine();
        ++m_linesOutput;
    }
    // Asked after each line of a run.
    [[nodiscard]] bool CancelRequested() const {
        return m_cancelFlag != nullptr ? *m_cancelFlag : m_owner.CancelRequested();
    }
    // A text line without macros or tabs, written as it stands as EmitPlannedLine writes it.
    [[gnu::always_inline]] void EmitLiteralLine(std::string_view line) {
        if (m_stopped) { // a line the run stopped on is not whole
            return;
        }
        if (m_output != nullptr) {
            m_output->emplace_back(line);
            TrimScratchOutput();
        }
        CountGeneratedLine();
        ++m_linesOutput;
    }
    bool ResolvePlainName(std::string_view name, bool listFormat, bool reportMissing,
                          std::string& scratch, std::string_view& value,
                          TSymbolFound* seen = nullptr);
    // ResolvePlainName for a planned name, which remembers what it resolved to.
    bool ResolveSeen(std::string_view name, TNameSeen& seen, bool listFormat, bool reportMissing,
                     std::string& scratch, std::string_view& value);
    // The value of a planned name, read straight from what it remembers while that holds: a loop
    // variable's or file parameter's, or a symbol's that is no packed list when listFormat
    // would rewrite one. False when it must be resolved afresh (ResolveSeen).
    [[gnu::always_inline]] [[nodiscard]] bool HeldValue(const TNameSeen& seen, bool listFormat,
                                                        std::string_view& value) const {
        if (seen.scopeEpoch != m_scopeEpoch) {
            return false;
        }
        if (seen.scopedValue != nullptr) {
            value = *seen.scopedValue;
            return true;
        }
        const TSymbolFound& found = seen.symbol;
        if (found.entry == nullptr || !StillHolds(found) || (seen.stampName && m_expanding)) {
            return false;
        }
        found.list->SyncText(found.index); // a number kept as a number gets its text
        const std::string& entry = *found.entry;
        value = std::string_view(entry.data() + found.valueAt, entry.size() - found.valueAt);
        return !listFormat || value.empty() || value.front() != PackOpen;
    }
    // The whole number of a planned name's symbol, read from what its table keeps and not from
    // its text, while what the name resolved to holds (as for HeldValue); false for a loop
    // variable, a file parameter or a value that is no whole number. A symbol that statements
    // compute on is then compared and computed with without its text being written.
    [[gnu::always_inline]] [[nodiscard]] bool HeldSymbolWhole(const TNameSeen& seen,
                                                              std::int64_t& whole) const {
        if (seen.scopeEpoch != m_scopeEpoch || seen.scopedValue != nullptr) {
            return false;
        }
        const TSymbolFound& found = seen.symbol;
        if (found.entry == nullptr || found.list == nullptr || found.index < 0 ||
            !StillHolds(found) || (seen.stampName && m_expanding)) {
            return false;
        }
        const auto value = found.list->WholeValue(found.index);
        if (!value) {
            return false;
        }
        whole = *value;
        return true;
    }
    [[nodiscard]] const std::string* LoopValue(std::string_view name) const;
    [[nodiscard]] const TForEntry* LoopEntry(std::string_view name) const;
    [[nodiscard]] const std::string* FileParameter(std::string_view name) const;
    bool ResolveSymbol(std::string_view name, bool listFormat, bool reportMissing,
                       std::string& scratch, std::string_view& value, TSymbolFound* seen);
    static TLineFacts LineFactsOf(std::string_view line);
    static void ParseDirective(std::string_view line, std::size_t pos, TLineFacts& facts);
    void RunDirective(std::string& line, const TLineFacts& facts);
    // AppendOutput with an output section.
    void PushOutput(std::string&& line) {
        m_output->push_back(std::move(line));
        TrimScratchOutput();
    }
    // Runs that discard their text must not grow without bound.
    void TrimScratchOutput() noexcept {
        if (m_output == &m_scratchOutput && m_scratchOutput.size() > 64) {
            m_scratchOutput.clear();
        }
    }
    bool InterpretDirective(std::string& line, std::size_t pos);
    bool RunLines();
    bool RunLoopBody(std::int32_t last, std::string& line);
    // The directive of a body line that RunBodyDirective leaves to its handler, run as RunLines
    // runs it, out of the line loop of RunLoopBody; true when it changed what that loop relies
    // on: the lines or their facts (by their versions), the included block, a subroutine being
    // recorded or the manifest step.
    bool RunBodyLineHandler(TLineFacts& facts, std::string& source, std::string& line, bool live,
                            std::uint64_t linesVersion, std::uint64_t factsVersion,
                            const TFileInfo* block);
    // The line to go on at after the "%if", "%elif" or "%else" with these facts (the current
    // line) left the run skipping: the next line of its chain when every line up to it would do
    // nothing while skipped, else the next line.
    [[nodiscard]] std::int32_t SkipTarget(TLineFacts& facts);
    [[nodiscard]] std::int32_t FindSkipTarget(std::size_t from, std::int32_t& depth) const;
    void RunTemplateDirective(TLineFacts& facts, std::string& source, std::string& line, bool live);
    void RecordSubroutineLine(const std::string& line, std::size_t first);
    void LoopStep();
    // After a loop's first pass: room in the output for the passes that remain, written as the
    // first one was.
    void ReserveLoopOutput(const TForEntry& e);
    bool StepFlatLoop(TForEntry& e);
    void PopIncludedBlocks();
    void HandleExtraFiles();
    void EndRun() noexcept;
    void RecordTimeStamp();

    // In-line macro forms; each returns false when the expansion of the text must end.
    void ExpandNumberFormat(std::string& s, std::size_t at);
    // The number of a "%#" form written in its format (base 1 decimal, 2 binary, 3 hexadecimal,
    // 4 real); false, with the message the form reports, when the number or format is refused.
    bool FormatNumber(std::uint8_t base, std::string_view format, bool negative,
                      std::string_view number, std::string& result, std::string_view& error);
    // FormatNumber of the number once read: formats "d", "b", "w", "l", "B" and the compiler's
    // notations (not "R"). Defined inline beside its callers, which format on a loop's every
    // pass; the notations and the refusals are FormatWholeOtherwise's, out of line.
    bool FormatWhole(std::string_view format, bool negative, std::uint64_t value,
                     std::string& result, std::string_view& error);
    bool FormatWholeOtherwise(std::string_view format, bool negative, std::uint64_t value,
                              std::string& result, std::string_view& error);
    bool ExpandListItem(std::string& s, std::size_t at, std::size_t& scan);
    bool ExpandInherited(std::string& s, std::size_t at, std::size_t& scan);
    void ExpandColumnMark(std::string& s, std::size_t at,
                          std::vector<std::pair<std::size_t, int>>& marks);

    bool ParenCondition(std::string& line, std::size_t& pos, bool skip);
    bool BoolAtom(std::string& line, std::size_t& pos, bool skip, bool& tookRest);
    std::string ExprLevel(std::string_view line, std::size_t& pos, int level, TExprState& st);
    std::string ExprPrimary(std::string_view line, std::size_t& pos, TExprState& st);
    TCondOperand DefinedOperand(std::string& line, std::size_t& pos, bool skip, bool negate);
    TCondOperand ChangedOperand(std::string& line, std::size_t& pos, bool skip);
    TCondOperand ForLastOperand(std::string_view word);
    // Whether the innermost loop is at its last pass or, with a modulus m, at a pass whose index
    // leaves m - 1 ("for_last_mod4" and the like).
    [[nodiscard]] bool ForLast(std::int64_t mod) const;
    [[nodiscard]] static std::int64_t ForLastModulus(std::string_view word) noexcept;

    IMacroOwner& m_owner;
    bool m_showProgress = false;
    bool m_toolMessages = false;
    bool m_userModulesAllowed = false;
    std::unique_ptr<TTextLines> m_usedFiles;
    std::string m_groupText{ProductName};
    std::string m_title{ProductName};
    TListTable m_globalLists;
    TSymbolList m_globalSymbols;
    TSymbolList* m_prgDefines = nullptr;
    TListTable* m_prgLists = nullptr;
    TSymbolList m_tempSymbols;
    TListTable m_localLists;
    TTextLines m_scratchOutput;
    std::int64_t m_conditionLevel = 0;
    std::uint64_t m_skipMask = 0;
    std::uint64_t m_ifMask = 0;
    std::uint64_t m_takenMask = 0;
    std::uint64_t m_loopMask = 0;
    ITemplateComponent* m_component = nullptr;
    std::int32_t m_lineIndex = 0;
    bool m_manifestAllowed = false;
    TGapVector<std::string> m_workLines;
    TGapVector<TLineFacts> m_lineFacts; // by index into m_workLines; empty when unknown
    std::vector<TMacroRef> m_macroRefs; // of the planned lines, dropped with m_lineFacts
    std::vector<TExprItem> m_exprItems; // likewise
    // An operand of PlannedExpressionValue: a whole number as the number (WholeNumberText),
    // any other as its text.
    struct TExprSlot {
        std::string text;
        std::int64_t whole = 0;
        bool isWhole = false;
    };
    std::vector<TExprSlot> m_exprStack;
    std::string m_defineScratch;        // the value RedefineInPlace writes
    std::vector<TLineFold> m_lineFolds; // of the planned lines, likewise
    // The lines of the loop body RunLoopBody last ran, from m_bodyFirst on, with their facts,
    // while the versions of m_workLines and m_lineFacts are these.
    struct TBodyLine {
        TLineFacts* facts = nullptr;
        std::string* source = nullptr;
        TBodyOp op = TBodyOp::Unknown; // from the facts once they are known
    };
    std::vector<TBodyLine> m_bodyLines;
    std::int32_t m_bodyFirst = -1;
    std::uint64_t m_bodyLinesVersion = 0;
    std::uint64_t m_bodyFactsVersion = 0;
    std::vector<TCondPlan> m_condPlans; // likewise
    std::vector<TDefinePlan> m_definePlans;
    std::vector<TRestPlan> m_restPlans;
    std::unique_ptr<TFileInfo> m_spareFileInfo; // see NewFileInfo
    // Moves on whenever a work line's text changes or lines come or go; with the plans switched
    // off (RepeatCachesOn false at the run's start) the run takes every line in turn.
    std::uint64_t m_lineEdits = 1;
    bool m_plansOn = true;
    // The facts of the line whose directive runs with the line itself as its text, which
    // CurrentLineFacts then needs not look up; nullptr between directives.
    TLineFacts* m_directiveFacts = nullptr;
    const char* m_directiveText = nullptr;
    class TDirectiveFactsGuard final {
    public:
        TDirectiveFactsGuard(TMacroProcessor& mp, TLineFacts& facts,
                             const std::string& line) noexcept;
        ~TDirectiveFactsGuard();
        TDirectiveFactsGuard(const TDirectiveFactsGuard&) = delete;
        TDirectiveFactsGuard& operator=(const TDirectiveFactsGuard&) = delete;

    private:
        TMacroProcessor& m_mp;
    };
    std::string m_planScratch;
    std::vector<std::string_view> m_refValues; // of the planned line being written
    std::vector<std::string> m_refScratch;
    TTextLines* m_output = nullptr;
    TMacroProcParam* m_param = nullptr;
    bool m_expanding = false;
    std::string m_outputFileName;
    bool m_expandTabs = true;
    std::unique_ptr<TFileInfo> m_fileInfo;
    bool m_exitRequested = false;
    std::int32_t m_linesOutput = 0;
    const bool* m_cancelFlag = nullptr; // the owner's CancelFlag for the run
    std::string m_methodName;
    std::array<TForEntry, MaxForDepth> m_forStack{};
    int m_forDepth = 0;
    std::uint64_t m_scopeEpoch = 1; // see ScopeChanged; no reference remembers 0
    bool m_running = false;
    int m_nesting = 0;
    std::uint64_t m_reportsMade = 0;
    bool m_stopped = false; // StopRun was called; reports are dropped until the line ends
    int m_testScriptIncludes = 0;
    bool m_forTooDeepReported = false;
    TTextLines m_rememberedErrors;
    std::vector<std::pair<std::string, std::unique_ptr<TSubRoutine>>> m_subroutines;
    TSubRoutine* m_recording = nullptr;
    std::uint64_t m_paramNamesIds = 0; // the last NewParamNamesId gave
    std::string m_changedItemName;
    std::uint8_t m_resultByte = 0;
    bool m_allowGlobalDefines = false;
    std::unique_ptr<TSymbolList> m_savedGlobalSymbols; // of an open scratch scope
    std::unique_ptr<TListTable> m_savedGlobalLists;
    std::string m_driverExtension;
    std::unique_ptr<TTemplateRunState> m_runState;
    TRunTrace* m_trace = nullptr;
    // ReportError's delivery of a message with its position.
    void DeliverMessage(int kind, const std::string& text);

    // Recent symbol look-ups, each with the tables' stamps it was made under; loop bodies look
    // the same names up on every pass.
    struct TSymbolLookup {
        std::string name;
        TSymbolFound found;
    };
    static constexpr std::size_t SymbolLookups = 64;
    [[nodiscard]] std::pair<int, const TSymbolList*>
    FindSymbolUncached(std::string_view name) const;
    mutable std::array<TSymbolLookup, SymbolLookups> m_symbolLookups{};
    struct TSameNameLookup {
        const TSymbolList* list = nullptr;
        std::uint64_t stamp = 0;
        bool sorted = false;
        std::string name;
        int index = -1;
        int insertAt = -1;
    };
    [[nodiscard]] static int FindSameNameIgnoringCaseUncached(const TSymbolList& list,
                                                              std::string_view name, int& insertAt);
    mutable TSameNameLookup m_sameNameSeen;
};

// Holds one nesting level of a processor while it lives; not Entered() when the level would pass
// MaxTemplateNesting (the run is then stopped) or the run was stopped already.
class TNestingLevel final {
public:
    explicit TNestingLevel(TMacroProcessor& mp) : m_mp(mp), m_entered(mp.EnterNesting()) {}
    ~TNestingLevel() {
        if (m_entered) {
            m_mp.LeaveNesting();
        }
    }
    TNestingLevel(const TNestingLevel&) = delete;
    TNestingLevel& operator=(const TNestingLevel&) = delete;
    [[nodiscard]] bool Entered() const noexcept { return m_entered; }

private:
    TMacroProcessor& m_mp;
    bool m_entered;
};

} // namespace ds
