/*
 * Gathers for each known CPU which beans support which of its peripherals and writes that as one
 * database text per CPU. The CPUs come first, through AddCpu; GatherBeanAllocation then opens a
 * bean and reads its drivers, whose ready directives arrive as Reset, Directive, Mode and
 * CloseBlock calls. A device is recorded with the allocation text that a trial bean gives on the
 * selected CPU. Beans that depend on interfaces are only noted and get their entries in
 * ResolveReadyInterfaces, which needs the lists of the other beans complete; WriteAllocDatabase
 * comes last.
 */
#include "cpu/alloc_list_writer.h"

#include "foundation/ascii.h"
#include "foundation/data_files.h"
#include "foundation/data_roots.h"
#include "foundation/sectioned_text.h"
#include "foundation/text_utils.h"
#include "platform/file_system.h"
#include "platform/path_resolver.h"

#include <algorithm>
#include <stdexcept>

namespace ds {

IAllocationCpu::~IAllocationCpu() = default;
ITrialBean::~ITrialBean() = default;
IAllocationHost::~IAllocationHost() = default;

namespace {

constexpr int FeatADC_C = 28;

constexpr std::string_view DeviceNotExpected =
    "%-readyDEVICE not expected, %-readyCPU is not selected!";
constexpr std::string_view InterfaceNotFirst =
    "%- readyINTERFACE must be placed first, prior to readyCPU/readyCOMPILER";
constexpr std::string_view DeviceWithInterface = "%- readyDEVICE combined with %-readyINTERFACE";
constexpr std::string_view InterfacesUnresolved =
    "%- readyINTERFACE cannot be resolved: the interfaces of the bean's drivers depend on each "
    "other; the bean is listed for no CPU";
constexpr std::string_view KeyboardSpecial = "Keyboard(Keyboard)";

// The position of the named element in a list sorted by Name ignoring case.
template <typename T>
auto FindSorted(std::vector<std::unique_ptr<T>>& list, std::string_view name) {
    // The position is also where an absent name has to be inserted to keep the order, and callers
    // use it so. The elements are held by pointer, so addresses such as m_currentList stay valid
    // while the list grows.
    const auto at = std::lower_bound(list.begin(), list.end(), name,
                                     [](const std::unique_ptr<T>& e, std::string_view n) {
                                         return CompareText(e->Name, n) < 0;
                                     });
    return std::pair{at, at != list.end() && SameText((*at)->Name, name)};
}

bool HasEntryOf(const std::vector<TAllocEntry>& entries, std::string_view bean) {
    return std::any_of(entries.begin(), entries.end(),
                       [&](const TAllocEntry& e) { return SameText(e.Bean, bean); });
}

// "=" + device followed by ";" or by the end of the text.
bool NamesDevice(std::string_view allocation, std::string_view device) {
    // A plain search would take AD1 for found in "=AD10". In "a=AD10;b=AD1" the first hit is
    // followed by 0 and passed over; the second ends the text and counts.
    const std::string key = "=" + std::string(device);
    for (std::size_t at = allocation.find(key); at != std::string_view::npos;
         at = allocation.find(key, at + 1)) {
        const std::size_t after = at + key.size();
        if (after == allocation.size() || allocation[after] == ';') {
            return true;
        }
    }
    return false;
}

// The path of a line "%include PATH" (leading blanks and tabs allowed), nullopt for other lines.
std::optional<std::string> IncludedPath(std::string_view line) {
    constexpr std::string_view keyword = "%include";
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line.substr(first, keyword.size()) != keyword) {
        return std::nullopt;
    }
    std::string_view rest = line.substr(first + keyword.size());
    const std::size_t begin = rest.find_first_not_of(" \t");
    if (begin == std::string_view::npos || begin == 0) {
        return std::nullopt;
    }
    rest = rest.substr(begin);
    const std::size_t end = rest.find_last_not_of(" \t\r");
    return std::string(rest.substr(0, end + 1));
}

} // namespace

