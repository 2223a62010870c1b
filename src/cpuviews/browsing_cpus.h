#pragma once
// TBrowsingCpus: the CPU beans a CPU browser makes to show the installed CPUs. They live in a
// status record of their own, so that no project counts them: not in its names (a second "Cpu"),
// its node numbers, its resources or its error entries, neither while the browser is open nor
// when the beans go. The browser window owns it.

#include <memory>
#include <vector>

namespace ds {

class TComp;
class TCpu;
struct TKS_Sts;

class TBrowsingCpus final {
public:
    TBrowsingCpus();
    ~TBrowsingCpus();
    TBrowsingCpus(const TBrowsingCpus&) = delete;
    TBrowsingCpus& operator=(const TBrowsingCpus&) = delete;

    // The record the beans are made in.
    [[nodiscard]] TKS_Sts& Status() const { return *m_status; }
    void Add(std::unique_ptr<TComp> bean) { m_beans.push_back(std::move(bean)); }
    [[nodiscard]] std::size_t Count() const { return m_beans.size(); }
    // The beans that are CPU beans, in the order they were added.
    [[nodiscard]] std::vector<TCpu*> Cpus() const;

private:
    std::unique_ptr<TKS_Sts> m_status;
    // Declared after the record: the beans report into it and leave its registries as they go.
    std::vector<std::unique_ptr<TComp>> m_beans;
};

} // namespace ds
