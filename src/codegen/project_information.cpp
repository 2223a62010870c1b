#include "codegen/project_information.h"

#include "foundation/data_files.h"
#include "foundation/ks_sts.h"
#include "foundation/xml_storage.h"
#include "items/insp_list.h"
#include "project/bean_lists.h"
#include "project/comp.h"
#include "project/i_item_bean.h"
#include "project/project.h"
#include "template/compiler_desc.h"
#include "template/compiler_notation.h"
#include "template/list_info.h"
#include "template/macro_processor.h"
#include "template/macro_records.h"
#include "template/symbol_list.h"

#include <exception>
#include <vector>

namespace ds {

namespace {

constexpr std::string_view ProjectInfoTemplate = "Drivers\\_KS_ProjectInfo.src";
constexpr std::string_view ProjectInfoModule = "ProjectInformation";

void WriteSettingsXml(TProject& project) {
    try {
        TXML_Storage storage(1);
        project.WriteSettingsDocumentation(storage);
        const std::string fileName = SettingsXmlFileName(project);
        if (SaveStringsIfChanged(storage.GetLines(), fileName)) {
            project.MarkGeneratedDocumentation(fileName);
        }
    } catch (const std::exception&) {
        // The settings export is a convenience copy: its failure must not keep the signal
        // list, the project information or the compiler project file from being written.
    }
}

// The run's own tables and the record's project-information state, given back on every way
// out so that the next template run starts clean.
class TProjectInfoRun final {
public:
    TProjectInfoRun(TKS_Sts& sts, TMacroProcessor& mp) : m_sts(sts), m_mp(mp) {
        m_symbols.SetSorted(true);
        mp.ClearCurrentLists();
        mp.SetPrgDefines(&m_symbols);
        mp.SetPrgLists(&m_lists);
        sts.DocumentationRun = true;
        // A CPU-conditional group would define its own symbol among the beans' ones.
        SetDefineCondGroupSymbols(false);
    }
    ~TProjectInfoRun() {
        SetDefineCondGroupSymbols(m_condGroupSymbols);
        m_sts.DocumentationRun = false;
        m_sts.MethodSymbolPrefix.clear();
        m_mp.ClearCurrentLists();
        m_mp.ResetTables();
    }
    TProjectInfoRun(const TProjectInfoRun&) = delete;
    TProjectInfoRun& operator=(const TProjectInfoRun&) = delete;

private:
    TKS_Sts& m_sts;
    TMacroProcessor& m_mp;
    TSymbolList m_symbols;
    TListTable m_lists;
    bool m_condGroupSymbols = DefineCondGroupSymbols();
};

// Each bean's event list names the bean's event module under this one symbol, which all beans
// share in this run: a bean's value replaces the one before (the CPU bean's comes last), as a
// redefinition would, rather than clash with it.
constexpr std::string_view SharedEventModuleSymbol = "EventModule";

void ForgetSharedEventModule(TMacroProcessor& mp) {
    TSymbolList* const symbols = mp.PrgDefines();
    const int at = TMacroProcessor::FindSymbolIn(SharedEventModuleSymbol, symbols);
    if (at >= 0) {
        symbols->Delete(at);
    }
}

} // namespace

void DefineProjectInfoSymbols(TProject& project, TComp& comp) {
    TKS_Sts& sts = project.Status();
    TMacroProcessor* const mp = sts.MacroProcessor.get();
    if (mp == nullptr || !comp.IsActive() || comp.m_notGenerateBeanModule) {
        return;
    }
    const std::string device = comp.GetDeviceName();
    mp->AddToListSymbol("Beans", device);
    mp->Define(device + "_KS_BeanType", comp.GetTypeName());
    IItemBean* const bean = ItemBeanOf(&comp);
    if (bean == nullptr) {
        return;
    }
    const std::string templateName = bean->TemplateName();
    if (!templateName.empty()) {
        mp->Define(device + "_KS_Template", templateName);
    }
    sts.MethodSymbolPrefix = device + "_";
    ForgetSharedEventModule(*mp);
    for (TInspList* const list : {bean->MethodList(), bean->EventList()}) {
        if (list != nullptr) {
            list->MakeDefines();
        }
    }
}

TLines WriteProjectInformation(TProject& project) {
    WriteSettingsXml(project);
    TKS_Sts& sts = project.Status();
    TMacroProcessor* const mp = sts.MacroProcessor.get();
    if (mp == nullptr) {
        return {};
    }
    TTextLines implementation;
    TTextLines projectLines;
    {
        const TProjectInfoRun run(sts, *mp);
        for (int i = 0; i < project.GetBeanCount(); ++i) {
            if (TComp* const bean = project.GetBean(i)) {
                DefineProjectInfoSymbols(project, *bean);
            }
        }
        if (TComp* const cpu = project.TargetCpuBean()) {
            DefineProjectInfoSymbols(project, *cpu);
        }
        sts.DocumentationRun = false;
        sts.MethodSymbolPrefix.clear();
        mp->Define("ModuleName", ProjectInfoModule);
        std::vector<TExtraFileEntry> extraFiles;
        TMacroProcParam param;
        param.sourceName = std::string(ProjectInfoTemplate);
        param.destination = &implementation;
        param.sections = {{"ProjectSection", &projectLines}};
        param.extraFiles = &extraFiles;
        mp->ProcessDriverFile(param);
    }
    if (!implementation.empty()) {
        const std::string fileName = ProjectInformationFileName(project);
        if (SaveStringsIfChanged(implementation, fileName)) {
            project.MarkGeneratedDocumentation(fileName);
        }
    }
    return projectLines;
}

std::string SettingsXmlFileName(const TProject& project) {
    const TKS_Sts& sts = project.Status();
    return sts.DocDirAbs + sts.ProjectName + "_Setings.xml";
}

std::string ProjectInformationFileName(const TProject& project) {
    const TKS_Sts& sts = project.Status();
    return sts.DocDirAbs + sts.ProjectName + "." +
           GetCompilerFileExt(sts, static_cast<int>(TModuleKind::TextDoc));
}

} // namespace ds
