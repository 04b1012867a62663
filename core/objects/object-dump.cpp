// The console's dump of one object: the common part every object has, then
// what its class adds, as its entry in the object class registry says.
#include "ovcore-objects-class-registry.h"
#include "ovcore-objects-console.h"
#include "ovcore-objects-netobj.h"

#include <ovsrvconsole.h>
#include <ovtext.h>

void DumpObject(ServerConsole *console, const std::shared_ptr<NetObj> &object)
{
   console->printf(L"\x1b[1mObject ID %d \"%ls\"\x1b[0m\n   Class=%ls  Status=%ls  IsModified=%d  IsDeleted=%d\n",
                   static_cast<int>(object->getId()), object->getName(), object->getObjectClassNameW(),
                   GetStatusAsText(object->getStatus(), true), (object->getModified() != 0) ? 1 : 0, object->isDeleted() ? 1 : 0);
   console->printf(L"   Parents: <%ls>\n   Children: <%ls>\n", object->dbgGetParentList().cstr(), object->dbgGetChildList().cstr());
   wchar_t timestamp[TIMESTAMP_TEXT_SIZE];
   console->printf(L"   Last change.........: %ls\n", FormatTimestamp(object->getLastModified(), timestamp));
   if (object->isDataCollectionTarget())
      console->printf(L"   State flags.........: 0x%08x\n", object->getState());
   const ObjectClassEntry *entry = FindObjectClassEntry(object->getObjectClass());
   if ((entry != nullptr) && (entry->dumpProperties != nullptr))
      entry->dumpProperties(console, *object);
}
