#include "cpuviews/ui/cpu_browsers_program.h"

#include "cpu/cpu_bean.h"
#include "cpuviews/ui/cpu_params_win.h"
#include "cpuviews/ui/cpu_variants_win.h"
#include "environment/catalogue.h"
#include "foundation/ks_sts.h"
#include "foundation/message_box.h"
#include "project/comp.h"
#include "project/project_std.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"

#include <cstdint>
#include <exception>

namespace ds {

namespace {

constexpr int LastCpuModel = 11;

// Browsing beans never join the project, so the node numbers they draw from the status record go
// back when they are made: the project's counter (saved as "ProjectCompNumb") stays as its own
// nodes left it.
class TBrowsingNumbers final {
public:
    explicit TBrowsingNumbers(TKS_Sts& status)
        : m_status(status), m_counter(status.NodeIdCounter) {}
    ~TBrowsingNumbers() { m_status.NodeIdCounter = m_counter; }
    TBrowsingNumbers(const TBrowsingNumbers&) = delete;
    TBrowsingNumbers& operator=(const TBrowsingNumbers&) = delete;

private:
    TKS_Sts& m_status;
    std::int32_t m_counter;
};

// A browsing bean of each installed CPU whose model loads, last installed first; a CPU whose
// bean cannot be made is reported and the others are still made.
std::vector<std::unique_ptr<TComp>> MakeBrowsingBeans(TKS_Sts& status) {
    const TBrowsingNumbers numbers(status);
    if (!Catalogue().InstalledCpus) {
        ScanInstalledCpus(&status);
    }
    std::vector<std::unique_ptr<TComp>> beans;
    if (!Catalogue().InstalledCpus) {
        return beans;
    }
    const TCatalogueList& installed = *Catalogue().InstalledCpus;
    for (auto entry = installed.rbegin(); entry != installed.rend(); ++entry) {
        const int index = FindCpuModelIndex(entry->Name);
        if (index < 0 || index > LastCpuModel) {
            continue;
        }
        try {
            std::unique_ptr<TComp> bean = CreateCpuBean(index, true, 0, &status);
            auto* cpu = dynamic_cast<TCpu*>(bean.get());
            std::string reason;
            if (cpu != nullptr && cpu->InitModel(reason)) {
                bean->SetName("CpuPar" + std::to_string(beans.size()));
                beans.push_back(std::move(bean));
            }
        } catch (const std::exception&) {
            (void)ShowMessageBox(MsgKindError | MsgButtonOk,
                                 "Error in creating CPU bean: " + GetCompTypeName(index));
        }
    }
    return beans;
}

// A bean of each built-in CPU model, its model not yet loaded; a model whose bean cannot be made
// is reported and the others are still made.
std::vector<std::unique_ptr<TComp>> MakeModelBeans(TKS_Sts& status) {
    const TBrowsingNumbers numbers(status);
    std::vector<std::unique_ptr<TComp>> beans;
    for (int index = 0; index <= LastCpuModel; ++index) {
        try {
            std::unique_ptr<TComp> bean = CreateCpuBean(index, true, 0, &status);
            if (dynamic_cast<TCpu*>(bean.get()) != nullptr) {
                bean->SetName("CpuVar" + std::to_string(beans.size()));
                beans.push_back(std::move(bean));
            }
        } catch (const std::exception&) {
            (void)ShowMessageBox(MsgKindError | MsgButtonOk,
                                 "Error in creating CPU bean: " + GetCompTypeName(index));
        }
    }
    return beans;
}

} // namespace

TCpuBrowsersProgram::TCpuBrowsersProgram(TShellServices& services, TKS_MainPanel& mainWindow)
    : m_services(services), m_mainWindow(mainWindow),
      m_preview([&services]() -> TProject* { return services.CurrentProject(); }) {}

TCpuBrowsersProgram::~TCpuBrowsersProgram() {
    if (m_params) {
        m_mainWindow.RemoveToolWindow(m_params.get());
    }
    if (m_types) {
        m_mainWindow.RemoveToolWindow(m_types.get());
    }
}

void TCpuBrowsersProgram::ShowParams() {
    if (!m_params) {
        m_params = std::make_unique<TCpuParamsWin>(
            [this] {
                TProjectStd* project = m_services.CurrentProject();
                return project != nullptr ? MakeBrowsingBeans(project->Status())
                                          : std::vector<std::unique_ptr<TComp>>{};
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
        m_params->RebuildList(AnyQuery());
    }
    m_params->show();
    m_params->raise();
    m_params->activateWindow();
    m_params->RunQuery();
}

void TCpuBrowsersProgram::ShowTypes() {
    if (!m_types) {
        TProjectStd* project = m_services.CurrentProject();
        m_types = std::make_unique<TCpuVariantsWin>(
            project != nullptr ? MakeModelBeans(project->Status())
                               : std::vector<std::unique_ptr<TComp>>{},
            m_preview,
            [this](const std::string& type, const std::string& variant) {
                if (TProjectStd* current = m_services.CurrentProject()) {
                    (void)current->AddBean(type, variant, false, true, true);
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
