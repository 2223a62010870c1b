#pragma once
// Registration of the hardware item classes built so far by the names bean, project and type
// files give them; each replaces the stand-in registered under the same name.

namespace ds {

// Safe to call more than once.
void RegisterHwItemClasses();

} // namespace ds
