// Reading the project file: the text form, the structured form and the creation script of
// project templates.

#include "project/project.h"

#include "project/bean.h"
#include "project/comp.h"
#include "project/configuration.h"
#include "project/documentation.h"
#include "project/i_cpu_bean.h"
#include "project/i_project_environment.h"
#include "project/prj_user_folder.h"
#include "project/program.h"
#include "project/project_internal.h"

#include "items/glbl_item.h"

#include "template/macro_processor.h"
#include "template/macro_records.h"
#include "template/status_macro_owner.h"

#include "foundation/abstract_storage.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/i_error_report.h"
#include "foundation/input_error.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/name_registry.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace ds {

namespace {

// Turns the text form or the storage form of a project into nodes, or merges it into the nodes
// already there. Both forms take the same path: TLoadFrame sets the status flags, the sections are
// read one by one and dispatched by name, FinishLoad settles the target CPU while the frame still
// stands, and EndRead follows once the frame is undone. A section whose reader throws is noted as
// skipped and the read goes on with the next one. Components of both forms meet in
// ResolveComponentKind and AdmitLoadedBean. The two open methods fetch the lines and hand them to
// LoadFromText.
constexpr std::string_view OldVersion = "0100";
constexpr std::string_view CreationSection = "create_KS_project";
constexpr std::string_view ProjectRootSection = "KS_project";

// Text that holds something but neither the project header nor a section: a file of another kind
// (a binary file, a note), which must not open as an empty project. A file without any text
// opens as an empty project.
bool IsForeignText(const TLines& lines, int cursor) {
    // The clamp keeps the iterator inside the lines for a cursor that is negative or past the end;
    // past the end nothing is left to look at, so the text does not count as foreign.
    const auto begin = lines.begin() + std::clamp<std::ptrdiff_t>(cursor, 0, std::ssize(lines));
    if (begin != lines.end() && begin->starts_with(ProjectHeaderPrefix)) {
        return false;
    }
    // The search for a section moves a copy, as the caller still has to read from its own cursor.
    int probe = cursor;
    if (!NextSectionName(lines, probe).empty()) {
        return false;
    }
    return std::any_of(begin, lines.end(), [](const std::string& line) {
        return line.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
    });
}

// A project file always ends with the section "_end_"; one read from a file (a source is named)
// that has text but reached its end before that section was cut short. Text handed over
// otherwise (undo, paste) need not be closed.
bool IsCutShortFile(std::string_view source, const TLines& lines) {
    return !source.empty() && std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find_first_not_of(" \t\r\n\f\v") != std::string::npos;
    });
}

// "*", "?" and bracketed sets ("[a-c]", "[!x]"), ASCII case ignored. Greedy with one saved star,
// so the time stays bounded by the product of the lengths.
bool MatchSet(std::string_view mask, std::size_t& m, char c) {
    // On entry m stands on the "["; on return it is past the set, whether c matched or not, so a
    // caller that may have to go back passes a copy. The flag first lets a "]" right after "[" or
    // "[!" be a member instead of the end: "[]a]" matches "]" and "a".
    std::size_t i = m + 1;
    const bool negate = i < mask.size() && mask[i] == '!';
    if (negate) {
        ++i;
    }
    bool found = false;
    const char lc = AsciiLower(c);
    for (bool first = true; i < mask.size() && (first || mask[i] != ']'); first = false) {
        const char lo = AsciiLower(mask[i]);
        // A range takes three characters of the mask. For "[a-c]" and 'B' the test is 'b' >= 'a'
        // and 'b' <= 'c', so it matches. In "[a-]" the "-" is followed by the closing bracket, so
        // "a" and "-" are taken as two plain members.
        if (i + 2 < mask.size() && mask[i + 1] == '-' && mask[i + 2] != ']') {
            found = found || (lc >= lo && lc <= AsciiLower(mask[i + 2]));
            i += 3;
        } else {
            found = found || lc == lo;
            ++i;
        }
    }
    // A set without its closing bracket runs to the end of the mask, and m must not go beyond the
    // mask's size.
    m = i < mask.size() ? i + 1 : i; // past "]"
    return found != negate;
}

// Walks name and mask side by side and, on a mismatch, goes back to the last star and lets it take
// one character more. "abcb" against "a*b": the star first takes nothing and "b" fits, but the
// mask ends with "cb" left; the star then takes "b", next "bc", and the last "b" ends both.
bool MatchesCpuMask(std::string_view name, std::string_view mask) {
    std::size_t n = 0;
    std::size_t m = 0;
    std::size_t starM = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            // Only the latest star is remembered. It starts out matching nothing: m moves past it
            // while n stays where it is.
            starM = m++;
            starN = n;
            continue;
        }
        if (m < mask.size() && mask[m] == '[') {
            // MatchSet moves its position even when the character does not fit, so it works on a
            // copy and m moves only on a match. A set that fails goes on to the star below and is
            // not compared as a plain "[".
            std::size_t next = m;
            if (MatchSet(mask, next, name[n])) {
                m = next;
                ++n;
                continue;
            }
        } else if (m < mask.size() &&
                   (mask[m] == '?' || AsciiLower(mask[m]) == AsciiLower(name[n]))) {
            ++m;
            ++n;
            continue;
        }
        if (starM == std::string_view::npos) {
            return false;
        }
        // The mask resumes right after the star, and the name one character later than at the last
        // try. Since starN grows each time, the loop ends.
        m = starM + 1;
        n = ++starN;
    }
    // With the name used up, stars left in the mask match nothing, so "abc" fits "abc**"; anything
    // else left over means no match.
    while (m < mask.size() && mask[m] == '*') {
        ++m;
    }
    return m == mask.size();
}