// Reads the bean's .src list and calls use, in file order, for the include lines whose directory
// is in dirs. The entries of dirs need the closing backslash, because the compared part of the
// path keeps its separator: "sw\Foo.%DriverExtension" becomes "sw\" and "Foo.drv". Without the
// .src file nothing is called.
void ForEachIncludedDriver(std::string_view bean, const std::vector<std::string>& dirs,
                           const std::function<void(std::size_t dirIndex, const std::string& dir,
                                                    const std::string& file)>& use) {
    if (dirs.empty()) {
        return;
    }
    const auto lines = DataFiles().LoadDataFile("Drivers\\" + std::string(bean) + ".src");
    if (!lines) {
        return;
    }
    for (const std::string& line : *lines) {
        const auto path = IncludedPath(line);
        if (!path) {
            continue;
        }
        const std::size_t split = path->find_last_of("\\/");
        const std::string dir = split == std::string::npos ? "" : path->substr(0, split + 1);
        const auto at = std::find_if(dirs.begin(), dirs.end(),
                                     [&](const std::string& d) { return SameText(d, dir); });
        if (at == dirs.end()) {
            continue;
        }
        std::string file = path->substr(dir.size());
        if (const std::size_t ext = file.find("%DriverExtension"); ext != std::string::npos) {
            file.replace(ext, 16, "drv");
        }
        use(static_cast<std::size_t>(at - dirs.begin()), dir, file);
    }
}

struct TAllocListWriter::TCpuList {
    std::string Name;
    IAllocationCpu* Cpu = nullptr;
    // Peripheral name with its entries; sorted when written.
    std::vector<std::pair<std::string, std::vector<TAllocEntry>>> Peripherals;

    // Creates the peripheral on first use. The reference stays valid only until another peripheral
    // is added, because the vector may then move its elements.
    std::vector<TAllocEntry>& EntriesOf(std::string_view peripheral) {
        for (auto& p : Peripherals) {
            if (SameText(p.first, peripheral)) {
                return p.second;
            }
        }
        return Peripherals.emplace_back(std::string(peripheral), std::vector<TAllocEntry>()).second;
    }
};

// One interface, shared by the drivers that require it. ResolvedCpus without a value means still
// open; an empty list means resolved, with no CPU to offer.
struct TAllocListWriter::TRequiredInterface {
    std::string Name;
    std::vector<std::string> Implementors;
    std::optional<std::vector<std::string>> ResolvedCpus;
};

struct TAllocListWriter::TReadyInterfaces {
    std::vector<std::string> CpuNames;
    std::vector<TRequiredInterface*> Required;
};

struct TAllocListWriter::TReadyBean {
    std::string Name;
    std::vector<std::unique_ptr<TReadyInterfaces>> Drivers;
};

// What a driver's ready directives have set up so far; see the members of the same names.
struct TAllocListWriter::TReadyState {
    std::string Driver;
    std::vector<std::pair<std::string, std::vector<std::string>>> ReadyCpus;
    std::optional<std::size_t> CurrentReadyCpu;
    TCpuList* CurrentList = nullptr;
    // The opened CPU for which no readyDEVICE has come yet. While it is set, closing the CPU
    // records the bean without a device, or notes the CPU for the driver's interfaces.
    TCpuList* PendingCpu = nullptr;
    IAllocationCpu* AllocationCpu = nullptr;
    bool BlockClosed = false;
    TReadyInterfaces* ReadyInterfaces = nullptr;
};

TAllocListWriter::TAllocListWriter(IAllocationHost& host) : m_host(host) {}

TAllocListWriter::~TAllocListWriter() = default;

// A name registered again keeps its entries and only gets the new CPU object. A null cpu is
// allowed: devices are then recorded without lookup or trial.
void TAllocListWriter::AddCpu(std::string_view cpuType, IAllocationCpu* cpu) {
    auto [at, found] = FindSorted(m_cpus, cpuType);
    if (found) {
        (*at)->Cpu = cpu;
        return;
    }
    auto list = std::make_unique<TCpuList>();
    list->Name = std::string(cpuType);
    list->Cpu = cpu;
    m_cpus.insert(at, std::move(list));
}

