#pragma once
// The allocation lists of the CPUs ("CPUs\CPU\CPU.cdb"), computed in the bean manager's update
// run: the ready directives of every installed bean's drivers name CPUs and peripherals, which
// are matched against each CPU's model and tried on a trial instance of the bean. Beans ready
// only through interfaces are resolved after all drivers were read. The lists are written under
// the user data root, where the reader looks first. The update run owns one writer.

#include "cpu/i_allocation_host.h"
#include "environment/driver_info.h"
#include "foundation/i_error_report.h"
#include "project/alloc_entry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ds {

class TDriverInfoGatherer;

// The reserved peripheral of beans that work on a CPU without one of their own.
inline constexpr std::string_view NoPeripheral = "#~none~#";
// The kind flags of the writer's Errors window entries: an error in a tool group. The entries
// tell the author of a driver what the lists left out, so none of them is dropped.
inline constexpr std::uint32_t ReadyEntryFlags = mfError | mfTool;

// Each driver the bean's source "Drivers\BEAN.src" includes ("%include PATH" lines) from one of
// the folders listed (letter case ignored), in the file's order: the index of the folder in
// dirs, the folder as the line spells it, and the file name with "%DriverExtension" as "drv".
// Nothing when the list is empty or the source cannot be read.
void ForEachIncludedDriver(std::string_view bean, const std::vector<std::string>& dirs,
                           const std::function<void(std::size_t dirIndex, const std::string& dir,
                                                    const std::string& file)>& use);

class TAllocListWriter final : public IDriverReadyDirectives {
public:
    // The most nested feed sources one device's allocation follows.
    static constexpr int MaxFatherDepth = 64;

    explicit TAllocListWriter(IAllocationHost& host);
    ~TAllocListWriter() override;
    TAllocListWriter(const TAllocListWriter&) = delete;
    TAllocListWriter& operator=(const TAllocListWriter&) = delete;

    // A listed CPU with its CPU bean; nullptr when the bean could not be created (its list is
    // kept, without trial allocations and without the database version line).
    void AddCpu(std::string_view cpuType, IAllocationCpu* cpu);
    // The drivers of this bean type are read next; the trial bean is made anew for another type.
    void BeginBean(std::string_view beanType);

    // IDriverReadyDirectives. A Reset while a driver is open begins a driver it includes: the
    // includer's ready state is kept aside and comes back with the included driver's CloseBlock.
    void Reset(std::string_view driverName) override;
    bool Directive(TReadyKind kind, std::string_view word) override;
    void Mode(std::string_view text) override;
    void CloseBlock() override;

    // After all drivers were read: lists the beans ready through interfaces under the reserved
    // peripheral of the CPUs their interfaces resolve to. Beans whose interfaces depend on each
    // other stay unresolved, each with one Errors window warning.
    void ResolveReadyInterfaces();

    // The file lines of a CPU (without line ends); stamp is "dd.mm.yyyy hh:nn:ss".
    [[nodiscard]] std::vector<std::string> FileLines(std::string_view cpuType,
                                                     std::string_view stamp) const;
    // The entries recorded for a peripheral of the CPU, nullptr when none.
    [[nodiscard]] const std::vector<TAllocEntry>* Entries(std::string_view cpuType,
                                                          std::string_view peripheral) const;
    // Writes each CPU's file under the user data root, CR LF lines, unless the file there has
    // the same lines from the fourth on. Answers the CPU types whose files were written. Throws
    // std::runtime_error for a file that cannot be written or a CPU name that leaves the root.
    std::vector<std::string> WriteAllocDatabase(std::string_view stamp) const;

private:
    struct TCpuList;
    struct TRequiredInterface;
    struct TReadyInterfaces;
    struct TReadyBean;
    struct TReadyState;

    [[nodiscard]] TCpuList* FindCpu(std::string_view cpuType);
    [[nodiscard]] const TCpuList* FindCpu(std::string_view cpuType) const;
    void ReadyCpu(std::string_view cpu);
    bool ReadyDevice(std::string_view device);
    void ReadyCompiler(std::string_view compiler);
    void ReadyInterface(std::string_view text);
    void EnterReadyCpu(std::string_view cpu);
    void CloseReadyCpu();
    void FlushPendingDevice();
    void SelectAllocationCpu(IAllocationCpu* cpu);
    [[nodiscard]] TReadyState TakeReadyState();
    void RestoreReadyState(TReadyState state);
    std::string AllocateDevice(const std::string& device, std::string_view mode, int depth);
    std::string Record(const std::string& name, const std::string& device, std::string_view mode,
                       std::string inherited);
    [[nodiscard]] std::vector<std::string> GetAllocationDevices(const std::string& device) const;
    std::string TrialAllocation(const std::string& device);
    [[nodiscard]] std::vector<std::string> GetBeanCpus(const std::string& bean);
    void AddNoneEntry(std::string_view cpu, std::string_view bean);

    IAllocationHost& m_host;
    // Sorted by CPU type ignoring case.
    std::vector<std::unique_ptr<TCpuList>> m_cpus;
    // Sorted by interface name ignoring case.
    std::vector<std::unique_ptr<TRequiredInterface>> m_required;
    // Sorted by bean type ignoring case.
    std::vector<std::unique_ptr<TReadyBean>> m_readyBeans;
    // The CPU sets found for beans, by bean type.
    std::vector<std::pair<std::string, std::vector<std::string>>> m_beanCpus;

    std::string m_bean;
    std::string m_trialType;
    std::unique_ptr<ITrialBean> m_trial;

    // The ready state of the driver being read.
    std::string m_driver;
    std::vector<std::pair<std::string, std::vector<std::string>>> m_readyCpus;
    std::optional<std::size_t> m_currentReadyCpu;
    TCpuList* m_currentList = nullptr;
    TCpuList* m_pendingCpu = nullptr;
    IAllocationCpu* m_allocationCpu = nullptr;
    bool m_blockClosed = false;
    TReadyInterfaces* m_readyInterfaces = nullptr;
    std::optional<std::string> m_pendingDevice;
    // A driver's scan is open (between its Reset and its CloseBlock).
    bool m_driverOpen = false;
    // The ready states of the drivers that include the one being read, innermost last.
    std::vector<TReadyState> m_includers;
    // The CPU last handed to the host as the target of trial allocations.
    IAllocationCpu* m_hostCpu = nullptr;
};

// The update run's gathering for one bean: the includes of "Drivers\" + bean + ".src" whose
// directory is one of the driver directories are read with their ready directives.
void GatherBeanAllocation(TAllocListWriter& writer, TDriverInfoGatherer& gatherer,
                          std::string_view bean, const std::vector<std::string>& driverDirs);
// The driver directories below "Drivers\" of the installation root, then those only the user
// data root has; each with a trailing "\".
[[nodiscard]] std::vector<std::string> ListDriverDirectories();

} // namespace ds
