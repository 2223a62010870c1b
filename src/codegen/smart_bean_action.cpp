// The registration of the smart bean-module question.

#include "codegen/i_smart_bean_action.h"

namespace ds {

namespace {

ISmartBeanAction*& Registered() {
    static ISmartBeanAction* action = nullptr;
    return action;
}

} // namespace

ISmartBeanAction::~ISmartBeanAction() = default;

ISmartBeanAction& SmartBeanAction() {
    static TNullSmartBeanAction headless;
    ISmartBeanAction* registered = Registered();
    return registered != nullptr ? *registered : headless;
}

void SetSmartBeanAction(ISmartBeanAction* action) {
    Registered() = action;
}

} // namespace ds
