#include "cpuviews/ui/cpu_browsers_program.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/browsing_cpus.h"
#include "cpuviews/ui/cpu_params_win.h"
#include "cpuviews/ui/cpu_variants_win.h"
#include "environment/catalogue.h"
#include "foundation/error_display_suspension.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "foundation/ui/placed_widget.h"
#include "items/i_shell.h"
#include "items/window_names.h"
#include "project/comp.h"
#include "project/project_std.h"
#include "shell/procent_win_presenter.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"
#include "shell/ui/non_editing_tool.h"

#include <exception>

namespace ds {

namespace {

constexpr int LastCpuModel = 11;

// The main window's busy state with its text while the scope runs.
class TBusyCaption final {
public:
    explicit TBusyCaption(std::string_view caption) { Shell().BeginBusy(caption); }
    ~TBusyCaption() { Shell().EndBusy(); }
    TBusyCaption(const TBusyCaption&) = delete;
    TBusyCaption& operator=(const TBusyCaption&) = delete;
};

// A browsing bean of each installed CPU whose model loads, last installed first; a CPU whose
// bean cannot be made is reported and the others are still made.
std::unique_ptr<TBrowsingCpus> MakeBrowsingBeans() {
    auto beans = std::make_unique<TBrowsingCpus>();
    if (!Catalogue().InstalledCpus) {
        ScanInstalledCpus(&beans->Status());
    }
    if (!Catalogue().InstalledCpus) {
        return beans;
    }
    const TCatalogueList& installed = *Catalogue().InstalledCpus;
    const TProgressWindowShown progress(CpuParametersWindowName, "Initialization of the CPU list",
                                        static_cast<int>(installed.size()));
    int done = 0;
    for (auto entry = installed.rbegin(); entry != installed.rend(); ++entry) {
        (void)ProgressWindowStep(done++);
        const int index = FindCpuModelIndex(entry->Name);
        if (index < 0 || index > LastCpuModel) {
            continue;
        }
        // What building one CPU model's browsing bean reports does not show.
        const TErrorDisplaySuspension quiet(&beans->Status());
        try {
            std::unique_ptr<TComp> bean = CreateCpuBean(index, true, 0, &beans->Status());
            auto* cpu = dynamic_cast<TCpu*>(bean.get());
            std::string reason;
            if (cpu != nullptr && cpu->InitModel(reason)) {
                bean->SetName("CpuPar" + std::to_string(beans->Count()));
                beans->Add(std::move(bean));
            }
        } catch (const std::exception&) {
            (void)ShowMessageBox(MsgKindError | MsgButtonOk,
                                 "Error in creating CPU bean: " + GetCompTypeName(index));
        }
    }
    return beans;
}

// A bean of the built-in CPU model, its model not yet loaded; a model whose bean cannot be made
// is reported.
void AddModelBean(TBrowsingCpus& beans, int index) {
    try {
        std::unique_ptr<TComp> bean = CreateCpuBean(index, true, 0, &beans.Status());
        if (dynamic_cast<TCpu*>(bean.get()) != nullptr) {
            bean->SetName("CpuVar" + std::to_string(beans.Count()));
            beans.Add(std::move(bean));
        }
    } catch (const std::exception&) {
        (void)ShowMessageBox(MsgKindError | MsgButtonOk,
                             "Error in creating CPU bean: " + GetCompTypeName(index));
    }
}

// A bean of each built-in CPU model, its model not yet loaded; a model whose bean cannot be made
// is reported and the others are still made.
std::unique_ptr<TBrowsingCpus> MakeModelBeans() {
    auto beans = std::make_unique<TBrowsingCpus>();
    // The bar counts the models made, so it is full only once the last one is.
    const TProgressWindowShown progress(CpuTypesWindowName, "Initialization of the CPU list",
                                        LastCpuModel + 1);
    for (int index = 0; index <= LastCpuModel; ++index) {
        AddModelBean(*beans, index);
        (void)ProgressWindowStep(index + 1);
    }
    return beans;
}

} // namespace

TCpuBrowsersProgram::TCpuBrowsersProgram(TShellServices& services, TKS_MainPanel& mainWindow)
    : m_services(services), m_mainWindow(mainWindow),
      m_preview([&services]() -> TProject* { return services.CurrentProject(); }) {
    m_arrangedTypes.place = TArrangedPlace::PanelBounds;
    m_arrangedTypes.window = [this]() -> QWidget* { return m_types.get(); };
    m_mainWindow.AddArrangedWindow(&m_arrangedTypes);
}

TCpuBrowsersProgram::~TCpuBrowsersProgram() {
    m_mainWindow.RemoveArrangedWindow(&m_arrangedTypes);
    if (m_params) {
        m_mainWindow.RemoveToolWindow(m_params.get());
    }
    if (m_types) {
        m_mainWindow.RemoveToolWindow(m_types.get());
    }
}

void TCpuBrowsersProgram::ShowParams() {
    if (m_params) {
        m_params->show();
        m_params->raise();
        m_params->activateWindow();
        return;
    }
    {
        const TBusyCaption busy("Creating CPU parameters");
        m_params = std::make_unique<TCpuParamsWin>(
            [this] {
                return m_services.CurrentProject() != nullptr ? MakeBrowsingBeans()
                                                              : std::make_unique<TBrowsingCpus>();
            },
            [this](const std::string& type, const std::string& variant) {
                if (TProjectStd* project = m_services.CurrentProject()) {
                    (void)project->AddBean(type, variant, false, true, true);
                }
            },
            [this] {
                const TProjectStd* project = m_services.CurrentProject();
                return project != nullptr && !project->Status().Frozen;
            });
        m_params->setAttribute(Qt::WA_QuitOnClose, false);
        m_params->onClosed = [this] {
            if (m_params) {
                m_mainWindow.RemoveToolWindow(m_params.get());
                m_params.release()->deleteLater();
            }
        };
        m_mainWindow.AddToolWindow(m_params.get());
        TNonEditingTool::Follow(*m_params, m_mainWindow.Presenter());
        m_params->RebuildList(AnyQuery());
        // A new overview takes the Target CPU window's place and size.
        if (targetCpuWindow != nullptr) {
            m_params->move(targetCpuWindow->frameGeometry().topLeft());
            m_params->resize(targetCpuWindow->size());
        }
    }
    m_params->show();
    m_params->raise();
    m_params->activateWindow();
    m_params->RunQuery();
}

// The main window's application panel (the project panel), which the types overview covers.
QWidget* TCpuBrowsersProgram::ApplicationPanel() const {
    for (QWidget* child :
         m_mainWindow.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() && child->inherits("ds::TProjectPanel")) {
            return child;
        }
    }
    return nullptr;
}

