// The project's operations around generation: the files of the last generation, a bean's
// generation mode and the deferred re-check of all beans.

#include "project/project.h"

#include "project/bean.h"
#include "project/bean_internal.h"
#include "project/comp.h"
#include "project/i_cpu_bean.h"
#include "project/i_cpu_views.h"
#include "project/program.h"

#include "items/insp_item.h"
#include "items/insp_list.h"
#include "items/item_level.h"

#include "foundation/ascii.h"
#include "foundation/i_error_report.h"
#include "foundation/ks_sts.h"
#include "foundation/path_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"
#include "template/compiler_notation.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ds {

namespace {

// File kinds of the compiler description's extension table.
constexpr int LinkerKind = 7;
constexpr int MakerKind = 8;
constexpr int TextDocKind = 11;

// A file in a folder of the last generation; an empty folder gives no file.
std::optional<std::string> InGenerationFolder(const std::string& folder, std::string_view file) {
    // Both tests come before the resolving, so a name that IsSafeRelativeName refuses yields
    // nullopt and no path; the collector's methods pass over a nullopt.
    if (folder.empty() || !IsSafeRelativeName(file)) {
        return std::nullopt;
    }
    return ResolveUnderRoot(folder, file);
}

// Collects the files of one getGeneratedFiles call.
class TGeneratedFiles {
public:
    // Keeps a reference to the status record, which therefore has to outlive the collector.
    explicit TGeneratedFiles(const TKS_Sts& sts) : m_sts(sts) {}

    [[nodiscard]] std::string Ext(int kind) const { return GetCompilerFileExt(m_sts, kind); }

    // Does not look at the disk, unlike AddIfExists: a path added here is listed even when its
    // file is gone.
    void Add(std::optional<std::string> path) {
        if (path) {
            files.push_back(std::move(*path));
        }
    }
    // Appends the path when the file exists; true when it did.
    bool AddIfExists(const std::optional<std::string>& path) {
        if (!path || !FileExists(*path)) {
            return false;
        }
        files.push_back(*path);
        return true;
    }
    // Adds at most one entry. The second path is tried when the first is nullopt or not on disk,
    // and if both fail nothing is added.
    void AddEither(const std::optional<std::string>& first,
                   const std::optional<std::string>& second) {
        if (!AddIfExists(first)) {
            (void)AddIfExists(second);
        }
    }

    // Each entry's header beside it, when that is another file and exists. The headers appended
    // are not looked at again.
    void AddHeaderCounterparts() {
        const std::string header = Ext(ModuleKindHeader);
        // The start index is taken once, before the first push_back, and counts down. With three
        // entries the indexes 2, 1 and 0 are visited, whatever is appended meanwhile.
        for (std::size_t i = files.size(); i-- > 0;) {
            const TSplitFileName parts = SplitFileName(files[i]);
            // With the header extension h, an entry out/PWM1.c gives out/PWM1.h. An entry that
            // already is out/PWM1.h gives its own name and is skipped by the comparison below, so
            // it is not listed twice.
            const std::string path = parts.directory + FileNameNoExt(parts.name) + "." + header;
            if (!SameText(path, files[i]) && FileExists(path)) {
                files.push_back(path);
            }
        }
    }

    std::vector<std::string> files;

private:
    const TKS_Sts& m_sts;
};

// A documentation node's file against the last generation's documentation folder, never the
// process's current directory; nullopt when the name does not resolve.
std::optional<std::string> ResolveDocumentationFile(const std::string& docDir,
                                                    std::string_view name) {
    // The longest full name the documentation lists have ever taken.
    constexpr std::size_t MaxFullName = 511;
    std::string resolved;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
        resolved = ResolveStoredPath(name);
    } else if (!docDir.empty() && IsSafeRelativeName(name)) {
        // A relative name needs the folder: with an empty docDir it ends in the nullopt branch.
        resolved = ResolveUnderRoot(docDir, name);
    } else {
        return std::nullopt;
    }
    // The limit applies to the resolved path and not to the stored name: 511 characters pass, 512
    // give nullopt.
    if (resolved.size() > MaxFullName) {
        return std::nullopt;
    }
    return resolved;
}