// Splits at commas, trims the parts and drops empty ones: "A*, ,B?" gives "A*" and "B?". A comma
// at the very end leaves start equal to the size, which substr still accepts, and the empty part
// is dropped.
std::vector<std::string> SplitMasks(std::string_view text) {
    std::vector<std::string> masks;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = TrimText(
            text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        if (!part.empty()) {
            masks.emplace_back(part);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return masks;
}

} // namespace

// Everything a read sets up and must undo, in the same order, whether it ends or throws.
struct TProject::TLoadFrame {
    // The initializers save the old values before the body changes any of them. The flags must be
    // saved here, as the destructor has nothing else to restore them from.
    TLoadFrame(TProject& owner, std::uint16_t flags)
        : project(owner), sts(owner.Status()), names(&sts), rebuilding(sts.Rebuilding),
          programPasting(GlobalValueState().ProgramPasting), loading(owner.m_file.Loading()),
          noAutoSelect(sts.NoAutoSelect) {
        const bool paste = (flags & TLoadFlags::Paste) != 0;
        if (paste) {
            sts.PastingBeans = true;
            sts.NoAutoSelect = true;
            GlobalValueState().ProgramPasting = true;
        }
        // A merge sets ProgramPasting alone; PastingBeans and NoAutoSelect are touched by a paste
        // only.
        if ((flags & TLoadFlags::Merge) != 0) {
            GlobalValueState().ProgramPasting = true;
        }
        // One level of suspension, ended in the destructor: the report counts levels.
        sts.ErrorReport().EnableDisplay(false);
        sts.LoadingBeans = false;
        sts.Rebuilding = true;
        project.m_file.SetLoading(true);
        project.m_file.SetPasting(paste);
    }
    // Rebuilding, NoAutoSelect, ProgramPasting and the file's loading flag return to their saved
    // values, so a read started within another one leaves those of the outer read as they were.
    // PastingBeans, LoadingBeans and the file's pasting flag are set to false whatever they were
    // before.
    ~TLoadFrame() {
        sts.Rebuilding = rebuilding;
        sts.ErrorReport().EnableDisplay(true);
        sts.PastingBeans = false;
        project.m_file.SetLoading(loading);
        project.m_file.SetPasting(false);
        GlobalValueState().ProgramPasting = programPasting;
        sts.LoadingBeans = false;
        sts.NoAutoSelect = noAutoSelect;
    }
    TLoadFrame(const TLoadFrame&) = delete;
    TLoadFrame& operator=(const TLoadFrame&) = delete;

    TProject& project;
    TKS_Sts& sts;
    // The rechecks of names that the read's items register wait for the end of the sections.
    TNameRecheckDeferral names;
    bool rebuilding;
    bool programPasting;
    bool loading;
    bool noAutoSelect;
    // The components this read has met, which a merge uses to tell the ones to keep. The project
    // reaches this set and renameChecks through pointers of its own, which must be cleared before
    // the frame goes.
    std::set<const TComp*> seen;
    TRenameChecks renameChecks;
};

// Reads the saved state into a component that stays in place. An exception becomes the result
// false, and what was read before it is not taken back here. The frame ends with the try block, so
// RecheckAll runs with the flags restored and after a failure too.
bool TProject::RestoreComponentState(TComp& comp, const TLines& state) {
    bool read = false;
    try {
        const TLoadFrame frame(*this, TLoadFlags::Merge);
        int cursor = 0;
        read = comp.ReadStateText(state, cursor);
    } catch (const std::exception&) {
        read = false;
    }
    RecheckAll();
    return read;
}

// Also called for sections that are kept in a corrected form, such as one with an id already
// taken. A count other than zero makes FinishLoad mark the project as modified; the note itself
// waits in m_file for EndRead.
void TProject::SkipSection(std::string_view name, int line, std::string_view reason,
                           int& errorCount) {
    ++errorCount;
    m_file.Skip(name, line, reason);
}

namespace {

// No name of a bean type, a bean or a section of the project's own comes near this; a header
// past it is no section of ours.
constexpr std::size_t MaxSectionNameLength = 1024;

// Sections that stand at the top level of a project text: a bean's own ("[Type:Name]") and the
// project's; every other section belongs to the one before it.
bool IsTopLevelSection(std::string_view name) {
    constexpr std::array<std::string_view, 11> Names = {
        "Options", "UserFolder",       "Configuration", "Program",  "Documentation", "GEconfig",
        "_end_",   "ApplicationPanel", "File List",     "Template", CreationSection};
    // A header past the limit counts as top level too, so skipping one overlong section stops at
    // the next, which then gets a note of its own. The names are compared with exact case.
    return name.find(':') != std::string_view::npos || name.size() > MaxSectionNameLength ||
           std::find(Names.begin(), Names.end(), name) != Names.end();
}

} // namespace

// Returns the next section name of acceptable length with the cursor after its header, or an empty
// string at the end of the text. An overlong section is noted and passed over together with the
// sections that belong to it.
std::string TProject::NextReadableSection(const TLines& lines, int& cursor, int& errorCount) {
    for (;;) {
        const std::string_view name = NextSectionView(lines, cursor);
        if (name.size() <= MaxSectionNameLength) {
            return std::string(name);
        }
        SkipSection(std::string(name.substr(0, 40)) + "...", cursor,
                    "its name is longer than " + std::to_string(MaxSectionNameLength) +
                        " characters",
                    errorCount);
        // Looks ahead with a copy and moves the cursor only over headers that belong to the
        // skipped section, so a top-level header is still there for the next round. At the end of
        // the text the name is empty, which is not top level either, and the size test in the body
        // ends the loop.
        for (int next = cursor; !IsTopLevelSection(NextSectionView(lines, next));) {
            if (next >= static_cast<int>(lines.size())) {
                cursor = next;
                return {};
            }
            cursor = next;
        }
    }
}

// Throws when a text that is not pasted is foreign, before anything in the project is touched;
// otherwise returns true even if sections were skipped. The cursor is left after the closing
// header, at the end of the text, or at -1 when the closing name was written in another letter
// case.
bool TProject::LoadFromText(const TLines& lines, int& cursor, std::uint16_t flags,
                            TTemplateInfo& templateInfo) {
    const bool paste = (flags & TLoadFlags::Paste) != 0;
    const bool merge = (flags & TLoadFlags::Merge) != 0;
    if (!paste && IsForeignText(lines, cursor)) {
        ThrowInputError(m_file.SourceName(), 0, "not a project file");
    }
    int errorCount = 0;
    int cpuCountBefore = 0;
    m_file.ClearSkipped();
    {
        // The block bounds the frame's life: FinishLoad needs the frame's lists and flags, while
        // EndRead after the block needs the flags and the error display restored.
        TLoadFrame frame(*this, flags);
        if (!paste) {
            m_status->ViewFile.clear();
        }
        templateInfo = TTemplateInfo{};
        // Taken before the creation script and the sections can add CPU beans, so that FinishLoad
        // can tell whether a paste brought one.
        cpuCountBefore = GetCpuCount();
        const int count = static_cast<int>(lines.size());
        // A text without the header line is read as version "0100"; a header line replaces that
        // with whatever follows its prefix.
        m_file.SetVersion(std::string(OldVersion));
        if (cursor < count &&
            lines[static_cast<std::size_t>(cursor)].starts_with(ProjectHeaderPrefix)) {
            m_file.SetVersion(
                lines[static_cast<std::size_t>(cursor)].substr(ProjectHeaderPrefix.size()));
            ++cursor;
        }
        m_modificationStamp = ReadInt64Field(lines, cursor, "ProjectModificationStamp", 0);
        std::string section = NextReadableSection(lines, cursor, errorCount);
        // The script runs only as the first section; found later, it ends up in ReadSection as an
        // unknown one. The cursor is passed twice: by reference, to be moved past the script, and
        // by value, as the header's line for a note.
        if (section == CreationSection) {
            RunCreationScript(lines, cursor, cursor, flags);
            section = NextReadableSection(lines, cursor, errorCount);
        }
        // The section is read here only in its place before the others and for a template;
        // anywhere else ReadSection ignores it.
        if (section == "Template" && (flags & TLoadFlags::Template) != 0) {
            templateInfo.description =
                ReadStrFieldIfAt(lines, cursor, "Description", templateInfo.description);
            templateInfo.hint = ReadTextFieldIfAt(lines, cursor, "Hint", templateInfo.hint);
            section = NextReadableSection(lines, cursor, errorCount);
        }
        if (merge) {
            frame.seen.clear();
        }
        m_seen = &frame.seen;
        m_renameChecks = &frame.renameChecks;
        // Declared after the frame and so destroyed before it, also when an exception passes: the
        // project's two pointers never outlive the lists they point to.
        struct TSeenReset {
            std::set<const TComp*>*& seen;
            TRenameChecks*& renameChecks;
            ~TSeenReset() {
                seen = nullptr;
                renameChecks = nullptr;
            }
        } seenReset{m_seen, m_renameChecks};
        // Each pass reads one section header, so the loop ends with the text.
        while (!section.empty() && section != "_end_") {
            (void)ReadSection(section, lines, flags, errorCount, cursor);
            // ReadSection sets the cursor to -1 for a closing section not spelled exactly "_end_",
            // such as "_END_"; the loop condition catches the exact spelling itself.
            if (cursor < 0) {
                break;
            }
            section = NextReadableSection(lines, cursor, errorCount);
        }
        // The names held back are rechecked first, with the sections all read, and the renamed
        // beans after them, both while m_renameChecks still points to the frame's lists. The
        // destructor of names would come too late for that.
        frame.names.Flush();
        CheckRenamedBeans();
        if (section.empty() && cursor >= 0 && IsCutShortFile(m_file.Source(), lines)) {
            // The sections read look like a whole project: without this error the lost ones
            // would be gone silently, and from the file at the next save.
            ++errorCount;
            ShowMessageBox(ERROR,
                           InputErrorText(m_file.Source(), count,
                                          "the project file ends without its closing section "
                                          "\"[_end_]\"; it was cut short"));
        }
        FinishLoad(flags, errorCount, cpuCountBefore);
    }
    EndRead(flags);
    return true;
}

// Works off the lists collected in m_renameChecks: first the beans whose symbols went stale by a
// rename, then one check for each renamed bean. Without a list set, as outside LoadFromText, it
// does nothing.
void TProject::CheckRenamedBeans() {
    if (m_renameChecks == nullptr) {
        return;
    }
    // Each once, with every section read, and only while it is still a node of the project; a
    // check that renames may add more to the end.
    std::set<const TPrjNode*> live;
    for (const int kind : {4, 2}) {
        for (const auto& node : NodeList(kind)) {
            live.insert(node.get());
        }
    }
    // The stale marks the renames left for now: one walk, as RenameLinks would walk (CPU beans
    // and the active beans with the beans they inherit).
    if (!m_renameChecks->staleNames.empty()) {
        // A snapshot of the walk is enough, because the loop below only invalidates symbols and
        // adds or removes no bean. The CPU beans are appended from their own list.
        std::vector<TComp*> walk = BeanWalk(true);
        for (const auto& cpu : NodeList(2)) {
            walk.push_back(dynamic_cast<TComp*>(cpu.get()));
        }
        for (TComp* comp : walk) {
            auto* const bean = dynamic_cast<TBean*>(comp);
            // Names are looked up in lower case, so the letter case of a device name does not
            // matter here.
            if (bean != nullptr &&
                m_renameChecks->staleNames.count(LowerCase(bean->GetDeviceName())) != 0) {
                bean->InvalidateSymbols(false);
            }
        }
        m_renameChecks->staleNames.clear();
    }
    // Goes by index because a check may append to the vector, which can move its elements and
    // would break an iterator. The pointer is looked up in live before the bean is used, as a bean
    // in the list may have been deleted since.
    for (std::size_t i = 0; i < m_renameChecks->order.size(); ++i) {
        TBean* const bean = m_renameChecks->order[i];
        if (live.count(bean) != 0) {
            bean->Check();
        }
    }
    m_renameChecks->order.clear();
    m_renameChecks->known.clear();
    m_renameChecks->knownByName.clear();
}

// Shared by both forms, with the frame still standing. Deletions of a merge come before the choice
// of the target CPU, so a CPU bean that is about to go cannot be chosen.
void TProject::FinishLoad(std::uint16_t flags, int errorCount, int cpuCountBefore) {
    const bool paste = (flags & TLoadFlags::Paste) != 0;
    for (auto it = NodeList(1).rbegin(); it != NodeList(1).rend(); ++it) {
        if (auto* configuration = dynamic_cast<TConfiguration*>(it->get())) {
            configuration->SyncBoolLists(*this);
        }
    }
    if ((flags & TLoadFlags::Merge) != 0 && m_seen != nullptr) {
        for (int kind : {4, 2}) {
            // The nodes to delete are collected first, since DeleteAndFree changes the list this
            // loop walks.
            std::vector<TPrjNode*> unseen;
            for (const auto& node : NodeList(kind)) {
                const auto* comp = dynamic_cast<const TComp*>(node.get());
                if (comp != nullptr && m_seen->count(comp) == 0) {
                    unseen.push_back(node.get());
                } else if (kind == 2 && comp != nullptr && comp->GetEnabled()) {
                    // An enabled CPU bean that the read has met becomes the target CPU; with
                    // several of them the last in the list wins.
                    SetTargetCpu(const_cast<TComp*>(comp));
                }
            }
            for (TPrjNode* node : unseen) {
                (void)DeleteAndFree(node);
            }
        }
    }
    // Applies when the read left no target CPU although the active configuration names one by its
    // id; 0 stands for none. The list is searched from its end, and a placeholder bean is passed
    // over even if its id fits.
    if (!paste && m_targetCpu.Bean() == nullptr && m_configurations.Active() != nullptr &&
        m_configurations.Active()->TargetCPU() != 0) {
        const auto& cpus = NodeList(2);
        for (auto it = cpus.rbegin(); it != cpus.rend(); ++it) {
            auto* cpu = dynamic_cast<TComp*>(it->get());
            const auto* bean = dynamic_cast<const TBean*>(cpu);
            if (cpu != nullptr && cpu->GetId() == m_configurations.Active()->TargetCPU() &&
                (bean == nullptr || !bean->IsPlaceholder())) {
                // The user's way: the other CPU beans are disabled and a CPU whose model cannot
                // be loaded leaves the project without a target CPU.
                SelectTargetCpu(cpu);
                break;
            }
        }
    }
    if (!paste && !m_status->ViewFile.empty()) {
        // A view file named relative to the project's folder is opened from there; one that is
        // not there is not opened at all.
        const TSplitFileName split = SplitFileName(m_status->ViewFile);
        // No folder gives an empty path, which clears ViewFile just as a file that does not exist
        // does.
        const std::optional<std::string> folder =
            StoredFolderPath(m_status->ProjectDir, split.directory);
        const std::string full =
            folder ? ResolveStoredPath(AsNativeFolder(*folder) + split.name) : std::string();
        m_status->ViewFile = !full.empty() && FileExists(full) ? full : std::string();
    }
    // Pasting a CPU bean into a project without a target CPU selects one. With 2 CPU beans before
    // and 3 after, it is GetCpu(2), the last; with none before, it is GetCpu(0), the first of
    // those pasted.
    if (paste && m_targetCpu.Bean() == nullptr && GetCpuCount() > cpuCountBefore) {
        SetTargetCpu(cpuCountBefore > 0 ? GetCpu(GetCpuCount() - 1) : GetCpu(0));
    }
    if (errorCount != 0) {
        // The corrected project is to be saved again; the skipped sections are listed.
        SetModifiedFlag(true);
    }
    // A link item read before the shared bean it names found no bean to put its interface on.
    ApplySharedBeanInterfaces(nullptr);
}

// Runs after the frame is undone. The skipped sections are reported last, and not at all while the
// report is held; the notes then stay in m_file.
void TProject::EndRead(std::uint16_t flags) {
    RenameInheritedBeans(nullptr);
    // A whole project read: a build project that the compiler's IDE wrote since brings its
    // changes in. A template, a paste, an undo step or a part of a project has none of its own.
    constexpr std::uint16_t partialRead = TLoadFlags::CpuBeansOnly | TLoadFlags::BeansOnly |
                                          TLoadFlags::Template | TLoadFlags::Paste |
                                          TLoadFlags::Merge;
    // A single partial flag is enough to leave the external project file alone.
    if ((flags & partialRead) == 0) {
        CheckExternalProjectFile();
    }
    // The beans were read after the target CPU was set, so only now can they follow its
    // variant: a bean pasted from a project of another CPU, for instance.
    AdaptBeansToTargetCpu(true);
    if (!m_file.ReportHeld()) {
        ReportSkippedSections(m_file.SourceName());
    }
}

// Runs the script lines up to the next section header once for each CPU name that fits a mask. On
// each way out the cursor stands at that header, so the caller never takes script text for a
// section.
void TProject::RunCreationScript(const TLines& lines, int& cursor, int headerLine,
                                 std::uint16_t flags) {
    const int count = static_cast<int>(lines.size());
    int end = cursor;
    while (end < count && !IsSectionAt(lines, end)) {
        ++end;
    }
    const bool trusted = (flags & TLoadFlags::Template) != 0 && m_file.TrustedTemplate();
    if (!trusted) {
        // A received project must not run code while it is opened: only a project template of
        // the installation runs its creation script.
        int errors = 0;
        // The count goes to a local variable that is dropped: the section is listed as skipped,
        // but this alone does not mark the project as modified.
        SkipSection(CreationSection, headerLine,
                    "its script runs only for a project template opened as a new project", errors);
        cursor = end;
        return;
    }
    std::vector<std::string> masks;
    int lastCpus = cursor - 1;
    for (int i = cursor; i < end; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        if (GetFieldName(line) == "CPUs") {
            for (std::string& mask : SplitMasks(GetFieldValue(line))) {
                masks.push_back(std::move(mask));
            }
            lastCpus = i;
        }
    }
    // The set keeps a CPU that several masks fit from running the script twice.
    std::set<std::string, TextLess> names;
    for (const std::string& cpu : ProjectEnvironment().CpuNames()) {
        for (const std::string& mask : masks) {
            if (MatchesCpuMask(cpu, mask)) {
                names.insert(cpu);
                break;
            }
        }
    }
    const TTextLines script(lines.begin() + lastCpus + 1, lines.begin() + end);
    // Moved before the early return below, so that the script's lines are passed over even when
    // nothing runs them.
    cursor = end;
    if (m_status->MacroOwner == nullptr) {
        return;
    }
    // A processor of its own: the beans the script adds check, define their symbols and run
    // their scripts on the record's processor, which must not reset the script's run.
    const auto mp = std::make_unique<TMacroProcessor>(*m_status->MacroOwner);
    TMacroProcessor::TRunTrace trace;
    mp->SetRunTrace(&trace);
    // One run for each CPU, from the last name to the first, with "CPUtype" set anew before it.
    // The output goes to a local list and is dropped, so a run counts by what the script does to
    // the project.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        TTextLines output;
        TMacroProcParam param;
        param.sourceName = std::string(CreationScriptName);
        param.sourceLines = &script;
        param.destination = &output;
        mp->RedefineGlobal("CPUtype", *it);
        mp->ProcessDriverFile(param);
    }
    // The load keeps the Errors window quiet, which drops what is reported meanwhile, the added
    // beans' passing complaints above all. The script's own errors are the template's, and the
    // user who opened it is to see them: they are listed after the read, and after the check
    // that follows it, which clears the messages of earlier checks.
    for (auto& [kind, text] : trace.messages) {
        m_file.NoteScriptReport(kind, std::move(text));
    }
}

