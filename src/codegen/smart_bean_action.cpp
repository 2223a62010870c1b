// The registration of the smart bean-module question.

#include "codegen/i_smart_bean_action.h"

namespace ds {

namespace {

// Returned by reference, so that SetSmartBeanAction can write through it; the pointer starts out
// null.
ISmartBeanAction*& RegisteredAction() {
    static ISmartBeanAction* action = nullptr;
    return action;
}

} // namespace

ISmartBeanAction::~ISmartBeanAction() = default;

ISmartBeanAction& SmartBeanAction() {
    static TNullSmartBeanAction headless;
    ISmartBeanAction* registered = RegisteredAction();
    return registered != nullptr ? *registered : headless;
}

// Null brings back the headless answer. The object is not owned and must outlive its registration.
void SetSmartBeanAction(ISmartBeanAction* action) {
    RegisteredAction() = action;
}

} // namespace ds
