// Finding the object an imported definition refers to, by GUID, as the local management node,
// or by name, with a warning in the import log when none is found.
#include "ovcore-config-tools-import.h"
#include "ovcore-dc-services-import-log.h"

#include "ovcore-objects-lookup.h"

static uint32_t FindReferencedObject(const uuid &guid, bool localManagement, const wchar_t *name, int objectClass)
{
   std::shared_ptr<NetObj> object = guid.isNull() ? nullptr : FindObjectByGUID(guid, objectClass);
   if (object != nullptr)
      return object->getId();
   if (localManagement)
   {
      uint32_t localNode = FindLocalMgmtNode();
      if (localNode != 0)
         return localNode;
   }
   object = ((name != nullptr) && (*name != 0)) ? FindObjectByName(name, objectClass) : nullptr;
   return (object != nullptr) ? object->getId() : 0;
}

uint32_t ResolveImportedObjectReference(const uuid &guid, bool localManagement, const wchar_t *name, int objectClass,
                                        ImportContext *context, const wchar_t *label, const wchar_t *referencedBy)
{
   uint32_t id = FindReferencedObject(guid, localManagement, name, objectClass);
   if ((id == 0) && (context != nullptr))
      WriteImportLog(context, IMPORT_LOG_WARNING, L"ResolveImportedObjectReference()",
                     L"%ls \"%ls\" (GUID %ls) referenced by %ls was not found", label, (name != nullptr) ? name : L"",
                     guid.toString().cstr(), referencedBy);
   return id;
}
