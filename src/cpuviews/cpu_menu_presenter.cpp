/*
 * Prepares the state of the CPU context menu, carries out its commands and finds the bean that
 * owns a pin or device. A popup call resets the state, sets the selection, then fills in the
 * peripheral commands and the list of beans to add. The commands run later and read what the popup
 * left: the selected devices, the clicked pin, the menu position and the source of the bean list,
 * so a popup must come first. The owner search keeps its own position and mode for a choice made
 * later from its chooser.
 */
#include "cpuviews/cpu_menu_presenter.h"

#include "cpu/cpu_model_core.h"
#include "cpuviews/structure_texts.h"
#include "foundation/ascii.h"
#include "foundation/text_utils.h"
#include "projectui/i_prph_insp_window.h"

#include <algorithm>

namespace ds {

ICpuMenuModel::~ICpuMenuModel() = default;
ICpuMenuView::~ICpuMenuView() = default;

namespace {

// True for an empty list, so GetCommonPeripheralName rules that case out beforehand.
bool AllBeginWith(const std::vector<std::string>& names, std::string_view prefix) {
    return std::all_of(names.begin(), names.end(),
                       [&](const std::string& name) { return name.starts_with(prefix); });
}

// Keeps the order in which entries were first met. Duplicates within the added list are dropped
// too, because the search also covers entries just appended.
void AddUnique(std::vector<std::string>& list, const std::vector<std::string>& more) {
    for (const std::string& entry : more) {
        if (std::find(list.begin(), list.end(), entry) == list.end()) {
            list.push_back(entry);
        }
    }
}

// Compares captions alone. With the stable sorts below, entries with equal captions stay in the
// order they were collected.
bool TextLessThan(const TAddBeanEntry& a, const TAddBeanEntry& b) {
    return CompareText(a.caption, b.caption) < 0;
}

} // namespace

TCpuMenuPresenter::TCpuMenuPresenter(ICpuMenuModel& model, ICpuMenuView& view)
    : m_model(model), m_view(&view) {}

// Takes the shortest name if all names begin with it, else its part before the first underscore if
// all begin with that part and an underscore. TIM1 and TIM1_CH1 give TIM1, and so do TIM1_CH1 and
// TIM1_CH2; TIM1_A and TIM2_A give an empty text.
std::string TCpuMenuPresenter::GetCommonPeripheralName(const std::vector<std::string>& names) {
    if (names.empty()) {
        return {};
    }
    std::string shortest = names.front();
    // Stopping at 1 keeps the unsigned index from wrapping below zero; element 0 is already the
    // starting value.
    for (std::size_t i = names.size() - 1; i >= 1; --i) {
        if (names[i].size() < shortest.size()) {
            shortest = names[i];
        }
    }
    if (AllBeginWith(names, shortest)) {
        return shortest;
    }
    const std::size_t underscore = shortest.find('_');
    if (underscore == std::string::npos || underscore == 0) {
        return {};
    }
    const std::string part = shortest.substr(0, underscore);
    // The underscore belongs to the test: without it TIM1_A and TIM10_A would wrongly share the
    // name TIM1.
    return AllBeginWith(names, part + "_") ? part : std::string();
}

// No value means that the menu has no source of peripherals, which differs from an empty list:
// AddBeanMnuClick then adds the bean without looking for a peripheral to connect.
std::optional<std::vector<std::string>> TCpuMenuPresenter::AddBeanPrphs() const {
    switch (m_source) {
    case TSource::Selected:
        return m_selected;
    case TSource::Devices:
        return m_devices;
    case TSource::None:
        break;
    }
    return std::nullopt;
}

// --- preparation -------------------------------------------------------------------------------

void TCpuMenuPresenter::Reset() {
    // The selection and the clicked pin are deliberately left alone here: PrepareMemberMenus sets
    // the selection before a call that includes this reset and needs it afterwards.
    m_source = TSource::None;
    m_devices.clear();
    m_state = {};
    m_view->CursorPos(m_menuX, m_menuY);
    m_state.initVisible = m_model.PeripheralInitialization();
}

// Judges the whole selection by the features of its first device. With no selection or no
// features, the state stays as the reset left it.
void TCpuMenuPresenter::PreparePeripheral(const std::vector<std::string>* devices) {
    if (m_selected.empty()) {
        return;
    }
    const TDeviceFeatureSet features = m_model.Features(m_selected.front());
    if (features.Empty()) {
        return;
    }
    const bool pin = HasFeature(features, "ISPIN");
    // Also kept in a member, so that PrepareLocalMenu can tell whether this call went over a pin.
    m_pinPrepared = pin;
    m_state.structureEnabled = HasStructureView(features) || m_selected.size() > 1;
    m_state.usageEnabled = HasPrphInspView(features);
    m_state.renameEnabled = m_model.CanRename(features);
    // In a frozen project the source stays None, which hides the list of beans to add.
    if (!m_model.Frozen()) {
        // Over a pin whose image is known, the beans are offered for all devices of the image and
        // not just for the selection.
        if (pin && devices != nullptr) {
            m_source = TSource::Devices;
            m_devices = *devices;
        } else {
            m_source = TSource::Selected;
        }
    }
    m_state.addBeanVisible = m_source != TSource::None;
    m_state.initEnabled = m_model.IsDeviceInShareGroup(m_selected.front());
    m_state.pdfVisible = !pin;
}

// Selected names are translated to the default names used for the allocation lookup; image devices
// are used as they are. The menu and the later click both go through here, so they look up the
// same device.
std::string TCpuMenuPresenter::AllocationName(const std::string& peripheral) const {
    return m_source == TSource::Selected ? m_model.DefaultName(peripheral) : peripheral;
}

// Works in two stages: first the distinct installed bean types that fit the peripherals, then the
// templates of those types. Either stage may end up hidden by the options.
void TCpuMenuPresenter::PrepareAddBean(bool lastOnly) {
    if (m_state.pdfVisible) {
        m_state.pdfEnabled = m_model.HasPdfDocumentation(
            m_selected.empty() ? std::string() : m_model.DefaultName(m_selected.front()));
    }
    if (!m_state.addBeanVisible) {
        m_state.addBeanSeparatorVisible = false;
        return;
    }
    m_state.addBeanSeparatorVisible = true;
    m_state.addBeans.clear();
    std::vector<std::string> peripherals = AddBeanPrphs().value_or(std::vector<std::string>{});
    if (lastOnly && !peripherals.empty()) {
        // Narrows the offer to the last device, which is used when a pin was prepared in the same
        // call.
        peripherals = {peripherals.back()};
    }
    std::vector<TAddBeanEntry> types;
    // Peripherals and their lines are both walked from the end. The first line met for a bean type
    // decides its enabled flag; later lines with the same type are skipped.
    for (auto p = peripherals.rbegin(); p != peripherals.rend(); ++p) {
        const std::vector<TAllocEntry> lines = m_model.DeviceBeans(AllocationName(*p));
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            const bool collected = std::any_of(
                types.begin(), types.end(), [&](const auto& t) { return t.caption == line->Bean; });
            if (collected) {
                continue;
            }
            const TMenuBeanKind kind = m_model.BeanKind(line->Bean);
            if (kind == TMenuBeanKind::NotInstalled || kind == TMenuBeanKind::InheritanceOnly) {
                continue;
            }
            types.push_back({line->Bean, m_model.HasFreeDeviceInEachGroup(line->Allocation)});
        }
    }
    // Templates are only looked up through the types found, so without a type there is nothing to
    // offer.
    if (types.empty()) {
        m_state.addBeanEnabled = false;
        return;
    }
    std::vector<TAddBeanEntry> templates;
    const std::string cpuType = m_model.CpuTypeName();
    // Must run before the captions are shortened below, since the templates are looked up by the
    // full type name. Each template inherits the enabled flag of its bean type.
    for (const TAddBeanEntry& type : types) {
        for (const std::string& name : m_model.Templates(type.caption, cpuType)) {
            templates.push_back({name, type.enabled});
        }
    }
    if (m_model.PreferTemplatesToBeans()) {
        types.clear();
    } else {
        for (TAddBeanEntry& type : types) {
            if (m_model.BeanKind(type.caption) == TMenuBeanKind::FamilyVariant) {
                // Cuts the family suffix for display: ADC_X is shown as ADC. AddBeanMnuClick
                // appends the CPU family again to find the type.
                type.caption = type.caption.substr(0, type.caption.find('_'));
            }
        }
        std::stable_sort(types.begin(), types.end(), TextLessThan);
    }
    std::stable_sort(templates.begin(), templates.end(), TextLessThan);
    m_state.addBeans = types;
    if (!types.empty() && !templates.empty()) {
        // The divider appears only between two non-empty parts, so the list neither begins nor
        // ends with it.
        m_state.addBeans.push_back({"-", true});
    }
    m_state.addBeans.insert(m_state.addBeans.end(), templates.begin(), templates.end());
    m_state.addBeanEnabled = !m_state.addBeans.empty();
}