// Name without extension, folder and extension of a path.
struct TPathParts {
    std::string directory;
    std::string name;
    std::string extension;
};

TPathParts PathPartsOf(std::string_view path) {
    TSplitFileName split = SplitFileName(path);
    return {std::move(split.directory), FileNameNoExt(split.name), std::move(split.extension)};
}

// Unless exact is set, a part that is empty on either side matches whatever the other side holds.
// With exact set, an empty part matches just another empty one.
bool PartsMatch(std::string_view a, std::string_view b, bool exact) {
    return (!exact && (a.empty() || b.empty())) || SameText(a, b);
}

} // namespace

// --- files of the last generation --------------------------------------------------------------

std::optional<std::vector<std::string>>
TProject::getGeneratedFiles(std::uint16_t flags, const TLastGenerationLists& lists) const {
    using F = TGeneratedFileFlags;
    // nullopt says there is no usable last generation, which callers can tell from an empty list,
    // where the flags merely selected nothing.
    if (m_targetCpu.Bean() == nullptr || !m_targetCpu.Bean()->Generated() ||
        m_lastGenerationFailed) {
        return std::nullopt;
    }
    const TKS_Sts& sts = *m_status;
    const TGenerationInfo& gen = sts.GenerationInfo;
    TGeneratedFiles out(sts);
    const std::string code = "." + out.Ext(ModuleKindCode);
    if ((flags & F::CpuModule) != 0) {
        out.Add(
            InGenerationFolder(gen.LastGenDriversDir, m_targetCpu.Bean()->GenCompName() + code));
    }
    // Without a list of bean modules the BeanModules flag falls back to the walk over the
    // project's beans. The two sources exclude each other, so setting both flags does not list the
    // modules twice.
    if ((flags & F::GeneratedBeans) != 0 || ((flags & F::BeanModules) != 0 && !lists.beanModules)) {
        for (TComp* comp : BeanWalk(false)) {
            // The walk also brings inactive and inherited beans, so this test alone decides which
            // of them have a module in the last generation.
            if (comp->Generated()) {
                out.Add(InGenerationFolder(gen.LastGenDriversDir, comp->GenCompName() + code));
            }
        }
    } else if ((flags & F::BeanModules) != 0) {
        // The stored names are taken from the last to the first, as are the event and user modules
        // below.
        for (auto it = lists.beanModules->rbegin(); it != lists.beanModules->rend(); ++it) {
            out.Add(InGenerationFolder(gen.LastGenDriversDir, *it + code));
        }
    }
    if ((flags & F::SharedModules) != 0) {
        const std::string header = "." + out.Ext(ModuleKindHeader);
        for (const std::string& name : lists.sharedModules) {
            // The code file stands for the module when it exists; a shared module that has just a
            // header is listed by that header.
            out.AddEither(InGenerationFolder(gen.LastGenDriversDir, name + code),
                          InGenerationFolder(gen.LastGenDriversDir, name + header));
        }
    }
    if ((flags & F::EventModules) != 0) {
        const std::vector<std::string> names = getModuleNames();
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            // The current events folder is asked first; the folder of the last generation serves
            // when the module is not there, for instance after the folder setting changed.
            out.AddEither(InGenerationFolder(sts.EventsDirAbs, *it + code),
                          InGenerationFolder(gen.LastGenEventsDir, *it + code));
        }
    }
    if ((flags & F::MainModule) != 0) {
        // Folder and project name change together here: the current name belongs to the current
        // folder, the remembered name to the remembered folder. A project renamed since then is
        // still found under its old name.
        out.AddEither(InGenerationFolder(sts.EventsDirAbs, sts.ProjectName + code),
                      InGenerationFolder(gen.LastGenEventsDir, gen.LastGenProjectName + code));
    }
    if ((flags & F::UserModules) != 0) {
        const auto& modules = NodeList(11);
        for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
            // The cast passes over nodes of the list that are not user programs; disabled modules
            // are left out. The file is listed without a look at the disk.
            const auto* module = dynamic_cast<const TUserProgram*>(it->get());
            if (module != nullptr && module->IsEnabled()) {
                out.files.push_back(module->GetFullFileName());
            }
        }
    }
    // Has to run before the three calls below, because it looks for a header beside each entry
    // present now. Documents, build files and extra files are appended later and so get no header.
    out.AddHeaderCounterparts();
    AddLastGenerationDocuments(flags, out.files);
    AddLastGenerationBuildFiles(flags, out.files);
    AddLastGenerationExtraFiles(flags, lists, out.files);
    // The vector is a member of a local object, so without the move it would be copied into the
    // returned optional.
    return std::move(out.files);
}

