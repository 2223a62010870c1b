#include "editor/ui/source_editor_window.h"

#include "codegen/generated_files.h"
#include "codegen/model_services.h"
#include "editor/editor_colors.h"
#include "editor/editor_desktop_section.h"
#include "editor/editor_disk.h"
#include "editor/editor_settings.h"
#include "editor/i_editor_context.h"
#include "editor/i_editor_debugger.h"
#include "editor/i_external_text_editor.h"
#include "editor/source_editor.h"
#include "editor/tool_external_text_editor.h"
#include "editor/ui/editor_win.h"
#include "environment/project_options.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "project/bean.h"
#include "project/comp.h"
#include "project/project_std.h"
#include "projectui/project_tree.h"
#include "shell/build_commands.h"
#include "shell/desktop_file.h"
#include "shell/main_menu_presenter.h"
#include "shell/shell_services.h"
#include "shell/ui/ks_main_panel.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace ds {

namespace {

// The editor's view of the program: the current project's compiler, the loaded descriptions
// and the desktop's backup option.
class TProgramEditorContext final : public IEditorContext {
public:
    explicit TProgramEditorContext(TShellServices& services) : m_services(services) {}
    [[nodiscard]] const TCompilerDesc* TargetCompiler() const override {
        const TKS_Sts* status = CurrentStatus();
        return status != nullptr ? status->Compiler : nullptr;
    }
    [[nodiscard]] const TCompilerDescriptions* Compilers() const override {
        return m_services.Model() != nullptr ? &m_services.Model()->CompilerDescriptions()
                                             : nullptr;
    }
    [[nodiscard]] int BackupCopies() const override {
        return m_services.Options().NumberOfBackupCopies;
    }
    // The project's documents and the extra files of the last generation: these reload
    // without a question after a generation, as code and header modules do.
    [[nodiscard]] std::vector<std::string> GeneratedFiles() const override {
        const TProjectStd* project = m_services.CurrentProject();
        if (project == nullptr) {
            return {};
        }
        return ProjectGeneratedFiles(*project, TGeneratedFileFlags::ProjectDocuments |
                                                   TGeneratedFileFlags::ExtraFiles34);
    }
    [[nodiscard]] std::string ProjectDir() const override {
        const TProjectStd* project = m_services.CurrentProject();
        return project != nullptr ? project->Status().ProjectDir : std::string();
    }
    [[nodiscard]] bool Terminating() const override { return IsAppTerminating(); }
    [[nodiscard]] std::vector<THintMethod> HintMethods(std::string_view name) const override {
        std::vector<THintMethod> methods;
        const TProjectStd* project = m_services.CurrentProject();
        if (project == nullptr) {
            return methods;
        }
        std::vector<TComp*> beans = project->ProjectBeans();
        std::reverse(beans.begin(), beans.end());
        if (project->TargetCpuBean() != nullptr) {
            beans.push_back(project->TargetCpuBean());
        }
        for (const TComp* bean : beans) {
            const auto* withDescription = dynamic_cast<const TBean*>(bean);
            const std::string device = bean->GetDeviceName();
            if (!bean->GetEnabled() ||
                (withDescription != nullptr && withDescription->IsPlaceholder()) ||
                device.size() >= name.size()) {
                continue;
            }
            for (int i = bean->GetMethodCount() - 1; i >= 0; --i) {
                const TSelection selection = bean->GetMethodSelected(i);
                if (selection == TSelection::Always || selection == TSelection::Yes) {
                    methods.push_back(
                        {device + "_" + bean->GetUserMethodName(i), bean->GetMethodHintText(i)});
                }
            }
        }
        return methods;
    }
    // A drag of the current project's tree is one its tree prepared and has not ended.
    [[nodiscard]] std::optional<TTreeDrag> ProjectTreeDrag() const override {
        const TProjectTree* tree = CurrentTree();
        if (tree == nullptr || tree->DragKind() == TProjectTree::NoDrag ||
            tree->DragKind() == TProjectTree::BadDrag) {
            return std::nullopt;
        }
        return TTreeDrag{tree->DragKind(), static_cast<int>(tree->Selection().size())};
    }
    [[nodiscard]] bool TreeDropInLine(bool shiftHeld) const override {
        const TProjectTree* tree = CurrentTree();
        return tree != nullptr && tree->UseAssemblerStep(shiftHeld);
    }
    [[nodiscard]] std::string TreeDragText(bool& asLine) const override {
        const TProjectTree* tree = CurrentTree();
        return tree != nullptr ? tree->GetCallText(asLine) : std::string();
    }

private:
    [[nodiscard]] TProjectTree* CurrentTree() const {
        TProjectStd* project = m_services.CurrentProject();
        return project != nullptr ? dynamic_cast<TProjectTree*>(project->ProjectTree()) : nullptr;
    }

