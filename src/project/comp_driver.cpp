// The driver modules of a component and the record of its last generation.
#include "project/comp.h"

namespace ds {

std::string TComp::GetModuleFileName(int, bool, bool) const {
    return {};
}
void TComp::generateDriver(TMacroProcParam&, std::vector<std::pair<std::string, int>>&,
                           std::vector<std::pair<std::string, int>>&) {}
bool TComp::LoadGenerationInfo(const TLines&, int&) {
    return false;
}
void TComp::SaveGenerationInfo(TLines&) {}
bool TComp::IsMethodGenerated(int) const {
    return false;
}
std::string TComp::GetGeneratedEventHandlerName(int) const {
    return {};
}
bool TComp::GetGeneratedEventFlag(int) const {
    return false;
}
bool TComp::HasSelectedEvents() const {
    return false;
}

} // namespace ds
