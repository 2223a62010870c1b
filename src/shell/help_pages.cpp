/*
 * Builds HTML pages from templates in a cache folder and passes them, stored documents and web
 * addresses on to be shown. A frame page is filled in, saved under a name from a per-kind registry
 * and then goes to ShowPage, which tries the desktop first and the help window second. A
 * quick-help page takes the same route up to the saving, but its path is returned to the caller
 * instead of being shown. The name registry, the page counter and the memory of a refusing desktop
 * live in the THelpPages object, so they carry over from call to call.
 */
#include "shell/help_pages.h"

#include "shell/i_desktop_opener.h"

#include "environment/env_config.h"
#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/html_text.h"
#include "foundation/line_pattern.h"
#include "foundation/message_box.h"
#include "foundation/name_registry.h"
#include "foundation/path_utils.h"
#include "foundation/text_utils.h"
#include "items/insp_item.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace ds {

IDesktopOpener::~IDesktopOpener() = default;
IHelpViewer::~IHelpViewer() = default;

namespace {

constexpr std::string_view FrameTemplate = "Config\\KS\\KShelp.tmplt";
constexpr std::string_view QuickTemplate = "Config\\KS\\QuickHelp.tmplt";
constexpr std::string_view DescBegin = "<!---DESCBEG DON'T CHANGE THIS-->";
constexpr std::string_view DescEnd = "<!---DESCEND DON'T CHANGE THIS-->";
constexpr std::string_view HelpFile = "!KShelp.chm";

// The native path of a relative stored name under a root; nullopt for a name that would leave it.
std::optional<std::string> UnderRoot(std::string_view root, std::string_view relative) {
    if (!IsSafeRelativeName(relative)) {
        return std::nullopt;
    }
    return ResolveUnderRoot(root, relative);
}

// Replaces the first occurrence of what in line; false when there is none.
bool ReplaceFirst(std::string& line, std::string_view what, std::string_view by) {
    // Only the first hit is replaced, so a template line that holds the same placeholder twice
    // keeps the second one.
    const std::size_t at = line.find(what);
    if (at == std::string::npos) {
        return false;
    }
    line.replace(at, what.size(), by);
    return true;
}

// At least two upper-case hex digits: 10 gives "0A" and 256 gives "100". The width is a minimum,
// so larger counters are not cut.
std::string HexCounter(int counter) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(counter));
    return buffer;
}

// Every "ATTR = QUOTE target QUOTE" of the line (blanks before ATTR included) becomes
// replacement + the target resolved against baseFolder + closing. The line stays unchanged when
// a target is empty or an anchor ("#...").
std::string RewriteTargets(const std::string& line, std::string_view attr, char quote,
                           std::string_view replacement, std::string_view closing,
                           std::string_view baseFolder) {
    std::string out = line;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = FindText(out, attr, from);
        if (at == std::string::npos) {
            return out;
        }
        std::size_t p = at + attr.size();
        while (p < out.size() && IsBlank(out[p])) {
            ++p;
        }
        if (p >= out.size() || out[p] != '=') {
            // An attribute name without "=" or without the wanted quote is stepped over; going on
            // behind it keeps the loop from finding the same place again.
            from = at + attr.size();
            continue;
        }
        ++p;
        while (p < out.size() && IsBlank(out[p])) {
            ++p;
        }
        if (p >= out.size() || out[p] != quote) {
            from = at + attr.size();
            continue;
        }
        const std::size_t targetStart = p + 1;
        const std::size_t targetEnd = out.find(quote, targetStart);
        if (targetEnd == std::string::npos) {
            // A target without its closing quote ends the search, but replacements made earlier in
            // the line are kept.
            return out;
        }
        const std::string target = out.substr(targetStart, targetEnd - targetStart);
        if (target.empty() || target[0] == '#') {
            // This gives back the line as it came in, so replacements already made for earlier
            // targets are dropped as well.
            return line;
        }
        // The blanks before the attribute belong to the replaced span because the replacement
        // texts bring their own leading blank.
        std::size_t start = at;
        while (start > 0 && IsBlank(out[start - 1])) {
            --start;
        }
        const std::string piece =
            std::string(replacement) + ResolveFileName(baseFolder, target) + std::string(closing);
        out.replace(start, targetEnd + 1 - start, piece);
        // The search goes on behind the inserted text. That text holds the attribute name itself
        // and would otherwise be found and resolved a second time.
        from = start + piece.size();
    }
}

