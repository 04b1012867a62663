// The built cfgbackup.ovm loaded as the server loads it: its metadata, its
// descriptor's entries and the interface the core then takes from it.
#include "core-db-environment.h"

#include <ovcore-comm-device-backup.h>
#include <ovcore-comm.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-modules.h>

#include <ovsrvflags.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

// The order of the steps matters: both lists are emptied first, so that the entry found further
// down can only come from this load, and the interface is initialised only once the module's
// entries have been checked.
TEST(CfgBackupModule, TheLoadedModuleProvidesTheBackupInterface)
{
   g_moduleList.clear();
   g_moduleLoadList.clear();
   g_moduleLoadList.add(L"" CFGBACKUP_MODULE);
   ASSERT_TRUE(LoadServerModules());

   // RTLD_NOLOAD yields a handle only for a library already in the process, so a non-null result
   // shows that the load above mapped it.
   void *library = dlopen(CFGBACKUP_MODULE, RTLD_NOW | RTLD_NOLOAD);
   ASSERT_NE(library, nullptr);
   auto metadata = static_cast<const OVM_METADATA *>(dlsym(library, "OVM_metadata"));
   ASSERT_NE(metadata, nullptr);
   EXPECT_STREQ(metadata->name, "CFGBACKUP");
   dlclose(library);

   const OVMODULE *module = nullptr;
   ForEachModuleEntry(&OVMODULE::deviceBackupInterface,
                      [&module](const OVMODULE &candidate, DeviceBackupInterface *)
                      {
                         module = &candidate;
                         return true;
                      });
   ASSERT_NE(module, nullptr);
   EXPECT_STREQ(module->name, L"CFGBACKUP");
   EXPECT_NE(module->pfHousekeeperHook, nullptr);
   EXPECT_NE(module->pfShutdown, nullptr);

   InitDeviceBackupInterface();
   EXPECT_TRUE(IsServerFlagSet(AF_DEVICE_BACKUP_API_ENABLED));
   // The pointer refers to a descriptor kept elsewhere, so its last use comes before the list is
   // emptied.
   module->pfShutdown();
   g_moduleList.clear();
}
