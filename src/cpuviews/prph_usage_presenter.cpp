/*
 * Builds the rows of one usage tab from what the source says about the CPU's devices, and hands
 * them to the view. Each way in goes through Build, which takes the old list from the view,
 * replaces it and fills the new one for m_tab. AddRow makes the device rows, and ShowUsageOf gives
 * most of them a hint, a Symbol and a usage message. The Symbol is what lets ShowSelecting find a
 * row again after a rebuild. The presenter owns the list, while the view only borrows it, so the
 * view has to let go before the list is freed.
 */
#include "cpuviews/prph_usage_presenter.h"

#include "cpuviews/prph_usage_source.h"
#include "foundation/ascii.h"
#include "hwitems/intr_item.h"
#include "hwitems/port_item.h"
#include "hwitems/prio_item.h"
#include "hwitems/prph_ctrl.h"
#include "items/grup_items.h"
#include "items/insp_list.h"
#include "items/item_class_registry.h"
#include "items/strg_items.h"
#include "project/bean.h"
#include "project/comp.h"

#include <algorithm>

namespace ds {

IPrphUsageView::~IPrphUsageView() = default;

namespace {

constexpr std::string_view UsedByMoreBeans = "Used by more beans";
constexpr std::string_view SharingError = "sharing error";
// The owner kind of a device whose members different beans hold.
constexpr int MembersOfMoreBeans = 6;

// A usage row: a group whose name is bold only where the view asks for it.
class TUsageRow final : public TGrupItem {
public:
    TUsageRow(TInspList* owner, bool bold) : TGrupItem(owner) {
        setBoldName(bold);
        setReadOnly(true);
    }
    // Both conditions must hold: the flag given to the constructor can take the bold away but
    // cannot force it where the base class says no.
    [[nodiscard]] bool isBold() const override { return getBoldName() && TGrupItem::isBold(); }
};

void SortNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

// A read-only copy of a bean's setting as a child of the row.
void AddCopy(TInspItem& row, const TInspItem& source) {
    // The row must have a child list, as the pointer is used unchecked; the callers here pass rows
    // made by AddRow.
    TInspList& children = *row.childList();
    // The copy is created from the source's own class name, so it has the same item class as the
    // setting it shows.
    std::unique_ptr<TInspItem> copy = CreateItemByClassName(source.className(), &children);
    copy->assign(source);
    // The enable item and the read-only flag are set after assign, so nothing taken over from the
    // source can undo them.
    copy->setEnableItem(nullptr);
    copy->setReadOnly(true);
    children.Add(std::move(copy));
}

// Opens every group on the way to the item; false when the list does not hold it.
bool ExpandPathTo(const TInspList& list, const TInspItem& target) {
    // Searches depth first and opens groups on the way back, so only the ancestors of the target
    // are opened. For a pin under a port that is the port's row; the pin itself stays as it was.
    for (int i = 0; i < list.GetCount(); ++i) {
        TInspItem* const item = list.GetItem(i);
        if (item == &target) {
            return true;
        }
        auto* const group = dynamic_cast<TGrupPrev*>(item);
        if (group != nullptr && ExpandPathTo(*group->childList(), target)) {
            group->setExpanded(TExpanded::expYES);
            return true;
        }
    }
    return false;
}

// Every item of the bean, groups' children included.
std::vector<TInspItem*> ItemsOf(const TBean& bean) {
    // The pointers are borrowed from the bean's property list and hold only as long as its items
    // do. A bean without a list gives an empty vector.
    std::vector<TInspItem*> items;
    if (const TInspList* list = bean.PropertyList()) {
        list->CollectItems(items, true);
    }
    return items;
}

} // namespace

TPrphUsagePresenter::TPrphUsagePresenter(IPrphUsageView& view, IPrphUsageSource& source)
    : m_view(view), m_source(source) {}

TPrphUsagePresenter::~TPrphUsagePresenter() {
    // The view gives up the list here, before the member m_list frees it.
    m_view.ShowList(nullptr);
}

void TPrphUsagePresenter::SelectTab(int tab) {
    // Four captions make 0 to 3 valid; 4 or -5, for example, becomes -1, for which Build leaves
    // the list empty.
    m_tab = tab >= 0 && tab < static_cast<int>(TabCaptions.size()) ? tab : -1;
    RefreshView();
}

void TPrphUsagePresenter::RefreshView() {
    Build();
    m_view.SelectTab(m_tab);
    m_view.ShowList(m_list.get());
}

void TPrphUsagePresenter::Build() {
    // The view must drop the old rows first, because the assignment to m_list below destroys them.
    m_view.ShowList(nullptr);
    // The list is created before the CPU is checked, so without a CPU there is an empty list to
    // show and to search, not a null pointer.
    m_list = TInspList::CreateForBox(m_source.Status());
    if (!m_source.HasCpu()) {
        return;
    }
    switch (m_tab) {
    case IoTab:
        BuildIoView();
        break;
    case InterruptsTab:
        BuildInterruptsView();
        break;
    case TimersTab:
        BuildTimersView();
        break;
    case ChannelsTab:
        BuildChannelsView();
        break;
    default:
        break;
    }
}

// The order of the tests decides for a device with several features. One with PORT, ISPIN and ADC
// goes to the I/O tab because PORT is tested first; one with INTERRUPT and ISPIN but no port or
// timer feature falls through to Channels.
int TPrphUsagePresenter::TabOf(std::string_view name) const {
    if (!m_source.IsDevice(name)) {
        return -1;
    }
    const TDeviceFeatureSet features = m_source.Features(name);
    if (HasFeature(features, "PORT")) {
        return IoTab;
    }
    if (features.Intersects(FeatureSetOf({"TIMER", "TCOUNTER", "T_CAP", "WATCHDOG", "W_CON"}))) {
        return TimersTab;
    }
    if (HasFeature(features, "INTERRUPT") && !HasFeature(features, "ISPIN")) {
        return InterruptsTab;
    }
    return ChannelsTab;
}

void TPrphUsagePresenter::ShowPeripheralUsage(std::string_view name) {
    // A name the CPU does not know leaves the current tab selected, and its list is still rebuilt.
    if (const int tab = TabOf(name); tab >= 0) {
        m_tab = tab;
    }
    ShowSelecting(name);
}

void TPrphUsagePresenter::Refresh() {
    const TInspItem* const selected = m_view.SelectedItem();
    // With nothing selected the Symbol is empty, and the list is rebuilt without selecting a row.
    ShowSelecting(selected != nullptr ? selected->symbol() : std::string());
}

void TPrphUsagePresenter::ShowSelecting(const std::string_view symbol) {
    // The Symbol may belong to a row of the list about to go.
    const std::string kept(symbol);
    Build();
    // Only the tab just built is searched. If the device has no row there any more, the list is
    // shown without a selection.
    TInspItem* const row = kept.empty() ? nullptr : m_list->FindBySymbol(kept);
    if (row != nullptr) {
        // A pin or channel row shows only inside its opened group.
        (void)ExpandPathTo(*m_list, *row);
    }
    m_view.SelectTab(m_tab);
    m_view.ShowList(m_list.get());
    // Selecting has to wait until ShowList has run, since the row belongs to the list the view was
    // just given.
    if (row != nullptr) {
        m_view.SelectItem(row);
    }
}

// Takes the bean name back out of the text that ShowUsageOf wrote. From "Used by bean:
// "AS1:Serial"" the prefix is cut, leaving AS1:Serial and the closing quote, and the name ends at
// the first colon or quote: AS1. The format in both methods must therefore change together.
TPrjNode* TPrphUsagePresenter::ThirdColumnTarget(const TInspItem& row) const {
    const std::string& message = row.errorText();
    // The size test also turns away a message that is the bare prefix with no name after it.
    if (message.size() <= UsedByBean.size() || !message.starts_with(UsedByBean)) {
        return nullptr;
    }
    const std::string_view rest = std::string_view(message).substr(UsedByBean.size());
    const std::string_view bean = rest.substr(0, rest.find_first_of("\":"));
    return m_source.FindBean(bean);
}

void TPrphUsagePresenter::ThirdColumnClick(const TInspItem& row) {
    if (TPrjNode* node = ThirdColumnTarget(row)) {
        (void)m_source.SelectInProjectTree(*node);
    }
}

TInspItem& TPrphUsagePresenter::AddRow(TInspList& list, std::string_view name,
                                       std::string_view device, bool bold) {
    auto row = std::make_unique<TUsageRow>(&list, bold);
    row->setItemName(name);
    row->setText(device);
    // The reference is taken before the pointer is moved. The row itself does not move when the
    // list takes ownership, so callers may go on filling it while the list holds it.
    TInspItem& added = *row;
    list.Add(std::move(row));
    return added;
}

// The hint and Symbol are set before any return, so a row can be found by its Symbol whether or
// not the device is used. For a shared device the result is nullptr, which keeps
// AddDirectionAndPull from showing one bean's settings as if they were the only ones.
TComp* TPrphUsagePresenter::ShowUsageOf(TInspItem& row, std::string_view device) {
    row.setHint(m_source.DeviceHint(device));
    row.setSymbol(device);
    if (m_source.IsDeviceShared(device)) {
        // Sharing counts as an error only when more than one user is found for the device itself;
        // otherwise the row just tells that more beans use it.
        if (m_source.UsersOfResource(device).size() > 1) {
            row.setError(SharingError);
        } else {
            row.setErrorText(UsedByMoreBeans);
        }
        return nullptr;
    }
    int kind = 0;
    TComp* const owner = m_source.DeviceOwner(device, kind);
    if (owner == nullptr) {
        return nullptr;
    }
    // The owner is still returned in this case, so its direction and pull settings are shown
    // although the message names no bean.
    if (kind == MembersOfMoreBeans) {
        row.setErrorText(UsedByMoreBeans);
    } else if (owner->KindIndex() < CompKindFirstConnection) {
        row.setErrorText(std::string(UsedByBean) + owner->GetDeviceName() + ":" +
                         owner->GetTypeName() + "\"");
    } else {
        row.setErrorText("Used by \"" + owner->GetTypeName() + "\"");
    }
    return owner;
}

void TPrphUsagePresenter::AddDirectionAndPull(TInspItem& row, TComp* owner,
                                              std::string_view device) {
    // A null owner gives a null bean as well, so the result of ShowUsageOf can be passed on
    // unchecked.
    auto* const bean = dynamic_cast<TBean*>(owner);
    if (bean == nullptr) {
        return;
    }
    // If the bean has a port item for the device, the settings come from that item alone.
    // Otherwise the bean's items are searched for a control whose peripheral has the device's
    // name.
    auto* const port = dynamic_cast<TPortItem*>(bean->FindPrphItemByName(device));
    // Direction is handled before pull, so the children appear in this order when both exist.
    for (const bool direction : {true, false}) {
        const TInspItem* setting = nullptr;
        if (port != nullptr) {
            setting = direction ? port->Direction() : port->PullResistor();
        } else {
            for (TInspItem* item : ItemsOf(*bean)) {
                // The cast to the common base gives both branches of the conditional one type.
                const auto* control = direction
                                          ? static_cast<TPrphCtrl*>(dynamic_cast<TDrctItem*>(item))
                                          : dynamic_cast<TPullItem*>(item);
                // A control with no peripheral is passed over; the first one that names the device
                // wins.
                if (control != nullptr && control->Periphery() != nullptr &&
                    control->Periphery()->getText() == device) {
                    setting = control;
                    break;
                }
            }
        }
        if (setting != nullptr) {
            AddCopy(row, *setting);
        }
    }
}

// The number is the position in the given list, counted from 0, and not taken from the pin's name.
// Under "Other I/O pins" it is thus the place in the sorted remainder.
void TPrphUsagePresenter::AddPinRows(TInspItem& group, const std::vector<std::string>& pins) {
    int j = 0;
    for (const std::string& pin : pins) {
        TInspItem& row = AddRow(*group.childList(), "Pin " + std::to_string(j++), pin, false);
        AddDirectionAndPull(row, ShowUsageOf(row, pin), pin);
    }
}

void TPrphUsagePresenter::BuildIoView() {
    // Starts with every pin found and strikes out those that appear under a port. With pins A0, A1
    // and B0 and one port holding A0 and A1, B0 is left for the "Other I/O pins" group.
    std::vector<std::string> pins = m_source.FindDevices(FeatureSetOf({"PORT", "ISPIN"}), {});
    SortNames(pins);
    for (const std::string& port :
         m_source.FindDevices(FeatureSetOf({"PORT"}), FeatureSetOf({"ISPIN"}))) {
        TInspItem& row = AddRow(*m_list, "Port", port, true);
        AddDirectionAndPull(row, ShowUsageOf(row, port), port);
        const std::vector<std::string> members =
            m_source.Members(port, FeatureSetOf({"PORT", "ISPIN"}), {});
        for (const std::string& member : members) {
            const auto found = std::find(pins.begin(), pins.end(), member);
            // A member may be missing from the remainder, for instance when an earlier port has
            // struck it out; it still gets a row under this port.
            if (found != pins.end()) {
                pins.erase(found);
            }
        }
        AddPinRows(row, members);
    }
    if (!pins.empty()) {
        // This heading stands for no device, so it gets no Symbol or usage message.
        AddPinRows(AddRow(*m_list, "Other I/O pins", "", true), pins);
    }
}

void TPrphUsagePresenter::BuildInterruptsView() {
    for (const std::string& vector :
         m_source.FindDevices(FeatureSetOf({"INTERRUPT"}), FeatureSetOf({"ISPIN"}))) {
        TInspItem& row = AddRow(*m_list, "Interrupt vector", vector, false);
        // ShowUsageOf is not used here: the users of a vector are listed as children, one after
        // another, instead of being summed up in one message.
        row.setHint(m_source.DeviceHint(vector));
        row.setSymbol(vector);
        for (const auto& [user, item] : m_source.UsersOfResource(vector)) {
            TInspList& children = *row.childList();
            auto name = std::make_unique<TStrgItem>(&children);
            name->setItemName("Used by bean");
            name->setText(user);
            name->setReadOnly(true);
            children.Add(std::move(name));
            // A user known without an item is shown by name only, as there is nothing to lead to
            // its priority.
            if (item == nullptr) {
                continue;
            }
            auto* const interrupt = dynamic_cast<TIntrItem*>(item);
            if (interrupt != nullptr && interrupt->IntPriority() != nullptr) {
                const TPrioItem& priority = *interrupt->IntPriority();
                // The interrupt's own priority item is shown if it is tied to no interrupt or to
                // this very one. If it is tied to another, nothing is shown, and the bean is not
                // searched either.
                if (priority.Interrupt() == nullptr || priority.Interrupt() == interrupt) {
                    AddCopy(row, priority);
                }
                continue;
            }
            const TBean* const bean = TBean::GetItemBean(item);
            if (bean == nullptr) {
                continue;
            }
            // For a user whose item has no priority of its own, the first priority in the bean
            // whose interrupt names this vector is taken. Here a priority tied to no interrupt
            // does not count, since nothing would link it to the vector.
            for (TInspItem* candidate : ItemsOf(*bean)) {
                const auto* priority = dynamic_cast<const TPrioItem*>(candidate);
                if (priority != nullptr && priority->Interrupt() != nullptr &&
                    priority->Interrupt()->getText() == vector) {
                    AddCopy(row, *priority);
                    break;
                }
            }
        }
    }
}

void TPrphUsagePresenter::BuildTimersView() {
    // Vectors and pins are kept out of both the counters and their members.
    const TDeviceFeatureSet notVectorsOrPins = FeatureSetOf({"INTERRUPT", "ISPIN"});
    for (const std::string& counter :
         m_source.FindDevices(FeatureSetOf({"TCOUNTER"}), notVectorsOrPins)) {
        const bool watchdog = HasFeature(m_source.Features(counter), "WATCHDOG");
        TInspItem& row = AddRow(*m_list, watchdog ? "Watchdog" : "Timer counter", counter, true);
        (void)ShowUsageOf(row, counter);
        for (const std::string& member : m_source.Members(counter, {}, notVectorsOrPins)) {
            const TDeviceFeatureSet f = m_source.Features(member);
            // The tests run from the more specific to the more general. TIMER with T_CAP must come
            // before TIMER alone, or a device with both would be named "Compare/reload"; W_CON
            // wins over all the others. A member with none of these features keeps the default
            // name.
            std::string_view name = "Unknown CCF";
            if (HasFeature(f, "W_CON")) {
                name = "Watchdog control";
            } else if (HasFeature(f, "TIMER") && HasFeature(f, "T_CAP")) {
                name = "Compare/reload, capture";
            } else if (HasFeature(f, "TIMER")) {
                name = "Compare/reload";
            } else if (HasFeature(f, "T_FREE")) {
                name = "Free running";
            } else if (HasFeature(f, "T_CAP")) {
                name = "Capture";
            }
            (void)ShowUsageOf(AddRow(*row.childList(), name, member, false), member);
        }
    }
}

void TPrphUsagePresenter::BuildChannelsView() {
    for (const std::string& channel : m_source.FindDevices(FeatureSetOf({"SERIAL", "VIS"}), {})) {
        (void)ShowUsageOf(AddRow(*m_list, "Serial channel", channel, true), channel);
    }
    for (const std::string& device : m_source.FindDevices(FeatureSetOf({"ADC_C"}), {})) {
        TInspItem& row = AddRow(*m_list, "A/D device", device, true);
        (void)ShowUsageOf(row, device);
        // The rows under an A/D device are not its ADC members but the pins that cooperate with
        // them, gathered over all members first.
        std::vector<std::string> channels;
        for (const std::string& member :
             m_source.Members(device, FeatureSetOf({"ADC"}), FeatureSetOf({"ISPIN"}))) {
            const std::vector<std::string> pins =
                m_source.Cooperatives(member, FeatureSetOf({"ADC", "ISPIN"}), {});
            channels.insert(channels.end(), pins.begin(), pins.end());
        }
        SortNames(channels);
        // Several members can lead to the same pin. std::unique drops only neighbours, so the sort
        // has to come first: AN1, AN0, AN1 becomes AN0, AN1, AN1 and then AN0, AN1.
        channels.erase(std::unique(channels.begin(), channels.end()), channels.end());
        for (const std::string& channel : channels) {
            (void)ShowUsageOf(AddRow(*row.childList(), "A/D channel", channel, false), channel);
        }
    }
    for (const std::string& channel : m_source.FindDevices(FeatureSetOf({"CAN", "VIS"}), {})) {
        (void)ShowUsageOf(AddRow(*m_list, "CAN channel", channel, true), channel);
    }
}

} // namespace ds
