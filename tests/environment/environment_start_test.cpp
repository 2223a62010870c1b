/*
 * Runs StartEnvironment and checks the process-wide state it leaves: CPU model states, the
 * catalogue's lists, the component catalogue and files below the data roots. One test starts over
 * the repository's own data, the other over a copied fixture tree, and both have the test CPU
 * beans registered before the start. Each test sets the service pointers back to null itself,
 * because the scope's reset does not name them.
 */
#include "environment/environment_start.h"

#include "environment/env_test_support.h"
#include "environment/templates.h"
#include "foundation/data_roots.h"
#include "foundation/ks_sts.h"
#include "items/i_catalogue_services.h"
#include "platform/file_system.h"
#include "project/comp.h"
#include "support/recording_shell.h"

#include <gtest/gtest.h>

namespace ds {
namespace {

TEST(EnvironmentStart, ShippedDataEnablesDavez) {
    test::TTestDataRoots roots(test::TTestDataRoots::RepositoryData());
    test::TEnvironmentScope scope;
    test::TRecordingResponder responder;
    test::TRecordingShell shell;
    test::RegisterCatalogueTestCpus();
    auto sts = NewStatusRecord();
    StartEnvironment(sts.get());
    // Row 11 is one of the rows RegisterCatalogueTestCpus gives a factory, which is why that call
    // precedes the start.
    EXPECT_EQ(Environment().CpuModelStates[11], CpuModelInstalled);
    ASSERT_TRUE(Catalogue().BeanCategories.has_value());
    EXPECT_EQ(Catalogue().BeanCategories->size(), 6u);
    EXPECT_EQ(Catalogue().BeanKeywords->size(), 5u);
    // Davez has its CPU bean file in the sample tree: it is listed as an installed CPU.
    ASSERT_TRUE(Catalogue().InstalledCpus.has_value());
    EXPECT_TRUE(std::any_of(Catalogue().InstalledCpus->begin(), Catalogue().InstalledCpus->end(),
                            [](const TCatalogueEntry& e) { return e.Name == "Davez"; }));
    // The file has to appear below the user root and not below the installation, so a start that
    // writes into the installed tree fails here.
    EXPECT_TRUE(FileExists(JoinPath(UserDataRoot(), "Config/SupportedDerivatives.cfg")));
    EXPECT_FALSE(FileExists(JoinPath(InstallRoot(), "Config/SupportedDerivatives.cfg")));
    EXPECT_TRUE(responder.texts.empty());
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(), "DefineLanguageSymbols"),
              shell.calls.end());
    SetCatalogueServices(nullptr);
}

TEST(EnvironmentStart, TemplatesOfMergedBeansAndTheComponentCatalogue) {
    test::TFixtureTree tree;
    test::TRecordingResponder responder;
    test::TRecordingShell shell;
    auto sts = NewStatusRecord();
    StartEnvironment(sts.get());
    // FastTimer presets Timer, an entry the peripheral-initialization merge makes.
    ASSERT_TRUE(Catalogue().BeanTemplates.has_value());
    EXPECT_GE(FindCatalogueEntry(*Catalogue().BeanTemplates, "FastTimer"), 0);
    int index = -1;
    std::optional<TCompTypeInfo> descr;
    EXPECT_EQ(CompCatalogue().FindCompType("FastTimer", index, descr), 3);
    SetCatalogueServices(nullptr);
    SetCompCatalogue(nullptr);
}

} // namespace
} // namespace ds
