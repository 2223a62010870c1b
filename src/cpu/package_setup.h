#pragma once
// Fills the target CPU window's package drawing from the CPU model: the variant's package
// parameters and the name of every pin.

#include "cpu/i_package_view.h"

#include <string_view>

namespace ds {

class TCpuModelCore;

// Nothing without a view. Pins are numbered by their place among the model's pins and named
// by their database names when defaultNames is set, else by their current names. A failure
// part-way leaves the view with what was set before it.
void SetupPackageView(const TCpuModelCore& model, int orientation, std::string_view cpuName,
                      bool defaultNames, IPackageView* view);

} // namespace ds
