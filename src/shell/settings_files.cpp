/*
 * Turns three sets of per-user settings into text lines and back: the program options with the
 * last project, the folders remembered by purpose, and the project open history. Reading goes
 * through LoadUserFile, which takes the first data root holding the file, while writing goes to
 * the user data root. The readers move one cursor forward through the lines, so they ask for
 * fields in the order in which the Build functions write them. Exceptions end inside the read and
 * write functions, so a broken or unwritable file costs settings and not the run.
 */
#include "shell/settings_files.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/number_conv.h"
#include "foundation/path_utils.h"
#include "foundation/user_colors.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>

namespace ds {

// Indexed by the numeric value of TDesktopMode, in both directions: the order here must follow the
// enumeration, and a new mode needs its text at the same position.
static constexpr std::array<std::string_view, 4> DesktopModeTexts = {"for_project", "for_directory",
                                                                     "one_global", "#NONE#"};
static constexpr std::string_view SettingsOptionsSection = "Options";
static constexpr std::string_view LastDirsSection = "LastDirectories";
static constexpr std::string_view HistoryFileSection = "FILE OPEN HISTORY";
static constexpr std::string_view HistorySection = "Project open history";
static constexpr std::string_view HistoryPrefix = "ProjectOpenHistory";
static constexpr std::string_view UpdateUrlKey = "LastUrlOfWebUpdate";
static constexpr std::string_view UpdateDateKey = "LastDateOfWebUpdate";

std::string_view DesktopModeText(TDesktopMode mode) noexcept {
    return DesktopModeTexts[static_cast<std::size_t>(mode)];
}

TDesktopMode DesktopModeFromText(std::string_view text) noexcept {
    for (std::size_t i = 0; i < DesktopModeTexts.size(); ++i) {
        if (DesktopModeTexts[i] == text) {
            return static_cast<TDesktopMode>(i);
        }
    }
    // Unknown text falls back to ForProject. The comparison is exact, so "For_Project" counts as
    // unknown too, though it ends at the same mode.
    return TDesktopMode::ForProject;
}

// The plain file in the first data root that holds it. A value of megabytes is no setting: it is
// left out, with one warning naming the file and the line, and not written back.
static std::optional<TLines> LoadUserFile(std::string_view relative) {
    const auto root = DataFiles().FindDataRootPlain(relative);
    if (!root) {
        // No value means that no root holds the file, which callers can tell from a file that
        // exists but is empty.
        return std::nullopt;
    }
    const std::string file = ResolveUnderRoot(*root, relative);
    TLines lines = LoadStringsFromFile(file);
    if (const std::optional<int> longLine = LeaveOutLongValues(lines)) {
        if (TKS_Sts* const status = GlobalStatus()) {
            status->ErrorReport().AddFileMessage(mfWarning, file, *longLine + 1,
                                                 LongValuesLeftOutText());
        }
    }
    return lines;
}

static std::string UserFilePath(std::string_view relative) {
    // The target is the user's root even when LoadUserFile found the file under another one, so
    // the file read and the file written may differ.
    return ResolveUnderRoot(UserDataRoot(), relative);
}

// --- environment file ------------------------------------------------------------------------

TLines BuildEnvironmentFile(const TProgramOptions& options,
                            const TEnvironmentFileContext& context) {
    std::string folder = context.projectDir;
    // A project folder that is unset or has disappeared is replaced by the user data root, so the
    // path stored below starts from a folder that can be expected to exist.
    if (folder.empty() || !DirectoryExists(folder)) {
        folder = UserDataRoot();
    }
    // The project name is appended directly, so the separator must be there: folder C:\Work and
    // name Demo give C:\Work\Demo.ks.
    folder = WithTrailingBackslash(folder);

    TLines lines;
    WriteInt64Field(lines, "KS_GlobalConfiguration_Version", 100);
    WriteSection(lines, SettingsOptionsSection, true);
    // Exactly one of the two keys is written. A project without a name of its own has no file to
    // reopen, so its folder is stored instead; ReadEnvironmentFile looks for LastProject first and
    // turns to LastDirectory when that is empty.
    if (!context.projectName.empty() && !SameText(context.projectName, "Untitled")) {
        WriteStrField(lines, "LastProject", folder + context.projectName + ".ks");
    } else {
        WriteStrField(lines, "LastDirectory", folder);
    }
    // From here on the order must match ReadProgramOptions. Its cursor passes each field it finds,
    // so a field moved ahead of its neighbours here would be behind the cursor when its turn
    // comes, and its default would be used.
    WriteBoolField(lines, "AssignBeanNameToPrph", options.AssignBeanNameToPrph);
    WriteBoolField(lines, "ShowStartPanel", options.ShowStartPanel);
    WriteBoolField(lines, "TileCpuPanelAndInspector", options.TileCpuPanelAndInspector);
    WriteBoolField(lines, "FocusErrorWindowOnError", options.FocusErrorWindowOnError);
    WriteInt64Field(lines, "NewBeanInCnfgrtns", options.NewBeanInCnfgrtns);
    WriteBoolField(lines, "CodesignBeforeMakeBuildIfNeeded",
                   options.CodesignBeforeMakeBuildIfNeeded);
    WriteBoolField(lines, "BuildAlwaysCausesCodesign", options.BuildAlwaysCausesCodesign);
    WriteBoolField(lines, "AutoStartDebugAfterMakeBuild", options.AutoStartDebugAfterMakeBuild);
    WriteStrField(lines, "EncodeDesktopFile", DesktopModeText(options.EncodeDesktopFile));
    WriteBoolField(lines, "DskFormsWithMultiProject", options.DskFormsWithMultiProject);
    WriteBoolField(lines, "SynchrSelBeanInInspAndProjectTree",
                   options.SynchrSelBeanInInspAndProjectTree);
    // A date of 0 stands for no recorded update. Both keys are then left out, and ReadWebUpdate
    // arrives at 0 again.
    if (options.LastDateOfWebUpdate > 0) {
        WriteStrField(lines, UpdateUrlKey, context.updateAddress);
        WriteFloatField(lines, UpdateDateKey, options.LastDateOfWebUpdate);
    }
    if (context.colors != nullptr) {
        context.colors->SaveUserColors(lines);
    }
    WriteSection(lines, EndSectionName, true);
    return lines;
}

bool WriteEnvironmentFile(const TProgramOptions& options, const TEnvironmentFileContext& context) {
    try {
        return SaveStringsIfChanged(BuildEnvironmentFile(options, context),
                                    UserFilePath(EnvironmentFileName));
    } catch (const std::exception&) {
        // A settings file that cannot be written must not stop the program from closing; the
        // user was asked already when the save kept failing.
        return false;
    }
}

// "YES", "1", "NO", "0" in any letter case; any other value gives the default.
static bool ReadOptionBool(TLinesView lines, int& cursor, std::string_view name, bool def) {
    // The search runs on a copy. A missing option therefore leaves the cursor where it was, and
    // the options after it are still found.
    int at = cursor;
    if (!FindField(lines, at, name)) {
        return def;
    }
    cursor = at + 1;
    // Unlike the data files' field reader, another text here gives the default: a damaged
    // option must not switch a feature off.
    return TryStrToBool(GetFieldValue(lines[static_cast<std::size_t>(at)])).value_or(def);
}

static void ReadProgramOptions(TLinesView lines, int& cursor, TProgramOptions& o) {
    // Two kinds of default are mixed here. Options passed with their own current value keep it
    // when the field is missing; the others take a fixed value. With ShowStartPanel false
    // beforehand and no such field in the file, it becomes true, while TileCpuPanelAndInspector
    // stays as it was.
    o.AssignBeanNameToPrph =
        ReadOptionBool(lines, cursor, "AssignBeanNameToPrph", o.AssignBeanNameToPrph);
    o.ShowStartPanel = ReadOptionBool(lines, cursor, "ShowStartPanel", true);
    o.TileCpuPanelAndInspector =
        ReadOptionBool(lines, cursor, "TileCpuPanelAndInspector", o.TileCpuPanelAndInspector);
    o.FocusErrorWindowOnError = ReadOptionBool(lines, cursor, "FocusErrorWindowOnError", false);
    o.NewBeanInCnfgrtns = static_cast<std::uint8_t>(
        ReadInt64Field(lines, cursor, "NewBeanInCnfgrtns", o.NewBeanInCnfgrtns));
    o.CodesignBeforeMakeBuildIfNeeded =
        ReadOptionBool(lines, cursor, "CodesignBeforeMakeBuildIfNeeded", true);
    o.BuildAlwaysCausesCodesign = ReadOptionBool(lines, cursor, "BuildAlwaysCausesCodesign", false);
    o.AutoStartDebugAfterMakeBuild =
        ReadOptionBool(lines, cursor, "AutoStartDebugAfterMakeBuild", true);
    o.EncodeDesktopFile =
        DesktopModeFromText(ReadStrField(lines, cursor, "EncodeDesktopFile", "for_project"));
    o.DskFormsWithMultiProject =
        ReadOptionBool(lines, cursor, "DskFormsWithMultiProject", o.DskFormsWithMultiProject);
    o.SynchrSelBeanInInspAndProjectTree = ReadOptionBool(
        lines, cursor, "SynchrSelBeanInInspAndProjectTree", o.SynchrSelBeanInInspAndProjectTree);
}

// A date recorded for another address than the configured one is forgotten.
static void ReadWebUpdate(TLinesView lines, int& cursor, TProgramOptions& o,
                          std::string_view address) {
    // When the address is missing or differs, the date is still read and its value dropped, so
    // that the cursor can move on to the user colours that are loaded next. The stored date then
    // counts as 0, as if no update had been made.
    const std::string url = ReadStrFieldIfAt(lines, cursor, UpdateUrlKey, "");
    if (!url.empty() && SameText(url, address)) {
        o.LastDateOfWebUpdate = ReadFloatField(lines, cursor, UpdateDateKey, 0);
        return;
    }
    (void)ReadStrFieldIfAt(lines, cursor, UpdateDateKey, "");
    o.LastDateOfWebUpdate = 0;
}

// The result is a project file as stored, or a folder ending in a backslash. It is empty when the
// file or its Options section is missing, and the options then stay untouched. Options are
// assigned one by one in place, so after an exception those already read keep their new values.
std::string ReadEnvironmentFile(TProgramOptions& options, const TEnvironmentFileContext& context) {
    std::string last;
    try {
        const auto lines = LoadUserFile(EnvironmentFileName);
        int cursor = 0;
        if (!lines || !FindSection(*lines, cursor, SettingsOptionsSection)) {
            return last;
        }
        last = ReadStrField(*lines, cursor, "LastProject", "");
        if (last.empty()) {
            last = ReadStrField(*lines, cursor, "LastDirectory", context.currentFolder);
            // The folder may have been deleted since the last run, so it is checked before use. A
            // stored LastProject is returned unchecked, and the caller has to cope with a file
            // that is gone.
            if (last.empty() || !DirectoryExists(last)) {
                last = context.currentFolder;
            }
            last = WithTrailingBackslash(last);
        }
        ReadProgramOptions(*lines, cursor, options);
        ReadWebUpdate(*lines, cursor, options, context.updateAddress);
        if (context.colors != nullptr) {
            context.colors->LoadUserColors(*lines, cursor);
        }
    } catch (const std::exception&) {
        // A broken file only loses its settings; the program starts in the current folder.
        if (last.empty()) {
            last = WithTrailingBackslash(context.currentFolder);
        }
    }
    return last;
}

// --- remembered folders ----------------------------------------------------------------------

static bool PurposeLess(const TLastDirectories::TEntry& a, const TLastDirectories::TEntry& b) {
    // Ignores letter case like the SameText lookups in Get and Set, so the sort order and the test
    // for equality agree.
    return CompareText(a.first, b.first) < 0;
}

std::string TLastDirectories::Get(std::string_view purpose) const {
    for (const TEntry& e : m_entries) {
        if (SameText(e.first, purpose)) {
            return e.second;
        }
    }
    // Empty means that nothing is remembered for the purpose.
    return {};
}

void TLastDirectories::Set(std::string_view purpose, std::string_view folder) {
    for (TEntry& e : m_entries) {
        // A known purpose gets the new folder in place and keeps its first spelling: after
        // "Import", setting "IMPORT" changes the folder of that same entry.
        if (SameText(e.first, purpose)) {
            e.second = folder;
            return;
        }
    }
    TEntry entry{std::string(purpose), std::string(folder)};
    // The binary search relies on the list being sorted, which Read restores at its end. With
    // "Import" and "Open" present, "Library" goes between them.
    const auto at = std::upper_bound(m_entries.begin(), m_entries.end(), entry, PurposeLess);
    m_entries.insert(at, std::move(entry));
}

void TLastDirectories::Read() {
    // Cleared before the file is tried, so a missing file leaves an empty list and not the earlier
    // folders.
    m_entries.clear();
    try {
        const auto lines = LoadUserFile(LastDirsFileName);
        int cursor = 0;
        if (!lines || !FindSection(*lines, cursor, LastDirsSection)) {
            return;
        }
        const std::int64_t count = ReadInt64Field(*lines, cursor, "Count", 0);
        // A count outside the 32-bit range discards the whole list. A negative count within the
        // range passes, and the loop simply does not run.
        if (count < INT32_MIN || count > INT32_MAX) {
            return;
        }
        // The count is the file's word only: reading ends at the first pair the file lacks.
        for (std::int64_t i = 0; i < count; ++i) {
            // ReadStrField gives an empty text both for a missing field and for an empty one, so
            // presence is tested first, on a copy of the cursor. A count of 1000 over two pairs
            // ends in the third round.
            if (int probe = cursor; !FindField(*lines, probe, "DirId")) {
                break;
            }
            std::string id = ReadStrField(*lines, cursor, "DirId", "");
            std::string dir = ReadStrField(*lines, cursor, "Directory", "");
            // A pair with an empty half is skipped, but reading goes on with the next pair.
            if (!id.empty() && !dir.empty()) {
                m_entries.emplace_back(std::move(id), std::move(dir));
            }
        }
    } catch (const std::exception&) {
        // The remembered folders are a convenience; a broken file keeps what was read.
    }
    // Placed after the try block so that a partly read list is sorted as well. The sort is stable:
    // if the file holds "Open" and later "open", the earlier one stays in front and is the one Get
    // returns.
    std::stable_sort(m_entries.begin(), m_entries.end(), PurposeLess);
}

TLines TLastDirectories::Build() const {
    TLines lines;
    if (m_entries.empty()) {
        return lines;
    }
    WriteSection(lines, LastDirsSection, false);
    WriteInt64Field(lines, "Count", static_cast<std::int64_t>(m_entries.size()));
    for (const TEntry& e : m_entries) {
        WriteStrField(lines, "DirId", e.first);
        WriteStrField(lines, "Directory", e.second);
    }
    WriteSection(lines, EndSectionName, true);
    return lines;
}

bool TLastDirectories::Write() const {
    if (m_entries.empty()) {
        // With nothing remembered, an existing file is left alone and not replaced by an empty
        // one.
        return false;
    }
    try {
        return SaveStringsWithRetry(Build(), UserFilePath(LastDirsFileName), false, false);
    } catch (const std::exception&) {
        return false; // given up silently: the next desktop write tries again
    }
}

// --- open history ----------------------------------------------------------------------------

void TOpenHistory::Add(std::string_view name) {
    // Names are compared exactly, letter case included, unlike the purposes above. Removing the
    // old entry first makes reopening a project move it to the top without a duplicate.
    const auto old = std::find(m_entries.begin(), m_entries.end(), name);
    if (old != m_entries.end()) {
        m_entries.erase(old);
    }
    m_entries.insert(m_entries.begin(), std::string(name));
    if (m_entries.size() > OpenHistoryLimit) {
        // The newest entry is at the front, so cutting the tail drops the oldest.
        m_entries.resize(OpenHistoryLimit);
    }
}

void TOpenHistory::Read() {
    try {
        const auto lines = LoadUserFile(OpenHistoryFileName);
        int cursor = 0;
        if (!lines) {
            return;
        }
        (void)FindSection(*lines, cursor, HistoryFileSection);
        // The outer file heading is optional, since the result of its search is ignored; without
        // this inner section nothing is read. Unlike the remembered folders, the list is not
        // cleared first, so entries read are added on top of those present.
        if (!FindSection(*lines, cursor, HistorySection)) {
            return;
        }
        const std::int32_t count =
            ReadIntField(*lines, cursor, std::string(HistoryPrefix) + "Count", 0);
        // The count is the file's word only: reading ends at the first entry the file lacks.
        for (std::int32_t i = 1; i <= count; ++i) {
            const std::string field = std::string(HistoryPrefix) + std::to_string(i);
            if (int probe = cursor; !FindField(*lines, probe, field)) {
                break;
            }
            const std::string name = ReadStrField(*lines, cursor, field, "");
            if (!name.empty()) {
                // Add puts each name on top, so the highest number in the file ends up as the most
                // recent. It also removes repeated names and keeps the limit if the file holds
                // more entries than allowed.
                Add(name);
            }
        }
    } catch (const std::exception&) {
        // A broken history keeps the entries read so far.
    }
}

TLines TOpenHistory::Build() const {
    TLines lines;
    WriteSection(lines, HistoryFileSection, false);
    WriteSection(lines, HistorySection, true);
    WriteInt64Field(lines, std::string(HistoryPrefix) + "Count",
                    static_cast<std::int64_t>(m_entries.size()));
    // Oldest first, so that reading them back in order leaves the most recent on top.
    int number = 1;
    // A list of C, B, A with C the newest is written as 1 = A, 2 = B, 3 = C. Read adds them in
    // that order and arrives at C, B, A again.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it, ++number) {
        WriteStrField(lines, std::string(HistoryPrefix) + std::to_string(number), *it);
    }
    return lines;
}

bool TOpenHistory::Write() const {
    try {
        // An empty history is written too, with a count of 0, so entries that have left the list
        // do not come back from an old file.
        return SaveStringsAsking(Build(), UserFilePath(OpenHistoryFileName));
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace ds