// The steps are bits and run in a fixed order: reset, peripheral, beans to add. The last depends
// on the source chosen by the second, whether in this call or an earlier one.
void TCpuMenuPresenter::PrepareLocalMenu(int steps, const std::vector<std::string>* devices) {
    if ((steps & MenuStepReset) != 0) {
        Reset();
    }
    bool pinPrepared = false;
    if ((steps & MenuStepPeripheral) != 0) {
        // PreparePeripheral can return before it sets this flag, so a value from an earlier popup
        // must be cleared.
        m_pinPrepared = false;
        PreparePeripheral(devices);
        pinPrepared = m_pinPrepared;
    }
    if ((steps & MenuStepAddBean) != 0) {
        // Prepared in one call over a pin, only the last of the image's devices is offered;
        // prepared in two calls, all of them.
        PrepareAddBean(pinPrepared);
    }
}

void TCpuMenuPresenter::PopupOnDiagram(const TBlockDiagram& diagram, int element) {
    PrepareLocalMenu(MenuStepReset, nullptr);
    if (!m_model.HasCpu() || m_model.IsCpuPreview()) {
        return;
    }
    m_selected.clear();
    m_clickedPin = -1;
    const auto& elements = diagram.elements;
    const auto at = [&](int index) -> const TBlockDiagElement& {
        return elements[static_cast<std::size_t>(index)];
    };
    // An index outside the diagram counts as a click on no element; the later steps then see an
    // empty selection.
    int index = element >= 0 && element < static_cast<int>(elements.size()) ? element : -1;
    if (index >= 0 && at(index).isLabel) {
        // The parent may itself be absent, so the index is tested again before its next use.
        index = at(index).parent;
    }
    if (index >= 0) {
        const TBlockDiagElement& e = at(index);
        const bool plain = e.mode == TBlockDiagImageMode::Image || e.isLine;
        // A line or plain image hands the click to its parent. Any element without a parent but
        // with a group goes to the group's own image: group UART leads to the element I_UART. The
        // search runs from the end and leaves the index unchanged if no such element exists.
        if (plain && e.parent >= 0) {
            index = e.parent;
        } else if (e.parent < 0 && !e.group.empty()) {
            const std::string name = "I_" + e.group;
            for (int i = static_cast<int>(elements.size()) - 1; i >= 0; --i) {
                if (!at(i).isLabel && at(i).name == name) {
                    index = i;
                    break;
                }
            }
        }
    }
    if (index >= 0) {
        const TBlockDiagElement& e = at(index);
        if (!e.devices.empty()) {
            m_selected = e.devices;
        } else if (e.name.size() > 2) {
            // Without a device list, the name minus its first two characters serves as the device,
            // so I_UART gives UART. Names of two characters or fewer select nothing.
            m_selected = {e.name.substr(2)};
        }
        if (!m_selected.empty()) {
            // The parent's devices stand for the whole image. A top element passes null, so its
            // own selection becomes the source.
            PrepareLocalMenu(MenuStepPeripheral, e.parent >= 0 ? &at(e.parent).devices : nullptr);
        }
    }
    PrepareLocalMenu(MenuStepAddBean, nullptr);
}