// Reads one section whose header has just been passed, and returns whether the project changed,
// which for nodes means that they were pasted. An exception is noted with the header's line; the
// cursor then stays where the reader left it, and the caller looks for the next header from there.
bool TProject::ReadSection(std::string_view sectionName, const TLines& lines, std::uint16_t flags,
                           int& errorCount, int& cursor) {
    const bool paste = (flags & TLoadFlags::Paste) != 0;
    const int headerLine = cursor; // the header's 1-based line: the cursor stands after it
    bool changed = false;
    // A pasted node is an undo step of its own and changes the project.
    const auto pasted = [&](const std::string& caption) {
        if (paste) {
            Changed(caption);
        }
        return paste;
    };
    try {
        if (sectionName == "ApplicationPanel" || sectionName == "File List" ||
            sectionName == "Template") {
            // The cursor is not moved: the caller's search for the next header passes over the
            // lines of these sections.
            return false;
        }
        if (SameText(sectionName, "_end_")) {
            cursor = -1;
            return false;
        }
        if (sectionName == "Options") {
            changed = ProjectEnvironment().ReadProjectOptions(
                lines, cursor, (flags & TLoadFlags::Template) == 0, *m_status);
            if (!paste) {
                // The two view fields follow the options and are read in this order, the second
                // merely to get past it. The name is kept as stored until FinishLoad resolves it
                // against the project's folder.
                m_status->ViewFile = ReadStrFieldIfAt(lines, cursor, "ViewFile", "");
                (void)ReadBoolFieldIfAt(lines, cursor, "ViewFileRight", false);
            }
            return changed;
        }
        if (sectionName == "UserFolder") {
            auto folder = std::make_unique<TPrjUserFolder>(m_status, BeansFolderKind);
            (void)folder->LoadFromText(lines, cursor);
            // The name is copied before AddNode takes the folder over, since the local pointer is
            // empty afterwards. The sections below do the same.
            const std::string name = folder->GetName();
            AddNode(std::move(folder));
            return pasted("Paste user folder into the project " + name);
        }
        if (sectionName == "Configuration") {
            auto configuration = std::make_unique<TConfiguration>(m_status);
            (void)configuration->LoadFromText(lines, cursor);
            // A pasted configuration must not take over from the active one, so it is added
            // disabled. Without an active one it keeps its state and may become active just below.
            if (paste && m_configurations.Active() != nullptr) {
                configuration->SetEnabled(false);
            }
            const std::string name = configuration->GetName();
            auto* added = dynamic_cast<TConfiguration*>(AddNode(std::move(configuration)));
            if (added != nullptr && added->IsEnabled()) {
                m_configurations.SetActive(added);
            }
            return pasted("Paste configuration into the project " + name);
        }
        if (sectionName == "Program") {
            std::unique_ptr<TProgram> module = LoadProgramFromText(lines, cursor, m_status);
            if (module == nullptr) {
                SkipSection(sectionName, headerLine, "the program module cannot be made",
                            errorCount);
                return false;
            }
            // The module is kept and gets a new id before it is added, so that two modules never
            // share one in the list. On a paste this is expected and goes unreported; in a project
            // file it counts as a correction.
            if (FindNodeById(11, module->GetId()) != nullptr) {
                if (!paste) {
                    SkipSection(sectionName, headerLine,
                                "the module's id is taken; it was given a new one", errorCount);
                }
                module->AssignNewId();
            }
            const std::string name = module->GetName();
            AddNode(std::move(module));
            return pasted("Paste external module into the project " + name);
        }
        if (sectionName == "Documentation") {
            auto doc = std::make_unique<TDocumentation>(m_status);
            (void)doc->LoadFromText(lines, cursor);
            const std::string name = doc->GetName();
            AddNode(std::move(doc));
            return pasted("Paste documentation into the project " + name);
        }
        if (sectionName == "GEconfig") {
            // Past the closing line too: read as a section of its own it would count as unknown.
            while (cursor < static_cast<int>(lines.size()) &&
                   lines[static_cast<std::size_t>(cursor)] != "[GEconfigEND]") {
                ++cursor;
            }
            // Without the closing line the loop stops at the size, and adding one would put the
            // cursor past the end; the minimum prevents that.
            cursor = std::min(cursor + 1, static_cast<int>(lines.size()));
            return false;
        }
        if (sectionName.find(':') != std::string_view::npos) {
            ReadComponentSection(sectionName, lines, flags, errorCount, cursor, changed);
            return changed;
        }
        SkipSection(sectionName, headerLine, "the section is not known", errorCount);
    } catch (const std::exception& e) {
        SkipSection(sectionName, headerLine, e.what(), errorCount);
    }
    return changed;
}

