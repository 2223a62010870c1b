/*
 * Remembers a usual value for each symbol and compares a watched item with it. One shared list
 * holds "symbol=value" entries and also markers under "~always@" that answer later questions in
 * advance. A change of the watched item or of the link runs checkItemGlblValue, which stays
 * silent, shows a yes/no box or calls AskDefaultValue. That answer is 0 to remember the new value,
 * 1 to leave both alone or 2 to put the default into the item. Loading and saving carry the whole
 * list, markers included.
 */
#include "items/glbl_item.h"

#include "items/i_item_owner.h"
#include "items/insp_list.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/html_text.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"

#include "platform/path_resolver.h"
#include "platform/quoted.h"

namespace ds {

IDefaultValueQuestion::~IDefaultValueQuestion() = default;

namespace {

constexpr std::string_view AlwaysPrefix = "~always@";
constexpr std::string_view IgnoreMarker = "ignr_glbl";
constexpr std::string_view LoadMarker = "dflt_inload";
constexpr std::string_view DefaultsFile = "Config\\KS\\KSglbl.val";

IDefaultValueQuestion*& QuestionSlot() {
    static IDefaultValueQuestion* question = nullptr;
    return question;
}

// The value of the entry named name; nullopt when there is none.
std::optional<std::string> EntryValue(std::string_view name) {
    const int at = RememberedDefaults().FindName(name);
    if (at < 0) {
        return std::nullopt;
    }
    const std::string& entry = RememberedDefaults()[at];
    // The entry is cut after the name and its "=": "Lang=en" with a name of four characters gives
    // "en". A further "=" stays part of the value.
    return entry.substr(name.size() + 1);
}

void SetEntry(std::string_view name, std::string_view value) {
    TEnglishStringList& list = RememberedDefaults();
    // The old entry is deleted before the new one is added, so a name keeps a single entry and the
    // list, made with dupError, does not receive the same line twice.
    if (const int at = list.FindName(name); at >= 0) {
        list.Delete(at);
    }
    list.Add(std::string(name) + "=" + std::string(value));
}

} // namespace

IDefaultValueQuestion& DefaultValueQuestion() {
    static TNullDefaultValueQuestion standIn;
    IDefaultValueQuestion* const question = QuestionSlot();
    return question != nullptr ? *question : standIn;
}

void SetDefaultValueQuestion(IDefaultValueQuestion* question) {
    QuestionSlot() = question;
}

// The order of these texts is a contract: AskDefaultValue acts on the index of the choice, not on
// its words. The fifth concerns loading and is dropped in mode 0.
std::vector<std::string> DefaultValueChoices(int mode) {
    std::vector<std::string> choices = {
        "use new value as default value", "use my default value",
        "use new value and do not change default value", "do not use default value for this item",
        "use allways default value for this item during project/template loading"};
    if (mode == 0) {
        choices.pop_back();
        return choices;
    }
    for (std::string& choice : choices) {
        if (const std::size_t at = choice.find("use new value"); at != std::string::npos) {
            // 13 is the length of "use new value", so the rest of the text stays: the first choice
            // becomes "use loaded value as default value".
            choice.replace(at, 13, "use loaded value");
        }
    }
    return choices;
}

TEnglishStringList& RememberedDefaults() {
    static TEnglishStringList list =
        TKS_Sts::SortedList(T_ESL_Mode::eslCASE_IGNORE, TDuplicates::dupError);
    return list;
}

TGlobalValueState& GlobalValueState() {
    static TGlobalValueState state;
    return state;
}

int AskDefaultValue(std::string_view symbol, std::string_view question, bool& asked, int mode,
                    std::string_view newValue, std::string_view defaultValue) {
    asked = false;
    // Closing the question without OK gives the same answer as the choice the presenter
    // preselects: 0 in mode 0, otherwise 2.
    const int preset = mode == 0 ? 0 : 2;
    const std::string markerName = std::string(AlwaysPrefix) + std::string(symbol);
    if (const auto marker = EntryValue(markerName); marker) {
        // The ignore marker silences the question in both modes. The load marker counts in mode 1
        // alone, so a value edited later is still asked about.
        if (*marker == IgnoreMarker) {
            return 1;
        }
        if (mode == 1 && *marker == LoadMarker) {
            return 2;
        }
    }
    asked = true;
    const std::optional<int> choice =
        DefaultValueQuestion().Ask(question, defaultValue, newValue, mode);
    if (!choice) {
        return preset;
    }
    // Choice indexes and answers differ: choice 1 gives answer 2, and choice 2 falls to the
    // default branch and gives 1.
    switch (*choice) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 3:
        SetEntry(markerName, IgnoreMarker);
        // Storing a marker reports asked as false although the question was shown, so the caller
        // treats it like the later silent answers.
        asked = false;
        return 1;
    case 4:
        SetEntry(markerName, LoadMarker);
        asked = false;
        return 2;
    default:
        return 1;
    }
}