TAllocListWriter::TCpuList* TAllocListWriter::FindCpu(std::string_view cpuType) {
    auto [at, found] = FindSorted(m_cpus, cpuType);
    return found ? at->get() : nullptr;
}

const TAllocListWriter::TCpuList* TAllocListWriter::FindCpu(std::string_view cpuType) const {
    return const_cast<TAllocListWriter*>(this)->FindCpu(cpuType);
}

void TAllocListWriter::BeginBean(std::string_view beanType) {
    m_bean = std::string(beanType);
    m_driverOpen = false;
    m_includers.clear();
    // A second call for the same type goes on with the trial bean it has. Otherwise the old one is
    // released before the new one is created, so the writer does not hold two at a time. If the
    // host gives none, entries are recorded with an empty allocation.
    if (m_trial != nullptr && SameText(m_trialType, beanType)) {
        return;
    }
    m_trial.reset();
    m_trialType = std::string(beanType);
    m_trial = m_host.CreateTrialBean(beanType);
}

void TAllocListWriter::Reset(std::string_view driverName) {
    // The waiting device belongs to the including driver and must be allocated while that driver's
    // CPU and list are still set.
    FlushPendingDevice();
    // An included driver starts afresh, but the includer's block goes on after it: a bean ready
    // on a CPU must not vanish from its list because the block includes a common driver.
    if (m_driverOpen) {
        m_includers.push_back(TakeReadyState());
    }
    m_driverOpen = true;
    TReadyState fresh;
    fresh.Driver = std::string(driverName);
    RestoreReadyState(std::move(fresh));
}

// The driver name and the ready CPUs are moved out, so RestoreReadyState has to follow before they
// are used again. Neither the waiting device nor m_hostCpu is part of the state: the device is
// flushed before, and m_hostCpu tells what the host has selected, whichever driver is open.
TAllocListWriter::TReadyState TAllocListWriter::TakeReadyState() {
    return TReadyState{std::move(m_driver), std::move(m_readyCpus), m_currentReadyCpu,
                       m_currentList,       m_pendingCpu,           m_allocationCpu,
                       m_blockClosed,       m_readyInterfaces};
}

void TAllocListWriter::RestoreReadyState(TReadyState state) {
    m_driver = std::move(state.Driver);
    m_readyCpus = std::move(state.ReadyCpus);
    m_currentReadyCpu = state.CurrentReadyCpu;
    m_currentList = state.CurrentList;
    m_pendingCpu = state.PendingCpu;
    m_allocationCpu = state.AllocationCpu;
    m_blockClosed = state.BlockClosed;
    m_readyInterfaces = state.ReadyInterfaces;
}

bool TAllocListWriter::Directive(TReadyKind kind, std::string_view word) {
    FlushPendingDevice();
    switch (kind) {
    case TReadyKind::Cpu:
        ReadyCpu(word);
        return true;
    case TReadyKind::Device:
        return ReadyDevice(word);
    case TReadyKind::Compiler:
        ReadyCompiler(word);
        return true;
    case TReadyKind::Interface:
        ReadyInterface(word);
        return true;
    }
    return false;
}

void TAllocListWriter::Mode(std::string_view text) {
    if (!m_pendingDevice) {
        return;
    }
    const std::string device = *std::exchange(m_pendingDevice, std::nullopt);
    (void)AllocateDevice(device, text, 0);
}

// The order matters: the waiting device and the open CPU are finished with the closing driver's
// own state, and only then does the includer's state replace it.
void TAllocListWriter::CloseBlock() {
    FlushPendingDevice();
    CloseReadyCpu();
    if (m_includers.empty()) {
        m_driverOpen = false;
        return;
    }
    RestoreReadyState(std::move(m_includers.back()));
    m_includers.pop_back();
    // The included driver may have made another CPU the target of trial allocations.
    if (m_allocationCpu != nullptr && m_allocationCpu != m_hostCpu) {
        SelectAllocationCpu(m_allocationCpu);
    }
}

void TAllocListWriter::FlushPendingDevice() {
    if (!m_pendingDevice) {
        return;
    }
    const std::string device = *std::exchange(m_pendingDevice, std::nullopt);
    (void)AllocateDevice(device, "", 0);
}