// Finds the type name to create and its class. A name the environment does not know is tried as a
// renamed bean, then the CPU variant is added. "X" with variants "A" and "B" becomes "X_B" when
// the target CPU calls for "B"; with "A" as its sole variant it becomes "X_A" in any case; with
// several and no match it stays "X".
std::string TProject::ResolveComponentKind(std::string_view kind, int& compClass) const {
    IProjectEnvironment& env = ProjectEnvironment();
    std::string type(kind);
    compClass = env.FindCompType(type);
    if (compClass == CompClassNone && env.ResolveRenamedBean(type)) {
        compClass = env.FindCompType(type);
    }
    const std::vector<std::string> variants = env.CpuVariants(type);
    if (variants.empty()) {
        return type;
    }
    if (const std::string listed = TargetCpuVariant(variants); !listed.empty()) {
        type += "_" + listed;
    } else if (variants.size() == 1) {
        type += "_" + variants.front();
    } else {
        return type;
    }
    // The class found above was that of the name without its suffix, so it is looked up again for
    // the full name.
    compClass = env.FindCompType(type);
    return type;
}

// Reads a "Type:Name" section, split at the first colon, so a name may hold further colons. A
// merge updates the component with the same number in place if there is one; otherwise a new
// component is made and goes through AdmitLoadedBean.
void TProject::ReadComponentSection(std::string_view sectionName, const TLines& lines,
                                    std::uint16_t flags, int& errorCount, int& cursor,
                                    bool& changed) {
    const int headerLine = cursor;
    const std::size_t colon = sectionName.find(':');
    const std::string name(sectionName.substr(colon + 1));
    int compClass = CompClassNone;
    const std::string kind = ResolveComponentKind(sectionName.substr(0, colon), compClass);
    const int row = compClass == CompClassCpu ? FindCpuModelIndex(kind) : CompKindOther;
    if ((flags & TLoadFlags::Merge) != 0) {
        // The number is read through a copy of the cursor, because both the state reader and the
        // loaders below start at the top of the section. A missing number gives -1 and leads to a
        // new component.
        int peek = cursor;
        const std::int32_t number = ReadIntField(lines, peek, "CompNumb", -1);
        if (number >= 0) {
            TPrjNode* found = m_nodes.FindInListById(4, number);
            if (found == nullptr) {
                found = m_nodes.FindInListById(2, number);
            }
            if (auto* comp = dynamic_cast<TComp*>(found)) {
                if (m_seen != nullptr) {
                    // Marked as seen, or FinishLoad would delete it as a component the merged text
                    // no longer holds.
                    m_seen->insert(comp);
                }
                (void)comp->ReadStateText(lines, cursor);
                return;
            }
        }
    }
    std::unique_ptr<TComp> comp;
    {
        // A pasted or imported component reads its section under its name, so that its items
        // can tell their own names from those of the beans already in the project.
        const bool paste = (flags & TLoadFlags::Paste) != 0;
        // Outside a paste the guard is given the value already there, so it changes nothing.
        const TValueGuard<std::string> imported(m_status->ImportedName,
                                                paste ? name : m_status->ImportedName);
        comp = row < CompKindFirstBean ? CreateBeanForLoad(name, "", false, cursor, lines, kind)
                                       : LoadBean(name, kind, cursor, lines);
    }
    if (comp == nullptr) {
        SkipSection(sectionName, headerLine, "Cannot create bean " + kind, errorCount);
        return;
    }
    TComp* added = AdmitLoadedBean(std::move(comp), sectionName, headerLine, flags, errorCount);
    if (added != nullptr && (flags & TLoadFlags::Paste) != 0) {
        Changed("Paste bean into the project " + added->GetDeviceName());
        changed = true;
    }
}

