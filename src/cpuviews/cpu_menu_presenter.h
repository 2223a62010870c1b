#pragma once
// The Target CPU window's context menu: which peripheral commands it offers over a pin, a
// peripheral button or a block-diagram picture, the beans and templates that could use the
// peripheral, each command, and the choice of the bean that owns a resource (with a chooser
// when several beans use it). The window shows what the presenter prepared and forwards the
// chosen entries.

#include "cpuviews/block_diagram.h"
#include "cpuviews/io_view.h"
#include "devices/device_feature_set.h"
#include "project/alloc_entry.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// How the catalogue knows a bean type.
enum class TMenuBeanKind : std::uint8_t {
    NotInstalled,
    // Made only as a shared bean of another one.
    InheritanceOnly,
    // A variant of another type for one CPU family, shown under its base name.
    FamilyVariant,
    Plain
};

// What the menu asks of the project, its target CPU, the catalogue and the options. Beans are
// named by their device names.
class ICpuMenuModel {
public:
    virtual ~ICpuMenuModel();
    // A current project with a CPU bean.
    [[nodiscard]] virtual bool HasCpu() const = 0;
    [[nodiscard]] virtual bool IsCpuPreview() const = 0;
    // The project's generated code is frozen.
    [[nodiscard]] virtual bool Frozen() const = 0;
    // The options "PeripheralInitialization", "PreferTemplatesToBeans" and "AutoConnectDevice".
    [[nodiscard]] virtual bool PeripheralInitialization() const = 0;
    [[nodiscard]] virtual bool PreferTemplatesToBeans() const = 0;
    [[nodiscard]] virtual bool AutoConnectDevice() const = 0;

    [[nodiscard]] virtual TDeviceFeatureSet Features(std::string_view device) const = 0;
    // A device of the features may take a new name now.
    [[nodiscard]] virtual bool CanRename(const TDeviceFeatureSet& features) const = 0;
    [[nodiscard]] virtual bool IsDeviceInShareGroup(std::string_view device) const = 0;
    [[nodiscard]] virtual std::string DefaultName(std::string_view device) const = 0;
    [[nodiscard]] virtual std::string PinName(int pin) const = 0;
    [[nodiscard]] virtual std::string CpuTypeName() const = 0;
    [[nodiscard]] virtual std::string CpuFamily() const = 0;
    [[nodiscard]] virtual bool HasPdfDocumentation(std::string_view name) const = 0;
    // The CPU's allocation list of the device.
    [[nodiscard]] virtual std::vector<TAllocEntry> DeviceBeans(std::string_view device) const = 0;
    [[nodiscard]] virtual bool HasFreeDeviceInEachGroup(std::string_view allocation) const = 0;
    [[nodiscard]] virtual std::map<std::string, std::vector<std::string>>
    RegisterDeviceGroups() const = 0;

    [[nodiscard]] virtual TMenuBeanKind BeanKind(std::string_view type) const = 0;
    // The saved templates of the bean type made for the CPU type.
    [[nodiscard]] virtual std::vector<std::string> Templates(std::string_view beanType,
                                                             std::string_view cpuType) const = 0;
    // The base bean type of the saved template of that name; empty for no template.
    [[nodiscard]] virtual std::string TemplateBaseType(std::string_view name) const = 0;

    // --- owners ---
    // The bean using the pin; empty for none or an owner that is no bean.
    [[nodiscard]] virtual std::string PinOwner(int pin) const = 0;
    // The device's owning bean (empty for none) and its state (6: used by more beans).
    [[nodiscard]] virtual std::string DeviceOwner(std::string_view device, int& state) const = 0;
    [[nodiscard]] virtual int DeviceUsageState(std::string_view device) const = 0;
    // The project's bean of that device name, searched from the last; empty for none.
    [[nodiscard]] virtual std::string BeanNamed(std::string_view name) const = 0;
    // The beans using the resource, or any of the resources.
    [[nodiscard]] virtual std::vector<std::string> UsersOf(std::string_view resource) const = 0;
    [[nodiscard]] virtual std::vector<std::string>
    UsersOfAny(const std::vector<std::string>& resources) const = 0;
    [[nodiscard]] virtual std::vector<std::string> Closure(std::string_view device) const = 0;
    // The project tree selects the bean (a CPU bean or bean of that name), telling how it was
    // clicked (0 plain, 1 double, 2 context) and where; false when there is no such bean.
    virtual bool NotifySelectedBean(std::string_view bean, int x, int mode, int y) = 0;