void TProject::AddLastGenerationDocuments(std::uint16_t flags,
                                          std::vector<std::string>& files) const {
    using F = TGeneratedFileFlags;
    const TGenerationInfo& gen = m_status->GenerationInfo;
    if ((flags & F::ProjectDocuments) != 0) {
        const std::string doc = "." + GetCompilerFileExt(*m_status, TextDocKind);
        // For a project P and the extension txt these are P.txt and P_SIGNALS.txt. Each is listed
        // on its own if it exists, so one may appear without the other.
        for (const std::string& name :
             {gen.LastGenProjectName + doc, gen.LastGenProjectName + "_SIGNALS" + doc}) {
            const std::optional<std::string> path = InGenerationFolder(gen.LastGenDocDir, name);
            if (path && FileExists(*path)) {
                files.push_back(*path);
            }
        }
    }
    if ((flags & F::Documentation) == 0) {
        return;
    }
    const auto& documents = NodeList(15);
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        // A document whose name does not resolve is left out without a message. The others are
        // listed whether or not they exist, unlike the project documents above.
        if (std::optional<std::string> path =
                ResolveDocumentationFile(gen.LastGenDocDir, (*it)->GetName())) {
            files.push_back(std::move(*path));
        }
    }
}

void TProject::AddLastGenerationBuildFiles(std::uint16_t flags,
                                           std::vector<std::string>& files) const {
    using F = TGeneratedFileFlags;
    const TGenerationInfo& gen = m_status->GenerationInfo;
    // Lists the project's file of the given kind. An empty extension ends it early, since the name
    // would otherwise be the project name with a bare dot.
    const auto add = [&](int kind, bool generated) {
        const std::string ext = GetCompilerFileExt(*m_status, kind);
        if (ext.empty() || !generated) {
            return;
        }
        const std::optional<std::string> path =
            InGenerationFolder(gen.LastGenCompiledDir, gen.LastGenProjectName + "." + ext);
        if (path && FileExists(*path)) {
            files.push_back(*path);
        }
    };
    if ((flags & (F::LinkerFile | F::GeneratedLinkerFile)) != 0) {
        // With just LinkerFile set the second argument is true and the file needs only to exist.
        // Once GeneratedLinkerFile is set, alone or with LinkerFile, LinkerFileGenerated must hold
        // as well. The makefile below follows the same rule.
        add(LinkerKind, (flags & F::GeneratedLinkerFile) == 0 || gen.LinkerFileGenerated);
    }
    if ((flags & (F::Makefile | F::GeneratedMakefile)) != 0) {
        add(MakerKind, (flags & F::GeneratedMakefile) == 0 || gen.MakefileGenerated);
    }
}