void TCpuMenuPresenter::PopupOnPackage(THit hit, int pinNo, const std::string& resource,
                                       int buttonImage, const std::string& pinText) {
    PrepareLocalMenu(MenuStepReset, nullptr);
    if (!m_model.HasCpu() || m_model.IsCpuPreview()) {
        return;
    }
    m_selected.clear();
    // Minus one tells the commands that no pin was clicked; RenamePrphMnuClick gives a clicked pin
    // priority over the selection.
    m_clickedPin = hit == THit::Pin || hit == THit::PinIcon ? pinNo : -1;
    m_pinText = pinText;
    const bool button = hit == THit::Button;
    const bool freeIcon = hit == THit::ButtonIcon && buttonImage == 0;
    // A pin leaves the selection empty: renaming works through the stored pin number and the usage
    // command through the stored pin text.
    if (hit == THit::Pin) {
        m_state.renameEnabled = !m_model.Frozen();
        m_state.usageEnabled = HasPrphInspView(m_model.Features(m_model.PinName(pinNo)));
    } else if (button || freeIcon) {
        m_selected = {resource};
        const TDeviceFeatureSet features = m_model.Features(resource);
        m_state.structureEnabled = HasStructureView(features) || m_selected.size() > 1;
        // An icon hit accepted here gets the structure and bean commands, but usage and renaming
        // stay as reset.
        if (button) {
            m_state.usageEnabled = HasPrphInspView(features);
            m_state.renameEnabled = m_model.CanRename(features);
        }
        if (!m_model.Frozen()) {
            m_source = TSource::Selected;
        }
        m_state.addBeanVisible = m_source != TSource::None && !m_selected.empty();
        // Depends on the option here, whereas the diagram popup asks whether the device is in a
        // share group.
        m_state.initEnabled = m_model.PeripheralInitialization();
        m_state.pdfVisible = true;
    }
    PrepareLocalMenu(MenuStepAddBean, nullptr);
}

