#pragma once
// The update run of the allocation lists ("Updating KS Databases"): with the project's beans
// disabled and the reacting windows hidden, a CPU bean is made for every enabled built-in CPU,
// the ready directives of every installed bean's drivers are read and tried on trial instances
// of the beans, and each CPU's list is rewritten when its content changed. The shell runs it
// after update packages were installed or when the marker file asks for it.

#include "cpu/i_allocation_host.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

class IUpdateRunShell;
class TAllocListWriter;
class TComp;
class TCpu;
struct TKS_Sts;

class TUpdateRun : public IAllocationHost {
public:
    static constexpr std::string_view BusyCaption = "Updating KS Databases";
    static constexpr std::string_view GatheringLabel = "Gathering information";
    static constexpr std::string_view FailurePrefix = "Update CDB failed (exc): ";

    TUpdateRun(TKS_Sts& sts, IUpdateRunShell& shell);
    ~TUpdateRun() override;
    TUpdateRun(const TUpdateRun&) = delete;
    TUpdateRun& operator=(const TUpdateRun&) = delete;

    // The whole run. Answers the CPUs whose lists were written; empty when the run was refused
    // (the overview is open: a beep) or failed (shown as FailurePrefix + the error). The
    // project's beans, options and windows are restored in every case.
    std::vector<std::string> Run(std::string_view stamp);

    // IAllocationHost
    void SelectAllocationCpu(IAllocationCpu* cpu) override;
    [[nodiscard]] std::unique_ptr<ITrialBean> CreateTrialBean(std::string_view type) override;
    [[nodiscard]] std::optional<std::vector<std::string>>
    CompilerCpus(std::string_view compiler) override;
    [[nodiscard]] std::optional<TReadyInterfaceInfo>
    ResolveInterface(std::string_view bean, std::string_view text) override;
    void AddErrorEntry(std::uint32_t kindFlags, std::string_view group,
                       std::string_view text) override;
    void ShowError(std::string_view text) override;

protected:
    // The listed beans: the installed beans but the merged peripheral-initialization entries.
    [[nodiscard]] virtual std::vector<std::string> ListedBeans() const;
    // The listed CPUs: installed CPUs whose built-in model is enabled, in name order.
    [[nodiscard]] virtual std::vector<std::string> ListedCpus() const;
    // The CPU bean of a listed CPU as the lists ask it; nullptr when it cannot be created. The
    // run keeps what it makes until its end.
    [[nodiscard]] virtual IAllocationCpu* MakeAllocationCpu(std::string_view cpuType);
    [[nodiscard]] TKS_Sts& Status() const { return m_sts; }

private:
    struct TProjectState;
    struct TCpuEntry;

    [[nodiscard]] TProjectState Prepare();
    void Restore(const TProjectState& state);
    std::vector<std::string> Gather(std::string_view stamp);
    void GatherBeans(TAllocListWriter& writer, const std::vector<std::string>& beans);

    TKS_Sts& m_sts;
    IUpdateRunShell& m_shell;
    std::vector<std::unique_ptr<TCpuEntry>> m_cpus;
};

// The shell's entry: one update run with the record and the shell's windows.
void UpdateBeanDatabases(TKS_Sts& sts, IUpdateRunShell& shell);

} // namespace ds
