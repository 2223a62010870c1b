// The registered project and inspector windows.

#include "project/i_project_windows.h"

namespace ds {

IProjectTree::~IProjectTree() = default;
IInspectorWindow::~IInspectorWindow() = default;
IBeansTableWindow::~IBeansTableWindow() = default;
IBeanSelector::~IBeanSelector() = default;
ITemplateDialog::~ITemplateDialog() = default;
IGenProgressWindow::~IGenProgressWindow() = default;

namespace {

// A function-local static starts out null before any code can call this, so the locator may be set
// or read even during another file's static initialization.
TProjectTreeLocator& LocatorSlot() {
    static TProjectTreeLocator locator = nullptr;
    return locator;
}

// Every interface type gets its own static pointer, so registering one window leaves the others
// alone. The pointer is not owned: whoever registers a window must clear the slot before
// destroying it.
template <class I> I*& Slot() {
    static I* registered = nullptr;
    return registered;
}

// The slot is read on each call, so a later registration takes effect at the next call, but a
// reference a caller has kept does not follow it.
template <class I, class TNull> I& Registered() {
    static TNull standIn;
    I* const registered = Slot<I>();
    return registered != nullptr ? *registered : standIn;
}

} // namespace

// Unlike the window getters this can return null, for one when no locator is set, so callers must
// check.
IProjectTree* ProjectTreeOf(const TKS_Sts* status) {
    const TProjectTreeLocator locator = LocatorSlot();
    return locator != nullptr ? locator(status) : nullptr;
}

void SetProjectTreeLocator(TProjectTreeLocator locator) {
    LocatorSlot() = locator;
}

IInspectorWindow& InspectorWindow() {
    return Registered<IInspectorWindow, TNullInspectorWindow>();
}
// Passing null brings the null window back.
void SetInspectorWindow(IInspectorWindow* window) {
    Slot<IInspectorWindow>() = window;
}

IBeansTableWindow& BeansTableWindow() {
    return Registered<IBeansTableWindow, TNullBeansTableWindow>();
}
void SetBeansTableWindow(IBeansTableWindow* window) {
    Slot<IBeansTableWindow>() = window;
}

void ShowInInspector(TPrjNode& component) {
    // Looked up once, so all three calls reach the same window.
    IInspectorWindow& inspector = InspectorWindow();
    inspector.SetInspectMode(TInspectMode::Bean);
    inspector.InspectComponent(component);
    inspector.BringToFront();
}

IBeanSelector& BeanSelector() {
    return Registered<IBeanSelector, TNullBeanSelector>();
}
void SetBeanSelector(IBeanSelector* selector) {
    Slot<IBeanSelector>() = selector;
}

ITemplateDialog& TemplateDialog() {
    return Registered<ITemplateDialog, TNullTemplateDialog>();
}
void SetTemplateDialog(ITemplateDialog* dialog) {
    Slot<ITemplateDialog>() = dialog;
}

IGenProgressWindow& GenProgressWindow() {
    return Registered<IGenProgressWindow, TNullGenProgressWindow>();
}
void SetGenProgressWindow(IGenProgressWindow* window) {
    Slot<IGenProgressWindow>() = window;
}

} // namespace ds