// Takes over a component just read and adds it to the project, or returns nullptr and frees it
// when the flags ask for the other kind. The order matters: its id is made unique, then a paste
// adapts it, then the compatibility script runs, and AddNode comes last.
TComp* TProject::AdmitLoadedBean(std::unique_ptr<TComp> comp, std::string_view sectionName,
                                 int headerLine, std::uint16_t flags, int& errorCount) {
    if (m_seen != nullptr) {
        m_seen->insert(comp.get());
    }
    // With both flags set the value equals neither of them, so CPU beans and other beans are both
    // admitted, just as with no flag.
    const std::uint16_t only = flags & (TLoadFlags::CpuBeansOnly | TLoadFlags::BeansOnly);
    if ((only == TLoadFlags::BeansOnly && comp->IsCpuBean()) ||
        (only == TLoadFlags::CpuBeansOnly && !comp->IsCpuBean())) {
        comp->SetEnabled(false);
        (void)comp->CheckRules();
        return nullptr;
    }
    const bool paste = (flags & TLoadFlags::Paste) != 0;
    // Kind 4 searches the CPU beans as well as the beans, so a number must be free in both lists.
    if (FindNodeById(4, comp->GetId()) != nullptr) {
        if (!paste) {
            SkipSection(sectionName, headerLine,
                        "the component number is taken; the bean was given a new one", errorCount);
        }
        comp->AssignNewId();
    }
    if (paste) {
        BeanPasted(*comp, false);
    }
    if (auto* bean = dynamic_cast<TBean*>(comp.get())) {
        bean->RunChangeScriptFile(std::string_view("_SpecialBeanCompatibilityInitialization"));
    }
    // The plain pointer is taken before the move; from AddNode on the project owns the component.
    TComp* added = comp.get();
    AddNode(std::move(comp));
    return added;
}