    // --- changes ---
    // Adds a bean of the type or template, connecting it automatically when asked; false when
    // none was added.
    virtual bool AddBean(std::string_view type, bool autoConnect) = 0;
    // Connects the bean added last to the peripheral, or to one of its choice when empty:
    // 0 failed, 1 connected, 2 not applicable.
    virtual int ConnectAddedBean(std::string_view peripheral) = 0;
    // The project's rename of the device; true when the name changed.
    virtual bool RenamePeripheral(std::string_view device) = 0;
};

// One entry of the "&Add Bean/Template" submenu; "-" separates the bean types from templates.
struct TAddBeanEntry {
    std::string caption;
    bool enabled = true;
    friend bool operator==(const TAddBeanEntry&, const TAddBeanEntry&) = default;
};

// The state of the context menu's entries after a preparation.
struct TCpuMenuState {
    bool structureEnabled = false;
    bool renameEnabled = false;
    bool usageEnabled = false;
    bool initEnabled = false;
    bool initVisible = false;
    bool pdfVisible = false;
    bool pdfEnabled = false;
    bool addBeanVisible = false;
    bool addBeanEnabled = false;
    bool addBeanSeparatorVisible = false;
    std::vector<TAddBeanEntry> addBeans;
};

// What the menu asks of the windows.
class ICpuMenuView {
public:
    virtual ~ICpuMenuView();
    // The mouse cursor in screen coordinates.
    virtual void CursorPos(int& x, int& y) const = 0;
    // The structure of the peripheral, or of its modes when modes are given, at (x, y).
    virtual void ShowStructure(const std::string& name, const std::vector<std::string>& modes,
                               int x, int y) = 0;
    // One entry chosen under the caption; -1 when cancelled.
    virtual int ChooseFromList(const std::string& caption, const std::vector<std::string>& entries,
                               int x, int y) = 0;
    // The Peripheral Inspector shows the peripheral and comes to the front.
    virtual void ShowPeripheralUsage(const std::string& name) = 0;
    virtual void ShowPeripheralInit(const std::string& name) = 0;
    virtual void SearchPdfDocumentation(const std::string& name) = 0;
    // The "Bean: " chooser pops up at (x, y); its entries come back to OneOfMoreDevicesClick.
    virtual void PopupChooser(const std::vector<std::string>& captions, int x, int y) = 0;
    // A peripheral shown in the block diagram was renamed.
    virtual void PeripheralRenamed() = 0;
    // The members of a diagram picture pop up at (x, y), each with its own copy of the context
    // menu (menus[i] for members[i]); its commands come back with the member's number as tag.
    virtual void PopupMemberMenus(const std::vector<std::string>& members,
                                  const std::vector<TCpuMenuState>& menus, int x, int y) = 0;
};

// The menu's view until the window gives its own: nothing is shown, every choice cancelled.
class TNullCpuMenuView final : public ICpuMenuView {
public:
    void CursorPos(int& x, int& y) const override {
        x = 0;
        y = 0;
    }
    void ShowStructure(const std::string&, const std::vector<std::string>&, int, int) override {}
    int ChooseFromList(const std::string&, const std::vector<std::string>&, int, int) override {
        return -1;
    }
    void ShowPeripheralUsage(const std::string&) override {}
    void ShowPeripheralInit(const std::string&) override {}
    void SearchPdfDocumentation(const std::string&) override {}
    void PopupChooser(const std::vector<std::string>&, int, int) override {}
    void PeripheralRenamed() override {}
    void PopupMemberMenus(const std::vector<std::string>&, const std::vector<TCpuMenuState>&, int,
                          int) override {}
};

