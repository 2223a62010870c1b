#include "template/i_template_cpu.h"

#include "template/i_macro_owner.h"
#include "template/i_template_component.h"

namespace ds {

ITemplateCpu::~ITemplateCpu() = default;

ITemplateCpu* TemplateCpu(const IMacroOwner& owner) {
    // The CPU bean implements both interfaces, so the component leads to its database.
    return dynamic_cast<ITemplateCpu*>(owner.CpuComponent());
}

} // namespace ds