void TAllocListWriter::EnterReadyCpu(std::string_view cpu) {
    m_readyCpus.emplace_back(std::string(cpu), std::vector<std::string>());
    m_currentReadyCpu = m_readyCpus.size() - 1U;
}

// A known CPU is not selected in the host here; that waits for its first device or for its
// closing. For a CPU that was not added before, the list is null: its devices are still accepted,
// but AllocateDevice records nothing.
void TAllocListWriter::ReadyCpu(std::string_view cpu) {
    CloseReadyCpu();
    EnterReadyCpu(cpu);
    if (TCpuList* list = FindCpu(cpu)) {
        m_currentList = list;
        m_pendingCpu = list;
        return;
    }
    m_currentList = nullptr;
    m_pendingCpu = nullptr;
    SelectAllocationCpu(nullptr);
}

bool TAllocListWriter::ReadyDevice(std::string_view device) {
    if (!m_currentReadyCpu) {
        m_host.ShowError(DeviceNotExpected);
        return false;
    }
    if (device.empty()) {
        return false;
    }
    if (m_pendingCpu != nullptr) {
        SelectAllocationCpu(m_pendingCpu->Cpu);
        m_pendingCpu = nullptr;
    }
    m_readyCpus[*m_currentReadyCpu].second.emplace_back(device);
    // The allocation waits for a readyMODE line that may follow.
    m_pendingDevice = std::string(device);
    return true;
}

void TAllocListWriter::ReadyCompiler(std::string_view compiler) {
    const auto cpus = m_host.CompilerCpus(compiler);
    if (!cpus) {
        return;
    }
    // Each listed CPU of the compiler is opened without a device. The close in the next round, or
    // the one after the loop for the last, lists the bean for it under NoPeripheral or notes it
    // for the interfaces.
    for (const std::string& cpu : *cpus) {
        CloseReadyCpu();
        EnterReadyCpu(cpu);
        if (TCpuList* list = FindCpu(cpu)) {
            m_currentList = list;
            m_pendingCpu = list;
        }
    }
    CloseReadyCpu();
}

void TAllocListWriter::ReadyInterface(std::string_view text) {
    if (m_blockClosed) {
        m_host.AddErrorEntry(ReadyEntryFlags, JoinPath(InstallRoot(), "Drivers\\" + m_driver),
                             InterfaceNotFirst);
    }
    const auto info = m_host.ResolveInterface(m_bean, text);
    if (!info) {
        return;
    }
    auto [at, known] = FindSorted(m_required, info->Name);
    if (!known) {
        auto required = std::make_unique<TRequiredInterface>();
        required->Name = info->Name;
        required->Implementors = info->Implementors;
        at = m_required.insert(at, std::move(required));
    }
    TRequiredInterface* required = at->get();
    // The first interface of a driver creates its record; further ones join it, so all of them
    // must offer a CPU. An included driver starts with a null pointer and gets a record of its
    // own.
    if (m_readyInterfaces == nullptr) {
        auto [beanAt, hasBean] = FindSorted(m_readyBeans, m_bean);
        if (!hasBean) {
            auto bean = std::make_unique<TReadyBean>();
            bean->Name = m_bean;
            beanAt = m_readyBeans.insert(beanAt, std::move(bean));
        }
        m_readyInterfaces =
            (*beanAt)->Drivers.emplace_back(std::make_unique<TReadyInterfaces>()).get();
    }
    m_readyInterfaces->Required.push_back(required);
}

// Finishes a CPU without devices. When interfaces are required, only its name is kept, since
// ResolveReadyInterfaces decides later. m_pendingCpu stays set, so the same CPU may be closed
// again; AddOnce and the duplicate test in Record keep this from adding a second entry.
void TAllocListWriter::CloseReadyCpu() {
    if (m_pendingCpu == nullptr) {
        return;
    }
    if (m_readyInterfaces != nullptr) {
        AddOnce(m_readyInterfaces->CpuNames, m_pendingCpu->Name);
        return;
    }
    m_blockClosed = true;
    SelectAllocationCpu(m_pendingCpu->Cpu);
    if (m_currentReadyCpu) {
        AddOnce(m_readyCpus[*m_currentReadyCpu].second, NoPeripheral);
    }
    (void)AllocateDevice(std::string(NoPeripheral), "", 0);
}

