/*
 * Installs update packages into the user's data folder and offers their beans for the palette.
 * InstallUpdatePackages builds a list and passes its packages one by one to InstallOne, which
 * opens the package, reads its header, asks the user and writes the entries through ExtractEntry.
 * The host supplies the dialogs and the project and rescan steps, and a guard restores the
 * projects at the end. m_filesUpdated decides whether the closing rescans run, and m_leftAside
 * keeps handled packages from coming back.
 */
#include "shell/update_installer.h"

#include "codegen/doc_indexes.h"
#include "cpu/update_run.h"
#include "environment/catalogue.h"
#include "environment/palette_pages.h"
#include "environment/predefined_symbols.h"
#include "environment/templates.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/file_pak.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "platform/file_date.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "project/i_project_windows.h"
#include "project/project.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

namespace ds {

IUpdateInstallerHost::~IUpdateInstallerHost() = default;

// pairs is a flat list of page, bean, page, bean; a last name without its partner is ignored.
void TModelUpdateHost::InstallIntoPalette(const std::vector<std::string>& pairs) {
    ScanInstalledBeans(GlobalStatus());
    RescanTemplates(GlobalStatus());
    // The palette is rebuilt from the pages file: unwritten pages would be lost.
    (void)LoadPalettePages();
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        AddBeanToPalettePage(pairs[i], pairs[i + 1]);
    }
    // The mark is cleared only after a successful save, so a failed one leaves the pages marked as
    // changed.
    if (PalettePages().changed && SavePalettePages()) {
        PalettePages().changed = false;
    }
}

void TModelUpdateHost::RescanInstalled() {
    ScanInstalledBeans(GlobalStatus());
    RescanTemplates(GlobalStatus());
}

void TModelUpdateHost::GenerateDocIndexes() {
    if (m_compilers != nullptr && GlobalStatus() != nullptr) {
        // The ds:: is needed: inside the class the plain name finds this method, not the free
        // function.
        ds::GenerateDocIndexes(*GlobalStatus(), *m_compilers);
    }
}

void TModelUpdateHost::UpdateBeanDatabases() {
    if (m_runShell != nullptr && GlobalStatus() != nullptr) {
        ds::UpdateBeanDatabases(*GlobalStatus(), *m_runShell);
    }
}

void TModelUpdateHost::RebuildBeanSelector() {
    BeanSelector().RebuildTree();
}

void TModelUpdateHost::RecheckCurrentProject() {
    // Nothing is done without a status or an open project.
    if (const TKS_Sts* status = CurrentStatus(); status != nullptr && status->Project != nullptr) {
        (void)status->Project->RecheckAll();
    }
}