std::vector<TCpuMenuState>
TCpuMenuPresenter::PrepareMemberMenus(const std::vector<std::string>& members,
                                      const std::vector<std::string>& imageDevices, int x, int y) {
    std::vector<TCpuMenuState> menus;
    for (const std::string& member : members) {
        // Each member is prepared as if it alone were selected, with all steps in one call, so
        // over a pin only the image's last device is offered. The finished state is copied before
        // the next member overwrites it.
        m_selected = {member};
        PrepareLocalMenu(MenuStepReset | MenuStepPeripheral | MenuStepAddBean, &imageDevices);
        menus.push_back(m_state);
    }
    // Set after the loop: the commands pick the member by its tag, so tag 1 means the first, and
    // each reset in the loop hands the menu position to the view's cursor query.
    m_selected = members;
    m_clickedPin = -1;
    m_menuX = x;
    m_menuY = y;
    return menus;
}

// --- commands ----------------------------------------------------------------------------------

std::optional<std::string> TCpuMenuPresenter::TaggedOrChosen(int tag) {
    // Tags count from 1. Zero or a tag beyond the selection falls through to the single device or,
    // with several, to a question to the user.
    if (tag > 0 && tag <= static_cast<int>(m_selected.size())) {
        return m_selected[static_cast<std::size_t>(tag - 1)];
    }
    if (m_selected.empty()) {
        return std::nullopt;
    }
    if (m_selected.size() == 1) {
        return m_selected.front();
    }
    const int chosen =
        m_view->ChooseFromList(std::string(SelectModeCaption), m_selected, m_menuX, m_menuY);
    // Any index outside the list counts as no choice, and the callers then do nothing.
    if (chosen < 0 || chosen >= static_cast<int>(m_selected.size())) {
        return std::nullopt;
    }
    return m_selected[static_cast<std::size_t>(chosen)];
}

// A valid tag or a single device shows that device; several without a tag are shown together under
// their common name, which may be empty.
void TCpuMenuPresenter::PrphStructMnuClick(int tag) {
    if (!m_model.HasCpu()) {
        return;
    }
    if (tag > 0 && tag <= static_cast<int>(m_selected.size())) {
        m_view->ShowStructure(m_selected[static_cast<std::size_t>(tag - 1)], {}, m_menuX, m_menuY);
    } else if (m_selected.size() == 1) {
        m_view->ShowStructure(m_selected.front(), {}, m_menuX, m_menuY);
    } else if (m_selected.size() > 1) {
        m_view->ShowStructure(GetCommonPeripheralName(m_selected), m_selected, m_menuX, m_menuY);
    }
}

