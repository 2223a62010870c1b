#pragma once
// Help pages: wrapper pages written from the frame and quick-help templates into the "DOCs"
// folder of the cache, the help topics, and the opening of documents and web pages through the
// desktop. One object for the program, owned by the program's entry; tests make their own.

#include "shell/i_help_viewer.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IDesktopOpener;
class IHelpViewer;
class TDataFiles;
struct TKS_Sts;

// The program's cache folder with a trailing "/": $XDG_CACHE_HOME, else ~/.cache, followed by
// the program's folder; the program's temporary folder without a home folder.
[[nodiscard]] std::string ProgramCacheFolder();

// An address of at most 255 characters: a longer one is cut after the last "'&" that starts at
// position 17 or later (the apostrophe stays), again and again, else to its first 255
// characters.
[[nodiscard]] std::string ShortenUrl(std::string_view url);

// The address of a family in a page list of "FAMILY=ADDRESS" entries (family names ignoring
// case), else of the family "*"; with singleWins a list of one entry always gives it. Empty
// when there is none.
[[nodiscard]] std::string ConfiguredPage(const std::vector<std::string>& list,
                                         std::string_view family, bool singleWins);

class THelpPages final {
public:
    // cacheFolder: a native folder with a trailing "/"; the pages go to its "DOCs/". sts, when
    // given, deletes the generated pages at the end of the program.
    THelpPages(TDataFiles& files, std::string cacheFolder, IDesktopOpener& opener, TKS_Sts* sts);
    THelpPages(const THelpPages&) = delete;
    THelpPages& operator=(const THelpPages&) = delete;

    // The program's help window, which shows the pages the desktop cannot hand to a browser;
    // nullptr for none (headless).
    void SetViewer(IHelpViewer* viewer);

    // The topic's page "DOCs\TOPIC.html" of the installation root as a frame page; otherwise the
    // compiled help file would be needed, which has no viewer here: an error names it.
    void ShowHelpTopic(std::string_view topic, std::string_view cpuFamily);
    // The folder of the compiled help file for a CPU family ("KXS08" tries "KXS08", "KXS0" and
    // "KXS" under "DOCs\VersionSpecific\"), else the "DOCs\" folder holding it, else the
    // installation root.
    [[nodiscard]] std::string HelpFileFolder(std::string_view cpuFamily);
    // Writes a frame page for page (relative to the data roots, without ".html") and opens it;
    // the page of a key already written is used again, rewritten only when its text changed.
    // A page that no data root holds is reported as not found. Throws "KShelp not found !!"
    // without the frame template.
    void BuildHelpPage(std::string_view page, std::string_view link);
    // Writes a quick-help page embedding the description of page (may be empty) or the fallback
    // text; the path written, empty when nothing was written.
    [[nodiscard]] std::string BuildQuickHelpPage(std::string_view title, std::string_view page,
                                                 std::string_view fallback,
                                                 const std::vector<std::string>* extraLines);
    // The native path of the generated page for the key of the kind ("Frames", "Quick").
    [[nodiscard]] std::string GetGeneratedHelpPage(std::string_view kind, std::string_view key,
                                                   bool alwaysNew);
    // A page of the data roots (without ".html") opened by the desktop.
    void OpenDocPage(std::string_view page);
    // browserFile (a native path) handed to the desktop's browser; where the desktop has none,
    // the page (a native path) at the anchor in the program's help window; where that fails too,
    // an error naming the page, what is missing and where the help book begins. Once the desktop
    // refused a page, the later ones go straight to the help window.
    void ShowPage(std::string_view browserFile, std::string_view page, std::string_view anchor);
    // How many pages were asked to be shown so far, whether they opened or their error did: a
    // key's caller learns whether the help answered at all.
    [[nodiscard]] int PagesAsked() const { return m_pagesAsked; }
    // A document opened by the desktop: only an existing regular file that is neither
    // executable nor a ".desktop" file; relative names are taken from the installation root.
    void OpenDocumentFile(std::string_view fileName);
    // Only "http", "https" and "file" addresses; failures are silent.
    void OpenWebPage(std::string_view url);
    void OpenHomePage(std::string_view cpuFamily);
    void OpenSupportPage(std::string_view cpuFamily);

private:
    [[nodiscard]] bool SavePage(const std::vector<std::string>& lines, const std::string& path,
                                bool quick, bool firstTry);

    TDataFiles& m_files;
    std::string m_cacheFolder;
    IDesktopOpener& m_opener;
    TNullHelpViewer m_nullViewer;
    IHelpViewer* m_viewer = &m_nullViewer;
    TKS_Sts* m_sts;
    int m_counter = 0;
    int m_pagesAsked = 0;
    bool m_desktopRefused = false;
    // Kind -> upper-cased key -> page name.
    std::map<std::string, std::map<std::string, std::string>> m_registry;
};

} // namespace ds
