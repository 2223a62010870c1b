#pragma once
// What the template language's directives and built-in functions ask of the project, the
// environment and the main window: folders, project changes, item attributes, event outputs and
// the beep. The status record implements it next to IMacroOwner; runs without one (and tests)
// use the null host, whose folders are empty and whose project changes do nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class ILibraryCallWindow;
class IMacroOwner;
class ITemplateComponent;
class TMacroProcessor;

class ITemplateHost {
public:
    virtual ~ITemplateHost();

    // Folders as native absolute paths; empty when unknown.
    [[nodiscard]] virtual std::string InstallRoot() const = 0;
    // The data roots, user root first (include files and "%FILE!" sources live there).
    [[nodiscard]] virtual std::vector<std::string> DataRoots() const = 0;
    // The code folder of the project (the symbol Dir_Events).
    [[nodiscard]] virtual std::string CodeDir() const = 0;
    // The drivers folder of the generation (the symbol Dir_Drivers).
    [[nodiscard]] virtual std::string DriversDir() const = 0;
    // Further folders where the project keeps user modules.
    [[nodiscard]] virtual std::vector<std::string> UserModuleDirs() const = 0;
    // The module file name (without folder) of a component for a module kind; empty when it has
    // none. Without a component the caller builds the name from the run title.
    [[nodiscard]] virtual std::string ModuleFileName(const ITemplateComponent* component,
                                                     int moduleKind) const = 0;
    // The bean name of a component (it names its manifest constants).
    [[nodiscard]] virtual std::string ComponentName(const ITemplateComponent* component) const = 0;
    // The type name of a component's bean and the names of its methods in their order (an
    // include of "Common\" + type + method + ".inc" tells the method being written).
    [[nodiscard]] virtual std::string
    ComponentTypeName(const ITemplateComponent* component) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    ComponentMethodNames(const ITemplateComponent* component) const = 0;
    // The component's code generation mode is DONT_WRITE (its module is kept as it is).
    [[nodiscard]] virtual bool KeepsModule(const ITemplateComponent* component) const = 0;
    // The extension of a module kind from the target compiler description (GetCompilerFileExt).
    [[nodiscard]] virtual std::string CompilerFileExt(int moduleKind) const = 0;
    // The longest output line ("%+" wrapping); 80 without a compiler description.
    [[nodiscard]] virtual int MaxOutputLineLen() const = 0;
    [[nodiscard]] virtual ILibraryCallWindow& LibraryWindow() = 0;

    // Beans of the current component's type in the project; records the dependency in the
    // dependency-recording mode.
    [[nodiscard]] virtual int DeviceTypeCount(ITemplateComponent* current) = 0;
    // Records that the current component depends on the named bean, the owner of the device
    // (dependency-recording mode): editing the owner's item that uses the device runs the current
    // component's script again.
    virtual void RecordChangeDependency(ITemplateComponent* current, std::string_view beanName,
                                        std::string_view device) = 0;
    virtual void CreateConfiguration(std::string_view name) = 0;
    // Adds a bean of the type; the new bean, or nullptr when none was added.
    virtual ITemplateComponent* AddBean(std::string_view type) = 0;
    // The item-attribute operations of "%get" and "%set"; they report their own errors through
    // the processor, at the line being run (nullopt then).
    [[nodiscard]] virtual std::optional<std::string>
    GetItemAttribute(TMacroProcessor& mp, std::string_view item, std::string_view attribute) = 0;
    virtual void SetItemAttribute(TMacroProcessor& mp, std::string_view item,
                                  std::string_view attribute, std::string_view value) = 0;
    // The output list of a component's event for a module kind (0 interface, 1 implementation);
    // nullptr when the component has no such event.
    [[nodiscard]] virtual std::vector<std::string>*
    EventOutput(ITemplateComponent* component, std::string_view event, int moduleKind) = 0;
    // The "%errorBeep" sound (only noted while beeps are suppressed).
    virtual void Beep() = 0;
};

class TNullTemplateHost final : public ITemplateHost {
public:
    ~TNullTemplateHost() override;
    std::string InstallRoot() const override { return {}; }
    std::vector<std::string> DataRoots() const override { return {}; }
    std::string CodeDir() const override { return {}; }
    std::string DriversDir() const override { return {}; }
    std::vector<std::string> UserModuleDirs() const override { return {}; }
    std::string ModuleFileName(const ITemplateComponent*, int) const override { return {}; }
    std::string ComponentName(const ITemplateComponent*) const override { return {}; }
    std::string ComponentTypeName(const ITemplateComponent*) const override { return {}; }
    std::vector<std::string> ComponentMethodNames(const ITemplateComponent*) const override {
        return {};
    }
    bool KeepsModule(const ITemplateComponent*) const override { return false; }
    std::string CompilerFileExt(int) const override { return {}; }
    int MaxOutputLineLen() const override { return 80; }
    ILibraryCallWindow& LibraryWindow() override;
    int DeviceTypeCount(ITemplateComponent*) override { return 0; }
    void RecordChangeDependency(ITemplateComponent*, std::string_view, std::string_view) override {}
    void CreateConfiguration(std::string_view) override {}
    ITemplateComponent* AddBean(std::string_view) override { return nullptr; }
    // Without a project no bean item can be read or written: the access is refused with the
    // item-attribute operation's message for the case.
    std::optional<std::string> GetItemAttribute(TMacroProcessor& mp, std::string_view item,
                                                std::string_view attribute) override;
    void SetItemAttribute(TMacroProcessor& mp, std::string_view item, std::string_view attribute,
                          std::string_view value) override;
    std::vector<std::string>* EventOutput(ITemplateComponent*, std::string_view, int) override {
        return nullptr;
    }
    // A run without a project beeps as one with a project does.
    void Beep() override;
};

// The host of the owner's status record: the owner itself when it implements ITemplateHost,
// else a null host.
[[nodiscard]] ITemplateHost& TemplateHost(IMacroOwner& owner);

} // namespace ds