// --- the structured form -------------------------------------------------------------------------

bool TProject::LoadFromStorage(TAbstractStorage& storage, TTemplateInfo& templateInfo,
                               std::uint16_t flags) {
    // Follows LoadFromText with these differences: no creation script is run, no rename checks are
    // collected, and a missing header is an error instead of standing for an old version.
    int errorCount = 0;
    int cpuCountBefore = 0;
    m_file.ClearSkipped();
    {
        TLoadFrame frame(*this, flags);
        if ((flags & TLoadFlags::Paste) == 0) {
            m_status->ViewFile.clear();
        }
        templateInfo = TTemplateInfo{};
        cpuCountBefore = GetCpuCount();
        std::string root = storage.ReadSectionName();
        const std::string header =
            root == ProjectRootSection ? storage.ReadString("", "") : std::string();
        if (!header.starts_with(ProjectHeaderPrefix)) {
            // Leaves through the frame, which restores the flags on the way, and reaches the
            // caller; the catch blocks of the section readers do not cover it.
            throw std::runtime_error("Missing or incorrect KS project header");
        }
        m_file.SetVersion(header.substr(ProjectHeaderPrefix.size()));
        // The name can be tested only by reading it. If it is not "Template", the position goes
        // back, as the modification stamp is expected at that same place.
        const std::int32_t beforeTemplate = storage.GetPosition();
        if (storage.ReadSectionName() == "Template") {
            if ((flags & TLoadFlags::Template) != 0) {
                templateInfo.description =
                    storage.ReadStringIfAt("Description", templateInfo.description);
                templateInfo.hint = storage.ReadTextIfAt("Hint", templateInfo.hint);
            }
            (void)storage.SkipToSectionEnd("", "Template");
        } else {
            storage.SetPosition(beforeTemplate);
        }
        m_modificationStamp = storage.ReadInt64("ProjectModificationStamp", 0);
        m_seen = &frame.seen;
        struct TSeenReset {
            std::set<const TComp*>*& seen;
            ~TSeenReset() { seen = nullptr; }
        } seenReset{m_seen};
        std::string section = storage.ReadSectionName();
        // SkipToSectionEnd follows each section, also one that was ignored or whose reader threw
        // halfway, so the next name is read from a section boundary.
        while (!section.empty() && section != "_end_") {
            (void)ReadSectionFromStorage(section, storage, flags, errorCount);
            (void)storage.SkipToSectionEnd("", section);
            section = storage.ReadSectionName();
        }
        FinishLoad(flags, errorCount, cpuCountBefore);
    }
    EndRead(flags);
    return true;
}

