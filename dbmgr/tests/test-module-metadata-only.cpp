// A server module without database hooks: the tool must skip it.
extern "C"
{
   struct ModuleMetadata
   {
      char header[24];
      char name[64];
   };
   __attribute__((visibility("default"))) ModuleMetadata OVM_metadata = {"", "PLAIN"};
   __attribute__((visibility("default"))) const wchar_t *OVM_GetSchemaVersionMetadataTag()
   {
      return L"PlainSchemaVersion";
   }
}
