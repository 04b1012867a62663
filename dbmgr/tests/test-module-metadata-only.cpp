// A server module without database hooks: the tool must skip it.
#include <ovcore-kernel-module-metadata.h>

DEFINE_MODULE_METADATA("PLAIN", "Orvane")

extern "C"
{
   __attribute__((visibility("default"))) const wchar_t *OVM_GetSchemaVersionMetadataTag()
   {
      return L"PlainSchemaVersion";
   }
}