bool MatchesLine(std::string_view line, std::string_view pattern) {
    TLineCaptures captures;
    return MatchLinePattern(line, pattern, captures);
}

std::string RewriteDescriptionLine(const std::string& line, std::string_view baseFolder) {
    std::string out = line;
    if (MatchesLine(out, "#S#<a href = \"#S#\"#S#")) {
        out = RewriteTargets(out, "href", '"', " HREF=\"file://", "\" target=\"new\"", baseFolder);
    }
    if (MatchesLine(out, "#S#<img #S#src = \"#S#\"#S#") ||
        MatchesLine(out, "#S#<input #S#type=image #S#src = \"#S#\"#S#")) {
        // The two calls differ in the quote they look for, so the targets in double quotes that
        // the first one wrote are passed over by the second.
        out = RewriteTargets(out, "src", '"', " SRC=\"", "\"", baseFolder);
        out = RewriteTargets(out, "src", '\'', " SRC='", "'", baseFolder);
    }
    return out;
}

bool IsEmptyLine(std::string_view line) {
    return TrimText(line).empty();
}

// The description of a source page: its lines between the markers (or all of them), without
// empty lines.
std::vector<std::string> ExtractDescription(std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string& line) { return IsEmptyLine(line); });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The whole line has to equal the marker; one with blanks around it is taken as ordinary
        // text.
        if (lines[i] != DescBegin) {
            continue;
        }
        // The marker goes together with the lines before it. From A, BEGIN, B, C, END, D this
        // leaves B, C, END, D, and the cut at index 2 then leaves B, C. Without an end marker the
        // rest of the page stays.
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        for (std::size_t j = 0; j < lines.size(); ++j) {
            if (lines[j] == DescEnd) {
                lines.resize(j);
                break;
            }
        }
        // The end marker is looked for only after a begin marker was found, so a page with an end
        // marker alone keeps all its lines, that marker included.
        break;
    }
    return lines;
}

bool HasWebScheme(std::string_view url) {
    return StartsText("http://", url) || StartsText("https://", url) || StartsText("file://", url);
}

} // namespace

std::string ProgramCacheFolder() {
    const std::optional<std::string> cache = GetEnv("XDG_CACHE_HOME");
    // Only an absolute path counts; an empty or relative value falls through to the next choice.
    // The "/" added at the end is needed because "DOCs/" is appended to the folder without a
    // separator.
    if (cache && cache->starts_with('/')) {
        return JoinPath(*cache, ProgramFolderName) + "/";
    }
    const std::optional<std::string> home = GetEnv("HOME");
    if (home && home->starts_with('/')) {
        return JoinPath(JoinPath(*home, ".cache"), ProgramFolderName) + "/";
    }
    return ProgramTempDir();
}

std::string ShortenUrl(std::string_view url) {
    std::string result(url);
    while (result.size() > 255) {
        const std::size_t at = result.rfind("'&");
        // Position 17 (1-based) is index 16.
        if (at == std::string::npos || at < 16) {
            result.resize(255);
            break;
        }
        // Keeps the apostrophe but drops the "&", so the same spot cannot match again and the loop
        // comes to an end. With "'&" at indexes 280 and 200, an address of 300 characters is cut
        // to 281 and then to 201.
        result.resize(at + 1);
    }
    return result;
}

std::string ConfiguredPage(const std::vector<std::string>& list, std::string_view family,
                           bool singleWins) {
    auto valueOf = [](const std::string& entry) {
        const std::size_t eq = entry.find('=');
        return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
    };
    // The single entry is taken whatever family it names; without a "=" it gives an empty address.
    if (singleWins && list.size() == 1) {
        return valueOf(list.front());
    }
    // The family is tried over the whole list before "*", so the order of the entries does not
    // matter between the two: "*=A", "KX=B" gives B for "KX". Among entries of the same name the
    // first one wins.
    for (const std::string_view wanted : {family, std::string_view("*")}) {
        // An empty family must not match an entry that begins with "=".
        if (wanted.empty()) {
            continue;
        }
        for (const std::string& entry : list) {
            const std::size_t eq = entry.find('=');
            if (eq != std::string::npos && SameText(entry.substr(0, eq), wanted)) {
                return valueOf(entry);
            }
        }
    }
    return {};
}

