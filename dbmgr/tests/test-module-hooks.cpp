// A server module that keeps tables of its own and exports every database hook.
#include <ovcore-kernel-module-metadata.h>

DEFINE_MODULE_METADATA("TESTHOOKS", "Orvane")

extern "C"
{
   // The null entry ends the list; a new table name goes before it.
   static const wchar_t *s_tables[] = {L"test_hooks_data", L"test_hooks_log", nullptr};

   // With C linkage the name stays unmangled, and default visibility exports it even from a build
   // that hides symbols, so it can be looked up by name.
   __attribute__((visibility("default"))) bool OVM_CheckDB()
   {
      return true;
   }
   __attribute__((visibility("default"))) bool OVM_CheckDBVersion()
   {
      // False on purpose: the module loading test expects the version check to fail with this
      // module loaded.
      return false;
   }
   __attribute__((visibility("default"))) bool OVM_UpgradeDB()
   {
      return true;
   }
   __attribute__((visibility("default"))) const wchar_t **OVM_GetTables()
   {
      return s_tables;
   }
   __attribute__((visibility("default"))) const wchar_t *OVM_GetSchemaPrefix()
   {
      return L"test_hooks_";
   }
   __attribute__((visibility("default"))) const wchar_t *OVM_GetSchemaVersionMetadataTag()
   {
      return L"TestHooksSchemaVersion";
   }
}