// The steps of PrepareLocalMenu.
inline constexpr int MenuStepReset = 1;
inline constexpr int MenuStepPeripheral = 2;
inline constexpr int MenuStepAddBean = 4;

inline constexpr std::string_view MenuBeanPrefix = "Bean: ";
inline constexpr std::string_view SelectModeCaption = "Select peripheral mode";

class TCpuMenuPresenter final {
public:
    TCpuMenuPresenter(ICpuMenuModel& model, ICpuMenuView& view);
    void SetView(ICpuMenuView& view) { m_view = &view; }

    // The shortest selected name when every name begins with it; else its part before its first
    // "_" when every name begins with that part and "_"; else empty.
    [[nodiscard]] static std::string GetCommonPeripheralName(const std::vector<std::string>& names);

    // steps: bits of MenuStep*; devices: a diagram image's device list, or none.
    void PrepareLocalMenu(int steps, const std::vector<std::string>* devices);
    // The menu opens over a diagram element (-1: none).
    void PopupOnDiagram(const TBlockDiagram& diagram, int element);
    // The menu opens over the package: what HitTest found there; resource is the button's
    // resolved name and buttonImage its icon.
    void PopupOnPackage(THit hit, int pinNo, const std::string& resource, int buttonImage,
                        const std::string& pinText);
    // The member submenus of a diagram picture: each member's menu prepared for it alone;
    // afterwards the members are the selection.
    [[nodiscard]] std::vector<TCpuMenuState>
    PrepareMemberMenus(const std::vector<std::string>& members,
                       const std::vector<std::string>& imageDevices, int x, int y);

    // --- commands; tag > 0 names the selected peripheral tag - 1 ---
    void PrphStructMnuClick(int tag);
    void RenamePrphMnuClick(int tag);
    void ShowPrphUsageMnuClick(int tag);
    void ShowPrphInitMnuClick(int tag);
    void SearchRelatedInfoInPDFdocMnuClick(int tag);
    void AddBeanMnuClick(const std::string& caption, int tag);

    // mode 0 plain click, 1 double click, 2 context click; pinNo >= 1 a pin, 0 a device,
    // negative the bean whose device name is name. True when a bean was selected or the chooser
    // of the beans popped up.
    bool SelectResourceOwner(int mode, int x, int y, const std::vector<std::string>& devices,
                             const std::string& name, int pinNo);
    void OneOfMoreDevicesClick(const std::string& caption);

    [[nodiscard]] const TCpuMenuState& State() const { return m_state; }
    [[nodiscard]] const std::vector<std::string>& SelectedPrphs() const { return m_selected; }
    void SetSelectedPrphs(std::vector<std::string> selected) { m_selected = std::move(selected); }
    [[nodiscard]] int ClickedPin() const { return m_clickedPin; }
    // The peripherals the Add Bean/Template submenu offers beans of; nullopt for none.
    [[nodiscard]] std::optional<std::vector<std::string>> AddBeanPrphs() const;
    // Whether the block diagram is shown (a rename rebuilds it then).
    bool diagramShown = false;

private:
    enum class TSource : std::uint8_t { None, Selected, Devices };
    void Reset();
    void PreparePeripheral(const std::vector<std::string>* devices);
    void PrepareAddBean(bool lastOnly);
    // The selected peripheral of the tag, else the only one or one the user chooses; nullopt
    // when cancelled or none is selected.
    [[nodiscard]] std::optional<std::string> TaggedOrChosen(int tag);
    [[nodiscard]] std::string AllocationName(const std::string& peripheral) const;

    ICpuMenuModel& m_model;
    ICpuMenuView* m_view;
    TCpuMenuState m_state;
    std::vector<std::string> m_selected;
    TSource m_source = TSource::None;
    std::vector<std::string> m_devices;
    int m_clickedPin = -1;
    std::string m_pinText;
    int m_menuX = 0;
    int m_menuY = 0;
    // The step of the peripheral entries ran in this preparation over a pin.
    bool m_pinPrepared = false;
    int m_popupX = 0;
    int m_popupY = 0;
    int m_popupMode = 0;
};

} // namespace ds