THelpPages::THelpPages(TDataFiles& files, std::string cacheFolder, IDesktopOpener& opener,
                       TKS_Sts* sts)
    : m_files(files), m_cacheFolder(std::move(cacheFolder)), m_opener(opener), m_sts(sts) {}

void THelpPages::SetViewer(IHelpViewer* viewer) {
    // The pointer is never null, so ShowPage can call it without a test. The viewer is not owned
    // and has to stay valid until another one is set.
    m_viewer = viewer != nullptr ? viewer : &m_nullViewer;
}

void THelpPages::ShowPage(std::string_view browserFile, std::string_view page,
                          std::string_view anchor) {
    ++m_pagesAsked;
    // A desktop that refused a page once has no browser for the next one either; asking again
    // would only write its refusal to the terminal once more for every page.
    if (!m_desktopRefused) {
        if (m_opener.OpenFile(browserFile)) {
            return;
        }
        // Nothing clears this flag again, so one refusal holds for the life of the object.
        // OpenDocumentFile and OpenWebPage do not look at it and still ask the desktop.
        m_desktopRefused = true;
    }
    if (m_viewer->ShowPage(page, anchor)) {
        return;
    }
    // The desktop tells only the standard error why it refused: the box says what is missing and
    // where the user finds the book without the program.
    const auto book = UnderRoot(m_files.InstallRoot(), "DOCs\\index.html");
    ShowMessageBox(ERROR, "Cannot display file: \"" + std::string(page) +
                              "\"\nNeither a web browser (through the desktop's launcher, "
                              "xdg-open) nor the help window could show it.\nThe help book "
                              "begins at \"" +
                              book.value_or("DOCs/index.html") + "\"");
}

void THelpPages::ShowHelpTopic(std::string_view topic, std::string_view cpuFamily) {
    const std::string page = "DOCs\\" + std::string(topic);
    const auto installed = UnderRoot(m_files.InstallRoot(), page + ".html");
    // A topic name that is refused as a relative name ends in the same message as a page that does
    // not exist.
    if (installed && FileExists(*installed)) {
        BuildHelpPage(page, "");
        return;
    }
    // The compiled help file has no viewer on this desktop; its folder is still looked up so
    // that the message is the same wherever the file lies.
    (void)HelpFileFolder(cpuFamily);
    ShowMessageBox(ERROR, "File not found or cannot display \"" + std::string(HelpFile) + "\"");
}

std::string THelpPages::HelpFileFolder(std::string_view cpuFamily) {
    std::string name(cpuFamily);
    // Each round drops the last character, so the longest matching folder wins. A family of two
    // characters or fewer goes straight to the common folder.
    while (name.size() > 2) {
        const std::string folder = "DOCs\\VersionSpecific\\" + name + "\\";
        if (const auto root = m_files.FindDataRootPlain(folder + std::string(HelpFile))) {
            return ResolveUnderRoot(*root, folder);
        }
        name.pop_back();
    }
    if (const auto root = m_files.FindDataRootPlain("DOCs\\" + std::string(HelpFile))) {
        return ResolveUnderRoot(*root, "DOCs\\");
    }
    return m_files.InstallRoot();
}

bool THelpPages::SavePage(const std::vector<std::string>& lines, const std::string& path,
                          bool quick, bool firstTry) {
    // Generated pages live in the user's cache folder, which a first start has not made yet.
    MakeDirectories(ParentDirectory(path));
    if (!quick) {
        // A frame page shown again holds the same text: it is used as it stands.
        return SaveStringsIfChanged(lines, path);
    }
    // A quick page is keyed by its source page alone, while title, fallback and extra lines may
    // differ from call to call, so it is written each time.
    return SaveStringsWithRetry(lines, path, firstTry, false);
}