// m_allocationCpu belongs to the open driver, m_hostCpu to the host. They part when CloseBlock
// restores an includer, which is how it notices that the host has to be switched back.
void TAllocListWriter::SelectAllocationCpu(IAllocationCpu* cpu) {
    m_allocationCpu = cpu;
    m_hostCpu = cpu;
    m_host.SelectAllocationCpu(cpu);
}

// Records a device and, by recursion, the fathers that feed it, and returns the allocation text of
// the entry made for the device. The answer is empty when nothing was recorded, when only fathers
// were, when the bean already had an entry or when the trial gave no text.
std::string TAllocListWriter::AllocateDevice(const std::string& device, std::string_view mode,
                                             int depth) {
    if (m_readyInterfaces != nullptr) {
        m_host.AddErrorEntry(ReadyEntryFlags, m_driver, DeviceWithInterface);
        return {};
    }
    if (m_currentList == nullptr) {
        return {};
    }
    if (m_allocationCpu == nullptr || device == NoPeripheral) {
        return Record(device, device, mode, {});
    }
    // Fathers that lead back to the device would recurse without end; this limit turns that into
    // an error.
    if (depth > MaxFatherDepth) {
        throw std::runtime_error("Feed sources of device \"" + device + "\" nest deeper than " +
                                 std::to_string(MaxFatherDepth) + " levels");
    }
    IAllocationCpu& cpu = *m_allocationCpu;
    if (!cpu.IsDevice(device)) {
        return {};
    }
    const TDeviceFeatureSet features = cpu.GetDeviceFeatures(device);
    if (features.Contains(FeatVIS)) {
        return Record(device, device, mode, {});
    }
    std::string inherited;
    bool walked = false;
    const std::vector<std::string> fathers = cpu.GetDeviceFathers(device);
    for (auto it = fathers.rbegin(); it != fathers.rend(); ++it) {
        const TDeviceFeatureSet f = cpu.GetDeviceFeatures(*it);
        if (f.Contains(FeatINTERRUPT) && !f.Contains(FeatISPIN)) {
            continue;
        }
        walked = true;
        std::string allocation = AllocateDevice(*it, mode, depth + 1);
        // If a father's allocation already assigns this device, its text is reused and the device
        // needs no trial of its own. The fathers are walked backwards and a later match replaces
        // an earlier one, so the match nearest the start of the list wins.
        if (NamesDevice(allocation, device)) {
            inherited = std::move(allocation);
        }
    }
    if (features.Contains(FeatINTERRUPT) || features.Contains(FeatISPIN)) {
        // Such a device gets no entry itself; its fathers stand for it. With no father walked, the
        // bean is listed under NoPeripheral so that the CPU still shows it.
        if (!walked) {
            (void)AllocateDevice(std::string(NoPeripheral), "", depth + 1);
        }
        return {};
    }
    return Record("`" + device, device, mode, std::move(inherited));
}

std::string TAllocListWriter::Record(const std::string& name, const std::string& device,
                                     std::string_view mode, std::string inherited) {
    const std::vector<TAllocEntry>& entries = m_currentList->EntriesOf(name);
    // The first entry of a bean on a peripheral stays, and a later mode for it is dropped. The
    // empty answer also means that a device fed from it inherits nothing and makes its own trial.
    if (HasEntryOf(entries, m_bean)) {
        return {};
    }
    std::string allocation = std::move(inherited);
    // A trial runs only when nothing was inherited and the trial bean is of the current type. It
    // gets the plain device name, while name may carry the mark of a peripheral without FeatVIS.
    if (allocation.empty() && m_allocationCpu != nullptr && m_trial != nullptr &&
        SameText(m_bean, m_trialType)) {
        allocation = TrialAllocation(device);
    }
    // The trial may have added entries: take the list again.
    m_currentList->EntriesOf(name).push_back({m_bean, std::string(mode), allocation});
    return allocation;
}

