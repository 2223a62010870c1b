#include "environment/environment_start.h"

#include "environment/catalogue.h"
#include "environment/env_config.h"
#include "environment/supported_derivatives.h"
#include "environment/templates.h"
#include "items/i_shell.h"

namespace ds {

void StartEnvironment(TKS_Sts* owner) {
    ReadConfiguration();
    // The merge of peripheral-initialization beans needs the CPU families, so it runs again
    // once the CPUs are known.
    ScanInstalledBeans(owner);
    ScanInstalledCpus(owner);
    RescanTemplates(owner);
    BuildPeripheralInitBeans(owner);
    RegisterCatalogueServices();
    WriteSupportedDerivatives(owner);
    Shell().DefineLanguageSymbols();
    LoadCategoriesAndKeywords();
}

} // namespace ds