void THelpPages::BuildHelpPage(std::string_view page, std::string_view link) {
    const std::string relative = std::string(page) + ".html";
    // A frame around a page that is not there would leave the browser to say so, or nobody.
    if (!m_files.DataFileExistsInRoots(relative)) {
        ShowMessageBox(ERROR, "File not found: \"" + relative + "\"");
        return;
    }
    const std::string root = m_files.FindDataRoot(relative).value_or(m_files.InstallRoot());
    const auto pageFile = UnderRoot(root, relative);
    if (!pageFile) {
        // A missing page is reported to the user, but a name that cannot be placed under the root
        // is thrown to the caller, as is a missing template.
        throw std::runtime_error("Invalid file name: \"" + relative + "\"");
    }
    // Five is the length of ".html", which was appended above.
    const std::string pageNoExt = pageFile->substr(0, pageFile->size() - 5);
    auto lines = m_files.LoadDataFile(FrameTemplate);
    if (!lines) {
        throw std::runtime_error("KShelp not found !!");
    }
    // Each line is filled in without regard to the others, so the direction of the walk has no
    // effect on the result.
    for (auto it = lines->rbegin(); it != lines->rend(); ++it) {
        std::string& line = *it;
        (void)ReplaceFirst(line, "%PARAM", PathToUrlPath(pageNoExt));
        (void)ReplaceFirst(line, "%LINK", PathToUrlPath(link));
        const std::size_t dir = line.find("%Dir_KS");
        if (dir != std::string::npos) {
            // Seven is the length of "%Dir_KS". The whole rest of the line is joined to the
            // installation root and converted as one path, so nothing but the path may follow the
            // placeholder.
            const std::string rest = line.substr(dir + 7);
            line = line.substr(0, dir) + PathToUrlPath(m_files.InstallRoot() + rest);
        }
    }
    // The first attempt uses the name recorded for the page; if that file cannot be saved, the
    // second one takes a fresh name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The link is not part of the key, so the same page with another link shares the file,
        // whose text then differs and is written again.
        const std::string path = GetGeneratedHelpPage("Frames", page, attempt > 0);
        if (!SavePage(*lines, path, false, attempt == 0)) {
            continue;
        }
        ShowPage(path, *pageFile, PathToUrlPath(link));
        return;
    }
    // Reached only when both names failed; no page is shown and no exception is thrown.
    WarningBeep();
}

std::string THelpPages::BuildQuickHelpPage(std::string_view title, std::string_view page,
                                           std::string_view fallback,
                                           const std::vector<std::string>* extraLines) {
    std::optional<std::string> source;
    if (!page.empty()) {
        const std::string relative = std::string(page) + ".html";
        if (const auto root = m_files.FindDataRootPlain(relative)) {
            source = UnderRoot(*root, relative);
        }
    }
    // Without a source there is only the fallback to show, so two empty answers end here before a
    // name is used up.
    if (!source && fallback.empty()) {
        return {};
    }
    std::vector<std::string> description;
    if (source) {
        try {
            description = ExtractDescription(LoadStringsFromFile(*source));
        } catch (const std::runtime_error&) {
            // A source that cannot be read counts as one without a description: the fallback takes
            // its place, while "%ORIGFILE" still names the source.
            description.clear();
        }
        // The generated page lies in the cache folder, so relative targets have to be resolved
        // against the folder of the source page or they would point nowhere.
        const std::string folder = ParentDirectory(*source);
        for (auto it = description.rbegin(); it != description.rend(); ++it) {
            *it = RewriteDescriptionLine(*it, folder);
        }
    }
    if (description.empty()) {
        description.emplace_back(fallback);
    }
    // Without the template the page consists of the body alone, and the title is not shown.
    std::vector<std::string> lines =
        m_files.LoadDataFile(QuickTemplate).value_or(std::vector<std::string>{"%TEXT"});
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("%-"); });
    // Stays at the end of the page when the template has no "%TEXT" line, so the body is then
    // appended.
    std::size_t insertAt = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The placeholder has to fill the whole line. Each title line is replaced, whereas only
        // the first "%TEXT" line takes the body.
        if (SameText(lines[i], "%Title")) {
            lines[i] = std::string(title);
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (SameText(lines[i], "%TEXT")) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            insertAt = i;
            break;
        }
    }
    std::vector<std::string> body = description;
    if (extraLines != nullptr && !extraLines->empty()) {
        body.emplace_back("<P>");
        body.insert(body.end(), extraLines->begin(), extraLines->end());
        body.emplace_back("</P>");
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), body.begin(), body.end());
    // Goes from the last line up and stops at the first hit, so only the lowest line with the
    // placeholder is treated. The body is already in place and is searched too. Without a source
    // that line is removed, as there is no file to name.
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (lines[i].find("%ORIGFILE") == std::string::npos) {
            continue;
        }
        if (source) {
            (void)ReplaceFirst(lines[i], "%ORIGFILE", *source);
        } else {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        // An empty page name is a key like any other, so the pages made from a fallback alone
        // share one file and overwrite each other.
        const std::string path = GetGeneratedHelpPage("Quick", page, attempt > 0);
        if (SavePage(lines, path, true, attempt == 0)) {
            return path;
        }
    }
    return {};
}