bool TProject::ReadSectionFromStorage(std::string_view sectionName, TAbstractStorage& storage,
                                      std::uint16_t flags, int& errorCount) {
    const bool paste = (flags & TLoadFlags::Paste) != 0;
    try {
        if (sectionName == "ApplicationPanel" || sectionName == "File List" ||
            sectionName == "GEconfig" || SameText(sectionName, "_end_") ||
            sectionName == "Template") {
            return false;
        }
        if (sectionName == "Options") {
            return ProjectEnvironment().ReadProjectOptionsFromStorage(
                storage, (flags & TLoadFlags::Template) == 0, *m_status);
        }
        if (sectionName == "UserFolder") {
            auto folder = std::make_unique<TPrjUserFolder>(m_status, BeansFolderKind);
            (void)folder->LoadFromStorage(storage);
            AddNode(std::move(folder));
            return paste;
        }
        if (sectionName == "Configuration") {
            auto configuration = std::make_unique<TConfiguration>(m_status);
            (void)configuration->LoadFromStorage(storage);
            if (paste && m_configurations.Active() != nullptr) {
                configuration->SetEnabled(false);
            }
            auto* added = dynamic_cast<TConfiguration*>(AddNode(std::move(configuration)));
            if (added != nullptr && added->IsEnabled()) {
                m_configurations.SetActive(added);
            }
            return paste;
        }
        if (sectionName == "Program") {
            std::unique_ptr<TProgram> module = LoadProgramFromStorage(storage, m_status);
            if (module == nullptr) {
                SkipSection(sectionName, 0, "the program module cannot be made", errorCount);
                return false;
            }
            if (FindNodeById(11, module->GetId()) != nullptr) {
                if (!paste) {
                    SkipSection(sectionName, 0, "the module's id is taken; it was given a new one",
                                errorCount);
                }
                module->AssignNewId();
            }
            AddNode(std::move(module));
            return paste;
        }
        if (sectionName == "Documentation") {
            auto doc = std::make_unique<TDocumentation>(m_status);
            (void)doc->LoadFromStorage(storage);
            AddNode(std::move(doc));
            return paste;
        }
        if (sectionName.find(':') != std::string_view::npos) {
            return ReadComponentStorage(sectionName, storage, flags, errorCount);
        }
        SkipSection(sectionName, 0, "the section is not known", errorCount);
    } catch (const std::exception& e) {
        SkipSection(sectionName, 0, e.what(), errorCount);
    }
    return false;
}

