// Out-of-line destructors of the CPU bean interfaces.

#include "project/i_cpu_bean.h"

namespace ds {

ICpuBeanInfo::~ICpuBeanInfo() = default;
ICpuSetup::~ICpuSetup() = default;
ICpuTiming::~ICpuTiming() = default;
ICpuResources::~ICpuResources() = default;
ICpuBean::~ICpuBean() = default;

} // namespace ds