void TCpuMenuPresenter::RenamePrphMnuClick(int tag) {
    if (!m_model.HasCpu()) {
        return;
    }
    std::string name;
    if (m_clickedPin >= 0) {
        name = m_model.PinName(m_clickedPin);
    } else if (!m_selected.empty() || tag > 0) {
        const std::optional<std::string> chosen = TaggedOrChosen(tag);
        if (!chosen) {
            return;
        }
        name = *chosen;
    }
    // The view is told only after a successful rename, and only while the diagram is shown.
    if (m_model.RenamePeripheral(name) && diagramShown) {
        m_view->PeripheralRenamed();
    }
}

void TCpuMenuPresenter::ShowPrphUsageMnuClick(int tag) {
    std::string name;
    // With neither tag nor selection, the text of the clicked pin is what remains to be shown.
    if (tag <= 0 && m_selected.empty()) {
        name = m_clickedPin >= 0 ? m_pinText : std::string();
    } else {
        const std::optional<std::string> chosen = TaggedOrChosen(tag);
        if (!chosen) {
            return;
        }
        name = *chosen;
    }
    if (m_model.HasCpu() && !name.empty()) {
        m_view->ShowPeripheralUsage(name);
    }
}

void TCpuMenuPresenter::ShowPrphInitMnuClick(int tag) {
    if (!m_model.PeripheralInitialization() || m_selected.empty() || !m_model.HasCpu()) {
        return;
    }
    if (tag <= 0 && m_selected.size() > 1) {
        // Modes of one register group are initialized together: the first one stands for all.
        const auto groups = m_model.RegisterDeviceGroups();
        // If the first device is in any group, the selection shrinks to it, so TaggedOrChosen
        // below returns it without asking. Otherwise the user chooses among the modes.
        for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
            const auto& devices = group->second;
            if (std::find(devices.begin(), devices.end(), m_selected.front()) != devices.end()) {
                m_selected = {m_selected.front()};
                break;
            }
        }
    }
    const std::optional<std::string> name = TaggedOrChosen(tag);
    if (name) {
        m_view->ShowPeripheralInit(*name);
    }
}

void TCpuMenuPresenter::SearchRelatedInfoInPDFdocMnuClick(int tag) {
    if (!m_model.HasCpu()) {
        return;
    }
    std::string name;
    if (tag > 0 && tag <= static_cast<int>(m_selected.size())) {
        name = m_selected[static_cast<std::size_t>(tag - 1)];
    } else if (!m_selected.empty()) {
        name = m_selected.front();
    }
    // An empty name is passed on as it is, without asking for a default name, so the search is
    // still opened.
    m_view->SearchPdfDocumentation(name.empty() ? name : m_model.DefaultName(name));
}

void TCpuMenuPresenter::AddBeanMnuClick(const std::string& caption, int tag) {
    if (!m_model.HasCpu()) {
        return;
    }
    std::string type = StripAmpersands(caption);
    // Only the text up to the first space is the type; a caption without a space is kept whole.
    type = type.substr(0, type.find(' '));
    std::optional<std::string> chosen;
    if (const auto peripherals = AddBeanPrphs()) {
        std::string beanType = m_model.TemplateBaseType(type);
        if (beanType.empty()) {
            beanType = type;
        }
        // Restores the suffix that PrepareAddBean may have cut: caption ADC with family X matches
        // a line for ADC or ADC_X.
        const std::string familyType = beanType + "_" + m_model.CpuFamily();
        // Walks the peripherals from the end, as the menu did, and stops at the first that lists
        // the type. With two that fit, the later one in the list is chosen.
        for (auto p = peripherals->rbegin(); p != peripherals->rend() && !chosen; ++p) {
            for (const TAllocEntry& line : m_model.DeviceBeans(AllocationName(*p))) {
                if (line.Bean == beanType || line.Bean == familyType) {
                    chosen = *p;
                    break;
                }
            }
        }
    }
    const bool autoConnect = m_model.AutoConnectDevice();
    // With no fitting peripheral, connecting is left entirely to the add itself, according to the
    // option.
    if (!chosen) {
        (void)m_model.AddBean(type, autoConnect);
        return;
    }
    // Added without automatic connection, because the peripheral meant by the click must be
    // connected first.
    if (!m_model.AddBean(type, false)) {
        return;
    }
    int result = 0;
    bool twoStep = false;
    // A tagged device comes first. A single selected device that differs from the fitting one is
    // tried next, with the fitting one as fallback on result 2. In the remaining case the first
    // selected device is used, or the fitting one when nothing is selected.
    if (tag > 0 && tag <= static_cast<int>(m_selected.size())) {
        result = m_model.ConnectAddedBean(m_selected[static_cast<std::size_t>(tag - 1)]);
    } else if (m_selected.size() == 1 && m_selected.front() != *chosen) {
        twoStep = true;
        result = m_model.ConnectAddedBean(m_selected.front());
        if (result == 2) {
            result = m_model.ConnectAddedBean(*chosen);
        }
    } else {
        result = m_model.ConnectAddedBean(m_selected.empty() ? *chosen : m_selected.front());
    }
    // The automatic connection follows as a second call with an empty name. It is left out after
    // any other result and after the attempt with a fallback.
    if ((result == 0 || result == 2) && autoConnect && !twoStep) {
        (void)m_model.ConnectAddedBean({});
    }
}