// Gives a key the same name on each call: the first key gets "KShlp00", the next "KShlp01", and
// asking for the first again returns "KShlp00". The counter runs over all kinds, so a frame page
// and a quick page never get the same file.
std::string THelpPages::GetGeneratedHelpPage(std::string_view kind, std::string_view key,
                                             bool alwaysNew) {
    auto& entries = m_registry[std::string(kind)];
    const std::string upperKey = UpperCase(key);
    std::string name;
    const auto found = entries.find(upperKey);
    if (alwaysNew || found == entries.end()) {
        name = "KShlp" + HexCounter(m_counter);
        // A name forced by alwaysNew is not recorded, so the next normal call for the key returns
        // to its earlier name.
        if (!alwaysNew) {
            entries[upperKey] = name;
        }
        // Registered once, when the name is made and before the file is written; a name found
        // again is already registered.
        RegisterTempFile(m_sts, m_cacheFolder + "DOCs/" + name + ".html");
        ++m_counter;
    } else {
        name = found->second;
    }
    return m_cacheFolder + "DOCs/" + name + ".html";
}

void THelpPages::OpenDocPage(std::string_view page) {
    const std::string relative = std::string(page) + ".html";
    const auto root = m_files.FindDataRootPlain(relative);
    const auto path = root ? UnderRoot(*root, relative) : std::nullopt;
    if (!path) {
        ShowMessageBox(ERROR, "File not found: \"" + relative + "\"");
        return;
    }
    // No frame is written here, so the browser and the help window get the same file, without an
    // anchor.
    ShowPage(*path, *path, {});
}

void THelpPages::OpenDocumentFile(std::string_view fileName) {
    // The name is used whole: a cut name would open another file.
    const std::string native = NativeSeparators(fileName);
    const std::string path =
        AbsolutePath(native.starts_with('/') ? native : JoinPath(m_files.InstallRoot(), native));
    // The tests and the opening use this one resolved name, so the file that was tested is the one
    // handed over.
    const std::string resolved = ResolveStoredPath(path);
    // Project files name the documents, so nothing that would run is handed to the desktop.
    const bool openable = FileExists(resolved) && !HasAnyExecuteBit(resolved) &&
                          !SameText(FileExtNoDot(resolved), "desktop");
    if (!openable || !m_opener.OpenFile(resolved)) {
        ShowMessageBox(ERROR, "File not found or cannot display \"" + std::string(fileName) + "\"");
    }
}

void THelpPages::OpenWebPage(std::string_view url) {
    std::string address = ShortenUrl(url);
    if (address.size() > 1023) {
        address.resize(1023);
    }
    // The test can follow the shortening because a cut leaves at least 17 characters, more than
    // the longest accepted scheme.
    if (!HasWebScheme(address)) {
        return;
    }
    (void)m_opener.OpenUrl(address);
}

void THelpPages::OpenHomePage(std::string_view cpuFamily) {
    // A list with one entry still has to match the family or "*" here; the support pages below
    // take a single entry for every family.
    const std::string page = ConfiguredPage(Environment().HomePages, cpuFamily, false);
    if (!page.empty()) {
        OpenWebPage(page);
    }
}

void THelpPages::OpenSupportPage(std::string_view cpuFamily) {
    const std::string page = ConfiguredPage(Environment().SupportPages, cpuFamily, true);
    if (!page.empty()) {
        OpenWebPage(page);
    }
}

} // namespace ds
