// The manifest-constant steps of a template run: every text line's register-access call is
// rewritten into named constants, and at the end of the working lines the run's constants are
// handed to the generation and kept for the next one.

#include "template/template_directives.h"

#include "platform/file_system.h"
#include "template/i_macro_owner.h"
#include "template/i_template_host.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/register_macros.h"
#include "template/template_run_state.h"
#include "template/text_lines.h"

namespace ds {

void RewriteRegisterLine(TMacroProcessor& mp, std::string& line) {
    TTemplateRunState& state = mp.RunState();
    if (!state.manifestConsts) {
        return;
    }
    TRegisterRewriteContext ctx;
    ctx.beanName = TemplateHost(mp.Owner()).ComponentName(mp.Component());
    ctx.run = state.manifestConsts.get();
    ctx.generated = mp.Param() != nullptr ? mp.Param()->generatedConsts : nullptr;
    ctx.readArgument = [&mp](std::string_view text, std::size_t& pos) {
        TRegArgument arg;
        arg.written = TMacroProcessor::ScanToken(text, pos, smArgument | smPercent);
        arg.expanded = arg.written;
        mp.ExpandMacros(arg.expanded);
        return arg;
    };
    RewriteRegisterMacro(line, ctx);
}

// The bean's copy of its constants, in the code folder: the one folder that every generation
// writes it to and the next one reads it from.
static std::string LastGenPath(const std::string& codeDir, std::string_view bean,
                               std::string_view ext) {
    return JoinPath(JoinPath(codeDir, "~LASTGEN"), std::string(bean) + ".G_" + std::string(ext));
}

static std::optional<std::vector<std::string>> ReadPreviousCopy(const std::string& path) {
    if (path.empty() || !FileExists(path)) {
        return std::nullopt;
    }
    try {
        return SplitTextLines(ReadFileBytes(path));
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

// The lists belong to the bean's list table; a run without one keeps them among its local
// lists, where the constants module's template finds them all the same. Local lists outlive the
// run, so the lists of an earlier generation give way to the new ones.
static void DefineManifestLists(TMacroProcessor& mp, std::vector<TNamedTextList>& lists) {
    for (TNamedTextList& list : lists) {
        auto info = MakeListInfo(0, std::move(list.items));
        if (mp.PrgLists() != nullptr) {
            mp.DefineList(list.name, std::move(info));
            continue;
        }
        TListTable& local = mp.LocalLists();
        if (const int old = local.IndexOf(list.name); old >= 0) {
            local.Delete(old);
        }
        local.Add(list.name, std::move(info));
    }
}

bool WriteManifestConstants(TMacroProcessor& mp) {
    TTemplateRunState& state = mp.RunState();
    if (!state.manifestConsts) {
        return false;
    }
    ITemplateHost& host = TemplateHost(mp.Owner());
    TManifestFinishInput in;
    in.ext = host.CompilerFileExt(3);
    if (in.ext.empty()) {
        in.ext = "CH";
    }
    in.beanName = host.ComponentName(mp.Component());
    in.isCpuBean = mp.Component() != nullptr && mp.Component() == mp.Owner().CpuComponent();
    in.dontWrite = host.KeepsModule(mp.Component());
    const std::string codeDir = host.CodeDir();
    const std::string copyPath =
        codeDir.empty() ? std::string() : LastGenPath(codeDir, in.beanName, in.ext);
    in.previousCopy = ReadPreviousCopy(copyPath);

    TMacroProcParam* param = mp.Param();
    TManifestConstList localGenerated;
    TManifestConstList localObsolete;
    TManifestConstList& generated = param != nullptr && param->generatedConsts != nullptr
                                        ? *param->generatedConsts
                                        : localGenerated;
    TManifestConstList& obsolete = param != nullptr && param->obsoleteConsts != nullptr
                                       ? *param->obsoleteConsts
                                       : localObsolete;
    TManifestFinishResult r =
        FinishManifestConstants(*state.manifestConsts, generated, obsolete, in);

    bool appended = false;
    if (in.isCpuBean) {
        mp.InsertWorkLines(mp.WorkLines().Size(), std::move(r.appendedSource));
        appended = true;
        DefineManifestLists(mp, r.lists);
    }
    if (param != nullptr && param->extraFiles != nullptr && !copyPath.empty()) {
        try {
            MakeDirectories(JoinPath(codeDir, "~LASTGEN"));
        } catch (const std::runtime_error&) {
            mp.ReportError(0, false, "Error during writing file \"" + copyPath + "\"");
        }
        auto file = std::make_unique<TExtraFile>();
        file->kind = 2;
        file->lines = std::move(r.copyLines);
        param->extraFiles->push_back({copyPath, std::move(file)});
    }
    state.manifestConsts.reset();
    mp.SetManifestAllowed(false);
    return appended;
}

} // namespace ds
