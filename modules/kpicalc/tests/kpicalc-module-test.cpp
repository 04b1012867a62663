// The built kpicalc.ovm loaded as the server loads it: its metadata, its
// provider registered under "kpicalc" with its method row, and one day
// computed through the provider the registry hands out.
#include "core-db-environment.h"
#include "kpi-test-samples.h"

#include <ovcore-config-tools-kpi.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-modules.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

TEST(KpiCalcModule, TheLoadedModuleRegistersItsProviderWhichComputesADay)
{
   ClearTables({L"kpi_methods"});
   g_moduleLoadList.clear();
   g_moduleLoadList.add(L"" KPICALC_MODULE);
   ASSERT_TRUE(LoadServerModules());

   void *library = dlopen(KPICALC_MODULE, RTLD_NOW | RTLD_NOLOAD);
   ASSERT_NE(library, nullptr);
   auto metadata = static_cast<const OVM_METADATA *>(dlsym(library, "OVM_metadata"));
   ASSERT_NE(metadata, nullptr);
   EXPECT_STREQ(metadata->name, "KPICALC");
   dlclose(library);

   uint32_t method = 0;
   std::shared_ptr<ComputationProvider> provider = FindComputationProvider(L"kpicalc", &method);
   ASSERT_NE(provider, nullptr);
   EXPECT_NE(method, 0u);
   EXPECT_EQ(QueryValue(L"SELECT version || '/' || display_name || '/' || tier FROM kpi_methods WHERE method_id='kpicalc'"),
             L"1.0/Direct computation/0");
   EXPECT_EQ(provider->getInterval(), 3600u);

   FacilityDayInput input{1, DAY, DAY_END, {AcceptedDci(1, 4, 12)}, {ComponentProfile{4, 0, 1, 0, 0, 0}}, {}};
   FacilityDayResult result{};
   provider->compute(&input, &result);
   EXPECT_EQ(result.components[4].value, 12);
   EXPECT_EQ(result.components[4].status, KPI_STATUS_MEASURED);
}