// The counterpart of ReadComponentSection; the result is true only for a component that was pasted
// and admitted.
bool TProject::ReadComponentStorage(std::string_view sectionName, TAbstractStorage& storage,
                                    std::uint16_t flags, int& errorCount) {
    const std::size_t colon = sectionName.find(':');
    int compClass = CompClassNone;
    const std::string kind = ResolveComponentKind(sectionName.substr(0, colon), compClass);
    const int row = compClass == CompClassCpu ? FindCpuModelIndex(kind) : CompKindOther;
    if ((flags & TLoadFlags::Merge) != 0) {
        const std::int32_t position = storage.GetPosition();
        const std::int64_t number = storage.ReadInt64("CompNumb", -1);
        // Set back whether or not a number was found, as the state reader and the loaders both
        // begin at the top of the section.
        storage.SetPosition(position);
        // The number is read as 64 bits and tested before it is narrowed; a cast of a larger one
        // could hit the number of some other component. One out of range leads to a new component.
        if (number >= 0 && number <= INT32_MAX) {
            TPrjNode* found = m_nodes.FindInListById(4, static_cast<std::int32_t>(number));
            if (found == nullptr) {
                found = m_nodes.FindInListById(2, static_cast<std::int32_t>(number));
            }
            if (auto* comp = dynamic_cast<TComp*>(found)) {
                if (m_seen != nullptr) {
                    m_seen->insert(comp);
                }
                (void)comp->ReadStateStorage(storage);
                return false;
            }
        }
    }
    const std::string name(colon == std::string_view::npos ? std::string_view()
                                                           : sectionName.substr(colon + 1));
    std::unique_ptr<TComp> comp = row < CompKindFirstBean
                                      ? CreateBeanForLoadFromStorage(name, storage, kind)
                                      : LoadBeanFromStorage(name, kind, storage);
    if (comp == nullptr) {
        SkipSection(sectionName, 0, "Cannot create bean " + kind, errorCount);
        return false;
    }
    return AdmitLoadedBean(std::move(comp), sectionName, 0, flags, errorCount) != nullptr &&
           (flags & TLoadFlags::Paste) != 0;
}

// --- opening files ------------------------------------------------------------------------------

bool TProject::OpenProjectFile(std::string_view fileName, std::uint16_t flags) {
    // The lines are loaded before the project takes the file's name, so a file that cannot be read
    // leaves the name as it was and is reported. An error thrown by LoadFromText, as for a foreign
    // text, is not caught here.
    TLines lines;
    try {
        lines = LoadBoundedStringsFromFile(fileName, ProjectFileBounds);
    } catch (const std::exception& e) {
        m_status->ErrorReport().AddGroupMessage(mfError, fileName, e.what());
        return false;
    }
    m_file.TakeName(fileName);
    // Kept until the method returns: LoadFromText uses the source's name in its messages and to
    // demand the closing section.
    const auto source = m_file.ReadFrom(std::string(fileName));
    int cursor = 0;
    TTemplateInfo info;
    return LoadFromText(lines, cursor, flags, info);
}

// Reads a template from the data files under the template folder. The project does not take the
// template's name, and a template that is not found is reported and gives false.
bool TProject::OpenProjectTemplate(std::string_view templateName, TTemplateInfo& templateInfo) {
    const std::string relative = std::string(ProjectTemplateFolder) + std::string(templateName);
    const std::optional<TLines> lines = DataFiles().LoadDataFile(relative);
    if (!lines) {
        m_status->ErrorReport().AddGroupMessage(mfError, relative,
                                                "Cannot open file \"" + relative + "\"");
        return false;
    }
    // Held for this read only. RunCreationScript asks for it together with the Template flag, so
    // passing the flag alone does not run a script.
    const auto trusted = m_file.TrustTemplate();
    const auto source = m_file.ReadFrom(relative);
    int cursor = 0;
    return LoadFromText(*lines, cursor, TLoadFlags::Template, templateInfo);
}

} // namespace ds