    TShellServices& m_services;
};

struct TProgramSourceEditor {
    TProgramSourceEditor(TShellServices& services, QWidget* mainWindow)
        : mainPanel(dynamic_cast<TKS_MainPanel*>(mainWindow)), context(services),
          toolEditor([this]() -> TBuildCommands& { return mainPanel->MenuPresenter().Build(); }),
          window(std::make_unique<TEditorWin>(settings, context, disk, External(), mainWindow)),
          service(window->Presenter(), *window, disk),
          section(window->Presenter(), settings, Place(services, *window)),
          desktop(services.Desktop()) {
        (void)EditorColors();
        window->resize(700, 500);
        if (mainPanel != nullptr) {
            // The Edit menu reaches the window while it is active; the busy state disables it.
            window->SetEditMenuOwner(&mainPanel->Presenter());
            mainPanel->AddToolWindow(window.get());
        }
        service.SetDebug(&window->Debug());
        SetSourceEditor(&service);
        SetEditorDebugDisplay(window.get());
        desktop.Register(&section);
    }
    ~TProgramSourceEditor() {
        desktop.Unregister(&section);
        SetEditorDebugDisplay(nullptr);
        SetSourceEditor(nullptr);
        if (mainPanel != nullptr) {
            mainPanel->RemoveToolWindow(window.get());
        }
    }
    TProgramSourceEditor(const TProgramSourceEditor&) = delete;
    TProgramSourceEditor& operator=(const TProgramSourceEditor&) = delete;

    // The "External Text Editor" tool among the main window's tools; none without that window.
    IExternalTextEditor& External() {
        return mainPanel != nullptr ? static_cast<IExternalTextEditor&>(toolEditor) : noEditor;
    }

    TKS_MainPanel* mainPanel;
    TEditorSettings settings;
    TProgramEditorContext context;
    TEditorDisk disk;
    TToolExternalTextEditor toolEditor;
    TNoExternalTextEditor noEditor;
    std::unique_ptr<TEditorWin> window;
    TSourceEditor service;
    TEditorDesktopSection section;
    TDesktopFile& desktop;

    static TEditorDesktopPlace Place(TShellServices& services, TEditorWin& window) {
        TEditorDesktopPlace place;
        place.normalRect = [&window]() -> std::optional<TRect> {
            // A window never shown nor placed has no place to remember: the next start
            // gives it its first place afresh.
            if (window.isMinimized() || window.isMaximized() ||
                (!window.isVisible() && !window.testAttribute(Qt::WA_Moved))) {
                return std::nullopt;
            }
            const QRect r = window.geometry();
            return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        };
        place.applyRect = [&window](const TRect& r) {
            window.setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        };
        place.screen = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
            return TScreenSize{area.width(), area.height()};
        };
        place.formerProjectDir = [&services] { return services.Desktop().FormerProjectDir(); };
        place.projectDir = [&services] {
            const TProjectStd* project = services.CurrentProject();
            return project != nullptr ? project->Status().ProjectDir : std::string();
        };
        place.homeDir = [] { return InstallRoot(); };
        place.captureSettings = [&window] { window.CaptureEditorSettings(); };
        place.applySettings = [&window] {
            window.ApplyEditorSettings();
            window.PlaceToolBar();
        };
        return place;
    }
};

} // namespace

std::shared_ptr<void> MakeProgramSourceEditor(TShellServices& services, QWidget* mainWindow) {
    return std::make_shared<TProgramSourceEditor>(services, mainWindow);
}

TEditorWin* SourceEditorWindow(const std::shared_ptr<void>& editor) {
    return editor ? static_cast<TProgramSourceEditor*>(editor.get())->window.get() : nullptr;
}

} // namespace ds
