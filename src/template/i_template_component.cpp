/*
 * Anchors the three interfaces' out-of-line virtual destructors in one translation unit.
 */
#include "template/i_template_component.h"

namespace ds {

ITemplateBean::~ITemplateBean() = default;
ITemplateItem::~ITemplateItem() = default;
ITemplateComponent::~ITemplateComponent() = default;

} // namespace ds
