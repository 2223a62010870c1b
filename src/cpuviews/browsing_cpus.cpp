/*
 * Creates the status record for the browser's beans and picks the CPU beans out of those added.
 */
#include "cpuviews/browsing_cpus.h"

#include "cpu/cpu_bean.h"
#include "foundation/ks_sts.h"
#include "project/comp.h"

namespace ds {

TBrowsingCpus::TBrowsingCpus() : m_status(NewStatusRecord()) {}

TBrowsingCpus::~TBrowsingCpus() = default;

// The pointers stay owned by m_beans and are valid only as long as this object.
std::vector<TCpu*> TBrowsingCpus::Cpus() const {
    std::vector<TCpu*> cpus;
    for (const auto& bean : m_beans) {
        if (auto* cpu = dynamic_cast<TCpu*>(bean.get())) {
            cpus.push_back(cpu);
        }
    }
    return cpus;
}

} // namespace ds
