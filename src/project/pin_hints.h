#pragma once
// What the CPU window asks the project about a pin or an on-chip resource of the target CPU (who
// uses it, through which inherited beans, whether several beans share it), and the renaming of
// a CPU peripheral for the user with its duplicate checks. Every answer comes from the target
// CPU's model; without a target CPU every query answers false.

#include <string>
#include <string_view>

namespace ds {

class TPrjNode;
class TProject;

struct TPinInfo {
    std::string pinName;
    std::string hint;
    std::string users;
    std::string defaultName;
};

struct TResourceInfo {
    std::string defaultName;
    std::string hint;
    std::string users;
};

// name is the device asked about when the pin is below 1, and the owner's name afterwards.
struct TPinHint {
    std::string name;
    bool isConnection = false;
    std::string text;
    std::string templateName;
    std::string kind;
};

// "(none)" without an owner; a bean's device name with the beans owning its inheritance chain in
// front ("outer - middle - inner"); a connection node's type name.
[[nodiscard]] std::string ResourceUserText(const TPrjNode* owner);
[[nodiscard]] bool GetPinInfo(const TProject& project, int pin, TPinInfo& info);
[[nodiscard]] bool GetResourceInfo(const TProject& project, std::string_view device,
                                   TResourceInfo& info);
[[nodiscard]] bool GetPinHint(const TProject& project, int pin, TPinHint& hint);
// True when the peripheral got its new name; a device that may not be renamed beeps.
bool RenameCpuPeripheral(TProject& project, std::string_view name);
void RenamePeripheralInBeans(TProject& project, std::string_view oldName, std::string_view newName);

} // namespace ds