// Needs a selected CPU, which Record has tested. The answer holds the device's closure, the
// channels for a device with FeatADC_C and the device itself, sorted; if the model throws a
// runtime_error, a half-filled list is emptied.
std::vector<std::string> TAllocListWriter::GetAllocationDevices(const std::string& device) const {
    const IAllocationCpu& cpu = *m_allocationCpu;
    std::vector<std::string> devices;
    try {
        devices = cpu.GetDeviceClosure(device);
        if (cpu.GetDeviceFeatures(device).Contains(FeatADC_C)) {
            for (const std::string& ch : cpu.GetADChannelsInResultOrder(device)) {
                devices.push_back(ch);
            }
        }
        AddOnce(devices, device);
    } catch (const std::runtime_error&) {
        // A peripheral the model cannot describe is still tried, on no devices.
        devices.clear();
    }
    // Only a device that stands alone is tried with its cooperatives, and only when a special
    // named Keyboard(Keyboard) is present; the part from the equals sign on is ignored in the
    // comparison.
    if (devices.size() == 1) {
        const std::vector<std::string> specials = cpu.GetDeviceSpecials(device);
        const bool keyboard = std::any_of(specials.begin(), specials.end(), [](const auto& s) {
            return std::string_view(s).substr(0, s.find('=')) == KeyboardSpecial;
        });
        if (keyboard) {
            for (const std::string& c : cpu.GetDeviceCooperatives(device)) {
                devices.push_back(c);
            }
        }
    }
    std::sort(devices.begin(), devices.end(), TextLess{});
    return devices;
}

std::string TAllocListWriter::TrialAllocation(const std::string& device) {
    const std::vector<std::string> devices = GetAllocationDevices(device);
    bool all = false;
    bool retried = false;
    std::vector<std::string> texts;
    TTrialAnswer answer;
    m_trial->RestoreItems();
    // At most four questions: one retry after a forced item, one with all candidates.
    for (;;) {
        texts.clear();
        m_trial->ResetItems();
        answer = m_trial->CollectDeviceAllocation(devices, all, texts);
        // A changed answer is asked again once, an untouched one once more with all candidates. If
        // the first answer is changed and the second is unchanged and untouched, the third comes
        // with all set and ends the loop; texts then holds that last answer alone.
        if (answer.Changed && !retried) {
            retried = true;
            continue;
        }
        if (answer.Touched || all) {
            break;
        }
        all = true;
    }
    if (answer.Changed) {
        m_trial->ReevaluateItems();
    }
    return JoinTexts(texts, ";");
}

// Answers are cached, so a bean's CPUs have to be complete before the first question about it;
// entries added later are not seen. A copy is returned because the cache may move its elements
// when it grows.
std::vector<std::string> TAllocListWriter::GetBeanCpus(const std::string& bean) {
    for (const auto& [name, cpus] : m_beanCpus) {
        if (SameText(name, bean)) {
            return cpus;
        }
    }
    std::vector<std::string> cpus;
    for (auto it = m_cpus.rbegin(); it != m_cpus.rend(); ++it) {
        const bool listed = std::any_of((*it)->Peripherals.begin(), (*it)->Peripherals.end(),
                                        [&](const auto& p) { return HasEntryOf(p.second, bean); });
        if (listed) {
            cpus.push_back((*it)->Name);
        }
    }
    m_beanCpus.emplace_back(bean, cpus);
    return cpus;
}

void TAllocListWriter::AddNoneEntry(std::string_view cpu, std::string_view bean) {
    if (TCpuList* list = FindCpu(cpu)) {
        list->EntriesOf(NoPeripheral).push_back({std::string(bean), {}, {}});
    }
}