void TProject::AddLastGenerationExtraFiles(std::uint16_t flags, const TLastGenerationLists& lists,
                                           std::vector<std::string>& files) const {
    using F = TGeneratedFileFlags;
    // Types 3 and 4 share one flag, 5 and 2 have their own. An entry of another type is not
    // selected by any flag.
    const auto selected = [&](int type) {
        return ((type == 3 || type == 4) && (flags & F::ExtraFiles34) != 0) ||
               (type == 5 && (flags & F::ExtraFiles5) != 0) ||
               (type == 2 && (flags & F::ExtraFiles2) != 0);
    };
    const std::string& eventsDir = m_status->GenerationInfo.LastGenEventsDir;
    // A generation record without a project folder falls back to the folder the project has now,
    // so the containment test below has a folder to compare with.
    const std::string& projectDir = m_status->GenerationInfo.LastGenProjectDir.empty()
                                        ? m_status->ProjectDir
                                        : m_status->GenerationInfo.LastGenProjectDir;
    for (auto it = lists.extraFiles.rbegin(); it != lists.extraFiles.rend(); ++it) {
        if (!selected(it->second)) {
            continue;
        }
        // A name found in the events folder is settled here; the test against the project folder
        // is for names that did not turn up there.
        const std::optional<std::string> inEvents = InGenerationFolder(eventsDir, it->first);
        if (inEvents && FileExists(*inEvents)) {
            files.push_back(*inEvents);
            continue;
        }
        // A name the template gave whole; a relative one has no folder to stand in. A whole
        // name counts only inside the project folder: the generation information is a file
        // anyone can edit, and the files listed here may be deleted as unused.
        if (IsSafeRelativeName(it->first) || it->first.empty() ||
            !IsPathInside(projectDir, it->first)) {
            continue;
        }
        const std::string whole = ResolveStoredPath(it->first);
        if (FileExists(whole)) {
            files.push_back(whole);
        }
    }
}

// Tells whether a path names one of the extra files, whatever the entry's type. Without exact, a
// bare name such as main matches an entry src/main.c, because its folder and extension are empty;
// with exact it does not.
bool TProject::IsGeneratedExtraFile(std::string_view path, bool exact,
                                    const TLastGenerationLists& lists) {
    const TPathParts wanted = PathPartsOf(path);
    for (auto it = lists.extraFiles.rbegin(); it != lists.extraFiles.rend(); ++it) {
        const TPathParts entry = PathPartsOf(it->first);
        if (PartsMatch(wanted.name, entry.name, exact) &&
            PartsMatch(wanted.directory, entry.directory, exact) &&
            PartsMatch(wanted.extension, entry.extension, exact)) {
            return true;
        }
    }
    return false;
}

// --- generation mode ---------------------------------------------------------------------------

void TProject::setBeanGenerationMode(TComp* comp, std::uint8_t mode) {
    if (comp == nullptr) {
        return;
    }
    // The mode is compared as read back after storing, not with the argument, so a store that
    // leaves the mode as it was causes neither a new image nor a change of the project.
    const TGenCodeMode before = comp->GetGenCodeMode();
    comp->StoreGenCodeMode(mode);
    if (comp->GetGenCodeMode() == before) {
        return;
    }
    // Setting the image it reads back chooses the plain-state image of the new mode.
    comp->SetImageIndex(comp->GetImageIndex());
    Changed("Set mode of generation code of the bean");
}

// --- re-check ----------------------------------------------------------------------------------

void TProject::CheckIfRequested() {
    if (!m_recheckRequested) {
        return;
    }
    // A change script asks whether or not it changed anything (and also when the bean has
    // none); a re-check that starts from what the last one left would leave it as it is.
    if (!RecheckBeansRefused() && BeansAsLastChecked()) {
        m_recheckRequested = false;
        if (!m_status->TemplateRun.PendingGeneration) {
            CpuViews().RefreshPrphInspectorAfterCheck();
        }
        return;
    }
    RecheckBeans();
}

namespace {

// Items whose error a re-check may clear (the second test script's) lose it.
void RevalidateErrorItems(TInspList* list) {
    if (list == nullptr) {
        return;
    }
    // The items are gathered before the first error is cleared, and walked from the last to the
    // first.
    const std::vector<TInspItem*> items = bean_detail::AllItemsOf(list, true);
    bool cleared = false;
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TInspItem& item = **it;
        if (!item.hasError() || !item.hasFlag(TItemFlag::GenerationError)) {
            continue;
        }
        item.doClearError();
        // Clearing may leave the item in error; then nothing is announced for it.
        if (!item.hasError()) {
            cleared = true;
            // The item's own list may be a nested one, so it is told for each cleared item, while
            // the list passed in is told once at the end.
            if (item.list() != nullptr) {
                item.list()->ErrorsChanged();
            }
        }
    }
    if (cleared) {
        list->ErrorsChanged();
    }
}

} // namespace

