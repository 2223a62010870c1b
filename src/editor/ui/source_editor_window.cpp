/*
 * Provides the program's source editor and puts off building its window until something has to be
 * shown. TSourceEditorOnDemand installs itself as the global source editor and debug display, and
 * registers a desktop section and an arranged window. Calls that must show something go through
 * Made(), which builds TProgramSourceEditor once and hands it the state kept so far; the others do
 * nothing or give a neutral answer while no window exists. TProgramEditorContext answers the
 * window's questions about the current project. The free functions at the end turn the host's
 * untyped handle back into the window.
 */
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
#include "shell/ui/arranged_window.h"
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
    // Keeps no project pointer: the methods look up the current project when called, so a change
    // of project needs no notice here.
    explicit TProgramEditorContext(TShellServices& services) : m_services(services) {}
    [[nodiscard]] const TCompilerDesc* TargetCompiler() const override {
        // The status can be null, and then there is no target compiler either.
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
    // Collects the selected methods of the enabled beans as device name, underscore and user
    // method name, with their hint texts. Only the length of name is used to narrow the beans; its
    // characters are not compared, so the result can hold methods of beans that name does not
    // refer to. Without a project the list is empty.
    [[nodiscard]] std::vector<THintMethod> HintMethods(std::string_view name) const override {
        std::vector<THintMethod> methods;
        const TProjectStd* project = m_services.CurrentProject();
        if (project == nullptr) {
            return methods;
        }
        // ProjectBeans() returns its own vector, so reversing it leaves the project's order alone.
        // The target CPU bean is added after the reversal and therefore comes last.
        std::vector<TComp*> beans = project->ProjectBeans();
        std::reverse(beans.begin(), beans.end());
        if (project->TargetCpuBean() != nullptr) {
            beans.push_back(project->TargetCpuBean());
        }
        for (const TComp* bean : beans) {
            // The cast gives null for a component that is not a TBean; the placeholder test is
            // then passed over and the component can still contribute.
            const auto* withDescription = dynamic_cast<const TBean*>(bean);
            const std::string device = bean->GetDeviceName();
            // A name that contains the device name and a method must be longer than the device
            // name. For "AS1_Send" (8 characters) a device "AS1" (3) is kept, while for the name
            // "AS1" it is skipped, as 3 >= 3.
            if (!bean->GetEnabled() ||
                (withDescription != nullptr && withDescription->IsPlaceholder()) ||
                device.size() >= name.size()) {
                continue;
            }
            // Methods are walked from last to first, matching the reversed order of the beans.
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
        // No tree, no drag and a bad drag all give the same empty answer; otherwise the result
        // carries the drag's kind and the number of selected items.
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
        // Null without a project, and also when the project's tree is absent or is not a
        // TProjectTree; the callers test for it.
        return project != nullptr ? dynamic_cast<TProjectTree*>(project->ProjectTree()) : nullptr;
    }

    TShellServices& m_services;
};

// The editor window and the service over it, made when the editor is first needed.
struct TProgramSourceEditor {
    // The initialisers depend on the order of the members: External() runs while the window is
    // being built and needs mainPanel, toolEditor and noEditor to exist already. The toolEditor
    // lambda uses mainPanel without a test, which holds because External() hands out toolEditor
    // only when mainPanel is set.
    TProgramSourceEditor(TShellServices& services, QWidget* mainWindow, TEditorSettings& settings)
        : mainPanel(dynamic_cast<TKS_MainPanel*>(mainWindow)), context(services),
          toolEditor([this]() -> TBuildCommands& { return mainPanel->MenuPresenter().Build(); }),
          window(std::make_unique<TEditorWin>(settings, context, disk, External(), mainWindow)),
          service(window->Presenter(), *window, disk) {
        (void)EditorColors();
        // A first size only; Made() replaces it when the settings record has a usable rectangle.
        window->resize(700, 500);
        // A main window of another type leaves mainPanel null; the editor then has no Edit menu
        // owner and is not listed as a tool window.
        if (mainPanel != nullptr) {
            // The Edit menu reaches the window while it is active; the busy state disables it.
            window->SetEditMenuOwner(&mainPanel->Presenter());
            mainPanel->AddToolWindow(window.get());
        }
        service.SetDebug(&window->Debug());
    }
    // The panel has to drop its pointer before the members are destroyed, as the window is deleted
    // right after this body. The main window must therefore still be alive here.
    ~TProgramSourceEditor() {
        if (mainPanel != nullptr) {
            mainPanel->RemoveToolWindow(window.get());
        }
    }
    // A copy would be wrong: the toolEditor lambda captures this, and the window and the service
    // were given references to members.
    TProgramSourceEditor(const TProgramSourceEditor&) = delete;
    TProgramSourceEditor& operator=(const TProgramSourceEditor&) = delete;

    // The "External Text Editor" tool among the main window's tools; none without that window.
    IExternalTextEditor& External() {
        // The cast gives both branches the common base type, which the conditional needs to yield
        // a reference.
        return mainPanel != nullptr ? static_cast<IExternalTextEditor&>(toolEditor) : noEditor;
    }

    TKS_MainPanel* mainPanel;
    TProgramEditorContext context;
    TEditorDisk disk;
    TToolExternalTextEditor toolEditor;
    TNoExternalTextEditor noEditor;
    // Declared after the context, disk and external editors it is given, and before the service
    // that works on it. Destruction runs the other way: service, window, then what they were
    // given.
    std::unique_ptr<TEditorWin> window;
    TSourceEditor service;
};

// The model's source editor and the editor's desktop section from the start; the window is made
// when something needs it (a file to show, a desktop that reopens files). Until then it keeps
// what the window is to take over: the settings record, the default folder and whether the
// project's view file was shown. No file is open without a window, which answers the questions
// about open and modified files.
class TSourceEditorOnDemand final : public ISourceEditor, public IEditorDebugDisplay {
public:
    // The section gets a function instead of a presenter: asked with make true it builds the
    // window, with false it returns null while there is none. So the section can look at the
    // editor without creating it.
    TSourceEditorOnDemand(TShellServices& services, QWidget* mainWindow)
        : m_services(services), m_mainWindow(mainWindow),
          m_section([this](bool make) { return make ? &Made().window->Presenter() : Presenter(); },
                    m_settings, Place()),
          m_desktop(services.Desktop()) {
        // From here on, global calls reach this object. Keep one instance at a time, because the
        // destructor clears these hooks without checking whose they are.
        SetSourceEditor(this);
        SetEditorDebugDisplay(this);
        m_desktop.Register(&m_section);
        // The main window's idle step gives the disassembly its background time.
        m_services.disassemblyIdle = [this] { return EditorDisassemblyIdle(); };
        // The default arrangement puts the editor where it puts the Target CPU window; a window
        // not made yet opens there.
        m_arranged.place = TArrangedPlace::EditorBounds;
        m_arranged.window = [this]() -> QWidget* { return Window(); };
        // While there is no window, the arrangement's rectangle lives in m_settings.Rect, and
        // Made() later applies it to the new window.
        m_arranged.remembered = [this] { return m_settings.Rect; };
        m_arranged.remember = [this](const TRect& bounds) { m_settings.Rect = bounds; };
        if (auto* mainPanel = dynamic_cast<TKS_MainPanel*>(m_mainWindow)) {
            mainPanel->AddArrangedWindow(&m_arranged);
        }
    }
    // Undoes the constructor's registrations in reverse order. The window is destroyed only after
    // this body, with the members, so by then no hook leads to this object any more.
    ~TSourceEditorOnDemand() override {
        if (auto* mainPanel = dynamic_cast<TKS_MainPanel*>(m_mainWindow)) {
            mainPanel->RemoveArrangedWindow(&m_arranged);
        }
        // The function captured this and would otherwise outlive the object it calls.
        m_services.disassemblyIdle = nullptr;
        m_desktop.Unregister(&m_section);
        SetEditorDebugDisplay(nullptr);
        SetSourceEditor(nullptr);
    }
    TSourceEditorOnDemand(const TSourceEditorOnDemand&) = delete;
    TSourceEditorOnDemand& operator=(const TSourceEditorOnDemand&) = delete;

    [[nodiscard]] TEditorWin* Window() const { return m_made ? m_made->window.get() : nullptr; }

    // The one place that builds the window. The first call builds it and passes on the kept state;
    // later calls return the same object. Call it only where a window is really wanted, and use
    // m_made or Window() for a mere question.
    TProgramSourceEditor& Made() {
        if (m_made) {
            return *m_made;
        }
        m_made = std::make_unique<TProgramSourceEditor>(m_services, m_mainWindow, m_settings);
        TEditorWin& window = *m_made->window;
        // What a desktop read before gave the settings record and the place.
        if (m_settings.Rect.left < m_settings.Rect.right &&
            m_settings.Rect.top < m_settings.Rect.bottom) {
            // Right and bottom are exclusive, so a record of 100, 80, 900, 680 gives a window at
            // 100, 80 of 800 by 600. A rectangle with no width or height is passed over and the
            // window keeps its first size.
            window.setGeometry(m_settings.Rect.left, m_settings.Rect.top,
                               m_settings.Rect.right - m_settings.Rect.left,
                               m_settings.Rect.bottom - m_settings.Rect.top);
        }
        // The same two steps as applySettings in Place(), which does nothing without a window;
        // settings read before now take effect here.
        window.ApplyEditorSettings();
        window.PlaceToolBar();
        // After this the service holds both values, and the setters no longer update the members
        // here.
        m_made->service.SetDefaultDirectory(m_defaultDirectory);
        m_made->service.SetViewFileShown(m_viewFileShown);
        // A run under the debugger shows its state in a window made during it.
        window.EditorDebugStateChanged();
        return *m_made;
    }

    bool OpenInEditor(std::string_view file, int line, bool focus) override {
        return Made().service.OpenInEditor(file, line, focus);
    }
    bool OpenDocumentReadOnly(std::string_view file) override {
        return Made().service.OpenDocumentReadOnly(file);
    }
    // Must not build a window merely to find nothing to save, so without one it answers
    // NothingModified at once.
    int SaveModifiedEditorFiles(std::string_view purpose, bool ask) override {
        constexpr int NothingModified = 1;
        return m_made ? m_made->service.SaveModifiedEditorFiles(purpose, ask) : NothingModified;
    }
    int SaveModifiedBeforeClosing(std::string_view purpose) override {
        constexpr int NothingModified = 1;
        return m_made ? m_made->service.SaveModifiedBeforeClosing(purpose) : NothingModified;
    }
    void CheckEditorFilesOnDisk(int mode) override {
        if (m_made) {
            m_made->service.CheckEditorFilesOnDisk(mode);
        }
    }
    void CloseEditorWindow(bool ask) override {
        if (m_made) {
            m_made->service.CloseEditorWindow(ask);
        }
    }
    void RenameFileInEditor(std::string_view oldName, std::string_view newName) override {
        if (m_made) {
            m_made->service.RenameFileInEditor(oldName, newName);
        }
    }
    void UpdateEditorFileKinds() override {
        if (m_made) {
            m_made->service.UpdateEditorFileKinds();
        }
    }
    [[nodiscard]] std::string GetActiveEditorFile() const override {
        return m_made ? m_made->service.GetActiveEditorFile() : std::string();
    }
    // The folder has one home at a time: the member before the window is made, the service
    // afterwards. The getter follows the same rule.
    void SetDefaultDirectory(std::string_view directory) override {
        if (m_made) {
            m_made->service.SetDefaultDirectory(directory);
        } else {
            // Copies the text, so the caller's buffer need not outlive the call.
            m_defaultDirectory = directory;
        }
    }
    [[nodiscard]] std::string GetDefaultDirectory() const override {
        return m_made ? m_made->service.GetDefaultDirectory() : m_defaultDirectory;
    }
    void ShowFileModal(std::string_view file, std::string_view compareWith) override {
        Made().service.ShowFileModal(file, compareWith);
    }
    void ShowTextModal(std::string_view file, const std::vector<std::string>& lines) override {
        Made().service.ShowTextModal(file, lines);
    }
    // A window that was made is not enough for true; the service has the last word.
    [[nodiscard]] bool HasEditorWindow() const override {
        return m_made && m_made->service.HasEditorWindow();
    }
    void PlaceEditorWindow(int left, int top, int width, int height) override {
        Made().service.PlaceEditorWindow(left, top, width, height);
    }
    // Kept here until Made() passes it on, like the default folder.
    void SetViewFileShown(bool shown) override {
        if (m_made) {
            m_made->service.SetViewFileShown(shown);
        } else {
            m_viewFileShown = shown;
        }
    }
    [[nodiscard]] bool DebuggablePositionActive() const override {
        return m_made && m_made->service.DebuggablePositionActive();
    }
    // Both act at the window's caret: none without a window.
    void RunToCursor() override {
        if (m_made) {
            m_made->service.RunToCursor();
        }
    }
    void ToggleBreakpoint() override {
        if (m_made) {
            m_made->service.ToggleBreakpoint();
        }
    }
    bool ShowModuleDisassembly(std::string_view module, int line) override {
        return Made().service.ShowModuleDisassembly(module, line);
    }
    // True even before a window exists, since OpenListInEditor makes one when called.
    [[nodiscard]] bool ListHooksInstalled() const override { return true; }
    void OpenListInEditor(std::string_view title, std::vector<std::string>& list, bool bringUp,
                          TListDocumentClosed onClose, TInspItem* item) override {
        Made().service.OpenListInEditor(title, list, bringUp, std::move(onClose), item);
    }
    // A list is open only in a window.
    void SyncListFromEditor(std::vector<std::string>& list) override {
        if (m_made) {
            m_made->service.SyncListFromEditor(list);
        }
    }
    void CloseListInEditor(std::vector<std::string>& list) override {
        if (m_made) {
            m_made->service.CloseListInEditor(list);
        }
    }

    // The debugger's calls reach a window made; Made() brings a later one up to date.
    void EditorDebugStateChanged() override {
        if (TEditorWin* window = Window()) {
            window->EditorDebugStateChanged();
        }
    }
    void RepaintEditorGutter() override {
        if (TEditorWin* window = Window()) {
            window->RepaintEditorGutter();
        }
    }
    void ClearEditorExecPoint() override {
        if (TEditorWin* window = Window()) {
            window->ClearEditorExecPoint();
        }
    }
    // Runs from the main window's idle step. It must not call Made(), or idle time alone would
    // create the window; without one it returns false.
    bool EditorDisassemblyIdle() override {
        TEditorWin* window = Window();
        return window != nullptr && window->EditorDisassemblyIdle();
    }

private:
    [[nodiscard]] TEditorWinPresenter* Presenter() const {
        return m_made ? &m_made->window->Presenter() : nullptr;
    }

    // Called while m_section is being initialised, when m_desktop and m_arranged do not exist yet.
    // The functions only capture this and read the members when they are called.
    TEditorDesktopPlace Place() {
        TEditorDesktopPlace place;
        // A minimised or maximised window gives no rectangle, because geometry() would then
        // describe that state and not the size to restore. A hidden window counts only if it has
        // been given a position, which Qt marks with WA_Moved.
        place.normalRect = [this]() -> std::optional<TRect> {
            const TEditorWin* window = Window();
            // A window never made, shown nor placed has no place to remember: the record keeps
            // the one read, and without one the next start gives it its first place afresh.
            if (window == nullptr || window->isMinimized() || window->isMaximized() ||
                (!window->isVisible() && !window->testAttribute(Qt::WA_Moved))) {
                return std::nullopt;
            }
            const QRect r = window->geometry();
            // QRect::right() and bottom() name the last pixel inside, so 1 is added to make them
            // exclusive. Left 100 and width 800 give right() 899, stored as 900; applyRect then
            // computes 900 - 100 = 800 again.
            return TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        };
        // Without a window nothing is moved here; Made() takes the rectangle from the settings
        // record instead.
        place.applyRect = [this](const TRect& r) {
            if (TEditorWin* window = Window()) {
                window->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
            }
        };
        place.screen = [] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            // Without a primary screen a size of 1024 by 768 is assumed. Only the size is passed
            // on, not the screen's position.
            const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
            return TScreenSize{area.width(), area.height()};
        };
        place.formerProjectDir = [this] { return m_services.Desktop().FormerProjectDir(); };
        place.projectDir = [this] {
            const TProjectStd* project = m_services.CurrentProject();
            return project != nullptr ? project->Status().ProjectDir : std::string();
        };
        place.homeDir = [] { return InstallRoot(); };
        // Without a window there is nothing newer to capture, and the record stays as it is.
        place.captureSettings = [this] {
            if (TEditorWin* window = Window()) {
                window->CaptureEditorSettings();
            }
        };
        place.applySettings = [this] {
            if (TEditorWin* window = Window()) {
                window->ApplyEditorSettings();
                window->PlaceToolBar();
            }
        };
        return place;
    }

    TShellServices& m_services;
    QWidget* m_mainWindow;
    // Shared by the window, the desktop section and the arrangement functions. It is declared
    // before m_made and m_section so that it exists before them and outlives them.
    TEditorSettings m_settings;
    // Used only until the window is made, as is m_viewFileShown.
    std::string m_defaultDirectory;
    bool m_viewFileShown = false;
    // Null until Made() first runs; the tests of this pointer decide between forwarding a call and
    // answering it here.
    std::unique_ptr<TProgramSourceEditor> m_made;
    TEditorDesktopSection m_section;
    TDesktopFile& m_desktop;
    // The main window is given this member's address, so it must be removed there before this
    // object goes.
    TArrangedWindow m_arranged;
};

} // namespace

// The handle hides the type but still destroys a TSourceEditorOnDemand, as make_shared stored the
// matching deleter.
std::shared_ptr<void> MakeProgramSourceEditor(TShellServices& services, QWidget* mainWindow) {
    return std::make_shared<TSourceEditorOnDemand>(services, mainWindow);
}

// Builds the window if needed. The cast from void is valid only for a handle from
// MakeProgramSourceEditor, whose pointer is exactly a TSourceEditorOnDemand and not one of its
// bases.
TEditorWin* SourceEditorWindow(const std::shared_ptr<void>& editor) {
    return editor ? static_cast<TSourceEditorOnDemand*>(editor.get())->Made().window.get()
                  : nullptr;
}

// Never builds the window: null means an empty handle or a window not made yet. The handle must
// come from the same maker.
TEditorWin* SourceEditorWindowIfMade(const std::shared_ptr<void>& editor) {
    return editor ? static_cast<TSourceEditorOnDemand*>(editor.get())->Window() : nullptr;
}

} // namespace ds