// Works in passes: an interface is resolved once none of its implementors still waits, and a bean
// once its interfaces are. If a second bean needs an interface of a first, and a third bean one of
// the second, the first pass settles the second bean and the next pass the third.
void TAllocListWriter::ResolveReadyInterfaces() {
    const auto isReadyBean = [&](std::string_view bean) {
        return FindSorted(m_readyBeans, bean).second;
    };
    while (!m_readyBeans.empty()) {
        bool progress = false;
        for (auto it = m_required.rbegin(); it != m_required.rend(); ++it) {
            TRequiredInterface& r = **it;
            if (r.ResolvedCpus ||
                std::any_of(r.Implementors.begin(), r.Implementors.end(), isReadyBean)) {
                continue;
            }
            std::vector<std::string> cpus;
            for (const std::string& bean : r.Implementors) {
                for (const std::string& cpu : GetBeanCpus(bean)) {
                    AddOnce(cpus, cpu);
                }
            }
            r.ResolvedCpus = std::move(cpus);
            progress = true;
        }
        for (std::size_t i = m_readyBeans.size(); i-- > 0;) {
            TReadyBean& bean = *m_readyBeans[i];
            const bool ready =
                std::all_of(bean.Drivers.begin(), bean.Drivers.end(), [](const auto& d) {
                    return std::all_of(
                        d->Required.begin(), d->Required.end(),
                        [](const TRequiredInterface* r) { return r->ResolvedCpus.has_value(); });
                });
            if (!ready) {
                continue;
            }
            std::vector<std::string> kept;
            for (const auto& d : bean.Drivers) {
                for (const std::string& cpu : d->CpuNames) {
                    // A CPU is kept when every interface of the same driver offers it. With
                    // interface lists X, Y and Y, Z, a driver naming X and Y keeps Y; the results
                    // of the bean's drivers are joined.
                    const bool everywhere = std::all_of(
                        d->Required.begin(), d->Required.end(), [&](const TRequiredInterface* r) {
                            return std::any_of(
                                r->ResolvedCpus->begin(), r->ResolvedCpus->end(),
                                [&](const std::string& c) { return SameText(c, cpu); });
                        });
                    if (everywhere) {
                        AddOnce(kept, cpu);
                    }
                }
            }
            // Stored in the cache before the bean leaves the waiting list, so the next pass finds
            // its CPUs when it resolves an interface this bean implements.
            m_beanCpus.emplace_back(bean.Name, kept);
            for (const std::string& cpu : kept) {
                AddNoneEntry(cpu, bean.Name);
            }
            m_readyBeans.erase(m_readyBeans.begin() + static_cast<std::ptrdiff_t>(i));
            progress = true;
        }
        // Interfaces that depend on each other would keep the passes going for ever.
        if (!progress) {
            for (const auto& bean : m_readyBeans) {
                m_host.AddErrorEntry(ReadyEntryFlags, bean->Name, InterfacesUnresolved);
            }
            m_readyBeans.clear();
        }
    }
}

// The pointer is valid only until the lists change. A peripheral that was recorded with the mark
// in front of its name has to be asked for with it.
const std::vector<TAllocEntry>* TAllocListWriter::Entries(std::string_view cpuType,
                                                          std::string_view peripheral) const {
    const TCpuList* list = FindCpu(cpuType);
    if (list == nullptr) {
        return nullptr;
    }
    for (const auto& p : list->Peripherals) {
        if (SameText(p.first, peripheral)) {
            return &p.second;
        }
    }
    return nullptr;
}

std::vector<std::string> TAllocListWriter::FileLines(std::string_view cpuType,
                                                     std::string_view stamp) const {
    const TCpuList* list = FindCpu(cpuType);
    if (list == nullptr) {
        return {};
    }
    std::vector<std::string> lines = {
        "[" + list->Name + "]",
        ";- Cpu-Prph-Bean-Alloc database V1.002",
        ";- This file was generated automatically at " + std::string(stamp),
        ";- It contains all peripherals visible on the CPU package (and some unvisible)",
        ";- For each peripheral list of supported beans based on bean's driver info",
        ";- List of peripherals in this list depends on the CPU database (and partially on "
        "driver info)",
        ";- Optionally it may contain also name of mode(s) used by the bean",
        ";- Unvisible peripheral - name starts with ` (apostrophe)",
    };
    if (list->Cpu != nullptr) {
        lines.push_back(";- CPU DB version: " + list->Cpu->GetDBVersion());
    }
    auto peripherals = list->Peripherals;
    std::stable_sort(peripherals.begin(), peripherals.end(), [](const auto& a, const auto& b) {
        return CompareText(a.first, b.first) < 0;
    });
    for (const auto& [name, entries] : peripherals) {
        lines.emplace_back();
        lines.emplace_back("[Device]");
        lines.push_back("Device=" + name);
        for (const TAllocEntry& entry : entries) {
            lines.push_back("Bean=" + entry.Bean);
            if (!entry.Mode.empty()) {
                lines.push_back("Mode=" + entry.Mode);
            }
            lines.push_back("Allocate=" + entry.Allocation);
        }
    }
    lines.emplace_back();
    lines.emplace_back("[_end_]");
    return lines;
}