// While one of these states holds a re-check does nothing. CheckIfRequested keeps its request
// meanwhile, so the re-check follows when it is called after the state has ended.
bool TProject::RecheckBeansRefused() const {
    const TKS_Sts& sts = *m_status;
    return sts.Compiler == nullptr || sts.LoadingBeans || sts.Rebuilding ||
           sts.RunningChangeScript != 0 || m_targetCpu.Bean() == nullptr || m_file.Loading() ||
           sts.UpdatingBeanDatabases;
}

void TProject::RecheckBeans() {
    if (RecheckBeansRefused()) {
        return;
    }
    TKS_Sts& sts = *m_status;
    // The stamp is invalid from here until the check is remembered at the end, so a re-check cut
    // short by an exception leaves no valid stamp of a half-finished state.
    m_beansStamp.valid = false;
    ++m_beanRechecks;
    // The driver templates the test scripts read: a later request is left out only while each
    // is as it was read.
    const TDataFileReads reads;
    IErrorReport& errors = sts.ErrorReport();
    TComp* comp = nullptr;
    // NextBean builds its walk anew on each call, so beans that a test script adds or removes are
    // taken into account. If the current bean itself has left the walk, the loop ends there.
    while (NextBean(comp)) {
        auto* bean = dynamic_cast<TBean*>(comp);
        if (bean == nullptr || !bean->IsActive()) {
            continue;
        }
        bean->ScanDependencyTypes();
        // The first complete re-check of the project skips this run, as m_recheckDone is set at
        // its end. The old error is cleared beforehand so that the flag afterwards reflects the
        // new run.
        if (m_recheckDone && (bean->GetErrorFlags() & TBeanError::TestRun) != 0) {
            bean->ClearTestError();
            (void)bean->TestRun(2);
        }
        int status = errors.DeleteMessages(mfTestScript2, bean->GetDeviceName());
        // SecondTestRun is masked out because it belongs to the run being replaced and is cleared
        // at the end of this pass. Another error flag raises the image to the error state,
        // whatever status the message deletion returned.
        if ((bean->GetErrorFlags() & ~TBeanError::SecondTestRun) != 0) {
            status = StatusError;
        }
        bean->SetImageIndex(static_cast<std::uint8_t>(status));
        RevalidateErrorItems(bean->PropertyList());
        RevalidateErrorItems(bean->MethodList());
        RevalidateErrorItems(bean->EventList());
        bean->ClearErrorFlags(TBeanError::SecondTestRun);
    }
    (void)errors.DeleteMessages(mfTestScript2, {});
    // The third test run is a separate pass: it starts when the old results of the whole walk are
    // gone, and takes the beans in the order of their dependencies.
    std::vector<TComp*> ordered;
    OrderBeansByDependency(ordered, std::nullopt, true);
    // Clears the global symbols and defines them afresh, so the scripts below do not meet
    // definitions left from before.
    UpdateGlobalSymbols(true);
    for (TComp* each : ordered) {
        if (auto* bean = dynamic_cast<TBean*>(each)) {
            (void)bean->TestRun(3);
        }
    }
    // Reset after the scripts have run, so a request they raise themselves ends with this re-check
    // and does not start another one.
    m_recheckRequested = false;
    m_recheckDone = true;
    RememberBeansCheck(reads);
    // With a generation pending the inspector is not refreshed; CheckIfRequested keeps to the same
    // condition when it leaves the re-check out.
    if (!sts.TemplateRun.PendingGeneration) {
        CpuViews().RefreshPrphInspectorAfterCheck();
    }
}

} // namespace ds