namespace {

constexpr std::string_view NoDescription =
    "* * * This package does not contain any description * * *";
constexpr std::string_view TempPackage = "upd.tmp";
constexpr std::string_view BackupSuffix = ".tmpupd";
constexpr std::string_view PluginsFolder = "Config\\KS\\plugins\\";

void EraseLines(TLines& lines, int from, int to) {
    // Removes from up to but not including to, so equal bounds remove nothing.
    lines.erase(lines.begin() + from, lines.begin() + to);
}

// The full name with "/" for "\" and in upper case, for comparing names of the package list.
std::string NameKey(std::string_view name) {
    // For example, "C:\Data\Update\a.KSupd" becomes "C:/DATA/UPDATE/A.KSUPD". Use the key only to
    // compare, not to open files.
    std::string key = UpperCase(name);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

// Removes the temporary package's two files; absent files are no error.
void RemoveTempPackage(std::string_view userRoot) {
    // The index is removed in both spellings, as they are two different files where the file
    // system minds case.
    const std::string data = JoinPath(userRoot, TempPackage);
    (void)RemoveFile(data);
    (void)RemoveFile(data + ".index");
    (void)RemoveFile(data + ".Index");
    InvalidatePathCache(userRoot);
}

// Runs the closing step of a run on every way out, exceptions included.
class TRunEnd final {
public:
    // Holds a reference to the counter, so the destructor sees the count at the end of the run,
    // not the one at its start.
    TRunEnd(IUpdateInstallerHost& host, const int& updated) : m_host(host), m_updated(updated) {}
    ~TRunEnd() {
        // The projects come back while the busy state still holds. Neither call may throw, since
        // an exception leaving a destructor ends the program.
        m_host.RestoreProjects(m_updated > 0);
        m_host.EndBusyAll();
    }
    TRunEnd(const TRunEnd&) = delete;
    TRunEnd& operator=(const TRunEnd&) = delete;

private:
    IUpdateInstallerHost& m_host;
    const int& m_updated;
};

} // namespace

// Cuts the section headers and the data of the other sections out of description, so that the text
// of Comment remains for the user. Page and bean names go to pairs unless it is null. Returns an
// empty string, or the error text for a package made for another version; the description is then
// only partly processed.
std::string ReadUpdatePackageHeader(TLines& description, std::vector<std::string>* pairs,
                                    std::string_view packageName) {
    int cursor = 0;
    int dropMark = 0;
    while (!description.empty()) {
        const std::string name = NextSectionName(description, cursor);
        if (name.empty()) {
            break;
        }
        // NextSectionName leaves cursor just behind the header. Lines from dropMark to the header
        // belong to a section not meant for the user and go with it; a dropMark beyond the header
        // means that the text before it stays. For Comment, "A", Product, a field and the end
        // header, only "A" is left.
        const int header = cursor - 1;
        if (dropMark <= header) {
            EraseLines(description, dropMark, header + 1);
            cursor = dropMark;
        } else {
            EraseLines(description, header, header + 1);
            cursor = header;
        }
        if (SameText(name, "Comment")) {
            // Set to the end of the text, which lies beyond any following header, so the next
            // round removes that header alone.
            dropMark = static_cast<int>(description.size());
        } else if (SameText(name, "AutoInstallToPalette")) {
            dropMark = cursor;
            description.emplace_back(EndSectionName);
            for (;;) {
                // One pair per round. The first missing or empty BeanName ends the list; a missing
                // PageName means the page "Special".
                const std::string page = ReadStrField(description, cursor, "PageName", "Special");
                const std::string bean = ReadStrField(description, cursor, "BeanName", "");
                if (bean.empty()) {
                    break;
                }
                if (pairs != nullptr) {
                    pairs->push_back(page);
                    pairs->push_back(bean);
                }
            }
        } else if (SameText(name, "Product")) {
            dropMark = cursor;
            const std::string value = ReadStrField(description, cursor, "ForProductOnly", "");
            // An empty value or "*" fits every version; otherwise name and version must match
            // exactly, case included.
            if (!value.empty() && value != "*" && value != "DADAREV STUDIO " + GetVersionText()) {
                return "Update package " + std::string(packageName) +
                       " was designed for different KS version (" + value +
                       "). It cannot be applied to this version.";
            }
        } else if (SameText(name, EndSectionName)) {
            EraseLines(description, cursor, static_cast<int>(description.size()));
        } else {
            dropMark = cursor;
        }
    }
    // Trailing blank lines go first, so that a description of blank lines alone also gets the
    // substitute text.
    while (!description.empty() && TrimText(description.back()).empty()) {
        description.pop_back();
    }
    if (description.empty()) {
        description.emplace_back(NoDescription);
    }
    return {};
}

// Returns an empty string when no description can be read. A version error takes the place of the
// description, and the palette pairs are not collected.
std::string UpdatePreviewHtml(std::string_view packageFile) {
    std::optional<TLines> description = ReadUpdateDescription(packageFile);
    if (!description) {
        return {};
    }
    const std::string error = ReadUpdatePackageHeader(*description, nullptr, packageFile);
    if (!error.empty()) {
        *description = {"<b>" + error + "</b>"};
    }
    std::string html =
        "<html><b>Update package: </b>" + std::string(packageFile) + "<p><b>Description:</b>";
    bool leading = true;
    for (const std::string& line : *description) {
        if (leading && TrimText(line).empty()) {
            // Blank lines are skipped only before the first line with text; later ones stay as
            // empty rows.
            continue;
        }
        leading = false;
        // Non-breaking spaces keep indentation and runs of spaces, which HTML would shrink to one.
        html += "<br>" + ReplaceAllText(" ", "&nbsp;", line);
    }
    return html;
}

// kindOf starts out as IsUpdatePackage; InstallOne asks it for the kind of each package.
TUpdateInstaller::TUpdateInstaller(TDataFiles& files, IUpdateInstallerHost& host)
    : kindOf([](std::string_view name) { return IsUpdatePackage(name); }), m_files(files),
      m_host(host) {}

// Appends the packages of the UPDATE folder that are neither listed nor left aside. Names are
// compared by key, so case and slash direction make no second entry.
void TUpdateInstaller::AddUpdateFolderPackages(std::vector<std::string>& list) const {
    const std::vector<std::string> found = m_files.FindDataFiles("UPDATE\\*.KSupd", 0, false);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const std::string key = NameKey(*it);
        const bool listed = std::any_of(list.begin(), list.end(), [&](const std::string& name) {
            return NameKey(name) == key;
        });
        if (!listed && !m_leftAside.contains(key)) {
            list.push_back(ResolveStoredPath(*it));
        }
    }
}

