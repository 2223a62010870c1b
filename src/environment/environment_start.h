#pragma once
// The start-up of the environment: the configuration, the catalogue of beans, CPUs and
// templates, the derivatives index and the selector's categories and keywords, in the order the
// main window's creation needs them.

namespace ds {

struct TKS_Sts;

// Throws what ReadConfiguration throws; the program ends then.
void StartEnvironment(TKS_Sts* owner);

} // namespace ds