void ForgetAlwaysDefaultAnswers() {
    TEnglishStringList& list = RememberedDefaults();
    // Deleting moves the later entries down by one, so the loop runs backwards to miss none. The
    // remembered values themselves stay.
    for (int i = list.Count() - 1; i >= 0; --i) {
        if (list[i].starts_with(AlwaysPrefix)) {
            list.Delete(i);
        }
    }
}

void ClearDefaultAnswers() {
    RememberedDefaults().Clear();
}

void LoadRememberedDefaults() {
    TEnglishStringList& list = RememberedDefaults();
    // The list is emptied before the file is read, so a file that cannot be loaded leaves no
    // remembered values rather than the earlier ones.
    list.Clear();
    const auto lines = DataFiles().LoadDataFile(DefaultsFile);
    if (!lines) {
        return;
    }
    for (const std::string& line : *lines) {
        const std::size_t eq = line.find('=');
        // A line without a name cannot be looked up; a repeated name keeps its first value.
        if (eq == std::string::npos || eq == 0 || list.FindName(line.substr(0, eq)) >= 0) {
            continue;
        }
        list.Add(line);
    }
}

bool SaveRememberedDefaults() {
    if (UserDataRoot().empty()) {
        return false;
    }
    // The user's usual values would be lost unseen: a save that keeps failing asks to repeat.
    return SaveStringsAsking(RememberedDefaults().Lines(),
                             ResolveUnderRoot(UserDataRoot(), DefaultsFile));
}

// --- the watcher -----------------------------------------------------------------------------

void TGlblItem::init() {
    TInspItem::init();
    setVisible(false);
}

void TGlblItem::loadItem(const TLines& lines, int& cursor) {
    TInspItem::loadItem(lines, cursor);
    m_caseSensitive = ReadBoolField(lines, cursor, "CaseSensitive", m_caseSensitive);
}

void TGlblItem::saveItem(TLines& lines) const {
    TInspItem::saveItem(lines);
    WriteBoolField(lines, "CaseSensitive", m_caseSensitive);
}

void TGlblItem::loadLinks(const TLines& lines, int& cursor) {
    TInspItem::loadLinks(lines, cursor);
    // The current item is the fallback for the link; if the link gives that same item,
    // SetGlobalItem returns without a check.
    SetGlobalItem(readLink(lines, cursor, "GlblLink", m_globalItem));
}

void TGlblItem::saveLinks(TLines& lines) const {
    TInspItem::saveLinks(lines);
    writeLink(lines, "GlblLink", m_globalItem);
}

void TGlblItem::itemChanged(TInspItem* item) {
    TInspItem::itemChanged(item);
    if (item != nullptr && item == m_globalItem) {
        checkItemGlblValue(false, false);
    }
}

void TGlblItem::SetGlobalItem(TInspItem* item) {
    if (item == m_globalItem) {
        return;
    }
    m_globalItem = item;
    checkItemGlblValue(false, false);
}