void TUpdateInstaller::LeaveAside(const std::string& package) {
    m_leftAside.insert(NameKey(package));
}

void TUpdateInstaller::InstallUpdatePackages(std::string_view text) {
    m_host.CloseSplash();
    m_host.BeginBusy("update");
    // From here on every way out leaves the busy state, also a failure to keep the projects.
    const TRunEnd runEnd(m_host, m_filesUpdated);
    m_host.CloseBeanManager();
    m_host.SaveProjectsToMemory();
    // The token stands for the packages of the UPDATE folder; any other text is a list with one
    // package per line, blank lines ignored.
    const bool fromFolder = text == UpdateFolderToken;
    std::vector<std::string> list;
    if (fromFolder) {
        AddUpdateFolderPackages(list);
    } else {
        for (std::string& line : SplitLines(text)) {
            if (!TrimText(line).empty()) {
                list.push_back(std::move(line));
            }
        }
    }
    while (!list.empty()) {
        // Sorted again in every round, because the folder scan below can add packages.
        std::sort(list.begin(), list.end(),
                  [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
        const std::string package = list.front();
        // False comes only from the user's No. It ends the entire run, including the rescans
        // below, but runEnd still restores the projects.
        if (!InstallOne(package, list.size() > 1)) {
            return;
        }
        // Handled once per run: a package that could not be deleted (a packaged one, or one in
        // a folder that refuses it) would else come back after every package.
        LeaveAside(package);
        list.erase(list.begin());
        if (fromFolder) {
            // Entries are written below the user root, so a package can bring further ones into
            // UPDATE; they are installed in the same run.
            AddUpdateFolderPackages(list);
        }
    }
    // With no file written, nothing needs a rescan.
    if (m_filesUpdated == 0) {
        return;
    }
    m_host.RescanInstalled();
    m_host.GenerateDocIndexes();
    // Either marker file puts off the database update: the user is asked to restart instead. The
    // selector and the project are refreshed in both cases.
    if (m_files.FindDataRootPlain(DoNotUpdateDatabasesMarker) ||
        m_files.FindDataRootPlain(DoUpdateDatabasesMarker)) {
        ShowMessageBox(INFO, "To finish update please restart Dadarev Studio.");
    } else {
        m_host.UpdateBeanDatabases();
    }
    m_host.RebuildBeanSelector();
    m_host.RecheckCurrentProject();
}

// Returns true to go on with the next package, also when this one was refused or failed, and false
// to stop the run. Early exits after the temporary files are made remove them again.
bool TUpdateInstaller::InstallOne(const std::string& package, bool moreFollow) {
    // The top bit is masked off: 0x86 gives kind 6, which needs a password and is opened with mode
    // 2. Kinds 2 to 6 are accepted.
    const std::uint8_t kind = kindOf(package) & 0x7F;
    if (kind < 2 || kind > 6) {
        ShowMessageBox(ERROR, "Unknown file format, it is not correct package for update: \"" +
                                  package + "\"");
        LeaveAside(package);
        return true;
    }
    std::string password;
    if (kind == 4 || kind == 6) {
        password =
            m_host.AskPassword("Password", "Enter the password for package \"" + package + "\"");
        // An empty password counts as a cancelled question: only this package is skipped.
        if (password.empty()) {
            m_host.Beep();
            LeaveAside(package);
            return true;
        }
    }
    const std::string& userRoot = m_files.UserRoot();
    // Clears what an interrupted run may have left under the same temporary name.
    RemoveTempPackage(userRoot);
    TLines description;
    std::unique_ptr<TFilePak> pak;
    try {
        MakeDirectories(userRoot);
        // Kind 2 gives mode 0, kinds 3 and 4 give mode 1, kinds 5 and 6 give mode 2.
        const int mode = kind == 2 ? 0 : (kind <= 4 ? 1 : 2);
        pak = TFilePak::CreateFromUpdate(package, mode, password, JoinPath(userRoot, TempPackage),
                                         true, &description);
    } catch (const std::exception&) {
        RemoveTempPackage(userRoot);
        ShowMessageBox(ERROR, !password.empty() ? std::string("Bad password")
                                                : "Error in package: \"" + package + "\"");
        LeaveAside(package);
        return true;
    }
    std::vector<std::string> pairs;
    const std::string error = ReadUpdatePackageHeader(description, &pairs, package);
    if (!error.empty()) {
        ShowMessageBox(ERROR, error);
        // The package object was made over the temporary file, so it is released before that file
        // is removed. The other exits keep this order too.
        pak.reset();
        RemoveTempPackage(userRoot);
        LeaveAside(package);
        return true;
    }
    // Plug-ins run as part of the program, so the user sees them before agreeing.
    std::vector<std::string> plugins;
    for (int i = 0; i < pak->Count(); ++i) {
        if (StartsText(PluginsFolder, pak->GetName(i))) {
            plugins.push_back("    " + pak->GetName(i));
        }
    }
    if (!plugins.empty()) {
        description.emplace_back("");
        description.emplace_back(
            "This package installs plug-ins, which run as part of Dadarev Studio:");
        description.insert(description.end(), plugins.begin(), plugins.end());
    }
    if (!m_yesToAll) {
        const TUpdateAnswer answer = m_host.ShowDescription(description, moreFollow);
        if (answer == TUpdateAnswer::No) {
            ShowMessageBox(INFO, "Update from package \"" + SplitFileName(package).name +
                                     "\" was canceled by user.");
            pak.reset();
            RemoveTempPackage(userRoot);
            return false;
        }
        // Once set, the following packages are installed without the question.
        m_yesToAll = answer == TUpdateAnswer::YesToAll;
    }
    int count = 0;
    m_failedFiles.clear();
    for (int i = pak->Count() - 1; i >= 0; --i) {
        // Counts only files really written. Entries that are up to date and entries that failed
        // both return false, but only the failed ones are in m_failedFiles.
        if (ExtractEntry(*pak, i)) {
            ++count;
        }
    }
    m_filesUpdated += count;
    const std::string name = SplitFileName(package).name;
    const std::string result =
        count == 1
            ? "OK -- Just one file was successfuly created or updated from the \"" + name +
                  "\" package."
            : "OK -- A total of " + std::to_string(count) +
                  " files were successfuly created or updated from the \"" + name + "\" package.";
    if (!m_failedFiles.empty()) {
        std::string text = "These files of the \"" + name +
                           "\" package could not be written and keep their previous content:";
        for (const std::string& file : m_failedFiles) {
            text += "\r\n" + file;
        }
        ShowMessageBox(ERROR, text);
    }
    if (pairs.empty()) {
        // A package that names no beans just reports its result; otherwise the report and the
        // palette question share one message.
        ShowMessageBox(INFO, result);
    } else if (ShowMessageBox(YN_CNFRM,
                              result + "\r\n\r\nDo you want to install the new beans into Beans "
                                       "Palette?") == ModalYes) {
        m_host.InstallIntoPalette(pairs);
    }
    pak.reset();
    RemoveTempPackage(userRoot);
    // Only a package that wrote something is recorded in INSTALLED. The copy is made before the
    // original may be deleted below.
    if (count > 0) {
        const std::string installed = JoinPath(userRoot, "INSTALLED");
        try {
            MakeDirectories(installed);
        } catch (const std::exception&) {
            // CopyFileTo below fails too and the package simply stays unrecorded.
        }
        (void)CopyFileTo(package, JoinPath(installed, name));
    }
    const std::string key = NameKey(package);
    // Only packages inside the two UPDATE folders are deleted, even if they wrote nothing; one the
    // user picked elsewhere stays. The slash after UPDATE keeps a folder such as "UPDATES" from
    // matching.
    if (key.starts_with(NameKey(JoinPath(userRoot, "UPDATE/"))) ||
        key.starts_with(NameKey(JoinPath(m_files.InstallRoot(), "UPDATE/")))) {
        // A package in a folder we may not write stays where it is.
        (void)RemoveFile(ResolveStoredPath(package));
    }
    return true;
}

// Writes one entry below the user root if it is newer than the present file or the file is
// missing. Returns true only when it was written; a failed attempt adds the entry to
// m_failedFiles.
bool TUpdateInstaller::ExtractEntry(TFilePak& pak, int index) {
    const std::string& entry = pak.GetName(index);
    const std::string& userRoot = m_files.UserRoot();
    const std::string fullName = userRoot + entry;
    // Dates are compared unsigned: a signed compare would take dates from 2044 on for older.
    // An undated entry (-1) is no date at all: it only creates a missing file.
    const std::int32_t date = pak.GetDate(index);
    // Equal dates also skip the entry. With 0x7FFF0000 on disk and 0x80210000 in the package, the
    // unsigned compare finds the package newer and the entry is written.
    if (m_files.DataFileExists(fullName) &&
        (date == NoFileDate || static_cast<std::uint32_t>(date) <=
                                   static_cast<std::uint32_t>(m_files.DataFileDate(fullName)))) {
        return false;
    }
    const std::string target = ResolveUnderRoot(userRoot, entry);
    // Cut by length alone, so target must begin with userRoot exactly.
    const std::string relative = target.substr(userRoot.size());
    // Asked again for the resolved path, which may differ from the name tested above: an undated
    // entry must not replace a file.
    if (date == NoFileDate && FileExists(target)) {
        return false;
    }
    // With no old file there is nothing to keep, so the entry is written without a backup.
    if (!FileExists(target)) {
        try {
            pak.ExtractToFile(index, relative);
            return true;
        } catch (const std::exception&) {
            m_failedFiles.push_back(entry);
            return false;
        }
    }
    // The old file waits as, for example, "a.txt.tmpupd" until the new one is complete. If writing
    // fails, the partial file is removed and the backup takes its name back.
    const std::string backup = target + std::string(BackupSuffix);
    bool written = false;
    try {
        RenameFile(target, backup);
    } catch (const std::exception&) {
        // The target could not be moved aside: it keeps its content.
        m_failedFiles.push_back(entry);
        return false;
    }
    bool restored = false;
    try {
        pak.ExtractToFile(index, relative);
        written = true;
    } catch (const std::exception&) {
        (void)RemoveFile(target);
        try {
            RenameFile(backup, target);
            restored = true;
        } catch (const std::exception&) {
            // The backup stays under its own name, so the old content is not lost.
        }
    }
    // When neither flag is set, the backup is the only copy of the old content and must stay.
    if (written || restored) {
        (void)RemoveFile(backup);
    }
    // The renames changed the folder's content, so cached paths for it may no longer hold.
    InvalidatePathCache(ParentDirectory(target));
    if (!written) {
        m_failedFiles.push_back(entry);
    }
    return written;
}

} // namespace ds
