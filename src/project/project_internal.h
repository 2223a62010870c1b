#pragma once
// Helpers shared by the project container's source files: the project's answers to the
// template language's project operations, and small node-list helpers.

#include "project/comp.h"
#include "project/project.h"
#include "project/value_guard.h"

#include "template/i_template_host.h"
#include "template/library_call.h"

namespace ds {

// The value of a flag for a scope; restored also when the scope is left by an exception.
class TFlagScope final {
public:
    TFlagScope(bool& flag, bool value) : m_flag(flag), m_old(flag) { m_flag = value; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// A template's library call with a window text: a library that takes a parent gets the main
// window's handle; any other keeps the main window busy under the window text, and an
// activation of the busy main window brings the library's window to the front.
class TShellLibraryWindow final : public ILibraryCallWindow {
public:
    [[nodiscard]] void* ParentHandle() override;
    void BeginBusy(std::string_view windowText, std::function<bool()> focus) override;
    void EndBusy() override;
};

// Counts beans of a type and records the change dependencies of the running script and answers
// the code folder; the other project operations answer as a run without a project does.
class TProjectTemplateHost final : public ITemplateHost {
public:
    explicit TProjectTemplateHost(TProject& project) : m_project(project) {}
    ~TProjectTemplateHost() override;

    std::string InstallRoot() const override { return {}; }
    std::vector<std::string> DataRoots() const override { return {}; }
    // The project's code folder (the option EventsDirectory made absolute).
    std::string CodeDir() const override;
    std::string DriversDir() const override { return {}; }
    std::vector<std::string> UserModuleDirs() const override { return {}; }
    // A component's module file name of that kind, as its module is written.
    std::string ModuleFileName(const ITemplateComponent* component, int kind) const override;
    std::string ComponentName(const ITemplateComponent* component) const override;
    std::string ComponentTypeName(const ITemplateComponent* component) const override;
    // The names of a bean's method items in their order.
    std::vector<std::string> ComponentMethodNames(const ITemplateComponent* c) const override;
    // Whether the component's code generation mode is DONT_WRITE.
    bool KeepsModule(const ITemplateComponent* c) const override;
    std::string CompilerFileExt(int) const override { return {}; }
    int MaxOutputLineLen() const override { return 80; }
    ILibraryCallWindow& LibraryWindow() override { return m_libraryWindow; }
    // The enabled beans of the current component's type; in the dependency-recording mode the
    // look is recorded.
    int DeviceTypeCount(ITemplateComponent* current) override;
    // The key of the record is the owner's peripheral item that uses the device.
    void RecordChangeDependency(ITemplateComponent* current, std::string_view beanName,
                                std::string_view device) override;
    // A configuration of that name joins the project (the creation scripts of templates).
    void CreateConfiguration(std::string_view name) override;
    // A bean of that type joins the project as a bean added from the palette does; a CPU bean
    // becomes the project's CPU. nullptr when none was made.
    ITemplateComponent* AddBean(std::string_view type) override;
    // Through the registered attribute table (ItemAttributes), else as without a project.
    std::optional<std::string> GetItemAttribute(TMacroProcessor& mp, std::string_view item,
                                                std::string_view attribute) override;
    void SetItemAttribute(TMacroProcessor& mp, std::string_view item, std::string_view attribute,
                          std::string_view value) override;
    // The handler lines a bean's event collects in this run (kind 0 header, 1 code), which the
    // event modules receive; nullptr for a component or an event the bean does not have.
    std::vector<std::string>* EventOutput(ITemplateComponent* c, std::string_view event,
                                          int kind) override;
    // The program's warning beep (the status record's owner has dealt with held beeps).
    void Beep() override;

private:
    [[nodiscard]] bool Recording() const;

    TProject& m_project;
    mutable TNullTemplateHost m_null;
    TShellLibraryWindow m_libraryWindow;
};

// A component made for loading draws numbers for itself and its inherited beans before it reads
// the stored ones; the draws go back, so loading the same text twice gives the same counter.
void GiveBackDrawnNumbers(TKS_Sts& sts, std::int32_t before, const TComp& comp);

// The list index of a node: its node kind, and 2 for a CPU bean (components all carry the
// bean kind).
[[nodiscard]] inline int KindOf(const TPrjNode& node) {
    if (const auto* comp = dynamic_cast<const TComp*>(&node);
        comp != nullptr && comp->IsCpuBean()) {
        return static_cast<int>(TNodeKind::CpuBean);
    }
    return static_cast<int>(node.NodeKind());
}

} // namespace ds