// The watched item must not be null; checkItemGlblValue tests that before it calls this. If
// setText reports the change back to the watcher, the values now match and that inner check ends
// without a question.
void TGlblItem::UseDefault(std::string_view value) {
    m_globalItem->setText(value);
    GlobalValueState().GlobalValuesApplied = true;
}

void TGlblItem::ReplaceEntry(std::string_view value) {
    SetEntry(symbol(), value);
}

// With apply set, a remembered value is used without asking. The tests run from the silent cases
// to the questions, so their order decides what the user sees.
void TGlblItem::checkItemGlblValue(bool apply, bool loading) {
    TGlobalValueState& state = GlobalValueState();
    if (state.ProgramPasting || m_globalItem == nullptr || !m_globalItem->getHasValue() ||
        !m_globalItem->isEnabled()) {
        return;
    }
    const std::string v = m_globalItem->getText();
    const std::string itemName = Quoted(m_globalItem->getItemName());
    const bool projectLoading = ItemOwner().IsProjectLoading(status());
    const std::optional<std::string> d = EntryValue(symbol());
    if (!d) {
        // With nothing remembered there is nothing to apply, and an offer to remember would
        // disturb a project load or concern an empty value.
        if (apply || projectLoading || v.empty()) {
            return;
        }
        std::string question = "Do you want to remember value " + Quoted(v) +
                               " and use it as a default value for the item " + itemName +
                               " in the future?";
        // The hint may hold markup, which the message box text should not show, so it is turned
        // into plain text.
        if (const std::string hint = m_globalItem->getHint(); !hint.empty()) {
            question += "\r\rItem description: " + HtmlToPlainText(hint);
        }
        if (ShowMessageBox(YN_CNFRM, question) == ModalYes) {
            ReplaceEntry(v);
        }
        return;
    }
    // Unless the watcher is case-sensitive, "Yes" and "yes" count as the same value and nothing is
    // asked.
    if (m_caseSensitive ? *d == v : SameText(*d, v)) {
        return;
    }
    if (apply) {
        UseDefault(*d);
        return;
    }
    if (v.empty()) {
        if (ShowMessageBox(YN_CNFRM, "Do you want to use default value " + Quoted(*d)) ==
            ModalYes) {
            UseDefault(*d);
            state.GlobalValuesConfirmed = true;
        }
        return;
    }
    // itemChanged and SetGlobalItem pass loading as false, so differing values they meet during a
    // project load end here; only a call with loading set goes on to the question.
    if (projectLoading && !loading) {
        return;
    }
    bool asked = false;
    int answer = 0;
    if (!projectLoading) {
        answer = AskDefaultValue(
            symbol(), "Do you want to define new default value for the item " + itemName + "?",
            asked, 0, v, *d);
    } else {
        std::string context;
        // Only a bean's own list knows the bean: a watcher inside a group asks the list at the
        // top of its chain.
        if (const TInspList* const root = getRootList(); root != nullptr) {
            if (const std::string bean = root->OwnerBeanName(); !bean.empty()) {
                const std::string project = status() != nullptr ? status()->ProjectName : "";
                context = " (in the bean " + Quoted(bean) + ", project " + Quoted(project) + ")";
            }
        }
        answer = AskDefaultValue(symbol(),
                                 "There is diferent value of item " + itemName +
                                     " than you usualy use" + context + ".",
                                 asked, 1, v, *d);
    }
    if (answer == 0) {
        // Answer 1 matches neither branch and leaves both the item and the remembered value
        // unchanged.
        ReplaceEntry(v);
    } else if (answer == 2) {
        UseDefault(*d);
        // A default applied silently during a project load leaves the confirmed flag as it was;
        // one chosen in a question, or applied outside a load, clears it.
        if (!projectLoading || asked) {
            state.GlobalValuesConfirmed = false;
        }
    }
}

} // namespace ds