// Returns the CPUs whose file was written. A file that differs only in its first three lines is
// left alone with its old stamp. A failed write throws, and the files written before it stay.
std::vector<std::string> TAllocListWriter::WriteAllocDatabase(std::string_view stamp) const {
    std::vector<std::string> written;
    for (auto it = m_cpus.rbegin(); it != m_cpus.rend(); ++it) {
        const std::string& cpu = (*it)->Name;
        const std::vector<std::string> lines = FileLines(cpu, stamp);
        const std::string target =
            ResolveUnderRoot(UserDataRoot(), "CPUs\\" + cpu + "\\" + cpu + ".cdb");
        if (FileExists(target)) {
            const std::vector<std::string> old = LoadStringsFromFile(target);
            // The first three lines carry the time stamp.
            if (old.size() == lines.size() &&
                std::equal(lines.begin() + std::min<std::ptrdiff_t>(
                                               3, static_cast<std::ptrdiff_t>(lines.size())),
                           lines.end(),
                           old.begin() + std::min<std::ptrdiff_t>(
                                             3, static_cast<std::ptrdiff_t>(old.size())))) {
                continue;
            }
        }
        std::string text;
        for (const std::string& line : lines) {
            text += line;
            text += "\r\n";
        }
        if (!SaveTextWithRetry(text, target, false, false)) {
            throw std::runtime_error("Cannot write file \"" + target + "\"");
        }
        written.push_back(cpu);
    }
    return written;
}

// The position in the answer becomes the index that ForEachIncludedDriver hands on, so the order
// matters: the install root's folders come first, sorted, then those only the user's root has.
// Install folders Common and sw with user folders SW and My give "Common\", "sw\" and "My\".
std::vector<std::string> ListDriverDirectories() {
    std::vector<std::string> dirs;
    const auto addFrom = [&](const std::string& root) {
        const std::string folder = ResolveUnderRoot(root, "Drivers");
        if (!DirectoryExists(folder)) {
            return;
        }
        std::vector<std::string> found;
        for (const TDirEntry& e : ListDirectory(folder)) {
            if (e.isDirectory) {
                found.push_back(e.name + "\\");
            }
        }
        std::sort(found.begin(), found.end(), TextLess{});
        for (const std::string& d : found) {
            const bool listed = std::any_of(dirs.begin(), dirs.end(),
                                            [&](const std::string& x) { return SameText(x, d); });
            if (!listed) {
                dirs.push_back(d);
            }
        }
    };
    addFrom(InstallRoot());
    if (!SameText(UserDataRoot(), InstallRoot())) {
        addFrom(UserDataRoot());
    }
    return dirs;
}

// Nothing here ties the gatherer to the writer, so the gatherer must already report the ready
// directives to it. The gathered info lines are dropped at the end; what remains are the writer's
// entries.
void GatherBeanAllocation(TAllocListWriter& writer, TDriverInfoGatherer& gatherer,
                          std::string_view bean, const std::vector<std::string>& driverDirs) {
    writer.BeginBean(bean);
    TLines info;
    ForEachIncludedDriver(bean, driverDirs,
                          [&](std::size_t, const std::string& dir, const std::string& file) {
                              (void)gatherer.GatherDriverInfo(false, bean, dir + file, info);
                          });
}

} // namespace ds