// --- owners --------------------------------------------------------------------------------------

bool TCpuMenuPresenter::SelectResourceOwner(int mode, int x, int y,
                                            const std::vector<std::string>& devices,
                                            const std::string& name, int pinNo) {
    if (!m_model.HasCpu()) {
        return false;
    }
    std::string owner;
    // Only the device lookup below writes the state; pins and beans keep this starting value.
    int state = -1;
    // The pin number also selects the kind of lookup: from 1 up a pin, below zero a bean by name,
    // and zero a device.
    if (pinNo >= 1) {
        owner = m_model.PinOwner(pinNo);
    } else if (pinNo < 0) {
        owner = m_model.BeanNamed(name);
    } else {
        owner = m_model.DeviceOwner(name, state);
        if (state == TCpuModelCore::SharedState) {
            // A shared device is asked for its usage state as well. If that is no longer the
            // shared state, the single owner found above is used.
            state = m_model.DeviceUsageState(name);
        }
    }
    if (state == TCpuModelCore::SharedState) {
        // Mode 0 never opens a chooser, so a shared device counts as having no owner to show.
        if (mode == 0) {
            return false;
        }
        std::vector<std::string> direct = m_model.UsersOf(name);
        std::vector<std::string> closure = m_model.Closure(name);
        // Adds the users and closures of the image's other devices. The named device was entered
        // first, so its users lead the list.
        for (auto d = devices.rbegin(); d != devices.rend(); ++d) {
            if (*d == name) {
                continue;
            }
            AddUnique(direct, m_model.UsersOf(*d));
            AddUnique(closure, m_model.Closure(*d));
        }
        // Users of any device in the closures form the second part of the chooser, after the
        // direct users.
        const std::vector<std::string> related = m_model.UsersOfAny(closure);
        std::vector<std::string> captions;
        for (const std::string& bean : direct) {
            captions.push_back(std::string(MenuBeanPrefix) + bean);
        }
        if (!direct.empty() && !related.empty()) {
            captions.emplace_back("-");
        }
        for (const std::string& bean : related) {
            captions.push_back(std::string(MenuBeanPrefix) + bean);
        }
        // Stored before either branch below, since OneOfMoreDevicesClick receives just a caption
        // and takes the position and mode from here.
        m_popupX = x;
        m_popupY = y;
        m_popupMode = mode;
        // A single bean is selected at once without a chooser. That one caption is a bean, as the
        // divider needs an entry on both sides.
        if (captions.size() == 1) {
            OneOfMoreDevicesClick(captions.front());
        } else if (!captions.empty()) {
            m_view->PopupChooser(captions, x, y);
        }
        return !captions.empty();
    }
    return !owner.empty() && m_model.NotifySelectedBean(owner, x, mode, y);
}

void TCpuMenuPresenter::OneOfMoreDevicesClick(const std::string& caption) {
    const std::string text = StripAmpersands(caption);
    // A caption without the bean prefix names no bean and is ignored; the rest after the prefix is
    // the bean's name.
    if (!text.starts_with(MenuBeanPrefix)) {
        return;
    }
    (void)m_model.NotifySelectedBean(text.substr(MenuBeanPrefix.size()), m_popupX, m_popupMode,
                                     m_popupY);
}

} // namespace ds
