// A module with metadata and some of the optional entry points.
#include <ovcore-kernel-module-metadata.h>

DEFINE_MODULE_METADATA("TESTINFO", "Orvane Test Vendor")

extern "C"
{
   __attribute__((visibility("default"))) bool OVM_Register()
   {
      return true;
   }
   __attribute__((visibility("default"))) bool OVM_CheckDB()
   {
      return true;
   }
   __attribute__((visibility("default"))) const wchar_t *OVM_GetSchemaPrefix()
   {
      return L"testinfo_";
   }
}