void TCpuBrowsersProgram::ShowTypes() {
    if (!m_types) {
        const TBusyCaption busy("Creating CPU variants");
        // The models' beans live in a record of their own, so the list needs no project.
        m_types = std::make_unique<TCpuVariantsWin>(
            MakeModelBeans(), m_preview,
            [this](const std::string& type, const std::string& variant) {
                if (TProjectStd* current = m_services.CurrentProject()) {
                    (void)current->AddBean(type, variant, false, true, true);
                    // The overview covers the project panel: show the panel with the new CPU.
                    if (QWidget* panel = ApplicationPanel()) {
                        TPlacedWidget placed(*panel, false);
                        BringFormToFront(&placed);
                    }
                }
            },
            [this] {
                const TProjectStd* current = m_services.CurrentProject();
                return current != nullptr && !current->Status().Frozen;
            },
            &m_mainWindow.BeanImageList());
        m_types->setAttribute(Qt::WA_QuitOnClose, false);
        m_types->onClosed = [this] {
            if (m_types) {
                m_mainWindow.RemoveToolWindow(m_types.get());
                m_types.release()->deleteLater();
            }
        };
        m_mainWindow.AddToolWindow(m_types.get());
        TNonEditingTool::Follow(*m_types, m_mainWindow.Presenter());
        if (const QWidget* panel = ApplicationPanel()) {
            m_types->setGeometry(panel->geometry());
        }
    }
    m_types->show();
    m_types->raise();
    m_types->activateWindow();
}

void TCpuBrowsersProgram::CloseBrowsers() {
    if (m_params) {
        m_params->close();
    }
    if (m_types) {
        m_types->close();
    }
}

} // namespace ds
