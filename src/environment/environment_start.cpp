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
    // once the CPUs are known, and before the templates: a template of a merged bean names the
    // merged entry as its base, and a base that is not installed drops the template.
    ScanInstalledBeans(owner);
    ScanInstalledCpus(owner);
    BuildPeripheralInitBeans(owner);
    RescanTemplates(owner);
    RegisterCatalogueServices();
    WriteSupportedDerivatives(owner);
    Shell().DefineLanguageSymbols();
    LoadCategoriesAndKeywords();
}

} // namespace ds
